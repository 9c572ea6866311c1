// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// What the entry store guards against when it reads the file and takes entries: a FIFO in the
// file's place that a look at its name takes for a file, memory running out part-way through a
// load, a content search that finds its text twice in a line, a word in small letters; and the
// order of the buckets in a rewritten file, letter by letter.

#include "cp1254reference.h"
#include "dictionary.h"
#include "dictionaryfile.h"
#include "entrystore.h"
#include "failingnew.h"
#include "faultsupport.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;
using faults::entries;
using faults::readFile;
using faults::writeFile;

namespace {

// Where a load runs out of room.
enum class LoadFault
{
    Reading,
    Sorting,
    TooLarge,
};

} // namespace

class LoadGuardsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void contentSearchOneRowPerLine_data();
    void contentSearchOneRowPerLine();
    void notAFileWhereStatSaysOne_data();
    void notAFileWhereStatSaysOne();
    void outOfMemoryAtLoad_data();
    void outOfMemoryAtLoad();
    void bucketOrderOfRewrite();
    void smallLettersRefused_data();
    void smallLettersRefused();

private:
    QString file() const { return m_dir->filePath(u"TEVRAN.TXT"_s); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void LoadGuardsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void LoadGuardsTest::contentSearchOneRowPerLine_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QStringList>("found"); // the words of the rows, in the list's order
    QTest::addColumn<int>("others");        // lines that do not hold the text
    // A few rows among many lines are put in order one by one, many rows by one walk of the
    // sorted lists: both ways.
    for (int others : {0, 1000}) {
        const char *among = others ? ", among many lines" : "";
        QTest::addRow("twice in one field%s", among)
            << QStringList{u"KAPI\tkalem kalem\t"_s, u"KALEM"_s} << u"kalem"_s
            << QStringList{u"KALEM"_s, u"KAPI"_s} << others;
        QTest::addRow("in two fields of one line%s", among)
            << QStringList{u"ZEBRA\tkalem\tkalem"_s, u"KAPI\tkalem"_s} << u"kalem"_s
            << QStringList{u"KAPI"_s, u"ZEBRA"_s} << others;
        QTest::addRow("in the word and in a detail, the next line too%s", among)
            << QStringList{u"KALEM\tkalem ucu\t"_s, u"KALEMLİK\tbir kalem"_s} << u"KALEM"_s
            << QStringList{u"KALEM"_s, u"KALEMLİK"_s} << others;
        QTest::addRow("hits that overlap%s", among)
            << QStringList{u"KAKAKA"_s, u"KAPAK"_s} << u"kaka"_s << QStringList{u"KAKAKA"_s}
            << others;
        QTest::addRow("many hits in every line%s", among)
            << QStringList{u"ARI\taa aa aa\taa"_s, u"ASA\taaaa"_s, u"AT"_s} << u"aa"_s
            << QStringList{u"ARI"_s, u"ASA"_s} << others;
    }
}

// A line is one row of the result however often it holds the text.
void LoadGuardsTest::contentSearchOneRowPerLine()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, needle);
    QFETCH(QStringList, found);
    QFETCH(int, others);
    QByteArray bytes;
    for (int i = 0; i < others; ++i)
        bytes += "DOLGU" + QByteArray::number(i) + "\tbo\xFE\r\n";
    for (const QString &line : lines)
        bytes += reference::windows1254(line) + "\r\n";
    QVERIFY(writeFile(file(), bytes));
    EntryStore store(file());
    QVERIFY(store.load().status.ok());
    QStringList words;
    for (EntryId id : store.contentSearch(needle))
        words << store.entry(id).fields.value(0);
    QCOMPARE(words, found);
}

void LoadGuardsTest::notAFileWhereStatSaysOne_data()
{
    QTest::addColumn<bool>("fifo"); // else a socket
    QTest::addRow("FIFO") << true;
    QTest::addRow("socket") << false;
}

