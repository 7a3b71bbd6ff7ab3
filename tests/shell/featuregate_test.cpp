/*
 * Runs main window commands against test databases and checks who may run them, which refusal
 * comes first, and how the resulting windows are created, shared and freed. The fixture creates
 * the main window and logs in a user whose hours include the current time; tests then change
 * rights, time or table rows and call PassGate for the check alone or RunCommand for the check and
 * the window. Rights are taken up at BeginSession, so grant() and logIn() both end with it.
 * Windows come from factories set with RegisterFeature, which lets a test supply small dialogs
 * that close themselves. Other tests cover the navigation bar, the switch of user and the filter
 * texts built from a user's links.
 */
#include "platform/db/Connection.h"
#include "platform/ui/MdiChildForm.h"
#include "shell/FeatureRegistry.h"
#include "shell/NavBar.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDialog>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using testsupport::TestEnv;

namespace {

// A child window with a title and no content, enough for InstanceKinds to follow its creation and
// closing.
class FakeChild : public ui::MdiChildForm {
public:
    FakeChild() { setWindowTitle("Fake"); }
};

class MainWindowFixture : public ::testing::Test {
protected:
    // Register.ini must be complete before FormCreate, which is given only the application folder.
    // Every database alias points to a file of this test's own environment.
    void SetUp() override
    {
        const auto file = [this](const char *alias) { return env.dbFile(alias); };
        env.writeFile("Register.ini",
                      "[DATABASE]\r\nDEFAULT_SERVER=C\r\nDATABASE_SERVER=LOCAL\r\nREREGISTER_DATABASE=T\r\n"
                      "POSSYS_SERVER=" + file("POSSYS") + "\r\nPOSAPP_SERVER=" + file("POSAPP") +
                      "\r\nPOSSTK_SERVER=" + file("POSSTK") + "\r\nPOSHIS_SERVER=" + file("POSHIS") +
                      "\r\nPOSSYS_FILE=" + file("POSSYS") + "\r\nPOSAPP_FILE=" + file("POSAPP") +
                      "\r\nPOSSTK_FILE=" + file("POSSTK") + "\r\nPOSHIS_FILE=" + file("POSHIS") +
                      "\r\nPOSTMP_FILE=" + file("POSTMP") + "\r\nPOSSTK_FILE_R=" + file("POSSTK") + "\r\n");
        window = std::make_unique<TfrmSystem>();
        // A fatal failure in SetUp keeps the test body from running; the last dialog text is
        // printed with it.
        ASSERT_TRUE(window->FormCreate(env.appPath())) << env.dialogs().last().toStdString();
        // The hours 1010 to 9999 include the TimeNow of 2000 set next, so the time check refuses
        // nothing until a test changes one of them.
        logIn("U1", "G1", 1010, 9999);
        TimeNow = 2000;
    }

    // Child windows are closed first, while the main window and the access module both exist. The
    // global pointer is cleared because it outlives the fixture.
    void TearDown() override
    {
        window->CloseAllForm1Click();
        delete dmMMGroupAccess;
        dmMMGroupAccess = nullptr;
        window.reset();
    }

    // Sets the user directly, without the login dialog, and starts the session last, when the
    // fields and hours are in place. The navigation bar is not refreshed here: a test that looks
    // at it calls ApplyAccessRights afterwards.
    void logIn(const QString &user, const QString &group, double from, double to)
    {
        window->UserCode = user;
        window->UserName = "Name of " + user;
        window->UserGroup = group;
        UserTimeFrom = from;
        UserTimeTo = to;
        BeginSession(user, group);
    }

    // Adds to the rights a group already has and never removes one. The session is restarted for
    // the current user, who need not belong to the granted group; in that case the rights show
    // only after a logIn() with that group.
    void grant(const QString &group, const QStringList &codes)
    {
        for (const QString &code : codes)
            db::execSql(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS VALUES (?, ?)", {group, code});
        // The rights count from the next login: log the current user in again.
        BeginSession(window->UserCode, window->UserGroup);
    }

    // The codes start at S0 on every call, so empty the table before calling it again.
    void addStores(int count)
    {
        for (int i = 0; i < count; ++i)
            db::execSql(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DEFAULTPRICE) VALUES (?, 'P1')",
                        {QString("S%1").arg(i)});
    }

