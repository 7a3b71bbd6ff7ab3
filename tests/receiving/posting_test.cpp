// The receiving posting on real databases through the posting engine:
// notes from an order (due, sent, commitment, settle flag, the release of
// what remains), from purchase invoices, keyed, package, serial and
// non-stock lines, locking, the refusals in their order, a failure in the
// middle rolling everything back, a cancelled order refused, and the item
// cost steps called in their place.
#include "PostingFixture.h"
#include "LineTyping.h"

#include "stock/StockLog.h"

#include <QDir>
#include <stdexcept>

using namespace receiving;
using documents::PostingResult;

namespace {
// The dialogs shown so far in one string, streamed into the assertions so that a posting that
// fails says why.
QString texts(testsupport::TestEnv &env)
{
    return env.dialogs().texts().join(" | ");
}
} // namespace

// Two receipts against one order. The store's commitment starts at 17 for P1-1, 10 from this order
// and 7 from another, and the test follows how much of it each receipt may release.
TEST_F(ReceivingPostingTest, FromAnOrderTheBalanceTheOrderLinesAndTheBoundedRelease)
{
    const QString po = order("0000000001", {{"P1-1", 10}, {"P2-1", 5}}, true);
    addCommit("P1-1", 7);   // what another order holds
    // With "F" the receipt releases the order's commitment. With "T" it stays where it is, as the
    // next test shows.
    setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "F");
    const QString first = noteOf({{"P1", 4}, {"P2", 5}});
    fromOrder(first, "0000000001");
    ASSERT_EQ(post(first), PostingResult::Done) << texts(env).toStdString();

    EXPECT_EQ(header(first, "S_STATUS").toString(), "P");
    EXPECT_EQ(lines(first, "S_STATUS"), (QVariantList{"P", "P"}));
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_BALANCE").toDouble(), 4);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_RECEIVE").toDouble(), 4);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_YRECEIVE").toDouble(), 4);
    // 4 units at 2.5 each. The period and the year figures take the same amounts.
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_RECEIVE_COST").toDouble(), 10);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_YRECEIVE_COST").toDouble(), 10);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_LPCOST").toDouble(), 2.5);
    EXPECT_EQ(movement("P1-1", "S_LPDATE").toDate(), header(first, "S_DATE").toDate());
    // 17 less the 4 received. P2-1 was received in full, so its 5 fall to 0.
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 13);
    EXPECT_DOUBLE_EQ(movement("P2-1", "S_COMMIT_IN").toDouble(), 0);
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_SENTQTY").toDouble(), 4);
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_DUEQTY").toDouble(), 6);
    EXPECT_DOUBLE_EQ(orderLine(po, 2, "S_DUEQTY").toDouble(), 0);
    // K while a line of the order still has a due quantity, here the 6 of P1-1. It turns to Y once
    // nothing is due.
    EXPECT_EQ(header(po, "S_SETTLE").toString(), "K");
    EXPECT_EQ(costLogRows(), 0) << "the average cost is off";

    // 8 more where 6 are due: the commitment falls by the 6 the order
    // holds, never into what the other order holds
    const QString second = noteOf({{"P1", 8}});
    fromOrder(second, "0000000001");
    ASSERT_EQ(post(second), PostingResult::Done) << texts(env).toStdString();
    // 13 less 6 gives the 7 of the other order. Releasing the full 8 would leave 5 and eat into
    // that order's commitment.
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 7);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_BALANCE").toDouble(), 12);
    // The sent quantity takes the whole receipt, 4 + 8, although only 10 were ordered. Just the
    // release is bounded by what was due.
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_SENTQTY").toDouble(), 12);
    EXPECT_EQ(header(po, "S_SETTLE").toString(), "Y");
    EXPECT_EQ(storeMark(), "");
}

// Three ways in which a receipt leaves the commitment alone: the order never added one, the switch
// is on "T", or the line does not come from an order line. The order's own figures still move in
// the first two cases.
TEST_F(ReceivingPostingTest, NoReleaseWithoutTheOrdersCommitmentOrWithTheSwitchAsShipped)
{
    addCommit("P1-1", 7);
    // an order whose posting added no commitment releases nothing
    const QString plain = order("0000000001", {{"P1-1", 10}}, false);
    setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "F");
    const QString a = noteOf({{"P1", 4}});
    fromOrder(a, "0000000001");
    ASSERT_EQ(post(a), PostingResult::Done) << texts(env).toStdString();
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 7);
    EXPECT_DOUBLE_EQ(orderLine(plain, 1, "S_DUEQTY").toDouble(), 6);

    // the switch missing from Setup.ini reads "T": no release, the order
    // line still takes the receipt
    const QString committed = order("0000000002", {{"P1-1", 10}}, true);
    setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "T");
    const QString b = noteOf({{"P1", 3}});
    fromOrder(b, "0000000002");
    ASSERT_EQ(post(b), PostingResult::Done) << texts(env).toStdString();
    // 7 from the start plus the 10 this order added, with nothing released for the 3 received. The
    // order line itself moves to 3 sent and 7 due.
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 17);
    EXPECT_DOUBLE_EQ(orderLine(committed, 1, "S_SENTQTY").toDouble(), 3);
    EXPECT_DOUBLE_EQ(orderLine(committed, 1, "S_DUEQTY").toDouble(), 7);

    // a keyed line (no order line) releases nothing and touches no order
    const QString keyed = noteOf({{"P1", 2}});
    // Only the header names the order. fromOrder() is left out on purpose, so the line has no
    // order line to settle against, even with the release switched on again.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000002' WHERE S_ID = ?", {keyed});
    setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "F");
    ASSERT_EQ(post(keyed), PostingResult::Done) << texts(env).toStdString();
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 17);
    EXPECT_DOUBLE_EQ(orderLine(committed, 1, "S_SENTQTY").toDouble(), 3);
}

