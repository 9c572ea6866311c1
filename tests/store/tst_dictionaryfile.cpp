// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionary.h"
#include "dictionaryfile.h"
#include "faultsupport.h"
#include "lineformat.h"
#include "rewritten.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;
using faults::entries;
using faults::readFile;
using faults::writeFile;

class DictionaryFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void ensureExists();
    void readFailures();
    void partialReadKeepsWholeLines_data();
    void partialReadKeepsWholeLines();
    void dirtyFileRoundTrip();
    void permissionsKept_data();
    void permissionsKept();
    void readOnlyFileIsNotWrittenOver();
    void symbolicLinkKept();
    void append_data();
    void append();
    void appendToMissingFile();
    void appendMarkedOnlyWhenItCanBeCut_data();
    void appendMarkedOnlyWhenItCanBeCut();
    void ownWritesKeepTheIdentity();
    void changedOnDisk_data();
    void changedOnDisk();
    void othersWriteDuringOwnWrite_data();
    void othersWriteDuringOwnWrite();
    void lateWriterCarriedOver_data();
    void lateWriterCarriedOver();
    void slowInPlaceWriterWaitedOut_data();
    void slowInPlaceWriterWaitedOut();
    void newVersionPrivateWithoutUnnamedFiles();
    void notRegularFile_data();
    void notRegularFile();
    void ownerKeptForRoot();
    void groupKeptForAnotherWriter_data();
    void groupKeptForAnotherWriter();
    void leftoversOfOthersKept_data();
    void leftoversOfOthersKept();
    void linkOfAnotherUser_data();
    void linkOfAnotherUser();
    void linksOnTheWay_data();
    void linksOnTheWay();
    void linkSwappedDuringWrites();
    void lineTooLong_data();
    void lineTooLong();

private:
    QString file() const { return m_dir->filePath(u"TEVRAN.TXT"_s); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void DictionaryFileTest::initTestCase()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void DictionaryFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void DictionaryFileTest::ensureExists()
{
    DictionaryFile f(file());
    QVERIFY(f.ensureExists().ok());
    QVERIFY(QFileInfo(file()).isFile());
    QCOMPARE(QFileInfo(file()).size(), 0);

    QVERIFY(writeFile(file(), "ARI\r\nBAL"));
    QVERIFY(f.ensureExists().ok());
    QCOMPARE(readFile(file()), QByteArray("ARI\r\nBAL"));

    DictionaryFile nowhere(m_dir->filePath(u"yok/TEVRAN.TXT"_s));
    QCOMPARE(nowhere.ensureExists().error, StoreError::NotFound);

    // A link whose target is missing gets its target, and stays a link.
    const QString link = m_dir->filePath(u"BAG.TXT"_s);
    QCOMPARE(::symlink("hedef.txt", QFile::encodeName(link).constData()), 0);
    QVERIFY(DictionaryFile(link).ensureExists().ok());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(m_dir->filePath(u"hedef.txt"_s)).isFile());
}

void DictionaryFileTest::readFailures()
{
    Dictionary d;
    DictionaryFile missing(file());
    auto report = missing.readAll(d);
    QCOMPARE(report.status.error, StoreError::NotFound);
    QCOMPARE(report.linesRead, 0);

    QVERIFY(QDir(m_dir->path()).mkdir(u"TEVRAN.TXT"_s));
    report = DictionaryFile(file()).readAll(d);
    QVERIFY(!report.status.ok());
    QCOMPARE(report.linesRead, 0);
    QCOMPARE(d.TOPLAM(), 0);
}

void DictionaryFileTest::partialReadKeepsWholeLines_data()
{
    // What a read that stopped part-way keeps: the lines whose end it saw.
    QTest::addColumn<QByteArray>("got");
    QTest::addColumn<int>("kept");
    QTest::addRow("in the middle of a line") << QByteArray("ARI\r\nBAL\r\nCA") << 10;
    QTest::addRow("between CR and LF") << QByteArray("ARI\r\nBAL\r") << 9;
    QTest::addRow("after LF") << QByteArray("ARI\nBAL\n") << 8;
    QTest::addRow("in the first line") << QByteArray("AR") << 0;
    QTest::addRow("nothing") << QByteArray() << 0;
}

void DictionaryFileTest::partialReadKeepsWholeLines()
{
    QFETCH(QByteArray, got);
    QFETCH(int, kept);
    QCOMPARE(lineformat::completeLinesLength(got), qsizetype(kept));
}

void DictionaryFileTest::dirtyFileRoundTrip()
{
    const QString data = qEnvironmentVariable("TEVRAN_TEST_DATA", QStringLiteral(TEVRAN_TEST_DATA));
    const QByteArray dirty = readFile(data + u"/dirty.txt"_s);
    const QByteArray rewritten = readFile(data + u"/dirty-rewritten.txt"_s);
    QVERIFY(writeFile(file(), dirty));

    Dictionary d;
    DictionaryFile f(file());
    const auto report = f.readAll(d);
    QVERIFY(report.status.ok());
    QCOMPARE(report.linesRead, 16);
    QCOMPARE(d.TOPLAM(), 9);
    QVERIFY(f.TEVRAN_KAYDET(d).ok());
    QCOMPARE(readFile(file()), rewritten);
    QCOMPARE(entries(m_dir->path()), QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));

    // Reading the rewritten file and writing it again changes no byte.
    Dictionary again;
    DictionaryFile g(file());
    QVERIFY(g.readAll(again).status.ok());
    QVERIFY(g.TEVRAN_KAYDET(again).ok());
    QCOMPARE(readFile(file()), rewritten);
}

// A file its owner made read-only is not written over by the owner's own rewrite, though the
// folder would let the new version in; run as the unprivileged user, since root may.
void DictionaryFileTest::readOnlyFileIsNotWrittenOver()
{
    QVERIFY(writeFile(file(), "ARI\r\n"));
    const QByteArray path = QFile::encodeName(file());
    QCOMPARE(::chmod(path.constData(), 0444), 0);
    const int rc = faults::inChild([&]() -> int {
        CHILD_CHECK(faults::overrideModes(false));
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        d.append(2, "BAL");
        // The file's own right is named, not the folder's.
        CHILD_CHECK(f.TEVRAN_KAYDET(d).error == StoreError::ReadOnlyFile);
        CHILD_CHECK(f.append("BAL").error == StoreError::ReadOnlyFile);
        CHILD_CHECK(readFile(file()) == "ARI\r\n");
        // A user who may not write the file makes no lock file for it either.
        CHILD_CHECK(entries(m_dir->path()) == QStringList{u"TEVRAN.TXT"_s});
        return 0;
    });
    QCOMPARE(rc, 0);
}

