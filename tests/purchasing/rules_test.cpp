// The order's rules without a database: the order-cost rule, a new line's
// cost fields, the one-level recalculation, discounts, input tax and the
// texts of the maximum level and the discount log.
#include "purchasing/PurchaseRules.h"

#include <gtest/gtest.h>

using namespace purchasing;

namespace {

// Midnight of the given date, so the cases' dates and the bounds of the windows compare as whole
// days.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Three costs that overlap on purpose: the special cost of 5 runs from 1 to 31 March, the second
// cost of 6 starts on 15 March and has no end, and the link's own 4 has no window. Between 15 and
// 31 March both windows are open, and that is where the order of preference shows.
SupplierLink specialAndSecond()
{
    SupplierLink l;
    l.orderCost = 4;
    l.specialCost = 5.00;
    l.specialFrom = day(2024, 3, 1);
    l.specialTo = day(2024, 3, 31);
    l.secondCost = 6.00;
    l.secondFrom = day(2024, 3, 15);
    return l;
}

} // namespace

TEST(PurchaseCostRule, SpecialCostWinsInsideItsWindowThenTheSecondCostThenTheLinksCost)
{
    const Rounding r;
    // 20 March lies in both windows, so 5.00 proves that the special cost goes first. On 1 April
    // only the second cost is still running, and 28 February comes before both windows, which
    // leaves the link's 4.00.
    struct Case {
        QDateTime date;
        double cost;
    } cases[] = {{day(2024, 3, 20), 5.00}, {day(2024, 4, 1), 6.00}, {day(2024, 2, 28), 4.00}};
    for (const Case &c : cases) {
        const OrderCost price = OrderCostRule(3.0, specialAndSecond(), SupplierTerms{}, c.date, 0, 0, r);
        EXPECT_EQ(price.cost, c.cost) << c.date.toString().toStdString();
        EXPECT_TRUE(price.currency.isEmpty());
        // the general order cost replaces each of them on a local line
        EXPECT_EQ(NewLineCosts(price, 1, std::nullopt, true, 3.0, r).cost, 3.0);
        // With the flag off, the cost found by the rule goes into the line and the general cost of
        // 3.0 is ignored.
        EXPECT_EQ(NewLineCosts(price, 1, std::nullopt, false, 3.0, r).cost, c.cost);
    }
    // a special cost of 0 inside its window is a cost of 0
    SupplierLink zero = specialAndSecond();
    zero.specialCost = 0.0;
    // The second cost of 6 is also running on 20 March, so a rule that took 0 for "not set" would
    // return 6 here, or the link's 4.
    EXPECT_EQ(OrderCostRule(3.0, zero, {}, day(2024, 3, 20), 0, 0, r).cost, 0.0);
}

TEST(PurchaseCostRule, CurrenciesOfTheLinkAndOfTheSupplier)
{
    const Rounding r;
    SupplierLink usd;
    usd.currency = "USD";
    usd.currencyAmount = 10;
    // A local cost far from the currency amount: if the rule picked it for a link in currency, the
    // 10 expected below would turn into 99.
    usd.orderCost = 99;
    const OrderCost linked = OrderCostRule(3.0, usd, {}, day(2024, 3, 1), 4.2, 1, r);
    EXPECT_EQ(linked, (OrderCost{10, "USD", 0}));
    // In a currency line localCost holds the amount in the currency and cost the converted one: 10
    // * 4.2 / 1 = 42. The flag and the general cost of 3.0 are passed as for a local line, yet
    // they must not replace the cost here.
    const LineFigures f = NewLineCosts(linked, 1, Rates{1, 4.2}, true, 3.0, r);
    EXPECT_DOUBLE_EQ(f.localCost, 10);
    EXPECT_DOUBLE_EQ(f.cost, 42);
    EXPECT_DOUBLE_EQ(f.costTotal, 42);

    // no link, a supplier in currency: the local cost in its currency
    SupplierTerms supplier;
    supplier.currency = "USD";
    // The local cost is divided by the rate: 42 / 4.2 = 10. The supplier's currency is used only
    // because there is no link to give one.
    EXPECT_EQ(OrderCostRule(42.0, std::nullopt, supplier, day(2024, 3, 1), 4.2, 1, r), (OrderCost{10, "USD", 0}));
}

