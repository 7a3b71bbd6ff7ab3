/*
 * Fills the program's registries by calling each subsystem's own registration function in one
 * fixed sequence. It passes nothing in and checks no result, so a new subsystem takes part at
 * start only once its call is added here.
 */
#include "app/ProgramFeatures.h"

#include "masters/Register.h"
#include "items/Register.h"
#include "items/ItemToolWindows.h"
#include "pricetools/Register.h"
#include "promotions/frm_Promotion.h"
#include "promotions/frm_Voucher.h"
#include "movements/MovementKinds.h"
#include "movements/frm_Movement.h"
#include "purchasing/PurchaseKind.h"
#include "purchasing/frm_Purchase.h"
#include "receiving/ReceivingKind.h"
#include "receiving/frm_Receiving.h"
#include "period/dlg_StkClosing.h"
#include "period/dlg_StkUpdate.h"
#include "sales/SalesKinds.h"
#include "stocktake/StockTakeKind.h"
#include "stocktake/frm_StockTake.h"
#include "stocktake/dlg_Preparation.h"
#include "stocktake/HandheldRegistration.h"
#include "sales/dlg_ApiIntgr_Pull.h"
#include "sales/dlg_Lazada.h"
#include "sales/dlg_UpdatePriceQuantityParser.h"
#include "sales/frm_SalesDocument.h"
#include "security/Register.h"
#include "shell/Register.h"

// main calls this once, after the engine is prepared and before TfrmSystem is constructed, so a
// registration added here cannot count on the main window existing yet.
void RegisterProgramFeatures()
{
    RegisterSecurityWindows();
    RegisterMasterWindows();
    RegisterItemWindows();
    RegisterItemToolWindows();
    RegisterPriceToolWindows();
    RegisterPromotionWindows();
    RegisterVoucherWindows();
    RegisterShellWindows();
    // Kinds go in ahead of their windows; purchasing, receiving and stock-take below keep the same
    // order.
    movements::RegisterMovementKinds();
    movements::RegisterMovementWindows();
    purchasing::RegisterPurchaseKind();
    RegisterPurchaseWindows();
    receiving::RegisterReceivingKind();
    RegisterReceivingWindows();
    RegisterSalesUpdateWindows();
    RegisterClosingWindows();
    sales::RegisterSalesKinds();
    stocktake::RegisterStockTakeKind();
    stocktake::RegisterStockTakeWindows();
    stocktake::RegisterPreparationWindows();
    stocktake::RegisterHandheldDialogs();
    // The sales kinds were registered before the stock-take calls, so they precede these windows
    // too.
    RegisterSalesWindows();
    RegisterIntegrationPull();
    sales::RegisterMarketplaceManager();
    sales::RegisterMarketplacePushDialog();
}
