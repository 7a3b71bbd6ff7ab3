// Two workstations on one delivery, its order, its store or the invoice
// counter at the same moment, and a posting killed in another process.
#include "DeliveryFixture.h"

#include "sales/DeliveryPacking.h"
#include "sales/DeliveryTaxTools.h"
#include "sales/SalesDocTools.h"
#include "shell/StoreLock.h"
#include "tests/support/KilledPosting.h"
#include "tests/support/Races.h"

#include <QProcess>

using namespace sales;
using documents::DocumentPosting;
using documents::PostingResult;

// Lets two workstations, each with its own module and connections, act on the same stock at once
// and then checks the database through the fixture. Most tests prepare documents, clear the
// fixture's modules, run both sides with together() and accept either winner, checking only what
// must hold in both orders. Two tests fix the moment instead: one starts a writer from inside the
// rebuild's log callback, the other kills a child process in the middle of a posting. Stock,
// reservations, invoice counter and store mark are the shared state that has to agree at the end.
class DeliveryRaceTest : public DeliveryFixture {
protected:
    using Station = testsupport::Workstation<TdmDelivery>;
    // Static, so the writers' lambdas below can call it although they capture nothing.
    static PackingCall call()
    {
        PackingCall c;
        c.currentItem = "P1";
        return c;
    }
};

TEST_F(DeliveryRaceTest, TwoPostingsOfOneDeliveryMoveStockOnce)
{
    setBalance("P1-00", 10);
    const QString id = delivery({{"P1", 4}});
    // Drops the modules that built the delivery, so only the two stations work on it from here on.
    modules.clear();
    // Messages come from both threads; they are gathered here and shown when a check fails.
    testsupport::ThreadSafeDialogs dialogs;
    Station a(env, "A"), b(env, "B");
    PostingResult ra{}, rb{};
    testsupport::together([&] { ra = DocumentPosting(*a.dm, posting()).Update(id, "H"); },
                          [&] { rb = DocumentPosting(*b.dm, posting()).Update(id, "H"); });
    // Exactly one posting may succeed, and which one is left open.
    EXPECT_EQ(int(ra == PostingResult::Done) + int(rb == PostingResult::Done), 1) << dialogs.all().join(" | ").toStdString();
    // 10 - 4 = 6; a second movement would leave 2 and count 8 as delivered.
    EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), 6);
    EXPECT_DOUBLE_EQ(movement("P1-00", "S_DELIVERY"), 4);
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "0000000001");
    // The losing posting must not use up a number, so the counter stands at the first one.
    EXPECT_EQ(invoiceCounter(), "0000000001");
    // An empty mark shows that neither side has left the store held.
    EXPECT_EQ(storeMark(), "");
}

TEST_F(DeliveryRaceTest, TwoSendCommitsReserveOnce)
{
    setBalance("P1-00", 10);
    setBalance("P2-00", 10);
    const QString id = delivery({{"P1", 2.5}, {"P2", 3}});
    modules.clear();
    testsupport::ThreadSafeDialogs dialogs;
    Station a(env, "A"), b(env, "B");
    int ma = 0, mb = 0;
    testsupport::together([&] { SendCommit(*a.dm, id, call(), &ma); }, [&] { SendCommit(*b.dm, id, call(), &mb); });
    // The counts of both stations are added: the two lines are reserved once between them,
    // whichever station does it.
    EXPECT_EQ(ma + mb, 2) << dialogs.all().join(" | ").toStdString();
    // Reserved twice, this would be 5, and P2 would stand at 6.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 2.5);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 3);
}

TEST_F(DeliveryRaceTest, PostingRacingTheCancelOfItsOrder)
{
    setBalance("P1-00", 100);
    // Repeated because the threads may meet in a different order each time; both outcomes are
    // handled below.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        setBalance("P1-00", 100, 0);
        const QString order = salesOrder({{"P1", 10}});
        const QString id = fromOrder(order, {{"P1", 4, 1}});
        modules.clear();
        testsupport::ThreadSafeDialogs dialogs;
        Station a(env, "A");
        testsupport::Workstation<TdmSalesOrder> b(env, "B");
        PostingResult ra{}, rb{};
        testsupport::together([&] { ra = DocumentPosting(*a.dm, posting()).Update(id, "H"); },
                              [&] { rb = CancelSalesDocument(*b.dm, order, false); });
        // The cancel has to succeed in either order; only the posting may lose.
        EXPECT_EQ(rb, PostingResult::Done) << dialogs.all().join(" | ").toStdString();
        EXPECT_EQ(header(order, "S_SETTLE").toString(), "C");
        // whichever came first, the order's 10 is released once
        EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
        if (ra == PostingResult::Done) {
            // 100 less the 4 delivered, as the posting came through before the cancel.
            EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), 96);
        } else {
            // refused by its checks, or rolled back when the cancel came in between
            EXPECT_TRUE(ra == PostingResult::Refused || ra == PostingResult::RolledBack);
            // The posting must name the cancelled order as its reason, so a failure with another
            // cause is not taken for the expected one.
            EXPECT_TRUE(dialogs.all().join(" | ").contains(OrderCancelledText(header(order, "S_REFNO").toString())))
                << dialogs.all().join(" | ").toStdString();
            // The losing posting leaves the delivery held and the stock untouched, so nothing of a
            // partial run remains.
            EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
            EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), 100);
        }
        // Takes this round's order and delivery out of the way, so they do not count in the next
        // round.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'T' WHERE S_ID IN (?, ?)", {order, id});
    }
}

