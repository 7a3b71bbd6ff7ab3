// The posting of one store's till sales into its balance rows and flags.
#include "tests/period/SalesFixture.h"

#include "period/SalesPosting.h"
#include "period/dm_StkUpdate.h"
#include "platform/db/Errors.h"
#include "platform/db/LostCommit.h"

using namespace salestest;
using Outcome = period::StorePostingResult::Outcome;

namespace {

// Posts till lines of one store on real databases and checks what lands in its balance rows, line
// and receipt flags, date row and run log. A test seeds items, receipts and lines with the
// fixture's helpers, runs post() over a range of March days and reads the tables back. Flag and
// status decide what a run takes: lines at N, E or e go in, those at T, t or NULL stay out, so a
// posted line is not added again. The last tests make the run fail on purpose and check that the
// store comes out unposted and unlocked.
class PostingTest : public SalesTest {};

// One row of the table test: item type, subtotal setting and whether a balance row exists
// beforehand, with the three results that depend on them. The quantity and cost sums are the same
// in every case and so are not listed.
struct IncrementCase {
    const char *name;
    const char *type;
    bool subtotalSetting;
    bool rowExists;
    double disc, amt, balance;   // expected S_SALE_DISC, S_SALE_AMT, S_BALANCE
};

} // namespace

// q = 3, c = 2, n = 30, d = 4, s = 5 on a row that holds balance 10 or on none.
TEST_F(PostingTest, EachIncrementOfAGroup)
{
    // The setting moves s = 5 out of the amount and into the discount: off gives 4 and 30, on
    // gives 4 + 5 = 9 and 30 - 5 = 25. An NM row goes from 10 to 10 - 3 = 7, or from nothing to
    // -3, while SI and HM rows stay at 10 or 0.
    const IncrementCase cases[] = {
        {"plain, row exists", "NM", false, true, 4, 30, 7},
        {"plain, new row", "NM", false, false, 4, 30, -3},
        {"subtotal discount moved", "NM", true, true, 9, 25, 7},
        {"SI keeps its balance", "SI", false, true, 4, 30, 10},
        {"SI new row has no balance", "SI", true, false, 9, 25, 0},
        {"HM keeps its balance", "HM", false, true, 4, 30, 10},
    };
    // The one counter serves as item suffix, receipt number and day of March, so each case posts a
    // day and an item of its own and sees nothing of the cases before it.
    int trans = 0;
    for (const IncrementCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString("IT%1").arg(++trans);
        item(id, c.type, 1.5);
        if (c.rowExists)
            balance(id, 10);
        receipt(trans, day(trans));
        // Both lines share item, date and unit cost and so form one group: quantity 1 + 2 = 3, net
        // 10 + 20 = 30, d = 1 + 3 = 4 and s = 2 + 3 = 5.
        line(trans, 1, day(trans), {id, 1, 10, 1, 2, 2, c.type});
        line(trans, 2, day(trans), {id, 2, 20, 3, 3, 2, c.type});
        const auto r = post(trans, trans, c.subtotalSetting);
        ASSERT_EQ(r.outcome, Outcome::Posted) << r.statusText.toStdString();
        for (const char *col : {"S_SALE", "S_YSALE", "S_DSALE"})
            EXPECT_DOUBLE_EQ(mv(id, col).toDouble(), 3) << col;
        // The cost comes from the unit cost on the line, not the 1.5 of the item: 3 * 2 = 6.
        for (const char *col : {"S_SALE_COST", "S_YSALE_COST", "S_DSALE_COST"})
            EXPECT_DOUBLE_EQ(mv(id, col).toDouble(), 6) << col;
        EXPECT_DOUBLE_EQ(mv(id, "S_SALE_DISC").toDouble(), c.disc);
        EXPECT_DOUBLE_EQ(mv(id, "S_YSALE_DISC").toDouble(), c.disc);
        EXPECT_DOUBLE_EQ(mv(id, "S_SALE_AMT").toDouble(), c.amt);
        EXPECT_DOUBLE_EQ(mv(id, "S_YSALE_AMT").toDouble(), c.amt);
        EXPECT_DOUBLE_EQ(mv(id, "S_BALANCE").toDouble(), c.balance);
        EXPECT_EQ(mv(id, "S_LSDATE").toDateTime(), day(trans));
        EXPECT_FALSE(mv(id, "S_UPDATE").isNull());
        // The expected 1.5 is the item master's cost, not the 2 on the lines; an existing row's
        // average is not checked here.
        if (!c.rowExists) {
            EXPECT_DOUBLE_EQ(mv(id, "S_AVGCOST").toDouble(), 1.5) << "a new row's average cost is the unit cost";
        }
        EXPECT_EQ(lineFlag(trans, 1), "T");
        EXPECT_EQ(receiptFlag(trans), "T");
    }
}

