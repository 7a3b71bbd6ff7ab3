/*
 * Holds the program's shared database connections and datasets and answers small questions about
 * them: a group's rights, the rows of a master table, whether a store exists. The constructor
 * opens the connections first, then builds the tables and queries on them; the destructor goes the
 * other way. The free Shared...Connection functions reach the same connections through the global
 * pointer and throw db::DbError while it is null.
 */
#include "dm_MMGroupAccess.h"

#include "Session.h"
#include "uni_Common.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"


TdmMMGroupAccess *dmMMGroupAccess = nullptr;

db::Database SharedSystemConnection()
{
    if (!dmMMGroupAccess)
        throw db::DbError("The system database is not open.", 0, 0);
    return dmMMGroupAccess->CoMainMenuDB();
}

db::Database SharedApplicationConnection()
{
    if (!dmMMGroupAccess)
        throw db::DbError("The application database is not open.", 0, 0);
    return dmMMGroupAccess->CoMainMenuDBApp();
}

db::Database SharedStockConnection()
{
    if (!dmMMGroupAccess)
        throw db::DbError("The stock database is not open.", 0, 0);
    return dmMMGroupAccess->CoMainMenuDBStk();
}

namespace {
// Each accessor looks its connection up by one of these names on every call, so connect, lookup
// and disconnect must use the same constant.
const char *const CoMainMenuDBName = "CoMainMenuDB";
const char *const CoMainMenuDBAppName = "CoMainMenuDBApp";
const char *const CoMainMenuDBStkName = "CoMainMenuDBStk";
const char *const CoBillPostDbName = "CoBillPostDb";
} // namespace

TdmMMGroupAccess::TdmMMGroupAccess(const QString &appPath)
{
    db::connect(CoMainMenuDBName, "POSSYS");
    db::connect(CoMainMenuDBAppName, "POSAPP");
    db::connect(CoMainMenuDBStkName, "POSSTK");

    const ini::IniFile registerIni(appPath + "/Register.ini");
    LogSettings logs;
    logs.LOG = registerIni.readString("REPORT", "LOG", "");
    logs.LOG_EXT = registerIni.readString("REPORT", "LOG_EXT", "000");
    logs.POSE_LOG = registerIni.readBool("REPORT", "POSE_LOG", false);
    logs.STOCKE_LOG = registerIni.readBool("REPORT", "STOCKE_LOG", false);
    SetLogSettings(logs);
    // The two values are joined with nothing between them, so a separator between server and file
    // has to be part of one of them. With both keys missing the path is empty, which is handled
    // below.
    m_stockPath = registerIni.readString("DATABASE", "SERVER_NAME", "") +
                  registerIni.readString("DATABASE", "POSSTK_FILE_R", "");

    m_tblAccessLevel = std::make_unique<db::Table>(CoMainMenuDB(), "MAS_USERGROUPACCESS");
    m_tblShift = std::make_unique<db::Table>(CoMainMenuDBApp(), "MAS_SHIFT");
    m_tblSetting = std::make_unique<db::Table>(CoMainMenuDBApp(), "MAS_SETTINGS");
    // The three queries get a text here but are not opened; OpenUserQueries replaces the text and
    // opens them for one user.
    m_qryUser = std::make_unique<db::Query>(CoMainMenuDBApp(), "Select * From Mas_User");
    m_qryUserLink = std::make_unique<db::Query>(CoMainMenuDBApp(), "Select * From Mas_User_Link");
    m_qryUserGroup =
        std::make_unique<db::Query>(CoMainMenuDB(), "Select * From Mas_UserGroup Order By M_Code");
    m_tblAccessLevel->open();
    m_tblShift->open();
    m_tblSetting->open();

    try {
        // An empty path takes the same way as a failed connect, so both end in one message and the
        // module is still created, with the other three connections in use.
        if (m_stockPath.isEmpty())
            throw db::DbError("The stock database path is empty.", -1, -1);
        db::connectDirect(CoBillPostDbName, m_stockPath);
    } catch (const db::DbError &e) {
        db::disconnect(CoBillPostDbName);
        ui::showError(e.text() + "\n\r" + "SERVER NAME=" + m_stockPath);
    }
}

