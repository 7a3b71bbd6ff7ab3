#pragma once
// The closing windows: "Month End Processing" (TdlgStkMthProcess) and "Year
// End Processing" (TdlgStkYrProcess), which share their layout, checks and
// runs; the outstanding documents list shown before a month end
// (TdlgStkMthError); and the layout-only "Stock TAKE Closing" window
// (TdlgStkTAKEProcess). The month and year end are shown without being modal
// while every other window of the program is disabled.
#include "period/PeriodClose.h"

#include <QDateTime>
#include "platform/ui/RunGuard.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

class TdlgStkClosing : public QDialog {
    Q_OBJECT
public:
    ~TdlgStkClosing() override;

    enum Column { ColStore, ColDesc, ColLastClosing };

    QTabWidget *PageControl = nullptr;
    QTreeWidget *lvStore = nullptr;
    QLineEdit *DateTimePicker2 = nullptr;   // "Now Closing Month" ("mm/yyyy") or "Now Closing Year"
    QSpinBox *SpinEdit1 = nullptr;          // "# Month Keep"
    QDateEdit *DateTimePicker3 = nullptr;   // "Purge Until :-"
    QProgressBar *Gauge = nullptr;
    QProgressBar *ProgressBar1 = nullptr;   // archive copies
    QLabel *Label8 = nullptr;               // "n of m" (Label2 of the year end)
    QPlainTextEdit *MemoLog = nullptr;
    QListWidget *CheckListBox1 = nullptr;   // the option list
    QTreeWidget *grdLog = nullptr;          // "Month End Log" / "Year End Log"
    QPlainTextEdit *MemoErrorLog = nullptr;
    QPushButton *BitBtn1 = nullptr;         // OK, all ticked stores together
    QPushButton *BitBtnOK = nullptr;        // OK, store by store
    QPushButton *BitBtn2 = nullptr;         // Close
    QPushButton *BitBtnTick = nullptr;
    QPushButton *BitBtnUnTick = nullptr;
    QLabel *LblStatus = nullptr;
    QCheckBox *CheckBox1 = nullptr;         // archive before purging (month end)
    QLineEdit *Edit1 = nullptr;             // archive folder (month end)

    void ListStore();
    void SetClosingPeriod();
    void CheckPurge();
    void BitBtnTickClick(bool tick);
    void BitBtn1Click();
    void BitBtnOKClick();

    QDate closingDate() const { return m_closing; }
    QDate purgeUntil() const { return m_purgeUntil; }
    stock::ClosingKind kind() const { return m_kind; }
    bool running() const { return m_running; }

    // The archive set-up the window read when it opened (tests point it at
    // their own template folder).
    period::ArchiveSetup &archive() { return m_archive; }
    // The folder of the upgrade lists for old archive files.
    static void setSchemaDir(const QString &folder);

protected:
    TdlgStkClosing(stock::ClosingKind kind, QWidget *parent);
    void closeEvent(QCloseEvent *event) override;
    // Esc closes the window the way its Close does.
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    QString periodText() const;
    // The checks of OK; the ticked stores when the run may go on.
    std::optional<QStringList> checks();
    QString storeList(const QStringList &stores) const;
    QString elapsed() const;
    void stockLog(const QString &action, const QString &text);
    void status(const QString &text);
    period::ClosingPass passFor(const QStringList &stores, bool together);
    void enableRunButtons(bool enabled);
    void fillLog();

    stock::ClosingKind m_kind;
    period::ClosingConnections m_db;
    db::Database m_sys;
    QStringList m_own;
    period::ClosingSettings m_settings;
    period::ArchiveSetup m_archive;
    QDate m_closing;
    QString m_periodRefusal;   // why the typed period is refused, empty when it is not
    QDate m_purgeUntil;
    QDateTime m_start;
    bool m_running = false;
    // every other window waits while this one is open, however it ends
    ui::OtherWindowsDisabled m_others{this};
};

class TdlgStkMthProcess : public TdlgStkClosing {
    Q_OBJECT
public:
    explicit TdlgStkMthProcess(QWidget *parent = nullptr);
};

class TdlgStkYrProcess : public TdlgStkClosing {
    Q_OBJECT
public:
    explicit TdlgStkYrProcess(QWidget *parent = nullptr);
};

// The documents on hold and the receipts not posted of the stores being
// closed; "Continue" lets the month end go on.
class TdlgStkMthError : public QDialog {
    Q_OBJECT
public:
    TdlgStkMthError(const std::vector<period::OutstandingRow> &documents,
                    const std::vector<period::OutstandingRow> &receipts, bool continueRefused,
                    const QString &closingText, QWidget *parent = nullptr);

    QTreeWidget *wwDBGrid1 = nullptr;   // stock documents
    QTreeWidget *wwDBGrid2 = nullptr;   // sales receipts
    QPushButton *btnContinue = nullptr;
    QPushButton *btnCancel = nullptr;

    // The name a document letter is shown by; other letters as they are.
    static QString DocumentName(const QString &letter);
};

// "Stock TAKE Closing": the layout only; nothing fills it and its buttons do
// nothing.
class TdlgStkTAKEProcess : public QDialog {
    Q_OBJECT
public:
    explicit TdlgStkTAKEProcess(QWidget *parent = nullptr);
};

void RegisterClosingWindows();
