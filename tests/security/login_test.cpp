/*
 * Drives the login dialog against the test databases and checks what each attempt leaves behind:
 * the user fields of the main window, the allowed time window, the last login in Register.ini, the
 * rights of the session and the activity log. A typical test writes groups and users, runs an
 * attempt and compares the recorded dialog texts. A failed attempt must leave the earlier user
 * untouched, so the tests of refusals first plant an old user and marker times. Recorded dialogs
 * pile up, so the loops that compare exact texts clear them before each case.
 */
#include "SecurityFixture.h"

#include "security/UserRights.h"
#include "security/dlg_Password.h"
#include "security/dm_MMUser.h"
#include "shell/frm_FileMain.h"
#include "shell/FeatureRegistry.h"
#include "shell/UserLinkFilter.h"
#include "shell/DatabaseSetup.h"
#include "shell/uni_Cipher.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {
const QString WrongLogin = "Invalid User Code or Password !\r\nPlease try again.";
const QString TimeRefused = "Access Denied !\r\nUser was not allow to entry this section (TIME).";
const QString SupplierRefused = "Supplier Is Not Allow To Entry This Section !";
const QString OutOfDate = "Database found out-date ";
} // namespace

class LoginTest : public SecurityTest {
protected:
    // One login attempt in a fresh dialog; true when it logged in.
    bool login(const QString &id, const QString &password)
    {
        // The dialog is never shown. The OK handler is called directly, and a QDialog that was not
        // accepted still reports Rejected, which is how a refusal shows up as false.
        TdlgPassword dialog;
        dialog.edtLogInUser->setText(id);
        dialog.edtLogInPassword->setText(password);
        dialog.bbtnOKClick();
        return dialog.result() == QDialog::Accepted;
    }
};

TEST_F(LoginTest, AdministratorIsCheckedAgainstTheSettingInAnyCase)
{
    writeRegister("[LICENSEE]\r\nLAST_LOGIN=CLERK1\r\n");
    setUser("OLD", "Old User", "OLDGRP", "OLDPASS1");
    EXPECT_FALSE(login("SYSDBA", "DOVRELINT"));   // no password is built into the program
    EXPECT_EQ(env.dialogs().texts(), QStringList{WrongLogin});
    EXPECT_EQ(userFields(), (QStringList{"OLD", "Old User", "OLDGRP", "OLDPASS1"}));

    ASSERT_TRUE(login("sysdba", TestAdminPassword.toLower()));
    // The window keeps the constant AdminUserPassword instead of what was typed; the next check
    // makes sure the two differ.
    EXPECT_EQ(userFields(),
              (QStringList{"SYSDBA", "SYSTEM ADMINISTRATOR", "XXXXXX", AdminUserPassword}));
    EXPECT_NE(AdminUserPassword, TestAdminPassword);
    EXPECT_EQ(AdminUserPassword.size(), 8);
    // Times are held as HHMM plus 1010, so midnight is 1010 and 23:59 is 3369. The range 1010 to
    // 9999 therefore admits the administrator at any hour.
    EXPECT_EQ(UserTimeFrom, 1010);
    EXPECT_EQ(UserTimeTo, 9999);
    EXPECT_EQ(UserLinkType, 0);
    // The administrator is never proposed as the next login.
    EXPECT_EQ(lastLogin(), "CLERK1");
    TdlgPassword next;
    // Read without showing the dialog: the proposal is already filled in on construction.
    EXPECT_EQ(next.edtLogInUser->text(), "CLERK1");
}

// The set-up step's administrator password with small letters logs in as
// typed into the login window (its box types capitals); a wrong one does not.
TEST_F(LoginTest, TheSetUpStepsAdministratorPasswordLogsInAsTyped)
{
    const QString reg = env.path("Register.ini");
    SetAdminPassword(reg, "Secret-9", "Secret-9");
    // The fixture has put another hash into the setting, so the one just written to the register
    // is loaded over it before the login.
    ADMIN_PASSWORD_HASH = ini::IniFile(reg).readString("DATABASE", "ADMIN_PASSWORD_HASH", QString());
    const auto typedLogin = [](const char *password) {
        TdlgPassword dialog;
        dialog.show();
        dialog.edtLogInUser->setText("SYSDBA");
        dialog.edtLogInPassword->clear();
        dialog.edtLogInPassword->setFocus();
        // Keys go through the box's own handling, which turns Secret-9 into SECRET-9; the hash
        // made from the mixed-case text must still match.
        QTest::keyClicks(dialog.edtLogInPassword, password);
        dialog.bbtnOK->click();
        return dialog.result() == QDialog::Accepted;
    };
    EXPECT_FALSE(typedLogin("Secret-8"));
    EXPECT_EQ(env.dialogs().texts(), QStringList{WrongLogin});
    EXPECT_TRUE(typedLogin("Secret-9"));
    EXPECT_EQ(window->UserGroup, "XXXXXX");
}

