/*
 * Checks the price formulas, the reading of input files and the runs that write spreadsheet lines
 * into the stock database. A run takes parsed lines, a tick for each and a RunContext with the
 * stock and history connections, roundings, user and clock; it reports statements and errors
 * through a callback and returns a RunResult. The cost and offer kinds write to both databases, so
 * their tests compare price rows, item columns and the log memo. The picture and date format
 * globals shape the memo text and are set before such a run. The last two tests bring in
 * concurrent changes to the same rows.
 */
#include "PriceToolsFixture.h"

#include "pricetools/ExelUtilRun.h"
#include "pricetools/SheetFiles.h"
#include "stock/StockLog.h"
#include "tests/support/Races.h"

#include <QDir>
#include <QFile>

#include <cmath>

using namespace exelutil;
using sheetfiles::InputLine;

namespace {

std::vector<InputLine> csv(const QStringList &lines)
{
    std::vector<InputLine> out;
    for (const QString &l : lines)
        out.push_back(sheetfiles::CsvLine(l));
    return out;
}

// ---- the formulas ---------------------------------------------------------------------------

Roundings twoDecimals(bool on)
{
    // The -2 means two decimals, as the expected 11.11 and 66.67 show; generalOn is the one
    // setting the tests vary.
    Roundings r;
    r.costDigits = r.amountDigits = -2;
    r.generalOn = on;
    r.generalMethod = 0;
    return r;
}

// Mark up is the profit as a percentage of the cost, mark down the profit as a percentage of the
// price: 12.50 over a cost of 10 gives profit 2.50, mark up 25 and mark down 20. The tolerance
// only absorbs floating point error.
void expectFigures(const PriceFigures &f, double price, double profit, double markUp, double markDown)
{
    EXPECT_NEAR(f.price, price, 1e-9);
    EXPECT_NEAR(f.profit, profit, 1e-9);
    EXPECT_NEAR(f.markUp, markUp, 1e-9);
    EXPECT_NEAR(f.markDown, markDown, 1e-9);
}

TEST(ExelUtilFigures, ItemAndCostRowsFromTheLinesCosts)
{
    const Roundings r = twoDecimals(true);
    const WorkingPrice gross;
    SCOPED_TRACE("item- with N 12.50, U 10, L 8");
    expectFigures(NormRow(12.50, 10, r), 12.50, 2.50, 25, 20);
    // The unit cost 10 is the cost under NORM and at the same time the price of W1, which earns 10
    // - 8 = 2 over the local cost.
    expectFigures(W1Row(10, 8, r), 10, 2, 25, 20);
    SCOPED_TRACE("Cost2- with V W1, L 8, U 10, NORM 12.50");
    expectFigures(CostLevelRow(10, 8, gross, r), 10, 2, 25, 20);
    expectFigures(CostOtherRow(12.50, 10, gross, r), 12.50, 2.50, 25, 20);
    SCOPED_TRACE("L 0: the level's row marks up 100; U 0: the other rows mark down 0");
    // With a cost of 0 the whole price is profit. The level's row gets mark down 100 from its
    // price, CostOtherRow falls back to 0, and OtherRowOverUnit further down gives 100 for the
    // same figures.
    expectFigures(CostLevelRow(10, 0, gross, r), 10, 10, 100, 100);
    expectFigures(CostOtherRow(12.50, 0, gross, r), 12.50, 12.50, 100, 0);
    expectFigures(CostOtherRow(0, 0, gross, r), 0, 0, 0, 0);
    SCOPED_TRACE("item2-: other rows keep their price");
    expectFigures(OtherRowOverUnit(12.50, 10, r), 12.50, 2.50, 25, 20);
    expectFigures(OtherRowOverUnit(12.50, 0, r), 12.50, 12.50, 100, 0);
}

TEST(ExelUtilFigures, PriceWithTaxWorksNetAndZeroDivisorsGiveZero)
{
    const Roundings r = twoDecimals(true);
    const WorkingPrice net{true, 6};
    // 10.60 with tax 6 works as 10.00: profit 1 over a cost of 9
    expectFigures(CostOtherRow(10.60, 9, net, r), 10.60, 1, 11.11, 10);
    // Both rows take the profit from the net price, 10.00 - 9 = 1, and the mark up from 1 / 9.
    // They differ in the mark down: the other rows divide by the net 10.00, the level's row by the
    // full 10.60, which gives 9.43.
    expectFigures(CostLevelRow(10.60, 9, net, r), 10.60, 1, 11.11, 9.43);

    // divisions the rules leave without a fallback: 0, never infinity or NaN
    const Roundings raw = twoDecimals(false);
    for (const PriceFigures &f : {NormRow(12.5, 0, raw), NormRow(0, 10, raw), W1Row(10, 0, raw), W1Row(0, 8, raw),
                                  OtherRowOverUnit(0, 10, raw), OtherRowOverUnit(0, 0, raw)}) {
        EXPECT_TRUE(std::isfinite(f.markUp) && std::isfinite(f.markDown));
    }
    // A zero cost gives mark up 0 in NormRow and W1Row, where OtherRowOverUnit gave 100 above; the
    // fallbacks differ by kind of row.
    EXPECT_EQ(NormRow(12.5, 0, raw).markUp, 0);
    EXPECT_EQ(W1Row(10, 0, raw).markUp, 0);
    EXPECT_EQ(OtherRowOverUnit(0, 10, raw).markDown, 0);
}

TEST(ExelUtilFigures, OfferDatesAndTheOfferMemoLine)
{
    // Slashed dates are read day first, and the two digit year 24 becomes 2024. A day that does
    // not exist, such as 31/2, gives an invalid date instead of running over into March.
    EXPECT_EQ(DayMonthYear("5/3/2024"), QDate(2024, 3, 5));
    EXPECT_EQ(DayMonthYear("31/12/24"), QDate(2024, 12, 31));
    // a workbook's date cell, and no year before the date boxes' first
    EXPECT_EQ(DayMonthYear("2024-03-05"), QDate(2024, 3, 5));
    for (const char *bad : {"31/2/2024", "5-3-2024", "", "a/b/c", "5/3", "1/1/0001", "31/12/1899"})
        EXPECT_FALSE(DayMonthYear(bad).isValid()) << bad;
    // The parts change places without padding; the offer statement and its memo line use this
    // month-first form.
    EXPECT_EQ(MonthFirst("5/3/2024"), "3/5/2024");

    // The memo line takes its date, time and amount formats from these globals, so they are fixed
    // before the exact text is compared.
    ShortDateFormat = "dd/MM/yyyy";
    LongTimeFormat = "HH:mm:ss";
    AMT_PICTURE = "0.00";
    const QDateTime at(QDate(2024, 5, 6), QTime(9, 30, 15));
    // The flag picks OFFER or OFFER2. The columns have fixed widths, so the blanks are part of the
    // expected text.
    EXPECT_EQ(OfferLogLine(at, "ANN", "NORM", false, 9, "3/5/2024", "3/31/2024"),
              "06/05/2024 09:30:15    ANN    NORM            1          1      OFFER       9.00 3/5/2024-3/31/2024");
    EXPECT_EQ(OfferLogLine(at, "ANN", "W1", true, 7.5, "1/2/2024", "1/9/2024"),
              "06/05/2024 09:30:15    ANN    W1              1          1     OFFER2       7.50 1/2/2024-1/9/2024");
}

// ---- the input files -------------------------------------------------------------------------

TEST(SheetFiles, TextFilesReadAsTheListsShowThem)
{
    QTemporaryDir dir;
    // The file is closed when f goes out of scope, so the bytes are written out before the caller
    // opens the returned path.
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return dir.filePath(name);
    };
    // Lines are trimmed, a byte order mark is dropped and the final line break adds no line, while
    // empty lines before it are kept. Bytes that are not valid UTF-8 are read as Latin-1. The byte
    // order mark literal is split in two because the hex escape would otherwise take the A after
    // it as another digit.
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList texts;
    } cases[] = {
        {"crlf", "  A,1 \r\nB,2\r\n", {"A,1", "B,2"}},
        {"bom", "\xEF\xBB\xBF" "A,1\nB,2", {"A,1", "B,2"}},
        {"trailing empty line", "A,1\r\n\r\nB,2\r\n\r\n", {"A,1", "", "B,2", ""}},
        {"latin-1", "Caf\xE9,1\r\n", {QString::fromUtf8("Caf\xC3\xA9,1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<InputLine> lines = sheetfiles::ReadInputLines(write("f.csv", c.bytes), true);
        QStringList texts;
        for (const InputLine &l : lines)
            texts << l.text;
        EXPECT_EQ(texts, c.texts);
    }
    // Columns count from 1, and two commas in a row leave an empty column instead of moving C
    // forward.
    const InputLine line = sheetfiles::CsvLine("A,,C");
    EXPECT_EQ(line.column(1), "A");
    EXPECT_EQ(line.column(2), "");
    EXPECT_EQ(line.column(3), "C");
    EXPECT_EQ(line.column(4), "");   // beyond the end of the line
    EXPECT_THROW(sheetfiles::ReadInputLines(dir.filePath("missing.csv"), true), std::runtime_error);
}

TEST(SheetFiles, FilesOfAPrefixInAnyCaseSortedByName)
{
    QTemporaryDir dir;
    // The mixed case makes the order tell: a case-sensitive sort would put Shelf-c before shelf-b.
    // The name without the dash and the folder must both drop out.
    for (const char *name : {"shelf-b.csv", "SHELF-a.xlsx", "Shelf-c.txt", "item-1.csv", "shelf"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("shelf-folder");
    EXPECT_EQ(sheetfiles::ListFiles(dir.path(), "shelf-"), QStringList({"SHELF-a.xlsx", "shelf-b.csv", "Shelf-c.txt"}));
    EXPECT_TRUE(sheetfiles::ListFiles(dir.path(), "date-").isEmpty());
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(sheetfiles::ListFiles(dir.filePath("nowhere"), "shelf-").isEmpty());
}

// ---- runs on real databases ------------------------------------------------------------------

class ExelUtilTest : public PriceToolsTest {
protected:
    // The fixed clock lets stamps and memo lines be compared to the second. The picture globals
    // are left to the tests that need them.
    void SetUp() override
    {
        PriceToolsTest::SetUp();
        for (const char *code : {"1001", "1002", "1003", "1004"})
            addItem(code);
        context.app = app;
        context.his = his;
        context.rounding = twoDecimals(true);
        context.user = "ANN";
        context.now = [] { return QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)); };
        ShortDateFormat = "dd/MM/yyyy";
        LongTimeFormat = "HH:mm:ss";
    }
    // Leaving out ticked means that every line is ticked. The list is emptied first, so afterwards
    // shown holds the output of this run alone, in the order reported.
    RunResult run(Kind kind, const QStringList &lines, std::vector<bool> ticked = {})
    {
        if (ticked.empty())
            ticked.assign(size_t(lines.size()), true);
        shown.clear();
        return exelutil::Run(kind, csv(lines), ticked, context, [this](const QString &t) { shown << t; });
    }
    // A column name cannot be a bound parameter, so it is joined into the statement; the code is
    // bound.
    QVariant item(const QString &code, const QString &column)
    {
        return db::scalar(app, "SELECT " + column + " FROM MAS_STOCK WHERE M_PLUCODE = ?", {code});
    }
    RunContext context;
    QStringList shown;
};

TEST_F(ExelUtilTest, PlainKindsWriteTheFilesValuesAsTyped)
{
    // The rack goes to M_COLOR whole and its first letter to M_SHELF, so A12 gives A12 and A.
    const RunResult r = run(Kind::Shelf, {"1001,A12", "1002,", "1003"});
    EXPECT_EQ(r.message, "3 record updated !");
    EXPECT_EQ(shown.first(), "Update Mas_Stock Set M_COLOR='A12', M_SHELF='A' Where M_PluCode='1001'");
    EXPECT_EQ(item("1001", "M_COLOR"), "A12");
    EXPECT_EQ(item("1001", "M_SHELF"), "A");
    for (const char *code : {"1002", "1003"}) {   // an empty rack, a short line: empty strings
        EXPECT_EQ(item(code, "M_COLOR"), "") << code;
        EXPECT_EQ(item(code, "M_SHELF"), "") << code;
    }

    // The shown statement doubles the quotes, while the column must hold the value exactly as
    // typed: Tom's box is listed as Tom''s box but stored with one quote.
    struct Case {
        Kind kind;
        QString line, column, stored, statement;
    } cases[] = {
        {Kind::Container, "1001,Tom's box", "M_CONTAINERDESC", "Tom's box",
         "Update Mas_Stock Set M_CONTAINERDESC='Tom''s box'  Where M_PluCode='1001'"},
        {Kind::OrderDate, "1002,01/02/2024", "M_ORDERDATE", "01/02/2024",
         "Update Mas_Stock Set M_ORDERDATE='01/02/2024' Where M_PluCode='1002'"},
        {Kind::StockNo, "1003,X'); DELETE FROM MAS_STOCK;--", "M_STOCKNO", "X'); DELETE FROM MAS_STOCK;--",
         "Update Mas_Stock Set  M_STOCKNO='X''); DELETE FROM MAS_STOCK;--'  Where M_PluCode='1003'"},
        {Kind::Department, "1004", "M_DEPARTMENT", "", "Update Mas_Stock Set M_DEPARTMENT='' Where M_PluCode='1004'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(run(c.kind, {c.line}).message, "1 record updated !");
        EXPECT_EQ(shown, QStringList{c.statement});
        EXPECT_EQ(item(c.line.section(',', 0, 0), c.column).toString(), c.stored);
    }
    // Quotes and semicolons in the StockNo value stayed data, so the four items are still there.
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK").toInt(), 4);
    EXPECT_TRUE(item("1001", "M_UPDATE").isNull());   // plain kinds do not stamp
}

TEST_F(ExelUtilTest, AFailingLineRollsTheRunBackAndTheListKeepsWhatRan)
{
    // The second rack does not fit its column. A statement is reported before it runs, so the list
    // holds two statements and then the error.
    const RunResult r = run(Kind::Shelf, {"1001,A12", "1002,RACK-LONGER-THAN-TEN", "1003,C3"});
    EXPECT_TRUE(r.rolledBack);
    EXPECT_EQ(r.message, "0 record updated !");
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].contains("RACK-LONGER-THAN-TEN"));
    EXPECT_FALSE(shown[2].startsWith("Update"));   // the error message; the third line is not handled
    // The first line had gone through, and its rack is null again after the rollback.
    EXPECT_TRUE(item("1001", "M_COLOR").isNull());

    // unticked lines (a heading) are not handled
    EXPECT_EQ(run(Kind::Group, {"Code,Group", "1001,G1"}, {false, true}).message, "1 record updated !");
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(ExelUtilTest, GenericKindChecksNamesBindsValuesAndGoesOnAfterARefusal)
{
    // A heading names the fields for the rows below it until the next heading, with the key column
    // right after FIELD_NAME. In a data row the first cell is the table.
    const RunResult r = run(Kind::Other, {
        "FIELD_NAME,M_PLUCODE,M_SIZE,M_COLOR",
        "MAS_STOCK,1001,XL,RED",
        "MAS_STOCK,1002,SIZE-TOO-LONG-FOR-IT,X",   // the database refuses it
        "MAS_STOCK,1003,M,BLUE",
        "MAS_STOCK SET M_DESC='x' WHERE 1=1 --,1004,S,S",   // a table name holding SQL
        "FIELD_NAME,M_PLUCODE,M_NOSUCH",
        "MAS_STOCK,1004,Z",
        "FIELD_NAME,m_plucode,m_desc",   // a second block, names in any case
        "mas_stock,1004,It's new",
    }, std::vector<bool>(9, false));   // ticks do not matter here
    EXPECT_FALSE(r.rolledBack) << shown.join("\n").toStdString();
    // The three blocks hold six data rows; headings are not counted.
    EXPECT_EQ(r.message, "6 record updated !");   // refused rows count
    // The fields returned are those of the last heading, in the file's own spelling and without
    // the FIELD_NAME cell.
    EXPECT_EQ(r.fields, QStringList({"m_plucode", "m_desc"}));
    // Three headings, four statements and three messages make ten. The size is asserted because
    // the indexes below depend on it.
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(shown[0], "Calc...FIELD_NAME,M_PLUCODE,M_SIZE,M_COLOR");
    EXPECT_EQ(shown[1], "Update MAS_STOCK Set M_SIZE='XL',M_COLOR='RED' Where M_PLUCODE='1001'");
    EXPECT_TRUE(shown[2].startsWith("Update MAS_STOCK Set M_SIZE='SIZE-TOO-LONG-FOR-IT'"));
    EXPECT_FALSE(shown[3].startsWith("Update"));   // the engine's message
    EXPECT_EQ(shown[4], "Update MAS_STOCK Set M_SIZE='M',M_COLOR='BLUE' Where M_PLUCODE='1003'");
    // Table and column names cannot be bound, so they are checked first; an unknown one gives a
    // message and no statement.
    EXPECT_EQ(shown[5], "Table unknown: MAS_STOCK SET M_DESC='x' WHERE 1=1 --");
    EXPECT_EQ(shown[7], "Column unknown: M_NOSUCH (table MAS_STOCK)");
    EXPECT_EQ(shown[9], "Update mas_stock Set m_desc='It''s new' Where m_plucode='1004'");

    EXPECT_EQ(item("1001", "M_SIZE"), "XL");
    EXPECT_EQ(item("1001", "M_COLOR"), "RED");
    EXPECT_TRUE(item("1002", "M_SIZE").isNull());
    EXPECT_EQ(item("1003", "M_COLOR"), "BLUE");   // written after the refused row
    EXPECT_EQ(item("1004", "M_DESC"), "It's new");
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK WHERE M_DESC = 'x'").toInt(), 0);
}

TEST_F(ExelUtilTest, GenericKindDataBeforeAnyHeadingEndsTheRun)
{
    const RunResult r = run(Kind::Other, {"MAS_STOCK,1001,XL", "FIELD_NAME,M_PLUCODE,M_SIZE", "MAS_STOCK,1002,L"});
    EXPECT_TRUE(r.rolledBack);
    EXPECT_EQ(r.message, "0 record updated !");
    EXPECT_EQ(shown, QStringList{"Line 1: a data row before any FIELD_NAME heading row"});
    EXPECT_TRUE(item("1002", "M_SIZE").isNull());
}

TEST_F(ExelUtilTest, BarcodeKindRefusesABarcodeOfAnotherItemAndRewritesItsOwn)
{
    db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('1002-1002', 'B1')");
    db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('1001-1001', 'B2')");

    // B1 belongs to 1002. This conflict in the last line also keeps out the B3 of the line before,
    // so the table still holds two barcodes and no statement is shown.
    RunResult r = run(Kind::Barcodes, {"Key,Barcode", "1001-1001,B3", "1001-1001,B1"});
    EXPECT_EQ(r.end, RunResult::End::Refused);
    EXPECT_EQ(r.message, "1001-1001,B1 \\ ErrorEnd");
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_BARCODE").toInt(), 2);

    // The first line is passed over even though it holds data, so B9 is not stored. B2 already
    // belongs to this item and is written again without a conflict or a second row.
    r = run(Kind::Barcodes, {"1001-1001,B9", "1001-1001,B2", "1001-1001,B3"});
    EXPECT_EQ(r.end, RunResult::End::Done);
    EXPECT_EQ(r.message, "Done!");
    EXPECT_EQ(shown, QStringList({"UPDATE OR INSERT into MAS_STOCK_BARCODE VALUES ('1001-1001','B2')",
                                  "UPDATE OR INSERT into MAS_STOCK_BARCODE VALUES ('1001-1001','B3')"}));
    EXPECT_EQ(db::scalar(app, "SELECT LIST(M_BARCODE) FROM (SELECT M_BARCODE FROM MAS_STOCK_BARCODE WHERE "
                              "M_PLULINKID = '1001-1001' ORDER BY M_BARCODE)").toString(), "B2,B3");
    // Unlike the plain kinds, this one stamps the item, using the clock of the context.
    EXPECT_EQ(item("1001", "M_UPDATE").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)));
}

