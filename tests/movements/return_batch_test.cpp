// The batch return: the check phase's row errors and grouping, the returns
// raised and posted through the return's data module and the posting
// engine, a stop on a quantity that is no number, and the dialog over
// workbooks made by LibreOffice and over the CSV they came from.
#include "MovementFixture.h"

#include "movements/BatchReturn.h"
#include "movements/ReturnPosting.h"
#include "movements/dlg_BatchReturn.h"
#include "platform/db/TextWidth.h"
#include "platform/files/XlsxWriter.h"
#include "platform/ini/IniFile.h"
#include "tests/support/RunProbe.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QTimer>

using namespace movements;

namespace {

// P1 and P2 start with 100 each in both stores, so a test reads a movement as the distance from
// 100. SUP1 has a tax number and SUP2 an empty one, a difference the header texts and the tax test
// depend on.
class ReturnBatchTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        GENERAL_ROUNDING_CALCULATION = true;
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = QtyRoundDigits = -2;
        STOCK_POST = "Y";
        ReturnHooksOf()->returnSettings = ReturnSettings();
        addStore("S02");
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO, M_CURRENCY) VALUES ('SUP1', 'One', 'G-1', '')");
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO) VALUES ('SUP2', 'Two', '')");
        setBalance("P1", 100);
        setBalance("P2", 100);
        setBalance("P1", 100, "S02");
        setBalance("P2", 100, "S02");
    }
    void TearDown() override
    {
        // These are globals that outlive the test object; left as they are, they would change the
        // rounding and stock posting of tests that run later in the same process.
        GENERAL_ROUNDING_CALCULATION = false;
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = QtyRoundDigits = 0;
        STOCK_POST.clear();
        MovementTest::TearDown();
    }
    static std::vector<QStringList> sheet(const std::vector<QStringList> &data)
    {
        // The heading row takes row number 1, so the first data row is reported as "Row #2".
        // Columns count from 1 in messages, which makes Item 5 and Cost 7. Data rows may be
        // shorter than the heading; several tests stop after Qty.
        std::vector<QStringList> rows{{"Store", "Supplier", "Remark", "Memo", "Item", "Qty", "Cost", "Invoice"}};
        rows.insert(rows.end(), data.begin(), data.end());
        return rows;
    }
    BatchSettings settings(const QString &stockPost = "Y") const
    {
        BatchSettings s;
        s.useStoreAverage = false;
        s.posting.stockPost = stockPost;
        return s;
    }
    // Runs both phases as the dialog does; the log lines without times.
    BatchOutcome run(TdmMovement &dm, const std::vector<QStringList> &rows, const BatchSettings &s,
                     QStringList *log = nullptr)
    {
        // A failed check is a non-fatal failure here, and the run still goes on with the lines
        // that passed. A quantity that is no number gets through this phase; it is RunBatchReturn
        // that stops on it.
        const BatchCheck check = CheckBatchRows(sys(), app(), rows);
        EXPECT_FALSE(check.failed()) << check.errorLines.join("\n").toStdString();
        return RunBatchReturn(dm, check.lines, s, [&](const QString &text) {
            if (log)
                *log << text;
        });
    }
    std::vector<db::Row> returns()
    {
        // The order is by remark and then store, not by creation, so tests that index the result
        // give their documents remarks sorting in the order they expect. Column 0 is the document
        // id, 5 (S_CUSTOMER) holds the invoice text and 6 the status, where the tests meet P for
        // posted, H for held and L for locked.
        return db::rows(stk(), "SELECT S_ID, S_STORE_FROM, S_SUPPLIER, S_REMARK, S_MEMO, S_CUSTOMER, S_STATUS, S_QTY,"
                               " S_GST_NO FROM STK_MLEDGER WHERE S_DOCUMENT = 'E' ORDER BY S_REMARK, S_STORE_FROM");
    }
    double balance(const QString &plucode, const QString &store)
    {
        return db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                          {store, plucode + "-1"})
            .toDouble();
    }
};

} // namespace

