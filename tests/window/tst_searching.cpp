// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "detailsbox.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTest>

using namespace tevran;
using namespace Qt::StringLiterals;

namespace {

// Drives the main window through its controls and checks what a search leaves behind: the listed
// words, the count in Label4, the caret, the focus and the details. A prefix search runs as keys
// are released in Text1, while a content search takes Text6 and starts with Enter or Command5.
// Command6 brings the whole list back. Window and dictionary are built anew from these twelve
// lines for each data row, so no test sees another's changes. The expected lists and counts below
// are worked out from these lines, so a word added here changes several of them.
const QStringList dictionaryLines{
    u"KALEM\tyazı aracı\t"_s, u"KAPI\t\t"_s,       u"KEDİ\thayvan\t"_s,
    u"KARA\tsiyah\t"_s,       u"IRMAK\tnehir"_s,   u"ILIK"_s,
    u"İNCE\tkalın değil"_s,   u"İĞNE"_s,           u"ELMA\tmeyve\tkırmızı"_s,
    u"ARMUT\telma gibi\t"_s,  u"Araba\ttaşıt\t"_s, u"ÇAM\tağaç\t"_s,
};

} // namespace

// Qt Test runs each private slot as a test, once for every row its _data partner adds, with init()
// before and cleanup() after each run.
class TestSearching : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void prefixSearch_data();
    void prefixSearch();
    void backspaceToEmptyShowsAll();
    void pasteUpperCasesWithoutFiltering();
    void caretStaysWhereItWas_data();
    void caretStaysWhereItWas();
    void selectionStaysWhereItWas();
    void f3AndF4SelectTheirBox_data();
    void f3AndF4SelectTheirBox();
    void contentSearch_data();
    void contentSearch();
    void downArrowMovesToList_data();
    void downArrowMovesToList();
    void downArrowIntoEmptyList();
    void countFollowsTheList_data();
    void countFollowsTheList();
    void withoutTurkishLetters();

private:
    // Declared before the window that reads from it: members are destroyed in reverse order, so
    // the folder outlives the window even where cleanup() did not run.
    std::unique_ptr<DictionaryFolder> m_folder;
    std::unique_ptr<WindowFixture> m_f;
    // Looked up at each call instead of being kept, since init() replaces the window and a stored
    // pointer would dangle.
    QLineEdit *text1() const { return m_f->control<QLineEdit>("Text1"); }
    QLineEdit *text6() const { return m_f->control<QLineEdit>("Text6"); }
};

// The last check makes sure that all the lines were loaded. A failure here stops the test itself
// from running, so a bad start is not mistaken for a search that found nothing.
void TestSearching::init()
{
    m_folder = std::make_unique<DictionaryFolder>();
    QVERIFY(m_folder->writeLines(dictionaryLines));
    m_f = std::make_unique<WindowFixture>(m_folder->path());
    QVERIFY(m_f->show());
    QCOMPARE(m_f->listed().size(), dictionaryLines.size());
}

void TestSearching::cleanup()
{
    // The window goes first, while the dictionary's folder still exists.
    m_f.reset();
    m_folder.reset();
}

void TestSearching::prefixSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("words");

    QTest::addRow("ka") << u"ka"_s << u"KA"_s << QStringList{u"KALEM"_s, u"KAPI"_s, u"KARA"_s};
    QTest::addRow("dotless ı: I words only")
        << u"ı"_s << u"I"_s << QStringList{u"ILIK"_s, u"IRMAK"_s};
    QTest::addRow("dotted i: İ words only")
        << u"i"_s << u"İ"_s << QStringList{u"İĞNE"_s, u"İNCE"_s};
    QTest::addRow("ç") << u"ç"_s << u"Ç"_s << QStringList{u"ÇAM"_s};
    // The prefix must fit whole: KALEM begins KALEMLER, but not the other way round.
    QTest::addRow("longer than every word") << u"kalemler"_s << u"KALEMLER"_s << QStringList{};
    // The box holds AR while the dictionary stores "Araba", whose second letter is a small r. The
    // comparison respects case, so only ARMUT matches.
    QTest::addRow("lower-case stored word not found")
        << u"ar"_s << u"AR"_s << QStringList{u"ARMUT"_s};
    QTest::addRow("digit first") << u"1ka"_s << u"1KA"_s << QStringList{};
    QTest::addRow("Ğ first") << u"ğ"_s << u"Ğ"_s << QStringList{};
    QTest::addRow("X first") << u"x"_s << u"X"_s << QStringList{};
}