TEST_F(ExelUtilTest, ItemKindSetsTheFirstNormAndW1RowsOnly)
{
    priceRow("1001", "NORM", 11);
    priceRow("1001", "NORM", 30, 3, 3);
    priceRow("1001", "W1", 9);
    priceRow("1001", "W2", 15);
    // The last three columns are local cost 8, unit cost 10 and NORM price 12.50. NORM is worked
    // out over 10, while W1 takes the 10 as its price and is worked out over 8.
    const RunResult r = run(Kind::ItemDetail, {"1001,Blue mug,L,5,6,8,10,12.50", "1002,Plate,M,1,1,1,2,3"});
    EXPECT_EQ(r.message, "2 record updated !");
    EXPECT_EQ(shown[0], "Update Mas_Stock Set M_DESC='Blue mug',M_ODESC='Blue mug',M_SHORTDESC='Blue mug',"
                        "M_SIZE='L',M_NORMLEVEL='5',M_ORDQTY='6',M_LOCALCOST='8.00',M_ORDERCOST='8.00',"
                        "M_UNITCOST='10.00',M_UPDATE='now' Where M_PluCode='1001'");
    EXPECT_EQ(item("1001", "M_SHORTDESC"), "Blue mug");
    EXPECT_DOUBLE_EQ(item("1001", "M_NORMLEVEL").toDouble(), 5);
    EXPECT_DOUBLE_EQ(item("1001", "M_ORDERCOST").toDouble(), 8);
    EXPECT_DOUBLE_EQ(item("1002", "M_UNITCOST").toDouble(), 2);   // an item without price rows
    struct Row {
        QString level;
        double qty, price, profit, markUp, markDown;
    } rows[] = {{"NORM", 1, 12.50, 2.50, 25, 20}, {"W1", 1, 10, 2, 25, 20}, {"NORM", 3, 30, 0, 0, 0},
                {"W2", 1, 15, 0, 0, 0}};
    // Only the 1 of 1 rows of NORM and W1 change. The 3 of 3 row and W2 keep their prices, and
    // their figures, read as 0 when null, show that nothing was worked out for them.
    for (const Row &w : rows) {
        SCOPED_TRACE((w.level + " " + QString::number(w.qty)).toStdString());
        EXPECT_DOUBLE_EQ(priceField("1001", w.level, "M_PRICE", w.qty, w.qty).toDouble(), w.price);
        EXPECT_DOUBLE_EQ(priceField("1001", w.level, "COALESCE(M_PROFIT, 0)", w.qty, w.qty).toDouble(), w.profit);
        EXPECT_DOUBLE_EQ(priceField("1001", w.level, "COALESCE(M_MARKUP, 0)", w.qty, w.qty).toDouble(), w.markUp);
        EXPECT_DOUBLE_EQ(priceField("1001", w.level, "COALESCE(M_MARKDOWN, 0)", w.qty, w.qty).toDouble(),
                         w.markDown);
    }
}