void DictionaryFileTest::permissionsKept_data()
{
    QTest::addColumn<int>("mode");
    QTest::addRow("0600") << 0600;
    QTest::addRow("0640") << 0640;
    QTest::addRow("0444 read-only") << 0444;
    QTest::addRow("0664") << 0664;
}

void DictionaryFileTest::permissionsKept()
{
    QFETCH(int, mode);
    QVERIFY(writeFile(file(), "ARI\r\n"));
    QCOMPARE(::chmod(QFile::encodeName(file()).constData(), mode_t(mode)), 0);
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    d.append(2, "BAL");
    // Whether the mode stops this user is found by trying: root passes over it, also inside a
    // user namespace.
    if (::faccessat(AT_FDCWD, QFile::encodeName(file()).constData(), W_OK, AT_EACCESS) != 0) {
        // A file its owner made read-only is not written over, except by root.
        QCOMPARE(f.TEVRAN_KAYDET(d).error, StoreError::ReadOnlyFile);
        QCOMPARE(readFile(file()), QByteArray("ARI\r\n"));
        // Nor is a lock file made by a user who may not write the file.
        QCOMPARE(entries(m_dir->path()), QStringList{u"TEVRAN.TXT"_s});
        return;
    }
    QVERIFY(f.TEVRAN_KAYDET(d).ok());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(file()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
    QCOMPARE(readFile(file()), QByteArray("ARI\r\nBAL\r\n"));
}

void DictionaryFileTest::symbolicLinkKept()
{
    // TEVRAN.TXT -> link2 -> data/real.txt
    QVERIFY(QDir(m_dir->path()).mkdir(u"data"_s));
    const QString real = m_dir->filePath(u"data/real.txt"_s);
    QVERIFY(writeFile(real, "ARI\r\n"));
    QCOMPARE(::symlink("data/real.txt", QFile::encodeName(m_dir->filePath(u"link2"_s)).constData()),
             0);
    QCOMPARE(::symlink("link2", QFile::encodeName(file()).constData()), 0);

    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    d.append(2, "BAL");
    QVERIFY(f.TEVRAN_KAYDET(d).ok());
    QVERIFY(QFileInfo(file()).isSymLink());
    QVERIFY(QFileInfo(m_dir->filePath(u"link2"_s)).isSymLink());
    QCOMPARE(readFile(real), QByteArray("ARI\r\nBAL\r\n"));
    // The lock file is made beside the file written, not beside the link.
    QCOMPARE(entries(m_dir->filePath(u"data"_s)),
             (QStringList{u"real.txt"_s, u"real.txt.kilit"_s}));
    QCOMPARE(entries(m_dir->path()), QStringList({u"TEVRAN.TXT"_s, u"data"_s, u"link2"_s}));

    // The link's target identity is what is remembered: an append goes through as well.
    QVERIFY(f.append("CAM").ok());
    QCOMPARE(readFile(real), QByteArray("ARI\r\nBAL\r\nCAM\r\n"));
}

void DictionaryFileTest::append_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addRow("empty file") << QByteArray() << QByteArray("KALEM\t\t\r\n");
    QTest::addRow("ended by CR LF") << QByteArray("ARI\r\n") << QByteArray("ARI\r\nKALEM\t\t\r\n");
    QTest::addRow("no final line end")
        << QByteArray("ARI\r\nBAL") << QByteArray("ARI\r\nBAL\r\nKALEM\t\t\r\n");
    QTest::addRow("ended by a lone CR") << QByteArray("ARI\r") << QByteArray("ARI\rKALEM\t\t\r\n");
    QTest::addRow("ended by a lone LF") << QByteArray("ARI\n") << QByteArray("ARI\nKALEM\t\t\r\n");
}

void DictionaryFileTest::append()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QVERIFY(writeFile(file(), before));
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    QVERIFY(f.append("KALEM\t\t").ok());
    QCOMPARE(readFile(file()), after);

    // The new line reads back as its own entry.
    Dictionary back;
    QVERIFY(DictionaryFile(file()).readAll(back).status.ok());
    QCOMPARE(back.bucketSize(13), 1);
    QCOMPARE(back.lineBytes(back.entryAt(13, 1)), QByteArrayView("KALEM\t\t"));
}

void DictionaryFileTest::appendToMissingFile()
{
    DictionaryFile f(file());
    QVERIFY(f.append("ARI\tar\xFD\t").ok());
    QCOMPARE(readFile(file()), QByteArray("ARI\tar\xFD\t\r\n"));
}

void DictionaryFileTest::appendMarkedOnlyWhenItCanBeCut_data()
{
    // The file's size before the append, and the length of the line (without its line end).
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("marked");
    const int page = int(::sysconf(_SC_PAGESIZE));
    QTest::addRow("a short line inside its page") << 100 << 200 << false;
    QTest::addRow("a line that ends its page") << page - 202 << 200 << false;
    QTest::addRow("a short line across two pages") << page - 100 << 200 << true;
    QTest::addRow("a line longer than a page") << 0 << 3 * page << true;
}

// Only a line that one write cannot put in whole pays for the mark beside the file, and the
// mark is gone once the line is in place.
void DictionaryFileTest::appendMarkedOnlyWhenItCanBeCut()
{
    QFETCH(int, oldSize);
    QFETCH(int, length);
    QFETCH(bool, marked);
    // One line of the length asked for.
    const QByteArray old = oldSize > 0 ? "K" + QByteArray(oldSize - 3, 'a') + "\r\n" : QByteArray();
    QVERIFY(writeFile(file(), old));
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    const QString mark = file() + u".ekleniyor"_s;
    bool markedStep = false, markThere = false;
    f.setStepHook([&](DictionaryFile::Step s) {
        markedStep |= s == DictionaryFile::Step::Marked;
        if (s == DictionaryFile::Step::Appended)
            markThere = QFile::exists(mark);
    });
    const QByteArray line = "ZAMBAK\t" + QByteArray(length - 8, 'z') + "\t";
    QVERIFY(f.append(line).ok());
    QCOMPARE(markedStep, marked);
    QCOMPARE(markThere, marked);
    QVERIFY(!QFile::exists(mark));
    QCOMPARE(readFile(file()), old + line + "\r\n");
}

