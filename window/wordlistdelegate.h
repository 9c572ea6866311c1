#pragma once

#include <QStyledItemDelegate>

namespace tevran {

class WordListView;

// Draws one word of the list. Every row is as high as the font's tallest letters, whatever its
// word (even an empty one), so the view measures one item and places the rest by arithmetic.
class WordListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit WordListDelegate(WordListView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // One line of text, on the highlight when selected: the list repaints a few hundred words
    // at every key, so nothing is laid out or looked up that a word in a column does not need.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // A word too long for its column is drawn cut short; pointing at it shows it whole.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    // The room the text of an item has: its width less the style's margin on either side.
    static QRect textRect(const QStyleOptionViewItem &option);

    WordListView *m_view;
};

} // namespace tevran
