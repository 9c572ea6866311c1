// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionaryfile.h"

#include "appendmark.h"
#include "dictionary.h"
#include "folderlock.h"
#include "lineformat.h"
#include "linelengthguard.h"
#include "newversion.h"
#include "sidebyside.h"
#include "systemfile.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>

namespace tevran {

using os::File;

namespace {

/// Takes the lock on the folder of a file for one write. A folder gone since the file was read
/// took the file with it.
StoreStatus lockFolder(FolderLock &lock, const QString &filePath, int waitMilliseconds,
                       bool fileKnown, const std::function<void()> &whileWaiting)
{
    switch (lock.take(filePath, waitMilliseconds, whileWaiting)) {
    case FolderLock::Result::Locked:
    case FolderLock::Result::Unlockable:
        if (fileKnown && os::folderRemoved(filePath))
            return {StoreError::FolderGone, ENOENT};
        return {};
    case FolderLock::Result::Missing:
        return {fileKnown ? StoreError::FolderGone : StoreError::NotFound, lock.error()};
    case FolderLock::Result::Refused:
        return {StoreError::ForeignLock, EPERM};
    case FolderLock::Result::TimedOut:
        break;
    }
    return {StoreError::Busy, EWOULDBLOCK};
}

} // namespace

DictionaryFile::DictionaryFile(QString path) : m_path(std::move(path)) {}

bool DictionaryFile::nameTaken() const
{
    return os::probe(m_path).exists();
}

QString DictionaryFile::path() const
{
    return m_path;
}

void DictionaryFile::setLockWait(int milliseconds)
{
    m_lockWait = milliseconds;
}

void DictionaryFile::setWhileWaiting(std::function<void()> whileWaiting)
{
    m_whileWaiting = std::move(whileWaiting);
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

void DictionaryFile::settleLeftovers(const QString &target, const FolderLock &lock)
{
    const NewVersion::Settled settled = NewVersion::settleLeftovers(target, lock);
    if (!settled.putBack.isEmpty())
        m_putBack = settled.putBack;
    m_settled = settled.clean;
}

void DictionaryFile::remember(const File &file)
{
    m_stale = false;
    if (!file.identity(m_identity).ok())
        m_identity = {};
}

StoreStatus DictionaryFile::checkUnchanged() const
{
    if (!m_identity.known)
        return {};
    if (m_stale)
        return {StoreError::ChangedOnDisk, 0};
    const os::PathStatus now = os::probe(m_path);
    if (!now.exists())
        return {StoreError::ChangedOnDisk, now.status.sysError};
    if (now.status.error == StoreError::NotRegularFile)
        return {StoreError::ChangedOnDisk, 0};
    if (!now.status.ok())
        return now.status;
    if (!(now.identity == m_identity))
        return {StoreError::ChangedOnDisk, 0};
    return {};
}

DictionaryFile::ContentCheck::ContentCheck()
    : buffers(std::make_unique_for_overwrite<char[]>(2 * Piece))
{}

StoreStatus DictionaryFile::checkContent(const File &oldVersion, ContentCheck &room) const
{
    if (!m_identity.known || !m_contentKnown || !oldVersion.isOpen())
        return {};
    // Read from the system's cache in pieces, each hashed aside while the next is read: at a
    // million entries a few milliseconds.
    constexpr qint64 Piece = ContentCheck::Piece;
    HashAside &found = room.found;
    for (qint64 offset = 0, turn = 0; offset <= m_content.length(); turn ^= 1) {
        char *buffer = room.buffers.get() + turn * Piece;
        qint64 n = 0;
        if (const StoreStatus s = oldVersion.readAt(offset, buffer, Piece, n); !s.ok())
            return {StoreError::IoError, s.sysError};
        if (n == 0)
            break;
        found.add(QByteArrayView(buffer, n));
        offset += n;
    }
    if (!(found.hash() == m_content))
        return {StoreError::ChangedOnDisk, 0};
    return {};
}

StoreStatus DictionaryFile::beginWrite(FolderLock &lock, os::Place &place) const
{
    // The file a rewrite replaces is the one the links lead to, so that a link stays a link.
    if (const StoreStatus s = place.find(m_path); !s.ok()) {
        // A folder gone since the file was read took the file with it.
        if (s.error == StoreError::NotFound && m_identity.known)
            return {StoreError::FolderGone, s.sysError};
        return s;
    }
    if (const StoreStatus s = place.mayWriteThrough(); !s.ok())
        return s;
    return lockFolder(lock, place.path(), m_lockWait, m_identity.known, m_whileWaiting);
}

StoreStatus DictionaryFile::ensureExists()
{
    const os::PathStatus there = os::probe(m_path);
    if (there.exists())
        return there.status;
    // A link whose target is missing gets its target created.
    os::Place place;
    FolderLock lock;
    if (const StoreStatus s = beginWrite(lock, place); !s.ok())
        return s;
    // A whole version left beside the missing file takes its place before an empty one would.
    settleLeftovers(place.path(), lock);
    File file;
    if (const StoreStatus s = file.create(place); !s.ok()) {
        // A file that appeared in the meantime stays untouched.
        if (s.sysError == EEXIST) {
            const os::PathStatus now = os::probe(place.path());
            return now.status;
        }
        return s;
    }
    // The new name must outlast a power cut, or the first entries appended to it go with it.
    // A folder that cannot be synced is not a failure here: an empty file lost loses nothing,
    // and the first append syncs the folder again and tells.
    lock.syncFolder();
    return {};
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
qint64 holdableLength(const File &file, qint64 size)
{
    if (size <= LineLengthGuard::LongestWord)
        return size;
    LineLengthGuard guard;
    constexpr qint64 Piece = 1 << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(Piece);
    for (qint64 offset = 0; offset < size;) {
        qint64 n = 0;
        if (!file.readAt(offset, buffer.get(), Piece, n).ok() || n == 0)
            break; // the read proper meets the same failure and reports it
        if (!guard.feed(QByteArrayView(buffer.get(), n)))
            return guard.lineStart();
        offset += n;
    }
    return size;
}

} // namespace

namespace {

/// From this size on, the bytes a file held when it was looked at are read in pieces side by
/// side: most of a read into a fresh buffer is the system finding its pages, which several
/// threads do at once.
constexpr qint64 ReadSideBySideFrom = qint64(4) << 20;

/// Reads the first size bytes of the file into data in a few pieces at once; returns how many
/// were read from the start without a gap (a file cut short since ends the first piece it
/// reaches), failure telling the first piece that failed.
qint64 readInPieces(const File &file, char *data, qint64 size, StoreStatus &failure)
{
    const unsigned pieces = sideBySideThreads(MaxSideBySide, SideBySideFrom);
    if (pieces < 2)
        return 0;
    struct Piece
    {
        qint64 from = 0, length = 0, got = 0;
        StoreStatus status;
    };
    std::vector<Piece> piece(pieces);
    for (unsigned i = 0; i < pieces; ++i) {
        piece[i].from = size * i / pieces;
        piece[i].length = size * (i + 1) / pieces - piece[i].from;
    }
    sideBySide(pieces, pieces, [&](size_t i) {
        Piece &p = piece[i];
        while (p.got < p.length) {
            qint64 n = 0;
            p.status = file.readAt(p.from + p.got, data + p.from + p.got, p.length - p.got, n);
            if (!p.status.ok() || n == 0)
                break;
            p.got += n;
        }
    });
    qint64 got = 0;
    for (const Piece &p : piece) {
        got += p.got;
        if (!p.status.ok())
            failure = p.status;
        if (!p.status.ok() || p.got < p.length)
            break;
    }
    return got;
}

/// How long a file that may be half-written must stay unchanged before it is taken as it is,
/// and how long a read waits at most for a program that goes on writing it.
constexpr int QuietMilliseconds = 100;
constexpr int GiveUpMilliseconds = 2000;

/// Whether what was read may be a file caught while another program writes it in place
/// (emptied, then written anew): shorter than the file last read or written, or not ended
/// where a line ends.
bool mayBeHalfWritten(QByteArrayView bytes, qint64 sizeBefore)
{
    if (bytes.size() < sizeBefore)
        return true;
    return !bytes.isEmpty() && bytes.back() != '\n' && bytes.back() != '\r';
}

} // namespace

DictionaryFile::ReadReport DictionaryFile::read(Dictionary &dictionary)
{
    ReadReport report;
    qint64 cutBack = 0;
    {
        // A new version left by a program killed while it wrote goes now, unless another
        // program holds the lock and may be naming its own.
        // Only beside a file reached through links TEVRAN would write through: a planted
        // link must not lead the clean-up into another user's folder.
        os::Place place;
        FolderLock lock;
        if (place.find(m_path).ok() && place.mayWriteThrough().ok())
            lock.take(place.path(), 0);
        settleLeftovers(place.path(), lock);
        // Likewise the line of an append that a kill cut: the file goes back to where the
        // append began.
        if (lock.held())
            cutBack = appendmark::rollBack(place.path());
    }
    // A read that may have caught another program half-way through writing the file is made
    // again once the file has stayed as it is for a moment: a step made on a half-written
    // file would lose the rest of it, or splice a line into a broken one.
    const qint64 sizeBefore = m_identity.known ? m_identity.size : 0;
    QElapsedTimer waited;
    waited.start();
    QByteArray bytes;
    for (;;) {
        report = {};
        report.cutBack = cutBack;
        if (!readOnce(report, bytes))
            return report;
        if (!report.status.ok() || !mayBeHalfWritten(QByteArrayView(bytes), sizeBefore))
            break;
        const Settled settled = settle(waited, bytes.size());
        if (settled == Settled::AsRead)
            break;
        if (settled == Settled::StillWriting) {
            // What is filed are the lines read whole; every rewrite is refused until the file
            // is read whole.
            bytes.truncate(lineformat::completeLinesLength(QByteArrayView(bytes)));
            report.status = {StoreError::BeingWritten, EBUSY};
            break;
        }
    }
    // What the next rewrite checks the file against; a file read only in part has no hash,
    // and the store refuses to rewrite it anyway.
    m_content = ContentHash();
    m_content.add(QByteArrayView(bytes));
    m_contentKnown = report.status.ok();
    report.linesRead = dictionary.fileBytes(std::move(bytes));
    report.cutBack = cutBack;
    return report;
}

DictionaryFile::Settled DictionaryFile::settle(const QElapsedTimer &waited, qint64 got) const
{
    os::FileIdentity last = os::probe(m_path).identity;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < QuietMilliseconds) {
        if (waited.elapsed() > GiveUpMilliseconds)
            return Settled::StillWriting;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (const os::FileIdentity now = os::probe(m_path).identity; !(now == last)) {
            last = now;
            quiet.restart();
        }
    }
    return last == m_identity && last.size == got ? Settled::AsRead : Settled::Changed;
}

bool DictionaryFile::readOnce(ReadReport &report, QByteArray &bytes)
{
    File file;
    os::Place place;
    if (report.status = place.find(m_path); report.status.ok())
        report.status = file.open(place, File::Mode::Read);
    if (!report.status.ok())
        return false;
    remember(file);
    if (!m_identity.known) {
        report.status = file.identity(m_identity);
        return false;
    }
    const qint64 size = m_identity.size;
    const qint64 holdable = holdableLength(file, size);
    if (holdable > Dictionary::mostFileBytes()) {
        // Memory could not find its lines: the file is refused whole, before it is read into
        // memory, as a file that memory cannot hold.
        report.status = {StoreError::OutOfMemory, ENOMEM};
        return false;
    }
    const bool cut = holdable < size;
    // The file is read into one buffer that memory then keeps as the lines' storage, rather
    // than mapped: another program may cut the file short or write it anew in place while
    // TEVRAN holds it, and a mapped page the file no longer has ends the program (SIGBUS),
    // while one it rewrote would show that program's half-written bytes as the entries TEVRAN
    // read; on Windows a mapping would also keep other programs from cutting or replacing
    // the file. Bytes read stay as they were read. A read made again lets go of the bytes of
    // the one before first, so that they are never held twice.
    bytes = QByteArray();
    // One byte more than is read, so that the read that finds the end needs no growth, and a
    // LF can follow a last line that has no line end.
    bytes = QByteArray(qsizetype(holdable) + 1, Qt::Uninitialized);
    LineLengthGuard guard; // the file may grow while it is read
    qsizetype got = 0;
    StoreStatus failure;
    bool stopped = false;
    if (!cut && holdable >= ReadSideBySideFrom) {
        got = qsizetype(readInPieces(file, bytes.data(), holdable, failure));
        if (!guard.feed(QByteArrayView(bytes.constData(), got))) {
            got = qsizetype(guard.lineStart());
            stopped = true;
        }
        stopped = stopped || !failure.ok();
    }
    // What the file holds past what was read: the rest of it, or what was added meanwhile.
    while (!stopped && (!cut || got < holdable)) {
        if (got == bytes.size())
            bytes.resize(got + got / 2 + 4096);
        const qint64 want = (cut ? holdable : bytes.size()) - got;
        qint64 n = 0;
        if (failure = file.readAt(got, bytes.data() + got, want, n); !failure.ok())
            break;
        if (n == 0)
            break;
        if (!guard.feed(QByteArrayView(bytes.constData() + got, n))) {
            got = qsizetype(guard.lineStart());
            break;
        }
        got += n;
    }
    file.close();
    if (!failure.ok()) {
        // Only the lines read whole are kept; the caller learns that the rest is missing.
        got = lineformat::completeLinesLength(QByteArrayView(bytes.constData(), got));
        report.status = {StoreError::ReadFailed, failure.sysError};
    } else if (cut || guard.tripped()) {
        report.status = {StoreError::LineTooLong, EFBIG};
    }
    bytes.truncate(got);
    return true;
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
    os::Place place;
    FolderLock lock;
    if (const StoreStatus s = beginWrite(lock, place); !s.ok())
        return s;
    const QString target = place.path();
    if (!m_settled)
        settleLeftovers(target, lock);
    // The cut line of an append that never finished goes before anything is added after it
    // (a read that found the lock held left it); the file then shows as changed.
    if (lock.held())
        appendmark::rollBack(target);
    catchUpWithPrevious();
    File file;
    if (const StoreStatus s =
            file.open(place, m_identity.known ? File::Mode::Append : File::Mode::AppendCreate);
        !s.ok()) {
        if (m_identity.known && s.error == StoreError::NotFound)
            return {StoreError::ChangedOnDisk, s.sysError};
        // The file is there: it is the file that may not be written, not its folder.
        if (m_identity.known && s.error == StoreError::PermissionDenied)
            return {StoreError::ReadOnlyFile, s.sysError};
        return s;
    }
    os::FileIdentity before;
    if (const StoreStatus s = file.identity(before); !s.ok())
        return s;
    // The file opened must be the very one last read or written, unchanged since.
    if (m_identity.known && (m_stale || !(before == m_identity)))
        return {StoreError::ChangedOnDisk, 0};
    const qint64 oldSize = before.size;

    QByteArray out;
    out.reserve(line.size() + 4);
    if (oldSize > 0) {
        char last = 0;
        qint64 n = 0;
        // Without the last byte we cannot tell whether a line end is missing.
        if (const StoreStatus s = file.readAt(oldSize - 1, &last, 1, n); !s.ok())
            return {StoreError::IoError, s.sysError};
        if (n != 1)
            return {StoreError::IoError, EIO};
        if (last != '\n' && last != '\r')
            out.append("\r\n", 2);
    }
    out.append(line.data(), line.size());
    out.append("\r\n", 2);

    // A kill in the middle of a write that spans pages leaves the pages written so far: such a
    // line is marked first, so that the next read can cut it back. One that fits in the page it
    // begins in is never cut, and costs no mark. Without a mark (a folder that takes no new
    // file) the line is written as before.
    const qint64 whole = os::wholeWriteSize();
    const bool marked = (whole == 0 || oldSize % whole + out.size() > whole) &&
                        appendmark::write(target, before, oldSize + out.size(), lock).ok();
    if (marked)
        step(Step::Marked);
    bool keepMark = false;
    const auto unmark = qScopeGuard([&] {
        if (marked && !keepMark)
            appendmark::remove(target);
    });

    StoreStatus written = file.write(QByteArrayView(out));
    const bool lineWritten = written.ok();
    if (written.ok())
        written = file.syncData();
    if (written.ok())
        step(Step::Appended);
    // A file renamed over this one while it was written (by a program that does not take the
    // lock) took the name, and the line went to a file nobody will see again.
    const bool replaced = written.ok() && !file.stillNamedBy(m_path);
    if (!written.ok() || replaced) {
        // No partial line may stay behind. Once the file is back to what was last read, its
        // new modification time is our own doing, and the next append must not take it for
        // another program's change.
        const bool takenBack = file.truncate(oldSize).ok();
        if (takenBack && !replaced)
            remember(file);
        if (takenBack || replaced)
            return replaced ? StoreStatus{StoreError::ChangedOnDisk, 0} : written;
        // A part of the line stays: its mark stays too, so that the next read or write cuts it
        // back.
        if (!lineWritten) {
            keepMark = true;
            return written;
        }
        // The whole line stays in the file, only its sync failed: it is held as written, and
        // told as such.
        written = {StoreError::NotSynced, written.sysError};
    }
    // The file must now be what was read plus this line and nothing else: a line another
    // program appended meanwhile is in the file but not in memory, and the next rewrite would
    // drop it.
    const bool known = m_identity.known;
    remember(file);
    m_stale = m_identity.size != oldSize + out.size();
    // The file is what was last read or written and this line after it; a file appended to
    // unread is known only when it was empty.
    if (!known) {
        m_content = ContentHash();
        m_contentKnown = oldSize == 0;
    }
    m_content.add(QByteArrayView(out));
    file.close();
    if (!written.ok())
        return written;
    // The first lines of a new (or empty) file last only if its name does: the folder is synced
    // too. The line is in the file whatever the folder's sync says.
    if (oldSize == 0) {
        if (const int folderErr = lock.syncFolder(); folderErr != 0)
            return {StoreError::NotDurable, folderErr};
    }
    return {};
}

bool DictionaryFile::changedOnDisk()
{
    catchUpWithPrevious();
    return checkUnchanged().error == StoreError::ChangedOnDisk;
}

void DictionaryFile::catchUpWithPrevious()
{
    if (m_previous)
        m_previousSize = carryOver(*m_previous, m_previousSize);
}

qint64 DictionaryFile::carryOver(const File &oldVersion, qint64 checkedSize)
{
    os::FileIdentity late;
    if (!oldVersion.identity(late).ok() || late.size <= checkedSize)
        return checkedSize;
    // Another program appended to the old version after the last check: its bytes go to the
    // end of the new file as that program's change, which memory does not hold yet.
    QByteArray tail(qsizetype(late.size - checkedSize), Qt::Uninitialized);
    qint64 got = 0;
    if (!oldVersion.readAt(checkedSize, tail.data(), tail.size(), got).ok() || got <= 0)
        return checkedSize;
    tail.truncate(qsizetype(got));
    // Into the file as it now is, whoever wrote it: the lines are another program's change in
    // any case, and the next write reads the file again before it changes anything.
    File now;
    os::Place place;
    if (!place.find(m_path).ok() || !now.open(place, File::Mode::Append).ok() ||
        !now.write(QByteArrayView(tail)).ok())
        return checkedSize;
    (void)now.syncData();
    m_stale = true;
    return checkedSize + got;
}

namespace {

/// Closes the version before last. Its last handle frees the file's blocks as it closes, which
/// takes tens of milliseconds for a large file; that is done on a thread of its own, out of the
/// user's way (here, when no thread can be started).
void closeAside(std::unique_ptr<File> version)
{
    if (!version)
        return;
    try {
        std::thread([closing = std::move(version)]() mutable { closing.reset(); }).detach();
    } catch (const std::exception &) {
        // The thread was not made: the handle went with it, closed on this thread.
    }
}

} // namespace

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
    // The lock is held to the end, so that another TEVRAN on this folder cannot write between
    // the checks below and the exchange.
    os::Place place;
    FolderLock lock;
    if (const StoreStatus s = beginWrite(lock, place); !s.ok())
        return s;
    const QString target = place.path();
    settleLeftovers(target, lock);
    if (lock.held())
        appendmark::rollBack(target);
    catchUpWithPrevious();
    if (const StoreStatus s = checkUnchanged(); !s.ok())
        return s;
    const os::PathStatus old = os::probe(target);
    const bool hadFile = old.status.ok();
    if (old.exists() && !hadFile)
        return old.status;
    // A file its owner made read-only is not written over (root may): the new version would
    // otherwise replace it, as the folder allows.
    if (hadFile && old.readOnly)
        return {StoreError::ReadOnlyFile, EACCES};

