#include "items/ItemToolWindows.h"

#include "items/ItemCommands.h"
#include "items/dlg_FastTracking.h"
#include "items/dlg_StockTaxable.h"
#include "items/frm_Stock.h"
#include "platform/ui/Guard.h"

void RegisterItemToolWindows()
{
    RegisterItemTool(StockTaxableName, [](TfrmStock &form) {
        TdlgStockTaxable window(&form);
        window.exec();
    });
    RegisterItemTool(FastTrackingName, [](TfrmStock &form) {
        TdlgFastTracking window(form.dm(), &form);
        window.exec();
    });
}
