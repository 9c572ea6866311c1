// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "detailsbox.h"
#include "windowfixture.h"
#include "wordlistmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QWheelEvent>

using namespace tevran;
using namespace Qt::StringLiterals;

class TestDetails : public QObject
{
    Q_OBJECT

private slots:
    void showsEntry_data();
    void showsEntry();
    void arrowKeysShowEachEntry();
    void itemWithoutBucket_data();
    void itemWithoutBucket();
    void displayedLineBreaks();
    void longEntry_data();
    void longEntry();
    void editedBlockInView_data();
    void editedBlockInView();
    void threeLinesDoNotScroll();
    void copyEndsAsTheBlock();
    void sameTextKeepsThePlace();

private:
    static void clickRow(WindowFixture &f, int row);
    static QString text(WindowFixture &f, const char *name);
};

// Sends a real click to the middle of the row. visualRect() answers in viewport coordinates, so
// the click must go to the viewport and not to the list itself. The row has to exist: for -1 the
// rectangle is empty and the click would not mean a row.
void TestDetails::clickRow(WindowFixture &f, int row)
{
    auto *list = f.control<QListView>("List1");
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Reads a box by name whichever type it has. The name is tried as a DetailsBox first, and a null
// result means a line edit: Text2 takes the first return, Text1 and Text3 to Text5 the second.
QString TestDetails::text(WindowFixture &f, const char *name)
{
    if (auto *details = f.control<DetailsBox>(name))
        return details->text();
    return f.control<QLineEdit>(name)->text();
}

void TestDetails::showsEntry_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("details");
    // The expected texts of Text3, Text4 and Text5, in that order.
    QTest::addColumn<QStringList>("editor");

    // The closing tab makes an empty third field, which shows as an empty line in the details. The
    // next row has no tabs and gets no such line.
    QTest::addRow("word and first detail")
        << QStringList{u"KALEM\tyazı aracı\t"_s, u"KAPI"_s} << u"KALEM"_s << u"KALEM"_s
        << u"KALEM:\r\nyazı aracı\r\n\r\n"_s << QStringList{u"KALEM"_s, u"yazı aracı"_s, {}};
    QTest::addRow("word alone") << QStringList{u"ELMA"_s} << u"ELMA"_s << u"ELMA"_s
                                << u"ELMA:\r\n"_s << QStringList{u"ELMA"_s, {}, {}};
    // The entries are applied in file order: Text4 gets "eski", then "yeni". The second entry has
    // no third field, so Text5 keeps "kurşun" from the first.
    QTest::addRow("same word twice: both blocks, later fields where it has them")
        << QStringList{u"KALEM\teski\tkurşun"_s, u"KAPI"_s, u"KALEM\tyeni"_s} << u"KALEM"_s
        << u"KALEM"_s << u"KALEM:\r\neski\r\nkurşun\r\nKALEM:\r\nyeni\r\n"_s
        << QStringList{u"KALEM"_s, u"yeni"_s, u"kurşun"_s};
    QTest::addRow("fields after the third are not shown")
        << QStringList{u"KALEM\tbir\tiki\tüç"_s} << u"KALEM"_s << u"KALEM"_s
        << u"KALEM:\r\nbir\r\niki\r\n"_s << QStringList{u"KALEM"_s, u"bir"_s, u"iki"_s};
    // The search box gets the word in capitals, ARABA, which does not equal the stored Araba. The
    // details and all three editor boxes end empty, and no message is shown.
    QTest::addRow("lower-case word: its bucket, but no entry matches the search box")
        << QStringList{u"Araba\ttaşıt\t"_s, u"ARI"_s} << u"Araba"_s << u"ARABA"_s << QString()
        << QStringList{{}, {}, {}};
}

void TestDetails::showsEntry()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, word);
    QFETCH(QString, search);
    QFETCH(QString, details);
    QFETCH(QStringList, editor);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines(lines));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    // Stale texts in every box, so that emptying them is seen.
    f.control<DetailsBox>("Text2")->setText(u"eski"_s);
    for (const char *name : {"Text3", "Text4", "Text5"})
        f.control<QLineEdit>(name)->setText(u"eski"_s);
    // An entry added behind the window's back: the total shown afterwards counts it.
    QVERIFY(f.window->store().add(u"ZEYTIN", {}, {}).changed());
    // Taken after the addition, which does not reach the list; the later comparison shows that the
    // click does not refresh it either.
    const QStringList listed = f.listed();

    f.toolkit.reset();
    // indexOf() finds the first row with the word. With KALEM stored twice, one click on that row
    // is still expected to show both entries.
    clickRow(f, static_cast<int>(listed.indexOf(word)));

    QCOMPARE(text(f, "Text1"), search);
    QCOMPARE(text(f, "Text2"), details);
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    QCOMPARE((QStringList{text(f, "Text3"), text(f, "Text4"), text(f, "Text5")}), editor);
    QCOMPARE(f.caption("Label3"), QString::number(lines.size() + 1));
    QCOMPARE(f.listed(), listed); // the search box took the word without filtering the list
    QCOMPARE(f.toolkit.messages(), QStringList{});
    QVERIFY(!f.toolkit.busy());
}

