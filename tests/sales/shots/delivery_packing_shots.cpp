// Pictures of the delivery's packing and commitment dialogs for a person to
// look at (not a test): the commitment rebuild's log, a package's delivery
// history, the packing status list and the output-tax chooser, each over
// the main window (1366 x 768). They go to $SHOTS_FOLDER or
// /tmp/shots/main-window.
#include "sales/DeliveryPacking.h"
#include "sales/SalesKinds.h"
#include "sales/SalesPosting.h"
#include "sales/dlg_DeliveryInfo.h"
#include "sales/dlg_GSTAdjust.h"
#include "sales/dlg_IntrBillNoteInfo.h"
#include "sales/dlg_SendCommit.h"
#include "sales/dm_Sales.h"
#include "sales/frm_Delivery.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace sales;

// Seeds the three databases with a store, customers, taxes and five items, then makes seven
// deliveries through one sales module and moves them into different stages. Two are posted and
// five stay held, each of those with its own packing state. The dialogs are then opened one after
// another on this shared data and photographed over the same main window. Data comes first and
// pictures last, because each dialog shows what the earlier steps left in the databases. The
// drop-down menu needs a timer, since opening it blocks the test.
class DeliveryShots : public ProgramTest {};

TEST_F(DeliveryShots, PackingAndCommitmentDialogs)
{
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    window->UserCode = "U1";
    window->UserGroup = "G1";
    BeginSession("U1", "G1");
    QTY_PICTURE = "0.000";
    AMT_PICTURE = COS_PICTURE = RAT_PICTURE = "0.00";
    ini::IniFile setup(env.path("Setup.ini"));
    setup.writeString("GENERAL", "SHOW_PERCENTAGE_FIGURE_ALL", "T");
    RegisterSalesKinds();
    // The kinds must be registered first: the "D" kind is looked up and its hooks are used at
    // once. Assigning a fresh settings object puts the delivery posting settings back to their
    // defaults.
    std::dynamic_pointer_cast<DeliveryHooks>(documents::FindKind("D")->hooks)->delivery = DeliveryPostingSettings{};
    db::Database sys = env.db("POSSYS"), app = env.db("POSAPP"), stk = env.db("POSSTK");
    db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                  " M_DOCUMENT_UPDATE) VALUES ('S01', 'Main Store', 'P1', 'T', 'F', '')");
    // Both customers are on price level P1, the only level for which the items below get a price.
    for (const auto &[code, name] : {std::pair{"C1", "Harbour Cafe"}, {"C2", "Hilltop Bakery"}})
        db::exec(app, "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES (?, ?, 'P1')", {code, name});
    // Only the first entry is spelled out as a tuple; the plain braces after it take its type. The
    // symbol is bound a second time to build the long description, as in "SR output tax".
    for (const auto &[code, symbol, group, rate] :
         {std::tuple{"SRO", "SR", "S", 6}, {"ZRO", "ZR", "Z", 0}, {"ESO", "ES", "E", 0}, {"TAX1", "TAX1", "S", 6}})
        db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_LONGDESC, M_TAX_TRANSACTION,"
                      " M_TAX_GROUP, M_RATE, M_ACTIVE) VALUES (?, '1', ?, ?, 'O', ?, ?, 'T')",
                 {code, symbol, QString(symbol) + " output tax", group, rate});
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Breakfast Pack"};
    // Costs, prices and stock rise with the index so that rows can be told apart in the pictures.
    // For i = 4 the item is P5 with barcode 955005, cost 6.5, price 4.9 + 8 = 12.9, balance 80 and
    // type HM; the other four are NM.
    for (int i = 0; i < 5; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL)"
                 " VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, '2030-01-01', 0, 0, 0, 0, ?, 'T', 0, 0)",
                 {code, code + "-00", names[i], "95500" + QString::number(i + 1), 2.5 + i, 2.5 + i,
                  i == 4 ? "HM" : "NM"});
        db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID, M_QTY,"
                      " M_OFQTY) VALUES (?, '00', 'P1', ?, ?, 1, 1)",
                 {code, 4.9 + 2 * i, code + "-00"});
        // The outgoing commitment starts at zero for each item, so the seed itself reserves
        // nothing.
        db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_COMMIT_OUT,"
                      " S_AVGCOST) VALUES ('S01', ?, '00', ?, ?, 0, 3)",
                 {code, code + "-00", 40 + 10 * i});
    }
    // The pack P5 consists of one each of P1, P2 and P3; P4 is not part of it.
    for (int i = 1; i <= 3; ++i)
        db::exec(app, "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                      " M_HMPLULINKID, M_QTY) VALUES ('P5', '00', 'P5-00', ?, '00', ?, 1)",
                 {QString("P%1").arg(i), QString("P%1-00").arg(i)});

    ui::ScriptedDialogs answers;
    TdmDelivery dm(sys, app, stk);
    // held deliveries in each packing state, two of them reserved; two posted of the pack
    QStringList ids;
    const char *remarks[] = {"Morning run", "Kitchen stock", "Weekly order", "Pier 3 drop", "Urgent"};
    // Even numbers go to C1 and odd ones to C2, and the five remarks start again at n = 5. The
    // first two deliveries carry the pack: n = 0 gets P5 and P2, n = 1 gets P5 and P3. Later ones
    // take two neighbouring items, wrapping round at P4, so n = 3 gets P4 and P1. The two lines of
    // a delivery never hold the same item.
    for (int n = 0; n < 7; ++n) {
        const QString id = dm.NewSalesDocument();
        db::exec(stk, "UPDATE STK_MLEDGER SET S_CUSTOMER = ?, S_REMARK = ? WHERE S_ID = ?",
                 {n % 2 ? "C2" : "C1", remarks[n % 5], id});
        dm.AddItem(id, "H", n < 2 ? "P5" : QString("P%1").arg(1 + n % 4));
        dm.AddItem(id, "H", QString("P%1").arg(1 + (n + 1) % 4));
        ids << id;
    }
    PackingCall call;
    call.currentItem = "P1";
    call.confirm = false;
    SendCommit(dm, ids[2], call);
    SendCommit(dm, ids[3], call);
    // Only the two deliveries with the pack are posted, which gives the history dialogs below
    // something to list.
    for (int n = 0; n < 2; ++n) {
        documents::PostingSettings s;
        s.stockPost = "Y";
        s.confirm = false;
        s.quiet = true;
        documents::DocumentPosting(dm, s).Update(ids[n]);
    }
    // The list runs parallel to ids. Its two empty entries stand for the posted deliveries and are
    // never read, as the loop starts at 2. The states are written last, so they hold whatever the
    // reserving step above stored.
    const char *states[] = {"", "", "N", "R", "L", "C", "R"};
    for (int n = 2; n < 7; ++n)
        db::exec(stk, "UPDATE STK_MLEDGER SET S_SETTLE = ? WHERE S_ID = ?", {states[n], ids[n]});

    window->resize(1366, 768);
    window->show();
    {
        TdlgSendCommit rebuild(sys, stk, window.get());
        // The reply has to be queued before the start handler runs, so that a question finds its
        // answer waiting instead of a person.
        answers.answer(ui::Ok);
        rebuild.show();
        rebuild.BtnStartClick();
        testsupport::saveDialogOverMainWindow(*window, &rebuild, testsupport::mainWindowShot("Delivery_RebuildLog.png"));
    }
    {
        // The dialog receives the module and not a document id, so the current delivery is chosen
        // before the dialog is built and filled.
        dm.CurrentId = ids[0];
        TdlgDeliveryInfo info(dm, "S01", window.get());
        info.Fill("P5-00");
        testsupport::saveDialogOverMainWindow(*window, &info, testsupport::mainWindowShot("Delivery_PackageHistory.png"));
        dm.CurrentId = ids[1];
        TdlgDeliveryInfo lines(dm, "S01", window.get());
        // P2 is not a line of its own on this second delivery; it belongs there only as a
        // component of the pack P5.
        lines.Fill("P2-00");
        testsupport::saveDialogOverMainWindow(*window, &lines, testsupport::mainWindowShot("Delivery_ItemHistory.png"));
    }
    {
        TdlgIntrBillNoteInfo list(stk, app, window.get());
        list.ShowList("D", "S01", false);
        testsupport::saveDialogOverMainWindow(*window, &list, testsupport::mainWindowShot("Delivery_PackingList.png"));
    }
    {
        // This dialog is given just the application database, where the four tax rows were seeded,
        // and is photographed as it stands after construction.
        TdlgGSTAdjust gst(app, window.get());
        testsupport::saveDialogOverMainWindow(*window, &gst, testsupport::mainWindowShot("Delivery_GstAdjust.png"));
    }

    // the delivery window with its packing drop-down open
    auto *f = new TfrmDelivery;
    f->lvStockMainOL->setCurrentRow(1);
    f->lvStockMainOLSelectItem(1);
    // The refresh comes before the search so that the cursor is placed among the reloaded rows.
    // The delivery chosen is the first held one, in state N.
    f->module().RefreshDatasets();
    f->module().tblMLedger().locate("S_ID", ids[2]);
    testsupport::shootInMainWindow(*window, *window->mdi(), f, testsupport::mainWindowShot("Delivery_Packing"));
    // The timer must be armed before showMenu, which does not return until the menu is closed. The
    // lambda runs inside that wait, so its references to the window and the form are still valid.
    QTimer::singleShot(300, [&] {
        QPixmap screen = window->grab();
        QMenu *menu = f->ReadyToPackButton->menu();
        // a pop-up is a window of its own: drawn where it drops, above the
        // button at the bottom of the screen
        const QPoint button = f->ReadyToPackButton->mapTo(window.get(), QPoint(0, 0));
        QPainter p(&screen);
        // The menu's bottom edge is set on the button's top edge: with a button at y = 700 and a
        // menu 120 high, drawing starts at y = 580.
        p.drawPixmap(QPoint(button.x(), button.y() - menu->height()), menu->grab());
        p.end();
        screen.save(testsupport::mainWindowShot("Delivery_PackingDropDown.png"));
        // Closing the menu is what lets showMenu return; without it the test would hang here.
        menu->close();
    });
    f->ReadyToPackButton->showMenu();
    f->close();
    // Pending events are handled while the module and the databases are still in scope.
    testsupport::settleEvents();
}
