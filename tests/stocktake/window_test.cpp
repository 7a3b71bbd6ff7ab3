// The stock-take window: a count typed into the line grid, whose documents
// a user with item links sees, printing held documents, the handheld and
// serial commands' refusals, the batch runs from the window and the
// by-store dialog.
#include "StockTakeFixture.h"

#include "stocktake/StockTakeBatch.h"
#include "stocktake/dlg_StockTakeBatchByStore.h"
#include "stocktake/frm_StockTake.h"

#include "documents/LineItemBox.h"
#include "documents/dlg_SNEntry.h"
#include "platform/db/MemoryDataset.h"
#include "shell/LookCboDlg2.h"
#include "shell/LookDlg.h"
#include "platform/ui/DataGrid.h"
#include "shell/UserLinkFilter.h"
#include "tests/support/RunProbe.h"
#include "platform/ui/RunGuard.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

// Tests drive a real window over the fixture's databases and compare the dialog texts it raised,
// the rows it wrote and the widgets it shows. The order in a test matters: documents, settings and
// the fixture's module are prepared first, then open() builds the window and releases that module,
// and later work goes through form->dmStockTake().
class StockTakeWindowTest : public StockTakeTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the items, stock rows and Setup.ini below are
        // written into the databases and environment it prepares.
        StockTakeTest::SetUp();
        STOCK_POST = "Y";
        addItem("P1", "NM", 2.0);
        addItem("P2", "NM", 2.0);
        // P1 starts with a previous quantity of 4 and nothing counted, P2 with 6 and 2. Both
        // flags, Y and K, count as prepared, while a row flagged N is refused. Posting tests rely
        // on P1's counted figure starting at 0.
        setRow("P1", 4, 0, 0, "Y");
        setRow("P2", 6, 2, 2, "K");
        env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_BALANCE_TAKE=T\r\n");
    }
    void TearDown() override
    {
        // The window owns a module that works on the fixture's connections, so it is destroyed
        // before the base class takes its environment down. The globals reset next outlive a test,
        // and a link type left at 1 would narrow the document lists of whichever test runs after
        // it.
        form.reset();
        UserLinkType = 0;
        STOCK_POST.clear();
        StockTakeTest::TearDown();
    }
    // The window on its own module, which it then owns.
    TfrmStockTake &open()
    {
        // The fixture's own module is let go before the window gets its new one. From here on dm
        // is null, so a test must set dm->Store and create its documents before calling open().
        dm.reset();
        form = std::make_unique<TfrmStockTake>(std::make_unique<TdmStockTake>(sys(), app(), stk(), his()));
        form->resize(1366, 768);
        form->show();
        // Setting the row only moves the highlight as far as the test relies on it; the explicit
        // handler call loads the Hold folder, so the test does not depend on which signal the list
        // emits. Events are then processed so that pending focus and layout work is done before a
        // test types or clicks.
        form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        form->lvStockMainOLSelectItem(int(documents::Folder::Hold));
        QApplication::processEvents();
        return *form;
    }
    QString documentFor(const QString &user, const QString &group, const QString &remark)
    {
        // The document is created in the normal way and its owner is then overwritten by SQL,
        // which lets a test make documents for several users without changing the session. The
        // group goes into S_APPROVE_NAME_1, the column the group restriction compares.
        const QString id = document({line("P1", 1)}, remark);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_USER = ?, S_APPROVE_NAME_1 = ? WHERE S_ID = ?", {user, group, id});
        return id;
    }
    QStringList listedRemarks()
    {
        QStringList remarks;
        // This walks the window's own header table rather than querying the database, so it sees
        // the user restriction in force. The walk ends past the last row and does not restore the
        // cursor.
        db::Table &headers = form->dmStockTake().tblMLedger();
        for (headers.first(); !headers.eof(); headers.next())
            remarks << headers["S_REMARK"].asTrimmed();
        return remarks;
    }
    std::unique_ptr<TfrmStockTake> form;
};

