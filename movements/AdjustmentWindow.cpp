/*
 * Fits the movement window to the open adjustment and runs its two bulk actions, the workbook
 * import and one reason for all lines. The sub-document code decides which line columns show, and
 * stored lines decide whether that code can still be changed. Both bulk actions look at the edit
 * state and status first, leave the writing to the data layer, and then refresh the datasets so
 * the grid shows what was stored.
 */
#include "movements/AdjustmentWindow.h"

#include "movements/Adjustment.h"

#include "documents/DocumentPosting.h"
#include "documents/dlg_ExcelDoc.h"
#include "documents/dm_StkMain.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QLabel>
#include <QProgressBar>
#include <QTableView>

namespace movements {

namespace {

// A column whose field the lines do not carry (yet) stays hidden: an empty
// column tells the user nothing.
void showColumns(TfrmStkMain &form, const QStringList &fields, bool shown)
{
    QTableView *grid = form.wwDBGrid2;
    const ui::DatasetModel *model = ui::gridModel(grid);
    if (!model)
        return;
    db::Table &lines = form.dm().tblSLedger();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = model->column(c).field;
        // While the lines table is closed its fields can't be looked up, so the wanted state alone
        // decides; the view has to be applied again once the lines are open.
        if (fields.contains(field, Qt::CaseInsensitive))
            grid->setColumnHidden(c, !shown || (lines.active() && !lines.findField(field)));
    }
}

} // namespace

void ApplySubDocumentView(TfrmStkMain &form, const QString &subDocument, bool previewBalance, QLabel *itemLabel,
                          QWidget *headerQtyBox)
{
    const bool byCost = IsAverageCostAdjustment(subDocument);
    const QStringList quantityColumns{"S_QTY", "StockPack", "s_TotalCost", "S_SENTQTY", "S_NEW_BALANCE"};
    showColumns(form, quantityColumns, !byCost);
    showColumns(form, {"S_AVGCOST", "S_COST"}, byCost);
    // Must follow the first call, which has just shown all five quantity columns. With the preview
    // off, "AQ" keeps S_QTY, StockPack and s_TotalCost.
    if (!byCost && !previewBalance)
        showColumns(form, {"S_SENTQTY", "S_NEW_BALANCE"}, false);
    if (itemLabel)
        itemLabel->setText(byCost ? "# Item" : "# Item/Qty");
    if (headerQtyBox)
        headerQtyBox->setVisible(!byCost);
}

void UpdateSubDocumentLock(TfrmStkMain &form, QWidget *subDocumentCombo)
{
    if (!subDocumentCombo)
        return;
    bool empty = true;
    ui::RunGuarded([&] {
        // Asks the database, not the grid, so a line still being entered does not lock the combo.
        empty = !db::exists(form.dm().stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {form.dm().CurrentId});
    });
    subDocumentCombo->setEnabled(empty);
}

void ExcelInClick(TfrmStkMain &form, bool warehouseCost)
{
    TdmStkMain &dm = form.dm();
    if (dm.tblMLedger().inEditMode()) {
        ui::showError(documents::SaveDocumentFirstText);
        return;
    }
    if (dm.tblSLedger().inEditMode()) {
        ui::showError(documents::SaveItemFirstText);
        return;
    }
    const QString id = dm.CurrentId;
    // No current document, or a status other than "H", ends the click without a message.
    if (id.isEmpty() || dm.Header(id).status != "H")
        return;
    ui::RunGuarded([&] {
        TdlgExcelDoc reader(dm.app(), &form);
        // This return leaves only the guarded block: after a cancel the bar is still reset and the
        // datasets are still refreshed below.
        if (reader.exec() != QDialog::Accepted)
            return;
        const std::vector<documents::ImportRow> rows = documents::ImportRows();
        if (rows.empty())
            return;
        ImportAdjustmentRows(dm, id, rows, warehouseCost, [&form](int percent) {
            if (form.ProgressBar1) {
                form.ProgressBar1->setValue(percent);
                form.ProgressBar1->show();
            }
        });
    });
    if (form.ProgressBar1)
        form.ProgressBar1->setValue(0);
    // Needed even when the import stopped at a bad value, since the lines added before it are
    // kept.
    ui::RunGuarded([&] { dm.RefreshDatasets(); });
}

void ApplyReasonToAllClick(TfrmStkMain &form, const QString &reason)
{
    TdmStkMain &dm = form.dm();
    const bool editing = dm.tblMLedger().inEditMode() || dm.tblSLedger().inEditMode();
    // the status the window shows: the write refuses a document whose row
    // no longer has it
    const QString status = dm.CurrentId.isEmpty() ? QString() : dm.ShownStatus();
    if (!ReasonToAllLines(dm, dm.CurrentId, status, editing, reason))
        return;
    ui::RunGuarded([&] { dm.RefreshDatasets(); });
}

} // namespace movements
