// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "oneframebutton.h"

#include <QEvent>
#include <QScopeGuard>

namespace tevran {

void OneFrameButton::drawNow()
{
    if (updatesEnabled())
        return;
    setUpdatesEnabled(true);
    repaint();
}

bool OneFrameButton::event(QEvent *event)
{
    // The release is where a key or the mouse clicks the button; the press only changes its
    // look, which waits for the next frame.
    const QEvent::Type type = event->type();
    const bool pressOrRelease = type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
                                type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease;
    if (!pressOrRelease || !updatesEnabled())
        return QPushButton::event(event);
    setUpdatesEnabled(false);
    // Enabled again whatever the press or the click does, which asks for the button to be drawn
    // in the next frame, with the rest of the changes.
    const auto again = qScopeGuard([this] { setUpdatesEnabled(true); });
    return QPushButton::event(event);
}

} // namespace tevran
