// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "detailsbox.h"
#include "editsupport.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tevran;
using namespace Qt::StringLiterals;

// Tests changing entries through Command4: the window looks for entries whose whole word equals
// Text3, asks about each in bucket order, and for a Yes takes the old line out and puts the new
// one at the end of its bucket, rewriting the file. Answers are queued in the fake toolkit before
// the click, since all questions are asked while the click is being handled. Afterwards the tests
// compare questions, file bytes, memory and list. Refused input, an absent word or a failed save
// must leave file and memory untouched.
class TestChanging : public QObject
{
    Q_OBJECT

private slots:
    void chosenFromTheList();
    void chosenAmongSeveral();
    void walk_data();
    void walk();
    void absentWord_data();
    void absentWord();
    void refusesInput_data();
    void refusesInput();
    void failedSave_data();
    void failedSave();
};

namespace {

// The details box comes first, so index 0 is the display of the entry and indexes 1 to 3 are the
// editable boxes; chosenFromTheList relies on this when it replaces shown[0].
QStringList editorTexts(WindowFixture &f)
{
    return {f.control<DetailsBox>("Text2")->text(), box(f, "Text3")->text(),
            box(f, "Text4")->text(), box(f, "Text5")->text()};
}

// Joins the two halves of a question. The old entry has a bare CR after each field, the new one CR
// LF between its parts: KALEM with eski and an empty detail reads "KALEM=\reski\r\r" and becomes
// "KALEM=\r\nyeni\r\n". The line ends are compared exactly.
QString question(const QString &old, const QString &now)
{
    return old + u"\r"_s + now + u"\r\nolarak değiştirilecektir!"_s;
}

} // namespace

// The usual road: choose the word in the list, edit a detail, DEĞİŞTİR, Yes.
void TestChanging::chosenFromTheList()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\tkapı\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());

    auto *list = f.control<QAbstractItemView>("List1");
    list->setCurrentIndex(list->model()->index(0, 0));
    QCOMPARE(box(f, "Text3")->text(), u"KALEM"_s);
    QCOMPARE(box(f, "Text4")->text(), u"eski"_s);
    box(f, "Text4")->setText(u"yeni"_s);
    // Taken after the edit and before the click, so it holds "yeni" already; only the details box
    // is expected to differ later.
    QStringList shown = editorTexts(f);
    // Only one question is expected, but a second Yes is ready: if the new line were offered in
    // its turn, it would be accepted and show up as a second confirmation.
    f.toolkit.answer({true, true});

    f.control<QPushButton>("Command4")->click();

    // Offered once: the line just written is not offered again.
    QCOMPARE(f.toolkit.confirmations(),
             QStringList{question(u"KALEM=\reski\r\r"_s, u"KALEM=\r\nyeni\r\n"_s)});
    QCOMPARE(f.toolkit.callsOf(FakeToolkit::Kind::Confirm).first().title, u"UYARI"_s);
    // The changed line moves behind KAPI because it is added at the end of the K bucket, while the
    // sorted list still shows KALEM first.
    QCOMPARE(folder.bytes(), fileBytesOf({u"KAPI\tkapı\t"_s, u"KALEM\tyeni\t"_s}));
    QCOMPARE(memoryLines(*f.window), (QStringList{u"KAPI\tkapı\t"_s, u"KALEM\tyeni\t"_s}));
    QCOMPARE(f.listed(), (QStringList{u"KALEM"_s, u"KAPI"_s}));
    // The editor keeps what it holds; the details box shows the entry as the file now has it.
    shown[0] = u"KALEM:\r\nyeni\r\n\r\n"_s;
    QCOMPARE(editorTexts(f), shown);
    QCOMPARE(f.caption("Label3"), u"2"_s);
    QCOMPARE(f.toolkit.messages(), QStringList{});
    QVERIFY(!f.toolkit.busy());
}

