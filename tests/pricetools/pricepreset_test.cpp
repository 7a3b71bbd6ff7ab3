/*
 * Checks bulk price presetting at three levels: the arithmetic that turns one price row into new
 * figures, the SQL conditions and log text built from the settings, and full runs on databases.
 * The first two kinds are plain function calls, while the run tests fill the tables through the
 * fixture, call Run with a context and settings, then read the rows, stamps, memos and returned
 * log back. Prices, items and stamps are read from the application database (app) and memos from
 * the history database (his), so several tests make a write or commit fail in one of them and
 * check what survives in both. The fixture's Now() serves as the run's clock, which lets stamps
 * and memo text be compared exactly.
 */
#include "PriceToolsFixture.h"

#include "platform/db/LostCommit.h"
#include "pricetools/PricePreset.h"
#include "stock/StockLog.h"

#include <QFile>

using namespace pricepreset;

namespace {

pricemath::Rounding noRounding()
{
    return pricemath::Rounding{};   // both switches off
}

// ---- the figures (pure) ----------------------------------------------------------------

struct FigureCase {
    const char *name;
    int task;
    // The six inputs stand in task order, so task n reads slot n: 12.5 in the fourth slot is the
    // discount for task 3.
    Inputs in;
    // Starting row, in the order price, profit, mark-up, mark-down, offer price, discount amount,
    // discount percent. Columns that a task must leave alone are given odd values such as 1, 2, 3
    // so that a stray write shows.
    Figures row;
    double cost;
    bool rounded;   // price: -2 up; others general: down; cost -3; rate -1
    Figures want;
};

// Runs each task on a single row with no database. Tasks 0 to 2 set the price and derive every
// other figure but the offer price from it; tasks 3 to 5 leave the price and margins alone and
// work out the offer. With no offer price, the discount amount equals the price and the percent is
// 100. In the unrounded first case 12 * 1.10 = 13.2, profit 13.2 - 8 = 5.2 and mark-up 5.2 / 8 =
// 65 %.
TEST(PricePresetFigures, TasksFollowTheirFormulas)
{
    // Negative digits count decimals, so -2 rounds to 0.01. Prices go up while the rest go down,
    // so a figure rounded with the wrong class shows: 12 * 1.03333 = 12.39996 becomes 12.40, while
    // a mark-down of 35.48 becomes 35.4. In the rounded task 1 case the profit is cut from 7.77 *
    // 33.3333 % = 2.58999741 to 2.589; taking the cost from the rounded price would give 2.59.
    pricemath::Rounding on;
    on.priceOn = on.generalOn = true;
    on.amountDigits = -2;
    on.costDigits = -3;
    on.rateDigits = -1;
    on.priceMethod = RoundUp;
    on.generalMethod = RoundDown;
    // Rounded expectations come from Python's decimal with the 0.000001 nudge.
    const FigureCase cases[] = {
        {"task 0, 10 % on 12, cost 8", 0, {10, 0, 0, 0, 0, 0}, {12, 0, 0, 0, 0, 0, 0}, 8, false,
         {13.2, 5.2, 65, 5.2 / 13.2 * 100, 0, 13.2, 100}},
        {"task 0 rounded per class", 0, {3.333, 0, 0, 0, 0, 0}, {12, 0, 0, 0, 0, 0, 0}, 8, true,
         {12.4, 4.4, 55, 35.4, 0, 12.4, 100}},
        {"task 1 rounded", 1, {0, 33.3333, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0, 0}, 7.77, true,
         {10.36, 2.589, 33.3333, 24.9, 0, 10.36, 100}},
        {"task 1 zero cost", 1, {0, 20, 0, 0, 0, 0}, {5, 1, 1, 1, 0, 0, 0}, 0, false, {0, 0, 20, 0, 0, 0, 0}},
        {"task 2 zero price, cost 5", 2, {0, 0, 0, 0, 0, 0}, {9, 4, 1, 1, 2, 7, 77}, 5, false,
         {0, -5, -100, 0, 2, -2, 0}},
        {"task 2 zero price, zero cost", 2, {0, 0, 0, 0, 0, 0}, {9, 4, 1, 1, 0, 9, 100}, 0, false,
         {0, 0, 0, 0, 0, 0, 0}},
        {"task 2 price, zero cost", 2, {0, 0, 7, 0, 0, 0}, {9, 4, 1, 1, 0, 0, 0}, 0, false, {7, 7, 0, 100, 0, 7, 100}},
        {"task 3 rounded", 3, {0, 0, 0, 12.5, 0, 0}, {9.99, 1, 2, 3, 0, 0, 0}, 5, true, {9.99, 1, 2, 3, 8.75, 1.24, 12.5}},
        {"task 4 rounded", 4, {0, 0, 0, 0, 1.234, 0}, {9.99, 1, 2, 3, 0, 0, 0}, 5, true,
         {9.99, 1, 2, 3, 8.76, 1.234, 12.3}},
        {"task 4 zero price untouched", 4, {0, 0, 0, 0, 1, 0}, {0, 1, 2, 3, 4, 5, 6}, 5, false, {0, 1, 2, 3, 4, 5, 6}},
        {"task 5", 5, {0, 0, 0, 0, 0, 8}, {10, 1, 2, 3, 0, 0, 0}, 5, false, {10, 1, 2, 3, 8, 2, 20}},
        {"task 5 zero price untouched", 5, {0, 0, 0, 0, 0, 8}, {0, 1, 2, 3, 4, 5, 6}, 5, false, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const FigureCase &c : cases) {
        // ApplyTask rewrites the row in place, so it works on a copy of the constant case.
        Figures row = c.row;
        ApplyTask(c.task, c.in, row, c.cost, c.rounded ? on : noRounding());
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(row.price, c.want.price);
        EXPECT_DOUBLE_EQ(row.profit, c.want.profit);
        EXPECT_DOUBLE_EQ(row.markUp, c.want.markUp);
        EXPECT_DOUBLE_EQ(row.markDown, c.want.markDown);
        EXPECT_DOUBLE_EQ(row.discPrice, c.want.discPrice);
        EXPECT_DOUBLE_EQ(row.discAmt, c.want.discAmt);
        EXPECT_DOUBLE_EQ(row.discPerc, c.want.discPerc);
    }
}

// ---- conditions and the log head ----------------------------------------------------------

TEST(PricePresetConditions, RangeAndTaskChooseTheRows)
{
    Settings s;
    s.level = "RETAIL";
    s.task = MarkUpMargin;
    // The first flag switches the filter on and the second picks the code range over the
    // classification ranges.
    s.range = {true, true, "A", "Z"};
    Condition item = ItemCondition(s);
    EXPECT_EQ(item.sql, "S.M_UNITCOST <> 0\r\nAND S.M_PLUCODE >= ? AND S.M_PLUCODE <= ?");
    EXPECT_EQ(item.values, (QVariantList{"A", "Z"}));
    // Mark-up derives the price from the cost, so it bars zero-cost items but accepts rows whose
    // price is still zero. A percentage on the unit price is the reverse: further down its
    // condition adds M_PRICE <> 0 and drops the cost test. The quantity tests keep quantity breaks
    // out of both.
    EXPECT_EQ(PriceCondition(s).sql, "P.M_LEVEL = ? AND P.M_QTY = 1 AND P.M_OFQTY = 1");

    s.range.filter = false;
    EXPECT_EQ(ItemCondition(s).sql, "S.M_UNITCOST <> 0");
    s.task = UnitPriceByPercent;
    EXPECT_TRUE(ItemCondition(s).sql.isEmpty());
    EXPECT_EQ(PriceCondition(s).sql, "P.M_LEVEL = ? AND P.M_QTY = 1 AND P.M_OFQTY = 1 AND P.M_PRICE <> 0");

    // With the second flag off the code bounds are ignored and four pairs apply: brand, category,
    // group and department. Each pair binds a lower and an upper value, hence eight values.
    s.range = {true, false, "", "", "B1", "B9", "C1", "C9", "G1", "G9", "D1", "D9"};
    item = ItemCondition(s);
    EXPECT_EQ(item.values.size(), 8);
    EXPECT_TRUE(item.sql.contains("S.M_DEPARTMENT <= ?"));
}

// Pins the head of the log line by line, since it is plain text with fixed labels. Dates print day
// first, and the date and time lines appear only while their window flag is on.
TEST(PricePresetLog, HeadLinesOneToTen)
{
    Settings s;
    s.level = "RETAIL";
    s.task = OfferByPercent;
    s.inputs = {1.5, 0, 0, 12.5, 0, 0};
    s.window = {true, true, QDate(2024, 5, 1), QDate(2024, 5, 31), QTime(8, 0), QTime(20, 30)};
    s.range = {true, false, "", "", "", "BZ", "", "CZ", "", "GZ", "", "DZ"};
    const QStringList head = LogHead(s, QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)));
    const QStringList want{"06/05/2024 09:30:15",
                           "Price level : RETAIL",
                           "Task function : [3]Set Offer Price By %",
                           "Date from  : 01/05/2024 to 31/05/2024",
                           "Time from  : 08:00:00 to 20:30:00",
                           "Unit Price % : 1.50",
                           "Mark-Up %    : 0.00",
                           "Fixed U/Price: 0.00",
                           "",
                           "Discount (%) : 12.50",
                           "Discount (-) : 0.00",
                           "Fixed O/Price: 0.00",
                           "Filter:-",
                           "Brand :  to BZ",
                           "Category :  to CZ",
                           "Group :  to GZ",
                           "Department :  to DZ",
                           ""};
    EXPECT_EQ(head, want);
    s.window.dateActive = s.window.timeActive = false;
    s.range = {true, true, "A1", "Z9"};
    const QStringList sku = LogHead(s, QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)));
    // With both windows off two lines drop out, so the filter block moves from index 12 to index
    // 10.
    EXPECT_EQ(sku.mid(10), (QStringList{"Filter:-", "SKU : A1 to Z9", ""}));
    s.range.filter = false;
    // Only the number of lines matters here, so a null time will do: the ten lines ahead of the
    // filter block and one more.
    EXPECT_EQ(LogHead(s, QDateTime()).size(), 11);
    // The name is year, month, day, hour, minute and second with two digits each, which makes
    // names sort by time within a century.
    EXPECT_EQ(LogFileName(QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15))), "240506093015.txt");
    EXPECT_EQ(ConfirmMessage(12), "# Of Record Affected : 12\r\nAre you sure all the setting is correct ?");
}

