/*
 * Tests the profit recalculation below its window: the arithmetic on a single row, the search that
 * lists a level's price rows, and START, which writes profit, markup and markdown back. Search
 * fills the rows with price, cost and tax figures, Recalculate derives the results from a row, and
 * Start does so for the listed rows and reports through a log callback. The later tests change
 * prices or costs from other connections while START runs. They then search again and require the
 * stored figures to match what Recalculate gives for the row as it now stands.
 */
#include "PriceToolsFixture.h"

#include "pricetools/PriceProfitCalc.h"
#include "tests/support/Races.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>

using namespace profitcalc;

namespace {

TEST(ProfitCalc, FiguresFollowTheCostTypeAndTheProfitBasis)
{
    const QHash<QString, double> rates{{"SR", 6}};
    Row taxed;
    taxed.costType = "U";
    taxed.priceCost = 8;
    // A decoy: cost type U takes the unit cost of 8, so a mix-up with the warehouse cost would
    // show at once as a large loss.
    taxed.whsCost = 99;
    taxed.price = 12;
    taxed.tax1 = "T";
    taxed.gstCode = "SR";
    // Mode 0 treats the price as including tax, so the companion is the price without it: 12 /
    // 1.06 = 11.3208.
    ComputeTax(taxed, 0, rates);
    EXPECT_NEAR(taxed.priceGst, 11.3208, 0.00005);
    // The copy carries the companion just computed, so ComputeTax must overwrite it: without the
    // tax flag the companion has to go back to 12.
    Row untaxed = taxed;
    untaxed.tax1 = "F";
    ComputeTax(untaxed, 0, rates);
    Row exclusive = taxed;
    // Mode 2 adds the tax on top: 12 x 1.06 = 12.72. The result replaces the figures copied from
    // the first computation.
    ComputeTax(exclusive, 2, rates);
    EXPECT_DOUBLE_EQ(exclusive.priceGst, 12.72);
    EXPECT_NEAR(exclusive.gst, 0.72, 1e-12);
    Row zeroCost = taxed;
    zeroCost.priceCost = 0;
    Row warehouse = taxed;
    warehouse.costType = "W";
    warehouse.whsCost = 6;

    // The flag inclTax picks the basis: true measures against the stored price, false against the
    // companion in priceGst.
    struct Case {
        const char *name;
        Row row;
        bool inclTax;
        double profit, markUp, markDown;
    } cases[] = {
        {"companion basis", taxed, false, 3.3208, 41.5094, 29.3333},
        {"stored basis", taxed, true, 4, 50, 33.3333},
        {"no tax: same either way", untaxed, false, 4, 50, 33.3333},
        {"zero cost", zeroCost, true, 12, 100, 0},
        {"warehouse cost", warehouse, true, 6, 100, 50},
    };
    for (const Case &c : cases) {
        const Result r = Recalculate(c.row, c.inclTax);
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(r.profit, c.profit);
        EXPECT_DOUBLE_EQ(r.markUp, c.markUp);
        EXPECT_DOUBLE_EQ(r.markDown, c.markDown);
    }
    // A price row is identified by link id, level and both quantities, so the statement needs all
    // four. Quantities appear without trailing zeros: 2.5 and 1.
    taxed.key = "A-A";
    taxed.level = "RETAIL";
    taxed.qty = 2.5;
    taxed.ofQty = 1;
    EXPECT_EQ(StatementText(taxed, Recalculate(taxed, false)),
              "Update Mas_Stock_Price Set M_Profit=3.3208, M_Markup=41.5094, M_MarkDown=29.3333, "
              "M_Update_Price='Now'  WHERE M_PluLinkId='A-A' And M_Level='RETAIL' AND M_Qty=2.5 And M_OfQty=1");
    EXPECT_EQ(LevelCode("W,W1"), "W1");
    EXPECT_EQ(CostType("W,W1"), "W");
    // Text without a comma names no level, which is what makes Search return nothing for it.
    EXPECT_EQ(LevelCode("W1"), "");
    EXPECT_EQ(StoredPriceCaption(2), "Price Excl.Tax");
    // Mode 0 stores the price with tax, so the companion column is the one without it; the two
    // captions are opposites.
    EXPECT_EQ(CompanionPriceCaption(0), "Price Excl.Tax");
}

// Seeds one level by unit cost and one by warehouse cost, and three items with costs but no
// prices. Each test adds its own price rows, because their number decides the expected counts.
class ProfitCalcTest : public PriceToolsTest {
protected:
    void SetUp() override
    {
        PriceToolsTest::SetUp();
        level("RETAIL", "U");
        level("WHOLE", "W");
        addItem("A100");
        addItem("B200");
        addItem("C300");
        // The unit cost comes first, then the warehouse cost: 8 and 5 for A100.
        costs("A100", 8, 5);
        costs("B200", 4, 2);
        costs("C300", 1, 1);
        db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = 'B1'");
        // Puts C300 outside the brand range B0 to B5 used below, while the other two stay at B1
        // inside it.
        db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = 'B9' WHERE M_PLUCODE = 'C300'");
        db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_RATE, M_CALCULATION, M_ACTIVE) "
                      "VALUES ('TAX1', '1', 'SR', 6, '2', 'T')");
    }
};

