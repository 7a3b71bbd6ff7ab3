#pragma once
// The "Sales Update" window: the active stores with their last posted close
// date and lock state, the close-date range, the keyword, the run with its
// rerun passes and daily log file, the scheduled start, "Check Date",
// "Locking Reset", and the error review ("Preview"). Shown without being
// modal while every other window of the program is disabled.
#include "period/SalesUpdateRun.h"
#include "period/dm_StkUpdate.h"

#include "platform/ui/RunGuard.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TdlgStkUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TdlgStkUpdate(QWidget *parent = nullptr);
    ~TdlgStkUpdate() override;

    // Store list columns.
    enum Column { ColStore, ColDesc, ColLastUpdate, ColCheckDate, ColRegion, ColLocked };

    QTabWidget *PageControl = nullptr;
    QTreeWidget *lvStore = nullptr;
    QListWidget *lbRegion = nullptr;
    QDateEdit *dtpFrom = nullptr;   // "Sales From"
    QDateEdit *dtpThru = nullptr;   // "Sales Thru"
    QPushButton *BitBtn9 = nullptr;   // Tick All
    QPushButton *BitBtn10 = nullptr;  // Un-tick
    QPushButton *BitBtn11 = nullptr;  // Region ->
    QPushButton *BitBtn6 = nullptr;   // Preview
    QPushButton *btnSetup = nullptr;
    QPushButton *cxButton2 = nullptr; // Start / Stop
    QLineEdit *edtReceipt = nullptr, *edtRunning = nullptr, *edtUpdated = nullptr, *edtSkipped = nullptr;
    QListWidget *lbSkipped = nullptr;
    QLabel *lblTotalStore = nullptr;
    QLabel *lblPrompt = nullptr;
    QLineEdit *edtKeyword = nullptr;
    QPushButton *Button4 = nullptr;   // OK
    QPushButton *btnClose = nullptr;
    QPushButton *cxButton4 = nullptr; // Check Date
    QPushButton *cxButton5 = nullptr; // Locking Reset
    QLabel *lblStatus = nullptr;
    QLabel *lblLine = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QWidget *pnlSchedule = nullptr;
    QLabel *lblNextSchedule = nullptr;   // the next start; its tool tip holds the time of day
    QLabel *lblClock = nullptr;
    // Update Log page
    QDateEdit *dtpLog = nullptr;
    QPushButton *cxButton3 = nullptr;
    QCheckBox *chkErrorLog = nullptr;
    QTreeWidget *lvLog = nullptr;
    // Log page
    QPlainTextEdit *mmoLog = nullptr;
    // the hidden page
    QPushButton *BitBtn3 = nullptr;   // Search
    QCheckBox *chkInclUpdated = nullptr;
    QTimer *Timer1 = nullptr;

    bool ScheduleOn = false;
    QDate ScheduleDate;

    void ListStore();
    void Button4Click();
    void WriteUpdateLog(int kind, const QString &store, const QString &message, const QString &record);
    void cxButton2Click();
    void cxButton3Click();
    void cxButton4Click();
    void cxButton5Click();
    void BitBtn3Click();
    void BitBtn6Click();
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void Timer1Timer();
    // The schedule the start dialog sets (its OK).
    void SetSchedule(const QDate &date, const QTime &time);
    void CancelSchedule();

    period::TdmStkUpdate &module() { return *m_dm; }
    QString logPath() const { return m_logPath; }
    // The stores the review reads (ticked rows) after Search.
    QStringList tickedStores() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Esc closes the window the way its Close does.
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void paintStoreRow(QTreeWidgetItem *row, int index);
    void setButtons(bool enabled);
    void ReapplyRegions();
    std::vector<period::RunStore> runStores() const;

    std::unique_ptr<period::TdmStkUpdate> m_dm;
    QString m_logPath;
    // every other window waits while this one is open, however it ends
    ui::OtherWindowsDisabled m_others{this};
};

void RegisterSalesUpdateWindows();
