// A held delivery's packing state and reservations: "Ready To Pack" and its
// refusals, "Send Commit" (each line reserved once, on its own balance row,
// for its quantity) and the rebuild of a store's outgoing commitments.
#include "DeliveryFixture.h"

#include "sales/DeliveryPacking.h"

using namespace sales;
using documents::DocumentPosting;
using documents::PostingResult;

// Drives the three packing commands on the fixture's databases and checks the messages shown, the
// header's S_SETTLE, the marks on the lines and the reserved quantity on the balance rows. A
// document is built by the fixture, and the command then runs through the module at the end of
// `modules`. ReadyToPack moves S_SETTLE from N to R, SendCommit marks lines and adds to the
// balance rows, and RebuildCommitOut works those rows out again from the documents. Steps inside a
// test build on the state the earlier ones left, so their order matters.
class DeliveryPackingTest : public DeliveryFixture {
protected:
    static PackingCall call(const QString &item = "P1")
    {
        // Confirm is off so that a command runs without its question; a test about the question
        // copies the call and turns it on.
        PackingCall c;
        c.currentItem = item;
        c.confirm = false;
        return c;
    }
};

TEST_F(DeliveryPackingTest, ReadyToPackRefusalsInOrder)
{
    const QString id = delivery({{"P1", 1}});
    TdmSalesDocument &d = *modules.back();
    EXPECT_EQ(header(id, "S_SETTLE").toString(), "N") << "a new delivery is not released for packing";
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString item;
        QString refusal;
    };
    // Returns a closure and writes nothing yet. It captures by copy because the column and value
    // arguments are gone by the time a case runs it; inside another closure it therefore needs the
    // extra pair of brackets.
    const auto set = [&](const QString &column, const QVariant &value) {
        return [=, this] { db::exec(stk(), "UPDATE STK_MLEDGER SET " + column + " = ? WHERE S_ID = ?", {value, id}); };
    };
    // Read before the first case blanks the number, so that the second can put it back.
    const QVariant refNo = header(id, "S_REFNO");
    // The cases are cumulative: nothing is reset between them, so each one first repairs what the
    // previous one broke. "ready already" sets the status back to H, which makes S_SETTLE the only
    // cause of its refusal and of the two after it.
    const std::vector<Case> cases{
        {"no number", set("S_REFNO", ""), "P1", documents::NoReferenceText},
        {"no customer", [&] { set("S_REFNO", refNo)(); set("S_CUSTOMER", "")(); }, "P1", StoreCodeEmptyText},
        {"no item on the line", set("S_CUSTOMER", "C1"), "", documents::NoItemText},
        {"posted", set("S_STATUS", "P"), "P1", AccessDeniedText},
        {"ready already", [&] { set("S_STATUS", "H")(); set("S_SETTLE", "R")(); }, "P1", AccessDeniedText},
        {"packing", set("S_SETTLE", "L"), "P1", AccessDeniedText},
        {"completed", set("S_SETTLE", "C"), "P1", AccessDeniedText},
    };
    for (const Case &c : cases) {
        c.arrange();
        // Without this the texts of earlier cases would still be in the exact comparison below.
        env.dialogs().clear();
        EXPECT_EQ(ReadyToPack(d, id, call(c.item)), PackingResult::Refused) << c.name;
        EXPECT_EQ(texts(), QStringList{c.refusal}) << c.name;
    }
    set("S_SETTLE", "N")();
    // the blocked store is told and the command goes on; "No" leaves it new
    PackingCall asked = call();
    asked.confirm = true;
    // One queued answer is enough for the two texts expected, since only the second is a question.
    asked.storeBlocked = true;
    env.dialogs().clear();
    env.dialogs().answer(ui::No);
    EXPECT_EQ(ReadyToPack(d, id, asked), PackingResult::Cancelled);
    EXPECT_EQ(texts(), (QStringList{StoreBlockedText, ReadyPackingQuestion}));
    EXPECT_EQ(header(id, "S_SETTLE").toString(), "N");
    env.dialogs().answer(ui::Yes);
    EXPECT_EQ(ReadyToPack(d, id, asked), PackingResult::Done);
    EXPECT_EQ(header(id, "S_SETTLE").toString(), "R");
    // ready to pack: no line edits until the packing program is done
    env.dialogs().clear();
    // The document still has status H here, so it is S_SETTLE = R that refuses the edit.
    EXPECT_FALSE(d.ChangeLine(id, "H", 1, LineField::Qty, 2));
    EXPECT_EQ(texts(), QStringList{AccessDeniedText});
}