TEST(PurchaseCostRule, DiscountWindows)
{
    const Rounding r;
    SupplierTerms supplier;
    supplier.discount = 3;
    supplier.discountFrom = day(2024, 1, 1);
    supplier.discountTo = day(2024, 12, 31);
    SupplierLink link;
    link.orderCost = 4;
    link.discount = 10;
    link.discountFrom = day(2024, 3, 1);
    link.discountTo = day(2024, 3, 31);
    struct Case {
        const char *name;
        QDateTime date;
        QDateTime linkTo;
        double discount;
    } cases[] = {
        {"item discount inside its window wins", day(2024, 3, 10), day(2024, 3, 31), 10},
        {"outside it the supplier's", day(2024, 4, 10), day(2024, 3, 31), 3},
        {"an empty to-date never applies", day(2024, 3, 10), QDateTime(), 3},
        {"outside both none", day(2025, 1, 10), day(2024, 3, 31), 0},
    };
    // The link's to-date is replaced for each case. In the third one the from-date has passed but
    // the window has no end, so the item's 10 is dropped and the supplier's 3 applies; the second
    // cost, by contrast, needs no end date.
    for (const Case &c : cases) {
        SupplierLink l = link;
        l.discountTo = c.linkTo;
        EXPECT_EQ(OrderCostRule(3.0, l, supplier, c.date, 0, 0, r).discount, c.discount) << c.name;
        // The same choice is reached by two routes that have to agree. DiscountRate may return no
        // value, which counts as 0 here, while the order cost carries a plain 0.
        const std::optional<double> rate = DiscountRate(l, supplier, supplier.discount, c.date);
        EXPECT_EQ(rate.value_or(0), c.discount) << c.name;
    }
}

TEST(PurchaseRecalculation, QuantityCostDiscountAndTotalOneLevelDeep)
{
    const Rounding r;
    // A consistent line to start from: the gross is 10 * 2 = 20, the rate of 0.05 makes the
    // discount 1 and the total 19. recvUnit holds the discount rate as a fraction.
    LineFigures saved;
    saved.qty = 10;
    saved.cost = 2;
    saved.recvUnit = 0.05;
    saved.costDisc = 1;
    saved.costTotal = 19;
    saved.price = 3;

    LineFigures l = saved;
    // The rate is kept and the amounts follow: the gross becomes 40, the discount 0.05 * 40 = 2,
    // the total 38 and the selling total 20 * 3 = 60. Without a currency the local figures are the
    // same as the others.
    l.qty = 20;
    ASSERT_TRUE(Recalculate(l, Figure::Qty, false, false, r));
    EXPECT_DOUBLE_EQ(l.costDisc, 2);
    EXPECT_DOUBLE_EQ(l.costTotal, 38);
    EXPECT_DOUBLE_EQ(l.localCostDisc, 2);
    EXPECT_DOUBLE_EQ(l.localCostTotal, 38);
    EXPECT_DOUBLE_EQ(l.dueQty, 20);
    EXPECT_DOUBLE_EQ(l.total, 60);

    // a typed total gives the unit cost back (and, without a currency, the twin total)
    l.cost = 0;
    // The line carries on from the step before, so its discount of 2 is added back to reach the
    // unit cost: (38 + 2) / 20 = 2. The cost was cleared first so that an untouched value cannot
    // pass.
    l.costTotal = 38;
    ASSERT_TRUE(Recalculate(l, Figure::CostTotal, false, false, r));
    EXPECT_DOUBLE_EQ(l.cost, 2);
    EXPECT_DOUBLE_EQ(l.localCost, 2);
    EXPECT_DOUBLE_EQ(l.localCostTotal, 38);

    // a typed discount derives the rate
    l.costDisc = 4;
    // The gross is still 20 * 2 = 40, so a discount of 4 is a rate of 0.1 and leaves 36.
    ASSERT_TRUE(Recalculate(l, Figure::CostDisc, false, false, r));
    EXPECT_DOUBLE_EQ(l.recvUnit, 0.1);
    EXPECT_DOUBLE_EQ(l.costTotal, 36);
}

