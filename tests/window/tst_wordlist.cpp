// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "cachedscrollbar.h"
#include "cp1254reference.h"
#include "dictionary.h"
#include "dictionaryindex.h"
#include "editsupport.h"
#include "entrystore.h"
#include "windowfixture.h"
#include "wordlistmodel.h"
#include "wordlistview.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

using namespace tevran;
using namespace Qt::StringLiterals;

namespace {

QByteArray bytes(const QString &text)
{
    return reference::windows1254(text);
}

// Files each word as one line and returns the ids in filing order.
std::vector<EntryId> fileWords(Dictionary &dictionary, const QStringList &words)
{
    std::vector<EntryId> ids;
    for (const QString &word : words) {
        const int letter = dictionary.fileLine(bytes(word + u"\tx\ty"_s));
        ids.push_back(letter > 0 ? dictionary.bucket(letter).back()
                                 : dictionary.keptAside().back());
    }
    return ids;
}

QStringList texts(const WordListModel &model)
{
    QStringList out;
    for (int row = 0; row < model.count(); ++row)
        out << model.text(row);
    return out;
}

// "A0000", "A0001", ...: words that sort in the order they are made.
std::vector<EntryId> numberedWords(Dictionary &dictionary, int n)
{
    std::vector<EntryId> ids;
    for (int i = 0; i < n; ++i) {
        const int letter =
            dictionary.fileLine(QByteArray("A") + QByteArray::number(i).rightJustified(6, '0'));
        ids.push_back(dictionary.bucket(letter).back());
    }
    return ids;
}

// How many items the view put in its first column.
int rowsPerColumn(const WordListView &view, const WordListModel &model)
{
    int row = 0;
    while (row < model.count() && view.visualRect(model.index(row)).x() == 0)
        ++row;
    return row;
}

// Shows a list of the model's words in a view of the given size, until it is on screen.
bool showList(WordListView &view, QAbstractItemModel &model, QSize size)
{
    view.setModel(&model);
    view.resize(size);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// What the list's viewport shows, drawn on white.
QImage drawViewport(WordListView &view)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.viewport()->render(&image);
    return image;
}

} // namespace

class TestWordList : public QObject
{
    Q_OBJECT

private slots:
    void turkishOrder_data();
    void turkishOrder();
    void refillAndClear();
    void viewedListings_data();
    void viewedListings();
    void columnsShareTheWidth_data();
    void columnsShareTheWidth();
    void itemsRunDownThenAcross();
    void rowsFollowTheFont();
    void scrollsSideways();
    void insertionTakesItsPlace();
    void insertionRedrawsWhatMoves();
    void removalShrinksTheList();
    void singleSelection();
    void typingFindsAWord_data();
    void typingFindsAWord();
    void longWordsShowWhole();
    void drawsAsTheStyleDoes_data();
    void drawsAsTheStyleDoes();
    void wordsLaidOutAheadDrawTheSame_data();
    void wordsLaidOutAheadDrawTheSame();
    void accessibleItems();
    void scrollBarShowsItsState();
    void scrollBarComesWithItsList();
};

