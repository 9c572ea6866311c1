// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "cachedpanelstyle.h"
#include "detailsbox.h"
#include "layout.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTest>
#include <cstdlib>

using namespace tevran;
using namespace Qt::StringLiterals;

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlsAtDesign_data();
    void controlsAtDesign();
    void fonts_data();
    void fonts();
    void turkishFaces_data();
    void turkishFaces();
    void designFontTakesAWholeFace();
    void look();
    void tabOrderAndFocus();
    void stacking();
    void textBoxPanels_data();
    void textBoxPanels();
    void widthRule_data();
    void widthRule();
    void widthRuleOnResizeAndMinimise();
    void minimisedWindowKeepsItsWidths();
    void opensMaximised();
    void scrollsWhenSmall_data();
    void scrollsWhenSmall();

private:
    // Shared by the windows of the whole run. look() expects a count of 0 after loading from it,
    // so a test that left words here would break that one.
    DictionaryFolder m_folder;
};

// Runs once, before the other tests. A failed check or a skip here keeps them all from running, so
// another DPI does not show up as a series of geometry failures.
void TestLayout::initTestCase()
{
    QVERIFY(m_folder.isValid());
    WindowFixture f(m_folder.path());
    // The pixel figures below are those of a 96 DPI screen, 15 twips to the pixel.
    if (f.window->layout().dpi() != 96.0)
        QSKIP("the screen's logical DPI is not 96");
}

void TestLayout::controlsAtDesign_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("pixels");
    QTest::addColumn<QString>("caption");

    // Width -1: the label sizes itself to its caption. "client" is the window's client area,
    // which scrolls when the window is smaller than the design.
    const struct
    {
        const char16_t *name, *parent;
        int x, y, w, h;
        const char16_t *caption;
    } rows[] = {
        {u"Frame1", u"client", 24, 8, 961, 553, u"ARAMA"},
        {u"Label1", u"Frame1", 16, 16, 177, 25, u"KELİME ARA ( F3)"},
        {u"Command6", u"Frame1", 192, 16, 153, 25, u"Tümünü göster"},
        {u"Text2", u"Frame1", 352, 16, 593, 73, u""},
        {u"Text1", u"Frame1", 8, 48, 209, 33, u""},
        {u"Label4", u"Frame1", 8, 80, -1, -1, u"Kelime Sayısı"},
        {u"List1", u"Frame1", 8, 104, 929, 436, u""},
        {u"Frame2", u"client", 24, 560, 961, 129, u"KELİME EKLEME"},
        {u"Text3", u"Frame2", 8, 16, 145, 30, u""},
        {u"Text4", u"Frame2", 160, 8, 737, 30, u""},
        {u"Text5", u"Frame2", 160, 40, 737, 30, u""},
        {u"Command3", u"Frame2", 8, 48, 145, 22, u"EKLE"},
        {u"Command4", u"Frame2", 8, 80, 145, 22, u"DEĞİŞTİR"},
        {u"Label2", u"Frame2", 248, 80, 145, 25, u"İçerik Ara (F4)"},
        {u"Text6", u"Frame2", 400, 80, 313, 27, u""},
        {u"Command5", u"Frame2", 720, 80, 169, 30, u"BUL"},
        {u"Command2", u"client", 880, 16, 73, 25, u"END"},
        {u"Label3", u"client", 416, 560, 145, 17, u""},
    };
    for (const auto &r : rows)
        QTest::addRow("%s", qPrintable(QStringView(r.name).toString()))
            << QStringView(r.name).toString() << QStringView(r.parent).toString()
            << QRect(r.x, r.y, r.w, r.h) << QStringView(r.caption).toString();
}

void TestLayout::controlsAtDesign()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, pixels);
    QFETCH(QString, caption);

    WindowFixture f(m_folder.path()); // not shown: no resize has applied the width rule yet
    QWidget *w = f.window->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    if (pixels.width() < 0) {
        QCOMPARE(w->pos(), pixels.topLeft());
        QCOMPARE(w->size(), w->sizeHint());
    } else {
        QCOMPARE(w->geometry(), pixels);
    }
    // The getter depends on the widget's type. A control of none of these types, such as the list,
    // leaves the string empty, which matches the empty caption in its row.
    QString shown;
    if (auto *frame = qobject_cast<QGroupBox *>(w))
        shown = frame->title();
    else if (auto *label = qobject_cast<QLabel *>(w))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        shown = button->text();
    else if (auto *box = qobject_cast<QLineEdit *>(w))
        shown = box->text();
    QCOMPARE(shown, caption);
}

