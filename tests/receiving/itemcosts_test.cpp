// The item and supplier costs of a received line: the figures as tables,
// then the steps on real databases inside one transaction over stock,
// application and history.
#include "ReceivingFixture.h"

#include "receiving/ReceivingItemCosts.h"
#include "platform/db/WriteConflicts.h"
#include "stock/StockLog.h"
#include "tests/support/Races.h"

#include <QMutex>
#include <QThread>

#include <cmath>

using namespace receiving;

namespace {

// The digit settings are negative, and -2 means two decimals: CapturedCost() with this rounding
// turns 2.345 into 2.35. Quantities get three decimals. Both enabling switches are on, so a test
// that wants unrounded costs has to switch `enabled` off in its own copy.
Rounding twoDecimals()
{
    Rounding r;
    r.costDigits = r.amountDigits = -2;
    r.qtyDigits = -3;
    r.enabled = r.priceEnabled = true;
    return r;
}

// Sets just the switch that lets a received line replace the item's costs. The other switches keep
// the defaults of ItemCostSettings, and each test adds what it needs, such as byTotalOverQty or
// replaceUnitCost. With `localStore` the same line is worked out for a store that keeps a local
// cost beside the unit cost.
ItemCostSettings costSettings(bool localStore = false)
{
    ItemCostSettings s;
    s.replaceUnitCostRecv = true;
    s.storeLocalCost = localStore;
    s.rounding = twoDecimals();
    s.rateDigits = -2;
    s.costPicture = "0.00";
    return s;
}

// The line total is handed in and not worked out from quantity and cost, so a test can state a
// discounted line: 10 at 6 with a discount of 6 is passed as 54. The caller has to keep the
// figures consistent, because nothing here checks them.
ReceivedLine received(double qty, double foc, double cost, double costTotal, double costDisc = 0, double w1 = 0)
{
    ReceivedLine l;
    l.qty = qty;
    l.foc = foc;
    l.cost = cost;
    l.costTotal = costTotal;
    l.costDisc = costDisc;
    l.w1Cost = w1;
    return l;
}

// The memo line's columns: date 22, user 6, old 10, new 10, from.
struct MemoColumns {
    QString user, oldCost, newCost, from;
};
// Cuts by fixed positions: the date fills 0 to 21, and one separating blank follows each column,
// which puts the user at 23, the old cost at 30, the new cost at 41 and the source at 52. Costs
// are trimmed because they are padded to ten characters. User and source stay as written, so the
// tests also see their padding, as in "ADMIN ".
MemoColumns columnsOf(const QString &line)
{
    return {line.mid(23, 6), line.mid(30, 10).trimmed(), line.mid(41, 10).trimmed(), line.mid(52)};
}

} // namespace

// ---- figures ------------------------------------------------------------------------

// Memo lines show costs with the installation's cost picture.
class ReceivingItemCostFigures : public ::testing::Test {
protected:
    // COS_PICTURE is a global that outlives the test, so each test sets it here and puts the
    // earlier value back afterwards. Without that, the order in which tests run could change the
    // costs shown in memo lines.
    void SetUp() override { COS_PICTURE = "0.00"; }
    void TearDown() override { COS_PICTURE = m_picture; }

private:
    // Initialised when the fixture object is constructed, which googletest does for each test
    // before SetUp() runs, so this holds the picture from before the change.
    QString m_picture = COS_PICTURE;
};

// Covers the four combinations of the two division switches on one line, then the cases where
// there is no quantity to divide by.
TEST_F(ReceivingItemCostFigures, UnitCostByTheDivisionSwitches)
{
    // 10 plus 2 free at 6 with a discount of 6 on the line
    const ReceivedLine line = received(10, 2, 6, 54, 6);
    struct Case {
        bool byQty, byFoc;
        double expected;
    };
    // With both switches the total is spread over paid and free goods: 54 / 12 = 4.50. By quantity
    // alone it is 54 / 10 = 5.40. With the free goods alone the discount plays no part: 10 * 6 /
    // 12 = 5.00. With neither switch the base cost of 6 passes through.
    for (const Case &c : {Case{true, true, 4.50}, Case{true, false, 5.40}, Case{false, true, 5.00},
                          Case{false, false, 6.00}}) {
        // Adds the two switches to a failure message, since the expectation below reads the same
        // for each case of the loop.
        SCOPED_TRACE(QString("%1 %2").arg(c.byQty).arg(c.byFoc).toStdString());
        EXPECT_DOUBLE_EQ(UnitCostByTotal(line, c.byQty, c.byFoc, 6, twoDecimals(), "P1"), c.expected);
    }
    // nothing to divide: the base stays, whatever the switches
    EXPECT_DOUBLE_EQ(UnitCostByTotal(received(0, 5, 6, 0), true, true, 6, twoDecimals(), "P1"), 6);
    // a free quantity that cancels the quantity leaves nothing to divide by
    EXPECT_THROW(UnitCostByTotal(received(2, -2, 6, 12), true, true, 6, twoDecimals(), "P1"), CostDivisionError);
    // The free-goods switch is enough to bring the sum 2 + -2 = 0 into the divisor, even when
    // division by quantity is off.
    EXPECT_THROW(UnitCostByTotal(received(2, -2, 6, 12), false, true, 6, twoDecimals(), "P1"), CostDivisionError);
}

// Without a local cost, the receipt works on the unit cost: the local cost of 1.75 has to come
// through unchanged, and the cost that was replaced is handed back in unitCostOld.
TEST_F(ReceivingItemCostFigures, ReceiptCostsOfAStoreWithoutLocalCost)
{
    ItemCostSettings s = costSettings();
    // Both switches together give 54 / (10 + 2) = 4.50 for the first line below, which differs
    // from the item's 5 and is therefore a replacement.
    s.byTotalOverQty = s.freeInDivision = true;
    const ItemCostFields item{5, 1.75};

    ReplacedCosts r = ReceiptCosts(received(10, 2, 6, 54, 6), item, s, "P1");
    EXPECT_TRUE(r.replaced);
    EXPECT_DOUBLE_EQ(r.fields.unitCost, 4.50);
    EXPECT_DOUBLE_EQ(r.fields.localCost, 1.75);
    // Stops the test here when the optional is empty, because the next line dereferences it.
    ASSERT_TRUE(r.unitCostOld.has_value());
    EXPECT_DOUBLE_EQ(*r.unitCostOld, 5);

    // at the item's current cost nothing is replaced
    r = ReceiptCosts(received(10, 0, 5, 50), item, s, "P1");
    EXPECT_FALSE(r.replaced);
    EXPECT_DOUBLE_EQ(r.fields.unitCost, 5);
    EXPECT_FALSE(r.unitCostOld.has_value());

    // free goods keep the costs unless free lines replace them too
    EXPECT_FALSE(ReceiptCosts(received(0, 5, 0, 0), item, s, "P1").replaced);
    // This switch extends the replacement to lines without a paid quantity. The line's cost of 0
    // then really becomes the item's unit cost, so the result counts as replaced.
    s.replaceUnitCost = true;
    r = ReceiptCosts(received(0, 5, 0, 0), item, s, "P1");
    EXPECT_TRUE(r.replaced);
    EXPECT_DOUBLE_EQ(r.fields.unitCost, 0);
}