namespace {
// Writes each call down as text in one list, so a single comparison checks the figures as well as
// the order of start, steps and finish.
class RecordingView : public DueReleaseView {
public:
    QStringList seen;
    void start(const QString &orderId, int lines) override { seen << orderId + " " + QString::number(lines); }
    void step(int done, int lines) override { seen << QStringLiteral("%1/%2").arg(done).arg(lines); }
    void finish() override { seen << "closed"; }
};
} // namespace

// With the once-only switch, one receipt closes the order: whatever is still due afterwards is
// dropped, its commitment is released as far as there is any, and the order is settled.
TEST_F(ReceivingPostingTest, OnceOnlyReleasesWhatRemainsDueAndSettles)
{
    const QString po = order("0000000001", {{"P1-1", 10}, {"P2-1", 5}, {"P3-1", 6}}, true);
    // a commitment below the due: it falls to 0, never below
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_COMMIT_IN = 3 WHERE S_PLULINKID = 'P3-1'");
    setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "F");
    setup("RETRIEVE_BY_RECEIVING_ONCE_ONLY", "T");
    setup("SETTLE_PURCHASE_AFTER_POSTED", "T");
    auto view = std::make_shared<RecordingView>();
    // The factory hands over a unique_ptr, so the view belongs to the posting and can be gone when
    // it returns. Forward passes each call on to the shared recorder, which the test can still
    // read afterwards.
    hooks->options.dueReleaseView = [view] {
        // the window is the posting's; the test keeps what it was told
        struct Forward : DueReleaseView {
            std::shared_ptr<RecordingView> to;
            void start(const QString &o, int n) override { to->start(o, n); }
            void step(int d, int n) override { to->step(d, n); }
            void finish() override { to->finish(); }
        };
        auto f = std::make_unique<Forward>();
        f->to = view;
        return std::unique_ptr<DueReleaseView>(std::move(f));
    };
    const QString note = noteOf({{"P1", 6}, {"P2", 5}});
    fromOrder(note, "0000000001");
    ASSERT_EQ(post(note), PostingResult::Done) << texts(env).toStdString();
    // due 4, 0 and 6 after the receipt: 4 and 6 released
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 0);
    EXPECT_DOUBLE_EQ(movement("P2-1", "S_COMMIT_IN").toDouble(), 0);
    EXPECT_DOUBLE_EQ(movement("P3-1", "S_COMMIT_IN").toDouble(), 0);
    EXPECT_EQ(lines(po, "S_DUEQTY"), (QVariantList{0.0, 0.0, 0.0}));
    EXPECT_EQ(header(po, "S_SETTLE").toString(), "Y");
    // P2-1 has nothing left to release but still counts as a step, so there are three pauses and
    // three steps for two releases.
    EXPECT_EQ(pauses, (std::vector<int>{1000, 1000, 1000})) << "a second per line";
    EXPECT_EQ(view->seen, (QStringList{po + " 3", "1/3", "2/3", "3/3", "closed"}));

    // an order that added no commitment: its due goes, the store's
    // commitment stays
    addCommit("P4-1", 9);
    const QString plain = order("0000000002", {{"P4-1", 10}}, false);
    const QString other = noteOf({{"P4", 1}});
    fromOrder(other, "0000000002");
    ASSERT_EQ(post(other), PostingResult::Done) << texts(env).toStdString();
    // 1 is received and the other 9 are dropped from the order. Had either been released, the 9
    // put there by hand would have fallen.
    EXPECT_DOUBLE_EQ(movement("P4-1", "S_COMMIT_IN").toDouble(), 9);
    EXPECT_DOUBLE_EQ(orderLine(plain, 1, "S_DUEQTY").toDouble(), 0);
    EXPECT_EQ(header(plain, "S_SETTLE").toString(), "Y");
}

// The note line points to its order through an invoice number instead of the header. Two lines of
// the order share the item code P1 and differ in their key, and a delivery order carries the same
// invoice number, so a match that is too wide would show.
TEST_F(ReceivingPostingTest, FromInvoicesByItemKeyAndOnlyPurchaseOrdersSettled)
{
    const QString po = order("0000000002", {{"P1-1", 10}, {"P1-2", 10}}, true, "INV1");
    const QString delivery = order("0000000003", {}, false, "INV1", "D");
    setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "F");
    const QString note = noteOf({{"P1", 2.5}});
    setLine(note, 1, "S_INVOICENO_CALL", "INV1");
    setLine(note, 1, "S_SEQNO_CALL", 1);
    setLine(note, 1, "S_CONTAINERDESC", "CNT-7");
    ASSERT_EQ(post(note), PostingResult::Done) << texts(env).toStdString();
    // whole units on the invoice's line of this item only
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_DUEQTY").toDouble(), 8);
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_SENTQTY").toDouble(), 2);
    // The container text typed on the note's line is carried to the order line it settles.
    EXPECT_EQ(orderLine(po, 1, "S_CONTAINERDESC").toString(), "CNT-7");
    EXPECT_DOUBLE_EQ(orderLine(po, 2, "S_DUEQTY").toDouble(), 10) << "the colour-size sibling keeps its due";
    EXPECT_DOUBLE_EQ(orderLine(po, 2, "S_SENTQTY").toDouble(), 0);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(movement("P1-2", "S_COMMIT_IN").toDouble(), 10);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_BALANCE").toDouble(), 2.5);
    // Both lines still have a due quantity, 8 and 10, so the order is only partly settled.
    EXPECT_EQ(header(po, "S_SETTLE").toString(), "K");
    EXPECT_EQ(header(delivery, "S_SETTLE").toString(), "N") << "a delivery order's flag is its packing state";
}