void TestLayout::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("families"); // the design's family or its stand-in
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");

    const QStringList arial{u"Arial"_s, u"Liberation Sans"_s};
    const QStringList narrow{u"Arial Narrow"_s, u"Liberation Sans Narrow"_s};
    const QStringList sans{u"MS Sans Serif"_s, u"Liberation Sans"_s, u"DejaVu Sans"_s};
    QTest::addRow("window") << u"TEVRAN"_s << narrow << 14.25 << false;
    QTest::addRow("Frame1 takes the window's") << u"Frame1"_s << narrow << 14.25 << false;
    QTest::addRow("Text1") << u"Text1"_s << arial << 14.25 << false;
    QTest::addRow("List1") << u"List1"_s << arial << 12.0 << false;
    QTest::addRow("Label4") << u"Label4"_s << sans << 12.0 << true;
    QTest::addRow("Frame2") << u"Frame2"_s << sans << 8.25 << false;
    QTest::addRow("Command2") << u"Command2"_s << sans << 8.25 << false;
    QTest::addRow("Label3") << u"Label3"_s << sans << 8.25 << false;
}

void TestLayout::fonts()
{
    QFETCH(QString, name);
    QFETCH(QStringList, families);
    QFETCH(qreal, points);
    QFETCH(bool, bold);

    WindowFixture f(m_folder.path());
    QWidget *w = name == u"TEVRAN" ? f.window.get() : f.window->findChild<QWidget *>(name);
    QVERIFY(w);
    // QFontInfo tells which installed font the request resolved to, while QFont holds what was
    // asked for. The point size is checked on the request, as the matched font may report a
    // slightly different one.
    const QFontInfo info(w->font());
    QVERIFY2(families.contains(info.family()), qPrintable(info.family()));
    QCOMPARE(w->font().pointSizeF(), points);
    QCOMPARE(info.bold(), bold);
}

// A face of the printable ASCII and Latin-1 letters only (made by the build from Liberation
// Sans), as a Windows for another language gives its raster MS Sans Serif: Ç, Ö and Ü but no
// ı, İ, Ğ or Ş.
static QString latin1Face()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(TEVRAN_LATIN1_FACE));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.value(0);
    }();
    return family;
}

void TestLayout::turkishFaces_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("replacements");
    QTest::addColumn<QString>("face");
    QTest::addColumn<bool>("whole"); // the face has every Turkish letter

    const QString latin1 = latin1Face();
    QVERIFY2(!latin1.isEmpty(), TEVRAN_LATIN1_FACE);
    const QString missing = u"TEVRAN Yok Sans"_s;
    QTest::addRow("a whole face is kept")
        << u"Liberation Sans"_s << QStringList{u"Liberation Sans Narrow"_s} << u"Liberation Sans"_s
        << true;
    QTest::addRow("a Latin-1 face goes to the first installed whole face")
        << latin1 << QStringList{missing, latin1, u"Liberation Sans Narrow"_s, u"Liberation Sans"_s}
        << u"Liberation Sans Narrow"_s << true;
    QTest::addRow("a Latin-1 face stays when no whole face is installed")
        << latin1 << QStringList{missing, latin1} << latin1 << false;
    QTest::addRow("a Latin-1 face stays with no replacements")
        << latin1 << QStringList{} << latin1 << false;
}

void TestLayout::turkishFaces()
{
    QFETCH(QString, family);
    QFETCH(QStringList, replacements);
    QFETCH(QString, face);
    QFETCH(bool, whole);

    QFont font(family);
    font.setPointSizeF(8.25);
    font.setBold(true);
    QCOMPARE(Layout::hasTurkishLetters(font), family != latin1Face());
    const QFont chosen = Layout::withTurkishLetters(font, replacements);
    QCOMPARE(QFontInfo(chosen).family(), face);
    QCOMPARE(Layout::hasTurkishLetters(chosen), whole);
    QCOMPARE(chosen.pointSizeF(), 8.25);
    QVERIFY(chosen.bold());
}