TEST_F(PostingTest, GroupsByDateAndCostNegativeQuantityAndLastSaleDate)
{
    item("A");
    item("B");
    receipt(1, day(2));
    line(1, 1, day(2), {"A", 2, 20, 0, 0, 2});
    line(1, 2, day(2), {"A", 1, 10, 0, 0, 3});   // a second unit cost the same day
    receipt(2, day(3));
    line(2, 1, day(3), {"A", 4, 40, 0, 0, 2});   // a second close date
    line(2, 2, day(3), {"B", -2, -20, 0, 0, 5}); // a refund
    // A group is one item, close date and unit cost. A on day 2 at 2, A on day 2 at 3, A on day 3
    // at 2 and B on day 3 at 5 make four groups from two receipts.
    const auto r = post(1, 5);
    ASSERT_EQ(r.outcome, Outcome::Posted);
    EXPECT_EQ(r.groups, 4);
    EXPECT_EQ(r.receipts, 2);
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 7);
    // Each group is costed at its own unit cost before they meet in one row: 4 + 3 + 8 = 15. No
    // balance was seeded, so the row ends at 0 - 7 = -7.
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE_COST").toDouble(), 2 * 2 + 1 * 3 + 4 * 2);
    EXPECT_DOUBLE_EQ(mv("A", "S_BALANCE").toDouble(), -7);
    EXPECT_EQ(mv("A", "S_LSDATE").toDateTime(), day(3));
    EXPECT_DOUBLE_EQ(mv("B", "S_SALE").toDouble(), -2);
    EXPECT_DOUBLE_EQ(mv("B", "S_SALE_COST").toDouble(), -10);
    EXPECT_DOUBLE_EQ(mv("B", "S_BALANCE").toDouble(), 2) << "a refund raises the balance";

    // an earlier range never moves the last-sale date back
    receipt(3, day(1));
    line(3, 1, day(1), {"A", 1});
    // This range holds day 1 alone, so only the new unit is added: 7 + 1 = 8.
    ASSERT_EQ(post(1, 1).outcome, Outcome::Posted);
    EXPECT_EQ(mv("A", "S_LSDATE").toDateTime(), day(3));
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 8);
    // Day 3 is the latest close date the first run met, not day 5, the end of the range it was
    // given.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_UPDATE FROM STK_DATE_UPDATE WHERE S_STORE = 'S01'").toDateTime(), day(3))
        << "the store's posted date never falls back either";
}

