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

namespace {

// Longer lines are shown cut: wrapping a paragraph of a megabyte keeps the window busy for
// minutes, and no more than this fits in the box anyway. The box only shows; the editor boxes
// hold the whole fields.
constexpr qsizetype LongestShownLine = 4000;

QString cutLongLines(const QString &text)
{
    QString out;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (end - start > LongestShownLine) {
            out += QStringView(text).mid(start, LongestShownLine);
            out += u'…';
        } else {
            out += QStringView(text).mid(start, end - start);
        }
        if (end < text.size())
            out += u'\n';
        start = end + 1;
    }
    return out;
}

// Lines held in one paragraph of the box. Each paragraph costs the document a block of its
// own: for the ten thousand entries of a much-used word, a block per line made filling the box
// take over 100 ms, while laying out a paragraph of this many short lines, done only for those
// in sight, takes well under a millisecond. A line break inside a paragraph looks the same.
constexpr int LinesPerParagraph = 32;

// Turns all but every LinesPerParagraph-th line end into a line break inside the paragraph.
void groupLines(QString &text)
{
    int inParagraph = 0;
    for (QChar &ch : text) {
        if (ch != u'\n')
            continue;
        if (++inParagraph < LinesPerParagraph) {
            ch = QChar::LineSeparator;
        } else {
            inParagraph = 0;
        }
    }
}

} // namespace

void DetailsBox::setText(const QString &text)
{
    if (text == m_text && !document()->isModified())
        return;
    QString shown = QtToolkit::displayLineBreaks(text);
    if (shown.size() > LongestShownLine)
        shown = cutLongLines(shown);
    groupLines(shown);
    setPlainText(shown);
    m_text = text;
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
