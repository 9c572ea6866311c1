#pragma once

#include <QElapsedTimer>
#include <QListView>

namespace tevran {

// A multi-column list box: items run down the first column, then the second, and so on; the
// nine visible columns share the viewport's width, and further columns scroll sideways.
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

    // Typing in the list moves to the next word that begins with what was typed, by the
    // Turkish upper-casing rule (i finds İ, ı finds I); the same letter again steps on.
    void keyboardSearch(const QString &search) override;

    // Items are placed by arithmetic, never laid out one by one: a list of a million words
    // takes no longer to refill, grow or resize than a list of a hundred.
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;

protected slots:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    void updateGrid();
    int itemCount() const;
    // Rows in one column: as many whole rows as the viewport takes above the scroll bar, at
    // least one.
    int rowsPerColumn() const;
    // The first column shown, counted from the list's first column.
    int firstColumn() const;
    // The row after the last one the viewport shows, even in part.
    int endOfShownRows() const;

    int m_rowHeight = 1;

    QString m_typed;
    QElapsedTimer m_typedTimer;
};

} // namespace tevran