TEST(PurchaseRecalculation, WrongModeAndZeroBaseAreRefused)
{
    const Rounding r;
    LineFigures l;
    l.qty = 2;
    l.cost = 5;
    QString refusal;
    // LocalCost can be typed only in a currency line and Cost only in a line without one; each
    // call here asks for the figure that does not fit its flags.
    EXPECT_FALSE(Recalculate(l, Figure::LocalCost, false, false, r, &refusal));
    EXPECT_FALSE(Recalculate(l, Figure::Cost, false, true, r, &refusal));
    EXPECT_TRUE(refusal.isEmpty()) << "a figure of the other mode is dropped silently";

    LineFigures zero;
    zero.qty = 3;
    zero.costDisc = 1;
    // With a cost of 0 the gross is 0 and no rate can be derived from the discount. Unlike a
    // figure of the wrong mode, this refusal gives its text; the string was still empty before the
    // call.
    EXPECT_FALSE(Recalculate(zero, Figure::CostDisc, false, false, r, &refusal));
    EXPECT_EQ(refusal, ZeroDiscountBaseText);
}

TEST(PurchaseRecalculation, CurrencyFiguresFollowTheRates)
{
    const Rounding r;
    LineFigures l;
    l.qty = 2;
    l.foreign = 1;
    l.local = 4.2;
    l.localCost = 10;
    // The typed figure is in the currency: 2 * 10 = 20 there, then 10 * 4.2 / 1 = 42 a unit and 84
    // for the line.
    ASSERT_TRUE(Recalculate(l, Figure::LocalCost, true, true, r));
    EXPECT_DOUBLE_EQ(l.localCostTotal, 20);
    EXPECT_DOUBLE_EQ(l.cost, 42);
    EXPECT_DOUBLE_EQ(l.costTotal, 84);
}

TEST(PurchaseLineSave, DiscountRateAndInputTax)
{
    const Rounding r;
    LineFigures l = NewLineCosts({2, "", 0}, 10, std::nullopt, false, 2, r);
    // A new line starts with -1, which marks a rate not yet derived and is no discount;
    // ApplyDiscountRate has to replace it whether or not there is a rate.
    EXPECT_EQ(l.recvUnit, -1);
    // The rate comes in as a percentage and is stored as a fraction: 5% of 10 * 2 is 1, kept as
    // 0.05.
    ApplyDiscountRate(l, 5.0, false, r);
    EXPECT_DOUBLE_EQ(l.costDisc, 1);
    EXPECT_DOUBLE_EQ(l.costTotal, 19);
    EXPECT_DOUBLE_EQ(l.recvUnit, 0.05);

    LineFigures none = NewLineCosts({2, "", 0}, 10, std::nullopt, false, 2, r);
    ApplyDiscountRate(none, std::nullopt, false, r);
    EXPECT_EQ(none.recvUnit, 0) << "a rate never derived becomes 0";
    EXPECT_DOUBLE_EQ(none.costTotal, 20);

    const InputTax tax = InputTaxOf(100, 6, r);
    EXPECT_DOUBLE_EQ(tax.amount, 100);
    EXPECT_DOUBLE_EQ(tax.tax, 6);
    EXPECT_DOUBLE_EQ(tax.costWithTax, 106);
}

TEST(PurchaseTexts, MaximumLevelAndDiscountLog)
{
    // The texts are compared character by character, including the line breaks, which are a line
    // feed followed by a carriage return.
    EXPECT_EQ(MaxLevelText(8, 10),
              "Order Qty + Balance Not Allow Exceed Max Level !\n\r\n\rBalance Qty   : 8\n\rMaximum Level : 10");
    EXPECT_EQ(MaxLevelPostingText("P1", "Item P1", 8, 10),
              "Order Qty + Balance Not Allow Exceed Max Level !\n\rP1 : Item P1\n\r\n\rBalance Qty   : 8\n\r"
              "Maximum Level : 10");
    // The time is written on the twelve-hour clock, so 14:07:09 becomes 02:07:09 PM, and the rates
    // are logged as fractions under the "Disc%" labels.
    EXPECT_EQ(DiscountLogLine(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "S01-P-0000000001-S01", "P1-1", 20, 2,
                              0.05, 0.1),
              "2024-03-05 02:07:09 PM <CHANGE> SID: S01-P-0000000001-S01|PLULink: P1-1|Qty: 20|Cost: 2|"
              "Old Disc%: 0.05|New Disc%: 0.1");
    // The name has year and month only, so the entries of one month share a file.
    EXPECT_EQ(DiscountLogFile("/x/Log/PODisc_Log", QDate(2024, 3, 5)), "/x/Log/PODisc_Log/202403.txt");
}

