// Two users at once on real databases: a till writing while a store is
// posted, two workstations starting the same store, a document posting
// against a store being posted, and a posting killed in the middle.
#include "tests/period/SalesFixture.h"

#include "period/SalesUpdateRun.h"
#include "period/dm_StkUpdate.h"
#include "shell/StoreLock.h"
#include "tests/support/Races.h"

#include <QProcess>
#include <csignal>
#include <stdexcept>

using namespace salestest;
using Outcome = period::StorePostingResult::Outcome;

namespace {

// Sets a posting of store S01 against a rival that works on the same databases through connections
// of its own. Where the moment matters, the rival acts inside the posting's progress callback, or
// a child process stops there, so the overlap is certain; elsewhere two threads start together and
// any order must give the same totals. The flags on the store's row decide who may post, and the
// flags on lines and receipts see to it that each sale counts once. A flag belongs to the
// connection that took it and can be taken over once that connection is gone.
class SalesRaceTest : public SalesTest {
protected:
    // Connections of another workstation (or of a till).
    struct Other {
        // The three names are built from the given one, so two instances alive at once need
        // different names. The order system, application, stock is that of PostingConnections, and
        // a test relies on names[0] being the system connection.
        explicit Other(testsupport::TestEnv &env, const QString &name)
        {
            names = {"CoOther" + name + "Sys", "CoOther" + name + "App", "CoOther" + name + "Stk"};
            c = {db::connectDirect(names[0], env.dbFile("POSSYS")), db::connectDirect(names[1], env.dbFile("POSAPP")),
                 db::connectDirect(names[2], env.dbFile("POSSTK"))};
        }
        // Closing by name lets the next round open the same names again.
        ~Other()
        {
            for (const QString &n : names)
                db::disconnect(n);
        }
        QStringList names;
        period::PostingConnections c;
    };

    // Unlike the fixture's post(), this takes the connections and the observer. The range is all
    // of March, so every receipt seeded here on day 2 falls inside it.
    period::StorePostingResult postOn(const period::PostingConnections &c, const period::PostingObserver &o = {})
    {
        period::StorePostingInput in;
        in.store = "S01";
        in.from = QDate(2026, 3, 1);
        in.thru = QDate(2026, 3, 31);
        return period::PostStoreSales(c, in, o);
    }

    // Each receipt sells one A and one B, so the expected sales of either item equal the number of
    // receipts, and a store always has two groups. A caller that seeds more than once moves
    // firstTrans on to keep the receipt numbers apart.
    void sales(int receipts, int firstTrans = 1)
    {
        for (int t = firstTrans; t < firstTrans + receipts; ++t) {
            receipt(t, day(2));
            line(t, 1, day(2), {"A", 1});
            line(t, 2, day(2), {"B", 1});
        }
    }
};

} // namespace

TEST_F(SalesRaceTest, LinesWrittenBetweenSelectionAndMarkingWaitForTheNextRun)
{
    item("A");
    item("B");
    sales(3);
    Other till(env, "Till");
    bool wrote = false;
    period::PostingObserver o;
    // Position 1 is reached after the run has chosen its lines and before it marks them, and that
    // is the gap under test. The wrote flag keeps the insert to one time and later proves that it
    // happened.
    o.progress = [&](int position, int) {
        if (position != 1 || wrote)
            return;
        wrote = true;
        // the till commits a new receipt while the store is being posted
        db::Transaction tx(till.c.stk);
        db::exec(till.c.stk, "INSERT INTO POS_SALES (SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_CLOSEDATE,"
                             " SALES_STATUS, SALES_UPDATE) VALUES ('S01', 'C1', 99, ?, 'NS', 'N')",
                 {day(2)});
        db::exec(till.c.stk, "INSERT INTO POS_SALESDTL (SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO,"
                             " SDTL_PLULINKID, SDTL_QTY, SDTL_NETPRICE, SDTL_UNITCOST, SDTL_ITEMTYPE, SDTL_STATUS,"
                             " SDTL_UPDATE, SDTL_CLOSEDATE) VALUES ('S01', 'C1', 99, 1, 'A', 7, 70, 2, 'NM', 'NS', 'N', ?)",
                 {day(2)});
        // The commit has to come inside the callback: only then could the marking that follows see
        // the new line and flag it by mistake.
        tx.commit();
    };
    ASSERT_EQ(postOn(connections(), o).outcome, Outcome::Posted);
    ASSERT_TRUE(wrote);
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 3);
    EXPECT_EQ(lineFlag(99, 1), "N") << "not flagged without being posted";
    EXPECT_EQ(receiptFlag(99), "N");

    // The second run picks up the 7 units left at N: 3 + 7 = 10.
    ASSERT_EQ(postOn(connections()).outcome, Outcome::Posted);
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 10);
    EXPECT_EQ(lineFlag(99, 1), "T");
    ASSERT_EQ(postOn(connections()).outcome, Outcome::Posted);
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 10) << "posted once";
}