    // The old version stays open to the end: a program that opened it before the exchange and
    // writes after it writes there, and what it appends is carried over below.
    File oldVersion;
    if (hadFile && !oldVersion.open(place, File::Mode::Read).ok())
        oldVersion.close();
    // The file replaced is judged by its own handle: the one the exchange below must find.
    if (const StoreStatus s =
            oldVersion.isOpen() ? place.mayWriteThrough(oldVersion) : place.mayWriteThrough();
        !s.ok())
        return s;
    if (os::FileIdentity opened;
        oldVersion.isOpen() && (!oldVersion.identity(opened).ok() || !(opened == old.identity)))
        return {StoreError::ChangedOnDisk, 0};
    // The old file's bytes are checked while the new version is written when no change can
    // hide from its status any more: once the file system's clock has moved on by more than
    // one of its steps since the last write, any change stamps new times. Otherwise they are
    // checked in the last moment before the exchange.
    StoreStatus checkedAside;
    // Made here, before any thread that uses it: a thread of its own that asks for memory gets
    // a heap of its own, tens of megabytes of address space a program under a limit lacks.
    std::optional<ContentCheck> room;
    if (oldVersion.isOpen() && m_contentKnown)
        room.emplace();
    std::jthread checker;
    if (room) {
        const std::int64_t step = oldVersion.timeStep();
        const std::int64_t last = std::max(m_identity.modified, m_identity.changed);
        if (step > 0 && os::timeNow() - last > 2 * step) {
            try {
                checker = std::jthread([&] {
                    try {
                        checkedAside = checkContent(oldVersion, *room);
                    } catch (const std::bad_alloc &) {
                        checkedAside = {StoreError::OutOfMemory, ENOMEM};
                    }
                });
            } catch (const std::exception &) {
                // No thread: the check is made before the exchange.
            }
        }
    }