void TestSearching::prefixSearch()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, words);

    // Forgets what the toolkit recorded while the window started, so the messages checked below
    // come from the typing alone.
    m_f->toolkit.reset();
    typeText(text1(), typed);
    QCOMPARE(text1()->text(), shown);
    QCOMPARE(text1()->cursorPosition(), shown.size());
    QCOMPARE(m_f->listed(), words);
    QCOMPARE(m_f->caption("Label4"), u"Kelime Sayısı: "_s + QString::number(words.size()));
    QVERIFY(!m_f->toolkit.busy());
    QCOMPARE(m_f->toolkit.messages(), QStringList{});
}

// Each Backspace searches again with what is left: KE lists one word, K lists four, and the empty
// box lists all twelve.
void TestSearching::backspaceToEmptyShowsAll()
{
    typeText(text1(), u"ke"_s);
    QCOMPARE(m_f->listed(), QStringList{u"KEDİ"_s});
    QTest::keyClick(text1(), Qt::Key_Backspace);
    // The parentheses are needed: without them the macro would take the commas inside the braces
    // as separating its own arguments.
    QCOMPARE(m_f->listed(), (QStringList{u"KALEM"_s, u"KAPI"_s, u"KARA"_s, u"KEDİ"_s}));
    QTest::keyClick(text1(), Qt::Key_Backspace);
    QCOMPARE(text1()->text(), QString());
    QCOMPARE(m_f->listed().size(), dictionaryLines.size());
    QCOMPARE(m_f->caption("Label4"), u"Kelime Sayısı: 12"_s);
}

void TestSearching::pasteUpperCasesWithoutFiltering()
{
    // A paste changes the text but releases no key in the box.
    text1()->insert(u"kal"_s);
    QCOMPARE(text1()->text(), u"KAL"_s);
    QCOMPARE(m_f->listed().size(), dictionaryLines.size());
}

// Upper-casing replaces the box's text, which would by itself send the caret to the end. Each row
// therefore gives the caret expected afterwards: KLM with the caret at 1 and "ae" typed becomes
// KAELM with the caret at 3, not 5.
void TestSearching::caretStaysWhereItWas_data()
{
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("action"); // "type", "backspace", "paste"
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caretAfter");

    // The search box and the word box upper-case the same way.
    for (const QByteArray &box : {QByteArray("Text1"), QByteArray("Text3")}) {
        // Starts a row with the box already filled in and returns it, so that each line below
        // streams the other six columns. The box's name goes into the row's name to keep the two
        // sets of rows apart.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", box.constData(), name) << box;
        };
        row("typing in the middle") << u"KLM"_s << 1 << u"type"_s << u"ae"_s << u"KAELM"_s << 3;
        // Here the argument is a number of key presses: two of them from caret 2 remove A and then
        // K, leaving LEM with the caret at 0.
        row("Backspace in the middle")
            << u"KALEM"_s << 2 << u"backspace"_s << u"2"_s << u"LEM"_s << 0;
        row("typing at the end") << u"KA"_s << 2 << u"type"_s << u"lem"_s << u"KALEM"_s << 5;
        row("typing at the start") << u"LEM"_s << 0 << u"type"_s << u"ka"_s << u"KALEM"_s << 2;
        row("Turkish letters in the middle")
            << u"ŞE"_s << 1 << u"type"_s << u"iş"_s << u"ŞİŞE"_s << 3;
        row("paste in the middle") << u"KM"_s << 1 << u"paste"_s << u"ale"_s << u"KALEM"_s << 4;
        row("paste at the end") << u"KA"_s << 2 << u"paste"_s << u"lem"_s << u"KALEM"_s << 5;
    }
}

void TestSearching::caretStaysWhereItWas()
{
    QFETCH(QByteArray, box);
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QString, action);
    QFETCH(QString, argument);
    QFETCH(QString, after);
    QFETCH(int, caretAfter);

    auto *edit = m_f->control<QLineEdit>(box.constData());
    edit->setFocus();
    edit->setText(before);
    // Set after the text, because setText() moves the caret to the end.
    edit->setCursorPosition(caret);
    if (action == u"type") {
        typeText(edit, argument);
    } else if (action == u"backspace") {
        for (int i = 0; i < argument.toInt(); ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        edit->insert(argument); // as a paste does
    }
    QCOMPARE(edit->text(), after);
    QCOMPARE(edit->cursorPosition(), caretAfter);
    // Putting the caret back must not leave text selected, or the next key typed would replace it.
    QVERIFY(!edit->hasSelectedText());
}

