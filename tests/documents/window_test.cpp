// The document base window and the small windows every kind shares: folders,
// the Update command's name, rights, line-grid editability, the history
// window, the special-instruction memo, the approval folder and the
// change-details confirmation.
#include "TestKind.h"

#include "documents/DocumentPosting.h"
#include "documents/dlg_ApprovalFolder.h"
#include "documents/dlg_AttrSizeInput.h"
#include "documents/dlg_ChangeDetails.h"
#include "documents/dlg_SpecialInst.h"
#include "documents/dlg_StkMainInfo.h"
#include "documents/frm_StkMain.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/Guard.h"
#include "shell/LookCboDlg2.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"
#include "shell/dlg_SmallWindows.h"
#include "tests/support/LineStep.h"
#include "tests/support/ProgramFixture.h"

#include <QComboBox>
#include <functional>
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include "platform/ui/DBNavigator.h"
#include "platform/ui/UnsavedRecords.h"
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

using documents::Folder;

namespace {
// Types into the search box of a lookup window and presses a key, as a user does.
void typeInto(QWidget *w, const QString &text)
{
    // Each character goes out as a key event that carries only its text, with key code 0. The
    // events are sent straight to the widget, so it needs neither the focus nor an active window.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}
void press(QWidget *w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(w, &event);
}
// Searches for the text in the lookup's window and chooses the row found;
// the window is cancelled if it is still open, so a failure never hangs.
void choose(TLookupProperties &lookup, const QString &text)
{
    // The handler runs later, when the lookup opens its window, so it keeps its own copy of the
    // text. Call choose before the click or trigger that opens the lookup.
    lookup.OnInitDialog = [text](TfrmLookupDlg &w) {
        // The typing is queued so that it happens once the window is running. With the window as
        // the timer's context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, &w, [&w, text] {
            typeInto(w.edtSearchChr, text);
            press(w.edtSearchChr, Qt::Key_Return);
            // The plain Enter above runs the search, and Enter with Ctrl takes the row it found.
            press(w.edtSearchChr, Qt::Key_Return, Qt::ControlModifier);
            if (w.isVisible())
                w.reject();
        });
    };
}
} // namespace

TEST(StkMainFolders, WhatEachFolderOffers)
{
    // The Locked folder depends on the stock setting. Without it nothing is offered, and with it
    // the folder offers the same as Hold. The lower-case "y" shows that the case of the letter
    // does not matter.
    const struct {
        Folder folder;
        const char *stockPost;
        FolderCommands expected;
    } cases[] = {
        {Folder::InBox, "Y", {false, false, false, false}},
        {Folder::Hold, "", {true, false, true, true}},
        {Folder::Updated, "Y", {false, false, false, false}},
        {Folder::Erased, "Y", {false, true, false, false}},
        {Folder::Locked, "", {false, false, false, false}},
        {Folder::Locked, "y", {true, false, true, true}},
    };
    for (const auto &c : cases) {
        const FolderCommands got = CommandsOfFolder(c.folder, c.stockPost);
        EXPECT_EQ(std::tuple(got.linesEditable, got.back, got.updateErase, got.lineTools),
                  std::tuple(c.expected.linesEditable, c.expected.back, c.expected.updateErase, c.expected.lineTools))
            << int(c.folder) << c.stockPost;
    }
    // Folder, approval flag, status and stock setting must all agree. A held document is editable
    // only while it is not waiting for approval, and a locked one only where stock is posted.
    const struct {
        Folder folder;
        const char *askApprove, *status, *stockPost;
        bool editable;
    } grid[] = {
        {Folder::Hold, "F", "H", "", true},
        {Folder::Hold, "T", "H", "Y", false},   // awaiting approval
        {Folder::Hold, "", "P", "Y", false},    // posted under the user
        {Folder::Locked, "", "L", "", false},
        {Folder::Locked, "", "L", "Y", true},
        {Folder::Updated, "", "H", "Y", false},
        {Folder::Erased, "", "T", "Y", false},
    };
    for (const auto &g : grid)
        EXPECT_EQ(LineGridEditable(g.folder, g.askApprove, g.status, g.stockPost), g.editable)
            << int(g.folder) << g.askApprove << g.status << g.stockPost;
}

