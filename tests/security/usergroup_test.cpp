/*
 * Checks the user group form and its price level dialog through real SQL: who may change groups,
 * what deleting a group takes along, and which price levels are refused. The tests store groups
 * and rights first, then call setUser, and build the form last, because its state is checked for
 * that user right after construction. Answers to message boxes are queued before the click that
 * asks for them. The texts shown pile up in env.dialogs(), so they are cleared wherever a later
 * comparison needs an empty list.
 */
#include "SecurityFixture.h"

#include "security/frm_UserGroup.h"

#include "platform/db/Sql.h"
#include <QTableView>
#include <QTimer>

class UserGroupTest : public SecurityTest {
protected:
    // Gives -1 when the query yields no valid value, so that a missing result cannot pass for the
    // 0 that the delete checks expect.
    int count(const QString &alias, const QString &sql)
    {
        const QVariant value = db::scalar(env.db(alias), sql);
        return value.isValid() ? value.toInt() : -1;
    }
};

TEST_F(UserGroupTest, WritabilityAndRightsPanelFollowTheGroup)
{
    addGroup("NONE", "F");
    addGroup("CHG", "F");
    addGroup("GRA", "F");
    grant("CHG", {"CHGMAS"});
    grant("GRA", {"GROUPA"});
    struct Case { const char *group; bool writable, panel; };
    // CHGMAS alone opens the table for writing and GROUPA alone shows the panel; neither implies
    // the other. XXXXXX gets both although no group or grant is stored for it here.
    for (const Case c : {Case{"NONE", false, false}, Case{"CHG", true, false}, Case{"GRA", false, true},
                         Case{"XXXXXX", true, true}}) {
        SCOPED_TRACE(c.group);
        setUser("U1", "User", c.group, "X");
        TfrmUserGroup form;
        EXPECT_EQ(form.windowTitle(), "User Group");
        EXPECT_EQ(!form.readOnly(), c.writable);
        // isHidden reads the panel's own flag. isVisible would also depend on the form being on
        // screen, and the test does not show it.
        EXPECT_EQ(!form.pnlRights->isHidden(), c.panel);
        EXPECT_EQ(form.DBNavigator1->readOnly(), !c.writable);
        // The table itself must refuse the new record, not just the navigator.
        const bool inserted = RunGuarded([&] { form.tblUserGroup().append(); });
        EXPECT_EQ(inserted, c.writable);
        if (inserted) {
            EXPECT_EQ(form.tblUserGroup().fieldByName("M_SUPPLIER").asString(), "F");
            form.tblUserGroup().cancel();
        }
        env.dialogs().clear();
    }
}