TEST_F(LoginTest, PlainAndEncodedStoredPasswordsBothLogIn)
{
    addGroup("CLERK", "F");
    addUser("PLAIN1", "PLAIN123");
    addUser("ENCOD1", EncodePassword("ENC12345", PasswordKey));
    addUser("O'NEIL", EncodePassword("QUOTE123", PasswordKey));   // a quote reaches SQL bound
    struct Case { const char *id, *password; };
    for (const Case c : {Case{"PLAIN1", "PLAIN123"}, Case{"ENCOD1", "ENC12345"},
                         Case{"O'NEIL", "QUOTE123"}}) {
        SCOPED_TRACE(c.id);
        setUser("", "", "", "");
        ASSERT_TRUE(login(c.id, c.password)) << env.dialogs().last().toStdString();
        // The password kept in the window is the readable one, also for ENCOD1, whose row holds
        // the encoded text.
        EXPECT_EQ(userFields(), (QStringList{c.id, QString("Name of ") + c.id, "CLERK", c.password}));
        // 08:30 gives 830 + 1010 = 1840 and 17:00 gives 1700 + 1010 = 2710.
        EXPECT_EQ(UserTimeFrom, 1840);
        EXPECT_EQ(UserTimeTo, 2710);
        EXPECT_EQ(lastLogin(), c.id);
        ASSERT_FALSE(dmMMGroupAccess->qryUser().isEmpty());
        EXPECT_EQ(dmMMGroupAccess->qryUser().fieldByName("M_CODE").asString(), c.id);
        EXPECT_EQ(dmMMGroupAccess->qryUserGroup().fieldByName("M_CODE").asString(), "CLERK");
    }
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(dmMMUser, nullptr);   // each dialog frees its user module on closing
}

