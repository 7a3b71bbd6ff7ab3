#pragma once
// "Check Multiple Barcode": keeps the additional barcodes free of rows whose
// item is gone. "Record" finds one barcode and deletes its row; "Batch"
// lists every orphaned row, saves the list to a log file and deletes them.
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TfrmStock;
namespace db {
class Query;
}

struct CheckBarcodeHost {
    db::Database app;
    std::function<void()> barcodesChanged;   // the item window re-reads its barcodes
};
CheckBarcodeHost CheckBarcodeHostOf(TfrmStock &form);

class TdlgCheckBarcode : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgCheckBarcode(CheckBarcodeHost host, QWidget *parent = nullptr);
    ~TdlgCheckBarcode() override;

    // ---- handlers ----
    void BitBtn1Click();   // "Begin Search"
    void BitBtn2Click();   // the delete step (its button stays hidden)
    void BitBtn3Click();   // "Close"
    void BitBtn4Click();   // "Search"
    void BitBtn5Click();   // "Delete" of the page "Record"

    db::Query &tblBarcode() { return *m_barcodes; }

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr;

private:
    void reopen();
    CheckBarcodeHost m_host;
    std::unique_ptr<db::Query> m_barcodes;
};
