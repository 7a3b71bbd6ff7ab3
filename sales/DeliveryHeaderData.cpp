/*
 * Works out the values a delivery header takes over from a sales order or a customer, as pairs of
 * column name and value that the caller applies; nothing here writes to the database. An empty
 * list means that the order or customer was not found. Result columns are read by position, so
 * each SELECT list and the indexes after it must change together. The rest reads a store's
 * switches and an item's type, and prepares the query that lists sales orders to pick from.
 */
#include "DeliveryHeaderData.h"

#include "frm_Delivery.h"
#include "SalesMoney.h"

#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

namespace sales {

namespace {
QString trimmedText(const QVariant &v) { return v.toString().trimmed(); }
} // namespace

// Without totals the result is the customer and the copied columns. With them it also has the
// order's reference, the customer's tax number, discount, net total and deposit. The id must
// belong to a document of kind 'S', otherwise the list is empty.
std::vector<std::pair<QString, QVariant>> SalesOrderHeaderValues(db::Database stk, db::Database app,
                                                                 const QString &orderId, bool withTotals,
                                                                 double deliveryTotal)
{
    // This list feeds both the SELECT and the loop at the end, so a column added here is read and
    // copied without another change.
    static const QStringList copied = {"S_USER",    "S_REMARK",   "S_MEMO",    "S_SHIPDESC", "S_SHIP1",
                                       "S_SHIP2",   "S_SHIP3",    "S_SHIPPOST", "S_SHIPTEL", "S_SHIPFAX",
                                       "S_SHIPPTC", "S_TERMS",    "S_SALESPERSON"};
    const auto found = db::rows(stk,
                                "SELECT S_REFNO, S_CUSTOMER, S_TOTALDISC, S_DEPOSIT, " + copied.join(", ") +
                                    " FROM STK_MLEDGER WHERE S_ID = ? AND S_DOCUMENT = 'S'",
                                {orderId});
    std::vector<std::pair<QString, QVariant>> values;
    if (found.empty())
        return values;
    const db::Row &o = found.front();
    if (withTotals)
        values.emplace_back("S_REFNO_CALL", o.at(0));
    values.emplace_back("S_CUSTOMER", o.at(1));
    if (withTotals) {
        values.emplace_back(
            "S_GST_NO", trimmedText(db::scalar(app, "SELECT M_GST_NO FROM MAS_CUSTOMER WHERE M_CODE = CAST(? AS VARCHAR(100))",
                                               {trimmedText(o.at(1))})));
        // Rounded first, so that the net total is taken from the same discount that is stored. The
        // net total starts from the delivery's own total, not the order's: 100.00 less a discount
        // of 5.25 gives 94.75.
        const double discount =
            RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, o.at(2).toDouble());
        values.emplace_back("S_TOTALDISC", discount);
        values.emplace_back("S_NETTOTAL", RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION,
                                                     deliveryTotal - discount));
        values.emplace_back("S_DEPOSIT", RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD,
                                                    GENERAL_ROUNDING_CALCULATION, o.at(3).toDouble()));
    }
    // Four fixed columns come first in the SELECT, so S_USER is at 4 and S_TERMS, the twelfth
    // name, at 15.
    for (int i = 0; i < copied.size(); ++i)
        values.emplace_back(copied[i], o.at(4 + i));
    return values;
}

