/*
 * Registers four item tools, each a callback that takes the open item window and shows one modal
 * dialog over it. The dialog is a local object inside a guarded call, so it ends as soon as its
 * exec() returns and keeps nothing for the next run.
 */
#include "pricetools/PriceToolWindows.h"

#include "items/ItemCommands.h"
#include "items/frm_Stock.h"
#include "platform/ui/Guard.h"
#include "pricetools/dlg_CopyPriceRange.h"
#include "pricetools/dlg_PriceFromAvgCost.h"
#include "pricetools/dlg_PricePreset.h"
#include "pricetools/dlg_PriceProfitCalc.h"

void RegisterPriceToolDialogs()
{
    RegisterItemTool(PricePresetName, [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            TdlgPricePreset window(form.dm(), &form);
            window.exec();
        });
    });
    RegisterItemTool(PriceFromAvgCostName, [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            TdlgPriceFromAvgCost window(form, &form);
            window.exec();
        });
    });
    // This dialog takes the form itself as its host, while presetting takes the form's data
    // module.
    RegisterItemTool(PriceProfitCalcName, [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            TdlgPriceProfitCalc window(form, &form);
            window.exec();
        });
    });
    RegisterItemTool(CopyPriceRangeName, [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            TdlgCopyPriceRange window(form.dm(), &form);
            window.exec();
        });
    });
}
