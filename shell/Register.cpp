/*
 * Registers each of the shell's setup and database dialogs under its class name, paired with the
 * factory that GuardedFactory supplies for it.
 */
#include "Register.h"

#include "GuardedFactory.h"
#include "dlg_DatabaseTool.h"
#include "dlg_DbUpdate.h"
#include "dlg_StockSetup.h"
#include "dlg_SystemSetup.h"

void RegisterShellWindows()
{
    RegisterFeature("TdlgSystemSetup", GuardedFactory<TdlgSystemSetup>());
    RegisterFeature("TdlgStockSetup", GuardedFactory<TdlgStockSetup>());
    RegisterFeature("TdlgDbUpdate", GuardedFactory<TdlgDbUpdate>());
    RegisterFeature("TdlgDatabaseTool", GuardedFactory<TdlgDatabaseTool>());
}
