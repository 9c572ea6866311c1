// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The window tells when a whole version left beside a missing TEVRAN.TXT (by a replace that a
// holder of the new version cut short) was put back in its place: at start-up, when it follows
// the folder, and when an addition finds the file gone.

#include "saving.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

using namespace tevran;
using namespace Qt::StringLiterals;

class TestPutBack : public QObject
{
    Q_OBJECT

private slots:
    void toldWhenPutBack_data();
    void toldWhenPutBack();
};

namespace {

const QString NewOne = u"TEVRAN.TXT.yeni-k4m2x9q1"_s;
const QString OldOne = u"TEVRAN.TXT.eski-k4m2x9q1"_s;

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

void TestPutBack::toldWhenPutBack_data()
{
    QTest::addColumn<QString>("when");
    QTest::addRow("at start-up") << u"start"_s;
    QTest::addRow("following the folder") << u"follow"_s;
    QTest::addRow("an addition") << u"add"_s;
}

void TestPutBack::toldWhenPutBack()
{
    QFETCH(QString, when);
    DictionaryFolder folder;
    QVERIFY(folder.write("ARI\t\t\r\n"));
    const QDir dir(folder.folder());
    const auto leaveAside = [&] {
        // What a replace cut short by a holder of the new version leaves.
        return QFile::rename(folder.path(), dir.filePath(OldOne)) &&
               write(dir.filePath(NewOne), "ARI\t\t\r\nKALEM\t\t\r\n");
    };
    if (when == u"start")
        QVERIFY(leaveAside());
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    if (when == u"follow") {
        QVERIFY(leaveAside());
        QTRY_COMPARE_WITH_TIMEOUT(f.listed(), (QStringList{u"ARI"_s, u"KALEM"_s}), 5000);
    } else if (when == u"add") {
        QVERIFY(leaveAside());
        f.control<QLineEdit>("Text3")->setText(u"ZİL"_s);
        f.control<QPushButton>("Command3")->click();
    }
    const QString told = putBackMessage(NewOne);
    // Told first in the one message of what the read found.
    const QStringList messages = f.toolkit.messages();
    QVERIFY2(std::any_of(messages.begin(), messages.end(),
                         [&](const QString &m) { return m.startsWith(told); }),
             qPrintable(messages.join(u'|')));
    QVERIFY(told.contains(NewOne));
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden),
             QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
    QCOMPARE(folder.bytes(), when == u"add" ? QByteArray("ARI\t\t\r\nKALEM\t\t\r\nZ\xddL\t\t\r\n")
                                            : QByteArray("ARI\t\t\r\nKALEM\t\t\r\n"));
}

QTEST_MAIN(TestPutBack)
#include "tst_putback.moc"
