/*
 * These functions run the item window's two CSV imports, and both begin with an access right and a
 * picked file. The price path loads the lines into a work table in a folder of its own, then hands
 * only the folder and a writer context to the preview, which does the writing. The shelf path has
 * no preview and writes straight from the lines. Each database step runs inside RunGuarded, and
 * its result decides whether the next step or the refresh happens.
 */
#include "items/dlg_ImportPrice.h"
#include "platform/numbers/Numbers.h"

#include "items/dlg_DataDetail.h"
#include "items/dlg_PluExcel_Import.h"
#include "items/dm_Stock.h"
#include "items/frm_Stock.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/frm_FileMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

priceimport::WriterContext PriceWriterContext(TfrmStock &form)
{
    priceimport::WriterContext c;
    c.app = form.dm().CoStockDB;
    c.his = form.dm().CoStockHisDB;
    c.user = CurrentSession().UserCode();
    c.now = Now();
    // The flag is set only when the window's tax box is ticked and ProfitInclTax is off. A window
    // without a tax edit gives a rate of 0.
    c.pricesInclTax = form.cbInclGST && form.cbInclGST->isChecked() && !form.ProfitInclTax;
    c.taxRate = form.EditGST ? numbers::read(form.EditGST->text(), nullptr, numbers::Allowed{-1, 0, 100}) : 0.0;
    c.rounding = pricemath::Rounding::FromSettings();
    return c;
}

void ExcelImportPriceLevel(TfrmStock &form)
{
    if (!UserHasAccess("CHGPRI")) {
        ui::showError(priceimport::RightDeniedMessage);
        return;
    }
    const QStringList lines = PickImportLines(&form);
    if (HasImportLines(lines))
        ImportPriceLines(form, lines);
}

void ImportPriceLines(TfrmStock &form, const QStringList &lines)
{
    // The folder doubles as a success mark: it stays empty for blank lines, so the preview is not
    // opened for them.
    QString folder;
    const bool loaded = ui::RunGuarded([&] {
        if (!HasImportLines(lines))
            return;
        ui::ProgressScope progress("Excel Import - Price Level", &form);
        progress.setRange(0, 100);
        folder = priceimport::WorkTable::Folder(AppPath, CurrentSession().UserCode());
        auto work = priceimport::WorkTable::Create(folder);
        priceimport::LoadPriceLines(form.dm().CoStockDB, lines, *work, [&](int done, int total) {
            // One line of three shows qRound(33.3) = 33, and a total of 0 shows 100 instead of
            // dividing by zero.
            progress.setValue(total > 0 ? qRound(double(done) / total * 100.0) : 100);
            progress.keepAlive();
        });
    });
    if (!loaded || folder.isEmpty())
        return;
    ui::RunGuarded([&] {
        TdlgDataDetail preview(folder, PriceWriterContext(form), &form);
        preview.afterWrite = [&form] {
            form.dm().tblStock->refresh();
            form.dm().tblStockPrice->refresh();
        };
        preview.Execute("PRICE");
    });
}

void ExcelInShelves(TfrmStock &form)
{
    if (!UserHasAccess("CHGMAS")) {
        ui::showError(priceimport::RightDeniedMessage);
        return;
    }
    const QStringList lines = PickImportLines(&form);
    if (HasImportLines(lines))
        ImportShelfLines(form, lines);
}

void ImportShelfLines(TfrmStock &form, const QStringList &lines)
{
    QLabel *log = form.Label_Excel_In_Log;
    bool blank = false;
    const bool done = ui::RunGuarded([&] {
        blank = !HasImportLines(lines);
        if (blank)
            return;
        priceimport::ImportShelves(form.dm().CoStockDB, lines, Now(), [log](const QString &statement) {
            if (log)
                log->setText(statement);
        });
    });
    // A failed or blank import clears the label, so the last statement logged is not left looking
    // like a result.
    if (!done || blank) {
        if (log)
            log->clear();
        return;
    }
    form.dm().tblStoreShelf->refresh();
    if (log)
        log->setText(priceimport::ShelfDoneMessage);
    ui::showInfo(priceimport::ShelfDoneMessage);
}