    // Asks for the item's own hidden flag. isVisible() would also be false whenever a parent is
    // not on screen, whatever the rights say.
    bool itemVisible(const QString &item)
    {
        return !window->navBar()->item(item)->isHidden();
    }

    // Declared before the window and so destroyed after it, which keeps the databases there while
    // the window goes.
    TestEnv env;
    std::unique_ptr<TfrmSystem> window;
};

// The two texts differ only in the last word, which tells the tests which check refused.
const QString Level = "Access Denied !\r\nUser was not allow to entry this section (LEVEL).";
const QString Time = "Access Denied !\r\nUser was not allow to entry this section (TIME).";

} // namespace

TEST_F(MainWindowFixture, GateMessagesInOrder)
{
    struct Case {
        const char *handler;
        QStringList codes;   // rights of the group
        double timeNow;
        int stores;
        QString message;     // empty: the gate lets it through
    };
    const Case cases[] = {
        {"biStoreRegionClick", {}, 2000, 0, Level},
        {"biStoreRegionClick", {"REGION"}, 3000, 0, Time},           // rights before time
        {"biStoreRegionClick", {"REGION"}, 2000, 0, ""},
        {"biQuotationClick", {"QUOTAT"}, 2000, 0, "Access Document Denied !\r\nNo Customer Master Record."},
        {"biQuotationClick", {}, 3000, 0, Level},                    // rights before master data
        {"biPurchaseOrderClick", {"PURCHA"}, 2000, 0, "Access Document Denied !\r\nNo Supplier Master Record."},
        {"biPurchaseOrderClick", {"PURCHA"}, 3000, 0, Time},         // time before master data
        {"biStockTransferClick", {"TRFOUT"}, 2000, 1,
         "Access Document Denied !\r\nAt Least 2 Stores Then Able To Access The Document."},
        {"biStockTransferClick", {"TRFOUT"}, 2000, 2, ""},
        {"biStoreDetailClick", {}, 2000, 0, "<none>"},               // refused without a message
        {"biCustomerPointAdjustClick", {"POINTC"}, 2000, 0, Level},  // gate is DELIVE
        {"biStockTakePreparationClick", {"PREPAR"}, 2000, 0, Level}, // gate is STOCKT
        {"biProductStoreReOrderClick", {"STKORD"}, 5000, 0, ""},     // no gate but the item's right
        {"biProductStoreReOrderClick", {}, 5000, 0, Level},          // the item's right, asked by the command
    };
    int n = 0;
    // Each case gets a group of its own, G1, G2 and so on, because grant() only adds: with a
    // shared group, the rights of earlier rows would open later ones.
    for (const Case &c : cases) {
        const QString group = QString("G%1").arg(++n);
        grant(group, c.codes);
        db::execSql(env.db("POSSYS"), "DELETE FROM MAS_STORE");
        addStores(c.stores);
        // These hours end at 2730, so 2000 lies inside and 3000 outside. The time 5000 is outside
        // as well, and biProductStoreReOrderClick still passes with its right, which shows that it
        // has no time check.
        logIn("U1", group, 1010, 2730);
        TimeNow = c.timeNow;
        env.dialogs().clear();
        // Only the check runs here; no window is opened even when it passes.
        const bool passed = window->PassGate(*FindFeatureCommand(c.handler));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(passed) << c.handler;
            EXPECT_TRUE(env.dialogs().texts().isEmpty()) << c.handler;
        } else if (c.message == "<none>") {
            // The marker keeps a silent refusal apart from an empty message, which means that the
            // command passed.
            EXPECT_FALSE(passed) << c.handler;
            EXPECT_TRUE(env.dialogs().texts().isEmpty()) << c.handler;
        } else {
            EXPECT_FALSE(passed) << c.handler;
            EXPECT_EQ(env.dialogs().texts(), QStringList{c.message}) << c.handler;
        }
    }
}

