// The voucher window and its tools as a user works them: typing in the
// grid and the dialogs' fields, the messages shown, the rows written and
// the listing read back from its PDF.
#include "../masters/ListingOutput.h"
#include "../masters/MastersFixture.h"

#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "promotions/VoucherData.h"
#include "promotions/dlg_Voucher.h"
#include "promotions/frm_Voucher.h"
#include "shell/LookCboDlg2.h"
#include "tests/support/RunProbe.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <thread>

namespace {

using Nav = TDBNavigator;

// Works the real window and dialogs by calling their handlers or sending keys and clicks, then
// checks both what the screen's table holds and what plain SQL finds stored. Messages and
// questions go through env.dialogs(), which records the texts and gives the answers queued
// beforehand.
class VoucherWindowTest : public MastersTest {
protected:
    db::Database stk;
    void SetUp() override
    {
        MastersTest::SetUp();
        stk = env.db("POSSTK");
        DEFAULT_STORE = "S01";
        // Fixes the day to 5 June 2024, so that creation dates and the default dates of the usage
        // dialog can be compared with set values.
        SetClockForTests([] { return QDateTime(QDate(2024, 6, 5), QTime(10, 0)); });
    }
    // The balance is stored as total less used and the status as given, with no check that they
    // agree; a test can therefore set up states such as a used-up voucher still marked non-active.
    void addVoucher(const QString &id, int total, int used, const QString &status = "T")
    {
        db::exec(stk,
                 "INSERT INTO MAS_VOUCHER (M_ID, M_REFERENCE, M_AMOUNT, M_TOTAL_COUNT, M_USED_COUNT, M_BALANCE_COUNT,"
                 " M_CHECK_EXPIRY, M_DATE_EXPIRY, M_STATUS, M_LINKING) VALUES (?, 'XMAS', 12.5, ?, ?, ?, 'T', ?, ?, 'F')",
                 {id, total, used, total - used, QDateTime(QDate(2024, 12, 31), QTime(0, 0)), status});
    }
    // Finds the column by field name, so the order of the grid's columns does not matter, and sets
    // the value through the model with the edit role. False means that the column is missing or
    // the model refused the text, which is why callers assert it.
    bool typeCell(QTableView *grid, int row, const QString &field, const QString &text)
    {
        ui::DatasetModel *model = ui::gridModel(grid);
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->column(c).field == field)
                return model->setData(model->index(row, c), text, Qt::EditRole);
        return false;
    }
    static void type(QLineEdit *edit, const QString &text)
    {
        // Keys are added to what the field already holds, so the old text has to go first.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Positions matter to the callers' mid(): 0 reference, 1 total, 2 used, 3 balance, 4 status, 5
    // created, 6 changed.
    QVariantList voucher(const QString &id)
    {
        const auto r = db::rows(stk, "SELECT M_REFERENCE, M_TOTAL_COUNT, M_USED_COUNT, M_BALANCE_COUNT, M_STATUS,"
                                     " M_DATE_CREATE, M_DATE_CHANGE FROM MAS_VOUCHER WHERE M_ID = ?",
                                {id});
        return r.empty() ? QVariantList() : r.front();
    }
};

} // namespace

