#pragma once
// The logged-in user as the security windows test it: the user code for the
// activity log, and the session's answer whether the group holds a code.
#include "dlg_Password.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"

#include <QString>

inline QString LoggedInUserCode()
{
    return frmSystem ? frmSystem->UserCode : QString();
}

inline QString LoggedInUserGroup()
{
    return frmSystem ? frmSystem->UserGroup : QString();
}

// Only the rights table counts: the administrator's group holds no rows.
// Asks the session the login made, so rights count from the next login.
inline bool GroupHolds(const QString &code)
{
    return CurrentSession().HasAccess(code);
}

// The built-in administrator's group, which these windows let through where
// other groups need the code.
inline bool IsAdministratorGroup()
{
    return CurrentSession().IsAdministrator();
}

inline void LogActivity(const QString &kind, const QString &caption, const QString &action,
                        const QString &text = QString())
{
    TryWriteActivityLog(kind, LoggedInUserCode(), caption, action, AppPath, text);
}
