/*
 * Exercises the payment voucher window, from numbering and required fields to copy and paste, then
 * the account code dialog, and last the change stamp under two connections. The window proposes a
 * number on Insert and settles it on Post, so several tests add rows by SQL in between to play
 * another user. Results are read from the window's table and again from the database, with a clock
 * the fixture controls. In the last two tests a second thread or connection writes the same PAYVCH
 * stamp in POSSTK, where neither writer may fail.
 */
#include "MastersFixture.h"

#include "masters/dlg_AcctCode.h"
#include "masters/frm_PaymentVoucher.h"
#include "platform/ui/DataGrid.h"
#include "shell/frm_FileMain.h"
#include "tests/support/Races.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QGroupBox>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <QMutex>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Nav = TDBNavigator;

class PaymentVoucherTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        grant({"CHGMAS", "DELMAS"});
        // The lambda reads the member at each call, so a test moves the clock just by assigning to
        // now.
        SetClockForTests([this] { return now; });
    }

    // Stores a voucher without the window's numbering or checks. Type and batch are fixed at GV
    // and 001, so a test that must recognise its own voucher types another batch.
    void addVoucher(const QString &code)
    {
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_PAYMENT_VOUCHER (M_CODE, M_TYPE, M_BATCH) VALUES (?, 'GV', '001')",
                 {code});
    }

    // Types key by key, as the user does, into an emptied edit.
    void type(TDBEdit *edit, const QString &text)
    {
        // Select all and Delete empty the edit by keys as well, so the edit sees nothing but user
        // input.
        edit->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit, &del);
        for (const QChar ch : text) {
            // The key code can be 0 because the edit inserts the event's text. Going through key
            // events applies the edit's length limit and upper-casing as it would for a user.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &key);
        }
    }

    QDateTime now{QDate(2024, 9, 10), QTime(14, 5)};
};

} // namespace

TEST_F(PaymentVoucherTest, NumbersAreTheHighestPlusOneInTenDigits)
{
    TfrmPaymentVoucher frm;
    db::Table &t = frm.tblMaster();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    ASSERT_EQ(t.state(), db::Dataset::State::Insert);
    // An empty table counts as 0, so the first number is 1, filled with zeros to ten digits.
    EXPECT_EQ(t["M_CODE"].asString(), "0000000001");
    EXPECT_TRUE(frm.DBEdit1->isReadOnly());
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet2);
    EXPECT_EQ(frm.edtDateFrom->text(), "10/09/2024");
    EXPECT_EQ(frm.edtDateTo->text(), "10/09/2024");

    // type and batch are required, and take 2 and 3 characters
    frm.DBNavigator1->BtnClick(Nav::Post);
    // Type and batch are both missing, yet the user gets a single message, and the record stays
    // open for correction.
    EXPECT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_EQ(t.state(), db::Dataset::State::Insert);
    // Three letters go in and GV comes out: the x is over the length and the rest is upper-cased.
    // In the same way 0012 is cut to 001.
    type(frm.edtType, "gvx");
    type(frm.edtBatch, "0012");
    EXPECT_EQ(t["M_TYPE"].asString(), "GV");
    EXPECT_EQ(t["M_BATCH"].asString(), "001");
    type(frm.edtDesc[0], "Gift voucher RM10");
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(t.state(), db::Dataset::State::Browse);
    EXPECT_EQ(codes("POSAPP", "MAS_PAYMENT_VOUCHER"), QStringList{"0000000001"});
    EXPECT_EQ(stamps().value("PAYVCH"), now);
    EXPECT_EQ(logCount("Post", "0000000001"), 1);
    EXPECT_EQ(frm.edtUser->text(), "ANN");
    EXPECT_EQ(frm.edtDateChange->text(), "10/09/2024");

    // after 0000000041 comes 0000000042
    addVoucher("0000000041");
    // The table now holds 1 and 41. The highest counts, so 2 to 40 are not filled in.
    frm.DBNavigator1->BtnClick(Nav::Insert);
    EXPECT_EQ(t["M_CODE"].asString(), "0000000042");
    // Leaves the insert without saving, so 0000000042 is not stored and the table is free for the
    // next step.
    frm.DBNavigator1->BtnClick(Nav::Cancel);

    // saved again on a later day by another user
    window->UserCode = "BOB";
    now = QDateTime(QDate(2024, 9, 12), QTime(8, 0));
    ASSERT_TRUE(t.locate("M_CODE", "0000000001"));
    frm.DBNavigator1->BtnClick(Nav::Edit);
    type(frm.edtDesc[1], "second line");
    // User and change date have to follow the latest save, not the one that created the voucher.
    frm.DBNavigator1->BtnClick(Nav::Post);
    const db::Row row = db::rows(env.db("POSAPP"),
                                 "SELECT M_USER, M_DATECHANGE FROM MAS_PAYMENT_VOUCHER WHERE M_CODE = '0000000001'")
                            .at(0);
    EXPECT_EQ(row.at(0).toString(), "BOB");
    // The clock said 08:00 but the time reads back as midnight: just the day of the change is
    // kept.
    EXPECT_EQ(row.at(1).toDateTime(), QDateTime(QDate(2024, 9, 12), QTime(0, 0)));
}

