#pragma once
// The purchase order window's line tools: the item picked from the item
// list, F.O.C., the line memo, the two Clear All commands, the item entry
// screen, stock information, the discount-by-percent dialogs, the currency
// "=", the handheld import, and the order dialogs that other parts of
// purchasing provide (Generate PO, adjustment, change of ETD/ETA/quantity)
// through a registry. Copy and paste are the base window's, on the line
// clipboard. The tools act on the window and its data module, so tests run
// them without showing anything.
#include "documents/LineCommandChecks.h"
#include "shell/FeatureRegistry.h"
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QPushButton;
class QToolButton;
class TLookupDialog;
class QWidget;
class TdmPurchase;
class TfrmStkMain;

namespace purchasing {

inline const QString &ToolNotAvailableText = ::NotAvailableText;
using documents::ClearAllQuestionText;            // "Are you sure want to Clear All ?"
extern const QString ClearAllHiddenQuestionText;  // "Are You Sure Want to [CLEAR] All ?"
extern const QString ClearAllDoneText;            // "[CLEAR] All done !"
extern const QString AccessDeniedText;            // "Access Denied."
using documents::LedgerNotSavedText;              // "Ledger Not Save Yet !"
using documents::LineNotSavedText;                // "Access Denied !\n\rStock record not save yet."
using documents::InvalidHoldStatusText;           // "Invalid Hold Status !(" + caption + ")"

// ---- dialogs other parts of purchasing provide ----------------------------------------

// What an order dialog is opened for: the window's data module, positioned
// on the order, and the window.
struct PurchaseToolRequest {
    TdmPurchase *order = nullptr;
    QString id;
    QWidget *parent = nullptr;
};
using PurchaseTool = std::function<void(const PurchaseToolRequest &)>;

// The names the dialogs register under.
extern const QString GeneratePoTool;      // "Generate PO"
extern const QString AdjustmentTool;      // "Purchase Adjustment"
extern const QString ChangeEtdTool;       // "Change ETD/ETA/Quantity"
extern const QString StockHistoryTool;    // "Stock Information" (the line's item key in request.id's line)
// Registers (or with an empty tool unregisters) the dialog of a name.
void RegisterPurchaseTool(const QString &name, PurchaseTool tool);
// nullptr while nobody registered one.
const PurchaseTool *FindPurchaseTool(const QString &name);

class PurchaseLineTools : public QObject {
    Q_OBJECT
public:
    PurchaseLineTools(TfrmStkMain &form, TdmPurchase &dm);

    // Commands the tools add to the window (the base's F.O.C., discount,
    // import and stock information items are taken over).
    QAction *FOCItem1 = nullptr, *PLUMemoEntry1 = nullptr, *SuppliersItemEntry1 = nullptr,
            *StockInformation1 = nullptr, *ItemDiscountBy1 = nullptr, *SubtotalDiscountBy1 = nullptr,
            *RetrieveFromPDAPalm1 = nullptr, *PurchaseAdjustment1 = nullptr, *ChnageET1 = nullptr,
            *ClearAll1 = nullptr, *SpecialInst1 = nullptr;
    QPushButton *bbtnAutoGPO = nullptr;
    // The item list of the line bar (the items the user's links allow).
    QToolButton *LookupComboDg1 = nullptr;
    TLookupDialog *LookupItems = nullptr;

    // ---- handlers ----
    // An item chosen in the line's item list: an attribute-size master opens
    // its matrix; any other item becomes a new line priced for the supplier.
    // The line's S_SEQNO, 0 when none was added.
    int LookupComboDg1CloseUp(const QString &plucode, int csRow, int csCol);
    // The item list opened from the line bar; a choice goes on as above.
    void LookupComboDg1DropDown();
    void FOCItem1Click();
    void PLUMemoEntry1Click();
    void ClearAllRecord1Click();
    void ClearAll1Click();
    void SuppliersItemEntry1Click();
    void StockInformation1Click();
    void SubtotalDiscountBy1Click(bool subTotal);
    void SpeedButton1Click();
    void RetrieveFromPDAPalm1Click();
    void bbtnAutoGPOClick();
    void PurchaseAdjustment1Click();
    void ChnageET1Click();
    void bbtnSpecialInstClick();

    // False after its message while the header or a line is being edited.
    bool IsSaved();

    // What the tools open; tests replace them.
    std::function<bool(QString &memo)> memoEditor;
    std::function<void(const QString &id)> itemEntryScreen;
    std::function<void(bool subTotal)> discountDialog;
    std::function<bool(const QString &id, const QString &parentCode)> matrixDialog;

private:
    bool refusedReadOnly() const;
    bool hasRefNo() const;
    // Shows the first refusal among: no reference number, not on hold
    // (needHold), no supplier (needSupplier); true when one was shown.
    bool orderRefused(bool needHold, bool needSupplier) const;
    QString currentStatus() const;
    QString currentSupplier() const;
    int currentSeqNo() const;
    bool openTool(const QString &name);

    TfrmStkMain &m_form;
    TdmPurchase &m_dm;
};

} // namespace purchasing