TEST_F(StockTakeWindowTest, ACodeTypedIntoTheGridBecomesACountedLine)
{
    const QString id = document({});
    TfrmStockTake &w = open();
    ASSERT_EQ(w.dmStockTake().CurrentId, id);
    db::Table &lines = w.dmStockTake().tblSLedger();
    // An appended line and an open code editor imitate a user starting a new row. EditLineCode
    // must leave the keyboard focus in the cell's editor, since the keys below are sent to
    // whatever widget has the focus.
    lines.append();
    ASSERT_TRUE(w.EditLineCode(true));
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "P2");
    // Tab is what ends the entry: leaving the cell makes the typed P2 resolve to the link id P2-1
    // and gives the line a quantity of 1. Only the post that follows writes the line and brings
    // the header total to 1.
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    lines.post();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(column("STK_SLEDGER", "S_PLULINKID", id), "P2-1");
    EXPECT_EQ(column("STK_SLEDGER", "S_QTY", id).toDouble(), 1);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 1);
    // both balance columns show the store's row
    const QAbstractItemModel *model = w.wwDBGrid2->model();
    QStringList shown;
    // Hidden columns are left out, so a balance that is loaded but not visible to the user would
    // fail the checks. For P2 the visible cells must give a previous quantity of 6 and a physical
    // quantity of 2, the figures from SetUp.
    for (int c = 0; c < model->columnCount(); ++c)
        if (!w.wwDBGrid2->isColumnHidden(c))
            shown << model->headerData(c, Qt::Horizontal).toString() + "=" + model->index(0, c).data().toString();
    EXPECT_TRUE(shown.contains("Prev.Qty.=6") || shown.contains("Prev.Qty.=6.00")) << shown.join(" ").toStdString();
    EXPECT_TRUE(shown.filter("Phy.Qty=2").size() == 1) << shown.join(" ").toStdString();

    // a code not prepared is refused and adds nothing
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_STKTAKE_FLAG = 'N' WHERE S_PLULINKID = 'P1-1'");
    env.dialogs().clear();
    lines.append();
    ASSERT_TRUE(w.EditLineCode(true));
    QTest::keyClicks(QApplication::focusWidget(), "P1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(env.dialogs().texts().contains("Not A Prepared Item !")) << env.dialogs().texts().join("|").toStdString();
    // The refused row may still be open for editing or may already be gone, and either is
    // accepted. Cancelling an open one keeps it from being posted later, and the count below then
    // finds only the P2 line.
    if (lines.state() != db::Dataset::State::Browse)
        lines.cancel();
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 1);
}

TEST_F(StockTakeWindowTest, AUserWithItemLinksSeesOwnOrTheGroupsDocuments)
{
    // A link type of 0 gives no restriction whatever the setting says. With a non-zero type the
    // setting decides: a capital T restricts by group, while F or a small t restricts by user,
    // because the comparison is case-sensitive.
    const struct {
        int linkType;
        QString viewByGroup;
        QString expected;
    } rules[] = {
        {0, "T", ""},
        {1, "F", " and S_User = 'U1'"},
        {2, "t", " and S_User = 'U1'"},   // compared as read
        {3, "T", " and S_APPROVE_NAME_1 = 'G1'"},
    };
    for (const auto &r : rules)
        EXPECT_EQ(stocktake::UserRestriction(r.linkType, r.viewByGroup, "U1", "G1"), r.expected) << r.linkType;

    // Three owners tell the rules apart: for user U1 in group G1, the first document is their own,
    // the second belongs to a colleague in the same group, and the third to another group. A user
    // rule lists one of them and a group rule two.
    documentFor("U1", "G1", "MINE");
    documentFor("U2", "G1", "GROUP");
    documentFor("U3", "G2", "OTHER");
    const struct {
        int linkType;
        QString setting;
        QStringList listed;
    } cases[] = {
        {0, "", {"MINE", "GROUP", "OTHER"}},
        {1, "", {"MINE"}},
        {1, "VIEW_DOCUMENT_BY_USERGROUP=t\r\n", {"MINE"}},
        {1, "VIEW_DOCUMENT_BY_USERGROUP=T\r\n", {"MINE", "GROUP"}},
    };
    for (const auto &c : cases) {
        // The link type and Setup.ini are in place before the window is built, and each case
        // builds a fresh window so that nothing read for the previous case carries over. The file
        // is replaced whole, so an empty setting really means the key is absent.
        UserLinkType = c.linkType;
        env.writeFile("Setup.ini", "[GENERAL]\r\n" + c.setting);
        form.reset();
        dm.reset();
        form = std::make_unique<TfrmStockTake>(std::make_unique<TdmStockTake>(sys(), app(), stk(), his()));
        // The user and group are set before the folder is selected because the selection fills the
        // list with them. Set afterwards, they would leave the list filtered for the previous
        // values.
        form->UserCode = "U1";
        form->UserGroup = "G1";
        form->lvStockMainOLSelectItem(int(documents::Folder::Hold));
        QStringList listed = listedRemarks();
        // Both lists are sorted because this test is about which documents appear, not their
        // order.
        listed.sort();
        QStringList expected = c.listed;
        expected.sort();
        EXPECT_EQ(listed, expected) << c.linkType << " " << c.setting.toStdString();
    }
}

