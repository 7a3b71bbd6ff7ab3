// The receiving note's bulk imports on real databases: the member layouts
// and cost rules, the numbering after the note's lines, the container
// fields and header values, the converted cost, input tax, the checks of
// each member, a stopped row writing nothing, the gauge, and the comma
// file deleted once imported.
#include "ReceivingFixture.h"

#include "receiving/ReceivingImports.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>
#include <tuple>

using namespace receiving;
using documents::ImportRow;

namespace {
// Each text is one comma row whose first cell is the row number. Fields count from 0, so in
// "3,P2,1,1.2345" the item is field 1, the quantity field 2 and the cost field 3.
std::vector<ImportRow> rowsOf(const QStringList &texts)
{
    std::vector<ImportRow> rows;
    for (const QString &t : texts)
        rows.push_back(ImportRow::parse(t));
    return rows;
}
} // namespace

// Adds the notes the imports write into. The tests call the import functions directly, without a
// window, then read lines and header back from the database and the messages from the dialog
// recorder.
class ImportTest : public ReceivingTest {
protected:
    // Without quantities the note has no lines but does have a supplier; with them it gets one
    // line for each quantity, so note({2}) starts with one line.
    QString note(const std::vector<double> &quantities = {})
    {
        const QString id = quantities.empty() ? emptyNote() : noteWith(quantities);
        return id;
    }
    // The supplier is written by SQL because a note without one is refused by the ExcelIn and
    // DetailsCurrTotal checks, and because the imported lines copy it into their own S_SUPPLIER.
    QString emptyNote()
    {
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        return id;
    }
    int lineCount(const QString &id) { return dm->LineCount(id); }
};

TEST_F(ImportTest, ExcelInSkipsTheHeadingNumbersAfterTheLinesAndTakesTheCostRule)
{
    // Both costs carry a third decimal so that rounding shows: 2.555 must become 2.56 and 1.754
    // must become 1.75.
    db::exec(app(), "UPDATE MAS_STOCK SET M_UNITCOST = 2.555, M_LOCALCOST = 1.754 WHERE M_PLUCODE IN ('P1', 'P3')");
    // the level's first row by quantity gives the price: not a quantity
    // break written before it, nor another level's row
    for (const auto &[level, qty, ofQty, price] : {std::tuple{"P1", 2, 1, 9.9}, std::tuple{"P1", 0, 1, 8.8},
                                                   std::tuple{"P1", 0, 0, 4.5}, std::tuple{"P2", 0, 0, 1.1}})
        db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY,"
                        " M_PRICE) VALUES ('P1', '1', 'P1-1', ?, ?, ?, ?)",
                 {QString(level), qty, ofQty, price});
    const QString id = note({1, 1, 1, 1, 1});
    // The heading and the unknown item NOPE leave no line and do not stop the run, so five rows
    // give three lines, numbered 6 to 8 without a gap.
    const std::vector<ImportRow> rows =
        rowsOf({"1,SKU,QTY,COST,", "2,P1,3,,", "3,P2,2,1.25,", "4,NOPE,1,,", "5,P3,1,,"});
    const ImportOutcome done = ImportLines(*dm, id, ImportMember::ExcelIn, rows);
    ASSERT_EQ(done.result, ImportOutcome::Done);
    EXPECT_EQ(done.lines, 3);
    EXPECT_EQ(lines(id, "S_SEQNO"), QVariantList({1, 2, 3, 4, 5, 6, 7, 8}));
    // a blank cost: the item's cost rounded; a given cost as written
    EXPECT_DOUBLE_EQ(line(id, 6, "S_COST").toDouble(), 2.56);
    // The total comes from the rounded cost: 3 x 2.56 = 7.68, where the unrounded 2.555 would give
    // 7.665.
    EXPECT_DOUBLE_EQ(line(id, 6, "S_COSTTOTAL").toDouble(), 7.68);
    EXPECT_DOUBLE_EQ(line(id, 7, "S_COST").toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(line(id, 7, "S_COSTTOTAL").toDouble(), 2.5);
    EXPECT_EQ(line(id, 6, "S_SEQNO_CALL").toInt(), 0);
    EXPECT_EQ(line(id, 6, "S_STATUS").toString(), "H");
    EXPECT_EQ(line(id, 6, "S_DOCUMENT").toString(), "R");
    EXPECT_EQ(line(id, 6, "S_SUPPLIER").toString(), "SUP1");
    EXPECT_EQ(line(id, 6, "S_DESC").toString(), "Item P1");
    EXPECT_DOUBLE_EQ(line(id, 6, "S_LABELQTY").toDouble(), 3);
    EXPECT_DOUBLE_EQ(line(id, 6, "S_PRICE").toDouble(), 4.5);
    // The price total is 3 x 4.5 = 13.5; any of the other three price rows inserted above would
    // give another figure.
    EXPECT_DOUBLE_EQ(line(id, 6, "S_TOTAL").toDouble(), 13.5);
    // With no input tax switched on, the cost including tax equals the plain cost total.
    EXPECT_DOUBLE_EQ(line(id, 6, "S_GST_COST").toDouble(), 7.68);
    // the header totals follow the new lines
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 11);

    // a warehouse-costing store takes the local cost
    set([](ReceivingSettings &s) { s.storeLocalCost = true; });
    ASSERT_EQ(ImportLines(*dm, id, ImportMember::ExcelIn, rowsOf({"1,P3,2,,"})).result, ImportOutcome::Done);
    EXPECT_DOUBLE_EQ(line(id, 9, "S_COST").toDouble(), 1.75);
}

