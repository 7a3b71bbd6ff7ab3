#include "shell/GridExport.h"
#include "platform/numbers/Numbers.h"

#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TreeGrid.h"

#include <QHeaderView>
#include <QTableView>

namespace {

// A column of the export, with the spreadsheet form of its display format
// (the column's own, else its field's). A format with "%" stays out: the
// grids show per cent values already multiplied, which a spreadsheet's "%"
// would multiply again.
files::ExportColumn exportColumn(const ui::GridColumn &c, const QString &fieldFormat = QString())
{
    QString format = c.format.isEmpty() ? fieldFormat : c.format;
    if (format.contains('%'))
        format.clear();
    format.replace("nn", "mm");   // minutes in spreadsheet formats
    return {c.caption, double(std::max(6, int(c.caption.size()) + 2)), format};
}

// The cell's value for the workbook: numbers stay numbers, dates dates,
// words of a drop-down or a check box are shown as the grid shows them.
QVariant exportValue(const QAbstractItemModel &model, const QModelIndex &index, const ui::GridColumn &column)
{
    const QString shown = model.data(index, Qt::DisplayRole).toString();
    if (column.editor == ui::EditorKind::CheckBox) {
        const QVariant raw = model.data(index, Qt::EditRole);
        const QStringList codes = column.codes.isEmpty() ? QStringList{"T", "F"} : column.codes;
        return raw.toString().trimmed() == codes.value(0) ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    if (column.editor == ui::EditorKind::DropDown)
        return shown;
    const QVariant raw = model.data(index, Qt::EditRole);
    switch (raw.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: {
        // a number shown as a number stays one; a number shown as a word
        // ("JAN" for month 1) or with a sign of its own is written as shown
        bool isNumber = false;
        numbers::read(shown, &isNumber, numbers::Allowed{-1, -1e308, 1e308});
        return isNumber || shown.isEmpty() ? raw : QVariant(shown);
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return raw;
    default:
        return shown;
    }
}

} // namespace

files::ExportTable ExportOfGrid(const QTableView *grid, const QString &title)
{
    files::ExportTable table;
    table.title = title;
    const QAbstractItemModel *model = grid->model();
    const auto *dsModel = qobject_cast<const ui::DatasetModel *>(model);
    const QHeaderView *header = grid->horizontalHeader();
    std::vector<int> columns;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        columns.push_back(logical);
        if (dsModel) {
            const int fi = dsModel->fieldIndex(logical);
            const QString fieldFormat =
                fi >= 0 && dsModel->dataset().active() ? dsModel->dataset().field(fi).displayFormat() : QString();
            table.columns.push_back(exportColumn(dsModel->column(logical), fieldFormat));
        } else {
            const QString caption = model->headerData(logical, Qt::Horizontal).toString();
            table.columns.push_back({caption, double(caption.size() + 2), {}});
        }
    }
    // every row, also those the grid has not read yet
    while (model->canFetchMore(QModelIndex()))
        const_cast<QAbstractItemModel *>(model)->fetchMore(QModelIndex());
    for (int r = 0; r < model->rowCount(); ++r) {
        files::ExportRow row;
        for (int c : columns) {
            const QModelIndex i = model->index(r, c);
            const ui::GridColumn column = dsModel ? dsModel->column(c) : ui::GridColumn{};
            row.values << exportValue(*model, i, column);
            row.texts << (column.editor == ui::EditorKind::CheckBox ? row.values.last().toString()
                                                                    : model->data(i).toString());
        }
        table.rows.push_back(row);
    }
    return table;
}

files::ExportTable ExportOfTree(const ui::TreeGridModel &model, const QString &title)
{
    files::ExportTable table;
    table.title = title;
    const QList<QModelIndex> rows = model.allRows();
    for (int c = 0; c < model.columnCount(); ++c) {
        QString fieldFormat;
        for (const QModelIndex &i : rows) {
            if (const db::Dataset *ds = model.dataset(i)) {
                if (const db::Field *f = ds->findField(model.column(c).field))
                    fieldFormat = f->displayFormat();
                break;
            }
        }
        table.columns.push_back(exportColumn(model.column(c), fieldFormat));
    }
    for (const QModelIndex &first : rows) {
        int depth = 0;
        for (QModelIndex p = first.parent(); p.isValid(); p = p.parent())
            ++depth;
        // every row keeps the table's columns; a caption shows its depth by indentation
        files::ExportRow row;
        switch (model.kind(first)) {
        case ui::TreeGridModel::Kind::Caption:
            row.kind = files::ExportRow::Caption;
            row.texts << QString(depth * 2, ' ') + model.data(first).toString();
            break;
        case ui::TreeGridModel::Kind::Footer:
            row.kind = files::ExportRow::Footer;
            for (int c = 0; c < model.columnCount(); ++c) {
                const QString text = model.data(model.index(first.row(), c, first.parent())).toString();
                row.texts << text;
                row.values << QVariant(text.isEmpty() ? QVariant() : QVariant(text));
            }
            break;
        case ui::TreeGridModel::Kind::Record:
            for (int c = 0; c < model.columnCount(); ++c) {
                const QModelIndex i = model.index(first.row(), c, first.parent());
                row.values << exportValue(model, i, model.column(c));
                row.texts << (model.column(c).editor == ui::EditorKind::CheckBox ? row.values.last().toString()
                                                                                  : model.data(i).toString());
            }
            break;
        }
        table.rows.push_back(row);
    }
    return table;
}

QString GridExportFilter()
{
    return files::exportFilter();
}

QString WorkbookFilter()
{
    return QStringLiteral("Excel Workbook (*.xlsx);;All Files (*)");
}

QString ExportWithDialog(const files::ExportTable &table, const QString &filter)
{
    const QString chosen = ui::Dialogs::instance().saveFile("Export", QString(), filter);
    if (chosen.isEmpty())
        return QString();
    try {
        return files::exportTable(table, chosen);
    } catch (const files::FileError &e) {
        ui::showError(e.message());
        return QString();
    }
}
