#pragma once
// The session of the logged-in user: who logged in, the group, whether it is
// the built-in administrator's group, and the group's access codes, read once
// by the login. Every access check of the program asks it, so rights saved
// while a user works count for that user from the next login on.
#include <QSet>
#include <QString>

// The built-in administrator's group: it needs no row in the user-group table
// and holds no rights rows, and a few checks let it through regardless.
inline const QString AdministratorGroup = QStringLiteral("XXXXXX");

// Whether the administrator's group passes a check without holding the code.
enum class AdminRule {
    RightsOnly,       // only the rights table counts
    AdminPasses,      // the built-in administrator's group passes too
};

class TSession {
public:
    // Nobody logged in: holds nothing.
    TSession() = default;
    TSession(const QString &userCode, const QString &group, QSet<QString> rights);

    const QString &UserCode() const { return m_userCode; }
    const QString &Group() const { return m_group; }
    bool LoggedIn() const { return !m_userCode.isEmpty(); }
    bool IsAdministrator() const { return m_group == AdministratorGroup; }

    // The one access check: does the group hold the code (a row of
    // MAS_USERGROUPACCESS when the session began), or, where the rule says
    // so, is it the built-in administrator's group?
    bool HasAccess(const QString &code, AdminRule rule = AdminRule::RightsOnly) const;

private:
    QString m_userCode;
    QString m_group;
    QSet<QString> m_rights;
};

// The refusal of a right the user's group does not hold, wherever it is
// asked (a command, the report designer, a posting).
extern const QString LevelDeniedText;   // "Access Denied !\r\nUser was not allow to entry this section (LEVEL)."

// The current session; an empty one before the first login.
const TSession &CurrentSession();

// The login: reads the group's rights once through the access data module and
// makes them the current session. Throws db::DbError when they cannot be read
// (the current session then stays as it was).
void BeginSession(const QString &userCode, const QString &group);
// A session made without the access data module, whose rights are given
// (a run of the engines without the program's login: tests, benchmarks).
void BeginSession(const TSession &session);
// Ends the current session (nobody logged in, nothing held).
void EndSession();