TEST(PurchaseCurrencyButton, LinesTakeTheHeadersRatesAndANothingCostBecomesOneCent)
{
    // Digits of -2 round to two decimals: 1.234 * 4.2 = 5.1828 is kept as 5.18.
    Rounding r;
    r.costDigits = -2;
    r.amountDigits = -2;
    r.priceEnabled = true;
    struct Case {
        double qty, cost, costDisc;
        double local, foreign;
        double localCost, localCostDisc, localCostTotal;
    } cases[] = {
        {3, 10, 0, 1, 4.2, 42, 0, 126},          // USD 10 at 1 : 4.2
        {2, 10, 1.234, 1, 4.2, 42, 5.18, 78.82},  // the discount at the amount digits
        {5, 0.001, 0, 1, 1, 0.01, 0, 0.05},       // a cost rounding to 0 is kept as 0.01
        {1, 0, 0, 4, 1, 0.01, 0, 0.01},
    };
    // The factor is foreign / local. In the second case the total is 2 * 42 - 5.18 = 78.82, taken
    // from the rounded discount; in the third the cost is raised to 0.01 before it is multiplied,
    // so five pieces come to 0.05.
    for (const Case &c : cases) {
        LineFigures l;
        l.qty = c.qty;
        l.cost = c.cost;
        l.costDisc = c.costDisc;
        l.costTotal = 99;   // the local figures stay as they are
        ConvertToHeaderRates(l, c.local, c.foreign, r);
        EXPECT_DOUBLE_EQ(l.localCost, c.localCost) << c.cost;
        EXPECT_DOUBLE_EQ(l.localCostDisc, c.localCostDisc) << c.cost;
        EXPECT_DOUBLE_EQ(l.localCostTotal, c.localCostTotal) << c.cost;
        EXPECT_EQ(l.local, c.local);
        EXPECT_EQ(l.foreign, c.foreign);
        EXPECT_EQ(l.cost, c.cost);
        EXPECT_EQ(l.costTotal, 99);
    }
}

TEST(PurchaseGridColumns, CalculatedColumns)
{
    // The expected figures are the discount a unit, its percentage, the markup on cost, the margin
    // on price and the profit. For the first case they are 1 / 10, 1 / 20, (3 - 2) / 2, (3 - 2) /
    // 3 and 30 - 19. The flag switches off the discount percentage alone. A price of 0 against a
    // cost of 2 is a markup of -100, while the margin, having no price to divide by, is 0.
    struct Case {
        double qty, cost, costDisc, costTotal, price, total;
        bool otherCost;
        LineColumns expected;
    } cases[] = {
        // 10 at 2 less 1: 0.10 a unit, 5% of the gross; price 3 gives 50% up, 33.33% down
        {10, 2, 1, 19, 3, 30, true, {0.1, 5, 50, 33.33, 11}},
        {10, 2, 1, 19, 3, 30, false, {0.1, 0, 50, 33.33, 11}},
        // no cost, no price, no quantity: the ratios are 0
        {0, 0, 0, 0, 0, 0, true, {0, 0, 0, 0, 0}},
        {4, 2, 0, 8, 0, 0, true, {0, 0, -100, 0, -8}},
    };
    for (const Case &c : cases) {
        LineFigures l;
        l.qty = c.qty;
        l.cost = c.cost;
        l.costDisc = c.costDisc;
        l.costTotal = c.costTotal;
        l.price = c.price;
        l.total = c.total;
        EXPECT_EQ(CalculatedColumns(l, c.otherCost, -2, -2), c.expected) << c.qty << " " << c.otherCost;
    }
}
