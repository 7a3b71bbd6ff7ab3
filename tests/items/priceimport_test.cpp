/*
 * Runs the price and shelf imports against test databases and checks what they leave behind. For
 * prices, text lines are parsed into a per-user work table, and its rows are then written either
 * by a direct WritePrices call or through the preview dialog. The work table is found again by its
 * folder, so a test must fill it before it opens the preview. Shelf lines have no such stage: they
 * go straight from the picked text into MAS_STOCK_SHELF. The fixture fixes the rounding globals,
 * two levels and two items, and the figures in the tests are worked out from those.
 */
#include "ItemFixture.h"

#include "items/PriceImport.h"
#include "items/dlg_DataDetail.h"
#include "items/dlg_ImportPrice.h"
#include "items/dlg_PluExcel_Import.h"
#include "items/dm_Stock.h"
#include "stock/StockLog.h"
#include "platform/db/TextWidth.h"
#include "tests/support/RunProbe.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QUuid>

using namespace priceimport;

namespace {

class PriceImportTest : public ItemTest {
protected:
    // The base set-up runs first because the helpers below write through the app database. The
    // rounding globals are set for every test, since the expected margins are two-decimal figures
    // and another test may have left other settings behind.
    void SetUp() override
    {
        ItemTest::SetUp();
        GENERAL_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = 0;
        PRICE_ROUNDING_CALCULATION = false;
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
        AMT_PICTURE = COS_PICTURE = "0.00";
        QTY_PICTURE = "0.000";
        // The cost kind decides which cost a level is measured against: "U" takes M_UNITCOST, "W"
        // takes M_LOCALCOST.
        level("RETAIL", "U");
        level("WHOLE", "W");
        addItem("A100");
        addItem("B200");
        // A100 has two different costs so that a test can tell which one was used. B200 costs
        // nothing, which exercises the branch where a mark-up on cost cannot be divided out.
        costs("A100", 8, 6);
        costs("B200", 0, 0);
    }
    void level(const QString &code, const QString &costType)
    {
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE, M_AUTO_ADD) VALUES (?, ?, ?, 'F')",
                 {code, code + " price", costType});
    }
    // The warehouse cost is the column M_LOCALCOST. Both costs are overwritten together, so a
    // caller has to pass the one it wants to keep as well.
    void costs(const QString &code, double unit, double warehouse)
    {
        db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = ?, M_LOCALCOST = ? WHERE M_PLUCODE = ?",
                 {unit, warehouse, code});
    }
    // Inserts a price row directly, past the import, so the old price, user and source columns
    // stay unset. The link id is the code twice ("A100-A100"), the form the helpers further down
    // look rows up by.
    void priceRow(const QString &code, const QString &lvl, double price, double qty = 1, double ofQty = 1)
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY, "
                 "M_MIX_MATCH) VALUES (?, ?, ?, ?, ?, ?, ?, 'N')",
                 {code, code, code + "-" + code, lvl, price, qty, ofQty});
    }
    // Writes the bytes as they are, without text translation, so a test controls its line ends.
    // The file is flushed and closed when the QFile goes out of scope on return, before a reader
    // opens the path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = env.path(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // The work table filled from the lines.
    std::unique_ptr<WorkTable> load(const QStringList &lines, const QString &user = "ANN")
    {
        // Create starts the user's table empty, so a second load for the same user holds just its
        // own lines. The first line handed to the loader counts as the header, which is why the
        // tests put "h" or a similar line in front.
        auto work = WorkTable::Create(WorkTable::Folder(env.appPath(), user));
        LoadPriceLines(app, lines, *work);
        return work;
    }
    // The settings a write runs with. The clock is fixed so that stamps and log lines can be
    // compared exactly, and the rounding is taken from the globals at the time of the call, so a
    // test that changes them must do so first.
    WriterContext context()
    {
        WriterContext c;
        c.app = app;
        c.his = his;
        c.user = "ANN";
        c.now = QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15));
        c.rounding = pricemath::Rounding::FromSettings();
        return c;
    }
    // (price, profit, mark-up, mark-down, old price, from) of the item's (level, qty, ofqty) row.
    db::Row price(const QString &code, const QString &lvl, double qty = 1)
    {
        // The lookup goes by link id, level and quantity, so a test should keep that combination
        // unique. When nothing matches, an empty row comes back, and it must not be indexed.
        const auto r = db::rows(app,
                                "SELECT M_PRICE, M_PROFIT, M_MARKUP, M_MARKDOWN, M_PRICE_OLD, M_PRICE_FROM "
                                "FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = ?",
                                {code + "-" + code, lvl, qty});
        return r.empty() ? db::Row() : r.front();
    }
    // Counts the rows of all items, so it also shows a row written for the wrong item.
    int priceRows()
    {
        return db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE").toInt();
    }
    // The log is kept in the history database, not beside the prices, under the item's link id.
    QString priceLog(const QString &code)
    {
        return stocklog::ReadLogMemo(his, code + "-" + code, stocklog::Memo::Price);
    }
};