TEST_F(PostingTest, MissingItemIsAnErrorUntilCreatedAndFlagsDecideWhatIsTaken)
{
    item("A");
    receipt(1, day(2));
    line(1, 1, day(2), {"A", 1});
    line(1, 2, day(2), {"GONE", 5});
    receipt(2, day(2));
    line(2, 1, day(2), {"A", 10, 10, 0, 0, 2, "NM", QVariant()});   // NULL flag: never taken
    line(2, 2, day(2), {"A", 100, 10, 0, 0, 2, "NM", "N", "XX"});   // other status: never taken
    line(2, 3, day(2), {"A", 1000, 10, 0, 0, 2, "NM", "e"});        // restored: taken like a fresh line
    line(2, 4, day(2), {"A", 10000, 10, 0, 0, 2, "NM", "t"});       // cleared: never taken
    receipt(3, day(2), QVariant());                                   // NULL receipt: never counted
    line(3, 1, day(2), {"A", 0.5, 10, 0, 0, 2, "NM", QVariant()});

    auto r = post(2, 2);
    ASSERT_EQ(r.outcome, Outcome::Posted);
    // The quantities of A differ by powers of ten, with 0.5 under the NULL receipt, so this one
    // sum tells which lines were taken: 1 from receipt 1 and 1000 from the restored line.
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 1001);
    EXPECT_TRUE(mv("GONE", "S_SALE").isNull());
    EXPECT_EQ(lineFlag(1, 1), "T");
    // A missing item marks its own line only; the line of A on the same receipt is posted in the
    // same run.
    EXPECT_EQ(lineFlag(1, 2), "E");
    EXPECT_EQ(receiptFlag(1), "E") << "E wins over T";
    EXPECT_TRUE(lineFlag(2, 1).isNull());
    EXPECT_EQ(lineFlag(2, 2), "N");
    EXPECT_EQ(lineFlag(2, 3), "T");
    EXPECT_EQ(lineFlag(2, 4), "t");
    EXPECT_EQ(receiptFlag(2), "T");
    EXPECT_TRUE(receiptFlag(3).isNull());
    // Receipt 2 counts as updated and receipt 1, in error, as skipped. Receipt 3 with its NULL
    // flag is in neither count.
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.skipped, 1);

    // the item is created: the next run posts the error line once
    item("GONE");
    // The same range is run again: a line at E is taken just like one at N, so no reset of its
    // flag is needed once the item exists.
    r = post(2, 2);
    EXPECT_DOUBLE_EQ(mv("GONE", "S_SALE").toDouble(), 5);
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 1001) << "posted lines are never taken again";
    EXPECT_EQ(lineFlag(1, 2), "T");
    EXPECT_EQ(receiptFlag(1), "T");
    // The count follows the flags as they stand after the run, not what this run changed: receipt
    // 2 was T already and is counted again beside receipt 1.
    EXPECT_EQ(r.updated, 2);
    EXPECT_EQ(r.skipped, 0);
}

TEST_F(PostingTest, ReceiptPasses)
{
    item("A");
    // a cleared error line beside a posted line: the receipt turns T
    receipt(1, day(2), "E");
    line(1, 1, day(2), {"A", 1, 10, 0, 0, 2, "NM", "T"});
    line(1, 2, day(2), {"X", 1, 10, 0, 0, 2, "NM", "t"});
    // no qualifying line at all: pass 3 sets it T
    receipt(2, day(2));
    line(2, 1, day(2), {"A", 1, 10, 0, 0, 2, "NM", "N", "VD"});
    // a receipt of another status code is never touched
    receipt(3, day(2), "N", "VD");
    // an HB receipt is posted and marked like NS
    receipt(4, day(2), "N", "HB");
    line(4, 1, day(2), {"A", 2, 10, 0, 0, 2, "NM", "N", "HB"});
    const auto r = post(2, 2);
    EXPECT_EQ(receiptFlag(1), "T");
    EXPECT_EQ(receiptFlag(2), "T");
    EXPECT_EQ(receiptFlag(3), "N");
    EXPECT_EQ(receiptFlag(4), "T");
    // Receipt 1's line at T and receipt 2's VD line bring nothing, so only the 2 units of the HB
    // line arrive.
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 2);
    // Receipts 1, 2 and 4 now stand at T. Receipt 3 still holds N and is the one skipped.
    EXPECT_EQ(r.updated, 3);
    EXPECT_EQ(r.skipped, 1) << "counted whatever the status";
}

TEST_F(PostingTest, StoreWithoutQualifyingLinesStaysFlaggedForTheByDatePass)
{
    // The row starts at T with the date 1900, so the checks below can tell a flag left alone from
    // one cleared, and see the date move.
    db::exec(stk(), "INSERT INTO STK_DATE_UPDATE (S_STORE, S_UPDATE, S_SALES_UPDATE) VALUES ('S01', ?, 'T')",
             {QDate(1900, 1, 1).startOfDay()});
    receipt(1, day(2));
    const auto r = post(2, 2);
    ASSERT_EQ(r.outcome, Outcome::Posted);
    // Without a group no balance row is written and the store's flag stays T, yet the receipt is
    // still marked and the posted date still moves up to day 2.
    EXPECT_EQ(r.groups, 0);
    EXPECT_EQ(receiptFlag(1), "T");
    EXPECT_EQ(db::scalar(stk(), "SELECT S_SALES_UPDATE FROM STK_DATE_UPDATE").toString(), "T");
    EXPECT_EQ(db::scalar(stk(), "SELECT S_UPDATE FROM STK_DATE_UPDATE").toDateTime(), day(2));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT").toInt(), 0);

    item("A");
    line(1, 1, day(2), {"A"});
    // The first run marked the receipt T while it had no line. Putting it back to N gives the
    // second run a fresh receipt with one line, and that group is what clears the store's flag.
    db::exec(stk(), "UPDATE POS_SALES SET SALES_UPDATE = 'N'");
    post(2, 2);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_SALES_UPDATE FROM STK_DATE_UPDATE").toString(), "F");
}