// A master table not built yet holds no rows; a table that cannot be read
// is a failure, shown with the engine's text, not taken for "no rows".
TEST_F(MainWindowFixture, MasterDataCheckTellsAMissingTableFromAFailure)
{
    // With both rights granted and the time in range, only the master data check can still refuse.
    grant("G1", {"QUOTAT", "PURCHA"});
    // As on a database made before the customer table existed.
    db::runScript(env.db("POSAPP"), "DROP TABLE MAS_CUSTOMER;");
    const FeatureCommand &quotation = *FindFeatureCommand("biQuotationClick");
    const FeatureCommand &purchase = *FindFeatureCommand("biPurchaseOrderClick");
    EXPECT_FALSE(window->PassGate(quotation));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Access Document Denied !\r\nNo Customer Master Record."});

    db::runScript(env.db("POSAPP"), "CREATE TABLE MAS_CUSTOMER (M_CODE VARCHAR(10) NOT NULL);");
    // One row is enough to pass, and the new table has no column but M_CODE, so the check needs
    // nothing else from it.
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE) VALUES ('C1')");
    env.dialogs().clear();
    EXPECT_TRUE(window->PassGate(quotation));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    // A supplier table the check cannot read (no M_CODE): a real failure.
    db::runScript(env.db("POSAPP"), "DROP TABLE MAS_SUPPLIER;\nCREATE TABLE MAS_SUPPLIER (M_NAME VARCHAR(10));");
    // The table has a row, so a refusal cannot come from its being empty.
    db::execSql(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_NAME) VALUES ('S1')");
    env.dialogs().clear();
    EXPECT_FALSE(window->PassGate(purchase));
    // Exactly one message: the failure is not followed by the text about missing supplier records.
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().contains("M_CODE")) << env.dialogs().last().toStdString();
}

TEST_F(MainWindowFixture, TimeWindowIncludesBothEnds)
{
    grant("G1", {"REGION"});
    // The hour and the minute are each stored with ten added: 08:30 becomes 18 and 40, so 1840,
    // and 17:20 becomes 27 and 30, so 2730. The values one below and one above must be refused,
    // while both ends themselves pass.
    logIn("U1", "G1", 1840, 2730);   // 08:30 to 17:20
    for (auto [now, ok] : {std::pair{1839.0, false}, {1840.0, true}, {2730.0, true}, {2731.0, false}}) {
        TimeNow = now;
        env.dialogs().clear();
        EXPECT_EQ(window->PassGate(*FindFeatureCommand("biStoreRegionClick")), ok) << now;
    }
}

TEST_F(MainWindowFixture, AdministratorGroupPassesOnlyUserGroupAndUser)
{
    // No rights are granted to this group, so the two commands that pass do so because of the
    // group code itself.
    logIn("SYSDBA", "XXXXXX", 1010, 9999);
    EXPECT_TRUE(window->PassGate(*FindFeatureCommand("biUserGroupClick")));
    EXPECT_TRUE(window->PassGate(*FindFeatureCommand("biUserClick")));
    EXPECT_FALSE(window->PassGate(*FindFeatureCommand("biStoreClick")));
    EXPECT_EQ(env.dialogs().last(), Level);
}

TEST_F(MainWindowFixture, UnbuiltWindowsSayNotAvailableAfterTheGate)
{
    grant("G1", {"REGION"});
    // The result is null for a refusal and for a window without a factory alike, so only the
    // message tells the two apart.
    EXPECT_EQ(window->RunCommand("biStoreRegionClick"), nullptr);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Not available yet"});
    env.dialogs().clear();
    logIn("U1", "G9", 1010, 9999);
    window->RunCommand("biStoreRegionClick");
    EXPECT_EQ(env.dialogs().texts(), QStringList{Level});   // the gate speaks first
}

