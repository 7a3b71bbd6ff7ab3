/*
 * Checks the copying of one price row, with its offer fields, to a list of levels of the same
 * item. ReadSource fetches the row named by item key, level and quantities into a Source; Copy
 * then writes it to the ticked levels, undoes them together if one fails, and returns how many it
 * wrote. The last test lets a second connection change the source row between or during these two
 * steps.
 */
#include "PriceToolsFixture.h"

#include "pricetools/CopyPriceRange.h"
#include "tests/support/Races.h"

using namespace copyprice;

namespace {

class CopyPriceTest : public PriceToolsTest {
protected:
    void SetUp() override
    {
        PriceToolsTest::SetUp();
        for (const char *code : {"L1", "L2", "L3"})
            level(code);
        addItem("A100");
        priceRow("A100", "L1", 12.345, 1, 1, 10.004);
        // The source carries more detail than a copy keeps: a time on the start date, seconds on
        // the start time and a third decimal in the profit. The day 1899-12-30 is the zero day of
        // Delphi dates, used here for a time without a date.
        db::exec(app,
                 "UPDATE MAS_STOCK_PRICE SET M_DATEACTIVE = 'T', M_DATEFROM = ?, M_TIMEFROM = ?, M_PROFIT = 4.444, "
                 "M_MIX_MATCH = 'Y' WHERE M_LEVEL = 'L1'",
                 {QDateTime(QDate(2024, 5, 1), QTime(13, 14, 15)), QDateTime(QDate(1899, 12, 30), QTime(8, 30, 59))});
        priceRow("A100", "L2", 50);          // 1 of 1: overwritten
        priceRow("A100", "L2", 90, 3, 1);    // 3 of 1: left alone
        db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PRICE_OLD = 44, M_PRICE_FROM = 'Kept' WHERE M_LEVEL = 'L2'");
        // An old stamp makes a new one visible: a copy moves the year past 2000, a failed copy
        // leaves it.
        db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = ?", {QDateTime(QDate(2000, 1, 1), QTime(0, 0))});
    }
    Source source()
    {
        Source s;
        EXPECT_TRUE(ReadSource(app, "A100-A100", "L1", 1, 1, &s));
        return s;
    }
};

TEST_F(CopyPriceTest, CopiesToEveryTickedLevelAndStampsTheItem)
{
    // L1 is source and target at once, so it is rewritten with rounded values: 12.345 becomes
    // 12.35 and 10.004 becomes 10. L3 has no row yet and gets one.
    EXPECT_EQ(Copy(app, source(), {"L1", "L2", "L3"}, "ANN"), 3);
    for (const char *lvl : {"L1", "L2", "L3"}) {
        SCOPED_TRACE(lvl);
        EXPECT_DOUBLE_EQ(priceField("A100", lvl, "M_PRICE").toDouble(), 12.35);
        EXPECT_DOUBLE_EQ(priceField("A100", lvl, "M_DISCPRICE").toDouble(), 10);
        EXPECT_DOUBLE_EQ(priceField("A100", lvl, "M_PROFIT").toDouble(), 4.44);
        EXPECT_EQ(priceField("A100", lvl, "M_DATEFROM").toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
        EXPECT_EQ(priceField("A100", lvl, "M_TIMEFROM").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(8, 30)));
        EXPECT_TRUE(priceField("A100", lvl, "M_DATETO").isNull());   // an offer never set stays null
        EXPECT_TRUE(priceField("A100", lvl, "M_TIMEFROM2").isNull());
        EXPECT_EQ(priceField("A100", lvl, "M_MIX_MATCH").toString(), "Y");
        EXPECT_EQ(priceField("A100", lvl, "M_USER").toString(), "ANN");
        EXPECT_FALSE(priceField("A100", lvl, "M_UPDATE_PRICE").isNull());
    }
    EXPECT_DOUBLE_EQ(priceField("A100", "L2", "M_PRICE", 3).toDouble(), 90);
    EXPECT_EQ(priceField("A100", "L2", "M_PRICE_FROM").toString(), "Kept");   // history untouched
    EXPECT_TRUE(priceField("A100", "L3", "M_PRICE_FROM").isNull());
    EXPECT_GT(itemStamp("A100").toDateTime().date().year(), 2000);
    EXPECT_EQ(DoneMessage(3), "Range Copy Price Level Done !\n\r\n\rRecord process : 3");
    EXPECT_EQ(HeaderText("L1", 12.5), "Price Level Reference : L1 (12.50)");
}

TEST_F(CopyPriceTest, AFailingLevelLeavesEveryLevelAsItWas)
{
    failWrites(app, "MAS_STOCK_PRICE", "M_LEVEL", "L3");
    // L2 stands before the refused L3 in the list, yet it keeps its 50.
    EXPECT_THROW(Copy(app, source(), {"L2", "L3"}, "ANN"), db::DbError);
    EXPECT_DOUBLE_EQ(priceField("A100", "L2", "M_PRICE").toDouble(), 50);
    EXPECT_TRUE(priceField("A100", "L3", "M_PRICE").isNull());
    EXPECT_EQ(itemStamp("A100").toDateTime().date().year(), 2000);
}

TEST_F(CopyPriceTest, FractionalQuantitiesAreBoundValues)
{
    priceRow("A100", "L1", 7, 2.5, 1);
    Source s;
    ASSERT_TRUE(ReadSource(app, "A100-A100", "L1", 2.5, 1, &s));
    EXPECT_EQ(Copy(app, s, {"L2"}, "ANN"), 1);
    EXPECT_DOUBLE_EQ(priceField("A100", "L2", "M_PRICE", 2.5).toDouble(), 7);
    // A row that does not exist is reported as false, not thrown.
    EXPECT_FALSE(ReadSource(app, "A100-A100", "L3", 1, 1, &s));
}

// Another user, on a connection of its own, changes the source row after
// the dialog read it: before the copy (the copy takes the new price to every
// level) or at the same moment (whichever writes second sees the first's
// price). The source level never goes back to the price the dialog showed.
TEST_F(CopyPriceTest, AnotherUsersNewSourcePriceIsNeverPutBack)
{
    db::Database other = db::connectDirect("CoRaceCopyApp", env.dbFile("POSAPP"));
    // Tells whether the other user's price was stored; a refusal is a valid outcome here.
    const auto otherPrice = [&](double price) {
        try {
            db::exec(other, "UPDATE MAS_STOCK_PRICE SET M_PRICE = ? WHERE M_LEVEL = 'L1' AND M_QTY = 1", {price});
            return true;
        } catch (const db::DbError &) {
            return false;   // waited for the copy and was refused
        }
    };
    // Race outcomes vary, so the test repeats. Each round starts from 12 and offers a price of its
    // own, 15 up to 26, so an earlier round's price cannot pass for this one's.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PRICE = 12 WHERE M_LEVEL = 'L1' AND M_QTY = 1");
        const Source shown = source();
        const double newPrice = 15 + round;
        bool otherWrote = false;
        int copied = 0;
        if (round == 0) {   // in between: the dialog is open, the copy not yet pressed
            otherWrote = otherPrice(newPrice);
            copied = Copy(app, shown, {"L1", "L2", "L3"}, "ANN");
        } else {
            testsupport::together([&] { otherWrote = otherPrice(newPrice); },
                                  [&] {
                                      try {
                                          copied = Copy(app, shown, {"L1", "L2", "L3"}, "ANN");
                                      } catch (const db::DbError &) {
                                      }
                                  });
        }
        const double source = priceField("A100", "L1", "M_PRICE").toDouble();
        // Holds in either order: a copy that ran first is overwritten, and one that ran second
        // must have read the new price.
        if (otherWrote) {
            EXPECT_DOUBLE_EQ(source, newPrice);
        }
        if (copied == 3) {
            // the copy wrote one price everywhere: the one it found, or the other's after it
            EXPECT_DOUBLE_EQ(priceField("A100", "L2", "M_PRICE").toDouble(),
                             priceField("A100", "L3", "M_PRICE").toDouble());
            // If the copy wrote first, L2 and L3 hold 12 while L1 already has the new price;
            // otherwise the three agree.
            EXPECT_TRUE(source == priceField("A100", "L2", "M_PRICE").toDouble() || source == newPrice);
        }
        // Round 0 has no race, so its result is certain: shown still holds 12, but L3 must get 15.
        if (round == 0) {
            EXPECT_DOUBLE_EQ(priceField("A100", "L3", "M_PRICE").toDouble(), newPrice);
        }
    }
    db::disconnect("CoRaceCopyApp");
}

} // namespace
