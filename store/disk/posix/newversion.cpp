// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "newversion.h"

#include "posixcalls.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tevran {

using os::fromErrno;

namespace {

constexpr int NameTries = 100;

/// Whether renameat2 failed because this file system (or kernel) cannot do what was asked,
/// rather than because of the files.
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

int exchange(const QByteArray &a, const QByteArray &b, unsigned flags, int folder = AT_FDCWD)
{
    return ::renameat2(folder, a.constData(), folder, b.constData(), flags);
}

/// Makes the new file under a fresh name beside the target: make(name) tries one name and
/// fails with EEXIST when it is taken. The name taken, or an empty one and why.
QByteArray takeFreshName(const QByteArray &target, int &error,
                         const std::function<bool(const QByteArray &)> &make)
{
    for (int i = 0; i < NameTries; ++i) {
        const QByteArray name =
            QFile::encodeName(NewVersion::candidateName(QFile::decodeName(target)));
        if (make(name))
            return name;
        if (errno != EEXIST && errno != EINTR) {
            error = errno;
            return {};
        }
    }
    error = EEXIST;
    return {};
}

/// The permission bits a new file gets from this process's umask.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:"))
                return 0666 & ~mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 0644;
}

int asFd(std::intptr_t handle)
{
    return int(handle);
}

} // namespace

NewVersion::NewVersion(const os::Place &place)
    : m_target(place.path()), m_folder(place.folder()), m_targetName(place.name())
{}

NewVersion::~NewVersion()
{
    if (m_handle >= 0)
        ::close(asFd(m_handle));
    if (!m_name.isEmpty())
        ::unlinkat(asFd(m_folder), QFile::encodeName(m_name).constData(), 0);
}

namespace {

// Gives the new file fd the old file's owner and group, as far as this process may. A member of
// the old file's group who is not its owner keeps the group, so that the owner, who then reaches
// the file through it, has at least what they had; where the group does not give them that, the
// rewrite is refused rather than lock the owner out of their own dictionary. A group that cannot
// be kept loses its permission bits, so that the new file's group reads nothing the old one's
// could not.
StoreStatus keepOwnerAndGroup(int fd, const struct stat &old, const struct stat &made, mode_t &mode)
{
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid)
        return {};
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return {};
    if (errno != EPERM)
        return fromErrno(errno);
    bool groupKept = made.st_gid == old.st_gid;
    if (!groupKept) {
        groupKept = ::fchown(fd, uid_t(-1), old.st_gid) == 0;
        if (!groupKept && errno != EPERM)
            return fromErrno(errno);
    }
    if (!groupKept)
        mode &= ~mode_t(S_ISGID | S_IRWXG);
    if (made.st_uid != old.st_uid) {
        const mode_t owners = (mode >> 6) & 07;
        const mode_t through =
            groupKept && os::userInGroup(old.st_uid, old.st_gid) ? (mode >> 3) & 07 : mode & 07;
        if ((owners & ~through) != 0)
            return {StoreError::OwnerLockedOut, EPERM};
    }
    return {};
}

} // namespace

