/*
 * Takes a login from the typed ID and password to an open session. Construction saves the main
 * window's user fields and opens the user module; OK then takes the administrator path or the user
 * table path, and both end in LoggedIn. The table path makes its checks before BeginSession and
 * before frmSystem is written, so a refused user changes none of those fields. frmSystem must
 * exist before the dialog is made.
 */
#include "dlg_Password.h"

#include "dm_MMUser.h"
#include "shell/FeatureRegistry.h"
#include "shell/LoginPassword.h"
#include "shell/PasswordHash.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"
#include "PasswordRules.h"
#include "platform/db/Errors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

TdlgPassword *dlgPassword = nullptr;

namespace {
const QString LoginCaption = QStringLiteral("Please type in your ID and password");
// The same text serves an unknown ID and a wrong password, so it does not tell which of the two
// failed.
const QString WrongLoginMessage =
    QStringLiteral("Invalid User Code or Password !\r\nPlease try again.");
} // namespace

bool IsAdminPassword(const QString &typed)
{
    return CheckPasswordHash(LoginPasswordText(typed), ADMIN_PASSWORD_HASH);
}

// Both tests are exact and case-sensitive, and anything else gets the second text: defaultServer
// "T" with databaseServer "local" gives "[ Remote Server ]  T-Mode GDB".
QString LoginDatabaseText(const QString &defaultServer, const QString &databaseServer)
{
    const QString server = databaseServer == QLatin1String("LOCAL")
                               ? QStringLiteral("[ Local Server ]")
                               : QStringLiteral("[ Remote Server ]");
    const QString mode = defaultServer == QLatin1String("C") ? QStringLiteral("C-Mode GDB")
                                                             : QStringLiteral("T-Mode GDB");
    return server + "  " + mode;
}

TdlgPassword::TdlgPassword() : m_registerIni(RegisterIni())
{
    dlgPassword = this;
    setObjectName("dlgPassword");
    setWindowTitle(LoginCaption);
    // The controls come first, because FormCreate fills the ID edit and the version label.
    buildControls();
    FormCreate();
}

TdlgPassword::~TdlgPassword()
{
    // Covers a dialog deleted without FormClose; after FormClose this does nothing.
    FreeOwnUserModule();
    // A later dialog may have taken the global over, and its pointer must survive.
    if (dlgPassword == this)
        dlgPassword = nullptr;
}

