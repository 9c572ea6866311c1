// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "wordlistdelegate.h"

#include "wordlistview.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

namespace tevran {

WordListDelegate::WordListDelegate(WordListView *view) : QStyledItemDelegate(view), m_view(view) {}

const WordListDelegate::Metrics &WordListDelegate::metrics(const QStyleOptionViewItem &option) const
{
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    if (m_metrics.style == style && m_metrics.itemSize == option.rect.size() &&
        m_metrics.font == option.font)
        return m_metrics;
    // Ask the style once where it would put a word in a row of this size; every row has the
    // same size and no icon, so the answer holds for all of them. The style fits its text area
    // to a short word, so it is asked about a word longer than any column: the area it then
    // gives is all the room a word has.
    QStyleOptionViewItem item = option;
    item.features |= QStyleOptionViewItem::HasDisplay;
    item.text = QString(option.rect.width() + 1, u'W');
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    m_metrics.itemSize = option.rect.size();
    m_metrics.style = style;
    m_metrics.text =
        QMargins(text.left() - option.rect.left(), text.top() - option.rect.top(),
                 option.rect.right() - text.right(), option.rect.bottom() - text.bottom());
    m_metrics.textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // A line of text centred in the row, placed to the fraction of a pixel as the style's
    // text layout places it.
    QTextLayout layout(QStringLiteral(u"Ç"), option.font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    m_metrics.font = option.font;
    m_metrics.baseline = (text.height() - line.height()) / 2 + line.ascent();
    m_metrics.ascent = QFontMetricsF(option.font).ascent();
    m_laidOut.clear();
    m_older.clear();
    m_lasting.clear();
    m_ahead.clear();
    m_metrics.highlightWhole =
        style->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &item, widget) != 0;
    return m_metrics;
}

QRect WordListDelegate::textArea(const QStyleOptionViewItem &option) const
{
    const Metrics &m = metrics(option);
    return option.rect.marginsRemoved(m.text).adjusted(m.textMargin, 0, -m.textMargin, 0);
}

QStaticText WordListDelegate::layOut(const QString &word, int width,
                                     const QStyleOptionViewItem &option, bool &keep) const
{
    const auto layOutText = [&](const QString &shown) {
        QStaticText text(shown);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), option.font);
        return text;
    };
    const QFontMetrics &fm = option.fontMetrics;
    // Measuring a word lays all of it out, which takes seconds for one of megabytes; the
    // part a column can show is far shorter than this, and the ellipsis says the rest. Such a
    // word is not kept either.
    const qsizetype measured = 4 * qsizetype(width) + 64;
    keep = !(word.size() > measured && option.textElideMode == Qt::ElideRight);
    if (!keep) {
        QString shown = fm.elidedText(word.left(measured), Qt::ElideRight, width);
        if (shown.size() == measured) // marks that draw nothing: still, the word goes on
            shown = fm.elidedText(shown + u'…', Qt::ElideRight, width);
        return layOutText(shown);
    }
    // Laid out once for the drawing and the width test alike (the layout's width, rounded, is
    // what the font metrics give); only a word that does not fit is laid out again, cut short.
    QStaticText text = layOutText(word);
    if (qRound(text.size().width()) > width)
        text = layOutText(fm.elidedText(word, option.textElideMode, width));
    return text;
}

const QStaticText *WordListDelegate::kept(const QString &word) const
{
    for (const QHash<QString, QStaticText> *set : {&m_laidOut, &m_lasting, &m_older, &m_ahead})
        if (auto found = set->constFind(word); found != set->cend())
            return &*found;
    return nullptr;
}

