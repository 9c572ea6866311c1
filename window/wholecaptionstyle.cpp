// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "wholecaptionstyle.h"

#include "cachedpanelstyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>
#include <cmath>

namespace tevran {

namespace {

// Where the caption's ink lands when it is drawn centred in area as a push button's label is:
// the line (ascent and descent) centred, the letters placed on its baseline.
QRectF captionInk(const QFontMetricsF &metrics, const QRect &area, const QString &text)
{
    const qreal line = metrics.ascent() + metrics.descent();
    const qreal baseline = area.top() + (area.height() - line) / 2 + metrics.ascent();
    return metrics.boundingRect(text).translated(0, baseline);
}

} // namespace

WholeCaptionStyle::WholeCaptionStyle(QStyle *base) : QProxyStyle(base) {}

QRect WholeCaptionStyle::subElementRect(SubElement element, const QStyleOption *option,
                                        const QWidget *widget) const
{
    QRect area = QProxyStyle::subElementRect(element, option, widget);
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != SE_PushButtonContents || !button || button->text.isEmpty() ||
        !button->icon.isNull())
        return area;
    const QRectF ink = captionInk(QFontMetricsF(button->fontMetrics), area, button->text);
    // Growing by the same amount above and below keeps the centre, and with it the baseline.
    const qreal over = std::max(area.top() - ink.top(), ink.bottom() - (area.bottom() + 1));
    if (over > 0) {
        const int grow = static_cast<int>(std::ceil(over));
        area.adjust(0, -grow, 0, grow);
    }
    return area;
}

void WholeCaptionStyle::drawControl(ControlElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // As the common style draws a push button, with the text area above: the base style asks
    // its own text area, not this one's.
    const QStyle *style = proxy();
    style->drawControl(CE_PushButtonBevel, button, painter, widget);
    QStyleOptionButton label = *button;
    label.rect = subElementRect(SE_PushButtonContents, button, widget);
    style->drawControl(CE_PushButtonLabel, &label, painter, widget);
    if (button->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*button);
        focus.rect = style->subElementRect(SE_PushButtonFocusRect, button, widget);
        style->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

void WholeCaptionStyle::drawItemText(QPainter *painter, const QRect &rect, int flags,
                                     const QPalette &palette, bool enabled, const QString &text,
                                     QPalette::ColorRole textRole) const
{
    if (!text.isEmpty() && !(flags & Qt::TextDontClip)) {
        const QRectF line = QFontMetricsF(painter->font(), painter->device())
                                .boundingRect(QRectF(rect), flags, text);
        if (line.width() <= rect.width() + 1 && line.height() <= rect.height() + 1)
            flags |= Qt::TextDontClip;
    }
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}

QStyle *makeProgramStyle(const QString &baseKey)
{
    QStyle *style = new CachedPanelStyle(baseKey);
#ifdef Q_OS_WIN
    style = new WholeCaptionStyle(style);
#endif
    return style;
}

} // namespace tevran
