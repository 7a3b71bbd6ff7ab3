// The document window's Copy and Paste commands on the test kind.
#include "TestKind.h"

#include "documents/LineClipboard.h"
#include "documents/frm_StkMain.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"

#include <QAction>
#include <QListWidget>
#include <QTableView>

// The fixture registers kind "A" with paste rules and opens the data module on it with one held
// document of two lines. Each test then builds its own window on dm, and gridRows() reads the
// dataset behind the line grid, so a paste shows up as a higher count.
class ClipboardWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        DEFAULT_STORE = "S01";
        documents::DocumentKind kind = testkind::Kind();
        kind.pasteRules = documents::AdjustmentPasteRules();
        documents::RegisterKind(kind, std::make_shared<testkind::AddQuantityHooks>());
        testkind::AddStore(env.db("POSSYS"), "S01");
        testkind::AddItem(env.db("POSAPP"), "P1", 2.5);
        testkind::AddItem(env.db("POSAPP"), "P2", 4);
        // The clipboard is shared by the whole process. It is emptied here and again in TearDown,
        // so a copy made by one test cannot enable Paste in another.
        documents::Clipboard().clear();
        dm = std::make_unique<TdmStkMain>("A", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
        id = dm->NewDocument();
        dm->AddLines(id, "H", {testkind::Line("P1", 2, 1), testkind::Line("P2", 3, 1)});
    }
    void TearDown() override
    {
        // The window works on *dm, so it must go before the data module, and the module before its
        // kind is unregistered.
        form.reset();
        dm.reset();
        documents::Clipboard().clear();
        documents::UnregisterKind("A");
        ProgramTest::TearDown();
    }
    // the rows of the dataset the line grid shows
    int gridRows() { return dm->tblSLedger().recordCount(); }
    std::unique_ptr<TdmStkMain> dm;
    std::unique_ptr<TfrmStkMain> form;
    QString id;
};

TEST_F(ClipboardWindowTest, CopyEnablesPasteAndPasteAppendsTheLines)
{
    form = std::make_unique<TfrmStkMain>(*dm);
    form->show();
    form->lvStockMainOL->setCurrentRow(1);   // Hold
    EXPECT_FALSE(form->Paste1->isEnabled());
    EXPECT_FALSE(form->Paste2->isEnabled());
    ASSERT_EQ(gridRows(), 2);

    form->Copy2->trigger();
    EXPECT_EQ(documents::Clipboard().count(), 2);
    EXPECT_TRUE(form->Paste1->isEnabled());
    EXPECT_TRUE(form->Paste2->isEnabled());

    form->Paste2->trigger();
    EXPECT_EQ(gridRows(), 4);
    EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 4);

    // an unsaved header edit is saved first
    dm->tblMLedger().edit();
    // With the header still in edit state Paste only shows its message, so the count stays at 4
    // instead of rising to 6.
    form->Paste1->trigger();
    EXPECT_EQ(env.dialogs().last(), "Please Save The Document First");
    dm->tblMLedger().cancel();
    EXPECT_EQ(gridRows(), 4);

    // a window opened after the copy offers Paste at once
    form.reset();
    form = std::make_unique<TfrmStkMain>(*dm);
    form->show();
    EXPECT_TRUE(form->Paste2->isEnabled());
}
