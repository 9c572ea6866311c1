// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "detailsbox.h"

#include "qttoolkit.h"

#include <QTextDocument>

namespace tevran {

DetailsBox::DetailsBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control, as in every other box of the window.
    setTabChangesFocus(true);
}

void DetailsBox::setText(const QString &text)
{
    if (text == this->text())
        return;
    setPlainText(QtToolkit::displayLineBreaks(text));
}

QString DetailsBox::text() const
{
    // The raw text keeps every character as typed (toPlainText would turn no-break spaces
    // into spaces); only its paragraph separators become line ends.
    QString raw = document()->toRawText();
    QString out;
    out.reserve(raw.size() + 16);
    for (QChar ch : raw) {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
            out.append(u"\r\n");
        else
            out.append(ch);
    }
    return out;
}

} // namespace tevran