void TestWordList::turkishOrder_data()
{
    QTest::addColumn<QStringList>("expected");

    QTest::addRow("every letter, capital first") << QStringList{
        u"A"_s, u"a"_s, u"B"_s, u"b"_s, u"C"_s, u"c"_s, u"Ç"_s, u"ç"_s, u"D"_s, u"d"_s, u"E"_s,
        u"e"_s, u"F"_s, u"f"_s, u"G"_s, u"g"_s, u"Ğ"_s, u"ğ"_s, u"H"_s, u"h"_s, u"I"_s, u"ı"_s,
        u"İ"_s, u"i"_s, u"J"_s, u"j"_s, u"K"_s, u"k"_s, u"L"_s, u"l"_s, u"M"_s, u"m"_s, u"N"_s,
        u"n"_s, u"O"_s, u"o"_s, u"Ö"_s, u"ö"_s, u"P"_s, u"p"_s, u"Q"_s, u"q"_s, u"R"_s, u"r"_s,
        u"S"_s, u"s"_s, u"Ş"_s, u"ş"_s, u"T"_s, u"t"_s, u"U"_s, u"u"_s, u"Ü"_s, u"ü"_s, u"V"_s,
        u"v"_s, u"W"_s, u"w"_s, u"X"_s, u"x"_s, u"Y"_s, u"y"_s, u"Z"_s, u"z"_s};
    QTest::addRow("letters after the first")
        << QStringList{u"KAC"_s, u"KAc"_s, u"KAÇ"_s, u"KAç"_s, u"KAD"_s, u"KaA"_s};
    QTest::addRow("dotless before dotted")
        << QStringList{u"KIR"_s, u"KıR"_s, u"KİR"_s, u"KiR"_s, u"KJR"_s};
    QTest::addRow("circumflex A counts as A, after it on a tie")
        << QStringList{u"KAR"_s, u"KÂR"_s, u"KARA"_s, u"kar"_s, u"kâr"_s, u"kara"_s};
    QTest::addRow("circumflex I counts as dotted I")
        << QStringList{u"IZ"_s, u"ıZ"_s, u"İZ"_s, u"ÎZ"_s, u"iZ"_s, u"îZ"_s, u"JA"_s};
    QTest::addRow("circumflex U counts as U")
        << QStringList{u"UZ"_s, u"ÛZ"_s, u"uZ"_s, u"ûZ"_s, u"ÜZ"_s};
    QTest::addRow("other characters before letters, by code")
        << QStringList{u" "_s, u"-"_s, u"0"_s, u"9"_s, u"~"_s, u"ß"_s, u"é"_s, u"€"_s, u"A"_s};
    QTest::addRow("other characters inside a word")
        << QStringList{u"A A"_s, u"A-B"_s, u"A1"_s, u"AA"_s, u"AB"_s};
    QTest::addRow("a word before its extensions")
        << QStringList{u"A"_s, u"AR"_s, u"ARI"_s, u"ARIZA"_s, u"ARK"_s};
    QTest::addRow("duplicates kept")
        << QStringList{u"ARI"_s, u"ARI"_s, u"ARI"_s, u"ARIZA"_s, u"ARIZA"_s};
    QTest::addRow("capitals only, as the buckets hold them")
        << QStringList{u"ÇAM"_s, u"ÇİĞ"_s,   u"GÜL"_s, u"IRMAK"_s, u"İNCİ"_s, u"ÖRDEK"_s,
                       u"PUL"_s, u"QATAR"_s, u"ŞİŞ"_s, u"ÜZÜM"_s,  u"WEB"_s,  u"YOL"_s};
}

// Each list is filed backwards and in a shuffled order; insertSorted must give it back in
// order, equal words in the order they were added. Where every word lands in a bucket, the
// store's own sorted buckets handed to setEntries must give the same list.
void TestWordList::turkishOrder()
{
    QFETCH(QStringList, expected);

    std::vector<int> reversed(std::size_t(expected.size()));
    std::iota(reversed.rbegin(), reversed.rend(), 0);
    std::vector<int> shuffled = reversed;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

    for (const std::vector<int> &order : {reversed, shuffled}) {
        QStringList words;
        for (int i : order)
            words << expected[i];
        Dictionary dictionary;
        const std::vector<EntryId> ids = fileWords(dictionary, words);
        WordListModel model(dictionary);
        for (EntryId id : ids) {
            const int row = model.insertSorted(id);
            QCOMPARE(model.entryId(row), id);
        }
        QCOMPARE(texts(model), expected);

        // Equal words stay in the order they were added (ids are in filing order here).
        for (int row = 1; row < model.count(); ++row) {
            if (model.text(row) != model.text(row - 1))
                continue;
            const auto at = [&](int r) {
                return std::find(ids.begin(), ids.end(), model.entryId(r));
            };
            QVERIFY2(at(row - 1) < at(row), qPrintable(model.text(row)));
        }

        if (dictionary.TOPLAM() == expected.size()) {
            WordListModel listed(dictionary);
            listed.setEntries(DictionaryIndex(dictionary).all());
            QCOMPARE(texts(listed), expected);
        }
    }
}