// A valid row stands before the bad one and another after it, so a partial write would show up as
// an extra line. The four bad rows cover a quantity that is no number, a blank quantity, a cost
// with too many decimals and a cost too small to keep.
TEST_F(ImportTest, ABadQuantityOnRowThreeWritesNothingAndNamesTheRow)
{
    const QString id = note({2});
    const double costBefore = header(id, "S_COSTTOTAL").toDouble();
    for (const QString bad : {"3,P2,abc,", "3,P2,,", "3,P2,1,1.2345", "3,P2,1,1e-300"}) {
        const ImportOutcome stopped =
            ImportLines(*dm, id, ImportMember::ExcelIn, rowsOf({"1,SKU,QTY,COST", "2,P1,3,", bad, "4,P3,1,"}));
        EXPECT_EQ(stopped.result, ImportOutcome::Stopped);
        // a given cost of more decimals than the setup keeps, or below its
        // smallest unit, is refused as it was written
        const bool cost = !ImportRow::parse(bad).field(3).isEmpty();
        // The message must quote the cell as typed: abc, nothing between the quotes for the blank
        // quantity, 1.2345 or 1e-300, not a number that was parsed and printed again.
        const QString typed = ImportRow::parse(bad).field(cost ? 3 : 2);
        EXPECT_EQ(env.dialogs().last(),
                  "Stopped at row 3:\r\n'" + typed +
                      (cost ? "' is not a valid value for field 'Cost'. It takes at most 2 decimals."
                            : "' is not a valid number for field 'Quantity'.") +
                      "\r\nNothing was written; the note is as it was.");
        // Only the line the note began with remains; the P1 line of row 2 must not have stayed.
        EXPECT_EQ(lineCount(id), 1);
        EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), costBefore);
    }
}