TEST_F(StockTakeWindowTest, PrintingAHeldDocumentIsRefusedWhileQuickPrintPrintsIt)
{
    QStringList printed;
    // The normal document kind is copied and only its print dialog replaced, so the window's own
    // checks still run and a print that passes them is recorded by document id. It is registered
    // before open() so that the window works with the recording version.
    documents::DocumentKind kind = stocktake::StockTakeKind();
    kind.printDialog = [&](const documents::PrintRequest &request) { printed << request.document->CurrentId; };
    documents::RegisterKind(kind, stocktake::RegisteredStockTakeHooks());
    const QString id = document({line("P1", 1)});
    TfrmStockTake &w = open();
    // With every right denied, the Print button must refuse a held document, while QuickPrint1
    // still prints it. That the quick print succeeds under the same denial shows it does not
    // depend on PRUNPS.
    w.hasAccess = [](const QString &) { return false; };
    w.bbtnPrint->click();
    EXPECT_EQ(env.dialogs().texts(),
              QStringList{"Not Allow To Print or Preview !\r\nOnly posted document can be print or preview."});
    EXPECT_TRUE(printed.isEmpty());
    env.dialogs().clear();
    w.QuickPrint1->trigger();
    EXPECT_EQ(printed, QStringList{id});
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // with PRUNPS the print dialog opens for a held document too
    w.hasAccess = [](const QString &code) { return code == "PRUNPS"; };
    w.bbtnPrint->click();
    // The list now holds the same id twice: once from the quick print and once from the button
    // under PRUNPS.
    EXPECT_EQ(printed, (QStringList{id, id}));
}

TEST_F(StockTakeWindowTest, TheSerialAndHandheldCommandsRefuseWithTheirTexts)
{
    document({line("P1", 1)});
    TfrmStockTake &w = open();
    // Each case names its command through a pointer to member, so one loop can trigger different
    // actions. The first two reach the same text by different routes: serial tracking is switched
    // off, or it is on but the current line's item P1 is not serial-tracked.
    const struct {
        QString what, serialNumber, pda;
        QAction *TfrmStockTake::*command;
        QString text;
    } cases[] = {
        {"serials off", "F", "", &TfrmStockTake::SerialNumberEntry99, "No Serial Number Tracking !"},
        {"plain item", "T", "", &TfrmStockTake::SerialNumberEntry99, "No Serial Number Tracking !"},
        {"other target", "F", "[GENERAL]\r\nDEFAULT_TARGET=PALM\r\n", &TfrmStockTake::RetrieveFromPDAPalm1,
         "PALM Data Not Found !"},
    };
    for (const auto &c : cases) {
        SERIAL_NUMBER = c.serialNumber;
        // The file is rewritten for each case, with empty content where no target is wanted, so a
        // PALM target cannot leak from one case into another.
        env.writeFile("PdaPalm.ini", c.pda);
        env.dialogs().clear();
        (w.*c.command)->trigger();
        EXPECT_EQ(env.dialogs().texts(), QStringList{c.text}) << c.what.toStdString();
    }
}

namespace {

// The serial-entry window that opens next: records its title, types the
// serials into its S/Number cells as a user does, then presses OK or Close.
void onSerialWindow(const QStringList &serials, bool ok, QStringList *titles)
{
    // Opening the serial window blocks the caller in a modal loop, so the typing has to come from
    // a timer that fires inside that loop. The timer has no parent and deletes itself. Call this
    // function before triggering the command, and keep the titles list alive until the window has
    // closed.
    auto *poll = new QTimer;
    // The lambda captures by value, so the counter sits behind a shared pointer to keep its value
    // from one tick to the next.
    auto tries = std::make_shared<int>(0);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto *dialog = qobject_cast<TdlgSNEntry *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            // At 20 ms a tick, more than 250 misses is about five seconds of waiting. The failure
            // is then reported and the polling ends, so the timer does not go on to grab a window
            // opened by a later step.
            if (++*tries > 250) {
                ADD_FAILURE() << "no serial-entry window opened";
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        // Polling stops before any typing, since the simulated keys can let events run and another
        // tick would start filling the same window a second time.
        poll->stop();
        poll->deleteLater();
        *titles << dialog->windowTitle();
        QTableView *grid = dialog->wwDBGrid1;
        for (int i = 0; i < serials.size(); ++i) {
            // Column 6 is the S/Number column of the window's grid and serial i goes into row i,
            // so the caller should give no more serials than the line has rows: two for a quantity
            // of 2.
            const QModelIndex cell = grid->model()->index(i, 6);
            grid->setFocus();
            grid->setCurrentIndex(cell);
            grid->edit(cell);
            // the cell's own editor (the previous cell's may not be gone yet)
            QLineEdit *editor = nullptr;
            for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
                if (e->isVisible() && e->geometry().intersects(grid->visualRect(cell)))
                    editor = e;
            ASSERT_NE(editor, nullptr);
            editor->setFocus();
            QTest::keyClicks(editor, serials[i]);
            QTest::keyClick(editor, Qt::Key_Tab);
            // Closed editors are deleted later by a posted event. Delivering those events now
            // removes the old editor before the next cell is opened, which keeps the search above
            // from finding it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        (ok ? dialog->BitBtn1 : dialog->BitBtn2)->click();
    });
    poll->start();
}

} // namespace

