// The stock adjustment's posting on real balances (by quantity, by average
// cost, packages, non-inventory items, serials), its refusals, the roll-back
// of everything it wrote, the reason list, one reason for all lines, the
// item values of a new line and the workbook import.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "movements/Adjustment.h"
#include "shell/StoreLock.h"
#include "platform/db/TextWidth.h"

#include <cmath>
#include <map>

using namespace documents;
using namespace movements;

namespace {

// Fixture for postings in store S01. The helpers write balances, packages and price rows straight
// into the tables and read the results back the same way, so the expected figures do not lean on
// the code under test. The rounding settings are globals and are set again before each test.
class AdjustmentTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        QtyRoundDigits = -3;
        CosRoundDigits = -2;
        RatRoundDigits = -2;
        GENERAL_ROUNDING_METHOD = 0;
        GENERAL_ROUNDING_CALCULATION = true;
        SERIAL_NUMBER = "F";
        dm = module("A");
        dm->Store = "S01";
    }
    void TearDown() override
    {
        // The module goes before the base class tears its environment down. SERIAL_NUMBER is a
        // global that one test turns on, so it is put back here for whichever test runs next.
        dm.reset();
        SERIAL_NUMBER = "F";
        MovementTest::TearDown();
    }
    // With confirm off a posting asks no question, so tests need to queue no answer. "Y" posts the
    // stock; "N" only locks the document.
    static PostingSettings posting(const QString &stockPost = "Y")
    {
        PostingSettings s;
        s.stockPost = stockPost;
        s.confirm = false;
        return s;
    }
    // Builds a document of the given sub-document type. The type is written before the lines are
    // added, so AddLine already meets an "AQ" or "AC" document. A failed line is reported with
    // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    QString document(const QString &subDocument, const std::vector<LineInput> &lines)
    {
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = ? WHERE S_ID = ?", {subDocument, id});
        for (const LineInput &l : lines)
            EXPECT_GT(dm->AddLine(id, "H", l), 0) << l.plucode.toStdString();
        return id;
    }
    // Inserts the row or, when the store already has one for the item, updates it. An update
    // touches only the listed columns, so adjustment counters from an earlier posting would stay.
    void setRow(const QString &plucode, double balance, double avg, const QString &store = "S01")
    {
        db::exec(stk(), "UPDATE OR INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                        " S_AVGCOST) VALUES (?, ?, '1', ?, ?, ?) MATCHING (S_STORE, S_PLULINKID)",
                 {store, plucode, plucode + "-1", balance, avg});
    }
    // balance, average, then the four adjustment counters
    std::vector<double> row(const QString &plucode, const QString &store = "S01")
    {
        const auto rows = db::rows(stk(), "SELECT S_BALANCE, S_AVGCOST, S_ADJUST, S_YADJUST, S_ADJUST_COST,"
                                          " S_YADJUST_COST FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                                   {store, plucode + "-1"});
        // An empty result means the store has no row for the item, which tests must tell apart
        // from a row of zeros. Within a row, a null column reads as 0.
        if (rows.empty())
            return {};
        std::vector<double> values;
        for (const QVariant &v : rows.front())
            values.push_back(v.toDouble());
        return values;
    }
    // The column name is joined into the statement because a parameter can only stand for a value.
    // Callers pass fixed names.
    double item(const QString &column, const QString &plucode)
    {
        return db::scalar(app(), "SELECT " + column + " FROM MAS_STOCK WHERE M_PLULINKID = ?", {plucode + "-1"})
            .toDouble();
    }
    // The quantity is per package: with X at 2, a line of five packages moves ten X.
    void addParts(const QString &package, const std::vector<std::pair<QString, double>> &parts)
    {
        for (const auto &[part, qty] : parts)
            db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                            " M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, ?)",
                     {package, package + "-1", part, part + "-1", qty});
    }
    // The margin columns are left out, so a margin that still reads 0 later shows that no posting
    // has touched the row.
    void addPriceRow(const QString &plucode, const QString &level, double qty, double price)
    {
        db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY,"
                        " M_PRICE) VALUES (?, '1', ?, ?, ?, 1, ?)",
                 {plucode, plucode + "-1", level, qty, price});
    }
    std::unique_ptr<TdmMovement> dm;
};

} // namespace

