// Goods in transit: a held note's line quantities added to the incoming
// transit of their balance rows and taken back, each move in one
// transaction with its log row; the reversal the posting runs inside its
// own transaction; the log and its dialog.
#include "shell/Settings.h"
#include "ReceivingFixture.h"

#include "platform/db/Errors.h"
#include "receiving/ReceivingPostingSteps.h"
#include "receiving/ReceivingTransit.h"
#include "receiving/dlg_TransitLog.h"
#include "shell/Session.h"
#include "stock/StockLedger.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>

using namespace receiving;

// Fixture for the transit tests. Items P1 to P3 get balance rows in store S01 with nothing in
// transit, and the sibling P1-2 starts with 3, so a move that matched rows by item code alone
// would show up as a changed 3. P4 is left without a row on purpose; one test relies on the send
// making it.
class TransitTest : public ReceivingTest {
protected:
    void SetUp() override
    {
        ReceivingTest::SetUp();
        for (int i = 1; i <= 3; ++i) {
            const QString code = "P" + QString::number(i);
            stock::EnsureBalanceRow(stk(), {"S01", code, "1", code + "-1"}, 2.5);
        }
        // a colour-size sibling of P1 under the same item code, with goods
        // of its own on the way
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_LOCALCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_SN)"
                 " VALUES ('P1', '2', 'P1-2', 'Item P1 red', 'P1R', 1, 1, 0, 0, 0, 0, 2.5, 1.75, 3, 0, '2030-01-01', 0, 0, 0, 0,"
                 " 'NM', 'T', 1, 1, 'F')");
        // The row has to exist before the next statement, since an UPDATE that matches no row
        // succeeds silently and the sibling would then have no 3 to keep.
        stock::EnsureBalanceRow(stk(), {"S01", "P1", "2", "P1-2"}, 2.5);
        db::exec(stk(), "UPDATE STK_MOVEMENT SET S_TRANSIT_IN = 3 WHERE S_PLULINKID = 'P1-2'");
    }
    double transit(const QString &plulinkid)
    {
        return db::scalar(stk(), "SELECT S_TRANSIT_IN FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                          {plulinkid})
            .toDouble();
    }
    // Sorted by time, so the result can be compared as the sequence in which the moves were made,
    // not just as a set.
    QStringList logged(const QString &id)
    {
        QStringList actions;
        for (const db::Row &r : db::rows(stk(),
                                         "SELECT S_ACTION FROM STK_TRANSIT_LOG WHERE S_ID = ? ORDER BY S_DATETIME",
                                         {id}))
            actions << r.at(0).toString();
        return actions;
    }
};