// One window is taken through edit, copy and paste, cancel and delete, each step starting from the
// row the last one left. The balance is worked out again as soon as the total is typed, before any
// save: 10 - 3 = 7, then 2 - 3 = -1.
TEST_F(VoucherWindowTest, VouchersAreKeptWithoutRightsAndTheBalanceFollowsTheTotal)
{
    addVoucher("A1", 5, 3);
    TfrmVoucher frm;   // the group holds no rights at all
    db::Table &t = frm.tblVouche();
    ASSERT_TRUE(t.locate("M_ID", "A1"));
    EXPECT_EQ(t["M_STATUS_TEXT"].asString(), "Active");
    ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), "M_TOTAL_COUNT", "10"));
    EXPECT_EQ(t["M_BALANCE_COUNT"].asInteger(), 7);
    ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), "M_TOTAL_COUNT", "2"));
    EXPECT_EQ(t["M_BALANCE_COUNT"].asInteger(), -1);
    frm.DBNavigator1->BtnClick(Nav::Post);
    // The negative balance is saved as it is, without a refusal.
    EXPECT_EQ(voucher("A1").mid(1, 3), (QVariantList{2, 3, -1}));
    EXPECT_EQ(logCount("Post", "A1"), 1);

    // copy and paste: a new row with the copied values, an identifier to type
    frm.bbtnCopyClick();
    frm.bbtnPasteClick();
    // The steps below type into the new row, so the test stops if the paste did not open one.
    ASSERT_EQ(t.state(), db::Dataset::State::Insert);
    EXPECT_TRUE(t["M_ID"].isNull() || t["M_ID"].asString().isEmpty());
    EXPECT_EQ(t["M_REFERENCE"].asString(), "XMAS");
    // The copied row had a balance of -1 from its 3 uses. The pasted voucher has no uses of its
    // own, so its balance is the full total of 2.
    EXPECT_EQ(t["M_BALANCE_COUNT"].asInteger(), 2);
    // Typed in small letters on purpose: the voucher is looked up below as "B7".
    ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), "M_ID", "b7"));
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    const QDateTime today(QDate(2024, 6, 5), QTime(0, 0));
    // no used count until the first counted use
    const QVariantList b7 = voucher("B7");
    ASSERT_EQ(b7.size(), 7);
    EXPECT_TRUE(b7[2].isNull());
    // Index 2, the null used count checked just above, is left out of the joined list. Both dates
    // are midnight of the fixed day, not 10:00.
    EXPECT_EQ(b7.mid(0, 2) + b7.mid(3), (QVariantList{"XMAS", 2, 2, "T", today, today}));
    // A voucher entered in the grid gets no store, unlike one made by the range dialog, which is
    // stored with DEFAULT_STORE.
    EXPECT_TRUE(db::scalar(stk, "SELECT M_STORE FROM MAS_VOUCHER WHERE M_ID = 'B7'").isNull());

    // a status letter other than T, F, C has no text
    ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), "M_STATUS", "X"));
    EXPECT_EQ(t["M_STATUS_TEXT"].asString(), "");
    // Takes back the unsaved "X", so the row is out of edit before the delete.
    frm.DBNavigator1->BtnClick(Nav::Cancel);
    EXPECT_EQ(logCount("Cancel", "B7"), 1);

    // deleting asks first, and needs no right either
    env.dialogs().answer(ui::Yes);
    // The question is asked inside this call, so its answer had to be queued before.
    frm.DBNavigator1->BtnClick(Nav::Delete);
    EXPECT_TRUE(voucher("B7").isEmpty());
}