// One posting covers a plain item with a row, one without, a non-inventory item and two packages.
// The table below holds the six figures each row must end with.
TEST_F(AdjustmentTest, QuantityLinesMoveBalanceAndCountersAtTheRowsAverageCost)
{
    setRow("P1", 10, 2.5);
    addItem("SI1", "SI", 1.5);
    addItem("X", "NM", 1.0);
    addItem("Y", "NM", 3.0);
    addItem("HM1", "HM", 9.0);
    addItem("HM2", "HM", 9.0);
    // HM1 and HM2 have the same parts and differ only in this flag, so the difference in their
    // effect on the cost counters comes from it alone.
    db::exec(app(), "UPDATE MAS_STOCK SET M_COST_EFFECT = 'T' WHERE M_PLUCODE = 'HM2'");
    addParts("HM1", {{"X", 2}, {"Y", 1}});
    addParts("HM2", {{"X", 2}, {"Y", 1}});
    // X's average of 1.5 differs from its unit cost of 1.0, so the cost counter reveals which was
    // used: two X through HM2 give 3 at the average but would give 2 at the unit cost.
    setRow("X", 0, 1.5);
    // P2 has no row in the store: made at its unit cost 4.0 and valued at it
    const QString id = document("AQ", {line("P1", -3), line("P2", 2), line("SI1", 4), line("HM1", 5), line("HM2", 1)});
    DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(id), PostingResult::Done) << env.dialogs().texts().join("|").toStdString();

    // P1 ends at 10 - 3 = 7 and books -3 x 2.5 = -7.5. X gets 5 x 2 from HM1 and 1 x 2 from HM2,
    // so 12, but only HM2's two carry cost: 2 x 1.5 = 3. Y gets 5 + 1 = 6 and books 1 x 3.0 = 3.
    const struct {
        QString item;
        std::vector<double> expected;   // balance, average, adjust, yadjust, adjust cost, yadjust cost
    } cases[] = {
        {"P1", {7, 2.5, -3, -3, -7.5, -7.5}},
        {"P2", {2, 4.0, 2, 2, 8, 8}},
        {"SI1", {0, 1.5, 0, 0, 0, 0}},        // the row exists, no figure moves
        {"HM1", {0, 9.0, 0, 0, 0, 0}},        // the package's own row only exists
        {"HM2", {0, 9.0, 0, 0, 0, 0}},
        // HM1 x 5 (no cost effect) and HM2 x 1 (cost effect, at X's average 1.5)
        {"X", {12, 1.5, 12, 12, 3, 3}},
        // Y had no row: made at its unit cost 3.0
        {"Y", {6, 3.0, 6, 6, 3, 3}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(row(c.item), c.expected) << c.item.toStdString();
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "P");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS = 'P'", {id}).toInt(), 5);
}

// The same average-cost document is posted under three setups. The average is replaced each time,
// while the item's unit cost and order cost follow only when their own setting is on; a lower-case
// t counts as on.
TEST_F(AdjustmentTest, AverageCostLinesReplaceTheAverageAndOnRequestTheItemsCostsAndMargins)
{
    setRow("P1", 10, 2.5);
    addPriceRow("P1", "L1", 1, 10);
    addPriceRow("P1", "L2", 2, 0);     // price 0: no mark-down
    addPriceRow("P2", "L1", 1, 8);
    const struct {
        QString setup;
        double unitCost, orderCost;
    } cases[] = {
        {"", 2.5, 2.5},
        {"REPLACE_UNIT_COST_ADJUSTMENT=t\r\n", 4.2, 2.5},
        {"REPLACE_UNIT_COST_ADJUSTMENT=T\r\nREPLACE_ORDER_COST_ADJUSTMENT=T\r\n", 4.2, 4.2},
    };
    for (const auto &c : cases) {
        env.writeFile("Setup.ini", "[GENERAL]\r\n" + c.setup);
        // Both costs are put back before each pass. Otherwise the 4.2 written by the second pass
        // would still be there in the third and would pass for a fresh write.
        db::exec(app(), "UPDATE MAS_STOCK SET M_UNITCOST = 2.5, M_ORDERCOST = 2.5 WHERE M_PLUCODE = 'P1'");
        const QString id = document("AC", {line("P1", 0, 4.2)});
        DocumentPosting engine(*dm, posting());
        ASSERT_EQ(engine.Update(id), PostingResult::Done);
        // The balance stays at 10 and the four counters at 0: replacing the average moves no
        // quantity and books no adjustment cost.
        EXPECT_EQ(row("P1"), (std::vector<double>{10, 4.2, 0, 0, 0, 0})) << c.setup.toStdString();
        EXPECT_EQ(item("M_UNITCOST", "P1"), c.unitCost) << c.setup.toStdString();
        EXPECT_EQ(item("M_ORDERCOST", "P1"), c.orderCost) << c.setup.toStdString();
    }
    // the last two postings replaced the unit cost: 10 - 4.2 = 5.8 on 4.2 and on 10
    const auto prices = db::rows(app(), "SELECT M_PROFIT, M_MARKUP, M_MARKDOWN FROM MAS_STOCK_PRICE"
                                        " WHERE M_PLULINKID = 'P1-1' ORDER BY M_LEVEL");
    // The mark-up is 5.8 / 4.2 = 138.095 percent, rounded to 138.1, and the mark-down is 5.8 / 10
    // = 58 percent.
    EXPECT_EQ(prices[0], (db::Row{5.8, 138.1, 58.0}));
    // This row is for a quantity of 2, so its cost is 2 x 4.2 = 8.4. At price 0 the profit is
    // -8.4, which is -100 percent of the cost.
    EXPECT_EQ(prices[1], (db::Row{-8.4, -100.0, 0.0})) << "price 0 gives no mark-down";
    EXPECT_EQ(db::scalar(app(), "SELECT M_PROFIT FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'P2-1'").toDouble(), 0)
        << "another item's rows stay";
}

