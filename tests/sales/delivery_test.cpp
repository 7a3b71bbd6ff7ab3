// Deleting delivery lines (their serials and reservations), the balance
// rows the sales documents start, and the per-store marketplace flag.
#include "SalesFixture.h"

#include "platform/db/Errors.h"
#include "stock/StockLedger.h"
#include "tests/support/Races.h"

#include <QMutex>
#include <atomic>

using namespace sales;

// Builds deliveries whose single line holds back stock, then checks what each way of deleting that
// line does to the line, its serials and the commitment in the balance row. Both siblings start
// with the same figures, so a release that went by item code alone would show up on CS-12. Tests
// reach the document through modules.back(), the one deliveryLine opened last. The tests further
// down use SalesTest directly and set up what stock they need themselves.
class DeliveryLineTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // two colour-size siblings of one item code, each with its own row
        addItem("CS", "NM", 1, "F", 1, 1);
        addItem("CS", "NM", 1, "F", 1, 2);
        // Ten in balance and five committed. The tests count down from that five, so 2.5 left
        // means one line's 2.5 was released.
        setBalance("CS-11", 10, 5);
        setBalance("CS-12", 10, 5);
    }
    // A delivery line of CS-11 with its committed quantity and two serials.
    QString deliveryLine(double foc, bool committed, const QString &mode = QString())
    {
        // module() also puts the document at the back of modules, which is where the tests pick it
        // up after this helper returns.
        TdmSalesDocument &d = module("D");
        d.SubDocumentMode = mode;
        const QString id = document(d);
        d.LookupPicked = "Y";
        EXPECT_EQ(d.AddItem(id, "H", "CS", std::pair(1, 1)), 1);
        // S_FOC carries the committed quantity and COMMIT in S_SUPPLIER marks it as reserved. The
        // balance row is not touched here; its five already stands for this reservation.
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_FOC = ?, S_SUPPLIER = ? WHERE S_ID = ?",
                 {foc, committed ? "COMMIT" : "", id});
        for (const char *serial : {"SN-A", "SN-B"})
            db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'CS-11', ?)",
                     {id, serial});
        return id;
    }
    int serials(const QString &id)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt();
    }
    bool hasLine(const QString &id) { return db::exists(stk(), "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ?", {id}); }
};

// Deletes one line per case and compares the commitment left on CS-11. An unmarked line gives
// nothing back even though its S_FOC is filled, and a document in DR mode releases just like a
// plain delivery.
TEST_F(DeliveryLineTest, DeletedLineReleasesOnlyItsOwnReservation)
{
    struct Case {
        const char *name;
        double foc;
        bool committed;
        QString mode;
        // Commitment expected on CS-11 afterwards, to two decimals: 5 - 1.236 is 3.764, which ends
        // as 3.76.
        double ownAfter;
    };
    const std::vector<Case> cases{
        {"committed 2.5", 2.5, true, "", 2.5},
        {"committed, three decimals", 1.236, true, "", 3.76},
        {"uncommitted", 2.5, false, "", 5},
        {"return, committed", 2.5, true, "DR", 2.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to five for each case, since the case before may have released part of it.
        setBalance("CS-11", 10, 5);
        const QString id = deliveryLine(c.foc, c.committed, c.mode);
        ASSERT_TRUE(modules.back()->DeleteLine(id, "H", 1));
        EXPECT_FALSE(hasLine(id));
        EXPECT_EQ(serials(id), 0);
        EXPECT_DOUBLE_EQ(commitOut("CS-11"), c.ownAfter);
        EXPECT_DOUBLE_EQ(commitOut("CS-12"), 5.0);   // the sibling keeps its reservation
        // The header total is worked out again by the delete, so a delivery without lines stands
        // at zero.
        EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 0.0);
    }
}

// With S_SETTLE at R or L, deleting one line and clearing them all are both refused, each with its
// own message, and nothing is released.
TEST_F(DeliveryLineTest, PackingStateKeepsLineSerialsAndReservation)
{
    for (const char *settle : {"R", "L"}) {
        const QString id = deliveryLine(2.5, true);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = ? WHERE S_ID = ?", {settle, id});
        // Emptied after the delivery is built, so the two texts compared below come from the two
        // refused commands.
        env.dialogs().clear();
        EXPECT_FALSE(modules.back()->DeleteLine(id, "H", 1));
        EXPECT_FALSE(modules.back()->ClearSalesLines(id, "H"));
        EXPECT_EQ(env.dialogs().texts(), (QStringList{AccessDeniedText, AccessDeniedText}));
        EXPECT_TRUE(hasLine(id));
        EXPECT_EQ(serials(id), 2);
        EXPECT_DOUBLE_EQ(commitOut("CS-11"), 5.0);
    }
}

