#include "pricetools/PriceProfitCalc.h"
#include "platform/numbers/Numbers.h"

#include "items/PriceMath.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"

#include <cmath>

namespace profitcalc {

QStringList LevelEntries(db::Database app)
{
    QStringList entries;
    for (const db::Row &r : db::rows(app, "SELECT M_COSTTYPE, M_CODE FROM MAS_PRICELEVEL ORDER BY M_CODE"))
        entries << r.at(0).toString().trimmed() + "," + r.at(1).toString().trimmed();
    return entries;
}

int ReadTaxCalculation(db::Database app)
{
    const QVariant v = db::scalar(app, "SELECT M_CALCULATION FROM MAS_TAX WHERE M_CODE = ?", {QStringLiteral("TAX1")});
    return v.isNull() ? 0 : int(numbers::readWhole(v.toString(), nullptr, 0, 9));
}

QHash<QString, double> OutputRates(db::Database app)
{
    QHash<QString, double> rates;
    for (const db::Row &r : db::rows(app, "SELECT M_TAX_SYMBOL, M_RATE FROM MAS_TAX WHERE M_TAX_SYSTEM = '1' AND "
                                          "M_ACTIVE = 'T'"))
        rates.insert(r.at(0).toString(), r.at(1).toDouble());
    return rates;
}

QString StoredPriceCaption(int taxMode)
{
    return taxMode == 2 ? "Price Excl.Tax" : "Price Incl.Tax";
}

QString CompanionPriceCaption(int taxMode)
{
    return taxMode == 2 ? "Price Incl.Tax" : "Price Excl.Tax";
}

QString LevelCode(const QString &entry)
{
    const int comma = entry.indexOf(',');
    return comma < 0 ? QString() : entry.mid(comma + 1).section(',', 0, 0);
}

QString CostType(const QString &entry)
{
    return entry.left(1);
}

void ComputeTax(Row &row, int taxMode, const QHash<QString, double> &rates)
{
    // an item without tax, or whose output code names no active rate, shows
    // no tax and its price on both sides
    const auto rate = rates.constFind(row.gstCode);
    const bool taxable = row.tax1 == "T" && rate != rates.constEnd();
    const pricemath::Gst g = pricemath::GstOf(row.price, taxable, taxMode != 2, taxable ? *rate : 0.0);
    row.gst = g.gst;
    row.priceGst = g.otherPrice;
}

std::vector<Row> Search(db::Database app, const QString &entry, const Ranges &ranges, int taxMode,
                        const QHash<QString, double> &rates)
{
    std::vector<Row> rows;
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty())
        return rows;
    const QString level = LevelCode(trimmed), costType = CostType(trimmed);
    QString conditions;
    QVariantList values{level};
    const auto range = [&](bool on, const QString &column, const QString &from, const QString &to) {
        if (!on)
            return;
        conditions += " AND (Stk." + column + " >= ? AND Stk." + column + " <= ?)";
        values << from << to;
    };
    range(ranges.brand, "M_BRAND", ranges.brandFrom, ranges.brandTo);
    range(ranges.category, "M_CATEGORY", ranges.categoryFrom, ranges.categoryTo);
    range(ranges.department, "M_DEPARTMENT", ranges.departmentFrom, ranges.departmentTo);
    range(ranges.group, "M_GROUP", ranges.groupFrom, ranges.groupTo);
    const QString sql =
        "SELECT Stk.M_PLUCODE, Stk.M_DESC, Stk.M_LOCALCOST * P.M_QTY, Stk.M_UNITCOST * P.M_QTY, P.M_PLULINKID, "
        "P.M_LEVEL, P.M_QTY, P.M_OFQTY, P.M_PRICE, P.M_PROFIT, P.M_MARKUP, P.M_MARKDOWN, Stk.M_TAX1, Stk.M_TAX2, "
        "Stk.M_GST_CODE_OUTPUT, Stk.M_BRAND, Stk.M_CATEGORY, Stk.M_DEPARTMENT, Stk.M_GROUP FROM MAS_STOCK_PRICE P "
        "LEFT JOIN MAS_STOCK Stk ON Stk.M_PLULINKID = P.M_PLULINKID WHERE P.M_LEVEL = ?"
        + conditions + " ORDER BY Stk.M_PLUCODE";
    for (const db::Row &v : db::rows(app, sql, values)) {
        Row r;
        r.costType = costType;
        r.plucode = v[0].toString();
        r.desc = v[1].toString();
        r.whsCost = v[2].toDouble();
        r.priceCost = v[3].toDouble();
        r.key = v[4].toString();
        r.level = v[5].toString();
        r.qty = v[6].toDouble();
        r.ofQty = v[7].toDouble();
        r.price = v[8].toDouble();
        r.profit = v[9].toDouble();
        r.markUp = v[10].toDouble();
        r.markDown = v[11].toDouble();
        r.tax1 = v[12].toString();
        r.tax2 = v[13].toString();
        r.gstCode = v[14].toString();
        r.brand = v[15].toString();
        r.category = v[16].toString();
        r.department = v[17].toString();
        r.group = v[18].toString();
        ComputeTax(r, taxMode, rates);
        rows.push_back(r);
    }
    return rows;
}