// A word with three entries, the third chosen: pressing Enter at each question (the default
// button) changes the third alone and keeps the other two as they were.
void TestChanging::chosenAmongSeveral()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"YÜZ\tçehre\t"_s, u"YÜZ\tsayı\t"_s, u"YÜZ\tyüzmek\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    auto *list = f.control<QAbstractItemView>("List1");
    // Equal words stand in the list in their bucket order, so row 2 is the entry with "yüzmek", as
    // the next line confirms.
    list->setCurrentIndex(list->model()->index(2, 0));
    QCOMPARE(box(f, "Text4")->text(), u"yüzmek"_s);
    box(f, "Text4")->setText(u"suda ilerlemek"_s);
    // These answers equal the defaults expected below, so they stand for pressing Enter three
    // times.
    f.toolkit.answer({false, false, true});

    f.control<QPushButton>("Command4")->click();

    QCOMPARE(f.toolkit.confirmations().size(), 3);
    QCOMPARE(f.toolkit.confirmationDefaults(), (QList<bool>{false, false, true}));
    // The third entry was already the last of its bucket, so removing it and adding the new line
    // at the end leaves the order as it was.
    const QStringList after{u"YÜZ\tçehre\t"_s, u"YÜZ\tsayı\t"_s, u"YÜZ\tsuda ilerlemek\t"_s};
    QCOMPARE(memoryLines(*f.window), after);
    QCOMPARE(folder.bytes(), fileBytesOf(after));

    // The editor still holds the entry just written: it is the default once more.
    f.toolkit.reset();
    // All answers are No, so nothing changes and this click only shows which default each question
    // has now.
    f.toolkit.answer({false, false, false});
    f.control<QPushButton>("Command4")->click();
    QCOMPARE(f.toolkit.confirmationDefaults(), (QList<bool>{false, false, true}));

    // Once the user said Evet to another entry, Enter passes over the editor's own as well: the
    // same new text never goes over a second meaning by one habitual key.
    f.toolkit.reset();
    box(f, "Text4")->setText(u"insan yüzü"_s);
    f.toolkit.answer({true, false, false});
    f.control<QPushButton>("Command4")->click();
    QCOMPARE(f.toolkit.confirmationDefaults(), (QList<bool>{false, false, false}));
    // The first entry is gone, the two passed over move up, and the new text stands last. "suda
    // ilerlemek" survives because its question no longer had Evet as default.
    const QStringList changed{u"YÜZ\tsayı\t"_s, u"YÜZ\tsuda ilerlemek\t"_s, u"YÜZ\tinsan yüzü\t"_s};
    QCOMPARE(memoryLines(*f.window), changed);
    QCOMPARE(folder.bytes(), fileBytesOf(changed));
}

