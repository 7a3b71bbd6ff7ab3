// The Stock Receive window's line tools as a user reaches them: F.O.C., the
// serial entry and check, the memo, copy, the Clear All commands, "Batch
// Update > Hold" over three held notes, the tax and currency choosers,
// "GST Total", "=", the other-cost commands and the texts the Remark cell
// offers.
#include "tests/support/HeldWrites.h"
#include "receiving/ReceivingLineTools.h"
#include "LineTyping.h"
#include "receiving/ReceivingPostingSteps.h"
#include "receiving/frm_Receiving.h"

#include "documents/DocumentPosting.h"
#include "documents/dlg_BatchProgress.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "ReceivingWindowFixture.h"
#include "tests/support/GridTyping.h"
#include "tests/support/RunProbe.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

using namespace receiving;

// Drives a Receive window over test databases and checks the commands that work on a note's lines.
// Notes are built through the window's data module, the window is stood on one of them, a command
// is fired, and the stored rows are read back by SQL. The window and its line tools are opened
// before each test, after rights, supplier and items are in place. Questions are answered in
// advance through env.dialogs(), and editors that would wait for a user are replaced by function
// hooks on the tools. showNote has to run before a command, because the commands act on the
// current note and line.
class ReceivingToolsTest : public ReceivingWindowFixture {
protected:
    void SetUp() override
    {
        ReceivingWindowFixture::SetUp();
        grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST", "CLEARL"});
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
        // The unit cost and order cost are both 4, and the expected totals below rest on that: 25
        // pieces give 100.00. Only P3 is serial-tracked (M_SN is T).
        for (int i = 1; i <= 3; ++i)
            db::exec(app(),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                     " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                     " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_SN)"
                     " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 4, 4, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0, ?)",
                     {"P" + QString::number(i), "P" + QString::number(i) + "-1", "Item P" + QString::number(i),
                      "95500" + QString::number(i),
                      i == 3 ? "T" : "F"});
        form = open();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use form
        // and tools without checking for null.
        ASSERT_NE(form, nullptr);
        tools = LineToolsOf(*form);
        ASSERT_NE(tools, nullptr);
    }
    void TearDown() override
    {
        // The posting command registered by the batch tests captures the fixture by this. It is
        // replaced here, before the fixture object is gone, so that no later test can run it.
        RegisterPostCommand({});
        ReceivingWindowFixture::TearDown();
    }
    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }
    // Fetched through form at each call, so a test that closes the window and assigns a new form
    // gets the new window's data module.
    TdmReceiving &dm() { return form->dmReceiving(); }
    // A held note of SUP1 with a line of each quantity (items P1, P2, P3).
    QString note(const std::vector<double> &quantities, const QString &remark = QString())
    {
        const QString id = dm().NewDocument();
        dm().SaveHeader(id, {{"S_SUPPLIER", "SUP1"}, {"S_REMARK", remark}});
        for (size_t i = 0; i < quantities.size(); ++i) {
            // The position of a quantity picks the item, so {1, 1, 2} gives P1, P2 and P3. More
            // than three quantities would ask for items that SetUp does not create.
            const int seq = dm().AddItem(id, "H", "P" + QString::number(i + 1));
            // The quantity is typed, not written by SQL, so the line and header totals are worked
            // out as for a user. EXPECT is used because ASSERT cannot return from a function with
            // a result.
            EXPECT_TRUE(TypeIntoLine(dm(), id, seq, Typed::Qty, quantities[i]));
        }
        return id;
    }
    // Shows the Hold folder standing on the note.
    void showNote(const QString &id)
    {
        // Selecting a row that is already current emits no change signal in Qt. Passing through
        // InBox makes the step to Hold a real change, so the folder is loaded again with notes
        // created since.
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        ASSERT_TRUE(dm().tblMLedger().locate("S_ID", id));
        // CurrentId is set to match the located record, and the line table is put on its first
        // line, the one a single-line command then acts on.
        dm().CurrentId = id;
        dm().tblSLedger().first();
    }
    QVariant line(const QString &id, int seqNo, const QString &column)
    {
        // A column name cannot be a bound parameter, so it is joined into the text and must be a
        // literal from the test. The stored row is read, so an edit not yet posted does not show
        // here.
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    }
    QVariant header(const QString &id, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MLEDGER WHERE S_ID = ?", {id});
    }
    int lineCount(const QString &id) { return dm().LineCount(id); }

    // Both pointers refer to the window opened last. A test that closes that window must fetch
    // both again, as the Remark cell test does.
    TfrmReceiving *form = nullptr;
    ReceivingLineTools *tools = nullptr;
};

