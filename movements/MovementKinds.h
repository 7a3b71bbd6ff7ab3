#pragma once
// The five movement documents (adjustment, production, return outwards,
// supplier return note, transfer out) as descriptions: one table row each,
// registered with the document framework together with the hooks that carry
// their line rules. Every difference between the kinds is a value here;
// the rules read the values, never the letter.
#include "documents/DocumentKind.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace movements {

// When a typed quantity is tested against the stock on hand, and how.
enum class OnHandCheck {
    Reductions,   // only q < 0, never by average cost; passes when balance + q >= 0
    Production,   // q > 0: the parts of the produced package; q < 0: the item itself
    Always,       // any q; passes when balance - q >= 0
};

// What a saved line receives beyond the common copy fields.
enum class LineSave {
    Adjustment,     // by quantity: a quantity is needed; by average cost: none, average cost copied
    Plain,          // nothing more
    InputTax,       // supplier copied, input tax on the cost total, foreign-currency copy
    TransferTaxes,  // destination copied, output and input tax on the transfer value
};

struct MovementDescription {
    documents::DocumentKind kind;   // letter, caption, PDF folder, tables, posting row
    QString bandCaption;            // the window's band ("STOCK ADJUSTMENT")
    QString dataModuleClass;        // TdmAdjustment
    QString dataModuleVariable;     // dmAdjustment
    QString windowClass;            // TfrmAdjustment
    QString windowVariable;         // frmAdjustment
    QString accessCode;             // ADJUST
    QString sysDatabase, appDatabase, stkDatabase;   // CoAdjustmentSysDB ...
    QStringList newRowCounters;     // balance counters a new balance row starts at 0 with
    QStringList zeroedHeaderTotals; // header totals a new document starts at 0 with
    bool salespersonIsUser = false; // S_SALESPERSON := the raising user
    bool resetsSecondApproval = false;
    bool takesSingleDestination = false;   // a new document takes the only destination store
    // The supplier-invoice test before a header save; refusesAlways: the
    // kind refuses a duplicate whatever the setting.
    bool testsSupplierInvoice = false;
    bool refusesDuplicateInvoiceAlways = false;
    bool editAllowsLockedLine = false;     // edit goes on for a header "H" or a current line "L"
    LineSave lineSave = LineSave::Plain;
    OnHandCheck onHand = OnHandCheck::Always;
    bool nonInventoryExempt = true;        // items of type "SI" never short
    bool refusesSerialItemChange = true;   // an edited line may not change to a serial-tracked item
    bool roundsTypedCost = false;          // S_COST typed is rounded at the cost digits
    bool hasItemHistory = true;            // has an item movement history dialog
    bool hasMatrixEntry = true;            // attribute-size matrix entry
};

// The five descriptions, in menu order A C E N O.
const std::vector<MovementDescription> &Descriptions();
// The description of a letter; nullptr for any other letter.
const MovementDescription *Description(const QString &letter);

// Registers the five kinds and their hooks with the document framework.
void RegisterMovementKinds();

} // namespace movements