// Average cost for an item with stock and for one without, the log row written for each line, and
// the LATEST method, which writes none.
TEST_F(ReceivingPostingTest, KeyedLinesAverageCostAndItsLogInTheTransaction)
{
    setup("CALCULATE_AVG_COST_RECEIVE", "T");
    setBalance("P1-1", 10, 5);
    const QString note = noteOf({{"P1", 10}, {"P2", 4}});
    ASSERT_TRUE(TypeIntoLine(*dm, note, 1, Typed::Cost, 7));
    setLine(note, 2, "S_FOC", 2);
    ASSERT_EQ(post(note), PostingResult::Done) << texts(env).toStdString();
    // 10 in stock at 5 and 10 received at 7: (50 + 70) / 20 = 6.
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_AVGCOST").toDouble(), 6);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_BALANCE").toDouble(), 20);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_LPCOST").toDouble(), 7);
    // a new row starts at the item's unit cost: no value, so t / q
    EXPECT_DOUBLE_EQ(movement("P2-1", "S_AVGCOST").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(movement("P2-1", "S_BALANCE").toDouble(), 6) << "free goods come in too";
    EXPECT_DOUBLE_EQ(movement("P2-1", "S_RECEIVE_COST").toDouble(), 10);
    const std::vector<db::Row> log =
        db::rows(env.db("POSHIS"), "SELECT S_ID, S_STORE, S_SEQNO, S_LINKCODE, S_PRIORQTY, S_PRIORCOST, S_RECVQTY,"
                                   " S_RECVCOST, S_CALCAVGCOST, S_UPDATE FROM STK_STOCKCOST_LOG ORDER BY S_SEQNO");
    ASSERT_EQ(log.size(), 2u);
    // The columns up to S_CALCAVGCOST are compared by value: prior 10 at 5, received 10 at 7, new
    // average 6. S_UPDATE is left out here and only checked below for being set.
    EXPECT_EQ(log[0].mid(0, 9), (db::Row{note, "S01", 1.0, "1", 10.0, 5.0, 10.0, 7.0, 6.0}));
    // Prior quantity 0 at the item's unit cost of 2.5, then 4 received, without the free 2.
    EXPECT_EQ(log[1].mid(4, 5), (db::Row{0.0, 2.5, 4.0, 2.5, 2.5}));
    EXPECT_FALSE(log[0].at(9).isNull());

    // the same line key written again replaces its row
    stock::CostLogWriter again(env.db("POSHIS"));
    again.add({note, "S01", 1, QDate(2026, 1, 1), "1"}, {1, 2, 3, 4, 5});
    again.flush();
    EXPECT_EQ(costLogRows(), 2);

    // LATEST: the unit cost, no log row
    COST_METHOD = "LATEST";
    const QString latest = noteOf({{"P3", 2}});
    ASSERT_TRUE(TypeIntoLine(*dm, latest, 1, Typed::Cost, 3.333));
    ASSERT_EQ(post(latest), PostingResult::Done) << texts(env).toStdString();
    // Compared with the cost the line holds rather than the typed 3.333, so rounding on entry does
    // not matter. The average simply becomes that cost.
    EXPECT_NEAR(movement("P3-1", "S_AVGCOST").toDouble(), dm->Figures(latest, 1).cost, 1e-9);
    EXPECT_EQ(costLogRows(), 2);
}

// Two edge cases of costs derived by division: a last cost taken from the line total, and lines
// that bring in free goods only, where the paid quantity is 0.
TEST_F(ReceivingPostingTest, LastCostByTotalOverQuantityAndFreeOnlyLines)
{
    setup("UPDATE_COST_BY_TOTAL_DEVIDE_QTY", "T");
    setBalance("P2-1", 1, 1);
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_LPCOST = 9 WHERE S_PLULINKID = 'P2-1'");
    const QString note = noteOf({{"P1", 3}, {"P2", 0}});
    ASSERT_TRUE(TypeIntoLine(*dm, note, 1, Typed::CostTotal, 10));
    setLine(note, 2, "S_FOC", 2);
    ASSERT_EQ(post(note), PostingResult::Done) << texts(env).toStdString();
    // A total of 10 over 3 units is kept at full precision. A cost rounded to cents would miss the
    // tolerance of 1e-9.
    EXPECT_NEAR(movement("P1-1", "S_LPCOST").toDouble(), 10.0 / 3, 1e-9) << "not rounded";
    EXPECT_DOUBLE_EQ(movement("P2-1", "S_LPCOST").toDouble(), 9) << "a quantity of 0 leaves it";
    // 1 in stock plus the 2 free units. The line moves stock even though it leaves the last cost
    // alone.
    EXPECT_DOUBLE_EQ(movement("P2-1", "S_BALANCE").toDouble(), 3);

    // with lines of total 0 in the average, a free-only line cannot be costed
    setup("CALCULATE_AVG_COST_RECEIVE", "T");
    setup("CALCULATE_AVG_COST", "T");
    // P4 has no stock, a paid quantity of 0 and a total of 0, so total over quantity has nothing
    // to divide by. The posting fails with the item's code in the message.
    const QString free = noteOf({{"P4", 0}});
    setLine(free, 1, "S_FOC", 2);
    EXPECT_EQ(post(free), PostingResult::RolledBack);
    EXPECT_TRUE(env.dialogs().last().startsWith("Sku Code : P4\r\n")) << env.dialogs().last().toStdString();
    EXPECT_TRUE(env.dialogs().last().endsWith("The database will be roll back."));
    // Null means there is no row at all, not a balance of 0: a row begun for P4 does not outlive
    // the rollback.
    EXPECT_TRUE(movement("P4-1", "S_BALANCE").isNull());
    EXPECT_EQ(header(free, "S_STATUS").toString(), "H");
    EXPECT_EQ(storeMark(), "");
}

