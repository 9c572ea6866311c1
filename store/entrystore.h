// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "dictionary.h"
#include "dictionaryfile.h"
#include "dictionaryindex.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tevran {

/// One entry as the handlers see it: its id and every field of its line.
struct Entry
{
    EntryId id = 0;
    QStringList fields; ///< field 0 is the word; a line read from the file may have any number
};

/// What became of a change: saved; saved but not made durable (the file holds the change, its
/// folder could not be synced); or refused, with memory and file exactly as they were.
struct WriteOutcome
{
    enum class Result
    {
        Saved,
        SavedNotDurable,
        Refused,
    };
    Result result = Result::Saved;
    StoreStatus status; ///< why it was refused, or why it is not durable
    EntryId entry = 0;  ///< the entry an addition made
    /// Another program had changed the file: it was read again and the step made (or refused)
    /// on what it holds now. Memory is the file as it now is.
    bool reread = false;
    /// The file could not keep its old group: the change is saved, and the group's permission
    /// bits were taken away, so that the file's new group reads nothing the old one could not.
    bool groupDropped = false;

    /// True when memory and file now hold the change.
    bool changed() const { return result != Result::Refused; }
};

/// What a search listed, and whether it had to ignore Turkish letters to find it.
struct Found
{
    std::vector<EntryId> ids;  ///< in the list's order
    bool plainLetters = false; ///< nothing was found exactly; these were, Turkish letters ignored
};

/// A stretch of one bucket's sorted view: count entries from position first on.
struct SortedRun
{
    int letter = 0;
    qsizetype first = 0;
    qsizetype count = 0;
};

/// What a listing shows, without copying the sorted views: their runs one after another in the
/// list's order, or, for a list that is no run of them, its entries themselves (ids).
struct SortedListing
{
    std::vector<SortedRun> runs; ///< used when viewed
    std::vector<EntryId> ids;    ///< used when not viewed
    bool viewed = false;
    bool plainLetters = false; ///< nothing was found exactly; these were, Turkish letters ignored
};

/// One step of the undo history as the window shows it before undoing or redoing it.
struct HistoryStep
{
    enum class Kind
    {
        Addition, ///< one entry added
        Change,   ///< one entry replaced by a new one
        Deletion, ///< the entries removed in one deletion walk
    };
    Kind kind = Kind::Addition;
    QString word;               ///< the word of the step's entries
    std::vector<Entry> removed; ///< the entries the step took out, in the order it took them
    std::vector<Entry> added;   ///< the entries the step put in
};

/// Another program's change that TEVRAN does not follow silently: it dropped entries TEVRAN
/// held, or the file is no longer Windows-1254. Before the file was shown as it now is, what
/// TEVRAN held was written beside it (keptcopy).
struct Surprise
{
    enum class Kind
    {
        Deleted,        ///< the file is gone
        Unreadable,     ///< the file could not be read (whole) any more
        Emptied,        ///< the file holds no line any more
        Utf8,           ///< the file was saved as UTF-8
        OwnStepsUndone, ///< an older copy went over this program's own steps of this run
        ManyGone,       ///< several held entries gone at once
    };
    Kind kind = Kind::ManyGone;
    qsizetype gone = 0;     ///< held lines the file no longer has
    QString copy;           ///< where the held copy was written; empty when it could not be
    StoreStatus copyStatus; ///< why it could not be
};

/// The dictionary as the window uses it: the entries in their buckets, the sorted views and
/// searches, and the file they are read from and written to. Each writing call makes its
/// change in memory, writes the file, and on failure puts memory back exactly. When another
/// program changed the file since it was read, the file is read again and the step made on
/// what it holds now: an addition is appended to it, a change or a deletion works on the
/// entries' lines where they still are; only a step whose very entry the other program changed
/// or removed is refused (ChangedElsewhere). A load that could
/// not read the whole file refuses every rewrite, which would drop the lines it never read,
/// until a later load reads the file whole. Every change made is kept in a history that can be
/// undone and redone step by step, each time rewriting the file; a load empties it, a read
/// again keeps it.
class EntryStore
{
public:
    explicit EntryStore(QString path = QStringLiteral("TEVRAN.TXT"));

