#pragma once
// The quotation and sales-order windows: one frame on the document window
// base, their differences as data. The window owns its data module, answers
// the module's calls (SalesForm) and runs the posting, cancel and
// settlement through the shared engine and the sales postings.
#include "SalesPosting.h"
#include "dm_Sales.h"

#include "documents/frm_StkMain.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDBEdit;
class TLookupComboDg;
namespace db {
class Query;
class Table;
}
namespace documents {
struct PickedItem;
}

namespace sales {

// The installation's switches of a sales window, read when it opens.
struct SalesWindowSettings {
    bool showUnitCost = false;   // SHOW_UNIT_COST_QUOTATION / _SALES_ORDER
    bool showProfit = false;     // PROFIT_QUOTATION / PROFIT_SALES_ORDER
    bool viewByGroup = false;    // VIEW_DOCUMENT_BY_USERGROUP "T"
    bool showGst = false;        // SHOW_GST_ALL "T"
    bool itemDiscount = false;   // SHOW_ITEM_DISCOUNT_DEPRECIATE
    bool attributeSize = false, barcode = false, otherCost = false;
    bool alu = false, otherDesc = false;   // SHOW_ALU_ALL, SHOW_OTHERDESC_ALL "T"
    QString pdfFolder;           // Register.ini [PRINTER] DIRECT_PRINTER_PDF
    QString taxCode = "VAT/GST", taxRate = "VAT/GST%", taxAmount = "VAT/GST$", taxPrice = "VAT/GST+PRICE";
    // the delivery order's own columns
    bool seqNo = false;          // SHOW_SEQ_NO "T"
    bool itemRemark = false;     // SHOW_ITEM_REMARK_DELIVERY "T"
    bool netUnitPrice = false;   // SHOW_NET_UNIT_PRICE_DELIVERY "T"
    bool stockBalance = false;   // SHOW_STKBAL_DELIVERY "T"
    bool invoice = false;        // SHOW_INVOICE_DELIVERY not "F"
    bool currency = false;       // SHOW_CURRENCY_DELIVERY "T"
    static SalesWindowSettings FromProgram(const QString &letter);
};

// What sets the two windows apart.
struct SalesWindowKind {
    QString letter;
    QString objectName;   // "frmQuotation"
    QString banner;       // "QUOTATION"
    QString termsCaption; // "CreditTerms" / "C/Terms"
    bool quotationLink;   // the order's "Quotation" field, its lookup and its button
    bool shipDate;
    bool deposit;
    bool validDate = true;                 // S_VALIDDATE on the header
    QString depositField = "S_DEPOSIT";    // the delivery shows its sales order's deposit
    QString depositCaption = "Less Deposit";
    QString printRight = {};               // the right to print a document of any status (empty: the common one)
};
const SalesWindowKind &WindowKindOf(const QString &letter);

// The header filter of a folder (0 In Box .. 4 Locked) of the letter's
// window for the store, with the clause of a user with a link type: his own
// documents by sales person, or by his group with VIEW_DOCUMENT_BY_USERGROUP.
QString SalesFolderFilter(const QString &letter, documents::Folder folder, const QString &store,
                          const PickListUser &user);
// The user clause alone (" and S_SalesPerson = 'U1'"); empty for a user without a link type.
QString SalesUserClause(const PickListUser &user);

// The line grid's columns of the letter's window, in order, with whether
// the settings show each (field, caption, width in characters).
struct SalesLineColumn {
    QString field, caption;
    int width;
    bool shown;
};
std::vector<SalesLineColumn> SalesLineColumns(const QString &letter, const SalesWindowSettings &settings);

// The reference number as it is kept when the field is left: trimmed and
// filled with "0" in front up to ten characters.
QString ZeroFilledRefNo(const QString &typed);

// The sales order's customer controls: which are enabled and which takes
// the focus, from whether it has lines, NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER and
// the quotation field.
struct CustomerLock {
    bool customer = false;         // the customer lookup
    bool quotation = false;        // the "Quotation" field, its lookup and "Retrieve Document"
    enum Focus { None, Customer, SalesPerson } focus = None;
};
CustomerLock OrderCustomerLock(bool hasLines, bool notAllowChange, const QString &quotationText);
CustomerLock QuotationCustomerLock(bool hasLines, bool notAllowChange);

// Holds the window's data module: made before the window base, which works on it.
class SalesModuleHolder {
protected:
    explicit SalesModuleHolder(const QString &letter) : m_module(OpenSalesModule(letter)) {}
    std::unique_ptr<TdmSalesDocument> m_module;
};

} // namespace sales

class TfrmSalesDocument : private sales::SalesModuleHolder, public TfrmStkMain, public sales::SalesForm {
public:
    TfrmSalesDocument(const QString &letter, QWidget *parent = nullptr);
    ~TfrmSalesDocument() override;

    sales::TdmSalesDocument &module() const { return *m_module; }
    const sales::SalesWindowKind &windowKind() const { return m_kind; }
    const sales::SalesWindowSettings &windowSettings() const { return m_settings; }