// A package is received, but its components take the stock. C1 starts without a row and C2 with 12
// at 2, so both the new and the existing row are costed from the same line.
TEST_F(ReceivingPostingTest, APackageLineMovesItsComponentsAndCallsTheirCostStep)
{
    addTyped("PK", "HM", "T");
    addItem("C1");
    addItem("C2");
    addComponent("PK", "C1", 12);
    addComponent("PK", "C2", 12);
    setup("CALCULATE_AVG_COST_RECEIVE", "T");
    setBalance("C2-1", 12, 2);   // value 24: (24 + 180) / (12 + 48)
    QStringList calls;
    // Records the keys, the units per package and the balance read through the posting's own
    // connection, which sees rows not yet committed.
    RegisteredPostingSteps().componentItemCosts = [&](documents::PostingContext &context, const ReceivedLine &line,
                                                      const PackageComponent &c) {
        // called after the component's row is written, in the transaction
        const double balance = db::scalar(context.stk, "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = 'S01'"
                                                       " AND S_PLULINKID = ?",
                                          {c.plulinkid})
                                   .toDouble();
        calls << QStringLiteral("%1 %2 %3 %4 %5").arg(line.plulinkid, c.plulinkid, c.plucode).arg(c.unitsPerPackage).arg(balance);
    };
    const QString note = noteOf({{"PK", 3}});
    ASSERT_TRUE(TypeIntoLine(*dm, note, 1, Typed::Cost, 60));
    setLine(note, 1, "S_FOC", 1);
    ASSERT_EQ(post(note), PostingResult::Done) << texts(env).toStdString();
    // 3 + 1 free packages of 12: 48 each
    EXPECT_DOUBLE_EQ(movement("C1-1", "S_BALANCE").toDouble(), 48);
    EXPECT_DOUBLE_EQ(movement("C1-1", "S_RECEIVE").toDouble(), 48);
    EXPECT_DOUBLE_EQ(movement("C1-1", "S_YRECEIVE").toDouble(), 48);
    // 3 paid packages at 60 make 180. Each component is charged the full amount and not a share,
    // and the free package adds nothing to it.
    EXPECT_DOUBLE_EQ(movement("C1-1", "S_RECEIVE_COST").toDouble(), 180) << "the whole line total";
    EXPECT_DOUBLE_EQ(movement("C2-1", "S_BALANCE").toDouble(), 60);
    EXPECT_EQ(movement("C1-1", "S_PLUCODE").toString(), "C1");
    EXPECT_DOUBLE_EQ(movement("C1-1", "S_AVGCOST").toDouble(), 5);    // 180 / (3 x 12)
    EXPECT_DOUBLE_EQ(movement("C2-1", "S_AVGCOST").toDouble(), 3.4);  // 204 / 60
    // The package's own row takes the line's cost as its average, while its quantity goes to the
    // components.
    EXPECT_DOUBLE_EQ(movement("PK-1", "S_AVGCOST").toDouble(), 60);
    EXPECT_DOUBLE_EQ(movement("PK-1", "S_BALANCE").toDouble(), 0) << "the package keeps no stock";
    // The last figure is the balance: 48 for C1, and 12 + 48 = 60 for C2. Both include the
    // receipt, so the step runs after the component's row is stored, in the order of the
    // components.
    EXPECT_EQ(calls, (QStringList{"PK-1 C1-1 C1 12 48", "PK-1 C2-1 C2 12 60"}));
    // one row under the line's key: the last component's figures
    const std::vector<db::Row> log =
        db::rows(env.db("POSHIS"), "SELECT S_PRIORQTY, S_PRIORCOST, S_CALCAVGCOST FROM STK_STOCKCOST_LOG");
    ASSERT_EQ(log.size(), 1u);
    // C1 and C2 log under the same note, store and line number, so the row of C2 replaces that of
    // C1: prior 12 at 2, new average 3.4.
    EXPECT_EQ(log.front(), (db::Row{12.0, 2.0, 3.4}));
}