void TestLayout::designFontTakesAWholeFace()
{
    const QString latin1 = latin1Face();
    QVERIFY(!latin1.isEmpty());
    const QFont font =
        Layout::designFont(FontSpec{reinterpret_cast<const char16_t *>(latin1.utf16()), 12, true});
    // The design's stand-in for a family it names, as for MS Sans Serif.
    QCOMPARE(QFontInfo(font).family(), u"Liberation Sans"_s);
    QVERIFY(Layout::hasTurkishLetters(font));
    QCOMPARE(font.pointSizeF(), 12.0);
    QVERIFY(font.bold());
}

void TestLayout::look()
{
    WindowFixture f(m_folder.path());
    auto *count = f.control<QLabel>("Label4");
    QCOMPARE(count->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY(f.control<QLabel>("Label2")->alignment() & Qt::AlignRight);
    QVERIFY(f.control<QLabel>("Label3")->alignment() & Qt::AlignHCenter);
    auto *details = f.control<DetailsBox>("Text2");
    // A vertical scroll bar only when the text does not fit (tst_details shows when).
    QCOMPARE(details->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(details->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!details->isReadOnly());
    for (auto *button : f.window->findChildren<QPushButton *>()) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->text().contains(u'&'));
    }

    const QList<std::pair<const char *, QString>> names{
        {"Text1", u"Kelime ara"_s},      {"Text2", u"Ayrıntılar"_s},
        {"Text3", u"Kelime"_s},          {"Text4", u"Birinci açıklama"_s},
        {"Text5", u"İkinci açıklama"_s}, {"Text6", u"İçerik arama"_s},
        {"List1", u"Kelime listesi"_s}};
    for (const auto &[control, accessible] : names)
        QCOMPARE(f.control(control)->accessibleName(), accessible);

    // The count label grows with its caption.
    const int before = count->width();
    f.window->load();
    QCOMPARE(count->text(), u"Kelime Sayısı: 0"_s);
    QVERIFY(count->width() > before);
}

// Starting from Text1, twelve Tabs must visit each listed control once and come back. Text2 is in
// the chain, so Tab has to leave the details box and not type a tab into it.
void TestLayout::tabOrderAndFocus()
{
    WindowFixture f(m_folder.path());
    QVERIFY(f.show());
    QCOMPARE(f.focused(), u"Text1"_s);
    const QStringList expected{u"Command6"_s, u"Text2"_s,    u"List1"_s,    u"Text3"_s,
                               u"Text4"_s,    u"Text5"_s,    u"Command3"_s, u"Command4"_s,
                               u"Command5"_s, u"Command2"_s, u"Text6"_s,    u"Text1"_s};
    QStringList seen;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen.append(f.focused());
    }
    QCOMPARE(seen, expected);
}

void TestLayout::stacking()
{
    WindowFixture f(m_folder.path());
    QVERIFY(f.show());
    TEVRAN *w = f.window.get();
    // At the design size (the test screen is narrower than a real one).
    w->setWindowState(Qt::WindowNoState);
    w->resize(1008, 707);
    QTRY_COMPARE(w->width(), 1008);
    // childAt() gives the deepest visible child at a point, or null where there is none; null is
    // mapped to the window itself.
    auto topAt = [w](QWidget *control) {
        const QPoint centre = control->mapTo(w, control->rect().center());
        QWidget *top = w->childAt(centre);
        return top ? top : w;
    };
    // The widget on top may be a control inside the frame: Text2 lies over the END button's
    // centre. So a descendant counts as the frame.
    auto within = [](QWidget *child, QWidget *ancestor) {
        return child == ancestor || ancestor->isAncestorOf(child);
    };
    // The END button lies wholly under the upper frame and cannot be clicked.
    QWidget *end = f.control("Command2");
    QVERIFY(f.control("Frame1")->geometry().contains(end->geometry()));
    QVERIFY(within(topAt(end), f.control("Frame1")));
    // The total is drawn in front of the lower frame's top edge.
    QCOMPARE(topAt(f.control("Label3")), f.control("Label3"));
    // Where the two frames overlap, the lower frame is in front.
    const QRect overlap = f.control("Frame1")->geometry() & f.control("Frame2")->geometry();
    // Frame1 ends on pixel row 560 and Frame2 starts on it, so the overlap is one row high. The
    // probe point below therefore moves 4 pixels right and none down.
    QVERIFY(!overlap.isEmpty());
    QVERIFY(within(w->childAt(overlap.topLeft() + QPoint(4, 0)), f.control("Frame2")));
    // The upper frame is opaque: hiding the END button changes not one pixel of the window.
    const QImage withEnd = w->grab().toImage();
    end->hide();
    const QImage withoutEnd = w->grab().toImage();
    end->show();
    QCOMPARE(withEnd.copy(end->geometry()), withoutEnd.copy(end->geometry()));
}

