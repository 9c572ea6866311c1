// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The store's entry operations: each change reaches memory and file together, or neither.
#include "entrystore.h"
#include "faultsupport.h"
#include "rewritten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;
using faults::readFile;
using faults::writeFile;

namespace {

// "KALEM\teski", "KALEM\tyeni" and "ÇAM" in Windows-1254, written out byte by byte.
const QByteArray oldFile = "KAR\r\nKALEM\teski\r\nKUM\r\nKALEM\tiki\r\nARI\r\n\xC7"
                           "AM\r\n";

// What memory holds, as the window can see it: every line in bucket order, the total, the
// listing and a prefix search.
struct Seen
{
    QList<EntryId> ids; // the very entries, bucket by bucket
    QStringList lines;
    qsizetype total = 0;
    QStringList listed;
    QStringList prefixKa;
    bool operator==(const Seen &) const = default;
};

Seen seen(EntryStore &store)
{
    Seen s;
    const Dictionary &d = store.dictionary();
    d.forEachEntry([&](EntryId id) {
        s.ids << id;
        s.lines << d.line(id);
    });
    s.total = store.TOPLAM();
    for (EntryId id : store.allWords())
        s.listed << d.word(id);
    for (EntryId id : store.prefixSearch(u"KA"))
        s.prefixKa << d.word(id);
    return s;
}

QList<EntryId> idsOf(const std::vector<Entry> &entries)
{
    QList<EntryId> ids;
    for (const Entry &e : entries)
        ids << e.id;
    return ids;
}

// One of the three writing calls, on the entries of KALEM.
WriteOutcome change(EntryStore &store, const QString &operation)
{
    const std::vector<Entry> kalem = store.entriesOf(u"KALEM");
    if (operation == u"add")
        return store.add(u"KALEM", u"üçüncü", u"");
    if (operation == u"replace")
        return store.replace(kalem.at(0).id, u"KALEM", u"yeni", u"");
    return store.remove({kalem.at(1).id, kalem.at(0).id});
}

// The file's lines, CR LF after each.
QByteArray bytesOf(const QStringList &lines)
{
    return lines.isEmpty() ? QByteArray() : (lines.join(u"\r\n"_s) + u"\r\n"_s).toLatin1();
}

// Another program's copy of the file, renamed into place as an editor or a sync tool saves it.
bool theirWrite(const QString &path, const QStringList &lines)
{
    const QString copy = QFileInfo(path).dir().filePath(u"diger"_s);
    return writeFile(copy, bytesOf(lines)) && QFile::remove(path) && QFile::rename(copy, path);
}

// The file's lines in any order: what the history must leave, whatever the positions.
QStringList sortedLines(const QByteArray &bytes)
{
    QStringList lines = QString::fromLatin1(bytes).split(u"\r\n"_s, Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// The first entry with this line, passing over those in skip.
EntryId idOfLine(const EntryStore &store, const QString &line, const std::vector<EntryId> &skip)
{
    EntryId found = 0;
    store.dictionary().forEachEntry([&](EntryId id) {
        if (found == 0 && store.dictionary().line(id) == line &&
            std::find(skip.begin(), skip.end(), id) == skip.end())
            found = id;
    });
    return found;
}

// One step of a script: "+line" adds it, "-line|line" deletes these entries in this order,
// "~old>new" changes an entry, "undo" and "redo" walk the history.
WriteOutcome scripted(EntryStore &store, const QString &step)
{
    if (step == u"undo")
        return store.undo();
    if (step == u"redo")
        return store.redo();
    const QString rest = step.mid(1);
    if (step.startsWith(u'+')) {
        const QStringList f = rest.split(u'\t');
        return store.add(f.value(0), f.value(1), f.value(2));
    }
    if (step.startsWith(u'~')) {
        const QStringList f = rest.section(u'>', 1).split(u'\t');
        return store.replace(idOfLine(store, rest.section(u'>', 0, 0), {}), f.value(0), f.value(1),
                             f.value(2));
    }
    std::vector<EntryId> ids;
    for (const QString &line : rest.split(u'|'))
        ids.push_back(idOfLine(store, line, ids));
    return store.remove(ids);
}

} // namespace

class EntryStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void entriesOf();
    void nextLetterRuns_data();
    void nextLetterRuns();
    void writes_data();
    void writes();
    void failedSaveChangesNothing_data();
    void failedSaveChangesNothing();
    void refusals();
    void folderNotSynced();
    void firstAdditionFolderNotSynced();
    void undoRedo_data();
    void undoRedo();
    void historyEnds();
    void failedUndoKeepsStep();
    void historyAfterRead_data();
    void historyAfterRead();
    void passOverUndo();

private:
    QString file() const { return m_dir->filePath(u"TEVRAN.TXT"_s); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void EntryStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    QVERIFY(writeFile(file(), oldFile));
}

// Parsed fields, every one of them, in bucket order; the bucket chosen by the first text.
void EntryStoreTest::entriesOf()
{
    QVERIFY(writeFile(file(), "KALEM\r\nKALEM\tbir\t\tdort\r\nKAPI\r\n"));
    EntryStore store(file());
    QVERIFY(store.load().status.ok());
    const std::vector<Entry> kalem = store.entriesOf(u"KALEM");
    QCOMPARE(kalem.size(), size_t(2));
    QCOMPARE(kalem[0].fields, QStringList{u"KALEM"_s});
    QCOMPARE(kalem[1].fields, (QStringList{u"KALEM"_s, u"bir"_s, QString(), u"dort"_s}));
    QCOMPARE(idsOf(store.entriesOf(u"Kxyz", u"KALEM")), idsOf(kalem));
    QVERIFY(store.entriesOf(u"ARI", u"KALEM").empty()); // no A bucket
    QVERIFY(store.entriesOf(u"KALEM✓").empty());        // never writable, never stored
    QVERIFY(store.hasBucket(u"K"));
    QVERIFY(!store.hasBucket(u"A"));
    QVERIFY(!store.hasBucket(u""));
}

void EntryStoreTest::nextLetterRuns_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<QStringList>>("runs");
    QTest::addRow("after a prefix: the word itself, then each next letter")
        << QByteArray("KAS\r\nKAR\r\nKA\r\nKA\xDE\r\nKARA\r\nKA\xC7\r\nKUM\r\n") << u"KA"_s
        << QList<QStringList>{{u"KA"_s}, {u"KAÇ"_s}, {u"KAR"_s, u"KARA"_s}, {u"KAS"_s}, {u"KAŞ"_s}};
    QTest::addRow("every word: the buckets")
        << QByteArray("KUM\r\nAT\r\n\xC7"
                      "AM\r\nARI\r\nKAR\r\n")
        << QString() << QList<QStringList>{{u"ARI"_s, u"AT"_s}, {u"ÇAM"_s}, {u"KAR"_s, u"KUM"_s}};
    QTest::addRow("dotless and dotted I apart")
        << QByteArray("\xDDZ\r\nISI\r\n\xDDP\r\nIRMAK\r\n") << QString()
        << QList<QStringList>{{u"IRMAK"_s, u"ISI"_s}, {u"İP"_s, u"İZ"_s}};
}

// The runs cover the listed words in order, and each holds the words of one next letter.
void EntryStoreTest::nextLetterRuns()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, typed);
    QFETCH(QList<QStringList>, runs);
    QVERIFY(writeFile(file(), content));
    EntryStore store(file());
    QVERIFY(store.load().status.ok());
    const std::vector<EntryId> listed =
        typed.isEmpty() ? store.allWords() : store.prefixSearch(typed);
    QList<QStringList> found;
    int next = 0;
    for (const auto &[first, count] : store.nextLetterRuns(listed, typed.size())) {
        QCOMPARE(first, next);
        QStringList words;
        for (int row = first; row < first + count; ++row)
            words << store.dictionary().word(listed[size_t(row)]);
        found << words;
        next = first + count;
    }
    QCOMPARE(found, runs);
}