// Runs the base window on the test kind "A" with one store, S01, and one item, P1. The window is
// opened by the test itself, so that rights and settings can be put in place first.
class StkMainWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The settings come before the data module and the window are made, so both start from
        // store S01 and from an installation that posts no stock.
        DEFAULT_STORE = "S01";
        STOCK_POST = "";
        // The hooks of the registered kind are kept so that a test can look in while lines are
        // being posted.
        hooks = testkind::Register();
        testkind::AddStore(env.db("POSSYS"), "S01");
        testkind::AddItem(env.db("POSAPP"), "P1", 2.5);
        dm = std::make_unique<TdmStkMain>("A", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
    }
    void TearDown() override
    {
        // The window works on the data module by reference, so it goes first, then the module, and
        // only then the kind that both were made for.
        form.reset();
        dm.reset();
        documents::UnregisterKind("A");
        STOCK_POST = "";
        ProgramTest::TearDown();
    }
    // Assigning a new window destroys the old one only after the new one is built. A test that
    // opens a second window therefore calls form.reset() first, so that two windows do not share
    // one data module.
    TfrmStkMain &open()
    {
        form = std::make_unique<TfrmStkMain>(*dm);
        form->resize(1000, 600);
        form->show();
        return *form;
    }
    // Makes a held document with a single line of P1. Tests give each document its own quantity so
    // that they can tell from the lines which one is open.
    QString held(double qty)
    {
        const QString id = dm->NewDocument();
        dm->AddLine(id, "H", testkind::Line("P1", qty, 1));
        return id;
    }
    std::shared_ptr<testkind::AddQuantityHooks> hooks;
    std::unique_ptr<TdmStkMain> dm;
    std::unique_ptr<TfrmStkMain> form;
};

TEST_F(StkMainWindowTest, UpdateReadsLockAndRightsHideTheCommands)
{
    TfrmStkMain &f = open();
    EXPECT_EQ(f.bbtnPost1->text(), "L&ock");
    EXPECT_EQ(f.Update1->text(), "L&ock");
    // no rights: no status commands and no separator
    EXPECT_FALSE(f.bbtnHold1->isVisibleTo(&f));
    // isVisibleTo asks whether the button would show inside the window, so the answer concerns the
    // button and not whether the window is on screen.
    EXPECT_FALSE(f.bbtnPost1->isVisibleTo(&f));
    EXPECT_FALSE(f.bbtnTrash1->isVisibleTo(&f));
    EXPECT_FALSE(f.ProcessSeparator->isVisible());
    EXPECT_FALSE(f.ClearAllRecord1->isEnabled());
    EXPECT_FALSE(f.Paste2->isEnabled()) << "the line clipboard is empty";
    // The second half checks a window opened under other rights and another stock setting, so the
    // first one is closed. The reference f must not be used from here on.
    form.reset();

    grant({"CANCDC"});
    STOCK_POST = "Y";
    TfrmStkMain &g = open();
    EXPECT_EQ(g.bbtnPost1->text(), "&Update");
    EXPECT_FALSE(g.bbtnHold1->isVisibleTo(&g));
    EXPECT_FALSE(g.bbtnPost1->isVisibleTo(&g));
    EXPECT_TRUE(g.bbtnTrash1->isVisibleTo(&g));
    EXPECT_TRUE(g.Erase1->isVisible());
    // One permitted status command is enough to bring the separator back; here that is Erase
    // alone.
    EXPECT_TRUE(g.ProcessSeparator->isVisible());
}

TEST_F(StkMainWindowTest, FoldersListTheirDocumentsAndOfferTheirCommands)
{
    grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
    const QString hold = held(2);
    const QString locked = held(3);
    documents::PostingSettings s;
    s.confirm = false;
    // The stock setting is left out of s, so Update locks the document instead of posting it.
    // Turning confirm off keeps the question from being asked.
    ASSERT_EQ(documents::DocumentPosting(*dm, s).Update(locked), documents::PostingResult::Done);

    TfrmStkMain &f = open();
    EXPECT_EQ(f.lvStockMainOL->currentRow(), int(Folder::Hold));
    EXPECT_EQ(dm->tblMLedger().recordCount(), 1);
    EXPECT_EQ(dm->CurrentId, hold);
    EXPECT_TRUE(f.bbtnPost1->isEnabled());
    // Hold is the folder the document is already in, so that command has nothing to do there,
    // whereas Lock has.
    EXPECT_FALSE(f.bbtnHold1->isEnabled());
    EXPECT_NE(f.wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);

    f.lvStockMainOL->setCurrentRow(int(Folder::Locked));
    EXPECT_EQ(dm->CurrentId, locked);
    EXPECT_FALSE(f.bbtnPost1->isEnabled()) << "stock is not posted here";
    EXPECT_EQ(f.wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);

    // the installation posts stock: the locked document is updated from its folder
    STOCK_POST = "Y";
    // The folder is left and chosen again because the commands are worked out when the row
    // changes. Setting the row it already has would not signal a change.
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    f.lvStockMainOL->setCurrentRow(int(Folder::Locked));
    ASSERT_TRUE(f.bbtnPost1->isEnabled());
    // The answer is given before the click, since the question is asked and answered while the
    // click is still running.
    env.dialogs().answer(ui::Yes);
    f.bbtnPost1->click();
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {locked}).toString(), "P");
    // The posting adds the line's quantity of 3 to the stock. The held document of 2 has not been
    // posted and does not count.
    EXPECT_DOUBLE_EQ(db::scalar(env.db("POSSTK"), "SELECT S_BALANCE FROM STK_MOVEMENT").toDouble(), 3);

    // an empty folder: nothing chosen, nothing to act on
    f.lvStockMainOL->setCurrentRow(int(Folder::Erased));
    EXPECT_FALSE(f.bbtnHold1->isEnabled());
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_STATUS = 'T' WHERE S_ID = ?", {hold});
    // The status was changed directly in the database, so the window learns of it only by leaving
    // the Erased folder and listing it again.
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    f.lvStockMainOL->setCurrentRow(int(Folder::Erased));
    // An erased document can go back to Hold but cannot be erased a second time.
    EXPECT_TRUE(f.bbtnHold1->isEnabled());
    EXPECT_FALSE(f.bbtnTrash1->isEnabled());
}

