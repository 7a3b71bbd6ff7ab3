// Pictures of the Stock Receive window at 1366 x 768 (the Hold folder with a
// serial-tracked line, a note in transit, the purchase-order list), for a
// person to look at, and of its print dialog, the printed note's first PDF
// page and the stock history of a line. Not part of the test suite; the
// pictures go to /tmp/shots/30 and /tmp/shots/31.
#include "receiving/frm_Receiving.h"
#include "receiving/dlg_ReceivingDoc.h"
#include "receiving/dlg_ReceivingInfo.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WindowPictures.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>
#include <QCheckBox>
#include <QTimer>

using namespace receiving;

namespace {
const QString Folder = "/tmp/shots/30";
const QString PrintFolder = "/tmp/shots/31";
}

class ReceivingShots : public ProgramTest {};

TEST_F(ReceivingShots, ReceivingWindow)
{
    QDir().mkpath(Folder);
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    QTY_PICTURE = "0.000";
    AMT_PICTURE = COS_PICTURE = "0.00";
    RAT_PICTURE = "0.00";
    CUR_PICTURE = "0.0000";
    QtyRoundDigits = -3;
    AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=T\r\nSHOW_OTHER_COST_RECEIVE=T\r\nSHOW_BARCODE_ALL=T\r\n"
                               "SHOW_EXPIRED_RECEIVE=T\r\nSHOW_FOC_RECEIVE=T\r\nSHOW_ALU_ALL=T\r\n"
                               "SHOW_OTHERDESC_ALL=T\r\nLAST_BALANCE_RECEIVE=T\r\nSERIAL_NUMBER=T\r\n");
    SERIAL_NUMBER = "T";
    SN_COLUMN = "4";
    SN_LENGTH = "10";
    env.writeFile("Register.ini", "[PRINTER]\r\nDIRECT_PRINTER_PDF=" + env.path("pdf") + "\r\n");
    FORM = env.path("forms");
    window->UserCode = "U1";
    window->UserGroup = "G1";
    BeginSession("U1", "G1");
    grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST"});
    RegisterReceivingKind();
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE, M_TERMS, M_GST_NO) VALUES"
                               " ('SUP1', 'Harbour Trading', 'F', '30D', 'GST-0042')");
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Phone Charger 20W", "Soy Sauce"};
    for (int i = 0; i < 6; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_SN)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, 3, 0, '2027-06-30', 0, 0, 0, 0, 'NM', 'T', 0, 0, ?)",
                 {code, code + "-1", names[i], "95500" + QString::number(i + 1), 2.5 + i, i == 4 ? "T" : "F"});
        db::exec(env.db("POSAPP"), "UPDATE MAS_STOCK SET M_STOCKPACK = ?, M_ALU = ?, M_ODESC = ? WHERE M_PLUCODE = ?",
                 {i == 1 ? "BTL" : "PCS", "A-" + QString::number(7100 + i), QString("Local name of ") + names[i], code});
        if (i != 3)
            db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                                       " S_BALANCE, S_TRANSIT_OUT) VALUES ('S01', ?, '1', ?, ?, ?)",
                     {code, code + "-1", 40 + 7 * i, i == 0 ? 6 : 0});
    }
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_RECEIVE = 'RC', M_PURCHASE = 'PO', M_ADDR1 = 'Harbour Road 12',"
                               " M_ADDR2 = 'Port Town', M_TEL = '555-0100' WHERE M_CODE = 'S01'");
    db::exec(env.db("POSSTK"),
             "INSERT INTO STK_MLEDGER (S_ID, S_REFNO, S_DOCUMENT, S_STORE_FROM, S_STORE_KEY, S_STATUS, S_SETTLE,"
             " S_VALIDDATE, S_SUPPLIER, S_REMARK, S_TERMS, S_COSTTTLDISC, S_COSTNETTTL, S_DATE, S_SALESPERSON)"
             " VALUES ('S01-P-0000000012-S01', '0000000012', 'P', 'S01', 'S01', 'P', 'N', ?, 'SUP1', 'June stock',"
             " '30D', 5, 480, ?, 'U1')",
             {QDateTime(QDate::currentDate().addDays(20), QTime(0, 0)), QDateTime(QDate::currentDate(), QTime(0, 0))});

    TfrmReceiving f;
    TdmReceiving &dm = f.dmReceiving();
    const QString id = dm.NewDocument();
    dm.SaveHeader(id, {{"S_SUPPLIER", "SUP1"}, {"S_GST_NO", "GST-0042"}, {"S_TERMS", "30D"},
                       {"S_INVOICENO", "HT-20417"}, {"S_REMARK", "Morning delivery"},
                       {"S_PURCHASE", "HT-20417\nHT-20418"}});
    for (int i = 0; i < 6; ++i)
        dm.AddItem(id, "H", QString("P%1").arg(i + 1));
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_GST_CODE_I = 'TX6', S_GST_PCN_I = 6, S_GST_TYPE_I = 'S'"
                               " WHERE S_ID = ?", {id});
    for (int i = 0; i < 6; ++i)
        dm.TypeFigure(id, "H", i + 1, Typed::Qty, 12 * (i + 1));
    dm.TypeFigure(id, "H", 2, Typed::CostDisc, 4.2);
    for (int n = 1; n <= 6; ++n)
        db::exec(env.db("POSSTK"), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 5, 'P5-1', ?)",
                 {id, QString("CH-%1").arg(n, 4, 10, QChar('0'))});
    dm.PickPurchaseOrder(id, "0000000012", QDate::currentDate());
    f.resize(1366, 768);
    f.show();
    testsupport::settleEvents();
    f.lvStockMainOL->setCurrentRow(1);   // Hold
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Receiving_Hold.png");
    // the look-up columns at the right of the grid
    f.wwDBGrid2->horizontalScrollBar()->setValue(f.wwDBGrid2->horizontalScrollBar()->maximum());
    testsupport::saveWindowPicture(&f, Folder + "/Receiving_Lookups.png");
    f.wwDBGrid2->horizontalScrollBar()->setValue(0);

    // the print dialog, the printed note and the history of a line
    QDir().mkpath(PrintFolder);
    dm.CurrentId = id;
    {
        TdlgReceivingDoc dlg(dm, id, env.path("pdf"));
        dlg.cbTracking->setChecked(true);
        testsupport::saveDialogPicture(&dlg, PrintFolder + "/ReceivingDoc.png");
        const QString pdf = dlg.BitBtn1Click(TdlgDocumentPrint::Output::Pdf);
        reporttest::run("pdftoppm", {"-r", "80", "-png", "-f", "1", "-l", "1", pdf, PrintFolder + "/ReceivingPdf"});
        reporttest::run("pdftotext", {"-layout", pdf, PrintFolder + "/ReceivingPdf.txt"});
    }
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    {
        TdlgReceivingInfo dlg(dm);
        dlg.Fill("P2-1");
        testsupport::saveDialogPicture(&dlg, PrintFolder + "/ReceivingInfo.png");
    }
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});

    // a second note, sent in transit
    const QString transit = dm.NewDocument();
    dm.SaveHeader(transit, {{"S_SUPPLIER", "SUP1"}, {"S_REMARK", "In transit from port"}});
    for (int i = 0; i < 4; ++i)
        dm.AddItem(transit, "H", QString("P%1").arg(i + 2));
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T' WHERE S_ID = ?", {transit});
    f.lvStockMainOL->setCurrentRow(0);
    f.lvStockMainOL->setCurrentRow(1);
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Receiving_Transit.png");

    // the purchase-order list over the window
    dm.tblMLedger().first();
    QTimer::singleShot(300, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) {
                testsupport::saveDialogPicture(d, Folder + "/Receiving_PurchaseOrders.png");
                d->reject();
            }
    });
    f.cxButton1Click();
}