// Here the cells are readable and the failure comes from the insert itself, after row 1 was
// accepted. All rows must therefore share one transaction, or the first line would be left behind.
TEST_F(ImportTest, ADatabaseErrorOnALaterLineRollsBackTheEarlierOnes)
{
    const QString id = note();
    // a container description longer than its column fails at the database
    const QString tooLong(60, 'X');
    const ImportOutcome stopped = ImportLines(*dm, id, ImportMember::ContainerIn,
                                              rowsOf({"1,P1,1,INV1,C1,", "2,P2,1,INV1," + tooLong + ","}));
    // A database error ends in the same Stopped result as a bad cell, and the message still names
    // the row.
    EXPECT_EQ(stopped.result, ImportOutcome::Stopped);
    EXPECT_TRUE(env.dialogs().last().startsWith("Stopped at row 2:\r\n")) << env.dialogs().last().toStdString();
    EXPECT_EQ(lineCount(id), 0);
}

TEST_F(ImportTest, TheGaugeOfASingleRowIsFull)
{
    const QString id = note();
    struct Case {
        QStringList rows;
        QList<int> seen;
    };
    // The expected figures follow the row's place counted from 0 over the row count less one:
    // three rows give 0, 50 and 100. The heading counts as a row. With a single row that divisor
    // would be zero, so the gauge must go straight to 100.
    for (const Case &c : {Case{{"1,P1,1,"}, {100}}, Case{{"1,SKU,QTY,", "2,P1,1,", "3,P2,1,"}, {0, 50, 100}}}) {
        QList<int> seen;
        ImportLines(*dm, id, ImportMember::ExcelIn, rowsOf(c.rows), [&](int percent) { seen << percent; });
        EXPECT_EQ(seen, c.seen);
    }
}

TEST_F(ImportTest, ContainerInWritesItsFieldsTheInvoiceListAndTheRemark)
{
    // P2 needs a stock number of its own because its row below leaves the STOCK# cell blank.
    db::exec(app(), "UPDATE MAS_STOCK SET M_STOCKNO = 'STK-P2' WHERE M_PLUCODE = 'P2'");
    const QString id = note();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REMARK = 'Sea freight' WHERE S_ID = ?", {id});
    const ImportOutcome done = ImportLines(
        *dm, id, ImportMember::ContainerIn,
        rowsOf({"1,SKU,QTY,INVOICE,CONTAINER,QTY/BOX,CBM/CTN,CTNS,CBM,STOCK#,",
                "2,P1,4,INV-A,CONT-1,12,0.5,2,1.0,S-77,", "3,P2,6,INV-B,CONT-2,,,,,,"}));
    ASSERT_EQ(done.result, ImportOutcome::Done);
    // Container lines carry 9 in S_SEQNO_CALL, where an ExcelIn line carries 0.
    EXPECT_EQ(lines(id, "S_SEQNO_CALL"), QVariantList({9, 9}));
    EXPECT_EQ(lines(id, "S_INVOICENO_CALL"), QVariantList({"INV-A", "INV-B"}));
    EXPECT_EQ(lines(id, "S_CONTAINERDESC"), QVariantList({"CONT-1", "CONT-2"}));
    EXPECT_EQ(lines(id, "S_STOCKNO"), QVariantList({"S-77", "STK-P2"}));   // blank: the item's stock number
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY_PER_BOX").toDouble(), 12);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_CBM_PER_CARTON").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_CARTONTOTAL").toDouble(), 0);   // blank cells keep the default
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.5);         // always the item's cost
    // The header collects the invoices of the rows, one to a line, in row order.
    EXPECT_EQ(header(id, "S_PURCHASE").toString(), "INV-A\r\nINV-B");
    // The existing remark is kept and the container of the last row is added after a space; CONT-1
    // does not appear.
    EXPECT_EQ(header(id, "S_REMARK").toString(), "Sea freight CONT-2");
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 10);
}