TEST_F(MainWindowFixture, InstanceKinds)
{
    grant("G1", {"STOCKX", "POSPST", "ACCTXX", "OTOOLS"});
    // Factories are registered under the class name, while instance() is asked for the variable
    // name, which lacks the leading T.
    RegisterFeature("TfrmStock", [] { return new FakeChild; });
    RegisterFeature("TdlgStkUpdate", [] { return new QWidget; });

    // single: the second command shows the same window; after closing, a fresh one.
    QWidget *first = window->RunCommand("biStockClick");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(window->RunCommand("biStockClick"), first);
    EXPECT_EQ(window->instance("frmStock"), first);
    first->close();
    // Closing only schedules the deletion. No event loop runs here, so the pending deletions are
    // carried out by hand; without this step the old window would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->instance("frmStock"), nullptr);
    QWidget *second = window->RunCommand("biStockClick");
    // Not compared with the first pointer: that window is freed, and its address may be used
    // again.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(window->instance("frmStock"), second);

    // new: two sales-update windows at once; the variable holds the latest.
    QWidget *a = window->RunCommand("Salesupdate1Click");
    QWidget *b = window->RunCommand("Salesupdate1Click");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(window->instance("dlgStkUpdate"), b);
    a->close();
    b->close();

    // modal once: choosing Account Code while its dialog is open does nothing.
    int created = 0;
    // Stays -1 if the timer never fires; 0 means that the nested command returned null, 1 that it
    // returned a window.
    int nestedResult = -1;
    RegisterFeature("TdlgAcctCode", [&] {
        ++created;
        auto *dialog = new QDialog;
        // A timer of zero fires once the dialog's own event loop runs, so the nested command is
        // issued while the outer one is still waiting. Without the accept() that follows, the
        // outer RunCommand would not return.
        QTimer::singleShot(0, dialog, [&, dialog] {
            nestedResult = window->RunCommand("AccountCode1Click") == nullptr ? 0 : 1;
            dialog->accept();
        });
        return dialog;
    });
    window->RunCommand("AccountCode1Click");
    // The nested command did not reach the factory either, so a single dialog was made.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(nestedResult, 0);
    EXPECT_EQ(window->instance("dlgAcctCode"), nullptr);   // freed after closing

    // modal: a new dialog at each use.
    int setups = 0;
    RegisterFeature("TdlgDatabaseTool", [&] {
        ++setups;
        auto *dialog = new QDialog;
        QTimer::singleShot(0, dialog, &QDialog::accept);
        return dialog;
    });
    window->RunCommand("DatabaseTool1Click");
    window->RunCommand("DatabaseTool1Click");
    // The first dialog was closed and not kept, so the second command had to ask the factory
    // again.
    EXPECT_EQ(setups, 2);
}

TEST_F(MainWindowFixture, CloseAllPromptForTheSetupCommands)
{
    grant("G1", {"OTOOLS"});
    // Only the captions are entered; no windows exist behind them, and the prompt is built from
    // this list.
    window->AddFormOpened("Store Group");
    window->AddFormOpened("Store Region");
    // No refuses the command. The prompt adds each caption after a single carriage return, while
    // its own two lines are separated by a full line break.
    env.dialogs().answer(ui::No);
    EXPECT_FALSE(window->PassGate(*FindFeatureCommand("ConfigureTools1Click")));
    EXPECT_EQ(env.dialogs().last(),
              "Form Opened !\r\nWould you like to close all form now ?\r\rStore Group\rStore Region");
    env.dialogs().answer(ui::Yes);
    // Yes lets the command pass. For this command the question is expected without any captions.
    EXPECT_TRUE(window->PassGate(*FindFeatureCommand("InventoryTools1Click")));
    EXPECT_EQ(env.dialogs().last(), "Form Opened !\r\nWould you like to close all form now ?");
}

