#pragma once
// The login: asks for a user ID and password, checks them against MAS_USER
// or the built-in administrator, and puts the user into the main window.
//
// The caller creates the dialog, runs exec() and deletes it. The result is
// Accepted after a successful login and Rejected otherwise; a dialog that
// closes without a login puts the main window's previous user fields back.
#include "platform/ini/IniFile.h"
#include "platform/ui/ModalDialog.h"

#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TdmMMUser;

// The built-in administrator: no MAS_USER row, its password is checked
// against the ADMIN_PASSWORD_HASH setting.
inline const QString AdminUserCode = QStringLiteral("SYSDBA");
inline const QString AdminUserName = QStringLiteral("SYSTEM ADMINISTRATOR");
inline const QString AdminUserGroup = QStringLiteral("XXXXXX");
// The administrator's UserPassword field, compared by the Change Password
// dialog. It is not the administrator's password.
inline const QString AdminUserPassword = QStringLiteral("ADMINSYS");

// Is the typed text the built-in administrator's password?
bool IsAdminPassword(const QString &typed);

class TdlgPassword : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgPassword();
    ~TdlgPassword() override;

    QLineEdit *edtLogInUser = nullptr;
    QLineEdit *edtLogInPassword = nullptr;
    QLineEdit *edtDatabase = nullptr;
    QPushButton *bbtnOK = nullptr;
    QPushButton *bbtnCancel = nullptr;
    QPushButton *bbtnUpdate = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;

    void FormCreate();
    void FormShow() override;
    void bbtnOKClick();
    void bbtnCancelClick();
    void bbtnUpdateClick();
    void FormClose(bool &canClose) override;

private:
    void buildControls();
    void CheckSchemaVersion();
    void LoginAsAdministrator();
    void LoginAsUser();
    void WrongIdOrPassword();
    void RestoreUserFields();
    void Refuse(const QString &text, bool information = false);
    void LoggedIn(const QString &userCode);
    void WriteLastLogin(const QString &userCode);
    void FreeOwnUserModule();

    // The main window's user as it was when the dialog was created.
    QString m_savedCode, m_savedName, m_savedPassword, m_savedGroup;
    ini::IniFile m_registerIni;
    QPointer<QWidget> m_activeWindow;
    TdmMMUser *m_userModule = nullptr;   // the module this dialog made
};

extern TdlgPassword *dlgPassword;

// Text of the database-mode edit: "[ Local Server ]  C-Mode GDB" and the like.
QString LoginDatabaseText(const QString &defaultServer, const QString &databaseServer);
