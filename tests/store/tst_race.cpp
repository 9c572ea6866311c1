// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "dictionary.h"
#include "dictionaryfile.h"
#include "entrystore.h"
#include "faultsupport.h"
#include "folderlock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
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
// version beside the file and renames it into place, an editor that writes its copy over the
// file in place, a second TEVRAN adding an entry, a program that opened the file before
// TEVRAN's write and appends after it, a program that writes its line over a line of the same
// length (the file's size stays), and an editor that empties the file and writes its copy in
// pieces.
enum class Writer : int
{
    Append,
    Replace,
    InPlace,
    Tevran,
    Late,
    SameSize,
    SlowInPlace,
};
constexpr const char *WriterNames[] = {"echo >>",       "rename in",     "in place",
                                       "second TEVRAN", "opened before", "same size",
                                       "slow in place"};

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
    return "ZYABANCI" + QByteArray::number(trial) + "\tbaska bir yazar\t";
}

// The other writer: a process of its own that waits for an order, gets ready (a second TEVRAN
// reads the file first, a sync tool or an editor takes its copy, a late writer opens the
// file), and on the signal waits the given time and writes its line.
[[noreturn]] void otherWriter(const QString &path, int orders, int answers)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const QString copy = path + u".kopya"_s;
    Order order;
    while (readExactly(orders, &order, sizeof order)) {
        const QByteArray line = lineOf(order.trial);
        EntryStore tevran(path);
        QByteArray theirCopy;
        int early = -1;
        if (order.writer == Writer::Tevran)
            tevran.load();
        else if (order.writer == Writer::Replace || order.writer == Writer::InPlace ||
                 order.writer == Writer::SlowInPlace)
            theirCopy = readFile(path);
        else if (order.writer == Writer::Late)
            early = ::open(nativePath.constData(), O_WRONLY | O_APPEND);
        writeExactly(answers, &Ready, 1);
        char go;
        if (!readExactly(orders, &go, 1))
            break;
        ::usleep(useconds_t(order.delayMicros));
        char answer = Done;
        const QByteArray out = line + "\r\n";
        switch (order.writer) {
        case Writer::Append:
        case Writer::Late: {
            const int fd = early >= 0 ? early : ::open(nativePath.constData(), O_WRONLY | O_APPEND);
            if (fd < 0 || ::write(fd, out.constData(), size_t(out.size())) != out.size())
                answer = Failed;
            if (fd >= 0)
                ::close(fd);
            break;
        }
        case Writer::Replace:
            if (!writeFile(copy, theirCopy + out) ||
                ::rename(QFile::encodeName(copy).constData(), nativePath.constData()) != 0)
                answer = Failed;
            break;
        case Writer::InPlace:
            if (!writeFile(path, theirCopy + out))
                answer = Failed;
            break;
        case Writer::SameSize: {
            // Over the file's second line and on: the lines it covers give way to its own.
            const QByteArray now = readFile(path);
            const qsizetype at = now.indexOf('\n') + 1;
            const int fd = ::open(nativePath.constData(), O_WRONLY);
            if (at <= 0 || at + out.size() > now.size() || fd < 0 ||
                ::pwrite(fd, out.constData(), size_t(out.size()), at) != out.size())
                answer = Failed;
            if (fd >= 0)
                ::close(fd);
            break;
        }
        case Writer::SlowInPlace: {
            const QByteArray all = theirCopy + out;
            const int fd = ::open(nativePath.constData(), O_WRONLY | O_TRUNC);
            for (qsizetype at = 0; fd >= 0 && at < all.size();) {
                const qsizetype piece = std::min<qsizetype>(64 * 1024, all.size() - at);
                if (::write(fd, all.constData() + at, size_t(piece)) != piece)
                    break;
                at += piece;
                if (at == all.size())
                    answer = Done;
                else
                    ::usleep(500), answer = Failed;
            }
            if (fd >= 0)
                ::close(fd);
            break;
        }
        case Writer::Tevran: {
            const QStringList fields = QString::fromLatin1(line).split(u'\t');
            const WriteOutcome o = tevran.add(fields[0], fields[1], fields[2]);
            answer = o.changed() ? Done : Refused;
            break;
        }
        }
        writeExactly(answers, &answer, 1);
    }
    ::_exit(0);
}

// TEVRAN's raced step: a deletion (a rewrite), an addition (an append), a change, the undo of a
// deletion made before and the redo of an addition undone before (rewrites of the history's).
enum class Ours : int
{
    Deletion,
    Addition,
    Change,
    Undo,
    Redo,
};
constexpr const char *OurNames[] = {"deletion", "addition", "change", "undo", "redo"};

