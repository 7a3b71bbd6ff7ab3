#pragma once
// "Sales Transaction": the receipts of the ticked stores in the range with
// their posting flags, and every error receipt; clearing errors ("t") and
// restoring cleared ones ("e") behind the Access Dialog's password, and the
// "Error Sales Listing".
#include "period/dm_StkUpdate.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace report {
class Report;
}
namespace db {
class MemoryDataset;
}

// The listing's default layout, as shipped in reports/Misc/Sales Error.rtm.
extern const char *const SalesErrorLayout;

class TdlgSalesPreview : public QDialog {
    Q_OBJECT
public:
    TdlgSalesPreview(period::TdmStkUpdate &dm, QStringList stores, QDate from, QDate thru, QWidget *parent = nullptr);
    ~TdlgSalesPreview() override;

    QTabWidget *PageControl1 = nullptr;
    QTableWidget *gridSales = nullptr;    // tblSales
    QTableWidget *gridDetail = nullptr;   // tblDetail
    QTableWidget *gridErrorS = nullptr;   // tblErrorS
    QTableWidget *gridError = nullptr;    // tblError
    QPushButton *BitBtn5 = nullptr;       // Password
    QPushButton *BitBtn1 = nullptr;       // Close
    QPushButton *BitBtn2 = nullptr;       // Preview
    QPushButton *BitBtn3 = nullptr;       // Print
    QPushButton *BitBtn4 = nullptr;       // Refresh
    QPushButton *BitBtn6 = nullptr;       // Back Error / Clear Error
    QCheckBox *CheckBox1 = nullptr;       // < Database Open Correction >
    QLabel *lblStatus = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    void PageControl1Change();
    void BitBtn5Click();
    void CheckBox1Click();
    void BitBtn4Click();
    void BitBtn6Click();
    // "Preview" (print false) and "Print" (print true).
    void BitBtn2Click(bool print);

    const std::vector<period::Receipt> &salesRows() const { return m_sales; }
    const std::vector<period::Receipt> &errorRows() const { return m_errors; }

    // The listing of the error receipts and their error lines, ready to show,
    // print or write as PDF.
    std::unique_ptr<report::Report> ErrorListing();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void fillReceipts(QTableWidget *grid, const std::vector<period::Receipt> &rows, bool errorPage);
    void fillLines(QTableWidget *grid, const std::vector<period::ReceiptLine> &rows, bool errorPage);
    void showLinesOfSales();
    void showLinesOfErrors();
    void receiptToggled(QTableWidget *grid, int row);
    void lineToggled(QTableWidget *grid, int row);
    bool writeFlags(const std::function<bool()> &write);
    void refreshLater();
    void captions();
    void complete(qint64 startedMs, const QString &error);

    period::TdmStkUpdate &m_dm;
    QStringList m_stores;
    QDate m_from, m_thru;
    std::vector<period::Receipt> m_sales, m_errors;
    std::vector<period::ReceiptLine> m_detail, m_errorLines;
    bool m_filling = false;
    std::unique_ptr<db::MemoryDataset> m_listingRows;
};