void TestWordList::refillAndClear()
{
    Dictionary dictionary;
    const std::vector<EntryId> ids = fileWords(dictionary, {u"ELMA"_s, u"ARI"_s, u"KALEM"_s});
    WordListModel model(dictionary);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

    model.setEntries({ids[1], ids[0]});
    QCOMPARE(texts(model), (QStringList{u"ARI"_s, u"ELMA"_s}));
    model.setEntries({ids[2]});
    QCOMPARE(texts(model), QStringList{u"KALEM"_s});
    QCOMPARE(resets.count(), 2);
    QCOMPARE(inserts.count(), 0);

    // A row outside the list reads as no text, as an unselected list box does.
    QCOMPARE(model.text(-1), QString());
    QCOMPARE(model.text(1), QString());

    model.clear();
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.text(0), QString());
    QCOMPARE(model.insertSorted(ids[0]), 0);
    QCOMPARE(model.data(model.index(0)).toString(), u"ELMA"_s);
}

void TestWordList::viewedListings_data()
{
    QTest::addColumn<QString>("prefix"); // empty: every word
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("expected");

    QTest::addRow("every word, into a bucket")
        << QString() << u"KALEBENT"_s << QStringList{u"KALE"_s, u"KALEBENT"_s, u"KALEM"_s, u"KAR"_s,
                                                     u"KÂR"_s,  u"KARA"_s,     u"ZAR"_s};
    QTest::addRow("every word, into an empty bucket")
        << QString() << u"ÇAM"_s
        << QStringList{u"ÇAM"_s, u"KALE"_s, u"KALEM"_s, u"KAR"_s, u"KÂR"_s, u"KARA"_s, u"ZAR"_s};
    QTest::addRow("a letter's words, at their end")
        << u"K"_s << u"KAT"_s
        << QStringList{u"KALE"_s, u"KALEM"_s, u"KAR"_s, u"KÂR"_s, u"KARA"_s, u"KAT"_s};
    QTest::addRow("a prefix's words, among them")
        << u"KAL"_s << u"KALEBENT"_s << QStringList{u"KALE"_s, u"KALEBENT"_s, u"KALEM"_s};
    QTest::addRow("a prefix's words, at their end")
        << u"KAL"_s << u"KALK"_s << QStringList{u"KALE"_s, u"KALEM"_s, u"KALK"_s};
    QTest::addRow("a prefix's words, before them in their bucket")
        << u"KARA"_s << u"KALKAN"_s << QStringList{u"KALKAN"_s, u"KARA"_s};
    QTest::addRow("a prefix's words, after them in their bucket")
        << u"KAL"_s << u"KAT"_s << QStringList{u"KALE"_s, u"KALEM"_s, u"KAT"_s};
    QTest::addRow("a prefix's words, from another bucket")
        << u"KAL"_s << u"ZAM"_s << QStringList{u"KALE"_s, u"KALEM"_s, u"ZAM"_s};
    // KÂR sorts between KAR and KARA: the words found are not side by side in the sorted view.
    QTest::addRow("a prefix's words apart")
        << u"KAR"_s << u"KARAR"_s << QStringList{u"KAR"_s, u"KARA"_s, u"KARAR"_s};
}

// A listing read from the store's sorted views shows what the search finds, and an addition
// takes its sorted place among the rows shown, with one inserted row where it went, whether
// the view's run can take it or the rows must be held as ids.
void TestWordList::viewedListings()
{
    QFETCH(QString, prefix);
    QFETCH(QString, added);
    QFETCH(QStringList, expected);

    DictionaryFolder folder;
    QVERIFY(folder.writeLines({u"KAR"_s, u"ZAR"_s, u"KARA"_s, u"KALEM"_s, u"KÂR"_s, u"KALE"_s}));
    EntryStore store(folder.path());
    QVERIFY(store.load().status.ok());
    WordListModel model(store);
    model.setListing(prefix.isEmpty() ? store.listAll() : store.listByPrefix(prefix));
    QStringList before = expected;
    before.removeOne(added);
    QCOMPARE(texts(model), before);
    QCOMPARE(model.findPrefix(before.last(), 0), int(before.size() - 1));

    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const WriteOutcome outcome = store.add(added, u""_s, u""_s);
    QVERIFY(outcome.changed());
    const int row = model.insertSorted(outcome.entry);
    QCOMPARE(texts(model), expected);
    QCOMPARE(row, int(expected.indexOf(added)));
    QCOMPARE(model.entryId(row), outcome.entry);
    QCOMPARE(inserts.count(), 1);
    QCOMPARE(inserts.first().at(1).toInt(), row);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(model.findPrefix(added, 0), row);
}