    // ---- controls ----
    TDBEdit *DBEdit2 = nullptr;                   // S_REFNO
    TLookupComboDg *wwDBLookupCombo13 = nullptr;  // the customer
    TDBEdit *SalesPerson = nullptr;               // S_SALESPERSON
    QWidget *TaxPanel = nullptr;
    QAction *CancelDocument2 = nullptr, *DirectPrintToPDF1 = nullptr;
    // the sales order's
    TDBEdit *DBEdit17 = nullptr;                  // S_REFNO_CALL
    TLookupComboDg *wwDBLookupComboDlg2 = nullptr;   // the quotation pick list
    QPushButton *bbtnQuotation = nullptr;
    QAction *PurchaseSettlement1 = nullptr, *RetrieveDocument1 = nullptr, *RetrieveDetails1 = nullptr,
            *ImportDetailsFrom1 = nullptr;

    // ---- handlers ----
    void lvStockMainOLSelectItem(int index) override;
    void ApplyLineGridEditability() override;
    void bbtnPost1Click() override;
    void bbtnHold1Click() override;
    void bbtnTrash1Click() override;
    void CancelDocument2Click();
    void bbtnPrintClick();
    void DirectPrintToPDF1Click();
    void DBEdit2Exit();
    bool CheckSaved();
    void EnablePanels(bool enabled);
    // the order's
    void PurchaseSettlement1Click();
    void wwDBLookupComboDlg2CloseUp(bool chosen);
    void DBEdit17Exit();
    void LoadQuotationHeader();
    void bbtnQuotationClick();
    void RetrieveDocument1Click();
    void RetrieveDetails1Click();
    void RetrieveFromPDAPalm1Click();
    // ---- line entry ----
    // An item code typed or picked for the line being entered: the line the
    // module's rules fill, shown in the grid. False when refused.
    bool EnterItem(const QString &code, std::optional<std::pair<int, int>> picked = std::nullopt);
    // A new item code typed or picked into a saved line. False when refused
    // (the line keeps its item).
    bool ChangeLineItem(int seqNo, const QString &code, std::optional<std::pair<int, int>> picked = std::nullopt);
    // A figure typed into a saved line (S_QTY, S_PRICE, S_DISCOUNT, S_TOTAL).
    bool ChangeLineFigure(int seqNo, const QString &field, const QString &typed);
    void PrepareItemBox(TLookupComboDg &box);
    // A key pressed in the line's item code box; true when the window
    // refuses it (the box does not see it).
    virtual bool ItemBoxKeyPress(QKeyEvent &) { return false; }
    // The customer's price level and discount beside the document's figures
    // (the module's customer table kept on the header's customer).
    void ShowCustomerPriceLevel();
    virtual void LookupComboDg1CloseUp(const documents::PickedItem *picked);
    // Whether the user's group holds an access code; tests replace it.
    std::function<bool(const QString &code)> hasAccess;

    // ---- SalesForm ----
    std::optional<documents::Folder> SelectedFolder() const override;
    void SetHeaderEnabled(bool enabled) override;
    void ShowState(const QString &state) override;
    void ShowItemCount(int lines) override;
    void SetReferenceEditable(bool editable) override;
    void SetCustomerLock(bool moveFocus) override;
    void SetLineGridEditable() override { ApplyLineGridEditability(); }
    void OpenMatrix(const QString &parentCode) override;
    // The colour-size entry for a parent typed into the code cell; tests
    // replace it. It runs once the typed entry has ended, since the matrix
    // writes its lines in a transaction of its own.
    std::function<bool(const QString &id, const QString &parentCode)> matrixEntry;

    sales::PickListUser pickListUser() const;
    db::Query &pickList() const { return *m_pickList; }
    // Re-reads the quotations an order may be raised from.
    void RefreshPickList(bool afterPosting = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    // The module's header rules on the header the window edits: the edit
    // guard, the figures and the customer typed, what follows their save.
    void wireHeaderRules();
    void buildLineGrid();
    void buildOrderLink();
    void print(bool directPdfOnly);
    // Shows the saved line with the header's new totals, the cell of the field current.
    void showLine(int seqNo, const QString &field);
    bool locateQuotation(const QString &refNoCall, QString *id = nullptr);
    const sales::SalesWindowKind &m_kind;
    sales::SalesWindowSettings m_settings;
    QLabel *m_state = nullptr, *m_itemCount = nullptr;
    QLineEdit *m_priceLevel = nullptr, *m_customerDiscount = nullptr;
    std::unique_ptr<db::Query> m_pickList;
    db::Table *m_customers = nullptr;
    bool m_quotationChosen = false;   // the quotation list's last drop-down chose a row
};

class TfrmQuotation : public TfrmSalesDocument {
public:
    explicit TfrmQuotation(QWidget *parent = nullptr) : TfrmSalesDocument("Q", parent) {}
};

class TfrmSalesOrder : public TfrmSalesDocument {
public:
    explicit TfrmSalesOrder(QWidget *parent = nullptr) : TfrmSalesDocument("S", parent) {}
};

// Registers both windows with the main window's commands.
void RegisterSalesWindows();