// How many lines of the file are this one (given with its CR LF).
qsizetype copiesOf(const QByteArray &file, const QByteArray &line)
{
    return ("\n" + file).count("\n" + line);
}

} // namespace

class RaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void otherWriterDuringWrite_data();
    void otherWriterDuringWrite();
    void secondWriterWaitsItsTurn();
    void lockHeldTooLongIsBusy();
};

void RaceTest::initTestCase()
{
    std::signal(SIGPIPE, SIG_IGN);
    // The table the rows below fill: how often the other line was in the file after TEVRAN's
    // next write, how often TEVRAN read the file again and made its step on it, how often one
    // of the two was refused with a message, how often the other writer's older copy went over
    // TEVRAN's step (its doing, told with TEVRAN's copy beside the file), and how often a line
    // was lost without a word.
    qInfo("| writer        | trials | kept | merged | refused | overwritten | lost |");
}

void RaceTest::otherWriterDuringWrite_data()
{
    QTest::addColumn<int>("writer");
    for (int w = 0; w < int(std::size(WriterNames)); ++w)
        QTest::addRow("%s", WriterNames[w]) << w;
}

// Another writer puts one line in at a random moment while TEVRAN deletes an entry (a rewrite
// of a file of a few MB), adds one (an append), changes one, or undoes or redoes a step (each a
// rewrite), again and again, and then TEVRAN makes one more addition. The other line may end up in
// the file, TEVRAN may have read the file again and made its step on it, or one of the two may have
// been told so; what must never happen is the other writer's line gone from the file after TEVRAN's
// next write while it was told its write went through, or TEVRAN's step missing while TEVRAN said
// it was saved (unless the other writer's own copy, taken before, was written over it, and TEVRAN
// told so with its copy, holding the step, beside the file).
void RaceTest::otherWriterDuringWrite()
{
    QFETCH(int, writer);
    const int trials = qEnvironmentVariableIntValue("TEVRAN_RACE_TRIALS") > 0
                           ? qEnvironmentVariableIntValue("TEVRAN_RACE_TRIALS")
                           : 60;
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

    const bool overwrites = Writer(writer) == Writer::Replace ||
                            Writer(writer) == Writer::InPlace ||
                            Writer(writer) == Writer::SlowInPlace;
    // An edit that leaves the file's size as it was shows only to a rewrite, which must find it.
    const bool rewriteAfter = Writer(writer) == Writer::SameSize;
    QRandomGenerator rng(2026);
    int kept = 0, merged = 0, refused = 0, overwritten = 0, lost = 0;
    for (int trial = 0; trial < trials; ++trial) {
        EntryStore store(path);
        QVERIFY(store.load().status.ok());
        const Ours kind = Ours(trial % int(std::size(OurNames)));
        const std::vector<EntryId> all = store.allWords();
        const Entry victim = store.entry(all[size_t(rng.bounded(int(all.size())))]);
        const QByteArray victimLine = victim.fields.join(u'\t').toLatin1() + "\r\n";
        const QString n = QString::number(trial);
        // The line the step puts in once (none for a deletion), made ready before the race.
        QByteArray ourLine = "ZBIZIM" + n.toLatin1() + "\tbizden\t\r\n";
        if (kind == Ours::Change) {
            ourLine = victim.fields.first().toLatin1() + "\tdegisti " + n.toLatin1() + "\t\r\n";
        } else if (kind == Ours::Undo) {
            QVERIFY(store.remove({victim.id}).changed());
            ourLine = victimLine;
        } else if (kind == Ours::Redo) {
            QVERIFY(store.add(u"ZGERI"_s + n, u"geri"_s, QString()).changed());
            QVERIFY(store.undo().changed());
            ourLine = "ZGERI" + n.toLatin1() + "\tgeri\t\r\n";
        }

        const qint64 delay = rng.bounded(qint64(rewriteMicros * 3 / 2)) - rewriteMicros / 4;
        const Order order{Writer(writer), trial, int(std::max<qint64>(delay, 0))};
        QVERIFY(writeExactly(orders[1], &order, sizeof order));
        char answer = 0;
        QVERIFY(readExactly(answers[0], &answer, 1));
        QCOMPARE(answer, Ready);
        QVERIFY(writeExactly(orders[1], "g", 1));
        if (delay < 0)
            ::usleep(useconds_t(-delay));
        const WriteOutcome ours =
            kind == Ours::Deletion   ? store.remove({victim.id})
            : kind == Ours::Addition ? store.add(u"ZBIZIM"_s + n, u"bizden"_s, QString())
            : kind == Ours::Change
                ? store.replace(victim.id, victim.fields.first(), u"degisti "_s + n, QString())
            : kind == Ours::Undo ? store.undo()
                                 : store.redo();
        // What TEVRAN told of another program's change dropping entries, with its copies.
        QStringList copies;
        const auto told = [&] {
            if (const std::optional<Surprise> surprise = store.takeSurprise())
                copies.append(surprise->copy);
        };
        told();
        QVERIFY(readExactly(answers[0], &answer, 1));
        QVERIFY2(answer != Failed, "the other writer could not write");
        // The next write after the race, on whatever the file now is.
        const WriteOutcome next = store.add(u"ZSONRAKI"_s + QString::number(trial), {}, {});
        QVERIFY2(next.changed(), qPrintable(u"next write: %1"_s.arg(int(next.status.error))));
        if (rewriteAfter)
            QVERIFY(store.remove({}).changed());
        told();

        const QByteArray after = readFile(path);
        const bool theirsThere = after.contains("\n" + lineOf(trial) + "\r\n");
        // A step's line is there once: one that finds the other program's copy holding it
        // already does not put it in twice.
        const bool victimGone = copiesOf(after, victimLine) == 0;
        const bool oursThere = kind == Ours::Deletion ? victimGone
                               : kind == Ours::Change ? victimGone && copiesOf(after, ourLine) == 1
                                                      : copiesOf(after, ourLine) == 1;
        kept += theirsThere;
        // A line of TEVRAN's glued to a broken one is lost as surely as a missing one (seen by
        // the words only TEVRAN's additions and redos write).
        const bool ownWord = kind == Ours::Addition || kind == Ours::Redo;
        QVERIFY2(!ownWord || !after.contains(ourLine.left(ourLine.indexOf('\t'))) ||
                     after.contains("\n" + ourLine),
                 qPrintable(u"trial %1: TEVRAN's line spliced into another"_s.arg(trial)));
        // A program writing its copy in place changes no entry of TEVRAN's step: a refusal
        // would be told for a change that never happened.
        QVERIFY2(
            Writer(writer) != Writer::SlowInPlace || ours.changed(),
            qPrintable(
                u"trial %1: refused (%2) while the other program wrote its copy"_s.arg(trial).arg(
                    int(ours.status.error))));
        if (answer == Refused || !ours.changed())
            ++refused;
        else if (ours.reread || next.reread)
            ++merged;
        const bool theirsLost = answer == Done && !theirsThere;
        const bool oursLost = ours.changed() && !oursThere;
        // An older copy written over TEVRAN's step is the other program's doing, but it must
        // be told.
        // Told, with TEVRAN's copy written beside the file (a file read in the middle of the
        // other's write is told as well, its copy the one held before the step).
        const bool toldWithCopy =
            !copies.isEmpty() && std::all_of(copies.begin(), copies.end(), [](const QString &c) {
                return !c.isEmpty() && QFile::exists(c);
            });
        if (theirsLost || (oursLost && (!overwrites || !toldWithCopy))) {
            ++lost;
            qWarning("trial %d (%s): %s lost (delay %lld us, ours %d/%d, next %d/%d)", trial,
                     OurNames[int(kind)],
                     theirsLost   ? "the other writer's line"
                     : overwrites ? "TEVRAN's step, overwritten without a word"
                                  : "TEVRAN's step",
                     delay, int(ours.result), int(ours.reread), int(next.result), int(next.reread));
        } else if (oursLost) {
            ++overwritten; // the other program's older copy went over TEVRAN's step: told
        }
    }
    qInfo("| %-13s | %6d | %4d | %6d | %7d | %11d | %4d |", WriterNames[writer], trials, kept,
          merged, refused, overwritten, lost);
    QCOMPARE(lost, 0);
}

namespace {

// Holds the file's lock the way another TEVRAN's write does: its own lock on the lock file,
// which a write of this process must wait for as it waits for another program's.
struct HeldLock
{
    explicit HeldLock(const QString &file) : lock(std::make_unique<FolderLock>())
    {
        locked = lock->take(file, 0) == FolderLock::Result::Locked;
    }
    void release() { lock.reset(); }
    std::unique_ptr<FolderLock> lock;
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

    HeldLock first(path);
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
        HeldLock stopped(path);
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
