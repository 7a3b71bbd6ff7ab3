// The average-cost rules of a receipt, as tables of cases.
#include "stock/ReceivingLedger.h"

#include <gtest/gtest.h>
#include <cmath>
#include <optional>

using namespace stock;

namespace {

ReceiptRounding twoDecimals()
{
    // quantities to 3 decimals, costs and amounts to 2, rounding on
    return {-3, -2, -2, 0, true};
}

} // namespace

TEST(ReceiptAverage, PlainItemRules)
{
    struct Case {
        const char *name;
        double balance, average;
        ReceiptFigures line;
        bool averageMethod;
        double expected;
        std::optional<CostLogFigures> log;
    };
    const Case cases[] = {
        {"10 at 5 plus 10 for 70", 10, 5, {10, 0, 7, 70}, true, 6.00, CostLogFigures{10, 5, 10, 7, 6}},
        {"no balance: t / q whatever the free goods", 0, 5, {10, 5, 7, 70}, true, 7.00, CostLogFigures{0, 5, 10, 7, 7}},
        {"no average: t / q", 10, 0, {4, 0, 2.5, 10}, true, 2.50, CostLogFigures{10, 0, 4, 2.5, 2.5}},
        {"-4 at 5 plus 10 for 80: the receipt's own cost", -4, 5, {10, 0, 8, 80}, true, 8.00,
         CostLogFigures{-4, 5, 10, 8, 8}},
        {"-10 plus 10: the unit cost unrounded, no log", -10, 5, {10, 0, 7.123, 71.23}, true, 7.123, std::nullopt},
        {"LATEST: the unit cost", 10, 5, {10, 0, 7.123, 70}, false, 7.123, std::nullopt},
        {"free goods count in the balance", 10, 6, {10, 2, 5, 50}, true, 5.00, CostLogFigures{10, 6, 10, 5, 5}},
        {"a receipt at the current average", 10, 5, {10, 0, 5, 50}, true, 5.00, CostLogFigures{10, 5, 10, 5, 5}},
        {"balance -0.4 rounds to 0: no correction", -0.4, 5, {10, 0, 8, 80}, true, 5.00,
         CostLogFigures{-0.4, 5, 10, 8, 5}},
        {"a third of a cent rounds", 3, 1, {3, 0, 1.01, 3.03}, true, 1.01, CostLogFigures{3, 1, 3, 1.01, 1.01}},
    };
    for (const Case &c : cases) {
        const AverageOutcome got = PlainItemAverage(c.balance, c.average, c.line, c.averageMethod, twoDecimals());
        EXPECT_DOUBLE_EQ(got.average, c.expected) << c.name;
        EXPECT_EQ(got.log, c.log) << c.name;
    }
}

TEST(ReceiptAverage, PackageAndComponentRules)
{
    const ReceiptRounding r = twoDecimals();
    // the package's own row: t / q, or the unit cost
    EXPECT_DOUBLE_EQ(PackageRowAverage({5, 0, 12, 60}, true, r), 12.00);
    EXPECT_DOUBLE_EQ(PackageRowAverage({0, 2, 7.128, 0}, true, r), 7.13);
    EXPECT_DOUBLE_EQ(PackageRowAverage({5, 0, 7.128, 60}, false, r), 7.13);

    // package of 12 received 5 times at 60, a new component: 60 / (5 x 12)
    AverageOutcome a = ComponentAverage(0, 2.5, 12, {5, 0, 12, 60}, true, r);
    EXPECT_DOUBLE_EQ(a.average, 1.00);
    EXPECT_EQ(a.log, (CostLogFigures{0, 2.5, 5, 12, 1}));
    // a component with value: the whole line total goes into it
    a = ComponentAverage(60, 1, 12, {5, 0, 12, 60}, true, r);
    EXPECT_DOUBLE_EQ(a.average, 1.00);   // (60 + 60) / 120
    a = ComponentAverage(60, 2, 12, {5, 0, 12, 60}, true, r);
    EXPECT_DOUBLE_EQ(a.average, 1.50);   // (120 + 60) / 120
    // a negative value keeps the average, without a correction
    a = ComponentAverage(-10, 2, 12, {5, 0, 12, 60}, true, r);
    EXPECT_DOUBLE_EQ(a.average, 2.00);
    ASSERT_TRUE(a.log.has_value());
    // another method (or a new balance of 0): t / (q x m), no log
    a = ComponentAverage(60, 2, 12, {5, 0, 12, 60}, false, r);
    EXPECT_DOUBLE_EQ(a.average, 1.00);
    EXPECT_FALSE(a.log.has_value());
}

TEST(ReceiptAverage, WhenTheAverageIsCalculatedAtAll)
{
    EXPECT_FALSE(AverageApplies(false, true, 70));
    EXPECT_TRUE(AverageApplies(true, false, 70));
    EXPECT_FALSE(AverageApplies(true, false, 0)) << "a line of total 0 leaves the average alone";
    EXPECT_TRUE(AverageApplies(true, true, 0));
}

TEST(ReceiptAverage, ADivisionByAQuantityOf0IsAnErrorNotInfinity)
{
    const ReceiptRounding r = twoDecimals();
    // free goods only, first receipt: t / q with q = 0
    EXPECT_THROW(PlainItemAverage(0, 0, {0, 2, 0, 0}, true, r), ZeroQuantityError);
    // with value, the log's t / q still divides
    EXPECT_THROW(PlainItemAverage(10, 5, {0, 2, 0, 10}, true, r), ZeroQuantityError);
    EXPECT_THROW(ComponentAverage(0, 1, 12, {0, 1, 0, 0}, true, r), ZeroQuantityError);
    EXPECT_THROW(ComponentAverage(5, 1, 0, {3, 0, 1, 3}, false, r), ZeroQuantityError) << "0 units per package";
    // the unit cost rule never divides
    EXPECT_DOUBLE_EQ(PlainItemAverage(-2, 5, {0, 2, 3, 0}, true, r).average, 3);
}
