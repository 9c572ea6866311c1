// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "detailsbox.h"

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

// Lines held in one paragraph of the box. Each paragraph costs the document a block of its
// own: for the ten thousand entries of a much-used word, a block per line made filling the box
// take over 100 ms, while laying out a paragraph of this many short lines, done only for those
// in sight, takes well under a millisecond. A line break inside a paragraph looks the same.
constexpr int LinesPerParagraph = 32;

// The text as the box shows it, in one walk: every line end (CR LF, a lone CR or LF) ends a
// line, all but every LinesPerParagraph-th inside its paragraph, and a line longer than
// LongestShownLine is cut there with "…". Never longer than the text.
QString shownText(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    const QChar *p = text.constData();
    const QChar *const end = p + text.size();
    qsizetype lineLength = 0;
    int inParagraph = 0;
    while (p < end) {
        const char16_t c = p->unicode();
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && p + 1 < end && p[1] == u'\n')
                ++p;
            ++p;
            if (++inParagraph < LinesPerParagraph) {
                *o++ = QChar::LineSeparator;
            } else {
                inParagraph = 0;
                *o++ = u'\n';
            }
            lineLength = 0;
        } else if (lineLength == LongestShownLine) {
            *o++ = u'…';
            while (p < end && *p != u'\r' && *p != u'\n')
                ++p;
        } else {
            *o++ = *p++;
            ++lineLength;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

} // namespace

void DetailsBox::setText(const QString &text)
{
    if (text == m_text && !document()->isModified())
        return;
    setPlainText(shownText(text));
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
