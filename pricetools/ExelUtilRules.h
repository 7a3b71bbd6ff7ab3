#pragma once
// The spreadsheet update kinds without a database: the fifteen kinds and
// their file prefixes, the statement each line makes (its SQL with bound
// values and the text the result list shows), the price-row formulas of the
// cost and item kinds, the offer dates and the offer memo line.
#include "items/PriceMath.h"
#include "pricetools/SheetFiles.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <vector>

namespace exelutil {

enum class Kind {
    OrderDate = 0, ItemDetail, Shelf, Group, Department, OrderInfo, Container, StockNo, ItemDetail2, Other,
    PriceCost, Offer, Barcodes, PriceCostNoOrderCost, Offer2
};

struct KindInfo {
    Kind kind;
    QString caption;   // the list's row
    QString prefix;    // the file names' start
};
// The kinds in the order of the list.
const std::vector<KindInfo> &Kinds();
const KindInfo &Info(Kind kind);

// The kinds whose first line is a heading, never data.
bool StartsAtSecondLine(Kind kind);

// A statement: the SQL that runs, its bound values, and the text the result
// list shows (the statement with its values written in, quoted or bare).
struct Statement {
    QString sql;
    QVariantList values;
    QString shown;
};

// The template with each "?" replaced by the shown value of its place.
QString Render(const QString &templ, const QStringList &shown);
// A value shown quoted: in single quotes, embedded quotes doubled.
QString Quoted(const QString &value);

// The statement of a plain kind's line; M_UPDATE is not touched.
Statement PlainStatement(Kind kind, const sheetfiles::InputLine &line);

// ---- figures ------------------------------------------------------------------------------

// r is Rounding::cost (cost digits), ra is Rounding::amount (amount digits),
// both with the general rounding method and switch.
using Roundings = pricemath::Rounding;

// A price measured without tax when the item window's prices include tax
// and profit is not measured with tax: price / ((rate + 100) / 100).
struct WorkingPrice {
    bool net = false;
    double rate = 0;
    double of(double price) const { return net ? price / ((rate + 100.0) / 100.0) : price; }
};

struct PriceFigures {
    double price = 0, profit = 0, markUp = 0, markDown = 0;
};

// A quotient, or 0 where the divisor is 0 (never infinity or NaN).
double Ratio(double over, double under);

// item-: the first NORM row from the normal price N over the unit cost U.
PriceFigures NormRow(double n, double u, const Roundings &r);
// item- and item2-: the W1 row, priced at the unit cost U over the local cost L.
PriceFigures W1Row(double u, double l, const Roundings &r);
// item2-: any other row keeps its price P; its profit over the unit cost U.
PriceFigures OtherRowOverUnit(double p, double u, const Roundings &r);
// Cost2- and Cost3-: the row of the named level, priced at the unit cost.
PriceFigures CostLevelRow(double u, double l, const WorkingPrice &w, const Roundings &r);
// Cost2- and Cost3-: any other row keeps its stored price.
PriceFigures CostOtherRow(double storedPrice, double u, const WorkingPrice &w, const Roundings &r);

// ---- offers -------------------------------------------------------------------------------

// "d/m/y" -> the date (two-digit years in 2000 onwards); invalid when the
// text is not a date.
QDate DayMonthYear(const QString &text);
// "d/m/y" -> "m/d/y" (field 2, field 1, field 3), as the memo shows it.
QString MonthFirst(const QString &text);

// The offer memo's line: date, user, level, quantities 1 of 1, "OFFER" or
// "OFFER2" in the old column, the offer price, then the two days month first.
QString OfferLogLine(const QDateTime &changed, const QString &user, const QString &level, bool second,
                     double offer, const QString &firstDay, const QString &lastDay);

// ---- messages -----------------------------------------------------------------------------

inline QString CountMessage(int count) { return QString::number(count) + QStringLiteral(" record updated !"); }
inline const QString BarcodesDoneMessage = QStringLiteral("Done!");
inline const QString CostFromWarehouse = QStringLiteral("Excel In (W)");
inline const QString CostFrom = QStringLiteral("Excel In");

} // namespace exelutil