void DictionaryFileTest::ownWritesKeepTheIdentity()
{
    QVERIFY(writeFile(file(), "ARI\r\n"));
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    for (int round = 0; round < 3; ++round) {
        QVERIFY(f.append("BAL").ok());
        d.fileLine("BAL");
        QVERIFY(f.TEVRAN_KAYDET(d).ok());
    }
    QCOMPARE(readFile(file()), QByteArray("ARI\r\nBAL\r\nBAL\r\nBAL\r\n"));
}

namespace {

struct stat statusOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        qFatal("cannot stat %s", qPrintable(path));
    return st;
}

bool later(const timespec &a, const timespec &b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Waits until the file system's clock has moved past the file's change time, so that the next
// change of the file shows in it: the clock it stamps files with may move in steps of a few
// milliseconds.
bool waitForClockPast(const QString &path)
{
    const timespec changed = statusOf(path).st_ctim;
    const QString probe = path + u".saat"_s;
    for (int i = 0; i < 3000; ++i) { // a few seconds at most, for a clock of whole seconds
        if (!writeFile(probe, "x"))
            return false;
        const bool moved = later(statusOf(probe).st_ctim, changed);
        QFile::remove(probe);
        if (moved)
            return true;
        ::usleep(1000);
    }
    return false;
}

// Puts a file's modification time back to what a status showed.
bool putBackModificationTime(const QString &path, const struct stat &old)
{
    const timespec times[2] = {old.st_atim, old.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

void DictionaryFileTest::changedOnDisk_data()
{
    QTest::addColumn<QString>("how");
    // The change time made to say nothing (the fault shim shows the modification time in its
    // place), so that only the size tells.
    QTest::addColumn<bool>("frozenChangeTime");
    QTest::addRow("replaced by rename") << u"replace"_s << false;
    QTest::addRow("appended by another program") << u"append"_s << false;
    QTest::addRow("appended, modification time put back, only the size differs")
        << u"append, old time"_s << true;
    QTest::addRow("edited in place, same size") << u"edit"_s << false;
    QTest::addRow("edited in place, same size, modification time put back")
        << u"edit, old time"_s << false;
    QTest::addRow("deleted") << u"delete"_s << false;
}

void DictionaryFileTest::changedOnDisk()
{
    QFETCH(QString, how);
    QFETCH(bool, frozenChangeTime);
    if (frozenChangeTime) {
        if (!faults::faultShimLoaded())
            SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
        QCOMPARE(::setenv("TEVRAN_FREEZE_CTIME", "1", 1), 0);
    }
    const auto thaw = qScopeGuard([] { ::unsetenv("TEVRAN_FREEZE_CTIME"); });
    QVERIFY(writeFile(file(), "ARI\r\nBAL\r\n"));
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    d.append(3, "CAM");

    if (how == u"replace") {
        QVERIFY(writeFile(m_dir->filePath(u"other"_s), "ZEBRA\r\n"));
        QCOMPARE(::rename(QFile::encodeName(m_dir->filePath(u"other"_s)).constData(),
                          QFile::encodeName(file()).constData()),
                 0);
    } else if (how.startsWith(u"append")) {
        const struct stat old = statusOf(file());
        QFile other(file());
        QVERIFY(other.open(QIODevice::Append));
        QCOMPARE(other.write("ZEBRA\r\n"), 7);
        other.close();
        if (how == u"append, old time")
            QVERIFY(putBackModificationTime(file(), old));
    } else if (how == u"edit, old time") {
        // Same size, same modification time: only the change time tells.
        const struct stat old = statusOf(file());
        QVERIFY(waitForClockPast(file()));
        QFile other(file());
        QVERIFY(other.open(QIODevice::ReadWrite));
        QCOMPARE(other.write("Z"), 1);
        other.close();
        QVERIFY(putBackModificationTime(file(), old));
        QCOMPARE(statusOf(file()).st_size, old.st_size);
    } else if (how == u"edit") {
        QFile other(file());
        QVERIFY(other.open(QIODevice::ReadWrite));
        QVERIFY(other.seek(0));
        QCOMPARE(other.write("Z"), 1);
        other.close();
        // The clock may not have moved since the read; make the change visible the way a
        // later edit would be.
        struct timeval later[2] = {{2000000000, 0}, {2000000000, 0}};
        QCOMPARE(::utimes(QFile::encodeName(file()).constData(), later), 0);
    } else {
        QVERIFY(QFile::remove(file()));
    }
    const QByteArray theirs = QFile::exists(file()) ? readFile(file()) : QByteArray("<none>");

    QCOMPARE(f.TEVRAN_KAYDET(d).error, StoreError::ChangedOnDisk);
    QCOMPARE(f.append("CAM").error, StoreError::ChangedOnDisk);
    QCOMPARE(QFile::exists(file()) ? readFile(file()) : QByteArray("<none>"), theirs);
    QCOMPARE(entries(m_dir->path()), how == u"delete"
                                         ? QStringList{u"TEVRAN.TXT.kilit"_s}
                                         : QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));

    // Once the file is read again, writing works.
    Dictionary fresh;
    DictionaryFile g(file());
    if (how != u"delete")
        QVERIFY(g.readAll(fresh).status.ok());
    QVERIFY(g.append("CAM").ok());
}

void DictionaryFileTest::othersWriteDuringOwnWrite_data()
{
    QTest::addColumn<bool>("rewrite"); // TEVRAN's own write: a rewrite, or else an append
    QTest::addColumn<DictionaryFile::Step>("step");
    QTest::addColumn<QString>("other"); // what the other program does at that step
    // What TEVRAN's own write returns: an append whose file was renamed away is taken back.
    QTest::addColumn<StoreError>("outcome");
    using S = DictionaryFile::Step;
    using E = StoreError;
    // An edit in place of the same size, its modification time put back: within one tick of
    // the clock the file's status shows nothing of it, only its bytes do.
    // Checked at once, the bytes are read in the last moment before the exchange; a while
    // later (the clock moved on), while the new version is written.
    for (const QString &other :
         {u"append"_s, u"rename in"_s, u"same size"_s, u"same size, checked later"_s}) {
        QTest::addRow("rewrite, %s after the exchange", qPrintable(other))
            << true << S::Exchanged << other << E::None;
        QTest::addRow("rewrite, %s after the folder sync", qPrintable(other))
            << true << S::FolderSynced << other << E::None;
        QTest::addRow("append, %s after the line is synced", qPrintable(other))
            << false << S::Appended << other
            << (other == u"rename in" ? E::ChangedOnDisk : E::None);
    }
}

// Whatever another program writes while TEVRAN's own write ends is in the file but not in
// memory: the next write must take it for another program's change, never for its own, or it
// writes memory over the other program's line.
void DictionaryFileTest::othersWriteDuringOwnWrite()
{
    QFETCH(bool, rewrite);
    QFETCH(DictionaryFile::Step, step);
    QFETCH(QString, other);
    QFETCH(StoreError, outcome);
    QVERIFY(writeFile(file(), "ARI\r\nBAL\r\n"));
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    bool acted = false;
    f.setStepHook([&](DictionaryFile::Step s) {
        if (s != step || acted)
            return;
        acted = true;
        if (other == u"append") {
            QFile o(file());
            QVERIFY(o.open(QIODevice::Append));
            QCOMPARE(o.write("ZEBRA\r\n"), 7);
        } else if (other.startsWith(u"same size")) {
            const struct stat old = statusOf(file());
            QFile o(file());
            QVERIFY(o.open(QIODevice::ReadWrite));
            QCOMPARE(o.write("ZEBRA"), 5); // over the first line and its end
            o.close();
            QVERIFY(putBackModificationTime(file(), old));
        } else {
            const QByteArray now = readFile(file());
            QVERIFY(writeFile(m_dir->filePath(u"other"_s), now + "ZEBRA\r\n"));
            QCOMPARE(::rename(QFile::encodeName(m_dir->filePath(u"other"_s)).constData(),
                              QFile::encodeName(file()).constData()),
                     0);
        }
    });
    d.append(3, "CAM");
    QCOMPARE(rewrite ? f.TEVRAN_KAYDET(d).error : f.append("CAM").error, outcome);
    QVERIFY(acted);
    QVERIFY(readFile(file()).contains("ZEBRA"));

    // The next writes, made from memory that lacks ZEBRA, are refused and leave it in place.
    const QByteArray theirs = readFile(file());
    d.append(4, "DAL");
    if (other == u"same size, checked later")
        QTest::qSleep(60);
    QCOMPARE(f.TEVRAN_KAYDET(d).error, StoreError::ChangedOnDisk);
    if (other.startsWith(u"same size")) {
        // An append cannot harm the edit (its line goes after it), and the rewrite after it
        // still finds the edit. A rewrite that found the edit only once it had exchanged the
        // files put theirs back by another exchange, which the file's change time shows: the
        // append then finds the file changed, and leaves it as it is.
        const StoreError appended = f.append("DAL").error;
        QVERIFY(appended == StoreError::None || appended == StoreError::ChangedOnDisk);
        QCOMPARE(readFile(file()), appended == StoreError::None ? theirs + "DAL\r\n" : theirs);
        QCOMPARE(f.TEVRAN_KAYDET(d).error, StoreError::ChangedOnDisk);
        QVERIFY(readFile(file()).startsWith("ZEBRA"));
        return;
    }
    QCOMPARE(f.append("DAL").error, StoreError::ChangedOnDisk);
    QCOMPARE(readFile(file()), theirs);
}

void DictionaryFileTest::slowInPlaceWriterWaitedOut_data()
{
    // How the other program's pieces end: anywhere, or only where a line ends (then only the
    // file being shorter than before shows it half-written); and whether it ever stops.
    QTest::addColumn<bool>("atLineEnds");
    QTest::addColumn<bool>("endless");
    QTest::addRow("pieces cut anywhere") << false << false;
    QTest::addRow("pieces cut at line ends") << true << false;
    QTest::addRow("a writer that never stops") << false << true;
}

// Another program empties the file and writes it anew in small pieces, a few milliseconds
// apart, while TEVRAN reads it: the read waits until the file has stayed as it is, and files
// the other program's whole text, never the part written so far.
void DictionaryFileTest::slowInPlaceWriterWaitedOut()
{
    QFETCH(bool, atLineEnds);
    QFETCH(bool, endless);
    QByteArray old, theirs;
    for (int i = 0; i < 400; ++i) {
        old += "KALEM" + QByteArray::number(i) + "\tyaz\xFD arac\xFD\t\r\n";
        theirs += "KALEM" + QByteArray::number(i) + "\tyaz\xFD arac\xFD, de\xF0i\xFEti\t\r\n";
    }
    QVERIFY(writeFile(file(), old));
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());

    std::atomic<bool> started{false}, stop{false};
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(file()).constData(), O_WRONLY | O_TRUNC);
        if (fd < 0)
            return;
        do {
            for (qsizetype at = 0; at < theirs.size() && !stop;) {
                qsizetype piece = std::min<qsizetype>(700, theirs.size() - at);
                if (atLineEnds)
                    piece = theirs.indexOf('\n', at + piece - 1) + 1 - at;
                if (::pwrite(fd, theirs.constData() + at, size_t(piece), at) != piece)
                    break;
                at += piece;
                started = true;
                ::usleep(4000);
            }
        } while (endless && !stop);
        ::close(fd);
    });
    const auto join = qScopeGuard([&] {
        stop = true;
        writer.join();
    });
    while (!started)
        ::usleep(200);
    Dictionary now;
    const DictionaryFile::ReadReport report = f.readAll(now);
    if (endless) {
        QCOMPARE(report.status.error, StoreError::BeingWritten);
        // Only whole lines, each one of the other program's.
        for (const QByteArray &line : rewritten(now).split('\n'))
            QVERIFY2(line.isEmpty() || ("\n" + theirs).contains("\n" + line + "\n"),
                     line.constData());
        return;
    }
    QVERIFY(report.status.ok());
    QCOMPARE(report.linesRead, 400);
    QCOMPARE(rewritten(now), theirs);
}

