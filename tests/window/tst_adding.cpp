// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "editsupport.h"
#include "saving.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <unistd.h>

using namespace tevran;
using namespace Qt::StringLiterals;

// Drives the window's add path as a user would: tests fill or type into Text3 (the word), Text4
// and Text5 (the details), trigger Command3, then compare the dictionary file, the window's
// memory, the list and the recorded boxes with what is expected. A test that opens a window has
// its own temporary folder and writes any starting lines before the window is shown, because
// start-up reads them. A successful addition appends one line and empties the editor; a refused or
// failed one must leave file, list and editor as they were.
class TestAdding : public QObject
{
    Q_OBJECT

private slots:
    void addsTypedEntry();
    // Qt Test pairs these slots by name: the one ending in _data fills the table, and the slot
    // without the suffix then runs once for each row. Renaming one of a pair without the other
    // leaves the test with no rows to fetch.
    void typedLettersReachTheFileAsTheirBytes_data();
    void typedLettersReachTheFileAsTheirBytes();
    void sameWordTwice();
    void enterWalksToTheButton_data();
    void enterWalksToTheButton();
    void enterSelectsTheNextBox();
    void clickSelectsTheChosenText_data();
    void clickSelectsTheChosenText();
    void detailsOfTheChosenEntry_data();
    void detailsOfTheChosenEntry();
    void spaceOnTheButton_data();
    void spaceOnTheButton();
    void heldButtonLooksPressed();
    void refusesInput_data();
    void refusesInput();
    void failedAppend_data();
    void failedAppend();
    void appendFailureTexts_data();
    void appendFailureTexts();
    void appendWithoutFolder();
    void plantedLockRefused();
};

namespace {

const QString Empty = u"Kelime boş olamaz!"_s;
// The accepted first letters are part of the message and are compared character by character. Q
// and W are among them, Ğ and X are not, which is why the refusal rows can use ĞAZ and XENON.
const QString NoLetter = u"Kelime şu harflerden biriyle başlamalıdır:\r\n"
                         u"A B C Ç D E F G H I İ J K L M N O Ö P Q R S Ş T U Ü V W Y Z"_s;

// Gives the boxes in the order word, first detail, second detail, the order in which fillEditor
// takes them, so a result compares directly with a row's list.
QStringList editorTexts(WindowFixture &f)
{
    return {box(f, "Text3")->text(), box(f, "Text4")->text(), box(f, "Text5")->text()};
}

} // namespace