// A run writes the date rows of its own stores only: S02's row, flagged by a
// run at another workstation, is neither cleared nor rerun by this one.
TEST_F(PostingTest, ARunPreparesAndRerunsOnlyTheDateRowsOfItsStores)
{
    db::exec(stk(), "INSERT INTO STK_DATE_UPDATE (S_STORE, S_UPDATE, S_SALES_UPDATE) VALUES ('S01', ?, 'F')",
             {day(2)});
    // S02 is already at T with a NULL date, so either a cleared flag or a filled-in date would
    // show that the run had touched it.
    db::exec(stk(), "INSERT INTO STK_DATE_UPDATE (S_STORE, S_UPDATE, S_SALES_UPDATE) VALUES ('S02', NULL, 'T')");
    period::TdmStkUpdate dm(sys(), app(), stk());
    dm.PrepareStoreDates({"S01", "S03"});
    // A store without a row reads as "missing", which keeps it apart from a row whose date is
    // NULL; both carry an invalid QDateTime.
    auto row = [&](const char *store) {
        const std::vector<db::Row> r =
            db::rows(stk(), "SELECT S_SALES_UPDATE, S_UPDATE FROM STK_DATE_UPDATE WHERE S_STORE = ?", {store});
        return r.empty() ? std::make_pair(QString("missing"), QDateTime())
                         : std::make_pair(r[0].at(0).toString(), r[0].at(1).toDateTime());
    };
    EXPECT_EQ(row("S01"), std::make_pair(QString("T"), day(2))) << "flagged, its date kept";
    EXPECT_EQ(row("S03"), std::make_pair(QString("T"), QDate(1900, 1, 1).startOfDay())) << "inserted";
    EXPECT_EQ(row("S02"), std::make_pair(QString("T"), QDateTime())) << "another run's row untouched";
    // S02 is at T in the table too but is not in the list, so the list covers the stores that were
    // prepared and not every flagged row. Each code has a comma before it, the first one included.
    EXPECT_EQ(dm.FlaggedStores(), ",S01,S03");
}

TEST_F(PostingTest, PackagePartsLoseQuantityTimesPartQuantity)
{
    item("PKG", "HM", 9);
    item("P1", "NM", 1);
    item("P2", "SI", 1);
    item("P3", "NM", 4);
    part("PKG", "P1", 2);
    part("PKG", "P2", 3);
    part("PKG", "P3", 1);
    part("PKG", "P9", 5);   // not in the item master: passed over
    balance("P1", 50);
    balance("P2", 50);
    receipt(1, day(2));
    // Four packages are sold, so P1 moves by 4 * 2 = 8, P2 by 4 * 3 = 12 and P3 by 4 * 1 = 4.
    line(1, 1, day(2), {"PKG", 4, 40, 0, 0, 9, "HM"});
    ASSERT_EQ(post(2, 2).outcome, Outcome::Posted);
    EXPECT_DOUBLE_EQ(mv("PKG", "S_SALE").toDouble(), 4);
    EXPECT_DOUBLE_EQ(mv("PKG", "S_BALANCE").toDouble(), 0);
    // 50 - 8 = 42. The 8 goes to the S_HMSALE and S_YHMSALE columns and not to S_SALE, which keeps
    // units sold inside packages apart from units sold by themselves.
    EXPECT_DOUBLE_EQ(mv("P1", "S_BALANCE").toDouble(), 42);
    EXPECT_DOUBLE_EQ(mv("P1", "S_HMSALE").toDouble(), 8);
    EXPECT_DOUBLE_EQ(mv("P1", "S_YHMSALE").toDouble(), 8);
    EXPECT_DOUBLE_EQ(mv("P1", "S_SALE").toDouble(), 0) << "a part's own sales stay";
    EXPECT_DOUBLE_EQ(mv("P2", "S_BALANCE").toDouble(), 50) << "an SI part keeps its balance";
    EXPECT_DOUBLE_EQ(mv("P2", "S_HMSALE").toDouble(), 12);
    EXPECT_DOUBLE_EQ(mv("P3", "S_BALANCE").toDouble(), -4) << "a part without a row gets one";
    EXPECT_DOUBLE_EQ(mv("P3", "S_AVGCOST").toDouble(), 4);
    // A part missing from the item master gets no row at all and does not stop the run, unlike a
    // sold line whose item is missing, which turns E.
    EXPECT_TRUE(mv("P9", "S_BALANCE").isNull());
}