namespace {

// A text box whose style option can be read, to draw its panel in any state.
struct PanelBox : QLineEdit
{
    QStyleOptionFrame option() const
    {
        QStyleOptionFrame o;
        initStyleOption(&o);
        return o;
    }
};

QImage drawnPanel(const QStyle &style, const QStyleOptionFrame &option, const QWidget *box,
                  qreal ratio = 1)
{
    // On a colour of its own, so that the panel's see-through corners show as they fall.
    QImage image((option.rect.size() + QSize(4, 4)) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(30, 120, 60));
    QPainter painter(&image);
    painter.translate(2, 2);
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, box);
    return image;
}

// The same picture, but for the rounding of blending the panel's see-through corners in two
// steps instead of one: no channel of any pixel off by more than one.
bool sameButRounding(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 ||
                std::abs(qBlue(p) - qBlue(q)) > 1 || qAlpha(p) != qAlpha(q))
                return false;
        }
    return true;
}

} // namespace

void TestLayout::textBoxPanels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("state"); // added to the box's own
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<qreal>("ratio"); // device pixels to a pixel
    QTest::addRow("word box") << QSize(145, 30) << 0 << true << false << false << qreal(1);
    QTest::addRow("detail box, wide") << QSize(737, 30) << 0 << true << false << false << qreal(1);
    QTest::addRow("with focus") << QSize(145, 30) << int(QStyle::State_HasFocus) << true << false
                                << false << qreal(1);
    QTest::addRow("under the mouse")
        << QSize(209, 33) << int(QStyle::State_MouseOver) << true << false << false << qreal(1);
    QTest::addRow("disabled") << QSize(313, 27) << 0 << false << false << false << qreal(1);
    QTest::addRow("read-only") << QSize(313, 27) << 0 << true << true << false << qreal(1);
    QTest::addRow("right to left") << QSize(145, 30) << 0 << true << false << true << qreal(1);
    QTest::addRow("tiny") << QSize(3, 2) << 0 << true << false << false << qreal(1);
    QTest::addRow("twice the pixels")
        << QSize(145, 30) << int(QStyle::State_HasFocus) << true << false << false << qreal(2);
    QTest::addRow("one and a half, drawn anew")
        << QSize(145, 30) << int(QStyle::State_HasFocus) << true << false << false << qreal(1.5);
}

// The program's style draws a text box's panel from a kept picture: in every state it must look
// as the style it stands for draws it, the first time and from the picture.
void TestLayout::textBoxPanels()
{
    QFETCH(QSize, size);
    QFETCH(int, state);
    QFETCH(bool, enabled);
    QFETCH(bool, readOnly);
    QFETCH(bool, rightToLeft);
    QFETCH(qreal, ratio);
    const CachedPanelStyle cached(QApplication::style()->name());
    PanelBox box;
    box.resize(size);
    box.setEnabled(enabled);
    box.setReadOnly(readOnly);
    box.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    QStyleOptionFrame option = box.option();
    option.state |= QStyle::State(state);
    const QImage plain = drawnPanel(*QApplication::style(), option, &box, ratio);
    for (int round = 0; round < 2; ++round)
        QVERIFY2(sameButRounding(drawnPanel(cached, option, &box, ratio), plain),
                 qPrintable(u"round %1"_s.arg(round)));
    // Another palette is another look, not the picture of the first.
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, QColor(250, 240, 200));
    box.setPalette(palette);
    option = box.option();
    option.state |= QStyle::State(state);
    QVERIFY(sameButRounding(drawnPanel(cached, option, &box, ratio),
                            drawnPanel(*QApplication::style(), option, &box, ratio)));
    // (a panel too small to show its inside shows no palette's base either)
    if (size.width() > 8 && size.height() > 8)
        QVERIFY(!sameButRounding(drawnPanel(cached, option, &box, ratio), plain));
}