TEST_F(ReceivingToolsTest, TheCommandsAreInTheWindowsMenus)
{
    // The actions are looked up by object name, so renaming one in the window fails here even if
    // its menu entry still works.
    for (const char *name : {"FOCItem1", "PLUMemoEntry1", "SuppliersItemEntry1", "OtherCostPerUnit1",
                             "CostDescription1", "GSTTotal1", "BatchUpdateHold1", "ClearAll1"})
        EXPECT_NE(form->findChild<QAction *>(name), nullptr) << name;
    EXPECT_EQ(tools->OtherCostPerUnit1->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(tools->GSTTotal1->shortcut(), QKeySequence("Ctrl+G"));
    EXPECT_TRUE(tools->FOCItem1->isVisible());
    // isHidden() asks about the button itself. isVisible() would also be false merely because the
    // window around it is not on screen.
    EXPECT_TRUE(tools->BitBtn_Clear_All->isHidden());
}

TEST_F(ReceivingToolsTest, FreeOfChargeLeavesTheOtherCostAlone)
{
    const QString id = note({3});
    HeldLineValues(dm(), id, 1, {{"S_DUEQTY", 0.50}});
    // Typing the cost after the other cost per unit is stored makes the line work out its total
    // with both: 3 x 4.00 + 3 x 0.50 = 13.50.
    ASSERT_TRUE(TypeIntoLine(dm(), id, 1, Typed::Cost, 4.00));
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 13.50);
    showNote(id);
    tools->FOCItem1->trigger();
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTDISC").toDouble(), 0);
    // Only the cost of the goods drops to 0. The other cost of 3 x 0.50 = 1.50 remains, and the
    // header follows its single line.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 1.50);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 1.50);
}

TEST_F(ReceivingToolsTest, SerialEntryAndTheSerialCheck)
{
    const QString id = note({1, 1, 2});
    showNote(id);
    std::vector<std::pair<int, int>> loaded;   // (seqNo, qty)
    bool verdict = true;
    // Takes the place of the serial entry and records which line is asked for and with what
    // quantity. verdict is captured by reference so that the test can turn later answers into
    // failures.
    tools->serialLoader = [&](QObject *, const QString &docId, const QString &, int qty, const QString &, int seqNo) {
        EXPECT_EQ(docId, id);
        loaded.emplace_back(seqNo, qty);
        return verdict;
    };
    // without tracking: the entry refuses, the check passes at once
    tools->SerialNumberEntry99Click();
    EXPECT_EQ(env.dialogs().last(), "No Serial Number Tracking !");
    EXPECT_TRUE(tools->CheckSerialNumbers(form->bbtnPost1));
    EXPECT_TRUE(loaded.empty());

    // The switch is changed while the window is open, and the next call has to follow it, so the
    // tools cannot rely on a value read when the window opened.
    env.writeFile("Setup.ini", "[GENERAL]\r\nSERIAL_NUMBER=T\r\n");
    env.dialogs().clear();
    tools->SerialNumberEntry99Click();   // line 1: not a serial-tracked item
    EXPECT_EQ(env.dialogs().last(), "No Serial Number Tracking !");
    ASSERT_TRUE(dm().tblSLedger().locate("S_SEQNO", 3));
    tools->SerialNumberEntry99Click();
    EXPECT_EQ(loaded, (std::vector<std::pair<int, int>>{{3, 2}}));

    loaded.clear();
    // The check goes through the whole note, whatever the current line is, and passes over P1 and
    // P2, so the loader is asked once.
    EXPECT_TRUE(tools->CheckSerialNumbers(form->bbtnPost1));
    EXPECT_EQ(loaded, (std::vector<std::pair<int, int>>{{3, 2}}));
    verdict = false;
    // The free function is given only the window and has to reach the same tools and the same
    // hook. The loader's refusal becomes a false result and a message naming the item.
    EXPECT_FALSE(CheckSerialNumbers(*form, form->bbtnPost1));
    EXPECT_EQ(env.dialogs().last(), "Sku Code : P3\r\nSerial Number Error !");

    // "T" is compared as stored
    env.writeFile("Setup.ini", "[GENERAL]\r\nSERIAL_NUMBER=t\r\n");
    // verdict is still false, so a true result means that the loader's answer played no part: a
    // lower-case t counts as no tracking.
    EXPECT_TRUE(tools->CheckSerialNumbers(form->bbtnPost1));
}