namespace {

// The figure as the statement writes it: four decimals, halves away from zero.
double fourDecimals(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

} // namespace

Result Recalculate(const Row &row, bool profitInclTax)
{
    const double cost = row.costType == "U" ? row.priceCost : row.whsCost;
    const double basis = profitInclTax ? row.price : row.priceGst;
    Result r;
    r.profit = basis - cost;
    if (cost == 0) {
        r.markUp = 100;
        r.markDown = 0;
    } else {
        r.markUp = r.profit / cost * 100.0;
        r.markDown = row.priceGst == 0 ? 0.0 : r.profit / basis * 100.0;
    }
    r.profit = fourDecimals(r.profit);
    r.markUp = fourDecimals(r.markUp);
    r.markDown = fourDecimals(r.markDown);
    return r;
}

QString StatementText(const Row &row, const Result &r)
{
    const auto f = [](double v) { return db::formatFloat("#0.0000", v); };
    return "Update Mas_Stock_Price Set M_Profit=" + f(r.profit) + ", M_Markup=" + f(r.markUp)
           + ", M_MarkDown=" + f(r.markDown) + ", M_Update_Price=" + db::quoted("Now") + "  WHERE M_PluLinkId="
           + db::quoted(row.key) + " And M_Level=" + db::quoted(row.level)
           + " AND M_Qty=" + QString::number(row.qty, 'g', 15) + " And M_OfQty=" + QString::number(row.ofQty, 'g', 15);
}

namespace {

// The row as it stands now in the writing transaction: its price (WITH LOCK
// when `lockPrice`) and its item read WITH LOCK, so the figures are worked
// out from the price and costs they are written beside, never from those
// SEARCH listed, and another user's change of the item waits for the run.
// `stored` gets the price as stored, for the conditional write. False when
// the row is gone.
bool currentRow(db::Database app, const Row &listed, int taxMode, const QHash<QString, double> &rates,
                bool lockPrice, Row *out, QVariant *stored)
{
    const auto price = db::rows(app,
                                lockPrice ? QStringLiteral("SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?"
                                                           " AND M_LEVEL = ? AND M_QTY = ? AND M_OFQTY = ? WITH LOCK")
                                          : QStringLiteral("SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?"
                                                           " AND M_LEVEL = ? AND M_QTY = ? AND M_OFQTY = ?"),
                                {listed.key, listed.level, listed.qty, listed.ofQty});
    if (price.empty())
        return false;
    Row &r = *out;
    r = listed;
    *stored = price.front().at(0);
    r.price = stored->toDouble();
    const auto item = db::rows(app,
                               "SELECT M_LOCALCOST, M_UNITCOST, M_TAX1, M_GST_CODE_OUTPUT FROM MAS_STOCK"
                               " WHERE M_PLULINKID = ? WITH LOCK",
                               {listed.key});
    if (!item.empty()) {
        const db::Row &i = item.front();
        r.whsCost = i.at(0).toDouble() * r.qty;
        r.priceCost = i.at(1).toDouble() * r.qty;
        r.tax1 = i.at(2).toString();
        r.gstCode = i.at(3).toString();
    } else {
        r.whsCost = r.priceCost = 0;   // as the listing's left join shows an item gone
        r.tax1.clear();
        r.gstCode.clear();
    }
    ComputeTax(r, taxMode, rates);
    return true;
}

// Writes the figures of the row; with `price` given, only over that price
// (0 when the row's price is another now).
int writeFigures(db::Database app, const Row &row, const Result &r, const QVariant *price)
{
    const QVariantList key{r.profit, r.markUp, r.markDown, row.key, row.level, row.qty, row.ofQty};
    if (!price)
        return db::exec(app,
                        "UPDATE MAS_STOCK_PRICE SET M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?, "
                        "M_UPDATE_PRICE = CURRENT_TIMESTAMP WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = ? "
                        "AND M_OFQTY = ?",
                        key);
    return db::exec(app,
                    "UPDATE MAS_STOCK_PRICE SET M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?, "
                    "M_UPDATE_PRICE = CURRENT_TIMESTAMP WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = ? "
                    "AND M_OFQTY = ? AND M_PRICE IS NOT DISTINCT FROM ?",
                    key + QVariantList{*price});
}

} // namespace

int Start(db::Database app, const std::vector<Row> &rows, bool profitInclTax, int taxMode,
          const QHash<QString, double> &rates, const std::function<void(const QString &)> &log)
{
    const auto say = [&log](const QString &text) {
        if (log)
            log(text.trimmed());
    };
    int written = 0;
    db::Transaction transaction(app);
    for (const Row &listed : rows) {
        // One row at a time: the engine undoes a failed statement by its own
        // savepoint, and the transaction goes on with the next row.
        Row row;
        Result r;
        bool figured = false;
        try {
            QVariant stored;
            if (!currentRow(app, listed, taxMode, rates, false, &row, &stored)) {
                // deleted since SEARCH: nothing to write, as the update finds no row
                say(StatementText(listed, Recalculate(listed, profitInclTax)));
                continue;
            }
            r = Recalculate(row, profitInclTax);
            figured = true;
            // The write takes the row only over the price the figures come
            // from, in one statement: a row locked by a read and then
            // updated is changed twice, which leaves the engine twice the
            // old versions to clear and makes the next run many times
            // slower. A price another user committed since the read is read
            // again, locked, and the figures worked out anew.
            if (writeFigures(app, row, r, &stored) == 0) {
                figured = false;
                if (!currentRow(app, listed, taxMode, rates, true, &row, &stored)) {
                    say(StatementText(listed, Recalculate(listed, profitInclTax)));
                    continue;
                }
                r = Recalculate(row, profitInclTax);
                figured = true;
                writeFigures(app, row, r, nullptr);
            }
            say(StatementText(row, r));
            ++written;
        } catch (const db::DbError &e) {
            if (figured)
                say(StatementText(row, r));
            say(e.text());
        }
    }
    transaction.commit();
    return written;
}

} // namespace profitcalc