TEST_F(ExelUtilTest, Item2KindPricesW1AndRefiguresEveryOtherRow)
{
    priceRow("1001", "NORM", 12.50);
    priceRow("1001", "NORM", 30, 3, 3);
    priceRow("1001", "W1", 9);
    // This layout has no description and no NORM price. W1 becomes the unit cost 10 with mark up 2
    // / 8 = 25, and NORM keeps its 12.50 with new figures over 10.
    EXPECT_EQ(run(Kind::ItemDetail2, {"1001,L,5,6,8,10"}).message, "1 record updated !");
    EXPECT_DOUBLE_EQ(priceField("1001", "W1", "M_PRICE").toDouble(), 10);
    EXPECT_DOUBLE_EQ(priceField("1001", "W1", "M_MARKUP").toDouble(), 25);
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_PRICE").toDouble(), 12.50);
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_PROFIT").toDouble(), 2.50);
    // The cost is not multiplied by the quantity: the 3 of 3 row at 30 earns 30 - 10 = 20, and 20
    // / 30 is 66.67.
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_MARKDOWN", 3, 3).toDouble(), 66.67);
    EXPECT_EQ(item("1001", "M_SIZE"), "L");
}

TEST_F(ExelUtilTest, CostKindWritesCostsPriceRowsAndTheCostMemo)
{
    // The memo prints costs with this picture, and the exact texts below need two decimals.
    COS_PICTURE = "0.00";
    costs("1001", 9, 7);
    priceRow("1001", "NORM", 12.50);
    priceRow("1001", "W1", 9);
    // The columns are code, local cost, unit cost and the level that takes the unit cost as its
    // price. W1 goes from 9 to 10 with its profit over 8; NORM keeps 12.50 and is worked out over
    // 10.
    const RunResult r = run(Kind::PriceCost, {"1001,8,10,W1"});
    EXPECT_EQ(r.message, "1 record updated !");
    EXPECT_EQ(r.lastItemCode, "1001");
    EXPECT_EQ(shown, QStringList{"Update MAS_STOCK Set M_LOCALCOST=8,M_ORDERCOST=8,M_UNITCOST=10,"
                                 "M_UnitCost_Old=M_UNITCOST,M_UnitCost_From='Excel In',M_Update_Cost='now',"
                                 "M_UPDATE='now' Where M_PluCode='1001'"});
    EXPECT_DOUBLE_EQ(item("1001", "M_LOCALCOST").toDouble(), 8);
    EXPECT_DOUBLE_EQ(item("1001", "M_ORDERCOST").toDouble(), 8);
    EXPECT_DOUBLE_EQ(item("1001", "M_UNITCOST").toDouble(), 10);
    // The old cost must be 9, the value before this line. In standard SQL the right side of SET
    // reads the row as it was, so M_UNITCOST there is not yet 10.
    EXPECT_DOUBLE_EQ(item("1001", "M_UNITCOST_OLD").toDouble(), 9);
    EXPECT_EQ(item("1001", "M_UNITCOST_FROM"), "Excel In");
    EXPECT_DOUBLE_EQ(priceField("1001", "W1", "M_PRICE").toDouble(), 10);
    EXPECT_DOUBLE_EQ(priceField("1001", "W1", "M_PROFIT").toDouble(), 2);
    EXPECT_DOUBLE_EQ(priceField("1001", "W1", "M_MARKUP").toDouble(), 25);
    EXPECT_DOUBLE_EQ(priceField("1001", "W1", "M_MARKDOWN").toDouble(), 20);
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_PRICE").toDouble(), 12.50);
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_PROFIT").toDouble(), 2.50);
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_MARKUP").toDouble(), 25);
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_MARKDOWN").toDouble(), 20);
    // One file line leaves two memo lines with old and new value side by side: first the local
    // cost from 7 to 8, marked (W), then the unit cost from 9 to 10.
    EXPECT_EQ(stocklog::ReadLogMemo(his, "1001-1001", stocklog::Memo::Cost),
              stocklog::CostLogHeader() +
                  "06/05/2024 09:30:15    ANN          7.00       8.00 Excel In (W)        \r\n"
              "06/05/2024 09:30:15    ANN          9.00      10.00 Excel In            ");

    // Cost3- leaves the order cost; a second run appends to the memo
    EXPECT_EQ(run(Kind::PriceCostNoOrderCost, {"1001,6,11,NORM"}).message, "1 record updated !");
    EXPECT_DOUBLE_EQ(item("1001", "M_ORDERCOST").toDouble(), 8);
    EXPECT_DOUBLE_EQ(item("1001", "M_LOCALCOST").toDouble(), 6);
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_PRICE").toDouble(), 11);
    // The expected text starts with the end of the earlier last line, which shows that the new
    // lines follow it after a line break. Their old values, 8.00 and 10.00, are the costs the
    // first run wrote.
    EXPECT_TRUE(stocklog::ReadLogMemo(his, "1001-1001", stocklog::Memo::Cost)
                    .endsWith("Excel In            \r\n"
                              "06/05/2024 09:30:15    ANN          8.00       6.00 Excel In (W)        \r\n"
                              "06/05/2024 09:30:15    ANN         10.00      11.00 Excel In            "));

    // an unknown code writes no memo
    EXPECT_EQ(run(Kind::PriceCost, {"9999,1,2,W1"}).message, "1 record updated !");
    // Both runs share one log row for item 1001, so an entry for 9999 would make it two.
    EXPECT_EQ(db::scalar(his, "SELECT COUNT(*) FROM MAS_STOCK_LOG").toInt(), 1);
}