void EntryStoreTest::writes_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("kaWords");
    QTest::addRow("add") << u"add"_s
                         << oldFile + "KALEM\t\xFC\xE7\xFC"
                                      "nc\xFC\t\r\n"
                         << QStringList{u"KALEM"_s, u"KALEM"_s, u"KALEM"_s, u"KAR"_s};
    // The new line goes to the end of its bucket; the rewrite groups the file by letter.
    QTest::addRow("replace") << u"replace"_s
                             << QByteArray("ARI\r\n\xC7"
                                           "AM\r\nKAR\r\nKUM\r\nKALEM\tiki\r\nKALEM\tyeni\t\r\n")
                             << QStringList{u"KALEM"_s, u"KALEM"_s, u"KAR"_s};
    QTest::addRow("remove") << u"remove"_s
                            << QByteArray("ARI\r\n\xC7"
                                          "AM\r\nKAR\r\nKUM\r\n")
                            << QStringList{u"KAR"_s};
}

void EntryStoreTest::writes()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, kaWords);
    EntryStore store(file());
    QVERIFY(store.load().status.ok());
    const WriteOutcome outcome = change(store, operation);
    QCOMPARE(int(outcome.result), int(WriteOutcome::Result::Saved));
    QCOMPARE(readFile(file()), bytes);
    QCOMPARE(seen(store).prefixKa, kaWords);

    // What memory holds is what a fresh start reads from the file.
    EntryStore again(file());
    QVERIFY(again.load().status.ok());
    QCOMPARE(seen(store).total, seen(again).total);
    QCOMPARE(seen(store).listed, seen(again).listed);
}