// Takes the two-step dialog from empty fields to stored vouchers. The same button, BitBtn1, is
// "Next >>" on Step 1 and "<Done>" on Step 2, so its text tells which step the dialog is on.
TEST_F(VoucherWindowTest, ARangeIsGeneratedCheckedAndAddedAsTyped)
{
    // Written before the dialog is made, because the choice of visible fields already follows it.
    // Seven digits of number and five of price turn 9900001 and 12.5 into 990000101250.
    env.writeFile("Register.ini", "[VOUCHER_OPTION]\r\nTYPE=VST\r\nHEAD_FLAG_DIGIT=7\r\nPRICE_FLAG_DIGIT=5\r\n");
    // This is the second identifier of the range made below, put there so that one of the three is
    // refused.
    addVoucher("990000201250", 1, 0);
    TfrmVoucher frm;
    TdlgVoucherAddRange dlg(frm.coVoucheSTK(), [&] { frm.tblVouche().refresh(); });
    EXPECT_FALSE(dlg.Edit4->isVisibleTo(&dlg));   // no use count in a serialised voucher
    EXPECT_TRUE(dlg.Edit3->isVisibleTo(&dlg));
    // Step 2 cannot be reached by its tab, which would skip the checks made by "Next >>".
    EXPECT_FALSE(dlg.PageControl1->isTabVisible(1));

    dlg.BitBtn1Click();
    EXPECT_EQ(env.dialogs().last(), "Prefix No. Not found!");
    // a figure is kept as typed and refused naming its field at "Next >>"
    type(dlg.Edit1, "99x00001");
    EXPECT_EQ(dlg.Edit1->text(), "99x00001");
    type(dlg.Edit2, "Xmas run");
    type(dlg.Edit3, "12.5");
    // Typing by key events does not move the focus away, so the handler for leaving the field is
    // called by hand; it rewrites 12.5 with two decimals.
    dlg.Edit3Exit();
    EXPECT_EQ(dlg.Edit3->text(), "12.50");
    type(dlg.Edit5, "3");
    dlg.BitBtn1Click();
    EXPECT_EQ(env.dialogs().last(), "'99x00001' is not a valid number for field 'Prefix No.'.");
    // A refused field keeps the dialog on Step 1, so the clerk can correct it there.
    EXPECT_EQ(dlg.BitBtn1->text(), "Next >>");
    dlg.Edit1->clear();
    type(dlg.Edit1, "9900001");
    dlg.BitBtn1Click();
    // The next line reads the Step 2 list and a later click would store the range, so the test
    // goes on only from Step 2.
    ASSERT_EQ(dlg.BitBtn1->text(), "<Done>");
    ASSERT_EQ(dlg.ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.ListView1->topLevelItem(0)->text(1), "990000101250");
    EXPECT_EQ(dlg.ListView1->topLevelItem(1)->text(3), "INVALID ID");
    // The taken identifier stays in the list marked as invalid; it does not block the other two.
    EXPECT_EQ(dlg.lblPass->text(), "Pass : 2");
    EXPECT_EQ(dlg.lblErr->text(), "ERR : 1");

    env.dialogs().answer(ui::Yes);
    dlg.BitBtn1Click();
    EXPECT_EQ(env.dialogs().last(), "Add Complete!");
    // With no use count to type for this type, total, used and balance are all 0, yet the voucher
    // is active.
    EXPECT_EQ(voucher("990000301250").mid(0, 5), (QVariantList{"Xmas run", 0, 0, 0, "T"}));
    EXPECT_EQ(db::scalar(stk, "SELECT M_STORE FROM MAS_VOUCHER WHERE M_ID = '990000101250'").toString(), "S01");
    // The dialog stored the row behind the table's back, so finding it here proves that the
    // refresh callback was run.
    EXPECT_TRUE(frm.tblVouche().locate("M_ID", "990000301250"));

    // back on Step 1, a quantity 00 gives an empty list
    TdlgVoucherAddRange again(frm.coVoucheSTK(), {});
    type(again.Edit1, "5");
    type(again.Edit2, "R");
    type(again.Edit3, "1");
    type(again.Edit5, "00");
    again.BitBtn1Click();
    // "00" gets past the check that refuses "0" and leads to Step 2 with an empty list and both
    // counters at 0.
    EXPECT_EQ(again.ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(again.lblPass->text(), "Pass : 0");
    EXPECT_EQ(again.lblErr->text(), "ERR : 0");
    // BitBtn3 goes back, and BitBtn1 has to become "Next >>" again or the next click would be
    // taken for Done.
    again.BitBtn3Click();
    EXPECT_EQ(again.BitBtn1->text(), "Next >>");
    EXPECT_EQ(again.PageControl1->currentIndex(), 0);
}

// Checks the messages of the two tools along with their effect on the rows, including a copy with
// nothing ticked and a search that finds nothing.
TEST_F(VoucherWindowTest, RangeCopyAndUsageUpdateTellWhatTheyDid)
{
    addVoucher("A1", 1, 0, "F");
    addVoucher("A2", 1, 0, "T");
    addVoucher("B1", 1, 0, "T");
    TfrmVoucher frm;
    // The row the table stands on supplies the copied values: no status is typed below, yet A2
    // takes over the "F" of A1.
    ASSERT_TRUE(frm.tblVouche().locate("M_ID", "A1"));
    {
        TdlgVoucherRangeCopy dlg(frm.coVoucheSTK(), frm.tblVouche(), [&] { frm.tblVouche().refresh(); });
        // Both ends start at "0", so a copy started without choosing a range does not reach the
        // ordinary vouchers.
        EXPECT_EQ(dlg.LookupComboDg1->text(), "0");
        dlg.bbtnOKClick();
        EXPECT_EQ(env.dialogs().last(), "Select field not found!");
    }
    {
        TdlgVoucherRangeCopy dlg(frm.coVoucheSTK(), frm.tblVouche(), [&] { frm.tblVouche().refresh(); });
        // As text, "A1" to "A9" takes in A2 but not B1, whose status must stay "T".
        type(dlg.LookupComboDg1->edit(), "A1");
        type(dlg.LookupComboDg2->edit(), "A9");
        dlg.CheckListBox1->item(4)->setCheckState(Qt::Checked);   // Status
        dlg.bbtnOKClick();
        EXPECT_EQ(env.dialogs().last(), "Range Copy Done!");
    }
    EXPECT_EQ(voucher("A2").at(4), "F");
    EXPECT_EQ(voucher("B1").at(4), "T");

    // The counted flag is left out of the insert; the payment must still be found as uncounted.
    db::exec(stk,
             "INSERT INTO POS_PAYMENT (PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE, PYMT_VCTYPE,"
             " PYMT_VCID, PYMT_STATUS) VALUES ('S01', 'C1', 1, 1, ?, 'VC', 'B1', 'NS')",
             {QDateTime(QDate(2024, 6, 5), QTime(0, 0))});
    TdlgVoucherUpdate upd(frm.coVoucheSTK());
    // The dialog searches when it is made, before any button is pressed, and its default dates
    // take in the fixed day.
    EXPECT_EQ(upd.windowTitle(), "Voucher Update - 1 record found");
    upd.BitBtn2Click();
    EXPECT_EQ(env.dialogs().last(), "Voucher Update Done!");
    // The single use takes the total of 1 down to a balance of 0, which completes the voucher.
    EXPECT_EQ(voucher("B1").mid(2, 3), (QVariantList{1, 0, "C"}));
    upd.DateTimePicker1->setDate(QDate(2024, 7, 1));
    upd.DateTimePicker2->setDate(QDate(2024, 7, 1));
    // Changing the dates is followed by a new search through BitBtn1, and the title then shows the
    // new number.
    upd.BitBtn1Click();
    EXPECT_EQ(upd.windowTitle(), "Voucher Update - 0 record found");
}

TEST_F(VoucherWindowTest, TheListingPrintsStatusTexts)
{
    addVoucher("A1", 10, 3, "T");
    addVoucher("A2", 10, 10, "C");
    addVoucher("A3", 10, 0, "F");
    addVoucher("A4", 10, 0, "Q");
    QDir().mkpath(LISTING);
    // The listing needs its layout file in the LISTING folder, so the copy must succeed before the
    // print is started.
    ASSERT_TRUE(QFile::copy(shippedFolder() + "/Voucher.rtm", LISTING + "/Voucher.rtm"));
    TfrmVoucher frm;
    // Set up before printing to catch the output as a PDF, whose text is read back once the dialog
    // is done.
    PdfOutput output(env.path("vouchers.pdf"));
    {
        TdlgVoucherDoc doc(&frm.tblVouche());
        doc.BitBtn1Click();
    }
    const QString text = output.text();
    EXPECT_TRUE(text.contains("Voucher Listing")) << text.toStdString();
    for (const char *heading : {"VOUCHER ID", "REFERENCE", "AMOUNT", "TOTAL", "COUNT", "BALANCE", "CHK", "EXPIRY",
                                "STATUS"})
        EXPECT_TRUE(text.contains(heading)) << heading;
    const QStringList lines = text.split('\n');
    // The space after the identifier keeps "A1" from matching a longer one such as "A10", and
    // simplified() shrinks column gaps to single spaces. If no line fits, the empty text makes the
    // check on it fail.
    auto lineOf = [&](const QString &id) {
        for (const QString &l : lines)
            if (l.trimmed().startsWith(id + " "))
                return l.simplified();
        return QString();
    };
    EXPECT_TRUE(lineOf("A1").endsWith("31/12/2024 Active")) << lineOf("A1").toStdString();
    // Amount, total, used and balance in the order of the columns: 10 - 3 = 7.
    EXPECT_TRUE(lineOf("A1").contains("12.50 10 3 7")) << lineOf("A1").toStdString();
    EXPECT_TRUE(lineOf("A2").endsWith("Complete"));
    EXPECT_TRUE(lineOf("A3").endsWith("Non-Active"));
    // Status "Q" has no text, so the line ends with its expiry date and the raw letter is not
    // printed.
    EXPECT_TRUE(lineOf("A4").endsWith("31/12/2024")) << lineOf("A4").toStdString();
    EXPECT_TRUE(text.contains("Page 1 of 1")) << text.toStdString();
}

// A till's use of the voucher is counted on another workstation after the
// window loaded the row (or while the clerk saves a new total count): the
// balance saved is the new total less every use counted, never less the
// used count the grid loaded, so the voucher is not spent once more.
TEST_F(VoucherWindowTest, ANewTotalCountKeepsTheUsesCountedMeanwhile)
{
    addVoucher("A1", 3, 2);
    TfrmVoucher frm;
    db::Table &t = frm.tblVouche();
    const QString name = "CoRaceVoucherStk";
    // The till's side works on its own connection, so the window's table learns nothing of its
    // changes by itself.
    db::Database other = db::connectDirect(name, env.dbFile("POSSTK"));
    const QDate day(2024, 6, 5);
    // One sale: a new payment, then the usage count that picks it up. The number must be new each
    // time, so the rounds pass round + 1.
    const auto tillUse = [&](int transNo) {
        db::exec(other,
                 "INSERT INTO POS_PAYMENT (PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE, PYMT_VCTYPE,"
                 " PYMT_VCID, PYMT_STATUS) VALUES ('S01', 'C1', ?, 1, ?, 'VC', 'A1', 'NS')",
                 {transNo, day.startOfDay()});
        return promotions::UpdateVoucherUsage(other, day, day, day);
    };
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from the stored row, so what the window misses is just the use made
        // within that round.
        t.refresh();
        ASSERT_TRUE(t.locate("M_ID", "A1"));
        const int total = 10 + round;
        int counted = 0;
        if (round % 2 == 0) {   // counted after the window read the row
            // In the first round the grid has read 2 uses and this makes 3, so a total of 10 must
            // give 7; working from the grid's figure would give 8.
            counted = tillUse(round + 1);
            ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), "M_TOTAL_COUNT", QString::number(total)));
            frm.DBNavigator1->BtnClick(Nav::Post);
        } else {                // counted while the clerk saves
            ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), "M_TOTAL_COUNT", QString::number(total)));
            std::thread till([&] {
                // The till may be refused while the clerk's save holds the database. The error has
                // to be caught inside the thread, since one that leaves a thread's function ends
                // the whole program.
                try {
                    counted = tillUse(round + 1);
                } catch (const db::DbError &) {
                }
            });
            frm.DBNavigator1->BtnClick(Nav::Post);
            // Joined before anything is read, so both sides are finished and counted is no longer
            // being written.
            till.join();
        }
        // A successful save returns the table to Browse; after a refused one the edit is still
        // open and has to be cancelled before the next refresh.
        const bool saved = t.state() == db::Dataset::State::Browse;
        if (!saved)
            t.cancel();   // the till held the row: refused, to be typed again
        const QVariantList v = voucher("A1");
        if (saved || round % 2 == 0) {
            EXPECT_EQ(v.at(1).toInt(), total);
        }
        EXPECT_EQ(v.at(3).toInt(), total - v.at(2).toInt()) << "used " << v.at(2).toInt() << ", counted " << counted;
    }
    db::disconnect(name);
}

