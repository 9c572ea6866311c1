// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "toolkit.h"

class QWidget;

namespace tevran {

/// The real toolkit: QMessageBox with Turkish buttons, the application's override cursor.
class QtToolkit : public Toolkit
{
public:
    QtToolkit() = default;
    ~QtToolkit() override;

    void message(const QString &text, const QString &title = programTitle()) override;
    bool confirm(const QString &text, const QString &title = confirmTitle()) override;
    bool confirmDefaultNo(const QString &text, const QString &title = confirmTitle()) override;
    void setBusy(bool busy) override;
    void endProgram() override;

    bool isBusy() const { return m_busy; }

    /// Each CR LF, lone CR and lone LF of a text becomes one LF, the only line break a plain-text
    /// label and a text document know.
    static QString displayLineBreaks(const QString &text);

private:
    bool ask(const QString &text, const QString &title, bool yesIsDefault);

    bool m_busy = false;
};

} // namespace tevran