void TestWordList::columnsShareTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("resizedTo");
    QTest::addRow("narrow, then widened") << 460 << 1360;
    QTest::addRow("wide, then widened") << 930 << 1531;
    QTest::addRow("wide, then narrowed") << 1800 << 600;
}

// Nine columns fill the viewport, each a ninth of it, and a resize changes every column.
void TestWordList::columnsShareTheWidth()
{
    QFETCH(int, width);
    QFETCH(int, resizedTo);

    Dictionary dictionary;
    WordListModel model(dictionary);
    model.setEntries(numberedWords(dictionary, 2000));
    WordListView view;
    QVERIFY(showList(view, model, QSize(width, 300)));

    for (int outer : {width, resizedTo}) {
        view.resize(outer, 300);
        const int column = view.viewport()->width() / 9;
        QTRY_COMPARE(view.visualRect(model.index(0)).width(), column);
        const int perColumn = rowsPerColumn(view, model);
        for (int c = 0; c < 10; ++c) {
            const QRect rect = view.visualRect(model.index(c * perColumn));
            QCOMPARE(rect.topLeft(), QPoint(c * column, 0));
            QCOMPARE(rect.width(), column);
            // Nine whole columns show; the tenth starts past them.
            QCOMPARE(view.viewport()->rect().contains(rect), c < WordListView::VisibleColumns);
        }
        // The pixels the nine leave at the right edge show no sliver of the tenth, and a click
        // there chooses nothing.
        const int strip = WordListView::VisibleColumns * column;
        const QImage image = view.viewport()->grab().toImage();
        const QColor base = view.viewport()->palette().color(QPalette::Base);
        for (int x = strip; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                QCOMPARE(image.pixelColor(x, y), base);
        if (strip < view.viewport()->width())
            QVERIFY(!view.indexAt(QPoint(strip, 5)).isValid());
    }
}

void TestWordList::itemsRunDownThenAcross()
{
    Dictionary dictionary;
    WordListModel model(dictionary);
    model.setEntries(numberedWords(dictionary, 300));
    WordListView view;
    QVERIFY(showList(view, model, QSize(900, 200)));
    QTRY_VERIFY(view.horizontalScrollBar()->isVisible());

    const int perColumn = rowsPerColumn(view, model);
    QVERIFY(perColumn > 1);
    // A column's last item is shown whole, above the scroll bar.
    QVERIFY(perColumn * view.rowHeight() <= view.viewport()->height());
    for (int row = 0; row < model.count(); ++row) {
        const QRect rect = view.visualRect(model.index(row));
        QCOMPARE(rect.x(), row / perColumn * view.columnWidth());
        QCOMPARE(rect.y(), row % perColumn * view.rowHeight());
        QCOMPARE(rect.height(), view.rowHeight());
    }

    // The arrow keys walk the same way: Down from a column's last item goes to the top of the
    // next column, Right to the same place in the next column.
    view.setFocus();
    view.setCurrentIndex(model.index(perColumn - 1));
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.currentIndex().row(), perColumn);
    QTest::keyClick(&view, Qt::Key_Up);
    QCOMPARE(view.currentIndex().row(), perColumn - 1);
    QTest::keyClick(&view, Qt::Key_Right);
    QCOMPARE(view.currentIndex().row(), 2 * perColumn - 1);
}

// The window sets the list's font after building it; every row must take the new height.
void TestWordList::rowsFollowTheFont()
{
    Dictionary dictionary;
    WordListModel model(dictionary);
    model.setEntries(numberedWords(dictionary, 50));
    WordListView view;
    QVERIFY(showList(view, model, QSize(900, 300)));
    const int before = view.rowHeight();
    QTRY_COMPARE(view.visualRect(model.index(1)).y(), before);

    QFont font = view.font();
    font.setPointSizeF(font.pointSizeF() * 2);
    view.setFont(font);
    QVERIFY(view.rowHeight() > before);
    QTRY_COMPARE(view.visualRect(model.index(1)).y(), view.rowHeight());
    QCOMPARE(view.visualRect(model.index(0)).height(), view.rowHeight());
}