TEST_F(MainWindowFixture, RightsHideTheirItems)
{
    grant("G1", {"REGION", "STOREX", "POINTC", "STOCKT", "TAKEHP"});
    // A new session does not touch the bar or the menu; this call brings them in line with the
    // rights.
    window->ApplyAccessRights();
    EXPECT_TRUE(itemVisible("biStoreRegion"));
    EXPECT_TRUE(itemVisible("biStore"));
    EXPECT_FALSE(itemVisible("biStoreGroup"));
    EXPECT_FALSE(itemVisible("biUserGroup"));
    EXPECT_FALSE(itemVisible("biGroupAccess"));
    EXPECT_TRUE(itemVisible("biCustomerPointAdjust"));   // shown by POINTC ...
    EXPECT_FALSE(itemVisible("biDeliveryOrder"));        // ... though its gate is DELIVE
    EXPECT_TRUE(itemVisible("biStockTake"));
    EXPECT_FALSE(itemVisible("biStockTakePreparation")); // shown by PREPAR only
    EXPECT_TRUE(window->action("StockTakeClosing1")->isEnabled());

    logIn("U2", "G2", 1010, 9999);   // no rights at all
    // The items shown for the first user must disappear again, so the call has to hide as well as
    // show. The closing action is disabled and not hidden.
    window->ApplyAccessRights();
    EXPECT_FALSE(itemVisible("biStoreRegion"));
    EXPECT_FALSE(window->action("StockTakeClosing1")->isEnabled());
    EXPECT_TRUE(itemVisible("biProductStoreReOrder") == false);   // follows STKORD

    logIn("SYSDBA", "XXXXXX", 1010, 9999);
    window->ApplyAccessRights();
    EXPECT_TRUE(itemVisible("biUserGroup"));
    EXPECT_TRUE(itemVisible("biUser"));
    EXPECT_FALSE(itemVisible("biGroupAccess"));
    EXPECT_FALSE(itemVisible("biStore"));
    // All groups stay in the bar even where their items are hidden; only the one with the items
    // this group may use is opened.
    for (TNavGroup *g : window->navBar()->groups()) {
        EXPECT_FALSE(g->isHidden()) << g->objectName().toStdString();
        EXPECT_EQ(g->expanded(), g->objectName() == "bgSecuritySetup") << g->objectName().toStdString();
    }
}

TEST_F(MainWindowFixture, GroupSwitchesAndTiles)
{
    // No [NAV_BAR] section: every group visible, every switch ticked.
    window->SetupApplicationLinks();
    EXPECT_TRUE(window->action("StoreSetup1")->isChecked());
    EXPECT_FALSE(window->navBar()->group("bgStoreSetup")->isHidden());

    // setChecked does not emit triggered, so the handler is called by name afterwards, as a click
    // in the menu would do.
    window->action("StoreSetup1")->setChecked(false);
    window->GroupSwitchClick("StoreSetup1");
    EXPECT_TRUE(window->navBar()->group("bgStoreSetup")->isHidden());
    // The Store tile hides every group and cannot show a switched-off one.
    window->PanelStoreClick("PanelStore");
    for (TNavGroup *g : window->navBar()->groups())
        EXPECT_TRUE(g->isHidden()) << g->objectName().toStdString();
    // Kept for the next showing.
    window->SetupApplicationLinks();
    // The second call to SetupApplicationLinks must find the stored choice; had it fallen back to
    // the defaults, the switch would be ticked again.
    EXPECT_FALSE(window->action("StoreSetup1")->isChecked());

    // StoreSetup1 is already off, so after this loop six groups are switched off.
    // bgStaffManagement is the only group left for the View All tile to show.
    for (const char *s : {"SecuritySetup1", "POSSetup1", "StockSetup1", "StockAREntry1", "StockAPEntry1"}) {
        window->action(s)->setChecked(false);
        window->GroupSwitchClick(s);
    }
    window->PanelStoreClick("PanelViewAll");
    for (TNavGroup *g : window->navBar()->groups())
        EXPECT_EQ(g->isHidden(), g->objectName() != "bgStaffManagement") << g->objectName().toStdString();
}