// Pairs come in a fixed order, with rates and sales person present only when their conditions
// hold. A column left out means that the caller gets no value for it, which differs from an empty
// one.
std::vector<std::pair<QString, QVariant>> DeliveryCustomerValues(db::Database app, const QString &customer,
                                                                 bool inserting, const QString &salesPerson,
                                                                 int userLinkType)
{
    static const char *const shipTo[][2] = {{"M_SHIPDESC", "S_SHIPDESC"}, {"M_SHIP1", "S_SHIP1"},
                                            {"M_SHIP2", "S_SHIP2"},       {"M_SHIP3", "S_SHIP3"},
                                            {"M_SHIPPOST", "S_SHIPPOST"}, {"M_SHIPTEL", "S_SHIPTEL"},
                                            {"M_SHIPFAX", "S_SHIPFAX"},   {"M_SHIPPTC", "S_SHIPPTC"},
                                            {"M_TERMS", "S_TERMS"}};
    QStringList columns;
    for (const auto &f : shipTo)
        columns << f[0];
    columns << "M_GST_NO" << "M_REGION" << "M_SALESPERSON";
    const auto found = db::rows(app, "SELECT " + columns.join(", ") +
                                         " FROM MAS_CUSTOMER WHERE M_CODE = CAST(? AS VARCHAR(100))",
                                {customer.trimmed()});
    std::vector<std::pair<QString, QVariant>> values;
    if (found.empty())
        return values;
    const db::Row &c = found.front();
    // Runs through the row in SELECT order: 0 to 8 are the shipTo columns, 9 M_GST_NO, 10 M_REGION
    // and 11 M_SALESPERSON. A new shipTo pair moves the later ones along by itself.
    int i = 0;
    for (const auto &f : shipTo)
        values.emplace_back(f[1], c.at(i++));
    const QString gstNo = trimmedText(c.at(i++));
    values.emplace_back("S_GST_NO", gstNo.isEmpty() ? QStringLiteral("0") : gstNo);
    // M_REGION serves as the currency code: it is stored in S_CURRENCY and looked up in
    // MAS_EXCHANGE.
    const QString currency = trimmedText(c.at(i++));
    values.emplace_back("S_CURRENCY", currency);
    if (!inserting) {
        const auto rate = db::rows(app, "SELECT M_LOCAL, M_FOREIGN FROM MAS_EXCHANGE WHERE M_CODE = CAST(? AS VARCHAR(100))",
                                   {currency});
        // A blank or unknown currency adds no rates, rather than adding empty or zero ones.
        if (!currency.isEmpty() && !rate.empty()) {
            values.emplace_back("S_LOCAL", rate.front().at(0));
            values.emplace_back("S_FOREIGN", rate.front().at(1));
        }
    }
    // The customer's sales person is offered only when none was passed in and the link type is 0.
    // By now i stands at 11, M_SALESPERSON.
    if (userLinkType == 0 && salesPerson.trimmed().isEmpty())
        values.emplace_back("S_SALESPERSON", c.at(i));
    return values;
}

// An unknown store returns the struct's defaults. M_DEFAULT "F" marks the store as blocked;
// another value, or none, does not.
DeliveryStoreSwitches ReadDeliveryStoreSwitches(db::Database sys, const QString &store, const QString &storeView)
{
    const auto row = db::rows(sys, "SELECT M_DEFAULT, M_LOCALCOST, M_DESC, M_ODESC, M_SHORTDESC FROM MAS_STORE"
                                   " WHERE M_CODE = ?", {store});
    DeliveryStoreSwitches s;
    if (row.empty())
        return s;
    s.blocked = trimmedText(row.front().at(0)) == "F";
    s.warehouseCosting = trimmedText(row.front().at(1)) == "T";
    const QString view = storeView.trimmed();
    // View "1" takes M_ODESC, "2" M_SHORTDESC and anything else M_DESC.
    s.name = trimmedText(row.front().at(view == "1" ? 3 : view == "2" ? 4 : 2));
    return s;
}

void SetSalesOrderPickSql(db::Query &orders, const PickCondition &c)
{
    QString sql = c.sql;
    // Turns positional marks into named ones: "A = ? AND B = ?" becomes "A = :P0 AND B = :P1".
    // Every question mark is replaced, even inside a quoted literal, so the condition may use it
    // for values only.
    for (int i = 0, at = 0; (at = sql.indexOf('?', at)) >= 0; ++i)
        sql.replace(at, 1, ":P" + QString::number(i));
    // The query is closed before its text changes and is left closed; opening it is up to the
    // caller.
    orders.close();
    orders.setSql("SELECT S_ID, S_REFNO, S_STORE_KEY, S_DATE, S_CUSTOMER, S_SALESPERSON, S_NETTOTAL, S_DEPOSIT,"
                  " S_REMARK FROM STK_MLEDGER WHERE " + sql + " ORDER BY S_REFNO");
    // Values are set after the new text, which brings in the names. Value i belongs to mark i, so
    // there must be as many values as marks.
    for (int i = 0; i < c.values.size(); ++i)
        orders.paramByName("P" + QString::number(i)) = c.values[i];
}

// Keeps just terms, tax number and sales person of the customer's values. Passing true for
// inserting skips the exchange rate lookup, whose columns would be filtered out here anyway.
std::vector<std::pair<QString, QVariant>> DeliveryCustomerExitValues(db::Database app, const QString &customer,
                                                                     const QString &salesPerson, int userLinkType)
{
    std::vector<std::pair<QString, QVariant>> values;
    for (auto &v : DeliveryCustomerValues(app, customer, true, salesPerson, userLinkType))
        if (v.first == "S_TERMS" || v.first == "S_GST_NO" || v.first == "S_SALESPERSON")
            values.push_back(std::move(v));
    return values;
}

// Looks the item up by its link id, not by its item code.
QString ItemTypeOf(db::Database app, const QString &plulinkid)
{
    return trimmedText(db::scalar(app, "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}));
}

} // namespace sales