TEST_F(StockTakeWindowTest, SerialsAreTypedInTheSerialEntryWindowWhichTheBatchCheckShows)
{
    SERIAL_NUMBER = "T";
    // The last argument makes SN serial-tracked. The line's quantity of 2 asks for two serials,
    // which is why A1 and A2 are typed below.
    addItem("SN", "NM", 5.0, "T");
    setRow("SN", 0, 0, 0, "Y");
    const QString id = document({line("SN", 2)});
    TfrmStockTake &w = open();
    QStringList titles;

    // Serial Number Entry opens the line's serials; OK stores the typed ones
    onSerialWindow({"A1", "A2"}, true, &titles);
    w.SerialNumberEntry99->trigger();
    ASSERT_EQ(titles.size(), 1);
    EXPECT_TRUE(titles.front().startsWith("Serial Number Entry")) << titles.front().toStdString();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    // The inner query sorts the serials first so that the joined text has a predictable order to
    // compare.
    EXPECT_EQ(db::scalar(stk(), "SELECT LIST(S_SN, ',') FROM (SELECT S_SN FROM STK_SLEDGER_SN WHERE S_ID = ?"
                                " ORDER BY S_SN)", {id}).toString(), "A1,A2");

    // the document posted or locked meanwhile by another user: refused
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'L' WHERE S_ID = ?", {id});
    // The status was changed behind the window, which still has the document listed under Hold.
    // The refusal shows that the command checks the stored status and not the one loaded earlier,
    // and the unchanged title count shows that no serial window was opened.
    w.SerialNumberEntry99->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Edit Denied !\r\nOnly Hold document can edit."});
    EXPECT_EQ(titles.size(), 1);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});

    // a batch shows each serial line before posting: a line short of serials
    // when shown stops the run, even when the user completes it there
    TdmStockTake &module = w.dmStockTake();
    // The new document comes from the window's module because open() has released the fixture's.
    // Its line has a quantity of 1 and no serial yet. The first document is marked posted and the
    // Hold folder reloaded, so this one is the only document left for the batch.
    const QString shortOne = module.NewDocument();
    ASSERT_TRUE(module.AddLines(shortOne, "H", {line("SN", 1)}));
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    w.lvStockMainOLSelectItem(int(documents::Folder::Hold));
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    onSerialWindow({"B1"}, true, &titles);
    w.BatchUpdateHold1->trigger();
    ASSERT_EQ(titles.size(), 2);
    // The shortage is judged on the state before the window was shown, so storing B1 there does
    // not rescue this run: the error appears and the document stays held. B1 is kept, though, and
    // the next run starts with a complete line.
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"Are you sure want to Batch Update [Hold]?",
                                                  "Plu Code : SN\r\nSerial Number Error !"}));
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", shortOne), "H");
    // complete when shown: closing the window posts it, the serial found
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    // No serial is typed and the window is left by its Close button. Since B1 is already stored,
    // closing is enough for the batch to go on, post the document and mark the serial as found.
    onSerialWindow({}, false, &titles);
    w.BatchUpdateHold1->trigger();
    EXPECT_EQ(titles.size(), 3);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Are you sure want to Batch Update [Hold]?"});
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", shortOne), "P");
    EXPECT_EQ(serial("SN", "B1"), (QStringList{"S01", "X", "T", "FOUND"}));
}

TEST_F(StockTakeWindowTest, TheBatchCommandAsksThenPostsTheHeldDocuments)
{
    const QString a = document({line("P1", 2)});
    const QString b = document({line("P1", 3)});
    TfrmStockTake &w = open();
    // Answering No must leave the documents untouched, so the later Yes starts from the same two
    // held counts.
    env.dialogs().answer(ui::No);
    w.BatchUpdateHold1->trigger();
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", a), "H");
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    w.BatchUpdateHold1->trigger();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Are you sure want to Batch Update [Hold]?"});
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", a), "P");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", b), "P");
    // P1's counted quantity goes from 0 to 5, the sum of the lines of 2 and 3. A document posted
    // twice or skipped would give another figure.
    EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 5);
}