TEST_F(ReturnBatchTest, TheCheckPhaseListsEveryRowsErrorsInOrder)
{
    addItem("P3", "NM", 1);
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'F' WHERE M_PLUCODE = 'P3'");
    // The row numbers count the heading, so the seven data rows are rows 2 to 8. The empty store
    // in row 7 ends the reading: neither it nor the faulty row 8 appears among the errors.
    const BatchCheck check = CheckBatchRows(sys(), app(), sheet({
        {"S01", "SUP1", "", "", "P1", "1"},   // valid
        {"S09", "", "", "", "", ""},          // everything missing
        {"S01", "SUP1", "", "", "P9", "2"},   // unknown item
        {"S01", "SUP1", "", "", "P3", "2"},   // inactive, nothing else
        {"S09", "SUP1", "", "", "P3", "2"},   // inactive is not said beside another error
        {"", "SUP1", "", "", "P1", "1"},      // the data end here
        {"S09", "", "", "", "", ""},
    }));
    EXPECT_EQ(check.errorLines,
              QStringList({"Row #3              [Invalid Store Code - S09] [Supplier Code is Empty] [SKU Code is Empty] "
                           "[Qty is Empty] [SKU Code not found - ] ",
                           "Row #4              [SKU Code not found - P9] ",
                           "Row #5              [SKU Code not active - P3] ",
                           "Row #6              [Invalid Store Code - S09] "}));
    EXPECT_TRUE(check.failed());
    // A failed check still returns the lines that were valid, so callers have to look at failed()
    // before they post any. Columns 7 and 8, which the row lacks, come out of text() as empty
    // fields.
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_EQ(check.lines[0].text(), "1|S01|SUP1|||P1|1||");
}