// A FIFO or a socket put in the file's place between the look at its name and the open: the
// open itself must not wait, and what it opened is refused, at start-up and when read again.
// Nothing is written to it afterwards.
void LoadGuardsTest::notAFileWhereStatSaysOne()
{
    QFETCH(bool, fifo);
    if (!faults::faultShimLoaded())
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    const QByteArray p = QFile::encodeName(file());
    int sock = -1;
    if (fifo) {
        QCOMPARE(::mkfifo(p.constData(), 0644), 0);
    } else {
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(p.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
        QCOMPARE(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }
    const auto closeSocket = qScopeGuard([sock] {
        if (sock >= 0)
            ::close(sock);
    });
    QCOMPARE(::setenv("TEVRAN_STAT_SAYS_REGULAR", "1", 1), 0);
    const auto clear = qScopeGuard([] { ::unsetenv("TEVRAN_STAT_SAYS_REGULAR"); });
    struct stat shown;
    QVERIFY(::stat(p.constData(), &shown) == 0 && S_ISREG(shown.st_mode)); // the shim lies

    faults::FifoWatchdog watchdog(file());
    EntryStore store(file());
    const EntryStore::LoadReport first = store.load();
    const EntryStore::LoadReport again = store.load();
    const WriteOutcome added = store.add(u"KALEM", u"", u"");
    const bool hung = watchdog.stop();
    ::unsetenv("TEVRAN_STAT_SAYS_REGULAR");

    QVERIFY2(!hung, "a read waited on the FIFO");
    for (const EntryStore::LoadReport &report : {first, again}) {
        QCOMPARE(report.status.error, StoreError::NotRegularFile);
        QCOMPARE(report.linesRead, 0);
    }
    QVERIFY(!store.readWhole());
    QCOMPARE(store.TOPLAM(), 0);
    QVERIFY(!added.changed());
    struct stat after;
    QCOMPARE(::lstat(p.constData(), &after), 0);
    QVERIFY(fifo ? S_ISFIFO(after.st_mode) : S_ISSOCK(after.st_mode));
    // Nor is a lock file made beside what is not a file.
    QCOMPARE(entries(m_dir->path()), QStringList{u"TEVRAN.TXT"_s});
}

void LoadGuardsTest::outOfMemoryAtLoad_data()
{
    QTest::addColumn<int>("fault");
    QTest::addRow("while reading") << int(LoadFault::Reading);
    QTest::addRow("while sorting") << int(LoadFault::Sorting);
    QTest::addRow("a file larger than memory can find its lines in") << int(LoadFault::TooLarge);
}

// Memory that runs out while the file is read, or while its words are sorted once read, or a
// file too large for memory to find its lines in, is a
// load that failed: it says so, shows nothing, and no rewrite goes over the file that memory
// could not hold (an addition and its undo would otherwise leave it empty).
void LoadGuardsTest::outOfMemoryAtLoad()
{
    QFETCH(int, fault);
    // 3001 words, all in one bucket: reading never asks for a multiple of 3001 bytes (its
    // arrays grow by doubling), sorting the bucket does.
    constexpr int Words = 3001;
    QByteArray content;
    for (int i = 0; i < Words; ++i)
        content += "KELIME" + QByteArray::number(Words - i) + "\tayr\xFDnt\xFD\r\n";
    QVERIFY(writeFile(file(), content));

    EntryStore store(file());
    // Sorting asks for arrays of a multiple of the entries; reading, for large pieces.
    if (fault == int(LoadFault::Sorting))
        failingnew::failAllocations(Words, 0);
    else if (fault == int(LoadFault::Reading))
        failingnew::failAllocations(0, 32 * 1024);
    else
        Dictionary::setMostFileBytesForTest(content.size() - 1);
    const EntryStore::LoadReport report = store.load();
    failingnew::stopFailing();
    Dictionary::setMostFileBytesForTest(0);
    if (fault != int(LoadFault::TooLarge))
        QVERIFY(failingnew::refused() > 0);
    QCOMPARE(report.status.error, StoreError::OutOfMemory);
    QCOMPARE(report.linesRead, 0);
    QVERIFY(!store.readWhole());
    QCOMPARE(store.TOPLAM(), 0);
    QVERIFY(store.allWords().empty());

    // An addition is only appended; undoing it, or any other rewrite, would write memory that
    // holds none of the file over it.
    QVERIFY(store.add(u"ZEBRA", u"", u"").changed());
    QVERIFY(!store.undo().changed());
    QVERIFY(!store.remove({}).changed());
    QCOMPARE(readFile(file()), content + "ZEBRA\t\t\r\n");
    QCOMPARE(entries(m_dir->path()), QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));

    // With memory again, a load reads it whole.
    QVERIFY(store.load().status.ok());
    QCOMPARE(store.TOPLAM(), Words + 1);
}

// The rewritten file holds the buckets in the alphabet's order, Ç after C, İ after I, Ş after S
// and Ü after U, Q and W in their places, and then the lines no bucket holds.
void LoadGuardsTest::bucketOrderOfRewrite()
{
    const QStringList alphabet{u"A"_s, u"B"_s, u"C"_s, u"Ç"_s, u"D"_s, u"E"_s, u"F"_s, u"G"_s,
                               u"H"_s, u"I"_s, u"İ"_s, u"J"_s, u"K"_s, u"L"_s, u"M"_s, u"N"_s,
                               u"O"_s, u"Ö"_s, u"P"_s, u"Q"_s, u"R"_s, u"S"_s, u"Ş"_s, u"T"_s,
                               u"U"_s, u"Ü"_s, u"V"_s, u"W"_s, u"Y"_s, u"Z"_s};
    QCOMPARE(alphabet.size(), 30);
    // The file in the opposite order, with two lines no bucket holds among them.
    QByteArray old;
    for (qsizetype i = alphabet.size() - 1; i >= 0; --i) {
        old += reference::windows1254(alphabet[i] + u"KELİME"_s) + "\r\n";
        if (i == 20)
            old += reference::windows1254(u"ĞAZ"_s) + "\r\n";
        if (i == 10)
            old += "XENON\r\n";
    }
    QVERIFY(writeFile(file(), old));
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    QVERIFY(f.TEVRAN_KAYDET(d).ok());

    const QStringList lines =
        reference::fromWindows1254(readFile(file())).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 32);
    for (qsizetype i = 0; i < alphabet.size(); ++i)
        QCOMPARE(lines[i], alphabet[i] + u"KELİME"_s);
    QCOMPARE(lines.mid(30), (QStringList{u"ĞAZ"_s, u"XENON"_s}));
}

