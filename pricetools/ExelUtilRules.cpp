/*
 * Turns the lines of an update workbook into SQL, price figures, dates and log text, without
 * touching a database itself. A plain kind's line goes through PlainStatement, which keeps the
 * values to bind and has Render write a readable copy of the same SQL. The price-row functions
 * take costs and prices as numbers, work out their percentages through Ratio and hand back figures
 * for the caller to store. Nothing but the kind table and a date pattern is kept between calls,
 * and both are constant.
 */
#include "pricetools/ExelUtilRules.h"
#include "platform/numbers/Dates.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Field.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QRegularExpression>
#include <cmath>

namespace exelutil {

// Each entry must stand at the position of its enum value, because Info finds it by that number
// and not by its kind field. A new kind goes in at the same place in both lists.
const std::vector<KindInfo> &Kinds()
{
    static const std::vector<KindInfo> kinds{
        {Kind::OrderDate, "Excel for update order date (date-)", "date-"},
        {Kind::ItemDetail, "Excel for update product detail (item-)", "item-"},
        {Kind::Shelf, "Excel for update shelf rack (shelf-)", "shelf-"},
        {Kind::Group, "Excel for update group info (group-)", "group-"},
        {Kind::Department, "Excel for update department info (dept-)", "dept-"},
        {Kind::OrderInfo, "Excel for update order info (order-)", "order-"},
        {Kind::Container, "Excel for update container (contain-)", "contain-"},
        {Kind::StockNo, "Excel for update stock no (stkno-)", "stkno-"},
        {Kind::ItemDetail2, "Excel for update product detail 2 (item2-)", "item2-"},
        {Kind::Other, "Excel for update OtherDetail (Other-)", "Other-"},
        {Kind::PriceCost, "Excel for update PriceCost (Cost2-) w/ G.Order Cost", "Cost2-"},
        {Kind::Offer, "Excel for update PriceOffer-Log (Offer-)", "Offer-"},
        {Kind::Barcodes, "Excel for update Multiple-Barcode (Bar-)", "Bar-"},
        {Kind::PriceCostNoOrderCost, "Excel for update PriceCost (Cost3-) w/out G.Order Cost", "Cost3-"},
        {Kind::Offer2, "Excel for update PriceOffer-Log (Offer2-)", "Offer2-"},
    };
    return kinds;
}

const KindInfo &Info(Kind kind)
{
    // Kind::Shelf is 2, so this gives the third entry, "shelf-". A value past the table makes at()
    // throw std::out_of_range.
    return Kinds().at(size_t(kind));
}

bool StartsAtSecondLine(Kind kind)
{
    return kind == Kind::Offer || kind == Kind::Offer2 || kind == Kind::Barcodes;
}

// For display only: the run binds the raw values, so this doubling never reaches the database.
// O'Neil is shown as 'O''Neil'.
QString Quoted(const QString &value)
{
    QString doubled = value;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// Walks the template once and never rescans what it has put in, so a question mark inside a value
// stays text and does not take the next value's place. Question marks left over when the values
// run out are copied as they are.
QString Render(const QString &templ, const QStringList &shown)
{
    QString text;
    text.reserve(templ.size() + 16 * shown.size());
    qsizetype next = 0;
    for (const QChar c : templ) {
        if (c == QLatin1Char('?') && next < shown.size())
            text += shown.at(next++);
        else
            text += c;
    }
    return text;
}

// The value list must follow the order of the question marks: the new value from column 2 first,
// the item code from column 1 last. Kinds that need more than one simple update fall to the
// default and get an empty statement, so the caller has to deal with them before coming here.
Statement PlainStatement(Kind kind, const sheetfiles::InputLine &line)
{
    const QString code = line.column(1);
    const QString value = line.column(2);
    QString sql;
    switch (kind) {
    case Kind::OrderDate: sql = "Update Mas_Stock Set M_ORDERDATE=? Where M_PluCode=?"; break;
    case Kind::Group: sql = "Update Mas_Stock Set M_GROUP=? Where M_PluCode=?"; break;
    case Kind::Department: sql = "Update Mas_Stock Set M_DEPARTMENT=? Where M_PluCode=?"; break;
    case Kind::OrderInfo: sql = "Update Mas_Stock Set M_ORDERDATE=?  Where M_PluCode=?"; break;
    case Kind::Container: sql = "Update Mas_Stock Set M_CONTAINERDESC=?  Where M_PluCode=?"; break;
    case Kind::StockNo: sql = "Update Mas_Stock Set  M_STOCKNO=?  Where M_PluCode=?"; break;
    // A value of B12 puts B12 in M_COLOR and B in M_SHELF; an empty value leaves both empty.
    case Kind::Shelf: {
        // the whole rack in M_COLOR, its first character in M_SHELF
        const QString shelf = value.left(1);
        sql = "Update Mas_Stock Set M_COLOR=?, M_SHELF=? Where M_PluCode=?";
        return {sql, {value, shelf, code}, Render(sql, {Quoted(value), Quoted(shelf), Quoted(code)})};
    }
    default: return {};
    }
    return {sql, {value, code}, Render(sql, {Quoted(value), Quoted(code)})};
}

// ---- figures ------------------------------------------------------------------------------

double Ratio(double over, double under)
{
    if (under == 0.0)
        return 0.0;
    const double q = over / under;
    // A tiny divisor can still overflow the quotient, and a NaN operand passes the zero test, so
    // the result is checked as well.
    return std::isfinite(q) ? q : 0.0;
}

// The braces fill price, profit, mark-up and mark-down in that order. With N 15 and U 10 the
// profit is 5, the mark-up 5/10 = 50 and the mark-down 5/15 = 33.33..., before rounding.
PriceFigures NormRow(double n, double u, const Roundings &r)
{
    return {r.amount(n), r.cost(n - u), r.cost(Ratio(n - u, u) * 100.0), r.cost(Ratio(n - u, n) * 100.0)};
}

PriceFigures W1Row(double u, double l, const Roundings &r)
{
    return {r.amount(u), r.cost(u - l), r.cost(Ratio(u - l, l) * 100.0), r.cost(Ratio(u - l, u) * 100.0)};
}

// The price goes through unrounded because the row keeps it. With a unit cost of 0 the mark-up is
// taken over the price instead, which gives 100 for any price but 0, and the mark-down stays 0.
PriceFigures OtherRowOverUnit(double p, double u, const Roundings &r)
{
    PriceFigures f{p, r.cost(p - u), 0, 0};
    if (u != 0.0) {
        f.markUp = r.cost(Ratio(p - u, u) * 100.0);
        f.markDown = r.cost(Ratio(p - u, p) * 100.0);
    } else {
        f.markUp = r.cost(Ratio(p - u, p) * 100.0);
    }
    return f;
}

// The stored price is the rounded unit cost, tax included, while profit is measured on the price
// that WorkingPrice returns. With U 107, a rate of 7 and net set, the working price is 100; over a
// local cost of 80 that is a profit of 20 and a mark-up of 25. A local cost of 0 gives a fixed
// mark-up of 100.
PriceFigures CostLevelRow(double u, double l, const WorkingPrice &w, const Roundings &r)
{
    PriceFigures f;
    f.price = r.amount(u);
    const double p = w.of(f.price);
    f.profit = r.cost(p - l);
    f.markUp = l == 0.0 ? 100.0 : r.cost(Ratio(p - l, l) * 100.0);
    f.markDown = p == 0.0 ? 0.0 : r.cost(Ratio(p - l, u) * 100.0);
    return f;
}

// Profit comes from the working price, but the stored price is returned untouched. With a unit
// cost of 0 the mark-up is 100 for any price but 0, and the mark-down stays 0.
PriceFigures CostOtherRow(double storedPrice, double u, const WorkingPrice &w, const Roundings &r)
{
    const double p = w.of(storedPrice);
    PriceFigures f{storedPrice, r.cost(p - u), 0, 0};
    if (u == 0.0) {
        f.markUp = storedPrice == 0.0 ? 0.0 : r.cost(Ratio(p - u, p) * 100.0);
    } else {
        f.markUp = r.cost(Ratio(p - u, u) * 100.0);
        f.markDown = storedPrice == 0.0 ? 0.0 : r.cost(Ratio(p - u, p) * 100.0);
    }
    return f;
}

// ---- offers -------------------------------------------------------------------------------

QDate DayMonthYear(const QString &text)
{
    // a workbook's date cell arrives as its date, yyyy-mm-dd
    static const QRegularExpression iso(QStringLiteral(R"(^\s*\d{4}-\d{2}-\d{2}\s*$)"));
    if (iso.match(text).hasMatch())
        return dates::parse(text);
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    bool okDay = false, okMonth = false, okYear = false;
    const int day = int(numbers::readWhole(parts.at(0), &okDay, 1, 31));
    const int month = int(numbers::readWhole(parts.at(1), &okMonth, 1, 12));
    int year = int(numbers::readWhole(parts.at(2), &okYear, 0, dates::LastYear));
    if (!okDay || !okMonth || !okYear)
        return {};
    // The length of the text decides, not its value: 5/3/24 becomes 5 March 2024, while a year
    // typed as 0024 is not moved and meets the lower bound below.
    if (parts.at(2).trimmed().size() <= 2)
        year += 2000;
    // the years the date boxes take
    if (year < dates::FirstYear)
        return {};
    // The ranges above let 31/2/2024 through; QDate makes it an invalid date, so callers must test
    // isValid().
    return QDate(year, month, day);
}

QString MonthFirst(const QString &text)
{
    return GetField(text, "/", 1) + "/" + GetField(text, "/", 0) + "/" + GetField(text, "/", 2);
}

// Fixed-width columns with one blank between them, so a changed width shifts everything to its
// right against lines already in the memo. The price is rounded to four decimals before the
// picture formats it.
QString OfferLogLine(const QDateTime &changed, const QString &user, const QString &level, bool second,
                     double offer, const QString &firstDay, const QString &lastDay)
{
    const QChar blank = QLatin1Char(' ');
    const double shown = std::round(offer * 10000.0) / 10000.0;
    return PadR(changed.toString(ShortDateFormat + ' ' + LongTimeFormat), 22, blank) + blank + PadR(user, 6, blank) +
           blank + PadR(level, 6, blank) + blank + PadL("1", 10, blank) + blank + PadL("1", 10, blank) + blank +
           PadL(second ? "OFFER2" : "OFFER", 10, blank) + blank + PadL(db::formatFloat(AMT_PICTURE, shown), 10, blank) +
           blank + firstDay + "-" + lastDay;
}

} // namespace exelutil