TEST_F(PriceImportTest, FieldsAreSplitAtCommasWithQuotedFieldsKept)
{
    // Fields are numbered from 0, and one past the end reads as empty, just like a cell that is
    // there but blank. In the line with "A,100" in quotes the inner comma does not split, so field
    // 1 is 12.5 and not 100. A doubled quote inside a quoted field stands for one quote.
    struct Case {
        QString line;
        int n;
        QString field;
    } cases[] = {
        {"A100,12.5,RETAIL", 0, "A100"},
        {"A100,12.5,RETAIL", 2, "RETAIL"},
        {"A100,12.5", 2, ""},
        {"A100,,RETAIL", 1, ""},
        {"\"A,100\",12.5,RETAIL", 0, "A,100"},
        {"\"A,100\",12.5,RETAIL", 1, "12.5"},
        {"\"Mug \"\"big\"\"\",3", 0, "Mug \"big\""},
        {"\"Mug \"\"big\"\"\",3", 1, "3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Field(c.line, c.n), c.field) << c.line.toStdString() << " field " << c.n;
}

TEST_F(PriceImportTest, LoadSkipsHeaderAndBlankLinesAndMarksUnknownCodes)
{
    addItem("C300", "CS", 1, 1, "C300-RED");   // a colour-size child: its link code is not its code
    // The header is known by its place, not by its words: the first line here looks like a valid
    // price and is still skipped. Of the seven lines after it two are blank, which leaves five
    // rows.
    auto work = load({"A100,1,RETAIL", "A100,12.5,RETAIL", "", "  ", "A100,9,WHOLE", "ZZZ,3,RETAIL", "C300,4,RETAIL",
                      "A100,7,NOLVL"});
    const std::vector<WorkRow> rows = work->Rows(Filter::All);
    ASSERT_EQ(rows.size(), 5u);   // header and blank lines read no row
    // code, price, level, cost by the level's cost kind, message
    EXPECT_EQ(rows[0].plucode, "A100");
    EXPECT_EQ(rows[0].barcode, "A100");
    EXPECT_DOUBLE_EQ(rows[0].price, 12.5);
    EXPECT_DOUBLE_EQ(rows[0].unitCost, 8);   // "U": unit cost
    EXPECT_DOUBLE_EQ(rows[1].unitCost, 6);   // "W": warehouse cost
    EXPECT_EQ(rows[2].log, SkuNotFound);
    EXPECT_EQ(rows[3].log, SkuNotFound);
    EXPECT_DOUBLE_EQ(rows[4].unitCost, 8);   // a level that is no level: unit cost
    // An unknown level does not fail a row: A100 on RETAIL, WHOLE and NOLVL all pass. The errors
    // are ZZZ and C300, both with the code-not-found message.
    EXPECT_EQ(work->Count(Filter::Pass), 3);
    EXPECT_EQ(work->Count(Filter::Error), 2);
}

TEST_F(PriceImportTest, ABadLineStopsTheLoadNamingItsRowAndKeepingEarlierRows)
{
    // The limits are read from the database, so the expected messages follow the column widths. A
    // width of 0 would make the length cases meaningless, hence the two asserts.
    const int codeWidth = db::textWidth(app, "MAS_STOCK_PRICE", "M_PLUCODE");
    const int levelWidth = db::textWidth(app, "MAS_STOCK_PRICE", "M_LEVEL");
    ASSERT_GT(codeWidth, 0);
    ASSERT_GT(levelWidth, 0);
    struct Case {
        QString badLine, message;
    };
    // Row numbers count the header: it is row 1, the good line row 2 and the bad line row 3. 'nan'
    // is refused as no number, while 1e300 is a number and is refused for its range, so the two
    // get different messages. A line with no second field gets a message of its own instead of
    // being read as price 0.
    const std::vector<Case> cases = {
        {"B200,abc,RETAIL", "'abc' is not a valid number for field 'Row 3, Price'."},
        {"B200,nan,RETAIL", "'nan' is not a valid number for field 'Row 3, Price'."},
        {"B200,1e300,RETAIL", "'1e300' is not a valid value for field 'Row 3, Price'. The allowed range is 0 to 999999999999999."},
        // a file cut short in the middle of its last line
        {"B200", "Row 3, column 2: the price is missing; the line is cut short or its price cell is empty."},
        {QString(10000, 'C') + ",5,RETAIL",
         QString("Row 3, column 1: text longer than %1 characters.").arg(codeWidth)},
        {"B200,5," + QString(levelWidth + 1, 'L'), QString("Row 3, column 3: text longer than %1 characters.").arg(levelWidth)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.badLine.left(20).toStdString());
        // Each case gets a fresh table, otherwise the row kept by the case before would be counted
        // at the end.
        auto work = WorkTable::Create(WorkTable::Folder(env.appPath(), "ANN"));
        try {
            LoadPriceLines(app, {"CODE,PRICE,LEVEL", "A100,5,RETAIL", c.badLine, "B200,6,RETAIL"}, *work);
            FAIL() << "the bad line was loaded";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.message);
        }
        // The one row left is A100 from before the bad line. The valid B200 line after it is not
        // reached, because the load stops at the first failure.
        EXPECT_EQ(work->Count(Filter::All), 1);
    }
}

TEST_F(PriceImportTest, WorkRowsOfTwoUsersNeverMix)
{
    auto ann = load({"h", "A100,5,RETAIL"}, "ANN");
    // BOB also loads A100, at 7 where ANN has 5, so a shared table would show up in the price as
    // well as in the row count.
    auto bob = load({"h", "B200,6,RETAIL", "A100,7,RETAIL"}, "BOB");
    EXPECT_NE(ann->path(), bob->path());
    // The tables are opened again by folder while the first handles are still alive, which shows
    // that the rows are in the user's stored table and not just in the object that loaded them.
    ASSERT_EQ(WorkTable::Open(WorkTable::Folder(env.appPath(), "ANN"))->Rows(Filter::All).size(), 1u);
    EXPECT_DOUBLE_EQ(WorkTable::Open(WorkTable::Folder(env.appPath(), "ANN"))->Rows(Filter::All)[0].price, 5);
    EXPECT_EQ(WorkTable::Open(WorkTable::Folder(env.appPath(), "BOB"))->Count(Filter::All), 2);
}

TEST_F(PriceImportTest, NewPriceRowGetsDefaultsAndFiguresAgainstTheCost)
{
    auto work = load({"h", "A100,10,RETAIL", "B200,4,RETAIL"});
    // The return value is the number of rows written. Neither item has a price row yet, so both
    // are inserts.
    EXPECT_EQ(WritePrices(context(), Kind::Price, work->Rows(Filter::All)), 2);

    const db::Row a = price("A100", "RETAIL");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_DOUBLE_EQ(a[0].toDouble(), 10);
    EXPECT_DOUBLE_EQ(a[1].toDouble(), 2);     // profit 10 - 8
    EXPECT_DOUBLE_EQ(a[2].toDouble(), 25);    // mark-up 2 / 8
    EXPECT_DOUBLE_EQ(a[3].toDouble(), 20);    // mark-down 2 / 10
    EXPECT_TRUE(a[4].isNull());               // a new row has no old price
    // With a cost of 0 the mark-up cannot be 4 / 0. The row gets fixed figures instead: the whole
    // price as profit, mark-up 100 and mark-down 0.
    const db::Row b = price("B200", "RETAIL");   // unit cost 0
    EXPECT_DOUBLE_EQ(b[1].toDouble(), 4);
    EXPECT_DOUBLE_EQ(b[2].toDouble(), 100);
    EXPECT_DOUBLE_EQ(b[3].toDouble(), 0);

    const db::Row d = db::rows(app,
                               "SELECT M_QTY, M_OFQTY, M_MIX_MATCH, M_DATEACTIVE, M_TIMEACTIVE, M_DATEACTIVE2, "
                               "M_TIMEACTIVE2, M_DATEFROM, M_DATETO, M_TIMEFROM, M_DATEFROM2, M_USER, M_UPDATE_PRICE "
                               "FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'A100-A100'")
                           .front();
    EXPECT_EQ(d[0].toDouble(), 1);
    EXPECT_EQ(d[1].toDouble(), 1);
    EXPECT_EQ(d[2].toString(), "N");
    // Columns 3 to 6 are the four date and time switches of the select above, all off on a new
    // row.
    for (int i = 3; i <= 6; ++i)
        EXPECT_EQ(d[i].toString(), "F") << i;
    // The year is 365 days, not a calendar year: 29 February 2024 lies in between, so 6 May 2024
    // goes back to 7 May 2023 and not to 6 May.
    EXPECT_EQ(d[7].toDateTime().date(), QDate(2023, 5, 7));   // a year back
    EXPECT_EQ(d[8].toDateTime().date(), QDate(2023, 5, 7));
    // The starting time is a full date and time two days before the fixed clock, with the time of
    // day kept.
    EXPECT_EQ(d[9].toDateTime(), QDateTime(QDate(2024, 5, 4), QTime(9, 30, 15)));
    EXPECT_EQ(d[10].toDateTime().date(), QDate(2023, 5, 7));
    EXPECT_EQ(d[11].toString().trimmed(), "ANN");
    EXPECT_EQ(d[12].toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)));
    // the item is stamped for the tills
    const db::Row item =
        db::rows(app, "SELECT M_USER_CHANGE, M_DATE_CHANGE FROM MAS_STOCK WHERE M_PLUCODE = 'A100'").front();
    EXPECT_EQ(item[0].toString().trimmed(), "ANN");
    EXPECT_EQ(item[1].toDateTime().date(), QDate(2024, 5, 6));
    EXPECT_TRUE(priceLog("A100").isEmpty());   // no old price, nothing logged
}

