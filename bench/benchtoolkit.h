// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include "toolkit.h"

#include <QString>
#include <deque>

namespace tevran::bench {

/// A toolkit that never waits for anyone: confirmations are answered from a queue (No when it
/// is empty), messages are counted and the last one kept, so a benchmark can tell a failed
/// operation from a fast one.
class BenchToolkit : public Toolkit
{
public:
    void message(const QString &text, const QString & = programTitle()) override
    {
        ++messages;
        lastMessage = text;
    }
    bool confirm(const QString &, const QString & = confirmTitle()) override
    {
        ++confirmations;
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void setBusy(bool) override {}
    void endProgram() override {}

    std::deque<bool> answers;
    int messages = 0;
    int confirmations = 0;
    QString lastMessage;
};

} // namespace tevran::bench
