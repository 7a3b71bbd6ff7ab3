#pragma once
// "Purchase Order - Un-Retrieve Purchase Invoice": the posted purchase
// orders of the store that carry a supplier invoice, ticked several at a
// time, with the quantity to receive and the container description of
// their lines, written into the open receiving note in one step. The
// dialog closes only through Cancel (OK and OK1 end with it), which
// clears the selections of the ticked orders.
#include "InvoiceRetrieval.h"

#include "documents/dm_StkMain.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <QSet>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TDBNavigator;

class TdlgPurchaseUnretrv : public ui::ModalDialog {
    Q_OBJECT
public:
    // Works on the receiving note `receivingId` of the data module.
    TdlgPurchaseUnretrv(TdmReceiving &dm, const QString &receivingId, QWidget *parent = nullptr);
    ~TdlgPurchaseUnretrv() override;

    // Keeps the store, names it in the caption, lists its orders and shows
    // the dialog modally.
    int ShowStore(const QString &storeCode);
    // The same without showing (tests, pictures).
    void PrepareStore(const QString &storeCode);

    // ---- handlers ----
    void SaveEdits();
    void acFilter1Execute();
    void acDataSearch1Execute();
    void cxButton3Click(bool tick);   // "Tick All" and "Un-tick"
    void tvSelectedKeyDown(QKeyEvent *event);
    void tvSelectedCellDblClick();
    void wwDBEdit1KeyPress(QKeyEvent *event);   // the search box and the container box
    void BtnDueAllClick();
    void acContainerDESCExecute();
    void BtnOKClick();
    void BtnOK1Click();
    void BtnCancelClick();
    // Ctrl+Delete in the order lines' grid.
    void wwDBGrid2KeyDown(QKeyEvent *event);

    // The orders ticked, by S_ID; the listed orders' count.
    QStringList Ticked() const;
    bool IsTicked(const QString &orderId) const { return m_ticked.contains(orderId); }
    int ListedCount();
    // Whether closing is allowed yet (after Cancel).
    bool MayClose() const { return m_mayClose; }
    // Lines written by the last OK or OK1 (-1: stopped by an error).
    int LinesWritten() const { return m_written; }

    db::Table &wwTablePO() { return *m_po; }
    db::Table &wwTablePODtl() { return *m_lines; }

    // ---- controls ----
    QLineEdit *wwDBEdit1 = nullptr;             // "Search Purchase#"
    QPushButton *BtnSearch = nullptr;
    QCheckBox *wwCheckBox1 = nullptr;           // "Purchase Invoice"
    QComboBox *wwDBComboBox1 = nullptr;         // invoice prefix
    QComboBox *wwDBCboBoxComplete = nullptr;    // "Retr-Status:"
    QDateEdit *wwDBDatePicker1 = nullptr, *wwDBDatePicker2 = nullptr;
    QPushButton *BtnFilter = nullptr;
    QLabel *LabelCount = nullptr, *DBText1 = nullptr;
    QPushButton *BtnTickAll = nullptr, *BtnUntick = nullptr, *BtnDueAll = nullptr;
    QPushButton *BtnOK = nullptr, *BtnOK1 = nullptr, *BtnCancel = nullptr;
    TDBNavigator *Navigator = nullptr;
    QLineEdit *wwDBEdtContainerDESC = nullptr;
    QPushButton *BtnContainerDESC = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    QTableView *tvSelected = nullptr;   // page "Purchase Invoice"
    QTableView *wwDBGrid2 = nullptr;    // page "Detail"
    QTableView *DBGrid1 = nullptr;      // the hidden S_TOARSYS page

protected:
    void FormClose(bool &canClose) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void toggleCurrent();
    void ticksChanged();
    void refreshLines();
    void writeAndFinish(const std::function<int()> &write);
    // An edited order line written only over what the grid showed.
    void writeLine(const std::function<void()> &write);

    TdmReceiving &m_dm;
    QString m_receivingId;
    QString m_store;
    std::unique_ptr<db::Query> m_suppliers;
    std::unique_ptr<db::Table> m_po, m_lines;
    QSet<QString> m_ticked;
    bool m_mayClose = false;
    int m_written = 0;
};