void LoadGuardsTest::smallLettersRefused_data()
{
    QTest::addColumn<QString>("word");
    for (const QString &word :
         {u"ali"_s, u"ılık"_s, u"iğne"_s, u"çam"_s, u"şeker"_s, u"ütü"_s, u"zebra"_s, u"qatar"_s})
        QTest::addRow("%s", qPrintable(word)) << word;
}

// The window upper-cases what is typed into the word box; a word in small letters reaching
// the store all the same begins with no bucket's letter and is refused, never filed.
void LoadGuardsTest::smallLettersRefused()
{
    QFETCH(QString, word);
    QVERIFY(writeFile(file(), "ARI\r\n"));
    EntryStore store(file());
    QVERIFY(store.load().status.ok());
    const WriteOutcome outcome = store.add(word, u"ayrıntı", u"");
    QVERIFY(!outcome.changed());
    QCOMPARE(outcome.status.error, StoreError::NoLetter);
    QCOMPARE(store.TOPLAM(), 1);
    QCOMPARE(readFile(file()), QByteArray("ARI\r\n"));
}

int main(int argc, char **argv)
{
    faults::loadFaultShim(argv);
    LoadGuardsTest test;
    return faults::exitCode(QTest::qExec(&test, argc, argv));
}
#include "tst_loadguards.moc"