TEST_F(UserGroupTest, DeleteNeedsDelmasAndTakesRightsAndPriceLevelsAlong)
{
    addGroup("ADMIN", "F");
    addGroup("GONE", "F");
    addGroup("KEEP", "F");
    grant("GONE", {"REGION", "STOREX"});
    grant("KEEP", {"REGION"});
    for (const char *g : {"GONE", "KEEP"})
        db::execSql(env.db("POSAPP"), "INSERT INTO MAS_USER_PRICELEVEL (M_USER, M_LEVEL) VALUES (?, 'P1')", {g});

    // the administrator changes groups freely but deletes only with DELMAS
    setUser("SYSDBA", "Admin", "XXXXXX", "X");
    {
        TfrmUserGroup form;
        ASSERT_TRUE(form.tblUserGroup().locate("M_CODE", "GONE"));
        // Two boxes follow one click, so two answers wait in order: Yes for the question, Cancel
        // for the denial.
        env.dialogs().answer(ui::Yes);      // "Delete record ?"
        env.dialogs().answer(ui::Cancel);
        form.DBNavigator1->BtnClick(TDBNavigator::Delete);
        EXPECT_EQ(env.dialogs().texts(),
                  (QStringList{"Delete record ?", "Delete Denied !\n\rUser not allow delete record."}));
        EXPECT_EQ(count("POSSYS", "SELECT COUNT(*) FROM MAS_USERGROUP WHERE M_CODE = 'GONE'"), 1);
    }
    env.dialogs().clear();
    grant("ADMIN", {"CHGMAS", "DELMAS"});
    setUser("BOSS", "Boss", "ADMIN", "X");
    TfrmUserGroup form;
    ASSERT_TRUE(form.tblUserGroup().locate("M_CODE", "GONE"));
    env.dialogs().answer(ui::Yes);
    form.DBNavigator1->BtnClick(TDBNavigator::Delete);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Delete record ?"});
    EXPECT_EQ(count("POSSYS", "SELECT COUNT(*) FROM MAS_USERGROUP WHERE M_CODE = 'GONE'"), 0);
    // One delete has to reach two databases: the rights are in POSSYS, the price levels in POSAPP,
    // where M_USER holds the group code.
    EXPECT_EQ(count("POSSYS", "SELECT COUNT(*) FROM MAS_USERGROUPACCESS WHERE M_CODE = 'GONE'"), 0);
    EXPECT_EQ(count("POSAPP", "SELECT COUNT(*) FROM MAS_USER_PRICELEVEL WHERE M_USER = 'GONE'"), 0);
    // KEEP shares the REGION right and level P1 with GONE, so a delete that matched on anything
    // but the group code would show here.
    EXPECT_EQ(count("POSSYS", "SELECT COUNT(*) FROM MAS_USERGROUPACCESS WHERE M_CODE = 'KEEP'"), 1);
    EXPECT_EQ(count("POSAPP", "SELECT COUNT(*) FROM MAS_USER_PRICELEVEL WHERE M_USER = 'KEEP'"), 1);
    EXPECT_TRUE(logText().contains("GONE"));

    // a failure of the group row's delete rolls its rights and price levels back
    db::runScript(env.db("POSSYS"),
                  "CREATE EXCEPTION E_KEEP 'Group is kept';\n"
                  "SET TERM ^ ;\n"
                  "CREATE TRIGGER T_KEEP FOR MAS_USERGROUP BEFORE DELETE AS BEGIN\n"
                  "  EXCEPTION E_KEEP;\n"
                  "END^\n"
                  "SET TERM ; ^\n");
    ASSERT_TRUE(form.tblUserGroup().locate("M_CODE", "KEEP"));
    env.dialogs().answer(ui::Yes);
    form.DBNavigator1->BtnClick(TDBNavigator::Delete);
    ASSERT_FALSE(env.dialogs().texts().isEmpty());
    EXPECT_TRUE(env.dialogs().last().contains("Group is kept"));
    // Both counts were 1 before the attempt and must still be 1 in both databases.
    EXPECT_EQ(count("POSSYS", "SELECT COUNT(*) FROM MAS_USERGROUPACCESS WHERE M_CODE = 'KEEP'"), 1);
    EXPECT_EQ(count("POSAPP", "SELECT COUNT(*) FROM MAS_USER_PRICELEVEL WHERE M_USER = 'KEEP'"), 1);
}

TEST_F(UserGroupTest, PriceLevelDialogRefusesDuplicatesAndMissingLevels)
{
    addGroup("SHOP", "F");
    for (const char *level : {"P1", "P2"})
        db::execSql(env.db("POSAPP"), "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES (?, ?)",
                    {level, QString("Level ") + level});
    setUser("U1", "User", "NONE", "X");   // no CHGMAS: the dialog's table is writable all the same
    TfrmUserGroup form;
    ASSERT_TRUE(form.tblUserGroup().locate("M_CODE", "SHOP"));
    // The dialog takes its group from the form's current record, so the locate above has to come
    // first.
    TdlgUserPriceLevel dialog(form);
    EXPECT_EQ(dialog.windowTitle(), "User Group | Price Level | SHOP");
    db::Table &t = dialog.tblUserPriceLevel();
    t.append();
    t.fieldByName("M_LEVEL").setValue("P1");
    t.post();
    // Only M_LEVEL was set by hand; the group code is filled in by the time the post is done.
    EXPECT_EQ(t.fieldByName("M_USER").asString(), "SHOP");
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();

    t.append();
    t.fieldByName("M_LEVEL").setValue("P1");
    EXPECT_FALSE(RunGuarded([&] { t.post(); }));   // refused after its own message only
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Post Denied!\n\r\n\rRecord Duplicated."});
    // A refused post leaves the record in Insert state, so the same record can be corrected: P1 is
    // a duplicate, an empty level is missing, and P2 finally goes through.
    EXPECT_EQ(t.state(), db::Dataset::State::Insert);
    t.fieldByName("M_LEVEL").clear();
    env.dialogs().clear();
    RunGuarded([&] { t.post(); });
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Post Denied!\n\r\n\rRecord Missing."});
    EXPECT_EQ(t.state(), db::Dataset::State::Insert);
    t.fieldByName("M_LEVEL").setValue("P2");
    t.post();
    dialog.btnCloseClick();
    EXPECT_EQ(count("POSAPP", "SELECT COUNT(*) FROM MAS_USER_PRICELEVEL WHERE M_USER = 'SHOP'"), 2);
}
