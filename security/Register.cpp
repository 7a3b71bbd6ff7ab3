/*
 * Registers a guarded factory for each of five windows under its class name. The names are plain
 * strings, so renaming a class does not change its key here.
 */
#include "Register.h"

#include "dlg_Access.h"
#include "dlg_ChangePassword.h"
#include "dlg_Password.h"
#include "frm_User.h"
#include "frm_UserGroup.h"
#include "shell/GuardedFactory.h"

void RegisterSecurityWindows()
{
    RegisterFeature("TdlgPassword", GuardedFactory<TdlgPassword>());
    RegisterFeature("TdlgChangePassword", GuardedFactory<TdlgChangePassword>());
    RegisterFeature("TdlgAccess", GuardedFactory<TdlgAccess>());
    RegisterFeature("TfrmUserGroup", GuardedFactory<TfrmUserGroup>());
    RegisterFeature("TfrmUser", GuardedFactory<TfrmUser>());
}