TEST_F(PriceImportTest, ExistingRowIsUpdatedAndOnlyAChangedPriceLogged)
{
    priceRow("A100", "RETAIL", 9);
    priceRow("A100", "RETAIL", 25, 3, 1);   // a quantity deal of the same level
    // The import line carries no quantity, so it is matched with the 1-of-1 row. The 3-of-1 deal
    // shares item and level and must be left alone.
    auto first = load({"h", "A100,12,RETAIL"});
    WritePrices(context(), Kind::Price, first->Rows(Filter::All));

    const db::Row a = price("A100", "RETAIL");
    EXPECT_DOUBLE_EQ(a[0].toDouble(), 12);
    EXPECT_DOUBLE_EQ(a[4].toDouble(), 9);
    EXPECT_EQ(a[5].toString().trimmed(), PriceFrom);
    EXPECT_DOUBLE_EQ(price("A100", "RETAIL", 3)[0].toDouble(), 25);   // the deal keeps its price
    EXPECT_EQ(priceRows(), 2);
    const QString log = priceLog("A100");
    // The expected memo is built with the log's own functions from an empty memo, so this compares
    // the values logged (9 to 12, 1 of 1, source PriceFrom) and leaves the layout to the log's
    // code.
    EXPECT_EQ(log, stocklog::AppendedMemo(QString(), stocklog::Memo::Price,
                                          stocklog::PriceLogLine(context().now, "ANN", "RETAIL", 1, 1, 9, 12,
                                                                 PriceFrom)));

    // the same price again: old price and source set, no second line
    auto again = load({"h", "A100,12,RETAIL"});
    // The price is 12 before and after. The old price still moves from 9 to 12, because the price
    // in the row is copied there on each import, but the memo must stay identical to the one saved
    // above.
    WritePrices(context(), Kind::Price, again->Rows(Filter::All));
    EXPECT_DOUBLE_EQ(price("A100", "RETAIL")[4].toDouble(), 12);
    EXPECT_EQ(priceLog("A100"), log);
}