void TestDetails::arrowKeysShowEachEntry()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\tyazı aracı"_s, u"KAPI\tkapı"_s, u"KEDİ"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    // The click sets the current row, from which the arrow keys then move.
    clickRow(f, 0);
    QCOMPARE(text(f, "Text3"), u"KALEM"_s);
    auto *list = f.control<QListView>("List1");
    pressKey(list, Qt::Key_Down);
    QCOMPARE(text(f, "Text1"), u"KAPI"_s);
    QCOMPARE(text(f, "Text2"), u"KAPI:\r\nkapı\r\n"_s);
    pressKey(list, Qt::Key_Down);
    QCOMPARE(text(f, "Text1"), u"KEDİ"_s);
    // KEDİ has no details, so the "kapı" left by the row before must be cleared.
    QCOMPARE(text(f, "Text4"), QString());
}

void TestDetails::itemWithoutBucket_data()
{
    QTest::addColumn<bool>("keptAside");
    // A line no bucket holds, or a listed entry whose bucket has since been emptied.
    QTest::addRow("first character outside the alphabet") << true;
    QTest::addRow("bucket emptied since listing") << false;
}

void TestDetails::itemWithoutBucket()
{
    QFETCH(bool, keptAside);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM\tyazı aracı"_s, u"ĞAZ\tgaz"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    EntryStore &store = f.window->store();
    int row = -1;
    if (keptAside) {
        const Dictionary &d = store.dictionary();
        QCOMPARE(d.keptAside().size(), size_t(1));
        f.window->wordList().insertSorted(d.keptAside().front());
        row = static_cast<int>(f.listed().indexOf(u"ĞAZ"_s));
    } else {
        // The row that showed KALEM, whose entry the list shows no more once it is gone.
        row = static_cast<int>(f.listed().indexOf(u"KALEM"_s));
        QVERIFY(store.remove({store.entriesOf(u"KALEM").at(0).id}).changed());
    }
    f.control<QLineEdit>("Text4")->setText(u"eski"_s);

    bool busyAtMessage = true;
    f.toolkit.onBox = [&](const QString &) { busyAtMessage = f.toolkit.busy(); };
    clickRow(f, row);

    QCOMPARE(f.toolkit.messages(), QStringList{u"HATAKODU=5"_s});
    QCOMPARE(f.toolkit.callsOf(FakeToolkit::Kind::Message).first().title, u"TEVRAN PROGRAMI"_s);
    QVERIFY(!busyAtMessage);
    QCOMPARE(text(f, "Text2"), QString());
    QCOMPARE(text(f, "Text4"), QString());
    QCOMPARE(f.caption("Label3"), keptAside ? u"1"_s : u"0"_s);
}

void TestDetails::displayedLineBreaks()
{
    // Each CR LF, lone CR and lone LF shows as one line break (between paragraphs or inside
    // one), but the one that ends the text, which would only show an empty line; the text
    // reads back with CR LF.
    const auto lineBreaks = [](const DetailsBox &box) {
        return box.document()->toRawText().count(QChar::ParagraphSeparator) +
               box.document()->toRawText().count(QChar::LineSeparator);
    };
    DetailsBox box;
    box.setText(u"a\r\nb\rc\nd\r\n"_s);
    QCOMPARE(box.toPlainText(), u"a\nb\nc\nd"_s);
    QCOMPARE(lineBreaks(box), 3);
    QCOMPARE(box.text(), u"a\r\nb\r\nc\r\nd\r\n"_s);
    box.setText(u"\r\rx\n\r\n"_s);
    QCOMPARE(box.toPlainText(), u"\n\nx\n"_s);
    QCOMPARE(box.text(), u"\r\n\r\nx\r\n\r\n"_s);

    // A line is cut past 4000 characters, not at them.
    box.setText(QString(4000, u'a') + u"\r\n"_s + QString(4001, u'b') + u"\r\nc"_s);
    QCOMPARE(box.toPlainText(), QString(4000, u'a') + u"\n"_s + QString(4000, u'b') + u"…\nc"_s);

    // The thousands of lines of a much-used word go into few paragraphs and read back whole.
    QString many;
    for (int i = 0; i < 3000; ++i)
        many += QString::number(i) + u"\r\n"_s;
    box.setText(many);
    QCOMPARE(lineBreaks(box), 2999);
    QVERIFY(box.document()->blockCount() < 200);
    QCOMPARE(box.text(), many);
    QVERIFY(box.toPlainText().startsWith(u"0\n1\n2\n"_s));
    box.setText(u"no\u00A0break"_s);
    QCOMPARE(box.text(), u"no\u00A0break"_s);
}

