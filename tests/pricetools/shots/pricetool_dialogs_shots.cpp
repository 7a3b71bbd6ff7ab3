// Pictures of the price tools' dialogs at 1366 x 768 (presetting, its
// preview, price from average cost on its review page, the profit
// recalculation and the copy of a price row), for a person to look at;
// written to /tmp/shots/52. Not part of the test suite (it checks nothing).
#include "../PriceToolsFixture.h"
#include "tests/support/WindowPictures.h"

#include "items/ItemSwitches.h"
#include "items/dlg_PluExcel_Import.h"
#include "items/dm_Stock.h"
#include "platform/db/Table.h"
#include "pricetools/dlg_CopyPriceRange.h"
#include "pricetools/dlg_PreviewPrice.h"
#include "pricetools/dlg_PriceFromAvgCost.h"
#include "pricetools/dlg_PricePreset.h"
#include "pricetools/dlg_PriceProfitCalc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString Folder = "/tmp/shots/52";

class Shots : public PriceToolsTest {};

} // namespace

TEST_F(Shots, PriceToolDialogs)
{
    QDir().mkpath(Folder);
    level("RETAIL");
    level("W1", "W");
    items(12, 8);
    for (int i = 1; i <= 12; ++i)
        priceRow(code(i), "RETAIL", 10 + i);
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST) "
                  "VALUES ('S001', 'I0001', 'I0001', 'I0001-I0001', 30, 4)");
    TfrmStock &f = open();

    {
        TdlgPricePreset d(f.dm());
        testsupport::saveDialogPicture(&d, Folder + "/preset.png");
        d.cbPluOnly->setChecked(false);
        testsupport::saveDialogPicture(&d, Folder + "/preset-classes.png");
        TdlgPreviewPrice p(pricepreset::PreviewItems(app, d.settings()));
        testsupport::saveDialogPicture(&p, Folder + "/preview.png");
    }
    {
        const QString csv = env.path("buy.csv");
        QFile out(csv);
        out.open(QIODevice::WriteOnly);
        out.write("Sku Code,NewQty,NewCost\r\nI0001,10,5.00\r\nNOPE,1,1\r\nI0002,4,7.5\r\n");
        out.close();
        TdlgPriceFromAvgCost d(f);
        d.FilenameEdit1->setText(csv);
        testsupport::saveDialogPicture(&d, Folder + "/avgcost-file.png");
        d.BitBtnNextClick();
        d.BitBtnNextClick();
        testsupport::saveDialogPicture(&d, Folder + "/avgcost-review.png");
        TdlgPluExcel_Import picker;
        picker.FilenameEdit1->setText(csv);
        testsupport::saveDialogPicture(&picker, Folder + "/picker.png");
    }
    {
        TdlgPriceProfitCalc d(f);
        d.cboLevel->setCurrentIndex(0);
        d.cbFilter->setChecked(true);
        d.bbtnSearchClick();
        testsupport::saveDialogPicture(&d, Folder + "/profitcalc.png");
    }
    {
        f.dm().tblStock->locate("M_PLUCODE", code(1));
        TdlgCopyPriceRange d(f.dm());
        testsupport::saveDialogPicture(&d, Folder + "/copyprice.png");
    }
}