TEST_F(DeliveryPackingTest, SendCommitReservesEachLineOnceForItsQuantity)
{
    // Two variants of one item code, each with its own balance row: 1,1 is CS-11 and 1,2 is CS-12.
    // A reservation found by the code alone would touch both rows.
    addItem("CS", "NM", 1, "F", 1, 1);
    addItem("CS", "NM", 1, "F", 1, 2);
    setBalance("CS-11", 10);
    setBalance("CS-12", 10);
    setBalance("P1-00", 10);
    const QString id = delivery({{"P1", 2.5}});
    TdmSalesDocument &d = *modules.back();
    d.LookupPicked = "Y";
    ASSERT_GT(d.AddItem(id, "H", "CS", std::pair(1, 1)), 0) << shown();
    // a retrieved line written without the quantity event keeps no S_FOC
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_QTY = 4, S_FOC = 0 WHERE S_ID = ? AND S_PLULINKID = 'CS-11'", {id});
    int marked = 0;
    ASSERT_EQ(SendCommit(d, id, call(), &marked), PackingResult::Done) << shown();
    // Counts the lines newly marked by this call, not a running total: 2 here, 0 on the repeat, 2
    // again after the erase.
    EXPECT_EQ(marked, 2);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 2.5);
    EXPECT_DOUBLE_EQ(commitOut("CS-11"), 4);
    EXPECT_DOUBLE_EQ(commitOut("CS-12"), 0) << "the sibling of the same code keeps none";
    EXPECT_EQ(lineValues(id, "S_SUPPLIER"), (QVariantList{"COMMIT", "COMMIT"}));
    // The second line had S_FOC = 0 and S_QTY = 4, so the 4 shows that the reserved amount is
    // taken from the quantity and then recorded on the line.
    EXPECT_EQ(lineValues(id, "S_FOC"), (QVariantList{2.5, 4.0}));
    // twice: nothing more
    ASSERT_EQ(SendCommit(d, id, call(), &marked), PackingResult::Done);
    EXPECT_EQ(marked, 0);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 2.5);

    // erased and held back: the marks are gone, and the next "Send Commit"
    // reserves the quantities again
    ASSERT_EQ(DocumentPosting(d, posting()).Erase(id), PostingResult::Done) << shown();
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
    EXPECT_DOUBLE_EQ(commitOut("CS-11"), 0);
    ASSERT_EQ(DocumentPosting(d, posting()).Back(id), PostingResult::Done) << shown();
    // Lines that already carry COMMIT are skipped, as the repeat above showed, so marking both
    // again proves that the erase took the marks off.
    ASSERT_EQ(SendCommit(d, id, call(), &marked), PackingResult::Done);
    EXPECT_EQ(marked, 2);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 2.5);
    EXPECT_DOUBLE_EQ(commitOut("CS-11"), 4);

    // a posted document is left alone without a message; refusals first
    ASSERT_EQ(post(id), PostingResult::Done) << shown();
    env.dialogs().clear();
    EXPECT_EQ(SendCommit(d, id, call()), PackingResult::Refused);
    EXPECT_TRUE(texts().filter("Commit").isEmpty());
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = '' WHERE S_ID = ?", {id});
    env.dialogs().clear();
    // The document is still posted, yet this time there is a message: the customer check comes
    // before the silent refusal of a posted document.
    EXPECT_EQ(SendCommit(d, id, call()), PackingResult::Refused);
    EXPECT_EQ(texts(), QStringList{CustomerEmptyText});
}