void TestDetails::longEntry_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("edited");
    // The two lengths lie on either side of the 100000 characters named in the refusal: 50000 is
    // below it, 1 << 20 is 1048576.
    QTest::addRow("50 000 characters: shown cut, held whole for editing") << 50000 << true;
    QTest::addRow("1 MB: shown cut, refused for editing") << (1 << 20) << false;
}

// A long field is shown cut in the details box, which only shows; the editor boxes hold it
// whole, or, when it is too long to edit quickly, refuse the entry and say so, so that no cut
// field can ever be saved back.
void TestDetails::longEntry()
{
    QFETCH(int, length);
    QFETCH(bool, edited);
    const QString detail(length, u'k');
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KALEM	"_s + detail + u"	kısa"_s, u"KAPI"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    for (const char *name : {"Text3", "Text4", "Text5"})
        f.control<QLineEdit>(name)->setText(u"eski"_s);
    f.toolkit.reset();
    clickRow(f, 0);

    const QString shown = text(f, "Text2");
    QVERIFY(shown.startsWith(u"KALEM:\r\nkkkk"_s));
    QVERIFY(shown.size() < 10000);
    QVERIFY(shown.contains(u"k…\r\nkısa\r\n"_s));
    const QStringList editor{text(f, "Text3"), text(f, "Text4"), text(f, "Text5")};
    if (edited) {
        QCOMPARE(editor, (QStringList{u"KALEM"_s, detail, u"kısa"_s}));
        QCOMPARE(f.toolkit.messages(), QStringList{});
    } else {
        // The word alone, so that the entry can still be deleted; the details stay out.
        QCOMPARE(editor, (QStringList{u"KALEM"_s, {}, {}}));
        QVERIFY(!f.control<QLineEdit>("Text4")->isEnabled());
        QVERIFY(!f.control<QLineEdit>("Text5")->isEnabled());
        QCOMPARE(f.toolkit.messages(),
                 QStringList{u"Bu kayıt 100000 karakterden uzun olduğu için düzenleme "
                             u"kutularına alınmadı; yalnızca ayrıntılar kutusunda gösteriliyor. "
                             u"Silmek için listedeyken Delete tuşuna basın."_s});
    }
    QVERIFY(!f.toolkit.busy());
    // Nothing of it was written.
    const QByteArray line = "KALEM\t" + QByteArray(length, 'k') + "\tk\xFDsa\r\n";
    QCOMPARE(folder.bytes(), line + "KAPI\r\n");
    if (edited)
        return;

    // DEĞİŞTİR asks with both sides in sight (the long field cut) and Hayır as the default: the
    // empty boxes are never written over the entry by Enter alone.
    const QString oldSide =
        u"KALEM=\r"_s + QString(1000, u'k') + u"… (toplam %1 karakter)\rkısa\r\r"_s.arg(length);
    f.toolkit.reset();
    f.toolkit.answer({false});
    f.control<QPushButton>("Command4")->click();
    QCOMPARE(f.toolkit.confirmations(),
             QStringList{oldSide + u"KALEM=\r\n\r\n\r\nolarak değiştirilecektir!"_s});
    QCOMPARE(f.toolkit.confirmationDefaults(), QList<bool>{false});
    QCOMPARE(folder.bytes(), line + "KAPI\r\n");

    // Delete in the list deletes it.
    f.toolkit.reset();
    f.toolkit.answer({true});
    auto *list = f.control<QListView>("List1");
    list->setFocus();
    pressKey(list, Qt::Key_Delete);
    QCOMPARE(f.toolkit.confirmations(), QStringList{oldSide + u" ADLI KELİME SİLİNECEKTİR!"_s});
    QCOMPARE(folder.bytes(), QByteArray("KAPI\r\n"));

    // Another word in the word box gives the detail boxes back.
    f.control<QLineEdit>("Text3")->setText(u"KAPI"_s);
    QVERIFY(f.control<QLineEdit>("Text4")->isEnabled());
}

void TestDetails::editedBlockInView_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("scrollBar");
    QTest::addRow("one entry fits") << QStringList{u"YÜZ\tçehre\t"_s} << false;
    QTest::addRow("three lines fit") << QStringList{u"GÜNEŞ\tyıldız\tgök cismi"_s} << false;
    QTest::addRow("three entries")
        << QStringList{u"YÜZ\tçehre\tsurat"_s, u"YÜZ\tsayı\t100"_s, u"YÜZ\tyüzmek\tsuda"_s} << true;
    QTest::addRow("many lines before the last entry")
        << QStringList(40, u"YÜZ\tbir\tiki"_s) + QStringList{u"YÜZ\tson\tkayıt"_s} << true;
}