TEST_F(ProfitCalcTest, SearchListsTheLevelInCodeOrderWithinTheRanges)
{
    priceRow("B200", "RETAIL", 10);
    priceRow("A100", "RETAIL", 12);
    // A quantity break of the same item and level: 30 for 2.5 pieces, beside the normal price of
    // 12.
    priceRow("A100", "RETAIL", 30, 2.5, 1);
    priceRow("C300", "RETAIL", 3);
    priceRow("A100", "WHOLE", 11);
    EXPECT_EQ(LevelEntries(app), (QStringList{"U,RETAIL", "W,WHOLE"}));
    EXPECT_EQ(ReadTaxCalculation(app), 2);
    EXPECT_EQ(OutputRates(app).value("SR"), 6);

    Ranges ranges;
    auto rows = Search(app, "U,RETAIL", ranges, 2, OutputRates(app));
    // The two rows of A100 plus B200 and C300; the WHOLE row belongs to another level.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].plucode, "A100");
    EXPECT_EQ(rows[3].plucode, "C300");
    // The order of the two A100 rows isn't relied on, so the break is picked by its quantity.
    const auto quantityBreak = rows[0].qty == 2.5 ? rows[0] : rows[1];
    // Costs are scaled to the row's quantity: 8 x 2.5 = 20 for the unit cost and 5 x 2.5 = 12.5
    // for the warehouse cost.
    EXPECT_DOUBLE_EQ(quantityBreak.priceCost, 20);
    EXPECT_DOUBLE_EQ(quantityBreak.whsCost, 12.5);
    ranges.brand = true;
    ranges.brandFrom = "B0";
    ranges.brandTo = "B5";
    EXPECT_EQ(Search(app, "U,RETAIL", ranges, 2, {}).size(), 3u);
    EXPECT_TRUE(Search(app, "RETAIL", {}, 2, {}).empty());   // no comma, no level
    EXPECT_TRUE(Search(app, "  ", {}, 2, {}).empty());
}

TEST_F(ProfitCalcTest, StartWritesEveryRowIncludingFractionalQuantitiesAndLogsAFailure)
{
    priceRow("A100", "RETAIL", 12);
    priceRow("A100", "RETAIL", 30, 2.5, 1);
    priceRow("B200", "RETAIL", 10);
    priceRow("C300", "RETAIL", 3);
    // Gives the fields START must leave alone a known value to compare at the end. It has to run
    // before the failure is set up, since it writes the B200 row as well.
    db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PRICE_OLD = 7, M_USER = 'BOB'");
    failWrites(app, "MAS_STOCK_PRICE", "M_PLULINKID", "B200-B200");
    const auto rows = Search(app, "U,RETAIL", {}, 2, OutputRates(app));
    QStringList log;
    const int written = Start(app, rows, true, 2, OutputRates(app), [&log](const QString &line) { log << line; });
    // Only rows really written are counted. The failure at B200 neither stops the run nor undoes
    // the rows around it.
    EXPECT_EQ(written, 3);
    // Four statements and one error line. A statement is logged ahead of its write, so B200 takes
    // entries 2 and 3, and C300 follows at 4 with 3 - 1 = 2.
    ASSERT_EQ(log.size(), 5);
    EXPECT_TRUE(log[3].contains("injected failure")) << (log.join("\n")).toStdString();
    EXPECT_TRUE(log[4].startsWith("Update Mas_Stock_Price Set M_Profit=2.0000")) << (log[4]).toStdString();
    EXPECT_DOUBLE_EQ(priceField("A100", "RETAIL", "M_PROFIT", 2.5).toDouble(), 10);      // 30 - 8 x 2.5
    EXPECT_DOUBLE_EQ(priceField("A100", "RETAIL", "M_MARKUP", 2.5).toDouble(), 50);
    EXPECT_DOUBLE_EQ(priceField("A100", "RETAIL", "M_MARKDOWN").toDouble(), 33.3333);
    EXPECT_FALSE(priceField("A100", "RETAIL", "M_UPDATE_PRICE").isNull());
    // The refused row keeps no trace of the run, not even the time stamp.
    EXPECT_TRUE(priceField("B200", "RETAIL", "M_UPDATE_PRICE").isNull());
    EXPECT_DOUBLE_EQ(priceField("C300", "RETAIL", "M_PROFIT").toDouble(), 2);
    // Prices, users and history stay.
    EXPECT_DOUBLE_EQ(priceField("A100", "RETAIL", "M_PRICE").toDouble(), 12);
    EXPECT_EQ(priceField("A100", "RETAIL", "M_USER").toString(), "BOB");
    EXPECT_DOUBLE_EQ(priceField("A100", "RETAIL", "M_PRICE_OLD").toDouble(), 7);
    // Derived figures aren't a change to the item, so its own stamp stays empty.
    EXPECT_TRUE(itemStamp("A100").isNull());
}

} // namespace