// In a store with local cost the two costs have different sources: the unit cost is taken from the
// line's W1 cost, and the local cost is worked out from the line total.
TEST_F(ReceivingItemCostFigures, ReceiptCostsOfAStoreWithLocalCost)
{
    ItemCostSettings s = costSettings(true);
    // Unit cost 7 and local cost 5. Both differ from what the lines below give, so a cost written
    // to the wrong field would show.
    const ItemCostFields item{7, 5};
    // the W1 cost becomes the unit cost, t / q the local cost; no old cost kept
    ReplacedCosts r = ReceiptCosts(received(10, 0, 6, 58, 2, 7.5), item, s, "P1");
    EXPECT_TRUE(r.replaced);
    EXPECT_DOUBLE_EQ(r.fields.unitCost, 7.5);
    EXPECT_DOUBLE_EQ(r.fields.localCost, 5.80);
    EXPECT_FALSE(r.unitCostOld.has_value());
    // without a W1 cost the unit cost stays; the division switch writes the local cost
    s.byTotalOverQty = true;
    // The W1 cost is left at its default of 0, which counts as none given and so does not
    // overwrite the unit cost of 7 with 0. The local cost is again 58 / 10 = 5.80.
    r = ReceiptCosts(received(10, 0, 6, 58, 2), item, s, "P1");
    EXPECT_DOUBLE_EQ(r.fields.unitCost, 7);
    EXPECT_DOUBLE_EQ(r.fields.localCost, 5.80);
    // free goods replacing costs in such a store divide by a quantity of 0
    s.replaceUnitCost = true;
    // A try block in place of EXPECT_THROW, because the message is checked too: it has to name the
    // item and keeps its CR LF between the two sentences. FAIL() is reached when nothing is thrown
    // and leaves the test.
    try {
        ReceiptCosts(received(0, 2, 0, 0), item, s, "P1");
        FAIL() << "no error";
    } catch (const CostDivisionError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "Division by zero !\r\nThe cost of item P1 is divided by a quantity of 0.");
    }
}

// A component's cost is the package line's total divided by the packages received and the units in
// one package. The test first checks that figure, then what it replaces, then the conditions under
// which it applies at all.
TEST_F(ReceivingItemCostFigures, ComponentCosts)
{
    ItemCostSettings s = costSettings();
    s.byTotalOverQty = true;
    ReceivedLine line = received(5, 0, 12, 60);
    line.costEffect = "T";
    // a package of 12 units received 5 times at 60
    EXPECT_DOUBLE_EQ(ComponentUnitCost(line, 12, s.rounding, "C1"), 1.00);
    // A package holding 0 units of the component would make the divisor 5 * 0, so it is reported
    // as a division error and not returned as a cost.
    EXPECT_THROW(ComponentUnitCost(line, 0, s.rounding, "C1"), CostDivisionError);

    EXPECT_TRUE(ComponentCostsApply(line, s));
    // 60 / (5 * 12) = 1.00 replaces the component's unit cost of 2.5. The old cost is kept because
    // the two differ.
    ReplacedCosts r = ComponentReceiptCosts(line, 12, {2.5, 1.75}, s, "C1");
    EXPECT_TRUE(r.replaced);
    EXPECT_DOUBLE_EQ(r.fields.unitCost, 1);
    EXPECT_DOUBLE_EQ(*r.unitCostOld, 2.5);
    // already at that cost: stamped, nothing replaced
    r = ComponentReceiptCosts(line, 12, {1, 1.75}, s, "C1");
    // Differs from ReceiptCosts(), which reports no replacement at an equal cost. Here `replaced`
    // stays true and the empty unitCostOld is what tells that the cost did not change, so callers
    // must not read one from the other.
    EXPECT_TRUE(r.replaced);
    EXPECT_FALSE(r.unitCostOld.has_value());
    // with local cost it is the local cost that follows
    s.storeLocalCost = true;
    r = ComponentReceiptCosts(line, 12, {2.5, 1.75}, s, "C1");
    EXPECT_DOUBLE_EQ(r.fields.unitCost, 2.5);
    EXPECT_DOUBLE_EQ(r.fields.localCost, 1);

    // Each case starts from settings and a line for which the component cost applies and takes
    // away one condition. If one of them fails, `what` names the condition that is no longer
    // respected.
    struct Case {
        const char *what;
        std::function<void(ItemCostSettings &, ReceivedLine &)> change;
    };
    for (const Case &c : std::vector<Case>{
             {"no division switch", [](ItemCostSettings &x, ReceivedLine &) { x.byTotalOverQty = false; }},
             {"costs not replaced", [](ItemCostSettings &x, ReceivedLine &) { x.replaceUnitCostRecv = false; }},
             {"package without cost effect", [](ItemCostSettings &, ReceivedLine &l) { l.costEffect = "F"; }},
             {"free line", [](ItemCostSettings &, ReceivedLine &l) { l.costTotal = 0; }}}) {
        // Fresh copies for each case. Changing the shared settings or line would carry one case's
        // missing condition into the next and hide which one decides.
        ItemCostSettings x = costSettings();
        x.byTotalOverQty = true;
        ReceivedLine l = line;
        c.change(x, l);
        EXPECT_FALSE(ComponentCostsApply(l, x)) << c.what;
    }
    // The exception to the last case above: a line with a total of 0 does pass its cost on once
    // free lines may replace costs as well.
    ItemCostSettings free = costSettings();
    free.byTotalOverQty = free.replaceUnitCost = true;
    ReceivedLine freeLine = line;
    freeLine.costTotal = 0;
    EXPECT_TRUE(ComponentCostsApply(freeLine, free));
}

// Two roundings take part. With rounding enabled, 2.345 ends at the two cost decimals as 2.35;
// with it disabled, the four decimals remain, so 2.34567 becomes 2.3457. A null value from the
// database counts as a cost of 0.
TEST_F(ReceivingItemCostFigures, CapturedCostIsCostRoundedToFourDecimals)
{
    EXPECT_DOUBLE_EQ(CapturedCost(QVariant(), twoDecimals()), 0);
    EXPECT_DOUBLE_EQ(CapturedCost(2.345, twoDecimals()), 2.35);
    Rounding off = twoDecimals();
    off.enabled = false;
    EXPECT_DOUBLE_EQ(CapturedCost(2.34567, off), 2.3457);
}

TEST_F(ReceivingItemCostFigures, MemoLines)
{
    // the heading of a new memo is the stock log's
    const QStringList heading = stocklog::CostLogHeader().split("\r\n");
    ASSERT_EQ(heading.size(), 3);
    // 72 dashes are the width of a line whose source column is 20 wide: 52 characters before it,
    // then "Stock Receiving" padded to 20.
    EXPECT_EQ(heading[1], QString(72, '-'));

    // The letter R and the number are filled up with dots to 20 characters. The four-character
    // marker, WC.. or UCW1, follows directly, so the markers of different notes stand in the same
    // place.
    EXPECT_EQ(DottedReference("0000000123"), "R0000000123.........");
    const QDateTime when(QDate(2026, 3, 4), QTime(10, 11, 12));
    const QString line = ReferenceMemoLine(when, "ADMIN", 5, 6, "0000000123", LocalCostMarker);
    // The date is written day first. Its 19 characters are padded to 22, a blank follows, and the
    // user is padded to 6, so the costs begin at the same position whatever the length of the user
    // name.
    EXPECT_TRUE(line.startsWith("04/03/2026 10:11:12    ADMIN  ")) << line.toStdString();
    EXPECT_EQ(columnsOf(line).from, "R0000000123.........WC..");
}