void TdlgPassword::buildControls()
{
    lblTitle = ui::makeLabel(this, "lblTitle", frmSystem ? frmSystem->Title : QString());
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = ui::makeLabel(this, "lblVersion", QString());

    edtLogInUser = MakeUpperEdit(this, "edtLogInUser", 6, false);
    edtLogInPassword = MakeUpperEdit(this, "edtLogInPassword", PasswordFieldWidth, true);
    edtDatabase = ui::makeEdit(this, "edtDatabase");
    edtDatabase->setReadOnly(true);
    edtDatabase->setFocusPolicy(Qt::NoFocus);

    bbtnOK = ui::makeButton(this, "bbtnOK", "OK");
    bbtnCancel = ui::makeButton(this, "bbtnCancel", "Cancel");
    bbtnUpdate = ui::makeButton(this, "bbtnUpdate", "DB Upgrade");
    // Enter is handled by the edits themselves (next field, then OK), so no
    // button may take it as the default.
    for (QPushButton *button : {bbtnOK, bbtnCancel, bbtnUpdate}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    QGridLayout *fields = ui::fieldGrid({
        {"&User ID", edtLogInUser},
        {"&Password", edtLogInPassword},
        {"Database", edtDatabase},
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblVersion);
    layout->addLayout(fields);
    layout->addLayout(ui::buttonRow({bbtnUpdate, bbtnOK, bbtnCancel}));

    connect(edtLogInUser, &QLineEdit::returnPressed, this, [this] { edtLogInPassword->setFocus(); });
    connect(edtLogInPassword, &QLineEdit::returnPressed, this, &TdlgPassword::bbtnOKClick);
    connect(bbtnOK, &QPushButton::clicked, this, &TdlgPassword::bbtnOKClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &TdlgPassword::bbtnCancelClick);
    connect(bbtnUpdate, &QPushButton::clicked, this, &TdlgPassword::bbtnUpdateClick);
}

void TdlgPassword::FormCreate()
{
    // Taken before a login can overwrite them; RestoreUserFields puts them back.
    m_savedCode = frmSystem->UserCode;
    m_savedName = frmSystem->UserName;
    m_savedPassword = frmSystem->UserPassword;
    m_savedGroup = frmSystem->UserGroup;

    edtLogInUser->setText(m_registerIni.readString("LICENSEE", "LAST_LOGIN", ""));

    lblVersion->setText("Version " + frmSystem->Version);
    // Each login works on a user module of its own.
    FreeMMUser();
    // If the module cannot be opened, dmMMUser stays null after FreeMMUser: the schema check is
    // skipped and LoginAsUser turns everybody away, but the administrator login does not need the
    // module.
    try {
        dmMMUser = new TdmMMUser;
        m_userModule = dmMMUser;
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }

    // The window to go back to; the modal dialog keeps the others disabled.
    m_activeWindow = QApplication::activeWindow();

    CheckSchemaVersion();
}

// Warns when the program expects a newer schema than the database has. The
// login goes on either way.
void TdlgPassword::CheckSchemaVersion()
{
    if (!dmMMUser)
        return;
    // Texts are compared here, so both sides are padded to four places: "0012" is above "0009",
    // while "12" would sort below "9".
    const QString program = PadL(GetField(frmSystem->Version, ".", 1), 4, QLatin1Char('0'));
    QString database;
    try {
        database = PadL(dmMMUser->DatabaseVersion(), 4, QLatin1Char('0'));
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    }
    if (program > database)
        ui::showError("Database found out-date ");
}

void TdlgPassword::FormShow()
{
    edtLogInUser->setFocus();
    edtDatabase->setText(LoginDatabaseText(DEFAULT_SERVER, DATABASE_SERVER));
    // With a remembered ID only the password is left to type.
    if (!edtLogInUser->text().trimmed().isEmpty())
        edtLogInPassword->setFocus();
}

void TdlgPassword::bbtnOKClick()
{
    try {
        // SYSDBA with a wrong password is not refused here: it falls through to LoginAsUser and is
        // looked up in MAS_USER like any other ID.
        if (edtLogInUser->text().toUpper() == AdminUserCode &&
            IsAdminPassword(edtLogInPassword->text()))
            LoginAsAdministrator();
        else
            LoginAsUser();
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
}

// Makes none of LoginAsUser's active, time and supplier checks and sets a fixed time window
// instead. LAST_LOGIN is not written, so the next dialog still proposes the ID remembered before.
void TdlgPassword::LoginAsAdministrator()
{
    BeginSession(AdminUserCode, AdminUserGroup);
    frmSystem->UserCode = AdminUserCode;
    frmSystem->UserName = AdminUserName;
    frmSystem->UserPassword = AdminUserPassword;
    frmSystem->UserGroup = AdminUserGroup;
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    dmMMGroupAccess->OpenUserQueries(AdminUserCode, AdminUserGroup);
    BuildUserLinkFilter();
    LoggedIn(AdminUserCode);
}

void TdlgPassword::LoginAsUser()
{
    const QString id = edtLogInUser->text();
    const QString typed = edtLogInPassword->text();
    if (!dmMMUser) {
        WrongIdOrPassword();
        return;
    }
    db::Table &user = dmMMUser->tblMMUser();
    // locate leaves the table on the user's row, and the field reads below depend on that
    // position. The password is compared only when a row was found.
    if (!user.locate("M_CODE", id) ||
        !PasswordMatches(user.fieldByName("M_PASSWORD").asString(), typed)) {
        WrongIdOrPassword();
        return;
    }

    if (user.fieldByName("M_ACTIVE").asString() != QLatin1String("T")) {
        Refuse("User Not Active !");
        return;
    }

    const QDateTime from = user.fieldByName("M_DATEFROM").asDateTime();
    const QDateTime to = user.fieldByName("M_DATETO").asDateTime();
    if (!from.isValid() || !to.isValid()) {
        Refuse("Invalid Time !\r\nThe user's allowed time of day is not set.");
        return;
    }
    // Only the time of day of the two fields counts, not their dates, and both limits belong to
    // the allowed time.
    const double timeFrom = TimeNumber(from.time());
    const double timeTo = TimeNumber(to.time());
    if (TimeNow < timeFrom || TimeNow > timeTo) {
        Refuse("Access Denied !\r\nUser was not allow to entry this section (TIME).", true);
        return;
    }

    const QString code = user.fieldByName("M_CODE").asString();
    const QString group = user.fieldByName("M_USERGROUP").asString();
    // Must come before the supplier test, which reads the group's row from the query opened here.
    dmMMGroupAccess->OpenUserQueries(code, group);

    db::Query &userGroup = dmMMGroupAccess->qryUserGroup();
    if (!userGroup.isEmpty() &&
        userGroup.fieldByName("M_SUPPLIER").asString() == QLatin1String("T")) {
        Refuse("Supplier Is Not Allow To Entry This Section !");
        return;
    }

    BeginSession(code, group);
    frmSystem->UserCode = code;
    frmSystem->UserName = user.fieldByName("M_DESC").asString();
    frmSystem->UserPassword = typed;
    frmSystem->UserGroup = group;
    UserTimeFrom = timeFrom;
    UserTimeTo = timeTo;
    BuildUserLinkFilter();
    WriteLastLogin(code);
    LoggedIn(code);
}

void TdlgPassword::WrongIdOrPassword()
{
    ui::showError(WrongLoginMessage);
    RestoreUserFields();
    edtLogInUser->setFocus();
}

// For a user whose ID and password were right but who may not enter; the dialog stays open with
// the typed text in place.
void TdlgPassword::Refuse(const QString &text, bool information)
{
    if (information)
        ui::showInfo(text);
    else
        ui::showError(text);
    edtLogInUser->setFocus();
}

void TdlgPassword::RestoreUserFields()
{
    frmSystem->UserCode = m_savedCode;
    frmSystem->UserName = m_savedName;
    frmSystem->UserPassword = m_savedPassword;
    frmSystem->UserGroup = m_savedGroup;
}

// Stores M_CODE as the table holds it, not as it was typed; FormCreate proposes it in the next
// login.
void TdlgPassword::WriteLastLogin(const QString &userCode)
{
    try {
        m_registerIni.writeString("LICENSEE", "LAST_LOGIN", userCode);
    } catch (const std::exception &e) {
        // The login itself has succeeded; only the proposal of the next one is lost.
        ui::showWarning(QString::fromStdString(e.what()));
    }
}

void TdlgPassword::LoggedIn(const QString &userCode)
{
    // Sets the result that FormClose tests; without it the previous user would be put back over
    // the new one.
    accept();
    TryWriteActivityLog("#1  ", userCode, windowTitle(), "Login", AppPath, QString());
}

void TdlgPassword::bbtnCancelClick()
{
    RestoreUserFields();
    reject();
}

// The button works before anyone has logged in, so it asks for the administrator's password
// itself.
void TdlgPassword::bbtnUpdateClick()
{
    const int answer = ui::Dialogs::instance().message(
        "Are you sure want to [UPDATE] ?", ui::MsgType::Information, ui::Yes | ui::No);
    if (answer != ui::No) {
        // The upgrade changes every database: only the administrator may start it.
        const std::optional<QString> password = ui::Dialogs::instance().inputBox(
            "DB Upgrade", "Password of the system administrator (SYSDBA):", QString(), true);
        if (!password)
            return;
        if (!IsAdminPassword(*password)) {
            ui::showError("Invalid Password !\r\nOnly the system administrator may upgrade the database.");
            return;
        }
        // The new window belongs to this method. Without one nothing happens, and a window that is
        // not a dialog is deleted unshown.
        if (QWidget *window = CreateFeature("TdlgDbUpdate")) {
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->exec();
            delete window;
        }
    }
    if (!edtLogInUser->text().trimmed().isEmpty())
        edtLogInPassword->setFocus();
    else
        edtLogInUser->setFocus();
}

// Frees the module only while the global still points to the one made here. If another dialog has
// replaced it, FreeMMUser has already deleted ours, so m_userModule may only be compared, not
// used.
void TdlgPassword::FreeOwnUserModule()
{
    if (m_userModule && dmMMUser == m_userModule)
        FreeMMUser();
    m_userModule = nullptr;
}

void TdlgPassword::FormClose(bool &canClose)
{
    // Closed without a login (Cancel, Escape, the title bar): the main window
    // keeps the user it had before.
    if (result() != QDialog::Accepted)
        RestoreUserFields();
    FreeOwnUserModule();
    if (m_activeWindow && m_activeWindow != this)
        m_activeWindow->activateWindow();
}