TEST_F(ExelUtilTest, CostRunWhoseThirdLineFailsInHistoryLeavesEverythingAsBefore)
{
    for (const char *code : {"1001", "1002", "1003"}) {
        costs(code, 9, 7);
        priceRow(code, "NORM", 12.50);
        priceRow(code, "W1", 9);
    }
    // The memo exists before the run, so the test can tell that it comes back with its old text.
    stocklog::AppendLogLine(his, "1001-1001", stocklog::Memo::Cost, "old line");
    const QString memoBefore = stocklog::ReadLogMemo(his, "1001-1001", stocklog::Memo::Cost);
    // The failure comes in the history database at the third item, after two items have gone
    // through, so the run has to undo its work in both databases.
    failWrites(his, "MAS_STOCK_LOG", "M_PLULINKID", "1003-1003");

    const RunResult r = run(Kind::PriceCost, {"1001,8,10,W1", "1002,8,10,W1", "1003,8,10,W1"});
    EXPECT_TRUE(r.rolledBack);
    EXPECT_EQ(r.message, "0 record updated !");
    EXPECT_EQ(shown.size(), 3);   // two statements, then the error (before the third statement)
    EXPECT_TRUE(shown.last().contains("injected failure"));
    for (const char *code : {"1001", "1002", "1003"}) {
        SCOPED_TRACE(code);
        EXPECT_DOUBLE_EQ(item(code, "M_UNITCOST").toDouble(), 9);
        EXPECT_DOUBLE_EQ(item(code, "M_LOCALCOST").toDouble(), 7);
        EXPECT_DOUBLE_EQ(priceField(code, "W1", "M_PRICE").toDouble(), 9);
        EXPECT_DOUBLE_EQ(priceField(code, "NORM", "COALESCE(M_PROFIT, 0)").toDouble(), 0);
    }
    EXPECT_EQ(stocklog::ReadLogMemo(his, "1001-1001", stocklog::Memo::Cost), memoBefore);
    // The one row left is the one the test added itself; the memo of 1002 is gone again.
    EXPECT_EQ(db::scalar(his, "SELECT COUNT(*) FROM MAS_STOCK_LOG").toInt(), 1);

    // a cost that is not a number ends the run the same way
    EXPECT_EQ(run(Kind::PriceCost, {"1001,8,10,W1", "1002,8,ten,W1"}).message, "0 record updated !");
    EXPECT_DOUBLE_EQ(item("1001", "M_UNITCOST").toDouble(), 9);
}

