#include "wordlistview.h"

#include "wordlistmodel.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace tevran {

namespace {

// Every row is as high as the font's tallest letters, whatever its word (even an empty one),
// so the view measures one item and lays out the rest by arithmetic.
class RowDelegate : public QStyledItemDelegate
{
public:
    explicit RowDelegate(WordListView *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(m_view->columnWidth(), m_view->rowHeight());
    }

    // A word too long for its column is drawn cut short; pointing at it shows it whole.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        QStyle *style = view->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int room =
            style->subElementRect(QStyle::SE_ItemViewItemText, &item, view).width() - 2 * margin;
        if (item.fontMetrics.horizontalAdvance(item.text) > room)
            QToolTip::showText(event->globalPos(), item.text, view->viewport(), option.rect);
        else
            QToolTip::hideText();
        return true;
    }

private:
    WordListView *m_view;
};

} // namespace

WordListView::WordListView(QWidget *parent) : QListView(parent)
{
    setViewMode(ListMode);
    setMovement(Static);
    setFlow(TopToBottom);
    setWrapping(true);
    setResizeMode(Adjust);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    // Columns fill the height, so there is never anything to scroll up or down; the vertical
    // bar would only steal width from the nine columns.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(ScrollPerItem);
    setItemDelegate(new RowDelegate(this));
    updateGrid();
}

int WordListView::columnWidth() const
{
    return std::max(1, viewport()->width() / VisibleColumns);
}

int WordListView::rowHeight() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral(u"ÇĞİŞÜÖÂgjpqy");
    const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    return std::max(1, size.height());
}

bool WordListView::event(QEvent *event)
{
    const bool handled = QListView::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGrid();
    return handled;
}

void WordListView::resizeEvent(QResizeEvent *event)
{
    updateGrid();
    QListView::resizeEvent(event);
}

void WordListView::keyboardSearch(const QString &search)
{
    auto *words = qobject_cast<WordListModel *>(model());
    if (!words) {
        QListView::keyboardSearch(search);
        return;
    }
    const qint64 sinceLastKey = m_typedTimer.isValid() ? m_typedTimer.restart() : -1;
    if (sinceLastKey < 0)
        m_typedTimer.start();
    const QModelIndex current = currentIndex();
    // A new search begins after the current item, so that a letter moves on from where the
    // user is; keys typed quickly one after another extend the search.
    bool skipCurrent = false;
    if (search.isEmpty() || sinceLastKey < 0 ||
        sinceLastKey > QApplication::keyboardInputInterval()) {
        m_typed = search;
        skipCurrent = current.isValid();
    } else {
        m_typed += search;
    }
    if (m_typed.isEmpty() || words->count() == 0)
        return;

    QStringView prefix = m_typed;
    if (m_typed.size() > 1 && m_typed.count(m_typed.back()) == m_typed.size()) {
        // "kkk": each repeated letter steps to the next word beginning with it.
        prefix = prefix.left(1);
        skipCurrent = true;
    }
    int from = current.isValid() ? current.row() : 0;
    if (skipCurrent)
        from = (from + 1) % words->count();
    const int row = words->findPrefix(prefix, from);
    if (row >= 0)
        setCurrentIndex(words->index(row));
}

void WordListView::updateGrid()
{
    const QSize grid(columnWidth(), rowHeight());
    if (grid != gridSize())
        setGridSize(grid);
}

} // namespace tevran
