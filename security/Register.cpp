#include "Register.h"

#include "dlg_Access.h"
#include "dlg_ChangePassword.h"
#include "dlg_Password.h"
#include "frm_User.h"
#include "frm_UserGroup.h"
#include "shell/FeatureRegistry.h"

void RegisterSecurityWindows()
{
    RegisterFeature("TdlgPassword", [] { return new TdlgPassword; });
    RegisterFeature("TdlgChangePassword", [] { return new TdlgChangePassword; });
    RegisterFeature("TdlgAccess", [] { return new TdlgAccess; });
    RegisterFeature("TfrmUserGroup", [] { return new TfrmUserGroup; });
    RegisterFeature("TfrmUser", [] { return new TfrmUser; });
}
