// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// What earlier writes left beside the dictionary, settled by the next read or write: a new
// version alone goes once the file is there and holds something; a missing file gets the
// newest whole version back in its place, and the window can tell which; nothing that could be
// the last copy goes, nothing goes while another writer holds the folder's lock, and a user's
// own file named like a leftover stays. Built for Windows too, where a failed replace leaves
// the old file under its name aside.

#include "entrystore.h"
#include "folderlock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tevran;
using namespace Qt::StringLiterals;

class LeftoversTest : public QObject
{
    Q_OBJECT

private slots:
    void settledAtStart_data();
    void settledAtStart();
    void keptWhileAnotherWriterHoldsTheLock();
#ifdef Q_OS_UNIX
    void settledBesideTheLinksTarget();
#endif
};

namespace {

const QString NewOne = u"TEVRAN.TXT.yeni-k4m2x9q1"_s;
const QString OldOne = u"TEVRAN.TXT.eski-k4m2x9q1"_s;
const QString NewerNew = u"TEVRAN.TXT.yeni-b7c3d0e5"_s;
const QString NewerOld = u"TEVRAN.TXT.eski-b7c3d0e5"_s;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

bool write(const QString &path, const QByteArray &bytes, int secondsAgo = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    // Set once the bytes are written and closed: Windows sets the time again as it closes a
    // file written to.
    f.close();
    return f.open(QIODevice::Append) &&
           f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                         QFileDevice::FileModificationTime);
}

QStringList besides(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(u"TEVRAN.TXT"_s);
    // The lock file stays beside the file by design; it is no leftover.
    names.removeAll(u"TEVRAN.TXT.kilit"_s);
    names.sort();
    return names;
}

} // namespace

void LeftoversTest::settledAtStart_data()
{
    // The file (nullptr: missing), what lies beside it (name, bytes, seconds since written),
    // and after a start: the file, the names still beside it, the version put back.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<QList<int>>("ages");
    QTest::addColumn<QByteArray>("expectedFile");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QString>("putBack");

    const QByteArray missing;
    QTest::addRow("a killed rewrite's new version beside a whole file")
        << QByteArray("ARI\r\nBAL\r\n") << QStringList{NewOne} << QByteArrayList{"ARI\r\nBA"}
        << QList<int>{0} << QByteArray("ARI\r\nBAL\r\n") << QStringList{} << QString();
    // Perhaps all that is left of a dictionary whose file was emptied or cut down since.
    QTest::addRow("a new version alone that holds far more than the file")
        << QByteArray("ZIL\r\n") << QStringList{NewOne}
        << QByteArrayList{"ARI\r\nBAL\r\nCAM\r\nDAL\r\n"} << QList<int>{0} << QByteArray("ZIL\r\n")
        << QStringList{NewOne} << QString();
    QTest::addRow("the user's own files named like leftovers")
        << QByteArray("ARI\r\n")
        << QStringList{u"TEVRAN.TXT.yeni-notlar"_s, u"TEVRAN.TXT.eski-notlar"_s,
                       u"TEVRAN.TXT.yeni-k4m2x9q1.bak"_s, u"TEVRAN.TXT.yeni-K4M2X9Q1"_s}
        << QByteArrayList{"a", "b", "c", "d"} << QList<int>{0, 0, 0, 0} << QByteArray("ARI\r\n")
        << QStringList{u"TEVRAN.TXT.eski-notlar"_s, u"TEVRAN.TXT.yeni-K4M2X9Q1"_s,
                       u"TEVRAN.TXT.yeni-k4m2x9q1.bak"_s, u"TEVRAN.TXT.yeni-notlar"_s}
        << QString();
    QTest::addRow("missing file, a failed replace's two versions")
        << missing << QStringList{NewOne, OldOne} << QByteArrayList{"YENI\r\n", "ESKI\r\n"}
        << QList<int>{5, 60} << QByteArray("YENI\r\n") << QStringList{} << NewOne;
    QTest::addRow("missing file, the old file alone aside")
        << missing << QStringList{OldOne} << QByteArrayList{"ESKI\r\n"} << QList<int>{60}
        << QByteArray("ESKI\r\n") << QStringList{} << OldOne;
    QTest::addRow("missing file, two replaces' versions")
        << missing << QStringList{NewOne, OldOne, NewerNew, NewerOld}
        << QByteArrayList{"B\r\n", "A\r\n", "D\r\n", "C\r\n"} << QList<int>{300, 600, 10, 100}
        << QByteArray("D\r\n") << QStringList{} << NewerNew;
    // Written while a kill may have cut it: never taken for the dictionary, never removed
    // beside a file made empty in its place.
    QTest::addRow("missing file, a new version alone")
        << missing << QStringList{NewOne} << QByteArrayList{"ARI\r\nBA"} << QList<int>{0}
        << QByteArray() << QStringList{NewOne} << QString();
    QTest::addRow("empty file beside a failed replace's versions")
        << QByteArray("") << QStringList{NewOne, OldOne} << QByteArrayList{"YENI\r\n", "ESKI\r\n"}
        << QList<int>{5, 60} << QByteArray() << QStringList{OldOne, NewOne} << QString();
}

