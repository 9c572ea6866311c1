// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QPushButton>

namespace tevran {

// A push button whose released look is drawn in the same frame as what its click changes. Qt
// draws a button released at once, before its click runs, and what the click changes in a frame
// after it: two trips to the display where one does. Here the released look waits for the end
// of the click, or for drawNow, which a click calls before it opens a message box, so that the
// box never stands over a button still drawn pressed.
// Qt also draws the pressed look at once, inside the press. Here it is drawn in the next frame,
// as any other change is: a press held down is seen pressed a moment later, and a press whose
// release has already come (a quick key, a program typing) costs no frame of its own.
class OneFrameButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    /// Draws the button as it is now, its click not yet over.
    void drawNow();

protected:
    bool event(QEvent *event) override;
};

} // namespace tevran