TEST_F(AdjustmentTest, PriceRowMarginsAtAUnitCost)
{
    // The second case gives 10 - 8.4 = 1.6, which is 19.05 percent of 8.4 and 16 percent of 10. In
    // the last case the cost is rounded first, 1.005 to 1.01, and the margins follow from the
    // rounded cost: 0.99 / 1.01 = 98.02 percent, where the unrounded cost would give 99.
    const struct {
        double unitCost, qty, price;
        PriceMargins expected;
    } cases[] = {
        {4.2, 1, 10, {4.2, 5.8, 138.1, 58.0}},
        {4.2, 2, 10, {8.4, 1.6, 19.05, 16.0}},
        {4.2, 1, 0, {4.2, -4.2, -100.0, 0}},
        {0, 1, 10, {0, 10, 0, 0}},      // a unit cost of 0: both margins 0
        {1.005, 1, 2, {1.01, 0.99, 98.02, 49.5}},
    };
    for (const auto &c : cases) {
        const PriceMargins m = MarginsAt(c.unitCost, c.qty, c.price);
        EXPECT_DOUBLE_EQ(m.cost, c.expected.cost) << c.unitCost << " " << c.qty << " " << c.price;
        EXPECT_DOUBLE_EQ(m.profit, c.expected.profit) << c.unitCost << " " << c.price;
        EXPECT_DOUBLE_EQ(m.markUp, c.expected.markUp) << c.unitCost << " " << c.price;
        EXPECT_DOUBLE_EQ(m.markDown, c.expected.markDown) << c.unitCost << " " << c.price;
    }
}

// A database trigger refuses P3's row in the middle of a posting. The test then checks each place
// the posting could have written: balances, averages, item costs, price margins, both status
// columns and the store mark.
TEST_F(AdjustmentTest, AnErrorOnTheThirdLineRollsBackEverythingTheItemsCostsIncluded)
{
    // Both replacements are on, so the average-cost pass would also change the item's costs and
    // margins if it were not undone.
    env.writeFile("Setup.ini", "[GENERAL]\r\nREPLACE_UNIT_COST_ADJUSTMENT=T\r\nREPLACE_ORDER_COST_ADJUSTMENT=T\r\n");
    addItem("P3", "NM", 6.0);
    setRow("P1", 10, 2.5);
    setRow("P2", 5, 4.0);
    addPriceRow("P1", "L1", 1, 10);
    db::exec(stk(), "CREATE EXCEPTION E_TEST_FAIL 'third line refused'");
    // P3 is given no balance row, so the posting has to insert one and the trigger refuses it. The
    // trigger ignores other items, which lets P1 and P2 through.
    db::exec(stk(), "CREATE TRIGGER T_TEST_FAIL FOR STK_MOVEMENT BEFORE INSERT OR UPDATE AS BEGIN"
                    " IF (NEW.S_PLULINKID = 'P3-1') THEN EXCEPTION E_TEST_FAIL; END");
    // The second pass relies on the first having been undone completely, because it expects the
    // same starting figures for P1 and P2 without setting them again.
    for (const QString &sub : {QString("AC"), QString("AQ")}) {
        const QString id = document(sub, {line("P1", 1, 7.5), line("P2", 1, 7.5), line("P3", 1, 7.5)});
        env.dialogs().clear();
        DocumentPosting engine(*dm, posting());
        EXPECT_EQ(engine.Update(id), PostingResult::RolledBack) << sub.toStdString();
        // Only the end of the box is compared, since the text before it comes from the error that
        // stopped the posting.
        EXPECT_TRUE(env.dialogs().last().endsWith("\r\nThe database will be roll back.")) << sub.toStdString();
        EXPECT_EQ(row("P1"), (std::vector<double>{10, 2.5, 0, 0, 0, 0})) << sub.toStdString();
        EXPECT_EQ(row("P2"), (std::vector<double>{5, 4.0, 0, 0, 0, 0})) << sub.toStdString();
        EXPECT_TRUE(row("P3").empty());
        EXPECT_EQ(item("M_UNITCOST", "P1"), 2.5) << "the item keeps its cost";
        EXPECT_EQ(item("M_ORDERCOST", "P1"), 2.5);
        EXPECT_EQ(db::scalar(app(), "SELECT M_MARKUP FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'P1-1'").toDouble(), 0);
        EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS = 'H'", {id}).toInt(), 3);
        // The store can be taken again only if the failed posting has given up its mark, which
        // would otherwise block later postings in S01.
        EXPECT_TRUE(CheckStoreFree(sys(), "S01").result == LockResult::Taken) << "the store mark is released";
    }
}

