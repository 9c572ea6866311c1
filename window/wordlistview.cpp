#include "wordlistview.h"

#include "wordlistdelegate.h"
#include "wordlistmodel.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace tevran {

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
    setItemDelegate(new WordListDelegate(this));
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
    // The columns follow at once: there is no layout to put off.
    QAbstractItemView::resizeEvent(event);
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
    m_rowHeight = rowHeight();
    const QSize grid(columnWidth(), m_rowHeight);
    if (grid != gridSize())
        setGridSize(grid);
}

int WordListView::itemCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int WordListView::rowsPerColumn() const
{
    // The room of the horizontal scroll bar is kept whether the bar shows or not, so that the
    // words never move from one column to another when it comes or goes.
    int height = maximumViewportSize().height();
    const QScrollBar *bar = horizontalScrollBar();
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
        !style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, bar)) {
        const int frame =
            style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)
                ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) * 2
                : 0;
        height -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) + frame;
    }
    return std::max(1, height / m_rowHeight);
}

int WordListView::firstColumn() const
{
    return horizontalScrollBar()->value();
}

QRect WordListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn())
        return QRect();
    const int perColumn = rowsPerColumn();
    const int column = index.row() / perColumn - firstColumn();
    return QRect(column * columnWidth(), index.row() % perColumn * m_rowHeight, columnWidth(),
                 m_rowHeight);
}

QModelIndex WordListView::indexAt(const QPoint &point) const
{
    const int perColumn = rowsPerColumn();
    if (point.x() < 0 || point.y() < 0 || point.y() / m_rowHeight >= perColumn || !model())
        return QModelIndex();
    const qint64 row =
        qint64(firstColumn() + point.x() / columnWidth()) * perColumn + point.y() / m_rowHeight;
    if (row >= itemCount())
        return QModelIndex();
    return model()->index(int(row), modelColumn(), rootIndex());
}

void WordListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int column = index.row() / rowsPerColumn();
    const int first = firstColumn();
    int target = first;
    switch (hint) {
    case PositionAtTop:
        target = column;
        break;
    case PositionAtBottom:
        target = column - (VisibleColumns - 1);
        break;
    case PositionAtCenter:
        target = column - VisibleColumns / 2;
        break;
    case EnsureVisible:
        if (column < first)
            target = column;
        else if (column >= first + VisibleColumns)
            target = column - (VisibleColumns - 1);
        break;
    }
    horizontalScrollBar()->setValue(target);
}

void WordListView::doItemsLayout()
{
    // Skips the list view's own item-by-item layout: every place is computed when asked for.
    QAbstractItemView::doItemsLayout();
}

void WordListView::updateGeometries()
{
    const int count = itemCount();
    const int perColumn = rowsPerColumn();
    const int columns = int((qint64(count) + perColumn - 1) / perColumn);
    QScrollBar *bar = horizontalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(VisibleColumns);
    bar->setRange(0, std::max(0, columns - VisibleColumns));
    verticalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void WordListView::scrollContentsBy(int, int)
{
    viewport()->update();
}

int WordListView::horizontalOffset() const
{
    return firstColumn() * columnWidth();
}

int WordListView::verticalOffset() const
{
    return 0;
}

bool WordListView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

QModelIndex WordListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = itemCount();
    if (count == 0 || !model())
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, modelColumn(), rootIndex());
    const int perColumn = rowsPerColumn();
    const int row = current.row();
    int next = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        next = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        next = row + 1;
        break;
    case MoveLeft:
        next = row >= perColumn ? row - perColumn : row;
        break;
    case MoveRight:
        next = row + perColumn < count ? row + perColumn : count - 1;
        break;
    case MovePageUp:
        next = row - perColumn * VisibleColumns;
        break;
    case MovePageDown:
        next = row + perColumn * VisibleColumns;
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = count - 1;
        break;
    }
    return model()->index(std::clamp(next, 0, count - 1), modelColumn(), rootIndex());
}

void WordListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel() || !model())
        return;
    const QRect area = rect.normalized();
    const int perColumn = rowsPerColumn();
    const int count = itemCount();
    const int top = std::max(0, area.top() / m_rowHeight);
    const int bottom = std::min(perColumn - 1, std::max(0, area.bottom()) / m_rowHeight);
    const int left = firstColumn() + std::max(0, area.left()) / columnWidth();
    const int right = firstColumn() + std::max(0, area.right()) / columnWidth();
    QItemSelection selection;
    for (int column = left; column <= right && area.bottom() >= 0 && area.right() >= 0; ++column) {
        const qint64 from = qint64(column) * perColumn + top;
        const qint64 to = std::min<qint64>(qint64(column) * perColumn + bottom, count - 1);
        if (from > to)
            break;
        selection.select(model()->index(int(from), modelColumn(), rootIndex()),
                         model()->index(int(to), modelColumn(), rootIndex()));
    }
    selectionModel()->select(selection, command);
}

QRegion WordListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        if (range.parent() != rootIndex())
            continue;
        // A large range is repainted whole rather than item by item.
        if (range.bottom() - range.top() > rowsPerColumn() * (VisibleColumns + 1))
            return QRegion(shown);
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QRect r = visualRect(model()->index(row, modelColumn(), rootIndex()));
            if (r.intersects(shown))
                region += r;
        }
    }
    return region;
}

void WordListView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    painter.setFont(option.font);
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const int perColumn = rowsPerColumn();
    const int count = itemCount();
    const QRect dirty = event->rect();
    const int first = firstColumn();
    const int shown = viewport()->width() / columnWidth() + 1;
    for (int column = first; column <= first + shown; ++column) {
        for (int r = 0; r < perColumn; ++r) {
            const qint64 row = qint64(column) * perColumn + r;
            if (row >= count)
                return;
            const QModelIndex index = model()->index(int(row), modelColumn(), rootIndex());
            option.rect = visualRect(index);
            if (!option.rect.intersects(dirty))
                continue;
            option.state = state;
            if (selectionModel() && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

int WordListView::endOfShownRows() const
{
    const int shownColumns = viewport()->width() / columnWidth() + 1;
    return int(std::min<qint64>(qint64(firstColumn() + shownColumns) * rowsPerColumn(),
                                std::numeric_limits<int>::max()));
}

// Rows that come and go past the last word shown move no word that is shown: only the scroll
// bar changes, and the list is not drawn again.
void WordListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    if (start < endOfShownRows())
        viewport()->update();
}

void WordListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (start < endOfShownRows())
        viewport()->update();
}

// The list view tells assistive tools which item has the focus by its laid-out place; the
// items here have no laid-out place, so the row is told instead.
void WordListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive() && current.isValid()) {
        QAccessibleEvent focusEvent(this, QAccessible::Focus);
        focusEvent.setChild(current.row());
        QAccessible::updateAccessibility(&focusEvent);
    }
#endif
    QAbstractItemView::currentChanged(current, previous);
}

void WordListView::selectionChanged(const QItemSelection &selected,
                                    const QItemSelection &deselected)
{
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        const QModelIndex added = selected.indexes().value(0);
        if (added.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionAdd);
            event.setChild(added.row());
            QAccessible::updateAccessibility(&event);
        }
        const QModelIndex removed = deselected.indexes().value(0);
        if (removed.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionRemove);
            event.setChild(removed.row());
            QAccessible::updateAccessibility(&event);
        }
    }
#endif
    QAbstractItemView::selectionChanged(selected, deselected);
}

} // namespace tevran