// The details box scrolls when its text does not fit, and shows the block of the entry that
// the editor boxes hold (the word's last one).
void TestDetails::editedBlockInView()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, scrollBar);
    DictionaryFolder folder;
    QVERIFY(folder.writeLines(lines));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    clickRow(f, int(lines.size()) - 1);

    auto *details = f.control<DetailsBox>("Text2");
    QCOMPARE(text(f, "Text4"), lines.last().section(u'\t', 1, 1));
    // The scroll bar is shown or hidden once the event loop runs.
    QTRY_COMPARE(details->verticalScrollBar()->isVisible(), scrollBar);
    // The first and the last line of the block are in sight.
    const QString shown = details->toPlainText();
    const qsizetype start = shown.lastIndexOf(u"YÜZ:"_s);
    const qsizetype last = shown.lastIndexOf(text(f, "Text5"));
    QTextCursor cursor(details->document());
    for (qsizetype at : {start, last}) {
        cursor.setPosition(int(at));
        const QRect line = details->cursorRect(cursor);
        QVERIFY2(details->viewport()->rect().contains(line), qPrintable(QString::number(at)));
    }
}

// An ordinary entry's three lines in a box that holds them only without the full margin under
// them: no scroll bar, and scrolling does not take the word line out of sight.
void TestDetails::threeLinesDoNotScroll()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"GÜNEŞ\tyıldız\tgök cismi"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    auto *details = f.control<DetailsBox>("Text2");
    // A font whose three lines leave less room than the margins above and below them take.
    const int room = details->viewport()->height();
    QFont font = details->font();
    for (int size = 8; size < 80; ++size) {
        font.setPixelSize(size);
        const qreal lines = 3 * QFontMetricsF(font).height();
        if (lines <= room && lines > room - 8)
            break;
    }
    QVERIFY(3 * QFontMetricsF(font).height() > room - 8);
    details->setFont(font);
    clickRow(f, 0);
    QCOMPARE(details->text(), u"GÜNEŞ:\r\nyıldız\r\ngök cismi\r\n"_s);
    QTest::qWait(50);
    QVERIFY(!details->verticalScrollBar()->isVisible());

    QWheelEvent wheel(QPointF(10, 10), details->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(details->viewport(), &wheel);
    QCOMPARE(details->verticalScrollBar()->value(), 0);
    QTextCursor cursor(details->document());
    for (int at : {0, int(details->document()->characterCount() - 1)}) {
        cursor.setPosition(at);
        QVERIFY2(details->viewport()->rect().contains(details->cursorRect(cursor)),
                 qPrintable(QString::number(at)));
    }
}

// A copy of the whole box ends with the line end that ends the entry's block, as the text the
// box holds does; a copy of a part of it is that part alone.
void TestDetails::copyEndsAsTheBlock()
{
    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"GÜNEŞ\tyıldız\tgök cismi"_s}));
    WindowFixture f(folder.path());
    QVERIFY(f.show());
    clickRow(f, 0);
    auto *details = f.control<DetailsBox>("Text2");
    details->selectAll();
    details->copy();
    QCOMPARE(QApplication::clipboard()->text(), u"GÜNEŞ:\nyıldız\ngök cismi\n"_s);
    QTextCursor cursor(details->document());
    cursor.setPosition(7);
    cursor.setPosition(13, QTextCursor::KeepAnchor);
    details->setTextCursor(cursor);
    details->copy();
    QCOMPARE(QApplication::clipboard()->text(), u"yıldız"_s);
}

// The same text set again (as after a change that left the word's entries as they were) leaves
// the box as the user left it; another text of the same length, or text typed into the box,
// is replaced.
void TestDetails::sameTextKeepsThePlace()
{
    QString many;
    for (int i = 0; i < 400; ++i)
        many += u"KALABALIK:\r\n"_s + QString::number(1000 + i) + u"\r\n"_s;
    DetailsBox box;
    box.resize(200, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText(many);
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum() / 2);
    const int place = box.verticalScrollBar()->value();
    QVERIFY(place > 0);
    QString again = many;
    again.detach();
    box.setText(std::move(again));
    QCOMPARE(box.verticalScrollBar()->value(), place);
    QCOMPARE(box.text(), many);

    QString other = many;
    other[other.size() - 3] = u'X';
    box.setText(other);
    QCOMPARE(box.text(), other);

    QTextCursor cursor(box.document());
    cursor.insertText(u"yazılan"_s);
    box.setText(other);
    QCOMPARE(box.text(), other);
}

QTEST_MAIN(TestDetails)
#include "tst_details.moc"