TEST_F(PriceImportTest, TaxableItemsProfitIsMeasuredWithoutTheTax)
{
    db::exec(app, "UPDATE MAS_STOCK SET M_TAX1 = 'T' WHERE M_PLUCODE = 'A100'");
    auto work = load({"h", "A100,11,RETAIL", "B200,11,RETAIL"});
    WriterContext c = context();
    // Two things must both hold before tax is taken out: the prices are said to include it here,
    // and the item has M_TAX1 set. B200 lacks the second, so with its cost of 0 the full 11 is
    // profit.
    c.pricesInclTax = true;
    c.taxRate = 10;
    WritePrices(c, Kind::Price, work->Rows(Filter::All));
    EXPECT_DOUBLE_EQ(price("A100", "RETAIL")[1].toDouble(), 2);    // 11 / 1.1 - 8
    EXPECT_DOUBLE_EQ(price("B200", "RETAIL")[1].toDouble(), 11);   // not taxable
}

TEST_F(PriceImportTest, WarehouseKindReplacesTheUnitCostAndLogsIt)
{
    auto work = load({"h", "A100,7.5,RETAIL"});
    // With this kind the price column of the line is read as the new unit cost. A100 goes from 8
    // to 7.5, the 8 is kept as the old cost, and the line goes to the cost memo instead of the
    // price memo.
    WritePrices(context(), Kind::Warehouse, work->Rows(Filter::All));
    const db::Row item =
        db::rows(app, "SELECT M_UNITCOST, M_UNITCOST_OLD, M_UNITCOST_FROM FROM MAS_STOCK WHERE M_PLUCODE = 'A100'")
            .front();
    EXPECT_DOUBLE_EQ(item[0].toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(item[1].toDouble(), 8);
    EXPECT_EQ(item[2].toString().trimmed(), CostFrom);
    EXPECT_EQ(stocklog::ReadLogMemo(his, "A100-A100", stocklog::Memo::Cost),
              stocklog::AppendedMemo(QString(), stocklog::Memo::Cost,
                                     stocklog::CostLogLine(context().now, "ANN", 8, 7.5, CostFrom)));
}

TEST_F(PriceImportTest, FailingRowLeavesNothingWritten)
{
    priceRow("A100", "RETAIL", 9);
    // the second row's level is longer than a level code can be (rows the
    // average-cost tool puts in the work table itself are checked here too)
    auto work = load({"h", "A100,12,RETAIL"});
    // The rows are changed in memory because the loader would already have refused such a level.
    // This way the check made by the writer itself is reached.
    std::vector<WorkRow> rows = work->Rows(Filter::All);
    WorkRow longLevel = rows.front();
    longLevel.level = QString(10000, 'L');
    rows.push_back(longLevel);
    try {
        WritePrices(context(), Kind::Price, rows);
        FAIL() << "the long level was written";
    } catch (const std::runtime_error &e) {
        // The failing row is the second in the list and is still named row 3, counted as in a file
        // with a header. The text is the loader's, with the addition that nothing was written.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QString("Row 3, column 3: text longer than %1 characters. Nothing was written.")
                      .arg(db::textWidth(app, "MAS_STOCK_PRICE", "M_LEVEL")));
    }
    // The first row was valid and came before the bad one, so 9 here means its update was undone
    // too. The log in the history database and the change stamp on the item must be untouched as
    // well.
    EXPECT_DOUBLE_EQ(price("A100", "RETAIL")[0].toDouble(), 9);
    EXPECT_EQ(priceRows(), 1);
    EXPECT_TRUE(priceLog("A100").isEmpty());
    EXPECT_TRUE(db::scalar(app, "SELECT M_USER_CHANGE FROM MAS_STOCK WHERE M_PLUCODE = 'A100'").isNull());
}