TEST_F(ReturnBatchTest, ItemsResolveByExtraBarcodeThenAluThenBarcodeThenCode)
{
    addItem("A1", "NM", 1);
    addItem("A2", "NM", 1);
    addItem("A3", "NM", 1);
    addItem("A4", "NM", 1);
    // "X" is A1's extra barcode, A2's ALU and A3's barcode; "Y" is A2's ALU and A3's code
    db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('A1-1', 'X')");
    db::exec(app(), "UPDATE MAS_STOCK SET M_ALU = 'X' WHERE M_PLUCODE = 'A2'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = 'X' WHERE M_PLUCODE = 'A3'");
    // At lookup time X is A1's extra barcode and A3's barcode, and Z is A2's ALU and A4's barcode.
    // X giving A1 and Z giving A2 therefore show the extra barcode and the ALU each winning over a
    // plain barcode.
    db::exec(app(), "UPDATE MAS_STOCK SET M_ALU = 'Z' WHERE M_PLUCODE = 'A2'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_BARCODE = 'Z' WHERE M_PLUCODE = 'A4'");
    // an extra barcode of an item that is gone resolves nothing
    db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('GONE-1', 'G')");
    // An empty item stands for a code that resolves to nothing. A4 is found by its item code while
    // a4 is not, so the match is case-sensitive; G belongs to an extra barcode whose link id
    // GONE-1 has no item.
    const struct {
        QString code, item;
    } cases[] = {{"X", "A1"}, {"Z", "A2"}, {"A4", "A4"}, {"a4", ""}, {"G", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const BatchCheck check = CheckBatchRows(sys(), app(), sheet({{"S01", "SUP1", "", "", c.code, "1"}}));
        if (c.item.isEmpty()) {
            EXPECT_EQ(check.errorLines.size(), 1);
        } else {
            ASSERT_EQ(check.lines.size(), 1u);
            EXPECT_EQ(check.lines[0].plucode, c.item);
        }
    }
}

TEST_F(ReturnBatchTest, ConsecutiveRunsOfOneStoreAndSupplierPairMakeOneDocument)
{
    // S1 with 2X and S12 with X both join to S12X. Grouping that compared the joined text would
    // put the last two rows into one document; store and supplier have to be compared separately.
    addStore("S1");
    addStore("S12");
    const BatchCheck check = CheckBatchRows(sys(), app(), sheet({
        {"S01", "SUP1", "", "", "P1", "1"},
        {"S01", " SUP1 ", "", "", "P2", "1"},   // trimmed: the same pair
        {"S02", "SUP1", "", "", "P1", "1"},
        {"S01", "SUP1", "", "", "P1", "1"},      // A again after B: a third document
        {"S1", "2X", "", "", "P1", "1"},
        {"S12", "X", "", "", "P1", "1"},         // the same joined text, another pair
    }));
    ASSERT_FALSE(check.failed());
    std::vector<bool> starts;
    // newDocument marks the first line of each run. The comparison is with the row just before, so
    // the fourth row starts a document although its pair appeared earlier: A, A, B, A gives true,
    // false, true, true.
    for (const BatchLine &l : check.lines)
        starts.push_back(l.newDocument);
    EXPECT_EQ(starts, std::vector<bool>({true, false, true, true, true, true}));
}

TEST_F(ReturnBatchTest, EachGroupIsRaisedOnItsStoreAndPostedWithItsFirstRowsTexts)
{
    auto dm = module("E");
    QStringList log;
    // The four rows form three groups: S01/SUP1 with two rows, S02/SUP2, then S01/SUP1 again.
    // Remark, memo and invoice come from a group's first row, but each row keeps its own item,
    // quantity and cost, hence 2 + 3 = 5 in the first document.
    const BatchOutcome outcome = run(*dm,
                                     sheet({
                                         {"S01", "SUP1", "rem A", "memo A", "P1", "2", "", "INV-A"},
                                         {"S01", "SUP1", "ignored", "ignored", "P2", "3", "1.5", "ignored"},
                                         {"S02", "SUP2", "rem B", "memo B", "P1", "4", "", "INV-B"},
                                         {"S01", "SUP1", "rem C", "", "P2", "1", "", ""},
                                     }),
                                     settings(), &log);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.documents, 3);
    EXPECT_EQ(outcome.posted, 3);
    const std::vector<db::Row> docs = returns();
    ASSERT_EQ(docs.size(), 3u);
    // store A, B, A: three documents, each with its group's first row
    const QStringList expected[] = {{"S01", "SUP1", "rem A", "memo A", "INV-A", "P", "5", "G-1"},
                                    {"S02", "SUP2", "rem B", "memo B", "INV-B", "P", "4", ""},
                                    {"S01", "SUP1", "rem C", "", "", "P", "1", "G-1"}};
    for (size_t i = 0; i < docs.size(); ++i) {
        QStringList got;
        for (int c = 1; c < 9; ++c)
            got << docs[i].at(c).toString().trimmed();
        EXPECT_EQ(got, expected[i]);
    }
    EXPECT_DOUBLE_EQ(balance("P1", "S01"), 98);
    // P2 in S01 loses 3 in the first document and 1 in the third: 100 - 3 - 1 = 96. P2 in S02
    // appears in no row and stays at 100.
    EXPECT_DOUBLE_EQ(balance("P2", "S01"), 96);
    EXPECT_DOUBLE_EQ(balance("P1", "S02"), 96);
    EXPECT_DOUBLE_EQ(balance("P2", "S02"), 100);
    // the second row's typed cost, the first's the item's cost
    const std::vector<db::Row> lines =
        db::rows(stk(), "SELECT S_SEQNO, S_COST, S_COSTTOTAL, S_STATUS, S_SUPPLIER FROM STK_SLEDGER WHERE S_ID = ?"
                        " ORDER BY S_SEQNO",
                 {docs[0].at(0)});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].at(1).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(lines[1].at(1).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(lines[1].at(2).toDouble(), 4.5);
    EXPECT_EQ(lines[1].at(3).toString(), "P");
    EXPECT_EQ(lines[1].at(4).toString().trimmed(), "SUP1");
    EXPECT_EQ(log.filter(BatchPostedMark).size(), 3);
    EXPECT_EQ(log.first(), "    1|S01|SUP1|rem A|memo A|P1|2||INV-A");
    // Entries 0 and 1 are the two lines of the first group, so its mark is entry 2. The position
    // shows that a group is posted before the next group's first line is logged.
    EXPECT_EQ(log.at(2), "   " + BatchPostedMark) << "the mark follows the group's lines";
}

