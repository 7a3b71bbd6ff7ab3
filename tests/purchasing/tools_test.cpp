// The buyers' tools on real databases: the order generated from reorder
// and alert levels, the adjustment of a posted order's lines and the change
// of its dates and of one line's quantity, each with the store's incoming
// commitment of the line's own item row.
#include "PurchaseFixture.h"
#include "tests/purchasing/TypedFigures.h"

#include "documents/uni_StockW.h"
#include "purchasing/PurchaseToolsData.h"
#include "purchasing/dlg_PurchaseADjust.h"
#include "documents/DocumentPosting.h"

#include <QTableWidget>

using namespace purchasing;
using documents::PostingResult;

namespace {

// Midnight of the given day. The date columns are compared as QDateTime, so an expected value
// matches only with the time part at zero.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Joins the text of the files named Stock_* in the folder and its subfolders. The order of the
// files is that of the iterator and a file that does not open is passed over, so the result suits
// a search for a phrase but not a comparison of the whole text.
QString stockLogText(const QString &folder)
{
    QString text;
    QDirIterator it(folder, {"Stock_*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

} // namespace

// The helpers take an item code such as "P1" and derive the key of its item row, "P1-1", from it.
// They write master and stock rows directly by SQL, so a test decides exactly which levels,
// balances and commitments the tools find.
class PurchaseToolsTest : public PurchaseTest {
protected:
    // The supplier is fixed to SUP1, the one heldOrder() writes on its header, so that link and
    // order belong together.
    void link(const QString &item, const QVariant &cost = QVariant())
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_CS_ROW, M_CS_COL,"
                 " M_ORDERCOST) VALUES (?, '1', ?, 'SUP1', 0, 0, ?)",
                 {item, item + "-1", cost});
    }
    // The column names differ from the arguments: the reorder level goes to M_ORDQTY, the alert
    // level to M_MINLEVEL, and norm to M_NORMLEVEL, which the generator uses as the order
    // multiple.
    void levels(const QString &item, double reorder, double alert, double max, double norm)
    {
        db::exec(app(), "UPDATE MAS_STOCK SET M_ORDQTY = ?, M_MINLEVEL = ?, M_MAXLEVEL = ?, M_NORMLEVEL = ?"
                        " WHERE M_PLULINKID = ?",
                 {reorder, alert, max, norm, item + "-1"});
    }
    // The generator's available quantity is balance + commitIn - commitOut, for example 3 + 2 - 1
    // = 4. A plulinkid is passed to give a sibling of the same item code a row of its own: "P1-2"
    // is stored with S_PLUCODE P1 and S_LINKCODE 2.
    void balance(const QString &item, double balance, double commitIn, double commitOut,
                 const QString &plulinkid = QString())
    {
        const QString key = plulinkid.isEmpty() ? item + "-1" : plulinkid;
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_COMMIT_IN,"
                        " S_COMMIT_OUT, S_AVGCOST) VALUES ('S01', ?, ?, ?, ?, ?, ?, 1)",
                 {item, key.section('-', 1), key, balance, commitIn, commitOut});
    }
    // A new order without lines, left unposted; the generator tests fill it. The supplier is
    // written straight to the header.
    QString heldOrder()
    {
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        return id;
    }
    // A posted order of P1 x 10 (committing with commit "F"), 4 of it received.
    QString postedOrder(const QString &commit, double received = 4)
    {
        set([&](PurchaseSettings &s) { s.postingWithoutCommitIn = commit; });
        // The setting has to be in place before posting, since posting decides whether the order
        // adds to the incoming commitment: "F" adds it, "T" does not.
        const QString id = orderWith({10});
        documents::DocumentPosting engine(*dm, posting());
        EXPECT_EQ(engine.Update(id), PostingResult::Done);
        // The receipt is imitated by SQL. Only the line's sent and due figures change, with 4
        // received leaving 6 due, and the commitment stays at the full 10 that posting added.
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_SENTQTY = ?, S_DUEQTY = 10 - ? WHERE S_ID = ?", {received, received, id});
        return id;
    }
    // Reads the order afresh on each call, so it shows what is stored now, and throws for an index
    // beyond the last line. The index starts at 0, unlike S_SEQNO.
    OrderLine line(const QString &id, int index = 0) { return ReadOrderLines(stk(), app(), id).at(size_t(index)); }
    // Makes the database refuse an update that changes S_COMMIT_IN, while updates of other columns
    // of the row still pass. Call it after posting an order that commits, because posting moves
    // the same column.
    void failOnCommitment()
    {
        db::exec(stk(), "CREATE EXCEPTION E_TOOLS_TEST 'commitment refused'");
        db::exec(stk(), "CREATE TRIGGER T_TOOLS_TEST FOR STK_MOVEMENT BEFORE UPDATE AS BEGIN"
                        " IF (NEW.S_COMMIT_IN <> OLD.S_COMMIT_IN) THEN EXCEPTION E_TOOLS_TEST; END");
    }
};