void TestWordList::scrollsSideways()
{
    Dictionary dictionary;
    WordListModel model(dictionary);
    model.setEntries(numberedWords(dictionary, 20000));
    WordListView view;
    QVERIFY(showList(view, model, QSize(900, 300)));
    view.doItemsLayout();

    QScrollBar *bar = view.horizontalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(!view.verticalScrollBar()->isVisible());
    QCOMPARE(bar->value(), 0);

    // The wheel turns the list sideways, as there is nothing to scroll up or down.
    const QPoint centre = view.viewport()->rect().center();
    QWheelEvent wheel(centre, view.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    QVERIFY(bar->value() > 0);

    // The last item can be reached and is shown whole.
    const QModelIndex last = model.index(model.count() - 1);
    view.scrollTo(last);
    QVERIFY(view.viewport()->rect().contains(view.visualRect(last)));
    QCOMPARE(view.indexAt(view.visualRect(last).center()), last);

    // A refill shows the new list from its start, a long one as well as a short one.
    for (int count : {15000, 50}) {
        QVERIFY(bar->value() > 0 || count == 50);
        model.setEntries(numberedWords(dictionary, count));
        view.doItemsLayout();
        QCOMPARE(bar->value(), 0);
        QCOMPARE(view.indexAt(QPoint(1, 1)), model.index(0));
    }
}

// A word added to a long list shows in its sorted place at once: the words after it move on by
// one place, into the next column where a column was full, and the list grows by a column
// when its last one was full.
void TestWordList::insertionTakesItsPlace()
{
    Dictionary dictionary;
    WordListModel model(dictionary);
    std::vector<EntryId> ids = numberedWords(dictionary, 2000);
    model.setEntries(ids);
    WordListView view;
    QVERIFY(showList(view, model, QSize(900, 300)));
    const int perColumn = rowsPerColumn(view, model);
    QVERIFY(perColumn > 1);

    ids.resize(size_t(perColumn * 12)); // twelve full columns
    model.setEntries(ids);
    QTRY_COMPARE(view.horizontalScrollBar()->maximum(), 12 - WordListView::VisibleColumns);
    const QString lastOfFirstColumn = model.text(perColumn - 1);

    const int row = model.insertSorted(dictionary.append(1, "A0000005"));
    QCOMPARE(row, 1);
    QTRY_COMPARE(view.horizontalScrollBar()->maximum(), 13 - WordListView::VisibleColumns);
    QCOMPARE(view.indexAt(view.visualRect(model.index(1)).center()), model.index(1));
    QCOMPARE(model.text(view.indexAt(QPoint(view.columnWidth() + 1, 1)).row()), lastOfFirstColumn);
}

// A word inserted before or among the words shown moves them and is drawn at once; one inserted
// past the last word shown moves nothing that shows.
void TestWordList::insertionRedrawsWhatMoves()
{
    Dictionary dictionary;
    WordListModel model(dictionary);
    model.setEntries(numberedWords(dictionary, 5000));
    WordListView view;
    QVERIFY(showList(view, model, QSize(900, 300)));
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);

    model.insertSorted(dictionary.append(1, "A0000005"));
    QTRY_VERIFY(counter.paints > 0);
    QCOMPARE(model.text(view.indexAt(view.visualRect(model.index(1)).center()).row()),
             u"A0000005"_s);

    QTest::qWait(50);
    counter.paints = 0;
    model.insertSorted(dictionary.append(1, "A0004995X"));
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0);
}

// Rows taken out of the list take their columns with them: the scroll bar no longer reaches
// past the last word, and the words after them move up into their places.
void TestWordList::removalShrinksTheList()
{
    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words << u"A%1"_s.arg(i, 6, 10, QChar(u'0'));
    QStringListModel model(words);
    WordListView view;
    QVERIFY(showList(view, model, QSize(900, 300)));
    QScrollBar *bar = view.horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    const int perColumn = view.rowsPerColumn();
    view.scrollTo(model.index(model.rowCount() - 1));
    QCOMPARE(bar->value(), bar->maximum());

    // Down to ten full columns and one row, then to nine full columns: one column to scroll.
    model.removeRows(perColumn * 10 + 1, model.rowCount() - (perColumn * 10 + 1));
    QTRY_COMPARE(bar->maximum(), 2);
    QCOMPARE(bar->value(), 2);
    model.removeRows(0, perColumn + 1);
    QTRY_COMPARE(bar->maximum(), 0);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(view.indexAt(QPoint(1, 1)), model.index(0));
    QCOMPARE(model.data(model.index(0)).toString(), words[perColumn + 1]);
}