// Esc, the close and a second click of Next/Done, Back and the rest fired
// while a range is checked, while it is added and while the usage is
// counted are refused: each range is added once, each payment counted once.
TEST_F(VoucherWindowTest, RangeAndUsageRunsRefuseEscCloseAndASecondClick)
{
    env.writeFile("Register.ini", "[VOUCHER_OPTION]\r\nTYPE=VST\r\nHEAD_FLAG_DIGIT=7\r\nPRICE_FLAG_DIGIT=5\r\n");
    TfrmVoucher frm;
    // Counts the calls of the callback, so a range added a second time would also show here.
    int refreshed = 0;
    TdlgVoucherAddRange dlg(frm.coVoucheSTK(), [&] { ++refreshed; });
    dlg.show();
    type(dlg.Edit1, "9900001");
    type(dlg.Edit2, "Xmas run");
    type(dlg.Edit3, "12.5");
    type(dlg.Edit5, "3");
    {
        SCOPED_TRACE("checking the range");
        // Made before the click, because the click returns only when the run is over and the probe
        // has to act during it.
        testsupport::RunProbe probe;
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        // The refused second click must not have acted as Done: the dialog stands on Step 2 with
        // three rows and is still open.
        ASSERT_EQ(dlg.BitBtn1->text(), "<Done>");
        EXPECT_EQ(dlg.ListView1->topLevelItemCount(), 3);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.BitBtn1->isEnabled());
    }
    {
        SCOPED_TRACE("adding the range");
        // Clears the messages of the first run, so the "Add Complete!" counted below belongs to
        // this one; the answer is for the question before the insert.
        env.dialogs().clear();
        env.dialogs().answer(ui::Yes);
        testsupport::RunProbe probe;
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        // One message, three rows and one refresh together show a single insert.
        EXPECT_EQ(env.dialogs().texts().filter("Add Complete!").size(), 1);
        EXPECT_EQ(db::scalar(stk, "SELECT COUNT(*) FROM MAS_VOUCHER").toInt(), 3);
        EXPECT_EQ(refreshed, 1);
        // An Esc or close let through during the run would have ended the dialog as rejected.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }

    db::exec(stk,
             "INSERT INTO POS_PAYMENT (PYMT_STORE, PYMT_CTRNO, PYMT_TRANSNO, PYMT_SEQNO, PYMT_CLOSEDATE, PYMT_VCTYPE,"
             " PYMT_VCID, PYMT_STATUS) VALUES ('S01', 'C1', 1, 1, ?, 'VC', '990000101250', 'NS')",
             {QDateTime(QDate(2024, 6, 5), QTime(0, 0))});
    // A generated voucher of this type has a total of 0. Raising it to 2 gives the count room: one
    // use leaves 1, while a double count would leave 0.
    db::exec(stk, "UPDATE MAS_VOUCHER SET M_TOTAL_COUNT = 2, M_BALANCE_COUNT = 2 WHERE M_ID = '990000101250'");
    TdlgVoucherUpdate upd(frm.coVoucheSTK());
    upd.show();
    env.dialogs().clear();
    {
        SCOPED_TRACE("counting the usage");
        testsupport::RunProbe probe;
        QTest::mouseClick(upd.BitBtn2, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(env.dialogs().last(), "Voucher Update Done!");
    EXPECT_EQ(voucher("990000101250").mid(1, 3), (QVariantList{2, 1, 1})) << "the payment counted once";
    EXPECT_TRUE(upd.isVisible());
    // The buttons must be usable again after the run, or the open dialog could not be used for
    // another search.
    for (QPushButton *b : {upd.BitBtn1, upd.BitBtn2, upd.BitBtn3, upd.BitBtn4})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
}

// A voucher's total raised after its uses closed it: the balance and the
// status follow what is stored, also when the last use was counted by
// another workstation after the window read the voucher.
TEST_F(VoucherWindowTest, ARaisedTotalOpensAVoucherItsUsesClosed)
{
    addVoucher("A1", 2, 2, "C");   // closed by its second use
    addVoucher("B1", 3, 2, "T");   // its last use is counted after the window read it
    addVoucher("F1", 2, 2, "F");   // made non-active by hand: stays so
    TfrmVoucher frm;
    db::Table &t = frm.tblVouche();
    db::Database other = db::connectDirect("VoucherTill", env.dbFile("POSSTK"));
    // Changes B1 after the window has loaded it with 2 uses and status "T", so the grid's figures
    // are out of date when its total is typed.
    db::exec(other,
             "UPDATE MAS_VOUCHER SET M_USED_COUNT = 3, M_BALANCE_COUNT = 0, M_STATUS = 'C' WHERE M_ID = 'B1'");
    db::disconnect("VoucherTill");
    // A1 gives 4 - 2 = 2 and opens again. B1 gives 5 - 3 = 2 from the stored uses; the grid's 2
    // uses would give 3. F1 also gives 4 - 2 = 2, but "F" is a clerk's choice, so more uses do not
    // bring it back to "T".
    const struct {
        const char *id;
        const char *total;
        int balance;
        const char *status, *shown;
    } cases[] = {{"A1", "4", 2, "T", "Active"}, {"B1", "5", 2, "T", "Active"}, {"F1", "4", 2, "F", "Non-Active"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(t.locate("M_ID", c.id));
        ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), "M_TOTAL_COUNT", c.total));
        frm.DBNavigator1->BtnClick(TDBNavigator::Post);
        EXPECT_EQ(voucher(c.id).mid(3, 2), (QVariantList{c.balance, c.status}));
        // After the save the table must still stand on the same voucher and show the stored
        // balance and status text, not the values it had worked out from its older copy.
        EXPECT_EQ(t["M_ID"].asString(), c.id);
        EXPECT_EQ(t["M_BALANCE_COUNT"].asInteger(), c.balance);
        EXPECT_EQ(t["M_STATUS_TEXT"].asString(), c.shown);
    }
    // Taking over the other workstation's count happens without any message to the clerk.
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}