TEST_F(ReturnBatchTest, TheCostRulesInTheirOrder)
{
    // Neither update names a store, so rows of both stores change. P1 gets a last purchase cost of
    // 0, which the rule treats as none, and P2 gets 7.77, so the two items take different paths
    // once lastPurchaseCost is on.
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_AVGCOST = 3.25, S_LPCOST = 0 WHERE S_PLULINKID = 'P1-1'");
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_AVGCOST = 3.25, S_LPCOST = 7.77 WHERE S_PLULINKID = 'P2-1'");
    const auto costsOf = [&](BatchSettings s) {
        auto dm = module("E");
        // The lines of the previous call are removed, or the unfiltered SELECT below would return
        // six or nine costs instead of three.
        db::exec(stk(), "DELETE FROM STK_SLEDGER");
        run(*dm, sheet({{"S01", "SUP1", "", "", "P1", "1", ""},
                        {"S01", "SUP1", "", "", "P2", "1", "9.12"},
                        {"S01", "SUP1", "", "", "P2", "1", ""}}),
            s);
        std::vector<double> costs;
        for (const db::Row &r : db::rows(stk(), "SELECT S_COST FROM STK_SLEDGER ORDER BY S_SEQNO"))
            costs.push_back(r.at(0).toDouble());
        return costs;
    };
    BatchSettings s = settings();
    EXPECT_EQ(costsOf(s), std::vector<double>({2.5, 9.12, 4.0})) << "the item's cost; column 7 as written";
    s.useStoreAverage = true;
    EXPECT_EQ(costsOf(s), std::vector<double>({3.25, 9.12, 3.25})) << "the store's average";
    // useStoreAverage stays on, so P1 falls back to the average 3.25. P2 takes 7.77 even on the
    // row where 9.12 was typed, although a typed cost beats both the item's cost and the store's
    // average in the runs before.
    s.lastPurchaseCost = true;
    EXPECT_EQ(costsOf(s), std::vector<double>({3.25, 7.77, 7.77})) << "a last purchase cost wins over column 7";
}

TEST_F(ReturnBatchTest, TaxOnlyWithTheSettingAndATaxNumberAndAnInactiveSymbolGivesNone)
{
    db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                    " M_ACTIVE) VALUES ('T1', '1', 'SR', 'I', 'S', 6, 'T')");
    db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                    " M_ACTIVE) VALUES ('T2', '1', 'OLD', 'I', 'S', 10, 'F')");
    // P1 points to an active symbol at 6 percent and P2 to an inactive one at 10. With a cost of
    // 10, P2 would carry a tax of 1 if M_ACTIVE were ignored.
    db::exec(app(), "UPDATE MAS_STOCK SET M_GST_CODE_INPUT = 'SR', M_GST_TYPE_INPUT = 'S' WHERE M_PLUCODE = 'P1'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_GST_CODE_INPUT = 'OLD' WHERE M_PLUCODE = 'P2'");
    BatchSettings s = settings("N");   // lock only: the lines stay as written
    s.showGstAll = true;
    auto dm = module("E");
    run(*dm, sheet({{"S01", "SUP1", "", "", "P1", "4", "10"},
                    {"S01", "SUP1", "", "", "P2", "1", "10"},
                    {"S02", "SUP2", "", "", "P1", "1", "10"}}),   // no tax number
        s);
    const std::vector<db::Row> lines = db::rows(
        stk(), "SELECT S_GST_CODE_I, S_GST_PCN_I, S_GST_TAX_I, S_GST_COST, S_COSTTOTAL FROM STK_SLEDGER ORDER BY S_ID, S_SEQNO");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at(0).toString().trimmed(), "SR");
    // Four at 10 are 40, and 6 percent of that is 2.4; S_GST_COST holds the total with tax, 42.4.
    EXPECT_DOUBLE_EQ(lines[0].at(2).toDouble(), 2.4);
    EXPECT_DOUBLE_EQ(lines[0].at(3).toDouble(), 42.4);
    EXPECT_DOUBLE_EQ(lines[1].at(2).toDouble(), 0.0) << "an inactive symbol: no tax";
    EXPECT_DOUBLE_EQ(lines[1].at(3).toDouble(), lines[1].at(4).toDouble());
    // This is P1 again, whose symbol is active; the tax is 0 because SUP2 has no tax number.
    EXPECT_DOUBLE_EQ(lines[2].at(2).toDouble(), 0.0);
    const std::vector<db::Row> docs = returns();
    EXPECT_EQ(docs[0].at(6).toString(), "L") << "a locked document counts as posted";
}