// A line of 5 with five serials posts and puts each of them in the store. The same line with four
// is refused.
TEST_F(ReceivingPostingTest, SerialsComeInAndAnIncompleteLineIsRefused)
{
    SERIAL_NUMBER = "T";
    addItem("S1", "T");
    const QString note = noteOf({{"S1", 5}});
    for (int i = 1; i <= 5; ++i)
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'S1-1', ?)",
                 {note, "SN-" + QString::number(i)});
    ASSERT_EQ(post(note), PostingResult::Done) << texts(env).toStdString();
    const std::vector<db::Row> in = db::rows(stk(), "SELECT S_SN, S_STORE, S_STATUS, S_STORE_IN, S_REFNO_IN,"
                                                    " S_DOCUMENT_IN FROM STK_MOVEMENT_SN ORDER BY S_SN");
    ASSERT_EQ(in.size(), 5u);
    // The serial comes in with the store, status F, and the note's reference number and document
    // type as its origin.
    EXPECT_EQ(in.front(), (db::Row{"SN-1", "S01", "F", "S01", header(note, "S_REFNO"), "R"}));
    EXPECT_DOUBLE_EQ(movement("S1-1", "S_BALANCE").toDouble(), 5);

    // Serials 6 to 9 are only four for a quantity of 5.
    const QString short_ = noteOf({{"S1", 5}});
    for (int i = 6; i <= 9; ++i)
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'S1-1', ?)",
                 {short_, "SN-" + QString::number(i)});
    // Clears what the first posting may have shown, since the whole list is compared next.
    env.dialogs().clear();
    // Refused rather than RolledBack, and the message lacks the sentence about rolling back. The
    // serial count stays at the first note's 5.
    EXPECT_EQ(post(short_), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Sku Code : S1\r\nSerial Number Error !"});
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_SN").toInt(), 5);
    EXPECT_EQ(header(short_, "S_STATUS").toString(), "H");
}

// An item of type SI has no stock to move, so balance and receipts stay at 0. The rest of the
// line's work is still done: last cost, release of the order's commitment from 5 to 0, and the
// order's sent quantity and settle flag.
TEST_F(ReceivingPostingTest, ANonStockLineKeepsItsRowsDateCostAndRelease)
{
    addTyped("SV", "SI");
    const QString po = order("0000000001", {{"SV-1", 5}}, true);
    setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "F");
    const QString note = noteOf({{"SV", 5}});
    fromOrder(note, "0000000001");
    ASSERT_EQ(post(note), PostingResult::Done) << texts(env).toStdString();
    EXPECT_DOUBLE_EQ(movement("SV-1", "S_BALANCE").toDouble(), 0);
    EXPECT_DOUBLE_EQ(movement("SV-1", "S_RECEIVE").toDouble(), 0);
    EXPECT_DOUBLE_EQ(movement("SV-1", "S_COMMIT_IN").toDouble(), 0);
    EXPECT_DOUBLE_EQ(movement("SV-1", "S_LPCOST").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_SENTQTY").toDouble(), 5);
    EXPECT_EQ(header(po, "S_SETTLE").toString(), "Y");
}

// With a stock setting of empty or "N" the note is only locked: status L on header and lines, and
// no movement row written.
TEST_F(ReceivingPostingTest, StockPostOtherThanYLocks)
{
    const QString note = noteOf({{"P1", 3}});
    // An expiry far from the note's date, so that its replacement by the document date can be
    // seen.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_EXPIRED = ? WHERE S_ID = ?", {QDateTime(QDate(2031, 5, 5), QTime()), note});
    for (const QString &value : {QString(), QString("N")}) {
        documents::PostingSettings s = posting();
        s.stockPost = value;
        dm->CurrentId = note;
        // The first pass leaves the note at L. It is put back to H so that the second value starts
        // from a held note too.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {note});
        ASSERT_EQ(PostReceiving(*dm, PostSender::Batch, s, {}), PostingResult::Done) << texts(env).toStdString();
        EXPECT_EQ(header(note, "S_STATUS").toString(), "L");
        EXPECT_EQ(lines(note, "S_STATUS"), QVariantList{"L"});
        EXPECT_EQ(line(note, 1, "S_EXPIRED").toDate(), header(note, "S_DATE").toDate());
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT").toInt(), 0);
    }
    EXPECT_TRUE(logActions().contains("Lock"));
}

// Covers a known tax code, an unknown one, and a supplier whose tax number keeps the lines out of
// the replacement.
TEST_F(ReceivingPostingTest, SuppliersWithoutTaxNumberGiveTheLinesTheInstallationsCode)
{
    db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                    " M_ACTIVE) VALUES ('P013', '1', 'NR', 'I', 'O', 0, 'T')");
    const QString note = noteOf({{"P1", 1}, {"P2", 1}});
    ASSERT_EQ(post(note), PostingResult::Done) << texts(env).toStdString();
    EXPECT_EQ(lines(note, "S_GST_CODE_I"), (QVariantList{"NR", "NR"}));
    EXPECT_EQ(lines(note, "S_GST_TRANS_I"), (QVariantList{"I", "I"}));
    EXPECT_EQ(lines(note, "S_GST_TYPE_I"), (QVariantList{"O", "O"}));

    // a code that is not an input tax code: empty transaction and group
    setup("NON_GST_TAXCODE_RECV", "XX");
    const QString other = noteOf({{"P3", 1}});
    ASSERT_EQ(post(other), PostingResult::Done);
    EXPECT_EQ(lines(other, "S_GST_CODE_I"), QVariantList{"XX"});
    EXPECT_EQ(lines(other, "S_GST_TRANS_I"), QVariantList{""});

    // a supplier with a tax number: the lines keep theirs
    const QString taxed = noteOf({{"P4", 1}});
    // The switch still says XX here, so a replacement made in spite of the tax number would show
    // instead of P001.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_GST_NO = 'GST-1' WHERE S_ID = ?", {taxed});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_GST_CODE_I = 'P001' WHERE S_ID = ?", {taxed});
    ASSERT_EQ(post(taxed), PostingResult::Done);
    EXPECT_EQ(lines(taxed, "S_GST_CODE_I"), QVariantList{"P001"});
}

