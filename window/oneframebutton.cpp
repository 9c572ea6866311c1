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
    // The release is where a key or the mouse clicks the button.
    const bool release =
        event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease;
    if (!release || !updatesEnabled())
        return QPushButton::event(event);
    setUpdatesEnabled(false);
    // Enabled again whatever the click does, and drawn then with the rest of its changes.
    const auto again = qScopeGuard([this] { setUpdatesEnabled(true); });
    return QPushButton::event(event);
}

} // namespace tevran