TEST_F(ReceivingToolsTest, MemoCopyAndTheirRefusals)
{
    const QString empty = note({});
    const QString id = note({2});
    showNote(empty);
    form->Copy2->trigger();
    EXPECT_EQ(env.dialogs().last(), "Copy Record Not Available !");
    tools->PLUMemoEntry1Click();
    EXPECT_EQ(env.dialogs().last(), "Item Not Found !");

    showNote(id);
    // Stands in for the memo editor: it changes the text in place, and returning true accepts it.
    tools->memoEditor = [](QString &memo) {
        memo = "Boxes dented";
        return true;
    };
    tools->PLUMemoEntry1->trigger();
    EXPECT_EQ(line(id, 1, "S_MEMO").toString(), "Boxes dented");
    // An open edit on the line blocks the memo, and below an open edit on the header does so with
    // its own message. Each edit is cancelled before the next step so that only one cause applies
    // at a time.
    dm().tblSLedger().edit();
    env.dialogs().clear();
    tools->PLUMemoEntry1Click();
    EXPECT_EQ(env.dialogs().last(), "Access Denied !\n\rStock record not save yet.");
    dm().tblSLedger().cancel();
    dm().tblMLedger().edit();
    tools->PLUMemoEntry1Click();
    EXPECT_EQ(env.dialogs().last(), "Ledger Not Save Yet !");
    dm().tblMLedger().cancel();

    // the lines travel through the clipboard
    form->Copy2->trigger();
    // The window moves to the empty note between copy and paste, so the line that arrives there
    // can only have come from the clipboard.
    showNote(empty);
    form->Paste2->trigger();
    EXPECT_EQ(lineCount(empty), 1);
    EXPECT_EQ(line(empty, 1, "S_PLUCODE").toString(), "P1");
}

TEST_F(ReceivingToolsTest, ClearAllCommandsAskFirstAndLeaveANoteInTransit)
{
    const QString id = note({1, 2});
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 2, 'P2-1', 'X1')", {id});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {id});
    showNote(id);
    env.dialogs().clear();
    form->ClearAllRecord1->trigger();
    tools->BitBtn_Clear_AllClick();
    // Neither command may speak: a note in transit is left alone before the question is asked, not
    // after it.
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(lineCount(id), 2);

    // The note is not shown again after this update, so the commands below can only go on if they
    // see the stored flag rather than the record loaded earlier.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TRANSIT = 'F' WHERE S_ID = ?", {id});
    env.dialogs().answer(ui::No);
    tools->ClearAll1->trigger();
    // The two commands ask in different words, so the text also tells which of them ran.
    EXPECT_EQ(env.dialogs().last(), "Are You Sure Want to [CLEAR] All ?");
    EXPECT_EQ(lineCount(id), 2);
    env.dialogs().answer(ui::Yes);
    form->ClearAllRecord1->trigger();
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to Clear All ?");
    EXPECT_EQ(lineCount(id), 0);
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}));
    // Clearing also works out the header again; otherwise it would still show the quantity of 3
    // from the deleted lines.
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 0);
}

// Puts a recording command in place of the window's posting, so that a test can see which notes
// the batch hands over and in what order, and can make one call refuse or abort. Notes with lines
// still go through the real posting engine.
class ReceivingBatchTest : public ReceivingToolsTest {
protected:
    // The posting command as the posting registers it: refuses a note
    // without lines, otherwise posts it through the engine.
    void registerPosting()
    {
        RegisterPostCommand([this](TfrmReceiving &f, PostSender sender) {
            EXPECT_EQ(sender, PostSender::Batch);
            TdmReceiving &d = f.dmReceiving();
            // Noted before the outcome is known, so refused and aborted calls are counted as well
            // as successful ones.
            posted << d.Header(d.CurrentId).refNo;
            if (thrown == posted.size())
                throw db::Abort{};
            if (d.LineCount(d.CurrentId) == 0) {
                ui::showError(documents::NoItemText);
                return false;
            }
            documents::PostingSettings s;
            s.stockPost = "Y";
            // The engine's own confirmation is turned off, which leaves the batch's single
            // question as the one to answer.
            s.confirm = false;
            return documents::DocumentPosting(d, s).Update(d.CurrentId, "H") == documents::PostingResult::Done;
        });
    }
    QStringList posted;
    // The call that aborts, counted from 1. It is compared after the call has been recorded, when
    // posted holds at least one entry, so -1 matches no call.
    qsizetype thrown = -1;
};