// Another window's run under way (a save in a second window) must not open
// the stock-take window to clicks while its batch runs: the batch holds its
// own guard, so Esc, a close, a second batch and every other command are
// refused, the window lives, and each document is posted once.
TEST_F(StockTakeWindowTest, TheBatchHoldsItsWindowEvenWhileAnotherWindowsRunIsUnderWay)
{
    const QString a = document({line("P1", 2)});
    const QString b = document({line("P1", 3)});
    TfrmStockTake &w = open();
    QWidget other;
    other.show();
    // This guard lives until the test ends, so the other window's run is under way for the whole
    // batch. It stands for the case where the batch must still take a guard of its own.
    ui::RunGuard otherRun(&other);
    int secondBatches = 0;
    bool closedDuring = false;
    // The probe's callback runs while the batch is processing events. It records whether the
    // command was enabled, triggers it regardless, and tries to close the window. close() stands
    // first in the expression so that it is attempted on every call, even after an earlier attempt
    // succeeded.
    testsupport::RunProbe probe([&](QWidget *) {
        if (w.BatchUpdateHold1->isEnabled())
            ++secondBatches;
        w.BatchUpdateHold1->trigger();
        closedDuring = w.close() || closedDuring;
    });
    env.dialogs().answer(ui::Yes);
    w.BatchUpdateHold1->trigger();
    probe.expectRefused(env.dialogs());
    EXPECT_EQ(probe.window(), &w) << "the batch's pumps were let through by the other window's run";
    EXPECT_EQ(secondBatches, 0);
    EXPECT_FALSE(closedDuring);
    EXPECT_TRUE(w.isVisible());
    // One question means that the trigger from inside the run started no second batch. The total
    // of 5 at the end confirms it from the data, as 2 and 3 were each added once.
    EXPECT_EQ(env.dialogs().texts().count("Are you sure want to Batch Update [Hold]?"), 1)
        << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", a), "P");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", b), "P");
    EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 5);
}

TEST_F(StockTakeWindowTest, TheByStoreDialogPostsTheTickedStoresAndListsWhatStaysHeld)
{
    // The module's store decides where a new document belongs, so it is switched to S02 for one
    // document and back to S01 for the other. P1 also gets a stock row in S02, because SetUp made
    // one only for the default store.
    dm->Store = "S02";
    setRow("P1", 1, 0, 0, "Y", "S02");
    const QString other = document({line("P1", 1)});
    dm->Store = "S01";
    const QString mine = document({line("P1", 1)});
    TfrmStockTake &w = open();
    TdlgStockTakeBatchUpateByStore dialog(stk(), sys(), &w);
    // The dialog only chooses the stores; the posting is done by the window through this callback.
    // The store is shown first so that the batch works on that store's Hold list, and BatchByStore
    // is set before the command so that the window does not repeat its own question for each
    // store.
    dialog.runStore = [&](const QString &store) {
        w.ShowStore(store);
        w.BatchByStore = true;
        w.BatchUpdateHold1Click();
    };
    EXPECT_EQ(dialog.Listed(), (QStringList{"S01", "S02"}));
    EXPECT_EQ(dialog.lblDisplay->text(), "2 store(s) found");

    // nothing ticked: nothing changes
    env.dialogs().answer(ui::Yes);
    dialog.cxButton_OkClick();
    EXPECT_EQ(env.dialogs().last(), "No record Specified !\r\nPlease select at least one store.");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", mine), "H");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", other), "H");

    // S02 is busy: S01 posts, S02 stays listed
    db::exec(sys(), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = 'O' WHERE M_CODE = 'S02'");
    // BitBtn9Click leaves the listed stores selected, which the run before it lacked. Both stores
    // are therefore attempted, and S02 is passed over because its update flag is set, not because
    // it was unticked.
    dialog.BitBtn9Click();
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    dialog.cxButton_OkClick();
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"Are you sure want to Batch Update [Hold] by selected Store?",
                                                  "Document updated done!"}));
    // The completion text appears even though S02 was skipped. What remains shows in the refreshed
    // list, which now counts one store where it had two.
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", mine), "P");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", other), "H");
    EXPECT_EQ(dialog.Listed(), QStringList{"S02"});
    EXPECT_EQ(dialog.lblDisplay->text(), "1 store(s) found");
}