void DictionaryFileTest::lateWriterCarriedOver_data()
{
    QTest::addColumn<DictionaryFile::Step>("step");
    QTest::addRow("writes after the exchange") << DictionaryFile::Step::Exchanged;
    QTest::addRow("writes after the folder sync") << DictionaryFile::Step::FolderSynced;
    // No step: the line comes once the rewrite is over, before the next write.
    QTest::addRow("writes after the rewrite") << DictionaryFile::Step::Appended;
}

// A program that opened the file before a rewrite's exchange and appends after it writes into
// the old version: its line reaches the new file all the same, and memory, which lacks it, is
// known to be behind.
void DictionaryFileTest::lateWriterCarriedOver()
{
    QFETCH(DictionaryFile::Step, step);
    QVERIFY(writeFile(file(), "ARI\r\nBAL\r\n"));
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    QFile other(file());
    f.setStepHook([&](DictionaryFile::Step s) {
        if (s == DictionaryFile::Step::IdentityChecked)
            QVERIFY(other.open(QIODevice::Append | QIODevice::Unbuffered));
        else if (s == step)
            QCOMPARE(other.write("ZEBRA\r\n"), 7);
    });
    d.append(3, "CAM");
    QVERIFY(f.TEVRAN_KAYDET(d).ok());
    if (step == DictionaryFile::Step::Appended) {
        QCOMPARE(readFile(file()), QByteArray("ARI\r\nBAL\r\nCAM\r\n"));
        QCOMPARE(other.write("ZEBRA\r\n"), 7);
        QVERIFY(f.changedOnDisk());
    }
    QCOMPARE(readFile(file()), QByteArray("ARI\r\nBAL\r\nCAM\r\nZEBRA\r\n"));
    QVERIFY(f.stale());
    QCOMPARE(f.TEVRAN_KAYDET(d).error, StoreError::ChangedOnDisk);
    QCOMPARE(entries(m_dir->path()), QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
}

// Where the file system has no unnamed files, the new version has a name from the start: it
// is made readable by its user alone, and only then given the old file's rights, so that another
// user never reads a private dictionary through it.
void DictionaryFileTest::newVersionPrivateWithoutUnnamedFiles()
{
    if (!faults::faultShimLoaded())
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    const QString log = m_dir->filePath(u"made.log"_s);
    QCOMPARE(::setenv("TEVRAN_FAIL_CALL", "tmpfile:EOPNOTSUPP", 1), 0);
    QCOMPARE(::setenv("TEVRAN_CREATE_LOG", QFile::encodeName(log).constData(), 1), 0);
    const auto unset = qScopeGuard([] {
        ::unsetenv("TEVRAN_FAIL_CALL");
        ::unsetenv("TEVRAN_CREATE_LOG");
    });
    QVERIFY(writeFile(file(), "ARI\r\n"));
    QCOMPARE(::chmod(QFile::encodeName(file()).constData(), 0600), 0);
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    int seen = -1;
    f.setStepHook([&](DictionaryFile::Step s) {
        if (s != DictionaryFile::Step::IdentityChecked)
            return;
        for (const QString &name : entries(m_dir->path()))
            if (name.startsWith(u"TEVRAN.TXT.yeni-"))
                seen = int(
                    QFileInfo(m_dir->filePath(name)).permissions() &
                    (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
    });
    d.append(2, "BAL");
    QVERIFY(f.TEVRAN_KAYDET(d).ok());
    QCOMPARE(seen, 0); // named, and nobody else's to read
    QFile made(log);
    QVERIFY(made.open(QIODevice::ReadOnly));
    const QByteArray lines = made.readAll();
    QVERIFY2(lines.contains("600 ") && lines.contains(".yeni-"), lines.constData());
    for (const QByteArray &line : lines.split('\n'))
        if (line.contains(".yeni-"))
            QVERIFY2(line.startsWith("600 "), line.constData());
    QCOMPARE(readFile(file()), QByteArray("ARI\r\nBAL\r\n"));
    QCOMPARE(QFileInfo(file()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
}

void DictionaryFileTest::notRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("directory") << u"directory"_s;
    QTest::addRow("FIFO") << u"fifo"_s;
    QTest::addRow("socket") << u"socket"_s;
    QTest::addRow("link to a device") << u"device"_s;
    QTest::addRow("link to a FIFO") << u"link to fifo"_s;
}

// Nothing but a regular file is read or written, and nothing waits on it: a FIFO with no
// writer blocks an ordinary open, so a hang here is the fault (the alarm ends it).
void DictionaryFileTest::notRegularFile()
{
    QFETCH(QString, kind);
    const QByteArray p = QFile::encodeName(file());
    const QByteArray fifo = QFile::encodeName(m_dir->filePath(u"boru"_s));
    int sock = -1;
    if (kind == u"directory") {
        QCOMPARE(::mkdir(p.constData(), 0755), 0);
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(p.constData(), 0644), 0);
    } else if (kind == u"socket") {
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(p.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
        QCOMPARE(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (kind == u"device") {
        QCOMPARE(::symlink("/dev/null", p.constData()), 0);
    } else {
        QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
        QCOMPARE(::symlink("boru", p.constData()), 0);
    }
    struct stat before;
    QCOMPARE(::stat(p.constData(), &before), 0);

    ::alarm(20);
    Dictionary d;
    DictionaryFile f(file());
    QCOMPARE(f.ensureExists().error, StoreError::NotRegularFile);
    const auto report = f.readAll(d);
    QCOMPARE(report.status.error, StoreError::NotRegularFile);
    QCOMPARE(report.linesRead, 0);
    QCOMPARE(f.append("ARI").error, StoreError::NotRegularFile);
    d.fileLine("ARI");
    QCOMPARE(f.TEVRAN_KAYDET(d).error, StoreError::NotRegularFile);
    ::alarm(0);

    struct stat after;
    QCOMPARE(::stat(p.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    QVERIFY(!entries(m_dir->path()).join(u' ').contains(u"TEVRAN.TXT."_s));
    // Nor is a lock file made beside what a link leads to (a device's folder, say).
    const QString target = QFileInfo(file()).symLinkTarget();
    if (!target.isEmpty())
        QVERIFY2(!QFileInfo::exists(target + u".kilit"_s), qPrintable(target));
    if (sock >= 0)
        ::close(sock);
}

// Root rewriting a user's file (an administrator's script, a program started with sudo) must
// not make the file root's.
void DictionaryFileTest::ownerKeptForRoot()
{
    if (!faults::canGiveAway(m_dir->path()))
        SKIP_UNPREPARED(QStringLiteral("no file can be given to another user here (not root, or "
                                       "a user namespace that maps no other user)"));
    QVERIFY(writeFile(file(), "ARI\r\n"));
    const QByteArray p = QFile::encodeName(file());
    QCOMPARE(::chown(p.constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(p.constData(), 0640), 0);
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    d.append(2, "BAL");
    QVERIFY(f.TEVRAN_KAYDET(d).ok());
    struct stat st;
    QCOMPARE(::stat(p.constData(), &st), 0);
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QCOMPARE(readFile(file()), QByteArray("ARI\r\nBAL\r\n"));
    // The file is still the user's to write to after the rewrite.
    QVERIFY(f.append("CAM").ok());
}

void DictionaryFileTest::groupKeptForAnotherWriter_data()
{
    // Uids and gids: 65534 is nobody (of group 65534), 65533 another user, 4242 and 4243 groups
    // nobody is not in. The writer's first group is the one it runs as.
    QTest::addColumn<int>("folderGroup"); // a setgid folder's group, or -1 for a plain folder
    QTest::addColumn<int>("fileGroup");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("writer");
    QTest::addColumn<QList<int>>("writerGroups");
    QTest::addColumn<StoreError>("expected");
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("dropped"); // the store tells that the group's bits were dropped
    QTest::addRow("setgid folder, owner's own group")
        << 4243 << 4242 << 0640 << 65534 << QList<int>{4242, 4243} << StoreError::None << 65534
        << 4242 << 0640 << false;
    QTest::addRow("setgid folder, a group the owner is no longer in")
        << 4243 << 4242 << 0640 << 65534 << QList<int>{65534} << StoreError::None << 65534 << 4243
        << 0600 << true;
    QTest::addRow("a group the owner is no longer in, no group bits to drop")
        << 4243 << 4242 << 0600 << 65534 << QList<int>{65534} << StoreError::None << 65534 << 4243
        << 0600 << false;
    QTest::addRow("group member, the owner in the group")
        << -1 << 65534 << 0660 << 65533 << QList<int>{65533, 65534} << StoreError::None << 65533
        << 65534 << 0660 << false;
    QTest::addRow("group member, the owner outside the group")
        << -1 << 4242 << 0660 << 65533 << QList<int>{65533, 4242} << StoreError::OwnerLockedOut
        << 65534 << 4242 << 0660 << false;
}

// Nobody's file rewritten by a process that is not root: the new version never lets a group read
// what the old file's group could not, and never leaves the owner with less than they had.
void DictionaryFileTest::groupKeptForAnotherWriter()
{
    QFETCH(int, folderGroup);
    QFETCH(int, fileGroup);
    QFETCH(int, fileMode);
    QFETCH(int, writer);
    QFETCH(QList<int>, writerGroups);
    QFETCH(StoreError, expected);
    QFETCH(int, owner);
    QFETCH(int, group);
    QFETCH(int, mode);
    QFETCH(bool, dropped);
    if (!faults::canGiveAway(m_dir->path()))
        SKIP_UNPREPARED(QStringLiteral("no file can be given to another user here (not root, or "
                                       "a user namespace that maps no other user)"));
    const QByteArray folder = QFile::encodeName(m_dir->path());
    const QByteArray p = QFile::encodeName(file());
    QVERIFY(writeFile(file(), "ARI\r\n"));
    if (::chown(p.constData(), 65534, gid_t(fileGroup)) != 0 ||
        (folderGroup >= 0 && ::chown(folder.constData(), 0, gid_t(folderGroup)) != 0))
        SKIP_UNPREPARED(QStringLiteral("the test's groups cannot be given here"));
    QCOMPARE(::chmod(p.constData(), mode_t(fileMode)), 0);
    QCOMPARE(::chmod(folder.constData(), folderGroup >= 0 ? 02777 : 0777), 0);

    // Beside the store's error in the child's exit code.
    constexpr int GroupDroppedTold = 64;
    const int rc = faults::inChild([&]() -> int {
        std::vector<gid_t> groups(writerGroups.begin(), writerGroups.end());
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(groups.front()) != 0 ||
            ::setuid(uid_t(writer)) != 0)
            return 100;
        Dictionary d;
        DictionaryFile f(file());
        if (!f.readAll(d).status.ok())
            return 101;
        d.append(2, "BAL");
        const int error = int(f.TEVRAN_KAYDET(d).error);
        // Told once: asking again tells nothing more.
        const bool told = f.takeGroupDropped() && !f.takeGroupDropped();
        return error + (told ? GroupDroppedTold : 0);
    });
    QCOMPARE(rc & GroupDroppedTold, dropped ? GroupDroppedTold : 0);
    QCOMPARE(StoreError(rc & ~GroupDroppedTold), expected);
    struct stat st;
    QCOMPARE(::stat(p.constData(), &st), 0);
    QCOMPARE(int(st.st_uid), owner);
    QCOMPARE(int(st.st_gid), group);
    QCOMPARE(int(st.st_mode & 07777), mode);
    QCOMPARE(readFile(file()),
             expected == StoreError::None ? QByteArray("ARI\r\nBAL\r\n") : QByteArray("ARI\r\n"));
}

void DictionaryFileTest::leftoversOfOthersKept_data()
{
    QTest::addColumn<bool>("plantedLink"); // TEVRAN.TXT another user's link to root's sub/real.txt
    QTest::addColumn<int>("leftoverOwner");
    QTest::addRow("another user's file of the leftovers' shape") << false << 65534;
    QTest::addRow("root's own leftover beyond a planted link") << true << 0;
}

// Root's start removes only what it left itself, and only beside a file it would write: a
// name of the leftovers' shape that another user made, or one a planted link leads to, stays.
void DictionaryFileTest::leftoversOfOthersKept()
{
    QFETCH(bool, plantedLink);
    QFETCH(int, leftoverOwner);
    if (!faults::canGiveAway(m_dir->path()))
        SKIP_UNPREPARED(QStringLiteral("no file can be given to another user here (not root, or "
                                       "a user namespace that maps no other user)"));
    QString real = file();
    if (plantedLink) {
        QVERIFY(QDir(m_dir->path()).mkdir(u"sub"_s));
        real = m_dir->filePath(u"sub/real.txt"_s);
        QCOMPARE(::symlink("sub/real.txt", QFile::encodeName(file()).constData()), 0);
        QCOMPARE(::lchown(QFile::encodeName(file()).constData(), 65534, 65534), 0);
    }
    QVERIFY(writeFile(real, "ARI\r\n"));
    const QString leftover = real + u".yeni-k4m2x9q1"_s;
    QVERIFY(writeFile(leftover, "ARI\r\n"));
    QCOMPARE(::chown(QFile::encodeName(leftover).constData(), uid_t(leftoverOwner),
                     gid_t(leftoverOwner)),
             0);
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    QVERIFY(QFileInfo::exists(leftover));
}

void DictionaryFileTest::linkOfAnotherUser_data()
{
    // Owners, as uids: 0 is root, who runs the test, 65534 another user.
    QTest::addColumn<int>("linkOwner");
    QTest::addColumn<int>("fileOwner");
    QTest::addColumn<bool>("written");
    QTest::addRow("another user's link to root's file") << 65534 << 0 << false;
    QTest::addRow("another user's link to that user's file") << 65534 << 65534 << true;
    QTest::addRow("own link to another user's file") << 0 << 65534 << true;
}

// A user who may write the folder plants TEVRAN.TXT as a link to a file of root's elsewhere:
// root's TEVRAN reads it, but never writes through the link.
void DictionaryFileTest::linkOfAnotherUser()
{
    QFETCH(int, linkOwner);
    QFETCH(int, fileOwner);
    QFETCH(bool, written);
    if (!faults::canGiveAway(m_dir->path()))
        SKIP_UNPREPARED(QStringLiteral("no link can be given to another user here (not root, or "
                                       "a user namespace that maps no other user)"));
    const QString elsewhere = m_dir->filePath(u"elsewhere.txt"_s);
    QVERIFY(writeFile(elsewhere, "ARI\nBAL\n"));
    QCOMPARE(::chown(QFile::encodeName(elsewhere).constData(), uid_t(fileOwner), gid_t(fileOwner)),
             0);
    const QByteArray link = QFile::encodeName(file());
    QCOMPARE(::symlink("elsewhere.txt", link.constData()), 0);
    QCOMPARE(::lchown(link.constData(), uid_t(linkOwner), gid_t(linkOwner)), 0);

    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    d.append(3, "CAM");
    const StoreError expected = written ? StoreError::None : StoreError::ForeignLink;
    QCOMPARE(f.append("CAM").error, expected);
    QCOMPARE(f.TEVRAN_KAYDET(d).error, expected);
    QCOMPARE(readFile(elsewhere),
             written ? QByteArray("ARI\r\nBAL\r\nCAM\r\n") : QByteArray("ARI\nBAL\n"));
    QVERIFY(QFileInfo(file()).isSymLink());
}

void DictionaryFileTest::linksOnTheWay_data()
{
    // The dictionary's path, the links made before ("name>target:owner", the owner being the
    // user running the test or another one, nobody; {dir} is the test's folder), and the file
    // they lead to, of the user running the test.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("real");
    QTest::addColumn<bool>("written");
    QTest::addRow("two links, the last another user's")
        << u"TEVRAN.TXT"_s << QStringList{u"TEVRAN.TXT>a1:me"_s, u"a1>real.txt:other"_s}
        << u"real.txt"_s << false;
    QTest::addRow("three links, the last another user's")
        << u"TEVRAN.TXT"_s
        << QStringList{u"TEVRAN.TXT>a1:me"_s, u"a1>a2:me"_s, u"a2>real.txt:other"_s}
        << u"real.txt"_s << false;
    QTest::addRow("three links of the user's own")
        << u"TEVRAN.TXT"_s << QStringList{u"TEVRAN.TXT>a1:me"_s, u"a1>a2:me"_s, u"a2>real.txt:me"_s}
        << u"real.txt"_s << true;
    QTest::addRow("another user's folder link on the way")
        << u"d/TEVRAN.TXT"_s << QStringList{u"d>sub:other"_s} << u"sub/TEVRAN.TXT"_s << false;
    QTest::addRow("another user's folder link, to an absolute path")
        << u"d/TEVRAN.TXT"_s << QStringList{u"d>{dir}/sub:other"_s} << u"sub/TEVRAN.TXT"_s << false;
    QTest::addRow("own folder link, then another user's")
        << u"d/TEVRAN.TXT"_s << QStringList{u"d>e:me"_s, u"e>sub:other"_s} << u"sub/TEVRAN.TXT"_s
        << false;
    QTest::addRow("own folder link on the way")
        << u"d/TEVRAN.TXT"_s << QStringList{u"d>sub:me"_s} << u"sub/TEVRAN.TXT"_s << true;
}

// Every link on the way to the file is judged, a folder's as much as the file's own, however
// deep the chain: nothing another user's link leads to is written, and the user's own links
// lead a write on.
void DictionaryFileTest::linksOnTheWay()
{
    QFETCH(QString, path);
    QFETCH(QStringList, links);
    QFETCH(QString, real);
    QFETCH(bool, written);
    if (!links.filter(u":other"_s).isEmpty() && !faults::canGiveAway(m_dir->path()))
        SKIP_UNPREPARED(QStringLiteral("no link can be given to another user here (not root, or "
                                       "a user namespace that maps no other user)"));
    QVERIFY(QDir(m_dir->path()).mkdir(u"sub"_s));
    QVERIFY(writeFile(m_dir->filePath(real), "ARI\r\n"));
    for (const QString &link : links) {
        const QStringList parts = link.split(u'>');
        const QStringList to = parts[1].split(u':');
        const QByteArray name = QFile::encodeName(m_dir->filePath(parts[0]));
        QCOMPARE(
            ::symlink(
                QFile::encodeName(QString(to[0]).replace(u"{dir}"_s, m_dir->path())).constData(),
                name.constData()),
            0);
        if (to[1] == u"other")
            QCOMPARE(::lchown(name.constData(), 65534, 65534), 0);
    }

    Dictionary d;
    DictionaryFile f(m_dir->filePath(path));
    QVERIFY(f.readAll(d).status.ok());
    QCOMPARE(d.TOPLAM(), 1);
    d.append(2, "BAL");
    const StoreError expected = written ? StoreError::None : StoreError::ForeignLink;
    QCOMPARE(f.TEVRAN_KAYDET(d).error, expected);
    QCOMPARE(f.append("CAM").error, expected);
    QCOMPARE(readFile(m_dir->filePath(real)),
             written ? QByteArray("ARI\r\nBAL\r\nCAM\r\n") : QByteArray("ARI\r\n"));
    for (const QString &link : links)
        QVERIFY(QFileInfo(m_dir->filePath(link.section(u'>', 0, 0))).isSymLink());
    // Nothing is made beside the file, nor in its place once it is gone.
    const QString beside = QFileInfo(m_dir->filePath(real)).path();
    QCOMPARE(entries(beside).filter(QRegularExpression(u"\\.(yeni|eski)-"_s)), QStringList());
    QVERIFY(QFile::remove(m_dir->filePath(real)));
    QCOMPARE(DictionaryFile(m_dir->filePath(path)).ensureExists().error, expected);
    QCOMPARE(QFileInfo::exists(m_dir->filePath(real)), written);
}

// Another user swaps the link TEVRAN.TXT, tens of microseconds apart, between a file of their
// own and one of root's while root adds and saves: whatever the moment, nothing reaches root's
// file, as the file written is the one judged.
void DictionaryFileTest::linkSwappedDuringWrites()
{
    if (!faults::canGiveAway(m_dir->path()))
        SKIP_UNPREPARED(QStringLiteral("no link can be given to another user here (not root, or "
                                       "a user namespace that maps no other user)"));
    const QString theirs = m_dir->filePath(u"theirs.txt"_s);
    const QString roots = m_dir->filePath(u"roots.txt"_s);
    QVERIFY(writeFile(theirs, "ARI\r\n"));
    QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    QVERIFY(writeFile(roots, "KÖK\r\n"));
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(roots).constData(), &before), 0);

    const QByteArray link = QFile::encodeName(file());
    const QByteArray spare = QFile::encodeName(m_dir->filePath(u"spare"_s));
    const auto plant = [&](const char *target) {
        return ::symlink(target, spare.constData()) == 0 &&
               ::lchown(spare.constData(), 65534, 65534) == 0 &&
               ::rename(spare.constData(), link.constData()) == 0;
    };
    QVERIFY(plant("theirs.txt"));
    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::atomic<bool> swapFailed = false;
    std::thread swapper([&] {
        const struct timespec pause = {0, 50 * 1000};
        while (!stop) {
            if (!plant(swaps % 2 == 0 ? "roots.txt" : "theirs.txt")) {
                swapFailed = true;
                return;
            }
            ++swaps;
            ::nanosleep(&pause, nullptr);
        }
    });
    const auto join = qScopeGuard([&] {
        stop = true;
        swapper.join();
    });

    Dictionary d;
    std::unique_ptr<DictionaryFile> f;
    int tries = 0, written = 0;
    QElapsedTimer clock;
    clock.start();
    while ((swaps < 3000 || tries < 400) && clock.elapsed() < 5000 && !swapFailed) {
        // After a refusal the file is read anew, as by a program started again, so that the
        // identity remembered is often root's file: the one a late swap would lead a write to.
        if (!f) {
            f = std::make_unique<DictionaryFile>(file());
            d.clear();
            (void)f->readAll(d);
        }
        ++tries;
        const QByteArray word = "CAM" + QByteArray::number(tries);
        d.append(3, word);
        const StoreStatus s = tries % 4 == 0 ? f->TEVRAN_KAYDET(d) : f->append(word);
        if (s.ok())
            ++written;
        else
            f.reset();
    }
    stop = true;
    QVERIFY(!swapFailed);
    QVERIFY2(swaps >= 3000, qPrintable(QString::number(swaps)));
    QVERIFY(written > 0);
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(roots).constData(), &after), 0);
    QCOMPARE(readFile(roots), QByteArray("KÖK\r\n"));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, uid_t(0));
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    QCOMPARE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

void DictionaryFileTest::lineTooLong_data()
{
    // A sparse file: after ARI, a hole (read as NUL bytes, no disk used) of the given length,
    // then the rest. Each is just over what a line, or a line's word, can hold.
    QTest::addColumn<qint64>("hole");
    QTest::addColumn<QByteArray>("rest");
    QTest::addRow("line over 4 GiB") << (qint64(1) << 32) << QByteArray("\r\nZEBRA\r\n");
    QTest::addRow("word over 2 GiB, line under 4 GiB")
        << (qint64(1) << 31) << QByteArray("\tkısa\r\nZEBRA\r\n");
}

// The line cannot be held, so the file is one that cannot be read whole: the lines before it
// are read and reported as such, and the file is never read into memory (it would take
// gigabytes).
void DictionaryFileTest::lineTooLong()
{
    QFETCH(qint64, hole);
    QFETCH(QByteArray, rest);
    QVERIFY(writeFile(file(), "ARI\r\nB"));
    QFile big(file());
    QVERIFY(big.open(QIODevice::ReadWrite));
    QVERIFY(big.resize(6 + hole));
    QVERIFY(big.seek(6 + hole));
    QCOMPARE(big.write(rest), rest.size());
    big.close();
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(file()).constData(), &st), 0);
    if (qint64(st.st_blocks) * 512 > qint64(1) << 24)
        SKIP_UNPREPARED(
            QStringLiteral("this file system has no holes; the test would write gigabytes"));

    Dictionary d;
    DictionaryFile f(file());
    const auto report = f.readAll(d);
    QCOMPARE(report.status.error, StoreError::LineTooLong);
    QCOMPARE(report.linesRead, 1);
    QCOMPARE(d.TOPLAM(), 1);
    QCOMPARE(d.lineBytes(d.entryAt(1, 1)), QByteArrayView("ARI"));
    QCOMPARE(QFileInfo(file()).size(), 6 + hole + rest.size());
}

int main(int argc, char **argv)
{
    faults::loadFaultShim(argv);
    DictionaryFileTest test;
    return faults::exitCode(QTest::qExec(&test, argc, argv));
}
#include "tst_dictionaryfile.moc"