TEST_F(TransitTest, SendAndReverseMoveTheLinesQuantitiesOnce)
{
    const QString id = noteWith({10, 5});
    // the note's date moved after its lines were keyed (the expiry column is hidden)
    const QDateTime noteDate(QDate(2026, 2, 3), QTime(0, 0));
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {noteDate, id});
    // The lines get a date different from the note's, so finding 3 February on them after the send
    // proves that the send wrote it: with the expiry column hidden, the lines take over the note's
    // date.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_EXPIRED = ? WHERE S_ID = ?", {QDateTime(QDate(2026, 1, 1), QTime()), id});
    // The log time is filled in by the table, not by the test's clock. Two seconds of slack keep a
    // slightly coarser or slower database time from failing the comparison.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);

    // The last argument is the right to reverse. A send succeeds without it.
    EXPECT_TRUE(RunTransit(*dm, id, TransitMove::Send, false));
    EXPECT_DOUBLE_EQ(transit("P1-1"), 10);
    EXPECT_DOUBLE_EQ(transit("P2-1"), 5);
    EXPECT_DOUBLE_EQ(transit("P1-2"), 3);   // the sibling keeps its own
    EXPECT_EQ(header(id, "S_TRANSIT").toString(), "T");
    EXPECT_EQ(header(id, "S_TRANSITDATE").toDate(), QDate::currentDate());
    EXPECT_EQ(lines(id, "S_TRANSIT"), (QVariantList{"T", "T"}));
    EXPECT_EQ(lines(id, "S_EXPIRED"), (QVariantList{noteDate, noteDate}));
    EXPECT_EQ(lines(id, "S_TRANSITDATE").front().toDate(), QDate::currentDate());
    EXPECT_EQ(logged(id), QStringList{"SEND TRANSIT"});
    const db::Row log = db::rows(stk(), "SELECT S_DATETIME, S_QTY, S_STORE_FROM, S_SUPPLIER, S_DOCUMENT, S_STATUS"
                                        " FROM STK_TRANSIT_LOG WHERE S_ID = ?",
                                 {id})
                            .front();
    EXPECT_GE(log.at(0).toDateTime(), before);   // the table's own time
    // One log row covers the whole note, with the line quantities summed: 10 + 5 = 15.
    EXPECT_DOUBLE_EQ(log.at(1).toDouble(), 15);
    EXPECT_EQ((QStringList{log.at(2).toString(), log.at(3).toString(), log.at(4).toString(), log.at(5).toString()}),
              (QStringList{"S01", "SUP1", "R", "H"}));

    // a second send does nothing
    EXPECT_FALSE(RunTransit(*dm, id, TransitMove::Send, false));
    // A send that ignored the header's flag would have added the quantity again and left 20 here.
    EXPECT_DOUBLE_EQ(transit("P1-1"), 10);
    EXPECT_EQ(logged(id).size(), 1);

    // Reversing subtracts what the send added, 10 - 10 and 5 - 5, and sets the flags to 'F', after
    // which a further reversal has nothing to act on and returns false.
    EXPECT_TRUE(RunTransit(*dm, id, TransitMove::Reverse, true));
    EXPECT_DOUBLE_EQ(transit("P1-1"), 0);
    EXPECT_DOUBLE_EQ(transit("P2-1"), 0);
    EXPECT_DOUBLE_EQ(transit("P1-2"), 3);
    EXPECT_EQ(header(id, "S_TRANSIT").toString(), "F");
    EXPECT_EQ(lines(id, "S_TRANSIT"), (QVariantList{"F", "F"}));
    EXPECT_EQ(lines(id, "S_EXPIRED"), (QVariantList{noteDate, noteDate}));
    EXPECT_EQ(logged(id), (QStringList{"SEND TRANSIT", "REVERSE TRANSIT"}));
    EXPECT_FALSE(RunTransit(*dm, id, TransitMove::Reverse, true));
    EXPECT_EQ(logged(id).size(), 2);
    // Covers the two repeated moves as well: they are refused through the return value alone, with
    // no message to the user.
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

// Dates typed in a shown expiry column are the goods' own: a send and a
// reverse leave them for the posting to carry into the items.
TEST_F(TransitTest, TypedExpiryDatesSurviveSendAndReverse)
{
    set([](ReceivingSettings &s) { s.showExpired = true; });
    const QString id = noteWith({10, 5});
    const QDateTime typedExpiry(QDate(2031, 5, 5), QTime(0, 0));
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_EXPIRED = ? WHERE S_ID = ?", {typedExpiry, id});
    // The order of the moves matters, as a reversal needs a note in transit. The expiry is checked
    // after each move so that a date lost by the send is not blamed on the reversal.
    for (TransitMove move : {TransitMove::Send, TransitMove::Reverse}) {
        EXPECT_TRUE(RunTransit(*dm, id, move, true));
        EXPECT_EQ(lines(id, "S_EXPIRED"), (QVariantList{typedExpiry, typedExpiry}));
    }
}