TEST_F(StkMainWindowTest, OnlyTheChosenFolderShowsOpen)
{
    TfrmStkMain &f = open();
    QListWidget &list = *f.lvStockMainOL;
    // Two icons with the same cache key share the same picture, so the keys tell the open folder
    // from the closed ones without comparing pixels.
    const auto iconOf = [&](int row) { return list.item(row)->icon().cacheKey(); };
    const auto isOpen = [&](int row) { return list.item(row)->data(Qt::UserRole).toInt() == 1; };
    const int close = list.count() - 1;
    ASSERT_EQ(list.item(close)->text(), "Close");
    for (int row = 0; row < list.count(); ++row)
        EXPECT_FALSE(list.item(row)->icon().isNull()) << row;

    for (const Folder chosen : {Folder::Hold, Folder::Locked, Folder::InBox}) {
        list.setCurrentRow(int(chosen));
        // A different folder serves as the closed one when Hold itself is chosen. In the second
        // round Hold is the folder just left, which shows that it closes again.
        const int other = chosen == Folder::Hold ? int(Folder::Erased) : int(Folder::Hold);
        EXPECT_TRUE(isOpen(int(chosen))) << int(chosen);
        EXPECT_FALSE(isOpen(other)) << "the folder left before closes again";
        EXPECT_FALSE(isOpen(close));
        EXPECT_NE(iconOf(int(chosen)), iconOf(other));
        EXPECT_EQ(iconOf(other), iconOf(close));
    }
}

TEST_F(StkMainWindowTest, TheYearsPdfFolderIsMadeWhenTheWindowOpens)
{
    TfrmStkMain &f = open();
    // The path is made of the base folder, "Y" with the year, and the kind's name, here
    // Y2026/Adjustment. The levels in between are created too.
    EXPECT_TRUE(f.PreparePdfFolder(env.path("pdf"), 2026));
    EXPECT_TRUE(QDir(env.path("pdf/Y2026/Adjustment")).exists());
    // A plain file in the place of the folder makes the creation fail without relying on access
    // rights, which may differ between machines.
    env.writeFile("blocked", "a file where the folder should be");
    EXPECT_FALSE(f.PreparePdfFolder(env.path("blocked"), 2026));
    EXPECT_EQ(env.dialogs().last(), "Cannot CREATE " + env.path("blocked") + "/Y2026/Adjustment");
}

TEST_F(StkMainWindowTest, HistoryListsThePostedLinesAndTheBalances)
{
    grant({"POSTDC"});
    const QString id = held(4);
    documents::PostingSettings s;
    // With the stock setting on, Update posts the document instead of locking it, so there are
    // both a posted line and a balance to show.
    s.stockPost = "Y";
    s.confirm = false;
    ASSERT_EQ(documents::DocumentPosting(*dm, s).Update(id), documents::PostingResult::Done);
    held(1);   // a held line is no history
    dm->CurrentId = id;
    TdlgStkMainInfo info(*dm, "Adjustment - Stock History");
    // The store's name comes from this call and its code S01 does not. The title takes its ending
    // from "Quantity", the sixth value.
    info.Prepare({"P1-1", "Main Store", "Supplier", "SUP1", "First Supplier", "Quantity", "S_Qty <> 0"});
    EXPECT_EQ(info.windowTitle(), "Adjustment - Stock History : Quantity");
    EXPECT_EQ(info.CheckBox1->text(), "Only Store : [S01] : Main Store");
    EXPECT_EQ(info.CheckBox2->text(), "Only Supplier : [SUP1] : First Supplier");
    EXPECT_EQ(info.wwDBEdit2->text(), "Item P1");
    EXPECT_EQ(info.tblSLedgerInfo().recordCount(), 1);
    EXPECT_EQ(info.qryQtyMove().recordCount(), 1);
    // Only the posted quantity of 4 counts. The held line of 1 made above changes neither the
    // history nor the balance.
    EXPECT_DOUBLE_EQ(info.qryQtyMove()["S_BALANCE"].asFloat(), 4);
    info.CheckBox2->setChecked(true);   // the line has no supplier
    EXPECT_EQ(info.tblSLedgerInfo().recordCount(), 0);
}

