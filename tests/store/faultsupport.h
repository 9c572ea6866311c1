// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

// Helpers for tests that make real faults happen: each fault is set up inside a forked child
// so that it also holds for root and never leaks into the test process.
namespace faults {

/// Runs body in a forked child that ignores SIGXFSZ; returns its exit code (0 = every check
/// passed), or 1000 + the signal that killed it.
int inChild(const std::function<int()> &body);

/// In a child: gives up root for the unprivileged user 65534.
bool becomeNobody();

/// In a child: mounts a private tmpfs of the given size on folder (as root through a mount
/// namespace, otherwise through a user namespace). Returns an empty string or why it failed.
QString mountSmallTmpfs(const QString &folder, qint64 bytes);

/// In a child: sets the soft file-size limit.
bool limitFileSize(qint64 bytes);

/// Free bytes on the file system of a folder.
qint64 freeBytes(const QString &folder);

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
/// Names in a folder, without . and ..
QStringList entries(const QString &folder);

} // namespace faults

/// A check inside a child: reports the line and makes the child fail.
#define CHILD_CHECK(cond)                                                                          \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            return __LINE__ % 250 + 1;                                                             \
        }                                                                                          \
    } while (0)
