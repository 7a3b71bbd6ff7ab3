/*
 * Fills the fields of the change, prompt, log-in and access dialogs, calls their OK handlers
 * directly and compares three things: the dialog's result, the recorded message texts and what is
 * stored or kept in memory. The message recorder gathers texts until it is cleared, so the
 * table-driven tests empty it or start afresh before comparing a whole list. Passwords cross the
 * dialogs in plain text but rest encoded, and the checks therefore encode or decode before they
 * compare. The access test also goes through the feature registry, because its dialog is reached
 * by name.
 */
#include "SecurityFixture.h"

#include "security/PasswordRules.h"
#include "security/Register.h"
#include "security/dlg_Access.h"
#include "security/dlg_ChangePassword.h"
#include "security/dlg_EnterPwd.h"
#include "security/dlg_Password.h"
#include "security/dm_MMUser.h"
#include "shell/FeatureRegistry.h"
#include "shell/uni_Cipher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
const QString Weak = WeakPasswordMessage;
const QString TooLong = "Password Too Long !\r\nA Password can hold at most 22 characters.";
} // namespace

// ---- Change Password ------------------------------------------------------------

class ChangePasswordTest : public SecurityTest {
protected:
    // The row gets the encoded password and the logged-in user the plain one. Both must stand for
    // OLDPASS1, since a change is judged against the remembered user and then written to the row.
    void SetUp() override
    {
        SecurityTest::SetUp();
        addGroup("CLERK", "F");
        addUser("CLRK1", EncodePassword("OLDPASS1", PasswordKey));
        setUser("CLRK1", "Name of CLRK1", "CLERK", "OLDPASS1");
    }

    // One attempt; true when the dialog closed with OK.
    bool change(const QString &current, const QString &newPassword, const QString &verify)
    {
        // The handler is called without exec(), so no event loop runs. A dialog that never accepts
        // keeps the result Rejected, which is why a refusal reads as false.
        TdlgChangePassword dialog;
        dialog.edtPassword->setText(current);
        dialog.edtNewPassword->setText(newPassword);
        dialog.edtVerifyPassword->setText(verify);
        dialog.BitBtn1Click();
        return dialog.result() == QDialog::Accepted;
    }
};