TEST_F(StkMainWindowTest, SpecialInstructionEditsTheMemoOnlyFromItsButton)
{
    const QString id = held(1);
    TfrmStkMain &f = open();
    QPushButton button("Special Instruction", &f);
    // The two buttons differ only in caption and object name. The one named bbtnSpecialInst gets
    // the memo bound to the document header, and the other leaves it without a data source.
    button.setObjectName("bbtnSpecialInst");
    TdlgSpecialInst bound;
    bound.Prepare("A", &button);
    EXPECT_EQ(bound.DBMemo1->dataSource(), &dm->tblMLedger());
    TdlgSpecialInst other;
    QPushButton elsewhere("Other", &f);
    other.Prepare("A", &elsewhere);
    EXPECT_EQ(other.DBMemo1->dataSource(), nullptr);
}

TEST_F(StkMainWindowTest, ApprovalFolderListsWaitingDocumentsAndOpensOne)
{
    const QString first = held(1);
    const QString waiting = held(2);
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_ASK_APPROVE = 'T' WHERE S_ID = ?", {waiting});
    dm->SelectFolder(Folder::Hold);
    // The window starts on the first document, so the later move to the waiting one can only come
    // from the double click.
    ASSERT_EQ(dm->CurrentId, first);
    TdlgApprovalFolder folder(env.db("POSSTK"), env.db("POSAPP"));
    folder.Prepare("A");
    EXPECT_EQ(folder.tblLedgerM().recordCount(), 1);
    folder.Edit1->setText("0000000077");
    folder.SearchClick();
    EXPECT_EQ(folder.tblLedgerM()["S_ID"].asString(), waiting) << "no match: the position stays";
    // Opening from the approval folder moves the document window's own data module, so CurrentId
    // changes there although the folder has its own table.
    folder.wwDBGrid1DblClick();
    EXPECT_EQ(dm->CurrentId, waiting);
    TdlgApprovalFolder none(env.db("POSSTK"), env.db("POSAPP"));
    // The waiting document is of kind A, so the folder of another kind stays empty.
    none.Prepare("R");
    EXPECT_EQ(none.tblLedgerM().recordCount(), 0);
}

TEST_F(StkMainWindowTest, ChangeDetailsGivesAConfirmedValueOnly)
{
    TdlgChangeDetails d;
    // The text is split at each comma, so "Box, large" takes two places. The fields are then
    // 0000000001, P1, Box, " large", 5.00 and 6.00, and the value box, which reads the fifth,
    // shows 5.00.
    d.Prepare("GST Total", "0000000001,P1,Box, large,5.00,6.00");
    EXPECT_EQ(d.windowTitle(), "Change Details - GST Total");
    EXPECT_EQ(d.Edit3->text(), "Box");
    EXPECT_EQ(d.Edit4->text(), " large") << "a comma in the description moves every later field on";
    EXPECT_EQ(d.cxTextEdit1->text(), "5.00");
    // Shown first, because the checks below read from isVisible() whether OK closed the window.
    d.show();
    env.dialogs().answer(ui::No);
    d.BitBtnOKClick();
    EXPECT_TRUE(d.isVisible());
    // Blanks alone count as empty. The question is still asked and answered Yes, but the window
    // stays, and no further message follows the question.
    d.cxTextEdit1->setText("  ");
    env.dialogs().answer(ui::Yes);
    d.BitBtnOKClick();
    EXPECT_TRUE(d.isVisible()) << "an empty value keeps the window open";
    EXPECT_EQ(env.dialogs().last(), "Are you sure want to Change [Details] ?");
    d.cxTextEdit1->setText("7.50");
    env.dialogs().answer(ui::Yes);
    d.BitBtnOKClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.NewValue(), "7.50");
}

TEST_F(StkMainWindowTest, TheStoreLookupChangesTheIssuingStoreOfAMainStore)
{
    testkind::AddStore(env.db("POSSYS"), "S02");
    const QString here = held(1);
    // New documents belong to the module's current store. It is switched for one document and then
    // set back, so that the window opens on S01.
    dm->Store = "S02";   // a document of store S02
    const QString there = held(2);
    dm->Store = "S01";

    MAIN_STORE = "";
    TfrmStkMain &f = open();
    EXPECT_FALSE(f.wwDBLookupComboDlg11->isEnabled());
    EXPECT_FALSE(f.SelectStore1->isEnabled());
    // Outside a main store the lookup still shows the current store, but it cannot be opened to
    // change it.
    EXPECT_EQ(f.wwDBLookupComboDlg11->text(), "S01");
    form.reset();

    MAIN_STORE = "Y";
    TfrmStkMain &g = open();
    ASSERT_TRUE(g.SelectStore1->isEnabled());
    EXPECT_EQ(dm->CurrentId, here);
    // The choice is prepared before the command is triggered, because the lookup window opens and
    // closes within trigger().
    choose(*g.wwDBLookupComboDlg11, "S02");
    g.SelectStore1->trigger();
    EXPECT_EQ(dm->Store, "S02");
    EXPECT_EQ(g.wwDBLookupComboDlg11->text(), "S02");
    EXPECT_EQ(dm->CurrentId, there) << "the folder lists the new store's documents";
    // The lines must follow the document: the one line now listed belongs to the S02 document.
    EXPECT_EQ(dm->tblSLedger().recordCount(), 1);
    MAIN_STORE = "";
}

