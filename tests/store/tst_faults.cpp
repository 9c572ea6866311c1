// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionary.h"
#include "dictionaryfile.h"
#include "entrystore.h"
#include "faultsupport.h"
#include "sidebyside.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;
using faults::entries;
using faults::readFile;
using faults::writeFile;

namespace {

// The old file: a few KB of entries, one line left without its end.
QByteArray oldContent()
{
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "KALEM" + QByteArray::number(i) + "\tyazı aracı\t\r\n";
    return bytes + "ZEBRA";
}

QByteArray grownLine(int i)
{
    return "ARMUT" + QByteArray::number(i) + "\t" + QByteArray(200, 'x') + "\t";
}

// A dictionary much larger than the old file.
void grow(Dictionary &d, int lines)
{
    for (int i = 0; i < lines; ++i)
        d.append(1, grownLine(i));
}

// The old file grown by grow() and rewritten: the A lines, then the K lines, then the unended
// Z line given its end.
QByteArray grownContent(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += grownLine(i) + "\r\n";
    return bytes + oldContent() + "\r\n";
}

// Runs the low-memory helper; its output, one outcome per line.
QStringList underLowMemory(const QString &mode, const QString &file, qint64 extra)
{
    QProcess helper;
    helper.start(QStringLiteral(TEVRAN_LOWMEMORY), {mode, file, QString::number(extra)});
    if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit)
        return {u"crashed"_s};
    if (helper.exitCode() != 0)
        return {u"exit %1"_s.arg(helper.exitCode())};
    return QString::fromLatin1(helper.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A file of about 16 MB.
QByteArray largeContent()
{
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "KALEM" + QByteArray::number(i) + "\t" + QByteArray(60, 'y') + "\t\r\n";
    return bytes;
}

} // namespace

class FaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rewriteFault_data();
    void rewriteFault();
    void appendFault_data();
    void appendFault();
    void syncFault_data();
    void syncFault();
    void syncAndCutBackFail();
    void readFailsPartWay();
    void partLeftWhenCutBackFails();
    void readOnlyDisk();
    void folderRemovedUnderTheProgram();
    void unwritableFolder();
    void unreadableFile();
    void readOutOfMemory_data();
    void readOutOfMemory();
    void rewriteOutOfMemory();
    void threadsCannotStart_data();
    void threadsCannotStart();

private:
    QString file() const { return m_dir->filePath(u"TEVRAN.TXT"_s); }
    QString prepare(const QString &fault);
    int underFault(const QString &fault, const std::function<int()> &body);
    void restoreRights();
    std::unique_ptr<QTemporaryDir> m_dir;
};

void FaultsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
}

// Inside the child: sets up the fault's folder and the old file. Returns why it cannot.
QString FaultsTest::prepare(const QString &fault)
{
    if (fault == u"disk full" || fault == u"read-only disk") {
        const QString why = faults::mountSmallTmpfs(m_dir->path(), 256 * 1024);
        if (!why.isEmpty())
            return why;
    }
    if (!writeFile(file(), oldContent()))
        return u"cannot write the old file"_s;
    if (fault == u"read-only disk")
        return faults::remountReadOnly(m_dir->path());
    return {};
}

// Runs body in a child process once the folder is prepared for the fault; ChildUnprepared when
// this machine cannot make that fault.
int FaultsTest::underFault(const QString &fault, const std::function<int()> &body)
{
    return faults::inChild([&]() -> int {
        const QString why = prepare(fault);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return faults::ChildUnprepared;
        }
        return body();
    });
}

void FaultsTest::rewriteFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("error");
    QTest::addRow("file-size limit") << u"size limit"_s << int(StoreError::FileTooLarge);
    QTest::addRow("disk full") << u"disk full"_s << int(StoreError::DiskFull);
}