TEST_F(ReceivingBatchTest, ThreeHeldNotesArePostedOneAfterAnother)
{
    registerPosting();
    const QString a = note({1}, "first"), b = note({2}, "second"), c = note({3}, "third");
    showNote(c);
    env.dialogs().answer(ui::Yes);
    tools->BatchUpdateHold1->trigger();
    EXPECT_EQ(env.dialogs().texts().first(), "Are you sure want to Batch Update [Hold]?");
    EXPECT_EQ(posted.size(), 3);
    for (const QString &id : {a, b, c})
        EXPECT_EQ(header(id, "S_STATUS").toString(), "P") << id.toStdString();
    // A batch that runs to its end leaves no progress window behind, unlike the aborted one
    // further down.
    EXPECT_EQ(tools->BatchProgress, nullptr);
}

TEST_F(ReceivingBatchTest, ANoteStoppingAtACheckIsTriedOnEveryPass)
{
    registerPosting();
    const QString a = note({1}), b = note({2}), empty = note({});
    showNote(empty);
    env.dialogs().answer(ui::Yes);
    tools->BatchUpdateHold1Click();
    const QString refNo = header(empty, "S_REFNO").toString();
    // Three notes are held, so there are three passes. The refused note stays in the folder and is
    // taken again each time, so the two notes with lines are not reached and remain held.
    EXPECT_EQ(posted, (QStringList{refNo, refNo, refNo}));
    EXPECT_EQ(env.dialogs().texts().count("Item Not Found !"), 3);
    for (const QString &id : {a, b, empty})
        EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
}

TEST_F(ReceivingBatchTest, AnAbortEndsTheBatchAndLeavesItsWindowOpen)
{
    registerPosting();
    // The first note goes through and the second call aborts, so the third note is never handed
    // over.
    thrown = 2;
    note({1}, "first");
    note({2}, "second");
    const QString c = note({3}, "third");
    showNote(c);
    env.dialogs().answer(ui::Yes);
    tools->BatchUpdateHold1Click();
    EXPECT_EQ(posted.size(), 2);
    ASSERT_NE(tools->BatchProgress, nullptr);
    EXPECT_TRUE(tools->BatchProgress->isVisible());
    // The label stays at the note where the abort came: the second of three.
    EXPECT_EQ(tools->BatchProgress->lblCount->text(), "2 / 3");
    EXPECT_EQ(tools->BatchProgress->lblStore->text(), "S01");

    // outside the Hold folder the command does nothing
    posted.clear();
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Updated));
    // Cleared after the change of folder, so that any text found below would come from the command
    // itself.
    env.dialogs().clear();
    tools->BatchUpdateHold1Click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_TRUE(posted.isEmpty());
}

