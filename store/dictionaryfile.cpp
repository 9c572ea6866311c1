// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionaryfile.h"

#include "dictionary.h"
#include "lineformat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tevran {

namespace {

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
    case EROFS:
        return {StoreError::PermissionDenied, e};
    case ENOENT:
        return {StoreError::NotFound, e};
    default:
        return {StoreError::IoError, e};
    }
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

int openRetry(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

/// Writes all bytes; 0 or the errno of the failing write.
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

/// The file a path names once every symbolic link on it is followed, even when that file does
/// not exist yet, so that a rewrite replaces the target and leaves the link a link.
QString followLinks(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

// The identity of a file from its status; Id is DictionaryFile's own Identity.
template <typename Id> Id identityOf(const struct stat &st)
{
    Id id;
    id.known = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mtimeSeconds = st.st_mtim.tv_sec;
    id.mtimeNanoseconds = st.st_mtim.tv_nsec;
    id.ctimeSeconds = st.st_ctim.tv_sec;
    id.ctimeNanoseconds = st.st_ctim.tv_nsec;
    return id;
}

int syncFolder(const QString &filePath)
{
    const QByteArray folder = native(QFileInfo(filePath).absolutePath());
    const int fd = openRetry(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return errno;
    int err = 0;
    // Some file systems cannot sync a folder at all; the rename is then as durable as it gets.
    if (::fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    ::close(fd);
    return err;
}

} // namespace

DictionaryFile::DictionaryFile(QString path) : m_path(std::move(path)) {}

QString DictionaryFile::path() const
{
    return m_path;
}

void DictionaryFile::remember(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        m_identity = {};
        return;
    }
    m_identity = identityOf<Identity>(st);
}

StoreStatus DictionaryFile::checkUnchanged() const
{
    if (!m_identity.known)
        return {};
    struct stat st;
    if (::stat(native(m_path).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {StoreError::ChangedOnDisk, errno};
        return fromErrno(errno);
    }
    if (!(identityOf<Identity>(st) == m_identity))
        return {StoreError::ChangedOnDisk, 0};
    return {};
}

StoreStatus DictionaryFile::ensureExists()
{
    const QByteArray p = native(m_path);
    struct stat st;
    if (::stat(p.constData(), &st) == 0)
        return {};
    if (errno != ENOENT)
        return fromErrno(errno);
    // Without O_TRUNC a file that appeared in the meantime stays untouched, and a link whose
    // target is missing gets its target created.
    const int fd = openRetry(p.constData(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0)
        return fromErrno(errno);
    ::close(fd);
    return {};
}

DictionaryFile::ReadReport DictionaryFile::readAll(Dictionary &dictionary)
{
    ReadReport report;
    const int fd = openRetry(native(m_path).constData(), O_RDONLY);
    if (fd < 0) {
        report.status = fromErrno(errno);
        return report;
    }
    struct stat st;
    int statErr = 0;
    if (::fstat(fd, &st) != 0)
        statErr = errno ? errno : EIO;
    else if (!S_ISREG(st.st_mode))
        statErr = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (statErr != 0) {
        ::close(fd);
        report.status = {StoreError::ReadFailed, statErr};
        return report;
    }
    remember(fd);

    // One byte more than the file holds, so that the read that finds the end needs no growth.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    int err = 0;
    for (;;) {
        if (got == bytes.size())
            bytes.resize(got + got / 2 + 4096);
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (err != 0) {
        // Only the lines read whole are kept; the caller learns that the rest is missing.
        got = lineformat::completeLinesLength(QByteArrayView(bytes.constData(), got));
        report.status = {StoreError::ReadFailed, err};
    }
    bytes.truncate(got);
    report.linesRead = dictionary.fileBytes(std::move(bytes));
    return report;
}

StoreStatus DictionaryFile::append(QByteArrayView line)
{
    const QByteArray p = native(m_path);
    const int fd =
        openRetry(p.constData(), O_RDWR | O_APPEND | (m_identity.known ? 0 : O_CREAT), 0666);
    if (fd < 0) {
        if (m_identity.known && errno == ENOENT)
            return {StoreError::ChangedOnDisk, ENOENT};
        return fromErrno(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const StoreStatus s = fromErrno(errno);
        ::close(fd);
        return s;
    }
    // The file opened must be the very one last read or written, unchanged since.
    if (m_identity.known && !(identityOf<Identity>(st) == m_identity)) {
        ::close(fd);
        return {StoreError::ChangedOnDisk, 0};
    }
    const off_t oldSize = st.st_size;

    QByteArray out;
    out.reserve(line.size() + 4);
    if (oldSize > 0) {
        char last = 0;
        ssize_t n;
        do
            n = ::pread(fd, &last, 1, oldSize - 1);
        while (n < 0 && errno == EINTR);
        if (n != 1) {
            // Without the last byte we cannot tell whether a line end is missing.
            const StoreStatus s = fromErrno(n < 0 ? errno : EIO);
            ::close(fd);
            return s;
        }
        if (last != '\n' && last != '\r')
            out.append("\r\n", 2);
    }
    out.append(line.data(), line.size());
    out.append("\r\n", 2);

    int err = writeAll(fd, QByteArrayView(out));
    if (err == 0 && ::fdatasync(fd) != 0)
        err = errno;
    if (err != 0) {
        // No partial line may stay behind. Once the file is back to what was last read, its
        // new modification time is our own doing, and the next append must not take it for
        // another program's change.
        int rc;
        do
            rc = ::ftruncate(fd, oldSize);
        while (rc != 0 && errno == EINTR);
        if (rc == 0)
            remember(fd);
        ::close(fd);
        return fromErrno(err);
    }
    remember(fd);
    ::close(fd);
    return {};
}

StoreStatus DictionaryFile::TEVRAN_KAYDET(const Dictionary &dictionary)
{
    if (const StoreStatus s = checkUnchanged(); !s.ok())
        return s;
    const QString target = followLinks(m_path);
    const QByteArray targetNative = native(target);
    struct stat old;
    const bool hadFile = ::stat(targetNative.constData(), &old) == 0;

    QSaveFile file(target);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int e = errno;
        if (e != 0)
            return fromErrno(e);
        return {file.error() == QFileDevice::PermissionsError ? StoreError::PermissionDenied
                                                              : StoreError::IoError,
                0};
    }
    const int fd = file.handle();
    int err = 0;
    // The new file keeps the old one's permissions.
    if (hadFile && ::fchmod(fd, old.st_mode & 07777) != 0)
        err = errno;
    if (err == 0) {
        lineformat::serialize(dictionary, [&](QByteArrayView piece) {
            err = writeAll(fd, piece);
            return err == 0;
        });
    }
    if (err == 0 && !file.flush())
        err = EIO;
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (err != 0) {
        file.cancelWriting();
        return fromErrno(err);
    }
    errno = 0;
    if (!file.commit()) {
        const int e = errno;
        return fromErrno(e != 0 ? e : EIO);
    }
    const int folderErr = syncFolder(target);

    struct stat now;
    if (::stat(targetNative.constData(), &now) == 0) {
        m_identity = identityOf<Identity>(now);
    } else {
        m_identity = {};
    }
    // The new file is in place whatever the folder's sync says: the change is made.
    if (folderErr != 0)
        return {StoreError::NotDurable, folderErr};
    return {};
}

} // namespace tevran
