#pragma once
// The movement documents' rules on lines and headers, free of any window:
// what a saved line receives, the on-hand test of a typed quantity, the
// supplier-invoice test of a header, and the refusal to change an edited
// line to a serial-tracked item.
#include "MovementKinds.h"

#include "documents/LineCommandChecks.h"
#include "platform/db/Connection.h"

#include <QString>

namespace movements {

extern const QString SkuNotFoundText;         // "Sku Code Not Found !"
extern const QString InactiveItemText;        // "Inactive Item !\r\nOnly active item allow to enter."
using documents::LedgerNotSavedText;          // "Ledger Not Save Yet !"
extern const QString ZeroQuantityText;        // "0 is not a valid for field 'Quantity'. The allowed range is not 0."
extern const QString QtyNotEnoughText;        // "Quantity On Hand Not Enough !"
extern const QString PackageNotEnoughText;    // "Package Item Quantity On Hand Not Enough !\r\nPlu Code : "
extern const QString SerialChangeDeniedText;  // "Change Denied!\n\r\n\rSerial Number Items Not Allow to Change"
extern const QString DuplicateInvoiceText;    // "Found duplicate Supplier INV#"

// The installation's switches the rules read.
struct MovementSettings {
    bool promptQtyNotEnough = false;     // PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH "T"
    bool notAcceptItem = false;          // NOT_ACCEPT_THE_ITEM "T"
    bool showCurrency = false;           // SHOW_CURRENCY_DELIVERY "T" (Setup.ini, when the window opens)
    bool notAllowSuppInvcReturn = false; // NOT_ALLOW_SUPP_INVC_RETURN "T" (Setup.ini, when the window opens)
    bool showOtherCost = false;          // SHOW_OTHER_COST_RECEIVE "T" (Setup.ini, upper-cased): the returns' Dprc (%)
    static MovementSettings FromProgram();
};

// The kind's values of a line being saved: line.values receives the
// columns set (tax, currency copy, destination); a refusal gives its text.
// The cost total is the quantity times the cost rounded at the cost digits.
QString SaveLine(const MovementDescription &description, const MovementSettings &settings,
                 const documents::LedgerHeader &header, documents::LineInput &line);

// The on-hand test of a quantity q for the line's item at the store; shows
// its warnings. False when the quantity is refused (NOT_ACCEPT_THE_ITEM).
bool QuantityAccepted(const MovementDescription &description, const MovementSettings &settings,
                      db::Database stk, db::Database app, const QString &store, const QString &plulinkid,
                      const QString &subDocument, double q);

// The supplier-invoice test before a header save: the refusal's text, or
// empty. currentId: the header's key before the save (empty when new).
QString SupplierInvoiceRefusal(const MovementDescription &description, const MovementSettings &settings,
                               db::Database stk, const QString &invoiceNo, const QString &currentId);

// Whether the item is serial-tracked (M_SN "T").
bool IsSerialItem(db::Database app, const QString &plulinkid);

} // namespace movements
