/*
 * Builds and reads the stock movement queries of one item and works out the turnover figures from
 * them. TurnoverQueries prepares a store query and a totals query per period, and read() binds the
 * item key and opens them. Store rows get their figures as they are read, through onCalcFields and
 * FiguresOf; the footer comes from FooterTexts over the totals row, so its rates are worked out
 * from summed quantities and not by averaging the stores' rates. The period decides both the table
 * and the column prefix, so a row must be evaluated with the period its query was built for.
 */
#include "items/StockTurnover.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <cmath>

namespace turnover {

namespace {

// Four decimals by way of whole ten-thousandths: 2.34567 becomes 23456.7, then 23457, then 2.3457.
double round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// Column name endings, completed with "S_" or "S_Y" by period. A name added here is selected by
// both statements but enters no total until FiguresOf and FooterTexts add it too.
const char *const Counters[] = {"DELIVERY", "RECEIVE", "ADJUST",  "RETURN",   "TRFIN",   "TRFOUT",
                                "SALE",     "HMSALE",  "PROIN",   "PROOUT",   "OUTBOUND", "INBOUND"};

bool yearly(Period p)
{
    return p == YearToDate || p == LastYear;
}

// Month to date and year to date read the same table and differ only in the counter prefix, so
// that table needs both sets of counters.
QString source(Period p)
{
    switch (p) {
    case PriorMonth:
        return "STK_MOVEMENT_LMTH";
    case LastYear:
        return "STK_MOVEMENT_LYR";
    default:
        return "STK_MOVEMENT";
    }
}

QString perStoreSql(Period p)
{
    QStringList columns{"S_STORE"};
    for (const char *c : Counters)
        columns << (yearly(p) ? "S_Y" : "S_") + QString(c);
    columns << "S_BALANCE" << "S_AVGCOST" << "S_LPDATE" << "S_LSDATE";
    // Selected for this period alone, so FooterTexts may ask for the field only then.
    if (p == MonthToDate)
        columns << "S_TRANSIT_IN";
    return "SELECT " + columns.join(", ") + " FROM " + source(p) +
           " WHERE S_PLULINKID = :M_PLULINKID ORDER BY S_PLULINKID, S_STORE";
}

// The aliases keep the plain "S_" prefix even for the year periods, so FooterTexts reads the same
// names throughout. Because of the GROUP BY an item without movements gives no row at all, instead
// of one row of nulls.
QString totalsSql(Period p)
{
    const QString y = yearly(p) ? "S_Y" : "S_";
    QStringList columns{"COUNT(S_STORE) S_COUNT"};
    for (const char *c : Counters) {
        // the month-to-date query keeps the plain sales sum beside the sales total
        if (QString(c) == "SALE" && p != MonthToDate)
            continue;
        columns << QStringLiteral("SUM(%1%2) S_%2").arg(y, c);
    }
    // Costs differ by store, so each store's balance is valued at its own cost before summing.
    columns << "SUM(S_BALANCE) S_BALANCE" << "SUM(S_BALANCE * S_AVGCOST) BALVAL";
    // Outside month to date this total takes the name S_SALE, which is why the loop above leaves
    // the plain sum out there.
    columns << QStringLiteral("SUM(%1SALE + %1DELIVERY + %1OUTBOUND) %2")
                   .arg(y, p == MonthToDate ? "S_SALE1" : "S_SALE");
    if (p == MonthToDate)
        columns << "SUM(S_TRANSIT_IN) S_TRANSIT_IN";
    return "SELECT " + columns.join(", ") + " FROM " + source(p) +
           " WHERE S_PLULINKID = :M_PLULINKID GROUP BY S_PLULINKID";
}

double value(const db::Dataset &row, const QString &name)
{
    return row.fieldByName(name).asFloat();
}

} // namespace

// With 5 out and 20 in the rate is 25; with 5 out and nothing in it is 100. Nothing out, or a
// negative sum, gives 0.
double TurnRate(double totalOut, double totalIn)
{
    if (totalIn > 0 && totalOut > 0)
        return totalOut / totalIn * 100.0;
    if (totalIn <= 0 && totalOut > 0)
        return 100.0;
    return 0.0;
}

// Only a zero divisor is special here. A negative intake is divided as it stands: 10 sold against
// -40 gives -25.
double SaleRate(double totalSale, double totalIn)
{
    if (totalIn != 0)
        return totalSale / totalIn * 100.0;
    return totalSale != 0 ? 100.0 : 0.0;
}

// The cost is rounded before multiplying, which can change the last digit: 3 at 1.23456 gives 3 x
// 1.2346 = 3.7038, not 3.7037.
double BalanceValue(double balance, double avgCost)
{
    return round4(balance * round4(avgCost));
}

RowFigures FiguresOf(const db::Dataset &row, Period period)
{
    const QString y = yearly(period) ? "S_Y" : "S_";
    const auto c = [&](const char *name) { return value(row, y + name); };
    RowFigures f;
    // Adjustments count as intake with their own sign, so a negative one lowers the total.
    f.totalIn = c("RECEIVE") + c("INBOUND") + c("TRFIN") + c("PROIN") + c("ADJUST");
    f.totalOut = c("RETURN") + c("TRFOUT") + c("HMSALE") + c("PROOUT");
    f.totalSale = c("SALE") + c("HMSALE") + c("OUTBOUND") + c("DELIVERY");
    f.totalSaleRate = SaleRate(f.totalSale, f.totalIn);
    // the year to date turns on the year's till sales
    f.totalRate = period == YearToDate ? SaleRate(c("SALE"), f.totalIn) : TurnRate(f.totalOut, f.totalIn);
    f.balVal = BalanceValue(value(row, "S_BALANCE"), value(row, "S_AVGCOST"));
    return f;
}

QHash<QString, QString> FooterTexts(const db::Dataset &totals, Period period)
{
    QHash<QString, QString> texts;
    // Being at both ends at once means the set has no row. The caller gets an empty hash then, not
    // texts of zeros.
    if (!totals.active() || totals.eof() && totals.bof())
        return texts;
    const auto whole = [](double v) { return QString::number(v, 'f', 0); };
    const auto two = [](double v) { return QString::number(v, 'f', 2); };
    const auto c = [&](const char *name) { return value(totals, name); };
    const double in = c("S_RECEIVE") + c("S_INBOUND") + c("S_TRFIN") + c("S_PROIN") + c("S_ADJUST");
    const double out = c("S_RETURN") + c("S_TRFOUT") + c("S_HMSALE") + c("S_PROOUT");
    const double sales = c(period == MonthToDate ? "S_SALE1" : "S_SALE");
    texts["StoreDesc"] = "Record : " + QString::number(totals.fieldByName("S_COUNT").asInteger());
    texts["TotalIn"] = whole(in);
    texts["TotalSale"] = whole(sales);
    texts["TotalSaleRate"] = two(SaleRate(sales, in));
    texts["S_BALANCE"] = whole(c("S_BALANCE"));
    texts["BalVal"] = two(c("BALVAL"));
    texts["TotalOut"] = whole(out);
    texts["TotalRate"] = two(TurnRate(out, in));
    if (period == MonthToDate)
        texts["S_TRANSIT_IN"] = whole(c("S_TRANSIT_IN"));
    return texts;
}

TurnoverQueries::TurnoverQueries(db::Database stock, db::Dataset *stores)
{
    if (stores && !stores->active())
        stores->open();
    // The enum values 0 to 3 serve as indexes into both arrays and the name endings, so reordering
    // Period would mix them up.
    for (int p = MonthToDate; p <= LastYear; ++p) {
        const Period period = Period(p);
        auto rows = std::make_unique<db::Query>(stock, perStoreSql(period));
        rows->setObjectName(QStringLiteral("tblMovement%1").arg(QStringList{"", "LMth", "YTD", "LYr"}.at(p)));
        if (stores)
            rows->addLookupField("StoreDesc", QMetaType::QString, stores, "S_STORE", "M_CODE", "M_DESC");
        for (const char *name : {"TotalIn", "TotalSale", "TotalSaleRate", "TotalOut", "TotalRate", "BalVal"})
            rows->addCalculatedField(name, QMetaType::Double);
        // The period is captured by value because this runs when rows are read, long after the
        // loop variable is gone.
        rows->onCalcFields = [period](db::Dataset &row) {
            const RowFigures f = FiguresOf(row, period);
            row.fieldByName("TotalIn").setValue(f.totalIn);
            row.fieldByName("TotalSale").setValue(f.totalSale);
            row.fieldByName("TotalSaleRate").setValue(f.totalSaleRate);
            row.fieldByName("TotalOut").setValue(f.totalOut);
            row.fieldByName("TotalRate").setValue(f.totalRate);
            row.fieldByName("BalVal").setValue(f.balVal);
        };
        m_rows[size_t(p)] = std::move(rows);
        m_totals[size_t(p)] = std::make_unique<db::Query>(stock, totalsSql(period));
    }
}

TurnoverQueries::~TurnoverQueries() = default;

// Asking for the same key again does nothing, so later changes to its movements do not show.
// m_read lets the first call through even when the key is empty, as m_key starts out empty as
// well.
void TurnoverQueries::read(const QString &itemKey)
{
    if (m_read && itemKey == m_key)
        return;
    m_key = itemKey;
    m_read = true;
    for (auto *list : {&m_totals, &m_rows})
        for (auto &q : *list) {
            q->close();
            q->paramByName("M_PLULINKID").setValue(itemKey);
            q->open();
            q->recordCount();   // one row per store at most: read whole, for the grids
        }
}

// The query is handed over already open, and the caller owns it.
std::unique_ptr<db::Query> AverageCostLog(db::Database history, const QString &store, const QString &linkCode)
{
    auto q = std::make_unique<db::Query>(history, "SELECT * FROM STK_STOCKCOST_LOG\n"
                                                  "WHERE S_STORE=:S_STORE AND S_LINKCoDE=:S_LINKCODE\n"
                                                  "ORDER BY S_UPDATE");
    q->setObjectName("wwQuery1");
    q->paramByName("S_STORE").setValue(store);
    q->paramByName("S_LINKCODE").setValue(linkCode);
    q->open();
    return q;
}

} // namespace turnover