// The release and the delete stand or fall together: when the delete throws, the commitment is
// back at five and the serials are still there.
TEST_F(DeliveryLineTest, FailureAfterTheReleaseKeepsEverything)
{
    const QString id = deliveryLine(2.5, true);
    // the line's own delete fails after the reservation was given back
    db::exec(stk(), "CREATE EXCEPTION E_NO_DELETE 'line delete refused'");
    // The trigger fires on every delete from STK_SLEDGER, so it has to be dropped before Clear All
    // can succeed below.
    db::exec(stk(), "CREATE TRIGGER T_NO_DELETE FOR STK_SLEDGER BEFORE DELETE AS BEGIN EXCEPTION E_NO_DELETE; END");
    EXPECT_THROW(modules.back()->DeleteLine(id, "H", 1), db::DbError);
    EXPECT_TRUE(hasLine(id));
    EXPECT_EQ(serials(id), 2);
    EXPECT_DOUBLE_EQ(commitOut("CS-11"), 5.0);
    db::exec(stk(), "DROP TRIGGER T_NO_DELETE");
    // Clear All releases every committed line the same way
    ASSERT_TRUE(modules.back()->ClearSalesLines(id, "H"));
    EXPECT_DOUBLE_EQ(commitOut("CS-11"), 2.5);
    EXPECT_FALSE(hasLine(id));
}

// Removing the row from the dataset must obey the same rules as DeleteLine, including the release
// and the serials.
TEST_F(DeliveryLineTest, LineDeletedThroughTheGridFollowsTheSameRules)
{
    const QString id = deliveryLine(2.5, true);
    TdmSalesDocument &d = *modules.back();
    d.SelectFolder(documents::Folder::Hold);
    ASSERT_TRUE(d.tblMLedger().locate("S_ID", id));
    ASSERT_FALSE(d.tblSLedger().isEmpty());
    // Changed directly in the database after the grid has loaded the delivery, so the refusal has
    // to follow the state at the time of the delete.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'R' WHERE S_ID = ?", {id});
    EXPECT_THROW(d.tblSLedger().remove(), db::Abort);   // aborted silently, as a refused delete is
    EXPECT_EQ(env.dialogs().texts(), QStringList{AccessDeniedText});
    EXPECT_TRUE(hasLine(id));
    EXPECT_DOUBLE_EQ(commitOut("CS-11"), 5.0);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'N' WHERE S_ID = ?", {id});
    d.tblSLedger().remove();
    EXPECT_FALSE(hasLine(id));
    EXPECT_EQ(serials(id), 0);
    EXPECT_DOUBLE_EQ(commitOut("CS-11"), 2.5);
}

// The line carries the same COMMIT mark and a quantity of 2, yet the commitment stays at 5: a
// quotation's delete releases nothing.
TEST_F(DeliveryLineTest, QuotationDeleteTouchesNoBalance)
{
    TdmSalesDocument &q = module("Q");
    const QString id = document(q);
    q.LookupPicked = "Y";
    ASSERT_EQ(q.AddItem(id, "H", "CS", std::pair(1, 1)), 1);
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_FOC = 2, S_SUPPLIER = 'COMMIT' WHERE S_ID = ?", {id});
    ASSERT_TRUE(q.DeleteLine(id, "H", 1));
    EXPECT_DOUBLE_EQ(commitOut("CS-11"), 5.0);
}

TEST_F(SalesTest, MarketplaceFlagOfAStore)
{
    TdmSalesDocument &d = module("D");
    struct Case {
        QString flag;
        bool connected;
    };
    // The flag counts just as a capital T; a small t or an empty value means not connected. The
    // message appears for a connected store and no other.
    for (const Case &c : std::vector<Case>{{"T", true}, {"t", false}, {"F", false}, {"", false}}) {
        db::exec(sys(), "UPDATE MAS_STORE SET M_CONNECT = ? WHERE M_CODE = 'S01'", {c.flag});
        env.dialogs().clear();
        EXPECT_EQ(d.IsStoreConnected("S01"), c.connected) << c.flag.toStdString();
        EXPECT_EQ(env.dialogs().texts(), c.connected ? QStringList{ApiConnectedText} : QStringList());
    }
    EXPECT_FALSE(d.IsStoreConnected("NOSTORE"));
    // The other store's flag is untouched by the updates and calls above.
    EXPECT_EQ(db::scalar(sys(), "SELECT M_CONNECT FROM MAS_STORE WHERE M_CODE = 'S02'").toString(), "F");
}