// Esc, the close and every command of the window fired while the batch posts
// are refused: each note is posted once.
TEST_F(ReceivingBatchTest, TheBatchRefusesEscCloseAndASecondCommand)
{
    window->show();   // the held window is shown, as a user has it
    registerPosting();
    const QString a = note({1}, "first"), b = note({2}, "second");
    showNote(b);
    env.dialogs().answer(ui::Yes);
    {
        // The probe has to exist before the command starts, because it acts while trigger() is
        // still running. The block ends it before the state left behind is checked.
        testsupport::RunProbe probe;
        tools->BatchUpdateHold1->trigger();
        probe.expectRefused(env.dialogs());
        EXPECT_TRUE(probe.window() && (probe.window() == form || probe.window()->isAncestorOf(form))) << "the run held the window";
    }
    EXPECT_EQ(posted.size(), 2) << posted.join(",").toStdString();
    // A second batch started during the first would have asked its question again, so one matching
    // text shows that it did not start.
    EXPECT_EQ(env.dialogs().texts().filter("Batch Update [Hold]").size(), 1) << "asked once";
    for (const QString &id : {a, b})
        EXPECT_EQ(header(id, "S_STATUS").toString(), "P") << id.toStdString();
    EXPECT_TRUE(form->isVisible());
    // The run holds the window and its commands only while it lasts; afterwards both can be used
    // again.
    EXPECT_TRUE(tools->BatchUpdateHold1->isEnabled());
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(ReceivingToolsTest, TaxChooserAndGstTotal)
{
    db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                    " M_ACTIVE) VALUES ('T1', '1', 'SR', 'I', 'S', 6, 'T')");
    const QString id = note({25});
    showNote(id);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 100.00);
    // The chooser applies the code's rate to the current line: 6 percent of 100.00 is 6.00 of tax,
    // so 106.00 with tax.
    tools->wwDBLookupComboTaxICloseUp("SR");
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_I").toDouble(), 6.00);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_COST").toDouble(), 106.00);
    EXPECT_EQ(line(id, 1, "S_GST_TYPE_I").toString(), "S");

    // Stands in for the total's dialog. It receives the present figures as one comma-separated
    // text and hands back the total the user would type.
    tools->gstTotalDialog = [](const QString &values, QString &answer) {
        EXPECT_TRUE(values.endsWith(",106.00,106.00,")) << values.toStdString();
        answer = "105.50";
        return true;
    };
    tools->GSTTotal1->trigger();
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_COST").toDouble(), 105.50);
    // The typed total changes the tax and not the cost: 105.50 - 100.00 = 5.50, and the header's
    // tax sum follows.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_I").toDouble(), 5.50);
    EXPECT_DOUBLE_EQ(header(id, "S_GST_TAX_S_I").toDouble(), 5.50);

    // A code that is not in the tax table takes the tax off the line, which falls back to its
    // plain 100.00.
    tools->wwDBLookupComboTaxICloseUp("NOPE");
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_I").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_COST").toDouble(), 100.00);

    // outside the Hold folder: nothing asked, nothing shown
    int asked = 0;
    // Counts its calls and accepts each time, so a command that wrongly reached the dialog would
    // show in asked.
    tools->gstTotalDialog = [&](const QString &, QString &) { return ++asked > 0; };
    // The status is changed before the folder is selected, so that the note is listed under
    // Updated and can be located there.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Updated));
    ASSERT_TRUE(dm().tblMLedger().locate("S_ID", id));
    dm().CurrentId = id;
    env.dialogs().clear();
    tools->GSTTotal1Click();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(ReceivingToolsTest, CurrencyChooserAndEquals)
{
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'Dollar', 4, 1)");
    const QString id = note({2});
    showNote(id);
    db::Table &h = dm().tblMLedger();
    h.edit();
    h["S_CURRENCY"].setValue("USD");
    // The chooser copies the currency's rate, 4 local to 1 foreign, into the header, which is
    // still being edited.
    tools->wwDBLookupComboDlgCurrCloseUp("USD");
    EXPECT_DOUBLE_EQ(h["S_LOCAL"].asFloat(), 4);
    EXPECT_DOUBLE_EQ(h["S_FOREIGN"].asFloat(), 1);
    h["S_LOCAL"].setValue(0.0);
    // "=" is there while the header is edited; it saves the header first and
    // a rate of 0 ends it
    ASSERT_TRUE(tools->SpeedButton2->isEnabled());
    // click() does nothing on a disabled button, so without the check above the test could go on
    // with the command never run.
    tools->SpeedButton2->click();
    EXPECT_FALSE(h.inEditMode());
    EXPECT_TRUE(line(id, 1, "S_CURRENCY").toString().isEmpty());

    h.edit();
    h["S_LOCAL"].setValue(0.5);
    ASSERT_TRUE(tools->SpeedButton2->isEnabled());
    tools->SpeedButton2->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList());
    EXPECT_EQ(line(id, 1, "S_CURRENCY").toString(), "USD");
    // The line's 2 x 4.00 = 8.00 is kept as its currency total; the rate of 0.5 does not halve it.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 8.00);
}

TEST_F(ReceivingToolsTest, OtherCostCommandsOnlyInTheHoldFolder)
{
    const QString id = note({1});
    showNote(id);
    QStringList opened;
    tools->otherCostDialog = [&](const QString &docId) { opened << docId; };
    form->RunCommand("OtherCost");
    EXPECT_EQ(opened, QStringList{id});
    // A line being edited blocks the command, and so does another folder further down. The list is
    // not cleared in between, so one entry at the end covers both refusals.
    dm().tblSLedger().edit();
    tools->OtherCostPerUnit1Click();
    dm().tblSLedger().cancel();
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
    tools->OtherCostPerUnit1Click();
    EXPECT_EQ(opened, QStringList{id});

}