TEST_F(TransitTest, RefusalsWriteNothing)
{
    addSupplier("SUP2");
    // One refusal per entry: prepare brings a fresh note into the state to be refused, then the
    // move is tried with the given right. A text must be the one message shown, while an empty
    // text demands that no dialog appears at all.
    struct Case {
        const char *name;
        std::function<void(const QString &id)> prepare;
        TransitMove move;
        bool mayReverse;
        QString text;   // empty: ends without a word
    } cases[] = {
        {"reverse without the right", [&](const QString &id) { RunTransit(*dm, id, TransitMove::Send, false); },
         TransitMove::Reverse, false, "User access denied !"},
        {"read-only window", [&](const QString &) { set([](ReceivingSettings &s) { s.readOnly = true; }); },
         TransitMove::Send, false, "Access Denied -> Receiving Read-Only."},
        {"no reference number",
         [&](const QString &id) { db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = '' WHERE S_ID = ?", {id}); },
         TransitMove::Send, false, "Not Found !\r\nReference No. not exist."},
        {"unknown supplier",
         [&](const QString &id) { db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'NONE' WHERE S_ID = ?", {id}); },
         TransitMove::Send, false, "Supplier Code Empty !\r\nPlease key in the supplier code."},
        {"posted note",
         [&](const QString &id) { db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id}); },
         TransitMove::Send, false, ""},
        {"locked note",
         [&](const QString &id) { db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'L' WHERE S_ID = ?", {id}); },
         TransitMove::Send, false, ""},
        {"reverse of a note not in transit", [](const QString &) {}, TransitMove::Reverse, true, ""},
    };
    // The read-only setting is put back on every round, since the case that turns it on would
    // otherwise make the later cases fail with its message instead of their own.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set([](ReceivingSettings &s) { s.readOnly = false; });
        // The first case leaves its 4 in transit on P1-1. Clearing it lets each case start from 0,
        // while the sibling keeps its 3.
        db::exec(stk(), "UPDATE STK_MOVEMENT SET S_TRANSIT_IN = 0 WHERE S_PLULINKID <> 'P1-2'");
        const QString id = noteWith({4});
        c.prepare(id);
        // The state is recorded after prepare, not before, because prepare may move goods itself.
        // In the first case it sends the note, so the refused reversal has to leave 4 in transit,
        // one log row and the flag 'T'.
        const double inTransit = transit("P1-1");
        const int logRows = int(logged(id).size());
        const QString flag = header(id, "S_TRANSIT").toString();
        // Drops messages from earlier cases and from prepare, so that the exact comparison below
        // sees just those of the move under test.
        env.dialogs().clear();
        EXPECT_FALSE(RunTransit(*dm, id, c.move, c.mayReverse));
        EXPECT_EQ(env.dialogs().texts(), c.text.isEmpty() ? QStringList() : QStringList{c.text});
        EXPECT_DOUBLE_EQ(transit("P1-1"), inTransit);
        EXPECT_EQ(logged(id).size(), logRows);
        EXPECT_EQ(header(id, "S_TRANSIT").toString(), flag);
    }
}

// One balance statement failing takes the header flag, the lines, the
// other balances and the log row back with it: a send skipped on one line
// and later reversed would leave that row's transit below 0.
TEST_F(TransitTest, AFailingBalanceStatementRollsTheWholeSendBack)
{
    // The refused item is the middle one of three, so there is a line on either side of the
    // failure whose balance must come out unchanged.
    const QString id = noteWith({10, 5, 2});
    db::exec(stk(), "CREATE EXCEPTION TRANSIT_REFUSED 'refused by the test'");
    // The trigger fires just for P2-1 and just when its transit quantity changes. Other updates of
    // the table pass, so the failure comes from the transit statement itself.
    db::exec(stk(), "CREATE TRIGGER TRANSIT_REFUSER FOR STK_MOVEMENT BEFORE UPDATE AS BEGIN"
                    " IF (NEW.S_PLULINKID = 'P2-1' AND NEW.S_TRANSIT_IN <> OLD.S_TRANSIT_IN)"
                    " THEN EXCEPTION TRANSIT_REFUSED; END");
    // A database failure leaves RunTransit as an exception, unlike the refusals, which return
    // false.
    EXPECT_THROW(RunTransit(*dm, id, TransitMove::Send, false), db::DbError);
    EXPECT_DOUBLE_EQ(transit("P1-1"), 0);
    EXPECT_DOUBLE_EQ(transit("P3-1"), 0);
    EXPECT_EQ(header(id, "S_TRANSIT").toString(), "F");
    for (const QVariant &flag : lines(id, "S_TRANSIT"))
        EXPECT_NE(flag.toString(), "T");
    EXPECT_TRUE(logged(id).isEmpty());

    // With the trigger gone the same note must be sendable, which a leftover 'T' in the header
    // would prevent. The round trip also exposes a leftover balance: 10 kept from the failed send
    // would become 20 and end at 10 instead of 0.
    db::exec(stk(), "DROP TRIGGER TRANSIT_REFUSER");
    ASSERT_TRUE(RunTransit(*dm, id, TransitMove::Send, false));
    ASSERT_TRUE(RunTransit(*dm, id, TransitMove::Reverse, true));
    for (const char *item : {"P1-1", "P2-1", "P3-1"})
        EXPECT_DOUBLE_EQ(transit(item), 0) << item;
}

