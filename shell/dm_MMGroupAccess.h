#pragma once
// The one data module that lives as long as the program: the shared
// connections to the system, application and stock databases, the access
// rights every feature check consults, the log switches and the second stock
// connection by file path.
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include "FeatureCommands.h"
#include "platform/db/Connection.h"
#include <QSet>
#include <QString>
#include <memory>

class TdmMMGroupAccess {
public:
    // Opens CoMainMenuDB (POSSYS), CoMainMenuDBApp (POSAPP) and CoMainMenuDBStk
    // (POSSTK), reads the log settings and the billing-post path from
    // appPath's Register.ini and opens CoBillPostDb. A failure of the three
    // alias connections or of their tables throws db::DbError; a failure of
    // CoBillPostDb is shown once and creation goes on.
    explicit TdmMMGroupAccess(const QString &appPath);
    ~TdmMMGroupAccess();
    TdmMMGroupAccess(const TdmMMGroupAccess &) = delete;
    TdmMMGroupAccess &operator=(const TdmMMGroupAccess &) = delete;

    db::Database CoMainMenuDB() const;
    db::Database CoMainMenuDBApp() const;
    db::Database CoMainMenuDBStk() const;
    bool BillPostConnected() const;
    QString BillPostPath() const { return m_stockPath; }

    // The access codes the group holds (its rows of MAS_USERGROUPACCESS),
    // read now; the login keeps them in the session. Throws db::DbError.
    QSet<QString> GroupRights(const QString &group) const;
    // Does the group hold the access code? Asks the session the login made:
    // true only for the logged-in group holding the code, so a change of
    // rights counts from the next login.
    bool HasAccess(const QString &group, const QString &code) const;

    // Rows of a master table the feature gate needs (customers and suppliers
    // in the application database, stores in the system database), counted
    // up to two. A table not built yet holds no rows; any other failure
    // throws db::DbError.
    int MasterRows(MasterCheck check) const;

    // Datasets shared by the login, the main window and the item-link filter.
    db::Table &tblAccessLevel() { return *m_tblAccessLevel; }   // MAS_USERGROUPACCESS, read-only
    db::Query &qryUser() { return *m_qryUser; }                 // MAS_USER
    db::Query &qryUserLink() { return *m_qryUserLink; }         // MAS_USER_LINK
    db::Query &qryUserGroup() { return *m_qryUserGroup; }       // MAS_USERGROUP
    db::Table &tblShift() { return *m_tblShift; }               // MAS_SHIFT
    db::Table &tblSetting() { return *m_tblSetting; }           // MAS_SETTINGS
    // Reopens the three user queries for one user and group (bound values).
    void OpenUserQueries(const QString &user, const QString &group);

private:
    QString m_stockPath;
    std::unique_ptr<db::Table> m_tblAccessLevel, m_tblShift, m_tblSetting;
    std::unique_ptr<db::Query> m_qryUser, m_qryUserLink, m_qryUserGroup;
};

extern TdmMMGroupAccess *dmMMGroupAccess;

// The program's shared connections, for data modules that open no
// connection of their own; each throws db::DbError while the program's
// data module is not there (before login, or in a tool without it).
db::Database SharedSystemConnection();
db::Database SharedApplicationConnection();
db::Database SharedStockConnection();

// Is the store in MAS_STORE? Otherwise shows "Default Store Code Not Found !
// Please define the default store code." and returns false.
bool CheckDefaultStore(const QString &store);