void FaultsTest::rewriteFault()
{
    QFETCH(QString, fault);
    QFETCH(int, error);
    const int rc = underFault(fault, [&]() -> int {
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        grow(d, 2000); // about 400 KB
        if (fault == u"size limit")
            CHILD_CHECK(faults::limitFileSize(100 * 1024));
        const StoreStatus s = f.TEVRAN_KAYDET(d);
        CHILD_CHECK(int(s.error) == error);
        CHILD_CHECK(readFile(file()) == oldContent());
        CHILD_CHECK(entries(m_dir->path()) ==
                    QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));

        // With room again the same rewrite goes through.
        if (fault == u"size limit")
            CHILD_CHECK(faults::limitFileSize(qint64(RLIM_INFINITY)));
        else
            d.clear(), d.fileLine("ARI");
        CHILD_CHECK(f.TEVRAN_KAYDET(d).ok());
        CHILD_CHECK(readFile(file()) ==
                    (fault == u"size limit" ? grownContent(2000) : QByteArray("ARI\r\n")));
        return 0;
    });
    if (rc == faults::ChildUnprepared)
        SKIP_UNPREPARED(u"this machine lets the test mount no small file system (see above)"_s);
    QCOMPARE(rc, 0);
}

void FaultsTest::appendFault_data()
{
    rewriteFault_data();
}

void FaultsTest::appendFault()
{
    QFETCH(QString, fault);
    QFETCH(int, error);
    const int rc = underFault(fault, [&]() -> int {
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        const qint64 oldSize = oldContent().size();
        const QString filler = m_dir->filePath(u"filler"_s);
        if (fault == u"size limit") {
            CHILD_CHECK(faults::limitFileSize(oldSize + 100));
        } else {
            // Leave a few KB free, so that the line below is cut off part-way.
            const qint64 free = faults::freeBytes(m_dir->path());
            CHILD_CHECK(free > 16 * 1024);
            writeFile(filler, QByteArray(free - 8 * 1024, 'f'));
        }
        const QByteArray line = "ZAMBAK\t" + QByteArray(64 * 1024, 'z') + "\t";
        const StoreStatus s = f.append(line);
        CHILD_CHECK(int(s.error) == error);
        CHILD_CHECK(readFile(file()) == oldContent());

        // After the failed append the next one, with room again, writes one whole line.
        if (fault == u"size limit")
            CHILD_CHECK(faults::limitFileSize(qint64(RLIM_INFINITY)));
        else
            CHILD_CHECK(QFile::remove(filler));
        CHILD_CHECK(f.append(line).ok());
        CHILD_CHECK(readFile(file()) == oldContent() + "\r\n" + line + "\r\n");
        return 0;
    });
    if (rc == faults::ChildUnprepared)
        SKIP_UNPREPARED(u"this machine lets the test mount no small file system (see above)"_s);
    QCOMPARE(rc, 0);
}

void FaultsTest::syncFault_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("failing");
    QTest::addRow("rewrite, the new file's sync fails") << u"rewrite"_s << u"file"_s;
    QTest::addRow("rewrite, the folder's sync fails") << u"rewrite"_s << u"folder"_s;
    QTest::addRow("append, the file's sync fails") << u"append"_s << u"file"_s;
}

void FaultsTest::syncFault()
{
    QFETCH(QString, operation);
    QFETCH(QString, failing);
    if (!faults::faultShimLoaded())
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    QVERIFY(writeFile(file(), oldContent()));
    const int rc = faults::inChild([&]() -> int {
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        d.fileLine("ARI\tb\xF6"
                   "cek\t");
        const QByteArray rewritten = "ARI\tb\xF6"
                                     "cek\t\r\n" +
                                     oldContent() + "\r\n";
        const QByteArray line = "ZAMBAK\t\xE7"
                                "i\xE7"
                                "ek\t";
        CHILD_CHECK(::setenv("TEVRAN_FAIL_SYNC", qPrintable(failing), 1) == 0);
        const StoreStatus s = operation == u"rewrite" ? f.TEVRAN_KAYDET(d) : f.append(line);
        CHILD_CHECK(::unsetenv("TEVRAN_FAIL_SYNC") == 0);

        // A write that may not have reached the disk is reported with its reason.
        CHILD_CHECK(!s.ok());
        CHILD_CHECK(s.sysError == EIO);
        if (failing == u"folder") {
            // The rename is done and cannot be taken back (the error may say so); what the
            // folder holds is whole.
            CHILD_CHECK(readFile(file()) == rewritten);
        } else {
            CHILD_CHECK(s.error == StoreError::IoError);
            CHILD_CHECK(readFile(file()) == oldContent());
        }
        CHILD_CHECK(entries(m_dir->path()) ==
                    QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));

        // Once syncing works again, the same operation goes through.
        if (operation == u"rewrite") {
            CHILD_CHECK(f.TEVRAN_KAYDET(d).ok());
            CHILD_CHECK(readFile(file()) == rewritten);
        } else {
            CHILD_CHECK(f.append(line).ok());
            CHILD_CHECK(readFile(file()) == oldContent() + "\r\n" + line + "\r\n");
        }
        return 0;
    });
    QCOMPARE(rc, 0);
}

