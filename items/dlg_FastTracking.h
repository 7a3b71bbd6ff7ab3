#pragma once
// `TdlgFastTracking`, "Fast Tracking": the items with their consignment flag
// and rate, edited in the grid or copied from the current item to every
// listed item with the two "All" buttons. It works on the item window's
// connection and refreshes the item window's list after a bulk write.
#include "items/FastTracking.h"
#include "platform/ui/ModalDialog.h"

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableView;
class TDBNavigator;
class TdmStock;
class LinkageFilterBar;
namespace db {
class Query;
class Table;
}

class TdlgFastTracking : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgFastTracking(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgFastTracking() override;

    db::Table &tblStock() const { return *m_stock; }
    // The filter of the last "Filter" click, none while unticked.
    const std::optional<consignment::Filter> &appliedFilter() const { return m_filter; }

    // ---- handlers ----
    void CheckBox1Click();       // "Filter"
    void btnAllFlagClick();      // the first "All"
    void btnAllRateClick();      // the second "All"

    // ---- controls ----
    QComboBox *ComboBox1 = nullptr;   // item type
    QComboBox *cbBrand = nullptr, *cbCategory = nullptr, *cbGroup = nullptr, *cbDepartment = nullptr;
    QCheckBox *CheckBox1 = nullptr;   // "Filter"; its hint holds the applied expression
    QPushButton *btnAllFlag = nullptr, *btnAllRate = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    QPushButton *btnClose = nullptr;

private:
    bool startBulk(const QString &question);
    void afterBulk();

    TdmStock &m_dm;
    std::unique_ptr<db::Table> m_stock;
    std::unique_ptr<LinkageFilterBar> m_filterBar;
    std::optional<consignment::Filter> m_filter;
};