// A quantity adjustment writes only stock: its posting commits there alone,
// starting no transaction in the application database (no two-phase commit,
// whose prepared record costs page writes in both databases); an
// average-cost one writes the item's costs there inside its transaction.
TEST_F(AdjustmentTest, OnlyTheAverageCostPostingTakesTheApplicationDatabaseIntoItsTransaction)
{
    // The replacements are on for both kinds of document, so the difference in transactions comes
    // from the document type and not from the setup.
    env.writeFile("Setup.ini", "[GENERAL]\r\nREPLACE_UNIT_COST_ADJUSTMENT=T\r\nREPLACE_ORDER_COST_ADJUSTMENT=T\r\n");
    setRow("P1", 10, 2.5);
    // The counter is read over a connection of its own, apart from the one the posting uses.
    db::Database monitor = db::connect("CoAdjustmentMonitorApp", "POSAPP");
    // transactions started in the application database so far, less the
    // monitoring read's own
    const auto started = [&] {
        // Firebird keeps its monitoring tables fixed within a transaction, so each reading needs a
        // new one to see the current counter. That transaction counts too, and the caller
        // subtracts it.
        db::Transaction tx(monitor);
        const qint64 next = db::scalar(monitor, "SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE").toLongLong();
        tx.commit();
        return next;
    };
    // the first posting opens what the module keeps for later ones
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(document("AQ", {line("P1", 1, 7.5)})), PostingResult::Done);
    for (const QString &sub : {QString("AQ"), QString("AC")}) {
        // The document is built before the first reading, so the transactions spent on creating it
        // and its lines stay out of the count.
        const QString id = document(sub, {line("P1", sub == "AQ" ? 2 : 0, 4.2)});
        const qint64 before = started();
        ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done) << sub.toStdString();
        // The second reading starts one transaction itself. If the counter reads 100 before a
        // quantity posting and 101 after it, then 101 - 100 - 1 = 0 were started by the posting.
        const qint64 during = started() - before - 1;
        // The quantity posting must start exactly none. The average-cost one needs at least one,
        // and the test does not fix how many.
        if (sub == "AQ")
            EXPECT_EQ(during, 0) << sub.toStdString();
        else
            EXPECT_GE(during, 1) << sub.toStdString();
    }
    EXPECT_EQ(item("M_UNITCOST", "P1"), 4.2) << "the average-cost postings wrote the item's cost";
    db::disconnect("CoAdjustmentMonitorApp");
}

// Covers four serials: one unknown to the stock, one known in this store, one lying in another
// store and one going out. SERIAL_NUMBER stays "F" from the fixture, and the serials still move.
TEST_F(AdjustmentTest, SerialsComeInGoOutAndOnlyThisStoresComeBack)
{
    addItem("SN1", "NM", 2.0, "T");
    addStore("S02");
    // Each prepared row carries the remark 'sold', which shows afterwards whether the posting
    // rewrote the row or left it alone.
    const auto serialRow = [&](const QString &sn, const QString &store, const QString &status) {
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN, S_REMARK_1)"
                        " VALUES ('SN1-1', ?, ?, ?, ?, 'sold')",
                 {sn, store, status, store});
    };
    serialRow("KNOWN", "S01", "T");
    serialRow("ELSEWHERE", "S02", "T");
    serialRow("OUT", "S01", "F");
    const QString in = document("AQ", {line("SN1", 3)});
    const QString out = document("AQ", {line("SN1", -1)});
    // Both documents have a single line, so the serials belong to sequence number 1.
    const auto addSerial = [&](const QString &id, const QString &sn) {
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'SN1-1', ?)",
                 {id, sn});
    };
    for (const QString &sn : {QString("NEW"), QString("KNOWN"), QString("ELSEWHERE")})
        addSerial(in, sn);
    addSerial(out, "OUT");
    DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(in), PostingResult::Done);
    ASSERT_EQ(engine.Update(out), PostingResult::Done);
    const QString refNo = column("STK_MLEDGER", "S_REFNO", in);
    // Coming in sets the status to F and going out sets it to T. KNOWN comes back with its remark
    // emptied but gets no incoming document or reference; only the new row carries those.
    // ELSEWHERE keeps its store, status and remark because S02 holds it.
    const struct {
        QString sn;
        QStringList expected;   // store, status, store in, document in, reference in, remark
    } cases[] = {
        {"NEW", {"S01", "F", "S01", "A", refNo, "<null>"}},
        {"KNOWN", {"S01", "F", "S01", "<null>", "<null>", ""}},
        {"ELSEWHERE", {"S02", "T", "S02", "<null>", "<null>", "sold"}},
        {"OUT", {"S01", "T", "S01", "<null>", "<null>", "sold"}},
    };
    for (const auto &c : cases) {
        const auto rows = db::rows(stk(), "SELECT S_STORE, S_STATUS, S_STORE_IN, S_DOCUMENT_IN, S_REFNO_IN, S_REMARK_1"
                                          " FROM STK_MOVEMENT_SN WHERE S_PLULINKID = 'SN1-1' AND S_SN = ?",
                                   {c.sn});
        ASSERT_EQ(rows.size(), 1u) << c.sn.toStdString();
        QStringList got;
        // Nulls are spelled out because toString would turn them into empty text, and the test
        // must tell KNOWN's emptied remark from NEW's remark that was never filled.
        for (const QVariant &v : rows.front())
            got << (v.isNull() ? QString("<null>") : v.toString());
        EXPECT_EQ(got, c.expected) << c.sn.toStdString();
    }
}