// A counter limited to their own documents posts only what their Hold list
// shows, by document and by store; another user's count stays held.
TEST_F(StockTakeWindowTest, TheBatchRunsTakeOnlyTheDocumentsTheUsersHoldListShows)
{
    // S01 gets a document of the user, one of a colleague in the same group and one of another
    // group. S02 gets one of the user and one of a stranger. Each run below can then be checked
    // for what it posts and for what it must leave held.
    const QString mine = documentFor("U1", "G1", "MINE");
    const QString group = documentFor("U2", "G1", "GROUP");
    const QString other = documentFor("U3", "G2", "OTHER");
    dm->Store = "S02";
    setRow("P1", 1, 0, 0, "Y", "S02");
    const QString again = documentFor("U1", "G1", "AGAIN");
    const QString otherStore = documentFor("U3", "G2", "ELSEWHERE");
    dm->Store = "S01";
    UserLinkType = 1;
    TfrmStockTake &w = open();
    w.UserCode = "U1";
    w.UserGroup = "G1";
    // The user is assigned after open() has already filled the Hold list, so the folder is
    // selected again to apply the restriction before the batch uses that list.
    w.lvStockMainOLSelectItem(int(documents::Folder::Hold));
    ASSERT_EQ(listedRemarks(), QStringList{"MINE"});
    env.dialogs().answer(ui::Yes);
    w.BatchUpdateHold1->trigger();
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", mine), "P");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", group), "H");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", other), "H");

    // by store: only stores with the user's held documents are listed, and
    // a ticked store posts only theirs
    TdlgStockTakeBatchUpateByStore dialog(stk(), sys(), &w,
                                          stocktake::ListedOwner(UserLinkType, "F", w.UserCode, w.UserGroup));
    // S01 is gone from the list although it still holds the GROUP and OTHER documents, because
    // U1's only document there has just been posted.
    EXPECT_EQ(dialog.Listed(), QStringList{"S02"});
    dialog.runStore = [&](const QString &store) {
        w.ShowStore(store);
        w.BatchByStore = true;
        w.BatchUpdateHold1Click();
    };
    dialog.BitBtn9Click();
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    dialog.cxButton_OkClick();
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", again), "P");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", otherStore), "H");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", group), "H");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", other), "H");
    EXPECT_TRUE(dialog.Listed().isEmpty());

    // by group: the group's documents, not another group's
    EXPECT_EQ(stocktake::ListStore(stk(), stocktake::ListedOwner(1, "T", "U1", "G2")), (QStringList{"S01", "S02"}));
    // The window switches from the user rule to the group rule. The callback above left it in
    // by-store mode on S02, so that mode is turned off and S01's Hold folder loaded again before
    // the batch runs.
    w.ViewByUserGroup = "T";
    w.BatchByStore = false;
    w.ShowStore("S01");
    w.lvStockMainOLSelectItem(int(documents::Folder::Hold));
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    w.BatchUpdateHold1->trigger();
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", group), "P");
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", other), "H");
}

// The background depends on the field and the font on whether the line is serial-tracked, so
// S_DESC on a serial line gets both colours. An invalid QColor stands for no colour of its own.
// Barcode and S_BARCODE are different fields here: the first is pale, the second plain.
TEST(StockTakeLineColours, TextsBalancesAndUnitLightItemCodesPaleSerialLinesBlue)
{
    const QColor light = QPalette().color(QPalette::Light), pale(210, 241, 255), none;
    const struct {
        QString field;
        bool serial;
        QColor background, font;
    } cases[] = {
        {"S_DESC", false, light, none},     {"S_COLOR", false, light, none},   {"S_SIZE", false, light, none},
        {"PrevQty", false, light, none},    {"StockTake", false, light, none}, {"StockPack", false, light, none},
        {"Barcode", false, pale, none},     {"Alu", false, pale, none},        {"OtherDesc", false, pale, none},
        {"S_BARCODE", false, none, none},   {"S_QTY", false, none, none},      {"S_PLUCODE", true, none, Qt::blue},
        {"S_DESC", true, light, Qt::blue},
    };
    for (const auto &c : cases) {
        const stocktake::CellColours got = stocktake::LineCellColours(c.field, c.serial);
        EXPECT_EQ(got.background, c.background) << c.field.toStdString();
        EXPECT_EQ(got.font, c.font) << c.field.toStdString() << c.serial;
    }
}