void EntryStoreTest::failedSaveChangesNothing_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *operation : {"add", "replace", "remove"})
        QTest::addRow("%s", operation) << QString::fromLatin1(operation);
}

// A file-size limit makes the append or the rewrite fail, for root too.
void EntryStoreTest::failedSaveChangesNothing()
{
    QFETCH(QString, operation);
    const int rc = faults::inChild([&]() -> int {
        EntryStore store(file());
        CHILD_CHECK(store.load().status.ok());
        (void)store.prefixSearch(u"KA"); // the sorted view is built before the change
        const Seen before = seen(store);
        CHILD_CHECK(faults::limitFileSize(4));
        const WriteOutcome outcome = change(store, operation);
        CHILD_CHECK(outcome.result == WriteOutcome::Result::Refused);
        CHILD_CHECK(outcome.status.error == StoreError::FileTooLarge);
        CHILD_CHECK(seen(store) == before);
        CHILD_CHECK(readFile(file()) == oldFile);
        CHILD_CHECK(faults::entries(m_dir->path()) ==
                    QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));

        // The very same change goes through once there is room again.
        CHILD_CHECK(faults::limitFileSize(qint64(RLIM_INFINITY)));
        CHILD_CHECK(change(store, operation).result == WriteOutcome::Result::Saved);
        CHILD_CHECK(seen(store).total != before.total || operation == u"replace");
        return 0;
    });
    QCOMPARE(rc, 0);
}

void EntryStoreTest::refusals()
{
    EntryStore store(file());
    QVERIFY(store.load().status.ok());
    const Seen before = seen(store);
    const EntryId kar = store.entriesOf(u"KAR").at(0).id;
    QCOMPARE(int(store.add(u"ĞAZ", u"", u"").status.error), int(StoreError::NoLetter));
    QCOMPARE(int(store.add(u"", u"", u"").status.error), int(StoreError::NoLetter));
    QCOMPARE(int(store.add(u"KAR", u"a\tb", u"").status.error), int(StoreError::Unwritable));
    QCOMPARE(int(store.replace(kar, u"KAR", u"", u"✓").status.error), int(StoreError::Unwritable));
    QVERIFY(store.remove({kar}).changed());
    QCOMPARE(int(store.replace(kar, u"KAR", u"", u"").status.error), int(StoreError::EntryGone));
    QCOMPARE(int(store.remove({kar}).status.error), int(StoreError::EntryGone));
    QCOMPARE(seen(store).total, before.total - 1);

    // After a read that stopped part-way, rewrites are refused; appends still go through.
    QVERIFY(QFile::remove(file()));
    QVERIFY(QDir().mkdir(file()));
    QVERIFY(!store.load().status.ok());
    QVERIFY(!store.readWhole());
    QCOMPARE(int(store.remove({}).status.error), int(StoreError::ReadFailed));
}

