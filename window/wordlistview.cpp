// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#include "wordlistview.h"

#include "cachedscrollbar.h"
#include "wordlistdelegate.h"
#include "wordlistmodel.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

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
    // Its range changes with nearly every list, its look far less often.
    setHorizontalScrollBar(new CachedScrollBar(Qt::Horizontal, this));
    setHorizontalScrollMode(ScrollPerItem);
    setItemDelegate(new WordListDelegate(this));
    updateGrid();
    m_prepareTimer.setSingleShot(true);
    connect(&m_prepareTimer, &QTimer::timeout, this, &WordListView::prepareSlice);
}

void WordListView::prepareRuns(std::vector<std::pair<int, int>> runs, Keeping keeping)
{
    // The sideways bar of each of the likeliest runs' lists, which a list of more columns than
    // show brings; the bar keeps only a few looks, and each would push out one shown lately.
    constexpr size_t LooksAhead = 5;
    const int shown = std::clamp(viewport()->width() / columnWidth(), 1, VisibleColumns);
    const int perColumn = rowsPerColumn();
    m_looksToPrepare.clear();
    for (size_t i = std::min(runs.size(), LooksAhead); i-- > 0;)
        if (const int columns = (runs[i].second - 1) / perColumn + 1; columns > shown)
            m_looksToPrepare.push_back(columns - shown);
    // Only a run's first screen is drawn when its list is shown. For the next key, the runs
    // given first are taken while their screens fit what the list lays out for one key.
    const int screen = perColumn * VisibleColumns;
    qsizetype words = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        runs[i].second = std::min(runs[i].second, screen);
        words += runs[i].second;
        if (keeping == Keeping::ForNextKey && words > WordListDelegate::MostAhead && i > 0) {
            runs.resize(i);
            break;
        }
    }
    std::reverse(runs.begin(), runs.end());
    m_toPrepare = std::move(runs);
    m_keeping = keeping;
    m_aheadDrawn = true;
    // The first slice waits for the list's own repaint (about a frame), which must not wait
    // for it; the rest follow one another. A list not shown yet starts once it is drawn: the
    // first frame after start-up comes first.
    if ((m_toPrepare.empty() && m_looksToPrepare.empty()) || !isVisible())
        m_prepareTimer.stop();
    else
        m_prepareTimer.start(FrameMilliseconds);
}

void WordListView::prepareSlice()
{
    auto *delegate = qobject_cast<WordListDelegate *>(itemDelegate());
    const QAbstractItemModel *items = model();
    if (!delegate || !items) {
        m_toPrepare.clear();
        return;
    }
    // A look of the bar takes about a slice to draw: one in each.
    if (!m_looksToPrepare.empty()) {
        if (auto *bar = qobject_cast<CachedScrollBar *>(horizontalScrollBar()))
            bar->prepareLook(m_looksToPrepare.back(), horizontalScrollBar()->pageStep());
        m_looksToPrepare.pop_back();
        m_prepareTimer.start(0);
        return;
    }
    // The list the last key brought has been drawn by now: what was laid out for it and not
    // drawn can go.
    if (std::exchange(m_aheadDrawn, false))
        delegate->dropAhead();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, 0, columnWidth(), m_rowHeight);
    const int rows = rowCount();
    // A key that arrives meanwhile waits for the slice at most.
    constexpr qint64 SliceNanoseconds = 1'000'000;
    QElapsedTimer slice;
    slice.start();
    while (!m_toPrepare.empty()) {
        auto &[first, count] = m_toPrepare.back();
        for (const int end = std::min(first + count, rows); first < end; ++first, --count) {
            if (slice.nsecsElapsed() > SliceNanoseconds) {
                m_prepareTimer.start(0);
                return;
            }
            const QString word = items->index(first, modelColumn(), rootIndex()).data().toString();
            delegate->prepare(word, option, m_keeping == Keeping::Lasting);
        }
        m_toPrepare.pop_back();
    }
}

int WordListView::columnWidth() const
{
    return std::max(1, viewport()->width() / VisibleColumns);
}