TEST_F(PostingTest, TheFifteenLogLinesInOrder)
{
    item("A");
    receipt(1, day(2));
    line(1, 1, day(2), {"A"});
    line(1, 2, day(2), {"GONE"});
    const auto r = post(2, 2);
    // Kind, message and record are joined into one string per entry, so a single list comparison
    // checks all three together with their order.
    QStringList got;
    for (const auto &l : r.log) {
        got << QString::number(l.kind) + "|" + l.message + "|" + l.record;
        EXPECT_EQ(l.store, "S01");
    }
    const QString e = "0|   Elapsed Time : 00:00:00|";
    // The records are counts: A and GONE give 2, their receipt gives 1. Only the ErrorList entry
    // has kind 1. These are fourteen entries; the fifteenth is the lock message checked below.
    const QStringList want = {"0|Consolidate Sales Period : 02/03/2026 - 02/03/2026|",
                              e,
                              "0|Update Stock Inventory/Movement|2",
                              e,
                              "1|Update Sales Data : ErrorList|",
                              e,
                              "0|Update Sales Data : POS_SALESDTL|2",
                              e,
                              "0|Update Sales Data : POS_SALES|1",
                              e,
                              "0|Update Sales Detail (E)|",
                              e,
                              "0|Update Completed|",
                              e};
    EXPECT_EQ(got, want);

    // line 1: a store held elsewhere
    db::exec(sys(), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = 'A'");
    // A store held by a document posting ends the run before its first step, so the lock message
    // is the only entry and no elapsed time follows it.
    const auto locked = post(2, 2);
    EXPECT_EQ(locked.outcome, Outcome::Locked);
    ASSERT_EQ(locked.log.size(), 1u);
    EXPECT_EQ(locked.log[0].kind, 1);
    EXPECT_EQ(locked.log[0].message, "Store has been locked for other process");
}

TEST_F(PostingTest, AFailureRollsBackTheStoreAndLetsItsFlagGo)
{
    item("A");
    item("B");
    receipt(1, day(2));
    line(1, 1, day(2), {"A", 1});
    line(1, 2, day(2), {"B", 1});
    // the last group's balance write fails once
    db::runScript(stk(), "CREATE SEQUENCE G_FAIL;\n"
                         "CREATE EXCEPTION E_FAIL 'balance write refused';\n"
                         "SET TERM ^ ;\n"
                         "CREATE TRIGGER T_FAIL FOR STK_MOVEMENT BEFORE INSERT OR UPDATE AS BEGIN"
                         " IF (NEW.S_PLULINKID = 'B' AND GEN_ID(G_FAIL, 1) = 1) THEN EXCEPTION E_FAIL; END^\n"
                         "SET TERM ; ^\n");
    // The trigger refuses the first write of B's row only. A sequence keeps its value through a
    // rollback, so the next pass draws 2 instead of 1 and goes through.
    const auto failed = post(2, 2);
    EXPECT_EQ(failed.outcome, Outcome::RolledBack);
    EXPECT_TRUE(failed.statusText.startsWith("EDatabaseError Error - Update Denied - ")) << failed.statusText.toStdString();
    EXPECT_EQ(failed.log.back().kind, 1);
    EXPECT_EQ(failed.log.back().message, failed.statusText);
    // A's row was written before B's failed; it is gone because all groups of a store share one
    // transaction.
    EXPECT_TRUE(mv("A", "S_SALE").isNull()) << "nothing of the store survives";
    EXPECT_EQ(lineFlag(1, 1), "N");
    EXPECT_EQ(salesFlag(), "F");

    // the next pass posts every line once
    ASSERT_EQ(post(2, 2).outcome, Outcome::Posted);
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 1);
    EXPECT_DOUBLE_EQ(mv("B", "S_SALE").toDouble(), 1);
    // A third pass finds both lines at T and adds nothing, so A stays at 1.
    ASSERT_EQ(post(2, 2).outcome, Outcome::Posted);
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 1);
}