namespace {

// Another user changes prices while START runs from the rows SEARCH listed,
// on a connection of its own: a row START has not reached yet gets the
// figures of the price it now has, and a row START holds keeps the other
// user waiting (then refused), never with figures of a price it no longer has.
TEST_F(ProfitCalcTest, StartWorksFromThePricesAsTheyStandWhenItWrites)
{
    priceRow("A100", "RETAIL", 12);
    priceRow("B200", "RETAIL", 10);
    priceRow("C300", "RETAIL", 3);
    db::Database other = db::connectDirect("CoRaceProfitApp", env.dbFile("POSAPP"));
    const int timeout = db::lockTimeout();
    // The other user's statement runs inside START's log callback, on the same thread, so START
    // can't release its lock while that statement waits. The short timeout ends the wait with a
    // refusal.
    db::setLockTimeout(1);
    const QHash<QString, double> rates = OutputRates(app);
    struct Round {
        const char *name;
        QString changed;   // the row the other user changes while START is at its first row
        QString price;
        bool waits;        // START holds that row already
    } rounds[] = {{"a row not reached yet", "C300-C300", "20", false},
                  {"the row being written", "A100-A100", "20", true},
                  {"a row not reached yet, an item cost", "B200-B200", "", false}};
    // Several passes over the same three cases, each starting from the same prices and costs.
    for (int repeat = 0; repeat < 3; ++repeat)
        for (const Round &round : rounds) {
            SCOPED_TRACE(round.name);
            // Restores the prices changed by the last round and clears the figures, so that
            // matching results can only come from this run.
            db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PRICE = CASE M_PLULINKID WHEN 'A100-A100' THEN 12"
                          " WHEN 'B200-B200' THEN 10 ELSE 3 END, M_PROFIT = 0, M_MARKUP = 0, M_MARKDOWN = 0");
            // The round that changes the item leaves a unit cost of 7 behind, so it is set back to
            // 4.
            costs("B200", 4, 2);
            const auto listed = Search(app, "U,RETAIL", {}, 2, rates);
            bool otherWrote = false, asked = false;
            Start(app, listed, true, 2, rates, [&](const QString &) {
                // The callback comes again for later rows; the other user acts only on the first
                // call, while START holds A100.
                if (asked)
                    return;
                asked = true;
                try {
                    // An empty price marks the round that changes the item's cost instead. B200
                    // then has to end with 10 - 7 = 3, not the 6 that its listed cost of 4 would
                    // give.
                    if (round.price.isEmpty())
                        db::exec(other, "UPDATE MAS_STOCK SET M_UNITCOST = 7 WHERE M_PLULINKID = ?", {round.changed});
                    else
                        db::exec(other, "UPDATE MAS_STOCK_PRICE SET M_PRICE = ? WHERE M_PLULINKID = ?",
                                 {round.price.toDouble(), round.changed});
                    otherWrote = true;
                } catch (const db::DbError &) {
                }
            });
            EXPECT_EQ(otherWrote, !round.waits);
            // every row's figures are those of the price and cost it has now
            for (const Row &now : Search(app, "U,RETAIL", {}, 2, rates)) {
                SCOPED_TRACE(now.plucode.toStdString());
                const Result expected = Recalculate(now, true);
                EXPECT_DOUBLE_EQ(now.profit, expected.profit);
                EXPECT_DOUBLE_EQ(now.markUp, expected.markUp);
                EXPECT_DOUBLE_EQ(now.markDown, expected.markDown);
            }
        }
    db::setLockTimeout(timeout);
    db::disconnect("CoRaceProfitApp");
}

} // namespace

