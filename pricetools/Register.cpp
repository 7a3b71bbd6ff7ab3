/*
 * Fills the item window's tool registry: four listing and spreadsheet dialogs here, then the price
 * dialogs through RegisterPriceToolDialogs. Nothing is built at registration; a dialog is made
 * from the form handed to its callback and destroyed when its modal run ends.
 */
#include "pricetools/Register.h"

#include "items/ItemCommands.h"
#include "items/StockListing.h"
#include "items/frm_Stock.h"
#include "platform/ui/Guard.h"
#include "pricetools/dlg_CheckBarcode.h"
#include "pricetools/dlg_ExelUtil.h"
#include "pricetools/dlg_PluExcel.h"
#include "pricetools/dlg_StockFilter.h"
#include "pricetools/PriceToolWindows.h"

void RegisterPriceToolWindows()
{
    RegisterItemTool(StockFilterWindowName, [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            TdlgStockFilter window(form.dm(), &form);
            window.exec();
        });
    });
    RegisterItemTool(QStringLiteral("TdlgExelUtil"), [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            TdlgExelUtil window(ExelUtilHostOf(form), &form);
            window.exec();
        });
    });
    RegisterItemTool(QStringLiteral("TdlgPluExcel"), [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            TdlgPluExcel window(form.dm().CoStockDB, &form);
            window.exec();
        });
    });
    RegisterItemTool(QStringLiteral("TdlgCheckBarcode"), [](TfrmStock &form) {
        ui::RunGuarded([&form] {
            TdlgCheckBarcode window(CheckBarcodeHostOf(form), &form);
            window.exec();
        });
    });
    // One call of this function thus registers both sets, so a caller needs no separate call for
    // the price dialogs.
    RegisterPriceToolDialogs();
}