// A large file is read in pieces side by side; a read that fails part-way, with good bytes after
// the bad ones, keeps only whole lines of the file's own from before the failure, however the
// pieces fell, and says the read failed.
void FaultsTest::readFailsPartWay()
{
    if (!faults::faultShimLoaded())
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    constexpr int Lines = 300000; // 6 MB, read in pieces
    QByteArray content;
    for (int i = 0; i < Lines; ++i)
        content += "KELIME" + QByteArray::number(1000000 + i) + "\tanlam\r\n";
    const qsizetype lineLength = content.size() / Lines;
    QVERIFY(writeFile(file(), content));
    const qsizetype failFrom = content.size() * 2 / 3 + 5; // inside a line
    const int rc = faults::inChild([&]() -> int {
        CHILD_CHECK(::setenv("TEVRAN_FAIL_READ_AT", QByteArray::number(failFrom).constData(), 1) ==
                    0);
        Dictionary d;
        DictionaryFile f(file());
        const DictionaryFile::ReadReport report = f.readAll(d);
        CHILD_CHECK(::unsetenv("TEVRAN_FAIL_READ_AT") == 0);
        CHILD_CHECK(report.status.error == StoreError::ReadFailed);
        CHILD_CHECK(report.status.sysError == EIO);
        CHILD_CHECK(report.linesRead <= failFrom / lineLength);
        CHILD_CHECK(d.TOPLAM() == report.linesRead);
        // Held in file order (every line is in one bucket): line k is the file's line k, whole.
        qsizetype k = 0;
        bool whole = true;
        d.forEachEntry([&](EntryId id) {
            whole = whole && d.lineBytes(id) ==
                                 QByteArrayView(content).sliced(k * lineLength, lineLength - 2);
            ++k;
        });
        CHILD_CHECK(whole);
        CHILD_CHECK(k == report.linesRead);
        return 0;
    });
    QCOMPARE(rc, 0);
}

// An appended line whose sync fails and that cannot be cut back either stays in the file: it is
// told as written, with the disk's doubt, never as not saved.
void FaultsTest::syncAndCutBackFail()
{
    if (!faults::faultShimLoaded())
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    QVERIFY(writeFile(file(), oldContent()));
    const int rc = faults::inChild([&]() -> int {
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        const QByteArray line = "ZAMBAK\t\xE7i\xE7"
                                "ek\t";
        CHILD_CHECK(::setenv("TEVRAN_FAIL_SYNC", "file", 1) == 0);
        CHILD_CHECK(::setenv("TEVRAN_FAIL_CALL", "ftruncate:EIO", 1) == 0);
        const StoreStatus s = f.append(line);
        CHILD_CHECK(::unsetenv("TEVRAN_FAIL_SYNC") == 0);
        CHILD_CHECK(::unsetenv("TEVRAN_FAIL_CALL") == 0);
        CHILD_CHECK(faults::injectedFailures() > 0);
        CHILD_CHECK(s.error == StoreError::NotSynced);
        CHILD_CHECK(s.sysError == EIO);
        const QByteArray withLine = oldContent() + "\r\n" + line + "\r\n";
        CHILD_CHECK(readFile(file()) == withLine);
        // The line is held as this program's own: the next append goes on after it.
        CHILD_CHECK(f.append("CAM").ok());
        CHILD_CHECK(readFile(file()) == withLine + "CAM\r\n");
        return 0;
    });
    QCOMPARE(rc, 0);
}