namespace {

// START has read a row's price and waits for its item, which another user
// holds; meanwhile a third user changes that price and commits, and the
// holder lets the item go. START writes the row's figures only over the
// price they come from, so it works them out again from the price the row
// has now; written over whatever price stood there, they would be those of
// a price the row no longer has.
TEST_F(ProfitCalcTest, APriceChangedBetweenStartsReadAndItsWriteIsWorkedOutAgain)
{
    priceRow("A100", "RETAIL", 12);
    priceRow("B200", "RETAIL", 10);
    priceRow("C300", "RETAIL", 3);
    const QHash<QString, double> rates = OutputRates(app);
    // Each party needs a connection of its own, as locks and transactions belong to the
    // connection.
    db::Database holder = db::connectDirect("CoRaceProfitHolder", env.dbFile("POSAPP"));
    db::Database third = db::connectDirect("CoRaceProfitThird", env.dbFile("POSAPP"));
    db::Database watcher = db::connectDirect("CoRaceProfitWatcher", env.dbFile("POSAPP"));
    // START waiting for the item: its locked item read is under way
    const auto startWaits = [&] {
        db::Transaction t(watcher);   // the monitoring tables hold still within one transaction
        const bool waiting = db::exists(watcher,
                                        "SELECT 1 FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT"
                                        " CONTAINING 'FROM MAS_STOCK WHERE M_PLULINKID = ? WITH LOCK'");
        t.commit();
        return waiting;
    };
    const int timeout = db::lockTimeout();
    // Long enough for START to sit out the holder's lock and not count the row as failed; the old
    // value is put back at the end.
    db::setLockTimeout(60);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The last round left B200 at 20. Back at 10, the list carries a price whose profit would
        // be 6, clearly apart from the 16 expected after the change.
        db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PRICE = 10, M_PROFIT = 0 WHERE M_PLULINKID = 'B200-B200'");
        const std::vector<Row> listed = Search(app, "U,RETAIL", {}, 2, rates);
        std::atomic<bool> done{false};
        int written = 0;
        {
            db::Transaction hold(holder);
            // Setting the description to itself changes nothing but locks the item row until the
            // transaction ends. The price row of B200 stays free for the third user.
            db::exec(holder, "UPDATE MAS_STOCK SET M_DESC = M_DESC WHERE M_PLULINKID = 'B200-B200'");
            testsupport::together(
                [&] {
                    written = Start(app, listed, true, 2, rates, {});
                    done = true;
                },
                testsupport::guarded("the other users", [&] {
                    QDeadlineTimer limit(60000);
                    bool waited = false;
                    while (!done && !limit.hasExpired() && !(waited = startWaits()))
                        QThread::msleep(20);
                    EXPECT_TRUE(waited);
                    try {
                        // Runs outside the holder's transaction, so the rollback below releases
                        // the item but leaves the new price of 20 in place.
                        db::exec(third, "UPDATE MAS_STOCK_PRICE SET M_PRICE = 20 WHERE M_PLULINKID = 'B200-B200'");
                    } catch (const db::DbError &e) {
                        ADD_FAILURE() << "the price change waited for START: " << e.text().toStdString();
                    }
                    // Has to come after the price change: once the item is free START goes on, and
                    // the new price must already be there when it writes.
                    hold.rollback();
                }));
        }
        // Working B200 out again doesn't count it twice, and it isn't given up either.
        EXPECT_EQ(written, 3);
        const std::vector<Row> now = Search(app, "U,RETAIL", {}, 2, rates);
        ASSERT_EQ(now.size(), 3u);
        EXPECT_DOUBLE_EQ(now[1].price, 20);
        EXPECT_DOUBLE_EQ(now[1].profit, 16);   // 20 less the unit cost 4
        for (const Row &row : now) {
            SCOPED_TRACE(row.plucode.toStdString());
            const Result expected = Recalculate(row, true);
            EXPECT_DOUBLE_EQ(row.profit, expected.profit);
            EXPECT_DOUBLE_EQ(row.markUp, expected.markUp);
            EXPECT_DOUBLE_EQ(row.markDown, expected.markDown);
        }
    }
    db::setLockTimeout(timeout);
    for (const char *name : {"CoRaceProfitHolder", "CoRaceProfitThird", "CoRaceProfitWatcher"})
        db::disconnect(name);
}

} // namespace