// Available is 3 + 2 - 1 = 4 in each case with a balance row. With a maximum of 20 the room is 16,
// which holds two whole multiples of 6, so 12 are ordered and not 16. With a maximum of 9 the room
// of 5 holds no multiple and no line is written.
TEST_F(PurchaseToolsTest, TheGeneratorOrdersUpToTheMaximumInWholeMultiples)
{
    struct Case {
        const char *name;
        ReorderMode mode;
        double reorder, alert, max, norm;
        bool hasBalance;
        double expected;   // 0: no line
    } cases[] = {
        {"reorder: available 4 <= 5, Int(16 / 6) x 6", ReorderMode::Reorder, 5, 0, 20, 6, true, 12},
        {"maximum 9: Int(5 / 6) x 6 = 0", ReorderMode::Reorder, 5, 0, 9, 6, true, 0},
        {"alert mode reads the alert level", ReorderMode::Alert, 0, 4, 20, 6, true, 12},
        {"above the alert level, below the reorder level", ReorderMode::Alert, 5, 3, 20, 6, true, 0},
        {"no balance row in the store", ReorderMode::Reorder, 5, 0, 20, 6, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so movements, links and lines of the case before are
        // removed; otherwise a second link or balance row for P1 would sit beside the new one.
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        db::exec(app(), "DELETE FROM MAS_STOCK_SUPP");
        db::exec(stk(), "DELETE FROM STK_SLEDGER");
        link("P1", 3.25);
        levels("P1", c.reorder, c.alert, c.max, c.norm);
        if (c.hasBalance)
            balance("P1", 3, 2, 1);
        const QString id = heldOrder();
        // Cleared just before the run, so that the check for no message at all sees this run only.
        env.dialogs().clear();
        const int written = GeneratePurchaseOrder(*dm, id, c.mode);
        if (c.expected == 0) {
            EXPECT_EQ(written, 0);
            EXPECT_TRUE(lines(id, "S_QTY").isEmpty());
            EXPECT_EQ(env.dialogs().last(), SufficientStockText);
        } else {
            EXPECT_EQ(written, 1);
            EXPECT_EQ(lines(id, "S_QTY"), (QVariantList{c.expected}));
            EXPECT_EQ(lines(id, "S_DUEQTY"), (QVariantList{c.expected}));
            EXPECT_EQ(lines(id, "S_COST"), (QVariantList{3.25}));
            // The generator also has to bring the header's total up to date, not just add the
            // line.
            EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), c.expected);
            EXPECT_TRUE(env.dialogs().texts().isEmpty());
        }
    }
}

TEST_F(PurchaseToolsTest, TheGeneratorLogsSelectUnderTheModeOnlyWhenItMadeLines)
{
    link("P1", 3);
    levels("P1", 5, 5, 20, 6);
    balance("P1", 0, 0, 0);
    const QString none = heldOrder();
    balance("P2", 100, 0, 0);
    // With its movement row gone, P1 drops out although it is linked. P2 has 100 in stock, so the
    // run finds nothing to order.
    db::exec(stk(), "DELETE FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'");
    const QStringList before = logActions();
    EXPECT_EQ(GeneratePurchaseOrder(*dm, none, ReorderMode::Reorder), 0);
    EXPECT_EQ(env.dialogs().last(), "Sufficient Stock Level !\r\nNot required to issue Purchase Order.");
    // A run without lines leaves no trace in the action log, only the message.
    EXPECT_EQ(logActions(), before);

    balance("P1", 0, 0, 0);
    // P1 is back with nothing available against an alert level of 5, so the same order now
    // receives one line.
    EXPECT_EQ(GeneratePurchaseOrder(*dm, none, ReorderMode::Alert), 1);
    EXPECT_EQ(logActions().last(), "Select");
    const QString log = stockLogText(env.appPath());
    EXPECT_TRUE(log.contains("Stock Alert Level")) << log.toStdString();
    // a second run adds a second line for the same item
    EXPECT_EQ(GeneratePurchaseOrder(*dm, none, ReorderMode::Alert), 1);
    // Lines of a held order are not counted as incoming: the available quantity is still 0 on the
    // second run and the item qualifies again.
    EXPECT_EQ(lines(none, "S_PLUCODE"), (QVariantList{"P1", "P1"}));
}

