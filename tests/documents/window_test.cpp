// The document base window and the small windows every kind shares: folders,
// the Update command's name, rights, line-grid editability, the history
// window, the special-instruction memo, the approval folder and the
// change-details confirmation.
#include "TestKind.h"

#include "documents/DocumentPosting.h"
#include "documents/dlg_ApprovalFolder.h"
#include "documents/dlg_ChangeDetails.h"
#include "documents/dlg_SpecialInst.h"
#include "documents/dlg_StkMainInfo.h"
#include "documents/frm_StkMain.h"
#include "platform/ui/DBCheckBox.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

using documents::Folder;

TEST(StkMainFolders, WhatEachFolderOffers)
{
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

class StkMainWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        DEFAULT_STORE = "S01";
        STOCK_POST = "";
        hooks = testkind::Register();
        testkind::AddStore(env.db("POSSYS"), "S01");
        testkind::AddItem(env.db("POSAPP"), "P1", 2.5);
        dm = std::make_unique<TdmStkMain>("A", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
    }
    void TearDown() override
    {
        form.reset();
        dm.reset();
        documents::UnregisterKind("A");
        STOCK_POST = "";
        ProgramTest::TearDown();
    }
    TfrmStkMain &open()
    {
        form = std::make_unique<TfrmStkMain>(*dm);
        form->resize(1000, 600);
        form->show();
        return *form;
    }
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
    EXPECT_FALSE(f.bbtnPost1->isVisibleTo(&f));
    EXPECT_FALSE(f.bbtnTrash1->isVisibleTo(&f));
    EXPECT_FALSE(f.ProcessSeparator->isVisible());
    EXPECT_FALSE(f.ClearAllRecord1->isEnabled());
    EXPECT_FALSE(f.Paste2->isEnabled()) << "the line clipboard is empty";
    form.reset();

    grant({"CANCDC"});
    STOCK_POST = "Y";
    TfrmStkMain &g = open();
    EXPECT_EQ(g.bbtnPost1->text(), "&Update");
    EXPECT_FALSE(g.bbtnHold1->isVisibleTo(&g));
    EXPECT_FALSE(g.bbtnPost1->isVisibleTo(&g));
    EXPECT_TRUE(g.bbtnTrash1->isVisibleTo(&g));
    EXPECT_TRUE(g.Erase1->isVisible());
    EXPECT_TRUE(g.ProcessSeparator->isVisible());
}

TEST_F(StkMainWindowTest, FoldersListTheirDocumentsAndOfferTheirCommands)
{
    grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
    const QString hold = held(2);
    const QString locked = held(3);
    documents::PostingSettings s;
    s.confirm = false;
    ASSERT_EQ(documents::DocumentPosting(*dm, s).Update(locked), documents::PostingResult::Done);

    TfrmStkMain &f = open();
    EXPECT_EQ(f.lvStockMainOL->currentRow(), int(Folder::Hold));
    EXPECT_EQ(dm->tblMLedger().recordCount(), 1);
    EXPECT_EQ(dm->CurrentId, hold);
    EXPECT_TRUE(f.bbtnPost1->isEnabled());
    EXPECT_FALSE(f.bbtnHold1->isEnabled());
    EXPECT_NE(f.wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);

    f.lvStockMainOL->setCurrentRow(int(Folder::Locked));
    EXPECT_EQ(dm->CurrentId, locked);
    EXPECT_FALSE(f.bbtnPost1->isEnabled()) << "stock is not posted here";
    EXPECT_EQ(f.wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);

    // the installation posts stock: the locked document is updated from its folder
    STOCK_POST = "Y";
    f.lvStockMainOL->setCurrentRow(int(Folder::Hold));
    f.lvStockMainOL->setCurrentRow(int(Folder::Locked));
    ASSERT_TRUE(f.bbtnPost1->isEnabled());
    env.dialogs().answer(ui::Yes);
    f.bbtnPost1->click();
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {locked}).toString(), "P");
    EXPECT_DOUBLE_EQ(db::scalar(env.db("POSSTK"), "SELECT S_BALANCE FROM STK_MOVEMENT").toDouble(), 3);

    f.lvStockMainOL->setCurrentRow(int(Folder::Erased));
    EXPECT_TRUE(f.bbtnHold1->isEnabled());
    EXPECT_FALSE(f.bbtnTrash1->isEnabled());
}

