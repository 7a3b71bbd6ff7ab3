#pragma once
// Change Password: the logged-in user changes the own password. The new
// password is stored encoded in MAS_USER and holds at once.
#include "platform/ui/ModalDialog.h"

class QLineEdit;
class QPushButton;
class TdmMMUser;

class TdlgChangePassword : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgChangePassword();
    ~TdlgChangePassword() override;

    QLineEdit *edtUserName = nullptr;
    QLineEdit *edtUserID = nullptr;
    QLineEdit *edtPassword = nullptr;         // the current password
    QLineEdit *edtNewPassword = nullptr;
    QLineEdit *edtVerifyPassword = nullptr;
    QPushButton *BitBtn1 = nullptr;           // OK
    QPushButton *BitBtn2 = nullptr;           // Cancel

    void FormShow() override;
    void BitBtn1Click();
    void FormClose(bool &canClose) override;

private:
    // Stores the new password in the user's row and reloads the main window's
    // user fields from it; false when the user has no row.
    bool StoreNewPassword(const QString &newPassword);
    void FreeOwnUserModule();

    TdmMMUser *m_userModule = nullptr;   // the module this dialog made
};

extern TdlgChangePassword *dlgChangePassword;