TEST_F(ImportTest, AConvertedCostOfZeroIsStoredAsOneCent)
{
    set([](ReceivingSettings &s) { s.showCurrency = true; });
    const QString id = note();
    // With S_LOCAL at 4 and S_FOREIGN at 1, a cost is divided by 4 to convert it.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 4, S_FOREIGN = 1 WHERE S_ID = ?", {id});
    ASSERT_EQ(ImportLines(*dm, id, ImportMember::ExcelIn, rowsOf({"1,P1,3,0.01,", "2,P2,2,10,"})).result,
              ImportOutcome::Done);
    // 0.01 / 4 = 0.0025 would round to 0.00, so the smallest cent is stored instead, and the total
    // follows from that: 3 x 0.01 = 0.03.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 0.01);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 0.03);
    // An ordinary conversion for comparison: 10 / 4 = 2.5, and 2 x 2.5 = 5.
    EXPECT_DOUBLE_EQ(line(id, 2, "S_LOCALCOST").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_LOCALCOSTTOTAL").toDouble(), 5);
    EXPECT_EQ(line(id, 2, "S_CURRENCY").toString(), "USD");
    // the supplier's comma file is never converted
    const QString file = env.path("x-SUP1.csv");
    // Rows of the comma file have no leading row number: item, quantity, cost. The third decimal
    // of the cost is rounded here, where ExcelIn refuses it.
    env.writeFile("x-SUP1.csv", "P3,2,3.456\r\n");
    ASSERT_EQ(ImportDetailsFile(*dm, id, file).result, ImportOutcome::Done);
    // The local cost stays null, not zero, although the note is still in USD.
    EXPECT_TRUE(line(id, 3, "S_LOCALCOST").isNull());
    EXPECT_DOUBLE_EQ(line(id, 3, "S_COST").toDouble(), 3.46);   // the row's cost, rounded
    EXPECT_FALSE(QFile::exists(file));                          // gone once imported
}

// The file may be deleted only after a finished import; since a stopped one writes no lines, the
// file is still the only copy of the data.
TEST_F(ImportTest, AFileThatStopsStaysForTheNextTry)
{
    const QString id = note();
    env.writeFile("y-SUP1.csv", "P1,1,2\r\nP2,x,2\r\n");
    const QString file = env.path("y-SUP1.csv");
    EXPECT_EQ(ImportDetailsFile(*dm, id, file).result, ImportOutcome::Stopped);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(lineCount(id), 0);
}

TEST_F(ImportTest, InputTaxFromTheSupplierOrTheItem)
{
    set([](ReceivingSettings &s) { s.setup.insert("SHOW_GST_ALL", "T"); });
    // The rate of 6 is found through the symbol SR, which the next statement puts on item P1 as
    // its input code.
    db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYMBOL, M_RATE, M_TAX_SYSTEM, M_TAX_TRANSACTION, M_ACTIVE)"
                    " VALUES ('T6', 'SR', 6, 1, 'I', 'T')");
    db::exec(app(), "UPDATE MAS_STOCK SET M_GST_CODE_INPUT = 'SR', M_GST_TYPE_INPUT = 'S' WHERE M_PLUCODE = 'P1'");
    const QString id = note();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_GST_NO = 'GST-SUP1' WHERE S_ID = ?", {id});
    ASSERT_EQ(ImportLines(*dm, id, ImportMember::ExcelIn, rowsOf({"1,P1,4,25,"})).result, ImportOutcome::Done);
    EXPECT_EQ(line(id, 1, "S_GST_CODE_I").toString(), "SR");
    // The taxable amount is 4 x 25 = 100, the tax at 6 percent is 6, and the cost including tax is
    // 106. The header's cost total takes the figure with tax.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_AMT_I").toDouble(), 100);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PCN_I").toDouble(), 6);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_I").toDouble(), 6);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_COST").toDouble(), 106);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 106);
    // an input code on the supplier wins, unless the member takes the item's
    db::exec(app(), "UPDATE MAS_SUPPLIER SET M_GST_CODE_INPUT = 'ZR' WHERE M_CODE = 'SUP1'");
    ASSERT_EQ(ImportLines(*dm, id, ImportMember::ExcelIn, rowsOf({"1,P1,1,10,"})).result, ImportOutcome::Done);
    EXPECT_EQ(line(id, 2, "S_GST_CODE_I").toString(), "ZR");
    // The ZR line bears no tax; this test sets up a rate for SR alone.
    EXPECT_DOUBLE_EQ(line(id, 2, "S_GST_TAX_I").toDouble(), 0);
    env.writeFile("z-SUP1.csv", "P1,1,10\r\n");
    // The supplier still has ZR at this point, yet the comma file's line must get SR, because this
    // member takes the item's code.
    ASSERT_EQ(ImportDetailsFile(*dm, id, env.path("z-SUP1.csv")).result, ImportOutcome::Done);
    EXPECT_EQ(line(id, 3, "S_GST_CODE_I").toString(), "SR");
}

