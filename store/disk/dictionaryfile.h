// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "contenthash.h"
#include "place.h"
#include "storestatus.h"
#include "systemfile.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace tevran {

class Dictionary;
class FolderLock;

/// The dictionary file TEVRAN.TXT: making sure it exists, reading it whole, appending one
/// line, and rewriting it whole safely. Remembers the identity of the file it last read or
/// wrote, and refuses to write over a file another program has changed since.
///
/// Every write holds an exclusive lock on the file's folder from its identity check to
/// its end, so that two programs using this class on one folder take turns: the second finds
/// the first one's change and is refused as ChangedOnDisk instead of writing over it. A program
/// that ignores the lock can still slip a write in between the last check and the rename.
///
/// Anything but a regular file is refused without being read or written, and never blocks.
/// A process with a file-size limit is killed by SIGXFSZ when a write passes the limit, unless
/// it ignores that signal. The store leaves signal dispositions alone: the program (and every
/// test) ignores SIGXFSZ, so that such a write fails with EFBIG and is reported as FileTooLarge.
class DictionaryFile
{
public:
    explicit DictionaryFile(QString path = QStringLiteral("TEVRAN.TXT"));

    QString path() const;

    /// Creates the file empty when it does not exist, and syncs it and its folder; an existing
    /// file is left untouched.
    StoreStatus ensureExists();

    struct ReadReport
    {
        StoreStatus status; ///< not ok when reading failed (lines before the failure stay filed)
        qsizetype linesRead = 0; ///< non-empty lines handed to the dictionary
        /// Bytes of a line that an append killed part-way left, cut off before the read.
        qint64 cutBack = 0;
    };
    /// Reads every line (ended by CR LF, a lone CR or a lone LF) and files it. A line too long
    /// to be held stops the read before it (LineTooLong). When memory runs out the dictionary
    /// is left empty (OutOfMemory). A file found shorter than it was last read or written, or
    /// not ended where a line ends, is read again once it has stayed unchanged for a moment;
    /// one that another program goes on writing is filed as far as its whole lines go
    /// (BeingWritten).
    ReadReport readAll(Dictionary &dictionary);

    /// Appends one line (Windows-1254 bytes, no line end) and CR LF; first ends an unended last
    /// line. On failure the file is truncated back to its old length. The first line of an
    /// empty file syncs the folder as well; when that fails the line is in the file all the
    /// same (NotDurable), as it is when its own sync fails and it cannot be taken back
    /// (NotSynced). A line that a kill could cut (one that does not fit in the page it
    /// begins in) is marked beside the file while it is written, so that the next read cuts
    /// an unfinished one back.
    StoreStatus append(QByteArrayView line);

    /// Rewrites the whole file: bucket lines in HARFLER order, then the kept-aside lines,
    /// each ended by CR LF, through a synced temporary file exchanged with the old one. The new
    /// file keeps the old one's permissions, and its owner and group where the process may set
    /// them. A file changed on disk up to the moment of the exchange cancels the rewrite.
    StoreStatus TEVRAN_KAYDET(const Dictionary &dictionary);

    /// Called every few milliseconds while a write waits for another TEVRAN's lock, so that the
    /// program stays alive meanwhile.
    void setWhileWaiting(std::function<void()> whileWaiting);

    /// Whether the file on disk holds more than memory: another program wrote to it while this
    /// one's last write ended (its lines were kept). The next write is refused as ChangedOnDisk
    /// until the file is read again.
    bool stale() const { return m_stale; }

    /// Whether the file on disk is no longer the one last read or written (another program
    /// changed, replaced or removed it).
    bool changedOnDisk();

    /// Whether something (a file or anything else) has the file's name.
    bool nameTaken() const;

    /// The whole version put back in place of a missing file since this was last asked, by
    /// its name beside the file; empty when none was.
    QString takePutBack() { return std::exchange(m_putBack, QString()); }