TdmMMGroupAccess::~TdmMMGroupAccess()
{
    // The datasets go before the connections they were built on.
    m_tblAccessLevel.reset();
    m_tblShift.reset();
    m_tblSetting.reset();
    m_qryUser.reset();
    m_qryUserLink.reset();
    m_qryUserGroup.reset();
    for (const char *name : {CoBillPostDbName, CoMainMenuDBStkName, CoMainMenuDBAppName, CoMainMenuDBName})
        db::disconnect(name);
}

db::Database TdmMMGroupAccess::CoMainMenuDB() const { return db::connection(CoMainMenuDBName); }
db::Database TdmMMGroupAccess::CoMainMenuDBApp() const { return db::connection(CoMainMenuDBAppName); }
db::Database TdmMMGroupAccess::CoMainMenuDBStk() const { return db::connection(CoMainMenuDBStkName); }
bool TdmMMGroupAccess::BillPostConnected() const { return db::isConnected(CoBillPostDbName); }

void TdmMMGroupAccess::OpenUserQueries(const QString &user, const QString &group)
{
    // The text is set first because the parameter "code" exists in the new statement, then the
    // value is bound, then the query is opened.
    m_qryUser->setSql("Select * From MAS_User Where M_Code=:code");
    m_qryUser->paramByName("code").setValue(user);
    m_qryUser->open();
    m_qryUserLink->setSql("Select * From MAS_User_Link Where M_User=:code");
    m_qryUserLink->paramByName("code").setValue(user);
    m_qryUserLink->open();
    m_qryUserGroup->setSql("Select * From MAS_UserGroup Where M_Code=:code");
    m_qryUserGroup->paramByName("code").setValue(group);
    m_qryUserGroup->open();
}

QSet<QString> TdmMMGroupAccess::GroupRights(const QString &group) const
{
    QSet<QString> codes;
    // A set keeps a code once, even if the group has several rows with it.
    for (const db::Row &row :
         db::rows(CoMainMenuDB(), "SELECT M_ACCESS FROM MAS_USERGROUPACCESS WHERE M_CODE = ?", {group}))
        codes.insert(row.at(0).toString());
    return codes;
}

bool TdmMMGroupAccess::HasAccess(const QString &group, const QString &code) const
{
    const TSession &session = CurrentSession();
    // Rights of a group other than the logged-in one are answered with false, whatever its rows
    // say.
    return session.Group() == group && session.HasAccess(code);
}

int TdmMMGroupAccess::MasterRows(MasterCheck check) const
{
    QString table;
    db::Database connection;
    switch (check) {
    case MasterCheck::None:
        return 0;
    case MasterCheck::Customers:
        table = "MAS_CUSTOMER";
        connection = CoMainMenuDBApp();
        break;
    case MasterCheck::Suppliers:
        table = "MAS_SUPPLIER";
        connection = CoMainMenuDBApp();
        break;
    case MasterCheck::Stores:
        table = "MAS_STORE";
        connection = CoMainMenuDB();
        break;
    }
    // The master subsystems build their tables as they come; until then the
    // table is simply empty. Every other failure is a real one.
    if (!db::exists(connection, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", {table}))
        return 0;
    // Two rows are enough for the gate's largest demand, so 500 stores are reported as 2. The
    // table name cannot be a bound value; it comes from the fixed names above.
    return int(db::rows(connection, "SELECT FIRST 2 M_CODE FROM " + table).size());
}

bool CheckDefaultStore(const QString &store)
{
    // Without the data module nothing is looked up and the store counts as not found, with the
    // same message.
    bool found = false;
    if (dmMMGroupAccess) {
        found = db::exists(dmMMGroupAccess->CoMainMenuDB(), "Select M_Code From Mas_Store\r\nWhere M_Code = ?",
                           {store});
    }
    if (!found)
        ui::showError("Default Store Code Not Found !\r\nPlease define the default store code.");
    return found;
}