// Each note departs from the plain one in a single field, so a refusal can be traced to that
// field. The same note is tried under different members because their rules differ.
TEST_F(ImportTest, EachMembersChecksInItsOrder)
{
    const QString id = note();
    const QString fromOrder = note();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000007' WHERE S_ID = ?", {fromOrder});
    const QString inTransit = note();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {inTransit});
    const QString posted = note();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {posted});
    const QString noSupplier = note();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = '' WHERE S_ID = ?", {noSupplier});
    // saved is what the save callback answers, passes the expected verdict, and text the last
    // message, left empty where the refusal is silent.
    struct Case {
        ImportMember member;
        QString id;
        bool saved;
        bool passes;
        QString text;
    };
    const QString supplierEmpty = "Supplier Code Empty !\r\nPlease key in the supplier code.";
    const QString onlyHold = "Edit Denied !\r\nOnly Hold document can edit.";
    // ExcelIn accepts a note made from an order and ContainerIn does not; both refuse one in
    // transit, which DetailsCurrTotal accepts. A posted note is refused silently by ExcelIn but
    // with a message by DetailsCurrTotal.
    const std::vector<Case> cases{
        {ImportMember::ExcelIn, id, true, true, ""},
        {ImportMember::ExcelIn, id, false, false, ""},
        {ImportMember::ExcelIn, inTransit, true, false, ""},
        {ImportMember::ExcelIn, posted, true, false, ""},
        {ImportMember::ExcelIn, fromOrder, true, true, ""},
        {ImportMember::ExcelIn, noSupplier, true, false, supplierEmpty},
        {ImportMember::ContainerIn, fromOrder, true, false, ""},
        {ImportMember::ContainerIn, inTransit, true, false, ""},
        {ImportMember::ContainerIn, id, true, true, ""},
        {ImportMember::DetailsCurrTotal, posted, true, false, onlyHold},
        {ImportMember::DetailsCurrTotal, inTransit, true, true, ""},
        {ImportMember::DetailsCurrTotal, noSupplier, true, false, supplierEmpty},
    };
    for (const Case &c : cases) {
        // Without clearing, a silent case would be compared with the message of the case before
        // it.
        env.dialogs().clear();
        EXPECT_EQ(ImportChecksPass(*dm, c.id, c.member, [&] { return c.saved; }), c.passes)
            << MemberOf(c.member).name.toStdString() << " " << c.id.toStdString();
        EXPECT_EQ(env.dialogs().last(), c.text) << MemberOf(c.member).name.toStdString();
    }
    set([](ReceivingSettings &s) { s.readOnly = true; });
    // This note passed ContainerIn in the table, so read-only is the sole reason for the refusal.
    // No save callback is supplied.
    EXPECT_FALSE(ImportChecksPass(*dm, id, ImportMember::ContainerIn, {}));
    EXPECT_EQ(env.dialogs().last(), "Access Denied -> Receiving Read-Only.");
}

