// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "layout.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QRawFont>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace tevran {

namespace {

// Builds the window's look from one constant table of controls measured in twips. The constructor
// finds each widget by its object name, copies its designed rectangle into m_twips, then sets
// fonts, captions, stacking, tab order and geometry, so the widgets must exist before it runs.
// After that m_twips is what pixel places are computed from: applyWidthRule changes three widths
// in it, and place converts all of it at the current DPI. Repeated calls of place therefore add up
// no rounding errors.
constexpr FontSpec arial14{u"Arial", 14.25, false};
constexpr FontSpec arial12{u"Arial", 12, false};
constexpr FontSpec sans8{u"MS Sans Serif", 8.25, false};
constexpr FontSpec sans12Bold{u"MS Sans Serif", 12, true};
constexpr FontSpec inherited{};

// The letters of the Turkish alphabet beyond ASCII. A Windows set up for another language may
// give a face (its raster MS Sans Serif above all) whose letters stop at that language's
// code page, with Ç, Ö and Ü but not ı, İ, Ğ or Ş.
constexpr std::u32string_view turkishLetters = U"ÇĞİÖŞÜçğıöşü";

// clang-format off
constexpr std::array<ControlSpec, 18> table{{
    {u"Frame1",   ControlKind::Frame,            nullptr,   360,  120, 14415, 8295, 11, u"ARAMA",            inherited},
    {u"Label1",   ControlKind::Label,            u"Frame1", 240,  240,  2655,  375, 12, u"KELİME ARA ( F3)", arial14},
    {u"Command6", ControlKind::Button,           u"Frame1", 2880, 240,  2295,  375,  1, u"Tümünü göster",    arial14},
    {u"Text2",    ControlKind::MultiLineTextBox, u"Frame1", 5280, 240,  8895, 1095,  2, u"",                 arial14},
    {u"Text1",    ControlKind::TextBox,          u"Frame1", 120,  720,  3135,  495,  0, u"",                 arial14},
    {u"Label4",   ControlKind::Label,            u"Frame1", 120, 1200,  1575,  300, 17, u"Kelime Sayısı",    sans12Bold},
    {u"List1",    ControlKind::ListBox,          u"Frame1", 120, 1560, 13935, 6540,  3, u"",                 arial12},
    {u"Frame2",   ControlKind::Frame,            nullptr,   360, 8400, 14415, 1935, 13, u"KELİME EKLEME",    sans8},
    {u"Text3",    ControlKind::TextBox,          u"Frame2", 120,  240,  2175,  450,  4, u"",                 arial14},
    {u"Text4",    ControlKind::TextBox,          u"Frame2", 2400, 120, 11055,  450,  5, u"",                 arial14},
    {u"Text5",    ControlKind::TextBox,          u"Frame2", 2400, 600, 11055,  450,  6, u"",                 arial14},
    {u"Command3", ControlKind::Button,           u"Frame2", 120,  720,  2175,  330,  7, u"EKLE",             arial14},
    {u"Command4", ControlKind::Button,           u"Frame2", 120, 1200,  2175,  330,  8, u"DEĞİŞTİR",         arial14},
    {u"Label2",   ControlKind::Label,            u"Frame2", 3720, 1200, 2175,  375, 16, u"İçerik Ara (F4)",  arial14},
    {u"Text6",    ControlKind::TextBox,          u"Frame2", 6000, 1200, 4695,  405, 15, u"",                 arial14},
    {u"Command5", ControlKind::Button,           u"Frame2", 10800, 1200, 2535, 450,  9, u"BUL",              arial14},
    {u"Command2", ControlKind::Button,           nullptr,   13200, 240,  1095,  375, 10, u"END",              sans8},
    {u"Label3",   ControlKind::Label,            nullptr,   6240, 8400,  2175,  255, 14, u"",                 sans8},
}};
// clang-format on

// The window's client area as designed, in twips.
constexpr int designLeft = 15;
constexpr int designTop = 405;
// At 96 DPI the design size comes to 1008 by 707 pixels.
constexpr int designWidth = 15120;
constexpr int designHeight = 10605;

// Frames and labels are left out, so their tabIndex values play no part in tabOrder.
bool takesFocus(ControlKind kind)
{
    return kind == ControlKind::Button || kind == ControlKind::TextBox ||
           kind == ControlKind::MultiLineTextBox || kind == ControlKind::ListBox;
}

// The text must end in a zero, since QStringView measures it up to there. A null pointer, as in a
// row without a family, gives a null string.
QString str(const char16_t *text)
{
    return text ? QStringView(text).toString() : QString();
}

} // namespace

// The table is constant and lives for the whole run, so this span and the pointers control()
// returns stay valid.
std::span<const ControlSpec> Layout::controls()
{
    return table;
}

const ControlSpec *Layout::control(QStringView name)
{
    for (const ControlSpec &spec : table)
        if (QStringView(spec.name) == name)
            return &spec;
    return nullptr;
}