// ItemSaveRules() decides without a database what saving an item entails: whether the cost stamps
// are set, which old cost is kept and which memo lines are added. Here the unit cost is what
// counts, and no W1 price comes out.
TEST_F(ReceivingItemCostFigures, SaveRulesOfAStoreWithoutLocalCost)
{
    ItemSave s;
    s.costsReplaced = true;
    s.oldUnitCost = 5;
    s.newUnitCost = 6;
    s.when = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12));
    s.user = "ADMIN";
    ItemSaveOutcome o = ItemSaveRules(s);
    EXPECT_TRUE(o.stamped);
    EXPECT_DOUBLE_EQ(o.unitCostOld, 5);
    // Exactly one line, and checked as an assertion because the first element is read next.
    ASSERT_EQ(o.memoLines.size(), 1);
    const MemoColumns c = columnsOf(o.memoLines[0]);
    EXPECT_EQ(c.user, "ADMIN ");
    EXPECT_EQ(c.oldCost, "5.00");
    EXPECT_EQ(c.newCost, "6.00");
    EXPECT_EQ(c.from, "Stock Receiving     ");
    EXPECT_FALSE(o.w1Price.has_value());

    // the same shown cost, or no replaced cost, leaves the item alone
    s.newUnitCost = 5.001;
    EXPECT_FALSE(ItemSaveRules(s).stamped);
    EXPECT_TRUE(ItemSaveRules(s).memoLines.isEmpty());
    s.newUnitCost = 6;
    s.costsReplaced = false;
    EXPECT_FALSE(ItemSaveRules(s).stamped);
    EXPECT_TRUE(ItemSaveRules(s).memoLines.isEmpty());
}

// Here two decisions run side by side: the local cost decides on the stamps and the WC line, the
// W1 cost on the UCW1 line and the new W1 price. The loop and the last block below show that
// either can happen without the other.
TEST_F(ReceivingItemCostFigures, SaveRulesOfAStoreWithLocalCost)
{
    ItemSave s;
    s.localStore = true;
    s.costsReplaced = true;
    s.oldLocalCost = 5;
    s.shownLocalCost = 6;
    s.oldUnitCost = 7;
    s.w1Cost = 7.5;
    s.refNo = "0000000123";
    s.when = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12));
    s.user = "ADMIN";
    ItemSaveOutcome o = ItemSaveRules(s);
    EXPECT_TRUE(o.stamped);
    EXPECT_DOUBLE_EQ(o.unitCostOld, 5);   // the old local cost
    // The order is part of what is checked: first the local cost from 5.00 to 6.00, then the unit
    // cost from 7.00 to 7.50.
    ASSERT_EQ(o.memoLines.size(), 2);
    MemoColumns c = columnsOf(o.memoLines[0]);
    EXPECT_EQ(c.oldCost, "5.00");
    EXPECT_EQ(c.newCost, "6.00");
    EXPECT_EQ(c.from, "R0000000123.........WC..");
    c = columnsOf(o.memoLines[1]);
    EXPECT_EQ(c.oldCost, "7.00");
    EXPECT_EQ(c.newCost, "7.50");
    EXPECT_EQ(c.from, "R0000000123.........UCW1");
    ASSERT_TRUE(o.w1Price.has_value());
    EXPECT_DOUBLE_EQ(*o.w1Price, 7.5);

    // no W1 cost, or one shown as the old unit cost: no W1 line and price
    for (double w1 : {0.0, 7.001}) {
        s.w1Cost = w1;
        o = ItemSaveRules(s);
        EXPECT_EQ(o.memoLines.size(), 1);
        EXPECT_FALSE(o.w1Price.has_value());
    }
    // the local cost unchanged: only the W1 line
    s.w1Cost = 7.5;
    // The shown local cost now equals the old one, so the stamps stay off even though the unit
    // cost line is still written.
    s.shownLocalCost = 5;
    o = ItemSaveRules(s);
    EXPECT_FALSE(o.stamped);
    ASSERT_EQ(o.memoLines.size(), 1);
    EXPECT_TRUE(o.memoLines[0].endsWith("UCW1"));
}

// The three expected figures are profit, markup on the cost and markdown on the net price. Tax is
// taken out of the price first: 11 with 10 % gives 10, less a cost of 8 leaves 2, which is 2 / 8 =
// 25 % markup and 2 / 10 = 20 % markdown.
TEST_F(ReceivingItemCostFigures, PriceRowMargins)
{
    const Rounding r = twoDecimals();
    struct Case {
        const char *what;
        double price, qty;
        bool localLevel;
        double unitCost, localCost;
        std::optional<double> tax;
        PriceRowFigures expected;
    };
    // The edge cases set a percentage to 0 where its divisor is 0: a total cost of 0 gives no
    // markup, and a price of 0 gives no markdown. With a cost of 0 the markdown is 0 too, and not
    // 100. The quantity multiplies the cost but not the price, so three units at 30 against 3 * 8
    // leave 6.
    const std::vector<Case> cases{
        {"tax 10 % not in profit", 11, 1, false, 8, 0, 10.0, {2, 25, 20}},
        {"no tax", 10, 1, false, 8, 0, std::nullopt, {2, 25, 20}},
        {"total cost 0 (quantity 0)", 11, 0, false, 8, 0, 10.0, {10, 0, 0}},
        {"unit cost 0", 10, 1, false, 0, 0, std::nullopt, {10, 0, 0}},
        {"price 0", 0, 1, false, 8, 0, std::nullopt, {-8, -100, 0}},
        {"level costed on local cost", 10, 1, true, 8, 5, std::nullopt, {5, 100, 50}},
        {"three units", 30, 3, false, 8, 0, std::nullopt, {6, 25, 20}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PriceRowMargins(c.price, c.qty, c.localLevel, c.unitCost, c.localCost, c.tax, r, -2, "P1"),
                  c.expected)
            << c.what;
    // a level on a local cost of 0 while the unit cost is not
    try {
        PriceRowMargins(10, 1, true, 8, 0, std::nullopt, r, -2, "P1");
        FAIL() << "no error";
    } catch (const CostDivisionError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "Division by zero !\r\nItem P1 has a price level costed on a local cost of 0.");
    }
    // A rate of -100 % makes the divisor 100 + -100 = 0 when the tax is taken out of the price.
    EXPECT_THROW(NetPrice(10, -100.0), CostDivisionError);
}

// An empty result means that no tax is taken out of the profit, which is not the same as a rate of
// 0. It comes out empty for an untaxed item, for a missing tax code and for calculation 2. For
// calculation 1 the inclusive flag decides: set gives no rate, cleared gives 10.
TEST_F(ReceivingItemCostFigures, ProfitTaxRate)
{
    struct Case {
        bool taxed;
        std::optional<double> code;
        int calculation;
        bool inclTax;
        std::optional<double> expected;
    };
    for (const Case &c : {Case{true, 10.0, 0, false, 10.0}, Case{false, 10.0, 0, false, std::nullopt},
                          Case{true, std::nullopt, 0, false, std::nullopt}, Case{true, 10.0, 2, false, std::nullopt},
                          Case{true, 10.0, 1, true, std::nullopt}, Case{true, 10.0, 1, false, 10.0}})
        EXPECT_EQ(ProfitTaxRate(c.taxed, c.code, c.calculation, c.inclTax), c.expected);
}