namespace {
// Converts the file with LibreOffice into the format; the converted file's path.
QString convertWithLibreOffice(const QString &soffice, const QString &file, const QString &format,
                               const QString &folder)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A profile inside the given folder keeps this run apart from the LibreOffice settings and any
    // open instance of the user.
    p.start(soffice, {"-env:UserInstallation=file://" + folder + "/profile", "--headless", "--norestore",
                      "--infilter=CSV:44,34,76,1", "--convert-to", format, "--outdir", folder, file});
    // The result of the wait is not examined; a run that failed or timed out shows as a missing
    // file, which the callers check for.
    p.waitForFinished(240000);
    // The extension is the part of the format before the first colon, so "csv:Text - txt - csv
    // (StarCalc):..." gives csv, and book.csv converted to xlsx gives book.xlsx.
    return QDir(folder).filePath(QFileInfo(file).completeBaseName() + "." + format.section(':', 0, 0));
}
} // namespace

TEST_F(ImportTest, WorkbooksAndCommaFilesMadeByLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    // A missing LibreOffice fails the test instead of skipping it, so the gap cannot go unnoticed.
    if (soffice.isEmpty())
        FAIL() << "LibreOffice (soffice) missing: run scripts/deps";
    QTemporaryDir dir;
    // headings, a blank cost, a given cost, a date column and a hole in column A
    QFile csv(dir.filePath("book.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("SKU,QTY,COST,ARRIVAL\nP1,3,,15/12/2026\nP2,2,1.2345,16/12/2026\n,9,9,\nP3,1,,\n");
    csv.close();
    // a setup keeping four decimals of a cost: the cell's value, not the
    // two decimals a default column shows
    CosDecimals = 4;
    // CosDecimals is a global shared with the other tests. The destructor sets it back to 0 even
    // when an ASSERT leaves the function early.
    struct Restore { ~Restore() { CosDecimals = 0; } } restore;
    for (const QString format : {"xlsx", "xls"}) {
        SCOPED_TRACE(format.toStdString());
        const QString book = convertWithLibreOffice(soffice, csv.fileName(), format, dir.path());
        ASSERT_TRUE(QFile::exists(book));
        const QString id = note();
        ASSERT_EQ(ImportLines(*dm, id, ImportMember::ExcelIn, documents::ReadWorkbookRows(book)).result,
                  ImportOutcome::Done);
        // The row with the empty SKU ends the reading, so P3 after it is not imported although its
        // own cells are good.
        EXPECT_EQ(lines(id, "S_PLUCODE"), QVariantList({"P1", "P2"}));   // the hole ends the rows
        EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(line(id, 2, "S_COST").toDouble(), 1.2345);
        EXPECT_DOUBLE_EQ(line(id, 2, "S_QTY").toDouble(), 2);
    }
    // the supplier's comma file saved by LibreOffice from a workbook
    const QString exported = dir.filePath("out");
    QDir().mkpath(exported);
    QFile details(QDir(exported).filePath("EXP-SUP1.csv"));
    ASSERT_TRUE(details.open(QIODevice::WriteOnly));
    details.write("P1,3,1.999\nP2,2,4\n");
    details.close();
    const QString detailsBook = convertWithLibreOffice(soffice, details.fileName(), "xlsx", dir.path());
    // The source has the same name as the file the next conversion writes. Removing it first makes
    // the existence check below prove that LibreOffice really produced the file.
    QFile::remove(details.fileName());
    // The base name EXP-SUP1 survives both conversions, so the file still ends in the supplier's
    // code.
    const QString file = convertWithLibreOffice(soffice, detailsBook, "csv:Text - txt - csv (StarCalc):44,34,76,1",
                                                exported);
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    const QString id = note();
    ASSERT_EQ(ImportDetailsFile(*dm, id, file).result, ImportOutcome::Done);
    EXPECT_EQ(lines(id, "S_PLUCODE"), QVariantList({"P1", "P2"}));
    // 1.999 must come out as 2 although CosDecimals is still 4 here, so that setting does not
    // widen the rounding of the comma file's cost.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2);   // the row's cost, rounded
    EXPECT_FALSE(QFile::exists(file));
}
