#pragma once
// `TdlgStockTurnEnq`, "Stock Area Turn Over Enquiry": the current item of the
// item window, per store, over four periods with totals in the footers. It
// follows the item window: each move to another item reads it again. Shown
// without being modal; at most one exists, freed when closed.
//
// `TdlgAvgCostLog`, "Average Cost Log": the item's average-cost history at
// the store current in the item window's per-store grid.
#include "items/StockTurnover.h"
#include "platform/ui/ModalDialog.h"

#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class TDBNavigator;
class TfrmStock;
namespace db {
class Table;
class Query;
}

class TdlgStockTurnEnq : public QWidget {
    Q_OBJECT
public:
    explicit TdlgStockTurnEnq(TfrmStock &form, QWidget *parent = nullptr);
    ~TdlgStockTurnEnq() override;

    turnover::TurnoverQueries &queries() const { return *m_queries; }
    // Reads the queries again when the item window's current item changed.
    void FollowItem();
    // Enter in the search box: the item window's Fast Search on its text.
    void Edit1Enter();

    // ---- controls ----
    QLabel *lblPluCode = nullptr, *lblDesc = nullptr;
    QLineEdit *Edit1 = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    QTabWidget *PageControl1 = nullptr, *PageControl2 = nullptr;
    std::array<QTableView *, 4> balanceGrids{};
    std::array<QTableView *, 4> grids{};
    std::array<QTableWidget *, 4> footers{};
    QHash<QString, QLabel *> strip;   // caption -> value label
    QPushButton *btnClose = nullptr;

    // The window while it exists, else nullptr.
    static TdlgStockTurnEnq *instance();

private:
    void showFooter(turnover::Period p);
    void fillStrip();

    TfrmStock &m_form;
    std::unique_ptr<turnover::TurnoverQueries> m_queries;
    std::array<std::unique_ptr<db::Table>, 3> m_periodTables;   // prior month, year to date, last year
};

class TdlgAvgCostLog : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgAvgCostLog(TfrmStock &form, QWidget *parent = nullptr);
    ~TdlgAvgCostLog() override;
    db::Query &log() const { return *m_log; }
    QTableView *wwDBGrid1 = nullptr;

private:
    std::unique_ptr<db::Query> m_log;
};