TEST_F(PaymentVoucherTest, ANumberTakenMeanwhileByAnotherUserGivesTheNext)
{
    addVoucher("0000000041");
    TfrmPaymentVoucher frm;
    db::Table &t = frm.tblMaster();
    frm.DBNavigator1->BtnClick(Nav::Insert);
    // The number shown is a proposal until the voucher is saved.
    EXPECT_EQ(t["M_CODE"].asString(), "0000000042");
    type(frm.edtType, "GV");
    type(frm.edtBatch, "002");
    // another head-office user saves 42 and 43 while this voucher is typed
    addVoucher("0000000042");
    addVoucher("0000000043");
    // Post finds 42 taken and must pass over 43 too, giving 44, without troubling the user with a
    // message.
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(t.state(), db::Dataset::State::Browse);
    EXPECT_EQ(t["M_CODE"].asString(), "0000000044");
    // Batch 002 marks the typed voucher, since addVoucher writes 001; it proves that the typed
    // values moved to the new number.
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT M_BATCH FROM MAS_PAYMENT_VOUCHER WHERE M_CODE = '0000000044'")
                  .toString(),
              "002");
    // Numbers 41 to 44 make four rows, so no other user's voucher was overwritten.
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT COUNT(*) FROM MAS_PAYMENT_VOUCHER").toInt(), 4);
    EXPECT_EQ(logCount("Post", "0000000044"), 1);
}

TEST_F(PaymentVoucherTest, AHighestCodeThatIsNoNumberStopsTheInsert)
{
    // As the only row, ABC is the highest code, and it cannot be turned into a number to add 1 to.
    addVoucher("ABC");
    TfrmPaymentVoucher frm;
    frm.DBNavigator1->BtnClick(Nav::Insert);
    // The failed numbering must not leave a half-started record without a code.
    EXPECT_EQ(frm.tblMaster().state(), db::Dataset::State::Browse);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"'ABC' is not a valid integer value"});
}