// Each refusal is provoked and then lifted, so that the next posting gets as far as the next
// check. What the posting does also depends on who sent it: Batch, the Update button or another
// caller.
TEST_F(ReceivingPostingTest, TheChecksInTheirOrderAndTheSenders)
{
    const QString note = noteOf({{"P1", 2}});
    const QString empty = dm->NewDocument();
    // Posts and returns the result with the dialogs of this attempt alone. On the way it checks
    // that the note is still held and that no stock moved, which therefore holds for each case
    // below.
    const auto refused = [&](const QString &id, PostSender sender = PostSender::Batch) {
        env.dialogs().clear();
        const PostingResult r = post(id, sender);
        EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT").toInt(), 0);
        return std::make_pair(r, env.dialogs().texts().join(" | "));
    };
    // no supplier and no lines: the supplier is asked for first
    EXPECT_EQ(refused(empty).second, "Supplier Code Empty !\r\nPlease key in the supplier code.");
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {empty});
    // With the supplier filled in, the missing lines are the next thing found.
    EXPECT_EQ(refused(empty).second, "Item Not Found !");

    db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'F' WHERE M_CODE = 'S01'");
    EXPECT_EQ(refused(note).second, "Access Denied !\n\rStore Setting Error");
    // Put back at once. Otherwise the store error would be met again in the cases that follow.
    db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'T' WHERE M_CODE = 'S01'");

    set([](ReceivingSettings &s) { s.readOnly = true; });
    EXPECT_EQ(refused(note).second, "Access Denied -> Receiving Read-Only.");
    set([](ReceivingSettings &s) { s.readOnly = false; });

    // another caller stops after the checks, without a question
    EXPECT_EQ(refused(note, PostSender::Other), std::make_pair(PostingResult::Cancelled, QString()));
    // the Update button asks
    env.dialogs().answer(ui::No);
    EXPECT_EQ(refused(note, PostSender::UpdateButton),
              std::make_pair(PostingResult::Cancelled, QString("Confirm To UPDATE The Document ?")));

    // a note in transit, with nobody to take it out of transit
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {note});
    // This test registers no step for taking back transit, so the note is refused before anything
    // is written and its transit flag stays T.
    EXPECT_EQ(refused(note).second, "Not available yet");
    EXPECT_EQ(header(note, "S_TRANSIT").toString(), "T");
    EXPECT_EQ(storeMark(), "");
}

// The cancelled order is found in two ways, through the header's order number and through the
// invoice number of a line. Either way the message names the order.
TEST_F(ReceivingPostingTest, ANoteOfACancelledOrderIsRefused)
{
    const QString po = order("0000000001", {{"P1-1", 10}}, true);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = ?", {po});
    setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "F");
    const QString note = noteOf({{"P1", 4}});
    fromOrder(note, "0000000001");
    EXPECT_EQ(post(note), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().last(), "Purchase Order Cancelled !\r\n0000000001");
    // The order's commitment and due quantity are still the full 10, and its flag is still C: a
    // refused note does not reopen a cancelled order.
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 10);
    EXPECT_TRUE(movement("P1-1", "S_BALANCE").toDouble() == 0);
    EXPECT_EQ(header(po, "S_SETTLE").toString(), "C");
    EXPECT_DOUBLE_EQ(orderLine(po, 1, "S_DUEQTY").toDouble(), 10);

    // an order of a line's purchase invoice
    const QString byInvoice = order("0000000002", {{"P2-1", 4}}, true, "INV9");
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = ?", {byInvoice});
    const QString other = noteOf({{"P2", 4}});
    // The header names no order here. INV9 on the line leads to it, and the message shows the
    // order's number rather than the invoice's.
    setLine(other, 1, "S_INVOICENO_CALL", "INV9");
    EXPECT_EQ(post(other), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().last(), "Purchase Order Cancelled !\r\n0000000002");
    EXPECT_EQ(header(other, "S_STATUS").toString(), "H");
}