TEST_F(StkMainWindowTest, TheTrimmingSearchOpensTheChosenDocument)
{
    const QString first = held(1);
    held(2);
    const QString third = held(3);
    TfrmStkMain &f = open();
    ASSERT_EQ(dm->CurrentId, first);
    EXPECT_EQ(f.LDlgTrim->Caption, "Trimming Search Record");
    // The third document is searched for and not the second, so that merely moving on to the next
    // record would not pass.
    choose(*f.LDlgTrim, "0000000003");
    f.bbtnTrimLookup->click();
    EXPECT_EQ(dm->CurrentId, third);
    ASSERT_EQ(dm->tblSLedger().recordCount(), 1);
    // The quantity shows that the lines moved along with the header: 3 is the quantity of the
    // third document.
    EXPECT_DOUBLE_EQ(dm->tblSLedger()["S_QTY"].asFloat(), 3);
    // a number no document of the folder has: the position stays
    choose(*f.LDlgTrim, "0000000099");
    f.bbtnTrimLookup->click();
    EXPECT_EQ(dm->CurrentId, third);
    // The number typed is repeated in the message, and it is the lookup's text that is reported,
    // not the current document.
    EXPECT_EQ(env.dialogs().last(), "Ref.No. 0000000099 Not Found !");
}

TEST_F(StkMainWindowTest, TheRunningLogListsEachItemWhileTheDescriptionsAreRefreshed)
{
    grant({"POSTDC"});
    STOCK_POST = "Y";
    // The option that refreshes descriptions is written before the window opens and the document
    // is posted.
    env.writeFile("Setup.ini", "[GENERAL]\r\nUPDATE_LEDGER_DESC=T\r\n");
    testkind::AddItem(env.db("POSAPP"), "P2", 1);
    const QString id = dm->NewDocument();
    dm->AddLines(id, "H", {testkind::Line("P1", 1), testkind::Line("P2", 2)});
    // The item is renamed after its line was added, so the line still holds the old description
    // and the refresh has something to change.
    db::exec(env.db("POSAPP"), "UPDATE MAS_STOCK SET M_DESC = 'Renamed P2' WHERE M_PLUCODE = 'P2'");
    TfrmStkMain &f = open();
    // what the log window shows while the lines are being posted
    QStringList shown;
    bool visible = false;
    // The log is open only while the posting runs, so it is read from inside the hook. Each call
    // replaces the copy, and the last one leaves the complete text to be checked.
    hooks->onLine = [&](int) {
        if (auto *log = f.findChild<TdlgMemoLog *>()) {
            visible = log->isVisible();
            shown = log->Memo1->toPlainText().split('\n');
        }
    };
    env.dialogs().answer(ui::Yes);
    f.bbtnPost1->click();
    ASSERT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(), "P");
    EXPECT_TRUE(visible);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(0).startsWith("1 / 2")) << shown.at(0).toStdString();
    EXPECT_TRUE(shown.at(1).startsWith("2 / 2")) << shown.at(1).toStdString();
    // Exactly one entry has the new name, since only P2 was renamed. The entry of P1 keeps its own
    // description.
    EXPECT_EQ(shown.filter("Renamed P2").size(), 1);
    // the log closes with the posting
    auto *log = f.findChild<TdlgMemoLog *>();
    ASSERT_NE(log, nullptr);
    // The log window is closed but still exists as a child of the main window, which is why it can
    // be found here.
    EXPECT_FALSE(log->isVisible());
}