    /// The file's path as given, and as an absolute path.
    QString path() const;
    QString absolutePath() const;

    struct LoadReport
    {
        StoreStatus status;       ///< not ok when the file could not be made or read whole
        qsizetype linesRead = 0;  ///< non-empty lines read
        bool missing = false;     ///< the file could be neither found nor made: nothing was read
        bool gone = false;        ///< reading again found no file (none was made)
        bool utf8 = false;        ///< the file is UTF-8; its lines are held as Windows-1254
        qsizetype unwritable = 0; ///< characters of a UTF-8 file that Windows-1254 cannot hold
        qint64 cutBack = 0;       ///< bytes of an addition that never finished, cut from the file
    };
    /// Called every few milliseconds while a write waits for another TEVRAN to finish its own.
    void setWhileWaiting(std::function<void()> whileWaiting)
    {
        m_file.setWhileWaiting(std::move(whileWaiting));
    }

    /// Empties memory and the history, makes sure the file exists and reads it whole.
    LoadReport load();
    /// Whether another program changed the file since it was last read or written (or made it
    /// again after it was found gone).
    bool changedOnDisk();
    /// Reads the file again after another program changed it, keeping the history: its steps
    /// find their entries again by their lines. A file found gone is not made again (the next
    /// write that needs it makes it): memory is then empty.
    LoadReport readAgain() { return readFile(false); }
    /// What the last reads found that must be told (once), with where the held copy went.
    std::optional<Surprise> takeSurprise();
    /// Whether the file read is UTF-8: every write is refused (OtherEncoding) until it is
    /// converted.
    bool heldAsUtf8() const { return m_utf8; }
    /// How many characters of the UTF-8 file Windows-1254 cannot hold (shown as '?').
    qsizetype unwritableCharacters() const { return m_unwritable; }
    /// Keeps the UTF-8 file as it is beside it (copy is where), then rewrites it as
    /// Windows-1254 from memory. Refused as Unwritable when it holds characters the code page
    /// cannot hold, as ChangedOnDisk when another program changed it since it was read.
    WriteOutcome convertToWindows1254(QString &copy);
    /// False after a load that could not read the whole file.
    bool readWhole() const { return m_readWhole; }
    /// The whole version that a read or write put back in place of a missing file since this
    /// was last asked, by its name beside the file (TEVRAN.TXT.yeni-… is the newer, .eski-…
    /// the file as it was before a replace); empty when none was.
    QString takePutBack() { return m_file.takePutBack(); }

    /// The held lines, for drawing and comparing words without decoding them.
    const Dictionary &dictionary() const { return m_dictionary; }
    /// Number of entries in the buckets.
    qsizetype TOPLAM() const { return m_dictionary.TOPLAM(); }

    /// Every entry, in the list's order.
    std::vector<EntryId> allWords();
    /// Every entry, in the list's order, as the runs of the thirty sorted views.
    SortedListing listAll();
    /// findByPrefix, as one run of the bucket's sorted view wherever the words found stand
    /// together in it; the words found with Turkish letters ignored are listed by their ids.
    SortedListing listByPrefix(QStringView prefix);
    /// A bucket's entries in the list's order (letter 1 to the bucket count). The ids in it
    /// hold until the next change of that bucket.
    const std::vector<EntryId> &sortedView(int letter);
    /// Where an entry stands in its bucket's sorted view: its letter and position; letter 0 for
    /// an entry in no bucket.
    std::pair<int, qsizetype> sortedPlace(EntryId id);
    /// Entries whose word begins with prefix, in the list's order; one bucket is searched.
    std::vector<EntryId> prefixSearch(QStringView prefix);
    /// Entries whose UUCASE'd line holds UUCASE(needle), in the list's order.
    std::vector<EntryId> contentSearch(QStringView needle);
    /// prefixSearch; when it finds nothing, the words found with Turkish letters ignored (Ç as
    /// C, Ğ as G, I and İ alike, Ö as O, Ş as S, Ü as U, and the small letters likewise), so
    /// that "GUNES" typed without them finds GÜNEŞ.
    Found findByPrefix(QStringView prefix);
    /// contentSearch; when it finds nothing, the same with Turkish letters ignored.
    Found findByContent(QStringView needle);
    /// How a list in the list's order whose words share their first `at` characters goes on:
    /// the runs of rows (first row, number of rows) whose next letter sorts the same, the words
    /// that end there first. After the next key of a prefix search the list is one of these
    /// runs. A list out of order only gives more, shorter runs.
    std::vector<std::pair<int, int>> nextLetterRuns(const std::vector<EntryId> &sorted,
                                                    qsizetype at) const;
    /// The same over rows rows whose entries idAt gives.
    std::vector<std::pair<int, int>> nextLetterRuns(const std::function<EntryId(size_t)> &idAt,
                                                    size_t rows, qsizetype at) const;