// By the time the third line fails, the steps have written to the stock, item and log databases.
// The test checks that each is as it was, then removes the failure and posts the same note again.
TEST_F(ReceivingPostingTest, AnErrorOnTheThirdLineLeavesEverythingAsBefore)
{
    SERIAL_NUMBER = "T";
    addItem("S1", "T");
    setup("CALCULATE_AVG_COST_RECEIVE", "T");
    setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "F");
    const QString po = order("0000000001", {{"P1-1", 10}, {"S1-1", 2}, {"P3-1", 10}}, true);
    const QString note = noteOf({{"P1", 2}, {"S1", 2}, {"P3", 4}});
    fromOrder(note, "0000000001");
    for (const char *sn : {"A1", "A2"})
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 2, 'S1-1', ?)",
                 {note, sn});
    // the note in transit: its quantities in the store's transit
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {note});
    // The order's commitment has already made the three rows. 8 in each leaves a remainder once
    // the step below takes its 2, so a reversal shows as 6.
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_TRANSIT_IN = 8");
    int reversed = 0;
    // Writes through the connection it is handed, so its changes belong to the posting's
    // transaction and must go when that is rolled back.
    RegisteredPostingSteps().reverseTransit = [&](db::Database on, const QString &id, const QString &, const QString &,
                                                  bool) {
        ++reversed;
        // it runs before the status changes
        EXPECT_EQ(db::scalar(on, "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(), "H");
        db::exec(on, "UPDATE STK_MLEDGER SET S_TRANSIT = 'F' WHERE S_ID = ?", {id});
        db::exec(on, "UPDATE STK_MOVEMENT SET S_TRANSIT_IN = S_TRANSIT_IN - 2");
    };
    RegisteredPostingSteps().itemAndSupplierCosts = [&](documents::PostingContext &context, const ReceivedLine &line) {
        db::exec(context.app, "UPDATE MAS_STOCK SET M_UNITCOST = 99 WHERE M_PLULINKID = ?", {line.plulinkid});
        stocklog::AppendLogLineWithin(context.his, line.plulinkid, stocklog::Memo::Cost, "memo of " + line.plucode);
        if (line.seqNo == 3)
            throw std::runtime_error("the third line failed");
    };
    EXPECT_EQ(post(note), PostingResult::RolledBack);
    // The text of the exception is shown as it is, followed by the sentence about the rollback.
    EXPECT_EQ(env.dialogs().last(), "the third line failed\r\nThe database will be roll back.");
    // Proves that the reversal did run. Without this, a flag of T and a transit of 8 could also
    // mean that it was never called.
    EXPECT_EQ(reversed, 1);

    EXPECT_EQ(header(note, "S_STATUS").toString(), "H");
    EXPECT_EQ(header(note, "S_TRANSIT").toString(), "T");
    EXPECT_EQ(lines(note, "S_STATUS"), (QVariantList{"H", "H", "H"}));
    for (const QString item : {"P1-1", "S1-1", "P3-1"}) {
        EXPECT_DOUBLE_EQ(movement(item, "S_TRANSIT_IN").toDouble(), 8) << item.toStdString();
        EXPECT_DOUBLE_EQ(movement(item, "S_BALANCE").toDouble(), 0) << item.toStdString();
    }
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 10);
    EXPECT_EQ(lines(po, "S_SENTQTY"), (QVariantList{0.0, 0.0, 0.0}));
    EXPECT_EQ(header(po, "S_SETTLE").toString(), "N");
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_SN").toInt(), 0);
    EXPECT_EQ(costLogRows(), 0);
    EXPECT_EQ(db::scalar(env.db("POSHIS"), "SELECT COUNT(*) FROM MAS_STOCK_LOG").toInt(), 0);
    // Back at 2.5, not the 99 the step wrote: the item database is rolled back with the stock
    // database.
    EXPECT_DOUBLE_EQ(db::scalar(app(), "SELECT M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID = 'P1-1'").toDouble(), 2.5);
    EXPECT_EQ(storeMark(), "");
    EXPECT_TRUE(logActions().contains("Roll Back"));

    // without the failure the same posting goes through, the transit taken back
    RegisteredPostingSteps().itemAndSupplierCosts = nullptr;
    ASSERT_EQ(post(note), PostingResult::Done) << texts(env).toStdString();
    EXPECT_EQ(header(note, "S_TRANSIT").toString(), "F");
    // 8 less the 2 of a single reversal. A 4 would mean that the failed attempt had left its own
    // behind.
    EXPECT_DOUBLE_EQ(movement("P3-1", "S_TRANSIT_IN").toDouble(), 6);
    EXPECT_DOUBLE_EQ(movement("P3-1", "S_BALANCE").toDouble(), 4);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_SN").toInt(), 2);
}

// Fills fields of the lines with distinct values and captures what the step is handed, so that a
// mixed-up field shows. The second line is a non-stock item, which must reach the step as well.
TEST_F(ReceivingPostingTest, TheItemCostStepSeesEveryLineAfterItsBalance)
{
    addTyped("SV", "SI");
    const QString note = noteOf({{"P1", 2}, {"SV", 3}});
    ASSERT_TRUE(TypeIntoLine(*dm, note, 1, Typed::CostDisc, 1));
    setLine(note, 1, "S_AVGCOST", 7.5);
    setLine(note, 1, "S_EXPIRED", QDateTime(QDate(2031, 2, 3), QTime()));
    setLine(note, 2, "S_FOC", 1);
    std::vector<ReceivedLine> seen;
    std::vector<double> balances;
    RegisteredPostingSteps().itemAndSupplierCosts = [&](documents::PostingContext &context, const ReceivedLine &line) {
        seen.push_back(line);
        // Read inside the transaction, so it gives the balance at the moment of the call.
        balances.push_back(db::scalar(context.stk, "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_PLULINKID = ?",
                                      {line.plulinkid})
                               .toDouble());
    };
    ASSERT_EQ(post(note), PostingResult::Done) << texts(env).toStdString();
    ASSERT_EQ(seen.size(), 2u);
    const ReceivedLine &a = seen[0];
    EXPECT_EQ(a.id, note);
    EXPECT_EQ(a.store, "S01");
    EXPECT_DOUBLE_EQ(a.seqNo, 1);
    EXPECT_EQ(a.refNo, header(note, "S_REFNO").toString());
    EXPECT_EQ(a.supplier, "SUP1");
    EXPECT_EQ(a.date, header(note, "S_DATE").toDate());
    EXPECT_EQ(a.plulinkid, "P1-1");
    EXPECT_EQ(a.itemType, "NM");
    EXPECT_DOUBLE_EQ(a.qty, 2);
    EXPECT_DOUBLE_EQ(a.cost, 2.5);
    EXPECT_DOUBLE_EQ(a.costDisc, 1);
    // 2 x 2.5 less 1: the discount comes off the line once, not off each unit, which would give 3.
    EXPECT_DOUBLE_EQ(a.costTotal, 4);
    // The 7.5 stored in the line's S_AVGCOST arrives in this field.
    EXPECT_DOUBLE_EQ(a.w1Cost, 7.5);
    EXPECT_EQ(a.expired, QDate(2031, 2, 3)) << "the line's own expiry, before the posting replaces it";
    EXPECT_EQ(seen[1].itemType, "SI");
    EXPECT_DOUBLE_EQ(seen[1].foc, 1);
    // 2 for P1 shows that its row was stored before the step was called. The non-stock line
    // reaches the step with a balance of 0, in spite of its 3 units and 1 free.
    EXPECT_EQ(balances, (std::vector<double>{2, 0}));
}

