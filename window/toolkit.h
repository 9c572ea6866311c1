// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QString>

namespace tevran {

/// The program's title, used by every informational message box.
inline QString programTitle()
{
    return QStringLiteral("TEVRAN PROGRAMI");
}

/// The title of every Yes/No confirmation.
inline QString confirmTitle()
{
    return QStringLiteral("UYARI");
}

/// What the window needs of the desktop beyond its own controls: modal message boxes, the busy
/// pointer and ending the program. The program passes the real one; tests pass a fake that
/// records every call and answers confirmations from a script.
class Toolkit
{
public:
    virtual ~Toolkit() = default;

    /// A modal box with the text and an OK button.
    virtual void message(const QString &text, const QString &title = programTitle()) = 0;
    /// A modal box with the text and Yes and No buttons; true when Yes was chosen. Yes is the
    /// default button, the one Enter presses.
    virtual bool confirm(const QString &text, const QString &title = confirmTitle()) = 0;
    /// The same box with No as the default button, for a step the user most likely does not
    /// want, so that Enter passes over it. A toolkit that shows no real box answers as confirm.
    virtual bool confirmDefaultNo(const QString &text, const QString &title = confirmTitle())
    {
        return confirm(text, title);
    }
    /// The mouse pointer as a state: busy or normal. Setting busy twice is still one busy state,
    /// so a single call with false always gives the normal pointer back.
    virtual void setBusy(bool busy) = 0;
    /// Ends the program at once (after the window has closed itself).
    virtual void endProgram() = 0;
};

} // namespace tevran