QList<QStringView> Layout::tabOrder()
{
    std::vector<const ControlSpec *> focusable;
    for (const ControlSpec &spec : table)
        if (takesFocus(spec.kind))
            focusable.push_back(&spec);
    // std::sort promises no order between equal keys, so each focusable row needs a tabIndex of
    // its own. The result runs from Text1 (0) and Command6 (1) to Command2 (10) and Text6 (15).
    std::sort(focusable.begin(), focusable.end(),
              [](const ControlSpec *a, const ControlSpec *b) { return a->tabIndex < b->tabIndex; });
    QList<QStringView> order;
    for (const ControlSpec *spec : focusable)
        order.append(QStringView(spec->name));
    return order;
}

int Layout::toPixels(int twips, qreal dpi)
{
    // lround takes halves away from zero: 330 twips at 120 DPI are 27.5 and become 28 pixels.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

int Layout::toTwips(int pixels, qreal dpi)
{
    // Not an exact inverse of toPixels: at 120 DPI those 28 pixels come back as 336 twips, not
    // 330.
    return static_cast<int>(std::lround(pixels * 1440.0 / dpi));
}

QFont Layout::designFont(const FontSpec &spec)
{
    if (!spec.family)
        return windowFont();
    const QString family = str(spec.family);
    // The design's Windows families are rarely installed here; each is followed by a font with
    // the same metrics (or, for the bitmap sans, a plain sans) so that captions fit their boxes.
    QStringList families{family};
    if (family == u"Arial Narrow")
        families << QStringLiteral("Liberation Sans Narrow") << QStringLiteral("Liberation Sans");
    else if (family == u"Arial")
        families << QStringLiteral("Liberation Sans");
    else
        families << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans");
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(spec.points);
    font.setBold(spec.bold);
    // A face without the Turkish letters would draw them from another face, or as boxes: the
    // whole caption goes to a face that has them, the stand-ins first, then the sans faces
    // every Windows carries.
    QStringList replacements = families.mid(1);
    replacements << QStringLiteral("Arial") << QStringLiteral("Microsoft Sans Serif")
                 << QStringLiteral("Tahoma") << QStringLiteral("Segoe UI")
                 << QStringLiteral("DejaVu Sans");
    replacements.removeDuplicates();
    return withTurkishLetters(font, replacements);
}

bool Layout::hasTurkishLetters(const QFont &font)
{
    // The raw font is the face the font resolves to alone: the font's metrics would also
    // count the faces that Qt borrows a missing letter from.
    const QRawFont face = QRawFont::fromFont(font);
    if (!face.isValid())
        return false;
    return std::all_of(turkishLetters.begin(), turkishLetters.end(),
                       [&face](char32_t letter) { return face.supportsCharacter(letter); });
}

QFont Layout::withTurkishLetters(const QFont &font, const QStringList &families)
{
    if (hasTurkishLetters(font))
        return font;
    for (const QString &family : families) {
        // A family that is not installed would resolve to whatever face the system offers.
        if (!QFontDatabase::hasFamily(family))
            continue;
        QFont other = font;
        other.setFamilies({family});
        if (hasTurkishLetters(other))
            return other;
    }
    return font;
}

QFont Layout::windowFont()
{
    return designFont(FontSpec{u"Arial Narrow", 14.25, false});
}

Layout::Widths Layout::widthRule(int outerWidth, Widths current)
{
    // Both rows are dereferenced without a test, so Frame1 and Text2 must keep these names in the
    // table.
    const ControlSpec *frame1 = control(u"Frame1");
    const ControlSpec *text2 = control(u"Text2");
    Widths next = current;
    // An outer width of 19200 gives frame1 18540, list1 18140 and text2 12960. With 600 the first
    // result is -60, so frame1 keeps its current width, say 14415, and the other two still follow
    // from that: 14015 and 8835.
    if (int w = outerWidth - frame1->left - 300; w >= 0)
        next.frame1 = w;
    if (int w = next.frame1 - 400; w >= 0)
        next.list1 = w;
    // Text2 starts 5280 twips into the frame, so it is the first to stop shrinking: a frame1 of
    // 5000 gives list1 4600, but -580 here, and text2 keeps its width.
    if (int w = next.frame1 - text2->left - 300; w >= 0)
        next.text2 = w;
    return next;
}

Layout::Layout(QWidget *window) : m_window(window)
{
    m_window->setFont(windowFont());
    for (const ControlSpec &spec : table) {
        const QString name = str(spec.name);
        QWidget *w = m_window->findChild<QWidget *>(name);
        Q_ASSERT_X(w, "Layout", "every control of the table must exist");
        if (!w)
            continue;
        m_widgets.insert(name, w);
        m_twips.insert(name, QRect(spec.left, spec.top, spec.width, spec.height));
        w->setFont(designFont(spec.font));
        const QString caption = str(spec.caption);
        if (auto *frame = qobject_cast<QGroupBox *>(w)) {
            frame->setTitle(caption);
            // Opaque, so that the upper frame really hides what lies under it. The caption sits
            // on the frame's top line, as a frame's caption does, instead of above it, so that
            // the controls placed near the frame's top stay clear of the line; the background
            // then has to reach over the margin above the line too.
            frame->setStyleSheet(
                QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                               " background-color: palette(window); background-clip: margin;"
                               " margin-top: 0.5em; }"
                               "QGroupBox::title { subcontrol-origin: margin; left: 6px;"
                               " padding: 0 2px; }"));
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            label->setText(caption);
            label->setTextFormat(Qt::PlainText);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            button->setText(caption);
        }
    }

    if (auto *label = qobject_cast<QLabel *>(widget(u"Label2")))
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    if (auto *label = qobject_cast<QLabel *>(widget(u"Label3"))) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Drawn on the lower frame's top edge, hiding the frame's line behind the number.
        label->setAutoFillBackground(true);
    }
    if (auto *label = qobject_cast<QLabel *>(widget(u"Label4"))) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
        label->setPalette(palette);
    }

    // Stacking, bottom to top: END under the upper frame, the upper frame under the lower
    // one, and the total in front of everything.
    for (QStringView name : {u"Command2", u"Frame1", u"Frame2", u"Label3"})
        if (QWidget *w = widget(name))
            w->raise();

    const QList<QStringView> order = tabOrder();
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(widget(order[i]), widget(order[i + 1]));
    if (!order.isEmpty())
        QWidget::setTabOrder(widget(order.last()), widget(order.first()));

    const qreal d = dpi();
    QRect geometry(toPixels(designLeft, d), toPixels(designTop, d), toPixels(designWidth, d),
                   toPixels(designHeight, d));
    // On a screen smaller than the design (or with large fonts) the window keeps within the
    // screen, and its client area scrolls: without a window manager to maximise it, a window
    // larger than the screen would put the lower frame out of reach.
    if (const QScreen *screen = m_window->screen()) {
        const QRect available = screen->availableGeometry();
        geometry.moveTopLeft(geometry.topLeft() + available.topLeft());
        geometry = geometry.intersected(available);
    }
    m_window->setGeometry(geometry);
    place();
    // The design size, or the screen's, is what the window returns to when it is restored.
    m_window->setWindowState(Qt::WindowMaximized);
}

