#include "masters/Register.h"

#include "masters/dlg_ProductStoreReOrder.h"
#include "masters/frm_Employee.h"
#include "masters/frm_EmployeeFamily.h"
#include "masters/frm_EmployeeReport.h"
#include "masters/frm_StoreDetail.h"
#include "masters/frm_StoreExpenses.h"
#include "masters/frm_StoreGroup.h"
#include "masters/frm_StoreRegion.h"
#include "masters/frm_TerminalClass.h"

#include "shell/GuardedFactory.h"

void RegisterMasterWindows()
{
    RegisterFeature("TfrmStoreGroup", GuardedFactory<TfrmStoreGroup>());
    RegisterFeature("TfrmStoreRegion", GuardedFactory<TfrmStoreRegion>());
    RegisterFeature("TfrmTerminalClass", GuardedFactory<TfrmTerminalClass>());
    RegisterFeature("TfrmEmployeeClass", GuardedFactory<TfrmEmployeeClass>());
    RegisterFeature("TfrmEmployeeGroup", GuardedFactory<TfrmEmployeeGroup>());
    RegisterFeature("TfrmEmployee", GuardedFactory<TfrmEmployee>());
    RegisterFeature("TfrmHolidaySetup", GuardedFactory<TfrmHolidaySetup>());
    RegisterFeature("TfrmLeaveReason", GuardedFactory<TfrmLeaveReason>());
    RegisterFeature("TfrmEmployeeReport", GuardedFactory<TfrmEmployeeReport>());
    RegisterFeature("TfrmStoreExpenses", GuardedFactory<TfrmStoreExpenses>());
    RegisterFeature("TfrmStoreDetail", GuardedFactory<TfrmStoreDetail>());
    RegisterFeature("TdlgProductStoreReOrder", GuardedFactory<TdlgProductStoreReOrder>());
}