// A folder that can be written but not read: the new file is in place, but the folder cannot
// be opened to sync the rename. The change is made, and memory keeps it.
void EntryStoreTest::folderNotSynced()
{
    const QByteArray folder = QFile::encodeName(m_dir->path());
    const int rc = faults::inChild([&]() -> int {
        CHILD_CHECK(faults::overrideModes(false));
        EntryStore store(file());
        CHILD_CHECK(store.load().status.ok());
        const Seen before = seen(store);
        CHILD_CHECK(::chmod(folder.constData(), 0333) == 0);
        const WriteOutcome outcome = change(store, u"remove"_s);
        CHILD_CHECK(::chmod(folder.constData(), 0755) == 0);
        CHILD_CHECK(outcome.result == WriteOutcome::Result::SavedNotDurable);
        CHILD_CHECK(outcome.changed());
        CHILD_CHECK(outcome.status.error == StoreError::NotDurable);
        CHILD_CHECK(outcome.status.sysError == EACCES);
        CHILD_CHECK(seen(store).total == before.total - 2);
        CHILD_CHECK(readFile(file()) == "ARI\r\n\xC7"
                                        "AM\r\nKAR\r\nKUM\r\n");
        // A later rewrite writes what memory holds: the removed entries stay gone.
        const EntryId kar = store.entriesOf(u"KAR").at(0).id;
        CHILD_CHECK(store.replace(kar, u"KAR", u"kar", u"").result == WriteOutcome::Result::Saved);
        CHILD_CHECK(readFile(file()) == "ARI\r\n\xC7"
                                        "AM\r\nKUM\r\nKAR\tkar\t\r\n");
        return 0;
    });
    QCOMPARE(rc, 0);
}

// The first line of an empty file lasts only if the file's name does, so its addition syncs
// the folder too. When only that fails, the line is in the file: memory keeps it and the
// outcome says it may not be durable. Later additions need no folder sync.
void EntryStoreTest::firstAdditionFolderNotSynced()
{
    QVERIFY(writeFile(file(), QByteArray()));
    const QByteArray folder = QFile::encodeName(m_dir->path());
    const int rc = faults::inChild([&]() -> int {
        CHILD_CHECK(faults::overrideModes(false));
        EntryStore store(file());
        CHILD_CHECK(store.load().status.ok());
        CHILD_CHECK(::chmod(folder.constData(), 0333) == 0);
        const WriteOutcome first = store.add(u"ARI", u"", u"");
        const WriteOutcome second = store.add(u"BAL", u"", u"");
        CHILD_CHECK(::chmod(folder.constData(), 0755) == 0);
        CHILD_CHECK(first.result == WriteOutcome::Result::SavedNotDurable);
        CHILD_CHECK(first.status.error == StoreError::NotDurable);
        CHILD_CHECK(second.result == WriteOutcome::Result::Saved);
        CHILD_CHECK(store.TOPLAM() == 2);
        CHILD_CHECK(readFile(file()) == "ARI\t\t\r\nBAL\t\t\r\n");
        return 0;
    });
    QCOMPARE(rc, 0);
}

// A walk through every kind of step: an addition equal to an entry already there, the two
// confirmations of one change walk, and a deletion walk of several entries, two of them equal
// and side by side. Each undo must give back the very entries at their very positions, and the
// file exactly what a rewrite of that memory writes; each redo the state after the step.
void EntryStoreTest::undoRedo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("entries apart") << oldFile;
    QTest::addRow("equal entries side by side") << QByteArray("KAR\r\nKALEM\t\xFC\xE7\xFC"
                                                              "nc\xFC\t\r\nKALEM\t\xFC\xE7\xFC"
                                                              "nc\xFC\t\r\nKUM\r\nARI\r\n");
}