// Four refusals must each show one box, leave the stock alone and keep the document held. After
// that the store is freed and a posting that only locks goes through.
TEST_F(AdjustmentTest, TheUpdatesRefusalsAndTheLockOnlyUpdate)
{
    setRow("P1", 10, 2.5);
    const auto reasonless = [&] { return document("AQ", {line("P1", 1)}); };
    const auto withReason = [&] {
        const QString id = reasonless();
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_REASON = 'Damaged' WHERE S_ID = ?", {id});
        return id;
    };
    // make builds the document and before then changes the store, so it is the posting that meets
    // the changed setting. The order of the cases matters: the busy-store case also restores the
    // M_DEFAULT that the case before it turned off.
    const struct {
        QString what;
        QString setup;
        std::function<QString()> make;
        std::function<void()> before;
        QString text;   // the one box shown
    } cases[] = {
        {"reason never set", "FORCE_REASON_ADJUSTMENT=T", reasonless, [] {}, ReasonEmptyText},
        {"reason blank", "FORCE_REASON_ADJUSTMENT=t", [&] {
             // Here the reason is written as empty text instead of never being set, and the
             // posting must treat the two alike.
             const QString id = reasonless();
             ReasonToAllLines(*dm, id, "H", false, "");
             return id;
         }, [] {}, ReasonEmptyText},
        {"store setting", "", withReason,
         [&] { db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'F' WHERE M_CODE = 'S01'"); },
         "Access Denied !\n\rStore Setting Error"},
        {"store busy", "", withReason,
         [&] { db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'T', M_DOCUMENT_UPDATE = 'O' WHERE M_CODE = 'S01'"); },
         "Store has been locked for other process"},
    };
    for (const auto &c : cases) {
        env.writeFile("Setup.ini", "[GENERAL]\r\n" + c.setup + "\r\n");
        const QString id = c.make();
        c.before();
        env.dialogs().clear();
        DocumentPosting engine(*dm, posting());
        EXPECT_EQ(engine.Update(id), PostingResult::Refused) << c.what.toStdString();
        // Comparing the whole list also catches a second box. The list was cleared just before the
        // posting, so boxes from building the document do not count.
        EXPECT_EQ(env.dialogs().texts(), QStringList{c.text}) << c.what.toStdString();
        EXPECT_EQ(row("P1"), (std::vector<double>{10, 2.5, 0, 0, 0, 0})) << c.what.toStdString();
        EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
    }
    // the setting is read at each update: cleared, the same document goes through
    db::exec(sys(), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = '' WHERE M_CODE = 'S01'");
    env.writeFile("Setup.ini", "[GENERAL]\r\nFORCE_REASON_ADJUSTMENT=F\r\n");
    const QString locked = reasonless();
    env.dialogs().clear();
    // With "N" the document and its line end with status L instead of P. replaceDocDate adds the
    // box about the document date, the only one expected.
    PostingSettings lockOnly = posting("N");
    lockOnly.replaceDocDate = true;
    DocumentPosting engine(*dm, lockOnly);
    ASSERT_EQ(engine.Update(locked), PostingResult::Done);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"System Presetted Document Date Save To Today Date !"});
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", locked), "L");
    EXPECT_EQ(column("STK_SLEDGER", "S_STATUS", locked), "L");
    EXPECT_EQ(row("P1"), (std::vector<double>{10, 2.5, 0, 0, 0, 0})) << "a lock moves no stock";
    EXPECT_EQ(logActions().last(), "Lock");
}

// A line of two with one serial is refused, and the same document goes through once the second
// serial is there. The same engine object serves both attempts.
TEST_F(AdjustmentTest, SerialLinesWithoutTheirSerialsAreRefusedBeforeTheQuestion)
{
    SERIAL_NUMBER = "T";
    addItem("SN1", "NM", 2.0, "T");
    const QString id = document("AQ", {line("P1", 1), line("SN1", 2)});
    // SN1 is the document's second line, hence sequence number 2. One serial against a quantity of
    // 2 leaves the line incomplete.
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 2, 'SN1-1', 'A1')", {id});
    PostingSettings asking = posting();
    asking.confirm = true;
    DocumentPosting engine(*dm, asking);
    env.dialogs().clear();
    EXPECT_EQ(engine.Update(id), PostingResult::Refused);
    // Confirmation is on, yet the serial error is the only box, which shows that the check runs
    // before the question.
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Plu Code : SN1\r\nSerial Number Error !"});
    // the second serial given: the question comes and the posting goes on
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 2, 'SN1-1', 'A2')", {id});
    env.dialogs().clear();
    // The answer is queued before Update because the question is asked inside that call.
    env.dialogs().answer(ui::Yes);
    EXPECT_EQ(engine.Update(id), PostingResult::Done) << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_SN WHERE S_PLULINKID = 'SN1-1' AND S_STATUS = 'F'")
                  .toInt(),
              2);
}

