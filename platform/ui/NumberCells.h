#pragma once
// A grid column whose cells take a figure (a dialog's Quantity, Cost or Sel
// Qty column): marked here with its caption and bounds, its cells are read
// through the one conversion by typedCell, refused naming the row and the
// caption, and every marked column of a window is found by numberColumns,
// so that a test types the same bad texts into every dialog's number cells
// as into its number boxes.
#include "platform/numbers/Numbers.h"

#include <QString>
#include <vector>

class QTableWidget;

namespace ui {

struct NumberColumn {
    int column;
    QString caption;
    numbers::Allowed allowed;
};

void markNumberColumn(QTableWidget *grid, int column, const QString &caption, const numbers::Allowed &allowed);
// The marked columns of a grid, in column order.
std::vector<NumberColumn> numberColumns(const QTableWidget *grid);
// The figure the cell of a marked column holds, kept at its decimals;
// numbers::Refused naming "Row n, caption" (rows counted from 1) when it
// holds no allowed number. std::logic_error for a column not marked.
double typedCell(const QTableWidget *grid, int row, int column);

} // namespace ui
