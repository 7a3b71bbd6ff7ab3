// Pictures of the delivery order window in its Hold folder (a committed
// line in maroon, a serial-tracked line in blue, the tax columns shown)
// inside the main window beside the navigation bar on a 1366 x 768 screen,
// as opened and maximised; for a person to look at. Not part of the test
// suite; the pictures go to $SHOTS_FOLDER, else /tmp/shots/58.
#include "sales/SalesKinds.h"
#include "sales/frm_Delivery.h"

#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "shell/Settings.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QDir>
#include <QListWidget>

using namespace sales;

// Builds one held delivery with five lines through the delivery window's own module and
// photographs the window inside the main window. Settings, registration and master data come
// first, then the form, then the document. Some columns are written straight into the tables
// behind the module's back, so its datasets are refreshed before the cursor is put on the document
// and the picture is taken.
class DeliveryShots : public ProgramTest {};

TEST_F(DeliveryShots, DeliveryWindowInHold)
{
    QString folder = qEnvironmentVariable("SHOTS_FOLDER");
    // An empty variable is treated like a missing one.
    if (folder.isEmpty())
        folder = QStringLiteral("/tmp/shots/58");
    QDir().mkpath(folder);
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    SERIAL_NUMBER = "T";
    QTY_PICTURE = "0.000";
    AMT_PICTURE = COS_PICTURE = "#,##0.00";
    RAT_PICTURE = "0.00";
    QtyRoundDigits = AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    // These display switches go into the test's own setup file and are in place before the form is
    // constructed.
    ini::IniFile setup(env.path("Setup.ini"));
    setup.writeString("GENERAL", "SHOW_GST_ALL", "T");
    setup.writeString("GENERAL", "SHOW_UNIT_COST_DELIVERY", "1");
    setup.writeString("GENERAL", "PROFIT_DELIVERY", "1");
    setup.writeString("GENERAL", "SHOW_SEQ_NO", "T");   // the line number fixed on the left
    setup.writeString("GENERAL", "SHOW_CURRENCY_DELIVERY", "T");
    RegisterSalesKinds();
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_TERMS, M_GST_NO) VALUES"
                               " ('C1', 'Harbour Cafe', 'P1', '30D', 'GST-001')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION,"
                               " M_TAX_GROUP, M_RATE, M_ACTIVE) VALUES ('SRO', '1', 'SR', 'O', 'S', 6, 'T')");
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Rice Cooker 1.8L", "Flour 1kg", "Green Tea 100s"};
    const char *serial[] = {"F", "F", "T", "F", "F"};
    // P3 is the only item flagged for serial numbers. For i = 2 the row is the rice cooker with
    // cost 4.5, price 4.9 + 4 = 8.9 and flag T.
    for (int i = 0; i < 5; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL,"
                 " M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_STOCKPACK, M_SN)"
                 " VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0,"
                 " 'SR', 'O', 'S', 'PCS', ?)",
                 {code, code + "-00", names[i], "95500" + QString::number(i + 1), 2.5 + i, 2.5 + i, serial[i]});
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID,"
                                   " M_QTY, M_OFQTY) VALUES (?, '00', 'P1', ?, ?, 1, 1)",
                 {code, 4.9 + 2 * i, code + "-00"});
        db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                                   " S_COMMIT_OUT, S_AVGCOST) VALUES ('S01', ?, '00', ?, 50, 0, 2)",
                 {code, code + "-00"});
    }
    window->UserCode = "U1";
    window->UserGroup = "G1";
    auto *f = new TfrmDelivery;
    // The module belongs to the form, so this reference is good only as long as the form exists.
    TdmSalesDocument &dm = f->module();
    const QString id = dm.NewSalesDocument();
    // Terms and tax number are written to the header directly, with the same values as the
    // customer's master row.
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_TERMS = '30D', S_GST_NO = 'GST-001'"
                               " WHERE S_ID = ?", {id});
    for (int i = 0; i < 5; ++i) {
        const int seq = dm.AddItem(id, "H", QString("P%1").arg(i + 1));
        // The quantities come out as 2, 4, 1, 8 and 10; the serial-tracked third line is held at a
        // single unit.
        dm.ChangeLine(id, "H", seq, LineField::Qty, i == 2 ? 1 : 2 * (i + 1));
    }
    // the first line committed at packing
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_SUPPLIER = 'COMMIT', S_FOC = 2 WHERE S_ID = ? AND S_SEQNO = 1",
             {id});
    f->lvStockMainOL->setCurrentRow(1);
    // The row's handler is called directly after the row is selected, so the folder switch does
    // not depend on a user's click.
    f->lvStockMainOLSelectItem(1);
    // The rows changed by SQL above are read again here; without this the picture could show the
    // lines as they were before. Finding the document comes after it, among the fresh rows.
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    testsupport::shootInMainWindow(*window, *window->mdi(), f, folder + "/Delivery_Hold");
}