TEST_F(DeliveryRaceTest, TwoPostingsTakeDistinctInvoiceNumbers)
{
    const QString first = delivery({{"P1", 1}});
    const QString second = delivery({{"P2", 1}});
    // Put in another store, so the two postings do not wait for or refuse each other over the
    // store and meet only at the shared invoice counter.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_FROM = 'S02' WHERE S_ID = ?", {second});
    modules.clear();
    testsupport::ThreadSafeDialogs dialogs;
    Station a(env, "A"), b(env, "B");
    PostingResult ra{}, rb{};
    testsupport::together([&] { ra = DocumentPosting(*a.dm, posting()).Update(first, "H"); },
                          [&] { rb = DocumentPosting(*b.dm, posting()).Update(second, "H"); });
    ASSERT_EQ(ra, PostingResult::Done) << dialogs.all().join(" | ").toStdString();
    ASSERT_EQ(rb, PostingResult::Done) << dialogs.all().join(" | ").toStdString();
    const QStringList numbers{header(first, "S_INVOICENO").toString(), header(second, "S_INVOICENO").toString()};
    // Either delivery may get the first number, so both values are looked for without regard to
    // order.
    EXPECT_TRUE(numbers.contains("0000000001") && numbers.contains("0000000002")) << numbers.join(",").toStdString();
    EXPECT_EQ(invoiceCounter(), "0000000002");
}

TEST_F(DeliveryRaceTest, RebuildRacingAPosting)
{
    setBalance("P1-00", 100);
    const QString posted = delivery({{"P1", 3}});
    const QString stays = delivery({{"P1", 2}});
    // Each delivery is reserved through the module made last, giving 3 + 2 = 5 before the race.
    for (const QString &id : {posted, stays})
        ASSERT_EQ(SendCommit(*modules.back(), id, call()), PackingResult::Done) << shown();
    ASSERT_DOUBLE_EQ(commitOut("P1-00"), 5);
    modules.clear();
    testsupport::ThreadSafeDialogs dialogs;
    Station a(env, "A"), b(env, "B");
    PostingResult ra{};
    PackingResult rb{};
    testsupport::together([&] { ra = DocumentPosting(*a.dm, posting()).Update(posted, "H"); },
                          [&] { rb = RebuildCommitOut(b.sys, b.stk, "S01"); });
    // one may find the store busy; the other's result is whole
    EXPECT_TRUE(ra == PostingResult::Done || rb == PackingResult::Done) << dialogs.all().join(" | ").toStdString();
    // Posting releases the 3 of its own delivery and leaves 2; if it was turned away, all 5 stay.
    // A rebuild that wrote sums read before the posting would bring the 5 back.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), ra == PostingResult::Done ? 2 : 5);
    EXPECT_EQ(storeMark(), "");
}