TEST_F(ReturnBatchTest, ARefusedPostingStaysOnHoldAndTheRunGoesOn)
{
    // Taking M_DEFAULT from S02 makes the engine refuse to post there. That document comes first,
    // so the posted S01 return shows that a refusal does not end the run, unlike a bad quantity.
    db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'F' WHERE M_CODE = 'S02'");
    auto dm = module("E");
    QStringList log;
    const BatchOutcome outcome = run(*dm,
                                     sheet({{"S02", "SUP1", "a", "", "P1", "1"}, {"S01", "SUP1", "b", "", "P1", "1"}}),
                                     settings(), &log);
    EXPECT_EQ(outcome.posted, 1);
    EXPECT_EQ(log.filter(QRegularExpression("POST")),
              QStringList({"   " + BatchPostingFailMark, "   " + BatchPostedMark}));
    EXPECT_EQ(returns()[0].at(6).toString(), "H");
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "the batch shows no box";
}

TEST_F(ReturnBatchTest, AQuantityThatIsNoNumberStopsWithTheEarlierDocumentsPosted)
{
    auto dm = module("E");
    // The stop falls in the middle of the S02 document. Row 2 is already posted, row 3 is already
    // stored as a line, row 4 stops, and rows 5 and 6 are not reached, so a held document with one
    // line remains.
    const BatchOutcome outcome = run(*dm,
                                     sheet({{"S01", "SUP1", "a", "", "P1", "1"},
                                            {"S02", "SUP1", "b", "", "P1", "2"},
                                            {"S02", "SUP1", "", "", "P2", "two"},
                                            {"S02", "SUP1", "", "", "P2", "3"},
                                            {"S01", "SUP2", "", "", "P2", "3"}}),
                                     settings());
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.error.contains("Row #4")) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains("'two'"));
    const std::vector<db::Row> docs = returns();
    ASSERT_EQ(docs.size(), 2u) << "the document after the stop is never raised";
    EXPECT_EQ(docs[0].at(6).toString(), "P");
    EXPECT_EQ(docs[1].at(6).toString(), "H");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {docs[1].at(0)}).toInt(), 1)
        << "the lines before the row are kept, the row is not";
    EXPECT_DOUBLE_EQ(balance("P1", "S02"), 100) << "the held document moved nothing";
}

TEST_F(ReturnBatchTest, AStopOnADocumentsFirstRowLeavesNoEmptyReturnBehind)
{
    auto dm = module("E");
    QStringList log;
    // Row 3 both opens a new pair and has a bad quantity. The quantity has to be read before the
    // document is created, otherwise an empty S02 return would be left on hold.
    const BatchOutcome outcome = run(*dm,
                                     sheet({{"S01", "SUP1", "a", "", "P1", "1"},
                                            {"S02", "SUP1", "b", "", "P1", "x"},
                                            {"S02", "SUP1", "", "", "P2", "3"}}),
                                     settings(), &log);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.error.contains("Row #3")) << outcome.error.toStdString();
    const std::vector<db::Row> docs = returns();
    ASSERT_EQ(docs.size(), 1u) << "no return is raised for the row that stopped the run";
    EXPECT_EQ(docs[0].at(6).toString(), "P") << "the return before the stop is posted";
    EXPECT_EQ(outcome.documents, 1);
    EXPECT_TRUE(log.contains("    1|S02|SUP1|b||P1|x||")) << log.join("\n").toStdString();
}