// ---- the steps on the databases ---------------------------------------------------------

class ReceivingItemCostsTest : public ReceivingTest {
protected:
    // The base set-up has to run first, since it provides the databases that the inserts below
    // write to.
    void SetUp() override
    {
        ReceivingTest::SetUp();
        m_picture = COS_PICTURE;
        COS_PICTURE = "0.00";
        // P1 is a price level here and also the code of an item in the tests below; the two are
        // unrelated. Cost type U has the level costed on the unit cost, and W has it costed on the
        // local cost where the store keeps one.
        db::exec(app(), "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('P1', 'Retail', 'U')");
        db::exec(app(), "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('W1', 'Warehouse', 'W')");
        // An item reaches this 10 % rate through the symbol SR in its M_GST_CODE_OUTPUT, together
        // with its M_TAX1 switch. Tests that set neither get margins without tax.
        db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                        " M_RATE, M_CALCULATION, M_ACTIVE) VALUES ('TAX1', '1', 'SR', 'O', 'S', 10, '1', 'T')");
        set([](ReceivingSettings &s) { s.setup.insert("REPLACE_UNIT_COST_RECV", "T"); });
    }
    // The picture goes back before the base class takes down its own set-up, the reverse of the
    // order in SetUp().
    void TearDown() override
    {
        COS_PICTURE = m_picture;
        ReceivingTest::TearDown();
    }
    db::Database his() { return env.db("POSHIS"); }

    // Builds a new context at each call from the fixture's own connections, with S01 as the
    // receiving store. Changes to the settings or the store row belong before the call, so that
    // the steps under test see them.
    documents::PostingContext context()
    {
        documents::PostingContext c;
        c.sys = sys();
        c.app = app();
        c.stk = stk();
        c.user = "ADMIN";
        c.today = QDate::currentDate();
        c.header.storeFrom = "S01";
        c.header.letter = "R";
        c.his = his();
        return c;
    }
    // A store's receiving on connections of its own, as another workstation's.
    struct Side {
        QString store;
        db::Database sys, app, stk, his;
    };
    // Opens four connections for each of the two stores on the same database files that the
    // fixture uses, so their transactions compete for the same rows. The prefix keeps the
    // connection names of different tests apart, and disconnectSides() needs the same prefix to
    // find them again.
    std::vector<Side> storeSides(const QString &prefix)
    {
        std::vector<Side> sides;
        for (const QString store : {"S01", "S02"}) {
            Side s{store};
            s.sys = db::connectDirect(prefix + store + "Sys", env.dbFile("POSSYS"));
            s.app = db::connectDirect(prefix + store + "App", env.dbFile("POSAPP"));
            s.stk = db::connectDirect(prefix + store + "Stk", env.dbFile("POSSTK"));
            s.his = db::connectDirect(prefix + store + "His", env.dbFile("POSHIS"));
            sides.push_back(s);
        }
        return sides;
    }
    // Rebuilds the names from prefix, store and database exactly as storeSides() made them. A
    // change to the naming has to be made in both places.
    static void disconnectSides(const QString &prefix)
    {
        for (const QString store : {"S01", "S02"})
            for (const char *db : {"Sys", "App", "Stk", "His"})
                db::disconnect(prefix + store + db);
    }
    // The item and supplier step of a line of P1 at `cost`, in the side's
    // transaction.
    void receiveOn(const Side &side, double cost)
    {
        documents::PostingContext c = context();
        c.sys = side.sys;
        c.app = side.app;
        c.stk = side.stk;
        c.his = side.his;
        c.header.storeFrom = side.store;
        ReceivedLine line = lineOf("P1", 2, cost);
        line.store = side.store;
        RegisteredPostingSteps().itemAndSupplierCosts(c, line);
    }

    // A complete line without discount: the total is quantity times cost, so 10 at 6 comes to 60.
    // The link id is formed as code plus "-1", which is how the item and price rows are looked up
    // here. Note the order of the arguments: the free quantity comes after the cost, unlike in
    // received().
    ReceivedLine lineOf(const QString &plucode, double qty, double cost, double foc = 0, double w1 = 0)
    {
        ReceivedLine l = received(qty, foc, cost, qty * cost, 0, w1);
        l.id = "R-1";
        l.store = "S01";
        l.seqNo = 1;
        l.date = QDate(2026, 3, 4);
        l.refNo = "0000000123";
        l.supplier = "SUP1";
        l.plucode = plucode;
        l.linkcode = "1";
        l.plulinkid = plucode + "-1";
        l.itemType = "NM";
        return l;
    }
    // Runs the steps in one transaction over the three databases.
    void run(const std::function<void(documents::PostingContext &)> &steps, bool commit = true)
    {
        db::Transaction transaction({stk(), app(), his()});
        documents::PostingContext c = context();
        steps(c);
        if (commit)
            transaction.commit();
        else
            transaction.rollback();
    }
    // Goes through the registered step and not a direct call, so the tests also depend on the
    // registration that a posting uses.
    void post(const ReceivedLine &line)
    {
        run([&](documents::PostingContext &c) { RegisteredPostingSteps().itemAndSupplierCosts(c, line); });
    }
    // The column name is joined into the statement because a column cannot be a bound parameter;
    // it comes from the test's own literals. The link id is bound.
    QVariant item(const QString &plulinkid, const QString &column)
    {
        return db::scalar(app(), "SELECT " + column + " FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid});
    }
    QString memo(const QString &plulinkid) { return stocklog::ReadLogMemo(his(), plulinkid, stocklog::Memo::Cost); }
    // Leaves profit, markup and markdown out of the insert, so figures found there later were
    // written by the step under test.
    void priceRow(const QString &plucode, const QString &linkcode, const QString &level, double qty, double price)
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE)"
                 " VALUES (?, ?, ?, ?, ?, 1, ?)",
                 {plucode, linkcode, plucode + "-" + linkcode, level, qty, price});
    }
    // Fields 0 to 3 are price, profit, markup and markdown, and the tests read them by these
    // positions. The row has to exist, because front() on an empty result is undefined.
    db::Row price(const QString &plulinkid, const QString &level)
    {
        return db::rows(app(),
                        "SELECT M_PRICE, M_PROFIT, M_MARKUP, M_MARKDOWN FROM MAS_STOCK_PRICE"
                        " WHERE M_PLULINKID = ? AND M_LEVEL = ?",
                        {plulinkid, level})
            .front();
    }

    QString m_picture;
};