// ---- runs on the databases ------------------------------------------------------------------

class PricePresetRun : public PriceToolsTest {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp, so the base has to be called by hand, and before
        // anything that uses the fixture's databases.
        PriceToolsTest::SetUp();
        level("RETAIL");
        level("WHOLE", "W");
    }
    RunContext context()
    {
        // The clock is handed over as a function, so the run takes its time from the fixture
        // rather than from the system.
        RunContext c{app, his, pricemath::Rounding::FromSettings(), [] { return Now(); }};
        return c;
    }
    // Baseline for the run tests: level RETAIL with no range filter, so every item is a candidate
    // unless the task itself excludes it. Each test then sets the one input its task reads.
    Settings settings(int task)
    {
        Settings s;
        s.level = "RETAIL";
        s.task = task;
        s.range.filter = false;
        return s;
    }
    QString memo(const QString &code, stocklog::Memo which = stocklog::Memo::Price)
    {
        // The history table is keyed by the link id, which for these items is the code twice, as
        // in I0002-I0002.
        return stocklog::ReadLogMemo(his, code + "-" + code, which);
    }
};

TEST_F(PricePresetRun, TaskZeroRepricesTheLevelsRowsAndStampsEveryItem)
{
    items(3, 8);
    priceRow(code(1), "RETAIL", 12);
    priceRow(code(1), "RETAIL", 30, 3, 1);   // quantity break: left alone
    priceRow(code(1), "WHOLE", 12);           // other level: left alone
    priceRow(code(2), "RETAIL", 0);           // zero price: left alone
    Settings s = settings(UnitPriceByPercent);
    s.inputs.pricePercent = 10;
    // Qualified in spite of the using directive, because testing::Test has a private member named
    // Run that an unqualified call inside a TEST_F body would find first.
    const RunResult r = pricepreset::Run(context(), s);
    ASSERT_TRUE(r.error.isEmpty()) << (r.error).toStdString();
    // Items and rows are counted apart: all three items are visited and stamped, but only the
    // first has a RETAIL row for single quantity with a price other than zero.
    EXPECT_EQ(r.items, 3);
    EXPECT_EQ(r.rows, 1);
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_PRICE").toDouble(), 13.2);
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_MARKUP").toDouble(), 65);
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_DISCPERC").toDouble(), 100);
    // The last argument selects the row by quantity, here the break for 3.
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_PRICE", 3).toDouble(), 30);
    EXPECT_DOUBLE_EQ(priceField(code(1), "WHOLE", "M_PRICE").toDouble(), 12);
    EXPECT_DOUBLE_EQ(priceField(code(2), "RETAIL", "M_PRICE").toDouble(), 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(itemStamp(code(i)).toDateTime(), Now()) << i;
    // The log ends with one line per item carrying the price before the run. An item with no
    // matching row is logged as 0.0000, just like one whose price is zero.
    EXPECT_EQ(r.log.mid(r.log.size() - 3), (QStringList{"I0001,I0001,12.0000", "I0002,I0002,0.0000", "I0003,I0003,0.0000"}));
    EXPECT_TRUE(memo(code(1)).isEmpty());   // memos off
}

TEST_F(PricePresetRun, MarkUpSkipsZeroCostItemsAndFixedPriceTakesZeroPrices)
{
    items(2, 8);
    costs(code(2), 0);
    priceRow(code(1), "RETAIL", 0);
    priceRow(code(2), "RETAIL", 5);
    Settings s = settings(MarkUpMargin);
    s.inputs.markUpPercent = 50;
    RunResult r = pricepreset::Run(context(), s);
    EXPECT_EQ(r.items, 1);   // the zero-cost item is not in the range
    // 8 * 1.5 = 12, worked from the cost, so the zero price the row started with does not matter.
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_PRICE").toDouble(), 12);
    EXPECT_DOUBLE_EQ(priceField(code(2), "RETAIL", "M_PRICE").toDouble(), 5);
    EXPECT_TRUE(itemStamp(code(2)).isNull());

    // A fixed price has neither the cost nor the price condition, so both rows are taken. Setting
    // 0 against cost 8 gives profit -8 and mark-up -100 %; with cost 0 the percentages come out as
    // 0 instead of dividing by zero.
    s = settings(FixedUnitPrice);
    s.inputs.fixedPrice = 0;
    r = pricepreset::Run(context(), s);
    EXPECT_EQ(r.rows, 2);
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_MARKUP").toDouble(), -100);
    EXPECT_DOUBLE_EQ(priceField(code(2), "RETAIL", "M_MARKUP").toDouble(), 0);
    EXPECT_DOUBLE_EQ(priceField(code(2), "RETAIL", "M_MARKDOWN").toDouble(), 0);
}

TEST_F(PricePresetRun, CodeRangeAndClassificationRangeChooseItems)
{
    items(4, 8);
    db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = 'B1', M_CATEGORY = 'C1', M_GROUP = 'G1', M_DEPARTMENT = 'D1'");
    // Only item 4 gets a brand outside B0 to B2, so the classification range has to return the
    // other three.
    db::exec(app, "UPDATE MAS_STOCK SET M_BRAND = 'B5' WHERE M_PLUCODE = ?", {code(4)});
    Settings s = settings(FixedUnitPrice);
    s.range = {true, true, code(2), code(3)};
    EXPECT_EQ(CountItems(app, s), 2);
    s.range = {true, false, "", "", "B0", "B2", "C1", "C1", "G0", "GZ", "", "DZ"};
    EXPECT_EQ(CountItems(app, s), 3);
    const auto preview = PreviewItems(app, s);
    ASSERT_EQ(preview.size(), 3u);
    EXPECT_EQ(preview[0].plucode, code(1));
    // a quote in a range value is a value, not SQL
    s.range = {true, true, "Z' OR '1'='1", "Z9"};
    EXPECT_EQ(CountItems(app, s), 0);
}

// Items are walked whether or not they have price rows at the level, so an unknown level still
// stamps and logs them while no price changes.
TEST_F(PricePresetRun, LevelWithoutRowsStampsAndLogsZero)
{
    items(2, 8);
    priceRow(code(1), "RETAIL", 12);
    Settings s = settings(UnitPriceByPercent);
    s.level = "NOSUCH";
    s.inputs.pricePercent = 10;
    const RunResult r = pricepreset::Run(context(), s);
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(r.items, 2);
    EXPECT_EQ(r.log.mid(r.log.size() - 2), (QStringList{"I0001,I0001,0.0000", "I0002,I0002,0.0000"}));
    EXPECT_EQ(itemStamp(code(2)).toDateTime(), Now());
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_PRICE").toDouble(), 12);
}

TEST_F(PricePresetRun, PriceMemoLinesToTheCharacterAndNoLineForAnUnchangedOffer)
{
    items(1, 8);
    priceRow(code(1), "RETAIL", 12);
    Settings s = settings(UnitPriceByPercent);
    s.stockLog = true;
    s.inputs.pricePercent = 10;
    ASSERT_TRUE(pricepreset::Run(context(), s).error.isEmpty());
    const QString header =
        "Date                   User   Level         Qty     Of Qty        Old        New From                \r\n"
        + QString(101, '-') + "\r\n";
    // Fixed-width columns: the seven blanks before the level are the empty user, matching the
    // empty M_USER checked below.
    const QString line =
        "06/05/2024 09:30:15    "
        "       RETAIL      1.000      1.000      12.00      13.20 Price Presetting    ";
    // Checks the expected text itself: the heading must be as wide as the 101 dashes under it.
    EXPECT_EQ(header.indexOf("\r\n"), 101);
    EXPECT_EQ(memo(code(1)), header + line);
    EXPECT_EQ(priceField(code(1), "RETAIL", "M_PRICE_FROM").toString(), "Price Presetting");
    EXPECT_DOUBLE_EQ(priceField(code(1), "RETAIL", "M_PRICE_OLD").toDouble(), 12);
    EXPECT_EQ(priceField(code(1), "RETAIL", "M_USER").toString(), "");

    s.task = OfferByPercent;
    s.inputs.discountPercent = 10;
    s.window = {false, true, QDate(2024, 5, 1), QDate(2024, 5, 31), QTime(8, 0), QTime(20, 0)};
    ASSERT_TRUE(pricepreset::Run(context(), s).error.isEmpty());
    const QString offer = memo(code(1), stocklog::Memo::OfferPrice);
    // The first run left the price at 13.20, so 10 % off gives an offer of 11.88, against an old
    // offer of 0.00.
    EXPECT_TRUE(offer.endsWith("      0.00      11.88 Price Pressetting   ")) << (offer).toStdString();
    // The same settings again give 11.88 over 11.88, so no memo line may be added and the text
    // must stay identical.
    ASSERT_TRUE(pricepreset::Run(context(), s).error.isEmpty());
    EXPECT_EQ(memo(code(1), stocklog::Memo::OfferPrice), offer);
    // The flags and the window bounds are stored independently: the date window is off, yet its
    // end date is still written to the row.
    EXPECT_EQ(priceField(code(1), "RETAIL", "M_DATEACTIVE").toString(), "F");
    EXPECT_EQ(priceField(code(1), "RETAIL", "M_TIMEACTIVE").toString(), "T");
    EXPECT_EQ(priceField(code(1), "RETAIL", "M_DATETO").toDateTime(), QDateTime(QDate(2024, 5, 31), QTime(0, 0)));
    EXPECT_EQ(priceField(code(1), "RETAIL", "M_TIMEFROM").toDateTime().time(), QTime(8, 0));
}

TEST_F(PricePresetRun, FailedMemoWriteKeepsTheOldPriceAndTheRunGoesOn)
{
    items(3, 8);
    for (int i = 1; i <= 3; ++i)
        priceRow(code(i), "RETAIL", 12);
    // Makes the history write fail for the second item only, so the items on either side show
    // whether the run carries on.
    failWrites(his, "MAS_STOCK_LOG", "M_PLULINKID", "I0002-I0002");
    Settings s = settings(UnitPriceByPercent);
    s.stockLog = true;
    s.inputs.pricePercent = 10;
    const RunResult r = pricepreset::Run(context(), s);
    ASSERT_TRUE(r.error.isEmpty()) << (r.error).toStdString();
    EXPECT_EQ(r.failedRows, 1);
    // The failed item has two lines: the usual one with the old price, then one with the price
    // that could not be kept, ending in ..ErrorEnd.
    EXPECT_EQ(r.log.mid(r.log.size() - 4),
              (QStringList{"I0001,I0001,12.0000", "I0002,I0002,12.0000", "I0002,I0002,13.2000..ErrorEnd",
                           "I0003,I0003,12.0000"}));
    EXPECT_DOUBLE_EQ(priceField(code(2), "RETAIL", "M_PRICE").toDouble(), 12);
    // The whole price row is as it was, not just the price: the origin text that goes with a
    // change is missing too. The item itself is stamped all the same.
    EXPECT_TRUE(priceField(code(2), "RETAIL", "M_PRICE_FROM").isNull());
    EXPECT_DOUBLE_EQ(priceField(code(3), "RETAIL", "M_PRICE").toDouble(), 13.2);
    EXPECT_FALSE(memo(code(3)).isEmpty());
    EXPECT_EQ(itemStamp(code(2)).toDateTime(), Now());
}

// Counterpart of the failed memo: here the item's own write in the application database fails, and
// that ends the run. With 499 items already worked through, prices, stamps and memos must all be
// gone from both databases.
TEST_F(PricePresetRun, AnyOtherErrorRollsTheWholeRunBack)
{
    items(1000, 8);
    {
        db::Transaction t(app);
        for (int i = 1; i <= 1000; ++i)
            priceRow(code(i), "RETAIL", 12);
        t.commit();
    }
    failWrites(app, "MAS_STOCK", "M_PLULINKID", "I0500-I0500");
    Settings s = settings(UnitPriceByPercent);
    s.stockLog = true;
    s.inputs.pricePercent = 10;
    const RunResult r = pricepreset::Run(context(), s);
    EXPECT_TRUE(r.error.contains("injected failure")) << (r.error).toStdString();
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_PRICE <> 12").toInt(), 0);
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK WHERE M_UPDATE IS NOT NULL").toInt(), 0);
    EXPECT_EQ(db::scalar(his, "SELECT COUNT(*) FROM MAS_STOCK_LOG").toInt(), 0);
    // The returned log is not undone with the data. It stops at the item that failed, so it shows
    // how far the run came.
    EXPECT_EQ(r.log.last(), "I0500,I0500,12.0000");
}

// Without the price memos the run commits to the application database
// alone, whose engine marks a transaction it undid whole as committed too:
// cut at its commit, it is told by the items it stamped. Done (with its
// count) where the commit was made; rolled back, nothing held, where it was
// never sent.
TEST_F(PricePresetRun, ARunOverOneDatabaseCutAtItsCommitIsToldByTheItemsItStamped)
{
    items(3, 8);
    for (int i = 1; i <= 3; ++i)
        priceRow(code(i), "RETAIL", 10);
    // The login and the lock timeout are changed for this test, and both are set again at the end.
    const db::Login before = db::adminLogin();
    db::setAdminLogin({"SYSDBA", QString()});
    db::setLockTimeout(2);
    // The price the rows should hold after each pass. The cut before sending comes first and
    // leaves 10, so the second pass also starts from 10 and ends at 10 * 1.1 = 11.
    double price = 10;
    for (const db::CommitCut cut : {db::CommitCut::BeforeSent, db::CommitCut::AfterAll}) {
        const bool made = cut == db::CommitCut::AfterAll;
        SCOPED_TRACE(made ? "cut after the commit" : "cut before the commit was sent");
        Settings s = settings(UnitPriceByPercent);
        s.inputs.pricePercent = 10;
        // Armed directly before the run because it acts on the next commit of this database.
        db::cutNextCommit(cut, app);
        const RunResult r = pricepreset::Run(context(), s);
        EXPECT_EQ(r.outcome.outcome, made ? db::CommitOutcome::Committed : db::CommitOutcome::RolledBack)
            << r.outcome.message.toStdString();
        EXPECT_EQ(r.items, made ? 3 : 0);
        if (made)
            price = 11;
        // Compared with a tolerance because the new price is a floating-point product. A count of
        // 3 shows that the rows moved together or not at all.
        EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE ABS(M_PRICE - ?) < 0.001", {price})
                      .toInt(), 3);
    }
    db::cutNextCommit(db::CommitCut::None, db::Database());
    db::setAdminLogin(before);
    db::setLockTimeout(10);
}