TEST_F(PaymentVoucherTest, APastedVoucherGetsANewNumberAndTodaysDates)
{
    // The dates lie years before the test clock, so a date carried over by the paste could not
    // pass for today's.
    db::exec(env.db("POSAPP"),
             "INSERT INTO MAS_PAYMENT_VOUCHER (M_CODE, M_TYPE, M_BATCH, M_DESC1, M_DESC3, M_DATEFROM, M_DATETO) "
             "VALUES ('0000000007', 'CP', '100', 'Coupon', 'third', ?, ?)",
             {QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QDateTime(QDate(2020, 2, 1), QTime(0, 0))});
    TfrmPaymentVoucher frm;
    db::Table &t = frm.tblMaster();
    // no menu of its own; Paste starts off
    for (QMenu *menu : frm.mergedMenus())
        EXPECT_FALSE(menu->menuAction()->isVisible());
    EXPECT_FALSE(frm.bbtnPaste->isEnabled());
    EXPECT_FALSE(frm.pnlChangeLog->isEnabled());

    frm.PageControl1->setCurrentWidget(frm.TabSheet1);
    frm.bbtnCopyClick();
    frm.bbtnPasteClick();
    ASSERT_EQ(t.state(), db::Dataset::State::Insert);
    EXPECT_EQ(frm.PageControl1->currentWidget(), frm.TabSheet2);
    // The source is number 7; the paste takes the next number rather than the copied code, which
    // would clash.
    EXPECT_EQ(t["M_CODE"].asString(), "0000000008");
    EXPECT_EQ(t["M_TYPE"].asString(), "CP");
    EXPECT_EQ(t["M_BATCH"].asString(), "100");
    EXPECT_EQ(t["M_DESC1"].asString(), "Coupon");
    EXPECT_EQ(t["M_DESC3"].asString(), "third");
    EXPECT_EQ(t["M_DATEFROM"].asDate(), QDate(2024, 9, 10));
    EXPECT_EQ(t["M_DATETO"].asDate(), QDate(2024, 9, 10));
    frm.DBNavigator1->BtnClick(Nav::Post);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(codes("POSAPP", "MAS_PAYMENT_VOUCHER"), (QStringList{"0000000007", "0000000008"}));

    // titles do nothing
    frm.TitleClick("M_TYPE");
    // The table stays in code order after the click on the type column's title.
    EXPECT_EQ(t.indexFieldNames(), "M_CODE");
}

TEST_F(PaymentVoucherTest, AccountCodesAreTypedInTheDialogsGrid)
{
    TdlgAcctCode dlg;
    EXPECT_EQ(dlg.windowTitle(), "Account Code");
    // The global pointer is set by building the dialog, even one made on the stack as here.
    EXPECT_EQ(dlgAcctCode, &dlg);
    db::Table &t = dlg.tblAcctCode();
    ui::DatasetModel *grid = ui::gridModel(dlg.dbgAcctCode);
    dlg.navAcctCode->BtnClick(Nav::Insert);
    // Column 0 is the code and column 1 the description, in the table's current row. Writing with
    // EditRole is what a cell editor does on leaving the cell, and false would mean the grid
    // refused it.
    ASSERT_TRUE(grid->setData(grid->index(t.row(), 0), "4000-100", Qt::EditRole));
    ASSERT_TRUE(grid->setData(grid->index(t.row(), 1), "Sales", Qt::EditRole));
    dlg.navAcctCode->BtnClick(Nav::Post);
    dlg.navAcctCode->BtnClick(Nav::Insert);
    ASSERT_TRUE(grid->setData(grid->index(t.row(), 1), "No code", Qt::EditRole));
    dlg.navAcctCode->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().texts().size(), 1);   // the required code
    // The refused row is still being inserted and has to be dropped before another row can be
    // worked on.
    dlg.navAcctCode->BtnClick(Nav::Cancel);
    ASSERT_TRUE(t.locate("M_CODE", "4000-100"));
    // No Edit click comes first: writing to the cell is enough to open the row for editing.
    ASSERT_TRUE(grid->setData(grid->index(t.row(), 1), "Sales of goods", Qt::EditRole));
    dlg.navAcctCode->BtnClick(Nav::Post);
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT M_DESC FROM MAS_ACCT WHERE M_CODE = '4000-100'").toString(),
              "Sales of goods");
    // Queued ahead of the click, because the question is asked while BtnClick is still running.
    env.dialogs().answer(ui::Yes);   // "Delete record ?"
    dlg.navAcctCode->BtnClick(Nav::Delete);
    EXPECT_TRUE(codes("POSAPP", "MAS_ACCT").isEmpty());
    // Unlike the voucher window, this dialog leaves no change stamp and no Post entry in the log,
    // though it inserted, changed and deleted.
    EXPECT_TRUE(stamps().isEmpty());
    EXPECT_EQ(logCount("Post"), 0);
}

// ---- saved while another user stamps the master ---------------------------------------------

