// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Following another program's change of the file: the window reads it in on its own and keeps
// the user's place, the list the user made, the chosen row, the scroll position, the typing in
// the boxes, and says so in a note that asks for nothing.

#include "detailsbox.h"
#include "editsupport.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace tevran;
using namespace Qt::StringLiterals;

class TestKeepingPlace : public QObject
{
    Q_OBJECT

private slots:
    void keepsListingAndPlace_data();
    void keepsListingAndPlace();
    void detailsAfterFollow_data();
    void detailsAfterFollow();
    void waitsWhileAQuestionIsOpen();
    void followsRenamesIn();
    void followsASaveThatMovesTheFileAway();
};

namespace {

const QString followedNote =
    u"TEVRAN.TXT başka bir program tarafından değiştirildi; liste yenilendi."_s;

QAbstractItemView *list(WindowFixture &f)
{
    return f.control<QAbstractItemView>("List1");
}

// Appends lines to the file as a shell's `echo >>` would.
bool appendLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    const QByteArray bytes = fileBytesOf(lines);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// A dictionary long enough for the list to scroll: words of the K bucket, a few of them with
// "ağaç" in their details, and a few of other letters.
QStringList manyLines()
{
    QStringList lines;
    const QString letters = u"ABCDEFGHIJKLMNOPRSTUVYZ"_s;
    for (int n = 0; n < 1500; ++n) {
        const QString word =
            u"KA"_s + letters.at(n / (23 * 23) % 23) + letters.at(n / 23 % 23) + letters.at(n % 23);
        lines << word + (n % 100 == 7 ? u"\tbir ağaç türü\tdal"_s : u"\tbir şey\t"_s);
    }
    lines << u"ELMA\tağaç meyvesi\t"_s << u"TEPE\tyükselti\t"_s;
    return lines;
}

QString note(WindowFixture &f)
{
    const auto *label = f.window->findChild<QLabel *>(u"PassiveNote"_s);
    return label && label->isVisible() ? label->text() : QString();
}

QString chosen(WindowFixture &f)
{
    const QModelIndexList rows = list(f)->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? QString() : rows.first().data().toString();
}

} // namespace

void TestKeepingPlace::keepsListingAndPlace_data()
{
    QTest::addColumn<QString>("listing");  // how the user made the list
    QTest::addColumn<QString>("appended"); // the line another program appends
    QTest::addColumn<bool>("gains");       // whether the listing shows its word

    const QString unrelated = u"ZEYTİN\tmeyve\t"_s, before = u"ARMUT\tağaç meyvesi\t"_s;
    QTest::addRow("content search, unrelated line") << u"content"_s << unrelated << false;
    // The new row comes before the chosen one, which moves down and stays chosen.
    QTest::addRow("content search, a row before") << u"content"_s << before << true;
    QTest::addRow("prefix search") << u"prefix"_s << before << false;
    QTest::addRow("every word") << u"all"_s << before << true;
}

void TestKeepingPlace::keepsListingAndPlace()
{
    QFETCH(QString, listing);
    QFETCH(QString, appended);
    QFETCH(bool, gains);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines(manyLines()));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    if (listing == u"content") {
        box(f, "Text6")->setText(u"ağaç"_s);
        f.control<QPushButton>("Command5")->click();
    } else if (listing == u"prefix") {
        box(f, "Text1")->setFocus();
        typeText(box(f, "Text1"), u"kab"_s);
    } else {
        f.control<QPushButton>("Command6")->click();
    }
    // The search box now says something else, as it does after choosing a row: the follow
    // redoes the listing the user made, not the search box's.
    const QStringList listed = f.listed();
    QVERIFY(listed.size() > 2);
    const int row = listed.size() - 2;
    list(f)->setFocus();
    list(f)->setCurrentIndex(list(f)->model()->index(row, 0));
    const QString word = listed.at(row);
    QCOMPARE(box(f, "Text1")->text(), word);
    const int scrolled = list(f)->horizontalScrollBar()->value();
    if (listing == u"all")
        QVERIFY(scrolled > 0);
    // The user goes on to type new details for the chosen entry.
    box(f, "Text4")->setFocus();
    box(f, "Text4")->selectAll();
    typeText(box(f, "Text4"), u"yeni açıklama"_s);
    f.toolkit.reset();

    QVERIFY(appendLines(folder.path(), {appended}));
    const QString total = QString::number(manyLines().size() + 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.caption("Label3"), total, 5000);

    QStringList expected = listed;
    if (gains)
        expected.insert(0, appended.section(u'\t', 0, 0));
    QCOMPARE(f.listed(), expected);
    QCOMPARE(chosen(f), word);
    QCOMPARE(list(f)->horizontalScrollBar()->value(), scrolled);
    // Nothing was chosen anew: the typing stays, and so does the focus.
    QCOMPARE(box(f, "Text4")->text(), u"yeni açıklama"_s);
    QVERIFY(box(f, "Text4")->isUndoAvailable());
    QCOMPARE(box(f, "Text3")->text(), word);
    QCOMPARE(f.focused(), u"Text4"_s);
    QCOMPARE(f.toolkit.messages(), QStringList{});
    QCOMPARE(f.toolkit.confirmations(), QStringList{});
    QCOMPARE(note(f), followedNote);
    QVERIFY(!f.toolkit.busy());
}