// P3 shows that a skipped item does not end the run: nothing available, maximum 20, multiple 5, so
// 20 are ordered. The return value counts the written line only, and the two skipped items are
// named in one message at the end.
TEST_F(PurchaseToolsTest, ItemsWithoutMultipleOrCostAreSkippedAndNamedTheRunGoesOn)
{
    link("P1", 3);
    link("P2", 0);   // link without cost, item's order cost 0 below
    link("P3", 4);
    levels("P1", 5, 0, 20, 0);   // no multiple
    levels("P2", 5, 0, 20, 5);
    levels("P3", 5, 0, 20, 5);
    // A link cost of 0 falls back to the item's own order cost, so that has to be 0 too before P2
    // counts as having no cost.
    db::exec(app(), "UPDATE MAS_STOCK SET M_ORDERCOST = 0 WHERE M_PLULINKID = 'P2-1'");
    for (const char *item : {"P1", "P2", "P3"})
        balance(item, 0, 0, 0);
    const QString id = heldOrder();
    EXPECT_EQ(GeneratePurchaseOrder(*dm, id, ReorderMode::Reorder), 1);
    EXPECT_EQ(lines(id, "S_PLUCODE"), (QVariantList{"P3"}));
    EXPECT_EQ(lines(id, "S_QTY"), (QVariantList{20.0}));
    EXPECT_EQ(env.dialogs().last(), "Not generated (no order multiple or no cost):\r\nP1, P2");
}

// Both items have 0 available and would get 10. For P1 this ends exactly at its maximum of 10 and
// is allowed; for P2 the balance of 3 makes it 13 and is refused. The refusal also takes back P1's
// line, the header total and the log entry, so the run is all or nothing.
TEST_F(PurchaseToolsTest, ARefusedGeneratedLineWritesNothing)
{
    set([](PurchaseSettings &s) { s.notAllowMoreThanMaxLevel = true; });
    link("P1", 3);
    link("P2", 3);
    levels("P1", 5, 0, 10, 5);
    levels("P2", 5, 0, 10, 5);
    balance("P1", 0, 0, 0);
    balance("P2", 3, 0, 3);   // available 0: 10 more would take the balance to 13
    const QString id = heldOrder();
    const QStringList before = logActions();
    EXPECT_EQ(GeneratePurchaseOrder(*dm, id, ReorderMode::Reorder), 0);
    EXPECT_TRUE(lines(id, "S_PLUCODE").isEmpty());
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 0);
    EXPECT_TRUE(env.dialogs().last().contains("10")) << env.dialogs().last().toStdString();
    EXPECT_EQ(logActions(), before);
}

// Tests the choice of cost alone, without a database. The order tried is the special cost within
// its dates, the second cost once it has started, the link's order cost, then the item's cost.
TEST(PurchaseGeneratorCost, SpecialSecondLinkThenItemCost)
{
    Rounding r;
    r.costDigits = -2;
    r.enabled = true;
    const QDateTime d = day(2026, 6, 15);
    GeneratorLink special;
    special.specialCost = 2.345;
    special.specialFrom = day(2026, 6, 1);
    special.specialTo = day(2026, 6, 30);
    special.orderCost = 9;
    GeneratorLink outside = special;
    // The period now ends on the 10th, before the 15th that is asked for, so the special cost is
    // passed over and the link's 9 applies.
    outside.specialTo = day(2026, 6, 10);
    GeneratorLink second;
    second.secondCost = 4.5;
    // The second cost starts on the very day asked for, which shows that the first day already
    // counts.
    second.secondFrom = day(2026, 6, 15);
    second.orderCost = 9;
    GeneratorLink linkCost;
    linkCost.orderCost = 7;
    GeneratorLink noCost;
    noCost.orderCost = 0;
    // The expected figure goes through the same rounding object, so this pins down that the
    // special cost is rounded, whatever the rule of rounding is.
    EXPECT_DOUBLE_EQ(GeneratorCost(&special, 1.23456, d, r), r.cost(2.345));
    EXPECT_DOUBLE_EQ(GeneratorCost(&outside, 1.23456, d, r), 9);
    EXPECT_DOUBLE_EQ(GeneratorCost(&second, 1.23456, d, r), 4.5);
    EXPECT_DOUBLE_EQ(GeneratorCost(&linkCost, 1.23456, d, r), 7);
    EXPECT_DOUBLE_EQ(GeneratorCost(&noCost, 1.23456, d, r), 1.23456);   // the item's, unrounded
    // With no link at all the item's cost is rounded, unlike the case above where a link exists
    // but its cost is 0.
    EXPECT_DOUBLE_EQ(GeneratorCost(nullptr, 1.23456, d, r), r.cost(1.23456));
}

