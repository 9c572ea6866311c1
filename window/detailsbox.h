// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QPlainTextEdit>

namespace tevran {

/// The multi-line details box. Its text uses CR LF between lines, as the handlers compose it;
/// for display each CR LF, lone CR or lone LF becomes one line break. A vertical scroll bar
/// shows only when the text does not fit.
class DetailsBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DetailsBox(QWidget *parent = nullptr);

    /// Replaces the whole text. A line too long to wrap quickly is shown cut, ended by "…".
    /// inView, when given, is the offset in text of a line's start: the box scrolls so that this
    /// line and as much as fits after it are in view.
    /// A text handed over (moved in) is let go before the box fills, so that the two are never
    /// held at once.
    void setText(QString text, qsizetype inView = -1);
    /// The whole text shown, lines joined by CR LF (also what the user typed since).
    QString text() const;
    /// The text ends with a line end that is not shown as an empty line of its own; a screen
    /// reader and a copy of the end of the text still get it.
    bool endsWithHiddenLineEnd() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    /// Shows the scroll bar only when the text does not fit: a text that fits with a smaller
    /// margin gets that margin instead, and does not scroll.
    void fitScrollBar();
    /// Scrolls so that the shown position is in view: at the top when what follows does not fit.
    void bringIntoView(qsizetype shownPosition);

    // The text last set, before its long lines were cut, known by its hash and size: the
    // document holds the text itself, and a copy of the ten thousand entries of a much-used
    // word beside it would double what the box holds.
    size_t m_textHash = 0;
    qsizetype m_textSize = 0;
    bool m_lastLineEnd = false; // m_text ends with a line end, which is not shown
    qsizetype m_inView = -1;    // the shown position kept in view until the user moves on
    bool m_fits = false;        // the whole text is in sight: nothing to scroll
    bool m_fitting = false;     // the scroll bar is being shown or hidden
};

} // namespace tevran