TEST_F(PriceImportTest, NumbersReachTheDatabaseWhateverTheLocale)
{
    // Both the reading of the text and the writing to the database run under the comma locale. The
    // default is shared by the whole process, so it is put back before the checks and before other
    // tests run.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));   // "12,5"
    auto work = load({"h", "A100,12.5,RETAIL"});
    WritePrices(context(), Kind::Price, work->Rows(Filter::All));
    QLocale::setDefault(QLocale::c());
    EXPECT_DOUBLE_EQ(price("A100", "RETAIL")[0].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(price("A100", "RETAIL")[1].toDouble(), 4.5);
}

// ---- the preview ------------------------------------------------------------------------

class PreviewTest : public PriceImportTest {
protected:
    // The caller must have loaded ANN's work table already, because the dialog finds it by folder.
    // The rights and the item window come first, so the dialog runs in the same surroundings as in
    // the program.
    std::unique_ptr<TdlgDataDetail> preview()
    {
        grant({"CHGMAS", "CHGPRI"});
        setup(QString());
        open();
        return std::make_unique<TdlgDataDetail>(WorkTable::Folder(env.appPath(), "ANN"), context());
    }
};

TEST_F(PreviewTest, FiltersShowPassingAndFailingRowsAndErrorWritesNothing)
{
    auto work = load({"h", "A100,12,RETAIL", "ZZZ,3,RETAIL", "B200,4,WHOLE"});
    // Gives up the test's own handle on the work table before the dialog opens the same one.
    work.reset();
    auto dlg = preview();
    EXPECT_EQ(dlg->rowCount(), 3);
    dlg->btnPassClick();
    EXPECT_EQ(dlg->rowCount(), 2);
    dlg->btnErrorClick();
    ASSERT_EQ(dlg->rowCount(), 1);
    // Column 12 is the message column, in the same order as the titles checked in the export test
    // below. A failing row is also drawn in red.
    EXPECT_EQ(dlg->wwDBGrid1->model()->index(0, 12).data().toString(), SkuNotFound);
    EXPECT_EQ(dlg->wwDBGrid1->model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::red));

    // OK writes from the rows the filter shows. With the error filter on there is nothing to
    // write, so MAS_STOCK_PRICE stays empty although the work table holds two passing rows. The
    // run still ends as done and switches OK off.
    dlg->btnOKClick();
    EXPECT_EQ(env.dialogs().last(), ImportDoneMessage);
    EXPECT_EQ(dlg->lblStatus->text(), "Done!");
    EXPECT_FALSE(dlg->btnOK->isEnabled());
    EXPECT_EQ(priceRows(), 0);

    dlg->btnAllClick();
    EXPECT_EQ(dlg->rowCount(), 3);
}

TEST_F(PreviewTest, OkWritesThePassingRowsOnce)
{
    load({"h", "A100,12,RETAIL", "ZZZ,3,RETAIL"}).reset();
    auto dlg = preview();
    // No filter was chosen, so both rows are shown. ZZZ is left out for its message and one row is
    // written.
    dlg->btnOKClick();
    EXPECT_EQ(env.dialogs().last(), ImportDoneMessage);
    EXPECT_EQ(priceRows(), 1);
    EXPECT_FALSE(dlg->btnOK->isEnabled());
}

