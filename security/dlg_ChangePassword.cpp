/*
 * Replaces the logged-in user's password: the typed texts are checked, the encoded password is
 * written to the user's row, and the main window's user fields are read back from that row. The
 * row is reached through the shared dmMMUser module, which the dialog borrows when it exists and
 * otherwise makes and later frees. frmSystem must exist before the dialog is constructed, as it
 * supplies the user shown and the password compared.
 */
#include "dlg_ChangePassword.h"

#include "PasswordRules.h"
#include "dm_MMUser.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Cipher.h"
#include "shell/uni_Common.h"
#include "platform/db/Errors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgChangePassword *dlgChangePassword = nullptr;

TdlgChangePassword::TdlgChangePassword()
{
    dlgChangePassword = this;
    setObjectName("dlgChangePassword");
    setWindowTitle("Change Password");

    edtUserName = ui::makeEdit(this, "edtUserName");
    edtUserName->setReadOnly(true);
    edtUserID = ui::makeEdit(this, "edtUserID");
    edtUserID->setReadOnly(true);
    edtPassword = MakeUpperEdit(this, "edtPassword", PasswordFieldWidth, true);
    edtNewPassword = MakeUpperEdit(this, "edtNewPassword", PasswordFieldWidth, true);
    edtVerifyPassword = MakeUpperEdit(this, "edtVerifyPassword", PasswordFieldWidth, true);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1->setDefault(true);
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Cancel");
    BitBtn2->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(ui::fieldGrid({
        {"User Name", edtUserName},
        {"User ID", edtUserID},
        {"&Password", edtPassword},
        {"&New Password", edtNewPassword},
        {"&Verify Password", edtVerifyPassword},
    }));
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, &TdlgChangePassword::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    edtUserName->setText(frmSystem->UserName);
    edtUserID->setText(frmSystem->UserCode);

    // m_userModule is set only when the module is made here, and FreeOwnUserModule goes by it; a
    // borrowed module stays with its owner. If making it fails, the error is shown and the dialog
    // still opens.
    if (!dmMMUser) {
        try {
            dmMMUser = new TdmMMUser;
            m_userModule = dmMMUser;
        } catch (const db::DbError &e) {
            ui::showError(e.text());
        }
    }
}

TdlgChangePassword::~TdlgChangePassword()
{
    // Covers a dialog destroyed without passing through FormClose; after FormClose this call finds
    // m_userModule null and does nothing.
    FreeOwnUserModule();
    if (dlgChangePassword == this)
        dlgChangePassword = nullptr;
}

void TdlgChangePassword::FormShow()
{
    TryWriteActivityLog("#2  ", frmSystem->UserCode, windowTitle(), "Activate", AppPath, QString());
    edtUserName->setText(frmSystem->UserName);
    edtUserID->setText(frmSystem->UserCode);
    edtPassword->setFocus();
}

void TdlgChangePassword::BitBtn1Click()
{
    // The current password is compared with the main window's copy, not with the table row, so a
    // wrong entry is turned down without touching the database.
    if (edtPassword->text().toUpper() != frmSystem->UserPassword) {
        ui::showError("Invalid Password !\r\nPlease try again.");
        edtPassword->setFocus();
        return;
    }
    const QString newPassword = edtNewPassword->text();
    // An empty password would let anybody in under this user's ID.
    if (newPassword.trimmed().isEmpty()) {
        // Tested ahead of the strength rule so that an empty or all-blank entry gets its own
        // message.
        ui::showError(EmptyPasswordMessage);
        edtNewPassword->setFocus();
        return;
    }
    if (!IsStrongPassword(newPassword.trimmed())) {
        ui::showError(WeakPasswordMessage);
        edtNewPassword->setFocus();
        return;
    }
    // The encoded form must fit M_PASSWORD whole, or the login never matches it.
    if (!StoredPasswordFits(newPassword, PasswordFieldWidth)) {
        ui::showError(TooLongMessage("Password", PasswordFieldWidth));
        edtNewPassword->setFocus();
        return;
    }
    if (newPassword != edtVerifyPassword->text()) {
        ui::showError("Verify Error !\r\nPlease try again.");
        edtNewPassword->setFocus();
        return;
    }

    // Both failures leave the dialog open for another try: false means no module or no row for the
    // user, while a database error shows its own text. The success message, the log line and
    // accept() are reached only after a true result.
    try {
        if (!StoreNewPassword(newPassword)) {
            ui::showError("Invalid User Code or Password !\r\nPlease try again.");
            return;
        }
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    }

    ui::showInfo("New Password Updated !\r\nPlease use new password at next login.");
    TryWriteActivityLog("#3  ", frmSystem->UserCode, windowTitle(), "Post", AppPath,
                        "Password Changed");
    accept();
}

bool TdlgChangePassword::StoreNewPassword(const QString &newPassword)
{
    if (!dmMMUser)
        return false;
    db::Table &user = dmMMUser->tblMMUser();
    // The row is found by the code of the logged-in user, so the dialog cannot be pointed at
    // somebody else's row.
    if (!user.locate("M_CODE", frmSystem->UserCode))
        return false;
    // From here the row is in edit state, which must end in post() or cancel(). The catch below
    // takes any exception, cancels, and passes it on to BitBtn1Click.
    user.edit();
    try {
        user.fieldByName("M_PASSWORD").setValue(StoredPassword(newPassword));
        user.post();
    } catch (...) {
        // The main window keeps the old password; the row goes back as it was.
        user.cancel();
        throw;
    }
    frmSystem->UserCode = user.fieldByName("M_CODE").asString();
    frmSystem->UserName = user.fieldByName("M_DESC").asString();
    // Decoded from the posted field, so a second change in the same session is checked against the
    // new password.
    frmSystem->UserPassword = DecodePassword(user.fieldByName("M_PASSWORD").asString(), PasswordKey);
    frmSystem->UserGroup = user.fieldByName("M_USERGROUP").asString();
    return true;
}

void TdlgChangePassword::FreeOwnUserModule()
{
    // The module is freed only while the global still points to the one made here; if another has
    // replaced it, that one is kept. Clearing m_userModule makes a repeated call harmless.
    if (m_userModule && dmMMUser == m_userModule)
        FreeMMUser();
    m_userModule = nullptr;
}

void TdlgChangePassword::FormClose(bool &canClose)
{
    TryWriteActivityLog("#2  ", frmSystem->UserCode, windowTitle(), "Close", AppPath, QString());
    FreeOwnUserModule();
}
