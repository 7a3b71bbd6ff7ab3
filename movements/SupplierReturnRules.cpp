/*
 * Applies the return outwards' rules to a supplier return note while it is being written, adding
 * the note's own limits. Item entry, credit-note numbering and issue tax are handed to the shared
 * return routines once the note's conditions are met. The header sums are computed here from the
 * stored lines, so lines must be saved before the sums are refreshed.
 */
#include "SupplierReturnRules.h"

#include "DocumentWrites.h"
#include "ReturnPosting.h"
#include "dm_Movements.h"

#include "documents/DocumentPosting.h"
#include "platform/ui/Dialogs.h"

#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

namespace movements {

namespace {
double roundCost(double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double roundQty(double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double roundAmt(double v) { return RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
// Rounds to the cost digits but by the price rounding method, unlike roundCost; the currency total
// uses it.
double roundPriceRule(double v) { return RoundValue(CosRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, v); }

// The nesting of these two arrays fixes the order of both the selected sums and the header columns
// they fill: all four groups of side O, then all four of side I.
const char *const Groups[] = {"S", "Z", "E", "O"};
const char *const Sides[] = {"O", "I"};
} // namespace

ReturnItemEntry EnterSupplierReturnItem(TdmMovement &doc, const QString &id, const QString &plucode, int row, int col,
                                        const QString &barcode, std::optional<bool> lastPurchaseCost)
{
    ReturnItemEntry refused;
    // an attribute-and-size parent picked from the list
    if (row == -1 && col == -1)
        return refused;
    // The settings are a local copy, so the window's choice of last purchase cost applies to this
    // entry only.
    ReturnSettings settings = ReturnSettings::FromProgram(doc.sys(), doc.Store);
    if (lastPurchaseCost)
        settings.lastPurchaseCost = *lastPurchaseCost;
    ReturnItemEntry entry = EnterItem(doc, id, plucode, row, col, settings);
    // the note has no attribute-and-size matrix: such an item stops the entry
    if (entry.outcome != ReturnItemEntry::Outcome::Accepted)
        return refused;
    // A blank barcode keeps the one EnterItem put on the line.
    if (!barcode.trimmed().isEmpty())
        entry.line.barcode = barcode;
    return entry;
}

void SupplierReturnHeaderSums(db::Database stk, const QString &headerTable, const QString &lineTable,
                              const QString &id)
{
    // One pass over the note's lines: the plain sums, then per side and tax
    // group the taxable amount and the tax (a line of an empty group counts
    // in the plain sums only).
    QStringList sums{"SUM(S_COSTTOTAL)", "SUM(S_COSTDISC)", "SUM(S_QTY)", "SUM(S_GST_TAX_I)", "SUM(S_LOCALCOSTTOTAL)"};
    QStringList groupColumns;
    for (const char *side : Sides)
        for (const char *group : Groups) {
            // Side O with group S and AMT becomes CASE WHEN S_GST_TYPE_O = 'S' THEN S_GST_AMT_O
            // ELSE 0 END, and its sum goes to S_GST_AMT_S_O.
            const QString when = QStringLiteral("CASE WHEN S_GST_TYPE_%1 = '%2' THEN S_GST_%3_%1 ELSE 0 END");
            sums << "SUM(" + when.arg(side, group, "AMT") + ")" << "SUM(" + when.arg(side, group, "TAX") + ")";
            groupColumns << QStringLiteral("S_GST_AMT_%1_%2").arg(group, side) << QStringLiteral("S_GST_TAX_%1_%2").arg(group, side);
        }
    WriteHeaderSums(stk, headerTable, lineTable, id, [&](documents::DocumentWriter &w) {
        // A sum without GROUP BY returns one row even for a note without lines, so front() has a
        // row to give; its sums are then null and read as 0.
        const db::Row r = db::rows(stk, "SELECT " + sums.join(", ") + " FROM " + lineTable + " WHERE S_ID = ?", {id}).front();
        const db::Row header = w.Header("S_COSTTTLDISC");
        const double ttlDisc = header.isEmpty() ? 0 : header.at(0).toDouble();
        // Lines totalling 100 with input tax 6 give 106; a sub-total depreciation of 10 then makes
        // the net total 96. The net is taken from the already rounded total, so the stored figures
        // agree with each other.
        const double costTotal = roundCost(r.at(0).toDouble() + r.at(3).toDouble());
        documents::ColumnValues values{{"S_COSTTOTAL", costTotal},
                                       {"S_COSTDISC", roundCost(r.at(1).toDouble())},
                                       {"S_COSTNETTTL", roundCost(costTotal - ttlDisc)},
                                       {"S_QTY", roundQty(r.at(2).toDouble())},
                                       {"S_LOCALCOSTTOTAL", roundPriceRule(r.at(4).toDouble())}};
        // The first five results are the plain sums, so result 5 pairs with group column 0
        // (S_GST_AMT_S_O) and result 13 with column 8 (S_GST_AMT_S_I). A new plain sum would have
        // to shift this offset.
        for (int i = 5; i < int(r.size()); ++i)
            values.push_back({groupColumns.at(i - 5), roundAmt(r.at(i).toDouble())});   // a sum over no lines is null: 0
        w.SetHeader(values);
    });
}

QString SupplierReturnCreditNote(TdmMovement &doc, const QString &id, const ReturnSettings &settings)
{
    CreditNoteCall call;
    call.needsPosted = false;   // a held note is numbered as well
    call.format = settings.autoCnFormat;
    const QString number = AssignCreditNote(doc, id, call);
    // The number was written to the database, so an open header dataset is re-read to show it.
    if (!number.isEmpty() && doc.tblMLedger().active())
        doc.tblMLedger().refresh();
    return number;
}

bool SupplierReturnIssueTax(TdmMovement &doc, const QString &id, const QString &symbol, const QString &percentage)
{
    if (id.isEmpty() || doc.Header(id).status != "H")
        return false;
    return ApplyIssueTax(doc, id, symbol, percentage);
}

bool SupplierReturnDepreciationAllowed(TdmMovement &doc, const QString &id)
{
    const documents::LedgerHeader header = doc.Header(id);
    // An id that finds no header gets the same message as a note without a reference. This test
    // comes before the status, so an unnumbered note that is not on hold is told about its
    // reference first.
    if (header.id.isEmpty() || header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return false;
    }
    if (header.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return false;
    }
    return true;
}


} // namespace movements