// The rebuild of the store's reservations while another workstation changes
// one: the other's Send Commit, line delete, Clear All, order cancel or
// settlement commits after the rebuild has read the dues and lines, just
// before it writes. The balance row ends as the dues and committed lines
// say: the rebuild either wrote them after the change or failed whole, and
// is never written over the change.
TEST_F(DeliveryRaceTest, RebuildNeverLosesAReservationChangedWhileItRuns)
{
    setBalance("P1-00", 100);
    // what the rebuild would write: the open orders' dues and the held deliveries' reservations
    const auto truth = [&] {
        // Adds what is still due on open orders of the store to what held deliveries have reserved
        // on lines marked COMMIT. A sum over no rows is null, so COALESCE turns each part into 0
        // before they are added.
        return db::scalar(stk(), "SELECT COALESCE(SUM(L.S_DUEQTY), 0) FROM STK_SLEDGER L JOIN STK_MLEDGER H"
                                 " ON H.S_ID = L.S_ID WHERE H.S_DOCUMENT = 'S' AND H.S_STATUS = 'P'"
                                 " AND COALESCE(H.S_SETTLE, 'N') NOT IN ('Y', 'C') AND H.S_STORE_FROM = 'S01'"
                                 " AND L.S_DUEQTY > 0 AND L.S_PLULINKID = 'P1-00'")
                   .toDouble()
               + db::scalar(stk(), "SELECT COALESCE(SUM(ROUND(L.S_FOC, 2)), 0) FROM STK_SLEDGER L JOIN STK_MLEDGER H"
                                   " ON H.S_ID = L.S_ID WHERE H.S_DOCUMENT = 'D' AND H.S_STATUS = 'H'"
                                   " AND H.S_STORE_FROM = 'S01' AND L.S_SUPPLIER = 'COMMIT' AND L.S_PLULINKID = 'P1-00'")
                     .toDouble();
    };
    using OrderStation = testsupport::Workstation<TdmSalesOrder>;
    // Each writer is handed both stations and both documents and uses the ones it needs, so the
    // loop can run them all alike.
    struct Writer {
        const char *name;
        bool targetCommitted;   // the target delivery's line reserved before the rebuild
        std::function<void(Station &, OrderStation &, const QString &target, const QString &order)> act;
    } writers[] = {
        {"Send Commit", false,
         [](Station &d, OrderStation &, const QString &target, const QString &) { SendCommit(*d.dm, target, call()); }},
        {"line delete", true,
         [](Station &d, OrderStation &, const QString &target, const QString &) {
             // The target has a single line, so its smallest sequence number is the line to
             // delete.
             d.dm->DeleteLine(target, "H",
                              db::scalar(d.stk, "SELECT MIN(S_SEQNO) FROM STK_SLEDGER WHERE S_ID = ?", {target}).toInt());
         }},
        {"Clear All", true,
         [](Station &d, OrderStation &, const QString &target, const QString &) { ClearAllLines(*d.dm, target); }},
        {"order cancel", false,
         [](Station &, OrderStation &o, const QString &, const QString &order) {
             CancelSalesDocument(*o.dm, order, false);
         }},
        {"order settlement", false,
         [](Station &, OrderStation &o, const QString &, const QString &order) {
             SettleSalesOrder(*o.dm, order, false);
         }},
    };
    const int timeout = db::lockTimeout();
    // The writer runs on the same thread, inside the rebuild's callback, so the rebuild cannot
    // free a lock while the writer waits for it. A short timeout lets such a wait fail instead of
    // holding up the test.
    db::setLockTimeout(1);
    for (int round = 0; round < 2; ++round)
        for (const Writer &w : writers) {
            SCOPED_TRACE(std::string(w.name) + " round " + std::to_string(round));
            db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'T'");   // earlier rounds' documents out of the way
            setBalance("P1-00", 100, 0);
            // A reservation of 2 that no writer touches, so a rebuild that lost other rows would
            // show as well.
            const QString kept = delivery({{"P1", 2}});
            ASSERT_EQ(SendCommit(*modules.back(), kept, call()), PackingResult::Done) << shown();
            const QString target = delivery({{"P1", 3}});
            if (w.targetCommitted)
                ASSERT_EQ(SendCommit(*modules.back(), target, call()), PackingResult::Done) << shown();
            const QString order = salesOrder({{"P1", 10}});
            // The start has to agree already: 2 + 10 = 12, or 15 when the target's 3 are reserved
            // too. Otherwise a later difference could not be laid to the race.
            ASSERT_DOUBLE_EQ(commitOut("P1-00"), truth());
            modules.clear();
            testsupport::ThreadSafeDialogs dialogs;
            Station d(env, "D");
            OrderStation o(env, "O");
            const double before = truth();
            bool acted = false;
            RebuildLog log;
            // The rebuild reports its steps through this callback, so the writer can be started at
            // one exact step. Only the first such line triggers it; if the step is logged again,
            // the writer does not run twice.
            log.line = [&](const QString &line) {
                if (acted || line != "> CLEAR COMMIT IN")
                    return;
                // Set before the writer runs, so the flag holds whatever happens inside it.
                acted = true;
                w.act(d, o, target, order);
            };
            QString error;
            // Runs on the fixture's connections, while the writers use those of their stations, so
            // the two are separate clients of the database.
            const PackingResult r = RebuildCommitOut(sys(), stk(), "S01", log, &error);
            ASSERT_TRUE(acted);
            // Guards the test itself: Send Commit should take the sum from 12 to 15 and a deleted
            // line from 15 to 12. Without a change the next check would prove nothing.
            EXPECT_NE(truth(), before) << "the writer changed nothing: " << dialogs.all().join(" | ").toStdString();
            // Checked whatever the rebuild returned: a failed rebuild must leave the writer's
            // figure in place, a finished one must have included it.
            EXPECT_DOUBLE_EQ(commitOut("P1-00"), truth())
                << "rebuild " << int(r) << " " << error.toStdString() << " | " << dialogs.all().join(" | ").toStdString();
            EXPECT_EQ(storeMark(), "");
        }
    // The timeout is a shared setting, so the former value is put back for the tests that follow.
    db::setLockTimeout(timeout);
}

