// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "systemfile.h"

#include <QByteArrayView>
#include <sys/stat.h>
#include <sys/types.h>

// The POSIX twin's own helpers, shared by its files.
namespace tevran::os {

/// The reason behind an errno.
StoreStatus fromErrno(int e);
/// open(2) with O_CLOEXEC, again after EINTR.
int openRetry(const char *path, int flags, mode_t mode = 0);
/// openat(2) with O_CLOEXEC, again after EINTR.
int openAtRetry(int folder, const char *name, int flags, mode_t mode = 0);
/// Writes all bytes; 0 or the errno of the failing write.
int writeAll(int fd, QByteArrayView bytes);
FileIdentity identityOf(const struct stat &st);
/// Whether the user uid is in group gid, as the system's user list says.
bool userInGroup(uid_t uid, gid_t gid);

} // namespace tevran::os