void TestSearching::selectionStaysWhereItWas()
{
    // A selection that outlives a change of the text keeps its place and its direction.
    for (bool caretAtStart : {false, true}) {
        // With its signals blocked the box keeps the small letters and the selection made below,
        // until Text1_Change() is called by hand. Otherwise setText() would have upper-cased the
        // text already and the call would have nothing to change.
        const QSignalBlocker quiet(text1());
        text1()->setText(u"kalem"_s);
        if (caretAtStart)
            text1()->setSelection(4, -3);
        else
            text1()->setSelection(1, 3);
        m_f->window->Text1_Change();
        QCOMPARE(text1()->text(), u"KALEM"_s);
        QCOMPARE(text1()->selectedText(), u"ALE"_s);
        QCOMPARE(text1()->cursorPosition(), caretAtStart ? 1 : 4);
    }
}

void TestSearching::f3AndF4SelectTheirBox_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QStringList>("listed"); // after F3, by the prefix search of its release
    QTest::addRow("short texts") << u"KA"_s << u"elma"_s
                                 << QStringList{u"KALEM"_s, u"KAPI"_s, u"KARA"_s};
    // Longer than any fixed length: all of it is selected all the same.
    QTest::addRow("texts of 1500 characters")
        << u"K"_s + QString(1499, u'A') << QString(1500, u'e') << QStringList{};
}

void TestSearching::f3AndF4SelectTheirBox()
{
    QFETCH(QString, search);
    QFETCH(QString, find);
    QFETCH(QStringList, listed);
    text1()->setText(search);
    text6()->setText(find);
    // Command6 fills the list again but leaves both boxes' texts alone, which the selection checks
    // below rely on.
    QTest::mouseClick(m_f->control("Command6"), Qt::LeftButton);
    QCOMPARE(m_f->listed().size(), dictionaryLines.size());

    // F4 from the search box: the find box takes the focus with all of its text selected.
    text1()->setFocus();
    pressKey(text1(), Qt::Key_F4);
    QCOMPARE(m_f->focused(), u"Text6"_s);
    QCOMPARE(text6()->selectedText(), find);

    // The list is made full once more, so that the shorter list after F3 can only come from the
    // search F3 itself sets off.
    QTest::mouseClick(m_f->control("Command6"), Qt::LeftButton);
    QCOMPARE(m_f->listed().size(), dictionaryLines.size());

    // F3 from the list: the search box takes the focus with all of its text selected, and the
    // release of F3 in the box runs the prefix search again.
    m_f->control("List1")->setFocus();
    pressKey(m_f->control("List1"), Qt::Key_F3);
    QCOMPARE(m_f->focused(), u"Text1"_s);
    QCOMPARE(text1()->selectedText(), search);
    QCOMPARE(m_f->listed(), listed);
}

// The needle is looked for in the whole stored line, ignoring case, so "elma" finds ELMA by its
// word and ARMUT by its detail "elma gibi".
void TestSearching::contentSearch_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QStringList>("words");

    QTest::addRow("word and details, ignoring case")
        << u"elma"_s << false << QStringList{u"ARMUT"_s, u"ELMA"_s};
    QTest::addRow("by Enter") << u"Elma"_s << true << QStringList{u"ARMUT"_s, u"ELMA"_s};
    // The separator counts as part of the line: "ELMA", TAB, "meyve" contains "a", TAB, "mey".
    QTest::addRow("across a TAB") << u"a\tmey"_s << false << QStringList{u"ELMA"_s};
    QTest::addRow("second detail") << u"kırmızı"_s << true << QStringList{u"ELMA"_s};
    QTest::addRow("Turkish i") << u"değil"_s << false << QStringList{u"İNCE"_s};
    QTest::addRow("lower-case stored word") << u"araba"_s << false << QStringList{u"Araba"_s};
    // ARMUT stands before Araba because capital R sorts ahead of small r.
    QTest::addRow("empty lists every word")
        << QString() << false
        << QStringList{u"ARMUT"_s, u"Araba"_s, u"ÇAM"_s,   u"ELMA"_s, u"ILIK"_s, u"IRMAK"_s,
                       u"İĞNE"_s,  u"İNCE"_s,  u"KALEM"_s, u"KAPI"_s, u"KARA"_s, u"KEDİ"_s};
    QTest::addRow("nothing") << u"zzz"_s << true << QStringList{};
}