// Follows one line of 10 with 4 received. Mark delete cuts it to the received 4 and takes the 6
// due out of the commitment, 10 to 4; its undo brings both back. Settlement changes only the
// status, so quantity, due and commitment stay as they are both ways.
TEST_F(PurchaseToolsTest, MarkDeleteSettlementAndTheirUndoMoveTheLinesOwnCommitment)
{
    // a colour-size sibling of P1 in the same store keeps its commitment
    balance("P1", 0, 5, 0, "P1-2");
    const QString id = postedOrder("F");
    ASSERT_DOUBLE_EQ(commitIn("P1"), 10);
    env.dialogs().clear();

    ASSERT_TRUE(CloseLine(*dm, id, line(id), LineClose::MarkDelete));
    OrderLine l = line(id);
    EXPECT_DOUBLE_EQ(l.qty, 4);
    EXPECT_DOUBLE_EQ(l.dueQty, 0);
    // The ordered 10 stays readable in labelQty while qty is down to 4.
    EXPECT_DOUBLE_EQ(l.labelQty, 10);
    EXPECT_EQ(l.status, "T");
    EXPECT_DOUBLE_EQ(commitIn("P1"), 4);
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 0);   // a closed line leaves the totals
    EXPECT_FALSE(CanCloseLine(l));

    // The undo gets the line as it was read after closing, not the one from before.
    ASSERT_TRUE(UndoDelete(*dm, id, l));
    l = line(id);
    EXPECT_DOUBLE_EQ(l.qty, 10);
    EXPECT_DOUBLE_EQ(l.dueQty, 6);
    EXPECT_EQ(l.status, "P");
    EXPECT_DOUBLE_EQ(commitIn("P1"), 10);
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 10);

    ASSERT_TRUE(CloseLine(*dm, id, l, LineClose::Settlement));
    l = line(id);
    EXPECT_DOUBLE_EQ(l.qty, 10);
    EXPECT_DOUBLE_EQ(l.dueQty, 6);
    EXPECT_EQ(l.status, "T");
    EXPECT_DOUBLE_EQ(commitIn("P1"), 10);
    ASSERT_TRUE(UndoSettlement(*dm, id, l));
    EXPECT_EQ(line(id).status, "P");

    // P1-2 shares the item code with the line's P1-1. A commitment update that went by the code
    // alone would have moved this 5 as well.
    EXPECT_DOUBLE_EQ(
        db::scalar(stk(), "SELECT S_COMMIT_IN FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-2'").toDouble(), 5);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
}

// With 3.6 received, 3.4 and 2 are refused as less than what was sent. The commitment moves in
// whole numbers, so 10.4 ends at 10 and 12.6 at 13, while the due quantity keeps its fraction:
// 12.6 - 3.6 = 9 and 4 - 3.6 = 0.4.
TEST_F(PurchaseToolsTest, AdjustedQuantitiesAreWholeNumbersAgainstTheReceivedOnes)
{
    const QString id = postedOrder("F", 3.6);
    struct Case {
        double qty;
        bool saved;
        double commit;   // after the save
    } cases[] = {{3.4, false, 10}, {2, false, 10}, {4, true, 4}, {10.4, true, 10}, {12.6, true, 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qty);
        env.dialogs().clear();
        // The cases run on the same line one after another, so each starts from what the last
        // saved one left. The expected commitments therefore depend on the order of the cases.
        const OrderLine before = line(id);
        OrderLine after = before;
        after.qty = c.qty;
        EXPECT_EQ(SaveAdjustedLine(*dm, id, before, after), c.saved);
        if (!c.saved)
            EXPECT_EQ(env.dialogs().last(), "Quantity Not Allow Less Than Sent QTY.");
        else
            EXPECT_DOUBLE_EQ(line(id).dueQty, c.qty - 3.6);
        EXPECT_DOUBLE_EQ(commitIn("P1"), c.commit);
    }
}