TEST_F(ExelUtilTest, OfferKindsWriteTheLevelsOfferAndItsMemoFromTheSecondLine)
{
    AMT_PICTURE = "0.00";
    priceRow("1001", "NORM", 12.50);
    priceRow("1001", "NORM", 30, 3, 3);
    // The first line is a complete offer, yet it is skipped as a heading; otherwise the count
    // would be 3. The code 7777 is no item and still counts.
    const RunResult r = run(Kind::Offer, {"1001,NORM,1.00,T,1/1/2024,2/1/2024", "1001,NORM,10.00,T,5/3/2024,31/3/2024",
                                          "7777,NORM,5,F,1/4/2024,2/4/2024"});
    EXPECT_EQ(r.message, "2 record updated !");
    // The file's day-first 5/3/2024 appears month first as 3/5/2024. A price of 12.50 with an
    // offer of 10 gives the amount 2.50 and the percentage 2.50 / 12.50 * 100 = 20.
    EXPECT_EQ(shown.first(), "UPDATE MAS_STOCK_PRICE SET M_DISCPRICE=10.00,M_DISCAMT=M_PRICE-10.00,"
                             "M_DISCPERC=Round((M_PRICE-10.00) / M_PRICE *100,2),M_DATEACTIVE='T',"
                             "M_DATEFROM='3/5/2024',M_DATETO='3/31/2024'  WHERE M_PLUCODE='1001' AND "
                             "M_LEVEL='NORM' AND M_QTY=1 AND M_OFQTY=1");
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_DISCPRICE").toDouble(), 10);
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_DISCAMT").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_DISCPERC").toDouble(), 20);
    EXPECT_EQ(priceField("1001", "NORM", "M_DATEFROM").toDateTime().date(), QDate(2024, 3, 5));
    EXPECT_EQ(priceField("1001", "NORM", "M_DATETO").toDateTime().date(), QDate(2024, 3, 31));
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "COALESCE(M_DISCPRICE, 0)", 3, 3).toDouble(), 0);
    EXPECT_FALSE(item("1001", "M_UPDATE").isNull());
    EXPECT_EQ(stocklog::ReadLogMemo(his, "1001-1001", stocklog::Memo::OfferPrice),
              stocklog::PriceLogHeader() +
                  "06/05/2024 09:30:15    ANN    NORM            1          1      OFFER      10.00 3/5/2024-3/31/2024");
    // An offer for a code without an item is logged under the key ERROR.
    EXPECT_TRUE(stocklog::ReadLogMemo(his, "ERROR", stocklog::Memo::OfferPrice).endsWith("4/1/2024-4/2/2024"));

    // the second offer; a price row at 0 or a day that is not a date ends the run
    EXPECT_EQ(run(Kind::Offer2, {"h", "1001,NORM,11.25,F,1/6/2024,30/6/2024"}).message, "1 record updated !");
    // The second offer has columns of its own, so the first offer keeps the 10 that the loop below
    // compares with.
    EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_DISCPRICE2").toDouble(), 11.25);
    EXPECT_EQ(priceField("1001", "NORM", "M_DATEFROM2").toDateTime().date(), QDate(2024, 6, 1));
    EXPECT_TRUE(stocklog::ReadLogMemo(his, "1001-1001", stocklog::Memo::OfferPrice).endsWith("OFFER2      11.25 6/1/2024-6/30/2024"));
    // The offer percentage divides by the row's price, which cannot work with a price of 0.
    priceRow("1002", "NORM", 0);
    for (const QString &bad : {"1002,NORM,1,T,1/1/2024,2/1/2024", "1001,NORM,1,T,31/2/2024,2/3/2024"}) {
        SCOPED_TRACE(bad.toStdString());
        // The line before the bad one asks for an offer of 3. The price stays at 10, so nothing of
        // the run is kept.
        EXPECT_EQ(run(Kind::Offer, {"h", "1001,NORM,3,T,1/1/2024,2/1/2024", bad}).message, "0 record updated !");
        EXPECT_DOUBLE_EQ(priceField("1001", "NORM", "M_DISCPRICE").toDouble(), 10);
    }
}

} // namespace

