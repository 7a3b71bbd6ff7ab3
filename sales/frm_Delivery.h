#pragma once
// The delivery order window (with its return): the sales frame with the
// delivery's folders and sub-documents, its link to a posted sales order,
// its line colours, its print right and its two ways of clearing the lines.
// The rules that need no window are free functions, so tests call them alone.
#include "DeliveryHeaderData.h"
#include "frm_SalesDocument.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class SalesDocTools;

namespace sales {

extern const QString ClearAllAskText;       // "Are You Sure Want to [CLEAR] All ?"
extern const QString ClearAllDoneText;      // "[CLEAR] All done !"
extern const QString SetDefaultDoneText;    // "Set Default Done!"
extern const QString CustomerNotFoundText;  // "Customer Not Found !"
extern const QString DeliveryPrintRight;    // "PRDELY"
extern const QString NoSerialTrackingText;  // "No Serial Number Tracking !"

// The delivery window's own switches of Setup.ini [GENERAL].
struct DeliveryOptions {
    bool newReturnRefNo = false;   // NEW_RETURN_REFNO_DELIVERY "T"
    bool onlyValidOrders = false;  // NO_RECALL_INVALIDATE_DOCUMENT "T" (program setting)
    QString taxRate = "0";         // TAX_RATE
    QString exportFolder;          // POSTING_EXPORT_FOLDERNAME (the program folder)
    bool exportOnPosting = false;  // POSTING_EXPORT_CURRTOTOL_DELIVERY "T"
    static DeliveryOptions FromProgram();
};

// The header filter of a folder for the store: the sub-document first while
// returns are numbered on their own, then the folder's text and the clause
// of a user with a link type.
QString DeliveryFolderFilter(documents::Folder folder, const QString &store, const QString &subDocument,
                             bool newReturnRefNo, const PickListUser &user);

// The posted sales orders a delivery may be raised from: neither settled nor
// cancelled, of the store, with the user clause; with onlyValid only those
// valid after yesterday (a date bound as a value).
PickCondition DeliveryOrderPickFilter(const QString &store, bool onlyValid, const QDate &today,
                                      const PickListUser &user);

// The line grid takes typing: a folder chosen, "Hold" or "Locked", a
// customer on the header, and the header held (or locked while stock posts).
bool DeliveryLineGridEditable(const QString &folderCaption, const QString &customer, const QString &status,
                              const QString &stockPost);

// The values of a printed line.
struct PrintedLineInput {
    double qty = 0, total = 0, discount = 0, costTotal = 0, gstPercent = 0, defaultPrice = 0;
    double balance = 0, transitOut = 0;
    QString inclGst;   // the header's S_INCL_GST
    QString gstNo;     // the header's S_GST_NO
};
struct PrintedLineValues {
    double netUnitPrice = 0, itemDisc = 0, percentage = 0, priceExclGst = 0, profit = 0, rspTotal = 0,
           balanceWh = 0;
};
PrintedLineValues DeliveryPrintedLine(const PrintedLineInput &in);

// A line cell's colours: the column's background (invalid where the grid's
// own shows) and the row's font (blue for a serial-tracked item, maroon for
// a committed line, maroon winning).
struct DeliveryCellColours {
    QColor background, font;
};
DeliveryCellColours DeliveryLineColours(const QString &field, bool serialItem, bool committed);

} // namespace sales

class TfrmDelivery : public TfrmSalesDocument {
public:
    explicit TfrmDelivery(QWidget *parent = nullptr);
    ~TfrmDelivery() override;

    const sales::DeliveryOptions &options() const { return m_options; }
    // The list's sub-document: empty (delivery) or "DR" (return).
    QString SubDocument() const { return m_subDocument; }
    // The chosen store's M_DEFAULT is "F".
    bool StoreBlocked() const { return m_storeBlocked; }

    // ---- controls ----
    // The header title (the header group's): the sub-document button's caption in capitals.
    QString HeaderTitle() const;
    QPushButton *BitBtnDoc1 = nullptr, *BitBtnDoc2 = nullptr;
    TDBEdit *DBEdit5 = nullptr;                       // S_REFNO_CALL
    TLookupComboDg *SalesOrderPick = nullptr;         // the posted sales orders
    QPushButton *bbtnSalesOrder = nullptr;
    TDBEdit *InvoiceNo = nullptr;                     // S_INVOICENO
    TLookupComboDg *AcctCode = nullptr;               // S_ACCTCODE, over the account master
    QLabel *AcctCodeLabel = nullptr, *InvoiceLabel = nullptr;
    QWidget *CurrencyRow = nullptr;
    TDBEdit *TaxRate = nullptr;                       // S_TAXRATE
    QPushButton *BitBtn1 = nullptr;                   // "Set Default"
    QCheckBox *WarehouseCosting = nullptr, *ReturnNewRefNo = nullptr;
    QPushButton *BitBtn_Clear_All = nullptr;
    QLineEdit *StoreName = nullptr;                   // the listed store's name as STORE_VIEW asks
    QTableView *FixedColumn = nullptr;                // the line grid's first column kept in view (SHOW_SEQ_NO)
    QAction *FOCItem1Key = nullptr;                   // F12 of the hidden "F.O.C. Item" entry
    // the tax and currency tools
    QPushButton *cxButton4 = nullptr, *SpeedButton1 = nullptr;   // "=" beside "Incl VAT/GST", beside the currency
    TLookupComboDg *wwDBLookupCombo8 = nullptr;                  // S_CURRENCY
    QComboBox *wwDBLookupComboTaxI = nullptr;                    // the line's input tax code
    QAction *GSTTotal1 = nullptr, *VATGSTAdjust1 = nullptr, *VATGSTSRtoRS1 = nullptr, *VATGSTSRtoRS2 = nullptr,
            *UnitPricetoExclTAX1 = nullptr;
    QAction *ClearAll1 = nullptr, *StockRangeEntry1 = nullptr, *Lazada1 = nullptr, *SerialNumberEntry99 = nullptr;
    // the packing state and the reservations
    QPushButton *ReadyToPackButton = nullptr, *cxButton3 = nullptr;   // "Ready to Pack" (drop-down), "Send Commit"
    QAction *ReadyToPack1 = nullptr, *InternalBillingInfo1 = nullptr, *BatchSendCommit1 = nullptr;
    QAction *BatchUpdateHold1 = nullptr, *RegenerateInvoiceNo1 = nullptr;