// Whatever happened to a row between send and reverse, its transit ends at
// 0 or above: a row made after the send is made by the send itself, and a
// transit lowered meanwhile stops at 0.
TEST_F(TransitTest, TheTransitNeverGoesBelowZero)
{
    // The quantities belong to P1 to P4 in order. Those of P1 and P4 are the ones checked; the two
    // 1s merely fill the lines between.
    const QString id = noteWith({10, 1, 1, 7});   // P4 has no balance row in S01
    ASSERT_TRUE(RunTransit(*dm, id, TransitMove::Send, false));
    EXPECT_DOUBLE_EQ(transit("P4-1"), 7);
    // The row made by the send carries an average cost from the start, not just the transit
    // quantity.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = 'P4-1'")
                         .toDouble(),
                     2.5);
    // The reversal takes off the line's full 10, and 4 - 10 would be -6, so the result has to be
    // held at 0. P4 comes to 0 by plain subtraction, 7 - 7.
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_TRANSIT_IN = 4 WHERE S_PLULINKID = 'P1-1'");
    ASSERT_TRUE(RunTransit(*dm, id, TransitMove::Reverse, true));
    EXPECT_DOUBLE_EQ(transit("P1-1"), 0);
    EXPECT_DOUBLE_EQ(transit("P4-1"), 0);
}

// The posting's step: inside the posting's transaction, so a posting rolled
// back leaves the note in transit; it needs no right and takes a note in
// transit back in the status the posting starts from (held or locked).
TEST_F(TransitTest, ThePostingsReversalRunsInThePostingsTransaction)
{
    const QString id = noteWith({10, 5});
    ASSERT_TRUE(RunTransit(*dm, id, TransitMove::Send, false));
    const auto &step = RegisteredPostingSteps().reverseTransit;
    // The step is looked up through the registry the posting uses, so this also checks that it has
    // been registered before it is called.
    ASSERT_TRUE(step);
    {
        // The caller owns the transaction and the step must not commit by itself. The flag reads
        // 'F' while the transaction is open and 'T' again after the rollback, with the balance and
        // the log restored too.
        db::Transaction tx(stk());
        step(stk(), id, "H", "POSTER", false);
        EXPECT_EQ(header(id, "S_TRANSIT").toString(), "F");
        tx.rollback();
    }
    EXPECT_EQ(header(id, "S_TRANSIT").toString(), "T");
    EXPECT_DOUBLE_EQ(transit("P1-1"), 10);
    EXPECT_EQ(logged(id), QStringList{"SEND TRANSIT"});

    // The header's status has to agree with the "L" handed to the step below, as it did with "H"
    // in the first run.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'L' WHERE S_ID = ?", {id});
    {
        // a locked note is completed where stock is posted
        STOCK_POST = "Y";
        db::Transaction tx(stk());
        step(stk(), id, "L", "POSTER", false);
        tx.commit();
        // STOCK_POST is a global, so it is emptied again to keep the setting out of the tests that
        // run later.
        STOCK_POST = "";
    }
    EXPECT_EQ(header(id, "S_TRANSIT").toString(), "F");
    EXPECT_DOUBLE_EQ(transit("P1-1"), 0);
    EXPECT_DOUBLE_EQ(transit("P2-1"), 0);
    EXPECT_EQ(logged(id), (QStringList{"SEND TRANSIT", "REVERSE TRANSIT"}));
    // The user comes from the step's argument. A single reversal row exists to be read here,
    // because the one from the first run went with the rollback.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_USER_POST FROM STK_TRANSIT_LOG WHERE S_ACTION = 'REVERSE TRANSIT'").toString(),
              "POSTER");
}

