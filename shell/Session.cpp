/*
 * Keeps one session for the whole program, replaced as a whole at login and logout. Codes lose
 * their trailing blanks both when stored and when asked for, so "AB  " matches "AB".
 */
#include "Session.h"

#include "dm_MMGroupAccess.h"
#include "platform/db/Errors.h"

namespace {
TSession g_session;

// Codes are fixed-width in the table: trailing blanks do not count, as they
// do not in the engine's own comparison.
QString codeKey(const QString &code)
{
    QString key = code;
    while (key.endsWith(QLatin1Char(' ')))
        key.chop(1);
    return key;
}
} // namespace

const QString LevelDeniedText =
    QStringLiteral("Access Denied !\r\nUser was not allow to entry this section (LEVEL).");

TSession::TSession(const QString &userCode, const QString &group, QSet<QString> rights)
    : m_userCode(userCode), m_group(group)
{
    for (const QString &code : rights)
        m_rights.insert(codeKey(code));
}

bool TSession::HasAccess(const QString &code, AdminRule rule) const
{
    if (rule == AdminRule::AdminPasses && IsAdministrator())
        return true;
    return m_rights.contains(codeKey(code));
}

// The reference is to the one shared object, so a caller that keeps it sees later logins and
// logouts.
const TSession &CurrentSession()
{
    return g_session;
}

void BeginSession(const QString &userCode, const QString &group)
{
    if (!dmMMGroupAccess)
        throw db::DbError("The access rights cannot be read: the access data module is not open.", -1, -1);
    // The rights are read before the assignment, so an exception from the reading leaves the old
    // session whole.
    g_session = TSession(userCode, group, dmMMGroupAccess->GroupRights(group));
}

void BeginSession(const TSession &session)
{
    g_session = session;
}

void EndSession()
{
    g_session = TSession();
}