TEST_F(StkMainWindowTest, HistoryOfAPackageListsItsComponentsBalances)
{
    db::Database app = env.db("POSAPP"), stk = env.db("POSSTK");
    testkind::AddItem(app, "PK", 10);
    testkind::AddItem(app, "C1", 1);
    testkind::AddItem(app, "C2", 2);
    // The type 'HM' makes PK a package. Its components are then read from MAS_STOCK_HM, which is
    // filled next.
    db::exec(app, "UPDATE MAS_STOCK SET M_TYPE = 'HM' WHERE M_PLUCODE = 'PK'");
    for (const auto &[component, qty] : {std::pair{"C1", 1}, {"C2", 2}})
        db::exec(app, "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                      " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', ?, '1', ?, ?)",
                 {component, QString(component) + "-1", qty});
    // C1 also has a balance of 9 in S02. The document belongs to S01, so that row must be left out
    // and two remain.
    for (const auto &[store, item, balance] : {std::tuple{"S01", "C1", 5}, {"S01", "C2", 7}, {"S02", "C1", 9}})
        db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE)"
                      " VALUES (?, ?, '1', ?, ?)",
                 {store, item, QString(item) + "-1", balance});
    dm->CurrentId = held(1);
    TdlgStkMainInfo info(*dm, "Adjustment - Stock History");
    info.Prepare({"PK-1", "Store S01", "Supplier", "", "", "", ""});
    // The keys are the components' link ids, in the order C1, C2. The combo box follows the same
    // order, so index 1 below is C2.
    EXPECT_EQ(info.ComponentKeys(), QStringList({"C1-1", "C2-1"}));
    EXPECT_FALSE(info.wwDBGrid2->isVisibleTo(&info)) << "a package shows no history";
    EXPECT_FALSE(info.wwDBEdit3->isVisibleTo(&info));
    EXPECT_TRUE(info.wwDBGrid3->isVisibleTo(&info));
    EXPECT_TRUE(info.wwDBLookupCombo1->isVisibleTo(&info));
    EXPECT_EQ(info.qryQtyMoveHM().recordCount(), 2) << "the components' rows of the document's store only";
    info.wwDBLookupCombo1->setCurrentIndex(1);
    EXPECT_EQ(info.wwDBEdit8->text(), "Item C2");
    EXPECT_EQ(info.qryQtyMoveHM()["S_PLULINKID"].asTrimmed(), "C2-1");
    EXPECT_DOUBLE_EQ(info.qryQtyMoveHM()["S_BALANCE"].asFloat(), 7);

    // a package without components lists nothing; a plain item shows its history again
    db::exec(app, "DELETE FROM MAS_STOCK_HM");
    // The same window is prepared again each time, so this also checks that nothing remains of the
    // item shown before.
    info.Prepare({"PK-1", "Store S01", "Supplier", "", "", "", ""});
    EXPECT_TRUE(info.ComponentKeys().isEmpty());
    EXPECT_EQ(info.qryQtyMoveHM().recordCount(), 0);
    info.Prepare({"P1-1", "Store S01", "Supplier", "", "", "", ""});
    EXPECT_TRUE(info.wwDBGrid2->isVisibleTo(&info));
    EXPECT_FALSE(info.wwDBGrid3->isVisibleTo(&info));
}

TEST_F(StkMainWindowTest, TheCodeOfAnAttributeSizeParentOpensItsMatrix)
{
    db::Database app = env.db("POSAPP");
    testkind::AddItem(app, "SHIRT", 10);
    // Type 'CS' with row and column -1 marks SHIRT as the parent of the matrix CS1 and not as one
    // of its cells.
    db::exec(app, "UPDATE MAS_STOCK SET M_TYPE = 'CS', M_CS = 'CS1', M_CS_ROW = -1, M_CS_COL = -1"
                  " WHERE M_PLUCODE = 'SHIRT'");
    // The matrix has one row, Red, and two columns, S and M, held in one field and separated by a
    // line break.
    db::exec(app, "INSERT INTO MAS_STOCK_CS (M_CS, M_PLUCODE, M_ROW, M_COLUMN, M_LINKCODE, M_PLULINKID)"
                  " VALUES ('CS1', 'SHIRT', 'Red', ?, '1', 'SHIRT-1')",
             {"S\r\nM"});
    const QString id = dm->NewDocument();
    TfrmStkMain &f = open();
    dm->SelectFolder(Folder::Hold);
    ASSERT_EQ(dm->CurrentId, id);
    db::Table &lines = dm->tblSLedger();
    lines.append();
    // the parent's code is not taken; the matrix opens over the window
    QPointer<TdlgAttrSizeInput> matrix;
    // The timer fires only once events are processed, which happens in the QTRY_VERIFY below. By
    // then the assignment has returned and the matrix has had time to open.
    QTimer::singleShot(50, [&] {
        matrix = f.findChild<TdlgAttrSizeInput *>();
        if (matrix)
            matrix->BitBtn2Click();   // Cancel drops the pending line
    });
    EXPECT_NO_THROW(ui::RunGuarded([&] { lines["S_PLUCODE"].setValue("SHIRT"); }));
    // The code field stays empty, so the parent itself does not become a line. Only a cell of its
    // matrix would stand for an item.
    EXPECT_TRUE(lines["S_PLUCODE"].asTrimmed().isEmpty());
    QTRY_VERIFY(!lines.inEditMode());
    // Cancelling the matrix also removes the line that was begun for it, so the document is left
    // as it was.
    EXPECT_EQ(lines.recordCount(), 0);
    // a plain item's code is taken as before
    lines.append();
    lines["S_PLUCODE"].setValue("P1");
    EXPECT_EQ(lines["S_PLUCODE"].asTrimmed(), "P1");
    lines.cancel();
}

