#pragma once
// The return outwards' commands as the document window runs them: each takes
// the window (its data module, its current document and line, what it holds
// unsaved), asks through the dialogs the command needs and re-reads the
// window's datasets. The rules themselves are the data module's
// (ReturnRules.h, ReturnPosting.h).
#include "documents/LineCommandChecks.h"
#include "ReturnRules.h"

class QLineEdit;
class QObject;
class QWidget;
class TfrmStkMain;
class TLookupComboDg;
namespace db { class Table; class Query; }

namespace movements {

// The VAT/GST panel of a return or supplier return note: the header's sums of
// the tax groups (standard, zero, exempt, out of scope) for the sub-total and
// the tax, in their fields' pictures, and the header's discount percentage.
void ShowTaxGroupSums(db::Table &header, QLineEdit *subTotal, QLineEdit *taxAmount, QLineEdit *percentage);

// Document menu "Auto C/N No.": a posted return without a credit-note number.
void ReturnAutoCnNo(TfrmStkMain &form, const ReturnSettings &settings);
// The "=" of the "Issue_Tax" panel with the two boxes' texts.
void ReturnIssueTax(TfrmStkMain &form, const QString &symbol, const QString &percentage);
// Tools, Change Details, "GST Total" (Ctrl+G) on the current line.
void ReturnGstTotal(TfrmStkMain &form);
// Tools "Read From Return Card".
void ReturnReadCard(TfrmStkMain &form, const ReturnSettings &settings);
// The line grid's pop-up "Clear All".
void ReturnClearAll(TfrmStkMain &form);
// Tools "Item Depreciate By %" (subTotal false) and "Sub Total Depreciate By
// %": the checks, then the percentage dialog, which applies its percentage
// through the return's depreciation rules.
void ReturnDepreciate(TfrmStkMain &form, bool subTotal);
// The button "Excel In".
void ReturnExcelIn(TfrmStkMain &form, const ReturnSettings &settings);
// The "=" beside the currency box (after the header is saved).
void ReturnCurrencyRecompute(TfrmStkMain &form, const ReturnSettings &settings);

// An item picked from the line grid's list for the current line (its key
// and the barcode row the list showed): refused for a serial-tracked line,
// a matrix parent opens the matrix; otherwise the line takes the item as a
// typed one would. False when the line did not take it.
bool ReturnItemPicked(TfrmStkMain &form, const QString &plulinkid, const QString &barcode,
                      const ReturnSettings &settings);
// Writes an accepted item's values into the line being edited, its own
// checks detached (the item was checked once).
void WriteEnteredItem(db::Table &lines, const ReturnItemEntry &entry, bool withCode);

// The line grid's pop-up "Retrieve Receive Item Detail" (F2): the checks,
// then "Receiving - Item" on the trading database.
void ReturnRetrieveReceive(TfrmStkMain &form, db::Database trading);
// Tools "Batch Excel In && Update": the batch dialog; afterwards the window
// lists its In Box on its own store again.
void ReturnBatchExcelIn(TfrmStkMain &form);

// ---- the header pickers of the return and of the supplier return note ----
// The lists they offer: suppliers, currencies and the active input tax codes.
struct ReturnLookupTables {
    db::Table *suppliers = nullptr, *currencies = nullptr, *taxes = nullptr;
};
ReturnLookupTables MakeReturnLookupTables(db::Database app, QObject *owner);
// A list box on one of those tables (columns as the box takes them).
inline constexpr auto &MakeReturnLookupBox = documents::MakeLookupBox;
// "Return By" of a return or supplier return note: the header's
// S_SALESPERSON picked from the users (codes and names only), with the
// picked user's name beside it. The name follows the box when the list
// closes or the box is left; ShowReturnByName shows it for the header shown.
struct ReturnByBox {
    TLookupComboDg *combo = nullptr;
    QLineEdit *name = nullptr;
    QWidget *row = nullptr;   // the box and the name side by side
    db::Query *users = nullptr;
};
ReturnByBox MakeReturnByBox(QWidget *parent, db::Database app, db::Table &header, QObject *owner);
void ShowReturnByName(const ReturnByBox &box, db::Table &header);
// A supplier chosen (closeUp) or typed and left while the header is
// written: its tax number; chosen, also its currency (and, for a saved
// document, the currency's rates). False when the header is not written.
bool ReturnSupplierChosen(TfrmStkMain &form, const QString &code, bool closeUp);
// A currency chosen for a saved document being edited: its rates.
void ReturnCurrencyChosen(TfrmStkMain &form, const QString &code);
// An input tax symbol chosen for the current line of a held document: its
// rate, transaction and group when it is an active input code, none otherwise.
void ReturnLineTaxChosen(TfrmStkMain &form, const QString &symbol);

} // namespace movements
