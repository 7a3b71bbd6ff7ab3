// Database Tool: every document's first approval name becomes its keyer's
// user group.
#include "platform/db/Sql.h"
#include "shell/Register.h"
#include "shell/Session.h"
#include "shell/dlg_DatabaseTool.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/RunProbe.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Users and their groups live in POSAPP, the ledgers in POSSTK, and a ledger's S_USER matches a
// user's M_CODE. The rows cover the uneven cases: ANN has two ledgers, O'NE has none and a quote
// in the code, and ZED has a ledger but is no user.
class DatabaseToolTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        for (const auto &[user, group] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"BOB", "STORE"}, {"ANN", "CLERK"}, {"O'NE", "HQ"}})
            db::exec(env.db("POSAPP"),
                     "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES (?, ?, ?, 'X')",
                     {user, user, group});
        int n = 0;
        for (const char *user : {"ANN", "BOB", "ANN", "ZED"})
            db::exec(env.db("POSSTK"),
                     "INSERT INTO STK_MLEDGER (S_ID, S_DOCUMENT, S_USER, S_APPROVE_NAME_1) VALUES (?, 'A', ?, 'OLD')",
                     {QString("S001-A-%1-S001").arg(++n, 10, 10, QChar('0')), user});
    }
    QStringList approvals()
    {
        QStringList list;
        for (const db::Row &r : db::rows(env.db("POSSTK"), "SELECT S_USER, S_APPROVE_NAME_1 FROM STK_MLEDGER ORDER BY S_ID"))
            list << r.at(0).toString() + "=" + r.at(1).toString();
        return list;
    }
};

} // namespace

TEST_F(DatabaseToolTest, EveryLedgerTakesItsUsersGroupAndRunningTwiceChangesNothing)
{
    TdlgDatabaseTool tool;
    EXPECT_EQ(tool.windowTitle(), "Database Tool");
    EXPECT_EQ(tool.btnUpdateUserGroup->text(), "Update UserGroup to All Ledger");
    EXPECT_TRUE(tool.Memo1->toPlainText().isEmpty());
    tool.btnUpdateUserGroupClick();
    // ZED keeps OLD because no user row supplies a group for it.
    const QStringList expected = {"ANN=CLERK", "BOB=STORE", "ANN=CLERK", "ZED=OLD"};
    EXPECT_EQ(approvals(), expected);
    // A user without documents is still shown; quotes in a code are doubled.
    EXPECT_EQ(tool.Memo1->toPlainText().split('\n'),
              QStringList({"UPDATE STK_MLEDGER SET S_APPROVE_NAME_1='CLERK' WHERE S_USER='ANN'",
                           "UPDATE STK_MLEDGER SET S_APPROVE_NAME_1='STORE' WHERE S_USER='BOB'",
                           "UPDATE STK_MLEDGER SET S_APPROVE_NAME_1='HQ' WHERE S_USER='O''NE'"}));
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Update UserGroup to All Ledger - Done."}));

    // The new value comes from the user's group and not from the ledger, so a second run writes
    // the same values again.
    tool.btnUpdateUserGroupClick();
    EXPECT_EQ(approvals(), expected);
}

// Esc, the close and a second click of the update and every other command
// fired while the ledgers are written are refused: each user is written once.
TEST_F(DatabaseToolTest, TheUpdateRefusesEscCloseAndASecondClick)
{
    TdlgDatabaseTool tool;
    tool.show();
    {
        // The probe lives only in this block, around the click, so it is gone before the results
        // below are read.
        testsupport::RunProbe probe;
        QTest::mouseClick(tool.btnUpdateUserGroup, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
    }
    EXPECT_EQ(approvals(), (QStringList{"ANN=CLERK", "BOB=STORE", "ANN=CLERK", "ZED=OLD"}));
    EXPECT_EQ(tool.Memo1->toPlainText().split('\n').size(), 3) << "each user once";
    // The list is filtered instead of compared whole, so other messages recorded during the run do
    // not matter here.
    EXPECT_EQ(env.dialogs().texts().filter("Update UserGroup to All Ledger - Done.").size(), 1);
    EXPECT_TRUE(tool.isVisible());
    // The button must be usable again once the run is over.
    EXPECT_TRUE(tool.btnUpdateUserGroup->isEnabled());
}

TEST_F(DatabaseToolTest, AFailingUpdateIsShownAndEndsTheRun)
{
    // With the table gone, the first user's statement already fails.
    db::exec(env.db("POSSTK"), "DROP TABLE STK_MLEDGER");
    TdlgDatabaseTool tool;
    tool.btnUpdateUserGroupClick();
    // One message for three users shows that the run stops at the first error instead of trying
    // the others.
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("STK_MLEDGER")) << env.dialogs().last().toStdString();
    EXPECT_FALSE(env.dialogs().last().contains("Done."));
    // A statement that failed is not left in the memo.
    EXPECT_TRUE(tool.Memo1->toPlainText().isEmpty());
}

TEST_F(DatabaseToolTest, ThePreferenceMenuOpensTheToolWithoutARightsCheck)
{
    RegisterShellWindows();
    window->UserCode = "ADM";
    window->UserGroup = "NONE";
    BeginSession(window->UserCode, window->UserGroup);
    // The present time, 2000, lies between the two limits, so the user's hours do not stand in the
    // way of the command.
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    TimeNow = 2000;
    bool shown = false;
    // RunCommand returns only after the dialog is closed, so the check is queued beforehand and
    // runs inside the dialog's event loop. Without the reject the test would hang. If no dialog
    // opens, the pointer test skips the body and shown stays false.
    QTimer::singleShot(0, [&] {
        if (dlgDatabaseTool) {
            shown = dlgDatabaseTool->isVisible();
            dlgDatabaseTool->reject();
        }
    });
    window->RunCommand("DatabaseTool1Click");
    EXPECT_TRUE(shown);
    // The global pointer must be null again after closing, since it is what tells whether the tool
    // is open.
    EXPECT_EQ(dlgDatabaseTool, nullptr);
}
