// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "place.h"

#include "posixcalls.h"
#include "systemfile.h"

#include <QFile>
#include <QList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tevran::os {

namespace {

/// As many links as the system itself follows on one path before it gives up with ELOOP.
constexpr int MostLinks = 40;

int descriptor(std::intptr_t handle)
{
    return int(handle);
}

/// A walk down a path one name at a time, holding the folder it has reached. Each folder is
/// held by a handle that only finds names in it (O_PATH): it needs no right to list the
/// folder, and opening it does nothing else.
struct Walk
{
    int folder = -1;
    /// The folders passed, as a path: for a system without /proc.
    QByteArray walked;
    /// The names still to walk, the next one last.
    std::vector<QByteArray> ahead;
    int links = 0;

    Walk() = default;
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;
    ~Walk()
    {
        if (folder >= 0)
            ::close(folder);
    }

    void push(const QByteArray &path)
    {
        const QList<QByteArray> names = path.split('/');
        for (auto it = names.crbegin(); it != names.crend(); ++it) {
            if (!it->isEmpty() && *it != ".")
                ahead.push_back(*it);
        }
    }

    /// Goes on from the root, or from the folder the program runs in.
    StoreStatus startAt(bool root)
    {
        if (folder >= 0)
            ::close(folder);
        folder = openAtRetry(AT_FDCWD, root ? "/" : ".", O_PATH | O_DIRECTORY);
        walked = root ? QByteArray("/") : QByteArray();
        return folder >= 0 ? StoreStatus{} : fromErrno(errno);
    }

    void enter(int fd, const QByteArray &name)
    {
        ::close(folder);
        folder = fd;
        walked += name + '/';
    }

    /// Reads the link open in fd (and closes it) and puts its names ahead. The link is read
    /// through the handle its owner was taken from, so that the owner judged is the one of the
    /// very link followed.
    StoreStatus follow(int fd, const struct stat &link)
    {
        if (++links > MostLinks) {
            ::close(fd);
            return {StoreError::IoError, ELOOP};
        }
        // A link never changes once made (a swap puts another in its place), so its size is
        // its target's length.
        QByteArray to(qsizetype(link.st_size > 0 ? link.st_size + 1 : 4096), Qt::Uninitialized);
        const ssize_t n = ::readlinkat(fd, "", to.data(), size_t(to.size()));
        const int e = errno;
        ::close(fd);
        if (n <= 0)
            return fromErrno(n < 0 ? e : ENOENT);
        to.truncate(n);
        // An absolute link leads on from the root, a relative one from its own folder.
        if (to.startsWith('/')) {
            if (const StoreStatus s = startAt(true); !s.ok())
                return s;
        }
        push(to);
        return {};
    }
};

StoreStatus judgeLinks(const std::vector<std::uint32_t> &linkOwners, const struct stat *file)
{
    const uid_t me = ::geteuid();
    for (const std::uint32_t owner : linkOwners) {
        if (owner != me && !(file != nullptr && owner == file->st_uid))
            return {StoreError::ForeignLink, EPERM};
    }
    return {};
}

/// A path that reaches name in the folder held by fd: the name the system gives the handle,
/// so that what takes a path ends where the walk did; without /proc, the path walked.
QString pathThrough(int fd, const QByteArray &walked, const QByteArray &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    struct stat bySelf, held;
    if (::stat(self.constData(), &bySelf) == 0 && ::fstat(fd, &held) == 0 &&
        bySelf.st_dev == held.st_dev && bySelf.st_ino == held.st_ino)
        return QFile::decodeName(self + '/' + name);
    return QFile::decodeName(walked + name);
}

} // namespace

Place::~Place()
{
    if (m_folder >= 0)
        ::close(descriptor(m_folder));
}

StoreStatus Place::find(const QString &path)
{
    if (m_folder >= 0)
        ::close(descriptor(m_folder));
    m_folder = -1;
    m_name.clear();
    m_path.clear();
    m_linkOwners.clear();

    const QByteArray whole = QFile::encodeName(path);
    Walk walk;
    walk.push(whole);
    if (walk.ahead.empty())
        return {StoreError::NotRegularFile, EISDIR};
    if (const StoreStatus s = walk.startAt(whole.startsWith('/')); !s.ok())
        return s;
    for (;;) {
        const QByteArray name = std::move(walk.ahead.back());
        walk.ahead.pop_back();
        const bool last = walk.ahead.empty();
        const int fd = openAtRetry(walk.folder, name.constData(), O_PATH | O_NOFOLLOW);
        if (fd < 0) {
            const int e = errno;
            // A file not made yet has its place all the same.
            if (e == ENOENT && last) {
                m_name = name;
                break;
            }
            return e == ENOENT || e == ENOTDIR ? StoreStatus{StoreError::NotFound, e}
                                               : fromErrno(e);
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int e = errno;
            ::close(fd);
            return fromErrno(e);
        }
        if (S_ISLNK(st.st_mode)) {
            m_linkOwners.push_back(st.st_uid);
            if (const StoreStatus s = walk.follow(fd, st); !s.ok())
                return s;
            // A link to a folder where the file's name was due names no file.
            if (walk.ahead.empty())
                return {StoreError::NotRegularFile, EISDIR};
            continue;
        }
        if (last) {
            ::close(fd);
            m_name = name;
            break;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(fd);
            return {StoreError::NotFound, ENOTDIR};
        }
        walk.enter(fd, name);
    }
    m_folder = std::exchange(walk.folder, -1);
    m_path = pathThrough(descriptor(m_folder), walk.walked, m_name);
    return {};
}

StoreStatus Place::mayWriteThrough() const
{
    if (m_linkOwners.empty())
        return {};
    struct stat st;
    const bool there =
        ::fstatat(descriptor(m_folder), m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    return judgeLinks(m_linkOwners, there ? &st : nullptr);
}

StoreStatus Place::mayWriteThrough(const File &opened) const
{
    if (m_linkOwners.empty())
        return {};
    struct stat st;
    if (::fstat(descriptor(opened.m_handle), &st) != 0)
        return fromErrno(errno);
    return judgeLinks(m_linkOwners, &st);
}

} // namespace tevran::os