void LeftoversTest::settledAtStart()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, contents);
    QFETCH(QList<int>, ages);
    QFETCH(QByteArray, expectedFile);
    QFETCH(QStringList, kept);
    QFETCH(QString, putBack);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    if (!file.isNull())
        QVERIFY(write(path, file));
    for (qsizetype i = 0; i < names.size(); ++i)
        QVERIFY(write(dir.filePath(names[i]), contents[i], ages[i]));

    EntryStore store(path);
    QVERIFY(store.load().status.ok());
    QCOMPARE(readAll(path), expectedFile);
    kept.sort();
    QCOMPARE(besides(dir.path()), kept);
    QCOMPARE(store.takePutBack(), putBack);
    QCOMPARE(store.takePutBack(), QString()); // told once
}

// Another TEVRAN's new version in flight is no leftover: a start while it holds the folder's
// lock leaves it, and the first addition after the lock is free removes it.
void LeftoversTest::keptWhileAnotherWriterHoldsTheLock()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    QVERIFY(write(path, "ARI\r\n"));
    QVERIFY(write(dir.filePath(NewOne), "ARI\r\nBAL\r\n"));

    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread other([&] {
        FolderLock lock;
        const bool locked = lock.take(path, 1000) == FolderLock::Result::Locked;
        std::unique_lock<std::mutex> guard(m);
        held = locked;
        release = !locked;
        cv.notify_all();
        cv.wait(guard, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> guard(m);
        cv.wait(guard, [&] { return held || release; });
    }
    const auto letGo = [&] {
        {
            std::lock_guard<std::mutex> guard(m);
            release = true;
        }
        cv.notify_all();
        other.join();
    };
    if (!held) {
        letGo();
        QFAIL("the other writer could not take the folder's lock");
    }

    EntryStore store(path);
    const bool loaded = store.load().status.ok();
    const QStringList afterStart = besides(dir.path());
    letGo();
    QVERIFY(loaded);
    QCOMPARE(afterStart, QStringList{NewOne});

    QVERIFY(store.add(u"BAL", u"", u"").changed());
    QCOMPARE(besides(dir.path()), QStringList());
    QCOMPARE(readAll(path), QByteArray("ARI\r\nBAL\t\t\r\n"));
}

QTEST_GUILESS_MAIN(LeftoversTest)
#ifdef Q_OS_UNIX
// Through a link the new versions are made beside the file it leads to, so that is where
// leftovers are settled; a name of that shape beside the link is no leftover of this file's.
void LeftoversTest::settledBesideTheLinksTarget()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    const QString path = dir.filePath(u"TEVRAN.TXT"_s);
    const QString real = dir.filePath(u"sub/real.txt"_s);
    QVERIFY(write(real, "ARI\r\n"));
    QVERIFY(QFile::link(u"sub/real.txt"_s, path));
    QVERIFY(write(dir.filePath(u"sub/real.txt.yeni-k4m2x9q1"_s), "ARI\r\n"));
    QVERIFY(write(dir.filePath(NewOne), "ARI\r\n"));

    EntryStore store(path);
    QVERIFY(store.load().status.ok());
    QCOMPARE(besides(dir.filePath(u"sub"_s)), (QStringList{u"real.txt"_s, u"real.txt.kilit"_s}));
    QCOMPARE(besides(dir.path()), (QStringList{NewOne, u"sub"_s}));
}
#endif

#include "tst_leftovers.moc"
