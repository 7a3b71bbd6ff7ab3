/*
 * Rewrites two costs on the lines of a held receiving note from sheet rows that give an item code
 * and the new figures. The menu entry runs a window command, whose handler checks the note, lets
 * the reader dialog fill the shared documents::ImportRows() and passes a copy of it to
 * UpdateLineCosts. Each row there gets a document write of its own, and rows that could not be
 * applied are collected for one closing message. The window's data is refreshed after the last
 * row.
 */
#include "ReceivingCostUpdate.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "ReceivingRules.h"
#include "dm_Receiving.h"
#include "frm_Receiving.h"

#include "documents/DocumentWriter.h"
#include "documents/LedgerRules.h"
#include "documents/dlg_ExcelDoc.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuard.h"
#include "shell/LookCboDlg2.h"
#include "purchasing/PurchaseRules.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <cmath>
#include <optional>

namespace receiving {

const QString CostUpdateErrorsText = QStringLiteral("W1 update -> Error Listing\n\r");
const QString CostUpdateDoneText = QStringLiteral("W1 update Done.");
const QString CostUpdateCommand = QStringLiteral("UpdateW1Cost");

namespace {

// A cost cell: "0" keeps the cost as it is (nullopt in `value`); anything
// else must read as a finite number.
struct CostCell {
    bool number = false;
    std::optional<double> value;
};
// Only the exact text "0" means keep: "0.00" and an empty cell go on to the bounds check like
// other text, and a refusal leaves `number` false.
CostCell readCost(const QString &cell)
{
    const QString text = cell.trimmed();
    if (text == QLatin1String("0"))
        return {true, std::nullopt};
    const std::optional<double> v = numbers::accepted(text, bounds::Cost());
    if (!v)
        return {};
    return {true, *v};
}

// The line total before tax at the line's cost, as the database works it,
// and the figures that follow it, rounded to the cost decimals.
documents::ColumnValues totalsAtTheLinesCost(int decimals)
{
    // The expressions read S_COST from the stored line, so they must run after the statement that
    // writes the new cost. A quantity of 3 at 2.50 less 0.50 gives 7.00; at 10 percent the tax is
    // 0.70 and the cost plus tax 7.70.
    const QString total = QStringLiteral("(S_QTY * S_COST - S_COSTDISC)");
    const QString places = QString::number(decimals);
    return {documents::Expr("S_COSTTOTAL", "ROUND(" + total + ", " + places + ")"),
            documents::Expr("S_GST_AMT_I", "ROUND(" + total + ", " + places + ")"),
            documents::Expr("S_GST_TAX_I", "ROUND(" + total + " * S_GST_PCN_I / 100, " + places + ")"),
            documents::Expr("S_GST_COST",
                            "ROUND(" + total + " + (" + total + " * S_GST_PCN_I / 100), " + places + ")")};
}

} // namespace

CostUpdateResult UpdateLineCosts(TdmReceiving &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                                 const std::function<void()> &afterRow)
{
    CostUpdateResult result;
    // the status the window shows; each row's write tests it again
    const QString status = dm.ShownStatusOf(id);
    // Both the shown status and the header's own must be "H"; otherwise the result comes back
    // empty, with no error listed.
    if (status != "H" || dm.Header(id).status != "H")
        return result;
    // the cost decimals the database rounds to
    const int decimals = -dm.Settings().rounding.costDigits;
    for (size_t i = 1; i < rows.size(); ++i) {
        const documents::ImportRow &row = rows[i];
        const QString code = row.field(1).trimmed();
        // A code without a line on this note is listed before its cost cells are read, so a row
        // wrong in both ways shows only its text.
        if (!db::exists(dm.stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ? AND S_PLUCODE = ?", {id, code})) {
            result.errors << row.text();
            continue;
        }
        const CostCell cost = readCost(row.field(2)), w1 = readCost(row.field(3));
        // When both cells are unreadable the message names "cost", which is tested first.
        if (!cost.number || !w1.number) {
            result.errors << row.text() + " -> " + (cost.number ? "W1" : "cost") + " is not a number";
            continue;
        }
        // Written for every row that gets this far, so a row with "0" in both cells still updates
        // its lines and counts as applied.
        documents::ColumnValues values{{"S_SALEUNIT", 0}};
        if (cost.value)
            values.push_back({"S_COST", *cost.value});
        if (w1.value)
            values.push_back({"S_AVGCOST", *w1.value});
        int changed = 0;
        bool written = false;
        try {
            // a note posted meanwhile keeps its lines: the document's write
            // test refuses the row (and says so) inside its transaction
            written = documents::WriteDocument(dm, id, status, [&](documents::DocumentWriter &w) {
                const QString ofTheCode = QStringLiteral("S_PLUCODE = ?");
                changed = w.SetLines(values, ofTheCode, {code});
                // the totals from the cost just written, in the same transaction
                if (cost.value && changed > 0)
                    w.SetLines(totalsAtTheLinesCost(decimals), ofTheCode, {code});
                dm.UpdateTotals(w);
            });
        } catch (const db::DbError &e) {
            ui::showError(e.text());
            if (afterRow)
                afterRow();
            continue;
        }
        if (!written)
            break;   // the rest of the workbook would be refused alike
        // Counts sheet rows, not lines: a code standing on three lines of the note adds 1.
        if (changed > 0)
            ++result.rowsApplied;
        else
            result.errors << row.text();   // its line was deleted meanwhile
        if (afterRow)
            afterRow();
    }
    return result;
}

void UpdateW1cost1Click(TfrmReceiving &form)
{
    TdmReceiving &dm = form.dmReceiving();
    if (dm.Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return;
    }
    if (!form.IsSaved())
        return;
    // Read after IsSaved, so the id is the one that stands once that check is over.
    const QString id = dm.CurrentId;
    const documents::LedgerHeader header = dm.Header(id);
    if (header.id.isEmpty() || header.status != "H")
        return;
    if (header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    const QString supplier = form.wwDBLookupCombo8 ? form.wwDBLookupCombo8->text() : header.supplier;
    if (supplier.trimmed().isEmpty()) {
        ui::showError(purchasing::SupplierEmptyText);
        return;
    }
    // The list is shared between imports; clearing it keeps earlier rows from being applied when
    // the reader is cancelled.
    documents::ImportRows().clear();
    TdlgExcelDoc reader(dm.app(), &form);
    reader.exec();
    const std::vector<documents::ImportRow> rows = documents::ImportRows();
    if (rows.empty())
        return;
    const CostUpdateResult result = [&] {
        // The guard ends with the lambda, before the closing message is shown.
        ui::RunGuard run(&form);
        return UpdateLineCosts(dm, id, rows, [&run] { run.pump(); });
    }();
    if (!result.errors.isEmpty())
        ui::showError(CostUpdateErrorsText + result.errors.join("\r\n"));
    else
        ui::showInfo(CostUpdateDoneText);
    dm.RefreshDatasets();
    form.RefreshHeaderView();
}

void InstallCostUpdate(TfrmReceiving &form)
{
    RegisterWindowCommand(CostUpdateCommand, [](TfrmReceiving &f) { UpdateW1cost1Click(f); });
    // A window without this pop-up menu still has the command, just no entry for it.
    if (!form.ppmCopyPaste)
        return;
    QAction *entry = form.ppmCopyPaste->addAction("Update UC/W1cost");
    entry->setObjectName("UpdateW1cost1");
    QObject::connect(entry, &QAction::triggered, &form, [&form] { form.RunCommand(CostUpdateCommand); });
}

} // namespace receiving
