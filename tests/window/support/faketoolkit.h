// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "toolkit.h"

#include <QList>
#include <QString>
#include <functional>

namespace tevran {

/// A toolkit for tests: records every call, answers confirmations from a script and keeps the
/// busy pointer as a state with its history.
class FakeToolkit : public Toolkit
{
public:
    enum class Kind
    {
        Message,
        Confirm,
        Busy,
        Normal,
        End
    };

    struct Call
    {
        Kind kind;
        QString text;
        QString title;
        bool yesIsDefault = true; ///< for a confirmation: which button Enter would press
    };

    void message(const QString &text, const QString &title = programTitle()) override;
    bool confirm(const QString &text, const QString &title = confirmTitle()) override;
    bool confirmDefaultNo(const QString &text, const QString &title = confirmTitle()) override;
    void setBusy(bool busy) override;
    void endProgram() override;

    /// The answers the next confirmations give, in order (true is Yes). A confirmation with
    /// no answer left answers No and is counted in unansweredConfirms.
    void answer(std::initializer_list<bool> answers);

    /// Calls of one kind (all calls when none is given).
    QList<Call> calls() const { return m_calls; }
    QList<Call> callsOf(Kind kind) const;
    /// Texts of the message boxes (OK) shown, in order.
    QStringList messages() const;
    /// Texts of the confirmations shown, in order.
    QStringList confirmations() const;
    /// For each confirmation shown, in order, whether Yes was its default button.
    QList<bool> confirmationDefaults() const;

    bool busy() const { return m_busy; }
    /// Every state the pointer was set to, in order (true is busy), repeats included.
    QList<bool> busyHistory() const { return m_busyHistory; }
    int unansweredConfirms() const { return m_unanswered; }
    bool ended() const { return m_ended; }
    /// Whether the pointer was busy while a box was shown (a box should never wait under it).
    bool boxShownWhileBusy() const { return m_boxWhileBusy; }

    /// Called while a box (message or confirmation) is shown, with its text: lets a test look
    /// at the window at that moment.
    std::function<void(const QString &text)> onBox;

    /// Forgets the calls and the history (the busy state itself stays).
    void reset();

private:
    bool ask(const QString &text, const QString &title, bool yesIsDefault);

    QList<Call> m_calls;
    QList<bool> m_answers;
    QList<bool> m_busyHistory;
    bool m_busy = false;
    bool m_ended = false;
    bool m_boxWhileBusy = false;
    int m_unanswered = 0;
};

} // namespace tevran