void EntryStoreTest::undoRedo()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(file(), bytes));
    EntryStore store(file());
    QVERIFY(store.load().status.ok());
    (void)store.prefixSearch(u"KA"); // the sorted views are kept in step, not rebuilt

    const auto steps = std::vector<std::function<WriteOutcome()>>{
        [&] { return store.add(u"KALEM", u"üçüncü", u""); },
        [&] { return store.replace(store.entriesOf(u"KALEM").at(0).id, u"KALEM", u"yeni", u""); },
        [&] { return store.replace(store.entriesOf(u"KALEM").back().id, u"KALEM", u"yeni", u""); },
        [&] {
            std::vector<EntryId> ids;
            for (const Entry &e : store.entriesOf(u"KALEM"))
                ids.push_back(e.id);
            return store.remove(ids);
        },
    };
    const std::vector<HistoryStep::Kind> kinds{HistoryStep::Kind::Addition,
                                               HistoryStep::Kind::Change, HistoryStep::Kind::Change,
                                               HistoryStep::Kind::Deletion};
    QList<Seen> states{seen(store)};
    for (const auto &step : steps) {
        QVERIFY(step().changed());
        states << seen(store);
    }
    QVERIFY(!store.redoStep());

    for (qsizetype k = qsizetype(steps.size()); k > 0; --k) {
        const std::optional<HistoryStep> next = store.undoStep();
        QVERIFY(next);
        QCOMPARE(int(next->kind), int(kinds[size_t(k - 1)]));
        QCOMPARE(next->word, u"KALEM"_s);
        QCOMPARE(int(store.undo().result), int(WriteOutcome::Result::Saved));
        QCOMPARE(seen(store), states[k - 1]);
        QCOMPARE(readFile(file()), rewritten(store.dictionary()));
    }
    QVERIFY(!store.undoStep());
    QCOMPARE(int(store.undo().status.error), int(StoreError::EntryGone));

    for (qsizetype k = 1; k <= qsizetype(steps.size()); ++k) {
        QVERIFY(store.redoStep());
        QCOMPARE(int(store.redo().result), int(WriteOutcome::Result::Saved));
        QCOMPARE(seen(store), states[k]);
        QCOMPARE(readFile(file()), rewritten(store.dictionary()));
    }
    QVERIFY(!store.redoStep());
    QCOMPARE(int(store.redo().status.error), int(StoreError::EntryGone));

    // What the questions are made of: the deletion walk names every entry it removed.
    QVERIFY(store.undo().changed());
    const HistoryStep deletion = *store.redoStep();
    QCOMPARE(deletion.removed.size(), size_t(states[3].prefixKa.count(u"KALEM"_s)));
    QVERIFY(deletion.added.empty());
    QVERIFY(store.undo().changed());
    QVERIFY(store.undo().changed());
    const HistoryStep change = *store.redoStep();
    QCOMPARE(change.removed.size(), size_t(1));
    QCOMPARE(change.added.size(), size_t(1));
    QCOMPARE(change.added.front().fields, (QStringList{u"KALEM"_s, u"yeni"_s, QString()}));
}