TEST_F(StockTakeWindowTest, AnItemPickedFromTheListFillsTheLineOrIsRefusedAndTheLineCancelled)
{
    // This setting makes inactive items refusable. Each item made below has one reason to be
    // turned away: NP is not prepared, OLD is inactive, and CS1 is a colour-size parent with row
    // and column -1. SN is valid but serial-tracked, and its saved line is there from the start.
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    addItem("NP", "NM", 2.0);
    setRow("NP", 1, 0, 0, "N");
    addItem("OLD", "NM", 2.0, "F", "F");
    setRow("OLD", 1, 0, 0, "Y");
    addItem("CS1", "CS", 2.0);
    db::exec(app(), "UPDATE MAS_STOCK SET M_CS = 'GRID', M_CS_ROW = -1, M_CS_COL = -1 WHERE M_PLUCODE = 'CS1'");
    setRow("CS1", 0, 0, 0, "Y");
    addItem("SN", "NM", 5.0, "T");
    setRow("SN", 0, 0, 0, "Y");
    const QString id = document({line("SN", 1)});
    TfrmStockTake &w = open();
    TdmStockTake &module = w.dmStockTake();
    QStringList matrices;
    // The size and colour matrix is replaced by a recorder, so a parent item can be seen to ask
    // for it without a window opening.
    module.openMatrix = [&](const QString &code) { matrices << code; };
    db::Table &lines = module.tblSLedger();
    const auto count = [&] { return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(); };

    const struct {
        QString what, code;
        QString text;
        QStringList matrix;
    } refusals[] = {
        {"not prepared", "NP", "Not A Prepared Item !", {}},
        {"inactive", "OLD", "Inactive Item !\r\nOnly active item allow to enter.", {}},
        {"colour-size parent", "CS1", "", {"CS1"}},
    };
    for (const auto &c : refusals) {
        env.dialogs().clear();
        matrices.clear();
        // Every refusal starts from a freshly appended line, because the outcome under test is
        // that this line is cancelled: the table is back in Browse state and the document still
        // has its single saved line.
        lines.append();
        documents::PickedItem pick{c.code, c.code + "-1", QString(), c.code == "CS1" ? -1 : 0, c.code == "CS1" ? -1 : 0};
        w.LookupComboDg1CloseUp(&pick);
        EXPECT_EQ(env.dialogs().texts(), c.text.isEmpty() ? QStringList() : QStringList{c.text}) << c.what.toStdString();
        EXPECT_EQ(matrices, c.matrix) << c.what.toStdString();
        EXPECT_EQ(lines.state(), db::Dataset::State::Browse) << c.what.toStdString();
        EXPECT_EQ(count(), 1) << c.what.toStdString();
    }

    // the saved serial-tracked line keeps its item
    env.dialogs().clear();
    // The cursor is put on the saved SN line, so the pick now tries to change an existing item
    // instead of filling a new row.
    ASSERT_TRUE(lines.locate("S_PLUCODE", "SN"));
    documents::PickedItem p1{"P1", "P1-1", QString(), 0, 0};
    w.LookupComboDg1CloseUp(&p1);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Change Denied!\n\r\n\rSerial Number Items Not Allow to Change"});
    EXPECT_EQ(lines.state(), db::Dataset::State::Browse);
    EXPECT_EQ(column("STK_SLEDGER", "S_PLULINKID", id), "SN-1");

    // no choice: the new line goes
    lines.append();
    w.LookupComboDg1CloseUp(nullptr);
    EXPECT_EQ(lines.state(), db::Dataset::State::Browse);

    // a prepared item fills the line and leaves it for the quantity
    env.dialogs().clear();
    lines.append();
    w.LookupComboDg1CloseUp(&p1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    // The line must stay in Insert state after a good pick, since the user still has to enter the
    // quantity. It starts at 1, is changed to 3 and is then posted, and with the SN line's 1 the
    // header total becomes 4.
    ASSERT_EQ(lines.state(), db::Dataset::State::Insert);
    EXPECT_EQ(lines["S_PLULINKID"].asTrimmed(), "P1-1");
    EXPECT_EQ(lines["S_BARCODE"].asTrimmed(), "BP1");
    EXPECT_DOUBLE_EQ(lines["S_QTY"].asFloat(), 1);
    lines["S_QTY"].setText("3");
    lines.post();
    EXPECT_EQ(count(), 2);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 4);
}

TEST_F(StockTakeWindowTest, ChoosingAnotherStoreRebuildsThePreparedItemListAndOpensItsInBox)
{
    // M_CODE holds the store here and M_PLUCODE the item, so P2 needs a row for each of the two
    // stores. The brand is what the link restriction filters on further down.
    const auto prepared = [&](const QString &code, const QString &store, const QString &brand) {
        db::exec(his(), "INSERT INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_CS_ROW,"
                        " M_CS_COL, M_BRAND) VALUES (?, ?, '1', ?, ?, 0, 0, ?)",
                 {store, code, code + "-1", "Item " + code, brand});
    };
    prepared("P1", "S01", "B1");
    prepared("P2", "S01", "B2");
    prepared("P2", "S02", "B2");
    dm->Store = "S02";
    const QString other = document({});
    MAIN_STORE = "Y";   // only a main store's machine changes the store
    TfrmStockTake &w = open();
    // The flag is needed only while the window is being opened. It is cleared at once, and the
    // store change below still goes through, so the permission was taken at opening.
    MAIN_STORE.clear();
    const auto listed = [&] {
        QStringList codes;
        db::Dataset &list = *w.qryStockR;
        for (list.first(); !list.eof(); list.next())
            codes << list["M_PLUCODE"].asTrimmed();
        return codes;
    };
    EXPECT_EQ(listed(), (QStringList{"P1", "P2"}));

    // the store list's choice (the box itself takes no typing)
    w.wwDBLookupComboDlg11->edit()->setText("S02");
    w.wwDBLookupComboDlg11CloseUp(true);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    EXPECT_EQ(w.StoreCode, "S02");
    EXPECT_EQ(listed(), QStringList{"P2"});
    EXPECT_EQ(w.lvStockMainOL->currentRow(), int(documents::Folder::InBox));
    // Changing the store also moves the window to the In box and makes S02's document current, so
    // the user is not left on a document of the store before.
    EXPECT_EQ(w.dmStockTake().CurrentId, other);

    // a user linked to brand B1 sees only its items
    UserLinkType = 1;
    // The codes are held as a ready-made bracketed list of quoted values. Showing S01 again
    // rebuilds the list with it, and P2 drops out because its brand is B2.
    UserLinkCodes = "('B1')";
    w.ShowStore("S01");
    EXPECT_EQ(listed(), QStringList{"P1"});
    // links without rows restrict nothing
    UserLinkCodes.clear();
    // The link type is still 1 here. Only the code list is empty, and that must lift the
    // restriction instead of hiding every item.
    w.RebuildItemLookup();
    EXPECT_EQ(listed(), (QStringList{"P1", "P2"}));
}