TEST_F(SalesRaceTest, TwoWorkstationsStartingTheSameStorePostItOnce)
{
    item("A");
    item("B");
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Rounds use receipts 1 to 5, 11 to 15 and so on up to 75, clear of number 500 used after
        // the loop.
        sales(5, round * 10 + 1);
        Other first(env, "First"), second(env, "Second");
        period::StorePostingResult a, b;
        testsupport::together([&] { a = postOn(first.c); }, [&] { b = postOn(second.c); });
        // Both may be Posted when one starts after the other has finished; the later one then
        // finds nothing to take. If both were Locked, the sum below would be short by 5.
        EXPECT_TRUE(a.outcome == Outcome::Posted || a.outcome == Outcome::Locked);
        EXPECT_TRUE(b.outcome == Outcome::Posted || b.outcome == Outcome::Locked);
        EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 5 * (round + 1)) << "every line moved once";
        EXPECT_EQ(salesFlag(), "F");
    }

    // one holds the store while the other starts: the other is refused
    sales(1, 500);
    Other first(env, "First"), second(env, "Second");
    period::StorePostingResult refused;
    period::PostingObserver o;
    // The second posting runs to its end inside the first one's callback, on the same thread, so
    // the store is surely held when it asks.
    o.progress = [&](int position, int) {
        if (position == 1)
            refused = postOn(second.c);
    };
    EXPECT_EQ(postOn(first.c, o).outcome, Outcome::Posted);
    EXPECT_EQ(refused.outcome, Outcome::Locked);
    ASSERT_EQ(refused.log.size(), 1u);
    EXPECT_EQ(refused.log[0].message, "Store has been locked for other process");
}

TEST_F(SalesRaceTest, ADocumentPostingIsRefusedWhileTheStoreIsPosted)
{
    item("A");
    item("B");
    sales(2);
    Other office(env, "Office");
    LockResult during{};
    period::PostingObserver o;
    o.progress = [&](int position, int) {
        if (position == 1)
            during = WriteDocumentUpdate(office.c.sys, "S01", "A").result;
    };
    ASSERT_EQ(postOn(connections(), o).outcome, Outcome::Posted);
    EXPECT_EQ(during, LockResult::Busy);
    EXPECT_EQ(WriteDocumentUpdate(office.c.sys, "S01", "A").result, LockResult::Taken) << "free once posted";
    // The line above took the document flag and nothing gives it back, so it is now the posting
    // that is refused.
    EXPECT_EQ(postOn(connections()).outcome, Outcome::Locked) << "and the other way round";
}

TEST_F(SalesRaceTest, AKilledPostingLeavesNothingAndDoesNotHoldTheStore)
{
    item("A");
    item("B");
    balance("A", 10);
    sales(3);
    QProcess child;
    child.start(SALES_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    // Output can arrive in pieces, so it is collected until the word is complete, for up to 600
    // waits of 100 ms. A child that ends early fails the test at once with its error text.
    for (int i = 0; i < 600 && !said.contains("posting"); ++i) {
        child.waitForReadyRead(100);
        said += child.readAllStandardOutput();
        ASSERT_NE(child.state(), QProcess::NotRunning) << child.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(said.contains("posting"));
    // The flag is visible here while the child's store transaction is still open, so it was
    // committed separately. That is why a kill can leave it behind.
    EXPECT_EQ(salesFlag(), "T");
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Busy) << "held while the child lives";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));

    EXPECT_DOUBLE_EQ(mv("A", "S_BALANCE").toDouble(), 10);
    EXPECT_DOUBLE_EQ(mv("A", "S_SALE").toDouble(), 0);
    EXPECT_EQ(lineFlag(1, 1), "N");
    EXPECT_EQ(receiptFlag(1), "N");
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken) << "its holder is gone";

    ASSERT_EQ(postOn(connections()).outcome, Outcome::Posted);
    // The three receipts are posted in full by the new run: 10 - 3 = 7.
    EXPECT_DOUBLE_EQ(mv("A", "S_BALANCE").toDouble(), 7);
    EXPECT_EQ(salesFlag(), "F");
}