void TestWordList::singleSelection()
{
    Dictionary dictionary;
    WordListModel model(dictionary);
    model.setEntries(numberedWords(dictionary, 30));
    WordListView view;
    QVERIFY(showList(view, model, QSize(900, 300)));
    view.doItemsLayout();

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(model.index(2)).center());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view.visualRect(model.index(5)).center());
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), 6);
}

void TestWordList::typingFindsAWord_data()
{
    QTest::addColumn<QString>("startAt"); // the current word before typing; empty for none
    QTest::addColumn<QString>("typed");   // typed quickly, one key after another
    QTest::addColumn<QString>("found");   // the word selected afterwards; empty when none is found

    QTest::addRow("a letter") << QString() << u"k"_s << u"KALEM"_s;
    QTest::addRow("a prefix") << QString() << u"kap"_s << u"KAPI"_s;
    QTest::addRow("i finds dotted İ") << QString() << u"i"_s << u"İNCİ"_s;
    QTest::addRow("ı finds dotless I") << QString() << u"ı"_s << u"IRMAK"_s;
    QTest::addRow("İ typed as a capital") << QString() << u"İn"_s << u"İNCİ"_s;
    QTest::addRow("a word stored in small letters") << QString() << u"AR"_s << u"araba"_s;
    QTest::addRow("the same letter steps on") << QString() << u"kkk"_s << u"KİTAP"_s;
    QTest::addRow("moves on from the current word") << u"KALEM"_s << u"k"_s << u"KAPI"_s;
    QTest::addRow("goes round past the end") << u"KİTAP"_s << u"k"_s << u"KALEM"_s;
    QTest::addRow("no such word") << QString() << u"z"_s << QString();
    QTest::addRow("no such word keeps the current one") << u"KAPI"_s << u"z"_s << QString();
}

void TestWordList::typingFindsAWord()
{
    QFETCH(QString, startAt);
    QFETCH(QString, typed);
    QFETCH(QString, found);

    const QStringList words{u"araba"_s, u"ELMA"_s, u"IRMAK"_s, u"İNCİ"_s,
                            u"KALEM"_s, u"KAPI"_s, u"KİTAP"_s};
    Dictionary dictionary;
    WordListModel model(dictionary);
    model.setEntries(fileWords(dictionary, words));
    WordListView view;
    view.setModel(&model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    if (!startAt.isEmpty())
        view.setCurrentIndex(model.index(int(words.indexOf(startAt))));

    for (QChar ch : typed) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&view, &press);
    }
    // The found word is selected, as a click would select it; without a match nothing moves.
    const QString expected = found.isEmpty() ? startAt : found;
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), expected.isEmpty() ? 0 : 1);
    if (!expected.isEmpty()) {
        QCOMPARE(model.text(selected.first().row()), expected);
        QCOMPARE(view.currentIndex(), selected.first());
    }
}

void TestWordList::longWordsShowWhole()
{
    Dictionary dictionary;
    const QString longWord = u"ÇEKOSLOVAKYALILAŞTIRAMADIKLARIMIZDANMIŞSINIZ"_s;
    WordListModel model(dictionary);
    model.setEntries(fileWords(dictionary, {u"AT"_s, longWord}));
    WordListView view;
    view.setToolTip(u"Kelime listesi"_s);
    QVERIFY(showList(view, model, QSize(450, 200)));
    QTRY_VERIFY(view.visualRect(model.index(1)).isValid());

    const auto pointAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &help);
        return QToolTip::text();
    };
    const auto pointAtRow = [&](int row) {
        return pointAt(view.visualRect(model.index(row)).center());
    };
    // A word that fits shows the list's own tip, as the room between words does.
    QCOMPARE(pointAtRow(0), u"Kelime listesi"_s);
    QCOMPARE(pointAtRow(1), longWord);
    QCOMPARE(pointAtRow(0), u"Kelime listesi"_s);
}

