// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QPlainTextEdit>

namespace tevran {

/// The multi-line details box. Its text uses CR LF between lines, as the handlers compose it;
/// for display each CR LF, lone CR or lone LF becomes one line break.
class DetailsBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DetailsBox(QWidget *parent = nullptr);

    /// Replaces the whole text. A line too long to wrap quickly is shown cut, ended by "…".
    void setText(const QString &text);
    /// The whole text shown, lines joined by CR LF (also what the user typed since).
    QString text() const;

private:
    QString m_text; // the text last set, before its long lines were cut
};

} // namespace tevran