TEST_F(SalesRaceTest, ADocumentPostingTakesOverTheFlagOfAKilledRun)
{
    // the flag and holder a killed run leaves: an attachment that is gone
    Other dead(env, "Dead");
    ASSERT_EQ(WriteSalesUpdate(dead.c.sys, "S01", "T").result, LockResult::Taken);
    Other live(env, "Live");
    EXPECT_EQ(WriteDocumentUpdate(live.c.sys, "S01", "A").result, LockResult::Busy) << "held while it lives";
    // Only the system connection is closed, as that is the one the flag was taken on.
    db::disconnect(dead.names[0]);
    EXPECT_EQ(WriteDocumentUpdate(live.c.sys, "S01", "A").result, LockResult::Taken);
    // Taking the store for a document also clears the sales flag left by the dead holder.
    EXPECT_EQ(salesFlag(), "F");
}

// Two clerks each run the Sales Update over a store of their own at the same
// moment, preparation and passes as the window makes them: neither run
// touches the other's rows, so each store is posted at its first attempt.
TEST_F(SalesRaceTest, SalesUpdatesOfTwoStoresAtOnceNeitherFailsTheOther)
{
    store("S02");
    item("A");
    item("B");
    // The list is const, so both threads can index it without Qt detaching the shared data.
    const QStringList stores{"S01", "S02"};
    constexpr int Rounds = 12;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        for (const QString &code : stores)
            for (int t = round * 10 + 1; t <= round * 10 + 3; ++t) {
                // Both stores use the same receipt numbers and differ only in the store code, so a
                // statement that left the store out would reach into the other clerk's rows.
                receipt(t, day(2), "N", "NS", code);
                line(t, 1, day(2), {"A", 1}, code);
                line(t, 2, day(2), {"B", 2}, code);
            }
        Other first(env, "First"), second(env, "Second");
        // what each run met: one posting per store, each "Posted"
        QStringList met[2];
        // Each thread writes only its own element of met, so no lock is needed. An exception is
        // caught and kept as text, which then shows up in the comparison with "posted".
        auto run = [&](int clerk, const period::PostingConnections &c) {
            try {
                period::TdmStkUpdate dm(c.sys, c.app, c.stk);
                dm.PrepareStoreDates({stores[clerk]});
                std::vector<period::RunStore> list{{stores[clerk], true}};
                period::SalesUpdateRun r(dm, list);
                r.from = QDate(2026, 3, 1);
                r.thru = QDate(2026, 3, 31);
                // Every attempt adds an entry, so a store that failed and was posted on a rerun
                // would read as two entries and not pass as "posted".
                r.storeDone = [&](const QString &, const period::StorePostingResult &p) {
                    met[clerk] << (p.outcome == Outcome::Posted ? QStringLiteral("posted") : p.statusText);
                };
                r.Passes(period::RerunSettings{});
            } catch (const std::exception &e) {
                met[clerk] << QString::fromUtf8(e.what());
            }
        };
        testsupport::together([&] { run(0, first.c); }, [&] { run(1, second.c); });
        for (int clerk = 0; clerk < 2; ++clerk)
            EXPECT_EQ(met[clerk].join(" | ").toStdString(), "posted") << stores[clerk].toStdString();
        for (const QString &code : stores) {
            // Each round adds three receipts per store with one A and two B, so the totals grow by
            // 3 and 6.
            EXPECT_DOUBLE_EQ(mv("A", "S_SALE", code).toDouble(), 3 * (round + 1)) << code.toStdString();
            EXPECT_DOUBLE_EQ(mv("B", "S_SALE", code).toDouble(), 6 * (round + 1)) << code.toStdString();
            EXPECT_EQ(db::scalar(stk(), "SELECT S_SALES_UPDATE FROM STK_DATE_UPDATE WHERE S_STORE = ?", {code})
                          .toString(),
                      "F");
        }
    }
}