// Posting with "T" records "F" in S_COMMIT_ADDED on the header. Closing the line still cuts it to
// 4, but the 7 belong to other orders; taking off the 6 due would wrongly leave 1.
TEST_F(PurchaseToolsTest, AnOrderThatAddedNoCommitmentIsAdjustedWithoutMovingIt)
{
    balance("P1", 0, 7, 0);   // what other orders hold
    const QString id = postedOrder("T");
    ASSERT_EQ(header(id, "S_COMMIT_ADDED").toString(), "F");
    ASSERT_TRUE(CloseLine(*dm, id, line(id), LineClose::MarkDelete));
    EXPECT_DOUBLE_EQ(line(id).qty, 4);
    EXPECT_DOUBLE_EQ(commitIn("P1"), 7);
}

// The line, the header totals and the commitment have to change together or not at all. The
// refused commitment must take the line's new quantity and status and the header's new total back
// with it.
TEST_F(PurchaseToolsTest, AFailedCommitmentLeavesTheAdjustedLineAndTheHeaderAsTheyWere)
{
    const QString id = postedOrder("F");
    const double total = header(id, "S_COSTTOTAL").toDouble();
    failOnCommitment();
    EXPECT_FALSE(CloseLine(*dm, id, line(id), LineClose::MarkDelete));
    EXPECT_TRUE(env.dialogs().last().contains("commitment refused")) << env.dialogs().last().toStdString();
    const OrderLine l = line(id);
    EXPECT_DOUBLE_EQ(l.qty, 10);
    EXPECT_EQ(l.status, "P");
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), total);
    EXPECT_DOUBLE_EQ(commitIn("P1"), 10);
}

// A date passed as nullopt is left alone. The last argument decides whether the header follows:
// with true, ETD goes to S_SHIPDATE and ETA to S_VALIDDATE; with false only the lines change.
TEST_F(PurchaseToolsTest, MassChangeWithOnlyEtaTouchesOnlyTheLinesEta)
{
    const QString id = orderWith({1, 2});
    // a held order is not the tool's: refused, nothing written
    const QVariantList eta = lines(id, "S_ETA");
    EXPECT_FALSE(MassChangeDates(*dm, id, std::nullopt, QDate(2027, 3, 4), true));
    EXPECT_EQ(env.dialogs().last(), documents::DocumentChangedText);
    EXPECT_EQ(lines(id, "S_ETA"), eta);
    ASSERT_EQ(documents::DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);
    const QVariantList etd = lines(id, "S_ETD");
    const QVariant shipDate = header(id, "S_SHIPDATE"), validDate = header(id, "S_VALIDDATE");
    ASSERT_TRUE(MassChangeDates(*dm, id, std::nullopt, QDate(2027, 3, 4), false));
    EXPECT_EQ(lines(id, "S_ETA"), (QVariantList{day(2027, 3, 4), day(2027, 3, 4)}));
    EXPECT_EQ(lines(id, "S_ETD"), etd);
    EXPECT_EQ(header(id, "S_SHIPDATE"), shipDate);
    EXPECT_EQ(header(id, "S_VALIDDATE"), validDate);
    ASSERT_TRUE(MassChangeDates(*dm, id, QDate(2027, 2, 1), QDate(2027, 3, 5), true));
    EXPECT_EQ(header(id, "S_SHIPDATE").toDateTime(), day(2027, 2, 1));
    EXPECT_EQ(header(id, "S_VALIDDATE").toDateTime(), day(2027, 3, 5));
    // With neither date given there is nothing to change, and the call reports false.
    EXPECT_FALSE(MassChangeDates(*dm, id, std::nullopt, std::nullopt, true));
}

// The result is an index from 0, or -1 if no line has the code. Blanks around the typed code are
// ignored.
TEST_F(PurchaseToolsTest, SearchFindsTheFirstLineOfTheCode)
{
    const std::vector<OrderLine> ls = ReadOrderLines(stk(), app(), orderWith({1, 1, 1}));
    EXPECT_EQ(FindOrderLine(ls, "P2"), 1);
    EXPECT_EQ(FindOrderLine(ls, " P3 "), 2);
    EXPECT_EQ(FindOrderLine(ls, "P9"), -1);
    EXPECT_EQ(ls.at(0).description, "Item P1");
}

