/*
 * Turns one typed figure of a price row into the other figures that depend on it, and re-measures
 * a row when its cost moves. Changed works on a copy of the row, picks the cascade by the typed
 * column, and hands the copy back only on success; CostChanged takes the price as fixed and
 * refigures the margins alone. Profit and margins are measured on the price without tax where the
 * tax adjusts, while offers are measured on the full price. Apart from FromSettings, which reads
 * the program's settings, results depend only on the arguments.
 */
#include "items/PriceMath.h"

#include "shell/Settings.h"
#include "shell/uni_Common.h"

namespace pricemath {

// Shares the digits of discount amounts but has its own switch and method, so a selling price can
// round differently from a discount.
double Rounding::price(double v) const
{
    return RoundValue(amountDigits, priceMethod, priceOn, v);
}

double Rounding::amount(double v) const
{
    return RoundValue(amountDigits, generalMethod, generalOn, v);
}

double Rounding::cost(double v) const
{
    return RoundValue(costDigits, generalMethod, generalOn, v);
}

double Rounding::rate(double v) const
{
    return RoundValue(rateDigits, generalMethod, generalOn, v);
}

// Copies the settings at the moment of the call; a Rounding already held does not follow later
// changes.
Rounding Rounding::FromSettings()
{
    Rounding r;
    r.amountDigits = AmtRoundDigits;
    r.costDigits = CosRoundDigits;
    r.rateDigits = RatRoundDigits;
    r.priceOn = PRICE_ROUNDING_CALCULATION;
    r.priceMethod = PRICE_ROUNDING_METHOD;
    r.generalOn = GENERAL_ROUNDING_CALCULATION;
    r.generalMethod = GENERAL_ROUNDING_METHOD;
    return r;
}

// With rate 6 and adjust on, 106 gives 100 here and gross turns 100 back into 106. With adjust off
// both return their argument.
double Tax::net(double price) const
{
    return adjust ? price / ((rate + 100) / 100) : price;
}

double Tax::gross(double net) const
{
    return adjust ? net * rate / 100 + net : net;
}

QString FieldName(Column column)
{
    switch (column) {
    case Column::Price: return QStringLiteral("M_PRICE");
    case Column::Profit: return QStringLiteral("M_PROFIT");
    case Column::MarkUp: return QStringLiteral("M_MARKUP");
    case Column::MarkDown: return QStringLiteral("M_MARKDOWN");
    case Column::DiscAmt: return QStringLiteral("M_DISCAMT");
    case Column::DiscPerc: return QStringLiteral("M_DISCPERC");
    case Column::DiscPrice: return QStringLiteral("M_DISCPRICE");
    case Column::DiscAmt2: return QStringLiteral("M_DISCAMT2");
    case Column::DiscPerc2: return QStringLiteral("M_DISCPERC2");
    case Column::DiscPrice2: return QStringLiteral("M_DISCPRICE2");
    case Column::Qty: return QStringLiteral("M_QTY");
    case Column::OfQty: return QStringLiteral("M_OFQTY");
    }
    return QString();
}

namespace {

// x / by as a percentage, 0 where the divisor is 0.
double percentOf(double x, double by)
{
    return by == 0 ? 0 : x / by * 100;
}

// The three columns of one offer.
struct Offer {
    double &amount, &percent, &price;
};

Offer first(Row &row)
{
    return {row.discAmt, row.discPerc, row.discPrice};
}

Offer second(Row &row)
{
    return {row.discAmt2, row.discPerc2, row.discPrice2};
}

void offerAmountChanged(const Offer &o, double p, const Rounding &r)
{
    o.price = r.price(p - o.amount);
    o.percent = r.rate(percentOf(o.amount, p));
}

// The amount is taken from the rounded offer price, so the two still add up to the price: 15 % off
// 9.99 is 8.4915, and if that rounds to 8.49 the amount is 1.50. The typed percentage stays as it
// is.
void offerPercentChanged(const Offer &o, double p, const Rounding &r)
{
    o.price = r.price(p - p * o.percent / 100);
    o.amount = r.amount(p - o.price);
}

void offerPriceChanged(const Offer &o, double p, const Rounding &r)
{
    o.amount = r.amount(p - o.price);
    o.percent = r.rate(percentOf(o.amount, p));
}

// The first offer against the price as it now stands: the offer price is a
// price the till charges, so its discount and percentage are measured on the
// price itself, never on the price without its tax.
void firstOfferOnPrice(Row &row, const Rounding &r)
{
    // The offer price is held and its discount moves: with an offer price of 18, raising the price
    // from 20 to 25 makes the discount 7 and the percentage 28.
    row.discAmt = r.amount(row.price - row.discPrice);
    row.discPerc = row.price == 0 ? 0 : r.rate(percentOf(row.discAmt, row.price));
}

// Profit, mark-up and mark-down against a total cost (0 and 0 without one).
void marginsOf(Row &row, double net, double cost, const Rounding &r)
{
    // Reads row.profit, so the caller must have set it first. Mark-up is measured on cost and
    // mark-down on the net price: net 125 at cost 100 has profit 25, mark-up 25 and mark-down 20.
    if (cost == 0) {
        row.markUp = 0;
        row.markDown = 0;
        return;
    }
    row.markUp = r.rate(percentOf(row.profit, cost));
    row.markDown = row.price == 0 ? 0 : r.rate(percentOf(row.profit, net));
}

} // namespace

// Must list the columns Changed writes for the same case; a column added there but not here would
// start its own cascade when written. A child's second offer is not figured, so its lists are
// empty.
std::vector<Column> Detached(Column changed, Kind kind)
{
    using C = Column;
    switch (changed) {
    case C::Price: return {C::Profit, C::MarkUp, C::MarkDown, C::DiscAmt, C::DiscPerc};
    case C::Profit: return {C::Price, C::MarkUp, C::MarkDown, C::DiscAmt, C::DiscPerc};
    case C::MarkUp: return {C::Profit, C::Price, C::MarkDown, C::DiscAmt, C::DiscPerc};
    case C::MarkDown: return {C::Profit, C::Price, C::MarkUp, C::DiscAmt, C::DiscPerc};
    case C::DiscAmt: return {C::DiscPrice, C::DiscPerc};
    case C::DiscPerc: return {C::DiscPrice, C::DiscAmt};
    case C::DiscPrice: return {C::DiscAmt, C::DiscPerc};
    case C::DiscAmt2: return kind == Kind::Item ? std::vector<C>{C::DiscPrice2, C::DiscPerc2} : std::vector<C>{};
    case C::DiscPerc2: return kind == Kind::Item ? std::vector<C>{C::DiscPrice2, C::DiscAmt2} : std::vector<C>{};
    case C::DiscPrice2: return kind == Kind::Item ? std::vector<C>{C::DiscAmt2, C::DiscPerc2} : std::vector<C>{};
    case C::Qty: return {C::Profit, C::MarkUp, C::MarkDown};
    case C::OfQty: return {};
    }
    return {};
}

Outcome Changed(Column changed, Row &in, double c, const Tax &taxIn, const Rounding &r, Kind kind)
{
    const bool child = kind == Kind::Child;
    const Tax tax = child ? Tax{} : taxIn;
    // The cases write to this copy, so an early return leaves the caller's row untouched.
    Row row = in;
    double &p = row.price;
    switch (changed) {
    case Column::Price: {
        const double n = tax.net(p);
        row.profit = r.cost(n - c);
        marginsOf(row, n, c, r);
        firstOfferOnPrice(row, r);
        break;
    }
    case Column::Profit: {
        const double n = row.profit + c;
        p = r.price(tax.gross(n));
        const double base = child ? p : n;   // children measure against the rounded price
        marginsOf(row, base, c, r);
        firstOfferOnPrice(row, r);
        break;
    }
    case Column::MarkUp: {
        // The price is built up from the cost here, so without a positive cost there is nothing to
        // build on.
        if (c <= 0)
            return Outcome::CancelRow;
        // Cost 80 with mark-up 25 gives a net price of 100; at an adjusting 6 % tax the price is
        // 106, the profit 20 and the mark-down 20.
        const double n = (row.markUp + 100) * c / 100;
        p = r.price(tax.gross(n));
        row.profit = r.cost((child ? p : n) - c);
        const double base = child ? p : n;
        row.markDown = p == 0 ? 0 : r.rate(percentOf(row.profit, base));
        firstOfferOnPrice(row, r);
        break;
    }
    case Column::MarkDown: {
        if (c <= 0)
            return Outcome::CancelRow;
        // 100 % has no price and more gives a negative one
        if (row.markDown >= 100)
            return Outcome::MarkDownTooHigh;
        // Solves for the net price of which the profit is the typed share: cost 80 with mark-down
        // 20 gives 80 * 20 / 80 + 80 = 100, a profit of 20.
        const double n = c * row.markDown / (100 - row.markDown) + c;
        p = r.price(tax.gross(n));
        row.profit = r.cost((child ? p : n) - c);
        row.markUp = child && p == 0 ? 0 : r.rate(percentOf(row.profit, c));
        firstOfferOnPrice(row, r);
        break;
    }
    case Column::DiscAmt: offerAmountChanged(first(row), p, r); break;
    case Column::DiscPerc: offerPercentChanged(first(row), p, r); break;
    case Column::DiscPrice: offerPriceChanged(first(row), p, r); break;
    case Column::DiscAmt2:
        if (!child)
            offerAmountChanged(second(row), p, r);
        break;
    case Column::DiscPerc2:
        if (!child)
            offerPercentChanged(second(row), p, r);
        break;
    case Column::DiscPrice2:
        if (!child)
            offerPriceChanged(second(row), p, r);
        break;
    case Column::Qty: {
        // Equal quantities are allowed. The price and offers stay; only the margins move, because
        // c already covers the new quantity.
        if (row.qty == 0)
            return Outcome::QtyZero;
        if (row.qty > row.ofQty)
            return Outcome::QtyOverOfQty;
        // measured as a price change measures it: without the tax a taxable price includes
        const double n = tax.net(p);
        row.profit = r.cost(n - c);
        marginsOf(row, n, c, r);
        break;
    }
    case Column::OfQty:
        if (row.ofQty == 0)
            return Outcome::QtyZero;
        if (row.ofQty < row.qty)
            return Outcome::QtyOverOfQty;
        break;
    }
    in = row;
    return Outcome::Done;
}

void CostChanged(Row &row, double c, const Tax &tax, const Rounding &r)
{
    const double n = tax.net(row.price);
    row.profit = r.cost(n - c);
    // Without a cost this path stores mark-up 100, where marginsOf stores 0. A cost above the net
    // price keeps its negative mark-up but gets mark-down 0: net 8 at cost 10 gives -20 and 0.
    if (c == 0) {
        row.markUp = 100;
        row.markDown = 0;
    } else if (c > n) {
        row.markUp = r.rate(percentOf(row.profit, c));
        row.markDown = 0;
    } else {
        row.markUp = r.rate(percentOf(row.profit, c));
        // a negative cost on a row priced 0 has no mark-down to speak of
        row.markDown = r.rate(percentOf(row.profit, n));
    }
}

// Rounds to nearest whatever the general rounding switch says. The kind is trimmed before it is
// compared.
double TotalCost(const QString &costType, double unitCost, double warehouseCost, double qty, int costDigits)
{
    const QString type = costType.trimmed();
    if (type == "U")
        return RoundValue(costDigits, RoundNearest, true, unitCost * qty);
    if (type == "W")
        return RoundValue(costDigits, RoundNearest, true, warehouseCost * qty);
    return 0;
}

// At rate 6, an inclusive 106 gives tax 6 and other price 100, and an exclusive 100 gives 6 and
// 106. Neither figure is rounded here.
Gst GstOf(double price, bool taxable, bool inclusive, double rate)
{
    if (!taxable)
        return {0, price};
    if (inclusive) {
        const double net = price / ((rate + 100) / 100);
        return {price - net, net};
    }
    const double gst = rate * price / 100;
    return {gst, price + gst};
}

} // namespace pricemath