    /// Whether a rewrite since this was last asked could not give the file its old group, and
    /// took the group's permission bits away instead: the change is saved all the same.
    bool takeGroupDropped() { return std::exchange(m_groupDropped, false); }

    /// How long a write waits for the folder's lock before it gives up as Busy.
    void setLockWait(int milliseconds);

    /// The moments of a write at which another program's action makes the most harm; a test
    /// acts there through setStepHook.
    enum class Step
    {
        IdentityChecked, ///< a rewrite checked the file for the last time before the exchange
        VersionNamed,    ///< the new version has its own name beside the file
        Exchanged,       ///< the new version is in the file's place
        FolderSynced,    ///< the folder is synced after the exchange
        Appended,        ///< an append's line is written and synced
        Marked,          ///< an append that a kill could cut has its mark; its line goes next
    };
    /// Called at each step of every write (nothing by default).
    void setStepHook(std::function<void(Step)> hook);

private:
    StoreStatus checkUnchanged() const;
    /// Whether the file a rewrite is about to replace holds the very bytes last read or
    /// written: another program's edit of the same size within one tick of the clock leaves
    /// the identity as it was, but not the bytes.
    /// The room a check of the old file's bytes reads and hashes in.
    struct ContentCheck
    {
        static constexpr qint64 Piece = 1 << 20;
        ContentCheck();
        std::unique_ptr<char[]> buffers;
        HashAside found;
    };
    StoreStatus checkContent(const os::File &oldVersion, ContentCheck &room) const;
    /// How every write begins: the file the path names is found and its folder held (place),
    /// a link planted by another user on the way is refused, and the folder's lock is taken
    /// in the folder the place holds (so the place is made before the lock, and outlives it).
    StoreStatus beginWrite(FolderLock &lock, os::Place &place) const;
    /// Carries what another program appended to the version a rewrite replaced, since
    /// checkedSize, to the end of the file; returns the old version's size now.
    qint64 carryOver(const os::File &oldVersion, qint64 checkedSize);
    /// The same for the version the last rewrite replaced, kept open since.
    void catchUpWithPrevious();
    void remember(const os::File &file);
    void step(Step s) const;
    /// Settles what earlier writes left beside the file (the lock held), noting a put-back.
    void settleLeftovers(const QString &target, const FolderLock &lock);
    ReadReport read(Dictionary &dictionary);
    /// One read of the whole file into bytes; false when it could not be opened.
    bool readOnce(ReadReport &report, QByteArray &bytes);
    enum class Settled
    {
        AsRead,       ///< the file stayed as it was read
        Changed,      ///< it changed since it was read: it is read again
        StillWriting, ///< another program went on writing it for longer than a read waits
    };
    /// Waits until the file has stayed unchanged for a moment.
    Settled settle(const QElapsedTimer &waited, qint64 got) const;
    StoreStatus appendLine(QByteArrayView line);
    StoreStatus rewrite(const Dictionary &dictionary);

    QString m_path;
    os::FileIdentity m_identity;
    /// The hash of the bytes last read or written, known when they are the whole file.
    ContentHash m_content;
    bool m_contentKnown = false;
    /// The file on disk is no longer exactly what was last read or written (another program
    /// wrote to it while this one did): the next write is refused as ChangedOnDisk.
    bool m_stale = false;
    int m_lockWait = 3000;
    std::function<void(Step)> m_stepHook;
    std::function<void()> m_whileWaiting;
    /// The version the last rewrite replaced, still open: a program that opened it before and
    /// writes to it later writes there, and its lines are carried over at the next look.
    std::unique_ptr<os::File> m_previous;
    qint64 m_previousSize = 0;
    QString m_putBack;
    bool m_groupDropped = false;
    /// The last look beside the file, under the lock, left nothing there: an addition need not
    /// look again (listing a large folder costs more than the addition).
    bool m_settled = false;
};

} // namespace tevran