TEST_F(ReturnBatchTest, TheActiveSheetOfAWorkbookIsRead)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("two.xlsx");
    {
        files::XlsxWriter w(book);
        w.addSheet("Notes");
        // Had this first sheet been read, S09 in its second row would be reported as an invalid
        // store, so a wrong choice of sheet cannot pass unnoticed.
        w.writeText(0, 0, "not the data");
        w.writeText(1, 0, "S09");
        w.addSheet("Returns");
        const QStringList heads{"Store", "Supplier", "Remark", "Memo", "Item", "Qty"};
        for (int c = 0; c < heads.size(); ++c)
            w.writeText(0, c, heads[c]);
        const QStringList data{"S01", "SUP1", "", "", "P1", "2"};
        for (int c = 0; c < data.size(); ++c)
            w.writeText(1, c, data[c]);
        w.activateSheet();
        w.close();
    }
    const BatchCheck check = CheckBatchRows(sys(), app(), ReadBatchSheet(book));
    EXPECT_FALSE(check.failed()) << check.errorLines.join("\n").toStdString();
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_EQ(check.lines[0].text(), "1|S01|SUP1|||P1|2||");
}

TEST_F(ReturnBatchTest, BadFilesThroughTheUploadButtonAreToldAndWriteNothing)
{
    QTemporaryDir dir;
    // The file is closed when f goes out of scope, so the bytes are written out by the time the
    // returned path is used.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    const QString far = dir.filePath("far.xlsx");
    {
        files::XlsxWriter w(far);
        w.writeText(0, 0, "Store");
        // XlsxWriter counts from 0, so this is row 1,048,576 and column 16,384, the last cell an
        // Excel sheet can have. Together with A1 it spans more than 17 billion cells, far too many
        // for a reader to fill in, so the extent has to be refused first.
        w.writeNumber(1048575, 16383, 1);
        w.close();
    }
    const QByteArray heads = "Store,Supplier,Remark,Memo,Item,Qty,Cost,Invoice\n";
    const QByteArray longText(10000, 'L');
    const int supplierWidth = db::textWidth(app(), "MAS_SUPPLIER", "M_CODE");
    const int remarkWidth = db::textWidth(stk(), "STK_MLEDGER", "S_REMARK");
    struct Case {
        const char *what;
        QString path;
        QString told;   // in a message or in the log
    };
    const std::vector<Case> cases = {
        {"far-away cell", far, "reaches row 1,048,576 and column 16,384"},
        {"text named .xlsx", write("text.xlsx", "just text"), "is not an Excel workbook"},
        {"long supplier", write("supplier.csv", heads + "S01,SUP1,,,P1,1\nS01," + longText + ",,,P1,1\n"),
         QString("[Row 3, column 2: text longer than %1 characters] ").arg(supplierWidth)},
        {"long item code", write("item.csv", heads + "S01,SUP1,,,P1,1\nS01,SUP1,,," + longText + ",1\n"),
         "[Row 3, column 5: text longer than "},
        {"long remark", write("remark.csv", heads + "S01,SUP1," + longText + ",,P1,1\n"),
         QString("[Row 2, column 3: text longer than %1 characters] ").arg(remarkWidth)},
    };
    auto dm = module("E");
    TdlgBatchReturn dialog(*dm, {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        env.dialogs().clear();
        dialog.edtFileName->setText(c.path);
        // clicked from the event loop, as a user clicks
        QTimer::singleShot(0, dialog.cxBtnUpload, &QPushButton::click);
        QCoreApplication::processEvents();
        // Some refusals come as a message box and others as log lines; the two are joined so that
        // one table can cover both.
        const QString shown = env.dialogs().texts().join("\n") + "\n" + dialog.logLines().join("\n");
        EXPECT_TRUE(shown.contains(c.told)) << shown.left(400).toStdString();
        EXPECT_FALSE(env.dialogs().texts().contains(BatchCompletedText));
        EXPECT_TRUE(returns().empty());
        EXPECT_TRUE(dialog.cxBtnUpload->isEnabled());
    }
}

TEST_F(ReturnBatchTest, TheDialogReadsTheCsvAndItsLibreOfficeWorkbooksAlike)
{
    const QString csvText = "Store,Supplier,Remark,Memo,Item,Qty,Cost,Invoice\n"
                            "S01,SUP1,first,m1,P1,2,,INV-1\n"
                            "S01,SUP1,,,P2,1,1.25,\n"
                            "S02,SUP2,second,,P1,3,,INV-2\n";
    QTemporaryDir dir;
    const QString csv = dir.filePath("batch.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csvText.toUtf8());
    }
    const std::vector<BatchLine> fromCsv = CheckBatchRows(sys(), app(), ReadBatchSheet(csv)).lines;
    ASSERT_EQ(fromCsv.size(), 3u);
    const QString soffice = QStandardPaths::findExecutable("soffice");
    // A missing converter fails the test instead of skipping it, so the workbook formats cannot go
    // untested without notice.
    if (soffice.isEmpty())
        FAIL() << "LibreOffice (soffice) missing: run scripts/deps";
    for (const QString format : {"xlsx", "xls"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // A profile inside the temporary directory keeps this run apart from the user's own
        // LibreOffice, whose running instance could otherwise take over the call and disturb the
        // conversion.
        p.start(soffice, {"-env:UserInstallation=file://" + dir.path() + "/profile", "--headless", "--norestore",
                          "--infilter=CSV:44,34,76,1", "--convert-to", format, "--outdir", dir.path(), csv});
        ASSERT_TRUE(p.waitForFinished(240000));
        ASSERT_TRUE(QFile::exists(dir.filePath("batch." + format))) << p.readAll().toStdString();
        const std::vector<BatchLine> lines =
            CheckBatchRows(sys(), app(), ReadBatchSheet(dir.filePath("batch." + format))).lines;
        ASSERT_EQ(lines.size(), fromCsv.size()) << format.toStdString();
        // LibreOffice stores quantities and costs such as 2 and 1.25 as numeric cells. The readers
        // must turn them back into the text of the CSV, without a form like 2.0, for text() to
        // match.
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].text(), fromCsv[i].text()) << format.toStdString();
    }

    // the whole import through the dialog on the .xls
    auto dm = module("E");
    bool inBox = false;
    // The callback refers to inBox, which is declared first and so outlives the dialog. It turns
    // true just when the dialog calls the function it was given.
    TdlgBatchReturn dialog(*dm, [&] { inBox = true; });
    EXPECT_EQ(dialog.windowTitle(), "Batch Excel Import & Update");
    EXPECT_TRUE(dialog.cbWriteLog->isChecked());
    EXPECT_FALSE(dialog.cbDeleteFile->isChecked());
    dialog.edtFileName->setText(dir.filePath("batch.xls"));
    dialog.cxBtnUploadClick();
    EXPECT_EQ(env.dialogs().last(), BatchCompletedText);
    EXPECT_TRUE(inBox);
    EXPECT_EQ(returns().size(), 2u);
    const QStringList logLines = dialog.logLines();
    EXPECT_TRUE(logLines.first().endsWith(" >> Checking Error ...."));
    EXPECT_TRUE(logLines.last().endsWith(" =========== COMPLETED ==========="));
    EXPECT_TRUE(dialog.edtFileName->text().isEmpty());
    EXPECT_TRUE(dialog.cxBtnUpload->isEnabled());
    const QString logFile = dialog.lastLogFile();
    EXPECT_TRUE(QFileInfo(logFile).fileName().contains(QRegularExpression("^MassReturn_\\d{12}\\.txt$")));
    EXPECT_EQ(QFileInfo(logFile).absolutePath(), QDir(env.path("Log/MassReturn_Log")).absolutePath());
    EXPECT_TRUE(QFile::exists(dir.filePath("batch.xls")));
}

