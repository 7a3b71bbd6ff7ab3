#pragma once
// The item's turnover per store over four periods (month to date, prior
// month, year to date, last year) with its totals over all stores, and the
// average-cost history of the item at one store. Read only.
#include "platform/db/Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

namespace db {
class Dataset;
class Query;
}

namespace turnover {

enum Period { MonthToDate, PriorMonth, YearToDate, LastYear };
inline const QStringList PeriodTitles = {"Month To-Date", "Prior Month", "Year To-Date", "Last Year"};

// "Turn (%)": out over in; 100 where nothing (or less) came in but some went out.
double TurnRate(double totalOut, double totalIn);
// "Sales Turn%": sales over in, signed; 100 where nothing came in but some sold.
double SaleRate(double totalSale, double totalIn);
// "Value": balance times the cost at four decimals, kept at four decimals.
double BalanceValue(double balance, double avgCost);

// A store row's sums, from the counters of its period (the year counters
// for the year periods).
struct RowFigures {
    double totalIn = 0, totalOut = 0, totalSale = 0, totalSaleRate = 0, totalRate = 0, balVal = 0;
};
RowFigures FiguresOf(const db::Dataset &row, Period period);

// The footer texts by field name ("StoreDesc", "TotalIn", ...), from the
// totals row; empty when the item has no row in the period.
QHash<QString, QString> FooterTexts(const db::Dataset &totals, Period period);

// The eight queries of one item: a per-store and a totals query per period,
// each bound to the item key.
class TurnoverQueries {
public:
    // `stock`: the stock database; `stores`: M_CODE, M_DESC of the stores.
    TurnoverQueries(db::Database stock, db::Dataset *stores);
    ~TurnoverQueries();

    db::Query &perStore(Period p) const { return *m_rows[p]; }
    db::Query &totals(Period p) const { return *m_totals[p]; }
    // Reads all eight again for an item (totals first); nothing when the key is the one read.
    void read(const QString &itemKey);
    const QString &itemKey() const { return m_key; }

private:
    std::array<std::unique_ptr<db::Query>, 4> m_rows, m_totals;
    QString m_key;
    bool m_read = false;
};

// The average-cost log of an item at a store, in order of writing.
std::unique_ptr<db::Query> AverageCostLog(db::Database history, const QString &store, const QString &linkCode);

} // namespace turnover
