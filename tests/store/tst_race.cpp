// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionary.h"
#include "dictionaryfile.h"
#include "faultsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;
using faults::readFile;
using faults::writeFile;

namespace {

bool readExactly(int fd, void *data, size_t size)
{
    auto *p = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool writeExactly(int fd, const void *data, size_t size)
{
    return ::write(fd, data, size) == ssize_t(size);
}

// How the other writer puts its line in: the shell's `echo >>`, a sync tool that writes a new
// version beside the file and renames it into place, or a second TEVRAN adding an entry.
enum class Writer : int
{
    Append,
    Replace,
    Tevran,
};

// The other writer's answers: what it was told about its own write.
constexpr char Ready = 'R';
constexpr char Done = 'D';
constexpr char Refused = 'C';
constexpr char Failed = 'F';

struct Order
{
    Writer writer;
    int trial;
    int delayMicros;
};

QByteArray lineOf(int trial)
{
    return "ZYABANCI" + QByteArray::number(trial) + "\tbaşka bir yazar\t";
}

// The other writer: a process of its own that waits for an order, gets ready (a second TEVRAN
// reads the file first, a sync tool takes its copy), and on the signal waits the given time
// and writes its line.
[[noreturn]] void otherWriter(const QString &path, int orders, int answers)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const QString copy = path + u".kopya"_s;
    Order order;
    while (readExactly(orders, &order, sizeof order)) {
        const QByteArray line = lineOf(order.trial);
        Dictionary dictionary;
        DictionaryFile tevran(path);
        QByteArray theirCopy;
        if (order.writer == Writer::Tevran)
            tevran.readAll(dictionary);
        else if (order.writer == Writer::Replace)
            theirCopy = readFile(path);
        writeExactly(answers, &Ready, 1);
        char go;
        if (!readExactly(orders, &go, 1))
            break;
        ::usleep(useconds_t(order.delayMicros));
        char answer = Done;
        if (order.writer == Writer::Append) {
            const int fd = ::open(nativePath.constData(), O_WRONLY | O_APPEND);
            const QByteArray out = line + "\r\n";
            if (fd < 0 || ::write(fd, out.constData(), size_t(out.size())) != out.size())
                answer = Failed;
            if (fd >= 0)
                ::close(fd);
        } else if (order.writer == Writer::Replace) {
            if (!writeFile(copy, theirCopy + line + "\r\n") ||
                ::rename(QFile::encodeName(copy).constData(), nativePath.constData()) != 0)
                answer = Failed;
        } else {
            const StoreStatus s = tevran.append(line);
            answer = s.ok() ? Done : s.error == StoreError::ChangedOnDisk ? Refused : Failed;
        }
        writeExactly(answers, &answer, 1);
    }
    ::_exit(0);
}

} // namespace

class RaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void otherWriterDuringRewrite_data();
    void otherWriterDuringRewrite();
    void secondWriterWaitsItsTurn();
    void lockHeldTooLongIsBusy();
};

void RaceTest::initTestCase()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void RaceTest::otherWriterDuringRewrite_data()
{
    QTest::addColumn<int>("writer");
    QTest::addRow("echo >> TEVRAN.TXT") << int(Writer::Append);
    QTest::addRow("a new version renamed into place") << int(Writer::Replace);
    QTest::addRow("a second TEVRAN adding an entry") << int(Writer::Tevran);
}