// Letters typed on the folder list choose nothing, the arrow keys never rest
// on "Close", and closing with a header being typed asks first.
TEST_F(StkMainWindowTest, OnlyAClickOrEnterOnCloseClosesTheWindowAndUnsavedEditsAsk)
{
    // The rights are granted so that the status commands are available. If the letters start
    // nothing, that is then not because the commands were closed.
    grant({"HOLDDC", "POSTDC", "CANCDC"});
    held(1);
    TfrmStkMain &f = open();
    QListWidget &list = *f.lvStockMainOL;
    list.setFocus();
    // A list view normally jumps to the entry that starts with the typed letter, so "C" would land
    // on "Close". Neither the row nor the window may react.
    QTest::keyClicks(&list, "CcLUEI");
    EXPECT_FALSE(f.isClosed());
    EXPECT_EQ(list.currentRow(), int(Folder::Hold));
    list.setCurrentRow(int(Folder::Locked));
    QTest::keyClick(&list, Qt::Key_Down);
    // End would go to the last entry, which is "Close". Like Down before it, the key must leave
    // the Locked folder chosen.
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_FALSE(f.isClosed());
    EXPECT_EQ(list.currentRow(), int(Folder::Locked));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_FALSE(f.isClosed()) << "Enter on a folder runs nothing";
    list.setCurrentRow(int(Folder::Hold));

    // a header being edited: the question, and Cancel keeps the window
    db::Table &header = dm->tblMLedger();
    header.edit();
    header["S_REMARK"].setValue("typed");
    // Earlier dialogs are cleared so that the list compared below holds only the question asked by
    // the click on "Close".
    env.dialogs().clear();
    env.dialogs().answer(ui::Cancel);
    const QRect close = list.visualItemRect(list.item(5));
    // The click goes to the viewport because the list draws its entries there, and visualItemRect
    // gives positions in viewport coordinates.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, close.center());
    EXPECT_EQ(env.dialogs().texts(), QStringList{ui::SaveChangesQuestion});
    EXPECT_FALSE(f.isClosed());
    EXPECT_EQ(header.state(), db::Dataset::State::Edit);
    // After Cancel the header is still being edited with the text typed into it, and the selection
    // is back on the folder instead of resting on "Close".
    EXPECT_EQ(list.currentRow(), int(Folder::Hold));
    env.dialogs().answer(ui::No);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, close.center());
    EXPECT_TRUE(f.isClosed());
}

// A header just created leads to its lines: typing there starts a line after
// the last, a line refused for want of an item leaves no row behind, and the
// status commands wait for a saved document.
TEST_F(StkMainWindowTest, LinesAreTypedAfterTheHeaderAndANewLineGoesLast)
{
    grant({"HOLDDC", "POSTDC", "CANCDC"});
    TfrmStkMain &f = open();
    f.activateWindow();
    EXPECT_FALSE(f.bbtnPost1->isEnabled()) << "nothing chosen in an empty folder";
    env.dialogs().clear();
    // The menu command follows the same rule as the button: with no document it does nothing, and
    // it asks no question either.
    f.Update1->trigger();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    f.wwDBNavigator1->BtnClick(TDBNavigator::Insert);
    ASSERT_TRUE(dm->tblMLedger().inEditMode());
    // Saving the new header gives the document its number. CurrentId has to be set by now, because
    // the lines added below are stored under it.
    f.wwDBNavigator1->BtnClick(TDBNavigator::Post);
    ASSERT_FALSE(dm->CurrentId.isEmpty());
    // Polls up to 100 times with 10 ms in between, about a second, while events are processed. It
    // returns the condition's final value, so a timeout shows up as a failed expectation.
    const auto waitFor = [](const std::function<bool()> &done) {
        for (int i = 0; i < 100 && !done(); ++i)
            QTest::qWait(10);
        return done();
    };
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == f.wwDBGrid2; }));
    EXPECT_TRUE(f.bbtnPost1->isEnabled());
    // (the keys typed before the return to the lines ends wait for it; these
    // are typed after)
    ASSERT_TRUE(testsupport::LineStepEnded(f));

    // the first key starts a line and is typed into its code cell; an item
    // code alone is refused here, and the refused line goes away
    db::Table &lines = dm->tblSLedger();
    QTest::keyClicks(f.wwDBGrid2, "Q");
    ASSERT_EQ(lines.state(), db::Dataset::State::Insert);
    // The first key has both begun a line and opened the code cell, so the focus is now on the
    // editor inside the grid and no longer on the grid itself.
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(f.wwDBGrid2->isAncestorOf(cell));
    EXPECT_EQ(f.wwDBGrid2->currentIndex().column(), f.LineCodeColumn());
    QTest::keyClicks(cell, "9");
    // The second character is added to the first. If opening the cell had swallowed the "Q", or
    // the "9" had replaced it, the text would be shorter.
    EXPECT_EQ(cell->text(), "Q9");
    QTest::keyClick(cell, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !lines.inEditMode(); }));
    EXPECT_EQ(env.dialogs().last(), documents::SkuEmptyText);
    // The model is checked as well as the dataset's state, since the refused line must not stay
    // behind as an empty row in the grid.
    EXPECT_EQ(f.wwDBGrid2->model()->rowCount(), 0);

    // "Insert" on a document with lines: the new line comes after the last,
    // its code cell open for typing
    dm->AddLine(dm->CurrentId, "H", testkind::Line("P1", 1, 1));
    dm->AddLine(dm->CurrentId, "H", testkind::Line("P1", 2, 1));
    // The lines were added through the data module and not through the open table, so the table
    // has to read them again before the grid can count them.
    lines.refresh();
    // The cursor is put on the first line so that inserting at the current position would be
    // noticed. The two saved lines are rows 0 and 1, so the new one must be row 2.
    lines.first();
    f.wwDBNavigator33->button(TDBNavigator::Insert)->click();
    EXPECT_EQ(lines.state(), db::Dataset::State::Insert);
    EXPECT_EQ(lines.row(), 2);
    // the keys go as typed, the window's events running between them
    QApplication::processEvents();
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && f.wwDBGrid2->isAncestorOf(editor));
    for (const char c : {'P', '1'}) {
        // The focus is looked up again for each key, as a real keyboard would do it. The check
        // that follows reads the first editor, so both letters must have reached that same one.
        QTest::keyClicks(QApplication::focusWidget(), QString(QChar(c)));
        QApplication::processEvents();
    }
    EXPECT_EQ(qobject_cast<QLineEdit *>(editor)->text(), "P1");
    lines.cancel();
}

