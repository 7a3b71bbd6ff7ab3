/*
 * Checks the arithmetic that ties a price row's cost, price, profit, margins, offers and tax
 * together. Cases fill a Row as if one column had just been typed, pass that column to Changed
 * with a cost, a Tax, a Rounding and a Kind, then read the recalculated fields back from the same
 * Row. CostChanged is the separate entry for a new cost, while TotalCost, GstOf and the Rounding
 * methods are checked directly. Detached is held against what Changed writes, because the two must
 * agree column by column. Each test builds its own rows, so the tests share no state and can run
 * in any order.
 */
#include "items/PriceMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace pricemath;

namespace {

// The general rounding switch on and two decimals everywhere; prices are not
// rounded unless a case says so.
Rounding twoDecimals()
{
    Rounding r;
    r.generalOn = true;
    return r;
}

// Fields other than the two prices keep Row's defaults, and callers lean on that: the second offer
// starts at 0, and the default quantities must pass the quantity check when Qty is the typed
// column.
Row withPrice(double price, double offer = 0)
{
    Row row;
    row.price = price;
    row.discPrice = offer;
    return row;
}

} // namespace

TEST(PriceMath, TotalCostFollowsTheLevelsCostKind)
{
    // The kind picks which unit cost is multiplied by the quantity: "U" takes the first, 5 * 3 =
    // 15, and "W" the second, 9 * 3 = 27. A trailing blank as in "U " still matches, while an
    // unknown or empty kind costs 0 instead of failing.
    EXPECT_DOUBLE_EQ(TotalCost("U", 5, 9, 3, -2), 15);
    EXPECT_DOUBLE_EQ(TotalCost("W", 5, 9, 3, -2), 27);
    EXPECT_DOUBLE_EQ(TotalCost("U ", 1.005, 0, 1, -2), 1.01);   // rounded to the cost digits, always
    EXPECT_DOUBLE_EQ(TotalCost("X", 5, 9, 3, -2), 0);
    EXPECT_DOUBLE_EQ(TotalCost("", 5, 9, 3, -2), 0);
}

TEST(PriceMath, MarkUpAndMarkDownGivePriceProfitAndTheOtherMargin)
{
    // The cost is 15. A mark-up is a percentage of cost, so 20 gives 15 * 1.20 = 18 and a
    // mark-down of 3 / 18 = 16.67. A mark-down is a percentage of price, so 25 gives 15 / 0.75 =
    // 20 and a mark-up of 5 / 15 = 33.33.
    const double cost = TotalCost("U", 5, 0, 3, -2);
    Row up = withPrice(0);
    up.markUp = 20;
    ASSERT_EQ(Changed(Column::MarkUp, up, cost, Tax{}, twoDecimals(), Kind::Item), Outcome::Done);
    EXPECT_DOUBLE_EQ(up.price, 18);
    EXPECT_DOUBLE_EQ(up.profit, 3);
    EXPECT_DOUBLE_EQ(up.markDown, 16.67);

    Row down = withPrice(0);
    down.markDown = 25;
    ASSERT_EQ(Changed(Column::MarkDown, down, cost, Tax{}, twoDecimals(), Kind::Item), Outcome::Done);
    EXPECT_DOUBLE_EQ(down.price, 20);
    EXPECT_DOUBLE_EQ(down.profit, 5);
    EXPECT_DOUBLE_EQ(down.markUp, 33.33);
}

