// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "passivenote.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QEvent>
#include <QTimer>

namespace tevran {

PassiveNote::PassiveNote(QWidget *over) : QLabel(over), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("PassiveNote"));
    // A note is read, never answered: the focus and the mouse stay with what is under it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setFrameShape(QFrame::Box);
    setMargin(3);
    hide();
    m_timer->setSingleShot(true);
    m_timer->setInterval(ShownMs);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    over->installEventFilter(this);
}

void PassiveNote::say(const QString &text)
{
    setText(text);
    setAccessibleName(text);
    adjustSize();
    place();
    raise();
    show();
    m_timer->start();
    // Nothing takes the focus, so a screen reader would not say it otherwise.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

bool PassiveNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

void PassiveNote::place()
{
    // Over the lower edge of what the widget shows: a scroll area's scroll bars stay clear.
    QWidget *over = parentWidget();
    const auto *scrolled = qobject_cast<const QAbstractScrollArea *>(over);
    const QRect area = scrolled ? scrolled->viewport()->geometry() : over->rect();
    // Inside it, clear of its edges, no wider than it.
    const int edge = 4;
    const int width = std::min(sizeHint().width(), std::max(1, area.width() - 2 * edge));
    resize(width, sizeHint().height());
    move(area.left() + edge, std::max(area.top(), area.bottom() + 1 - height() - edge));
}

} // namespace tevran
