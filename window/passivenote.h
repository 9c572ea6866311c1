// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QLabel>

class QTimer;

namespace tevran {

/// A one-line note shown for a few seconds over the lower edge of the widget it belongs to: it
/// tells the user what the program did on its own, and neither takes the focus nor needs an
/// answer. Screen readers are told of it as an alert.
class PassiveNote : public QLabel
{
    Q_OBJECT

public:
    /// The note belongs to over, a child of it, hidden until say().
    explicit PassiveNote(QWidget *over);

    /// Shows the text over the lower edge, for a few seconds from now.
    void say(const QString &text);

    /// How long a note stays.
    static constexpr int ShownMs = 5000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QTimer *m_timer;
};

} // namespace tevran
