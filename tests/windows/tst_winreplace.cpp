// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Rewrites beside a program that holds each new version open without sharing its deletion
// (holdnew.exe, a scanner's stand-in), run under Wine. After every rewrite TEVRAN.TXT holds
// the new text (saved) or the old one (refused, the window says so); where neither could take
// the name again, both lie whole beside it and the next read puts one back. Never is the file
// missing with no whole copy beside it, empty, or anything else.

#include "entrystore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace tevran;
using namespace Qt::StringLiterals;

class TestWinReplace : public QObject
{
    Q_OBJECT

private slots:
    void holderOfTheNewVersion_data();
    void holderOfTheNewVersion();
};

namespace {

constexpr int Steps = 40;
constexpr int Entries = 20000;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file with KALEM's first detail d: large enough that writing a new version takes long
// enough for the holder to find it.
QByteArray dictionaryWith(int d)
{
    static const QByteArray head = [] {
        QByteArray bytes;
        for (int i = 0; i < Entries; ++i)
            bytes += "ARI" + QByteArray::number(i) +
                     "\tbal yapan b\xf6"
                     "cek\t\r\n";
        return bytes;
    }();
    return head + "KALEM\t" + QByteArray::number(d) + "\t\r\n";
}

// The versions TEVRAN left beside the file, by their kind. Wine's ReplaceFileW (not Windows's)
// may leave the replaced file aside as rf*.tmp; that and the holder's STOP are not TEVRAN's.
QStringList besides(const QString &folder, const QString &kind = QString())
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeIf([&](const QString &name) {
        return name == u"TEVRAN.TXT" || name == u"STOP" ||
               (name.startsWith(u"rf") && name.endsWith(u".tmp")) ||
               (!kind.isEmpty() && !name.startsWith(u"TEVRAN.TXT."_s + kind));
    });
    return names;
}

} // namespace

void TestWinReplace::holderOfTheNewVersion_data()
{
    // How long the holder keeps each file, and which it takes.
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<QString>("names");
    const QString newOnes = u"TEVRAN.TXT.yeni-*"_s;
    QTest::addRow("brief holds") << 2 << newOnes;
    QTest::addRow("long holds") << 60 << newOnes;
    // The old file put aside is held too, whenever the holder finds it in time: a failed
    // replace then waits for one of the two to be let go.
    QTest::addRow("the old file aside held too") << 60 << u"TEVRAN.TXT.*-*"_s;
}

void TestWinReplace::holderOfTheNewVersion()
{
    QFETCH(int, holdMs);
    QFETCH(QString, names);
    QTemporaryDir temp(QDir::currentPath() + u"/winreplace-XXXXXX"_s);
    QVERIFY(temp.isValid());
    const QString path = temp.filePath(u"TEVRAN.TXT"_s);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(dictionaryWith(0)) > 0);
    }
    std::optional<EntryStore> store(std::in_place, path);
    QVERIFY(store->load().status.ok());

    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + u"/holdnew.exe"_s,
                 {QDir::toNativeSeparators(temp.path()), QString::number(holdMs), names});
    QVERIFY2(holder.waitForReadyRead(30000), "holdnew.exe did not start");
    const auto stopHolder = [&] {
        QFile(temp.filePath(u"STOP"_s)).open(QIODevice::WriteOnly);
        holder.waitForFinished(30000);
    };

    int saved = 0, refused = 0, aside = 0, last = 0;
    for (int step = 1; step <= Steps; ++step) {
        const std::vector<Entry> kalem = store->entriesOf(u"KALEM");
        QCOMPARE(kalem.size(), size_t(1));
        const WriteOutcome outcome =
            store->replace(kalem.front().id, u"KALEM", QString::number(step), u"");
        const QByteArray now = readAll(path);
        if (outcome.changed()) {
            QVERIFY2(now == dictionaryWith(step),
                     qPrintable(u"step %1 saved, not in the file"_s.arg(step)));
            last = step;
            ++saved;
        } else if (outcome.status.error == StoreError::InUse) {
            QVERIFY2(now == dictionaryWith(last),
                     qPrintable(u"step %1 refused, file not the old one"_s.arg(step)));
            ++refused;
        } else if (outcome.status.error == StoreError::VersionsAside) {
            // Both whole beside the file; the next read puts one of them back.
            QVERIFY(!QFile::exists(path));
            const QStringList newer = besides(temp.path(), u"yeni-"_s);
            const QStringList older = besides(temp.path(), u"eski-"_s);
            QCOMPARE(newer.size(), 1);
            QCOMPARE(older.size(), 1);
            QCOMPARE(readAll(temp.filePath(newer.front())), dictionaryWith(step));
            QCOMPARE(readAll(temp.filePath(older.front())), dictionaryWith(last));
            QVERIFY(store->load().status.ok());
            QVERIFY(!store->takePutBack().isEmpty());
            const QByteArray back = readAll(path);
            QVERIFY(back == dictionaryWith(step) || back == dictionaryWith(last));
            if (back == dictionaryWith(step))
                last = step;
            ++aside;
        } else {
            stopHolder();
            QFAIL(qPrintable(u"step %1: refused with error %2/%3"_s.arg(step)
                                 .arg(int(outcome.status.error))
                                 .arg(outcome.status.sysError)));
        }
    }
    stopHolder();
    const QByteArray holds = holder.readAllStandardOutput().split('\n').value(1).trimmed();
    qInfo("%d rewrites beside a holder of the new version (%s holds of %d ms): %d saved, %d "
          "refused with the old file in place, %d with both versions aside; none lost",
          Steps, holds.constData(), holdMs, saved, refused, aside);
    QVERIFY(holds.toInt() > 0);

    // Once the holder has gone, the next rewrite goes through, and once the store lets go of
    // the old version (Wine keeps a deleted file's name while a handle is open on it, and the
    // version before it is closed on a thread of its own; Windows takes the name away at once)
    // nothing is left beside the file.
    const std::vector<Entry> kalem = store->entriesOf(u"KALEM");
    QVERIFY(store->replace(kalem.front().id, u"KALEM", u"son", u"").changed());
    store.reset();
    QTRY_COMPARE(besides(temp.path()), QStringList());
    QCOMPARE(readAll(path), dictionaryWith(0).replace("KALEM\t0\t", "KALEM\tson\t"));
}

QTEST_GUILESS_MAIN(TestWinReplace)
#include "tst_winreplace.moc"