// Follows one entry from the keys to every place it must reach: the file, the sorted list, the
// total and the in-memory lines.
void TestAdding::addsTypedEntry()
{
    DictionaryFolder folder;
    // KAPI comes before ARI in the file, so a list that merely repeated the file's order would
    // fail the sorted comparison further down.
    QVERIFY(folder.writeLines({u"KAPI\tkapı\t"_s, u"ARI\t\t"_s, u"LALE\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const QByteArray before = folder.bytes();

    box(f, "Text3")->setFocus();
    typeText(box(f, "Text3"), u"kalem"_s);
    QCOMPARE(box(f, "Text3")->text(), u"KALEM"_s);
    // The word box turns the typed letters into capitals. The caret must still stand after the
    // fifth letter, or the next key would land inside the word.
    QCOMPARE(box(f, "Text3")->cursorPosition(), 5);
    box(f, "Text4")->setFocus();
    typeText(box(f, "Text4"), u"yazı aracı"_s);
    QCOMPARE(box(f, "Text4")->text(), u"yazı aracı"_s); // details keep their case

    f.control<QPushButton>("Command3")->click();

    // The old bytes must remain an unchanged prefix, since adding appends and does not rewrite.
    // The ı of the detail is the single byte FD, and the empty second detail still leaves its TAB
    // before CR LF.
    QCOMPARE(folder.bytes(), before + "KALEM\tyaz\xFD arac\xFD\t\r\n");
    QCOMPARE(f.listed(), (QStringList{u"ARI"_s, u"KALEM"_s, u"KAPI"_s, u"LALE"_s}));
    QCOMPARE(f.caption("Label3"), u"4"_s);
    // Memory is grouped by first letter but not sorted within a letter: KALEM was added last, so
    // it follows KAPI here, although the list above shows it first.
    QCOMPARE(memoryLines(*f.window), (QStringList{u"ARI\t\t"_s, u"KAPI\tkapı\t"_s,
                                                  u"KALEM\tyazı aracı\t"_s, u"LALE\t\t"_s}));
    // Success empties the three boxes and puts the focus back on the word box, ready for the next
    // entry.
    QCOMPARE(editorTexts(f), (QStringList{QString(), QString(), QString()}));
    QCOMPARE(f.focused(), u"Text3"_s);
    QCOMPARE(f.toolkit.messages(), QStringList{});
    QVERIFY(!f.toolkit.busy());
}

void TestAdding::typedLettersReachTheFileAsTheirBytes_data()
{
    // What is typed in the word box and the first detail, and the line's bytes in the file.
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("detail");
    // The expected line is given as raw bytes, not as text run through a converter, so a wrong
    // conversion cannot cancel itself out in the comparison.
    QTest::addColumn<QByteArray>("line");
    QTest::addRow("ördek") << u"ördek"_s << u"ö"_s << QByteArray("\xD6RDEK\t\xF6\t\r\n");
    QTest::addRow("üzüm") << u"üzüm"_s << u"ü"_s << QByteArray("\xDCZ\xDCM\t\xFC\t\r\n");
    QTest::addRow("çığ") << u"çığ"_s << u"çığ"_s << QByteArray("\xC7I\xD0\t\xE7\xFD\xF0\t\r\n");
    // The literal is split before the E because a hex escape in C++ takes in every hex digit that
    // follows: written in one piece, the last escape would swallow the E. The same split is needed
    // wherever a letter from A to F follows an escape.
    QTest::addRow("şişe") << u"şişe"_s << u"ş"_s
                          << QByteArray("\xDE\xDD\xDE"
                                        "E\t\xFE\t\r\n");
    QTest::addRow("ılık") << u"ılık"_s << u"i"_s << QByteArray("ILIK\ti\t\r\n");
    // Â is accepted inside a word and has its own byte in the code page; only as a first letter is
    // it refused, as the ÂLEM row of refusesInput_data shows.
    QTest::addRow("circumflex") << u"kâr"_s << u"â"_s << QByteArray("K\xC2R\t\xE2\t\r\n");
}

// No line is written beforehand, so after one addition the whole file must equal the row's line.
void TestAdding::typedLettersReachTheFileAsTheirBytes()
{
    QFETCH(QString, word);
    QFETCH(QString, detail);
    QFETCH(QByteArray, line);
    DictionaryFolder folder;
    WindowFixture f(folder.path());
    QVERIFY(f.show());

    box(f, "Text3")->setFocus();
    typeText(box(f, "Text3"), word);
    box(f, "Text4")->setFocus();
    typeText(box(f, "Text4"), detail);
    f.control<QPushButton>("Command3")->click();

    QCOMPARE(folder.bytes(), line);
    QCOMPARE(f.toolkit.messages(), QStringList{});
}

// A word is not a unique key: adding an equal entry again gives a second line, a second place in
// the list and a total of 2, with neither copy replacing the other.
void TestAdding::sameWordTwice()
{
    DictionaryFolder folder;
    WindowFixture f(folder.path());
    QVERIFY(f.show());

    for (int i = 0; i < 2; ++i) {
        // The boxes are filled anew in each round because the successful addition before it has
        // emptied them.
        fillEditor(f, u"ELMA"_s, u"meyve"_s, QString());
        f.control<QPushButton>("Command3")->click();
    }
    QCOMPARE(folder.bytes(), QByteArray("ELMA\tmeyve\t\r\nELMA\tmeyve\t\r\n"));
    QCOMPARE(f.listed(), (QStringList{u"ELMA"_s, u"ELMA"_s}));
    QCOMPARE(f.caption("Label3"), u"2"_s);
    QCOMPARE(f.window->store().TOPLAM(), 2);
}

// The two keys reach a button by different ways: Qt clicks it when Space is released, while Return
// can act only on the press. Each must lead to exactly one entry.
void TestAdding::enterWalksToTheButton_data()
{
    QTest::addColumn<Qt::Key>("press");
    QTest::addRow("Space on EKLE") << Qt::Key_Space;
    QTest::addRow("Enter on EKLE") << Qt::Key_Return;
}

// Uses the keyboard alone after the first setFocus. The keys go to whichever widget has the focus,
// so a wrong step in the walk from Text3 through Text4 and Text5 to Command3 shows at once.
void TestAdding::enterWalksToTheButton()
{
    QFETCH(Qt::Key, press);
    DictionaryFolder folder;
    WindowFixture f(folder.path());
    QVERIFY(f.show());

    box(f, "Text3")->setFocus();
    typeText(box(f, "Text3"), u"şişe"_s);
    pressKey(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.focused(), u"Text4"_s);
    typeText(QApplication::focusWidget(), u"içecek kabı"_s);
    pressKey(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.focused(), u"Text5"_s);
    pressKey(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.focused(), u"Command3"_s);
    QCOMPARE(folder.bytes(), QByteArray()); // reaching the button adds nothing

    // The addition moves the focus back to Text3. If that happens on the press, pressKey delivers
    // the release to Text3 instead of the button, and this stray release must not add or move
    // anything.
    pressKey(QApplication::focusWidget(), press);
    // One key, one entry.
    QCOMPARE(folder.bytes(), QByteArray("\xDE\xDD\xDE"
                                        "E\ti\xE7"
                                        "ecek kab\xFD\t\r\n"));
    QCOMPARE(f.listed(), QStringList{u"ŞİŞE"_s});
    QCOMPARE(f.focused(), u"Text3"_s);
}

// After choosing a word, Enter into the next box selects its text as Tab does: what is typed
// there replaces the old detail instead of being glued to it.
void TestAdding::enterSelectsTheNextBox()
{
    DictionaryFolder folder;
    // Both details are filled, so each Enter has a text to select; an empty box would let the
    // selection checks prove nothing.
    QVERIFY(folder.writeLines({u"GÜL\tbir çalı\tdikenli"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    auto *list = f.control<QAbstractItemView>("List1");
    // Setting the current index is enough to choose the entry: the window copies its fields into
    // the editor, as the next comparison confirms.
    list->setCurrentIndex(list->model()->index(0, 0));
    QCOMPARE(editorTexts(f), (QStringList{u"GÜL"_s, u"bir çalı"_s, u"dikenli"_s}));

    box(f, "Text3")->setFocus();
    pressKey(box(f, "Text3"), Qt::Key_Return);
    QCOMPARE(f.focused(), u"Text4"_s);
    QCOMPARE(box(f, "Text4")->selectedText(), u"bir çalı"_s);
    typeText(box(f, "Text4"), u"bir çiçek"_s);
    pressKey(box(f, "Text4"), Qt::Key_Return);
    QCOMPARE(f.focused(), u"Text5"_s);
    QCOMPARE(box(f, "Text5")->selectedText(), u"dikenli"_s);
    typeText(box(f, "Text5"), u"kırmızı"_s);
    // The word is still GÜL: passing through its box with Enter must not alter it, and each detail
    // holds the new text alone.
    QCOMPARE(editorTexts(f), (QStringList{u"GÜL"_s, u"bir çiçek"_s, u"kırmızı"_s}));
}

void TestAdding::clickSelectsTheChosenText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("edited"); // the user changed the box's text before the click
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addRow("word box") << u"Text3"_s << false << u"deneme"_s << u"DENEME"_s;
    QTest::addRow("second detail") << u"Text5"_s << false << u"uzun"_s << u"uzun"_s;
    // Text the user wrote is theirs: a click puts the caret where it falls, as anywhere.
    QTest::addRow("edited box") << u"Text4"_s << true << u"x"_s << u"bir yolx"_s;
}

// A first click into a box that holds the chosen entry's text selects all of it, as Tab and
// Enter do: what is typed replaces the old text instead of gluing into it mid-word.
void TestAdding::clickSelectsTheChosenText()
{
    QFETCH(QString, name);
    QFETCH(bool, edited);
    QFETCH(QString, typed);
    QFETCH(QString, after);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"YOLCULUK\tbir gezi\tsefer"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    auto *list = f.control<QAbstractItemView>("List1");
    list->setCurrentIndex(list->model()->index(0, 0));
    auto *target = f.window->findChild<QLineEdit *>(name);
    if (edited) {
        // setText resets QLineEdit's own modified flag, so that flag alone would not reveal this
        // edit. The list takes the focus afterwards so that the click below enters the box from
        // outside.
        target->setText(u"bir yol"_s);
        list->setFocus();
    }

    // The click falls halfway across the box. In the edited row that point must lie to the right
    // of the short text, so the caret lands at its end and x gives "bir yolx"; in the other rows
    // the whole text is selected and replaced.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(target->width() / 2, 5));
    QCOMPARE(f.focused(), name);
    typeText(target, typed);
    QCOMPARE(target->text(), after);
}

// An empty questions list means that the entry is added at the first click without any box.
// Otherwise the list holds the full text of the one question expected.
void TestAdding::detailsOfTheChosenEntry_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("questions");

    const QString asked = u"Açıklama kutularında hâlâ GÜNEŞ kelimesinin kaydı duruyor:\r\n"_s;
    // Only the second box still equals the chosen entry, so only that detail is named and the
    // closing sentence is in the singular. The next row leaves both and needs the plural form.
    QTest::addRow("second detail left")
        << u"ZEYTİNLİK"_s << u"zeytin bahçesi"_s << u"gök cismi"_s
        << QStringList{asked + u"İkinci açıklama: gök cismi\r\n\r\nZEYTİNLİK bu açıklamayla "
                               u"eklensin mi?"_s};
    QTest::addRow("both left") << u"ZEYTİNLİK"_s << u"yıldız"_s << u"gök cismi"_s
                               << QStringList{asked + u"Birinci açıklama: yıldız\r\nİkinci "
                                                      u"açıklama: gök cismi\r\n\r\nZEYTİNLİK "
                                                      u"bu açıklamalarla eklensin mi?"_s};
    // Nothing of the chosen entry is left, or it is the chosen word again: nothing to ask.
    QTest::addRow("both typed") << u"ZEYTİNLİK"_s << u"zeytin bahçesi"_s << u"ağaç"_s
                                << QStringList{};
    // An emptied box holds nothing of the old entry, so it raises no question, although the user
    // never typed a new second detail.
    QTest::addRow("second emptied")
        << u"ZEYTİNLİK"_s << u"zeytin bahçesi"_s << QString() << QStringList{};
    // With the same word the details belong to it, so an equal second entry is added without a
    // question.
    QTest::addRow("same word") << u"GÜNEŞ"_s << u"yıldız"_s << u"gök cismi"_s << QStringList{};
}

// EKLE never adds a detail the user did not type or see for the new word: a detail box still
// holding the chosen entry's text is named in a question whose default is Hayır; Hayır adds
// nothing and selects that box's text, Evet adds it as it is.
void TestAdding::detailsOfTheChosenEntry()
{
    QFETCH(QString, word);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, questions);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"GÜNEŞ\tyıldız\tgök cismi"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    auto *list = f.control<QAbstractItemView>("List1");
    list->setCurrentIndex(list->model()->index(0, 0));
    fillEditor(f, word, first, second);
    const QByteArray before = folder.bytes();
    const QString line = word + u'\t' + first + u'\t' + second;

    // The answer is queued before the click because the question is answered while the click is
    // still being handled. In rows without a question it is left unused.
    f.toolkit.answer({false});
    f.control<QPushButton>("Command3")->click();
    QCOMPARE(f.toolkit.confirmations(), questions);
    // Where nothing is asked, the first click must already have written the line, and the rest of
    // the test does not apply.
    if (questions.isEmpty()) {
        QCOMPARE(folder.bytes(), before + fileBytesOf({line}));
        return;
    }
    QCOMPARE(f.toolkit.confirmationDefaults(), QList<bool>{false});
    QCOMPARE(f.toolkit.callsOf(FakeToolkit::Kind::Confirm).first().title, u"UYARI"_s);
    QCOMPARE(folder.bytes(), before);
    QCOMPARE(editorTexts(f), (QStringList{word, first, second}));
    // Hayır: the box that holds the old text is ready to be typed over.
    auto *left = box(f, first == u"yıldız" ? "Text4" : "Text5");
    // When both details are left over, the first of them gets the focus, so "both left" expects
    // Text4 and "second detail left" expects Text5.
    QCOMPARE(f.focused(), left->objectName());
    QCOMPARE(left->selectedText(), left->text());

    // Hayır is not remembered as consent: the editor is unchanged, so the same click asks again,
    // and this time Evet adds the line exactly once to the bytes taken at the start.
    f.toolkit.answer({true});
    f.control<QPushButton>("Command3")->click();
    QCOMPARE(folder.bytes(), before + fileBytesOf({line}));
    QVERIFY(!f.toolkit.busy());
}

void TestAdding::spaceOnTheButton_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("added");
    QTest::addRow("added") << u"KALEM"_s << true;
    // Ğ begins no bucket, so this word brings up a message box; the other row must show none.
    QTest::addRow("refused") << u"ĞAZ"_s << false;
}

// Space on EKLE adds as a click does. The button is drawn released with what the click
// changed, after it; and before any message box, which must not stand over a pressed button.
void TestAdding::spaceOnTheButton()
{
    QFETCH(QString, word);
    QFETCH(bool, added);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    fillEditor(f, word, u"yazı aracı"_s, QString());
    auto *button = f.control<QPushButton>("Command3");
    bool releasedAtBox = false;
    // The hook runs at the moment a box comes up and records the button's state then; looking
    // after the click would be too late. The flag starts as false, so the refused row fails if no
    // box appears, and the added row expects it to stay false.
    f.toolkit.onBox = [&](const QString &) {
        releasedAtBox = button->updatesEnabled() && !button->isDown();
    };
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(f.toolkit.messages().size(), added ? 0 : 1);
    QCOMPARE(releasedAtBox, !added);
    QCOMPARE(f.caption("Label3"), added ? u"2"_s : u"1"_s);
    QCOMPARE(f.listed().size(), added ? 2 : 1);
    // Painting of the button must be switched on again whichever way the click ended; left off,
    // the button would stop being redrawn.
    QVERIFY(button->updatesEnabled());
    QVERIFY(!button->isDown());
}

// A key held down on EKLE shows the button pressed, in the next frame rather than inside the
// press; nothing is added until the key is let go.
void TestAdding::heldButtonLooksPressed()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    fillEditor(f, u"KALEM"_s, u"yazı aracı"_s, QString());
    auto *button = f.control<QPushButton>("Command3");
    button->setFocus();
    // Paints still pending from showing the window and moving the focus are worked off first, so
    // that the counter sees only those caused by the key.
    QCoreApplication::processEvents();
    PaintCounter watch;
    button->installEventFilter(&watch);
    QTest::keyPress(button, Qt::Key_Space);
    QVERIFY(button->isDown());
    QVERIFY(button->updatesEnabled());
    // The paint may come after the key press has returned, so this waits in the event loop for it
    // instead of checking once.
    QTRY_VERIFY(watch.paints > 0);
    QCOMPARE(f.listed().size(), 1);
    // Set back to zero so that the later wait is met only by a paint that follows the release, not
    // by the one from the press.
    watch.paints = 0;
    QTest::keyRelease(button, Qt::Key_Space);
    QCOMPARE(f.listed().size(), 2);
    QVERIFY(!button->isDown());
    QTRY_VERIFY(watch.paints > 0);
}

// Each row gives the word, the first detail and the second detail, then the exact message. The
// words in the first group can be written to the file but begin with no accepted letter, or are
// empty.
void TestAdding::refusesInput_data()
{
    QTest::addColumn<QStringList>("editor");
    QTest::addColumn<QString>("message");

    // A word no bucket would keep: it would be listed once and then vanish.
    QTest::addRow("empty word") << QStringList{QString(), u"x"_s, QString()} << Empty;
    QTest::addRow("all boxes empty") << QStringList{QString(), QString(), QString()} << Empty;
    QTest::addRow("begins with Ğ") << QStringList{u"ĞAZ"_s, QString(), QString()} << NoLetter;
    QTest::addRow("begins with X") << QStringList{u"XENON"_s, QString(), QString()} << NoLetter;
    QTest::addRow("begins with a digit") << QStringList{u"1A"_s, QString(), QString()} << NoLetter;
    QTest::addRow("begins with a space") << QStringList{u" A"_s, QString(), QString()} << NoLetter;
    QTest::addRow("begins with a sign") << QStringList{u"-A"_s, QString(), QString()} << NoLetter;
    QTest::addRow("begins with a letter outside the table")
        << QStringList{u"éTUDE"_s, QString(), QString()} << NoLetter;
    QTest::addRow("begins with Â") << QStringList{u"ÂLEM"_s, QString(), QString()} << NoLetter;
    QTest::addRow("begins with Î") << QStringList{u"ÎMAN"_s, QString(), QString()} << NoLetter;
    QTest::addRow("begins with Û") << QStringList{u"ÛFUK"_s, QString(), QString()} << NoLetter;

    // Input that would split the entry or that the file cannot hold.
    // Invisible characters are named in words or by their code.
    QTest::addRow("TAB in the word")
        << QStringList{u"KA\tLEM"_s, QString(), QString()}
        << u"Kelime kutusunda dosyaya yazılamayan bir karakter var: sekme (TAB)"_s;
    QTest::addRow("CR in the first detail")
        << QStringList{u"KALEM"_s, u"a\rb"_s, QString()}
        << u"Birinci açıklama kutusunda dosyaya yazılamayan bir karakter var: satır sonu (CR)"_s;
    QTest::addRow("LF in the second detail")
        << QStringList{u"KALEM"_s, QString(), u"a\nb"_s}
        << u"İkinci açıklama kutusunda dosyaya yazılamayan bir karakter var: satır sonu (LF)"_s;
    QTest::addRow("zero-width space")
        << QStringList{u"KALEM"_s, u"a\u200Bb"_s, QString()}
        << u"Birinci açıklama kutusunda dosyaya yazılamayan görünmez bir karakter var (U+200B)."_s;
    // This word fails twice, by its TAB and by its first character. The TAB must be reported, so
    // unwritable characters are looked for before the first letter is judged.
    QTest::addRow("TAB before a bad first letter")
        << QStringList{u"\tKALEM"_s, QString(), QString()}
        << u"Kelime kutusunda dosyaya yazılamayan bir karakter var: sekme (TAB)"_s;
    QTest::addRow("check mark in the first detail")
        << QStringList{u"KALEM"_s, u"tamam ✓"_s, QString()}
        << u"Birinci açıklama kutusunda dosyaya yazılamayan bir karakter var: ✓"_s;
    // The emoji takes two UTF-16 units in a QString. The message must show the whole character,
    // not one half of the pair.
    QTest::addRow("character beyond the first plane")
        << QStringList{u"KALEM"_s, QString(), u"gülen 😀 yüz"_s}
        << u"İkinci açıklama kutusunda dosyaya yazılamayan bir karakter var: 😀"_s;
    QTest::addRow("invisible space")
        << QStringList{u"KALEM"_s, u"a\u2003b"_s, QString()}
        << u"Birinci açıklama kutusunda dosyaya yazılamayan görünmez bir karakter var (U+2003)."_s;
    // A combining mark shown alone would attach itself to the text before it in the message, so it
    // is described in words with its code.
    QTest::addRow("combining dot above")
        << QStringList{u"KALEM"_s, QString(), u"i\u0307"_s}
        << u"İkinci açıklama kutusunda dosyaya yazılamayan bir karakter var: birleştirici nokta "
           u"(U+0307)"_s;
    QTest::addRow("another combining mark")
        << QStringList{u"KALEM"_s, u"e\u0301"_s, QString()}
        << u"Birinci açıklama kutusunda dosyaya yazılamayan bir karakter var: birleştirici bir "
           u"işaret (U+0301)"_s;
    QTest::addRow("unwritable character in the word")
        << QStringList{u"KALEM✓"_s, QString(), QString()}
        << u"Kelime kutusunda dosyaya yazılamayan bir karakter var: ✓"_s;
    // The first box in order is named, and a corrupting detail is told before a bad word.
    QTest::addRow("first box first")
        << QStringList{u"ĞAZ"_s, u"✓"_s, u"\t"_s}
        << u"Birinci açıklama kutusunda dosyaya yazılamayan bir karakter var: ✓"_s;
}

void TestAdding::refusesInput()
{
    QFETCH(QStringList, editor);
    QFETCH(QString, message);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const QByteArray before = folder.bytes();
    fillEditor(f, editor[0], editor[1], editor[2]);
    // Read back instead of taken from the row, because the word box may change what it is given.
    // The details must match the row exactly, or a character dropped by a box would make the
    // refusal meaningless.
    const QStringList shown = editorTexts(f);
    QCOMPARE(shown.mid(1), editor.mid(1)); // the boxes really hold what the row gives
    // click() does not move the focus, so finding it still on Text4 afterwards shows that a
    // refusal leaves it alone, unlike a success, which moves it to Text3.
    box(f, "Text4")->setFocus();

    f.control<QPushButton>("Command3")->click();

    QCOMPARE(f.toolkit.messages(), QStringList{message});
    QCOMPARE(f.toolkit.callsOf(FakeToolkit::Kind::Message).first().title, programTitle());
    QCOMPARE(folder.bytes(), before);
    QCOMPARE(memoryLines(*f.window), QStringList{u"KAPI\t\t"_s});
    QCOMPARE(f.listed(), QStringList{u"KAPI"_s});
    QCOMPARE(f.caption("Label3"), u"1"_s);
    QCOMPARE(editorTexts(f), shown);
    QCOMPARE(f.focused(), u"Text4"_s);
    QVERIFY(!f.toolkit.busy());
    // A message must not come up while the window is still marked busy, since the user has to
    // answer it.
    QVERIFY(!f.toolkit.boxShownWhileBusy());
}

void TestAdding::failedAppend_data()
{
    QTest::addColumn<QString>("message");
    QTest::addRow("file-size limit")
        << u"TEVRAN.TXT dosyası kaydedilemedi!\r\nDosya boyutu sınırı aşıldı."_s;
}

void TestAdding::failedAppend()
{
    QFETCH(QString, message);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    fillEditor(f, u"KALEM"_s, u"yazı aracı"_s, u"kurşun"_s);

    // The file holds 8 bytes (KAPI, two TABs, CR LF), so the limit below is 11. The new line needs
    // 25 bytes, of which 3 fit, and the write breaks off partway.
    const QByteArray onDisk = folder.bytes();
    {
        // Room for a few bytes of the line only: a half-written line must not stay behind.
        FileSizeLimit limit(onDisk.size() + 3);
        // Without a working limit the addition would simply succeed. The block keeps the limit's
        // lifetime to the click, so the checks after it run without it.
        QVERIFY(limit.isArmed());
        f.control<QPushButton>("Command3")->click();
    }

    QCOMPARE(f.toolkit.messages(), QStringList{message});
    QCOMPARE(folder.bytes(), onDisk);
    // The lock file stays beside the dictionary after the attempt; any third name would be a
    // leftover of the failed write.
    QCOMPARE(QDir(folder.folder()).entryList(QDir::Files),
             QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
    QCOMPARE(memoryLines(*f.window), QStringList{u"KAPI\t\t"_s});
    QCOMPARE(f.listed(), QStringList{u"KAPI"_s});
    QCOMPARE(f.caption("Label3"), u"1"_s);
    // The user's text stays in the boxes after a failure, so the entry can be tried again without
    // typing it anew.
    QCOMPARE(editorTexts(f), (QStringList{u"KALEM"_s, u"yazı aracı"_s, u"kurşun"_s}));
    QVERIFY(!f.toolkit.busy());
    QVERIFY(!f.toolkit.boxShownWhileBusy());
}

void TestAdding::appendFailureTexts_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("sysError");
    QTest::addColumn<QString>("message");
    const QString failed = u"TEVRAN.TXT dosyası kaydedilemedi!\r\n"_s;
    // The causes a test cannot make for root, and the one "not found".
    QTest::addRow("no room") << int(StoreError::DiskFull) << ENOSPC
                             << failed + u"Diskte yer kalmadı."_s;
    QTest::addRow("size limit") << int(StoreError::FileTooLarge) << EFBIG
                                << failed + u"Dosya boyutu sınırı aşıldı."_s;
    QTest::addRow("file not writable")
        << int(StoreError::PermissionDenied) << EACCES << failed + u"Dosyaya yazma izni yok."_s;
    QTest::addRow("read-only disk") << int(StoreError::ReadOnlyDisk) << EROFS
                                    << failed + u"Dosyanın bulunduğu disk salt okunur; diske "
                                                u"hiçbir şey yazılamıyor."_s;
    QTest::addRow("other failure")
        << int(StoreError::IoError) << EIO << failed + u"Diske yazılırken bir hata oluştu."_s;
    // This cause has a message of its own and does not begin with the "could not be saved" line
    // that the other rows share.
    QTest::addRow("missing and cannot be created")
        << int(StoreError::NotFound) << ENOENT << u"TEVRAN.TXT dosyası bulunamadı!"_s;
}

// Calls the text function directly, without window or file, so causes that are hard to produce on
// a real disk are covered too.
void TestAdding::appendFailureTexts()
{
    QFETCH(int, error);
    QFETCH(int, sysError);
    QFETCH(QString, message);
    QCOMPARE(appendFailedMessage({StoreError(error), sysError}), message);
}

void TestAdding::appendWithoutFolder()
{
    // Only a file that is missing and cannot be created is "not found".
    DictionaryFolder folder;
    // The subfolder yok is not created, so the file is missing and an attempt to create it must
    // fail as well.
    WindowFixture f(QDir(folder.folder()).filePath(u"yok/TEVRAN.TXT"_s));
    QVERIFY(f.show());
    // Clears what start-up may have recorded about the missing file, so that the messages compared
    // below come from the click alone.
    f.toolkit.reset();
    fillEditor(f, u"KALEM"_s, u"yazı aracı"_s, QString());

    f.control<QPushButton>("Command3")->click();

    QCOMPARE(f.toolkit.messages(), QStringList{u"TEVRAN.TXT dosyası bulunamadı!"_s});
    QCOMPARE(f.listed(), QStringList{});
    QCOMPARE(editorTexts(f), (QStringList{u"KALEM"_s, u"yazı aracı"_s, QString()}));
    // The window must not create the missing folder on its own to make the addition work.
    QVERIFY(!QFileInfo::exists(folder.folder() + u"/yok"_s));
    QVERIFY(!f.toolkit.busy());
}

// A link planted at the lock file's name is not followed: the addition is refused with why, and
// neither the dictionary nor the file the link leads to changes.
void TestAdding::plantedLockRefused()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KAPI\t\t"_s}));
    const QByteArray before = folder.bytes();
    const QString elsewhere = QDir(folder.folder()).filePath(u"başka.txt"_s);
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // what lets the size check at the end detect even one byte written through the link.
    QVERIFY(QFile(elsewhere).open(QIODevice::WriteOnly));
    QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(),
                       QFile::encodeName(folder.path() + u".kilit"_s).constData()),
             0);
    // The window is built after the link exists, so the lock's name is already taken when it first
    // needs it.
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    fillEditor(f, u"KALEM"_s, QString(), QString());

    f.control<QPushButton>("Command3")->click();

    QCOMPARE(f.toolkit.messages(),
             QStringList{u"TEVRAN.TXT dosyası kaydedilemedi!\r\nSözlüğün yanındaki kilit dosyası "
                         u"(.kilit) bir bağlantı, normal bir dosya değil ya da sözlüğe yazamayan "
                         u"bir kullanıcıya ait; güvenlik nedeniyle dosyaya yazılmadı."_s});
    QCOMPARE(folder.bytes(), before);
    QCOMPARE(QFileInfo(elsewhere).size(), 0);
    QCOMPARE(f.listed(), QStringList{u"KAPI"_s});
}

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included after it;
// without that the program would not link.
QTEST_MAIN(TestAdding)
#include "tst_adding.moc"
