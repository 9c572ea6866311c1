// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "faketoolkit.h"

#include <QStringList>

namespace tevran {

// Records each toolkit call in m_calls, in order, and the query methods filter that list by kind.
// Both confirmations go through ask, which notes the default button and takes the next scripted
// answer. A box is recorded before onBox runs, so the callback already finds it in calls().
void FakeToolkit::message(const QString &text, const QString &title)
{
    // Once set, this stays true until reset, however many boxes follow.
    m_boxWhileBusy = m_boxWhileBusy || m_busy;
    m_calls.append({Kind::Message, text, title});
    if (onBox)
        onBox(text);
}

bool FakeToolkit::confirm(const QString &text, const QString &title)
{
    return ask(text, title, true);
}

bool FakeToolkit::confirmDefaultNo(const QString &text, const QString &title)
{
    return ask(text, title, false);
}

bool FakeToolkit::ask(const QString &text, const QString &title, bool yesIsDefault)
{
    m_boxWhileBusy = m_boxWhileBusy || m_busy;
    m_calls.append({Kind::Confirm, text, title, yesIsDefault});
    if (onBox)
        onBox(text);
    // Checked after onBox, so the callback can still queue the answer for this very box. Without
    // one the result is No, even where Yes is the default.
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        return false;
    }
    return m_answers.takeFirst();
}

void FakeToolkit::setBusy(bool busy)
{
    m_busy = busy;
    m_busyHistory.append(busy);
    m_calls.append({busy ? Kind::Busy : Kind::Normal, {}, {}});
}

void FakeToolkit::endProgram()
{
    m_ended = true;
    m_calls.append({Kind::End, {}, {}});
}

void FakeToolkit::answer(std::initializer_list<bool> answers)
{
    for (bool a : answers)
        m_answers.append(a);
}

QList<FakeToolkit::Call> FakeToolkit::callsOf(Kind kind) const
{
    QList<Call> out;
    for (const Call &c : m_calls)
        if (c.kind == kind)
            out.append(c);
    return out;
}

QStringList FakeToolkit::messages() const
{
    QStringList out;
    for (const Call &c : callsOf(Kind::Message))
        out.append(c.text);
    return out;
}

QStringList FakeToolkit::confirmations() const
{
    QStringList out;
    for (const Call &c : callsOf(Kind::Confirm))
        out.append(c.text);
    return out;
}

QList<bool> FakeToolkit::confirmationDefaults() const
{
    QList<bool> out;
    for (const Call &c : callsOf(Kind::Confirm))
        out.append(c.yesIsDefault);
    return out;
}

void FakeToolkit::reset()
{
    // Answers still queued are kept, so they go to the confirmations that follow.
    m_calls.clear();
    m_busyHistory.clear();
    m_boxWhileBusy = false;
    m_unanswered = 0;
    m_ended = false;
}

} // namespace tevran
