// Pictures of the Stock Receive window at 1366 x 768 (the Hold folder with a
// serial-tracked line, a note in transit, the purchase-order list), for a
// person to look at, and of its print dialog, the printed note's first PDF
// page and the stock history of a line. Not part of the test suite; the
// pictures go to /tmp/shots/30 and /tmp/shots/31.
#include "receiving/frm_Receiving.h"
#include "tests/receiving/LineTyping.h"
#include "receiving/dlg_ReceivingDoc.h"
#include "receiving/dlg_ReceivingInfo.h"
#include "receiving/dlg_PurchaseOrderList.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/LookCboDlg2.h"
#include "shell/UserLinkFilter.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/WindowPictures.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

using namespace receiving;

namespace {
const QString Folder = "/tmp/shots/30";
const QString PrintFolder = "/tmp/shots/31";
}

// Holds the set-up that both tests share. prepare() comes first in each of them; items, supplier
// and orders are then added by the test itself.
class ReceivingShots : public ProgramTest {
protected:
    // The store S01, the program's number pictures, a user in session with
    // the receiving's rights, the kind registered.
    void prepare()
    {
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        QTY_PICTURE = "0.000";
        AMT_PICTURE = COS_PICTURE = "0.00";
        RAT_PICTURE = "0.00";
        CUR_PICTURE = "0.0000";
        // Works on the pictures assigned above, so a picture changed after this call would not be
        // followed by its digits.
        DerivePictureDigits();
        window->UserCode = "U1";
        window->UserGroup = "G1";
        BeginSession("U1", "G1");
        grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST"});
        // The kind is registered before a receiving window is built or a note is made.
        RegisterReceivingKind();
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    }
    // Item `code` (link code 1) with its barcode and unit cost.
    void addItem(const QString &code, const QString &name, const QString &barcode, double cost, bool serial)
    {
        // The link id is the code with "-1" added, the form in which stock movement, serial
        // numbers and the history refer to the item. The order cost is 3 for every item and only
        // the unit cost varies.
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_SN)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, 3, 0, '2027-06-30', 0, 0, 0, 0, 'NM', 'T', 0, 0, ?)",
                 {code, code + "-1", name, barcode, cost, serial ? "T" : "F"});
    }
};

