// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "systemfile.h"

#include "place.h"
#include "posixcalls.h"

#include <QFile>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace tevran::os {

StoreStatus fromErrno(int e)
{
    switch (e) {
    case 0:
        return {StoreError::IoError, 0};
    case ENOSPC:
    case EDQUOT:
        return {StoreError::DiskFull, e};
    case EFBIG:
        return {StoreError::FileTooLarge, e};
    case EACCES:
    case EPERM:
        return {StoreError::PermissionDenied, e};
    case EROFS:
        return {StoreError::ReadOnlyDisk, e};
    case ENOENT:
        return {StoreError::NotFound, e};
    default:
        return {StoreError::IoError, e};
    }
}

int openRetry(const char *path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int openAtRetry(int folder, const char *name, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int writeAll(int fd, QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        left -= n;
    }
    return 0;
}

FileIdentity identityOf(const struct stat &st)
{
    FileIdentity id;
    id.known = true;
    id.volume = st.st_dev;
    id.index = st.st_ino;
    id.size = st.st_size;
    id.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

namespace {

StoreStatus notRegular(const struct stat &st)
{
    return {StoreError::NotRegularFile, S_ISDIR(st.st_mode) ? EISDIR : 0};
}

int descriptor(std::intptr_t handle)
{
    return int(handle);
}

} // namespace

PathStatus probe(const QString &path)
{
    PathStatus p;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        // A folder on the way that is not one hides the file as surely as a missing one.
        p.status = errno == ENOTDIR ? StoreStatus{StoreError::NotFound, errno} : fromErrno(errno);
        return p;
    }
    if (!S_ISREG(st.st_mode)) {
        p.status = notRegular(st);
        return p;
    }
    p.identity = identityOf(st);
    p.readOnly = ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0 &&
                 (errno == EACCES || errno == EPERM);
    return p;
}

File::File(File &&other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

File &File::operator=(File &&other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

File::~File()
{
    close();
}

bool File::isOpen() const
{
    return m_handle >= 0;
}

void File::close()
{
    if (m_handle >= 0)
        ::close(descriptor(m_handle));
    m_handle = -1;
}

namespace {

int openFlags(File::Mode mode)
{
    int flags = O_NONBLOCK;
    switch (mode) {
    case File::Mode::Read:
        flags |= O_RDONLY;
        break;
    case File::Mode::Append:
        flags |= O_RDWR | O_APPEND;
        break;
    case File::Mode::AppendCreate:
        flags |= O_RDWR | O_APPEND | O_CREAT;
        break;
    }
    return flags;
}

/// Takes on what an open gave (fd, or -1 and errno): a regular file only.
StoreStatus takeOpened(int fd, std::intptr_t &handle)
{
    if (fd < 0) {
        // A socket or a device without a driver put in the file's place since the look before.
        if (errno == ENXIO || errno == ENODEV)
            return {StoreError::NotRegularFile, 0};
        return fromErrno(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const StoreStatus why = S_ISREG(st.st_mode) ? fromErrno(errno) : notRegular(st);
        ::close(fd);
        return why;
    }
    // A regular file never blocks; the flag is only dropped so that nothing downstream sees it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle = fd;
    return {};
}

} // namespace

StoreStatus File::open(const QString &path, Mode mode)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return notRegular(st);
    return takeOpened(openRetry(name.constData(), openFlags(mode), 0666), m_handle);
}

StoreStatus File::open(const Place &place, Mode mode)
{
    close();
    const int folder = descriptor(place.folder());
    const char *name = place.name().constData();
    // A link put in the file's place since the walk is not followed: that fails as ELOOP.
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode))
        return notRegular(st);
    const int flags = (openFlags(mode) & ~O_CREAT) | O_NOFOLLOW;
    int fd = openAtRetry(folder, name, flags);
    if (fd < 0 && errno == ENOENT && mode == Mode::AppendCreate) {
        // Nothing is made through a link that may not be written through.
        if (const StoreStatus judged = place.mayWriteThrough(); !judged.ok())
            return judged;
        fd = openAtRetry(folder, name, flags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST)
            fd = openAtRetry(folder, name, flags);
    }
    if (const StoreStatus s = takeOpened(fd, m_handle); !s.ok())
        return s;
    // What is written is judged, not what the path named a moment before.
    if (mode != Mode::Read) {
        if (const StoreStatus judged = place.mayWriteThrough(*this); !judged.ok()) {
            close();
            return judged;
        }
    }
    return {};
}

bool folderRemoved(const QString &filePath)
{
    // A folder removed while it is the working directory can still be opened and locked as
    // "."; only its count of links tells that it is gone.
    const qsizetype slash = filePath.lastIndexOf(u'/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : QFile::encodeName(filePath.left(qMax<qsizetype>(slash, 1)));
    struct stat st;
    return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_nlink == 0;
}

qint64 wholeWriteSize()
{
    // The kernel copies a write into the file's pages one page at a time and stops between two
    // pages when the process is killed; a write that stays within one page is never cut.
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? page : 4096;
}

namespace {

StoreStatus created(int fd, std::intptr_t &handle, bool sync)
{
    if (fd < 0) {
        const int e = errno;
        return e == EEXIST ? StoreStatus{StoreError::IoError, EEXIST} : fromErrno(e);
    }
    handle = fd;
    if (sync && ::fsync(fd) != 0 && errno != EINVAL)
        return fromErrno(errno);
    return {};
}

} // namespace

StoreStatus File::create(const QString &path, bool sync)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    return created(openRetry(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK, 0666),
                   m_handle, sync);
}

StoreStatus File::create(const Place &place, bool sync)
{
    close();
    if (const StoreStatus judged = place.mayWriteThrough(); !judged.ok())
        return judged;
    return created(openAtRetry(descriptor(place.folder()), place.name().constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOFOLLOW, 0666),
                   m_handle, sync);
}

StoreStatus File::identity(FileIdentity &out) const
{
    struct stat st;
    if (::fstat(descriptor(m_handle), &st) != 0) {
        out = {};
        return fromErrno(errno);
    }
    out = identityOf(st);
    return {};
}

StoreStatus File::read(char *data, qint64 size, qint64 &got)
{
    for (;;) {
        const ssize_t n = ::read(descriptor(m_handle), data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        got = n < 0 ? 0 : n;
        return n < 0 ? StoreStatus{StoreError::ReadFailed, errno} : StoreStatus{};
    }
}

StoreStatus File::readAt(qint64 offset, char *data, qint64 size, qint64 &got) const
{
    for (;;) {
        const ssize_t n = ::pread(descriptor(m_handle), data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        got = n < 0 ? 0 : n;
        return n < 0 ? StoreStatus{StoreError::ReadFailed, errno} : StoreStatus{};
    }
}

StoreStatus File::write(QByteArrayView bytes)
{
    const int e = writeAll(descriptor(m_handle), bytes);
    return e == 0 ? StoreStatus{} : fromErrno(e);
}

StoreStatus File::syncData()
{
    return ::fdatasync(descriptor(m_handle)) == 0 ? StoreStatus{} : fromErrno(errno);
}

StoreStatus File::truncate(qint64 size)
{
    int rc;
    do
        rc = ::ftruncate(descriptor(m_handle), off_t(size));
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? StoreStatus{} : fromErrno(errno);
}

std::int64_t File::timeStep() const
{
    // The file systems that stamp times from the kernel's clock, which moves by one tick of at
    // most 10 ms; others (FAT's two seconds, a network's server) are not known.
    constexpr unsigned long Fine[] = {
        0xEF53,     // ext2, ext3, ext4
        0x58465342, // XFS
        0x9123683E, // Btrfs
        0x01021994, // tmpfs
        0xF2F52010, // F2FS
    };
    struct statfs fs;
    if (::fstatfs(descriptor(m_handle), &fs) != 0)
        return 0;
    for (const unsigned long type : Fine) {
        if (static_cast<unsigned long>(fs.f_type) == type)
            return 10'000'000;
    }
    return 0;
}

std::int64_t timeNow()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool File::stillNamedBy(const QString &path) const
{
    struct stat byName, byFd;
    return ::stat(QFile::encodeName(path).constData(), &byName) == 0 &&
           ::fstat(descriptor(m_handle), &byFd) == 0 && byName.st_dev == byFd.st_dev &&
           byName.st_ino == byFd.st_ino;
}

} // namespace tevran::os