namespace {

// Two users run a Cost2- file over the same item at the same moment, each on
// connections of its own: a run that meets the other's rows waits, then is
// refused and rolled back whole; whatever ran through is in the memo, and the
// memo's old costs are the costs each run replaced.
TEST_F(ExelUtilTest, TwoCostRunsOnOneItemAtOnceLoseNoMemoLine)
{
    COS_PICTURE = "0.00";
    costs("1001", 9, 7);
    priceRow("1001", "W1", 9);
    struct User {
        QString app, his;
        RunResult result;
    } users[] = {{"CoRaceAApp", "CoRaceAHis", {}}, {"CoRaceBApp", "CoRaceBHis", {}}};
    // The unit costs differ, 10 and 12, so the value left in the item tells which run came last.
    const QString lines[] = {"1001,8,10,W1", "1001,6,12,W1"};
    std::vector<RunContext> contexts;
    // Each context is a copy with its own two connections, so the runs meet each other's locks as
    // two users would; clock and user name stay the same.
    for (User &u : users) {
        RunContext c = context;
        c.app = db::connectDirect(u.app, env.dbFile("POSAPP"));
        c.his = db::connectDirect(u.his, env.dbFile("POSHIS"));
        contexts.push_back(c);
    }
    testsupport::together([&] { users[0].result = exelutil::Run(Kind::PriceCost, csv({lines[0]}), {true}, contexts[0]); },
                          [&] { users[1].result = exelutil::Run(Kind::PriceCost, csv({lines[1]}), {true}, contexts[1]); });
    // The connections are closed before the first ASSERT, which would leave the test early on
    // failure.
    for (User &u : users) {
        db::disconnect(u.app);
        db::disconnect(u.his);
    }
    int done = 0;
    for (const User &u : users)
        done += !u.result.rolledBack;
    // One run may be refused, but the two must not shut each other out.
    ASSERT_GE(done, 1);
    const QStringList memo = stocklog::ReadLogMemo(his, "1001-1001", stocklog::Memo::Cost).split("\r\n");
    // Two heading lines plus two for a run that went through make 4 or 6. A refused run must leave
    // none.
    EXPECT_EQ(memo.size(), 2 + 2 * done);
    const double unit = item("1001", "M_UNITCOST").toDouble();
    EXPECT_TRUE(unit == 10 || unit == 12);
    // The last memo line must belong to the run whose cost the item now holds.
    EXPECT_TRUE(memo.last().contains(QString::number(unit, 'f', 2)));
    // Entries 3 and 5 are the unit cost lines of the earlier and the later run. The old cost fills
    // 11 places from position 29, the new one 11 places from position 40.
    if (done == 2)   // the later run's old cost is the earlier run's new one
        EXPECT_EQ(memo[3].mid(40, 11).trimmed(), memo[5].mid(29, 11).trimmed());
    EXPECT_DOUBLE_EQ(priceField("1001", "W1", "M_PRICE").toDouble(), unit);
}

} // namespace