TEST_F(DeliveryPackingTest, RebuildKeepsOrdersAndHalvesAndLogs)
{
    addItem("CS", "NM", 1, "F", 1, 1);
    addItem("CS", "NM", 1, "F", 1, 2);
    // The 99s are deliberately wrong. The commands below add to them, so only a rebuild that
    // replaces the figures, instead of adjusting them, reaches the sums expected at the end.
    setBalance("P1-00", 100, 99);
    setBalance("P2-00", 100, 99);
    setBalance("CS-11", 100, 99);
    setBalance("CS-12", 100, 99);
    setBalance("P1-00", 100, 42, "S02");
    const QString three = delivery({{"P1", 3}});
    const QString four = delivery({{"P1", 4}, {"P2", 2.5}});
    for (const QString &id : {three, four})
        ASSERT_EQ(SendCommit(*modules.back(), id, call()), PackingResult::Done) << shown();
    // a posted order's due 5 is kept; a settled and a cancelled one hold nothing
    const QString open = salesOrder({{"P2", 5}});
    const QString settled = salesOrder({{"P2", 7}});
    const QString cancelled = salesOrder({{"P1", 9}});
    // If these two orders were counted, P2 would end at 14.5 instead of 7.5 and P1 at 16 instead
    // of 7.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'Y' WHERE S_ID = ?", {settled});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = ?", {cancelled});
    // a line marked with a reservation of its own on a sibling row
    const QString sibling = delivery({});
    modules.back()->LookupPicked = "Y";
    ASSERT_GT(modules.back()->AddItem(sibling, "H", "CS", std::pair(1, 2)), 0) << shown();
    ASSERT_EQ(SendCommit(*modules.back(), sibling, call()), PackingResult::Done) << shown();
    (void)open;

    QStringList log;
    // The log takes its clock from outside; a fixed time makes the closing line of the log
    // predictable.
    RebuildLog rebuildLog{[&](const QString &line) { log << line; },
                          [] { return QDateTime(QDate(2026, 12, 16), QTime(5, 4, 3)); }};
    QString error;
    ASSERT_EQ(RebuildCommitOut(sys(), stk(), "S01", rebuildLog, &error), PackingResult::Done) << error.toStdString();
    // 3 + 4 from the two held deliveries, whatever stood on the row before.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 7);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 7.5) << "2.5 held + 5 due, not rounded";
    // No document reserves this row, so the rebuild has to clear it as well as fill the others.
    EXPECT_DOUBLE_EQ(commitOut("CS-11"), 0);
    EXPECT_DOUBLE_EQ(commitOut("CS-12"), 1);
    EXPECT_DOUBLE_EQ(commitOut("P1-00", "S02"), 42) << "another store is not touched";
    // One entry for each item code, not for each balance row: CS appears once although it has two
    // rows.
    EXPECT_EQ(log, (QStringList{"> CLEAR COMMIT IN", "> UPDATE COMMIT OUT > CS", "> UPDATE COMMIT OUT > P1",
                                "> UPDATE COMMIT OUT > P2", "= END 16-12-26 05:04:03"}));
    EXPECT_EQ(storeMark(), "");

    // a busy store refuses and changes nothing
    db::exec(sys(), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = 'X' WHERE M_CODE = 'S01'");
    // 50 differs from the 7 a rebuild would write, so finding it unchanged shows that the refusal
    // came before the first write.
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = 50 WHERE S_PLULINKID = 'P1-00' AND S_STORE = 'S01'");
    EXPECT_EQ(RebuildCommitOut(sys(), stk(), "S01", {}, &error), PackingResult::Refused);
    EXPECT_EQ(error, documents::StoreLockedText);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 50);
}