TEST_F(MainWindowFixture, CancelledSwitchOfUserLeavesNobodyWhoCanRunCommands)
{
    grant("G1", {"REGION"});
    int logins = 0;
    // The dialog rejects itself as soon as its event loop runs, which acts as a user pressing
    // Cancel, and the counter tells how often a login was asked for.
    RegisterFeature("TdlgPassword", [&] {
        ++logins;
        auto *dialog = new QDialog;
        QTimer::singleShot(0, dialog, &QDialog::reject);
        return dialog;
    });
    // Fills the status panel and the label from the current user, which gives the later comparison
    // a known starting text.
    window->ShowUser();
    const QString panel = window->statusPanel(2)->text();
    const QString label = window->UserLabel;
    window->UserName = "Changed Meanwhile";   // the panel and label are not rebuilt from this
    // The replies are used in the order of the questions: first the log-off, then, after the
    // cancelled login, the exit.
    env.dialogs().answer(ui::Yes);   // "Are You Sure To Log Off ?"
    env.dialogs().answer(ui::No);    // "Are You Sure To Exit ?"
    window->LogOnAsDifferentUser1Click();
    // The user was cleared before the login dialog appeared and is not restored when that is
    // cancelled.
    EXPECT_EQ(window->UserCode, "");
    EXPECT_EQ(logins, 1);
    // The refused exit stops the command: the status panel stays as it was.
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"Are You Sure To Log Off ?", "Are You Sure To Exit ?"}));
    EXPECT_EQ(window->statusPanel(2)->text(), panel);
    EXPECT_EQ(window->UserLabel, label);
    EXPECT_EQ(panel, "[ G1 ] Name of U1");
    // The previous group's rights no longer open anything: the login comes back first.
    env.dialogs().clear();
    // With no user, the command asks for a login before any check of rights. That login is
    // cancelled too, so the result is null and no refusal is shown.
    EXPECT_EQ(window->RunCommand("biStoreRegionClick"), nullptr);
    EXPECT_EQ(logins, 2);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // The registration outlasts this test, while the factory refers to the local counter. Putting
    // an empty factory in its place keeps a later login from using a variable that is gone.
    RegisterFeature("TdlgPassword", WindowFactory());
}

TEST_F(MainWindowFixture, UserLinkFilterTexts)
{
    struct Case {
        int link;
        QStringList codes;
        QString codesText, sql, filter;
    };
    // The link type picks the table and the column: 1 is brand, 3 is group, 4 is department. The
    // codes go into one In list for the SQL but into separate terms joined by "or" for the filter.
    // A quote inside a code is doubled, so O'K appears as 'O''K'.
    const Case cases[] = {
        {1, {"B01", "B02"}, "('B01','B02')", "Select * From Mas_Brand Where M_Code In ('B01','B02')",
         "(M_Brand='B01') or (M_Brand='B02')"},
        {3, {"G1"}, "('G1')", "Select * From Mas_Group Where M_Code In ('G1')", "(M_Group='G1')"},
        {4, {"O'K"}, "('O''K')", "Select * From Mas_Department Where M_Code In ('O''K')",
         "(M_Department='O''K')"},
        {2, {}, "", "", ""},   // no link rows: no restriction
        {0, {"B01"}, "", "", ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString user = QString("U%1").arg(++n);
        db::execSql(env.db("POSAPP"),
                    "INSERT INTO MAS_USER (M_CODE, M_USERGROUP, M_PASSWORD, M_LINK) VALUES (?, 'G1', 'X', ?)",
                    {user, c.link});
        for (const QString &code : c.codes)
            db::execSql(env.db("POSAPP"), "INSERT INTO MAS_USER_LINK VALUES (?, ?, ?)", {user, c.link, code});
        // Only the codes are cleared here. The row with type 2 follows one that filled the SQL and
        // the filter, so its empty results show that the calls below reset those two themselves.
        UserLinkCodes.clear();
        // Must come before BuildUserLinkFilter: this is the only call that is told the user's
        // code, as the window still holds U1 throughout.
        dmMMGroupAccess->OpenUserQueries(user, "G1");
        window->BuildUserLinkFilter();
        // The type is taken over even when the user has no link rows: type 2 is kept although its
        // three texts are empty.
        EXPECT_EQ(UserLinkType, c.link) << user.toStdString();
        EXPECT_EQ(UserLinkCodes, c.codesText) << user.toStdString();
        EXPECT_EQ(UserLinkSQL, c.sql) << user.toStdString();
        EXPECT_EQ(UserLinkFilter, c.filter) << user.toStdString();
    }
}