// The rule is three subtractions: frame1 = outer - 660, list1 = outer - 1060, text2 = outer -
// 6240. For 15120 they give 14460, 14060 and 8880. A negative result is refused: for 6000 the last
// would be -240, so text2 keeps 8895.
void TestLayout::widthRule_data()
{
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("frame1");
    QTest::addColumn<int>("list1");
    QTest::addColumn<int>("text2");

    // From the design widths 14415, 13935 and 8895 twips.
    QTest::addRow("design window") << 15120 << 14460 << 14060 << 8880;
    QTest::addRow("wide") << 28800 << 28140 << 27740 << 22560;
    QTest::addRow("frame fits, details do not") << 6000 << 5340 << 4940 << 8895;
    // Zero still counts as fitting, so the frame takes it, while the list's -400 is refused and
    // 13935 stays.
    QTest::addRow("frame just fits, nothing else") << 660 << 0 << 13935 << 8895;
    // 600 - 660 is negative, so the frame keeps 14415 and the others are taken from it, not from
    // the window: 14415 - 400 = 14015 and 14415 - 5580 = 8835.
    QTest::addRow("too narrow: frame kept, the rest from it") << 600 << 14415 << 14015 << 8835;
    QTest::addRow("zero") << 0 << 14415 << 14015 << 8835;
}

void TestLayout::widthRule()
{
    QFETCH(int, outer);
    QFETCH(int, frame1);
    QFETCH(int, list1);
    QFETCH(int, text2);
    const Layout::Widths design{14415, 13935, 8895};
    QCOMPARE(Layout::widthRule(outer, design), (Layout::Widths{frame1, list1, text2}));
}

void TestLayout::widthRuleOnResizeAndMinimise()
{
    WindowFixture f(m_folder.path());
    QVERIFY(f.show());
    TEVRAN *w = f.window.get();
    const Layout &layout = w->layout();
    // Read in twips from the Layout object, since widths converted back from pixels would be
    // multiples of 15, and a list width such as 16940 is not.
    auto widths = [&] {
        return Layout::Widths{layout.twips(u"Frame1").width(), layout.twips(u"List1").width(),
                              layout.twips(u"Text2").width()};
    };
    auto pixelsMatch = [&] {
        return f.control("Frame1")->width() == Layout::toPixels(widths().frame1, 96) &&
               f.control("List1")->width() == Layout::toPixels(widths().list1, 96) &&
               f.control("Text2")->width() == Layout::toPixels(widths().text2, 96);
    };

    w->setWindowState(Qt::WindowNoState);
    w->resize(1200, 800);
    QTRY_COMPARE(w->width(), 1200);
    // The rule reads the outer width, window frame included.
    const int outer = Layout::toTwips(w->frameGeometry().width(), 96);
    const Layout::Widths wide{outer - 660, outer - 1060, outer - 6240};
    QTRY_COMPARE(widths(), wide);
    QVERIFY(pixelsMatch());
    QCOMPARE(f.control("Frame2")->width(), 961); // the lower frame keeps its design width

    // Minimised: nothing changes, nothing fails.
    w->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(w->isMinimized());
    w->resize(300, 300);
    // The width check below would pass before any event is handled, so this wait gives a late
    // resize the chance to break it.
    QTest::qWait(20);
    QCOMPARE(widths(), wide);
    QCOMPARE(f.toolkit.messages(), QStringList{});

    // Restored: the rule runs again on the width it now has.
    w->setWindowState(Qt::WindowNoState);
    QTRY_VERIFY(!w->isMinimized());
    const int restored = Layout::toTwips(w->frameGeometry().width(), 96);
    // Below 6240 the details box would keep its old width, and the last subtraction in the next
    // check would not apply.
    QVERIFY(restored >= 6240);
    QTRY_COMPARE(widths(), (Layout::Widths{restored - 660, restored - 1060, restored - 6240}));
    QVERIFY(pixelsMatch());
}

