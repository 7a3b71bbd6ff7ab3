#pragma once
// The attendance report: the employees' attendance rows of a date range, a
// store and an employee (chosen, or found by card), grouped by name and
// store, with the day's worked time, the time over or short of the minimum
// hours and the overtime; corrections of the times, the leave reason and the
// remark with the right to change masters; an export to a workbook.
#include "masters/dm_EmployeeReport.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/MdiChildForm.h"
#include "platform/ui/TreeGrid.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QTreeView;

class TfrmEmployeeReport : public ui::MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmEmployeeReport(QWidget *parent = nullptr);
    ~TfrmEmployeeReport() override;

    TdmEmployeeReport &data() { return *m_data; }

    // ---- controls ----
    QDateEdit *dtpFrom = nullptr;          // "Date From : "
    QDateEdit *dtpTo = nullptr;            // "To : "
    QCheckBox *cbStore = nullptr;          // "Store : "
    QComboBox *cbStoreCode = nullptr;
    QRadioButton *rbEmployee = nullptr;    // "Employee : "
    QComboBox *cbEmployee = nullptr;
    QRadioButton *rbCardId = nullptr;      // "Card Id : "
    QLineEdit *edtCardId = nullptr;
    QCheckBox *cbAll = nullptr;            // "All"
    QPushButton *btnSearch = nullptr;
    QPushButton *btnExcel = nullptr;
    QPushButton *btnClose = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTreeView *Employee = nullptr;         // the grid
    ui::TreeGridModel *tvEmployee = nullptr;
    QTimeEdit *edtMinHour = nullptr;       // "Min Hour (hh:mm) : "
    QTimeEdit *edtOtAfterHour = nullptr;   // "OT After Hour (hh:mm) : "

    // ---- handlers ----
    void btnSearchClick();
    void btnExcelClick();
    void btnCloseClick();
    // The thresholds changed: the shown rows are worked out again.
    void ThresholdsChanged();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(bool &canClose) override;

private:
    void BuildTree();
    void UpdateFooters();
    void WriteLog(const QString &action);

    std::unique_ptr<TdmEmployeeReport> m_data;
    struct Footer {
        int node;
        std::vector<int> rows;
    };
    std::vector<Footer> m_footers;
};
