// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "folderlock.h"

#include "posixcalls.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace tevran {

namespace os {

bool userInGroup(uid_t uid, gid_t gid)
{
    const struct passwd *user = ::getpwuid(uid);
    if (user == nullptr)
        return false;
    if (user->pw_gid == gid)
        return true;
    int count = 64;
    std::vector<gid_t> groups(count);
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    groups.resize(count);
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

} // namespace os

namespace {

int asFd(std::intptr_t handle)
{
    return int(handle);
}

/// Whether the user uid may write the file: its owner, root, or a user its bits let write.
bool mayWrite(uid_t uid, const struct stat &file)
{
    if (uid == 0 || uid == file.st_uid || (file.st_mode & S_IWOTH) != 0)
        return true;
    return (file.st_mode & S_IWGRP) != 0 && os::userInGroup(uid, file.st_gid);
}

/// Whether a lock file of this owner may be taken for the file: a lock file is left in place,
/// so one made by a user who may not write the file could be held by them for ever.
bool trustedOwner(uid_t owner, const struct stat &folder, const struct stat *file)
{
    // The folder's owner may remove and replace anything in it anyway.
    if (owner == ::geteuid() || owner == folder.st_uid)
        return true;
    return file != nullptr && mayWrite(owner, *file);
}

/// The lock file's permissions: read and write for those who may write the file, nothing for
/// the rest. Read alone would be too much: a read lock, which a reader may take, keeps the
/// write lock away as surely as another write lock.
mode_t lockMode(const struct stat &file)
{
    return S_IRUSR | S_IWUSR | ((file.st_mode & S_IWGRP) ? S_IRGRP | S_IWGRP : 0) |
           ((file.st_mode & S_IWOTH) ? S_IROTH | S_IWOTH : 0);
}

/// Gives a lock file of this process the file's owner and group where it may, and the
/// permissions above, so that only those who may write the file can open it. A group this
/// process cannot give it loses its bits.
void matchFile(int fd, const struct stat &lock, const struct stat &file)
{
    mode_t mode = lockMode(file);
    if (lock.st_uid != file.st_uid || lock.st_gid != file.st_gid) {
        if (::fchown(fd, file.st_uid, file.st_gid) != 0 &&
            ::fchown(fd, uid_t(-1), file.st_gid) != 0)
            mode &= ~mode_t(S_IRWXG);
    }
    if ((lock.st_mode & 07777) != mode)
        (void)::fchmod(fd, mode);
}

enum class Opened
{
    Open,
    Unlockable,
    Missing,
    Refused,
};

/// Opens the lock file name in the folder dirFd for writing, never through a link; makes it
/// when missing if mayMake.
Opened openLockFile(int dirFd, const QByteArray &name, const struct stat *file, bool mayMake,
                    int &fd, int &error)
{
    constexpr int Flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool made = false;
    for (int tries = 0; tries < 10; ++tries) {
        do
            fd = ::openat(dirFd, name.constData(), Flags);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != ENOENT)
            break;
        if (!mayMake)
            return Opened::Unlockable;
        // Made for this user alone: one who opened it while it had wider rights would keep it
        // open with them, and could hold a read lock for ever.
        do
            fd = ::openat(dirFd, name.constData(), Flags | O_CREAT | O_EXCL, 0600);
        while (fd < 0 && errno == EINTR);
        made = fd >= 0;
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = errno;
        switch (error) {
        case ELOOP: // a link
        case EISDIR:
        case ENXIO: // a socket
            return Opened::Refused;
        case ENOENT:
        case ENOTDIR:
            return Opened::Missing;
        default:
            // A folder or a lock file this user may not write, a read-only disk: the write
            // itself meets what it may do.
            return Opened::Unlockable;
        }
    }
    struct stat lock;
    struct stat folder;
    if (::fstat(fd, &lock) != 0 || ::fstat(dirFd, &folder) != 0) {
        error = errno;
        return Opened::Unlockable;
    }
    if (!S_ISREG(lock.st_mode) || !trustedOwner(lock.st_uid, folder, file)) {
        error = EPERM;
        return Opened::Refused;
    }
    // The file's permissions may have changed since this user's TEVRAN made its lock.
    if (file != nullptr && (made || lock.st_uid == ::geteuid() || ::geteuid() == 0))
        matchFile(fd, lock, *file);
    return Opened::Open;
}

/// Whether the lock file held through fd still has its name: one removed or replaced since it
/// was opened would let another program lock a file of that name beside this one.
bool stillNamed(int dirFd, const QByteArray &name, int fd)
{
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

FolderLock::~FolderLock()
{
    // Closing the lock file's last descriptor lets the lock go; the file itself stays.
    if (m_lockHandle >= 0)
        ::close(asFd(m_lockHandle));
    if (m_handle >= 0)
        ::close(asFd(m_handle));
}

FolderLock::Result FolderLock::take(const QString &filePath, int waitMilliseconds,
                                    const std::function<void()> &whileWaiting)
{
    const QFileInfo info(filePath);
    m_folder = info.absolutePath();
    const QByteArray folder = QFile::encodeName(m_folder);
    int dirFd = os::openRetry(folder.constData(), O_RDONLY | O_DIRECTORY);
    // A folder that may be written but not listed is still reached for its lock file; it is
    // synced through a descriptor of its own, which then fails.
    const bool listable = dirFd >= 0;
    if (!listable && errno == EACCES)
        dirFd = os::openRetry(folder.constData(), O_PATH | O_DIRECTORY);
    if (dirFd < 0) {
        m_error = errno;
        if (m_error == ENOENT || m_error == ENOTDIR)
            return Result::Missing;
        return Result::Unlockable;
    }
    if (listable)
        m_handle = dirFd;
    struct Closer
    {
        int fd;
        ~Closer()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } pathOnly{listable ? -1 : dirFd};

    const QByteArray fileName = QFile::encodeName(info.fileName());
    const QByteArray lockName = QFile::encodeName(lockFilePath(info.fileName()));
    struct stat file;
    const bool fileKnown = ::fstatat(dirFd, fileName.constData(), &file, 0) == 0;
    // Only a file is locked: what is not one is refused by the write itself, and no lock file
    // is left beside it (beside a device, say).
    if (fileKnown && !S_ISREG(file.st_mode))
        return Result::Unlockable;
    // Only a user who may write the file makes its lock: a reader's TEVRAN leaves no lock file
    // of theirs behind that the file's owner would then have to refuse.
    const bool mayMake =
        !fileKnown || ::faccessat(dirFd, fileName.constData(), W_OK, AT_EACCESS) == 0;
    // Waiting in small steps rather than in one blocking call: a holder that never lets go
    // (a stopped program) must not freeze the window.
    QElapsedTimer waited;
    waited.start();
    for (int renamed = 0;;) {
        int fd = -1;
        switch (openLockFile(dirFd, lockName, fileKnown ? &file : nullptr, mayMake, fd, m_error)) {
        case Opened::Open:
            break;
        case Opened::Unlockable:
            return Result::Unlockable;
        case Opened::Missing:
            return Result::Missing;
        case Opened::Refused:
            return Result::Refused;
        }
        m_lockHandle = fd;
        // A write lock on the open file itself, not on this process: a second TEVRAN in one
        // process waits its turn too, and a reader who could open the lock file only for
        // reading could not take it.
        struct flock whole = {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        for (;;) {
            if (::fcntl(fd, F_OFD_SETLK, &whole) == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EACCES)
                return Result::Unlockable; // a file system without locks, such as some network ones
            if (waited.elapsed() >= waitMilliseconds)
                return Result::TimedOut;
            if (whileWaiting)
                whileWaiting();
            const struct timespec step = {0, 2 * 1000 * 1000};
            ::nanosleep(&step, nullptr);
        }
        if (stillNamed(dirFd, lockName, fd)) {
            m_held = true;
            return Result::Locked;
        }
        // Removed or replaced while this one waited: the lock is taken again on the file that
        // now has the name.
        ::close(fd);
        m_lockHandle = -1;
        if (++renamed == 10)
            return Result::Unlockable;
    }
}

int FolderLock::syncFolder() const
{
    int fd = asFd(m_handle);
    if (fd < 0) {
        const QByteArray folder = QFile::encodeName(m_folder);
        fd = os::openRetry(folder.constData(), O_RDONLY | O_DIRECTORY);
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