TEST_F(StockTakeWindowTest, EachFolderOffersItsCommands)
{
    // a document in every folder, so that one is chosen in each
    for (const char *status : {"P", "T", "L", "H"})
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ? WHERE S_ID = ?", {QString(status), document({line("P1", 1)})});
    TfrmStockTake &w = open();
    // the session of the test holds no rights, which hide the Process entries
    for (QAction *a : {w.Back1, w.Update1, w.Erase1})
        a->setVisible(true);
    using documents::Folder;
    // Back, Update, Erase (buttons and Process menu), the handheld imports
    const struct {
        // The Locked folder is listed twice because it depends on STOCK_POST: with Y a locked
        // document can be updated or erased, with N it cannot, yet the imports stay available.
        // Hold gives the same answer for both values.
        Folder folder;
        QString stockPost;
        bool back, updateErase, imports;
    } cases[] = {
        {Folder::InBox, "Y", false, false, false},  {Folder::Hold, "Y", false, true, true},
        {Folder::Updated, "Y", false, false, false}, {Folder::Erased, "Y", true, false, false},
        {Folder::Locked, "Y", false, true, true},    {Folder::Locked, "N", false, false, true},
        {Folder::Hold, "N", false, true, true},
    };
    for (const auto &c : cases) {
        // The setting is changed before the folder is selected, because the selection is what
        // works out which commands are enabled.
        STOCK_POST = c.stockPost;
        w.lvStockMainOL->setCurrentRow(int(c.folder));
        w.lvStockMainOLSelectItem(int(c.folder));
        const std::string what = std::to_string(int(c.folder)) + " " + c.stockPost.toStdString();
        EXPECT_EQ(w.bbtnHold1->isEnabled(), c.back) << what;
        EXPECT_EQ(w.Back1->isEnabled(), c.back) << what;
        EXPECT_EQ(w.bbtnPost1->isEnabled(), c.updateErase) << what;
        EXPECT_EQ(w.Update1->isEnabled(), c.updateErase) << what;
        EXPECT_EQ(w.bbtnTrash1->isEnabled(), c.updateErase) << what;
        EXPECT_EQ(w.Erase1->isEnabled(), c.updateErase) << what;
        for (QAction *a : {w.RetrieveFromPDAPalm1, w.ImportDetailsCombine1, w.PreparedItemEntry1})
            EXPECT_EQ(a->isEnabled(), c.imports) << what << " " << a->objectName().toStdString();
    }
}

// The item list of the line grid shows the default search's column first
// and searches it.
TEST_F(StockTakeWindowTest, TheItemListsFirstColumnIsTheDefaultSearch)
{
    // The default search is a global that TearDown does not reset, so its value is kept here and
    // put back at the end. The checks in the loop are non-fatal, so a failing case does not skip
    // the restoring line.
    const QString keep = DEFAULT_TRIM_SEARCH;
    const struct {
        // An unknown letter such as Z falls back to the item code, the same column that P selects.
        QString setting, first;
    } cases[] = {{"P", "M_PLUCODE"}, {"D", "M_DESC"},  {"O", "M_ODESC"}, {"B", "M_BARCODE"},
                 {"A", "M_ALU"},     {"Z", "M_PLUCODE"}};
    TfrmStockTake &w = open();
    for (const auto &c : cases) {
        DEFAULT_TRIM_SEARCH = c.setting;
        // A new box for each setting makes sure the column order comes from this preparation and
        // not from an earlier one. The search field and the first shown column are checked
        // separately, as both must follow the setting.
        TLookupComboDg box;
        w.PrepareItemBox(box);
        EXPECT_EQ(box.DefaultFieldSearch, c.first) << c.setting.toStdString();
        EXPECT_EQ(ParseSelectedLine(box.Selected().first()).field, c.first) << c.setting.toStdString();
    }
    DEFAULT_TRIM_SEARCH = keep;
}