// The rows describe the K bucket only; walk() adds a ZEBRA line around them. Answers may outnumber
// the questions, which exposes an entry offered once too often.
void TestChanging::walk_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("editor");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("confirmations");
    QTest::addColumn<QStringList>("after"); // memory and file alike; empty: file untouched

    const QStringList kalemKapi{u"KALEM\teski\t"_s, u"KAPI\t\t"_s};
    const QString toYeni = u"KALEM=\r\nyeni\r\n"_s;

    QTest::addRow("KALEM then KAPI")
        << kalemKapi << QStringList{u"KALEM"_s, u"yeni"_s, QString()} << QList<bool>{true, true}
        << QStringList{question(u"KALEM=\reski\r\r"_s, toYeni)}
        << QStringList{u"KAPI\t\t"_s, u"KALEM\tyeni\t"_s};
    // The bucket holds this entry alone, so it is empty for a moment between taking out the old
    // line and adding the new one.
    QTest::addRow("KALEM alone") << QStringList{u"KALEM\teski\tkurşun"_s}
                                 << QStringList{u"KALEM"_s, u"yeni"_s, u"kalem"_s}
                                 << QList<bool>{true}
                                 << QStringList{question(u"KALEM=\reski\rkurşun\r"_s,
                                                         u"KALEM=\r\nyeni\r\nkalem"_s)}
                                 << QStringList{u"KALEM\tyeni\tkalem"_s};
    // The question shows all the old fields, c included, but the editor has only two details, so
    // after a Yes the extra field is gone.
    QTest::addRow("four fields become three")
        << QStringList{u"KALEM\ta\tb\tc"_s, u"KAPI\t\t"_s}
        << QStringList{u"KALEM"_s, u"yeni"_s, QString()} << QList<bool>{true}
        << QStringList{question(u"KALEM=\ra\rb\rc\r"_s, toYeni)}
        << QStringList{u"KAPI\t\t"_s, u"KALEM\tyeni\t"_s};
    // A line without any TAB still counts as an entry of its word. Its question shows no fields,
    // and the new line has the usual two TABs.
    QTest::addRow("word alone") << QStringList{u"KALEM"_s, u"KAPI\t\t"_s}
                                << QStringList{u"KALEM"_s, u"yeni"_s, QString()}
                                << QList<bool>{true} << QStringList{question(u"KALEM=\r"_s, toYeni)}
                                << QStringList{u"KAPI\t\t"_s, u"KALEM\tyeni\t"_s};
    QTest::addRow("No at first") << kalemKapi << QStringList{u"KALEM"_s, u"yeni"_s, QString()}
                                 << QList<bool>{false}
                                 << QStringList{question(u"KALEM=\reski\r\r"_s, toYeni)}
                                 << QStringList{};
    // An empty word matches nothing: no question, no message and no rewrite, even though a Yes is
    // waiting.
    QTest::addRow("empty word box") << kalemKapi << QStringList{QString(), u"yeni"_s, QString()}
                                    << QList<bool>{true} << QStringList{} << QStringList{};
    // Words are compared whole: KALEMLİK begins with KALEM but is not offered, and it keeps its
    // place ahead of the changed line.
    QTest::addRow("a word that only begins the same")
        << QStringList{u"KALEMLİK\tx\t"_s, u"KALEM\teski\t"_s}
        << QStringList{u"KALEM"_s, u"yeni"_s, QString()} << QList<bool>{true}
        << QStringList{question(u"KALEM=\reski\r\r"_s, toYeni)}
        << QStringList{u"KALEMLİK\tx\t"_s, u"KALEM\tyeni\t"_s};

    // Each of two equal entries is offered once, in bucket order, and the new lines are not.
    const QStringList kalemKalemKapi{u"KALEM\tbir\t"_s, u"KALEM\tiki\t"_s, u"KAPI\t\t"_s};
    const QStringList bothOffered{question(u"KALEM=\rbir\r\r"_s, toYeni),
                                  question(u"KALEM=\riki\r\r"_s, toYeni)};
    // After the first Yes the bucket is iki, KAPI, yeni; after the second it is KAPI, yeni, yeni.
    // The walk must stop before the lines it has added, and the third Yes must find no question.
    QTest::addRow("KALEM, KALEM, KAPI: Yes, Yes")
        << kalemKalemKapi << QStringList{u"KALEM"_s, u"yeni"_s, QString()}
        << QList<bool>{true, true, true} << bothOffered
        << QStringList{u"KAPI\t\t"_s, u"KALEM\tyeni\t"_s, u"KALEM\tyeni\t"_s};
    QTest::addRow("KALEM, KALEM, KAPI: Yes, No")
        << kalemKalemKapi << QStringList{u"KALEM"_s, u"yeni"_s, QString()}
        << QList<bool>{true, false} << bothOffered
        << QStringList{u"KALEM\tiki\t"_s, u"KAPI\t\t"_s, u"KALEM\tyeni\t"_s};
    // No passes over one entry and the walk goes on: a later entry changes alone.
    QTest::addRow("KALEM, KALEM, KAPI: No, Yes")
        << kalemKalemKapi << QStringList{u"KALEM"_s, u"yeni"_s, QString()}
        << QList<bool>{false, true} << bothOffered
        << QStringList{u"KALEM\tbir\t"_s, u"KAPI\t\t"_s, u"KALEM\tyeni\t"_s};
    const QStringList threeKalem{u"KALEM\tbir\t"_s, u"KALEM\tiki\t"_s, u"KALEM\tüç\t"_s};
    const QStringList threeOffered{question(u"KALEM=\rbir\r\r"_s, toYeni),
                                   question(u"KALEM=\riki\r\r"_s, toYeni),
                                   question(u"KALEM=\rüç\r\r"_s, toYeni)};
    // The walk passes bir, takes out iki and still has to offer üç, which has moved up into the
    // freed place. A walk that stepped on after a removal would miss it.
    QTest::addRow("three KALEM: No, Yes, No")
        << threeKalem << QStringList{u"KALEM"_s, u"yeni"_s, QString()}
        << QList<bool>{false, true, false} << threeOffered
        << QStringList{u"KALEM\tbir\t"_s, u"KALEM\tüç\t"_s, u"KALEM\tyeni\t"_s};
    QTest::addRow("three KALEM: No, No, No")
        << threeKalem << QStringList{u"KALEM"_s, u"yeni"_s, QString()}
        << QList<bool>{false, false, false} << threeOffered << QStringList{};
}