// A new change drops what could be redone; a load, as at start-up, empties the history and lets
// go of the lines it held.
void EntryStoreTest::historyEnds()
{
    EntryStore store(file());
    QVERIFY(store.load().status.ok());
    const EntryId records = store.dictionary().recordCount();
    QVERIFY(store.add(u"KALEM", u"bir", u"").changed());
    QVERIFY(store.add(u"KALEM", u"iki", u"").changed());
    QVERIFY(store.undo().changed());
    QVERIFY(store.redoStep());
    QVERIFY(store.remove({store.entriesOf(u"KAR").at(0).id}).changed());
    QVERIFY(!store.redoStep());
    QCOMPARE(int(store.undoStep()->kind), int(HistoryStep::Kind::Deletion));
    QVERIFY(store.undo().changed());
    QCOMPARE(int(store.undoStep()->kind), int(HistoryStep::Kind::Addition));
    QCOMPARE(store.undoStep()->added.front().fields,
             (QStringList{u"KALEM"_s, u"bir"_s, QString()}));

    // A deletion walk that removed nothing is no step.
    QVERIFY(store.remove({}).changed());
    QVERIFY(store.redoStep());

    QVERIFY(store.load().status.ok());
    QVERIFY(!store.undoStep());
    QVERIFY(!store.redoStep());
    QCOMPARE(store.dictionary().recordCount(), records + 1);
    QCOMPARE(seen(store).prefixKa, (QStringList{u"KALEM"_s, u"KALEM"_s, u"KALEM"_s, u"KAR"_s}));
}

// An undo or a redo whose rewrite fails leaves memory and file as they were and keeps the step,
// so that it goes through once there is room again.
void EntryStoreTest::failedUndoKeepsStep()
{
    const int rc = faults::inChild([&]() -> int {
        EntryStore store(file());
        CHILD_CHECK(store.load().status.ok());
        (void)store.prefixSearch(u"KA");
        const Seen before = seen(store);
        CHILD_CHECK(
            store.remove({store.entriesOf(u"KALEM").at(1).id, store.entriesOf(u"KALEM").at(0).id})
                .changed());
        const Seen removed = seen(store);
        const QByteArray removedFile = readFile(file());

        CHILD_CHECK(faults::limitFileSize(4));
        const WriteOutcome undo = store.undo();
        CHILD_CHECK(undo.result == WriteOutcome::Result::Refused);
        CHILD_CHECK(undo.status.error == StoreError::FileTooLarge);
        CHILD_CHECK(seen(store) == removed);
        CHILD_CHECK(readFile(file()) == removedFile);
        CHILD_CHECK(store.undoStep() && !store.redoStep());
        CHILD_CHECK(faults::entries(m_dir->path()) ==
                    QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));

        CHILD_CHECK(faults::limitFileSize(qint64(RLIM_INFINITY)));
        CHILD_CHECK(store.undo().result == WriteOutcome::Result::Saved);
        CHILD_CHECK(seen(store) == before);
        const QByteArray restoredFile = readFile(file());

        CHILD_CHECK(faults::limitFileSize(4));
        CHILD_CHECK(store.redo().status.error == StoreError::FileTooLarge);
        CHILD_CHECK(seen(store) == before);
        CHILD_CHECK(readFile(file()) == restoredFile);
        CHILD_CHECK(store.redoStep() && !store.undoStep());
        CHILD_CHECK(faults::limitFileSize(qint64(RLIM_INFINITY)));
        CHILD_CHECK(store.redo().result == WriteOutcome::Result::Saved);
        CHILD_CHECK(seen(store) == removed);
        CHILD_CHECK(readFile(file()) == removedFile);
        return 0;
    });
    QCOMPARE(rc, 0);
}

