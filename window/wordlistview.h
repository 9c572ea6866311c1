// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QTimer>
#include <utility>
#include <vector>

namespace tevran {

// A multi-column list box: items run down the first column, then the second, and so on; the
// nine visible columns share the viewport's width, and further columns scroll sideways, a column
// at a time.
//
// Every row has the same size, so where a row sits is arithmetic: row i is in column
// i / rowsPerColumn(), line i % rowsPerColumn(). The view works out positions, hits, key moves
// and painting from that alone and never keeps a position per row, so a change to a list of a
// million words costs what the visible rows cost.
//
// It is a QListView all the same, though it uses none of the list view's layout: the toolkit
// picks a view's accessibility interface by its class, and only a QListView is offered to a
// screen reader as a list whose rows it can read and walk. The overrides that hand on to
// QAbstractItemView below skip QListView on purpose: its versions walk or lay out every row.
class WordListView : public QListView
{
    Q_OBJECT

public:
    static constexpr int VisibleColumns = 9;

    explicit WordListView(QWidget *parent = nullptr);

    // The width of one column: the viewport's width shared by the nine visible columns.
    int columnWidth() const;
    // The height of one row, from the font.
    int rowHeight() const;
    // How many rows one column holds: as many whole rows as fit above the sideways scroll bar.
    int rowsPerColumn() const;

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    void reset() override;

    // How long words laid out ahead are kept: until newer screens push them out, or for as
    // long as the list's words and looks stay (the screens the user comes back to again and
    // again: every word, and each first letter).
    enum class Keeping
    {
        ForNextKey,
        Lasting,
    };

    // Lays out ahead, a slice at a time while the program is idle, the words of the first
    // screen of each run of rows given (first row, row count), in that order: the lists the
    // next key may bring are such runs of the current one, and their first screen is what that
    // key draws. For the next key only the first runs are taken, as many as the words laid out
    // for one key allow. A new call, or a new list, drops what is still waiting.
    void prepareRuns(std::vector<std::pair<int, int>> runs, Keeping keeping = Keeping::ForNextKey);

    // Typing in the list moves to the next word that begins with what was typed, by the
    // Turkish upper-casing rule (i finds İ, ı finds I); the same letter again steps on.
    void keyboardSearch(const QString &search) override;

    // While the focus is elsewhere the list has no current item, only its selection: a screen
    // reader would otherwise read that item as focused beside the control that has the focus.
    // The item is current again when the list takes the focus back.
    void letGoOfCurrent();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize viewportSizeHint() const override;

    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;

    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void updateGrid();
    int rowCount() const;
    int columnCount() const;
    // The first and last rows any part of which the viewport shows; last < first when none.
    std::pair<int, int> visibleRows() const;
    // The rectangle of a row in the contents, before scrolling.
    QRect contentsRect(int row) const;
    // The row whose rectangle holds a point of the contents; -1 for none.
    int rowAt(QPoint contentsPoint) const;

    // How long laying out ahead waits after a new list: about a frame, for its repaint.
    static constexpr int FrameMilliseconds = 16;
    // One slice of the laying out ahead: as many words as fit in about a millisecond.
    void prepareSlice();

    int m_rowHeight = 1;
    std::vector<std::pair<int, int>> m_toPrepare; // runs still to lay out, the next one last
    Keeping m_keeping = Keeping::ForNextKey;      // how long their words are kept
    bool m_aheadDrawn = false;         // a key's list came: the words laid out for it can go
    std::vector<int> m_looksToPrepare; // the bar's ranges still to draw, the next one last
    QTimer m_prepareTimer;
    QString m_typed;
    QElapsedTimer m_typedTimer;
    QPersistentModelIndex m_leftCurrent; // the current item while the focus is elsewhere
};

} // namespace tevran