// The other user's stamp is held by its transaction while the window saves:
// the window's stamp waits for it and then writes its own.
TEST_F(PaymentVoucherTest, AStampHeldByAnotherUserIsWaitedForAndWritten)
{
    // The two passes cover both halves of the stamp statement: a row that exists and is updated,
    // and one that has yet to be inserted.
    for (const bool stampedBefore : {true, false}) {
        SCOPED_TRACE(stampedBefore ? "the master stamped before" : "the master's first stamp");
        db::exec(env.db("POSSTK"), "DELETE FROM MAS_DATE_UPDATE");
        if (stampedBefore)
            WriteDateUpdate(env.db("POSSTK"), "PAYVCH");
        env.dialogs().clear();
        TfrmPaymentVoucher frm;
        db::Table &t = frm.tblMaster();
        frm.DBNavigator1->BtnClick(Nav::Insert);
        t["M_TYPE"].setValue("GV");
        t["M_BATCH"].setValue("001");
        // A connection of its own is needed, so that the open transaction belongs to somebody
        // other than the window.
        db::Database other = db::connectDirect("VoucherOtherUser", env.dbFile("POSSTK"));
        std::atomic<bool> holding{false};
        std::thread user(testsupport::guarded("other user", [&] {
            db::Transaction tx(other);
            // The other stamp says 14:00 and the window's clock 14:05, so the final check can tell
            // which of them survived.
            db::exec(other,
                     "UPDATE OR INSERT INTO MAS_DATE_UPDATE (M_FILE, M_UPDATE) VALUES ('PAYVCH', ?) MATCHING (M_FILE)",
                     {QDateTime(QDate(2024, 9, 10), QTime(14, 0))});
            // Raised only after the write, so the window cannot save before the row is held.
            holding = true;
            // Keeps the transaction open while the main thread is in Post, which then has to wait
            // for the commit.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            tx.commit();
        }));
        while (!holding)
            std::this_thread::yield();
        frm.DBNavigator1->BtnClick(Nav::Post);
        // The thread uses the connection and the flag by reference, so it has to end before the
        // disconnect and before the pass does.
        user.join();
        db::disconnect("VoucherOtherUser");
        EXPECT_EQ(t.state(), db::Dataset::State::Browse);
        EXPECT_EQ(env.dialogs().texts(), QStringList());
        EXPECT_EQ(stamps().value("PAYVCH"), now);   // the later save's stamp
    }
}

// Two users stamping the master at the same moment, many rounds (every
// other one the master's first stamp): every stamp is written.
TEST_F(PaymentVoucherTest, TwoUsersStampingAtOnceBothSucceed)
{
    constexpr int Rounds = 100;
    db::Database one = db::connectDirect("VoucherStampOne", env.dbFile("POSSTK"));
    db::Database two = db::connectDirect("VoucherStampTwo", env.dbFile("POSSTK"));
    // Both threads may add to the list of failures, so each takes this lock first.
    QMutex lock;
    QStringList failures;
    for (int round = 0; round < Rounds; ++round) {
        if (round % 2 == 0)
            db::exec(env.db("POSSTK"), "DELETE FROM MAS_DATE_UPDATE");
        // Builds the job for one thread. The inner lambda copies stk, because the parameter is
        // gone once this call returns, and takes the rest by reference.
        const auto stamp = [&](db::Database stk) {
            return [&, stk] {
                try {
                    WriteDateUpdate(stk, "PAYVCH");
                } catch (const db::DbError &e) {
                    // The error is noted instead of thrown, so the remaining rounds still run and
                    // the count shows how often it happened.
                    QMutexLocker locked(&lock);
                    failures << e.text();
                }
            };
        };
        testsupport::together(stamp(one), stamp(two));
    }
    // value(0) gives an empty string for an empty list, where at(0) would assert, so the message
    // can be built even when nothing failed.
    EXPECT_EQ(failures.size(), 0) << failures.value(0).toStdString();
    EXPECT_EQ(stamps().value("PAYVCH"), now);
    db::disconnect("VoucherStampOne");
    db::disconnect("VoucherStampTwo");
}