void TestLayout::minimisedWindowKeepsItsWidths()
{
    // The offscreen platform ignores a minimised window's resizing, so the test gives the window
    // the small size a minimised window reports (as a hidden window takes it at once) and
    // delivers the events a desktop sends then.
    WindowFixture f(m_folder.path());
    QVERIFY(f.show());
    TEVRAN *w = f.window.get();
    const Layout &layout = w->layout();
    auto widths = [&] {
        return Layout::Widths{layout.twips(u"Frame1").width(), layout.twips(u"List1").width(),
                              layout.twips(u"Text2").width()};
    };
    w->setWindowState(Qt::WindowNoState);
    w->resize(1200, 800);
    QTRY_COMPARE(w->width(), 1200);
    const int outer = Layout::toTwips(w->frameGeometry().width(), 96);
    const Layout::Widths wide{outer - 660, outer - 1060, outer - 6240};
    QTRY_COMPARE(widths(), wide);

    w->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(w->isMinimized());
    w->hide();
    const QSize old = w->size();
    w->resize(160, 28);
    QCOMPARE(w->width(), 160);
    // A precondition for the checks below: if hiding or resizing had cleared the minimised state,
    // the rule would be right to run.
    QVERIFY(w->isMinimized());

    // Qt holds back the resize event of a hidden window until it is shown, so it is sent by hand.
    // sendEvent() delivers at once, and the checks need no waiting.
    QResizeEvent resized(w->size(), old);
    QCoreApplication::sendEvent(w, &resized);
    QCOMPARE(widths(), wide);
    QWindowStateChangeEvent changed(Qt::WindowNoState);
    QCoreApplication::sendEvent(w, &changed);
    QCOMPARE(widths(), wide);
    QCOMPARE(f.toolkit.messages(), QStringList{});

    // Restored at that width, the rule runs: frame and list follow the window, and the details
    // box, which would not fit, keeps its width.
    w->setWindowState(Qt::WindowNoState);
    QVERIFY(!w->isMinimized());
    const int small = Layout::toTwips(w->frameGeometry().width(), 96);
    // Without a window frame 160 pixels are 2400 twips: above 1060, so frame and list get 1740 and
    // 1340, and below 6240, so the details box keeps the width it had before minimising, not its
    // design width.
    QVERIFY(small > 1060 && small < 6240);
    QCOMPARE(widths(), (Layout::Widths{small - 660, small - 1060, wide.text2}));
}

void TestLayout::opensMaximised()
{
    WindowFixture f(m_folder.path());
    QVERIFY(f.window->windowState() & Qt::WindowMaximized);
    QVERIFY(f.show());
    QVERIFY(f.window->isMaximized());
}

void TestLayout::scrollsWhenSmall_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("across");
    QTest::addColumn<bool>("down");
    QTest::addRow("design size: nothing changes") << QSize(1008, 707) << false << false;
    QTest::addRow("larger") << QSize(1200, 900) << false << false;
    QTest::addRow("1024×600") << QSize(1024, 600) << false << true;
    QTest::addRow("800×500") << QSize(800, 500) << true << true;
}

// A window smaller than the design scrolls, so that every control can be reached, and a
// control that takes the focus is scrolled into sight; at the design size and above there are
// no scroll bars and the client area fills the window.
void TestLayout::scrollsWhenSmall()
{
    QFETCH(QSize, size);
    QFETCH(bool, across);
    QFETCH(bool, down);
    WindowFixture f(m_folder.path());
    QVERIFY(f.show());
    TEVRAN *w = f.window.get();
    w->setWindowState(Qt::WindowNoState);
    w->resize(size);
    QTRY_COMPARE(w->size(), size);
    auto *area = f.control<QScrollArea>("clientArea");
    QVERIFY(area);
    QTRY_COMPARE(area->horizontalScrollBar()->isVisible(), across);
    QTRY_COMPARE(area->verticalScrollBar()->isVisible(), down);
    QWidget *client = f.control("client");
    QVERIFY(client->width() >= 1008 && client->height() >= 707);
    if (!across && !down)
        QCOMPARE(client->size(), size);

    for (const QStringView name : Layout::tabOrder()) {
        QWidget *control = f.control(name.toLatin1().constData());
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
        // Its top left corner at least is in sight (the list is larger than the small window).
        const QPoint corner = control->mapTo(area->viewport(), QPoint(2, 2));
        QVERIFY2(area->viewport()->rect().contains(corner), qPrintable(name.toString()));
    }
}

// Supplies main() with a QApplication, which widgets need. The .moc include follows because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
