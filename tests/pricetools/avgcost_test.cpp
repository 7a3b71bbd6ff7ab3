/*
 * Checks the path from a list of new quantities and costs to new prices: lines are read into a
 * work table, on-hand balances are blended in, and the result goes out as lines for the price
 * import or as a CSV file. ReadLines comes first in these tests, since the other steps work on the
 * rows it leaves; LoadOnHand is optional, and without it the average is the new cost. The last
 * test covers the folders the work tables live in.
 */
#include "PriceToolsFixture.h"

#include "items/PriceImport.h"
#include "pricetools/PriceFromAvgCost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace avgcost;

namespace {

TEST(AvgCost, BlendsNewAndOnHandAndTakesTheNewCostWithoutQuantity)
{
    // The first row is the quantity-weighted mean: (10 * 5 + 30 * 4) / 40 = 4.25. The last two
    // have a total quantity of 0, where that division is impossible.
    struct Case {
        double nqty, ncost, lqty, lcost, want;
    } cases[] = {
        {10, 5.00, 30, 4.00, 4.25},
        {10, 5.00, 0, 0, 5.00},     // nothing on hand
        {10, 5.00, -10, 4.00, 5.00},   // quantities sum to 0: the new cost
        {0, 5.00, 0, 4.00, 5.00},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(CalcAvgCost(c.nqty, c.ncost, c.lqty, c.lcost), c.want) << c.nqty << " " << c.lqty;
}

class AvgCostTest : public PriceToolsTest {
protected:
    void SetUp() override
    {
        PriceToolsTest::SetUp();
        addItem("A100");
        addItem("B200");
        addItem("C300", "NM", 0, 0, "C300X");   // link code differs from code
        // Unit cost 8 and warehouse cost 3.5 differ on purpose, so the hand-over test can tell
        // which one was staged.
        costs("A100", 8, 3.5);
        work = std::make_unique<WorkTable>(WorkTable::PrepareFolder(env.appPath(), "ANN"));
    }
    // Writes the item code as link code too, so it suits A100 and B200 but not C300, whose link
    // code is C300X.
    void balance(const QString &store, const QString &code, double qty, double avg)
    {
        db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST) "
                      "VALUES (?, ?, ?, ?, ?, ?)",
                 {store, code, code, code + "-" + code, qty, avg});
    }
    std::unique_ptr<WorkTable> work;
};

TEST_F(AvgCostTest, ReadsLinesWithDuplicatesAppendedOrIgnoredAndUnknownCodesAsErrors)
{
    const QStringList lines{"Sku Code,NewQty,NewCost", "A100,10,5.00", "ZZZ,1,1", "A100,4,9.00", "ZZZ,2,2"};
    // The heading line is skipped and four lines become three rows: with true, the second A100
    // adds its quantity to the first, 10 + 4 = 14, while both ZZZ lines stay as errors.
    EXPECT_EQ(work->ReadLines(app, lines, true), 3);
    auto rows = work->Rows(false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].skuCode, "A100");
    EXPECT_EQ(rows[0].desc, "Item A100");
    EXPECT_DOUBLE_EQ(rows[0].newQty, 14);
    EXPECT_DOUBLE_EQ(rows[0].newCost, 5);   // the first line's cost kept
    EXPECT_TRUE(rows[1].isError());
    EXPECT_EQ(rows[1].linkCode, "ZZZ");
    EXPECT_TRUE(rows[2].isError());   // unknown codes are never merged
    EXPECT_EQ(work->Count(true), 2);

    // Each read replaces the rows of the one before, hence 3 again and not 6. With false the
    // second A100 line is dropped, so its quantity stays 10.
    EXPECT_EQ(work->ReadLines(app, lines, false), 3);
    EXPECT_DOUBLE_EQ(work->Rows(false)[0].newQty, 10);
    EXPECT_EQ(work->ReadLines(app, {"Sku Code,NewQty,NewCost"}, false), 0);
    EXPECT_EQ(CountText(work->Count(false)), "Count = 0");

    EXPECT_THROW(work->ReadLines(app, {"h", "A100,10,5", "B200,x,1"}, false), std::runtime_error);
    EXPECT_EQ(work->Count(false), 1);   // rows before the bad number stay
}

TEST_F(AvgCostTest, OnHandFromOneStoreOrThePlainAverageOfAll)
{
    balance("S001", "A100", 30, 4.00);
    balance("S002", "A100", 10, 8.00);
    work->ReadLines(app, {"h", "A100,10,5.00", "B200,5,2"}, false);
    work->LoadOnHand(stk, "S001");
    auto rows = work->Rows(false);
    EXPECT_DOUBLE_EQ(rows[0].lastQty, 30);
    EXPECT_DOUBLE_EQ(rows[0].avgCost, 4.25);
    EXPECT_DOUBLE_EQ(rows[1].avgCost, 2);   // no balance: its new cost
    // A null store means all stores: quantities are summed, 30 + 10 = 40. Weighting the costs
    // would give (120 + 80) / 40 = 5, so the expected 6 separates the two methods.
    work->LoadOnHand(stk, QString());
    rows = work->Rows(false);
    EXPECT_DOUBLE_EQ(rows[0].lastQty, 40);
    EXPECT_DOUBLE_EQ(rows[0].lastCost, 6.00);   // (4 + 8) / 2, not weighted
}

