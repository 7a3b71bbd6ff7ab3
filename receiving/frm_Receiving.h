#pragma once
// The Stock Receive window: the document window base with the receiving
// note's header (purchase order, supplier, terms, invoice, currency,
// totals and input-tax sums), its line columns and colours, and the
// commands of the note: the purchase-order list and pick, the purchase
// button, Back and Erase, printing, the approval folder and the grid size.
// Commands that later parts of the program add (posting, retrieval,
// costing, transit, imports) are reached through a registry; while nothing
// is registered for one, it says that it is not available.
#include "shell/FeatureRegistry.h"
#include "dm_Receiving.h"

#include "documents/frm_StkMain.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDBEdit;
class TDBCheckBox;
class TDBMemo;
class TLookupComboDg;
class TfrmReceiving;

namespace receiving {
using ::NotAvailableText;   // "Not available yet"

// A command of the window provided by another part of the program.
using WindowCommand = std::function<void(TfrmReceiving &)>;
// Names: "Update", "RetrievePurchase", "ExcelIn", "ContainerIn",
// "SendTransit", "ReverseTransit", "ImportDetails", "OtherCost".
void RegisterWindowCommand(const QString &name, WindowCommand command);
void UnregisterWindowCommand(const QString &name);

// Holds the window's data module: made before the window base, which works
// on it, and freed after it.
class ReceivingModuleHolder {
protected:
    ReceivingModuleHolder();
    std::unique_ptr<TdmReceiving> m_module;
};
} // namespace receiving

class TfrmReceiving : private receiving::ReceivingModuleHolder, public TfrmStkMain {

public:
    explicit TfrmReceiving(QWidget *parent = nullptr);
    ~TfrmReceiving() override;

    TdmReceiving &dmReceiving() const { return *m_module; }

    // ---- controls ----
    QLabel *DBText1 = nullptr;          // "( TRANSIT )" on the banner
    TDBEdit *DBEdit3 = nullptr;         // Ref.No.
    TDBEdit *DBEdit5 = nullptr;         // the purchase order's number
    TDBEdit *DBEdit2 = nullptr;         // the store's receiving prefix, beside Ref.No.
    TDBEdit *DBEdit16 = nullptr;        // the note's status letter
    TDBEdit *wwDBEdit5 = nullptr;       // the store's purchase-order prefix
    TDBEdit *wwDBEdit17 = nullptr;      // when the note was sent in transit
    QLineEdit *StoreKeyName = nullptr, *StoreFromName = nullptr;   // names beside "Process At" and "Store"
    TDBCheckBox *cbWarehouseCosting = nullptr;   // "WAREHOUSE COSTING" of the store, shown only
    TDBMemo *DBMemoSpecial = nullptr;   // "Special Instruction"
    QToolButton *cxButton1 = nullptr;   // ">>": the purchase-order list
    TLookupComboDg *wwDBLookupCombo8 = nullptr;    // supplier
    QLabel *SupplierName = nullptr;
    TLookupComboDg *wwDBLookupCombo10 = nullptr;   // "Order By"
    QLineEdit *DBEdit1 = nullptr;                  // the working store's name
    QWidget *PanelGST = nullptr;
    QPushButton *bbtnPurchase = nullptr, *BtnExcelIn = nullptr, *BtnPURCHASE = nullptr, *btnTRANSIT = nullptr,
                *btnGridSize = nullptr, *btnSpecialInst = nullptr;
    QToolButton *SpeedButtonApproval = nullptr;
    QCheckBox *cbPurchase = nullptr;    // "ViewPO"
    TDBMemo *DBMemoPurchase = nullptr;
    QLabel *CEdit1 = nullptr;           // number of lines
    QAction *DirectPrintToPDF1 = nullptr;

    // ---- handlers ----
    void FormShow() override;
    void lvStockMainOLSelectItem(int index) override;
    // The line grid's rule for the current note.
    void ApplyLineGridEditability() override;
    void LockHeaderFields(bool focus);
    void bbtnPost1Click() override;
    void bbtnHold1Click() override;
    void bbtnTrash1Click() override;
    void bbtnPurchaseClick();
    // The purchase orders offered; a chosen one is taken into the header.
    void cxButton1Click();
    void PickPurchaseOrder(const QString &orderRefNo);
    void GridSizeClick();
    void cbPurchaseClick();
    void ApprovalFolderClick();
    void bbtnPrintClick(bool directPdf = false);
    // A supplier chosen from the list: its tax number, terms and currency
    // (with the currency's rates while the header is edited).
    void wwDBLookupCombo8CloseUp(bool modified);
    // The stock history of the current line's item.
    void StockInformation1Click();
    // The working store's name as STORE_VIEW asks.
    void showStoreName();
    // M_CALCULATION of the tax code TAX1; 0 when there is none.
    int ReadTaxCalculation() const;
    // Runs a registered command, or says it is not available.
    void RunCommand(const QString &name);
    bool IsSaved();
    void RefreshHeaderView();

private:
    void buildHeader();
    void buildLines();
    void buildDocumentList();
    void buildButtons();
    QString shownStatus() const;
    int m_gridStep = 0;   // the height "&Grid Size" moves the header by
};

// Registers the window with the main window's commands.
void RegisterReceivingWindows();
