#pragma once
// The purchase order (letter P) as a document-kind description, the
// installation's switches its rules read, and its registration with the
// document framework.
#include "PurchaseRules.h"

#include "documents/DocumentKind.h"
#include "documents/PrintRefusal.h"

#include <QString>

namespace purchasing {

// Access codes of the purchase order.
extern const QString AccessCode;        // "PURCHA": the window
extern const QString ReadOnlyCode;      // "READPO": the window is read-only
extern const QString CostCode;          // "INVCST": costs may be typed
inline const QString &PrintHeldCode = documents::PrintAnyStatusCode;   // "PRUNPS": a held order may be printed

// The switches of the order's rules (Setup.ini [GENERAL] and the program's
// settings), read when the window opens.
struct PurchaseSettings {
    bool alwaysGeneralOrderCost = true;     // PURCHASE_ALWAYS_USE_GENERAL_ORDER_COST
    QString postingWithoutCommitIn = "T";   // PURCHASE_POSTING_WITHOUT_COMMIT_IN: only "F" commits
    bool replaceOrderCost = false;          // REPLACE_ORDER_COST
    bool replaceSupplierOrderCost = false;  // REPLACE_SUPPLIER_ORDER_COST
    bool notAllowMoreThanMaxLevel = false;  // NOT_ALLOW_MORE_THAN_MAXLVL
    bool showSellingPrice = false;          // SHOW_SELLING_PRICE_PURCHASE
    bool showGstAll = false;                // SHOW_GST_ALL
    bool notAllowKeyInactiveItem = false;   // NOT_ALLOW_KEY_INACTIVE_ITEM
    bool showOtherCostReceive = false;      // SHOW_OTHER_COST_RECEIVE
    bool replaceDocDate = false;            // REPLACE_DOC_DATE_WITH_POST_DATE
    bool autoEffectValidShippingDate = false;
    int shipDays = 0;                       // SUPP_SHIP_DAYS
    int validDays = 0;                      // VALID_DAYS
    QString priceLevel = "P1";              // the selling price shown
    bool readOnly = false;                  // the user's group holds READPO
    bool handheldImport = false;            // a terminal file is being loaded
    bool discountLogOn = true;              // PURCHASE_DISCOUNT_WRITE_LOG
    QString discountLogFile;                // empty: no log
    QString unitCostPicture = "#,###,#0.0000";
    Rounding rounding;
    bool commitsOnPosting() const { return postingWithoutCommitIn == "F"; }
    // From the program's settings and Setup.ini.
    static PurchaseSettings FromProgram();
};

// The description of the purchase order.
documents::DocumentKind PurchaseKind();

// Registers the purchase order and its hooks with the document framework.
void RegisterPurchaseKind();

} // namespace purchasing
