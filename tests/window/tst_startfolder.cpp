// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// The folder the program keeps its dictionary in: the one it starts in, unless that is its own
// installed folder, where Documents\TEVRAN takes its place.

#include "startfolder.h"

#include <QTest>

using namespace tevran;
using namespace Qt::StringLiterals;

class TestStartFolder : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
};

void TestStartFolder::choose_data()
{
    QTest::addColumn<QString>("working");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("expected");
    const QString pf = u"C:/Program Files/TEVRAN"_s;
    const QString docs = u"C:/Users/ayse/Documents/TEVRAN"_s;
    const QString mine = u"C:/Users/ayse/Sözlük"_s;
    QTest::addRow("double-clicked where installed") << pf << pf << QStringList{pf, {}} << docs;
    QTest::addRow("installed for one user") << pf << pf << QStringList{{}, pf} << docs;
    QTest::addRow("the installer's spelling of the folder")
        << u"c:/program files/tevran"_s << pf << QStringList{u"C:\\Program Files\\TEVRAN\\"_s}
        << docs;
    QTest::addRow("a shortcut's folder") << docs << pf << QStringList{pf} << docs;
    QTest::addRow("a folder of the user's") << mine << pf << QStringList{pf} << mine;
    QTest::addRow("unzipped and double-clicked") << mine << mine << QStringList{pf} << mine;
    QTest::addRow("not installed at all") << mine << mine << QStringList{{}, {}} << mine;
    QTest::addRow("a copy of the installed program elsewhere")
        << u"D:/TEVRAN"_s << u"D:/TEVRAN"_s << QStringList{pf} << u"D:/TEVRAN"_s;
}

void TestStartFolder::choose()
{
    QFETCH(QString, working);
    QFETCH(QString, program);
    QFETCH(QStringList, installed);
    QFETCH(QString, expected);
    QCOMPARE(StartFolder::choose(working, program, installed, u"C:/Users/ayse/Documents"_s),
             expected);
    // With no documents folder to go to, the folder started in stays.
    QCOMPARE(StartFolder::choose(working, program, installed, QString()), working);
}

QTEST_GUILESS_MAIN(TestStartFolder)
#include "tst_startfolder.moc"