TEST(PriceMath, TaxInclusivePricesMeasureProfitOnTheNetPrice)
{
    // With the flag set, 107 holds 7% tax and the net price is 107 / 1.07 = 100. Profit is 100 -
    // 80 = 20, which is 25% of cost and 20% of the net price. Typing a profit runs the other way:
    // (80 + 30) * 1.07 = 117.7.
    const Tax tax{true, 7};
    Row row = withPrice(107);
    ASSERT_EQ(Changed(Column::Price, row, 80, tax, twoDecimals(), Kind::Item), Outcome::Done);
    EXPECT_DOUBLE_EQ(row.profit, 20);
    EXPECT_DOUBLE_EQ(row.markUp, 25);
    EXPECT_DOUBLE_EQ(row.markDown, 20);
    row.profit = 30;
    ASSERT_EQ(Changed(Column::Profit, row, 80, tax, twoDecimals(), Kind::Item), Outcome::Done);
    EXPECT_DOUBLE_EQ(row.price, 117.7);
    EXPECT_DOUBLE_EQ(row.markUp, 37.5);

    // without the adjustment (profit incl. tax, or a non-taxable item) price and net price are one
    Row plain = withPrice(107);
    ASSERT_EQ(Changed(Column::Price, plain, 80, Tax{false, 7}, twoDecimals(), Kind::Item), Outcome::Done);
    EXPECT_DOUBLE_EQ(plain.profit, 27);
    // and children never adjust
    Row child = withPrice(107);
    ASSERT_EQ(Changed(Column::Price, child, 80, tax, twoDecimals(), Kind::Child), Outcome::Done);
    EXPECT_DOUBLE_EQ(child.profit, 27);
}

