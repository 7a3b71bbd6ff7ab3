// Pictures of the price tools' dialogs as they open over the main window on
// a 1366 x 768 screen with the navigation bar shown and the item window in
// it (presetting, its preview, price from average cost on its review page,
// the profit recalculation, the copy of a price row, the listing filter and
// a listing dialog), for a person to look at; written to $SHOTS_FOLDER, else
// /tmp/shots/main-window (named PriceTool*). Not part of the test suite (it
// checks nothing).
#include "../PriceToolsFixture.h"
#include "tests/support/MainWindowPictures.h"

#include "items/ItemSwitches.h"
#include "items/dlg_PluExcel_Import.h"
#include "items/dm_Stock.h"
#include "platform/db/Table.h"
#include "pricetools/dlg_CopyPriceRange.h"
#include "pricetools/dlg_PreviewPrice.h"
#include "pricetools/dlg_PriceFromAvgCost.h"
#include "pricetools/dlg_PricePreset.h"
#include "pricetools/dlg_PriceProfitCalc.h"
#include "pricetools/dlg_StockDoc.h"
#include "pricetools/dlg_StockFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

class Shots : public PriceToolsTest {
protected:
    void shoot(QWidget &dialog, const QString &name)
    {
        testsupport::saveDialogOverMainWindow(*window, &dialog,
                                              testsupport::mainWindowShot("PriceTool-" + name + ".png"));
        dialog.hide();
    }
};

} // namespace

TEST_F(Shots, PriceToolDialogs)
{
    level("RETAIL");
    level("W1", "W");
    items(12, 8);
    for (int i = 1; i <= 12; ++i)
        priceRow(code(i), "RETAIL", 10 + i);
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST) "
                  "VALUES ('S001', 'I0001', 'I0001', 'I0001-I0001', 30, 4)");
    window->UserCode = "U1";
    window->UserGroup = "G1";
    TfrmStock &f = open();
    // the item window in the main window, maximised, as the tools open over it
    window->resize(1366, 768);
    window->show();
    window->mdi()->show(&f);
    f.subWindow()->showMaximized();

    {
        TdlgPricePreset d(f.dm());
        shoot(d, "preset");
        d.cbPluOnly->setChecked(false);
        shoot(d, "preset-classes");
        TdlgPreviewPrice p(pricepreset::PreviewItems(app, d.settings()));
        shoot(p, "preview");
    }
    {
        const QString csv = env.path("buy.csv");
        QFile out(csv);
        out.open(QIODevice::WriteOnly);
        out.write("Sku Code,NewQty,NewCost\r\nI0001,10,5.00\r\nNOPE,1,1\r\nI0002,4,7.5\r\n");
        out.close();
        TdlgPriceFromAvgCost d(f);
        d.FilenameEdit1->setText(csv);
        shoot(d, "avgcost-file");
        d.BitBtnNextClick();
        d.BitBtnNextClick();
        shoot(d, "avgcost-review");
        TdlgPluExcel_Import picker;
        picker.FilenameEdit1->setText(csv);
        shoot(picker, "picker");
    }
    {
        TdlgPriceProfitCalc d(f);
        d.cboLevel->setCurrentIndex(0);
        d.cbFilter->setChecked(true);
        d.bbtnSearchClick();
        shoot(d, "profitcalc");
    }
    {
        f.dm().tblStock->locate("M_PLUCODE", code(1));
        TdlgCopyPriceRange d(f.dm());
        shoot(d, "copyprice");
    }
    {
        TdlgStockFilter filter(f.dm());
        shoot(filter, "listing-filter");
        // the price listing with its ranges
        filter.ListBox1->setCurrentRow(1);
        filter.cbFilter->click();
        shoot(filter, "listing-filter-ranges");
        StockListing &L = f.dm().listing();
        L.tblList.Open();
        L.tblListPrice.Open();
        StockListingData data;
        data.main = &L.tblList.query();
        data.details = {{"ListPrice", &L.tblListPrice.query()}};
        data.sortValue = "Sku Code";
        TdlgStockDocP listing(data);
        shoot(listing, "listing-dialog");
        L.CloseTables();
    }
}