void Layout::applyWidthRule()
{
    const qreal d = dpi();
    // frameGeometry includes the window's borders, unlike width(); the rule subtracts its margins
    // from this outer width.
    const int outer = toTwips(m_window->frameGeometry().width(), d);
    const Widths current{m_twips[QStringLiteral("Frame1")].width(),
                         m_twips[QStringLiteral("List1")].width(),
                         m_twips[QStringLiteral("Text2")].width()};
    const Widths next = widthRule(outer, current);
    // Applying the rule again at the same outer width changes nothing, so such a call ends here
    // without resizing a widget.
    if (next == current)
        return;
    // Stored before the widgets are resized, so that a later place() keeps these widths instead of
    // going back to the designed ones.
    m_twips[QStringLiteral("Frame1")].setWidth(next.frame1);
    m_twips[QStringLiteral("List1")].setWidth(next.list1);
    m_twips[QStringLiteral("Text2")].setWidth(next.text2);
    for (QStringView name : {u"Frame1", u"List1", u"Text2"}) {
        const QRect r = m_twips.value(name.toString());
        widget(name)->resize(toPixels(r.width(), d), toPixels(r.height(), d));
    }
}

void Layout::place()
{
    const qreal d = dpi();
    // The hash has no fixed order and none is needed: each rectangle is measured from its parent,
    // not from a sibling.
    for (auto it = m_twips.cbegin(); it != m_twips.cend(); ++it) {
        const QRect r = it.value();
        QWidget *w = m_widgets.value(it.key());
        w->setGeometry(toPixels(r.left(), d), toPixels(r.top(), d), toPixels(r.width(), d),
                       toPixels(r.height(), d));
    }
    // The count label sizes itself to its caption from its designed corner.
    if (auto *label = qobject_cast<QLabel *>(widget(u"Label4")))
        label->adjustSize();
}

QSize Layout::clientSize() const
{
    const qreal d = dpi();
    return {toPixels(designWidth, d), toPixels(designHeight, d)};
}

// Read from m_twips, not from the widget: Label4 still reports its designed size after adjustSize
// has changed it on screen. An unknown name gives a null rectangle.
QRect Layout::twips(QStringView name) const
{
    return m_twips.value(name.toString());
}

qreal Layout::dpi() const
{
    const QScreen *screen = m_window->screen();
    // The horizontal DPI serves both directions. 96 is used when there is no screen or its value
    // is not positive, which keeps applyWidthRule from dividing by zero in toTwips.
    const qreal d = screen ? screen->logicalDotsPerInchX() : 96.0;
    return d > 0 ? d : 96.0;
}

QWidget *Layout::widget(QStringView name) const
{
    // An unknown name gives nullptr.
    return m_widgets.value(name.toString());
}

} // namespace tevran