// Edits the reasons through the maintenance table and reads them back through Reasons, which lists
// one code at a time.
TEST_F(AdjustmentTest, ReasonListKeepsOnlyAdjustmentReasonsWithText)
{
    // This reason has another code. It must appear neither in the default list nor in the opened
    // table, whose record count stays at 1.
    db::exec(app(), "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('RETURN', 'Faulty')");
    auto reasons = OpenReasonTable(app(), "U1", "Reason Maintenance");
    // No code is set on the new row, yet the default list finds it afterwards, so the table
    // supplies the code itself.
    reasons->append();
    reasons->fieldByName("M_DESC").setValue("Damaged");
    reasons->post();
    reasons->append();
    // Blanks alone count as an empty reason. The post is given up with db::Abort and no box, and
    // the row being added is discarded.
    reasons->fieldByName("M_DESC").setValue("  ");
    EXPECT_THROW(reasons->post(), db::Abort);
    EXPECT_EQ(reasons->state(), db::Dataset::State::Browse) << "the empty reason is dropped";
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "without a word";
    EXPECT_EQ(Reasons(app()), QStringList{"Damaged"});
    EXPECT_EQ(Reasons(app(), "RETURN"), QStringList{"Faulty"});
    EXPECT_EQ(reasons->recordCount(), 1);
    reasons->first();
    reasons->remove();
    EXPECT_TRUE(Reasons(app()).isEmpty());
    EXPECT_EQ(logActions().mid(logActions().size() - 2), (QStringList{"Post", "Delete"}));
}

