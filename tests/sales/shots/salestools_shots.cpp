// Pictures of the sales-document tools for a person to look at (not a test):
// the quotation window inside the main window (1366 x 768, navigation bar
// shown, as opened and maximised) with the item lookup over the grid
// dropped down, the ship-address dialog, a package's stock history and the
// integration pull list. They go to $SHOTS_FOLDER or /tmp/shots/main-window.
#include "sales/SalesDocTools.h"
#include "sales/SalesKinds.h"
#include "sales/dlg_ApiIntgr_Pull.h"
#include "sales/dlg_ChangeAddr.h"
#include "sales/dlg_SalesDocInfo.h"
#include "sales/frm_SalesDocument.h"

#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QComboBox>
#include <QListWidget>
#include <QTableView>
#include <QTimer>

using namespace sales;

class SalesToolsShots : public ProgramTest {};

// Settings, registrations and master rows come first, then the quotation window and its documents.
// The dialogs that follow all work on the same window and module, so the ledger rows located on
// the way decide what each of them shows.
TEST_F(SalesToolsShots, ToolsAndDialogs)
{
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    window->UserCode = "U1";
    window->UserGroup = "G1";
    // The session gets the same user and group as the main window.
    BeginSession("U1", "G1");
    QTY_PICTURE = "0.000";
    AMT_PICTURE = COS_PICTURE = RAT_PICTURE = "0.00";
    // The options are written before the quotation window is constructed, so they are in place
    // whenever it reads them.
    ini::IniFile setup(env.path("Setup.ini"));
    setup.writeString("GENERAL", "SHOW_GST_ALL", "T");
    setup.writeString("GENERAL", "SHOW_PERCENTAGE_FIGURE_ALL", "T");
    RegisterSalesKinds();
    db::Database sys = env.db("POSSYS"), app = env.db("POSAPP"), stk = env.db("POSSTK");
    // The second store is there for the last history picture, which switches from S01 to S02. Only
    // the first pair spells out its type; the braces after it take that type over.
    for (const auto &[code, name] : {std::pair{"S01", "Main Store"}, {"S02", "Harbour Branch"}})
        db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                 {code, name});
    // The shipping details are the same as those written into the quotation header further down,
    // so customer and document agree.
    db::exec(app, "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_TERMS, M_SHIPDESC, M_SHIP1, M_SHIP2,"
                  " M_SHIPPOST, M_SHIPTEL, M_SHIPPTC) VALUES ('C1', 'Harbour Cafe', 'P1', '30D', 'Harbour Cafe (kitchen)',"
                  " '12 Quay Road', 'Pier 3', '40100', '03-5512 0042', 'Mr. Tan')");
    db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                  " M_ACTIVE) VALUES ('SRO', '1', 'SR', 'O', 'S', 6, 'T')");
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Breakfast Pack"};
    for (int i = 0; i < 5; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        // Only the fifth item, P5, gets type HM; the others are NM. Costs climb by 1 from 2.5, so
        // P1 costs 2.5 and P5 costs 6.5.
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL,"
                 " M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT)"
                 " VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, '2030-01-01', 0, 0, 0, 0, ?, 'T', 0, 0,"
                 " 'SR', 'O', 'S')",
                 {code, code + "-00", names[i], "95500" + QString::number(i + 1), 2.5 + i, 2.5 + i,
                  i == 4 ? "HM" : "NM"});
        // Prices climb by 2 from 4.9 at level P1, the customer's level: P1 sells at 4.9 and the
        // pack P5 at 12.9.
        db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID, M_QTY,"
                      " M_OFQTY) VALUES (?, '00', 'P1', ?, ?, 1, 1)",
                 {code, 4.9 + 2 * i, code + "-00"});
    }
    // the pack holds rice, oil and sugar
    for (int i = 1; i <= 3; ++i) {
        // Each part enters the pack once. The link keys must match those of the stock rows above,
        // P5-00 for the pack and P1-00 to P3-00 for the parts.
        db::exec(app, "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                      " M_HMPLULINKID, M_QTY) VALUES ('P5', '00', 'P5-00', ?, '00', ?, 1)",
                 {QString("P%1").arg(i), QString("P%1-00").arg(i)});
        // The balance is ten times the item number, plus 5 in S02: item P2 has 20 in S01 and 25 in
        // S02. The stores therefore differ in every part, while committed quantity and average
        // cost are the same.
        for (const char *store : {"S01", "S02"})
            db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_COMMIT_OUT,"
                          " S_AVGCOST) VALUES (?, ?, '00', ?, ?, 2, 3)",
                     {store, QString("P%1").arg(i), QString("P%1-00").arg(i), 10 * i + (QString(store) == "S02" ? 5 : 0)});
    }
    // The third value is stored with blanks around it, so the pull list meets a name that is not
    // trimmed as well as two that are.
    for (const auto &[key, value] : {std::pair{"Mas_Stock", "Stock Maintenance"}, {"Mas_StockPrice", "Stock Price Maintenance"},
                                     {"Mas_Customer", "  Customer Maintenance "}})
        db::exec(app, "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES ('API_INTEGRATION', ?, ?)",
                 {key, value});

    auto *f = new TfrmQuotation;
    TdmSalesDocument &dm = f->module();
    // two posted quotations of the pack before this one
    for (int n = 0; n < 2; ++n) {
        // The document is made as a held one and gets its item under status H. Only then are
        // header and lines switched to P, both of them, so that they agree. No posting routine
        // runs, so the stock balances inserted above stay as they are.
        const QString posted = dm.NewSalesDocument();
        db::exec(stk, "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1' WHERE S_ID = ?", {posted});
        dm.AddItem(posted, "H", "P5");
        db::exec(stk, "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {posted});
        db::exec(stk, "UPDATE STK_SLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {posted});
    }
    // Made after the two posted quotations, so this one is the newest and the only one still held.
    const QString id = dm.NewSalesDocument();
    // Writes past the datasets; the window sees these values after the RefreshDatasets() call
    // below.
    db::exec(stk, "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_TERMS = '30D', S_SHIPDESC = 'Harbour Cafe (kitchen)',"
                  " S_SHIP1 = '12 Quay Road', S_SHIP2 = 'Pier 3', S_SHIPPOST = '40100', S_SHIPPTC = 'Mr. Tan',"
                  " S_MEMO = 'Deliver before 9 am' WHERE S_ID = ?",
              {id});
    // One line for each item, the pack included; the history dialog later looks for that P5 line.
    for (int i = 0; i < 5; ++i)
        dm.AddItem(id, "H", QString("P%1").arg(i + 1));
    f->lvStockMainOL->setCurrentRow(1);
    // Called by hand with the row just selected, so the folder is switched without relying on the
    // list's signal.
    f->lvStockMainOLSelectItem(1);
    dm.CurrentId = id;
    dm.RefreshDatasets();
    // The position is set after the refresh. The address dialog is later bound to this same
    // dataset, so the row found here is the one whose address it shows.
    dm.tblMLedger().locate("S_ID", id);
    testsupport::shootInMainWindow(*window, *window->mdi(), f, testsupport::mainWindowShot("SalesTools_Quotation"));

    // the item lookup over the grid, dropped down
    SalesDocTools *tools = f->findChild<SalesDocTools *>("SalesDocTools");
    // Scheduled before DropDown(), because a statement placed after that call would run only once
    // it had returned. The lambda fires from whichever event loop is running after 300 ms.
    QTimer::singleShot(300, [&] {
        // The lookup is found by what it is, a visible top-level dialog other than the main
        // window, as the test has no pointer to it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != window.get() && w->inherits("QDialog")) {
                testsupport::saveDialogOverMainWindow(*window, w, testsupport::mainWindowShot("SalesTools_ItemLookup.png"));
                // The rejection is queued, so it runs after this lambda has finished and not in
                // the middle of the loop over the widgets.
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
            }
    });
    tools->LookupComboDg1->DropDown();

    {
        // Each dialog lives in its own block and is destroyed before the next one opens, and
        // before the window that is its parent is closed.
        TdlgChangeAddr addr(f);
        addr.Bind(dm.tblMLedger(), "Q", f->wwDBGrid2);
        testsupport::saveDialogOverMainWindow(*window, &addr, testsupport::mainWindowShot("SalesTools_ShipAddress.png"));
    }
    {
        // Moves the line dataset to the pack before the dialog is built on the module; Fill() then
        // gets the same pack by its link key.
        dm.tblSLedger().locate("S_PLUCODE", "P5");
        TdlgQuotationInfo info(dm, "S01", f);
        info.Fill("P5-00");
        testsupport::saveDialogOverMainWindow(*window, &info, testsupport::mainWindowShot("SalesTools_PackageHistory.png"));
        // The store is picked by the code kept as item data, so neither its caption nor its place
        // in the box matters.
        info.cbStore->setCurrentIndex(info.cbStore->findData("S02"));
        testsupport::saveDialogOverMainWindow(*window, &info,
                                              testsupport::mainWindowShot("SalesTools_PackageHistory_S02.png"));
    }
    {
        // Gets the database that received the API_INTEGRATION rows above.
        TdlgApiIntgr_Pull pull(app, f);
        testsupport::saveDialogOverMainWindow(*window, &pull, testsupport::mainWindowShot("SalesTools_Pull.png"));
    }
    f->close();
    testsupport::settleEvents();
}