void EntryStoreTest::historyAfterRead_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QStringList>("steps");  // made before the other program's change
    QTest::addColumn<QStringList>("theirs"); // the file the other program leaves
    QTest::addColumn<bool>("watched"); // read in before the walk, as the window's watcher does
    QTest::addColumn<QString>("walk"); // the undo or redo that meets their file
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("after"); // the file's lines after the walk
    QTest::addColumn<QStringList>("back");  // and after the walk the other way, if it is made
    const QString kar = u"KAR\t\t"_s, eski = u"KALEM\teski\t"_s, kum = u"KUM\t\t"_s,
                  iki = u"KALEM\tiki\t"_s, ari = u"ARI\t\t"_s, zey = u"ZEYTIN\t\t"_s,
                  kiraz = u"KIRAZ\t\t"_s, yeni = u"KALEM\tyeni\t"_s, x = u"KALEM\tx\t"_s;
    const QStringList start{kar, eski, kum, iki, ari};
    QTest::addRow("undo of a deletion whose line they put back: filed once")
        << start << QStringList{u"-"_s + iki} << QStringList{kar, eski, kum, ari, iki, zey} << true
        << u"undo"_s << false << QStringList{kar, eski, kum, ari, iki, zey}
        << QStringList{kar, eski, kum, ari, zey};
    QTest::addRow("the same, found by the undo's own write")
        << start << QStringList{u"-"_s + iki} << QStringList{kar, eski, kum, ari, iki, zey} << false
        << u"undo"_s << false << QStringList{kar, eski, kum, ari, iki, zey}
        << QStringList{kar, eski, kum, ari, zey};
    QTest::addRow("undo of a deletion of two equal entries, one put back by them")
        << QStringList{kar, x, kum, x} << QStringList{u"-"_s + x + u"|"_s + x}
        << QStringList{kar, kum, x} << true << u"undo"_s << false << QStringList{kar, kum, x, x}
        << QStringList{kar, kum};
    QTest::addRow("redo of an addition their copy holds: filed once")
        << start << QStringList{u"+"_s + yeni, u"undo"_s} << QStringList{kar, eski, kum, iki, yeni}
        << true << u"redo"_s << false << QStringList{kar, eski, kum, iki, yeni}
        << QStringList{kar, eski, kum, iki};
    QTest::addRow("undo of an addition they took out: nothing to take")
        << start << QStringList{u"+"_s + yeni} << QStringList{kar, eski, zey} << true << u"undo"_s
        << false << QStringList{kar, eski, zey} << QStringList{kar, eski, zey};
    QTest::addRow("redo of a deletion they made already: nothing to take")
        << start << QStringList{u"-"_s + iki, u"undo"_s} << QStringList{kar, eski, zey} << true
        << u"redo"_s << false << QStringList{kar, eski, zey} << QStringList{kar, eski, zey};
    QTest::addRow("undo of a change whose entry they changed: refused")
        << start << QStringList{u"~"_s + eski + u">"_s + yeni}
        << QStringList{kar, u"KALEM\tbaşka\t"_s, kum} << true << u"undo"_s << true
        << QStringList{kar, u"KALEM\tbaşka\t"_s, kum} << QStringList{};
    QTest::addRow("redo of a change whose entry they took out: refused")
        << start << QStringList{u"~"_s + eski + u">"_s + yeni, u"undo"_s} << QStringList{kar, kum}
        << true << u"redo"_s << true << QStringList{kar, kum} << QStringList{};
    QTest::addRow("redo of a deletion walk: the later entry found after the earlier is out")
        << QStringList{kar, eski, kum, iki, kiraz}
        << QStringList{u"-"_s + eski + u"|"_s + iki, u"undo"_s}
        << QStringList{kar, eski, kum, iki, kiraz, zey} << true << u"redo"_s << false
        << QStringList{kar, kum, kiraz, zey} << QStringList{kar, eski, kum, iki, kiraz, zey};
    QTest::addRow("redo of a deletion walk of two equal entries apart: two entries found")
        << QStringList{kar, x, kum, x, kiraz} << QStringList{u"-"_s + x + u"|"_s + x, u"undo"_s}
        << QStringList{kar, x, kum, x, kiraz, zey} << true << u"redo"_s << false
        << QStringList{kar, kum, kiraz, zey} << QStringList{kar, x, kum, x, kiraz, zey};
    // Put back at the end of a bucket that shrank: taken out again from where it went.
    QTest::addRow("undo of a deletion after their file shrank the bucket, then redo")
        << start << QStringList{u"-"_s + iki} << QStringList{kar, ari} << true << u"undo"_s << false
        << QStringList{kar, iki, ari} << QStringList{kar, ari};
}