// The new quantity runs through the line's pricing: 12 x 2 = 24, less 5 % = 1.20, gives 22.80 on
// the line and in the header. The commitment of P1-1 goes from 10 to 12 and its sibling P1-2 keeps
// its 5.
TEST_F(PurchaseToolsTest, ChangingTheQuantityPricesTheLineAndMovesItsItemsCommitment)
{
    balance("P1", 0, 5, 0, "P1-2");
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    const QString id = orderWith({10});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_COST = 2, S_RECVUNIT = 0.05 WHERE S_ID = ?", {id});
    // The SQL above sets cost and discount rate but computes no amounts. Typing the same quantity
    // again prices the line before the order is posted.
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, "S_QTY", 10));
    documents::DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(id), PostingResult::Done);
    ASSERT_DOUBLE_EQ(commitIn("P1"), 10);

    QStringList progress;
    env.dialogs().clear();
    // A progress text starts with the time and AM or PM. Cutting the first two words makes the
    // comparison independent of the clock.
    ASSERT_TRUE(ChangeEtdEtaQuantity(*dm, id, line(id), QDate(2027, 1, 2), QDate(2027, 2, 3), 12,
                                     [&](const QString &p) { progress << p.section(' ', 2); }));
    EXPECT_DOUBLE_EQ(lines(id, "S_QTY").front().toDouble(), 12);
    EXPECT_DOUBLE_EQ(lines(id, "S_DUEQTY").front().toDouble(), 12);
    EXPECT_DOUBLE_EQ(lines(id, "S_COSTDISC").front().toDouble(), 1.20);
    EXPECT_DOUBLE_EQ(lines(id, "S_COSTTOTAL").front().toDouble(), 22.80);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 22.80);
    EXPECT_DOUBLE_EQ(commitIn("P1"), 12);
    EXPECT_DOUBLE_EQ(
        db::scalar(stk(), "SELECT S_COMMIT_IN FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-2'").toDouble(), 5);
    EXPECT_EQ(lines(id, "S_ETD").front().toDateTime(), day(2027, 1, 2));
    EXPECT_EQ(header(id, "S_VALIDDATE").toDateTime(), day(2027, 2, 3));
    // The steps are reported in the order they run: the commitment first, then the dates, then the
    // amounts and totals.
    EXPECT_EQ(progress, (QStringList{"> Change S_COMMIT_IN", "> Change ETD/ETA", "> Change Data/Summary",
                                     "- Change ETD/ETA/Quantity Done"}));
}

TEST_F(PurchaseToolsTest, DatesOnlyKeepAFractionalQuantityItsDiscountAndWhatIsDue)
{
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    const QString id = orderWith({2.5, 10});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_COST = 2, S_RECVUNIT = 0.1 WHERE S_ID = ?", {id});
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, "S_QTY", 2.5));
    ASSERT_TRUE(TypeIntoLine(*dm, id, 2, "S_QTY", 10));
    documents::DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(id), PostingResult::Done);
    // the second line partly received
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SENTQTY = 4, S_DUEQTY = 6 WHERE S_ID = ? AND S_SEQNO = 2", {id});
    // Taken after posting and the receipt, so that the later comparison shows the effect of the
    // two date changes alone.
    const QVariantList totals = lines(id, "S_COSTTOTAL");
    const double headerTotal = header(id, "S_COSTTOTAL").toDouble();

    // an installation rounding quantities to whole numbers: the untouched box is still no change
    set([](PurchaseSettings &s) {
        s.rounding.qtyDigits = 0;
        s.rounding.costDigits = s.rounding.amountDigits = -2;
        s.rounding.enabled = true;
    });
    // The quantity handed over equals the stored 2.5, which marks it as unchanged. No progress
    // callback is needed; nullptr is accepted.
    ASSERT_TRUE(ChangeEtdEtaQuantity(*dm, id, line(id, 0), QDate(2027, 1, 2), QDate(2027, 2, 3), 2.5, nullptr));
    const OrderLine second = line(id, 1);
    EXPECT_FALSE(QuantityChangeable(second));
    // a quantity typed for a received line is not taken
    ASSERT_TRUE(ChangeEtdEtaQuantity(*dm, id, second, QDate(2027, 1, 3), QDate(2027, 2, 4), 99, nullptr));

    EXPECT_EQ(lines(id, "S_QTY"), (QVariantList{2.5, 10.0}));
    // The second line keeps 6 due. Had the date change written the quantity again, it would be
    // back at 10.
    EXPECT_EQ(lines(id, "S_DUEQTY"), (QVariantList{2.5, 6.0}));
    EXPECT_EQ(lines(id, "S_COSTTOTAL"), totals);
    EXPECT_DOUBLE_EQ(lines(id, "S_COSTDISC").front().toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), headerTotal);
    EXPECT_DOUBLE_EQ(commitIn("P1"), 2.5);
    EXPECT_DOUBLE_EQ(commitIn("P2"), 10);
    EXPECT_EQ(lines(id, "S_ETA"), (QVariantList{day(2027, 2, 4), day(2027, 2, 4)}));
}