// Two refusals come first and must leave both lines without a reason; then the one allowed call
// fills both.
TEST_F(AdjustmentTest, OneReasonForAllLinesOnlyOnAHeldDocumentAtRest)
{
    const QString id = document("AQ", {line("P1", 1), line("P2", 2)});
    const auto reasons = [&] {
        QStringList texts;
        for (const db::Row &r : db::rows(stk(), "SELECT S_REASON FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            texts << r.at(0).toString();
        return texts;
    };
    EXPECT_FALSE(ReasonToAllLines(*dm, id, "H", true, "Damaged")) << "a line being edited";
    // The document itself is still held at this point. The refusal follows from the status passed
    // in, so callers must pass the current one.
    EXPECT_FALSE(ReasonToAllLines(*dm, id, "P", false, "Damaged")) << "a posted document";
    EXPECT_EQ(reasons(), (QStringList{"", ""}));
    EXPECT_TRUE(ReasonToAllLines(*dm, id, "H", false, "Damaged"));
    EXPECT_EQ(reasons(), (QStringList{"Damaged", "Damaged"}));
    EXPECT_TRUE(ReasonsComplete(stk(), id));
}

// Checks what a keyed or picked item puts on a new line, the quantity available in the store, and
// the figures worked out from balance, quantity and cost.
TEST_F(AdjustmentTest, AnItemBringsItsStoreFiguresToANewLine)
{
    // The average has three decimals so that the rounding shows: the line receives 2.46.
    setRow("P1", 10, 2.456);
    db::exec(app(), "UPDATE MAS_STOCK SET M_LOCALCOST = 1.75 WHERE M_PLUCODE = 'P1'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'F' WHERE M_PLUCODE = 'P2'");
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_TRANSIT_OUT = 4 WHERE S_PLULINKID = 'P1-1'");
    // An average-cost line, its type accepted in lower case too, starts with quantity 0 and sent
    // quantity 0. An item without a row in the store brings cost 0, not its unit cost. P2 is
    // inactive, which matters only when refuseInactive is set.
    const struct {
        QString what, sub, code;
        bool warehouseCost, refuseInactive;
        QString refusal;
        double qty, avg, cost, sent;
    } cases[] = {
        {"by quantity", "AQ", "P1", false, false, "", 1, 2.46, 2.46, 10},
        {"warehouse cost", "AQ", "P1", true, false, "", 1, 2.46, 1.75, 10},
        {"by average cost", "ac", "P1", false, false, "", 0, 2.46, 2.46, 0},
        {"no row in the store", "AQ", "P2", false, false, "", 1, 0, 0, 0},
        {"unknown code", "AQ", "NOPE", false, false, SkuNotFoundText, 0, 0, 0, 0},
        {"inactive refused", "AQ", "P2", false, true, InactiveItemText, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const AdjustmentItemEntry e = KeyedItem(app(), stk(), "S01", c.sub, c.code, 0, 0, c.warehouseCost, c.refuseInactive);
        EXPECT_EQ(e.refusal, c.refusal) << c.what.toStdString();
        // For a refused item only the refusal text is checked, so the zeros in those cases are not
        // compared.
        if (!c.refusal.isEmpty())
            continue;
        EXPECT_EQ(std::vector<double>({e.qty, e.avgCost, e.cost, e.sentQty}),
                  std::vector<double>({c.qty, c.avg, c.cost, c.sent}))
            << c.what.toStdString();
    }
    // A picked barcode with text is kept with its surrounding blanks, while a blank one is
    // replaced by the item's code.
    EXPECT_EQ(PickedItem(app(), stk(), "S01", "AQ", "P1-1", " EXTRA ", false).barcode, " EXTRA ");
    EXPECT_EQ(PickedItem(app(), stk(), "S01", "AQ", "P1-1", "  ", false).barcode, "P1");
    // The available quantity is the balance less what is in transit out: 10 - 4 = 6. The sent
    // quantity above is the full balance of 10.
    EXPECT_EQ(StoreAvailableQty(stk(), "S01", "P1", "1"), 6);
    EXPECT_EQ(StoreAvailableQty(stk(), "S01", "P2", "1"), 0);
    const QString id = document("AQ", {line("P1", 1), line("P2", 1)});
    // The keys are item code, tab and link code. An item without a row is absent from the result
    // instead of being listed with 0, so callers must allow for a missing key.
    const auto all = StoreAvailableQtys(stk(), "S01", id);
    EXPECT_EQ(all.value("P1\t1"), 6);
    EXPECT_FALSE(all.contains("P2\t1"));
    // The balance becomes 10 - 3 = 7 and the total -3 x 2.5 = -7.5. With the last argument true
    // the other cost is used: -3 x 1.75 = -5.25.
    const LineFigures f = Figures(10, -3, 2.5, 1.75, false);
    EXPECT_EQ(f.newBalance, 7);
    EXPECT_EQ(f.totalCost, -7.5);
    EXPECT_EQ(Figures(10, -3, 2.5, 1.75, true).totalCost, -5.25);
}

// Each row text holds a row number, an item code and a value. The blocks differ in what stops the
// import and in how much of it stays.
TEST_F(AdjustmentTest, WorkbookRowsBecomeLinesUntilAValueIsNoNumber)
{
    setRow("P1", 10, 2.5);
    const auto rows = [](const QStringList &texts) {
        std::vector<ImportRow> list;
        for (const QString &t : texts)
            list.push_back(ImportRow::parse(t));
        return list;
    };
    {   // a heading row is skipped, the rows after it added, the total worked out once
        const QString id = document("AQ", {});
        std::vector<int> progress;
        const ImportOutcome o = ImportAdjustmentRows(*dm, id, rows({"1,Code,Qty,", "2,P1,-2.5,", "3,P2,4,"}), false,
                                                     [&](int p) { progress.push_back(p); });
        EXPECT_EQ(o.added, 2);
        EXPECT_EQ(o.skipped, 1);
        // Progress is also reported for the skipped heading, so three rows give 0, 50 and 100.
        EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
        // The document's quantity is the sum of the added lines, -2.5 + 4 = 1.5.
        EXPECT_EQ(column("STK_MLEDGER", "S_QTY", id).toDouble(), 1.5);
        EXPECT_EQ(column("STK_SLEDGER", "S_SENTQTY", id).toDouble(), 10);
    }
    {   // one row: progress 100; an average-cost document takes the value as the cost
        const QString id = document("AC", {});
        std::vector<int> progress;
        const ImportOutcome o = ImportAdjustmentRows(*dm, id, rows({"1,P1,4.256,"}), false,
                                                     [&](int p) { progress.push_back(p); });
        EXPECT_EQ(o.added, 1);
        EXPECT_EQ(progress, std::vector<int>{100});
        // The value 4.256 lands in the cost, rounded to 4.26, and the line's quantity is 0.
        EXPECT_EQ(db::rows(stk(), "SELECT S_QTY, S_COST FROM STK_SLEDGER WHERE S_ID = ?", {id}).front(),
                  (db::Row{0.0, 4.26}));
    }
    {   // a value that is no number stops the import; the rows before it stay
        const QString id = document("AQ", {});
        env.dialogs().clear();
        // The third row is valid but is not reached, because the import ends at the first bad
        // value. stoppedAt returns the text of that row.
        const ImportOutcome o = ImportAdjustmentRows(*dm, id, rows({"1,P1,1,", "2,P2,abc,", "3,P1,2,"}), false);
        EXPECT_EQ(o.added, 1);
        EXPECT_EQ(o.stoppedAt, "2,P2,abc,");
        ASSERT_EQ(env.dialogs().texts().size(), 1);
        EXPECT_TRUE(env.dialogs().texts().front().contains("'abc' is not a valid"))
            << env.dialogs().texts().front().toStdString();
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 1);
    }
    {   // a code longer than an item's code stops the import before any line is written
        const QString id = document("AQ", {});
        env.dialogs().clear();
        const ImportOutcome o =
            ImportAdjustmentRows(*dm, id, rows({"1,P1,1,", "2," + QString(10000, 'X') + ",1,"}), false);
        EXPECT_EQ(o.added, 0);
        EXPECT_EQ(env.dialogs().texts(),
                  QStringList{QString("Row 2, column 1: text longer than %1 characters. Nothing was written.")
                                  .arg(db::textWidth(app(), "MAS_STOCK", "M_PLUCODE"))});
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 0);
    }
}

// Without rounding a posting's increments run several rows a statement: a
// document longer than a few blocks, one item on several lines, rows missing
// among existing ones and packages whose parts are lines' items too ends
// with each row's figures summed line by line, in the lines' order.
TEST_F(AdjustmentTest, ALongDocumentWithoutRoundingSumsEveryLineIntoItsRow)
{
    // With rounding on, the increments would not be grouped into statements of several rows, and
    // this test would miss the path it is for.
    GENERAL_ROUNDING_CALCULATION = false;
    // Within this test the name hides the Figures function of the movements namespace.
    struct Figures {
        double balance = 0, average = 0, adjust = 0, adjustCost = 0;
    };
    std::map<QString, Figures> expected;
    for (int i = 0; i < 20; ++i) {
        const QString code = "E" + QString::number(i);
        // The unit costs are multiples of an eighth and exact in binary, while the averages of the
        // existing rows contain thirds and are not. The cost sums of those rows can therefore
        // depend on the order of adding.
        addItem(code, "NM", 1.0 + i / 8.0);
        // every seventh item has no row in the store yet: made at its unit cost
        if (i % 7 == 3) {
            // This holds for E3, E10 and E17. Their expected average starts at the unit cost,
            // because the posting makes the row with it.
            expected[code] = {0, 1.0 + i / 8.0, 0, 0};
            continue;
        }
        setRow(code, 100 + i, 0.3 + i / 3.0);
        expected[code] = {100.0 + i, 0.3 + i / 3.0, 0, 0};
    }
    addItem("HM1", "HM", 9.0);
    addItem("HM2", "HM", 9.0);
    db::exec(app(), "UPDATE MAS_STOCK SET M_COST_EFFECT = 'T' WHERE M_PLUCODE = 'HM2'");
    // Each package has at least one part without a row in the store: E10 in HM1, and both E3 and
    // E17 in HM2. These parts are also items of ordinary lines.
    addParts("HM1", {{"E2", 2}, {"E10", 0.5}});
    addParts("HM2", {{"E3", 3}, {"E17", 1}});
    // Repeats the expected effect of one line on one row. It must be called in the order of the
    // lines, since the cost is summed in floating point.
    const auto moveRow = [&](const QString &code, double q, bool withCost) {
        Figures &f = expected[code];
        f.balance += q;
        f.adjust += q;
        if (withCost)
            f.adjustCost += q * f.average;
    };
    std::vector<LineInput> lines;
    for (int n = 0; n < 45; ++n) {
        if (n == 16 || n == 44) {
            // HM1's parts move without cost; only HM2 carries its cost
            lines.push_back(line(n == 16 ? "HM1" : "HM2", 3));
            if (n == 16) {
                // Three HM1 move 3 x 2 = 6 of E2 and 3 x 0.5 = 1.5 of E10.
                moveRow("E2", 6, false);
                moveRow("E10", 1.5, false);
            } else {
                // Three HM2 move 3 x 3 = 9 of E3 and 3 x 1 = 3 of E17, at the parts' own averages.
                moveRow("E3", 9, true);
                moveRow("E17", 3, true);
            }
            continue;
        }
        // 7 and 20 share no factor, so the codes run E0, E7, E14, E1 and so on through the 20
        // items before one repeats. Lines of the same item thus lie 20 apart.
        const QString code = "E" + QString::number((n * 7) % 20);
        // Each third line is negative: n = 3 gives -3.25 and n = 4 gives 4.25. Quarters are exact
        // in binary, so the balances carry no rounding error.
        const double q = (n % 3 == 0 ? -1 : 1) * (0.25 + n);
        lines.push_back(line(code, q));
        moveRow(code, q, true);
    }
    const QString id = document("AQ", lines);
    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done)
        << env.dialogs().texts().join("|").toStdString();
    for (const auto &[code, f] : expected) {
        SCOPED_TRACE(code.toStdString());
        const std::vector<double> r = row(code);
        ASSERT_EQ(r.size(), 6u);
        EXPECT_DOUBLE_EQ(r[0], f.balance);
        EXPECT_DOUBLE_EQ(r[1], f.average);
        // Both pairs of counters start at 0 and receive the same increments, so one expected value
        // serves for each pair.
        EXPECT_DOUBLE_EQ(r[2], f.adjust);
        EXPECT_DOUBLE_EQ(r[3], f.adjust);
        EXPECT_DOUBLE_EQ(r[4], f.adjustCost);
        EXPECT_DOUBLE_EQ(r[5], f.adjustCost);
    }
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_STATUS = 'P'", {id}).toInt(), 45);
}