void TestWordList::drawsAsTheStyleDoes_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("active");
    QTest::addRow("focused, in the active window") << true << true;
    QTest::addRow("without the focus") << false << true;
    QTest::addRow("in an inactive window") << true << false;
}

// The list draws its words itself rather than through the style's item painting; the pixels
// must be the ones the style's item painting gives: the same font and place, the ellipsis of a
// word too long for its column, the highlight of the selected word and the focus frame.
void TestWordList::drawsAsTheStyleDoes()
{
    QFETCH(bool, focused);
    QFETCH(bool, active);

    Dictionary dictionary;
    WordListModel model(dictionary);
    model.setEntries(fileWords(dictionary, {QString(), u"AT"_s, u"ÇAĞIL"_s, u"gjpqy"_s,
                                            u"ÇEKOSLOVAKYALILAŞTIRAMADIKLARIMIZDANMIŞSINIZ"_s,
                                            u"İĞNE"_s, u"şişe"_s}));
    WordListView view;
    QVERIFY(showList(view, model, QSize(700, 120)));
    QWidget other;
    QWidget &activated = active ? static_cast<QWidget &>(view) : other;
    activated.show();
    activated.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&activated));
    if (!active) {
        // An inactive window's highlight differs from an active one's only when asked to.
        QPalette palette = view.palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::darkGreen);
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::yellow);
        view.setPalette(palette);
    }
    if (focused)
        view.setFocus();
    else
        view.clearFocus();
    view.setCurrentIndex(model.index(3));
    QCOMPARE(view.hasFocus(), focused && active);

    const QImage drawn = drawViewport(view);
    view.setItemDelegate(new QStyledItemDelegate(&view));
    const QImage expected = drawViewport(view);
    if (drawn != expected) {
        drawn.save(u"drawn.png"_s);
        expected.save(u"expected.png"_s);
    }
    QVERIFY(drawn == expected);
}

void TestWordList::wordsLaidOutAheadDrawTheSame_data()
{
    QTest::addColumn<WordListView::Keeping>("keeping");
    QTest::addColumn<int>("newerScreens");
    QTest::newRow("for the next key") << WordListView::Keeping::ForNextKey << 0;
    QTest::newRow("lasting") << WordListView::Keeping::Lasting << 0;
    // Other lists drawn meanwhile, more words than the newer words the list keeps.
    QTest::newRow("lasting, after other lists") << WordListView::Keeping::Lasting << 40;
}

// Words laid out ahead of their first drawing, while another screen of the list is shown, draw
// exactly as the style's item painting draws them once the list gets to them: cut short where
// the column ends, in the same place.
void TestWordList::wordsLaidOutAheadDrawTheSame()
{
    QFETCH(WordListView::Keeping, keeping);
    QFETCH(int, newerScreens);
    Dictionary dictionary;
    WordListModel model(dictionary);
    std::vector<EntryId> ids = numberedWords(dictionary, 200);
    const int ahead = int(ids.size());
    for (EntryId id : fileWords(dictionary, {u"AT"_s, u"ÇAĞIL"_s,
                                             u"ÇEKOSLOVAKYALILAŞTIRAMADIKLARIMIZDANMIŞSINIZ"_s,
                                             u"İĞNE"_s, u"KARAKTERSİZLEŞTİRİLMİŞ"_s, u"şişe"_s}))
        ids.push_back(id);
    model.setEntries(ids);
    WordListView view;
    QVERIFY(showList(view, model, QSize(700, 120)));
    QVERIFY(!view.viewport()->rect().intersects(view.visualRect(model.index(ahead))));
    view.prepareRuns({{ahead, model.count() - ahead}}, keeping);
    QTest::qWait(50);
    if (newerScreens > 0) {
        Dictionary others;
        WordListModel otherModel(others);
        otherModel.setEntries(numberedWords(others, 200 * newerScreens));
        view.setModel(&otherModel);
        for (int screen = 0; screen < newerScreens; ++screen) {
            view.horizontalScrollBar()->setValue(screen * view.horizontalScrollBar()->pageStep());
            drawViewport(view);
        }
        view.setModel(&model);
    }
    view.scrollTo(model.index(model.count() - 1));
    QVERIFY(view.viewport()->rect().contains(view.visualRect(model.index(ahead))));

    const QImage drawn = drawViewport(view);
    view.setItemDelegate(new QStyledItemDelegate(&view));
    QVERIFY(drawn == drawViewport(view));
}

