#pragma once
// The per-store data of the current item: the order levels and shelves per
// store (edited, with what a save writes elsewhere) and the stock views of
// the current period, last month, the year to date and last year with their
// totals and turn rates; also the shown names of purchase-line statuses and
// (GroupDesc of the tax look-ups) tax groups.
#include <QString>
#include <memory>

class TdmStock;
namespace db {
class Dataset;
class Query;
}

// ---- totals and rates of a stock view --------------------------------------------------

struct StockCounters {
    double inbound = 0, receive = 0, transferIn = 0, productionIn = 0, adjust = 0;   // in
    double returned = 0, transferOut = 0, packageSale = 0, productionOut = 0;        // out
    double sale = 0, outbound = 0, delivery = 0;                                     // sales (with packageSale)
};
struct StockTotals {
    double totalIn = 0, totalOut = 0, totalSale = 0;
    double turnRate = 0;       // " Turn (%)", not rounded
    double saleRate = 0;       // "Sales Turn%", not rounded
};
StockTotals StockViewTotals(const StockCounters &c);

// "H" Hold, "P" Updated, "T" Erased, else empty.
QString PurchaseStatusDesc(const QString &status);

// ---- the rules of the store datasets ---------------------------------------------------

// Order levels per store (tblStoreReord): no row while the item itself is
// typed; a new row takes the item's key; the stamps; after a save the four
// levels go into the store's balance row as whole numbers, before a delete
// zeros do. Shelves per store (tblStoreShelf): a changed shelf keeps the one
// it replaces in M_SHELF_OLD. Also the calculated values of the current
// stock view (tblSOH), the purchase lines and the tax look-ups.
void InstallStoreRules(TdmStock &dm);

// The stock views of the other periods (month, year to date, last year),
// opened on the current item when first asked for.
class ItemPeriodViews {
public:
    explicit ItemPeriodViews(TdmStock &dm);
    ~ItemPeriodViews();
    db::Query &tblSohLmth();
    db::Query &tblSohYTD();
    db::Query &tblSohLyr();

private:
    db::Query &open(db::Query *&view, const QString &name, const QString &sql, bool year);
    TdmStock &m_dm;
    db::Query *m_lmth = nullptr, *m_ytd = nullptr, *m_lyr = nullptr;
};