void TestSearching::contentSearch()
{
    QFETCH(QString, needle);
    QFETCH(bool, byEnter);
    QFETCH(QStringList, words);

    text6()->setText(needle);
    QCOMPARE(text6()->text(), needle); // the find box is not upper-cased
    m_f->toolkit.reset();
    if (byEnter)
        QTest::keyClick(text6(), Qt::Key_Return);
    else
        QTest::mouseClick(m_f->control("Command5"), Qt::LeftButton);
    QCOMPARE(m_f->listed(), words);
    QCOMPARE(m_f->caption("Label4"), u"Kelime Sayısı: "_s + QString::number(words.size()));
    // Busy is switched on once and off once. The reset before the search keeps earlier changes out
    // of this history.
    QCOMPARE(m_f->toolkit.busyHistory(), (QList<bool>{true, false}));
}

// In the details the word is followed by a colon and each field ends its own line. The empty field
// after the last TAB of these entries therefore shows as a blank line at the end.
void TestSearching::downArrowMovesToList_data()
{
    QTest::addColumn<bool>("fromFindBox");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("details");
    QTest::addRow("search box") << false << u"KALEM"_s << u"KALEM:\r\nyazı aracı\r\n\r\n"_s;
    QTest::addRow("find box") << true << u"ARMUT"_s << u"ARMUT:\r\nelma gibi\r\n\r\n"_s;
}

void TestSearching::downArrowMovesToList()
{
    QFETCH(bool, fromFindBox);
    QFETCH(QString, word);
    QFETCH(QString, details);

    QLineEdit *box = fromFindBox ? text6() : text1();
    if (fromFindBox) {
        typeText(box, u"elma"_s);
        QTest::keyClick(box, Qt::Key_Return);
    } else {
        typeText(box, u"ka"_s);
    }
    const QStringList before = m_f->listed();
    pressKey(box, Qt::Key_Down);

    auto *list = m_f->control<QListView>("List1");
    QCOMPARE(m_f->focused(), u"List1"_s);
    // value(0) gives an invalid index with row -1 when nothing is selected, so the check fails
    // cleanly instead of reading past an empty list.
    QCOMPARE(list->selectionModel()->selectedIndexes().value(0).row(), 0);
    QCOMPARE(text1()->text(), word);
    QCOMPARE(m_f->control<DetailsBox>("Text2")->text(), details);
    // Text1 now holds KALEM, for which a new search would list one word instead of three.
    QCOMPARE(m_f->listed(), before); // taking the word does not filter again
    QCOMPARE(m_f->toolkit.messages(), QStringList{});

    // Down again from the box with the first item still selected shows it again.
    m_f->control<DetailsBox>("Text2")->setText(QString());
    pressKey(box, Qt::Key_Down);
    QCOMPARE(m_f->control<DetailsBox>("Text2")->text(), details);
}

// With no row to select, Down still moves the focus, but the typed text stays and no message
// appears.
void TestSearching::downArrowIntoEmptyList()
{
    typeText(text1(), u"1"_s);
    QCOMPARE(m_f->listed(), QStringList{});
    m_f->toolkit.reset();
    pressKey(text1(), Qt::Key_Down);
    QCOMPARE(m_f->focused(), u"List1"_s);
    QCOMPARE(text1()->text(), u"1"_s);
    QCOMPARE(m_f->toolkit.messages(), QStringList{});
}

void TestSearching::countFollowsTheList_data()
{
    // After a search for 'ka' (three words), one step that changes the list's rows.
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("rows");
    // KALEMLİK also begins with KA, so it joins the three words listed.
    QTest::addRow("EKLE in the filtered list") << u"EKLE"_s << 4;
    // Deleting KALEM leaves no rows at all, not the two other words that matched.
    QTest::addRow("a deletion empties the list") << u"Delete"_s << 0;
}

// Label4 always counts the rows the list shows, whatever step changed them.
void TestSearching::countFollowsTheList()
{
    QFETCH(QString, step);
    QFETCH(int, rows);
    typeText(text1(), u"ka"_s);
    QCOMPARE(m_f->caption("Label4"), u"Kelime Sayısı: 3"_s);
    m_f->toolkit.answer({true});

    if (step == u"EKLE") {
        m_f->control<QLineEdit>("Text3")->setText(u"KALEMLİK"_s);
        m_f->control<QPushButton>("Command3")->click();
    } else {
        // Down selects the first row, KALEM, which gives Delete a word to work on.
        pressKey(text1(), Qt::Key_Down);
        pressKey(m_f->control<QListView>("List1"), Qt::Key_Delete);
    }

    QCOMPARE(m_f->toolkit.messages(), QStringList{});
    QCOMPARE(m_f->listed().size(), rows);
    QCOMPARE(m_f->caption("Label4"), u"Kelime Sayısı: "_s + QString::number(rows));
}

