#pragma once
// A grid worked as a user works it: a cell found by its column's title,
// opened by a double click, typed over and left with Enter; and the text a
// cell shows.
#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

// The column whose title, trimmed, is `title` (-1 when none).
inline int ColumnTitled(const QTableView &grid, const QString &title)
{
    const QAbstractItemModel *model = grid.model();
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString().trimmed() == title)
            return c;
    return -1;
}

// The text the cell shows ("<no column>" when the grid has no such column).
inline QString CellText(const QTableView &grid, int row, const QString &title)
{
    const int column = ColumnTitled(grid, title);
    if (column < 0)
        return QStringLiteral("<no column>");
    return grid.model()->index(row, column).data(Qt::DisplayRole).toString();
}

// The editor open in the grid, if any (a closed one is hidden before it goes).
template <class Editor = QWidget>
Editor *OpenEditor(const QTableView &grid)
{
    for (Editor *e : grid.viewport()->findChildren<Editor *>())
        if (!e->isHidden())
            return e;
    return nullptr;
}

// Double-clicks the cell and gives the editor that opened (null when the
// cell takes no typing). A click, not F2: a window may give F2 a command.
template <class Editor = QWidget>
Editor *OpenCell(QTableView &grid, int row, const QString &title)
{
    const int column = ColumnTitled(grid, title);
    if (column < 0)
        return nullptr;
    const QModelIndex cell = grid.model()->index(row, column);
    grid.setFocus();
    grid.scrollTo(cell);
    const QPoint at = grid.visualRect(cell).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    return OpenEditor<Editor>(grid);
}

// Types `text` over the cell's value and presses Enter; false when no
// editor opened.
inline bool TypeIntoCell(QTableView &grid, int row, const QString &title, const QString &text)
{
    auto *editor = OpenCell<QLineEdit>(grid, row, title);
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    return true;
}
