#pragma once
// "Price Presetting": sets the quantity-one price or offer of one price level
// over a range of items, with a run log opened afterwards.
#include "platform/ui/ModalDialog.h"
#include "pricetools/PricePreset.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class TdmStock;

class TdlgPricePreset : public ui::ModalDialog {
    Q_OBJECT
public:
    // Reads STOCK_LOG from Setup.ini and makes the log folder; std::runtime_error
    // "Cannot create " + folder when it cannot be made.
    explicit TdlgPricePreset(TdmStock &dm, QWidget *parent = nullptr);

    // ---- handlers ----
    void SetDefaultRanges();
    void RadioGroup1Click();
    void cbFilterClick();
    void cbPluOnlyClick();
    void BitBtn1Click();   // "OK": the run
    void BitBtn3Click();   // "Note"
    void BitBtn4Click();   // "Preview"

    // The dialog's settings as the controls hold them.
    pricepreset::Settings settings() const;
    int task() const;

    QComboBox *cboLevel = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *rbTask[6] = {};
    QLineEdit *CEdtPriceP = nullptr, *CEdtMarginP = nullptr, *CEdtPrice = nullptr;
    QLineEdit *CEdtDiscP = nullptr, *CEdtDiscM = nullptr, *CEdtOPrice = nullptr;
    QCheckBox *cbDateActive = nullptr, *cbTimeActive = nullptr;
    QDateEdit *DateFrom = nullptr, *DateTo = nullptr;
    QTimeEdit *TimeFrom = nullptr, *TimeTo = nullptr;
    QCheckBox *cbFilter = nullptr, *cbPluOnly = nullptr, *cbShowLog = nullptr;
    QWidget *pnlRange = nullptr;
    QComboBox *cboSkuFrom = nullptr, *cboSkuTo = nullptr;
    QComboBox *cboBrandFrom = nullptr, *cboBrandTo = nullptr, *cboCategoryFrom = nullptr, *cboCategoryTo = nullptr;
    QComboBox *cboGroupFrom = nullptr, *cboGroupTo = nullptr, *cboDepartmentFrom = nullptr, *cboDepartmentTo = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lblStatus = nullptr;

    bool stockLog() const { return m_stockLog; }
    QString lastLogFile() const { return m_lastLog; }

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    bool levelGiven();
    TdmStock &m_dm;
    bool m_stockLog = false;
    bool m_running = false;
    QString m_logFolder, m_lastLog;
};
