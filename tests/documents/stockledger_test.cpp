// The balance and serial writes of the postings, on a real stock database.
#include "DocumentFixture.h"

#include "stock/StockLedger.h"

namespace {
const stock::BalanceKey Key{"S01", "P1", "1", "P1-1"};
}

TEST_F(DocumentTest, BalancesCountersAndYearTwins)
{
    int asked = 0;
    // The callback counts its own calls, which shows whether AddToBalance asked for a cost or used
    // the one kept in the row.
    const auto unitCost = [&] {
        ++asked;
        return 2.0;
    };
    stock::AddToBalance(stk(), Key, stock::Counter::Receive, 3, unitCost);
    // The row exists by now, so this posting uses its stored average of 2: 3 + 2 = 5 pieces, and 5
    // x 2 = 10 in both cost counters.
    stock::AddToBalance(stk(), Key, stock::Counter::Receive, 2, unitCost);
    EXPECT_EQ(asked, 1) << "the unit cost is read only for a new row";
    auto row = db::rows(stk(), "SELECT S_BALANCE, S_AVGCOST, S_RECEIVE, S_RECEIVE_COST, S_YRECEIVE, S_YRECEIVE_COST"
                               " FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'");
    EXPECT_EQ(row[0], (db::Row{5.0, 2.0, 5.0, 10.0, 5.0, 10.0}));

    // The average becomes 3 while unitCost would still give 2, so the -3.0 below shows that the
    // sale was costed from the row.
    stock::SetAverageCost(stk(), Key, 3);
    stock::AddToBalance(stk(), Key, stock::Counter::SecondSale, -1, unitCost);   // no year twin
    row = db::rows(stk(), "SELECT S_BALANCE, S_DSALE, S_DSALE_COST, S_YSALE FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'");
    EXPECT_EQ(row[0], (db::Row{4.0, -1.0, -3.0, 0.0}));

    // with the rounding switch on, sums go through the program's rounding
    GENERAL_ROUNDING_CALCULATION = true;
    const int digits = QtyRoundDigits;
    // Minus one means one decimal: 4 + 0.26 = 4.26 is stored as 4.3.
    QtyRoundDigits = -1;
    stock::AddToBalance(stk(), Key, stock::Counter::Adjust, 0.26, unitCost);
    // Both settings are globals, so they are put back for the tests that run after this one.
    GENERAL_ROUNDING_CALCULATION = false;
    QtyRoundDigits = digits;
    EXPECT_DOUBLE_EQ(stock::Balance(stk(), "S01", "P1-1"), 4.3);
}

TEST_F(DocumentTest, SerialsComeInAndGoOut)
{
    const auto status = [&] {
        return db::scalar(stk(), "SELECT S_STATUS FROM STK_MOVEMENT_SN WHERE S_PLULINKID = 'P1-1' AND S_SN = 'SN1'")
            .toString();
    };
    const QDate today = QDate::currentDate();
    stock::SerialMove move{"P1-1", "SN1", "S01", QDate(2024, 3, 1), "0000000007", "A"};
    stock::SerialIn(stk(), move, today);
    EXPECT_EQ(status(), "F");
    EXPECT_EQ(db::rows(stk(), "SELECT S_STORE_IN, S_REFNO_IN, S_DOCUMENT_IN FROM STK_MOVEMENT_SN")[0],
              (db::Row{"S01", "0000000007", "A"}));
    stock::SerialOut(stk(), move, today);
    EXPECT_EQ(status(), "T");
    // Item and serial stay the same and only the store differs, so the status must remain T.
    stock::SerialMove elsewhere = move;
    elsewhere.store = "S02";
    stock::SerialIn(stk(), elsewhere, today);
    EXPECT_EQ(status(), "T") << "only a serial that came in at this store is brought back";
    stock::SerialIn(stk(), move, today);
    EXPECT_EQ(status(), "F");
    // Going out and coming back change the one row of the serial; no second row is added.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_SN").toInt(), 1);
}