StoreStatus NewVersion::open(bool keepTargetsAttributes)
{
    const int folder = asFd(m_folder);
    // Made for this user alone, whichever way it is made: another user must never read the
    // dictionary through the new file before it has the old one's permissions.
    int fd;
    do
        fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A file system without unnamed files gets a named one from the start.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fromErrno(errno);
        int error = 0;
        const QByteArray name = takeFreshName(m_targetName, error, [&](const QByteArray &name) {
            do
                fd = ::openat(folder, name.constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            while (fd < 0 && errno == EINTR);
            return fd >= 0;
        });
        if (name.isEmpty())
            return fromErrno(error);
        m_name = QFile::decodeName(name);
    }
    m_handle = fd;

    // The new file keeps the old one's owner and group where this process may set them (root
    // rewriting a user's file must not make it root's), then its permissions, which a change
    // of owner may have cleared. What the new file got is compared, not who writes it: a setgid
    // folder gives it the folder's group, which must not come to read the dictionary.
    struct stat old;
    mode_t mode = newFileMode();
    if (keepTargetsAttributes &&
        ::fstatat(folder, m_targetName.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
        struct stat made;
        if (::fstat(fd, &made) != 0)
            return fromErrno(errno);
        if (const StoreStatus kept = keepOwnerAndGroup(fd, old, made, mode); !kept.ok())
            return kept;
        m_groupDropped = (old.st_mode & S_IRWXG) != 0 && (mode & S_IRWXG) == 0;
    }
    if (::fchmod(fd, mode) != 0)
        return fromErrno(errno);
    return {};
}

StoreStatus NewVersion::write(QByteArrayView bytes)
{
    const int fd = asFd(m_handle);
    // A run of lines held side by side can be tens of megabytes; it goes out in pieces the
    // page cache takes well, and the disk starts on each stretch of the file while the rest is
    // still being written, so that the sync at the end waits for the last stretch only. One
    // large write followed by one large hint makes the hint wait for the disk instead.
    constexpr qsizetype Piece = 1 << 20;
    constexpr std::int64_t WritebackStretch = 4 << 20;
    for (qsizetype done = 0; done < bytes.size();) {
        const QByteArrayView piece = bytes.sliced(done, std::min(Piece, bytes.size() - done));
        if (const int e = os::writeAll(fd, piece); e != 0)
            return fromErrno(e);
        done += piece.size();
        m_written += piece.size();
        if (m_written - m_handedOver >= WritebackStretch) {
            // Only a hint: the sync checks the outcome of every byte.
            (void)::sync_file_range(fd, m_handedOver, m_written - m_handedOver,
                                    SYNC_FILE_RANGE_WRITE);
            m_handedOver = m_written;
        }
    }
    return {};
}

StoreStatus NewVersion::sync()
{
    return ::fsync(asFd(m_handle)) == 0 ? StoreStatus{} : fromErrno(errno);
}

StoreStatus NewVersion::identity(os::FileIdentity &out) const
{
    struct stat st;
    if (::fstat(asFd(m_handle), &st) != 0)
        return fromErrno(errno);
    out = os::identityOf(st);
    return {};
}

StoreStatus NewVersion::name()
{
    if (!m_name.isEmpty())
        return {};
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", asFd(m_handle));
    int error = 0;
    const int folder = asFd(m_folder);
    const QByteArray name = takeFreshName(m_targetName, error, [&](const QByteArray &name) {
        return ::linkat(AT_FDCWD, self, folder, name.constData(), AT_SYMLINK_FOLLOW) == 0;
    });
    if (name.isEmpty())
        return fromErrno(error);
    m_name = QFile::decodeName(name);
    return {};
}

bool NewVersion::moveInto(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray name = QFile::encodeName(to);
    if (exchange(source, name, RENAME_NOREPLACE) == 0)
        return true;
    if (!unsupported(errno))
        return false;
    // Without renameat2 a second name does the same: it fails on a file made there meanwhile.
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), 0) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // A file system without hard links: the name is looked at under the folder's lock.
    struct stat there;
    if (::lstat(name.constData(), &there) == 0 || errno != ENOENT)
        return false;
    return ::rename(source.constData(), name.constData()) == 0;
}

NewVersion::Placed NewVersion::failed(StoreStatus why)
{
    m_error = why.ok() ? StoreStatus{StoreError::IoError, EIO} : why;
    return Placed::Failed;
}

NewVersion::Placed NewVersion::replace(const os::FileIdentity *expected,
                                       const std::function<void()> &,
                                       const std::function<bool()> &bytesAsExpected)
{
    // The exchange is one step: the old file is never anywhere but at its name or at ours.
    if (const StoreStatus s = name(); !s.ok())
        return failed(s);
    const int folder = asFd(m_folder);
    const QByteArray ours = QFile::encodeName(m_name);
    const QByteArray &target = m_targetName;
    if (!expected) {
        // A file made in the meantime by someone else is not written over.
        if (exchange(ours, target, RENAME_NOREPLACE, folder) == 0) {
            m_name.clear();
            return Placed::Done;
        }
        if (errno == EEXIST)
            return Placed::Changed;
        if (!unsupported(errno))
            return failed(fromErrno(errno));
        // Without renameat2, a second name made where none may be yet does the same: it fails
        // on a file made there meanwhile instead of writing over it.
        if (::linkat(folder, ours.constData(), folder, target.constData(), 0) == 0) {
            ::unlinkat(folder, ours.constData(), 0);
            m_name.clear();
            return Placed::Done;
        }
        if (errno == EEXIST)
            return Placed::Changed;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
            return failed(fromErrno(errno));
    } else if (exchange(ours, target, RENAME_EXCHANGE, folder) == 0) {
        // Our name now holds whatever was in place an instant ago.
        struct stat replaced;
        // Its bytes are looked at only now: an edit of the same size within one tick of the
        // clock shows in nothing else, and one made before the exchange is in them.
        if (::fstatat(folder, ours.constData(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
            os::identityOf(replaced).sameContent(*expected) &&
            (!bytesAsExpected || bytesAsExpected())) {
            ::unlinkat(folder, ours.constData(), 0);
            m_name.clear();
            return Placed::Done;
        }
        // Another program's file: it goes back, and ours is removed with this object.
        if (exchange(ours, target, RENAME_EXCHANGE, folder) != 0) {
            // Theirs stays whole under the name that was ours; it must not be removed.
            m_error = fromErrno(errno);
            m_name.clear();
        }
        return Placed::Changed;
    } else if (!unsupported(errno)) {
        return failed(fromErrno(errno));
    }
    // Without an exchange nothing can be undone: the bytes are looked at right before.
    if (bytesAsExpected && !bytesAsExpected())
        return Placed::Changed;
    if (::renameat(folder, ours.constData(), folder, target.constData()) != 0)
        return failed(fromErrno(errno));
    m_name.clear();
    return Placed::Done;
}

} // namespace tevran