namespace {

// A price row changed and committed by another transaction while a run is
// between the item's price rows (it commits from the update of the item's
// first row, on its own): the row's profit figures must be those of the
// price it has when the run writes them. The run holds the rows it works
// from, so that change waits and is refused instead.
TEST_F(ExelUtilTest, APriceChangedWhileTheRunIsBetweenRowsKeepsItsFiguresTrue)
{
    const int timeout = db::lockTimeout();
    // The trigger's own transaction waits for a row the run holds, and the run waits for the
    // trigger to return, so only the timeout can end that wait. A low value keeps it short.
    db::setLockTimeout(1);
    // The inner update of Z9 fires the trigger again, but the check for A1 ends it there. WHEN ANY
    // swallows the refusal, which would otherwise fail the run's own update.
    db::runScript(app, "SET TERM ^ ;\n"
                       "CREATE TRIGGER T_OTHER_USER FOR MAS_STOCK_PRICE AFTER UPDATE AS BEGIN "
                       "IF (NEW.M_LEVEL = 'A1') THEN BEGIN "
                       "IN AUTONOMOUS TRANSACTION DO "
                       "UPDATE MAS_STOCK_PRICE SET M_PRICE = M_PRICE + 5 WHERE M_PLULINKID = NEW.M_PLULINKID "
                       "AND M_LEVEL = 'Z9'; "
                       "WHEN ANY DO BEGIN END "
                       "END END^\n"
                       "SET TERM ; ^\n");
    struct Case {
        Kind kind;
        QString line;
    } cases[] = {{Kind::ItemDetail2, "1001,S,1,2,8,10"}, {Kind::PriceCost, "1001,8,10,W1"},
                 {Kind::PriceCostNoOrderCost, "1001,8,10,W1"}};
    for (int round = 0; round < 2; ++round)
        for (const Case &c : cases) {
            SCOPED_TRACE(c.line.toStdString() + " kind " + std::to_string(int(c.kind)));
            // Fresh rows give each case the same start: updating A1 sets off the trigger, and Z9
            // is the row it tries to change before the run is done.
            db::exec(app, "DELETE FROM MAS_STOCK_PRICE");
            priceRow("1001", "A1", 12.5);
            priceRow("1001", "W1", 9);
            priceRow("1001", "Z9", 20);
            const RunResult r = run(c.kind, {c.line});
            ASSERT_FALSE(r.rolledBack) << shown.join(" | ").toStdString();
            const double price = priceField("1001", "Z9", "M_PRICE").toDouble();
            // The three lines set the unit cost to 10, so Z9 at 20 must show a profit of 10. A
            // change let in between would leave the price at 25 beside that same 10.
            EXPECT_DOUBLE_EQ(priceField("1001", "Z9", "M_PROFIT").toDouble(), price - 10);
            EXPECT_DOUBLE_EQ(price, 20);   // the other change waited for the run and was refused
        }
    db::setLockTimeout(timeout);
}

} // namespace