QStaticText WordListDelegate::laidOut(const QString &word, int width,
                                      const QStyleOptionViewItem &option) const
{
    if (auto found = m_laidOut.constFind(word); found != m_laidOut.cend())
        return *found;
    if (auto lasting = m_lasting.constFind(word); lasting != m_lasting.cend())
        return *lasting;
    // The words of the last screens are in one of two generations: a word drawn from the older
    // one moves to the newer, and a full newer one becomes the older, so that what was drawn
    // a moment ago stays while words not drawn for long go. A word laid out for this key joins
    // the newer one as it is drawn.
    if (m_laidOut.size() >= Generation) {
        m_older = std::move(m_laidOut);
        m_laidOut.clear();
    }
    for (QHash<QString, QStaticText> *set : {&m_older, &m_ahead})
        if (auto found = set->constFind(word); found != set->cend())
            return *m_laidOut.insert(word, *found);
    bool keep = true;
    QStaticText text = layOut(word, width, option, keep);
    if (keep)
        m_laidOut.insert(word, text);
    return text;
}

void WordListDelegate::prepare(const QString &word, const QStyleOptionViewItem &option,
                               bool lasting) const
{
    // The option's metrics first: a row of another size or font lets go of every layout.
    const int width = textArea(option).width();
    QHash<QString, QStaticText> &into = lasting ? m_lasting : m_ahead;
    if (into.contains(word))
        return;
    // For the next key, a word kept anywhere is ready; a lasting one takes that layout along.
    const QStaticText *ready = kept(word);
    if (!lasting && (ready || m_ahead.size() >= MostAhead))
        return;
    if (lasting && m_lasting.size() >= MostLasting)
        m_lasting.clear();
    bool keep = true;
    const QStaticText text = ready ? *ready : layOut(word, width, option, keep);
    if (keep)
        into.insert(word, text);
}

void WordListDelegate::dropAhead() const
{
    m_ahead.clear();
}

void WordListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const Metrics &m = metrics(option);
    const QRect textRect = option.rect.marginsRemoved(m.text);
    const bool selected = option.state & QStyle::State_Selected;
    QPalette::ColorGroup group =
        (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;

    // Accents over capitals reach above the font's ascent; like every item of a list, a row
    // keeps its ink inside its own rectangle.
    const bool clipped = painter->hasClipping();
    if (clipped)
        painter->save();
    painter->setClipRect(option.rect);

    if (selected)
        painter->fillRect(m.highlightWhole ? option.rect : textRect,
                          option.palette.brush(group, QPalette::Highlight));

    const QString word = index.data(Qt::DisplayRole).toString();
    QString shown;
    if (!word.isEmpty()) {
        const QRect area = textRect.adjusted(m.textMargin, 0, -m.textMargin, 0);
        const QStaticText laid = laidOut(word, area.width(), option);
        shown = laid.text();
        if (painter->font() != option.font)
            painter->setFont(option.font);
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawStaticText(QPointF(area.left(), area.top() + m.baseline - m.ascent), laid);
    }

    if (option.state & QStyle::State_HasFocus) {
        const QWidget *widget = option.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        // The style fits the frame to the word as drawn.
        QStyleOptionViewItem item = option;
        item.features |= QStyleOptionViewItem::HasDisplay;
        item.text = shown;
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &item, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup focusGroup =
            (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor =
            option.palette.color(focusGroup, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }

    if (clipped)
        painter->restore();
    else
        painter->setClipping(false);
}

// Every row is as high as the font's tallest letters, whatever its word (even an empty one).
QSize WordListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(m_view->columnWidth(), m_view->rowHeight());
}

// A word too long for its column is drawn cut short; pointing at it shows it whole. Over any
// other word the list's own tip shows, as it does between words.
bool WordListDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString word = index.data(Qt::DisplayRole).toString();
    // A tip of megabytes would take as long to lay out as to read; its start says enough.
    constexpr qsizetype LongestTip = 2000;
    if (word.size() > LongestTip) {
        word.truncate(LongestTip);
        word += u'…';
    }
    if (word.size() > LongestTip ||
        option.fontMetrics.horizontalAdvance(word) > textArea(option).width())
        QToolTip::showText(event->globalPos(), word, view->viewport(), option.rect);
    else
        QToolTip::showText(event->globalPos(), view->toolTip(), view);
    return true;
}

} // namespace tevran