// Esc, the close and a second click of OK and every other command fired
// while the prices are written are refused: the rows are written once.
TEST_F(PreviewTest, OkRefusesEscCloseAndASecondClick)
{
    load({"h", "A100,12,RETAIL", "ZZZ,3,RETAIL"}).reset();
    auto dlg = preview();
    dlg->show();
    {
        // The probe is set up before the click, so it is in place when the writing starts, and its
        // block ends before the results are looked at.
        testsupport::RunProbe probe;
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    // The done messages are counted instead of looking at the last one, since a second run would
    // leave a second message.
    EXPECT_EQ(env.dialogs().texts().filter(ImportDoneMessage).size(), 1);
    EXPECT_EQ(priceRows(), 1);
    EXPECT_EQ(dlg->lblStatus->text(), "Done!");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->btnOK->isEnabled()) << "written: OK stays off, as after any run";
    EXPECT_TRUE(dlg->btnAll->isEnabled());
}

TEST_F(PreviewTest, WarehouseKindNamesItselfInTheCaption)
{
    load({"h"}).reset();
    auto dlg = preview();
    EXPECT_EQ(dlg->rowCount(), 0);   // only the header: an empty preview
    // The kind is passed as a text code, and the caption is how the user can tell that the figures
    // will go to the cost and not to a price level.
    dlg->SetKind("WPRICE");
    EXPECT_EQ(dlg->windowTitle(), "Data Detail - Price Level (Warehouse)");
}

TEST_F(PreviewTest, ExportIsReadBackByPythonsCsvWithTheSameCells)
{
    // The rows are appended directly, because a price line has no field for a description, and
    // this test needs one with both a comma and quotes in it.
    auto work = WorkTable::Create(WorkTable::Folder(env.appPath(), "ANN"));
    WorkRow r;
    r.plucode = "A100";
    r.desc = "Mug, \"big\" blue";
    r.barcode = "A100";
    r.unitCost = 8;
    r.price = 12.5;
    r.level = "RETAIL";
    WorkRow bad = r;
    bad.plucode = "ZZZ";
    bad.desc = "plain";
    bad.log = SkuNotFound;
    work->Append({r, bad});
    work.reset();
    auto dlg = preview();
    dlg->wwDBGrid1->selectRow(1);   // the selection does not limit the export
    const QString out = env.path("out.csv");
    dlg->ExportTo(out);
    // The title in the message is the file name in capitals without its extension: out.csv gives
    // OUT.
    EXPECT_EQ(env.dialogs().last(), "Excel [OUT] Done.\n\r\n\r" + out);
    EXPECT_EQ(dlg->wwDBGrid1->currentIndex().row(), 1);

    QProcess python;
    // An independent parser reads the export, so a quoting mistake cannot cancel itself out. With
    // newline='' the csv module handles the line ends itself, and utf-8-sig accepts a byte order
    // mark and drops it.
    python.start("python3", {"-c", "import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                                   "newline='', encoding='utf-8-sig')))))",
                             out});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // One header and two data rows: the export holds the failing row too.
    ASSERT_EQ(rows.size(), 3);
    const QStringList header{"Sku Code", "Description", "ShortDesc", "Barcode",  "Unit Cost",
                             "Group",    "Department",  "Category",  "Brand",    "Supplier",
                             "Level",    "Price",       "Message",   "Item Type", "Uom"};
    EXPECT_EQ(rows[0].toVariant().toStringList(), header);
    const QStringList first = rows[1].toVariant().toStringList();
    ASSERT_EQ(first.size(), 15);
    EXPECT_EQ(first[0], "A100");
    EXPECT_EQ(first[1], "Mug, \"big\" blue");
    // Numbers are exported plain: 8 and not 8.00, whatever the display pictures say.
    EXPECT_EQ(first[4], "8");
    EXPECT_EQ(first[11], "12.5");
    EXPECT_EQ(rows[2].toVariant().toStringList()[12], SkuNotFound);
}

// ---- files written by other programs ------------------------------------------------------