// A long line cut off part-way by a full disk, whose cut-back fails as well, keeps its mark: the
// next write cuts the part back first, and finds the file changed instead of adding after it.
void FaultsTest::partLeftWhenCutBackFails()
{
    if (!faults::faultShimLoaded())
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    const int rc = underFault(u"disk full"_s, [&]() -> int {
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        const QString filler = m_dir->filePath(u"filler"_s);
        const qint64 free = faults::freeBytes(m_dir->path());
        CHILD_CHECK(free > 16 * 1024);
        writeFile(filler, QByteArray(free - 8 * 1024, 'f'));
        const QByteArray line = "ZAMBAK\t" + QByteArray(64 * 1024, 'z') + "\t";
        CHILD_CHECK(::setenv("TEVRAN_FAIL_CALL", "ftruncate:EIO", 1) == 0);
        CHILD_CHECK(f.append(line).error == StoreError::DiskFull);
        CHILD_CHECK(::unsetenv("TEVRAN_FAIL_CALL") == 0);
        CHILD_CHECK(readFile(file()).size() > oldContent().size());
        CHILD_CHECK(QFile::exists(file() + u".ekleniyor"_s));

        CHILD_CHECK(QFile::remove(filler));
        CHILD_CHECK(f.append(line).error == StoreError::ChangedOnDisk);
        CHILD_CHECK(readFile(file()) == oldContent());
        CHILD_CHECK(entries(m_dir->path()) ==
                    QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
        return 0;
    });
    if (rc == faults::ChildUnprepared)
        SKIP_UNPREPARED(u"this machine lets the test mount no small file system (see above)"_s);
    QCOMPARE(rc, 0);
}

// A file system mounted read-only is told as such, not as a missing permission.
void FaultsTest::readOnlyDisk()
{
    const int rc = underFault(u"read-only disk"_s, [&]() -> int {
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        d.fileLine("ARI");
        CHILD_CHECK(f.TEVRAN_KAYDET(d).error == StoreError::ReadOnlyDisk);
        CHILD_CHECK(f.append("ARI").error == StoreError::ReadOnlyDisk);
        CHILD_CHECK(DictionaryFile(m_dir->filePath(u"YENI.TXT"_s)).ensureExists().error ==
                    StoreError::ReadOnlyDisk);
        CHILD_CHECK(readFile(file()) == oldContent());
        return 0;
    });
    if (rc == faults::ChildUnprepared)
        SKIP_UNPREPARED(u"this machine lets the test mount no small file system (see above)"_s);
    QCOMPARE(rc, 0);
}

// The folder of the file, the program's working directory, is removed while it runs: every step
// says so, and memory keeps what the window shows instead of reading an empty file.
void FaultsTest::folderRemovedUnderTheProgram()
{
    const QString folder = m_dir->filePath(u"sozluk"_s);
    QVERIFY(QDir().mkpath(folder));
    const int rc = faults::inChild([&]() -> int {
        CHILD_CHECK(::chdir(QFile::encodeName(folder).constData()) == 0);
        EntryStore store; // TEVRAN.TXT in the working directory, as the program names it
        CHILD_CHECK(store.load().status.ok());
        CHILD_CHECK(store.add(u"ARI"_s, u"bal yapar"_s, {}).changed());
        CHILD_CHECK(QDir(folder).removeRecursively());
        const WriteOutcome undo = store.undo();
        CHILD_CHECK(undo.status.error == StoreError::FolderGone);
        CHILD_CHECK(!undo.reread);
        CHILD_CHECK(store.TOPLAM() == 1);
        CHILD_CHECK(store.add(u"BAL"_s, {}, {}).status.error == StoreError::FolderGone);
        CHILD_CHECK(store.remove({}).status.error == StoreError::FolderGone);
        return 0;
    });
    QCOMPARE(rc, 0);
}

// In a child: takes away the right to write into the folder and to read or write the file by the
// folder's and the file's modes (the caller puts them back), root having first given up passing
// over modes. ChildUnprepared when the rights stay (a user whom no mode stops).
static int withoutRights(const QString &folder, const QString &file, mode_t fileMode,
                         std::initializer_list<int> denied, const std::function<int()> &body)
{
    if (!faults::overrideModes(false) ||
        ::chmod(QFile::encodeName(folder).constData(), 0555) != 0 ||
        ::chmod(QFile::encodeName(file).constData(), fileMode) != 0) {
        return faults::ChildUnprepared;
    }
    const QByteArray probe = QFile::encodeName(folder + u"/probe"_s);
    if (const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600); fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return faults::ChildUnprepared;
    }
    for (const int flags : denied) {
        if (const int fd = ::open(QFile::encodeName(file).constData(), flags); fd >= 0) {
            ::close(fd);
            return faults::ChildUnprepared;
        }
    }
    return body();
}