void TestKeepingPlace::detailsAfterFollow_data()
{
    QTest::addColumn<QStringList>("theirs"); // the file as the other program leaves it
    QTest::addColumn<bool>("typed");         // the user typed into the first detail box
    QTest::addColumn<QStringList>("shown");  // Text2 to Text5 after the follow

    const QString kapi = u"KAPI\tkapı\t"_s;
    QTest::addRow("entry changed")
        << QStringList{u"KALEM\tyeni\tkurşun"_s, kapi} << false
        << QStringList{u"KALEM:\r\nyeni\r\nkurşun\r\n"_s, u"KALEM"_s, u"yeni"_s, u"kurşun"_s};
    // What the user typed is theirs; the details box still shows the file.
    QTest::addRow("entry changed, typing kept")
        << QStringList{u"KALEM\tyeni\tkurşun"_s, kapi} << true
        << QStringList{u"KALEM:\r\nyeni\r\nkurşun\r\n"_s, u"KALEM"_s, u"benim"_s, u"uç"_s};
    QTest::addRow("a second entry")
        << QStringList{u"KALEM\teski\tuç"_s, kapi, u"KALEM\tiki\t"_s} << false
        << QStringList{u"KALEM:\r\neski\r\nuç\r\nKALEM:\r\niki\r\n\r\n"_s, u"KALEM"_s, u"eski"_s,
                       u"uç"_s};
    QTest::addRow("word gone") << QStringList{kapi} << false
                               << QStringList{QString(), QString(), QString(), QString()};
    QTest::addRow("word gone, typing kept")
        << QStringList{kapi} << true << QStringList{QString(), u"KALEM"_s, u"benim"_s, u"uç"_s};
}

// After every read the details box shows the chosen word's entries as the file holds them, or
// nothing when the word is gone; editor boxes that still show an entry as it was follow it.
void TestKeepingPlace::detailsAfterFollow()
{
    QFETCH(QStringList, theirs);
    QFETCH(bool, typed);
    QFETCH(QStringList, shown);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\tuç"_s, u"KAPI\tkapı\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    list(f)->setCurrentIndex(list(f)->model()->index(0, 0));
    QCOMPARE(box(f, "Text4")->text(), u"eski"_s);
    if (typed)
        box(f, "Text4")->setText(u"benim"_s);

    QVERIFY(replaceFile(folder.path(), fileBytesOf(theirs)));
    QTRY_COMPARE_WITH_TIMEOUT(note(f), followedNote, 5000);
    QCOMPARE(f.caption("Label3"), QString::number(theirs.size()));

    const QStringList now{f.control<DetailsBox>("Text2")->text(), box(f, "Text3")->text(),
                          box(f, "Text4")->text(), box(f, "Text5")->text()};
    QCOMPARE(now, shown);
    QCOMPARE(f.toolkit.messages(), QStringList{});
}

// While a question is open the file is not read: the entries a walk asks about stay the ones it
// holds. Once the question is answered, the change is read in.
void TestKeepingPlace::waitsWhileAQuestionIsOpen()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());

    QDialog question(f.window.get());
    question.setModal(true);
    QStringList duringQuestion;
    QTimer::singleShot(0, &question, [&] { QVERIFY(appendLines(folder.path(), {u"KAPI\t\t"_s})); });
    QTimer::singleShot(1500, &question, [&] {
        duringQuestion = f.listed();
        question.accept();
    });
    question.exec();

    QCOMPARE(duringQuestion, QStringList{u"KALEM"_s});
    QTRY_COMPARE_WITH_TIMEOUT(f.listed(), (QStringList{u"KALEM"_s, u"KAPI"_s}), 5000);
}

// A program that saves by writing a new file and renaming it over the old one, again and again,
// after a rewrite of this program's own (whose old version it keeps open, so that the file
// watched before is never quite gone): each save is followed.
void TestKeepingPlace::followsRenamesIn()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    fillEditor(f, u"KALEM"_s, u"yeni"_s, QString());
    f.toolkit.answer({true});
    f.control<QPushButton>("Command4")->click();
    QStringList lines{u"KALEM\tyeni\t"_s};
    QCOMPARE(folder.bytes(), fileBytesOf(lines));
    for (const QString &word : {u"KAPI"_s, u"KASA"_s, u"KAYIK"_s}) {
        lines << word + u"\t\t"_s;
        QVERIFY(replaceFile(folder.path(), fileBytesOf(lines)));
        QTRY_COMPARE_WITH_TIMEOUT(f.caption("Label3"), QString::number(lines.size()), 5000);
    }
    QCOMPARE(f.toolkit.messages(), QStringList{});
}

// An editor that saves by moving the old file away as its backup and putting the new one in its
// place a moment later: for a while there is no file to watch, and the new one is followed all
// the same. (What the window says meanwhile, with no file there, is not this test's business.)
void TestKeepingPlace::followsASaveThatMovesTheFileAway()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    QVERIFY(QFile::rename(folder.path(), folder.path() + u"~"_s));
    QTest::qWait(1000);
    const QStringList theirs{u"KALEM\t\t"_s, u"KAPI\t\t"_s, u"ZEYTİN\t\t"_s};
    QVERIFY(replaceFile(folder.path(), fileBytesOf(theirs)));
    QTRY_COMPARE_WITH_TIMEOUT(f.listed(), (QStringList{u"KALEM"_s, u"KAPI"_s, u"ZEYTİN"_s}), 5000);
}

QTEST_MAIN(TestKeepingPlace)
#include "tst_keepingplace.moc"
