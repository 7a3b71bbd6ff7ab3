#pragma once
// The purchase order window: the document window base with the order's
// header fields (supplier, terms, dates, invoice, currency and totals), its
// line columns, and the commands that release an order's commitment
// (Cancel Document, Settlement). The window owns its data module.
#include "dm_Purchase.h"

#include "documents/frm_StkMain.h"

#include <QColor>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFormLayout;
class QPushButton;
class QToolButton;
class TLookupComboDg;
namespace db {
class Query;
class Table;
}
namespace documents {
struct PickedItem;
}

namespace purchasing {

class PurchaseHeaderBoxes;
class PurchaseLineTools;

// The installation's switches of the window's columns and controls
// (Setup.ini [GENERAL] and the program's settings), read when it opens.
struct PurchaseWindowSettings {
    bool attributeSize = false;   // ATTRIBUTE_SIZE
    bool sellingPrice = false;    // SHOW_SELLING_PRICE_PURCHASE
    bool lastCost = false;        // SHOW_LPCOST_LPDATE_PURCHASE
    bool balances = false;        // SHOW_BALANCE_COMMIT_IN_OUT_PURCHASE
    bool barcode = false;         // SHOW_BARCODE_ALL
    bool alu = false;             // SHOW_ALU_ALL
    bool otherDesc = false;       // SHOW_OTHERDESC_ALL
    bool otherCost = false;       // SHOW_OTHER_COST_RECEIVE
    bool itemRemark = false;      // SHOW_ITEM_REMARK_PURCHASE
    bool profit = false;          // SHOW_PROFITABLE_AMOUNT_PURCHASE
    bool itemDiscount = false;    // SHOW_ITEM_DISCOUNT_DEPRECIATE
    bool stockBalance = false;    // SHOW_STKBAL_PURCHASE
    bool invoice = false;         // SHOW_INVOICE_PURCHASE
    bool gst = false;             // SHOW_GST_ALL
    bool currency = false;        // SHOW_CURRENCY_DELIVERY
    bool viewByGroup = false;     // VIEW_DOCUMENT_BY_USERGROUP: the user's group sees its orders
    QString taxCode = "VAT/GST", taxRate = "VAT/GST%", taxAmount = "VAT/GST$", taxCost = "VAT/GST+COST";
    static PurchaseWindowSettings FromProgram();
};

// A column of the line grid: its position key (one of the 27 the window
// records when a column moves; empty for the others), the field (a name
// the line table lacks is a looked-up or calculated column), its title,
// its width in characters and whether the installation shows it.
struct PurchaseLineColumn {
    QString key;
    QString field;
    QString caption;
    int width = 8;
    bool shown = true;
};
std::vector<PurchaseLineColumn> PurchaseLineColumns(const PurchaseWindowSettings &settings);
// The background of a line-grid cell of the field that is not highlighted;
// an invalid colour keeps the grid's own.
QColor PurchaseCellBackground(const QString &field);
// The setting the window records after a column moved: each position key
// with its column's place, left to right from 0.
std::vector<std::pair<QString, int>> PositionKeys(const std::vector<PurchaseLineColumn> &columns,
                                                  const std::function<int(int logical)> &visualIndex);

// Holds the window's data module: made before the window base, which works
// on it, and freed after it.
class PurchaseModuleHolder {
protected:
    PurchaseModuleHolder();
    std::unique_ptr<TdmPurchase> m_module;
};
} // namespace purchasing

class TfrmPurchase : private purchasing::PurchaseModuleHolder, public TfrmStkMain {
public:
    explicit TfrmPurchase(QWidget *parent = nullptr);

    TdmPurchase &dmPurchase() const { return *m_module; }

    QComboBox *cbPrefix = nullptr;   // the purchase-invoice prefixes
    purchasing::PurchaseHeaderBoxes *headerBoxes = nullptr;
    purchasing::PurchaseLineTools *lineTools = nullptr;
    QToolButton *SpeedButton1 = nullptr;   // "=": the lines to the header's currency
    QAction *DirectPrintToPDF1 = nullptr;
    const purchasing::PurchaseWindowSettings &windowSettings() const { return m_settings; }
    const std::vector<purchasing::PurchaseLineColumn> &lineColumns() const { return m_columns; }

    // Opens the order of the status's folder ("H" Hold, "P" Updated, "T"
    // Erased; another status keeps the folder): false after "Purchase Order
    // Not Found." when the folder does not list it.
    bool GoToDocument(const QString &status, const QString &id);
    void lvStockMainOLSelectItem(int index) override;
    // The base's rule, and lines change only on an order with its supplier.
    void ApplyLineGridEditability() override;
    void ClearAllRecord1Click() override;
    void Paste1Click() override;
    // Printing through the kind's print dialog (posted or locked orders,
    // unless the group may print held ones); the direct PDF copy.
    void bbtnPrintClick();
    void DirectPrintToPDF1Click();
    // A line column moved: the position keys are written to Setup.ini.
    void wwDBGrid2ColumnMoved();
    // Whether the user's group holds an access code; tests replace it.
    std::function<bool(const QString &code)> hasAccess;
    QAction *CancelDocument2 = nullptr, *PurchaseSettlement1 = nullptr;

    void bbtnPost1Click() override;
    // After a posting (or lock) went through: with PURCHASE_PROMT_PRINT_POSTED
    // the clerk is asked whether to print the order, and on Yes it prints.
    void OfferPrintAfterPosting(const QString &id, const QString &refNo);
    void CancelDocument2Click();
    void PurchaseSettlement1Click();
    // Re-reads the prefix list.
    void LoadPrefixes();
    // "+": the prefix settings, then the list again.
    QToolButton *BtnAddSettings = nullptr;
    void BtnAddSettingsClick();
    // "=": the chosen prefix gives a held order its invoice number, and the
    // lines take the number and the order's dates.
    QToolButton *BtnApplySettings = nullptr;
    void BtnApplySettingsClick();

    // Look-ups of the header and the current line: the supplier (its
    // terms, currency and tax number follow), the currency (its rates), the
    // line's input tax.
    TLookupComboDg *wwDBLookupCombo16 = nullptr, *wwDBLookupComboDlgCurr = nullptr,
                   *wwDBLookupComboTaxI = nullptr;
    void wwDBLookupCombo16CloseUp(bool modified);
    void wwDBLookupComboDlgCurrCloseUp(bool modified);
    void wwDBLookupComboTaxICloseUp(bool modified);

    // "&Grid Size": the header gives its room to the lines and takes it back.
    QPushButton *cxButtonGridSize = nullptr;

    // The line grid's item box: a typed code goes through the order's
    // rules for typed codes; an item picked from its list fills the line
    // being entered (an attribute-size master opens its matrix).
    void PrepareItemBox(TLookupComboDg &box);
    void LookupComboDg1CloseUp(const documents::PickedItem *picked);
    db::Query &qryStockR() const { return *m_qryStockR; }

private:
    void buildHeader();
    void buildLineGrid();
    void print(bool directPdfOnly);
    void buildLookups();
    void buildRemarks(QFormLayout *order);
    void buildDocumentList();
    void showPrefix();
    purchasing::PurchaseWindowSettings m_settings;
    std::unique_ptr<db::Query> m_qryStockR;
    db::Table *m_suppliers = nullptr, *m_currencies = nullptr, *m_taxes = nullptr;
    std::vector<purchasing::PurchaseLineColumn> m_columns;
    bool m_headerJustMade = false;   // the header in edit was made by the last Insert
};

// Registers the window with the main window's commands.
void RegisterPurchaseWindows();
