#pragma once
// The logged-in user as the security windows test it: the user code for the
// activity log, and whether the user's group holds an access code.
#include "dlg_Password.h"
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
inline bool GroupHolds(const QString &code)
{
    return dmMMGroupAccess && dmMMGroupAccess->HasAccess(LoggedInUserGroup(), code);
}

// The built-in administrator's group, which these windows let through where
// other groups need the code.
inline bool IsAdministratorGroup()
{
    return LoggedInUserGroup() == AdminUserGroup;
}

inline void LogActivity(const QString &kind, const QString &caption, const QString &action,
                        const QString &text = QString())
{
    TryWriteActivityLog(kind, LoggedInUserCode(), caption, action, AppPath, text);
}