// Runs one row with the word typed instead of chosen from the list. A single match then has Evet
// as its default; with several, each question defaults to Hayır.
void TestChanging::walk()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, editor);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, confirmations);
    QFETCH(QStringList, after);

    DictionaryFolder folder;
    // A line of another letter ahead of the K bucket shows that a rewrite took place.
    QVERIFY(folder.writeLines(QStringList{u"ZEBRA\t\t"_s} + lines));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const QByteArray before = folder.bytes();
    // A change keeps the word, so the list must read the same before and after, in content and
    // order.
    const QStringList listed = f.listed();
    fillEditor(f, editor[0], editor[1], editor[2]);
    for (bool a : answers)
        f.toolkit.answer({a});

    f.control<QPushButton>("Command4")->click();

    QCOMPARE(f.toolkit.confirmations(), confirmations);
    // The word was typed, not chosen: of several entries none has Evet as its default.
    QCOMPARE(f.toolkit.confirmationDefaults(),
             QList<bool>(confirmations.size(), confirmations.size() == 1));
    // An untouched file still has ZEBRA first, as written, whereas memory holds the letters in
    // order and so has it last; hence the two different comparisons.
    if (after.isEmpty()) {
        QCOMPARE(folder.bytes(), before);
        QCOMPARE(memoryLines(*f.window), lines + QStringList{u"ZEBRA\t\t"_s});
    } else {
        // A rewrite puts the buckets out in letter order, which moves ZEBRA from the first line to
        // the last.
        QCOMPARE(folder.bytes(), fileBytesOf(after + QStringList{u"ZEBRA\t\t"_s}));
        QCOMPARE(memoryLines(*f.window), after + QStringList{u"ZEBRA\t\t"_s});
    }
    // Every line of the rows is filed: the total counts them, ZEBRA included.
    QCOMPARE(f.caption("Label3"), QString::number((after.isEmpty() ? lines : after).size() + 1));
    QCOMPARE(f.listed(), listed);
    QCOMPARE(box(f, "Text3")->text(), editor[0]);
    QCOMPARE(box(f, "Text4")->text(), editor[1]);
    QCOMPARE(f.toolkit.messages(), QStringList{});
    QVERIFY(!f.toolkit.busy());
}

void TestChanging::absentWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("messages");
    // The letter's bucket holds entries, none of this word: the click is answered.
    QTest::addRow("another word of the letter")
        << u"KALEMLER"_s
        << QStringList{u"KALEMLER kelimesi sözlükte yok; değiştirilecek bir şey bulunamadı."_s};
    // ZE is the beginning of ZEBRA, so a search by prefix would wrongly ask about that entry.
    QTest::addRow("a word that the letter's only entry begins with")
        << u"ZE"_s
        << QStringList{u"ZE kelimesi sözlükte yok; değiştirilecek bir şey bulunamadı."_s};
    // No bucket at all: silent.
    QTest::addRow("letter with no entries") << u"LALE"_s << QStringList{};
    // Adding this word is refused with a message, but here there is simply no bucket to search, so
    // the click says nothing.
    QTest::addRow("character outside the letters") << u"ĞAZ"_s << QStringList{};
    QTest::addRow("empty word box") << QString() << QStringList{};
}

void TestChanging::absentWord()
{
    QFETCH(QString, word);
    QFETCH(QStringList, messages);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\t\t"_s, u"ZEBRA\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const QByteArray before = folder.bytes();
    fillEditor(f, word, u"yeni"_s, QString());
    // A Yes is ready, so a question asked by mistake would also change the file and fail the byte
    // comparison.
    f.toolkit.answer({true});

    f.control<QPushButton>("Command4")->click();

    QCOMPARE(f.toolkit.messages(), messages);
    QCOMPARE(f.toolkit.confirmations(), QStringList{});
    QCOMPARE(folder.bytes(), before);
    QCOMPARE(box(f, "Text3")->text(), word);
    QVERIFY(!f.toolkit.busy());
    QVERIFY(!f.toolkit.boxShownWhileBusy());
}

