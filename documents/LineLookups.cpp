/*
 * Feeds the rules that fill a document line: a small column-to-value store for that line, rounding
 * to the configured digits, and look-ups of items, prices, stock, tax, currency and supplier
 * terms. Where a look-up returns an optional, nullopt says that nothing usable was found, which a
 * caller can tell apart from a stored zero. Rows are read by position, so a SELECT list and the
 * reads that follow it must change together. The two tax steps also write: they fetch the rate and
 * put codes, tax and total into the LineValues handed to them.
 */
#include "LineLookups.h"
#include "platform/numbers/Numbers.h"

#include <cmath>

#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

namespace documents {

// The check comes before the search, so a refused figure leaves the column's earlier value in
// place. It goes by the variant's type: text is stored without being tested.
void LineValues::set(const QString &column, const QVariant &value)
{
    // a figure that is not finite is never a line's value: NaN would pass
    // every "less than zero" and "enough on hand" test after it
    if ((value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) && !std::isfinite(value.toDouble()))
        throw numbers::Refused(numbers::Fault::NotANumber, QString::number(value.toDouble()), column,
                               numbers::Allowed{-1, -numbers::LargestNumber, numbers::LargestNumber});
    // Writing a column again replaces its value where it stands, so a column appears once and
    // all() keeps the order of first writes: S_COST, S_QTY, then S_COST again still lists S_COST
    // first.
    for (auto &entry : m_values)
        if (entry.first == column) {
            entry.second = value;
            return;
        }
    m_values.emplace_back(column, value);
}

QVariant LineValues::get(const QString &column) const
{
    for (const auto &entry : m_values)
        if (entry.first == column)
            return entry.second;
    // The invalid QVariant converts to 0, so number() gives 0 for a column not yet written.
    // Callers that must tell "unset" from zero need has().
    return QVariant();
}

bool LineValues::has(const QString &column) const
{
    for (const auto &entry : m_values)
        if (entry.first == column)
            return true;
    return false;
}

double CostRounded(double value)
{
    return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

// Uses the price rounding settings where CostRounded and QtyRounded use the general ones, so the
// same figure may round differently as an amount and as a cost.
double AmountRounded(double value)
{
    return RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, value);
}

double QtyRounded(double value)
{
    return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

namespace {

// A null field becomes an invalid QDateTime, which DateBetween treats as a missing bound.
QDateTime dateOf(const QVariant &v)
{
    return v.isNull() ? QDateTime() : v.toDateTime();
}

std::optional<double> numberOf(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// Shared by both price queries, which therefore select the same five columns in the same order:
// price, offer price, start, end, active flag.
std::optional<PriceRow> priceRow(const std::vector<db::Row> &found)
{
    if (found.empty())
        return std::nullopt;
    const db::Row &r = found.front();
    return PriceRow{r.at(0).toDouble(), r.at(1).toDouble(), dateOf(r.at(2)), dateOf(r.at(3)), r.at(4).toString()};
}

} // namespace

std::optional<ItemRecord> FindItem(db::Database app, const QString &plulinkid, const QString &onlyType)
{
    const std::vector<db::Row> found = db::rows(
        app,
        "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_COLOR, M_SIZE, M_ACTIVE, M_TYPE, M_UNITCOST,"
        " M_LOCALCOST, M_ORDERCOST, M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT,"
        " M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_STOCK WHERE M_PLULINKID = ?",
        {plulinkid});
    if (found.empty())
        return std::nullopt;
    const db::Row &r = found.front();
    // The initialiser fills ItemRecord in the order its members are declared, so reordering the
    // struct, the SELECT list or these reads alone would put values into the wrong fields.
    ItemRecord item{r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                    r.at(4).toString(), r.at(5).toString(), r.at(6).toString(), r.at(7).toString(),
                    r.at(8).toDouble(), r.at(9).toDouble(), r.at(10).toDouble(), r.at(11).toString(),
                    r.at(12).toString(), r.at(13).toString(), r.at(14).toString(), r.at(15).toString(),
                    r.at(16).toString()};
    // The type is compared exactly, letter case included, and an item of another type looks to the
    // caller just like one that does not exist.
    if (!onlyType.isEmpty() && item.type != onlyType)
        return std::nullopt;
    return item;
}

// Bound to the quantity pair 1 and 1: a level priced only with M_QTY = 6 gives nullopt here, while
// FirstPriceRow would return that row.
std::optional<PriceRow> UnitPriceRow(db::Database app, const QString &plulinkid, const QString &level)
{
    return priceRow(db::rows(app,
                             "SELECT M_PRICE, M_DISCPRICE, M_DATEFROM, M_DATETO, M_DATEACTIVE FROM MAS_STOCK_PRICE"
                             " WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = 1 AND M_OFQTY = 1",
                             {plulinkid, level}));
}

std::optional<PriceRow> FirstPriceRow(db::Database app, const QString &plulinkid, const QString &level)
{
    return priceRow(db::rows(app,
                             "SELECT FIRST 1 M_PRICE, M_DISCPRICE, M_DATEFROM, M_DATETO, M_DATEACTIVE"
                             " FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ? ORDER BY M_QTY, M_OFQTY",
                             {plulinkid, level}));
}

// Both ends count as inside, and date and time are compared together. The validity tests are
// needed because an invalid QDateTime sorts before valid ones, so a missing start would otherwise
// pass as an open one.
bool DateBetween(const QDateTime &date, const QDateTime &from, const QDateTime &to)
{
    return from.isValid() && to.isValid() && date >= from && date <= to;
}

bool OfferRuns(const PriceRow &row, const QDateTime &date)
{
    return row.dateActive == "T" && DateBetween(date, row.dateFrom, row.dateTo);
}

QString OfferRemark(const QDate &from, const QDate &to, double normalPrice)
{
    // the line's S_REASON column holds 40 characters
    constexpr int RemarkWidth = 40;
    // With ten-character dates the text before the price takes 33 characters. A price of 12.50 and
    // the closing bracket bring it to 39, which fits; 1,250.00 would make 42, so the cut drops the
    // last zero and the bracket.
    const QString picture = AMT_PICTURE.isEmpty() ? QStringLiteral("#,##0.00") : AMT_PICTURE;
    return (from.toString(ShortDateFormat) + " - " + to.toString(ShortDateFormat) + " (Default " +
            db::formatFloat(picture, normalPrice) + ")")
        .left(RemarkWidth);
}

QString OfferRemark(const PriceRow &row)
{
    return OfferRemark(row.dateFrom.date(), row.dateTo.date(), row.price);
}

// nullopt means no row for that store and item. A row with a null average still gives 0, and
// SetSalesCost then takes that 0 instead of the item's unit cost.
std::optional<double> StoreAverageCost(db::Database stk, const QString &store, const QString &plulinkid)
{
    const std::vector<db::Row> found = db::rows(
        stk, "SELECT S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?", {store, plulinkid});
    if (found.empty())
        return std::nullopt;
    return found.front().at(0).toDouble();
}

std::optional<double> StoreBalance(db::Database stk, const QString &store, const QString &plulinkid)
{
    const std::vector<db::Row> found = db::rows(
        stk, "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?", {store, plulinkid});
    if (found.empty())
        return std::nullopt;
    return found.front().at(0).toDouble();
}

// A null result counts as no active code, whereas a rate of 0 is a real rate: applyTax then writes
// a tax of 0 over whatever the line held.
std::optional<double> ActiveTaxRate(db::Database app, const QString &transaction, const QString &symbol)
{
    return numberOf(db::scalar(app,
                               "SELECT FIRST 1 M_RATE FROM MAS_TAX WHERE M_TAX_SYSTEM = '1' AND M_TAX_TRANSACTION = ?"
                               " AND M_ACTIVE = 'T' AND M_TAX_SYMBOL = ?",
                               {transaction, symbol}));
}

namespace {

// The tax fields of one side ("O" output on the price, "I" input on the
// cost): codes from the item, amount, percent and tax when the code is
// active, then the total with tax (from the tax the line holds otherwise).
void applyTax(db::Database app, const QString &side, const QString &code, const QString &trans,
              const QString &type, double amount, const QString &totalColumn, LineValues &line)
{
    line.set("S_GST_CODE_" + side, code);
    line.set("S_GST_TRANS_" + side, trans);
    line.set("S_GST_TYPE_" + side, type);
    // The rate is found by the side and the item's tax code; the item's own transaction value is
    // stored on the line but takes no part in the search. Without a rate, the amount, percent and
    // tax columns keep what they held.
    if (const auto rate = ActiveTaxRate(app, side, code)) {
        line.set("S_GST_AMT_" + side, amount);
        line.set("S_GST_PCN_" + side, *rate);
        // The rate is a percentage: an amount of 200 at 6 gives a tax of 12, and the total below
        // becomes 212.
        line.set("S_GST_TAX_" + side, CostRounded(amount * *rate / 100));
    }
    // Reads the tax back from the line so that one statement serves both cases. With no active
    // code and no tax written earlier it adds 0, and the total is the rounded amount.
    line.set(totalColumn, CostRounded(amount + line.number("S_GST_TAX_" + side)));
}

} // namespace

void ApplyOutputTax(db::Database app, const ItemRecord &item, double amount, LineValues &line)
{
    applyTax(app, "O", item.gstCodeOutput, item.gstTransOutput, item.gstTypeOutput, amount, "S_GST_PRICE", line);
}

void ApplyInputTax(db::Database app, const ItemRecord &item, double amount, LineValues &line)
{
    applyTax(app, "I", item.gstCodeInput, item.gstTransInput, item.gstTypeInput, amount, "S_GST_COST", line);
}

QString StoreDefaultPriceLevel(db::Database sys, const QString &store)
{
    return db::scalar(sys, "SELECT M_DEFAULTPRICE FROM MAS_STORE WHERE M_CODE = ?", {store}).toString();
}

// Anything but an exact "T" is false, a null flag included.
bool StoreKeepsLocalCost(db::Database sys, const QString &store)
{
    return db::scalar(sys, "SELECT M_LOCALCOST FROM MAS_STORE WHERE M_CODE = ?", {store}).toString() == "T";
}

QString CustomerPriceLevel(db::Database app, const QString &customer)
{
    return db::scalar(app, "SELECT M_PRICELEVEL FROM MAS_CUSTOMER WHERE M_CODE = ?", {customer}).toString();
}

std::optional<double> CurrencyRate::toLocal(double amount) const
{
    if (foreign == 0)
        return std::nullopt;
    // The pair says how much local money a number of foreign units is worth: with foreign 100 and
    // local 350, an amount of 20 becomes 70. The purchase rule in MatrixRules.cpp goes the
    // opposite way.
    return amount / foreign * local;
}

std::optional<CurrencyRate> FindCurrency(db::Database app, const QString &code)
{
    const std::vector<db::Row> found =
        db::rows(app, "SELECT M_CODE, M_FOREIGN, M_LOCAL FROM MAS_EXCHANGE WHERE M_CODE = ?", {code});
    if (found.empty())
        return std::nullopt;
    const db::Row &r = found.front();
    return CurrencyRate{r.at(0).toString(), r.at(1).toDouble(), r.at(2).toDouble()};
}

// An inactive supplier and an unknown one both give nullopt. So does a null M_INACTIVE, since SQL
// does not match null with 'F'.
std::optional<SupplierTerms> FindSupplierTerms(db::Database app, const QString &supplier)
{
    const std::vector<db::Row> found =
        db::rows(app,
                 "SELECT M_CURRENCY, M_DATEFROM, M_DATETO, M_DISCOUNT FROM MAS_SUPPLIER"
                 " WHERE M_CODE = ? AND M_INACTIVE = 'F'",
                 {supplier});
    if (found.empty())
        return std::nullopt;
    const db::Row &r = found.front();
    return SupplierTerms{r.at(0).toString(), dateOf(r.at(1)), dateOf(r.at(2)), r.at(3).toDouble()};
}

std::optional<SupplierItemTerms> FindSupplierItemTerms(db::Database app, const QString &supplier,
                                                       const QString &plulinkid)
{
    const std::vector<db::Row> found = db::rows(
        app,
        "SELECT M_CURRENCY, M_CURRENCY_AMT, M_ORDERCOST, M_DATEFROM, M_DATETO, M_SPCORDERCOST, M_COSTDATE2,"
        " M_ORDERCOST2, M_DISCOUNT_DATEFROM, M_DISCOUNT_DATETO, M_DISCOUNT FROM MAS_STOCK_SUPP"
        " WHERE M_SUPPLIER = ? AND M_PLULINKID = ?",
        {supplier, plulinkid});
    if (found.empty())
        return std::nullopt;
    const db::Row &r = found.front();
    // The special cost and the second cost stay optional so that null means "not agreed", while a
    // null in the plain figures reads as 0.
    return SupplierItemTerms{r.at(0).toString(), r.at(1).toDouble(), r.at(2).toDouble(), dateOf(r.at(3)),
                             dateOf(r.at(4)),    numberOf(r.at(5)),  dateOf(r.at(6)),    numberOf(r.at(7)),
                             dateOf(r.at(8)),    dateOf(r.at(9)),    r.at(10).toDouble()};
}

} // namespace documents