TEST_F(PostingTest, AnErrorBeforeTheStoresWorkEndsTheRunButFreesTheStore)
{
    receipt(1, day(2));
    // Renaming a column that the posting reads makes its statement fail before any group is
    // written.
    db::exec(stk(), "ALTER TABLE POS_SALESDTL ALTER COLUMN SDTL_ITEMTYPE TO SDTL_KIND");
    // the run returns its outcome and logs it, however early it fails
    const auto failed = post(2, 2);
    // The failure comes back as an outcome, not as an exception, so a caller has to look at the
    // result to notice it.
    EXPECT_EQ(failed.outcome, Outcome::RolledBack);
    ASSERT_FALSE(failed.log.empty());
    EXPECT_EQ(failed.log.back().kind, 1);
    EXPECT_EQ(salesFlag(), "F") << "no longer left locked until Locking Reset";
    EXPECT_EQ(receiptFlag(1), "N");
}

// A store whose flag cannot be taken because the database cannot be reached
// (the flag's own commit cut) is told in the lost-connection words, never as
// a store another process holds; a failure before the guarded part (the
// stock database gone) returns the run's outcome and logs it. Either way
// nothing is posted and the flag is free again.
TEST_F(PostingTest, AStoreThatCannotBeReachedIsToldSoAndEveryWayOutIsLogged)
{
    item("A");
    receipt(1, day(2));
    line(1, 1, day(2), {"A", 1});
    const auto posted = [&] {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT").toInt();
    };
    // The flag is read from the system database, where it is committed apart from the store's work
    // in the stock database. A rollback of that work does not free it; the run has to.
    const auto flagSet = [&] {
        return db::exists(sys(), "SELECT 1 FROM MAS_STORE WHERE M_CODE = 'S01' AND M_SALES_UPDATE = 'T'");
    };

    // The cut is aimed at the system database, where the commit that takes the flag is the first
    // to be hit.
    db::cutNextCommit(db::CommitCut::BeforeSent, sys());
    const auto cut = post(2, 2);
    // The cut is disarmed before the checks, so that no later commit of this test is hit by it.
    db::cutNextCommit(db::CommitCut::None, db::Database());
    EXPECT_EQ(cut.outcome, Outcome::RolledBack);
    EXPECT_TRUE(cut.statusText.contains("Connection Lost !")) << cut.statusText.toStdString();
    ASSERT_FALSE(cut.log.empty());
    for (const auto &l : cut.log)
        EXPECT_NE(l.message, "Store has been locked for other process");
    EXPECT_EQ(posted(), 0);
    EXPECT_FALSE(flagSet());

    // the stock database gone once the flag is taken
    db::Database gone = db::connectDirect("CoStkGone", stk().databaseName());
    db::disconnect("CoStkGone");
    // PostStoreSales is called directly because the closed handle has to take the place of the
    // fixture's stock connection. The lambda is run on the spot to build the input.
    const auto failed = period::PostStoreSales({sys(), app(), gone}, [] {
        period::StorePostingInput in;
        in.store = "S01";
        in.from = QDate(2026, 3, 2);
        in.thru = QDate(2026, 3, 2);
        in.keyword = "UPDATE";
        return in;
    }(), {});
    EXPECT_EQ(failed.outcome, Outcome::RolledBack);
    ASSERT_FALSE(failed.log.empty());
    EXPECT_EQ(failed.log.back().kind, 1);
    EXPECT_TRUE(failed.statusText.contains("Update Denied")) << failed.statusText.toStdString();
    EXPECT_EQ(posted(), 0);
    EXPECT_FALSE(flagSet());
}
