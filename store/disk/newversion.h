// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/stat.h>

namespace tevran {

/// The new text of a rewrite, written beside the file it replaces. It has no name while it is
/// written, so that a kill leaves nothing behind; then it takes the old file's place in one
/// atomic exchange, which also tells what it replaced. A file that another program put there
/// or wrote to in the last instant is put back at once and the new one thrown away, so that
/// nothing of the other program's write is lost. Where the file system cannot exchange two
/// names, the new file is renamed over the old one.
class NewVersion
{
public:
    explicit NewVersion(const QString &target);
    NewVersion(const NewVersion &) = delete;
    NewVersion &operator=(const NewVersion &) = delete;
    /// A new file that did not take the old one's place is removed.
    ~NewVersion();

    /// Opens the new file in the target's folder, readable and writable as the process's umask
    /// allows; 0 or an errno.
    int open();
    int handle() const { return m_fd; }

    /// Gives the new file a name of its own beside the target, if it has none yet; 0 or an
    /// errno.
    int name();

    enum class Placed
    {
        Done,    ///< the new file is in place
        Changed, ///< the file in place was not the expected one; it stays, the new one goes
        Failed,  ///< nothing was replaced; error() tells why
    };
    /// Puts the new file, written and synced, in place of the file whose status was expected
    /// (nullptr when there was none, and then nothing made in the meantime is replaced).
    Placed replace(const struct stat *expected);
    int error() const { return m_error; }

private:
    // Makes the new file under a fresh name beside the target: make(name) tries one name and
    // fails with EEXIST when it is taken. 0 or an errno.
    int takeFreshName(const std::function<bool(const QByteArray &)> &make);
    int openNamed();
    int giveName();
    Placed failed(int error);

    QByteArray m_target;
    QByteArray m_folder;
    QByteArray m_name; ///< the new file's name while it has one of its own
    int m_fd = -1;
    int m_error = 0;
};

} // namespace tevran
