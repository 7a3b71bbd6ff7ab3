#pragma once
// "Price From Avg Cost": a three-page wizard that reads newly bought
// quantities and costs from a comma-separated file, blends them with the
// stock on hand into an average cost, shows the result for review and hands
// it to the item tools' price import as the price of one level.
#include "platform/ui/ModalDialog.h"
#include "pricetools/PriceFromAvgCost.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TfrmStock;

class TdlgPriceFromAvgCost : public ui::ModalDialog {
    Q_OBJECT
public:
    // Prepares the user's work folder and table; std::runtime_error
    // "Cannot create " + folder when the folder cannot be made.
    TdlgPriceFromAvgCost(TfrmStock &form, QWidget *parent = nullptr);
    ~TdlgPriceFromAvgCost() override;

    // ---- handlers ----
    void BitBtnNextClick();
    void BitBtnBackClick();
    void btnBrowseClick();
    void cxButton1Click();   // "Excel Out"
    void cxButton2Click();   // "Update To Price"
    void cxButton3Click();   // "All"
    void cxButton4Click();   // "Error"
    void DeleteCurrentRow(); // the grid's delete key

    int page() const;        // 1 .. 3
    avgcost::WorkTable &work() { return *m_work; }
    bool errorView() const { return m_errorView; }

    QStackedWidget *PageControl1 = nullptr;
    QLineEdit *FilenameEdit1 = nullptr;
    QPushButton *btnBrowse = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *lblCounter = nullptr;
    QCheckBox *cbAppend = nullptr;
    QCheckBox *cbStore = nullptr;
    QComboBox *cboStore = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;
    QLabel *lblRecordCount = nullptr;
    QLineEdit *edtLevel = nullptr;
    QPushButton *cxButton1 = nullptr, *cxButton2 = nullptr, *cxButton3 = nullptr, *cxButton4 = nullptr;
    QPushButton *BitBtnBack = nullptr, *BitBtnNext = nullptr, *BitBtnClose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRows();
    TfrmStock &m_form;
    std::unique_ptr<avgcost::WorkTable> m_work;
    std::vector<avgcost::Row> m_shown;
    bool m_errorView = false;
};