namespace {
// Throws where the posting makes its PDF copy, so the test can tell a failed copy from a failed
// posting.
class FailingPrint : public ReceivingPostingHooks {
public:
    bool printPdf(TdmStkMain &, const QString &, const QString &) override { throw std::runtime_error("printer gone"); }
};
} // namespace

TEST_F(ReceivingPostingTest, AFailingPdfCopyIsAWarningAndThePostingStands)
{
    // The module is dropped first and made again after the registration, so that the new one is
    // created with the failing hooks in place.
    dm.reset();
    documents::RegisterKind(ReceivingKind(), std::make_shared<FailingPrint>());
    dm = std::make_unique<TdmReceiving>(sys(), app(), stk());
    set([](ReceivingSettings &s) {
        s.rounding.costDigits = s.rounding.amountDigits = -2;
        s.rounding.qtyDigits = -3;
        s.rounding.enabled = true;
    });
    const QString pdf = env.path("pdf");
    // The folder for the year and the document kind is made beforehand, so that the failure met is
    // the one thrown by printPdf.
    QDir().mkpath(pdf + "/Y" + QString::number(QDate::currentDate().year()) + "/Receiving");
    const QString note = noteOf({{"P1", 2}});
    documents::PostingSettings s = posting();
    s.pdfFolder = pdf;
    dm->CurrentId = note;
    EXPECT_EQ(PostReceiving(*dm, PostSender::Batch, s, {}), PostingResult::Done);
    // The bare message, without the sentence about rolling back. The note is posted and the stock
    // is in, so a lost copy does not cost the posting.
    EXPECT_EQ(env.dialogs().last(), "printer gone");
    EXPECT_EQ(header(note, "S_STATUS").toString(), "P");
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_BALANCE").toDouble(), 2);
    EXPECT_EQ(storeMark(), "");
}

// One line whose item has gone fails the whole note, the good line included.
TEST_F(ReceivingPostingTest, AnItemTheMasterNoLongerHasFailsThePosting)
{
    const QString note = noteOf({{"P1", 2}, {"P2", 3}});
    // Deleted only after the note is made, because the line could not be keyed without the item.
    db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLULINKID = 'P2-1'");
    EXPECT_EQ(post(note), PostingResult::RolledBack);
    EXPECT_EQ(env.dialogs().last(), "Item Not Found !\r\nP2\r\nThe database will be roll back.");
    // P1 still has its item, but no movement row of it is kept.
    EXPECT_TRUE(movement("P1-1", "S_BALANCE").isNull());
    EXPECT_EQ(header(note, "S_STATUS").toString(), "H");
}

// With replaceDocDate on, both senders get the note dated today. Only the Update button, where
// somebody is at the screen, is told about it.
TEST_F(ReceivingPostingTest, TheDateMessageOnlyForTheUpdateButton)
{
    const QString a = noteOf({{"P1", 1}}), b = noteOf({{"P2", 1}});
    // Dates the receiving notes back to 2020, so that today's date on them can only come from the
    // posting.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_DOCUMENT = 'R'", {QDateTime(QDate(2020, 1, 1), QTime())});
    documents::PostingSettings s = posting();
    s.replaceDocDate = true;
    env.dialogs().clear();
    dm->CurrentId = a;
    ASSERT_EQ(PostReceiving(*dm, PostSender::Batch, s, {}), PostingResult::Done);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << texts(env).toStdString();
    EXPECT_EQ(header(a, "S_DATE").toDate(), QDate::currentDate());
    // The last purchase date follows the replaced date, not the 2020 one.
    EXPECT_EQ(movement("P1-1", "S_LPDATE").toDate(), QDate::currentDate());
    dm->CurrentId = b;
    env.dialogs().answer(ui::Yes);
    ASSERT_EQ(PostReceiving(*dm, PostSender::UpdateButton, s, {}), PostingResult::Done);
    // The question comes first and the message about the date only after it is answered with Yes.
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"Confirm To UPDATE The Document ?",
                                                  "System Presetted Document Date Save To Today Date !"}));
}
