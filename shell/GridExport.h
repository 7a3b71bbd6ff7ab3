#pragma once
// The grid exports of the windows: what a grid shows (every level expanded,
// every row) turned into an export table, and the export command that asks
// for the file and writes it in the format its extension names.
#include "platform/files/GridExport.h"
#include "platform/files/Workbook.h"

class QTableView;
class QWidget;
namespace ui {
class TreeGridModel;
}

// The rows of a grid over a dataset, in the order shown, visible columns only.
files::ExportTable ExportOfGrid(const QTableView *grid, const QString &title);
// The rows of a tree grid: captions, records and footers at their depth.
files::ExportTable ExportOfTree(const ui::TreeGridModel &model, const QString &title);

// Save-dialog filters: the four grid formats, and the workbook alone.
QString GridExportFilter();
QString WorkbookFilter();

// Asks for a file (Dialogs service) and writes the table there; a cancelled
// choice writes nothing. A file that cannot be written is shown as an error.
// Returns the file written, or an empty text.
QString ExportWithDialog(const files::ExportTable &table, const QString &filter);
