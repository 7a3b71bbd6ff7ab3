#pragma once
// The item window's commands that do their work beside the window: each
// checks its precondition and then runs its tool (store order levels, store
// activation, copy of an item, default supplier, currency conversion, scale
// link) or opens the window that does it.
//
// Windows built elsewhere in the item subsystem (package window, colour-size
// window, update of children, opening balance, purchase with purchase,
// package price) register themselves as item tools; a command whose tool
// nobody registered falls back to the main window's feature registry, which
// says that it is not available.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTableView;
class QWidget;
class TfrmStock;
namespace db {
class Query;
}

// ---- the registry of item tools -----------------------------------------------------------

using ItemTool = std::function<void(TfrmStock &)>;
// Registers the tool under the window's class name ("TfrmStock_CS").
void RegisterItemTool(const QString &className, ItemTool tool);
// Runs the registered tool, or asks the feature registry for the window of
// that name (which shows "not available" when there is none either).
void RunItemTool(const QString &className, TfrmStock &form);

// The window class names the commands open.
inline const QString PackageWindowName = QStringLiteral("TfrmStockPackage");
inline const QString PackageUtilityName = QStringLiteral("TdlgUpdPkgCost");
inline const QString AttributeSizeWindowName = QStringLiteral("TfrmStock_CS");
inline const QString UpdateChildrenWindowName = QStringLiteral("TfrmUpdateChildren");
inline const QString OpeningBalanceWindowName = QStringLiteral("TdlgOpeningBalance");
inline const QString PurchaseWithPurchaseName = QStringLiteral("TfrmStock_PWP");
inline const QString PackagePriceWindowName = QStringLiteral("TdlgPackagePrice");
inline const QString PriceImportName = QStringLiteral("TfrmStock.PriceImport");
inline const QString PricePresetName = QStringLiteral("TdlgPricePreset");
inline const QString PriceFromAvgCostName = QStringLiteral("TdlgPriceFromAvgCost");
inline const QString PriceProfitCalcName = QStringLiteral("TdlgPriceProfitCalc");
inline const QString CopyPriceRangeName = QStringLiteral("TdlgCopyPriceRange");
inline const QString StockTaxableName = QStringLiteral("TdlgStockTaxable");
inline const QString FastTrackingName = QStringLiteral("TdlgFastTracking");
inline const QString StockTurnEnqName = QStringLiteral("TdlgStockTurnEnq");
inline const QString AvgCostLogName = QStringLiteral("TdlgAvgCostLog");
inline const QString StockEnqName = QStringLiteral("TdlgStockEnq");
inline const QString ContainerInfoName = QStringLiteral("TdlgStkContainerDESC");
inline const QString PivotTableName = QStringLiteral("TdlgPivotTable_Stock");
inline const QString StockFilter2Name = QStringLiteral("TdlgStockFilter2");
inline const QString StockChangeDocName = QStringLiteral("TdlgStockChangeDoc");

// ---- the commands of one item window ------------------------------------------------------

class ItemCommands : public QObject {
    Q_OBJECT
public:
    // Connects the commands to the window's buttons and adds their shortcuts.
    explicit ItemCommands(TfrmStock &form);
    ~ItemCommands() override;

    // ---- handlers ----
    void ToolButton5Click();      // "Packaging"
    void btnAttrSizeClick();      // "Attr && Size"
    void btnUpdateASClick();      // "Update AS"
    void btnOpeningClick();       // "Opening"
    void btnPwPClick();           // "P with P"
    void cxButton1Click();        // "Package Calc"
    void cxButton3Click();        // "Scale Link >>"
    void btnDefaultClick();       // "Default >>"
    void btnForeignLocalClick();  // "Foreign -> Local"
    void btnLocalForeignClick();  // "Local -> Foreign"
    void btnCreateAllClick();     // "Create All"
    void btnClearAllClick();      // "Clear All"
    void btnMovementClick();      // "Movement"
    void btnReCheckClick();       // "Re-Check"
    void ActivateStock1Click();   // "Activate Stock", Ctrl+F11
    void StockTaxable1Click();    // "Stock Taxable", Ctrl+T
    // The item saved while "Copy Mode" is ticked: the copy dialog.
    void ItemSavedInCopyMode();

    db::Query &tblMoveOrder() { return *m_moveOrder; }
    QWidget *pnlMoveOrder = nullptr;
    QTableView *dbgMoveOrder = nullptr;

private:
    bool refused(const QString &message);
    bool savesFirst();   // saves a pending edit of the item; false when it stays pending
    void reopenMoveOrder();

    TfrmStock &m_form;
    std::unique_ptr<db::Query> m_moveOrder;
};

// The commands of the open item window, else nullptr.
extern ItemCommands *itemCommands;
