// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace tevran {

class WordListView;

// Draws a list row as a plain line of text: the word, cut short with an ellipsis when it does
// not fit its column, the selection's highlight and the focus frame. Every row of the list looks
// the same apart from its word, so the style is asked for the text's margins once, not for every
// row. A word is laid out once (measured, cut short if need be, its glyphs placed) and kept: the
// next keys mostly show words that were on the screen a moment ago, or that the list laid out
// ahead while the user was between keys.
class WordListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit WordListDelegate(WordListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Lays a word out now, as a row of this option would draw it, so that its first drawing
    // finds it ready: for the next key only, or lasting, kept while newer screens come.
    void prepare(const QString &word, const QStyleOptionViewItem &option,
                 bool lasting = false) const;
    // Lets go of the words laid out for the key just taken but not drawn by it: the list it
    // brought was drawn meanwhile, and the words for its own next key come next.
    void dropAhead() const;
    // The most words laid out for one next key.
    static constexpr qsizetype MostAhead = 2048;

private:
    struct Metrics
    {
        QSize itemSize;
        QFont font;
        const QStyle *style = nullptr;
        QMargins text;      // the style's text area inside the item's rectangle
        int textMargin = 0; // the padding the style leaves on each side of the text
        qreal baseline = 0; // from the top of the text area
        qreal ascent = 0;   // from the top of a laid-out word to its baseline
        bool highlightWhole = false;
    };

    const Metrics &metrics(const QStyleOptionViewItem &option) const;
    // Where the word is written: the item's rectangle less the text margins.
    QRect textArea(const QStyleOptionViewItem &option) const;
    // The word as drawn in a text area of the given width, laid out once.
    QStaticText laidOut(const QString &word, int width, const QStyleOptionViewItem &option) const;
    // The same laid out now; keep false for a word too long to be kept.
    QStaticText layOut(const QString &word, int width, const QStyleOptionViewItem &option,
                       bool &keep) const;
    // The word as kept in any of the sets below, or null.
    const QStaticText *kept(const QString &word) const;

    // Each of the two generations of drawn words holds several screens: those of the keys
    // typed and taken back.
    static constexpr qsizetype Generation = 1536;
    // The lasting words: the screens of every word and of each first letter, about thirty
    // screens. Past this many (the list has changed a great deal since they were laid out) they
    // are laid out afresh.
    static constexpr qsizetype MostLasting = 8192;

    WordListView *m_view;
    mutable Metrics m_metrics;
    mutable QHash<QString, QStaticText> m_laidOut; // for m_metrics: the newer generation
    mutable QHash<QString, QStaticText> m_older;
    mutable QHash<QString, QStaticText> m_lasting;
    mutable QHash<QString, QStaticText> m_ahead; // for the next key, not drawn yet
};

} // namespace tevran