int WordListView::rowHeight() const
{
    return m_rowHeight;
}

int WordListView::rowsPerColumn() const
{
    // The height as if the sideways bar were showing, whether it is or not: a column then holds
    // the same rows before and after the bar appears, and showing the bar never moves a word.
    int height = maximumViewportSize().height();
    const QScrollBar *bar = horizontalScrollBar();
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
        !style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, bar)) {
        QStyleOption option;
        option.initFrom(this);
        const int frame =
            style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, &option, this)
                ? 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this)
                : 0;
        height -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) + frame;
    }
    // A row goes to the next column unless it ends above the last pixel line.
    return std::max(1, (height - 1) / m_rowHeight);
}

int WordListView::rowCount() const
{
    const QAbstractItemModel *items = model();
    return items ? items->rowCount(rootIndex()) : 0;
}

int WordListView::columnCount() const
{
    const int rows = rowCount();
    return rows <= 0 ? 0 : (rows - 1) / rowsPerColumn() + 1;
}

QRect WordListView::contentsRect(int row) const
{
    const int perColumn = rowsPerColumn();
    const int width = columnWidth();
    return QRect(row / perColumn * width, row % perColumn * m_rowHeight, width, m_rowHeight);
}

int WordListView::rowAt(QPoint contentsPoint) const
{
    if (contentsPoint.x() < 0 || contentsPoint.y() < 0)
        return -1;
    const int perColumn = rowsPerColumn();
    const int line = contentsPoint.y() / m_rowHeight;
    if (line >= perColumn)
        return -1;
    const qint64 row = qint64(contentsPoint.x() / columnWidth()) * perColumn + line;
    return row < rowCount() ? int(row) : -1;
}

std::pair<int, int> WordListView::visibleRows() const
{
    const int rows = rowCount();
    if (rows <= 0 || viewport()->width() <= 0)
        return {0, -1};
    const int perColumn = rowsPerColumn();
    const int width = columnWidth();
    const int offset = horizontalOffset();
    const qint64 first = qint64(offset / width) * perColumn;
    const qint64 last = (qint64(offset + viewport()->width() - 1) / width + 1) * perColumn - 1;
    return {int(std::min<qint64>(first, rows)), int(std::min<qint64>(last, rows - 1))};
}

QRect WordListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.column() != modelColumn() || index.row() >= rowCount())
        return QRect();
    return contentsRect(index.row()).translated(-horizontalOffset(), 0);
}

QModelIndex WordListView::indexAt(const QPoint &point) const
{
    // Past the nine columns nothing is shown, and nothing is there to click.
    if (point.x() >= VisibleColumns * columnWidth())
        return QModelIndex();
    const int row = rowAt(point + QPoint(horizontalOffset(), 0));
    return row < 0 ? QModelIndex() : model()->index(row, modelColumn(), rootIndex());
}

int WordListView::horizontalOffset() const
{
    return horizontalScrollBar()->value() * columnWidth();
}

int WordListView::verticalOffset() const
{
    return 0;
}

void WordListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!visualRect(index).isValid())
        return;
    // The range may still be that of the list before its last change.
    updateGeometries();
    QScrollBar *bar = horizontalScrollBar();
    const int column = index.row() / rowsPerColumn();
    const int shown = bar->pageStep();
    int first = bar->value();
    switch (hint) {
    case EnsureVisible:
        if (column < first)
            first = column;
        else if (column >= first + shown)
            first = column - shown + 1;
        break;
    case PositionAtTop:
        first = column;
        break;
    case PositionAtBottom:
        first = column - shown + 1;
        break;
    case PositionAtCenter:
        first = column - shown / 2;
        break;
    }
    bar->setValue(first);
}

