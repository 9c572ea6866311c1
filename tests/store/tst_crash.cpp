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
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;
using faults::readFile;

namespace {

// A dictionary of a few MB; the tag makes the two versions differ in every line.
void fill(Dictionary &d, const QByteArray &tag)
{
    QRandomGenerator rng(tag.size());
    for (int i = 0; i < 40000; ++i) {
        QByteArray line(1, "ABCKMSTZ"[rng.bounded(8)]);
        line += QByteArray::number(rng.generate()) + tag + "\tanlam " + QByteArray::number(i) +
                "\t" + QByteArray(rng.bounded(80), 'x');
        d.fileLine(line);
    }
}

} // namespace

class CrashTest : public QObject
{
    Q_OBJECT

private slots:
    void killedRewriteLeavesOldOrNew();
    void killedLargeAppendIsCutBack();
};

void CrashTest::killedRewriteLeavesOldOrNew()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    Dictionary first, second;
    fill(first, "-ESKI");
    fill(second, "-YENI");
    const QByteArray firstBytes = rewritten(first);
    const QByteArray secondBytes = rewritten(second);
    QVERIFY(firstBytes.size() > 2 * 1024 * 1024);

    // How long one rewrite takes here, so that the kills fall all over it.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(DictionaryFile(path).TEVRAN_KAYDET(first).ok());
    const qint64 rewriteMicros = std::max<qint64>(timer.nsecsElapsed() / 1000, 500);

    QRandomGenerator rng(2026);
    int kills = 0, sawFirst = 0, sawSecond = 0;
    QStringList leftover;
    while (kills < 220) {
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // The child rewrites the file again and again, one version after the other.
            DictionaryFile f(path);
            for (unsigned n = 0;; ++n)
                if (!f.TEVRAN_KAYDET(n % 2 ? first : second).ok())
                    ::_exit(3);
        }
        ::usleep(useconds_t(rng.bounded(qint64(3 * rewriteMicros))));
        QCOMPARE(::kill(pid, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFSIGNALED(status), "the child's rewrite failed");
        ++kills;

        const QByteArray now = readFile(path);
        if (now == firstBytes)
            ++sawFirst;
        else if (now == secondBytes)
            ++sawSecond;
        else
            QFAIL(
                qPrintable(u"after kill %1 the file is neither version (%2 bytes)"_s.arg(kills).arg(
                    now.size())));
        // The temporary file has no name while it is written; only a kill in the instant
        // between its naming and the exchange leaves it behind, complete.
        const auto names = [&dir] {
            return QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        for (const QString &name : names()) {
            if (name == u"TEVRAN.TXT" || name == u"TEVRAN.TXT.kilit")
                continue;
            QVERIFY2(name.startsWith(u"TEVRAN.TXT.yeni-"), qPrintable(name));
            const QByteArray bytes = readFile(dir.filePath(name));
            QVERIFY2(bytes == firstBytes || bytes == secondBytes, qPrintable(name));
            leftover << name;
        }

        // The next start, a fresh program that reads the file, removes it; its next rewrite
        // goes through.
        {
            Dictionary read;
            DictionaryFile f(path);
            QVERIFY(f.readAll(read).status.ok());
            QCOMPARE(names(), (QStringList{u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
            QVERIFY(f.TEVRAN_KAYDET(read).ok());
            QCOMPARE(readFile(path), now);
        }
    }
    qInfo("%d kills: %d left the first version, %d the second, %d a complete named temporary "
          "(removed at the next start)",
          kills, sawFirst, sawSecond, int(leftover.size()));
    QVERIFY(sawFirst > 0 && sawSecond > 0);
}

// A program killed while it appends a line of 8 MB leaves the pages written so far: the next
// start cuts the file back to where the addition began and says how much it cut.
void CrashTest::killedLargeAppendIsCutBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    const QString mark = path + u".ekleniyor"_s;
    const QByteArray old = "ARI\tar\xFD\t\r\nBAL\t\t\r\n";
    const QByteArray line = "ZAMBAK\t" + QByteArray(8 << 20, 'z') + "\t";
    const auto sizeOf = [&] {
        struct stat st = {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return qint64(st.st_size);
    };
    int cut = 0, whole = 0;
    for (int trial = 0; trial < 20 && cut < 3; ++trial) {
        QVERIFY(faults::writeFile(path, old));
        int marked[2];
        QCOMPARE(::pipe(marked), 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::close(marked[0]);
            Dictionary d;
            DictionaryFile f(path);
            if (!f.readAll(d).status.ok())
                ::_exit(3);
            f.setStepHook([&](DictionaryFile::Step s) {
                if (s == DictionaryFile::Step::Marked && ::write(marked[1], "m", 1) != 1)
                    ::_exit(4);
            });
            ::_exit(f.append(line).ok() ? 0 : 5);
        }
        ::close(marked[1]);
        char m = 0;
        const bool wasMarked = ::read(marked[0], &m, 1) == 1;
        ::close(marked[0]);
        // Killed as soon as the line begins to reach the file.
        int status = 0;
        bool ended = false;
        while (wasMarked && !ended && sizeOf() == old.size())
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) {
            ::kill(pid, SIGKILL);
            QCOMPARE(::waitpid(pid, &status, 0), pid);
        }
        QVERIFY2(wasMarked, "the large line was appended without a mark");
        QVERIFY2(WIFSIGNALED(status) || WEXITSTATUS(status) == 0, "the child's append failed");

        const qint64 left = sizeOf();
        const bool lineCut = left > old.size() && left < old.size() + line.size() + 2;
        Dictionary d;
        DictionaryFile next(path);
        const DictionaryFile::ReadReport report = next.readAll(d);
        QVERIFY(report.status.ok());
        if (lineCut) {
            ++cut;
            QCOMPARE(report.cutBack, left - old.size());
            QCOMPARE(readFile(path), old);
        } else {
            ++whole;
            QCOMPARE(report.cutBack, 0);
            QVERIFY(readFile(path) == old || readFile(path) == old + line + "\r\n");
        }
        QVERIFY(!QFile::exists(mark));
        // The file as read is the one the next addition goes on from.
        QVERIFY(next.append("CAM").ok());
    }
    qInfo("%d kills cut the line and were cut back, %d left the file whole", cut, whole);
    QVERIFY(cut > 0);
}

QTEST_APPLESS_MAIN(CrashTest)
#include "tst_crash.moc"