TEST_F(AvgCostTest, HandOverLeavesErrorsOutAndStagesWarehouseCosts)
{
    work->ReadLines(app, {"h", "A100,10,5.00", "ZZZ,1,1", "C300,1,2", "B200,2,3"}, false);
    // Index 3 is B200, the fourth line read; the error row ZZZ still takes up index 2.
    work->Delete(work->Rows(false)[3].id);   // deleted in the review
    const QStringList lines = work->HandOverLines(false, "W1");
    EXPECT_EQ(lines, (QStringList{"CODE,PRICE,LEVEL", "A100,5.00,W1", "C300,2.00,W1"}));
    EXPECT_EQ(work->HandOverLines(true, "W1"), QStringList{HandOverHeader});

    // Level W1 takes the warehouse cost, 3.5 and not 8. C300 was accepted by ReadLines but is not
    // found here; it is the one item whose link code differs from its code.
    const auto staged = StagingRows(app, lines);
    ASSERT_EQ(staged.size(), 2u);
    EXPECT_DOUBLE_EQ(staged[0].unitCost, 3.5);
    EXPECT_TRUE(staged[0].log.isEmpty());
    EXPECT_EQ(staged[0].level, "W1");
    EXPECT_EQ(staged[1].log, priceimport::SkuNotFound);
}

TEST_F(AvgCostTest, ExcelOutQuotesFieldsThatNeedItAndReadsBackWithPythonCsv)
{
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = ? WHERE M_PLUCODE = 'A100'", {"Mug, \"big\""});
    work->ReadLines(app, {"h", "A100,10,5.00", "B200,2,3"}, false);
    const QString file = env.path("out.csv");
    work->ExportCsv(file, false);
    QProcess python;
    // An independent CSV reader proves the quoting. It prints JSON, so the quotes inside the
    // description come back with backslashes in the expected text below.
    python.start("python3", {"-c", "import csv,sys,json; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                                   "newline='', encoding='utf-8-sig')))))",
                             file});
    ASSERT_TRUE(python.waitForFinished(20000));
    const QString out = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(out.startsWith("[[\"Date\", \"Sku Code\", \"Description\", \"NewQty\", \"NewCost\", \"LastQty\", "
                               "\"LastCost\", \"Calc.AvgCost\"], ["))
        << (out).toStdString();
    EXPECT_TRUE(out.contains("\"A100\", \"Mug, \\\"big\\\"\", \"10\", \"5.00\", \"0\", \"0.00\", \"5.00\"]")) << (out).toStdString();
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    // The literal is split after the byte order mark because D is a hex digit and would otherwise
    // be read as part of the last escape.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "Date,")) << "marked UTF-8 for spreadsheet programs";
    EXPECT_TRUE(bytes.contains(",B200,Item B200,2,3.00,0,0.00,3.00\r\n"));   // nothing to quote: plain
    EXPECT_EQ(ExportDoneMessage("x.csv"), "Excel Out to CSV done.\rx.csv");
}

} // namespace

namespace {

// A user code is a name, never a path: the work folder is emptied, so a code
// that climbs out of it would empty the program's own folders.
TEST_F(AvgCostTest, AUserCodeNeverLeadsTheWorkFolderOutOfItsOwnFolder)
{
    const QString app = QDir(env.appPath()).absolutePath();
    const QString base = app + "/Data/LOG/PriceFromAvgCost/";
    // One marker file at each level above the user folders, so emptying any of them by mistake is
    // noticed.
    const QStringList kept{app + "/Data/keep.txt", app + "/Data/LOG/keep.txt", base + "keep.txt"};
    QStringList folders;
    for (const QString user : {"..", "../..", "../../..", ".", "", "a/b", "a\\b", "%2E.", "ANN"}) {
        // Written anew for each code, so a loss caused by one code is not blamed on the next.
        for (const QString &f : kept) {
            QDir().mkpath(QFileInfo(f).path());
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Cleaned first, since an unresolved ".." would still start with the base path. The result
        // must be a direct child of the base; the base itself fails too, as it lacks the trailing
        // slash.
        const QString folder = QDir::cleanPath(WorkTable::PrepareFolder(env.appPath(), user));
        EXPECT_TRUE(folder.startsWith(base) && !folder.mid(base.size()).contains('/')) << (user + " " + folder).toStdString();
        // Codes that differ must not share a folder, so replacing odd characters by one common
        // character would fail for "a/b" and "a\b".
        EXPECT_FALSE(folders.contains(folder)) << (user + " shares " + folder).toStdString();
        folders << folder;
        for (const QString &f : kept)
            EXPECT_TRUE(QFile::exists(f)) << (user + " emptied " + f).toStdString();
        const QString staging = QDir::cleanPath(priceimport::WorkTable::Folder(env.appPath(), user));
        EXPECT_TRUE(staging.startsWith(app + "/Log/Temp/Stock/")) << (user + " " + staging).toStdString();
    }
}

} // namespace
