#pragma once
// The voucher window's tools: `TdlgVoucherAddRange` ("Add by Range", a run
// of vouchers with consecutive numbers in two steps), `TdlgVoucherRangeCopy`
// ("Range Copy (Voucher)", fields of the current voucher copied over a range
// of identifiers) and `TdlgVoucherUpdate` (uses counted from the tills'
// voucher payments of a date range).
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"
#include "promotions/VoucherData.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QWidget;
class TLookupComboDg;
namespace db {
class Dataset;
class MemoryDataset;
class Query;
}

class TdlgVoucherAddRange : public ui::ModalDialog {
    Q_OBJECT
public:
    // `refresh` re-reads the voucher window's table after an insert.
    TdlgVoucherAddRange(db::Database stk, std::function<void()> refresh, QWidget *parent = nullptr);

    const promotions::VoucherRangeSettings &settings() const { return m_settings; }
    const std::vector<promotions::VoucherRangeRow> &rows() const { return m_rows; }

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;      // "Step 1"
    QWidget *TabSheet2 = nullptr;      // "Step 2"
    QLineEdit *Edit1 = nullptr;        // prefix
    QLineEdit *Edit2 = nullptr;        // reference
    QLineEdit *Edit3 = nullptr;        // amount
    QLineEdit *Edit4 = nullptr;        // total count
    QComboBox *ComboBox1 = nullptr;    // check expiry
    QDateEdit *DateTimePicker1 = nullptr;
    QComboBox *ComboBox2 = nullptr;    // status
    QLineEdit *Edit5 = nullptr;        // quantity
    QLabel *Label3 = nullptr, *Label4 = nullptr;   // amount, total count captions
    QTreeWidget *ListView1 = nullptr;
    QLabel *lblTotal = nullptr, *lblPass = nullptr, *lblErr = nullptr;
    QWidget *Panel1 = nullptr;         // "Generating ..." / "Adding ..."
    QLabel *lblPanel = nullptr, *lblNo = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QPushButton *BitBtn1 = nullptr;    // "Next >>" / "<Done>"
    QPushButton *BitBtn3 = nullptr;    // "<< Back"
    QPushButton *bbtnCancel = nullptr;

    void BitBtn1Click();
    void BitBtn3Click();
    void Edit3Exit();

private:
    promotions::VoucherRangeInput input() const;
    void Step1();
    void Step2();
    void progress(int done, int total);
    db::Database m_stk;
    std::function<void()> m_refresh;
    promotions::VoucherRangeSettings m_settings;
    std::vector<promotions::VoucherRangeRow> m_rows;
    promotions::VoucherRangeInput m_input;   // as Step 1 checked it
};

class TdlgVoucherRangeCopy : public ui::ModalDialog {
    Q_OBJECT
public:
    // `current` is the voucher window's table on its current voucher.
    TdlgVoucherRangeCopy(db::Database stk, db::Dataset &current, std::function<void()> refresh,
                         QWidget *parent = nullptr);
    ~TdlgVoucherRangeCopy() override;

    TLookupComboDg *LookupComboDg1 = nullptr;   // "ID From : "
    TLookupComboDg *LookupComboDg2 = nullptr;   // "ID To : "
    QListWidget *CheckListBox1 = nullptr;       // "Select Field(s) :- "
    QPushButton *bbtnOK = nullptr;

    void bbtnOKClick();

private:
    db::Database m_stk;
    std::function<void()> m_refresh;
    promotions::VoucherCopyValues m_values;
    std::unique_ptr<db::Query> m_ids;
};

class TdlgVoucherUpdate : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgVoucherUpdate(db::Database stk, QWidget *parent = nullptr);
    ~TdlgVoucherUpdate() override;

    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    QWidget *Panel1 = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QPushButton *BitBtn1 = nullptr;   // "Filter"
    QPushButton *BitBtn2 = nullptr;   // "Update"
    QPushButton *BitBtn3 = nullptr;   // "Print" (hidden)
    QPushButton *BitBtn4 = nullptr;   // "Close"
    db::Query &tblVoucherUpd() { return *m_payments; }

    void BitBtn1Click();
    void BitBtn2Click();

private:
    void enableButtons(bool on);
    db::Database m_stk;
    std::unique_ptr<db::Query> m_payments;
};