TEST_F(SalesTest, NewBalanceRowsOfSalesOrdersAndDeliveries)
{
    // One second of slack, so a small rounding of the stored time does not fail the S_UPDATE
    // checks.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const stock::BalanceKey s{"S01", "P1", "00", "P1-00"}, d{"S01", "P2", "00", "P2-00"};
    EXPECT_TRUE(stock::EnsureBalanceRow(stk(), s, 2.5, stock::NewRowOf::SalesOrder));
    EXPECT_TRUE(stock::EnsureBalanceRow(stk(), d, 4.0, stock::NewRowOf::Delivery));
    // The row already exists, so the answer is false and the 9.0 is ignored: the average cost is
    // still 4.0 below.
    EXPECT_FALSE(stock::EnsureBalanceRow(stk(), d, 9.0, stock::NewRowOf::Delivery));
    const auto row = [&](const QString &id, const QString &columns) {
        return db::rows(stk(), "SELECT " + columns + " FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                        {id})
            .front();
    };
    const db::Row so = row("P1-00", "S_COMMIT_OUT, S_AVGCOST, S_UPDATE");
    EXPECT_EQ(so.at(0).toDouble(), 0.0);
    EXPECT_FALSE(so.at(0).isNull());
    EXPECT_DOUBLE_EQ(so.at(1).toDouble(), 2.5);
    EXPECT_GE(so.at(2).toDateTime(), before);
    const db::Row dl = row("P2-00", "S_COMMIT_IN, S_AVGCOST, S_BALANCE, S_DELIVERY, S_DELIVERY_AMT, S_YDELIVERY,"
                                    " S_YDELIVERY_AMT, S_UPDATE");
    EXPECT_DOUBLE_EQ(dl.at(1).toDouble(), 4.0);
    // Column 1 is the average cost and 7 the time stamp, both checked on their own; the rest must
    // be real zeros.
    for (int i : {0, 2, 3, 4, 5, 6}) {
        EXPECT_FALSE(dl.at(i).isNull()) << i;
        EXPECT_DOUBLE_EQ(dl.at(i).toDouble(), 0.0) << i;
    }
    EXPECT_GE(dl.at(7).toDateTime(), before);
    // the commit-out writer: a missing row is made only when asked
    const stock::BalanceKey p9{"S02", "P1", "00", "P1-00"};
    // Without the fourth argument a missing row gives false and is not created; with it, the row
    // is made and starts with the 3 committed.
    EXPECT_FALSE(stock::AddCommitOut(stk(), p9, 3));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MOVEMENT WHERE S_STORE = 'S02'"));
    EXPECT_TRUE(stock::AddCommitOut(stk(), p9, 3, [] { return 2.5; }));
    EXPECT_DOUBLE_EQ(commitOut("P1-00", "S02"), 3.0);
}

// Two users committing and releasing the same item at the same moment,
// many rounds: the commitment ends with the exact sum of what committed.
TEST_F(SalesTest, CommitOutWritersNeverLoseAnUpdate)
{
    // A commitment of 1000 leaves room: even if all 40 releases of 2.5 came first it would be 900,
    // far from zero.
    setBalance("P1-00", 100, 1000);
    const stock::BalanceKey key{"S01", "P1", "00", "P1-00"};
    constexpr int Rounds = 40;
    QStringList failures;
    QMutex lock;
    // one connection per user, each round its own transaction
    const auto user = [&](const QString &name, double quantity, std::atomic<int> &done) {
        // name and quantity are copied because they are parameters of user, which has returned
        // before the thread runs. done refers to the counters declared below, which outlive both
        // threads.
        return [&, name, quantity] {
            const db::Database stk = db::connectDirect(name, env.dbFile("POSSTK"));
            for (int round = 0; round < Rounds; ++round) {
                try {
                    db::Transaction tx(stk);
                    stock::AddCommitOut(stk, key, quantity);
                    tx.commit();
                    // Counted after the commit, so a round that was rolled back does not enter the
                    // expected sum.
                    ++done;
                } catch (const db::LockTimeout &) {
                    // refused by the lock wait: rolled back, nothing moved
                } catch (const std::exception &e) {
                    // Both threads append to the same list, hence the lock.
                    QMutexLocker l(&lock);
                    failures << QString::fromUtf8(e.what());
                }
            }
            db::disconnect(name);
        };
    };
    std::atomic<int> adds{0}, releases{0};
    testsupport::together(user("CoCommitRaceA", 1.25, adds), user("CoCommitRaceB", -2.5, releases));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(" | ").toStdString();
    // One user can commit at most 40 rounds, so a sum above 40 proves that both got through at
    // least once.
    EXPECT_GT(adds + releases, Rounds);
    // With 40 adds and 38 releases, for example, 1000 + 50 - 95 gives 955; a lost update would
    // leave a different figure.
    EXPECT_NEAR(commitOut("P1-00"), 1000 + adds * 1.25 - releases * 2.5, 1e-6);
}
