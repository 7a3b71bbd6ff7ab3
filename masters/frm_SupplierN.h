#pragma once
// The supplier window: suppliers on the master-file pattern with addresses
// and contacts, payment terms (kept through the term dialog), currency,
// purchase-order discount, tax registration with default input and output
// tax codes, supplier group and, on a panel shown on request, the supplier's
// sales persons per store.
//
// It differs from the pattern in that no change stamp is written, the grid
// titles do not reorder, editing shows the Record tab, Cancel is logged, and
// the sales persons can be changed without CHGMAS.
#include "masters/dm_Supplier.h"
#include "platform/ui/ModalDialog.h"
#include "shell/frm_MasterFile.h"

#include <memory>

class QCheckBox;
class QPushButton;
class QTableView;
class TDBCheckBox;
class TDBMemo;
namespace ui {
class EnterToTab;
}

const MasterFileDef &SupplierDef();

class TfrmSupplierN : public TfrmMasterFile {
    Q_OBJECT
public:
    TfrmSupplierN();
    ~TfrmSupplierN() override;

    db::Table &tblSupplier() const { return tblMaster(); }
    TdmSupplier &data() { return *m_data; }
    db::Table &tblTerms() { return m_data->tblTerms(); }
    db::Table &wwTableSupplierSP() { return m_data->tblSupplierSP(); }

    TDBCodeCombo *cbTerms = nullptr;          // "Credit Term"
    QPushButton *btnTerms = nullptr;          // ">>"
    TDBCodeCombo *cbCurrency = nullptr;       // "Currency Code"
    TDBCodeCombo *cbTaxInput = nullptr;       // "Input"
    TDBCodeCombo *cbTaxOutput = nullptr;      // "Output"
    TDBCodeCombo *cbSupplierGroup = nullptr;  // "Supp.Grp"
    QPushButton *btnSupplierGroup = nullptr;  // "+"
    TDBCheckBox *cbInactive = nullptr;        // "IN - ACTIVE"
    QCheckBox *cbSalesPerson = nullptr;       // "Sales Person"
    QWidget *pnlSalesPerson = nullptr;
    QTableView *dbgSalesPerson = nullptr;
    TDBNavigator *navSalesPerson = nullptr;
    TDBMemo *memComment = nullptr;            // "Commet : "
    ui::EnterToTab *enterToTab = nullptr;

    // ---- handlers ----
    void btnTermsClick();
    void btnSupplierGroupClick();
    void cbSalesPersonClick();
    // Reads the lists of the choosers again.
    void FillPickers();

protected:
    void NewRecord() override;
    void BeforePost() override;
    void AfterPost() override;
    TdlgMasterDoc *CreateListing() override;
    void FormClose(bool &canClose) override;

private:
    void buildRecordTab();
    void buildSalesPersonPanel();

    std::unique_ptr<TdmSupplier> m_data;
};

extern TfrmSupplierN *frmSupplierN;

// "Supplier Term Maintenance": the supplier window's terms in a grid.
class TdlgTermsMain : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgTermsMain(TfrmSupplierN &window, QWidget *parent = nullptr);
    ~TdlgTermsMain() override;

    QTableView *dbgTerms = nullptr;
    TDBNavigator *navTerms = nullptr;
    QPushButton *btnNew = nullptr;       // the grid's new-record row
    QPushButton *btnClose = nullptr;

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    void Log(const QString &kind, const QString &action, const QString &text = QString());
    TfrmSupplierN &m_window;
    db::Table &m_terms;
};

// "Supplier Listing": code, names, telephone and fax, contact, e-mail and
// term, address.
class TdlgSupplierDoc : public TdlgMasterDoc {
    Q_OBJECT
public:
    explicit TdlgSupplierDoc(db::Dataset *dataset, QWidget *parent = nullptr);
    static report::Template SupplierLayout();

protected:
    report::Template Layout() const override { return SupplierLayout(); }
};
