/*
 * Hooks the item master into the application: one call puts the item window under its feature name
 * and hands over the tools its commands run.
 */
#include "items/Register.h"

#include "items/ItemCommands.h"
#include "items/dlg_ImportPrice.h"
#include "items/dlg_OpenBalance.h"
#include "items/frm_Stock.h"
#include "items/frm_UpdateAll.h"
#include "platform/ui/Guard.h"
#include "shell/GuardedFactory.h"

void RegisterItemWindows()
{
    RegisterFeature("TfrmStock", GuardedFactory<TfrmStock>());
    // tools the item window's commands run after their own checks
    RegisterItemTool(OpeningBalanceWindowName, OpenOpeningBalance);
    RegisterItemTool(PriceImportName, ExcelImportPriceLevel);
    RegisterItemTool(UpdateChildrenWindowName, [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            // An update window already open is brought forward; a new one is made only when there
            // is none.
            if (TfrmUpdateAll *open = TfrmUpdateAll::instance()) {
                open->raise();
                return;
            }
            (new TfrmUpdateAll(form.dm(), &form))->show();   // frees itself when closed
        });
    });
}