TEST_F(ReturnBatchTest, AnInvalidRowOrAnUnreadableWorkbookWritesNothing)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("bad.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Store,Supplier,Remark,Memo,Item,Qty\nS01,SUP1,,,P1,1\nS01,SUP1,,,NOPE,1\n");
    }
    auto dm = module("E");
    TdlgBatchReturn dialog(*dm, {});
    dialog.edtFileName->setText(csv);
    dialog.cxBtnUploadClick();
    // Row 2 is valid by itself, yet nothing is raised for it: the dialog posts only when the whole
    // sheet has passed the check.
    EXPECT_TRUE(returns().empty()) << "one invalid row: no document at all";
    EXPECT_TRUE(dialog.logLines().contains("Row #3              [SKU Code not found - NOPE] "));
    EXPECT_FALSE(env.dialogs().texts().contains(BatchCompletedText));

    // a file that is no workbook is said so, naming it
    const QString junk = dir.filePath("junk.xlsx");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    env.dialogs().clear();
    dialog.edtFileName->setText(junk);
    dialog.cxBtnUploadClick();
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("junk.xlsx")) << env.dialogs().last().toStdString();
    EXPECT_TRUE(returns().empty());
}

// Esc, the close and a second click of Upload and every other command fired
// while the sheet is checked and posted are refused: each return is raised
// and posted once, and the dialog works on afterwards.
TEST_F(ReturnBatchTest, UploadRefusesEscCloseAndASecondClick)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("batch.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Store,Supplier,Remark,Memo,Item,Qty,Cost,Invoice\n"
                "S01,SUP1,first,m1,P1,2,,INV-1\n"
                "S02,SUP2,second,,P1,3,,INV-2\n");
    }
    auto dm = module("E");
    TdlgBatchReturn dialog(*dm, {});
    dialog.show();
    dialog.edtFileName->setText(csv);
    {
        // The probe lives just in this block, around the click, so it is gone before the counts,
        // balances and enabled states are read.
        testsupport::RunProbe probe;
        QTest::mouseClick(dialog.cxBtnUpload, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().texts().filter(BatchCompletedText).size(), 1);
    EXPECT_EQ(returns().size(), 2u);
    // A sheet posted twice would leave 96 and 94, so the balances show a second run even where the
    // message count would not.
    EXPECT_DOUBLE_EQ(balance("P1", "S01"), 98);
    EXPECT_DOUBLE_EQ(balance("P1", "S02"), 97);
    EXPECT_TRUE(dialog.isVisible());
    for (QWidget *w : std::initializer_list<QWidget *>{dialog.cxBtnUpload, dialog.cxBtnClear, dialog.cxBtnCancel,
                                                       dialog.edtFileName, dialog.cxBtnXls})
        EXPECT_TRUE(w->isEnabled());
}