TEST_F(PriceImportTest, FilesWrittenByPythonAndLibreOfficeAreImported)
{
    // Python's csv module: CR LF lines, a header and blank rows
    const QString py = env.path("py.csv");
    QProcess python;
    // An empty writerow produces a blank line, so the import meets blanks right after the header
    // and between the data. Opening with newline='' keeps the CR LF pairs the writer makes.
    python.start("python3", {"-c", "import csv,sys\n"
                                   "w = csv.writer(open(sys.argv[1], 'w', newline=''))\n"
                                   "w.writerow(['CODE', 'PRICE', 'LEVEL'])\n"
                                   "w.writerow([])\n"
                                   "w.writerow(['A100', '12.5', 'RETAIL'])\n"
                                   "w.writerow([])\n"
                                   "w.writerow(['B200', '4', 'WHOLE'])\n",
                             py});
    ASSERT_TRUE(python.waitForFinished(30000));
    {
        QFile f(py);
        f.open(QIODevice::ReadOnly);
        // Checks the input itself. Without CR LF in the file the import below would pass without
        // having shown anything about such line ends.
        ASSERT_TRUE(f.readAll().contains("\r\n"));
    }
    auto work = load(ReadLines(py));
    EXPECT_EQ(work->Count(Filter::Pass), 2);
    WritePrices(context(), Kind::Price, work->Rows(Filter::All));
    EXPECT_DOUBLE_EQ(price("A100", "RETAIL")[0].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(price("B200", "WHOLE")[0].toDouble(), 4);

    // LibreOffice: a spreadsheet saved as CSV by the office suite itself
    const QString soffice = QStandardPaths::findExecutable("soffice");
    // The office suite is required: without it the test fails and is not skipped.
    ASSERT_FALSE(soffice.isEmpty());
    // A flat XML spreadsheet, so the source can stand here as text. The prices are real number
    // cells and not strings, so it is the suite that decides how they are written to the CSV.
    const QString sheet = file("prices.fods", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Prices">
<table:table-row><table:table-cell office:value-type="string"><text:p>CODE</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>PRICE</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>LEVEL</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>A100</text:p></table:table-cell>
<table:table-cell office:value-type="float" office:value="14.25"><text:p>14.25</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>RETAIL</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>NOPE</text:p></table:table-cell>
<table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>RETAIL</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
)");
    // A profile of its own under a random name keeps the conversion apart from an office instance
    // already running for the same user. It is removed again once the process has ended.
    const QString profile = QDir::temp().filePath("lo-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QProcess office;
    office.start(soffice, {"-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "csv",
                           "--outdir", env.appPath(), sheet});
    ASSERT_TRUE(office.waitForFinished(120000));
    QDir(profile).removeRecursively();
    // The converter names its output after the sheet, so prices.fods becomes prices.csv in the
    // output folder.
    const QString lo = env.path("prices.csv");
    ASSERT_TRUE(QFile::exists(lo)) << office.readAllStandardError().toStdString();
    auto fromOffice = load(ReadLines(lo));
    const std::vector<WorkRow> rows = fromOffice->Rows(Filter::All);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].log, SkuNotFound);
    WritePrices(context(), Kind::Price, rows);
    EXPECT_DOUBLE_EQ(price("A100", "RETAIL")[0].toDouble(), 14.25);
    // The old price 12.5 comes from the Python half of this test, so the two halves depend on
    // their order.
    EXPECT_DOUBLE_EQ(price("A100", "RETAIL")[4].toDouble(), 12.5);
}

// ---- the commands on the item window -----------------------------------------------------

TEST_F(PriceImportTest, ImportsNeedTheirRights)
{
    setup(QString());
    grant({"STKINF"});
    TfrmStock &f = open();
    ExcelImportPriceLevel(f);   // no file chooser is offered
    ExcelInShelves(f);
    // One refusal for each command, in order. The empty list of unexpected dialogs shows that
    // nothing else was opened before the rights were checked.
    EXPECT_EQ(env.dialogs().texts(), QStringList({RightDeniedMessage, RightDeniedMessage}));
    EXPECT_TRUE(env.dialogs().unexpected().isEmpty());
}

// Adds the shelf page's button and a sorted listing of the shelf table to the price fixture. The
// import is driven through the real window, with just the choosing of a file replaced.
class ShelfImportTest : public PriceImportTest {
protected:
    // "Excel In" on the shelf page, the file's lines picked
    void importShelves(TfrmStock &form, const QString &path)
    {
        // Stands in for the file chooser, which would wait for a user. The path is captured by
        // value because the picker is stored outside this function, and an empty picker is put
        // back after the click so that a later import does not read this file again.
        SetImportPickerForTests([path](QWidget *) { return ReadLines(path); });
        auto *button = form.findChild<QPushButton *>("btnExcelIn");
        ASSERT_NE(button, nullptr);
        button->click();
        SetImportPickerForTests({});
    }
    // Each row becomes "link/store/shelf", trimmed and in a fixed order, so a whole table can be
    // compared with one list.
    QStringList shelves()
    {
        QStringList out;
        for (const db::Row &r :
             db::rows(app, "SELECT M_PLULINKID, M_STORE, M_SHELF FROM MAS_STOCK_SHELF ORDER BY 1, 2, 3"))
            out << r[0].toString().trimmed() + "/" + r[1].toString().trimmed() + "/" + r[2].toString().trimmed();
        return out;
    }
};