// On a 1366 x 768 screen with the navigation bar shown, a document window has
// about 1,130 x 620 pixels. Header boxes and command buttons as many as a
// kind adds wrap onto further lines: every command button lies inside the
// window, whole, opened at that size or maximised in a smaller area.
TEST_F(StkMainWindowTest, EveryCommandButtonLiesInsideTheWindowAtTheScreensSize)
{
    grant({"HOLDDC", "POSTDC", "CANCDC"});
    held(1);
    TfrmStkMain &f = open();
    // the header boxes of a kind, each a few hundred pixels wide
    for (QGroupBox *box : {f.GroupBox1, f.GroupBox3, f.GroupBox5, f.GroupBox2, f.GroupBox6}) {
        // Five boxes of at least 300 pixels need 1,500 in a single line, more than either window
        // size tested, so they fit only if they wrap.
        box->setMinimumWidth(300);
        box->setMinimumHeight(90);
        box->show();
    }
    // the extra commands of a kind beside the line navigator
    auto *bar = qobject_cast<QHBoxLayout *>(f.GroupBox4->layout());
    ASSERT_NE(bar, nullptr) << "kinds add their buttons to a row";
    // Each button is inserted just before the widget that holds the status commands. Its place is
    // looked up every time because every insertion moves it on by one.
    for (const char *caption : {"Clear All", "Excel In", "CONTAINER IN", "&Grid Size", "Special Instruction",
                                "Purchase Order 0000000001", "Approval"})
        bar->insertWidget(bar->indexOf(f.bbtnHold1->parentWidget()), new QPushButton(caption, f.GroupBox4));
    for (const QSize size : {QSize(1130, 620), QSize(1000, 600)}) {
        SCOPED_TRACE(size.width());
        f.resize(size);
        QApplication::processEvents();
        // A larger minimum would force the window beyond the size asked for. The next check
        // confirms that the resize was taken exactly as given.
        EXPECT_LE(f.minimumSizeHint().width(), size.width());
        EXPECT_EQ(f.size(), size);
        const QRect inside = f.rect();
        for (QAbstractButton *button : f.findChildren<QAbstractButton *>()) {
            // Only visible buttons in the command row or the header panel are checked. Buttons
            // elsewhere, and those hidden for want of a right, are passed over.
            if (!button->isVisibleTo(&f) || (!f.GroupBox4->isAncestorOf(button) && !f.Panel1->isAncestorOf(button)))
                continue;
            // A button's own position is relative to its parent, so it is converted to window
            // coordinates before the comparison. The whole rectangle has to fit, not just its
            // corner.
            const QRect at(button->mapTo(&f, QPoint(0, 0)), button->size());
            EXPECT_TRUE(inside.contains(at)) << button->text().toStdString() << " at " << at.x() << "," << at.y()
                                             << " " << at.width() << "x" << at.height();
        }
        // the line grid keeps room for lines
        EXPECT_GT(f.wwDBGrid2->height(), 100);
    }
}
