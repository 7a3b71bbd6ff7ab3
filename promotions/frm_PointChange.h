#pragma once
// `TfrmPointChange` ("Customer Point Adjust"): points added to or taken
// from every customer of a code range at the default store, with a reason;
// the adjustments made are listed by date and customer and can be written to
// a spreadsheet file. A run is one transaction (see PointAdjustData.h).
#include "platform/db/Connection.h"
#include "platform/ui/MdiChildForm.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TDBNavigator;
class TLookupComboDg;
namespace db {
class Query;
class Table;
}

class TfrmPointChange : public ui::MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmPointChange(QWidget *parent = nullptr);
    ~TfrmPointChange() override;

    QString CustomerFilter;

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabResult = nullptr, *TabAdjust = nullptr, *TabReason = nullptr;
    // result page
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    TLookupComboDg *LookupComboDg1 = nullptr, *LookupComboDg2 = nullptr;
    QPushButton *bbtnSearch = nullptr, *bbtnFirst = nullptr, *bbtnPrior1 = nullptr, *bbtnNext = nullptr,
                *bbtnLast = nullptr, *bbtnExcelOut = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    QTableView *wwDBGrid2 = nullptr;   // hidden: the list as the spreadsheet file gets it
    // adjust page
    QDateEdit *DateTimePicker3 = nullptr;
    QLineEdit *edtUser = nullptr;
    TLookupComboDg *LookupCboDgStrCust = nullptr, *LookupCboDgEndCust = nullptr;
    QComboBox *dbclReason = nullptr;
    QComboBox *cbPoint = nullptr;
    QLineEdit *edtPoint = nullptr;
    QPlainTextEdit *Memo_ErrLog = nullptr;
    // reason page
    TDBNavigator *DBNavigator1 = nullptr;
    QTableView *dbgReason = nullptr;
    // buttons
    QPushButton *bbtnNew = nullptr, *bbtnSave = nullptr, *bbtnCancel = nullptr, *bbtnClose = nullptr,
                *bbtnReason = nullptr;

    db::Query &qryList() { return *m_list; }
    db::Query &tblCust() { return *m_customers; }
    db::Table &tblREASON() { return *m_reasons; }

    void bbtnSearchClick();
    void bbtnExcelOutClick();
    void bbtnNewClick();
    void bbtnSaveClick();
    void bbtnCancelClick();
    void bbtnReasonClick();
    void SetBrowseMode(bool browse);
    void LoadReasons();

    // Tests: called with each adjusted customer's code before its log step.
    std::function<void(const QString &)> beforeLogStep;

protected:
    void FormActivate() override;
    void FormClose(bool &canClose) override;

private:
    void log(const QString &line);
    void writeLog(const QString &action);
    db::Database m_app, m_stk;
    std::unique_ptr<db::Query> m_list, m_customers;
    std::unique_ptr<db::Table> m_reasons;
};