// Undo and redo after another program changed the file find their entries again by their lines:
// an entry whose line the other program put back is not filed twice, and the step then holds
// the other program's copy; an entry already gone needs nothing; only a change whose own entry
// is gone is refused, with memory and file as they are.
void EntryStoreTest::historyAfterRead()
{
    QFETCH(QStringList, start);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, theirs);
    QFETCH(bool, watched);
    QFETCH(QString, walk);
    QFETCH(bool, refused);
    QFETCH(QStringList, after);
    QFETCH(QStringList, back);
    QVERIFY(writeFile(file(), bytesOf(start)));
    EntryStore store(file());
    QVERIFY(store.load().status.ok());
    (void)store.prefixSearch(u"KA");
    for (const QString &step : steps)
        QVERIFY2(scripted(store, step).changed(), qPrintable(step));
    QVERIFY(theirWrite(file(), theirs));
    if (watched)
        QVERIFY(store.readAgain().status.ok());

    const WriteOutcome outcome = scripted(store, walk);
    QCOMPARE(outcome.status.error, refused ? StoreError::ChangedElsewhere : StoreError::None);
    QCOMPARE(outcome.reread, !watched);
    QCOMPARE(sortedLines(readFile(file())), sortedLines(bytesOf(after)));
    QCOMPARE(readFile(file()), rewritten(store.dictionary()));
    QCOMPARE(seen(store).prefixKa.size(), after.filter(QRegularExpression(u"^KA"_s)).size());
    if (back.isEmpty())
        return;
    QVERIFY(scripted(store, walk == u"undo" ? u"redo"_s : u"undo"_s).changed());
    QCOMPARE(sortedLines(readFile(file())), sortedLines(bytesOf(back)));
    QCOMPARE(readFile(file()), rewritten(store.dictionary()));
}

// An undo refused because another program changed its entry can be passed over: the step is
// dropped, memory and file stay as they are, and the undo goes on with the step before it. The
// steps undone after it can still be made again; the passed-over one never comes back.
void EntryStoreTest::passOverUndo()
{
    const QString kar = u"KAR\t\t"_s, eski = u"KALEM\teski\t"_s, baska = u"KALEM\tbaşka\t"_s;
    QVERIFY(writeFile(file(), bytesOf({kar, eski})));
    EntryStore store(file());
    QVERIFY(store.load().status.ok());
    QVERIFY(!store.passOverUndo());
    QVERIFY(store.add(u"ARI", u"", u"").changed());
    QVERIFY(store.replace(store.entriesOf(u"KALEM").at(0).id, u"KALEM", u"yeni", u"").changed());
    QVERIFY(store.add(u"ZEYTIN", u"", u"").changed());
    QVERIFY(store.undo().changed());
    QVERIFY(theirWrite(file(), {kar, baska, u"ARI\t\t"_s}));
    QVERIFY(store.readAgain().status.ok());

    QCOMPARE(store.undo().status.error, StoreError::ChangedElsewhere);
    QCOMPARE(int(store.undoStep()->kind), int(HistoryStep::Kind::Change));
    QVERIFY(store.passOverUndo());
    QCOMPARE(readFile(file()), bytesOf({kar, baska, u"ARI\t\t"_s}));
    QCOMPARE(int(store.undoStep()->kind), int(HistoryStep::Kind::Addition));
    QCOMPARE(store.undoStep()->word, u"ARI"_s);
    QCOMPARE(store.redoStep()->word, u"ZEYTIN"_s);

    QVERIFY(store.undo().changed());
    QCOMPARE(readFile(file()), bytesOf({kar, baska}));
    QVERIFY(!store.undoStep());
    QVERIFY(store.redo().changed());
    QVERIFY(store.redo().changed());
    QCOMPARE(readFile(file()), bytesOf({u"ARI\t\t"_s, kar, baska, u"ZEYTIN\t\t"_s}));
    QVERIFY(!store.redoStep());
    QVERIFY(store.undo().changed());
    QVERIFY(store.undo().changed());
    QCOMPARE(readFile(file()), bytesOf({kar, baska}));
    QVERIFY(!store.undoStep());
}

QTEST_APPLESS_MAIN(EntryStoreTest)
#include "tst_entrystore.moc"
