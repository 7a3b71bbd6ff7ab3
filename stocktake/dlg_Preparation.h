#pragma once
// "Stock Take": the window of the stock-take preparation, and of the
// pre-listing (ShowPreListing). It chooses the store, the month and the
// filter, shows what a run would take, and runs it through TdmPreparation;
// the batch preparation window drives it store by store in BatchMode.
#include "stocktake/dm_Preparation.h"

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TdlgStkPreview;

namespace stocktake {
void RegisterPreparationWindows();
}

class TdlgPreparation : public QDialog {
public:
    // Without a module the window works on the program's connections.
    explicit TdlgPreparation(std::unique_ptr<TdmPreparation> module = nullptr, QWidget *parent = nullptr);
    ~TdlgPreparation() override;

    TdmPreparation &dm() { return *m_dm; }

    bool BatchMode = false;
    bool MonthReady = false;
    QString StoreCode;
    QDateTime StartTime;

    QLineEdit *Edit1 = nullptr;                  // store code
    QLineEdit *DBEdit1 = nullptr;                // store name
    QComboBox *wwDBLookupComboDlg11 = nullptr;   // store lookup
    QGroupBox *GroupMonth = nullptr;             // " Select Month && Year "
    QDateEdit *DateTimePicker2 = nullptr;
    QGroupBox *GroupOption = nullptr;            // "Data Option"
    QComboBox *RadioGroup1 = nullptr;            // "Data New" / "Add-On"
    QCheckBox *cbFilterCriteria = nullptr;
    QWidget *PanelFILTER = nullptr;
    QComboBox *wwDBLookupCombo3 = nullptr, *wwDBLookupCombo4 = nullptr;    // brand
    QComboBox *wwDBLookupCombo5 = nullptr, *wwDBLookupCombo6 = nullptr;    // category
    QComboBox *wwDBLookupCombo7 = nullptr, *wwDBLookupCombo8 = nullptr;    // group
    QComboBox *wwDBLookupCombo9 = nullptr, *wwDBLookupCombo10 = nullptr;   // department
    QComboBox *wwDBLookupCombo1 = nullptr, *wwDBLookupCombo2 = nullptr;    // shelf
    QCheckBox *CheckBox2 = nullptr;              // "Skip Create All"
    QCheckBox *cbPrepare = nullptr, *cbPREPrepare = nullptr;
    QLineEdit *wwDBDateTimePicker2 = nullptr;    // "Last Prepared :-"
    QLineEdit *wwDBDateTimePicker1 = nullptr;    // "StartTime :-"
    QLabel *Label14 = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QLabel *lblRecord = nullptr;
    QPlainTextEdit *Memo_Log = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn1a = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr,
                *BitBtn_Batch = nullptr;

    // How a preview is shown: modally, unless a test looks at it instead.
    std::function<void(TdlgStkPreview &)> showPreview;
    // How the batch window is shown (modally by default).
    std::function<void(QDialog &)> showBatch;

    void SetDefaultRanges();
    void wwDBLookupComboDlg11CloseUp(const QString &store);
    void wwDBLookupComboDlg11Exit();   // the month check
    void cbFilterCriteriaClick();
    bool BuildSelection();
    void BitBtn1Click();                // the preparation run
    void BitBtn1aClick();               // the pre-listing run
    void BitBtn3Click();                // Preview
    void BitBtn_BatchClick();
    void Write_Log(const QString &text);
    // Sets the window up for the pre-listing (without showing it).
    void PreparePreListing();
    void ShowPreListing();

    stocktake::PreparationRanges Ranges() const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void build();
    void showStore(const QString &store);
    void showLastPrepared();
    void run(bool preListing);
    void openPreview(const QString &mode);
    void setRunning(bool running);

    std::unique_ptr<TdmPreparation> m_dm;
    bool m_shown = false;
    bool m_closed = false;
};
