/*
 * Holds the users table and the version table open on a named connection for as long as the module
 * lives, and lets go of the tables before the connection.
 */
#include "dm_MMUser.h"

#include "platform/db/Connection.h"

TdmMMUser *dmMMUser = nullptr;

namespace {
const char *const CoMMUserDBName = "CoMMUserDB";
} // namespace

TdmMMUser::TdmMMUser()
{
    try {
        const db::Database connection = db::connect(CoMMUserDBName, "POSAPP");
        m_tblMMUser = std::make_unique<db::Table>(connection, "MAS_USER");
        m_dbVersion = std::make_unique<db::Table>(connection, "TMP_VERSION");
        m_tblMMUser->open();
        m_dbVersion->open();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the tables and the connection are
        // given up here.
        m_tblMMUser.reset();
        m_dbVersion.reset();
        db::disconnect(CoMMUserDBName);
        throw;
    }
}

TdmMMUser::~TdmMMUser()
{
    m_tblMMUser.reset();
    m_dbVersion.reset();
    db::disconnect(CoMMUserDBName);
}

QString TdmMMUser::DatabaseVersion()
{
    db::Table &version = *m_dbVersion;
    version.first();
    if (version.isEmpty())
        return QString();
    return version.fieldByName("M_VERSION").asString();
}

void FreeMMUser()
{
    delete dmMMUser;
    dmMMUser = nullptr;
}
