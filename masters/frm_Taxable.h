#pragma once
// "Taxable Setup": the item-tax layout (Malaysia or Singapore) and the
// settings of each item tax; and "GST Setup", the goods-and-services tax
// codes, opened from it by "VAT/GST". Neither writes change stamps or
// activity-log lines.
#include "masters/dm_Tax.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QComboBox;
class QPushButton;
class QTableView;
class TDBEdit;
class TDBNavigator;

// Opened by the main window after its other windows are closed; one at a
// time, shown beside the main window (not modal). Users change the existing
// item taxes only; a new choice of tax system rebuilds them.
class TfrmTaxable : public ui::ModalDialog {
    Q_OBJECT
public:
    TfrmTaxable();
    ~TfrmTaxable() override;

    TdmTaxable &data() { return *m_data; }
    db::Table &tblTax() { return m_data->tblTax(); }

    QComboBox *ComboBoxTax = nullptr;     // "Malaysia" (system "2"), "Singapore" ("3")
    QTableView *dbgTax = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    QPushButton *btnGST = nullptr;        // "VAT/GST"
    QPushButton *btnClose = nullptr;

    // A new choice in the selector: asks, then rebuilds the item taxes.
    void ComboBoxTaxChange();
    void btnGSTClick();

protected:
    void FormClose(bool &canClose) override;

private:
    void ShowSystem();
    std::unique_ptr<TdmTaxable> m_data;
};

extern TfrmTaxable *frmTaxable;

// The tax-system-"1" codes over the shared application connection; the
// predefined codes are created when missing as it opens.
class TdlgTaxSystemSetup : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgTaxSystemSetup(QWidget *parent = nullptr);
    ~TdlgTaxSystemSetup() override;

    db::Table &tblTaxSystem() { return *m_table; }
    QTableView *dbgTaxSystem = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;     // without an insert button
    QPushButton *btnNew = nullptr;            // the grid's new-record row
    TDBEdit *edtChanged = nullptr;            // "Changed :" M_DATE_MODIFY
    QPushButton *btnClose = nullptr;

    void btnNewClick();

protected:
    void FormClose(bool &canClose) override;

private:
    void NewRecord();
    void BeforePost();
    void BeforeDelete();

    db::Database m_app;
    std::unique_ptr<db::Table> m_table;
};