// A posting killed in the middle of its lines, in another process: nothing
// moved, the reservations and the invoice counter as before, and the store
// free; the delivery posts afterwards, once.
TEST_F(DeliveryRaceTest, KilledPostingLeavesNothingAndTheStoreFree)
{
    setBalance("P1-00", 10, 0);
    // P1 stands on two lines, so its reservation is 2 + 1 = 3 and a posting stopped between the
    // lines would show as a part of that.
    const QString id = delivery({{"P1", 2}, {"P2", 3}, {"P1", 1}});
    ASSERT_EQ(SendCommit(*modules.back(), id, call()), PackingResult::Done);
    ASSERT_DOUBLE_EQ(commitOut("P1-00"), 3);
    modules.clear();
    QProcess child;
    // Waits until the child reports that it is posting, so the kill falls inside the work. The
    // call gives back an error text, which is empty when the child got that far.
    const QString failed = testsupport::StartAndWaitUntilItSays(
        child, DELIVERY_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), id}, "posting");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Busy) << "held while the child lives";
    ASSERT_TRUE(testsupport::KillNow(child));

    // The child never committed, so the header, the movements and the line marks must read as they
    // did before it started.
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), 10);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 3);
    EXPECT_DOUBLE_EQ(movement("P2-00", "S_BALANCE"), 0);
    EXPECT_DOUBLE_EQ(movement("P2-00", "S_DELIVERY"), 0);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 3);
    EXPECT_EQ(lineValues(id, "S_SUPPLIER"), (QVariantList{"COMMIT", "COMMIT", "COMMIT"}));
    EXPECT_TRUE(invoiceCounter().isEmpty());
    // The lock must end with the process that held it, without anyone clearing it by hand.
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken) << "its holder is gone";

    // The fixture's modules were cleared before the child started, so a new one is needed to post
    // here.
    module("D");
    ASSERT_EQ(post(id), PostingResult::Done) << shown();
    // 10 - 3 = 7: the killed run left no movement behind that would be counted again.
    EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), 7);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
    EXPECT_EQ(storeMark(), "");
}

// "VAT/GST -> Adjust" on one workstation while another readies the same
// delivery for packing: the adjust lands whole before the packing state or
// not at all, never half of its lines, and the header's total stays the
// sum of the lines with their tax.
TEST_F(DeliveryRaceTest, GstAdjustRacingReadyToPack)
{
    addTax("S6", "O", "S", 6);
    setBalance("P1-00", 100);
    setBalance("P2-00", 100);
    // The choice turns lines with the code SR into S6 and takes the factor 1.06 out of the price:
    // 10.60 / 1.06 = 10.00.
    const auto choice = GstAdjustChoice::Parse("T,1.06,SR,S6");
    ASSERT_TRUE(choice.has_value());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString id = delivery({{"P1", 2}, {"P2", 3}});
        // Gives both lines the old code and a price that divides evenly, so an adjusted line can
        // be told from an untouched one by either value.
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_PRICE = 10.60, S_TOTAL = 10.60 * S_QTY, S_GST_CODE_O = 'SR'"
                        " WHERE S_ID = ?", {id});
        modules.clear();
        testsupport::ThreadSafeDialogs dialogs;
        Station a(env, "A"), b(env, "B");
        bool adjusted = false;
        PackingResult packed{};
        testsupport::together([&] { adjusted = AdjustGst(*a.dm, id, "H", *choice, false); },
                              [&] { packed = ReadyToPack(*b.dm, id, call()); });
        const QVariantList codes = lineValues(id, "S_GST_CODE_O"), prices = lineValues(id, "S_PRICE");
        // All lines are held to the same outcome, so an adjust that reached only one of them fails
        // here.
        for (int i = 0; i < codes.size(); ++i) {
            EXPECT_EQ(codes[i].toString().trimmed(), adjusted ? "S6" : "SR") << dialogs.all().join(" | ").toStdString();
            EXPECT_DOUBLE_EQ(prices[i].toDouble(), adjusted ? 10.00 : 10.60);
        }
        // The adjust may be turned away only because the packing came first, so the packing must
        // then have succeeded.
        if (!adjusted)
            EXPECT_TRUE(packed == PackingResult::Done) << dialogs.all().join(" | ").toStdString();
        // a header without "Incl VAT/GST" totals the lines with their tax
        const double sum =
            db::scalar(stk(), "SELECT SUM(S_TOTAL + S_GST_TAX_O) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble();
        // The SQL above changed the lines but not the header, so the total is compared only when
        // the adjust has worked it out anew.
        if (adjusted)
            EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), sum);
    }
}