void FaultsTest::unwritableFolder()
{
    QVERIFY(writeFile(file(), oldContent()));
    const int rc = faults::inChild([&]() -> int {
        return withoutRights(m_dir->path(), file(), 0444, {O_WRONLY}, [&]() -> int {
            Dictionary d;
            DictionaryFile f(file());
            CHILD_CHECK(f.readAll(d).status.ok());
            d.fileLine("ARI");
            // Neither the file nor its folder may be written: either is a true reason.
            const auto refused = [](StoreError e) {
                return e == StoreError::PermissionDenied || e == StoreError::ReadOnlyFile;
            };
            CHILD_CHECK(refused(f.TEVRAN_KAYDET(d).error));
            CHILD_CHECK(refused(f.append("ARI").error));
            DictionaryFile other(m_dir->filePath(u"YENI.TXT"_s));
            CHILD_CHECK(other.ensureExists().error == StoreError::PermissionDenied);
            return 0;
        });
    });
    restoreRights();
    if (rc == faults::ChildUnprepared)
        SKIP_UNPREPARED(u"no mode can keep this user out of a folder"_s);
    QCOMPARE(rc, 0);
    QCOMPARE(readFile(file()), oldContent());
    // Nor is a lock file made where nothing may be made.
    QCOMPARE(entries(m_dir->path()), QStringList{u"TEVRAN.TXT"_s});
}

void FaultsTest::unreadableFile()
{
    QVERIFY(writeFile(file(), oldContent()));
    QCOMPARE(::chmod(QFile::encodeName(file()).constData(), 0600), 0);
    const int rc = faults::inChild([&]() -> int {
        return withoutRights(m_dir->path(), file(), 0200, {O_RDONLY}, [&]() -> int {
            Dictionary d;
            const auto report = DictionaryFile(file()).readAll(d);
            CHILD_CHECK(report.status.error == StoreError::PermissionDenied);
            CHILD_CHECK(report.linesRead == 0);
            return 0;
        });
    });
    restoreRights();
    if (rc == faults::ChildUnprepared)
        SKIP_UNPREPARED(u"no mode can keep this user out of a file"_s);
    QCOMPARE(rc, 0);
}

void FaultsTest::readOutOfMemory_data()
{
    // How much more address space the reader may take than it has before reading.
    QTest::addColumn<qint64>("extra");
    QTest::addColumn<bool>("fits");
    QTest::addRow("not even the file's bytes") << qint64(4 << 20) << false;
    QTest::addRow("the bytes, hardly the ids") << qint64(15 << 20) << false;
    QTest::addRow("plenty") << qint64(512 << 20) << true;
}

