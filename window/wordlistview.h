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

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateGrid();

    QString m_typed;
    QElapsedTimer m_typedTimer;
};

} // namespace tevran