    /// True when a non-empty bucket's entries begin with the text's first character.
    bool hasBucket(QStringView text) const;
    /// The entries whose word is exactly word, in bucket order, taken from the bucket that
    /// bucketText's first character finds; none when it finds no bucket.
    std::vector<Entry> entriesOf(QStringView bucketText, QStringView word);
    /// The same, with the bucket found by the word itself.
    std::vector<Entry> entriesOf(QStringView word) { return entriesOf(word, word); }
    /// The entries entriesOf gives, handed to visit one at a time with their fields, none of
    /// them kept: the views point into text decoded for the call and hold only during it.
    void visitEntriesOf(QStringView bucketText, QStringView word,
                        const std::function<void(EntryId, const QList<QStringView> &)> &visit);
    /// One entry with its fields.
    Entry entry(EntryId id) const;

    /// Appends the entry word TAB detail1 TAB detail2 to the file, then files it. Refused when
    /// the word has no letter, a field cannot be written, or the append fails.
    WriteOutcome add(QStringView word, QStringView detail1, QStringView detail2);
    /// Takes an entry out of its bucket, puts the entry word TAB detail1 TAB detail2 at the end
    /// of the word's bucket, and rewrites the file.
    WriteOutcome replace(EntryId old, QStringView word, QStringView detail1, QStringView detail2);
    /// Takes the entries out of their buckets, in this order, and rewrites the file (also when
    /// there are none).
    WriteOutcome remove(const std::vector<EntryId> &ids);

    /// The step the next undo takes back; none when nothing is left to undo.
    std::optional<HistoryStep> undoStep() const;
    /// The step the next redo makes again; none when nothing is left to redo.
    std::optional<HistoryStep> redoStep() const;
    /// Takes the last step back: every entry it put in comes out, every entry it took out goes
    /// back to its old position, and the file is rewritten. Refused (the step kept, memory and
    /// file as they were) when the rewrite fails, or with EntryGone when there is no step.
    WriteOutcome undo();
    /// Makes the last undone step again and rewrites the file; refused as undo is.
    WriteOutcome redo();
    /// Drops the step the next undo would take back, leaving memory and file as they are: after
    /// another program changed its entry it can be taken back no more, and the undo goes on
    /// with the step before it. The undone steps after it can still be made again. False when
    /// there is nothing to undo.
    bool passOverUndo();

private:
    /// Reads the file again after another program changed it, keeping the history: its steps
    /// find their entries again by their lines. False when the file could not be read whole.
    bool reread(WriteOutcome &outcome);
    /// Reads the file into memory; create makes it first when it is missing. When what memory
    /// held is dropped by the file's new text, it is written beside the file first.
    LoadReport readFile(bool create = true);
    /// The file's lines were UTF-8: they are filed again as Windows-1254.
    void refileAsWindows1254(LoadReport &report);
    /// Compares what memory held with what was read and keeps a copy of the held one when the
    /// file dropped entries or changed its encoding; deleted when it was missing before the read.
    void noticeSurprise(const Dictionary &held, bool heldUtf8, const LoadReport &report,
                        bool deleted);
    /// After a write that left the file holding another program's lines too: reads it again.
    void catchUp(WriteOutcome &outcome);
    /// Where an entry with this line stands in its bucket now, preferring position hint and
    /// passing over the ids in taken; 0 when none is left.
    qsizetype find(int letter, QByteArrayView line, qsizetype hint,
                   const std::vector<EntryId> &taken) const;

