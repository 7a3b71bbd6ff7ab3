// Pictures of the spreadsheet tools (update wizard, migration import,
// multiple-barcode check) over the item window inside the main window with
// its navigation bar, at 1366 x 768: each dialog as it opens and stretched
// to the whole screen. Written to $SHOTS_FOLDER or /tmp/shots/main-window
// with the prefix "Spreadsheet". Not part of the test suite (it checks
// nothing).
#include "../PriceToolsFixture.h"
#include "tests/support/MainWindowPictures.h"

#include "items/frm_Stock.h"
#include "pricetools/dlg_CheckBarcode.h"
#include "pricetools/dlg_ExelUtil.h"
#include "pricetools/dlg_PluExcel.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

class Shots : public PriceToolsTest {
protected:
    // The dialog as it opens over the main window, then filling the screen.
    void shoot(QWidget *dialog, const QString &name)
    {
        const QSize size = dialog->size();
        testsupport::saveDialogOverMainWindow(*window, dialog,
                                              testsupport::mainWindowShot("Spreadsheet-" + name + "_InMainWindow.png"));
        dialog->resize(1366, 768);
        testsupport::saveDialogOverMainWindow(
            *window, dialog, testsupport::mainWindowShot("Spreadsheet-" + name + "_InMainWindow_Maximised.png"));
        dialog->resize(size);
    }
};

} // namespace

TEST_F(Shots, SpreadsheetTools)
{
    AppPath = env.appPath();
    items(40, 8);
    for (int i = 1; i <= 40; ++i) {
        priceRow(code(i), "NORM", 10 + i);
        priceRow(code(i), "W1", 9);
    }
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Apple juice 1 litre carton'");
    TfrmStock &f = open();
    window->resize(1366, 768);
    window->show();
    window->mdi()->show(&f);
    f.subWindow()->showMaximized();

    QDir().mkpath(env.path("Excel"));
    QString cost = "Code,Local,Unit,Level\r\n";
    for (int i = 1; i <= 40; ++i)
        cost += code(i) + QString(",%1,%2,W1\r\n").arg(7 + i * 0.05, 0, 'f', 2).arg(9 + i * 0.1, 0, 'f', 2);
    env.writeFile("Excel/Cost2-March price list.csv", cost);
    env.writeFile("Excel/Cost2-April.csv", "I0001,7.50,9.20,W1\r\n");
    env.writeFile("Excel/Other-sizes.csv",
                  "FIELD_NAME,M_PLUCODE,M_SIZE,M_COLOR\r\nMAS_STOCK,I0001,XL,RED\r\nMAS_STOCK,I0002,M,BLUE\r\n");
    {
        TdlgExelUtil d(ExelUtilHostOf(f), &f);
        d.ListBox1->setCurrentRow(10);
        shoot(&d, "ExelUtil-1-Kind");
        d.BitBtn2->click();
        shoot(&d, "ExelUtil-2-Files");
        d.BitBtn2->click();
        d.CheckListBox2->item(1)->setCheckState(Qt::Unchecked);   // the heading
        shoot(&d, "ExelUtil-3-Lines");
        d.BitBtn2->click();
        shoot(&d, "ExelUtil-4-Run");
    }
    {
        TdlgExelUtil d(ExelUtilHostOf(f), &f);
        d.ListBox1->setCurrentRow(9);
        d.BitBtn2->click();
        d.BitBtn2->click();
        d.BitBtn2->click();
        shoot(&d, "ExelUtil-4-Generic");
    }

    env.writeFile("MAS_BRAND.csv", "M_CODE,M_DESC,M_ODESC,END\r\nB01,Shoes,Kasut,x\r\nB02,Bags and belts,Beg\r\n"
                                   "TOO-LONG-CODE,Hats,Topi\r\n");
    {
        TdlgPluExcel d(app, &f);
        d.EditFileName1->setText(env.path("MAS_BRAND.csv"));
        shoot(&d, "PluExcel-1-File");
        d.dxButton2Click();
        shoot(&d, "PluExcel-2-Preview");
        env.dialogs().answer(ui::Yes);
        d.dxButton2Click();
        shoot(&d, "PluExcel-3-Report");
    }

    for (int i = 1; i <= 6; ++i)
        db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES (?, ?)",
                 {i % 2 ? code(i) + "-" + code(i) : QString("GONE%1-GONE%1").arg(i), QString("95501234%1").arg(i)});
    QDir().mkpath(env.path("Data/Log"));
    {
        TdlgCheckBarcode d(CheckBarcodeHostOf(f), &f);
        shoot(&d, "CheckBarcode-Record");
        d.PageControl1->setCurrentIndex(1);
        d.BitBtn1Click();
        shoot(&d, "CheckBarcode-Batch");
    }
}
