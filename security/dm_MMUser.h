#pragma once
// The user data module shared by the login and the Change Password dialog:
// the users table and the schema version of the application database.
#include "platform/db/Table.h"

#include "platform/db/Connection.h"
#include <QString>
#include <memory>

class TdmMMUser {
public:
    // Opens CoMMUserDB (POSAPP), tblMMUser (MAS_USER) and DB_VERSION
    // (TMP_VERSION). Throws db::DbError when any of them cannot be opened.
    TdmMMUser();
    ~TdmMMUser();
    TdmMMUser(const TdmMMUser &) = delete;
    TdmMMUser &operator=(const TdmMMUser &) = delete;

    db::Table &tblMMUser() { return *m_tblMMUser; }
    db::Table &DB_VERSION() { return *m_dbVersion; }

    // M_VERSION of the first row of TMP_VERSION as text; empty without a row.
    QString DatabaseVersion();

private:
    std::unique_ptr<db::Table> m_tblMMUser, m_dbVersion;
};

extern TdmMMUser *dmMMUser;

// Frees dmMMUser and empties it.
void FreeMMUser();