QModelIndex WordListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows <= 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, modelColumn(), rootIndex());

    const int row = current.row();
    const int perColumn = rowsPerColumn();
    const int top = row / perColumn * perColumn;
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
        next = row - perColumn;
        break;
    case MoveRight:
        next = row + perColumn;
        break;
    // A whole column is always in view, so a page is the rest of the column.
    case MovePageUp:
        next = top;
        break;
    case MovePageDown:
        next = std::min(top + perColumn - 1, rows - 1);
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = rows - 1;
        break;
    }
    if (next < 0 || next >= rows)
        return current;
    return model()->index(next, modelColumn(), rootIndex());
}

void WordListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QRect area = rect.normalized().translated(horizontalOffset(), 0);
    const int rows = rowCount();
    const int root = modelColumn();
    QItemSelection selection;
    if (state() == DragSelectingState || (area.width() == 1 && area.height() == 1)) {
        // What the rectangle covers: a run of rows in each column it crosses.
        if (rows > 0 && area.right() >= 0 && area.bottom() >= 0) {
            const int perColumn = rowsPerColumn();
            const int width = columnWidth();
            const int firstLine = std::max(0, area.top()) / m_rowHeight;
            const int lastLine = std::min(perColumn - 1, area.bottom() / m_rowHeight);
            const int lastColumn = std::min(columnCount() - 1, area.right() / width);
            for (int column = std::max(0, area.left()) / width;
                 column <= lastColumn && firstLine <= lastLine; ++column) {
                const qint64 from = qint64(column) * perColumn + firstLine;
                const qint64 to = std::min<qint64>(qint64(column) * perColumn + lastLine, rows - 1);
                if (from > to)
                    break;
                selection.select(model()->index(int(from), root, rootIndex()),
                                 model()->index(int(to), root, rootIndex()));
            }
        }
    } else {
        // From one corner's row to the other's, as the rows run.
        const int a = rowAt(area.topLeft());
        const int b = rowAt(area.bottomRight());
        if (a >= 0 && b >= 0)
            selection.select(model()->index(std::min(a, b), root, rootIndex()),
                             model()->index(std::max(a, b), root, rootIndex()));
    }
    selectionModel()->select(selection, command);
}

QRegion WordListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const auto [first, last] = visibleRows();
    if (last < first)
        return region;
    const int perColumn = rowsPerColumn();
    const int width = columnWidth();
    const int offset = horizontalOffset();
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.parent() != rootIndex() || range.left() > modelColumn() ||
            range.right() < modelColumn())
            continue;
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        for (int column = top / perColumn; top <= bottom && column <= bottom / perColumn;
             ++column) {
            const int from = std::max(top, column * perColumn);
            const int to = std::min(bottom, column * perColumn + perColumn - 1);
            region += QRect(column * width - offset, from % perColumn * m_rowHeight, width,
                            (to - from + 1) * m_rowHeight);
        }
    }
    return region;
}

void WordListView::updateGeometries()
{
    QScrollBar *bar = horizontalScrollBar();
    const int columns = columnCount();
    const int shown = std::clamp(viewport()->width() / columnWidth(), 1, VisibleColumns);
    bar->setSingleStep(1);
    bar->setPageStep(shown);
    bar->setRange(0, geometry().isEmpty() ? 0 : std::max(0, columns - shown));
    verticalScrollBar()->setRange(0, 0);
    // Skips the list view's own walk over every row; the base keeps the rest in step.
    QAbstractItemView::updateGeometries();
}

void WordListView::doItemsLayout()
{
    // Nothing to lay out: a row's place is worked out when it is needed.
    QAbstractItemView::doItemsLayout();
}

void WordListView::reset()
{
    // The rows waiting to be laid out ahead were those of the old list.
    m_toPrepare.clear();
    m_looksToPrepare.clear();
    m_prepareTimer.stop();
    QListView::reset();
    // A new list is shown from its start.
    horizontalScrollBar()->setValue(0);
    // Its repaint is asked for now, not after the event loop's next turn: it then comes in the
    // same frame as that of the search box and the count, one trip to the display instead of
    // two.
    executeDelayedItemsLayout();
}

