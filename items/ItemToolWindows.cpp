/*
 * Ties tool names to callbacks that open a window for the item form they are given, and registers
 * one print feature under a document name. Registration opens nothing; a window appears when its
 * callback runs. Most windows are modal locals that are gone when the callback returns, while the
 * turnover enquiry stays open beside the form.
 */
#include "items/ItemToolWindows.h"

#include "items/ItemCommands.h"
#include "items/dlg_FastTracking.h"
#include "items/dlg_StockChange.h"
#include "items/dlg_StockEnq.h"
#include "items/dlg_StockFilter2.h"
#include "items/dlg_StockTaxable.h"
#include "items/dlg_StockTurnEnq.h"
#include "items/frm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/db/Query.h"
#include "platform/ui/Guard.h"
#include "shell/FeatureRegistry.h"

#include <QApplication>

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
    RegisterItemTool(StockTurnEnqName, [](TfrmStock &form) {
        // one window, shown again while it is open; closing it frees it
        TdlgStockTurnEnq *window = TdlgStockTurnEnq::instance();
        if (!window)
            window = new TdlgStockTurnEnq(form, &form);
        window->show();
        // show() does nothing to a window that is already visible, so raising and activating bring
        // an open one to the front.
        window->raise();
        window->activateWindow();
    });
    RegisterItemTool(AvgCostLogName, [](TfrmStock &form) {
        TdlgAvgCostLog window(form, &form);
        window.exec();
    });
    RegisterItemTool(StockEnqName, [](TfrmStock &form) {
        TdlgStockEnq window(form.dm(), &form);
        window.exec();
    });
    RegisterItemTool(ContainerInfoName, [](TfrmStock &form) {
        TdmStock &dm = form.dm();
        if (dm.tblStock->isEmpty())
            return;
        db::Table *lines = dm.tblSPurchase;
        // The invoice is optional: without an open purchase table that has a row and the field,
        // the window gets an empty string.
        const QString invoice =
            lines && lines->active() && !lines->isEmpty() && lines->findField("S_INVOICENO")
                ? lines->fieldByName("S_INVOICENO").asTrimmed()
                : QString();
        TdlgStkContainerDESC window(dm, &form);
        window.ShowItem(dm.tblStock->fieldByName("M_PLUCODE").asTrimmed(), invoice);
    });
    RegisterItemTool(PivotTableName, [](TfrmStock &form) {
        {
            // The inner block destroys the window before the form applies its browse columns
            // again.
            TdlgPivotTable_Stock window(&form);
            window.exec();
        }
        form.ApplyBrowseColumns();
    });
    RegisterItemTool(StockFilter2Name, [](TfrmStock &form) {
        TdlgStockFilter2 window(form.dm(), &form);
        window.exec();
    });
    // the Print of the price and cost log window: its item's rows as it shows them
    RegisterFeature(StockChangeDocName, []() -> QWidget * {
        TdlgStockChange *log = dlgStockChange;
        // The global pointer wins; otherwise the first visible top-level window of this class is
        // taken, and later ones are skipped because log is set.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!log && w->isVisible())
                log = qobject_cast<TdlgStockChange *>(w);
        if (!log)
            return nullptr;
        TdlgStockChangeListing listing(ChangeListingDefOf(StockChangeDocName), &log->qryCost(), log);
        listing.details.push_back({"Prices", &log->qryPrice()});
        listing.exec();
        // The listing has already run modally, so there is no widget to hand back.
        return nullptr;
    });
}