// Figures beyond a line's bounds stop the run at their row, quoting a short
// part of the text, and nothing is posted: a quantity of fourteen digits
// once posted a balance of -99,999,999,999,899.
TEST_F(ReturnBatchTest, FiguresBeyondALinesBoundsStopAtTheirRowAndPostNothing)
{
    struct Case { QString qty, cost; };
    // Each case spoils one of the two figures: too large, too close to zero, negative, or with
    // more decimals than a line takes. The figure beside it is valid or left empty, so the stop
    // can be traced to a single cause.
    const Case cases[] = {{"99999999999999", ""}, {"10000000", ""}, {"1e-300", ""}, {"1.23456", ""},
                          {"1", "-5"},            {"1", "1e300"},   {QString(1035, '9'), ""},
                          {"1", "1e-300"},        {"1", "1.23456"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qty.left(20).toStdString() + " / " + c.cost.toStdString());
        // No clean-up is needed between cases: a stopped run leaves no line and a balance of 100,
        // and the checks below fail if one did not.
        auto dm = module("E");
        const BatchOutcome outcome = run(*dm, sheet({{"S01", "SUP1", "a", "", "P1", c.qty, c.cost}}), settings());
        EXPECT_TRUE(outcome.stopped);
        EXPECT_TRUE(outcome.error.startsWith("Row #2: '")) << outcome.error.toStdString();
        EXPECT_LT(outcome.error.size(), 120) << "a short part of the text is quoted";
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_DOCUMENT = 'E'").toInt(), 0);
        EXPECT_DOUBLE_EQ(balance("P1", "S01"), 100);
    }
}