TEST_F(ReceivingShots, ReceivingWindow)
{
    prepare();
    // Switches on as many of the optional columns as possible, which is why the grid has to be
    // scrolled for the second picture. The file must be there before the window is built.
    env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=T\r\nSHOW_OTHER_COST_RECEIVE=T\r\nSHOW_BARCODE_ALL=T\r\n"
                               "SHOW_EXPIRED_RECEIVE=T\r\nSHOW_FOC_RECEIVE=T\r\nSHOW_ALU_ALL=T\r\n"
                               "SHOW_OTHERDESC_ALL=T\r\nLAST_BALANCE_RECEIVE=T\r\nSERIAL_NUMBER=T\r\n");
    SERIAL_NUMBER = "T";
    SN_COLUMN = "4";
    SN_LENGTH = "10";
    // Sends the printed note to a folder of the test's own. The print dialog below is given the
    // same one.
    env.writeFile("Register.ini", "[PRINTER]\r\nDIRECT_PRINTER_PDF=" + env.path("pdf") + "\r\n");
    FORM = env.path("forms");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE, M_TERMS, M_GST_NO) VALUES"
                               " ('SUP1', 'Harbour Trading', 'F', '30D', 'GST-0042')");
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Phone Charger 20W", "Soy Sauce"};
    for (int i = 0; i < 6; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        // Only the fifth item, the charger, is tracked by serial number. The unit costs run from
        // 2.5 to 7.5.
        addItem(code, names[i], "95500" + QString::number(i + 1), 2.5 + i, i == 4);
        db::exec(env.db("POSAPP"), "UPDATE MAS_STOCK SET M_STOCKPACK = ?, M_ALU = ?, M_ODESC = ? WHERE M_PLUCODE = ?",
                 {i == 1 ? "BTL" : "PCS", "A-" + QString::number(7100 + i), QString("Local name of ") + names[i], code});
        // P4 gets no movement row, so the pictures also show an item without a known balance. The
        // others have 40, 47, 54, 68 and 75, and P1 alone has 6 on the way out.
        if (i != 3)
            db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                                       " S_BALANCE, S_TRANSIT_OUT) VALUES ('S01', ?, '1', ?, ?, ?)",
                     {code, code + "-1", 40 + 7 * i, i == 0 ? 6 : 0});
    }
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_RECEIVE = 'RC', M_PURCHASE = 'PO', M_ADDR1 = 'Harbour Road 12',"
                               " M_ADDR2 = 'Port Town', M_TEL = '555-0100' WHERE M_CODE = 'S01'");
    // Status P, settle N and a validity date ahead of today are what the purchase-order list asks
    // for, so this order can be picked below and shows in the list.
    db::exec(env.db("POSSTK"),
             "INSERT INTO STK_MLEDGER (S_ID, S_REFNO, S_DOCUMENT, S_STORE_FROM, S_STORE_KEY, S_STATUS, S_SETTLE,"
             " S_VALIDDATE, S_SUPPLIER, S_REMARK, S_TERMS, S_COSTTTLDISC, S_COSTNETTTL, S_DATE, S_SALESPERSON)"
             " VALUES ('S01-P-0000000012-S01', '0000000012', 'P', 'S01', 'S01', 'P', 'N', ?, 'SUP1', 'June stock',"
             " '30D', 5, 480, ?, 'U1')",
             {QDateTime(QDate::currentDate().addDays(20), QTime(0, 0)), QDateTime(QDate::currentDate(), QTime(0, 0))});

    // Built now but shown only later: its data module is used to make the note first.
    TfrmReceiving f;
    TdmReceiving &dm = f.dmReceiving();
    const QString id = dm.NewDocument();
    dm.SaveHeader(id, {{"S_SUPPLIER", "SUP1"}, {"S_GST_NO", "GST-0042"}, {"S_TERMS", "30D"},
                       {"S_INVOICENO", "HT-20417"}, {"S_REMARK", "Morning delivery"},
                       {"S_PURCHASE", "HT-20417\nHT-20418"}});
    for (int i = 0; i < 6; ++i)
        dm.AddItem(id, "H", QString("P%1").arg(i + 1));
    // The tax is written before any quantity is typed, so that the line figures worked out by the
    // typing can already take the 6% into account.
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_GST_CODE_I = 'TX6', S_GST_PCN_I = 6, S_GST_TYPE_I = 'S'"
                               " WHERE S_ID = ?", {id});
    // Quantities from 12 to 72, typed line by line so that totals follow as they do for a user.
    for (int i = 0; i < 6; ++i)
        TypeIntoLine(dm, id, i + 1, Typed::Qty, 12 * (i + 1));
    TypeIntoLine(dm, id, 2, Typed::CostDisc, 4.2);
    for (int n = 1; n <= 6; ++n)
        db::exec(env.db("POSSTK"), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 5, 'P5-1', ?)",
                 {id, QString("CH-%1").arg(n, 4, 10, QChar('0'))});
    // Recalls the order inserted above into the note, by its ten-digit number and with today as
    // the date.
    dm.PickPurchaseOrder(id, "0000000012", QDate::currentDate());
    {
        // in the main window beside the navigation bar, as opened and maximised
        auto *g = new TfrmReceiving;
        // A window of its own, apart from f, because this picture shows it as a child of the main
        // window. It reads the note just made from the same databases.
        g->lvStockMainOL->setCurrentRow(1);   // Hold
        testsupport::shootInMainWindow(*window, *window->mdi(), g, testsupport::mainWindowShot("Receiving"));
        g->close();
        // The main window is put away before f is shown by itself, so that the two do not mix in
        // the next pictures.
        window->hide();
        testsupport::settleEvents();
    }
    f.resize(1366, 768);
    f.show();
    // Lets the waiting show and layout events run; without this a picture could catch the window
    // half drawn. The same call follows each change of folder or view below.
    testsupport::settleEvents();
    f.lvStockMainOL->setCurrentRow(1);   // Hold
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Receiving_Hold.png");
    // the look-up columns at the right of the grid
    f.wwDBGrid2->horizontalScrollBar()->setValue(f.wwDBGrid2->horizontalScrollBar()->maximum());
    testsupport::saveWindowPicture(&f, Folder + "/Receiving_Lookups.png");
    // Back to the left edge, or the pictures that follow would start in the middle of the columns.
    f.wwDBGrid2->horizontalScrollBar()->setValue(0);
    // "List Viewing": the note list above the header
    f.ListViewing1->trigger();
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Receiving_ListViewing.png");
    // Returns to the view without the note list, so that the later pictures have the same layout
    // as the first.
    f.NoListViewing1->trigger();
    testsupport::settleEvents();

    // the print dialog, the printed note and the history of a line
    QDir().mkpath(PrintFolder);
    // The window's current note is set by hand, since the dialogs below are opened straight from
    // the data module and not through a button.
    dm.CurrentId = id;
    {
        TdlgReceivingDoc dlg(dm, id, env.path("pdf"));
        dlg.cbTracking->setChecked(true);
        testsupport::saveDialogPicture(&dlg, PrintFolder + "/ReceivingDoc.png");
        // Called directly instead of being clicked, because it returns the path of the PDF that
        // the two tools below read.
        const QString pdf = dlg.BitBtn1Click(TdlgDocumentPrint::Output::Pdf);
        // Turns only the first page into a picture, at 80 dots per inch. The text version after it
        // keeps the layout, so columns can be compared as text.
        reporttest::run("pdftoppm", {"-r", "80", "-png", "-f", "1", "-l", "1", pdf, PrintFolder + "/ReceivingPdf"});
        reporttest::run("pdftotext", {"-layout", pdf, PrintFolder + "/ReceivingPdf.txt"});
    }
    // The lines pass as posted only while the history picture is taken. They are set back to H
    // right after it, so that the Hold folder's pictures that follow find them as they were.
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    {
        TdlgReceivingInfo dlg(dm);
        // Filled by link id and not by item code: "P2-1" is item P2.
        dlg.Fill("P2-1");
        testsupport::saveDialogPicture(&dlg, PrintFolder + "/ReceivingInfo.png");
    }
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});

    // a second note, sent in transit
    const QString transit = dm.NewDocument();
    dm.SaveHeader(transit, {{"S_SUPPLIER", "SUP1"}, {"S_REMARK", "In transit from port"}});
    for (int i = 0; i < 4; ++i)
        dm.AddItem(transit, "H", QString("P%1").arg(i + 2));
    // The mark and its time are written straight to the table, which the window does not notice by
    // itself. Hence the change of folder and back below.
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_TRANSIT = 'T', S_TRANSITDATE = ? WHERE S_ID = ?",
             {QDateTime(QDate::currentDate(), QTime(9, 30)), transit});
    f.lvStockMainOL->setCurrentRow(0);
    f.lvStockMainOL->setCurrentRow(1);
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Receiving_Transit.png");

    // the purchase-order list over the window
    dm.tblMLedger().first();
    // Set before the click at the end, which opens the list and returns only once it is closed.
    // The function runs from within the list's event loop.
    QTimer::singleShot(300, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) {
                testsupport::saveDialogPicture(d, Folder + "/Receiving_PurchaseOrders.png");
                // Closes the list without picking an order, so that the click returns and the test
                // can end.
                d->reject();
            }
    });
    f.cxButton1Click();
}