// The lines' Remark cell, opened by a double click, offers the note's remark
// texts as they are at that moment (a text added through "Other Cost
// Description" at once, another code's never) and takes the one chosen.
TEST_F(ReceivingToolsTest, TheRemarkCellOffersTheRemarkTextsAsTheyAreNow)
{
    window->CloseAllForm1Click();
    // Objects marked with deleteLater() go only when their deferred delete is delivered, and no
    // event loop runs here. Delivering it now removes the first window before the next one opens;
    // form and tools are not used until they are assigned again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_ITEM_REMARK_RECEIVE=T\r\n");
    form = open();
    ASSERT_NE(form, nullptr);
    tools = LineToolsOf(*form);
    ASSERT_NE(tools, nullptr);
    db::exec(app(), "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('RECEIV', 'Handling')");
    db::exec(app(), "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('ADJUST', 'Broken')");
    // Plays the user adding a text in the description dialog, so the new row appears only when the
    // command is triggered.
    tools->extraDescDialog = [&] {
        db::exec(app(), "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('RECEIV', 'Freight')");
    };
    const QString id = note({2});
    showNote(id);
    window->show();   // the window on screen, as a user has it
    form->activateWindow();
    QTableView *grid = form->wwDBGrid2;
    ASSERT_GE(ColumnTitled(*grid, "Remark"), 0) << "SHOW_ITEM_REMARK_RECEIVE shows the column";
    // a double click on the cell opens its list
    const auto openCell = [&] { return OpenCell<QComboBox>(*grid, 0, "Remark"); };
    const auto texts = [](QComboBox *box) {
        QStringList offered;
        // A null box gives an empty list, so a failed opening shows as a difference and not as a
        // crash.
        for (int i = 0; box && i < box->count(); ++i)
            offered << box->itemText(i);
        return offered;
    };
    QComboBox *box = openCell();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(texts(box), QStringList{"Handling"});
    QTest::keyClick(box, Qt::Key_Escape);
    // The closed editor is destroyed at once, so that the next double click has to build a new one
    // with a freshly read list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    tools->CostDescription1->trigger();
    box = openCell();
    ASSERT_NE(box, nullptr);
    // Freight was added last but is offered first: the texts are sorted, not listed in order of
    // entry.
    EXPECT_EQ(texts(box), (QStringList{"Freight", "Handling"}));
    // a text chosen by the keyboard (Down: the next one offered) goes into the line
    QTest::keyClick(box->lineEdit(), Qt::Key_Down);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();   // the cell takes the text once the key is handled
    // One step down from Freight, the first text offered. The cell and the dataset field are both
    // checked, as the grid could show a text that never reached the line.
    EXPECT_EQ(CellText(*grid, 0, "Remark"), "Handling");
    EXPECT_EQ(dm().tblSLedger()["S_REASON"].asTrimmed(), "Handling");
}

// The same for "=": the rate is taken into the lines once.
TEST_F(ReceivingToolsTest, EqualsRefusesEscCloseAndASecondCommand)
{
    window->show();   // the held window is shown, as a user has it
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'Dollar', 4, 1)");
    const QString id = note({2, 3});
    showNote(id);
    db::Table &h = dm().tblMLedger();
    h.edit();
    h["S_CURRENCY"].setValue("USD");
    tools->wwDBLookupComboDlgCurrCloseUp("USD");
    // Replaces the 4 that the chooser has just filled in, so "=" works with a rate that exists
    // only in the open header.
    h["S_LOCAL"].setValue(0.5);
    ASSERT_TRUE(tools->SpeedButton2->isEnabled());
    {
        testsupport::RunProbe probe;
        tools->SpeedButton2->click();
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(line(id, 1, "S_CURRENCY").toString(), "USD");
    // The lines hold 2 x 4.00 and 3 x 4.00, so 8.00 and 12.00 show that each was worked out from
    // its own quantity.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 8.00);
    EXPECT_DOUBLE_EQ(line(id, 2, "S_LOCALCOSTTOTAL").toDouble(), 12.00);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(window->isEnabled());
}
