#pragma once
// `TfrmBL` ("BL Export"): the receipts of the outside loyalty programme of a
// period listed with their payments and lines, written into the programme's
// sales and refund files; its "Setting" page (under PROMON) keeps the bonus
// campaigns.
#include "platform/db/Connection.h"
#include "platform/ui/MdiChildForm.h"
#include "promotions/BlExport.h"

#include <memory>

class QDateEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class TDBCheckBox;
class TDBDateEdit;
class TDBEdit;
class TDBNavigator;
class TLookupComboDg;
namespace db {
class Query;
class Table;
}

class TfrmBL : public ui::MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmBL(QWidget *parent = nullptr);
    ~TfrmBL() override;

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabEnquiry = nullptr, *TabSetting = nullptr;
    // enquiry
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    TLookupComboDg *wwDBLookupCombo1 = nullptr;   // store
    TLookupComboDg *wwDBLookupCombo2 = nullptr;   // counter
    QPushButton *BitBtn2 = nullptr;               // "Enquiry"
    QPushButton *cxButton1 = nullptr;             // "Export"
    QPushButton *BitBtn4 = nullptr;               // "Close"
    QProgressBar *ProgressBar1 = nullptr;
    QTableView *gridSales = nullptr, *gridPayment = nullptr, *gridLines = nullptr;
    // setting
    QTableView *dbgSetup = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    TLookupComboDg *LookupStore = nullptr;
    TDBCheckBox *chkActive = nullptr;
    TDBDateEdit *edtDateFrom = nullptr, *edtDateTo = nullptr;
    TLookupComboDg *LookupComboDg1 = nullptr;     // item code
    TDBEdit *edtXPoints = nullptr, *edtMinSpend = nullptr;

    db::Table &tblBLSetup() { return *m_setup; }
    const promotions::BlEnquiry &enquiry() const { return m_enquiry; }
    bool enquired() const { return m_enquired; }

    void BitBtn2Click();
    void cxButton1Click();
    void LookupComboDg1Exit();

protected:
    void FormShow() override;

private:
    void fillGrids();
    db::Database m_sys, m_app, m_stk;
    std::unique_ptr<db::Table> m_setup;
    std::unique_ptr<db::Query> m_stores, m_counters, m_items;
    QStandardItemModel *m_sales = nullptr, *m_payments = nullptr, *m_lines = nullptr;
    promotions::BlEnquiry m_enquiry;
    QHash<QString, promotions::BlItemRate> m_rates;
    bool m_enquired = false;
};
