// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "cachedscrollbar.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace tevran {

// Paints the bar from a stored pixmap when one matches its look, and runs the style's drawing when
// none does. paintEvent builds a resting option, pictureOf looks it up in m_pictures through
// partsOf and shows, and a miss is drawn and put in front; prepareLook fills the same vector ahead
// of time. Separately, event and eventFilter pass the events of the bar and its parent through
// follow, and showEvent keeps the filter on the current parent.
CachedScrollBar::CachedScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{}

CachedScrollBar::Parts CachedScrollBar::partsOf(const QStyleOptionSlider &o) const
{
    const QStyle *s = style();
    // With range 0 to 0 and value 0, all three flags are true.
    return {s->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, this),
            s->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarAddLine, this),
            s->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSubLine, this),
            o.minimum == o.maximum,
            o.sliderValue == o.minimum,
            o.sliderValue == o.maximum};
}

bool CachedScrollBar::shows(const Picture &picture, const QStyleOptionSlider &o,
                            const Parts &parts) const
{
    const QStyleOptionSlider &p = picture.option;
    // Range, value and page step are left out on purpose: two lists whose sliders land on the same
    // rectangle share one picture.
    return picture.style == style() && picture.palette == o.palette.cacheKey() &&
           picture.pixmap.devicePixelRatio() == devicePixelRatioF() && picture.parts == parts &&
           p.rect == o.rect && p.state == o.state && p.direction == o.direction &&
           p.subControls == o.subControls && p.activeSubControls == o.activeSubControls &&
           p.orientation == o.orientation && p.upsideDown == o.upsideDown &&
           p.tickPosition == o.tickPosition && p.tickInterval == o.tickInterval &&
           p.notchTarget == o.notchTarget && p.dialWrapping == o.dialWrapping &&
           p.keyboardModifiers == o.keyboardModifiers;
}

bool CachedScrollBar::follow(FirstDrawing &state, QEvent::Type type)
{
    switch (type) {
    case QEvent::Show:
        state = FirstDrawing::Waiting;
        return false;
    case QEvent::Paint:
        if (state == FirstDrawing::Waiting)
            state = FirstDrawing::Drawn;
        return false;
    // Show, Paint, UpdateLater ends in true; without the Paint it ends in false and the update
    // goes ahead. Either way the state returns to None, so later updates pass.
    case QEvent::UpdateLater: {
        const bool drawn = state == FirstDrawing::Drawn;
        state = FirstDrawing::None;
        return drawn;
    }
    default:
        return false;
    }
}

bool CachedScrollBar::event(QEvent *event)
{
    if (follow(m_drawing, event->type()))
        return true;
    return QScrollBar::event(event);
}

bool CachedScrollBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container) {
        if (event->type() == QEvent::Show)
            m_container->update();
        if (follow(m_containerDrawing, event->type()))
            return true;
    }
    return QScrollBar::eventFilter(watched, event);
}

void CachedScrollBar::showEvent(QShowEvent *event)
{
    QScrollBar::showEvent(event);
    update();
    // The container is shown after its bar; it is followed from its own Show on.
    if (QWidget *container = parentWidget(); container != m_container) {
        if (m_container)
            m_container->removeEventFilter(this);
        m_container = container;
        // A Drawn left from the former parent would swallow the new one's first posted update.
        m_containerDrawing = FirstDrawing::None;
        if (m_container)
            m_container->installEventFilter(this);
    }
}

QStyleOptionSlider CachedScrollBar::restingOption() const
{
    // As the bar itself draws when no part of it is pressed or hovered.
    QStyleOptionSlider option;
    initStyleOption(&option);
    // shows compares both fields, so a prepared picture is found only because painting sets them
    // here too.
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    return option;
}

std::vector<CachedScrollBar::Picture>::iterator
CachedScrollBar::pictureOf(const QStyleOptionSlider &option)
{
    const Parts parts = partsOf(option);
    auto found = std::find_if(m_pictures.begin(), m_pictures.end(),
                              [&](const Picture &p) { return shows(p, option, parts); });
    if (found != m_pictures.end())
        return found;
    const qreal ratio = devicePixelRatioF();
    // A bar of 16 by 60 at ratio 1.5 gets 24 by 90 pixels, while the painter still works in 16 by
    // 60.
    QPixmap pixmap(size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // Transparent where the style leaves the bar's background to its parent, as on screen.
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    }
    // Dropping the last before inserting keeps the vector at Kept or fewer.
    if (m_pictures.size() >= Kept)
        m_pictures.pop_back();
    return m_pictures.insert(m_pictures.begin(),
                             {pixmap, option, parts, option.palette.cacheKey(), style()});
}

void CachedScrollBar::prepareLook(int maximum, int pageStep)
{
    // Size, state and palette are those of this moment; if one changes before the list comes, the
    // picture is not matched.
    QStyleOptionSlider option = restingOption();
    option.minimum = 0;
    option.maximum = maximum;
    option.pageStep = pageStep;
    option.sliderPosition = 0;
    option.sliderValue = 0;
    pictureOf(option);
}

void CachedScrollBar::paintEvent(QPaintEvent *event)
{
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::paintEvent(event);
        return;
    }
    auto picture = pictureOf(restingOption());
    // With A B C D kept and C found, the order becomes C A B D. The iterator then points at B,
    // hence front() below.
    if (picture != m_pictures.begin())
        std::rotate(m_pictures.begin(), picture, picture + 1);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pictures.front().pixmap);
}

} // namespace tevran
