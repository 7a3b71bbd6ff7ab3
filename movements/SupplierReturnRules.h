#pragma once
// The supplier return note while it is written. The note is kept in tables
// of its own (the kind's header and line tables, laid out like the ledger's)
// and shares the return outwards' pricing, line arithmetic, tax and
// currency rules; what is its own is here: the item entry that stops at an
// attribute-and-size item (the note has no matrix), the header sums over its
// own lines, and the supplier carried onto the lines after a header save.
#include "ReturnPosting.h"
#include "ReturnRules.h"

#include <QString>
#include <optional>

class TdmMovement;

namespace movements {

// A SKU code typed into a line, or an item picked from the list (row and
// col: its attribute cell, 0 0 for a plain item; barcode: the alternate
// barcode the list showed, empty for the item's own). An attribute-and-size
// item refuses the entry without a message; the others are refused as the
// return's entry refuses them (shown). Accepted: quantity 1, cost and tax.
// lastPurchaseCost: the window's "Item w/ LP COST" box (unset: the setting).
ReturnItemEntry EnterSupplierReturnItem(TdmMovement &doc, const QString &id, const QString &plucode, int row = 0,
                                        int col = 0, const QString &barcode = QString(),
                                        std::optional<bool> lastPurchaseCost = std::nullopt);

// The note's header sums from its stored lines: Sub.Total (lines' totals
// plus their input tax), Item Dprc., Grd.Total (Sub.Total less the
// sub-total depreciation), quantity, the sixteen tax-group sums and the
// currency total. headerTable / lineTable: the kind's tables.
void SupplierReturnHeaderSums(db::Database stk, const QString &headerTable, const QString &lineTable,
                              const QString &id);

// "Auto C/N No." from the menu: numbers the note (held ones too) by its own
// date when it has no credit-note number yet; gives the number, or empty.
QString SupplierReturnCreditNote(TdmMovement &doc, const QString &id, const ReturnSettings &settings);

// The issue-tax "=": only a held note takes the tax; any other does nothing
// (false, no message).
bool SupplierReturnIssueTax(TdmMovement &doc, const QString &id, const QString &symbol, const QString &percentage);

// Depreciation may open: a numbered note on hold (else its message, false).
bool SupplierReturnDepreciationAllowed(TdmMovement &doc, const QString &id);

} // namespace movements