// Reading with too little memory is reported, leaves nothing filed, and does not abort.
void FaultsTest::readOutOfMemory()
{
    QFETCH(qint64, extra);
    QFETCH(bool, fits);
    const QByteArray content = largeContent();
    QVERIFY(writeFile(file(), content));
    const QString outcome =
        fits ? u"0 200000 200000"_s : u"%1 0 0"_s.arg(int(StoreError::OutOfMemory));
    QCOMPARE(underLowMemory(u"read"_s, file(), extra), QStringList{outcome});
    QCOMPARE(readFile(file()), content);
}

// A rewrite that cannot get the memory it needs fails, changes nothing and leaves nothing
// behind; with memory again it goes through.
void FaultsTest::rewriteOutOfMemory()
{
    const QByteArray content = largeContent();
    QVERIFY(writeFile(file(), content));
    QCOMPARE(underLowMemory(u"rewrite"_s, file(), 0),
             QStringList({QString::number(int(StoreError::OutOfMemory)), u"0"_s}));
    QCOMPARE(entries(m_dir->path()), QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
    QCOMPARE(readFile(file()), "ARI\r\n" + content);
}

// Puts back what withoutRights took, so that the folder can be cleaned up.
void FaultsTest::restoreRights()
{
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
    ::chmod(QFile::encodeName(file()).constData(), 0644);
}

// In a child: makes every thread this process starts from now on fail to start, by a limit of
// one process for its user; root is not held by that limit and gives up root first. Whether it
// holds is found by trying.
static bool noMoreThreads()
{
    const auto threadStarts = [] {
        try {
            std::thread([] {}).join();
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    const struct rlimit one = {1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0)
        return false;
    if (!threadStarts())
        return true;
    return faults::becomeNobody() && !threadStarts();
}

void FaultsTest::threadsCannotStart_data()
{
    QTest::addColumn<QString>("work");
    QTest::addRow("a walk side by side") << u"walk"_s;
    QTest::addRow("filing a large file as it is read") << u"read"_s;
    QTest::addRow("rewriting it, its lines gathered ahead") << u"rewrite"_s;
}

// A thread that cannot be made (no memory left for its stack, or a process limit) leaves its
// work to the threads that could, or to the one that asked: the work ends done and whole
// instead of failing or aborting. The rewrite is made twice, so that the version before last is
// closed aside on a thread too.
void FaultsTest::threadsCannotStart()
{
    QFETCH(QString, work);
    const QByteArray content = largeContent();
    QVERIFY(writeFile(file(), content));
    // Root gives up root in the child: the folder and the file are then the child's to write.
    if (::geteuid() == 0 && faults::canGiveAway(m_dir->path())) {
        QCOMPARE(::chown(QFile::encodeName(m_dir->path()).constData(), 65534, 65534), 0);
        QCOMPARE(::chown(QFile::encodeName(file()).constData(), 65534, 65534), 0);
    }
    const int rc = faults::inChild([&]() -> int {
        if (!noMoreThreads())
            return faults::ChildUnprepared;
        if (work == u"walk") {
            std::atomic<int> done{0};
            sideBySide(100, 4, [&](size_t) { ++done; });
            CHILD_CHECK(done == 100);
            return 0;
        }
        Dictionary d;
        DictionaryFile f(file());
        const auto report = f.readAll(d);
        CHILD_CHECK(report.status.ok());
        CHILD_CHECK(d.TOPLAM() == 200000);
        if (work == u"rewrite") {
            d.append(1, "ARI");
            CHILD_CHECK(f.TEVRAN_KAYDET(d).ok());
            CHILD_CHECK(f.TEVRAN_KAYDET(d).ok());
            CHILD_CHECK(readFile(file()) == "ARI\r\n" + content);
        }
        return 0;
    });
    if (rc == faults::ChildUnprepared)
        SKIP_UNPREPARED(u"no limit here keeps this process from starting threads"_s);
    QCOMPARE(rc, 0);
}

int main(int argc, char **argv)
{
    faults::loadFaultShim(argv);
    FaultsTest test;
    return faults::exitCode(QTest::qExec(&test, argc, argv));
}
#include "tst_faults.moc"