void TestWordList::accessibleItems()
{
    Dictionary dictionary;
    const QStringList words{u"ÇİĞ"_s, u"KALEM"_s, u"ŞİŞ"_s};
    WordListModel model(dictionary);
    model.setEntries(fileWords(dictionary, words));
    WordListView view;
    QVERIFY(showList(view, model, QSize(900, 300)));

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), words.size());
    for (int i = 0; i < words.size(); ++i) {
        QAccessibleInterface *item = list->child(i);
        QVERIFY(item);
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->text(QAccessible::Name), words[i]);
    }
}

// The list's scroll bar shows pictures of its earlier looks again: whatever its range, value or
// state, it must look exactly as a plain scroll bar in that state, also when it comes back to a
// look it had before, or to one whose range differs but whose slider lies where it did.
void TestWordList::scrollBarShowsItsState()
{
    struct State
    {
        int maximum, value, pageStep;
        bool enabled;
    };
    const std::vector<State> states = {
        {10000, 0, 9, true}, {20000, 0, 9, true}, {30, 0, 9, true},        {30, 30, 9, true},
        {30, 12, 9, true},   {10000, 0, 9, true}, {10000, 0, 9, false},    {3, 0, 9, true},
        {0, 0, 9, true},     {30, 12, 9, true},   {10000, 10000, 9, true}, {10000, 0, 9, true},
    };
    CachedScrollBar cached(Qt::Horizontal);
    QScrollBar plain(Qt::Horizontal);
    // Away from the mouse: under it, the bar draws itself as usual.
    QCursor::setPos(0, 0);
    int top = 200;
    for (QScrollBar *bar : {static_cast<QScrollBar *>(&cached), &plain}) {
        bar->setGeometry(200, top, 600, bar->sizeHint().height());
        top += 100;
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar));
    }
    QVERIFY(!cached.underMouse());
    for (size_t i = 0; i < states.size(); ++i) {
        const State &state = states[i];
        // A look drawn ahead, as for the lists the next key may bring, is the same look.
        if (state.value == 0 && i % 2 == 0)
            cached.prepareLook(state.maximum, state.pageStep);
        for (QScrollBar *bar : {static_cast<QScrollBar *>(&cached), &plain}) {
            bar->setRange(0, state.maximum);
            bar->setPageStep(state.pageStep);
            bar->setValue(state.value);
            bar->setEnabled(state.enabled);
        }
        // Twice: the first draws the picture, the second shows the one kept.
        for (int round = 0; round < 2; ++round)
            QVERIFY2(cached.grab().toImage() == plain.grab().toImage(),
                     qPrintable(u"state %1, round %2"_s.arg(i).arg(round)));
    }
}

// The sideways bar that a longer list brings is drawn on the screen with that list, and goes
// with a shorter one, however often it comes and goes.
void TestWordList::scrollBarComesWithItsList()
{
    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words << u"A%1"_s.arg(i, 6, 10, QChar(u'0'));
    QStringListModel model(words.mid(0, 3));
    WordListView view;
    QVERIFY(showList(view, model, QSize(900, 300)));
    QScrollBar *bar = view.horizontalScrollBar();
    const auto onScreen = [&] {
        const QPixmap screen = view.screen()->grabWindow(view.winId());
        const QRect area(bar->mapTo(&view, QPoint()), bar->size());
        return screen.copy(area).toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (int round = 0; round < 3; ++round) {
        model.setStringList(words);
        QTRY_VERIFY(bar->isVisible());
        QTest::qWait(20);
        QCOMPARE(onScreen(), bar->grab().toImage().convertToFormat(QImage::Format_RGB32));
        model.setStringList(words.mid(0, 3));
        QTRY_VERIFY(!bar->isVisible());
    }
}

QTEST_MAIN(TestWordList)
#include "tst_wordlist.moc"