void WordListView::paintEvent(QPaintEvent *event)
{
    const QAbstractItemModel *items = model();
    const int rows = rowCount();
    if (!items || rows <= 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());

    const QRect area = event->rect();
    const int perColumn = rowsPerColumn();
    const int width = columnWidth();
    const int offset = horizontalOffset();
    const int firstLine = std::max(0, area.top() / m_rowHeight);
    const int lastLine = std::min(perColumn - 1, area.bottom() / m_rowHeight);
    const int firstColumn = std::max(0, area.left() + offset) / width;
    // The few pixels the nine columns leave at the right edge show no tenth column's sliver.
    const int lastColumn = std::min(
        {columnCount() - 1, (area.right() + offset) / width, offset / width + VisibleColumns - 1});

    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel *selections = selectionModel();
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const QModelIndex root = rootIndex();
    const int modelColumn = this->modelColumn();

    for (int column = firstColumn; column <= lastColumn; ++column) {
        for (int line = firstLine; line <= lastLine; ++line) {
            const qint64 row = qint64(column) * perColumn + line;
            if (row >= rows)
                break;
            const QModelIndex index = items->index(int(row), modelColumn, root);
            option.rect = QRect(column * width - offset, line * m_rowHeight, width, m_rowHeight);
            option.state = state;
            if (selections && selections->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (enabled) {
                const bool itemEnabled = items->flags(index) & Qt::ItemIsEnabled;
                if (!itemEnabled)
                    option.state &= ~QStyle::State_Enabled;
                option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal
                                                                : QPalette::Disabled);
            }
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
    if ((!m_toPrepare.empty() || !m_looksToPrepare.empty()) && !m_prepareTimer.isActive())
        m_prepareTimer.start(FrameMilliseconds);
}

void WordListView::scrollContentsBy(int, int)
{
    // The bar counts columns; every visible word moves, so the whole viewport is drawn again.
    viewport()->update();
}

QSize WordListView::viewportSizeHint() const
{
    // The list view's hint measures every row.
    return QAbstractItemView::viewportSizeHint();
}

void WordListView::letGoOfCurrent()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    m_leftCurrent = current;
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    if (QAccessible::isActive()) {
        QAccessible::State focused;
        focused.focused = true;
        QAccessibleStateChangeEvent event(this, focused);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
}

void WordListView::focusInEvent(QFocusEvent *event)
{
    // Before the view's own handling, which would make the first item current.
    if (m_leftCurrent.isValid() && !currentIndex().isValid())
        selectionModel()->setCurrentIndex(m_leftCurrent, QItemSelectionModel::NoUpdate);
    m_leftCurrent = QPersistentModelIndex();
    QListView::focusInEvent(event);
}

void WordListView::focusOutEvent(QFocusEvent *event)
{
    letGoOfCurrent();
    QListView::focusOutEvent(event);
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
    // The list view would lay every row out again for the new size.
    QAbstractItemView::resizeEvent(event);
}

void WordListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                               const QList<int> &roles)
{
    // The list view would lay the changed rows out again; a row's place never changes here.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void WordListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // The list view would lay out every row after the new ones.
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    updateGeometries();
    // Rows after the new one move on by one; a word added past the visible ones moves nothing.
    if (start <= visibleRows().second)
        viewport()->update();
}

void WordListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The list view would move its kept positions of every later row.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (parent == rootIndex())
        scheduleDelayedItemsLayout();
}

void WordListView::selectionChanged(const QItemSelection &selected,
                                    const QItemSelection &deselected)
{
    if (QAccessible::isActive()) {
        // An item's accessible child number is its row.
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
    // The list view would send these events too, numbering rows by the layout it keeps and
    // this view never builds.
    QAbstractItemView::selectionChanged(selected, deselected);
}

void WordListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
    // As above: the list view's focus event would number the row by its own layout.
    QAbstractItemView::currentChanged(current, previous);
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
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral(u"ÇĞİŞÜÖÂgjpqy");
    const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    m_rowHeight = std::max(1, size.height());
    updateGeometries();
    viewport()->update();
}

} // namespace tevran