    /// The letter of the bucket an entry's line belongs to; 0 for a line kept aside.
    int letterOf(EntryId id) const;
    /// Why no rewrite may be made now (None when one may).
    StoreError rewriteRefusal() const;
    /// Rewrites the file; a change it reports as not saved is put back by the caller.
    WriteOutcome rewrite();
    /// Where an entry stands in its bucket (or stood, before it was taken out).
    struct Placement
    {
        int letter;
        qsizetype position;
        EntryId id;
        QByteArray line; ///< the entry's line, to find it again after a read
        /// How many entries of its bucket held this line when the step last left this one out:
        /// after a read, copies beyond these are another program's, and stand for it.
        qsizetype copies = 0;
        /// Found in its bucket after a read though the step left it out (another program put
        /// its line back): the walk leaves it where it is instead of filing it twice.
        bool there = false;
    };
    Placement placement(int letter, qsizetype position, EntryId id) const;
    void takeOut(const Placement &placement);
    /// Puts the entry back at its position, or at the end of a bucket that has shrunk since; the
    /// position it took is kept, so that taking it out again finds it.
    void putBack(Placement &placement);

    // A step as the history holds it: the removals in the order they were made, each with the
    // position it had then, and the entries put in after them, each at the position it took.
    // Making the step again repeats this order; undoing it runs it backwards.
    struct Step
    {
        HistoryStep::Kind kind;
        std::vector<Placement> removed;
        std::vector<Placement> added;
        unsigned reading = 0; ///< the read of the file its ids and positions belong to
        /// Its entries are found again by their lines at its next walk, as after a read: a walk
        /// that left an entry of another program's where it was knows no position of it.
        bool findAgain = false;
    };
    void record(Step step);
    /// Counts, for each of these entries, the entries of its bucket that hold its line now.
    void countCopies(std::vector<Placement> &entries);
    /// Finds a step's entries again after a read: the ones in the buckets (done: those it put
    /// in) by their lines, the others filed anew out of the buckets, near their old positions.
    /// False when a change's own entry is gone; entries of an addition or a deletion that are
    /// gone need nothing and are left out. An entry to be filed whose line another program put
    /// back meanwhile is marked there, and not filed twice.
    bool rebase(Step &step, bool done);
    /// Marks the entries to be filed whose lines are in their buckets more often than when the
    /// step left them out; taken holds the entries already found for the step.
    void findPutBack(std::vector<Placement> &absent, std::vector<EntryId> &taken);
    /// Undoes (back) or redoes the step next to m_done; when another program changed the file,
    /// reads it again, rebases the step and tries once more.
    WriteOutcome walkHistory(bool back);
    HistoryStep describe(const Step &step) const;
    void makeAgain(Step &step);
    void takeBack(Step &step);
    /// Once a walk is over, or undone, no entry of the step's is marked there any more; true
    /// when one was, so that the step finds its entries again at its next walk.
    static bool forgetThere(Step &step);
    /// After a walk: what it left out is counted, and an entry it found there is found again.
    void walked(Step &step, bool back);

    Dictionary m_dictionary;
    DictionaryIndex m_index{m_dictionary};
    DictionaryFile m_file;
    bool m_readWhole = false;
    std::vector<Step> m_history;
    size_t m_done = 0;          // steps of m_history made and not undone; the rest can be redone
    unsigned m_reading = 0;     // how many times the file was read
    bool m_utf8 = false;        // the file read is UTF-8: nothing is written into it
    qsizetype m_unwritable = 0; // its characters the code page cannot hold
    bool m_fileGone = false;    // the file was gone at the last read, and not made again
    std::optional<Surprise> m_surprise; // not told yet
};

} // namespace tevran
