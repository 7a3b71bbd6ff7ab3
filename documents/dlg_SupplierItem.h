#pragma once
// "Item Entry Screen": many items of a purchase order, goods receiving or
// stock take in one grid with a quantity column. The user builds the list once (all items
// or the supplier's), narrows and sorts it, keys quantities, and OK turns
// every row with a quantity into a line of the document.
#include "SupplierItem.h"
#include "dlg_Filteration.h"

#include "platform/ui/ModalDialog.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class SupplierItemModel;
class TdmStkMain;

class TdlgSupplierItem : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgSupplierItem(TdmStkMain &dm, QWidget *parent = nullptr);
    ~TdlgSupplierItem() override;

    // The entry of the document windows: opens the screen for a saved held
    // document with a supplier (a message says what is missing otherwise).
    // True when OK wrote lines.
    static bool Show(TdmStkMain &dm, const QString &id, documents::EntryMode mode, const QString &priceLevel,
                     QWidget *parent = nullptr);

    // The entry of the stock-take window ("Prepared Item Entry Screen "):
    // opens the screen on the items prepared for the held document's store,
    // read from the history database his. True when OK wrote lines.
    static bool ShowPrepared(TdmStkMain &dm, db::Database his, const QString &id, QWidget *parent = nullptr);

    // The history database a stock take reads its prepared items from; set
    // before SetMode.
    void SetHistory(db::Database his) { m_his = his; }
    // Prepares the screen for the document without showing it: mode,
    // supplier (code and name; for a stock take the store's) for the caption
    // line, the document's store.
    void SetMode(documents::EntryMode mode, const QString &docId, const QString &code, const QString &name,
                 const QString &store, const QString &priceLevel = QString());

    void BitBtn5Click();      // Build
    void BitBtn4Click();      // Filteration
    void ComboBox1Change();   // Sort By
    void BitBtn1Click();      // OK
    void Action1Execute();    // F8: price change of the current row (receiving)
    void BitBtn7Click();      // Print
    // Enter in the grid: the next editable cell of the row, else the next
    // row's quantity.
    void MoveToNextCell();

    // The grid's column titles shown, left to right.
    QStringList VisibleColumns() const;
    documents::SupplierItem &list() { return *m_list; }

    QLabel *Label1 = nullptr;        // caption line
    QLabel *Label2 = nullptr;        // "#Items:" counter
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *AllItems = nullptr, *SupplierItems = nullptr;
    QPushButton *BitBtn5 = nullptr, *BitBtn4 = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QPushButton *BitBtn7 = nullptr;  // "Print"
    QLabel *lblHint = nullptr;       // "[F8] Price Change" (receiving)
    QCheckBox *cbSNTracking = nullptr;   // "S/N Tracking" (stock take): the listing with serials
    QLabel *Label3 = nullptr;        // "Sort By :-"
    QComboBox *ComboBox1 = nullptr;
    QTableView *wwDBGrid1 = nullptr;

    FilterState Filter;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setColumns();
    void showCounter();
    TdmStkMain &m_dm;
    db::Database m_his;
    documents::EntryMode m_mode = documents::EntryMode::Purchase;
    QString m_docId, m_supplier, m_store, m_priceLevel;
    bool m_showSellingPrice = false;
    std::unique_ptr<documents::SupplierItem> m_list;
    SupplierItemModel *m_model = nullptr;
};
