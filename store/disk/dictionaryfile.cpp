// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionaryfile.h"

#include "dictionary.h"
#include "folderlock.h"
#include "lineformat.h"
#include "linelengthguard.h"
#include "newversion.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <new>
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

StoreStatus notRegular(const struct stat &st)
{
    return {StoreError::NotRegularFile, S_ISDIR(st.st_mode) ? EISDIR : 0};
}

/// Opens a file that must be a regular file. Anything else is refused, unopened where a look
/// at it first tells (opening a device can itself do something), and never waited on (a FIFO
/// with no writer blocks an ordinary open for good). Returns the descriptor, or -1 and why.
int openRegular(const QByteArray &path, int flags, StoreStatus &why)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        why = notRegular(st);
        return -1;
    }
    const int fd = openRetry(path.constData(), flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        why = fromErrno(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISREG(st.st_mode) ? fromErrno(errno) : notRegular(st);
        ::close(fd);
        return -1;
    }
    // A regular file never blocks; the flag is only dropped so that nothing downstream sees it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

/// Takes the lock on the folder of a file for one write. A folder gone since the file was read
/// took the file with it.
StoreStatus lockFolder(FolderLock &lock, const QString &filePath, int waitMilliseconds,
                       bool fileKnown)
{
    switch (lock.take(filePath, waitMilliseconds)) {
    case FolderLock::Result::Locked:
    case FolderLock::Result::Unlockable:
        return {};
    case FolderLock::Result::Missing:
        return {fileKnown ? StoreError::ChangedOnDisk : StoreError::NotFound, lock.error()};
    case FolderLock::Result::TimedOut:
        break;
    }
    return {StoreError::Busy, EWOULDBLOCK};
}

/// Whether a path still names the file open on fd: a rename over the path puts another file
/// there, and what is written to the old one is then lost with it.
bool stillNamed(const QByteArray &path, int fd)
{
    struct stat byName, byFd;
    return ::stat(path.constData(), &byName) == 0 && ::fstat(fd, &byFd) == 0 &&
           byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

} // namespace

DictionaryFile::DictionaryFile(QString path) : m_path(std::move(path)) {}

QString DictionaryFile::path() const
{
    return m_path;
}

void DictionaryFile::setLockWait(int milliseconds)
{
    m_lockWait = milliseconds;
}

void DictionaryFile::setStepHook(std::function<void(Step)> hook)
{
    m_stepHook = std::move(hook);
}

void DictionaryFile::step(Step s) const
{
    if (m_stepHook)
        m_stepHook(s);
}

void DictionaryFile::remember(int fd)
{
    struct stat st;
    m_stale = false;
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
    if (m_stale)
        return {StoreError::ChangedOnDisk, 0};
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
    struct stat st;
    if (::stat(native(m_path).constData(), &st) == 0)
        return S_ISREG(st.st_mode) ? StoreStatus{} : notRegular(st);
    if (errno != ENOENT)
        return fromErrno(errno);
    // A link whose target is missing gets its target created.
    const QString target = followLinks(m_path);
    FolderLock lock;
    if (const StoreStatus s = lockFolder(lock, target, m_lockWait, m_identity.known); !s.ok())
        return s;
    const QByteArray p = native(target);
    const int fd = openRetry(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK, 0666);
    if (fd < 0) {
        // A file that appeared in the meantime stays untouched.
        if (errno == EEXIST && ::stat(p.constData(), &st) == 0)
            return S_ISREG(st.st_mode) ? StoreStatus{} : notRegular(st);
        return fromErrno(errno);
    }
    // The new name must outlast a power cut, or the first entries appended to it go with it.
    // A folder that cannot be synced is not a failure here: an empty file lost loses nothing,
    // and the first append syncs the folder again and tells.
    const int err = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    if (err == 0)
        lock.syncFolder();
    return err == 0 ? StoreStatus{} : fromErrno(err);
}

DictionaryFile::ReadReport DictionaryFile::readAll(Dictionary &dictionary)
{
    try {
        return read(dictionary);
    } catch (const std::bad_alloc &) {
        // Whatever was filed goes: a part of the file, held with no room left to work in,
        // helps nobody.
        dictionary.clear();
        ReadReport report;
        report.status = {StoreError::OutOfMemory, ENOMEM};
        return report;
    }
}

namespace {

/// How much of a file of this size can be held: the whole file, or the length of the lines
/// before the first line too long to hold. Only a file longer than the longest word can hold
/// such a line; it is looked through with a small buffer, so that a file that cannot be held
/// is never read into memory.
qint64 holdableLength(int fd, qint64 size)
{
    if (size <= LineLengthGuard::LongestWord)
        return size;
    LineLengthGuard guard;
    const auto buffer = std::make_unique_for_overwrite<char[]>(1 << 20);
    for (qint64 offset = 0; offset < size;) {
        const ssize_t n = ::pread(fd, buffer.get(), 1 << 20, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the read proper meets the same failure and reports it
        if (!guard.feed(QByteArrayView(buffer.get(), n)))
            return guard.lineStart();
        offset += n;
    }
    return size;
}

} // namespace

DictionaryFile::ReadReport DictionaryFile::read(Dictionary &dictionary)
{
    ReadReport report;
    const int fd = openRegular(native(m_path), O_RDONLY, report.status);
    if (fd < 0)
        return report;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        report.status = fromErrno(errno);
        ::close(fd);
        return report;
    }
    remember(fd);

    const qint64 holdable = holdableLength(fd, st.st_size);
    const bool cut = holdable < st.st_size;
    // One byte more than is read, so that the read that finds the end needs no growth.
    QByteArray bytes(qsizetype(holdable) + 1, Qt::Uninitialized);
    LineLengthGuard guard; // the file may grow while it is read
    qsizetype got = 0;
    int err = 0;
    while (!cut || got < holdable) {
        if (got == bytes.size())
            bytes.resize(got + got / 2 + 4096);
        const size_t want = size_t((cut ? holdable : bytes.size()) - got);
        const ssize_t n = ::read(fd, bytes.data() + got, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (n == 0)
            break;
        if (!guard.feed(QByteArrayView(bytes.constData() + got, n))) {
            got = qsizetype(guard.lineStart());
            break;
        }
        got += n;
    }
    ::close(fd);
    if (err != 0) {
        // Only the lines read whole are kept; the caller learns that the rest is missing.
        got = lineformat::completeLinesLength(QByteArrayView(bytes.constData(), got));
        report.status = {StoreError::ReadFailed, err};
    } else if (cut || guard.tripped()) {
        report.status = {StoreError::LineTooLong, EFBIG};
    }
    bytes.truncate(got);
    report.linesRead = dictionary.fileBytes(std::move(bytes));
    return report;
}

StoreStatus DictionaryFile::append(QByteArrayView line)
{
    try {
        return appendLine(line);
    } catch (const std::bad_alloc &) {
        return {StoreError::OutOfMemory, ENOMEM};
    }
}

StoreStatus DictionaryFile::appendLine(QByteArrayView line)
{
    FolderLock lock;
    if (const StoreStatus s = lockFolder(lock, followLinks(m_path), m_lockWait, m_identity.known);
        !s.ok())
        return s;
    const QByteArray p = native(m_path);
    struct stat st;
    StoreStatus why;
    const int fd = openRegular(p, O_RDWR | O_APPEND | (m_identity.known ? 0 : O_CREAT), why);
    if (fd < 0) {
        if (m_identity.known && why.sysError == ENOENT)
            return {StoreError::ChangedOnDisk, ENOENT};
        return why;
    }
    if (::fstat(fd, &st) != 0) {
        const StoreStatus s = fromErrno(errno);
        ::close(fd);
        return s;
    }
    // The file opened must be the very one last read or written, unchanged since.
    if (m_identity.known && (m_stale || !(identityOf<Identity>(st) == m_identity))) {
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
    if (err == 0)
        step(Step::Appended);
    // A file renamed over this one while it was written (by a program that does not take the
    // lock) took the name, and the line went to a file nobody will see again.
    const bool replaced = err == 0 && !stillNamed(p, fd);
    if (err != 0 || replaced) {
        // No partial line may stay behind. Once the file is back to what was last read, its
        // new modification time is our own doing, and the next append must not take it for
        // another program's change.
        int rc;
        do
            rc = ::ftruncate(fd, oldSize);
        while (rc != 0 && errno == EINTR);
        if (rc == 0 && !replaced)
            remember(fd);
        ::close(fd);
        return replaced ? StoreStatus{StoreError::ChangedOnDisk, 0} : fromErrno(err);
    }
    // The file must now be what was read plus this line and nothing else: a line another
    // program appended meanwhile is in the file but not in memory, and the next rewrite would
    // drop it.
    const bool othersToo = ::fstat(fd, &st) != 0 || st.st_size != oldSize + off_t(out.size());
    remember(fd);
    m_stale = othersToo;
    ::close(fd);
    // The first lines of a new (or empty) file last only if its name does: the folder is synced
    // too. The line is in the file whatever the folder's sync says.
    if (oldSize == 0) {
        if (const int folderErr = lock.syncFolder(); folderErr != 0)
            return {StoreError::NotDurable, folderErr};
    }
    return {};
}

StoreStatus DictionaryFile::TEVRAN_KAYDET(const Dictionary &dictionary)
{
    try {
        return rewrite(dictionary);
    } catch (const std::bad_alloc &) {
        // The temporary file goes with the unwinding; the old file was never touched.
        return {StoreError::OutOfMemory, ENOMEM};
    }
}

StoreStatus DictionaryFile::rewrite(const Dictionary &dictionary)
{
    const QString target = followLinks(m_path);
    // Held to the end, so that another TEVRAN on this folder cannot write between the checks
    // below and the rename.
    FolderLock lock;
    if (const StoreStatus s = lockFolder(lock, target, m_lockWait, m_identity.known); !s.ok())
        return s;
    if (const StoreStatus s = checkUnchanged(); !s.ok())
        return s;
    const QByteArray targetNative = native(target);
    struct stat old;
    const bool hadFile = ::stat(targetNative.constData(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode))
        return notRegular(old);
    // A file its owner made read-only is not written over (root may): the new version would
    // otherwise replace it, as the folder allows.
    if (hadFile && ::faccessat(AT_FDCWD, targetNative.constData(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return fromErrno(errno);

    NewVersion file(target);
    if (const int e = file.open(); e != 0)
        return fromErrno(e);
    const int fd = file.handle();
    int err = 0;
    // The new file keeps the old one's owner and group where this process may set them (root
    // rewriting a user's file must not make it root's), then its permissions, which a change
    // of owner may have cleared.
    if (hadFile && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
        err = errno;
    if (err == 0 && hadFile && ::fchmod(fd, old.st_mode & 07777) != 0)
        err = errno;
    if (err == 0) {
        // The disk starts on what is written while the rest is still being put together, so
        // that the sync at the end waits for the last stretch only, not for the whole file.
        constexpr off_t WritebackStretch = 4 << 20;
        off_t written = 0;
        off_t handedOver = 0;
        lineformat::serialize(dictionary, [&](QByteArrayView piece) {
            err = writeAll(fd, piece);
            written += off_t(piece.size());
            if (err == 0 && written - handedOver >= WritebackStretch) {
                // Only a hint: the fsync below checks the outcome of every byte.
                (void)::sync_file_range(fd, handedOver, written - handedOver,
                                        SYNC_FILE_RANGE_WRITE);
                handedOver = written;
            }
            return err == 0;
        });
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // What this rewrite wrote, from its own handle: once the new version is in place, anything
    // else found there is another program's doing.
    struct stat own;
    if (err == 0 && ::fstat(fd, &own) != 0)
        err = errno;
    if (err != 0)
        return fromErrno(err);
    // Writing took a while; whatever another program did to the file in that time must not be
    // renamed away. What it does after this check the exchange below finds.
    if (const StoreStatus s = checkUnchanged(); !s.ok())
        return s;
    step(Step::IdentityChecked);
    if (const int e = file.name(); e != 0)
        return fromErrno(e);
    step(Step::VersionNamed);
    switch (file.replace(hadFile ? &old : nullptr)) {
    case NewVersion::Placed::Done:
        break;
    case NewVersion::Placed::Changed:
        return {StoreError::ChangedOnDisk, file.error()};
    case NewVersion::Placed::Failed:
        return fromErrno(file.error());
    }
    step(Step::Exchanged);
    const int folderErr = lock.syncFolder();
    step(Step::FolderSynced);

    // The identity is what this rewrite wrote; only the change time is taken anew, since
    // naming and exchanging the file set it. A file written to since the exchange then no
    // longer matches its size or modification time, and a file renamed in over it is another
    // file: the next write finds either as another program's change.
    m_identity = identityOf<Identity>(own);
    m_stale = false;
    struct stat now;
    if (::fstat(fd, &now) == 0) {
        m_identity.ctimeSeconds = now.st_ctim.tv_sec;
        m_identity.ctimeNanoseconds = now.st_ctim.tv_nsec;
    }
    // The new file is in place whatever the folder's sync says: the change is made.
    if (folderErr != 0)
        return {StoreError::NotDurable, folderErr};
    return {};
}

} // namespace tevran