void TestChanging::refusesInput_data()
{
    QTest::addColumn<QStringList>("editor");
    QTest::addColumn<QString>("message");
    QTest::addRow("check mark in the first detail")
        << QStringList{u"KALEM"_s, u"✓"_s, QString()}
        << u"Birinci açıklama kutusunda dosyaya yazılamayan bir karakter var: ✓"_s;
    QTest::addRow("TAB in the second detail")
        << QStringList{u"KALEM"_s, u"yeni"_s, u"a\tb"_s}
        << u"İkinci açıklama kutusunda dosyaya yazılamayan bir karakter var: sekme (TAB)"_s;
}

// KALEM does exist in the file, so the lack of a question shows that the boxes are checked before
// the search for entries begins.
void TestChanging::refusesInput()
{
    QFETCH(QStringList, editor);
    QFETCH(QString, message);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    const QByteArray before = folder.bytes();
    fillEditor(f, editor[0], editor[1], editor[2]);
    f.toolkit.answer({true});

    f.control<QPushButton>("Command4")->click();

    QCOMPARE(f.toolkit.messages(), QStringList{message});
    QCOMPARE(f.toolkit.confirmations(), QStringList{});
    QCOMPARE(folder.bytes(), before);
    QCOMPARE(memoryLines(*f.window), (QStringList{u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
    QVERIFY(!f.toolkit.busy());
}

// The shared helper supplies the rows with the columns fault and reason that failedSave fetches.
void TestChanging::failedSave_data()
{
    addSaveFaultRows();
}

void TestChanging::failedSave()
{
    QFETCH(SaveFault, fault);
    QFETCH(QString, reason);

    DictionaryFolder folder;
    // Held by pointer because the window is built in one of two ways, depending on the fault.
    std::unique_ptr<WindowFixture> f;
    if (fault == SaveFault::StartupIncomplete) {
        // Lines the window never read, then an entry added to what it did read.
        f = startWithUnreadLines(folder, {u"ARI\t\t"_s, u"KAPI\t\t"_s});
        QVERIFY(f);
        // The word to be changed must be known to the window, so it is added first. That this
        // brings no message shows that appending still works after an incomplete start, while the
        // rewrite below is refused.
        fillEditor(*f, u"KALEM"_s, u"eski"_s, QString());
        f->control<QPushButton>("Command3")->click();
        QCOMPARE(f->toolkit.messages(), QStringList{});
    } else {
        QVERIFY(folder.writeLines({u"KALEM\teski\t"_s, u"KAPI\t\t"_s}));
        f = std::make_unique<WindowFixture>(folder.path());
        QVERIFY(f->show());
    }
    // These are taken after the set-up, so in the incomplete case they include the KALEM just
    // added and not the lines that were never read.
    const QStringList inMemory = memoryLines(*f->window);
    const QStringList listed = f->listed();
    const QString total = f->caption("Label3");
    fillEditor(*f, u"KALEM"_s, u"yeni"_s, QString());
    f->toolkit.answer({true, true});

    QByteArray onDisk = folder.bytes();
    // The click is handed over as a callback so that the helper can run it under the fault; its
    // result says whether that could be arranged.
    QVERIFY(saveUnderFault(fault, folder.path(), onDisk,
                           [&] { f->control<QPushButton>("Command4")->click(); }));

    // The old entry is still in memory after the failure, yet it must not be offered again,
    // although a second Yes is queued.
    QCOMPARE(f->toolkit.confirmations().size(), 1);
    QCOMPARE(f->toolkit.messages(),
             QStringList{u"TEVRAN.TXT dosyası kaydedilemedi!\r\n"_s + reason});
    QCOMPARE(f->toolkit.callsOf(FakeToolkit::Kind::Message).first().title, programTitle());
    QCOMPARE(folder.bytes(), onDisk);
    // Apart from the dictionary only the lock file may remain; a further name would be a leftover
    // of the failed rewrite.
    QCOMPARE(QDir(folder.folder()).entryList(QDir::Files),
             QStringList({u"TEVRAN.TXT"_s, u"TEVRAN.TXT.kilit"_s}));
    // The order matters as well: the old line must be back in its own place, with no trace of the
    // new one at the end of the bucket.
    QCOMPARE(memoryLines(*f->window), inMemory);
    QCOMPARE(f->listed(), listed);
    QCOMPARE(f->caption("Label3"), total);
    QVERIFY(!f->toolkit.busy());
}

QTEST_MAIN(TestChanging)
#include "tst_changing.moc"