// Another writer puts one line in at a random moment while TEVRAN rewrites a file of a few MB,
// again and again. Its line may end up in the file, or one of the two may be told that the
// other changed the file first; what must not happen is a line that is gone while both
// writers were told their write went through: never for a second TEVRAN, which waits for the
// folder's lock, nor for a new version renamed into place, which the exchange finds.
void RaceTest::otherWriterDuringRewrite()
{
    QFETCH(int, writer);
    // Enough trials that the few a program ignoring the lock can still spoil stay well under
    // the bound below, while the figures before the last check was added (a fifth to a half
    // of the trials) stay well over it.
    const int trials = qEnvironmentVariableIntValue("TEVRAN_RACE_TRIALS") > 0
                           ? qEnvironmentVariableIntValue("TEVRAN_RACE_TRIALS")
                           : 80;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    {
        QByteArray bytes;
        QRandomGenerator rng(14);
        for (int i = 0; i < 30000; ++i)
            bytes += QByteArray(1, "ABCKMST"[rng.bounded(7)]) + QByteArray::number(rng.generate()) +
                     "\tanlam " + QByteArray::number(i) + "\t" + QByteArray(rng.bounded(120), 'x') +
                     "\r\n";
        QVERIFY(writeFile(path, bytes));
    }

    // How long one rewrite takes here, so that the other write falls all over it.
    qint64 rewriteMicros = 0;
    for (int i = 0; i < 3; ++i) {
        Dictionary d;
        DictionaryFile f(path);
        QVERIFY(f.readAll(d).status.ok());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(f.TEVRAN_KAYDET(d).ok());
        rewriteMicros = std::max(rewriteMicros, timer.nsecsElapsed() / 1000);
    }

    int orders[2], answers[2];
    QCOMPARE(::pipe(orders), 0);
    QCOMPARE(::pipe(answers), 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        ::close(orders[1]);
        ::close(answers[0]);
        otherWriter(path, orders[0], answers[1]);
    }
    ::close(orders[0]);
    ::close(answers[1]);
    auto stopWriter = qScopeGuard([&] {
        ::close(orders[1]);
        ::close(answers[0]);
        ::waitpid(pid, nullptr, 0);
    });

    QRandomGenerator rng(2026);
    int kept = 0, refusedOurs = 0, refusedTheirs = 0, lostSilently = 0;
    for (int trial = 0; trial < trials; ++trial) {
        Dictionary d;
        DictionaryFile f(path);
        QVERIFY(f.readAll(d).status.ok());
        const qsizetype linesBefore = readFile(path).count("\r\n");

        // Mostly during the rewrite, sometimes just before it.
        const qint64 delay = rng.bounded(qint64(rewriteMicros * 3 / 2)) - rewriteMicros / 4;
        const Order order{Writer(writer), trial, int(std::max<qint64>(delay, 0))};
        QVERIFY(writeExactly(orders[1], &order, sizeof order));
        char answer = 0;
        QVERIFY(readExactly(answers[0], &answer, 1));
        QCOMPARE(answer, Ready);
        QVERIFY(writeExactly(orders[1], "g", 1));
        if (delay < 0)
            ::usleep(useconds_t(-delay));
        const StoreStatus ours = f.TEVRAN_KAYDET(d);
        QVERIFY(readExactly(answers[0], &answer, 1));
        QVERIFY2(answer != Failed, "the other writer could not write");
        QVERIFY2(ours.ok() || ours.error == StoreError::ChangedOnDisk,
                 qPrintable(u"rewrite failed: %1"_s.arg(int(ours.error))));

        const QByteArray after = readFile(path);
        const bool present = after.contains("\n" + lineOf(trial) + "\r\n");
        if (answer == Refused)
            ++refusedTheirs;
        if (!ours.ok())
            ++refusedOurs;
        if (present)
            ++kept;
        else if (answer == Done && ours.ok())
            ++lostSilently;
        // Nothing of the file is ever lost: its lines, and the other line when it is there.
        QCOMPARE(after.count("\r\n"), linesBefore + (present ? 1 : 0));
    }
    qInfo("%d trials during rewrites of %lld us: the other line kept %d times, our rewrite "
          "refused %d times, the other TEVRAN refused %d times, lost without a word %d times",
          trials, rewriteMicros, kept, refusedOurs, refusedTheirs, lostSilently);
    if (Writer(writer) == Writer::Append) {
        // Only an append whose file was opened before the exchange and written after it can
        // still go to the old file (the few microseconds between the other program's open and
        // write), against the whole rewrite before.
        QVERIFY2(lostSilently * 8 <= trials, qPrintable(QString::number(lostSilently)));
    } else {
        // A second TEVRAN waits for the folder's lock; a file renamed into place at any moment
        // is found by the exchange and put back.
        QCOMPARE(lostSilently, 0);
    }
    if (Writer(writer) != Writer::Tevran) {
        // The checks made again at the end of the rewrite are what catch the other program.
        QVERIFY(refusedOurs > 0);
    }
}

namespace {

// Holds the folder's lock the way another TEVRAN's write does.
struct HeldLock
{
    explicit HeldLock(const QString &folder)
        : fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    }
    ~HeldLock() { release(); }
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int fd;
    bool locked = false;
};

} // namespace

// A second writer on the same folder waits while the first one holds the lock, then finds the
// first one's change and is refused instead of writing over it.
void RaceTest::secondWriterWaitsItsTurn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    QVERIFY(writeFile(path, "ARI\r\n"));
    Dictionary d;
    DictionaryFile second(path);
    QVERIFY(second.readAll(d).status.ok());
    d.append(2, "BAL");

    HeldLock first(dir.path());
    QVERIFY(first.locked);
    std::atomic<int> outcome{-1};
    std::thread rewrite([&] { outcome = int(second.TEVRAN_KAYDET(d).error); });
    QTest::qSleep(150);
    QCOMPARE(outcome.load(), -1); // still waiting
    // The first writer adds its line while it holds the lock, then lets go.
    QFile other(path);
    QVERIFY(other.open(QIODevice::Append));
    QCOMPARE(other.write("CAM\r\n"), 5);
    other.close();
    first.release();
    rewrite.join();
    QCOMPARE(StoreError(outcome.load()), StoreError::ChangedOnDisk);
    QCOMPARE(readFile(path), QByteArray("ARI\r\nCAM\r\n"));
    QCOMPARE(second.append("BAL").error, StoreError::ChangedOnDisk);
}

// A holder that never lets go (a stopped program) makes a write give up, not freeze.
void RaceTest::lockHeldTooLongIsBusy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    QVERIFY(writeFile(path, "ARI\r\n"));
    Dictionary d;
    DictionaryFile f(path);
    QVERIFY(f.readAll(d).status.ok());
    f.setLockWait(100);
    {
        HeldLock stopped(dir.path());
        QVERIFY(stopped.locked);
        QCOMPARE(f.append("BAL").error, StoreError::Busy);
        QCOMPARE(f.TEVRAN_KAYDET(d).error, StoreError::Busy);
        QCOMPARE(readFile(path), QByteArray("ARI\r\n"));
    }
    QVERIFY(f.append("BAL").ok());
    QCOMPARE(readFile(path), QByteArray("ARI\r\nBAL\r\n"));
}

QTEST_APPLESS_MAIN(RaceTest)
#include "tst_race.moc"