TEST(PriceMath, OffersFollowTheirAmountPercentOrPrice)
{
    struct Case {
        Column typed;
        double value, price, amount, percent;
    };
    // The price is 100 in all cases, so amount and percentage come out equal. Each offer can be
    // driven from any of its three fields, and both offers must give the same figures.
    const Case cases[] = {
        {Column::DiscPrice, 90, 90, 10, 10},
        {Column::DiscPerc, 15, 85, 15, 15},
        {Column::DiscAmt, 25, 75, 25, 25},
        {Column::DiscPrice2, 90, 90, 10, 10},
        {Column::DiscPerc2, 15, 85, 15, 15},
        {Column::DiscAmt2, 25, 75, 25, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(FieldName(c.typed).toStdString());
        Row row = withPrice(100);
        const bool second = c.typed == Column::DiscPrice2 || c.typed == Column::DiscPerc2 || c.typed == Column::DiscAmt2;
        // The reference must bind to this iteration's row, so that the assignment below lands in
        // the field Changed will read. The last branch catches whatever is left, so a column added
        // to the cases needs a branch of its own or its value goes into discAmt2.
        double &typed = c.typed == Column::DiscPrice    ? row.discPrice
                        : c.typed == Column::DiscPerc   ? row.discPerc
                        : c.typed == Column::DiscAmt    ? row.discAmt
                        : c.typed == Column::DiscPrice2 ? row.discPrice2
                        : c.typed == Column::DiscPerc2  ? row.discPerc2
                                                        : row.discAmt2;
        typed = c.value;
        ASSERT_EQ(Changed(c.typed, row, 60, Tax{}, twoDecimals(), Kind::Item), Outcome::Done);
        EXPECT_DOUBLE_EQ(second ? row.discPrice2 : row.discPrice, c.price);
        EXPECT_DOUBLE_EQ(second ? row.discAmt2 : row.discAmt, c.amount);
        EXPECT_DOUBLE_EQ(second ? row.discPerc2 : row.discPerc, c.percent);
        // the other offer is left alone
        EXPECT_DOUBLE_EQ(second ? row.discPrice : row.discPrice2, 0);
    }
}

TEST(PriceMath, ChangingThePriceKeepsBothOfferPrices)
{
    Row row = withPrice(120, 90);
    // Only the first offer is measured again: 120 - 90 = 30, or 25%. The second keeps 5 and 5 even
    // though 120 - 95 is 25, so a price change must not touch any of its three fields.
    row.discPrice2 = 95;
    row.discAmt2 = 5;
    row.discPerc2 = 5;
    ASSERT_EQ(Changed(Column::Price, row, 60, Tax{}, twoDecimals(), Kind::Item), Outcome::Done);
    EXPECT_DOUBLE_EQ(row.discPrice, 90);
    EXPECT_DOUBLE_EQ(row.discAmt, 30);
    EXPECT_DOUBLE_EQ(row.discPerc, 25);
    EXPECT_DOUBLE_EQ(row.discPrice2, 95);
    EXPECT_DOUBLE_EQ(row.discAmt2, 5);
    EXPECT_DOUBLE_EQ(row.discPerc2, 5);
}

// The offer price is what the till charges, tax and all: whichever figure
// moved the price, the offer's discount is the price less the offer price and
// its percentage is of the price, as if the offer price had been typed.
TEST(PriceMath, AnOffersDiscountIsMeasuredOnThePriceTheTillCharges)
{
    const Tax tax{true, 7};
    struct Case {
        Column typed;
        double value, offer;
        double price, discAmt, discPerc;
    };
    // The net price is 100 for the mark-up (80 * 1.25) and the mark-down (80 / 0.8), hence 107
    // with tax. The discount is 107 - 90 = 17 and 17 / 107 = 15.89%; measuring it on the net 100
    // would give 10 instead. An offer price of 0 counts as a full discount, 107 and 100%.
    const Case cases[] = {
        {Column::Price, 107, 0, 107, 107, 100},
        {Column::Price, 107, 90, 107, 17, 15.89},
        {Column::Profit, 30, 90, 117.7, 27.7, 23.53},
        {Column::MarkUp, 25, 90, 107, 17, 15.89},
        {Column::MarkDown, 20, 90, 107, 17, 15.89},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(FieldName(c.typed).toStdString() + " " + std::to_string(c.offer));
        // Unless the price itself is typed it starts at 0, so the expected price can only come
        // from the cascade.
        Row row = withPrice(c.typed == Column::Price ? c.value : 0, c.offer);
        if (c.typed == Column::Profit)
            row.profit = c.value;
        if (c.typed == Column::MarkUp)
            row.markUp = c.value;
        if (c.typed == Column::MarkDown)
            row.markDown = c.value;
        ASSERT_EQ(Changed(c.typed, row, 80, tax, twoDecimals(), Kind::Item), Outcome::Done);
        EXPECT_DOUBLE_EQ(row.price, c.price);
        EXPECT_DOUBLE_EQ(row.discAmt, c.discAmt);
        EXPECT_DOUBLE_EQ(row.discPerc, c.discPerc);
        // Running the offer price through its own cascade on a copy must give the same discount,
        // which keeps the two routes from drifting apart.
        Row typedOffer = row;
        ASSERT_EQ(Changed(Column::DiscPrice, typedOffer, 80, tax, twoDecimals(), Kind::Item), Outcome::Done);
        EXPECT_DOUBLE_EQ(typedOffer.discAmt, row.discAmt);
        EXPECT_DOUBLE_EQ(typedOffer.discPerc, row.discPerc);
    }
}

TEST(PriceMath, ZeroCostAndZeroPriceGiveDefinedFigures)
{
    // a typed price on a row without cost: the whole net price is profit, no margins
    Row row = withPrice(50);
    // 50 / 1.07 = 46.73 is all profit. The mark-down is 0 as well, although profit over net price
    // would be 100%, because both margins are dropped when there is no cost.
    ASSERT_EQ(Changed(Column::Price, row, 0, Tax{true, 7}, twoDecimals(), Kind::Item), Outcome::Done);
    EXPECT_DOUBLE_EQ(row.profit, 46.73);
    EXPECT_DOUBLE_EQ(row.markUp, 0);
    EXPECT_DOUBLE_EQ(row.markDown, 0);

    // a price of 0: no division by it anywhere
    for (Column typed : {Column::Price, Column::Profit, Column::DiscAmt, Column::DiscPrice, Column::Qty}) {
        SCOPED_TRACE(FieldName(typed).toStdString());
        Row zero = withPrice(0);
        // A profit of -10 on a cost of 10 brings the computed price to 0, so the division is at
        // risk after the price is worked out and not only on the way in. A discount of 5 on a
        // price of 0 puts the percentage at the same risk.
        zero.profit = typed == Column::Profit ? -10 : 0;
        zero.discAmt = typed == Column::DiscAmt ? 5 : 0;
        ASSERT_EQ(Changed(typed, zero, 10, Tax{true, 7}, twoDecimals(), Kind::Item), Outcome::Done);
        // isfinite rejects both infinity and NaN, the results of dividing a non-zero figure and 0
        // by 0.
        for (double v : {zero.price, zero.profit, zero.markUp, zero.markDown, zero.discAmt, zero.discPerc})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_DOUBLE_EQ(zero.markDown, 0);
        EXPECT_DOUBLE_EQ(zero.discPerc, 0);
    }
}

TEST(PriceMath, CostChangeRecomputesMarginsAndNeverThePrice)
{
    struct Case {
        double price, cost, profit, markUp, markDown;
    };
    // These edge values differ from a typed price: there a cost of 0 gives a mark-up of 0, here
    // 100. With cost 80 and price 50 the mark-up goes negative, -30 / 80 = -37.5%, but the
    // mark-down stops at 0. A cost of -5 gives a profit of 5 and 5 / -5 = -100%.
    const Case cases[] = {
        {100, 80, 20, 25, 20},     // cost below the price
        {100, 0, 100, 100, 0},     // no cost: mark-up 100, not 0
        {50, 80, -30, -37.5, 0},   // cost above the price: no mark-down
        {0, -5, 5, -100, 0},       // negative cost on a row priced 0: defined, no division by 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cost);
        Row row = withPrice(c.price, 7);
        CostChanged(row, c.cost, Tax{}, twoDecimals());
        EXPECT_DOUBLE_EQ(row.price, c.price);
        EXPECT_DOUBLE_EQ(row.discPrice, 7);
        EXPECT_DOUBLE_EQ(row.profit, c.profit);
        EXPECT_DOUBLE_EQ(row.markUp, c.markUp);
        EXPECT_DOUBLE_EQ(row.markDown, c.markDown);
    }
    // tax-inclusive prices are measured net
    Row taxed = withPrice(107);
    CostChanged(taxed, 80, Tax{true, 7}, twoDecimals());
    EXPECT_DOUBLE_EQ(taxed.profit, 20);
    EXPECT_DOUBLE_EQ(taxed.markDown, 20);
}

TEST(PriceMath, RefusedChangesLeaveTheRowAsItWas)
{
    struct Case {
        const char *what;
        Column typed;
        double qty, ofQty, cost, markUp, markDown;
        Outcome outcome;
    };
    // Only the typed column decides which check applies. Zero is tested before the comparison: an
    // ofQty of 0 is also below a qty of 1, yet the answer is QtyZero. A mark-down of 100 would
    // divide the cost by 0, and 150 would turn the price negative, 15 / -0.5 = -30.
    const Case cases[] = {
        {"qty 3 of 2", Column::Qty, 3, 2, 15, 0, 0, Outcome::QtyOverOfQty},
        {"qty 0", Column::Qty, 0, 2, 15, 0, 0, Outcome::QtyZero},
        {"of qty 0", Column::OfQty, 1, 0, 15, 0, 0, Outcome::QtyZero},
        {"of qty below qty", Column::OfQty, 3, 2, 15, 0, 0, Outcome::QtyOverOfQty},
        {"mark-up without cost", Column::MarkUp, 1, 1, 0, 20, 0, Outcome::CancelRow},
        {"mark-up on a negative cost", Column::MarkUp, 1, 1, -4, 20, 0, Outcome::CancelRow},
        {"mark-down without cost", Column::MarkDown, 1, 1, 0, 0, 20, Outcome::CancelRow},
        {"mark-down 100", Column::MarkDown, 1, 1, 15, 0, 100, Outcome::MarkDownTooHigh},
        {"mark-down 150", Column::MarkDown, 1, 1, 15, 0, 150, Outcome::MarkDownTooHigh},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Row row = withPrice(40, 30);
        row.profit = 11;
        row.qty = c.qty;
        row.ofQty = c.ofQty;
        row.markUp = c.markUp;
        row.markDown = c.markDown;
        // The copy is taken after the typed value is set, so a refusal leaves that value in the
        // row; putting the old one back is not done by Changed.
        const Row before = row;
        EXPECT_EQ(Changed(c.typed, row, c.cost, Tax{}, twoDecimals(), Kind::Item), c.outcome);
        // Comparing bytes covers every field without listing them, but relies on Row being plain
        // data: padding or a member owning memory would make the result meaningless.
        EXPECT_EQ(std::memcmp(&row, &before, sizeof row), 0);
    }
    // equal quantities pass; a new quantity re-measures the margins as a typed
    // price does, on the price without the tax it includes
    Row row = withPrice(107);
    row.qty = 2;
    row.ofQty = 2;
    ASSERT_EQ(Changed(Column::Qty, row, 80, Tax{true, 7}, twoDecimals(), Kind::Item), Outcome::Done);
    EXPECT_DOUBLE_EQ(row.profit, 20);
    EXPECT_DOUBLE_EQ(row.markUp, 25);
    EXPECT_DOUBLE_EQ(row.markDown, 20);
    EXPECT_EQ(Changed(Column::OfQty, row, 30, Tax{}, twoDecimals(), Kind::Item), Outcome::Done);
}

TEST(PriceMath, EachFigureHasItsOwnRounding)
{
    // Digits count from the decimal point, so -2 keeps two decimals and 0 keeps whole units.
    // Prices and amounts share amountDigits but have separate switches and methods, which is why
    // 1.231 goes up to 1.24 while 1.239 goes down to 1.23.
    Rounding r;
    r.amountDigits = -2;
    r.costDigits = -3;
    r.rateDigits = -1;
    r.priceOn = true;
    r.priceMethod = 2;   // up
    r.generalOn = true;
    r.generalMethod = 1;   // down
    EXPECT_DOUBLE_EQ(r.price(1.231), 1.24);
    EXPECT_DOUBLE_EQ(r.amount(1.239), 1.23);
    EXPECT_DOUBLE_EQ(r.cost(1.2349), 1.234);
    EXPECT_DOUBLE_EQ(r.rate(12.39), 12.3);
    Rounding off;   // switches off: figures stay as computed
    EXPECT_DOUBLE_EQ(off.price(1.231), 1.231);
    EXPECT_DOUBLE_EQ(off.rate(12.39), 12.39);

    // a cascade uses price rounding for the offer price and amount rounding for the discount
    Row row = withPrice(10);
    // The discount 3.3333 is cut to 3.33 and the offer price 6.6667 raised to 6.67, so the two
    // still add up to 10.
    row.discPerc = 33.333;
    ASSERT_EQ(Changed(Column::DiscPerc, row, 0, Tax{}, r, Kind::Item), Outcome::Done);
    EXPECT_DOUBLE_EQ(row.discPrice, 6.67);
    EXPECT_DOUBLE_EQ(row.discAmt, 3.33);
}

TEST(PriceMath, ChildrenTakeProfitFromTheRoundedPrice)
{
    Rounding r = twoDecimals();
    r.priceOn = true;
    r.amountDigits = 0;   // prices to whole units
    r.priceMethod = 2;    // up
    Row item = withPrice(0), child = withPrice(0);
    item.markUp = child.markUp = 21;
    ASSERT_EQ(Changed(Column::MarkUp, item, 15, Tax{true, 7}, r, Kind::Item), Outcome::Done);
    ASSERT_EQ(Changed(Column::MarkUp, child, 15, Tax{true, 7}, r, Kind::Child), Outcome::Done);
    EXPECT_DOUBLE_EQ(item.price, 20);   // 18.15 grossed up to 19.42, rounded up
    // An item's profit comes from the net price before rounding, 18.15 - 15. It also keeps its
    // decimals with amountDigits at 0, so profit is not rounded to the amount digits. The child
    // works back from its rounded price: 19 - 15 = 4, and 4 / 19 = 21.05%.
    EXPECT_DOUBLE_EQ(item.profit, 3.15);
    EXPECT_DOUBLE_EQ(child.price, 19);   // no tax, 18.15 rounded up
    EXPECT_DOUBLE_EQ(child.profit, 4);
    EXPECT_DOUBLE_EQ(child.markDown, 21.05);

    // a child has no second offer: typing into it recalculates nothing
    Row second = withPrice(100);
    second.discPrice2 = 90;
    ASSERT_EQ(Changed(Column::DiscPrice2, second, 0, Tax{}, r, Kind::Child), Outcome::Done);
    EXPECT_DOUBLE_EQ(second.discAmt2, 0);
    EXPECT_TRUE(Detached(Column::DiscPrice2, Kind::Child).empty());
}

// A cascade writes only the columns whose handlers it detaches: a write to
// any other column would start a second cascade.
TEST(PriceMath, CascadesWriteOnlyTheColumnsTheyDetach)
{
    const std::vector<Column> all = {Column::Price,     Column::Profit,    Column::MarkUp,   Column::MarkDown,
                                     Column::DiscAmt,   Column::DiscPerc,  Column::DiscPrice, Column::DiscAmt2,
                                     Column::DiscPerc2, Column::DiscPrice2, Column::Qty,     Column::OfQty};
    const auto value = [](const Row &r, Column c) {
        // The array is indexed by the numeric value of Column, so its order must follow the enum.
        // A new column needs an entry here at the matching position and one in the list above, or
        // the lookup reads the wrong field or past the end.
        const double *v[] = {&r.price,    &r.profit,    &r.markUp,     &r.markDown, &r.discAmt, &r.discPerc,
                             &r.discPrice, &r.discAmt2, &r.discPerc2, &r.discPrice2, &r.qty,    &r.ofQty};
        return *v[int(c)];
    };
    for (Kind kind : {Kind::Item, Kind::Child})
        for (Column typed : all) {
            SCOPED_TRACE(FieldName(typed).toStdString());
            Row row;
            // The figures do not agree with one another, so a recalculated column shows up as a
            // change. They also pass every refusal check, with qty 1 of 2, a mark-down below 100
            // and a positive cost of 17, so each typed column reaches Done.
            row.price = 123.45;
            row.profit = 7;
            row.markUp = 31;
            row.markDown = 27;
            row.discAmt = row.discAmt2 = 3;
            row.discPerc = row.discPerc2 = 4;
            row.discPrice = row.discPrice2 = 99;
            row.qty = 1;
            row.ofQty = 2;
            const Row before = row;
            ASSERT_EQ(Changed(typed, row, 17, Tax{true, 7}, twoDecimals(), kind), Outcome::Done);
            const std::vector<Column> detached = Detached(typed, kind);
            for (Column c : all) {
                // Exact comparison is right here, since an untouched double keeps its value. The
                // typed column is held to the same rule: if the cascade alters it, it must be
                // detached too.
                if (value(row, c) != value(before, c)) {
                    EXPECT_NE(std::find(detached.begin(), detached.end(), c), detached.end())
                        << FieldName(c).toStdString() << " written but not detached";
                }
            }
        }
}

TEST(PriceMath, TaxColumnsOnEitherSideOfThePrice)
{
    // The second argument says whether tax applies at all and overrides the third, which says
    // whether the price already includes it. Without tax both prices stay 107.
    const Gst none = GstOf(107, false, true, 7);
    EXPECT_DOUBLE_EQ(none.gst, 0);
    EXPECT_DOUBLE_EQ(none.otherPrice, 107);
    const Gst incl = GstOf(107, true, true, 7);
    EXPECT_DOUBLE_EQ(incl.otherPrice, 100);
    // The tolerance allows for the last-bit error that 107 / 1.07 can leave in the tax share.
    EXPECT_NEAR(incl.gst, 7, 1e-9);
    const Gst excl = GstOf(100, true, false, 7);
    EXPECT_DOUBLE_EQ(excl.gst, 7);
    EXPECT_DOUBLE_EQ(excl.otherPrice, 107);
}