TEST_F(TransitTest, TheLogListsTheDaysActionsByUserAndType)
{
    // The user has to exist before the dialog is built, so that its user list can offer U1 for the
    // selection made further down.
    db::exec(app(), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('U1', 'User One', 'G1', 'x')");
    const QString first = noteWith({10});
    const QString second = noteWith({2});
    ASSERT_TRUE(RunTransit(*dm, first, TransitMove::Send, false));
    ASSERT_TRUE(RunTransit(*dm, first, TransitMove::Reverse, true));
    ASSERT_TRUE(RunTransit(*dm, second, TransitMove::Send, false));
    // a row of another day and one of another letter stay out
    db::exec(stk(), "INSERT INTO STK_TRANSIT_LOG (S_DATETIME, S_ID, S_ACTION, S_DOCUMENT, S_USER_POST)"
                    " VALUES (?, 'OLD', 'SEND TRANSIT', 'R', 'U1')",
             {QDateTime(QDate::currentDate().addDays(-1), QTime(23, 59, 59))});
    // No time is given, so the table supplies the current one. The row therefore falls within
    // today and matches the others except for its document letter 'O'.
    db::exec(stk(), "INSERT INTO STK_TRANSIT_LOG (S_ID, S_ACTION, S_DOCUMENT, S_USER_POST, S_QTY, S_TOTAL)"
                    " VALUES ('OTHER', 'SEND TRANSIT', 'O', 'U1', 1234, 5678.5)");
    // The figures are large enough to need a thousands separator, which the grid checks below look
    // for.
    db::exec(stk(), "INSERT INTO STK_TRANSIT_LOG (S_ID, S_ACTION, S_DOCUMENT, S_USER_POST, S_QTY, S_TOTAL)"
                    " VALUES ('BIG', 'SEND TRANSIT', 'R', 'U1', 1234, 5678.5)");
    const QDate today = QDate::currentDate();

    // Reduces each row to its id and action, so that one list comparison covers which rows were
    // found and in what order.
    const auto ids = [](const std::vector<TransitLogRow> &rows) {
        QStringList list;
        for (const TransitLogRow &r : rows)
            list << r.id + " " + r.action;
        return list;
    };
    // Both dates are inclusive, so today to today is one full day. BIG was logged last yet is
    // expected first, so the list is not in plain logging order; within one note the send still
    // comes before its reversal.
    EXPECT_EQ(ids(TransitLog(stk(), today, today)),
              (QStringList{"BIG SEND TRANSIT", first + " SEND TRANSIT", first + " REVERSE TRANSIT",
                           second + " SEND TRANSIT"}));
    EXPECT_EQ(ids(TransitLog(stk(), today, today, QString(), "REVERSE TRANSIT")),
              QStringList{first + " REVERSE TRANSIT"});
    // The rows written by RunTransit do not carry U1, and OTHER does but has the wrong letter,
    // which leaves BIG.
    EXPECT_EQ(ids(TransitLog(stk(), today, today, "U1")), QStringList{"BIG SEND TRANSIT"});
    // The row at 23:59:59 tests the end of the range: a last day cut off at its midnight start
    // would miss it.
    EXPECT_EQ(ids(TransitLog(stk(), today.addDays(-1), today.addDays(-1))), QStringList{"OLD SEND TRANSIT"});

    TdlgTransitLog dialog(stk(), app());
    EXPECT_EQ(dialog.windowTitle(), "Receiving Transit Log");
    EXPECT_EQ(dialog.DateTimePicker1->date(), today);
    EXPECT_EQ(dialog.DateTimePicker1->displayFormat(), "dd/MM/yyyy");
    // The dialog has loaded today's rows without a button press. This is an ASSERT because item()
    // returns a null pointer for a row that is not there, and the next lines dereference it.
    ASSERT_EQ(dialog.wwDBGrid1->rowCount(), 4);
    // The cell holds more than the date, so just its first ten characters, the length of
    // dd/MM/yyyy, are compared.
    EXPECT_EQ(dialog.wwDBGrid1->item(0, 0)->text().left(10), today.toString("dd/MM/yyyy"));
    EXPECT_EQ(dialog.wwDBGrid1->item(0, 9)->text(), "1,234");
    EXPECT_EQ(dialog.wwDBGrid1->item(0, 10)->text(), "5,678.50");
    // The button's handler reads the log again with the chosen filter. Of the four rows one is a
    // reversal, which leaves three.
    dialog.cbType->setCurrentText("SEND TRANSIT");
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.wwDBGrid1->rowCount(), 3);
    // The type chosen before stays in force and the two filters combine: of the three sends, BIG
    // alone belongs to U1.
    dialog.cbUser->setCurrentIndex(dialog.cbUser->findData("U1"));
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.wwDBGrid1->rowCount(), 1);
    // The range ends two days ago, one day short of the OLD row, so the grid has to empty itself
    // and not keep the row from the previous search.
    dialog.DateTimePicker1->setDate(today.addDays(-3));
    dialog.DateTimePicker2->setDate(today.addDays(-2));
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.wwDBGrid1->rowCount(), 0);
}