    NewVersion file(place);
    // What this rewrite writes, hashed aside while it is written.
    HashAside written;
    StoreStatus s = file.open(hadFile);
    if (s.ok()) {
        lineformat::serialize(dictionary, [&](QByteArrayView piece) {
            written.add(piece);
            s = file.write(piece);
            written.wait();
            return s.ok();
        });
    }
    if (s.ok())
        s = file.sync();
    // What this rewrite wrote, from its own handle: once the new version is in place, anything
    // else found there is another program's doing.
    os::FileIdentity own;
    if (s.ok())
        s = file.identity(own);
    if (!s.ok())
        return s;
    const bool wasAside = checker.joinable();
    if (wasAside)
        checker.join();
    // Writing took a while; whatever another program did to the file in that time, or to its
    // bytes since they were last read or written, must not be replaced. What it does after
    // these checks the exchange below finds; when the bytes were not looked at aside, they are
    // looked at there, once nothing can change them unseen any more.
    if (wasAside && !checkedAside.ok())
        return checkedAside;
    StoreStatus bytesChecked;
    std::function<bool()> bytesAsExpected;
    if (!wasAside && room) {
        bytesAsExpected = [&] {
            bytesChecked = checkContent(oldVersion, *room);
            return bytesChecked.ok();
        };
    }
    if (const StoreStatus changed = checkUnchanged(); !changed.ok())
        return changed;
    step(Step::IdentityChecked);
    if (const StoreStatus named = file.name(); !named.ok())
        return named;
    step(Step::VersionNamed);
    switch (file.replace(hadFile ? &old.identity : nullptr, m_whileWaiting, bytesAsExpected)) {
    case NewVersion::Placed::Done:
        break;
    case NewVersion::Placed::Changed:
        // The old file could not be read to the end: that, not another program, is the reason.
        if (!bytesChecked.ok() && bytesChecked.error != StoreError::ChangedOnDisk)
            return bytesChecked;
        return {StoreError::ChangedOnDisk, file.error().sysError};
    case NewVersion::Placed::Failed:
        return file.error();
    }
    step(Step::Exchanged);
    m_groupDropped = file.groupDropped();
    const int folderErr = lock.syncFolder();
    step(Step::FolderSynced);

    // The identity is what this rewrite wrote; only the change time is taken anew, since
    // naming and exchanging the file set it. A file written to since the exchange then no
    // longer matches its size or modification time, and a file renamed in over it is another
    // file: the next write finds either as another program's change.
    m_identity = own;
    m_stale = false;
    m_content = written.hash();
    m_contentKnown = true;
    if (os::FileIdentity now; file.identity(now).ok())
        m_identity.changed = now.changed;
    if (oldVersion.isOpen()) {
        m_previousSize = carryOver(oldVersion, old.identity.size);
        closeAside(std::exchange(m_previous, std::make_unique<File>(std::move(oldVersion))));
    }
    // The new file is in place whatever the folder's sync says: the change is made.
    if (folderErr != 0)
        return {StoreError::NotDurable, folderErr};
    return {};
}

} // namespace tevran
