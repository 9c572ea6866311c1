// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "folderlock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace tevran {

namespace {
int asFd(std::intptr_t handle)
{
    return int(handle);
}
} // namespace

FolderLock::~FolderLock()
{
    if (m_handle >= 0)
        ::close(asFd(m_handle));
}

FolderLock::Result FolderLock::take(const QString &filePath, int waitMilliseconds,
                                    const std::function<void()> &whileWaiting)
{
    m_folder = QFileInfo(filePath).absolutePath();
    const QByteArray folder = QFile::encodeName(m_folder);
    int lockFd;
    do
        lockFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (lockFd < 0 && errno == EINTR);
    m_handle = lockFd;
    if (lockFd < 0) {
        m_error = errno;
        if (m_error == ENOENT || m_error == ENOTDIR)
            return Result::Missing;
        // A folder that may be written but not listed: the write goes on without the lock.
        return Result::Unlockable;
    }
    // Waiting in small steps rather than in one blocking call: a holder that never lets go
    // (a stopped program) must not freeze the window.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return Result::Locked;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return Result::Unlockable; // a file system without locks, such as some network ones
        if (waited.elapsed() >= waitMilliseconds)
            return Result::TimedOut;
        if (whileWaiting)
            whileWaiting();
        const struct timespec step = {0, 2 * 1000 * 1000};
        ::nanosleep(&step, nullptr);
    }
}

int FolderLock::syncFolder() const
{
    int fd = asFd(m_handle);
    if (fd < 0) {
        const QByteArray folder = QFile::encodeName(m_folder);
        do
            fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return errno;
    }
    int err = 0;
    if (::fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    if (fd != asFd(m_handle))
        ::close(fd);
    return err;
}

} // namespace tevran
