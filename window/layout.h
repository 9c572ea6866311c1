// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QFont>
#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>
#include <span>

class QWidget;

namespace tevran {

/// What kind of control a row of the control table describes.
enum class ControlKind
{
    Frame,
    Label,
    Button,
    TextBox,
    MultiLineTextBox,
    ListBox
};

/// A design font: a family as the design names it, its size in points, bold or not. A row with
/// no family uses the window's font.
struct FontSpec
{
    const char16_t *family = nullptr;
    qreal points = 0;
    bool bold = false;
};

/// One control of the window as designed: places and sizes in twips (1/1440 inch), measured
/// from the parent's client area.
struct ControlSpec
{
    const char16_t *name;
    ControlKind kind;
    const char16_t *parent; ///< nullptr: the window itself
    int left;
    int top;
    int width;
    int height;
    int tabIndex;
    const char16_t *caption;
    FontSpec font;
};

/// The window's look: the control table, twips to pixels, fonts, stacking, tab order and the
/// rule by which the upper frame, the list and the details box follow the window's width.
class Layout
{
public:
    /// Every control, parents before their children.
    static std::span<const ControlSpec> controls();
    static const ControlSpec *control(QStringView name);
    /// The controls that take the focus, in tab order.
    static QList<QStringView> tabOrder();

    /// Twips to pixels at a logical DPI (15 twips are one pixel at 96 DPI), and back.
    static int toPixels(int twips, qreal dpi);
    static int toTwips(int pixels, qreal dpi);

    /// A design font with a metric-compatible stand-in for each family that may be missing.
    static QFont designFont(const FontSpec &spec);
    /// The window's own font, "Arial Narrow" 14.25.
    static QFont windowFont();
    /// Whether the face a font resolves to (without the faces Qt borrows letters from) has
    /// every Turkish letter.
    static bool hasTurkishLetters(const QFont &font);
    /// The font itself when its face has every Turkish letter; otherwise the font on the first
    /// installed family of `families` whose face has them, or the font itself when none has.
    static QFont withTurkishLetters(const QFont &font, const QStringList &families);

    struct Widths
    {
        int frame1;
        int list1;
        int text2;
        bool operator==(const Widths &) const = default;
    };
    /// The width rule, in twips: each step uses the width just set, and a width that would come
    /// out below zero is not applied (that control keeps its width).
    static Widths widthRule(int outerWidth, Widths current);

    /// Lays out a window whose controls already exist with their object names: fonts,
    /// captions, places, stacking and tab order, and the window's design size; the window
    /// opens maximised.
    explicit Layout(QWidget *window);

    /// Applies the width rule to the window's outer width now.
    void applyWidthRule();
    /// Places every control again at the screen's current DPI.
    void place();

    /// The window's client area as designed, in pixels at the screen's current DPI.
    QSize clientSize() const;
    /// The control's current rectangle in twips.
    QRect twips(QStringView name) const;
    /// The screen's logical DPI that places use.
    qreal dpi() const;

private:
    QWidget *widget(QStringView name) const;

    QWidget *m_window;
    QHash<QString, QRect> m_twips;
    QHash<QString, QWidget *> m_widgets;
};

} // namespace tevran