TEST_F(ShelfImportTest, LinesFindItemsByCodeAluOrBarcode)
{
    db::exec(app, "UPDATE MAS_STOCK SET M_ALU = 'ALU-B', M_BARCODE = '9555' WHERE M_PLUCODE = 'B200'");
    // Three of the six lines after the header find an item: A100 by code, ALU-B and 9555 both as
    // B200. The unknown code, the empty code and the blank line are passed over without an error
    // and are not in the returned count.
    const QStringList lines{"STORE,SHELF,CODE", "S001,SH1,A100", "S001,SH2,ALU-B", "S002,SH3,9555", "S001,SH9,NONE",
                            "S001,SH9,", ""};
    EXPECT_EQ(ImportShelves(app, lines, QDateTime(QDate(2024, 5, 6), QTime(9, 0))), 3);
    EXPECT_EQ(shelves(), QStringList({"A100-A100/S001/SH1", "B200-B200/S001/SH2", "B200-B200/S002/SH3"}));

    // the same shelf again only changes its stamp; another shelf adds a row
    const QDateTime later(QDate(2024, 5, 7), QTime(10, 0));
    QString shown;
    // SH1 exists already, so the rows go from 3 to 4 and not to 5. The callback is handed a text
    // for each line written, and the variable keeps the last one, for SH4. The real stamp is the
    // time passed in; 'Now' is just what the text shows.
    ImportShelves(app, {"h", "S001,SH1,A100", "S001,SH4,A100"}, later, [&](const QString &s) { shown = s; });
    EXPECT_EQ(shelves().size(), 4);
    EXPECT_EQ(db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK_SHELF WHERE M_SHELF = 'SH1'").toDateTime(), later);
    EXPECT_EQ(shown, "UPDATE or INSERT into MAS_STOCK_SHELF(M_PLULINKID,M_STORE,M_SHELF,M_UPDATE) "
                     "values('A100-A100','S001','SH4','Now')");
    EXPECT_EQ(ImportShelves(app, {"STORE,SHELF,CODE"}, later), 0);
}

TEST_F(ShelfImportTest, FailingLineLeavesNothingWrittenAndIsShown)
{
    setup(QString());
    grant({"CHGMAS"});
    TfrmStock &f = open();
    // The A100 line is good and comes before the one with the overlong store, so an empty table
    // afterwards means the whole import was taken back.
    const QString path = file("shelves.csv", "STORE,SHELF,CODE\r\nS001,SH1,A100\r\nSTORE-TOO-LONG,SH2,B200\r\n");
    importShelves(f, path);
    EXPECT_TRUE(shelves().isEmpty());
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_NE(env.dialogs().last(), ShelfDoneMessage);

    // Cleared so that the list below holds the second run alone. The same window imports again
    // after a failure, this time from a file with plain LF line ends.
    env.dialogs().clear();
    importShelves(f, file("ok.csv", "STORE,SHELF,CODE\nS001,SH1,A100\n"));
    EXPECT_EQ(env.dialogs().texts(), QStringList{ShelfDoneMessage});
    EXPECT_EQ(f.Label_Excel_In_Log->text(), ShelfDoneMessage);
    EXPECT_EQ(shelves(), QStringList{"A100-A100/S001/SH1"});
}

TEST_F(ShelfImportTest, ATextLongerThanItsColumnStopsTheImportNamingRowColumnAndLimit)
{
    setup(QString());
    grant({"CHGMAS"});
    TfrmStock &f = open();
    const int storeWidth = db::textWidth(app, "MAS_STOCK_SHELF", "M_STORE");
    const int shelfWidth = db::textWidth(app, "MAS_STOCK_SHELF", "M_SHELF");
    // The third column may hold a code, an ALU or a barcode, so its limit is the width of the
    // barcode column and not that of the item code.
    const int codeWidth = db::textWidth(app, "MAS_STOCK", "M_BARCODE");
    ASSERT_GT(storeWidth, 0);
    ASSERT_GT(shelfWidth, 0);
    ASSERT_GT(codeWidth, 0);
    const struct {
        QString row;
        QString text;
    } cases[] = {
        {QString(storeWidth + 1, 'S') + ",SH2,B200", QString("Row 3, column 1: text longer than %1 characters").arg(storeWidth)},
        {"S001," + QString(10000, 'H') + ",B200", QString("Row 3, column 2: text longer than %1 characters").arg(shelfWidth)},
        {"S001,SH2," + QString(codeWidth + 1, '9'), QString("Row 3, column 3: text longer than %1 characters").arg(codeWidth)},
    };
    for (const auto &c : cases) {
        env.dialogs().clear();
        // A valid line goes before the bad one each time. It makes the bad line row 3 and gives
        // the import something to undo.
        importShelves(f, file("long.csv", ("STORE,SHELF,CODE\r\nS001,SH1,A100\r\n" + c.row + "\r\n").toUtf8()));
        EXPECT_EQ(env.dialogs().texts(), QStringList{c.text + ". Nothing was written."});
        EXPECT_TRUE(shelves().isEmpty()) << "rows written: " << shelves().size();
    }
    // a barcode longer than an item code still finds its item
    const QString longBarcode(20, '7');
    db::exec(app, "UPDATE MAS_STOCK SET M_BARCODE = ? WHERE M_PLUCODE = 'B200'", {longBarcode});
    EXPECT_EQ(ImportShelves(app, {"STORE,SHELF,CODE", "S001,SH2," + longBarcode}, QDateTime(QDate(2024, 5, 6), QTime(9, 0))),
              1);
    EXPECT_EQ(shelves(), QStringList{"B200-B200/S001/SH2"});
}

} // namespace
