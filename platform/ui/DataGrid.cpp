/*
 * Creates table views over datasets and measures them. makeDataGrid sets the look and selection,
 * turns character widths into pixels and hands the columns to a DatasetModel, whose attach() ties
 * view and dataset together.
 */
#include "platform/ui/DataGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace ui {

GridColumn column(const QString &field, const QString &caption, int width, EditorKind editor)
{
    GridColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.editor = editor;
    return c;
}

QTableView *makeDataGrid(QWidget *parent, const QString &name, db::Dataset &dataset,
                         std::vector<GridColumn> columns, bool editable)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    if (!editable)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    QHeaderView *titles = grid->horizontalHeader();
    titles->setSectionsClickable(true);
    QFont bold = titles->font();
    bold.setBold(true);
    titles->setFont(bold);
    titles->setStyleSheet("QHeaderView::section { background-color: #c0d8f0; }");
    // the widths are least widths: the model widens a column to its caption
    // (in the bold title font) and its field's values
    const int ch = grid->fontMetrics().averageCharWidth();
    // A width of 12 with an average character of 7 pixels becomes 84. This must come before the
    // columns are moved into the model.
    for (GridColumn &c : columns)
        c.width *= ch;
    auto *model = new DatasetModel(dataset, std::move(columns), grid);
    model->attach(grid);
    return grid;
}

// Gives null for a null grid and for a view whose model is of another kind.
DatasetModel *gridModel(const QTableView *grid)
{
    return grid ? qobject_cast<DatasetModel *>(grid->model()) : nullptr;
}

int gridFullWidth(const QTableView *grid)
{
    // The frame counts twice, for left and right; the scroll bar is included even while it is not
    // showing.
    int width = grid->verticalHeader()->sizeHint().width() + 2 * grid->frameWidth() +
                grid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
        if (!grid->isColumnHidden(c))
            width += grid->columnWidth(c);
    return width;
}

} // namespace ui
