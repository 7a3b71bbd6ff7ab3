#pragma once
// The data grid of the maintenance windows: a table view over a dataset, one
// row selected at a time, alternating row colours, bold clickable titles on a
// coloured title row. Its columns are data (ui::GridColumn), with widths given
// in characters of the grid's font.
#include "platform/ui/DatasetModel.h"

#include <vector>

class QTableView;
class QWidget;

namespace ui {

// One column: a field shown under its caption, `width` characters wide.
GridColumn column(const QString &field, const QString &caption, int width, EditorKind editor = EditorKind::Text);

// A grid named `name` on `parent` showing the dataset; read-only unless
// `editable`. The model belongs to the grid.
QTableView *makeDataGrid(QWidget *parent, const QString &name, db::Dataset &dataset,
                         std::vector<GridColumn> columns, bool editable = false);
// The model of such a grid.
DatasetModel *gridModel(const QTableView *grid);
// The width the grid needs to show its visible columns whole, with its row
// titles, frame and vertical scroll bar: what a dialog around it is given.
int gridFullWidth(const QTableView *grid);

} // namespace ui
