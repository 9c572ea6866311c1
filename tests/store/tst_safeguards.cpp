// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The safeguards of a write, each made to act on its own, so that a broken one fails here every
// time: another program acting at an exact moment of a write, a second TEVRAN waiting for the
// folder's lock, and the calls of a rewrite failing one at a time (through the fault shim).

#include "dictionary.h"
#include "dictionaryfile.h"
#include "faultsupport.h"
#include "folderlock.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;
using faults::entries;
using faults::readFile;
using faults::writeFile;

namespace {

const QByteArray Old = "ARI\r\nBAL\r\n";

// Another program's change to the file: one line appended, a whole new version renamed in, the
// file cut short, or one byte edited with the modification time put back, so that only the
// change time tells. Gives the file's bytes afterwards.
bool otherProgram(const QString &file, const QString &how, QByteArray &after)
{
    const QByteArray path = QFile::encodeName(file);
    if (how == u"append") {
        QFile o(file);
        if (!o.open(QIODevice::Append) || o.write("ZEBRA\r\n") != 7)
            return false;
    } else if (how == u"rename in") {
        const QString theirs = file + u"-baska"_s;
        if (!writeFile(theirs, readFile(file) + "ZEBRA\r\n") ||
            ::rename(QFile::encodeName(theirs).constData(), path.constData()) != 0)
            return false;
    } else if (how == u"truncate") {
        if (::truncate(path.constData(), 5) != 0)
            return false;
    } else {
        struct stat old;
        if (::stat(path.constData(), &old) != 0 || !faults::waitForClockPast(file))
            return false;
        const int fd = ::open(path.constData(), O_WRONLY);
        const bool written = fd >= 0 && ::pwrite(fd, "Z", 1, 0) == 1;
        if (fd >= 0)
            ::close(fd);
        const timespec times[2] = {old.st_atim, old.st_mtim};
        if (!written || ::utimensat(AT_FDCWD, path.constData(), times, 0) != 0)
            return false;
    }
    after = readFile(file);
    return true;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

} // namespace

class SafeguardsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void otherProgramAtEachStep_data();
    void otherProgramAtEachStep();
    void putBackFails();
    void fileMadeMeanwhile_data();
    void fileMadeMeanwhile();
    void folderLockTakesTurns();
    void exchangeUnsupported_data();
    void exchangeUnsupported();
    void failingStepLeavesNothing_data();
    void failingStepLeavesNothing();

private:
    QString file() const { return m_dir->filePath(u"TEVRAN.TXT"_s); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SafeguardsTest::initTestCase()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void SafeguardsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SafeguardsTest::otherProgramAtEachStep_data()
{
    // The moment of TEVRAN's own write at which the other program acts: before a rewrite starts,
    // while its new version is synced (before its last check), at one of the write's steps, or
    // once an append's line is synced.
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("other");
    QTest::addColumn<StoreError>("outcome"); // of TEVRAN's own write
    using E = StoreError;
    const struct
    {
        const char *moment;
        E outcome;
    } moments[] = {
        {"rewrite, before it starts", E::ChangedOnDisk},
        {"rewrite, new version synced", E::ChangedOnDisk},
        {"rewrite, identity checked", E::ChangedOnDisk},
        {"rewrite, version named", E::ChangedOnDisk},
        {"rewrite, exchanged", E::None},
        {"rewrite, folder synced", E::None},
        {"append, line synced", E::None},
    };
    for (const auto &m : moments) {
        for (const QString &other : {u"append"_s, u"rename in"_s, u"truncate"_s}) {
            // An append whose file was renamed away takes its line back.
            const bool appendLost =
                QByteArrayView(m.moment).startsWith("append") && other == u"rename in";
            QTest::addRow("%s: %s", m.moment, qPrintable(other))
                << QString::fromLatin1(m.moment) << other
                << (appendLost ? E::ChangedOnDisk : m.outcome);
        }
    }
    // Same size, same modification time: only the last check's change time finds it.
    QTest::addRow("rewrite, new version synced: edit, old time")
        << u"rewrite, new version synced"_s << u"edit, old time"_s << E::ChangedOnDisk;
}

// Whatever another program does during TEVRAN's own write is never lost: a rewrite that finds
// it before the exchange is refused and leaves the other program's file in place; a write
// that it comes after is done, and the next write from memory that lacks it is refused until
// the file is read again, which the next write then keeps.
void SafeguardsTest::otherProgramAtEachStep()
{
    QFETCH(QString, moment);
    QFETCH(QString, other);
    QFETCH(StoreError, outcome);
    using S = DictionaryFile::Step;
    const bool rewrite = moment.startsWith(u"rewrite");
    const bool beforeStart = moment.endsWith(u"before it starts");
    const bool whileSynced = moment.endsWith(u"new version synced");
    const S step = moment.endsWith(u"identity checked") ? S::IdentityChecked
                   : moment.endsWith(u"version named")  ? S::VersionNamed
                   : moment.endsWith(u"exchanged")      ? S::Exchanged
                   : moment.endsWith(u"folder synced")  ? S::FolderSynced
                                                        : S::Appended;
    QVERIFY(writeFile(file(), Old));
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());

    QByteArray theirs;
    bool acted = false;
    const auto act = [&] {
        if (!acted)
            QVERIFY(otherProgram(file(), other, theirs));
        acted = true;
    };
    QList<S> reached;
    f.setStepHook([&](S s) {
        reached << s;
        if (s == step && !whileSynced)
            act();
    });
    bool synced = false;
    const auto unhook = qScopeGuard([] { faults::beforeFileSync({}); });
    if (rewrite && !faults::beforeFileSync([&] {
            synced = true;
            if (whileSynced)
                act();
        }))
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    if (beforeStart)
        act();
    d.append(3, "CAM");
    const StoreStatus s = rewrite ? f.TEVRAN_KAYDET(d) : f.append("CAM");
    faults::beforeFileSync({});
    QVERIFY(acted);
    QCOMPARE(s.error, outcome);
    QCOMPARE(readFile(file()), theirs);
    QCOMPARE(entries(m_dir->path()), QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
    if (rewrite && outcome != StoreError::None) {
        // A refused rewrite never had its version in the file's place, not even for an instant;
        // one refused by its last check never even named it, and one that started from memory
        // already out of date wrote nothing at all.
        QVERIFY(!reached.contains(S::Exchanged));
        if (whileSynced || beforeStart)
            QVERIFY(reached.isEmpty());
        QCOMPARE(synced, !beforeStart);
    }

    // Memory lacks the other program's change: writing it is refused, and the file stays.
    d.append(5, "DAL");
    QCOMPARE(f.TEVRAN_KAYDET(d).error, StoreError::ChangedOnDisk);
    QCOMPARE(f.append("DAL").error, StoreError::ChangedOnDisk);
    QCOMPARE(readFile(file()), theirs);

    // Read again, the file is rewritten with every line the other program left in it.
    Dictionary again;
    QVERIFY(f.readAll(again).status.ok());
    again.append(5, "DAL");
    QVERIFY(f.TEVRAN_KAYDET(again).ok());
    const QByteArray now = readFile(file());
    for (const QByteArray &line : theirs.split('\n'))
        if (!line.isEmpty())
            QVERIFY2(now.contains(line + '\n'), line.constData());
    QVERIFY(now.contains("DAL\r\n"));
    QCOMPARE(entries(m_dir->path()), QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
}

// A file renamed in just before the exchange is put back at once; when putting it back fails,
// it stays whole under the name the new version had, and is never removed.
void SafeguardsTest::putBackFails()
{
    if (!faults::faultShimLoaded())
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    QVERIFY(writeFile(file(), Old));
    Dictionary d;
    DictionaryFile f(file());
    QVERIFY(f.readAll(d).status.ok());
    QByteArray theirs;
    f.setStepHook([&](DictionaryFile::Step s) {
        if (s == DictionaryFile::Step::VersionNamed)
            QVERIFY(otherProgram(file(), u"rename in"_s, theirs));
    });
    // The exchange works; the one that would put the other program's file back does not.
    QCOMPARE(::setenv("TEVRAN_FAIL_CALL", "renameat2:EIO@2", 1), 0);
    const auto clear = qScopeGuard([] { ::unsetenv("TEVRAN_FAIL_CALL"); });
    d.append(3, "CAM");
    const int before = faults::injectedFailures();
    QCOMPARE(f.TEVRAN_KAYDET(d).error, StoreError::ChangedOnDisk);
    QCOMPARE(faults::injectedFailures(), before + 1);
    ::unsetenv("TEVRAN_FAIL_CALL");

    QStringList names = entries(m_dir->path());
    QVERIFY(names.removeOne(u"TEVRAN.TXT.kilit"_s));
    QCOMPARE(names.size(), 2);
    QVERIFY(names.contains(u"TEVRAN.TXT"_s));
    const QString aside = names.at(names.indexOf(u"TEVRAN.TXT"_s) == 0 ? 1 : 0);
    QCOMPARE(readFile(m_dir->filePath(aside)), theirs);
    // What took the file's place is not what was last read: no write goes over it.
    QCOMPARE(f.append("DAL").error, StoreError::ChangedOnDisk);
}

void SafeguardsTest::fileMadeMeanwhile_data()
{
    QTest::addColumn<DictionaryFile::Step>("step");
    QTest::addColumn<bool>("exchange"); // else the file system cannot exchange or refuse a name
    using S = DictionaryFile::Step;
    QTest::addRow("after the last check") << S::IdentityChecked << true;
    QTest::addRow("after the new version is named") << S::VersionNamed << true;
    QTest::addRow("after the new version is named, no exchange here") << S::VersionNamed << false;
}

// A rewrite that makes the file (there was none) never puts its version over one another
// program made in the meantime.
void SafeguardsTest::fileMadeMeanwhile()
{
    QFETCH(DictionaryFile::Step, step);
    QFETCH(bool, exchange);
    if (!exchange && !faults::faultShimLoaded())
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    Dictionary d;
    d.fileLine("ARI");
    DictionaryFile f(file());
    f.setStepHook([&](DictionaryFile::Step s) {
        if (s == step)
            QVERIFY(writeFile(file(), "ZEBRA\r\n"));
    });
    if (!exchange)
        QCOMPARE(::setenv("TEVRAN_FAIL_CALL", "renameat2:EINVAL", 1), 0);
    const auto clear = qScopeGuard([] { ::unsetenv("TEVRAN_FAIL_CALL"); });
    const StoreStatus s = f.TEVRAN_KAYDET(d);
    ::unsetenv("TEVRAN_FAIL_CALL");
    QCOMPARE(s.error, StoreError::ChangedOnDisk);
    QCOMPARE(readFile(file()), QByteArray("ZEBRA\r\n"));
    QCOMPARE(entries(m_dir->path()), QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
}

// Two TEVRANs on one folder take turns: while one writes, it holds the folder's lock
// exclusively; the other waits for it, then finds the first one's change and is refused
// instead of writing over it.
void SafeguardsTest::folderLockTakesTurns()
{
    QVERIFY(writeFile(file(), Old));
    // Both read the file before either writes.
    Dictionary firstMemory;
    DictionaryFile first(file());
    QVERIFY(first.readAll(firstMemory).status.ok());
    Dictionary secondMemory;
    DictionaryFile second(file());
    QVERIFY(second.readAll(secondMemory).status.ok());

    int held[2], go[2];
    QCOMPARE(::pipe(held), 0);
    QCOMPARE(::pipe(go), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t writer = ::fork();
    QVERIFY(writer >= 0);
    if (writer == 0) {
        ::close(held[0]);
        ::close(go[1]);
        // It stops just before its exchange, holding the lock, until the test lets it go on.
        first.setStepHook([&](DictionaryFile::Step s) {
            if (s != DictionaryFile::Step::IdentityChecked)
                return;
            char c = 'h';
            if (::write(held[1], &c, 1) != 1 || ::read(go[0], &c, 1) < 0)
                ::_exit(200);
        });
        firstMemory.append(3, "CAM");
        ::_exit(int(first.TEVRAN_KAYDET(firstMemory).error));
    }
    ::close(held[1]);
    ::close(go[0]);
    pid_t waiter = -1;
    auto finish = qScopeGuard([&] {
        if (go[1] >= 0)
            ::close(go[1]);
        ::close(held[0]);
        waitFor(writer);
        if (waiter > 0)
            waitFor(waiter);
    });
    char c = 0;
    QCOMPARE(::read(held[0], &c, 1), ssize_t(1));

    // Held exclusively: not even a read lock is granted beside it.
    const int lockFile =
        ::open(QFile::encodeName(FolderLock::lockFilePath(file())).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(lockFile >= 0);
    struct flock whole = {};
    whole.l_type = F_RDLCK;
    const int shared = ::fcntl(lockFile, F_OFD_SETLK, &whole);
    const int sharedError = errno;
    whole.l_type = F_WRLCK;
    const int exclusive = ::fcntl(lockFile, F_OFD_SETLK, &whole);
    ::close(lockFile);
    QCOMPARE(shared, -1);
    QCOMPARE(sharedError, EAGAIN);
    QCOMPARE(exclusive, -1);
    // A writer that does not wait gives up as busy and writes nothing.
    second.setLockWait(0);
    QCOMPARE(second.append("DAL").error, StoreError::Busy);
    QCOMPARE(readFile(file()), Old);

    // One that waits is still waiting a good while later.
    second.setLockWait(60000);
    std::fflush(stdout);
    std::fflush(stderr);
    waiter = ::fork();
    QVERIFY(waiter >= 0);
    if (waiter == 0)
        ::_exit(int(second.append("DAL").error));
    for (int i = 0; i < 50; ++i) {
        int status = 0;
        QCOMPARE(::waitpid(waiter, &status, WNOHANG), pid_t(0));
        ::usleep(2000);
    }
    QCOMPARE(::write(go[1], "g", 1), ssize_t(1));
    ::close(go[1]);
    go[1] = -1;
    QCOMPARE(waitFor(writer), int(StoreError::None));
    QCOMPARE(waitFor(waiter), int(StoreError::ChangedOnDisk));
    waiter = -1;
    QCOMPARE(readFile(file()), QByteArray("ARI\r\nBAL\r\nCAM\r\n"));
    QCOMPARE(entries(m_dir->path()), QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
    finish.dismiss();
    ::close(held[0]);
}

void SafeguardsTest::exchangeUnsupported_data()
{
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<bool>("fileThere"); // else the rewrite makes the file
    for (const char *error : {"EINVAL", "ENOSYS", "EOPNOTSUPP"}) {
        QTest::addRow("%s, over the file", error) << QByteArray(error) << true;
        QTest::addRow("%s, no file yet", error) << QByteArray(error) << false;
    }
}

// A file system (or kernel) that cannot exchange two names says so in one of three ways; each
// takes the plain rename instead, which puts the new version in place and leaves nothing.
void SafeguardsTest::exchangeUnsupported()
{
    QFETCH(QByteArray, error);
    QFETCH(bool, fileThere);
    if (!faults::faultShimLoaded())
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    Dictionary d;
    DictionaryFile f(file());
    if (fileThere) {
        QVERIFY(writeFile(file(), Old));
        QVERIFY(f.readAll(d).status.ok());
    } else {
        d.fileLine("ARI");
        d.fileLine("BAL");
    }
    d.append(3, "CAM");
    QCOMPARE(::setenv("TEVRAN_FAIL_CALL", ("renameat2:" + error).constData(), 1), 0);
    const auto clear = qScopeGuard([] { ::unsetenv("TEVRAN_FAIL_CALL"); });
    const int before = faults::injectedFailures();
    const StoreStatus s = f.TEVRAN_KAYDET(d);
    const int injected = faults::injectedFailures() - before;
    ::unsetenv("TEVRAN_FAIL_CALL");
    QCOMPARE(s.error, StoreError::None);
    QCOMPARE(injected, 1);
    QCOMPARE(readFile(file()), QByteArray("ARI\r\nBAL\r\nCAM\r\n"));
    QCOMPARE(entries(m_dir->path()), QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
    // What the rewrite remembers is the file it put in place.
    QVERIFY(f.append("DAL").ok());
    QCOMPARE(readFile(file()), QByteArray("ARI\r\nBAL\r\nCAM\r\nDAL\r\n"));
}

void SafeguardsTest::failingStepLeavesNothing_data()
{
    QTest::addColumn<QByteArray>("failCall"); // TEVRAN_FAIL_CALL
    QTest::addColumn<bool>("failSync");
    QTest::addColumn<bool>("sizeLimit");
    QTest::addColumn<StoreError>("error");
    using E = StoreError;
    // The new version first has no name, or (where the file system has no unnamed files) a
    // name of its own from the start.
    for (const QByteArray &named : {QByteArray(), QByteArray("tmpfile:EOPNOTSUPP,")}) {
        const char *how = named.isEmpty() ? "unnamed" : "named";
        QTest::addRow("%s: a write fails", how) << named << false << true << E::FileTooLarge;
        QTest::addRow("%s: the sync fails", how) << named << true << false << E::IoError;
        QTest::addRow("%s: the exchange fails", how)
            << named + "renameat2:EIO" << false << false << E::IoError;
        QTest::addRow("%s: no exchange here, and the rename fails", how)
            << named + "renameat2:EINVAL,rename:EIO" << false << false << E::IoError;
    }
    QTest::addRow("unnamed: naming it fails")
        << QByteArray("linkat:EIO") << false << false << E::IoError;
    QTest::addRow("no new file can be made")
        << QByteArray("tmpfile:EIO") << false << false << E::IoError;
}

// Whichever step of a rewrite fails, the old file stays as it was and no copy of the dictionary
// is left beside it; once the fault is gone the same rewrite goes through.
void SafeguardsTest::failingStepLeavesNothing()
{
    QFETCH(QByteArray, failCall);
    QFETCH(bool, failSync);
    QFETCH(bool, sizeLimit);
    QFETCH(StoreError, error);
    if (!faults::faultShimLoaded())
        SKIP_UNPREPARED(u"the fault shim tevran_fsfaults.so is not loaded"_s);
    QVERIFY(writeFile(file(), Old));
    // In a child, so that the faults and the size limit end with it.
    const int rc = faults::inChild([&]() -> int {
        Dictionary d;
        DictionaryFile f(file());
        CHILD_CHECK(f.readAll(d).status.ok());
        for (int i = 0; i < 2000; ++i)
            d.append(3, "CAM" + QByteArray::number(i));
        if (!failCall.isEmpty())
            CHILD_CHECK(::setenv("TEVRAN_FAIL_CALL", failCall.constData(), 1) == 0);
        if (failSync)
            CHILD_CHECK(::setenv("TEVRAN_FAIL_SYNC", "file", 1) == 0);
        if (sizeLimit)
            CHILD_CHECK(faults::limitFileSize(4096));
        const int before = faults::injectedFailures();
        const StoreStatus s = f.TEVRAN_KAYDET(d);
        CHILD_CHECK(failCall.isEmpty() || faults::injectedFailures() > before);
        ::unsetenv("TEVRAN_FAIL_CALL");
        ::unsetenv("TEVRAN_FAIL_SYNC");
        CHILD_CHECK(faults::limitFileSize(qint64(RLIM_INFINITY)));
        CHILD_CHECK(s.error == error);
        CHILD_CHECK(readFile(file()) == Old);
        CHILD_CHECK(entries(m_dir->path()) ==
                    QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));

        CHILD_CHECK(f.TEVRAN_KAYDET(d).ok());
        CHILD_CHECK(readFile(file()).endsWith("CAM1999\r\n"));
        CHILD_CHECK(entries(m_dir->path()) ==
                    QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
        return 0;
    });
    QCOMPARE(rc, 0);
}

int main(int argc, char **argv)
{
    faults::loadFaultShim(argv);
    SafeguardsTest test;
    return faults::exitCode(QTest::qExec(&test, argc, argv));
}
#include "tst_safeguards.moc"
