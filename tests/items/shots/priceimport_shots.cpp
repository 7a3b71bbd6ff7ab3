// Pictures of the price import's preview, the opening balance dialog and the
// serial entry at 1366 x 768, for a person to look at; written to
// /tmp/shots/21. Not part of the test suite (it checks nothing).
#include "../ItemFixture.h"
#include "tests/support/WindowPictures.h"

#include "items/PriceImport.h"
#include "items/dlg_DataDetail.h"
#include "items/dlg_OpenBalance.h"
#include "items/dlg_OpenSN.h"
#include "items/dm_Stock.h"
#include "platform/db/Table.h"
#include "shell/Settings.h"

#include <QDir>
#include <QLabel>
#include <QTableWidget>

namespace {

const QString Folder = "/tmp/shots/21";

class Shots : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        QDir().mkpath(Folder);
        GENERAL_ROUNDING_CALCULATION = true;
        // These go with the display formats: quantities are shown with three decimals and rounded
        // with -3, amounts, costs and rates with -2.
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
        QtyRoundDigits = -3;
        QTY_PICTURE = "0.000";
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('RETAIL', 'Retail', 'U')");
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('WHOLE', 'Wholesale', 'W')");
        const char *items[][2] = {{"100234", "Apple juice 1 litre carton"}, {"100235", "Orange juice 1 litre"},
                                  {"200410", "Rice 5 kg bag"},              {"200411", "Rice 10 kg bag"},
                                  {"300900", "Dish soap lemon 500 ml"},     {"300901", "Sponge 3 pack"}};
        // Counts up to give each item its own costs: the first gets 2.5 and 2.1, the sixth 7.5 and
        // 7.1, so rows can be told apart in a picture.
        int i = 0;
        for (const auto &it : items) {
            addItem(it[0]);
            db::exec(app, "UPDATE MAS_STOCK SET M_DESC = ?, M_UNITCOST = ?, M_LOCALCOST = ? WHERE M_PLUCODE = ?",
                     {it[1], 2.5 + i, 2.1 + i, it[0]});
            ++i;
        }
        for (const char *s : {"S001", "S002", "S003", "S004"})
            db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES (?, ?, 'P1')",
                     {s, QString("Branch ") + s});
        grant({"CHGMAS", "CHGPRI", "STKBAL", "STKINF", "STKPRI"});
        setup(QString());
    }
};

} // namespace

TEST_F(Shots, PricePreview)
{
    // The folder is worked out from the program path and the user name. The dialog below must be
    // given the same two values, or it would look at another work table.
    auto work = priceimport::WorkTable::Create(priceimport::WorkTable::Folder(env.appPath(), "ANN"));
    // A heading line and nine price lines. 100236 and X-77 are not among the six items of SetUp,
    // and 200410 comes twice, once for each price level.
    priceimport::LoadPriceLines(app,
                                {"CODE,PRICE,LEVEL", "100234,3.90,RETAIL", "100235,4.10,RETAIL", "100236,4.10,RETAIL",
                                 "200410,12.50,RETAIL", "200410,10.90,WHOLE", "200411,22.00,RETAIL",
                                 "300900,2.75,RETAIL", "X-77,1.00,RETAIL", "300901,1.95,WHOLE"},
                                *work);
    // Lets go of the work table before the dialog opens the one in the same folder.
    work.reset();
    TfrmStock &f = open();
    // The databases are those of the open item window's data module, so the window has to be
    // opened before the context can be filled.
    priceimport::WriterContext c;
    c.app = f.dm().CoStockDB;
    c.his = f.dm().CoStockHisDB;
    c.user = "ANN";
    c.now = QDateTime::currentDateTime();
    TdlgDataDetail dlg(priceimport::WorkTable::Folder(env.appPath(), "ANN"), c);
    dlg.SetKind("PRICE");
    dlg.wwDBGrid1->selectRow(0);
    testsupport::saveDialogPicture(&dlg, Folder + "/imp_preview_all.png");
    dlg.btnErrorClick();
    testsupport::saveDialogPicture(&dlg, Folder + "/imp_preview_error.png");
    // Leaves the error view before OK is pressed, so the last picture is not taken with the error
    // filter on.
    dlg.btnPassClick();
    dlg.btnOKClick();
    testsupport::saveDialogPicture(&dlg, Folder + "/imp_preview_done.png");
}

TEST_F(Shots, OpeningBalance)
{
    // The item is marked for serial numbers and already has a balance of 4 in S001, so the dialog
    // starts with one store that is not empty.
    db::exec(app, "UPDATE MAS_STOCK SET M_SN = 'T' WHERE M_PLUCODE = '100234'");
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE) "
                  "VALUES ('S001', '100234', '100234', '100234-100234', 4)");
    TfrmStock &f = open();
    f.dm().tblStock->locate("M_PLUCODE", "100234");
    TdlgOpenBalance dlg(f.dm());
    // One whole and one fractional quantity, with row 1 between them left as it was, to show typed
    // and untouched rows side by side.
    dlg.typeQuantity(0, "12");
    dlg.typeQuantity(2, "3.5");
    testsupport::saveDialogPicture(&dlg, Folder + "/imp_openbalance.png");

    TdlgOpenSN sn;
    // Four serials are expected, but only three rows are filled: "SN-0001" stands in the first and
    // the third, and the fourth stays blank. OK thus meets both a repeated and a missing number.
    sn.SetStore("S002", 4);
    sn.wwDBGrid1->item(0, 2)->setText("SN-0001");
    sn.wwDBGrid1->item(1, 2)->setText("SN-0002");
    sn.wwDBGrid1->item(2, 2)->setText("SN-0001");
    sn.btnOKClick();
    testsupport::saveDialogPicture(&sn, Folder + "/imp_opensn.png");
}

TEST_F(Shots, ShelfPage)
{
    TfrmStock &f = open();
    f.resize(1366, 768);
    f.dm().tblStock->locate("M_PLUCODE", "100234");
    // The import reports through the callback, which writes into the window's label. Each message
    // replaces the one before, so the picture shows the last. The captured window stays alive for
    // the whole call.
    priceimport::ImportShelves(f.dm().CoStockDB, {"STORE,SHELF,CODE", "S001,A-01,100234", "S002,B-07,100234"},
                               QDateTime::currentDateTime(),
                               [&f](const QString &s) { f.Label_Excel_In_Log->setText(s); });
    // The import writes through the database, not through this table, so the table has to be read
    // again before the new shelves can appear.
    f.dm().tblStoreShelf->refresh();
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    if (QWidget *page = f.findChild<QWidget *>("cxTabSheet4")) {
        // Walks up to the nearest enclosing tab widget. The page's direct parent is not enough,
        // since QTabWidget keeps its pages in an inner stacked widget. The break keeps outer tab
        // widgets from being handed a page that is not theirs.
        for (QWidget *p = page->parentWidget(); p; p = p->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
                tabs->setCurrentWidget(page);
                break;
            }
    }
    testsupport::saveWindowPicture(&f, Folder + "/imp_shelf_page.png");
}