TEST_F(LoginTest, WrongIdOrPasswordKeepsThePreviousUser)
{
    addGroup("CLERK", "F");
    addUser("PLAIN1", "PLAIN123");
    addUser("ENCOD1", EncodePassword("ENC12345", PasswordKey));
    struct Case { const char *id, *password; };
    // In order: an unknown code, a password wrong in its last character, the beginning of a code,
    // an encoded password cut short by one character, and an empty password. All get the same
    // message, so it does not tell which part was wrong.
    const Case cases[] = {
        {"NOBODY", "PLAIN123"},
        {"PLAIN1", "PLAIN124"},
        {"PLAIN", "PLAIN123"},      // the whole code must match
        {"ENCOD1", "ENC1234"},
        {"ENCOD1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + "/" + c.password);
        env.dialogs().clear();
        setUser("OLD", "Old User", "OLDGRP", "OLDPASS1");
        // 1111 is a marker that no login here would set: the users' window starts at 1840.
        UserTimeFrom = 1111;
        EXPECT_FALSE(login(c.id, c.password));
        EXPECT_EQ(env.dialogs().texts(), QStringList{WrongLogin});
        EXPECT_EQ(userFields(), (QStringList{"OLD", "Old User", "OLDGRP", "OLDPASS1"}));
        EXPECT_EQ(UserTimeFrom, 1111);
    }
    EXPECT_EQ(lastLogin(), "<none>");
}

TEST_F(LoginTest, RefusalsComeInTheirOrderAndChangeNothing)
{
    addGroup("CLERK", "F");
    addGroup("SUPPLY", "T");
    const QTime late(20, 0);
    // At 12:00 a window that ends at 09:00 is over, so IDLE1 fails on both the active flag and the
    // time, SUPP1 on time and supplier, while SUPP2, allowed until 20:00, fails on the supplier
    // alone. Which message appears shows the order of the checks.
    addUser("IDLE1", "PASS1234", "CLERK", "F", QTime(8, 30), QTime(9, 0));
    addUser("SUPP1", "PASS1234", "SUPPLY", "T", QTime(8, 30), QTime(9, 0));
    addUser("SUPP2", "PASS1234", "SUPPLY", "T", QTime(8, 30), late);
    addUser("CLRK1", "PASS1234", "CLERK", "T", QTime(8, 30), QTime(9, 0));
    TimeNow = TimeNumber(QTime(12, 0));
    struct Case { const char *id; QString message; };
    const Case cases[] = {
        {"IDLE1", "User Not Active !"},   // before the time window is looked at
        {"CLRK1", TimeRefused},
        {"SUPP1", TimeRefused},           // the time window before the supplier flag
        {"SUPP2", SupplierRefused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        env.dialogs().clear();
        setUser("OLD", "Old User", "OLDGRP", "OLDPASS1");
        UserTimeFrom = 1111;
        UserTimeTo = 2222;
        EXPECT_FALSE(login(c.id, "PASS1234"));
        // Exactly one message: the first refusal ends the attempt. Fatal, because the next check
        // takes the last recorded dialog.
        ASSERT_EQ(env.dialogs().texts(), QStringList{c.message});
        EXPECT_EQ(env.dialogs().shown().last().type,
                  c.message == TimeRefused ? ui::MsgType::Information : ui::MsgType::Error);
        EXPECT_EQ(userFields(), (QStringList{"OLD", "Old User", "OLDGRP", "OLDPASS1"}));
        EXPECT_EQ(UserTimeFrom, 1111);
        EXPECT_EQ(UserTimeTo, 2222);
    }
    EXPECT_EQ(lastLogin(), "<none>");
}

TEST_F(LoginTest, TimeWindowHoldsBothEndsToTheMinute)
{
    addGroup("CLERK", "F");
    addUser("CLRK1", "PASS1234");   // 08:30 to 17:00
    struct Case { QTime now; bool allowed; };
    // The clock number drops seconds, so 17:00:59 is still 2710 and inside, 17:01 is 2711 and
    // outside, and 08:29:59 is 1839, one below the start of 1840.
    const Case cases[] = {
        {QTime(8, 30), true},
        {QTime(17, 0), true},
        {QTime(17, 0, 59), true},
        {QTime(17, 1), false},
        {QTime(8, 29, 59), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        env.dialogs().clear();
        setUser("", "", "", "");
        TimeNow = TimeNumber(c.now);
        EXPECT_EQ(login("CLRK1", "PASS1234"), c.allowed);
        EXPECT_EQ(env.dialogs().texts(), c.allowed ? QStringList{} : QStringList{TimeRefused});
        EXPECT_EQ(window->UserCode, c.allowed ? "CLRK1" : "");
    }
}

TEST_F(LoginTest, SchemaOlderThanTheProgramIsReported)
{
    // The cases below are built around 44; when this part of the program's version changes, they
    // have to move with it, so the test stops here.
    ASSERT_EQ(GetField(window->Version, ".", 1), "44");
    struct Case { int version; bool warned; };
    // 100 shows that versions compare as numbers: as text it would sort before 44 and raise the
    // warning.
    for (const Case c : {Case{43, true}, Case{44, false}, Case{100, false}}) {
        SCOPED_TRACE(c.version);
        db::execSql(env.db("POSAPP"), "UPDATE TMP_VERSION SET M_VERSION = ?", {c.version});
        env.dialogs().clear();
        TdlgPassword dialog;
        EXPECT_EQ(env.dialogs().texts(), c.warned ? QStringList{OutOfDate} : QStringList{});
        if (c.warned) {
            EXPECT_EQ(env.dialogs().shown().last().buttons, ui::Ok);
        }
    }
}

TEST_F(LoginTest, ShowingProposesTheLastUserAndTheDatabaseMode)
{
    writeRegister("[LICENSEE]\r\nLAST_LOGIN=CLERK1\r\n");
    DEFAULT_SERVER = "T";
    DATABASE_SERVER = "REMOTE";
    TdlgPassword dialog;
    dialog.show();
    EXPECT_EQ(dialog.edtLogInUser->text(), "CLERK1");
    EXPECT_EQ(dialog.edtDatabase->text(), "[ Remote Server ]  T-Mode GDB");
    EXPECT_EQ(LoginDatabaseText("C", "LOCAL"), "[ Local Server ]  C-Mode GDB");
    // The match is case-sensitive: a small c falls to T-Mode, just as the T above does.
    EXPECT_EQ(LoginDatabaseText("c", "LOCAL"), "[ Local Server ]  T-Mode GDB");
    dialog.edtLogInUser->setText("clerk1");
    EXPECT_EQ(dialog.edtLogInUser->text(), "CLERK1");
    dialog.bbtnCancelClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The dialog object still exists here, so the module was released by closing and not by the
    // destructor.
    EXPECT_EQ(dmMMUser, nullptr);
}

TEST_F(LoginTest, DbUpgradeNeedsTheAdministratorPassword)
{
    // The registry outlives the test, so the earlier factory is kept and put back after the loop.
    const WindowFactory previous = FindFeature("TdlgDbUpdate");
    int upgrades = 0;
    // Counts the openings and returns no window. It holds a reference to a local variable, so it
    // must be replaced before the test returns; the loop uses EXPECT checks, which do not return
    // early.
    RegisterFeature("TdlgDbUpdate", [&upgrades]() -> QWidget * {
        ++upgrades;
        return nullptr;
    });
    TdlgPassword dialog;
    const QString question = "Are you sure want to [UPDATE] ?";
    const QString prompt = "Password of the system administrator (SYSDBA):";
    // An empty optional is a prompt that was cancelled; that ends quietly, without the message for
    // a wrong password.
    struct Case { int answer; std::optional<QString> password; int runs; QStringList texts; };
    const Case cases[] = {
        {ui::No, std::nullopt, 0, {question}},
        {ui::Yes, std::nullopt, 0, {question, prompt}},
        {ui::Yes, QString("WRONGPW1"), 0,
         {question, prompt,
          "Invalid Password !\r\nOnly the system administrator may upgrade the database."}},
        {ui::Yes, TestAdminPassword.toLower(), 1, {question, prompt}},
    };
    for (const Case &c : cases) {
        env.dialogs().clear();
        upgrades = 0;
        env.dialogs().answer(c.answer);
        // A No never reaches the password prompt. A text answer queued for it would stay unused
        // and fail the check for pending answers.
        if (c.answer == ui::Yes)
            env.dialogs().answerText(c.password);
        dialog.bbtnUpdateClick();
        EXPECT_EQ(upgrades, c.runs);
        EXPECT_EQ(env.dialogs().texts(), c.texts);
        EXPECT_EQ(env.dialogs().pendingAnswers(), 0);
    }
    RegisterFeature("TdlgDbUpdate", previous);

    // Until the upgrade window exists the command says so.
    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    env.dialogs().answerText(TestAdminPassword);
    dialog.bbtnUpdateClick();
    EXPECT_EQ(env.dialogs().last(), "Not available yet");
}

TEST_F(LoginTest, NoPasswordReachesTheActivityLog)
{
    addGroup("CLERK", "F");
    addUser("PLAIN1", "PLAIN123");
    ASSERT_TRUE(login("PLAIN1", "PLAIN123"));
    ASSERT_FALSE(login("PLAIN1", "WRONG999"));
    ASSERT_TRUE(login("SYSDBA", TestAdminPassword));
    const QString log = logText();
    // Three attempts were made but the two successful ones alone are counted; the refused one adds
    // no Login entry.
    EXPECT_EQ(log.count("Login"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("PLAIN1"));
    for (const QString &secret : {QString("PLAIN123"), QString("WRONG999"), TestAdminPassword,
                                  AdminUserPassword})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
}

// The login reads the group's rights once: rights saved while the user works
// count from the next login, for every kind of check alike.
TEST_F(LoginTest, RightsChangedAfterTheLoginCountFromTheNextLogin)
{
    addGroup("CLERK", "F");
    addUser("PLAIN1", "PLAIN123");
    // Old rows go first, so afterwards the group holds exactly the given codes and no leftovers.
    const auto grantOnly = [this](const QString &group, const QStringList &codes) {
        db::execSql(env.db("POSSYS"), "DELETE FROM MAS_USERGROUPACCESS WHERE M_CODE = ?", {group});
        for (const QString &code : codes)
            db::execSql(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES (?, ?)",
                        {group, code});
    };
    const FeatureCommand &region = *FindFeatureCommand("biStoreRegionClick");
    // Every check of the program, as it stands for the logged-in user.
    const auto checks = [&](const QString &code) {
        // Three ways of asking the same question; the last one names the group itself. They must
        // agree, so each result is compared as a whole list.
        return QList<bool>{GroupHolds(code), UserHasAccess(code),
                           dmMMGroupAccess->HasAccess(window->UserGroup, code)};
    };
    const QList<bool> held{true, true, true}, notHeld{false, false, false};

    // REGION is the code that opens the region command; CHGMAS is held and DELMAS is not, which
    // gives a yes and a no to follow through the test.
    grantOnly("CLERK", {"REGION", "CHGMAS"});
    ASSERT_TRUE(login("PLAIN1", "PLAIN123")) << env.dialogs().last().toStdString();
    EXPECT_EQ(CurrentSession().UserCode(), "PLAIN1");
    EXPECT_EQ(CurrentSession().Group(), "CLERK");
    EXPECT_EQ(checks("CHGMAS"), held);
    EXPECT_EQ(checks("DELMAS"), notHeld);
    EXPECT_TRUE(window->PassGate(region));

    // Saved while the clerk works: nothing changes for the clerk yet ...
    grantOnly("CLERK", {"DELMAS"});
    EXPECT_EQ(checks("CHGMAS"), held);
    EXPECT_EQ(checks("DELMAS"), notHeld);
    EXPECT_TRUE(window->PassGate(region));
    // ... nor after a login that fails ...
    EXPECT_FALSE(login("PLAIN1", "WRONG123"));
    EXPECT_EQ(checks("CHGMAS"), held);

    // ... and everything changes at the next login.
    env.dialogs().clear();
    ASSERT_TRUE(login("PLAIN1", "PLAIN123"));
    EXPECT_EQ(checks("CHGMAS"), notHeld);
    EXPECT_EQ(checks("DELMAS"), held);
    // The second grant left out REGION, so the command that passed twice is now refused.
    EXPECT_FALSE(window->PassGate(region));
    EXPECT_EQ(env.dialogs().last(), "Access Denied !\r\nUser was not allow to entry this section (LEVEL).");
}

// The built-in administrator's group passes User Group and User and the
// windows' own administrator rule, and otherwise only what rows it holds.
TEST_F(LoginTest, AdministratorRuleOfTheSession)
{
    ASSERT_TRUE(login("SYSDBA", TestAdminPassword));
    EXPECT_TRUE(IsAdministratorGroup());
    // No rows exist for the group yet, so a plain rights check fails even for the administrator.
    EXPECT_FALSE(GroupHolds("CHGMAS"));
    EXPECT_TRUE(window->PassGate(*FindFeatureCommand("biUserGroupClick")));
    EXPECT_TRUE(window->PassGate(*FindFeatureCommand("biUserClick")));
    EXPECT_FALSE(window->PassGate(*FindFeatureCommand("biStoreClick")));

    // The row is written straight to the table while the session runs, so the gate stays shut
    // until the next login reads it.
    db::execSql(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('XXXXXX', 'STOREX')");
    EXPECT_FALSE(window->PassGate(*FindFeatureCommand("biStoreClick")));
    ASSERT_TRUE(login("SYSDBA", TestAdminPassword));
    EXPECT_TRUE(window->PassGate(*FindFeatureCommand("biStoreClick")));

    // A table user of another group is no administrator.
    addGroup("CLERK", "F");
    addUser("PLAIN1", "PLAIN123");
    ASSERT_TRUE(login("PLAIN1", "PLAIN123"));
    EXPECT_FALSE(IsAdministratorGroup());
    EXPECT_FALSE(window->PassGate(*FindFeatureCommand("biUserGroupClick")));
}

// A user ID typed to its full length, Tab, then the password straight away,
// key by key: every character reaches the box it was typed for, and the two
// boxes take plain keys only (no input method holding a key back while the
// focus moves).
TEST_F(LoginTest, APasswordTypedRightAfterTabArrivesWhole)
{
    TdlgPassword dialog;
    dialog.show();
    dialog.activateWindow();
    // Focus can only move in an active window; without this wait focusWidget() might be null or
    // another widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.edtLogInUser->clear();
    dialog.edtLogInUser->setFocus();
    QTest::keyClicks(dialog.edtLogInUser, "clerk1");
    // Sent to whatever has the focus, not to the user box by name. If the box had moved on by
    // itself, Tab would lead past the password box and the next check would fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    ASSERT_EQ(next, dialog.edtLogInPassword);
    QTest::keyClicks(next, "secret");
    EXPECT_EQ(dialog.edtLogInUser->text(), "CLERK1");
    EXPECT_EQ(dialog.edtLogInPassword->text(), "SECRET");
    for (QLineEdit *box : {dialog.edtLogInUser, dialog.edtLogInPassword})
        EXPECT_FALSE(box->testAttribute(Qt::WA_InputMethodEnabled)) << box->objectName().toStdString();

    // the same keys given to the window, as the platform gives them: the
    // application routes each to the box that has the focus at that moment
    dialog.edtLogInUser->clear();
    dialog.edtLogInPassword->clear();
    dialog.edtLogInUser->setFocus();
    QWindow *screen = dialog.windowHandle();
    ASSERT_NE(screen, nullptr);
    const auto typeKeys = [screen](const char *keys) {
        // QTest types whole strings into widgets only, so for a window the keys are sent one at a
        // time.
        for (const char *k = keys; *k; ++k)
            QTest::keyClick(screen, *k);
    };
    typeKeys("clerk1");
    QTest::keyClick(screen, Qt::Key_Tab);
    typeKeys("secret");
    EXPECT_EQ(dialog.edtLogInUser->text(), "CLERK1");
    EXPECT_EQ(dialog.edtLogInPassword->text(), "SECRET");
    dialog.bbtnCancelClick();
}