TEST_F(PricePresetRun, LogFileIsNamedByTheEndAndASecondRunInTheSameSecondReplacesIt)
{
    const QString folder = LogFolder(env.appPath());
    QDir().mkpath(folder);
    const QDateTime end(QDate(2024, 5, 6), QTime(9, 31, 2));
    // The same end time gives the same file name, so the second call has to replace this text
    // rather than add to it.
    SaveLog({"first", "run"}, folder, end);
    const QString path = SaveLog({"second"}, folder, end);
    EXPECT_TRUE(path.endsWith("/Log/PricePreset/240506093102.txt")) << (path).toStdString();
    QFile f(path);
    // Opened without the text flag, so the carriage return that ends each line stays visible in
    // the comparison.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second\r\n"));
}

} // namespace

namespace {

// Another user changes a price while a run is under way: the run has locked
// the rows it started from, so the other change waits and fails; it is never
// silently overwritten by a figure worked out from the older price.
TEST_F(PricePresetRun, AnotherUsersPriceChangeDuringARunIsNeverOverwritten)
{
    items(3, 8);
    for (int i = 1; i <= 3; ++i)
        priceRow(code(i), "RETAIL", 12);
    // Row locks hold between transactions, so the rival change needs a connection of its own.
    db::Database other = db::connectDirect("CoRacePresetApp", env.dbFile("POSAPP"));
    const int timeout = db::lockTimeout();
    // The rival update runs inside the run's own callback, on the same thread. The run cannot
    // finish and free its locks until the callback returns, so the wait must end by itself.
    db::setLockTimeout(1);
    bool otherWrote = false;
    for (int round = 0; round < 3; ++round) {
        Settings s = settings(UnitPriceByPercent);
        s.inputs.pricePercent = 10;
        otherWrote = false;
        const pricepreset::RunResult r = pricepreset::Run(context(), s, [&](int done, const PreviewItem &) {
            // Acts after the first item, when the third has not had its turn. A refusal therefore
            // shows that the row was locked in advance, not merely when it was repriced.
            if (done != 1)
                return;
            try {
                db::exec(other, "UPDATE MAS_STOCK_PRICE SET M_PRICE = 20 WHERE M_PLULINKID = ? AND M_LEVEL = 'RETAIL'",
                         {code(3) + "-" + code(3)});
                otherWrote = true;
            } catch (const db::DbError &) {
            }
        });
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        const double third = priceField(code(3), "RETAIL", "M_PRICE").toDouble();
        // Either order of events is accepted as long as neither change is lost: 20 if the other
        // user got through, otherwise 12 * 1.1 = 13.2.
        if (otherWrote)
            EXPECT_DOUBLE_EQ(third, 20) << "round " << round;   // the other user's price stands
        else
            EXPECT_DOUBLE_EQ(third, 13.2) << "round " << round;
        // Puts the starting price back, or the next round would reprice 13.2 and miss the expected
        // figure.
        db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PRICE = 12");
    }
    EXPECT_FALSE(otherWrote);   // the run held the row
    db::setLockTimeout(timeout);
    db::disconnect("CoRacePresetApp");
}

} // namespace