// Words typed without their Turkish letters are found, with a note that does not take the
// focus, once the exact search finds nothing; choosing one works as from any list.
void TestSearching::withoutTurkishLetters()
{
    // This test needs words that differ only in their Turkish letters, so it opens a second window
    // on a dictionary of its own beside the one from init().
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"GÜNEŞ\tsun"_s, u"GÜNEŞLİ"_s, u"GÜNEY"_s, u"IŞIK"_s, u"İŞİK"_s,
                               u"ÇOCUK\tküçük"_s, u"SU"_s, u"ŞU"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    auto *search = f.control<QLineEdit>("Text1");
    auto *note = f.control<QLabel>("Label5");
    // A hidden note reads as empty, so one comparison checks both that it shows and what it says.
    auto noteShown = [&] { return note->isVisible() ? note->text() : QString(); };
    const QString found = u"Türkçe harfler yok sayılarak bulundu"_s;

    typeText(search, u"gunes"_s);
    QCOMPARE(search->text(), u"GUNES"_s);
    // GÜNEY is left out: with its marks dropped it is GUNEY, which does not begin with GUNES.
    QCOMPARE(f.listed(), (QStringList{u"GÜNEŞ"_s, u"GÜNEŞLİ"_s}));
    QCOMPARE(f.caption("Label4"), u"Kelime Sayısı: 2"_s);
    QCOMPARE(noteShown(), found);
    QCOMPARE(f.focused(), u"Text1"_s);
    // Whole, and clear of every control around it.
    QVERIFY(note->heightForWidth(note->width()) <= note->height());
    for (const char *other : {"Text1", "Text2", "Command6", "Label4", "List1"})
        QVERIFY2(!note->geometry().intersects(f.control(other)->geometry()), other);
    // Qt keeps ownership of the interface, so it is not deleted here.
    QAccessibleInterface *told = QAccessible::queryAccessibleInterface(note);
    QCOMPARE(told->role(), QAccessible::AlertMessage);
    QCOMPARE(told->text(QAccessible::Name), found);

    // "isik" is İSİK in the box: I and İ alike, the I bucket first.
    search->clear();
    typeText(search, u"isik"_s);
    QCOMPARE(f.listed(), (QStringList{u"IŞIK"_s, u"İŞİK"_s}));
    QCOMPARE(noteShown(), found);

    // Found exactly: the words with Turkish letters are not added, and the note goes.
    search->clear();
    typeText(search, u"su"_s);
    // ŞU would match SU without its mark, but the exact match keeps that looser search from
    // running.
    QCOMPARE(f.listed(), QStringList{u"SU"_s});
    QCOMPARE(noteShown(), QString());
    // Typed after "su", this makes SUX, which matches nothing with or without the marks, so there
    // is no note either.
    typeText(search, u"x"_s);
    QCOMPARE(f.listed(), QStringList{});
    QCOMPARE(noteShown(), QString());

    // Choosing the word: the search box takes it and the details show its entry.
    search->clear();
    typeText(search, u"gunes"_s);
    pressKey(search, Qt::Key_Down);
    QCOMPARE(search->text(), u"GÜNEŞ"_s);
    QCOMPARE(f.control<DetailsBox>("Text2")->text(), u"GÜNEŞ:\r\nsun\r\n"_s);
    QCOMPARE(f.listed(), (QStringList{u"GÜNEŞ"_s, u"GÜNEŞLİ"_s}));

    // The content search alike, and "Tümünü göster" takes the note away.
    f.control<QLineEdit>("Text6")->setText(u"kucuk"_s);
    QTest::mouseClick(f.control("Command5"), Qt::LeftButton);
    // Found through its detail "küçük", so marks are ignored in the details as well as in the
    // word.
    QCOMPARE(f.listed(), QStringList{u"ÇOCUK"_s});
    QCOMPARE(noteShown(), found);
    QTest::mouseClick(f.control("Command6"), Qt::LeftButton);
    QCOMPARE(f.listed().size(), 8);
    QCOMPARE(noteShown(), QString());
    QCOMPARE(f.toolkit.messages(), QStringList{});
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestSearching)
#include "tst_searching.moc"