// An unregistered step would leave the receiving without cost updates, so both are asserted before
// the settings are looked at.
TEST_F(ReceivingItemCostsTest, StepsAreRegisteredWithTheReceivingNote)
{
    ASSERT_TRUE(RegisteredPostingSteps().itemAndSupplierCosts);
    ASSERT_TRUE(RegisteredPostingSteps().componentItemCosts);
    // the switches come from the note's hooks, the local cost from the store
    set([](ReceivingSettings &s) {
        s.setup.insert("REPLACE_ORDER_COST_RECV", "T");
        s.setup.insert("UPDATE_DEFAULT_SUPPLIER", "t");   // compared as read
    });
    db::exec(sys(), "UPDATE MAS_STORE SET M_LOCALCOST = 'T' WHERE M_CODE = 'S01'");
    const documents::PostingContext c = context();
    // Joins three sources: the note's switches, M_LOCALCOST of the store named in the header, and
    // the rounding. The lower-case "t" does not count as on, which is why the default supplier
    // switch comes out false.
    const ItemCostSettings s = ItemCostSettingsOf(c);
    EXPECT_TRUE(s.replaceUnitCostRecv);
    EXPECT_TRUE(s.replaceOrderCostRecv);
    EXPECT_FALSE(s.updateDefaultSupplier);
    EXPECT_TRUE(s.storeLocalCost);
    EXPECT_EQ(s.rounding.costDigits, -2);
}

// Follows one receipt through the item row, the memo and the price rows, then a second one to show
// that each builds on what the first has left.
TEST_F(ReceivingItemCostsTest, ReceiptChangesTheUnitCostWithMemoAndPriceRows)
{
    db::exec(app(), "UPDATE MAS_STOCK SET M_UNITCOST = 5, M_TAX1 = 'T', M_GST_CODE_OUTPUT = 'SR' WHERE M_PLUCODE = 'P1'");
    priceRow("P1", "1", "P1", 1, 11);
    priceRow("P1", "1", "P2", 2, 13.2);
    set([](ReceivingSettings &s) {
        s.setup.insert("REPLACE_ORDER_COST_RECV", "T");
        s.showExpired = true;
    });
    ReceivedLine line = lineOf("P1", 10, 6);
    line.expired = QDate(2027, 5, 6);
    // Taken a second early, so that a time stored less finely than the clock runs does not appear
    // to lie before the posting.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    post(line);

    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST").toDouble(), 6);
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST_OLD").toDouble(), 5);
    EXPECT_EQ(item("P1-1", "M_UNITCOST_FROM").toString(), "Stock Receiving");
    EXPECT_EQ(item("P1-1", "M_USER").toString(), "ADMIN");
    EXPECT_GE(item("P1-1", "M_UPDATE_COST").toDateTime(), before);
    EXPECT_GE(item("P1-1", "M_UPDATE").toDateTime(), before);
    // With its switch on, the order cost follows the new unit cost, while the local cost below
    // keeps its 1.75 because this store has none of its own.
    EXPECT_DOUBLE_EQ(item("P1-1", "M_ORDERCOST").toDouble(), 6);
    EXPECT_EQ(item("P1-1", "M_EXPIRE").toDate(), QDate(2027, 5, 6));
    EXPECT_DOUBLE_EQ(item("P1-1", "M_LOCALCOST").toDouble(), 1.75);

    // a memo that was null starts with the heading
    const QString m = memo("P1-1");
    // Asserted because the lines are cut out by the length of the heading; without the heading the
    // columns would be read from the wrong place.
    ASSERT_TRUE(m.startsWith(stocklog::CostLogHeader())) << m.toStdString();
    const QStringList lines = m.mid(stocklog::CostLogHeader().size()).split("\r\n");
    ASSERT_EQ(lines.size(), 1);
    const MemoColumns c = columnsOf(lines[0]);
    EXPECT_EQ(c.user, "ADMIN ");
    EXPECT_EQ(c.oldCost, "5.00");
    EXPECT_EQ(c.newCost, "6.00");
    EXPECT_EQ(c.from, "Stock Receiving     ");

    // price 11.00, tax 10 % out of the profit, cost 6.00: net 10.00
    const db::Row p1 = price("P1-1", "P1");
    // 10.00 - 6.00 leaves 4, which is 4 / 6 = 66.67 % on the cost and 4 / 10 = 40 % of the net
    // price.
    EXPECT_DOUBLE_EQ(p1.at(1).toDouble(), 4);
    EXPECT_DOUBLE_EQ(p1.at(2).toDouble(), 66.67);
    EXPECT_DOUBLE_EQ(p1.at(3).toDouble(), 40);
    // two units at 13.20 (net 12.00) against 12.00
    const db::Row p2 = price("P1-1", "P2");
    EXPECT_DOUBLE_EQ(p2.at(1).toDouble(), 0);
    EXPECT_DOUBLE_EQ(p2.at(2).toDouble(), 0);

    // a second receipt appends its line after CR LF
    post(lineOf("P1", 10, 8));
    const QStringList again = memo("P1-1").mid(stocklog::CostLogHeader().size()).split("\r\n");
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(columnsOf(again[1]).oldCost, "6.00");
    EXPECT_EQ(columnsOf(again[1]).newCost, "8.00");
    // the profit follows the new cost: 10.00 - 8.00
    EXPECT_DOUBLE_EQ(price("P1-1", "P1").at(1).toDouble(), 2);
    EXPECT_DOUBLE_EQ(price("P1-1", "P1").at(2).toDouble(), 25);
    EXPECT_DOUBLE_EQ(price("P1-1", "P1").at(3).toDouble(), 20);
}

// The switch for replacing costs is on, so it is the equal cost of 6 alone that keeps the stamps.
// The old values are set by hand first, since untouched fields could otherwise not be told from
// rewritten ones.
TEST_F(ReceivingItemCostsTest, ReceiptAtTheCurrentCostLeavesTheCostStampsAlone)
{
    db::exec(app(), "UPDATE MAS_STOCK SET M_UNITCOST = 6, M_UNITCOST_OLD = 4, M_USER = 'OLD',"
                    " M_UNITCOST_FROM = 'Item Master', M_UPDATE_COST = ? WHERE M_PLUCODE = 'P1'",
                    {QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))});
    post(lineOf("P1", 10, 6));
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST").toDouble(), 6);
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST_OLD").toDouble(), 4);
    EXPECT_EQ(item("P1-1", "M_USER").toString(), "OLD");
    EXPECT_EQ(item("P1-1", "M_UNITCOST_FROM").toString(), "Item Master");
    EXPECT_EQ(item("P1-1", "M_UPDATE_COST").toDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(memo("P1-1").isEmpty());
}

// A free line separates two kinds of changes: the costs with their stamps and memo stay, but the
// expiry date and the order cost are still saved.
TEST_F(ReceivingItemCostsTest, FreeGoodsKeepTheCostsButTakeExpiryAndOrderCost)
{
    set([](ReceivingSettings &s) {
        s.setup.insert("REPLACE_ORDER_COST_RECV", "T");
        s.showExpired = true;
    });
    db::exec(app(), "UPDATE MAS_STOCK SET M_ORDERCOST = 9 WHERE M_PLUCODE = 'P1'");
    ReceivedLine line = lineOf("P1", 0, 0, 5);
    line.expired = QDate(2028, 1, 1);
    post(line);
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST").toDouble(), 2.5);
    EXPECT_TRUE(item("P1-1", "M_UNITCOST_OLD").isNull());
    EXPECT_TRUE(item("P1-1", "M_USER").isNull());
    // The 9 set above gives way to the item's unit cost of 2.5, which the free line has kept, and
    // not to the line's own cost of 0.
    EXPECT_DOUBLE_EQ(item("P1-1", "M_ORDERCOST").toDouble(), 2.5);
    EXPECT_EQ(item("P1-1", "M_EXPIRE").toDate(), QDate(2028, 1, 1));
    EXPECT_TRUE(memo("P1-1").isEmpty());

    // with free lines replacing costs the unit cost becomes the line's 0
    set([](ReceivingSettings &s) { s.setup.insert("REPLACE_UNIT_COST", "T"); });
    post(lineOf("P1", 0, 0, 5));
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST").toDouble(), 0);
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST_OLD").toDouble(), 2.5);
    // a line without a typed expiry date leaves the item's
    EXPECT_EQ(item("P1-1", "M_EXPIRE").toDate(), QDate(2028, 1, 1));
}