TEST_F(StkMainWindowTest, OnlyTheChosenFolderShowsOpen)
{
    TfrmStkMain &f = open();
    QListWidget &list = *f.lvStockMainOL;
    const auto iconOf = [&](int row) { return list.item(row)->icon().cacheKey(); };
    const auto isOpen = [&](int row) { return list.item(row)->data(Qt::UserRole).toInt() == 1; };
    const int close = list.count() - 1;
    ASSERT_EQ(list.item(close)->text(), "Close");
    for (int row = 0; row < list.count(); ++row)
        EXPECT_FALSE(list.item(row)->icon().isNull()) << row;

    for (const Folder chosen : {Folder::Hold, Folder::Locked, Folder::InBox}) {
        list.setCurrentRow(int(chosen));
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
    EXPECT_TRUE(f.PreparePdfFolder(env.path("pdf"), 2026));
    EXPECT_TRUE(QDir(env.path("pdf/Y2026/Adjustment")).exists());
    env.writeFile("blocked", "a file where the folder should be");
    EXPECT_FALSE(f.PreparePdfFolder(env.path("blocked"), 2026));
    EXPECT_EQ(env.dialogs().last(), "Cannot CREATE " + env.path("blocked") + "/Y2026/Adjustment");
}

TEST_F(StkMainWindowTest, HistoryListsThePostedLinesAndTheBalances)
{
    const QString id = held(4);
    documents::PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;
    ASSERT_EQ(documents::DocumentPosting(*dm, s).Update(id), documents::PostingResult::Done);
    held(1);   // a held line is no history
    dm->CurrentId = id;
    TdlgStkMainInfo info(*dm, "Adjustment - Stock History");
    info.Prepare({"P1-1", "Main Store", "Supplier", "SUP1", "First Supplier", "Quantity", "S_Qty <> 0"});
    EXPECT_EQ(info.windowTitle(), "Adjustment - Stock History : Quantity");
    EXPECT_EQ(info.CheckBox1->text(), "Only Store : [S01] : Main Store");
    EXPECT_EQ(info.CheckBox2->text(), "Only Supplier : [SUP1] : First Supplier");
    EXPECT_EQ(info.wwDBEdit2->text(), "Item P1");
    EXPECT_EQ(info.tblSLedgerInfo().recordCount(), 1);
    EXPECT_EQ(info.qryQtyMove().recordCount(), 1);
    EXPECT_DOUBLE_EQ(info.qryQtyMove()["S_BALANCE"].asFloat(), 4);
    info.CheckBox2->setChecked(true);   // the line has no supplier
    EXPECT_EQ(info.tblSLedgerInfo().recordCount(), 0);
}

TEST_F(StkMainWindowTest, SpecialInstructionEditsTheMemoOnlyFromItsButton)
{
    const QString id = held(1);
    TfrmStkMain &f = open();
    QPushButton button("Special Instruction", &f);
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
    ASSERT_EQ(dm->CurrentId, first);
    TdlgApprovalFolder folder(env.db("POSSTK"), env.db("POSAPP"));
    folder.Prepare("A");
    EXPECT_EQ(folder.tblLedgerM().recordCount(), 1);
    folder.Edit1->setText("0000000077");
    folder.SearchClick();
    EXPECT_EQ(folder.tblLedgerM()["S_ID"].asString(), waiting) << "no match: the position stays";
    folder.wwDBGrid1DblClick();
    EXPECT_EQ(dm->CurrentId, waiting);
    TdlgApprovalFolder none(env.db("POSSTK"), env.db("POSAPP"));
    none.Prepare("R");
    EXPECT_EQ(none.tblLedgerM().recordCount(), 0);
}

TEST_F(StkMainWindowTest, ChangeDetailsGivesAConfirmedValueOnly)
{
    TdlgChangeDetails d;
    d.Prepare("GST Total", "0000000001,P1,Box, large,5.00,6.00");
    EXPECT_EQ(d.windowTitle(), "Change Details - GST Total");
    EXPECT_EQ(d.Edit3->text(), "Box");
    EXPECT_EQ(d.Edit4->text(), " large") << "a comma in the description moves every later field on";
    EXPECT_EQ(d.cxTextEdit1->text(), "5.00");
    d.show();
    env.dialogs().answer(ui::No);
    d.BitBtnOKClick();
    EXPECT_TRUE(d.isVisible());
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
