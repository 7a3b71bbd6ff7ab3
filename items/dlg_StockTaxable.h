#pragma once
// `TdlgStockTaxable`, "Stock Taxable": the four tax flags of every item,
// one item at a time in the grid or for all listed items with the bulk
// buttons over the Tax columns, narrowed by brand, category, group and
// department. It works on a connection of its own to the application
// database.
#include "items/StockTaxable.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableView;
class LinkageFilterBar;
namespace db {
class Query;
class Table;
}

class TdlgStockTaxable : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgStockTaxable(QWidget *parent = nullptr);
    ~TdlgStockTaxable() override;

    db::Table &tblStock() const { return *m_stock; }
    const taxflags::TaxSystem &taxSystem() const { return m_system; }

    // ---- handlers ----
    void CheckBox1Click();          // "Filter Stock"
    void BitBtnClick(int n);        // the bulk button of flag n (1..4)
    void TitleClick(int column);    // sorts by the column, item code as tie-break

    // ---- controls ----
    QComboBox *cbBrand = nullptr, *cbCategory = nullptr, *cbGroup = nullptr, *cbDepartment = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr;
    QPushButton *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr;
    QCheckBox *chkbox1 = nullptr, *chkbox2 = nullptr, *chkbox3 = nullptr, *chkbox4 = nullptr;   // hidden toggles
    QTableView *wwDBGrid1 = nullptr;
    QPushButton *btnClose = nullptr;

    QCheckBox *toggle(int n) const;
    QPushButton *bulkButton(int n) const;

protected:
    void FormShow() override;

private:
    taxflags::Linkage boxes() const;
    void tickFirstSetFlag();   // ticks the toggle of the first row's first flag that is on
    void rowCheck();           // before every post of a row

    db::Database m_app;
    std::unique_ptr<db::Table> m_stock;
    std::unique_ptr<LinkageFilterBar> m_filterBar;
    taxflags::TaxSystem m_system;
    bool m_shown = false;
};