// The local cost becomes 60 / 10 = 6 and the unit cost takes the line's 7.5. The W1 price is then
// written by item code, whereas the costs and the memo are checked on the received link code.
TEST_F(ReceivingItemCostsTest, StoreWithLocalCostTakesTheW1CostForEveryLinkCode)
{
    db::exec(sys(), "UPDATE MAS_STORE SET M_LOCALCOST = 'T' WHERE M_CODE = 'S01'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_UNITCOST = 7, M_LOCALCOST = 5 WHERE M_PLUCODE = 'P1'");
    // a second link code of the item code
    addItem("Q");
    // Turns the helper item Q into link code 2 of P1. Code, link code and link id have to change
    // together, because the rows are found by the joined id as well as by the code.
    db::exec(app(), "UPDATE MAS_STOCK SET M_PLUCODE = 'P1', M_LINKCODE = '2', M_PLULINKID = 'P1-2', M_UNITCOST = 7,"
                    " M_LOCALCOST = 5 WHERE M_PLULINKID = 'Q-1'");
    priceRow("P1", "1", "W1", 1, 7);
    priceRow("P1", "2", "W1", 1, 7);
    // A row of another item at the same level and price. It has to stay at 7, which shows that the
    // update is limited to the received item code.
    priceRow("P2", "1", "W1", 1, 7);
    priceRow("P1", "1", "P1", 1, 11);

    post(lineOf("P1", 10, 6, 0, 7.5));

    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(item("P1-1", "M_LOCALCOST").toDouble(), 6);
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST_OLD").toDouble(), 5);   // the old local cost
    EXPECT_EQ(item("P1-1", "M_UNITCOST_FROM").toString(), "Stock Receiving");
    const QStringList lines = memo("P1-1").mid(stocklog::CostLogHeader().size()).split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(columnsOf(lines[0]).from, "R0000000123.........WC..");
    EXPECT_EQ(columnsOf(lines[0]).oldCost, "5.00");
    EXPECT_EQ(columnsOf(lines[0]).newCost, "6.00");
    EXPECT_EQ(columnsOf(lines[1]).from, "R0000000123.........UCW1");
    EXPECT_EQ(columnsOf(lines[1]).oldCost, "7.00");
    EXPECT_EQ(columnsOf(lines[1]).newCost, "7.50");
    // every link code of the item code, and only of it
    EXPECT_DOUBLE_EQ(price("P1-1", "W1").at(0).toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(price("P1-2", "W1").at(0).toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(price("P2-1", "W1").at(0).toDouble(), 7);
    // the W1 level is costed on the local cost 6.00, the retail level on 7.50
    EXPECT_DOUBLE_EQ(price("P1-1", "W1").at(1).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(price("P1-1", "W1").at(2).toDouble(), 25);
    EXPECT_DOUBLE_EQ(price("P1-1", "P1").at(1).toDouble(), 3.5);
}

// Replacing costs is switched off, so what changes here comes from the supplier part of the step:
// a row in the application database with the order cost, one in the stock database with the last
// receipt, and the item's default supplier.
TEST_F(ReceivingItemCostsTest, SupplierRowsAndDefaultSupplier)
{
    set([](ReceivingSettings &s) {
        s.setup.insert("REPLACE_UNIT_COST_RECV", "F");
        s.setup.insert("UPDATE_DEFAULT_SUPPLIER", "T");
    });
    // Row and column are set on the item to show that a new supplier row copies them from there.
    db::exec(app(), "UPDATE MAS_STOCK SET M_CS_ROW = 2, M_CS_COL = 3 WHERE M_PLUCODE = 'P1'");
    post(lineOf("P1", 10, 6.125));

    // a supplier never seen for the item: a new row with the fixed dates
    const std::vector<db::Row> supp = db::rows(
        app(),
        "SELECT M_PLUCODE, M_LINKCODE, M_ORDERCOST, M_ORDERCOST2, M_COSTDATE2, M_SPCORDERCOST, M_DATEFROM, M_DATETO,"
        " M_COUNTRY, M_CURRENCY, M_CS_ROW, M_CS_COL FROM MAS_STOCK_SUPP WHERE M_PLULINKID = 'P1-1' AND M_SUPPLIER = 'SUP1'");
    ASSERT_EQ(supp.size(), 1u);
    const db::Row &r = supp.front();
    EXPECT_EQ(r.at(0).toString(), "P1");
    EXPECT_EQ(r.at(1).toString(), "1");
    // 6.125 is rounded to the two cost decimals before it is stored, here and in the last receipt
    // below.
    EXPECT_DOUBLE_EQ(r.at(2).toDouble(), 6.13);
    EXPECT_DOUBLE_EQ(r.at(3).toDouble(), 0);
    EXPECT_EQ(r.at(4).toDate(), QDate(2050, 1, 1));
    EXPECT_DOUBLE_EQ(r.at(5).toDouble(), 0);
    EXPECT_EQ(r.at(6).toDate(), QDate(1980, 1, 1));
    EXPECT_EQ(r.at(7).toDate(), QDate(1980, 1, 1));
    EXPECT_EQ(r.at(8).toString(), "");
    EXPECT_EQ(r.at(9).toString(), "");
    EXPECT_EQ(r.at(10).toInt(), 2);
    EXPECT_EQ(r.at(11).toInt(), 3);

    // Reads the row anew at each call, so the same query serves for the first and for the
    // following receipt.
    const auto last = [this] {
        return db::rows(stk(), "SELECT S_PLUCODE, S_LINKCODE, S_LPDATE, S_LPCOST, S_STORE, S_QTY, S_REFNO, S_UPDATE"
                               " FROM STK_STOCK_SUPP WHERE S_PLULINKID = 'P1-1' AND S_SUPPLIER = 'SUP1'");
    };
    std::vector<db::Row> l = last();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l.front().at(0).toString(), "P1");
    EXPECT_EQ(l.front().at(2).toDate(), QDate(2026, 3, 4));
    EXPECT_DOUBLE_EQ(l.front().at(3).toDouble(), 6.13);
    EXPECT_EQ(l.front().at(4).toString(), "S01");
    EXPECT_DOUBLE_EQ(l.front().at(5).toDouble(), 10);
    EXPECT_EQ(l.front().at(6).toString(), "0000000123");
    EXPECT_FALSE(l.front().at(7).isNull());
    EXPECT_EQ(item("P1-1", "M_DEFAULT_SUPPLIER").toString(), "SUP1");
    // costs were not to be replaced: no stamps, no memo
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST").toDouble(), 2.5);
    EXPECT_TRUE(item("P1-1", "M_USER").isNull());
    EXPECT_TRUE(memo("P1-1").isEmpty());

    // the next receipt: the order cost stays without the switch, then follows it
    ReceivedLine next = lineOf("P1", 4, 7);
    next.refNo = "0000000124";
    post(next);
    EXPECT_DOUBLE_EQ(db::scalar(app(), "SELECT M_ORDERCOST FROM MAS_STOCK_SUPP WHERE M_PLULINKID = 'P1-1'").toDouble(),
                     6.13);
    l = last();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_DOUBLE_EQ(l.front().at(3).toDouble(), 7);
    EXPECT_DOUBLE_EQ(l.front().at(5).toDouble(), 4);
    EXPECT_EQ(l.front().at(6).toString(), "0000000124");
    set([](ReceivingSettings &s) { s.setup.insert("REPLACE_SUPPLIER_ORDER_COST_RECV", "T"); });
    post(lineOf("P1", 4, 8));
    EXPECT_DOUBLE_EQ(db::scalar(app(), "SELECT M_ORDERCOST FROM MAS_STOCK_SUPP WHERE M_PLULINKID = 'P1-1'").toDouble(),
                     8);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP WHERE M_PLULINKID = 'P1-1'").toInt(), 1);

    // a note without supplier touches no supplier record
    ReceivedLine none = lineOf("P2", 4, 8);
    // Blanks count as no supplier. Otherwise rows would be made under a blank code and the item
    // would get a blank default supplier.
    none.supplier = "  ";
    post(none);
    EXPECT_FALSE(db::exists(app(), "SELECT 1 FROM MAS_STOCK_SUPP WHERE M_PLULINKID = 'P2-1'"));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_STOCK_SUPP WHERE S_PLULINKID = 'P2-1'"));
    EXPECT_TRUE(item("P2-1", "M_DEFAULT_SUPPLIER").isNull());
}

// The component is costed from the package's line, first as the unit cost and then, in a store
// with local cost, as the local cost.
TEST_F(ReceivingItemCostsTest, ComponentOfAPackageTakesItsShareOfTheLine)
{
    set([](ReceivingSettings &s) { s.setup.insert("UPDATE_COST_BY_TOTAL_DEVIDE_QTY", "T"); });
    ReceivedLine line = lineOf("P5", 5, 12);
    line.itemType = "HM";
    line.costEffect = "T";
    // One package holds 12 units of P2. Five packages for 60 give 60 / (5 * 12) = 1.00 for each
    // unit.
    const PackageComponent component{"P2-1", "P2", "1", 12};
    run([&](documents::PostingContext &c) { RegisteredPostingSteps().componentItemCosts(c, line, component); });
    EXPECT_DOUBLE_EQ(item("P2-1", "M_UNITCOST").toDouble(), 1);
    EXPECT_DOUBLE_EQ(item("P2-1", "M_UNITCOST_OLD").toDouble(), 2.5);
    EXPECT_EQ(item("P2-1", "M_UNITCOST_FROM").toString(), "Stock Receiving");
    const QStringList lines = memo("P2-1").mid(stocklog::CostLogHeader().size()).split("\r\n");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(columnsOf(lines[0]).oldCost, "2.50");
    EXPECT_EQ(columnsOf(lines[0]).newCost, "1.00");
    // the package's own item is not the component's business
    EXPECT_DOUBLE_EQ(item("P5-1", "M_UNITCOST").toDouble(), 2.5);

    // with local cost the component's local cost follows, logged against the note
    db::exec(sys(), "UPDATE MAS_STORE SET M_LOCALCOST = 'T' WHERE M_CODE = 'S01'");
    // Doubling the total gives 120 / 60 = 2.00. It now goes to the local cost, and the unit cost
    // stays at the 1 from the first run.
    line.costTotal = 120;
    run([&](documents::PostingContext &c) { RegisteredPostingSteps().componentItemCosts(c, line, component); });
    EXPECT_DOUBLE_EQ(item("P2-1", "M_UNITCOST").toDouble(), 1);
    EXPECT_DOUBLE_EQ(item("P2-1", "M_LOCALCOST").toDouble(), 2);
    const QStringList more = memo("P2-1").mid(stocklog::CostLogHeader().size()).split("\r\n");
    ASSERT_EQ(more.size(), 2);
    EXPECT_EQ(columnsOf(more[1]).oldCost, "1.75");
    EXPECT_EQ(columnsOf(more[1]).newCost, "2.00");
    EXPECT_EQ(columnsOf(more[1]).from, "R0000000123.........WC..");
}

// One receipt is committed first, so the item's cost, its supplier rows and its memo already
// exist. The rollback then has to undo changes to existing rows as well as new ones.
TEST_F(ReceivingItemCostsTest, RollBackLeavesItemSupplierRowsAndMemoAsBefore)
{
    db::exec(app(), "UPDATE MAS_STOCK SET M_UNITCOST = 5 WHERE M_PLUCODE = 'P1'");
    priceRow("P1", "1", "P1", 1, 11);
    post(lineOf("P1", 10, 6));
    const auto snapshot = [this] {
        QVariantList all;
        for (const db::Row &r : db::rows(app(), "SELECT * FROM MAS_STOCK WHERE M_PLULINKID = 'P1-1'"))
            all << r;
        for (const db::Row &r : db::rows(app(), "SELECT * FROM MAS_STOCK_SUPP ORDER BY M_PLULINKID"))
            all << r;
        for (const db::Row &r : db::rows(app(), "SELECT * FROM MAS_STOCK_PRICE ORDER BY M_PLULINKID, M_LEVEL"))
            all << r;
        for (const db::Row &r : db::rows(stk(), "SELECT * FROM STK_STOCK_SUPP ORDER BY S_PLULINKID"))
            all << r;
        // The memo has to stay the last entry, because the check inside the transaction compares
        // against before.last().
        all << memo("P1-1");
        return all;
    };
    const QVariantList before = snapshot();
    set([](ReceivingSettings &s) { s.setup.insert("UPDATE_DEFAULT_SUPPLIER", "T"); });
    run(
        [&](documents::PostingContext &c) {
            RegisteredPostingSteps().itemAndSupplierCosts(c, lineOf("P1", 10, 9));
            // A second line of another item and supplier adds rows that were not there before. The
            // snapshot reads the supplier tables whole, so such a row left behind would make it
            // differ.
            ReceivedLine other = lineOf("P3", 2, 4);
            other.supplier = "SUP2";
            RegisteredPostingSteps().itemAndSupplierCosts(c, other);
            // the steps wrote inside the transaction
            EXPECT_DOUBLE_EQ(db::scalar(c.app, "SELECT M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID = 'P1-1'").toDouble(),
                             9);
            EXPECT_NE(stocklog::ReadLogMemo(c.his, "P1-1", stocklog::Memo::Cost), before.last().toString());
        },
        false);
    EXPECT_EQ(snapshot(), before);
    // The snapshot holds only P1's item row and memo, so P3's are checked separately.
    EXPECT_DOUBLE_EQ(item("P3-1", "M_UNITCOST").toDouble(), 2.5);
    EXPECT_TRUE(memo("P3-1").isEmpty());
}

// An error in one part of the step must not leave other parts saved. Both cases check a field of
// the item after the exception.
TEST_F(ReceivingItemCostsTest, DivisionByZeroFailsTheStep)
{
    db::exec(sys(), "UPDATE MAS_STORE SET M_LOCALCOST = 'T' WHERE M_CODE = 'S01'");
    // a price level costed on a local cost of 0
    db::exec(app(), "UPDATE MAS_STOCK SET M_LOCALCOST = 0 WHERE M_PLUCODE = 'P1'");
    priceRow("P1", "1", "W1", 1, 7);
    set([](ReceivingSettings &s) { s.setup.insert("REPLACE_UNIT_COST_RECV", "F"); s.setup.insert("UPDATE_DEFAULT_SUPPLIER", "T"); });
    // The unit cost is 2.5 and the local cost 0, so the W1 level has no cost to work its margins
    // from. The default supplier, due in the same step, is still null afterwards.
    EXPECT_THROW(post(lineOf("P1", 10, 6)), CostDivisionError);
    EXPECT_TRUE(item("P1-1", "M_DEFAULT_SUPPLIER").isNull());
    // free goods replacing costs in a local-cost store
    set([](ReceivingSettings &s) {
        s.setup.insert("REPLACE_UNIT_COST_RECV", "T");
        s.setup.insert("REPLACE_UNIT_COST", "T");
    });
    // No paid quantity and 3 free: the local cost would be divided by 0, and the item keeps its
    // unit cost of 2.5.
    EXPECT_THROW(post(lineOf("P2", 0, 0, 3)), CostDivisionError);
    EXPECT_DOUBLE_EQ(item("P2-1", "M_UNITCOST").toDouble(), 2.5);
}

// An item missing from the master is not an error. The receipt still records its supplier rows,
// and the step does not create the item.
TEST_F(ReceivingItemCostsTest, LineOfAnItemTheMasterNoLongerHas)
{
    set([](ReceivingSettings &s) { s.setup.insert("UPDATE_DEFAULT_SUPPLIER", "T"); });
    ReceivedLine gone = lineOf("PX", 3, 4);
    post(gone);
    // only the supplier records: the new supplier row with plain attributes
    EXPECT_EQ(db::scalar(app(), "SELECT M_CS_ROW FROM MAS_STOCK_SUPP WHERE M_PLULINKID = 'PX-1'").toInt(), 0);
    EXPECT_TRUE(db::exists(stk(), "SELECT 1 FROM STK_STOCK_SUPP WHERE S_PLULINKID = 'PX-1'"));
    EXPECT_FALSE(db::exists(app(), "SELECT 1 FROM MAS_STOCK WHERE M_PLULINKID = 'PX-1'"));
}

// Two stores' receivings of one supplier's new item, each on connections of
// its own: the first makes the item's supplier row, the second finds it made
// (never the engine's duplicate key). A transaction that meets the other's
// change of a shared row is run again from the start, as the posting does.
TEST_F(ReceivingItemCostsTest, TwoStoresReceivingASuppliersNewItemAtOnceBothGetThrough)
{
    set([](ReceivingSettings &s) { s.setup.insert("REPLACE_SUPPLIER_ORDERCOST_RECV", "T"); });
    const std::vector<Side> sides = storeSides("CoSupp");
    constexpr int Rounds = 30;
    QStringList refusals;
    QMutex lock;
    for (int round = 0; round < Rounds; ++round) {
        // Makes up to 50 attempts. The transaction is declared inside the try block, so it has
        // ended before the handler runs, and the next attempt starts a new one that sees what the
        // other store has committed.
        const auto post = [&](const Side &side) {
            for (int attempt = 0; attempt < 50; ++attempt) {
                try {
                    db::Transaction transaction({side.stk, side.app, side.his});
                    // The cost rises with each round, from 3 upwards, so it differs from the
                    // item's stored cost at the start of a round and the item row is changed as
                    // well as the supplier rows.
                    receiveOn(side, 3 + round);
                    // Holds the transaction open a little after its writes, which makes it likely
                    // that the two stores overlap.
                    QThread::msleep(3);
                    transaction.commit();
                    return;
                } catch (const db::DbError &e) {
                    if (db::isUpdateConflict(e))
                        continue;   // the other store's transaction changed a shared row first
                    // Both stores' threads add to the same list. Errors are collected there and
                    // asserted in the test's own body, where a failure can end the test.
                    QMutexLocker locked(&lock);
                    refusals << e.text();
                    return;
                }
            }
        };
        testsupport::together([&] { post(sides[0]); }, [&] { post(sides[1]); });
        ASSERT_EQ(refusals, QStringList()) << "round " << round;
        EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP WHERE M_PLULINKID = 'P1-1'").toInt(), 1);
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_STOCK_SUPP WHERE S_PLULINKID = 'P1-1'").toInt(), 1);
        // Removes the supplier rows, so that the next round again begins with a supplier never
        // seen for the item.
        db::exec(app(), "DELETE FROM MAS_STOCK_SUPP");
        db::exec(stk(), "DELETE FROM STK_STOCK_SUPP");
    }
    disconnectSides("CoSupp");
}

// Two stores' receivings of an item the supplier has delivered before, each
// run once in a transaction of its own: the last receipt the other store
// commits while this one waits for the row is written over,
// and neither store's transaction is refused for it.
TEST_F(ReceivingItemCostsTest, TwoStoresReceivingOneSuppliersItemAtOnceNeitherIsRefusedForItsSupplierRows)
{
    set([](ReceivingSettings &s) {
        s.setup.insert("REPLACE_SUPPLIER_ORDERCOST_RECV", "T");
        s.setup.insert("REPLACE_UNIT_COST_RECV", "F");
        s.setup.insert("UPDATE_DEFAULT_SUPPLIER", "F");
    });
    post(lineOf("P1", 2, 3));   // the supplier rows are there before the race
    const std::vector<Side> sides = storeSides("OnceSupp");
    constexpr int Rounds = 30;
    QStringList refusals;
    QMutex lock;
    for (int round = 0; round < Rounds; ++round) {
        // There is no second attempt here: an update conflict is recorded as a refusal like other
        // database errors. The store is put before the message to show which side was refused.
        const auto post = [&](const Side &side, double cost) {
            try {
                db::Transaction transaction({side.stk, side.app, side.his});
                receiveOn(side, cost);
                QThread::msleep(3);
                transaction.commit();
            } catch (const db::DbError &e) {
                QMutexLocker locked(&lock);
                refusals << side.store + ": " + e.text();
            }
        };
        // Over 30 rounds the first store's costs run from 10 to 39 and the second's from 50 to 79.
        // The ranges do not meet, so the cost alone tells whose receipt it is.
        testsupport::together([&] { post(sides[0], 10 + round); }, [&] { post(sides[1], 50 + round); });
        ASSERT_EQ(refusals, QStringList()) << "round " << round;
        // one row each, holding one of the two receipts whole
        const std::vector<db::Row> last =
            db::rows(stk(), "SELECT S_STORE, S_LPCOST FROM STK_STOCK_SUPP WHERE S_PLULINKID = 'P1-1'");
        ASSERT_EQ(last.size(), 1u);
        // Trimmed because a fixed-width column may return the code padded with blanks, which would
        // not equal "S01".
        const QString store = last[0][0].toString().trimmed();
        ASSERT_TRUE(store == "S01" || store == "S02") << store.toStdString();
        // The cost has to belong to the store named in the same row. S01 beside a cost of 50 or
        // more would mean that the row mixes the two receipts.
        EXPECT_DOUBLE_EQ(last[0][1].toDouble(), store == "S01" ? 10 + round : 50 + round);
    }
    disconnectSides("OnceSupp");
}