TEST_F(ChangePasswordTest, RefusalsStoreNothing)
{
    const QString old = storedPassword("CLRK1");
    struct Case { QString current, newPassword, verify, message; };
    // Each row breaks one rule: ABCDEFGH has no digit, 12345678 no letter, and ABCDEF1 mixes both
    // but has only 7 characters. The too-long row has 10 + 10 + 3 = 23 characters, one above the
    // limit.
    const Case cases[] = {
        {"OLDPASS2", "NEWPASS1", "NEWPASS1", "Invalid Password !\r\nPlease try again."},
        {"OLDPASS1", "ABCDEFGH", "ABCDEFGH", Weak},
        {"OLDPASS1", "12345678", "12345678", Weak},
        {"OLDPASS1", "ABCDEF1", "ABCDEF1", Weak},
        {"OLDPASS1", "", "", EmptyPasswordMessage},
        {"OLDPASS1", "   ", "   ", EmptyPasswordMessage},
        {"OLDPASS1", "ABCDEFGHIJ1234567890ABC", "ABCDEFGHIJ1234567890ABC", TooLong},
        {"OLDPASS1", "NEWPASS1", "NEWPASS2", "Verify Error !\r\nPlease try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.newPassword.toStdString() + "/" + c.current.toStdString());
        env.dialogs().clear();
        EXPECT_FALSE(change(c.current, c.newPassword, c.verify));
        EXPECT_EQ(env.dialogs().texts(), QStringList{c.message});
        // A refusal must leave both copies alone, the stored one and the one the main window
        // remembers. If they drifted apart, the next change would be compared with the wrong
        // password.
        EXPECT_EQ(storedPassword("CLRK1"), old);
        EXPECT_EQ(window->UserPassword, "OLDPASS1");
    }
}

TEST_F(ChangePasswordTest, NewPasswordIsStoredEncodedAndHoldsAtOnce)
{
    // 22 characters: the longest that fits M_PASSWORD once encoded.
    const QString fresh = "ABCDEFGHIJ1234567890AB";
    env.dialogs().clear();
    // The current password is typed in lower case, and the new one differs in case from its
    // verification. The change passes only because case is ignored, and the row then holds the
    // encoding of the upper-case form.
    ASSERT_TRUE(change("oldpass1", fresh.toLower(), fresh));
    EXPECT_EQ(env.dialogs().texts(),
              QStringList{"New Password Updated !\r\nPlease use new password at next login."});
    EXPECT_EQ(storedPassword("CLRK1"), EncodePassword(fresh, PasswordKey));
    EXPECT_EQ(userFields(), (QStringList{"CLRK1", "Name of CLRK1", "CLERK", fresh}));
    // The global data module pointer must be null again once the dialog has gone.
    EXPECT_EQ(dmMMUser, nullptr);

    // The next change compares with the new password; the next login accepts it.
    EXPECT_FALSE(change("OLDPASS1", "NEWPASS9", "NEWPASS9"));
    TdlgPassword login;
    login.edtLogInUser->setText("CLRK1");
    login.edtLogInPassword->setText(fresh);
    login.bbtnOKClick();
    EXPECT_EQ(login.result(), QDialog::Accepted) << env.dialogs().last().toStdString();

    // The log has to tell that a password was changed without holding the old or the new one in
    // plain text.
    const QString log = logText();
    EXPECT_TRUE(log.contains("Password Changed"));
    EXPECT_FALSE(log.contains(fresh));
    EXPECT_FALSE(log.contains("OLDPASS1"));
}

TEST_F(ChangePasswordTest, AdministratorHasNoRowToChange)
{
    // The two attempts fail at different stages. TestAdminPassword does not match the remembered
    // password and is refused as invalid; AdminUserPassword matches it, and the change then fails
    // because SYSDBA has no row to update.
    setUser("SYSDBA", "SYSTEM ADMINISTRATOR", "XXXXXX", AdminUserPassword);
    env.dialogs().clear();
    EXPECT_FALSE(change(TestAdminPassword, "NEWPASS1", "NEWPASS1"));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Invalid Password !\r\nPlease try again."});
    env.dialogs().clear();
    EXPECT_FALSE(change(AdminUserPassword, "NEWPASS1", "NEWPASS1"));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Invalid User Code or Password !\r\nPlease try again."});
    EXPECT_EQ(userFields(), (QStringList{"SYSDBA", "SYSTEM ADMINISTRATOR", "XXXXXX", AdminUserPassword}));
    EXPECT_EQ(storedPassword("SYSDBA"), "<no row>");
}

// ---- Enter Password ------------------------------------------------------------------

namespace {
// The events carry a text but key code 0, so a filter in the edit has to judge the character
// itself. sendEvent delivers at once and needs no focus or visible window.
void typeKeys(QLineEdit *edit, const QString &keys)
{
    for (const QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}
} // namespace

TEST(EnterPwd, StrictPromptDiscardsOtherKeys)
{
    testsupport::TestEnv env(false);
    TdlgEnterPwd strict;
    strict.Prepare("Password", QString(), true);
    // Dash, dot and blanks are dropped and letters are raised: "a-1. b" leaves A1B, and the listed
    // signs follow unchanged.
    typeKeys(strict.edtPassword, "a-1. b!#%&*@ ");
    EXPECT_EQ(strict.edtPassword->text(), "A1B!#%&*@");
    // Backspace arrives with a text of its own, "\b", yet must not be discarded like the other
    // unlisted characters. Here it takes off the final @.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
    QApplication::sendEvent(strict.edtPassword, &backspace);
    EXPECT_EQ(strict.edtPassword->text(), "A1B!#%&*");

    // Without the strict flag the dash, dot and blank stay, but letters are still raised to upper
    // case.
    TdlgEnterPwd cardId;
    cardId.Prepare("Card ID", QString(), false);
    typeKeys(cardId.edtPassword, "a-1. ");
    EXPECT_EQ(cardId.edtPassword->text(), "A-1. ");
    EXPECT_EQ(cardId.windowTitle(), "Enter Card ID");
}

TEST(EnterPwd, OkJudgesTheTrimmedText)
{
    testsupport::TestEnv env(false);
    struct Case { QString text; bool strict; bool accepted; QString message; };
    const Case cases[] = {
        {"ABCDEFG1", true, true, ""},
        {"abcdefg1", true, true, ""},          // shown and kept in upper case
        {"  ABCDEFG1  ", true, true, ""},
        {"ABCDEFGH", true, false, Weak},
        {"12345678", true, false, Weak},
        {"ABCDEF1", true, false, Weak},
        {"   ", true, false, ""},              // nothing happens
        {"AB1", false, true, ""},              // card IDs have no strength rule
        {"ABCDEFGHIJ1234567890ABC", true, false, TooLong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        env.dialogs().clear();
        TdlgEnterPwd dialog;
        dialog.Prepare(c.strict ? "Password" : "Card ID", QString(), c.strict);
        // setText goes round the key filter, so blanks and over-long text reach the OK handler,
        // which has to trim and judge for itself.
        dialog.edtPassword->setText(c.text);
        dialog.bbtnOKClick();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(env.dialogs().texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        // The prompt hands back encoded text. Decoded, "  ABCDEFG1  " must come out as ABCDEFG1,
        // trimmed and in upper case.
        if (c.accepted) {
            EXPECT_EQ(DecodePassword(dialog.PromptResult(), PasswordKey), c.text.trimmed().toUpper());
        }
    }
}

TEST(EnterPwd, ShowsTheStoredTextDecodedAndKeepsItOnCancel)
{
    testsupport::TestEnv env(false);
    const QString stored = EncodePassword("OLDPASS1", PasswordKey);
    TdlgEnterPwd dialog;
    // Prepare takes the encoded text and shows it decoded. PromptResult stays at the encoded
    // original until OK is accepted, so a cancelled edit cannot leak into the caller's data.
    dialog.Prepare("Password", stored, true);
    EXPECT_EQ(dialog.edtPassword->text(), "OLDPASS1");
    EXPECT_EQ(dialog.lblPrompt->text(), "Enter Password");
    dialog.edtPassword->setText("NEWPASS1");
    dialog.reject();
    EXPECT_EQ(dialog.PromptResult(), stored);
}

// ---- Access Dialog -------------------------------------------------------------------

TEST(AccessDialog, OnlySalesUpdateCanBeGranted)
{
    testsupport::TestEnv env(false);
    ACCESS_PASSWORD_HASH = HashPassword(TestAccessPassword);
    struct Case { const char *caption; QString typed; bool granted; };
    // The password is compared without regard to case but the caption with it: "sales update" is
    // refused even with the right password.
    const Case cases[] = {
        {"Sales Update", TestAccessPassword, true},
        {"Sales Update", TestAccessPassword.toLower(), true},
        {"Sales Update", "WRONG", false},
        {"Sales Update", "", false},
        {"Sales Docket", TestAccessPassword, false},
        {"sales update", TestAccessPassword, false},
    };
    RegisterSecurityWindows();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.caption) + "/" + c.typed.toStdString());
        // The owner pointer destroys the dialog at the end of each pass. The global dlgAccess
        // follows the living dialog and has to be null after the loop.
        std::unique_ptr<QWidget> window(CreateFeature("TdlgAccess"));
        auto *dialog = qobject_cast<TdlgAccess *>(window.get());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dlgAccess, dialog);
        dialog->setWindowTitle(c.caption);
        dialog->Password->setText(c.typed);
        dialog->OKBtnClick();
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.granted);
    }
    EXPECT_EQ(dlgAccess, nullptr);
    // Refusals here are silent: the result alone tells the caller that access was not granted.
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}