    // ---- handlers ----
    void lvStockMainOLSelectItem(int index) override;
    void ApplyLineGridEditability() override;
    void SetCustomerLock(bool moveFocus) override;
    void BitBtnDoc1Click();
    void BitBtnDoc2Click();
    void SetLineGridEditable() override { ApplyLineGridEditability(); }
    void SubDocumentChanged() {}
    void EnableWindow(bool enabled) { EnablePanels(enabled); }
    bool IsSaved() { return CheckSaved(); }
    void LockHeaderFields(bool moveFocus) { SetCustomerLock(moveFocus); }
    void CustomerCloseUp();
    // Leaving the customer box: the terms, the tax number and the sales person only.
    void CustomerExit();
    // Esc cancels the line being entered; a serial-tracked line's code takes no key but Enter.
    bool ItemBoxKeyPress(QKeyEvent &key) override;
    // The item list closed: a choice fills the line; none cancels the line being entered.
    void LookupComboDg1CloseUp(const documents::PickedItem *picked) override;
    void DBEdit5Exit();
    void CopySalesOrderHeader();
    void SalesOrderPickCloseUp(bool chosen);
    void bbtnSalesOrderClick();
    void RetrieveDocument1Click();
    void RetrieveDetails1Click();
    void BitBtn1Click();
    void Lazada1Click();
    void SerialNumberEntry99Click();
    void StockRangeEntry1Click();
    void BitBtn_Clear_AllClick();
    void ReadyToPack1Click();
    void InternalBillingInfo1Click();
    void cxButton3Click();
    void BatchSendCommit1Click();
    void BatchUpdateHold1Click();
    void RegenerateInvoiceNo1Click();
    void cxButton4Click();
    void GSTTotal1Click();
    void UnitPricetoExclTAX1Click();
    void VATGSTSRtoRS1Click();
    void VATGSTAdjust1Click();
    void SpeedButton1Click();
    void wwDBLookupCombo8CloseUp(bool modified);
    void wwDBLookupComboTaxICloseUp(const QString &code);
    // After the store lookup: the blocked-store flag and the store's costing;
    // a changed store lists its In Box.
    void StoreChosen(bool changed);
    // Re-reads the sales orders the delivery may be raised from.
    // Unchanged, the list is kept unless forced.
    void RefreshSalesOrders(bool force = false);
    db::Query &salesOrders() const { return *m_orders; }

    // What the commands open; tests replace them.
    std::function<void()> salesOrderRetrieval;   // the registered "TdlgSalesOrder", modal
    std::function<void(const QString &id, int seqNo, const QString &plulinkid, int qty, const QString &type)>
        serialEntry;
    // "VAT/GST Total"'s change dialog (title, values; the new value) and the
    // VAT/GST adjust chooser (its answer, empty when cancelled)
    std::function<bool(const QString &title, const QString &values, QString &newValue)> changeDetails;
    std::function<QString()> gstAdjustChooser;

    // ---- the delivery's files and the stock range entry ----
    QAction *ExportToPDAPalmFormat1 = nullptr, *DetailsCurrTotal1 = nullptr;
    void cxButton1Click();                 // "Excel In"
    void ExportToPDAPalmFormat1Click();    // "Export Details To ..." (F8)
    void DetailsCurrTotal1Click();         // "Details+Curr.Total" (Ctrl+Alt+T)
    // The save dialog of the export by hand (the proposed name in, the
    // chosen path out, empty when cancelled); tests replace it.
    std::function<QString(const QString &proposedName)> exportFileChooser;
    // "Stock Range Entry"'s screen for the customer's price level, modal; tests replace it.
    std::function<void(const QString &priceLevel)> stockRangeEntry;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFileCommands();
    void buildDeliveryHeader();
    void buildDeliveryCommands();
    void buildFixedColumn();
    void buildTaxTools();
    void placeBesideInclGst(QPushButton *button);
    // The checks of the commands that need a saved header; false after the refusal.
    bool savedHeaderChecks();
    // The checks of the commands that need the Hold folder; false after the refusal (or silently outside Hold).
    bool holdFolderChecks();
    QString currentLineItem() const;
    void placeFixedColumn();
    void selectSubDocument(const QString &subDocument, const QString &title);
    bool locateSalesOrder(const QString &refNo, QString *id = nullptr);
    QString currentCustomer() const;
    sales::DeliveryOptions m_options;
    QString m_subDocument;
    bool m_storeBlocked = false;
    bool m_orderChosen = false;
    std::unique_ptr<db::Query> m_orders;
    std::unique_ptr<db::Table> m_balances;
    std::unique_ptr<db::Query> m_accounts;     // tblAcctCode: the account master's codes
    std::unique_ptr<db::Query> m_currencies;   // tblCurrency: the currencies of the currency box   // the listed store's balances, for the line's Balance
    QVariantList m_ordersKey;
    SalesDocTools *m_tools = nullptr;
};