// The header with the currency and input-tax groups in each combination (and
// the longest totals), held in edit so that its boxes read as a user keys
// them; the purchase-order list with its "Order By" chooser, for a buyer and
// for a user with item links.
TEST_F(ReceivingShots, HeaderLayouts)
{
    prepare();
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_RECEIVE = 'RC', M_PURCHASE = 'PO', M_LOCALCOST = 'T'");
    // A long name on purpose, to show how the supplier box copes with it. The currency is the one
    // whose rate is added next.
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE, M_TERMS, M_GST_NO, M_CURRENCY)"
                               " VALUES ('SUP1', 'Harbour Trading Company (Far East) Ltd.', 'F', '30D', 'GST-0042',"
                               " 'USD')");
    // 4.2 local for 1 foreign, the same rate that the notes below carry in their header.
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_FOREIGN, M_LOCAL) VALUES"
                               " ('USD', 'US Dollar', 1, 4.2)");
    // Two buyers, so that the list's chooser has someone to pick besides the user in session.
    for (const char *user : {"U1", "U2"})
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES"
                                   " (?, ?, 'G1', 'x')", {user, QString("Buyer ") + user});
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg"};
    // Four-digit unit costs, 1250.5 to 1253.5, which together with large quantities test the room
    // in the number boxes.
    for (int i = 0; i < 4; ++i)
        addItem(QString("P%1").arg(i + 1), names[i], "95500" + QString::number(i + 1), 1250.5 + i, false);
    // Orders 0000000010 to 0000000012 over 480, 580 and 680. The middle one belongs to U2 and the
    // other two to U1, so a list held to one buyer differs from the full one.
    for (int i = 0; i < 3; ++i)
        db::exec(env.db("POSSTK"),
                 "INSERT INTO STK_MLEDGER (S_ID, S_REFNO, S_DOCUMENT, S_STORE_FROM, S_STORE_KEY, S_STATUS, S_SETTLE,"
                 " S_VALIDDATE, S_SUPPLIER, S_REMARK, S_COSTNETTTL, S_DATE, S_SALESPERSON) VALUES (?, ?, 'P', 'S01',"
                 " 'S01', 'P', 'N', ?, 'SUP1', ?, ?, ?, ?)",
                 {QString("S01-P-000000001%1-S01").arg(i), QString("000000001%1").arg(i),
                  QDateTime(QDate::currentDate().addDays(20), QTime(0, 0)), QString("Order %1").arg(i + 1),
                  480 + 100 * i, QDateTime(QDate::currentDate(), QTime(0, 0)), i == 1 ? "U2" : "U1"});

    // Each setup text goes under the [GENERAL] heading, and the name becomes part of the picture's
    // file name, so names must not repeat.
    struct Case {
        const char *name, *setup;
    } cases[] = {
        {"Neither", ""},
        {"Gst", "SHOW_GST_ALL=T\r\n"},
        {"Currency", "SHOW_CURRENCY_DELIVERY=T\r\n"},
        {"Both", "SHOW_CURRENCY_DELIVERY=T\r\nSHOW_GST_ALL=T\r\n"},
        {"BothLongTotals", "SHOW_CURRENCY_DELIVERY=T\r\nSHOW_GST_ALL=T\r\nSHOW_SELLING_PRICE=Y\r\n"
                           "SHOW_PROFITABLE_AMOUNT_RECEIVE=T\r\nSHOW_BARCODE_ALL=T\r\nSHOW_INVOICE_PURCHASE=T\r\n"},
    };
    for (const Case &c : cases) {
        // The file is written anew for each case and before the window is built, so no switch is
        // left over from the case before.
        env.writeFile("Setup.ini", QString("[GENERAL]\r\n") + c.setup);
        TfrmReceiving f;
        TdmReceiving &dm = f.dmReceiving();
        // Each pass makes a further note and none is removed, so the Hold folder holds one more
        // with every case.
        const QString id = dm.NewDocument();
        dm.SaveHeader(id, {{"S_SUPPLIER", "SUP1"}, {"S_GST_NO", "GST-0042"}, {"S_TERMS", "30D"},
                           {"S_INVOICENO", "HT-20417/B"}, {"S_REMARK", "Morning delivery, gate 3"},
                           {"S_CURRENCY", "USD"}, {"S_LOCAL", 4.2}, {"S_FOREIGN", 1},
                           {"S_CONTAINER", "MSKU 402117-3"}, {"S_CONTAINER_SEAL", "SL-0098812"},
                           {"S_MEMO", "Unload at bay 2; count cartons before signing"},
                           {"S_REFNO_CALL", "0000000042"}});
        for (int i = 0; i < 4; ++i)
            dm.AddItem(id, "H", QString("P%1").arg(i + 1));
        // As in the first test, the tax has to be on the lines before the quantities are typed.
        db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_GST_CODE_I = 'TX6', S_GST_PCN_I = 6,"
                                   " S_GST_TYPE_I = 'S' WHERE S_ID = ?", {id});
        for (int i = 0; i < 4; ++i)
            TypeIntoLine(dm, id, i + 1, Typed::Qty, 120 * (i + 1));
        f.resize(1366, 768);
        f.show();
        testsupport::settleEvents();
        f.lvStockMainOL->setCurrentRow(1);   // Hold
        testsupport::settleEvents();
        dm.tblMLedger().edit();   // the header open for keying
        testsupport::settleEvents();
        testsupport::saveWindowPicture(&f, Folder + "/Receiving_Layout_" + c.name + ".png");
        // Nothing was keyed, and the edit is dropped before the window and its tables go at the
        // end of the pass.
        dm.tblMLedger().cancel();
    }

    // the purchase-order list and its "Order By" chooser
    for (const int link : {0, 1}) {
        // Set before the list is built, because the list takes its shape and its choice of orders
        // from it: 0 for a buyer who sees them all, 1 for a user with links.
        UserLinkType = link;
        TfrmReceiving f;
        TdmReceiving &dm = f.dmReceiving();
        // The list needs a current note to work for, so an empty one is made.
        dm.CurrentId = dm.NewDocument();
        TdlgPurchaseOrderList list(dm, QDate::currentDate(), &f);
        if (link == 0) {
            testsupport::saveDialogPicture(&list, Folder + "/Receiving_PurchaseOrders_All.png");
            // Setting the text does not run the handler that a user's choice would, so it is
            // called by hand on the next line to narrow the list to U2.
            list.wwDBLookupCombo7->edit()->setText("U2");
            list.wwDBLookupCombo7CloseUp();
            testsupport::saveDialogPicture(&list, Folder + "/Receiving_PurchaseOrders_U2.png");
        } else {
            testsupport::saveDialogPicture(&list, Folder + "/Receiving_PurchaseOrders_Linked.png");
        }
        // Hidden while the window that owns it still exists; both go at the end of the pass.
        list.hide();
    }
    // The setting belongs to the whole program and outlives the fixture, so it is put back for the
    // tests that run after this one.
    UserLinkType = 0;
}
