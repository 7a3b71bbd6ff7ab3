/*
 * Checks the text of the stock change log and how it is stored. The header and line functions
 * build fixed-width text for cost and price changes, and AppendLogLine adds such text to one of an
 * item's memos in MAS_STOCK_LOG, which ReadLogMemo returns.
 */
#include "../masters/MastersFixture.h"

#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "stock/StockLog.h"

using namespace stocklog;

namespace {

class StockLogTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // These pictures set the decimals in a line: 13.123456 prints as 13.12 and a quantity of 3
        // as 3.000.
        COS_PICTURE = "0.00";
        AMT_PICTURE = "0.00";
        QTY_PICTURE = "0.000";
    }
};

} // namespace

TEST_F(StockLogTest, HeadersHaveTheirColumnsToTheCharacter)
{
    EXPECT_EQ(CostLogHeader(), "Date                   User          Old        New From                \r\n" +
                                   QString(72, '-') + "\r\n");
    EXPECT_EQ(PriceLogHeader(),
              "Date                   User   Level         Qty     Of Qty        Old        New From                \r\n" +
                  QString(101, '-') + "\r\n");
}

TEST_F(StockLogTest, LinesAreCutAndPaddedToTheirColumns)
{
    const QDateTime when(QDate(2024, 5, 6), QTime(9, 30, 15));
    const QString cost = CostLogLine(when, "ANN", 12.5, 13.123456, "Stock Maintenance");
    EXPECT_EQ(cost, "06/05/2024 09:30:15    ANN         12.50      13.12 Stock Maintenance   ");
    // The widths are 23 for the date, 7 for the user, 10 and 11 for the amounts, a space and 20
    // for the source, 72 in all like the header's rule.
    EXPECT_EQ(cost.size(), 72);
    // a long source and user are cut, not spread into the next column
    EXPECT_EQ(CostLogLine(when, "LONGUSER", 0, 1, "Packaging Utilities and more").mid(23, 7), "LONGUS ");
    EXPECT_EQ(CostLogLine(when, "ANN", 0, 1, "Packaging Utilities and more").right(20), "Packaging Utilities ");
    const QString price = PriceLogLine(when, "BOB", "1.NORM", 3, 2, 9.9, 10, "Stock Maintenance");
    EXPECT_EQ(price, "06/05/2024 09:30:15    BOB    1.NORM      3.000      2.000       9.90      10.00 "
                     "Stock Maintenance   ");
    EXPECT_EQ(price.size(), 101);
}

TEST_F(StockLogTest, AppendingStartsFromTheHeaderAndKeepsEarlierLines)
{
    const db::Database his = env.db("POSHIS");
    AppendLogLine(his, "A100-A100", Memo::Cost, "first");
    EXPECT_EQ(ReadLogMemo(his, "A100-A100", Memo::Cost), CostLogHeader() + "first");
    AppendLogLine(his, "A100-A100", Memo::Cost, "second");
    // The line break goes between entries, not after the last one.
    EXPECT_EQ(ReadLogMemo(his, "A100-A100", Memo::Cost), CostLogHeader() + "first\r\nsecond");
    // the row exists now: an empty price memo still starts with its header
    AppendLogLine(his, "A100-A100", Memo::OfferPrice, "offer");
    EXPECT_EQ(ReadLogMemo(his, "A100-A100", Memo::OfferPrice), PriceLogHeader() + "offer");
    // Cost and offer price are memos of the same row, so three appends leave one row.
    EXPECT_EQ(db::scalar(his, "SELECT COUNT(*) FROM MAS_STOCK_LOG").toInt(), 1);
    // Reading an item that has no log gives empty text, not a header.
    EXPECT_TRUE(ReadLogMemo(his, "B200-B200", Memo::Price).isEmpty());
}
