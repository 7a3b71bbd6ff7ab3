#pragma once
// Look-ups that several ways of filling a document line share (pasting,
// matrix entry, re-pricing): the item's record, its unit price row at a
// level with its offer, the store's average cost, the active tax codes, the
// supplier's terms and currency rates. Each caller keeps its own rule of how
// the values are combined; these only read and round.
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace documents {

// Column -> value of a line being filled, in the order written.
class LineValues {
public:
    void set(const QString &column, const QVariant &value);
    QVariant get(const QString &column) const;
    double number(const QString &column) const { return get(column).toDouble(); }
    bool has(const QString &column) const;
    const std::vector<std::pair<QString, QVariant>> &all() const { return m_values; }

private:
    std::vector<std::pair<QString, QVariant>> m_values;
};

// RoundValue with the cost digits and the general rounding switch and method.
double CostRounded(double value);
// RoundValue with the amount digits and the price rounding switch and method.
double AmountRounded(double value);
// RoundValue with the quantity digits and the general rounding.
double QtyRounded(double value);

// The fields of an item record the line rules read.
struct ItemRecord {
    QString plucode, linkcode, plulinkid;
    QString desc, color, size;
    QString active;          // M_ACTIVE
    QString type;            // M_TYPE
    double unitCost = 0, localCost = 0, orderCost = 0;
    QString gstCodeOutput, gstTransOutput, gstTypeOutput;
    QString gstCodeInput, gstTransInput, gstTypeInput;
};
// The item of that key; nullopt when the master has none (or, with a type
// given, none of that type).
std::optional<ItemRecord> FindItem(db::Database app, const QString &plulinkid, const QString &onlyType = QString());

// A unit price row (M_QTY = 1 and M_OFQTY = 1) at a level.
struct PriceRow {
    double price = 0, discPrice = 0;
    QDateTime dateFrom, dateTo;  // null when empty
    QString dateActive;
};
std::optional<PriceRow> UnitPriceRow(db::Database app, const QString &plulinkid, const QString &level);
// The first price row at the level in M_QTY, M_OFQTY order (any quantity).
std::optional<PriceRow> FirstPriceRow(db::Database app, const QString &plulinkid, const QString &level);
// The offer of the row runs on the date: active, and the date on or after
// its start and not after its end (both dates needed).
bool OfferRuns(const PriceRow &row, const QDateTime &date);
// "dd/mm/yyyy - dd/mm/yyyy (Default 12.50)": the offer's dates in the short
// date format and the normal price in the amount picture, cut to the line's
// remark column (a normal price in the thousands with separators makes it
// longer, and a worked-out remark never stops the line's save). Every line
// that takes an offer remark takes it from here.
QString OfferRemark(const PriceRow &row);
QString OfferRemark(const QDate &from, const QDate &to, double normalPrice);

// The store's S_AVGCOST of the item; nullopt without a balance row there.
std::optional<double> StoreAverageCost(db::Database stk, const QString &store, const QString &plulinkid);
// S_BALANCE at the store; nullopt without a balance row.
std::optional<double> StoreBalance(db::Database stk, const QString &store, const QString &plulinkid);

// The rate of an active tax code of tax system 1 for output ("O") or input
// ("I"); nullopt when the symbol is not active.
std::optional<double> ActiveTaxRate(db::Database app, const QString &transaction, const QString &symbol);

// Output tax fields on the amount: codes from the item, amount, percent and
// tax when the code is active, then S_GST_PRICE (cost-rounded amount + tax,
// from the tax the line holds when the code is not active).
void ApplyOutputTax(db::Database app, const ItemRecord &item, double amount, LineValues &line);
// Input tax fields, the same on the cost side (S_GST_COST).
void ApplyInputTax(db::Database app, const ItemRecord &item, double amount, LineValues &line);

// Store record fields the rules read.
QString StoreDefaultPriceLevel(db::Database sys, const QString &store);  // empty when not found
bool StoreKeepsLocalCost(db::Database sys, const QString &store);
// The customer's price level (M_PRICELEVEL); empty when not found.
QString CustomerPriceLevel(db::Database app, const QString &customer);

// A currency rate pair: M_FOREIGN units of the currency for M_LOCAL local.
struct CurrencyRate {
    QString code;
    double foreign = 0, local = 0;
    // Converts an amount in the currency into local money; nullopt when the
    // rate has a zero foreign side (nothing is divided by zero).
    std::optional<double> toLocal(double amount) const;
};
std::optional<CurrencyRate> FindCurrency(db::Database app, const QString &code);

// A supplier's own terms (only suppliers not marked inactive).
struct SupplierTerms {
    QString currency;
    QDateTime dateFrom, dateTo;
    double discount = 0;
};
std::optional<SupplierTerms> FindSupplierTerms(db::Database app, const QString &supplier);

// The supplier-item row of an item.
struct SupplierItemTerms {
    QString currency;
    double currencyAmt = 0, orderCost = 0;
    QDateTime dateFrom, dateTo;
    std::optional<double> spcOrderCost;
    QDateTime costDate2;
    std::optional<double> orderCost2;
    QDateTime discountFrom, discountTo;
    double discount = 0;
};
std::optional<SupplierItemTerms> FindSupplierItemTerms(db::Database app, const QString &supplier,
                                                       const QString &plulinkid);

// A date on or after the first and not after the second; false when either
// is missing.
bool DateBetween(const QDateTime &date, const QDateTime &from, const QDateTime &to);

} // namespace documents