// The trigger refuses the header's new S_VALIDDATE, a step that comes after the commitment has
// been moved. The checks on the commitment, the quantity and ETA therefore show that the earlier
// steps are taken back too. IS DISTINCT FROM also catches a change from an empty date.
TEST_F(PurchaseToolsTest, AFailedDateChangeLeavesOrderAndCommitmentAsBefore)
{
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    const QString id = orderWith({10});
    documents::DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(id), PostingResult::Done);
    const QVariantList eta = lines(id, "S_ETA");
    db::exec(stk(), "CREATE EXCEPTION E_TOOLS_ETD 'header refused'");
    db::exec(stk(), "CREATE TRIGGER T_TOOLS_ETD FOR STK_MLEDGER BEFORE UPDATE AS BEGIN"
                    " IF (NEW.S_VALIDDATE IS DISTINCT FROM OLD.S_VALIDDATE) THEN EXCEPTION E_TOOLS_ETD; END");
    EXPECT_FALSE(ChangeEtdEtaQuantity(*dm, id, line(id), QDate(2027, 1, 2), QDate(2027, 2, 3), 12, nullptr));
    EXPECT_TRUE(env.dialogs().last().contains("header refused")) << env.dialogs().last().toStdString();
    EXPECT_EQ(lines(id, "S_QTY"), (QVariantList{10.0}));
    EXPECT_EQ(lines(id, "S_ETA"), eta);
    EXPECT_DOUBLE_EQ(commitIn("P1"), 10);
}

// The adjustment of a posted order reads its grid's quantity and costs as
// number cells: a figure beyond a line's bounds, with more decimals than the
// setup keeps, or no number, is refused naming the row and the column, and
// neither the line nor the committed-in quantity moves (a typed
// 99999999999999 once raised it to 99,999,999,999,989).
TEST_F(PurchaseToolsTest, TheAdjustmentRefusesCellFiguresBeyondTheirBoundsNamingTheCell)
{
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    const QString id = orderWith({10});
    documents::DocumentPosting engine(*dm, posting());
    engine.Update(id);
    // Read once after posting, as the figure that each refused entry has to leave in place.
    const double committed = commitIn("P1");
    TdlgPurchaseADjust dlg(*dm);
    dlg.Load(id);
    ASSERT_EQ(dlg.wwDBGrid1->rowCount(), 1);
    // Covers figures that are too large, too small, negative or have too many decimals, text that
    // is no number, and 1035 nines, which is more than a double can hold.
    for (const QString &bad : {QString("99999999999999"), QString("10000000"), QString("1e-300"), QString("-5"),
                               QString("1.23456"), QString("abc"), QString(1035, '9')}) {
        SCOPED_TRACE(bad.left(20).toStdString());
        env.dialogs().clear();
        // Setting the cell's text makes the table report a changed cell, just as typing does, so
        // the refusal comes at once and no save is needed. Column 2 is the quantity.
        dlg.wwDBGrid1->item(0, 2)->setText(bad);
        ASSERT_FALSE(env.dialogs().texts().isEmpty());
        EXPECT_TRUE(env.dialogs().last().contains("Row 1, Quantity")) << env.dialogs().last().toStdString();
        // The message must not repeat the 1035 digits in full.
        EXPECT_LT(env.dialogs().last().size(), 160);
        EXPECT_DOUBLE_EQ(lines(id, "S_QTY").at(0).toDouble(), 10);
        EXPECT_DOUBLE_EQ(commitIn("P1"), committed);
    }
}