// A later block that fails (a cost overflowing the engine's doubles) rolls
// back the posting whole: the earlier blocks' rows and the status included.
TEST_F(AdjustmentTest, ALaterBlockFailingLeavesEveryBalanceAsItWas)
{
    GENERAL_ROUNDING_CALCULATION = false;
    std::vector<LineInput> lines;
    for (int i = 0; i < 20; ++i) {
        const QString code = "E" + QString::number(i);
        addItem(code, "NM", 1.0);
        // For E18 the cost is 1e6 x 1e303 = 1e309, above the largest double of about 1.8e308,
        // although both factors fit. The other lines cost 2e6 each. E18 stands near the end so
        // that earlier blocks have run before the failure.
        setRow(code, 10, i == 18 ? 1e303 : 2.0);
        lines.push_back(line(code, 1e6));
    }
    const auto balances = [&] {
        return db::rows(stk(), "SELECT S_PLULINKID, S_BALANCE, S_ADJUST, S_ADJUST_COST, S_UPDATE FROM STK_MOVEMENT"
                               " ORDER BY S_PLULINKID");
    };
    const QString id = document("AQ", lines);
    // Taken after the document is built, so the posting is the only thing that happens between the
    // two readings.
    const auto before = balances();
    EXPECT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::RolledBack);
    // The full row lists are compared, so a row added or removed would show as well as a changed
    // figure.
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
}
