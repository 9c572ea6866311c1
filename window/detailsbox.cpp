// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "detailsbox.h"

#include "cachedscrollbar.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

namespace tevran {

namespace {

size_t textHash(const QString &text)
{
    return qHash(text, size_t(0x64657461696c73ULL));
}

} // namespace

DetailsBox::DetailsBox(QWidget *parent) : QPlainTextEdit(parent), m_textHash(textHash(QString()))
{
    // Three lines high: a word's second entry would be out of sight without a way to scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBar(new CachedScrollBar(Qt::Vertical, this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control, as in every other box of the window.
    setTabChangesFocus(true);
    // Scrolling by hand lets go of the line the box was keeping in view.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_inView = -1; });
    // What the user types may no longer fit.
    connect(this, &QPlainTextEdit::textChanged, this, &DetailsBox::fitScrollBar);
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

// The document's margin on every side, as Qt draws a text box's.
constexpr qreal FullMargin = 4;

// The text as the box shows it.
struct Shown
{
    QString text;
    qsizetype mark = -1;      // where the line at the offset asked for begins; -1 for none
    bool lastLineEnd = false; // the text ended with a line end, which is not shown
};

// The text as the box shows it, in one walk: every line end (CR LF, a lone CR or LF) ends a
// line, all but every LinesPerParagraph-th inside its paragraph, and a line longer than
// LongestShownLine is cut there with "…". A line end that ends the text is left off: it would
// only add an empty line, and with it a scroll bar to a block that fits. Never longer than the
// text. mark is the offset of a line's start in text, or -1.
Shown shownText(const QString &text, qsizetype mark)
{
    Shown shown;
    QString &out = shown.text;
    out.resize(text.size());
    QChar *o = out.data();
    const QStringView all(text);
    const qsizetype n = text.size();
    // Lines are copied whole between the line ends found by a search each: the text of a word
    // with thousands of entries is a megabyte.
    qsizetype nextCr = all.indexOf(u'\r'), nextLf = all.indexOf(u'\n');
    qsizetype p = 0;
    int inParagraph = 0;
    if (mark == 0)
        shown.mark = 0;
    while (p < n) {
        if (nextCr >= 0 && nextCr < p)
            nextCr = all.indexOf(u'\r', p);
        if (nextLf >= 0 && nextLf < p)
            nextLf = all.indexOf(u'\n', p);
        const qsizetype lineEnd = std::min(nextCr < 0 ? n : nextCr, nextLf < 0 ? n : nextLf);
        const qsizetype length = std::min(lineEnd - p, LongestShownLine);
        std::copy_n(text.constData() + p, length, o);
        o += length;
        if (lineEnd - p > LongestShownLine)
            *o++ = u'…';
        p = lineEnd;
        if (p == n)
            break;
        if (all[p] == u'\r' && p + 1 < n && all[p + 1] == u'\n')
            ++p;
        ++p;
        if (p == n) {
            shown.lastLineEnd = true;
        } else if (++inParagraph < LinesPerParagraph) {
            *o++ = QChar::LineSeparator;
        } else {
            inParagraph = 0;
            *o++ = u'\n';
        }
        if (p == mark)
            shown.mark = o - out.constData();
    }
    out.truncate(o - out.constData());
    return shown;
}

} // namespace

void DetailsBox::setText(QString text, qsizetype inView)
{
    qsizetype mark = -1;
    const size_t hash = textHash(text);
    if (hash != m_textHash || text.size() != m_textSize || document()->isModified()) {
        Shown shown = shownText(text, inView);
        m_textHash = hash;
        m_textSize = text.size();
        text = QString();
        setPlainText(shown.text);
        m_lastLineEnd = shown.lastLineEnd;
        mark = shown.mark;
    } else if (inView >= 0) {
        mark = shownText(text, inView).mark;
    }
    m_inView = mark;
    if (mark >= 0)
        bringIntoView(mark);
    fitScrollBar();
}

void DetailsBox::fitScrollBar()
{
    if (m_fitting)
        return;
    m_fitting = true;
    // The box is three lines high, and an ordinary entry's three lines fit it only without the
    // document's full margin: with it, a scroll bar with a range of one line would only scroll
    // the word out of sight. Such a text gets the margin that is left, and no scroll bar. Only a
    // text of one paragraph is measured: laying out more could take long, and more never fits.
    QTextDocument *doc = document();
    const qreal height = doc->blockCount() == 1 ? blockBoundingRect(doc->firstBlock()).height()
                                                : std::numeric_limits<qreal>::max();
    const qreal room = viewport()->height() - height;
    m_fits = room >= 0;
    const qreal margin = m_fits ? std::min(FullMargin, room / 2) : FullMargin;
    if (doc->documentMargin() != margin) {
        // A margin is no edit: what the user typed since is still told by the modified flag.
        const bool modified = doc->isModified();
        doc->setDocumentMargin(margin);
        doc->setModified(modified);
    }
    const Qt::ScrollBarPolicy policy = m_fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    if (m_fits)
        verticalScrollBar()->setValue(0);
    m_fitting = false;
}

void DetailsBox::wheelEvent(QWheelEvent *event)
{
    if (m_fits) {
        event->ignore();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

void DetailsBox::bringIntoView(qsizetype shownPosition)
{
    // From the end back up to the line: the line comes into view at the top when what follows
    // it does not fit, and stays where it is when all of it is already in view.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
    cursor.setPosition(int(std::min<qsizetype>(shownPosition, cursor.position())));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void DetailsBox::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // The scroll bar comes and goes after the text is set, narrowing the lines and moving them:
    // the line asked for is brought into view again.
    if (m_inView >= 0)
        bringIntoView(m_inView);
    fitScrollBar();
}

void DetailsBox::keyPressEvent(QKeyEvent *event)
{
    m_inView = -1;
    QPlainTextEdit::keyPressEvent(event);
}

void DetailsBox::mousePressEvent(QMouseEvent *event)
{
    m_inView = -1;
    QPlainTextEdit::mousePressEvent(event);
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
    if (endsWithHiddenLineEnd())
        out.append(u"\r\n");
    return out;
}

bool DetailsBox::endsWithHiddenLineEnd() const
{
    return m_lastLineEnd && !document()->isModified();
}

QMimeData *DetailsBox::createMimeDataFromSelection() const
{
    QMimeData *data = QPlainTextEdit::createMimeDataFromSelection();
    // A copy that reaches the end of the entry's block ends as the block does, with its line end.
    const QTextCursor cursor = textCursor();
    if (data && endsWithHiddenLineEnd() && cursor.hasSelection() &&
        cursor.selectionEnd() == document()->characterCount() - 1) {
        auto *plain = new QMimeData;
        plain->setText(data->text() + u'\n');
        delete data;
        return plain;
    }
    return data;
}

} // namespace tevran
