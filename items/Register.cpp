#include "items/Register.h"

#include "items/ItemCommands.h"
#include "items/dlg_ImportPrice.h"
#include "items/dlg_OpenBalance.h"
#include "items/frm_Stock.h"
#include "shell/GuardedFactory.h"

void RegisterItemWindows()
{
    RegisterFeature("TfrmStock", GuardedFactory<TfrmStock>());
    // tools the item window's commands run after their own checks
    RegisterItemTool(OpeningBalanceWindowName, OpenOpeningBalance);
    RegisterItemTool(PriceImportName, ExcelImportPriceLevel);
}
