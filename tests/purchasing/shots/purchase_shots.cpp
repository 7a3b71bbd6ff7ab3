// Pictures of the purchase order window (Hold folder, tax and currency
// columns shown) at 1366 x 768, with sample rows, for a person to look at.
// Not part of the test suite; the pictures go to /tmp/shots/29.
#include "tests/support/HeldWrites.h"
#include "purchasing/frm_Purchase.h"
#include "tests/purchasing/TypedFigures.h"
#include "purchasing/dlg_PurchaseINVC.h"

#include "platform/db/Table.h"
#include "shell/LookCboDlg2.h"
#include <QComboBox>
#include <QPushButton>

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>

using namespace purchasing;

namespace {
// The second test uses this folder too when SHOTS_FOLDER is not set.
const QString Folder = "/tmp/shots/29";
}

// Gives the pictures a suite name of their own; the environment and the main window used below
// come from ProgramTest.
class PurchaseShots : public ProgramTest {};

TEST_F(PurchaseShots, PurchaseWindow)
{
    QDir().mkpath(Folder);
    // These settings are globals shared by the whole program, so they are assigned before the
    // first purchase window is built.
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    // the program's number pictures as a fresh installation reads them
    QTY_PICTURE = "0.000";
    AMT_PICTURE = COS_PICTURE = "0.00";
    RAT_PICTURE = "0.00";
    CUR_PICTURE = "0.0000";
    // The switches for the optional columns are written to the ini file ahead of the first window
    // as well.
    ini::IniFile setup(env.path("Setup.ini"));
    for (const char *key : {"SHOW_GST_ALL", "SHOW_CURRENCY_DELIVERY", "SHOW_BALANCE_COMMIT_IN_OUT_PURCHASE",
                            "SHOW_LPCOST_LPDATE_PURCHASE"})
        setup.writeString("GENERAL", key, "T");
    RegisterPurchaseKind();
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE, M_TERMS) VALUES"
                               " ('SUP1', 'Harbour Trading', 'F', '30D')");
    // One USD is 4.2 in local money: M_LOCAL is the local side and M_FOREIGN the currency's side.
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_EXCHANGE (M_CODE, M_LOCAL, M_FOREIGN) VALUES ('USD', 4.2, 1)");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES"
                               " ('Purchase', 'Invoice Prefix0', 'HT-')");
    // Seven items, but only the first six go on the order; P7 is kept back for the line keyed in
    // the grid near the end.
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Green Tea 100s", "Soy Sauce",
                           "Jasmine Rice 10kg"};
    // The order cost rises by 1 with each item, from 2.5 for P1 to 8.5 for P7, so the rows can be
    // told apart in the pictures. The link id is the code with "-1" added.
    for (int i = 0; i < 7; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, ?, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0)",
                 {code, code + "-1", names[i], "95500" + QString::number(i + 1), 2.5 + i});
    }
    // There is no WHERE, so every item gets the pack and an ALU made from its code, such as A-P1.
    db::exec(env.db("POSAPP"), "UPDATE MAS_STOCK SET M_STOCKPACK = 'PCS', M_ALU = 'A-' || M_PLUCODE");
    // Only the first four items have stock figures, with balances of 40, 33, 26 and 19. Lines five
    // and six therefore show the balance and last cost columns for items without a movement row.
    for (int i = 0; i < 4; ++i)
        db::exec(env.db("POSSTK"),
                 "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_COMMIT_IN,"
                 " S_COMMIT_OUT, S_LPCOST, S_LPDATE) VALUES ('S01', ?, '1', ?, ?, ?, ?, ?, ?)",
                 {QString("P%1").arg(i + 1), QString("P%1-1").arg(i + 1), 40 - 7 * i, 12 * i, i, 2.4 + i,
                  QDateTime(QDate(2026, 11, 3 + i), QTime(0, 0))});
    // Built now for its data module, which makes the order, but shown only after the main window's
    // picture is done.
    TfrmPurchase f;
    TdmPurchase &dm = f.dmPurchase();
    const QString id = dm.NewDocument();
    // The header is filled straight in the table, by the id that NewDocument returned.
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1', S_TERMS = '30D', S_GST_NO = 'G1' WHERE S_ID = ?",
             {id});
    for (int i = 0; i < 6; ++i)
        dm.AddItem(id, "H", QString("P%1").arg(i + 1));
    // The tax code and percentage go into all lines of the order by SQL, whereas the quantities
    // below are typed through the data module.
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_GST_CODE_I = 'TX', S_GST_PCN_I = 6 WHERE S_ID = ?", {id});
    for (int i = 0; i < 6; ++i)
        TypeIntoLine(dm, id, i + 1, "S_QTY", 12 * (i + 1));
    // At P2's order cost of 3.5 the 24 pieces come to 84, so 4.2 is a discount of 5%.
    TypeIntoLine(dm, id, 2, "S_COSTDISC", 4.2);
    {
        // in the main window beside the navigation bar, as opened and maximised
        // (a user in session: the main window asks nobody to log in)
        window->UserCode = "U1";
        window->UserGroup = "G1";
        // A second purchase window, on the heap because it is shown inside the main window's MDI
        // area; f stays a window of its own.
        auto *g = new TfrmPurchase;
        g->lvStockMainOL->setCurrentRow(1);   // Hold
        testsupport::shootInMainWindow(*window, *window->mdi(), g, testsupport::mainWindowShot("Purchase"));
        g->close();
        // The main window is put away and the pending events are run before f is shown, so the two
        // do not mix.
        window->hide();
        testsupport::settleEvents();
    }
    // The size is set before the window is shown, so it is laid out once at the size the pictures
    // need.
    f.resize(1366, 768);
    f.show();
    // Layout and repainting wait in the event queue. Running it after each step matters, since
    // otherwise a picture could show the state before the step.
    testsupport::settleEvents();
    f.lvStockMainOL->setCurrentRow(1);   // Hold
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Purchase_Hold.png");
    // the columns further right: balances, last cost, due and sent, tax
    f.wwDBGrid2->horizontalScrollBar()->setValue(f.wwDBGrid2->horizontalScrollBar()->maximum());
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Purchase_Hold_Right.png");
    // "List Viewing": the order list above the header
    f.wwDBGrid2->horizontalScrollBar()->setValue(0);
    f.ListViewing1->trigger();
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Purchase_ListViewing.png");
    f.wwDBGrid1->horizontalScrollBar()->setValue(f.wwDBGrid1->horizontalScrollBar()->maximum());
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Purchase_ListViewing_Right.png");
    // Goes back to the layout without the list, which the header and line pictures below start
    // from.
    f.NoListViewing1->trigger();
    testsupport::settleEvents();

    // KL- goes through the button's handler, while SG- stays in the box, so the picture has both
    // an entered prefix and one still being typed.
    TdlgPurchaseINVC prefixes(env.db("POSAPP"));
    prefixes.wwDBEdit1->setText("KL-");
    prefixes.cxButton1Click();
    prefixes.wwDBEdit1->setText("SG-");
    testsupport::saveDialogPicture(&prefixes, Folder + "/PurchaseINVC.png");

    // the header being edited: the supplier and currency look-ups, the
    // prefix with its "+" and "=", the line's tax box in the line bar
    f.wwDBGrid2->horizontalScrollBar()->setValue(0);
    // After the refresh another order may be the current one, so this one is located by its id
    // before the edit starts; otherwise the wrong header could be opened.
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    dm.tblMLedger().edit();
    f.cbPrefix->setEditText("HT-");
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Purchase_HeaderEdit.png");
    // The header is posted before a line is added, so the two tables are not in edit at the same
    // time.
    dm.tblMLedger().post();
    testsupport::settleEvents();

    // a new line keyed in the grid: the item box in the Sku Code cell, then
    // the code taken and priced for the supplier
    db::Table &lines = dm.tblSLedger();
    // The new row has to exist before its cell can be addressed: lines.row() then gives its place
    // in the grid, and column 0 is the code cell.
    lines.append();
    testsupport::settleEvents();
    QAbstractItemModel *model = f.wwDBGrid2->model();
    const QModelIndex code = model->index(lines.row(), 0);
    f.wwDBGrid2->setCurrentIndex(code);
    f.wwDBGrid2->edit(code);
    testsupport::settleEvents();
    // The box is looked up after the cell has gone into edit and the events have run. If it is not
    // there, nothing is typed and the pictures are still taken.
    if (auto *box = f.wwDBGrid2->findChild<TLookupComboDg *>("LookupComboDg1"))
        box->edit()->setText("P7");
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Purchase_ItemBox.png");
    // Moving to another column leaves the code cell, and this is what hands the typed P7 over to
    // the line.
    f.wwDBGrid2->setCurrentIndex(model->index(lines.row(), 5));
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Purchase_TypedLine.png");
    // The line may no longer be in edit after the cell change and the events, so it is posted only
    // if it still is.
    if (lines.inEditMode())
        lines.post();
    testsupport::settleEvents();

    // "&Grid Size": the header's room goes to the lines
    f.cxButtonGridSize->click();
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Purchase_GridSize.png");
}

// The order header with every box the installation can show (tax sums,
// profit and price totals, currency) on a 1366 x 768 window, browsed and
// being edited, and maximised in the main window. The pictures go to
// $SHOTS_FOLDER (else /tmp/shots/29).
TEST_F(PurchaseShots, HeaderBoxes)
{
    // The variable lets a run put these pictures elsewhere, for instance to compare two sets; an
    // empty value counts as not set.
    QString folder = qEnvironmentVariable("SHOTS_FOLDER");
    if (folder.isEmpty())
        folder = Folder;
    QDir().mkpath(folder);
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    QTY_PICTURE = "0.000";
    AMT_PICTURE = COS_PICTURE = RAT_PICTURE = "0.00";
    CUR_PICTURE = "0.0000";
    // Unlike the first test, this one turns on the profit, selling price and invoice switches,
    // which bring further boxes into the header.
    ini::IniFile setup(env.path("Setup.ini"));
    for (const char *key : {"SHOW_GST_ALL", "SHOW_CURRENCY_DELIVERY", "SHOW_PROFITABLE_AMOUNT_PURCHASE",
                            "SHOW_SELLING_PRICE_PURCHASE", "SHOW_INVOICE_PURCHASE"})
        setup.writeString("GENERAL", key, "T");
    RegisterPurchaseKind();
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE, M_PURCHASE, M_LOCALCOST) VALUES ('S01', 'Harbour Road Store', 'P1',"
                               " 'T', 'F', '', 'PO', 'T')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE, M_TERMS) VALUES"
                               " ('SUP1', 'Harbour Trading', 'F', '30D')");
    // The terms code 30D on the supplier and the order gets a record here, so there is a
    // description to go with it.
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_TERMS (M_CODE, M_DESC) VALUES ('30D', 'Thirty days')");
    for (int i = 0; i < 4; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, ?, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0)",
                 {code, code + "-1", "Item " + code, "95500" + QString::number(i + 1), 2.5 + i});
    }
    window->UserCode = "U1";
    window->UserGroup = "G1";
    // This one window both makes the order and is pictured in the main window, so it is on the
    // heap and not a local like g below.
    auto *f = new TfrmPurchase;
    TdmPurchase &dm = f->dmPurchase();
    const QString id = dm.NewDocument();
    // Boxes that a new order would leave blank, such as the tracking number, the overall discount
    // and the posting user, are given values so that the picture shows them filled.
    db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1', S_TERMS = '30D', S_GST_NO = 'GST-0042',"
                               " S_COSTTTLDISC = 5, S_SETTLE = 'K', S_TOARSYS = 'T', S_TRACKING = 'TRK-2026-0077',"
                               " S_USER_POST = 'U1' WHERE S_ID = ?",
             {id});
    for (int i = 0; i < 4; ++i)
        dm.AddItem(id, "H", QString("P%1").arg(i + 1));
    // The line figures are worked out in the statement, so they have to be changed together: with
    // 12 pieces the price is 1.5 * cost, the selling total 12 * 1.5 = 18 * cost, and the tax 6% of
    // 12 * cost, or 0.72 * cost. At a cost of 2.5 that is 30 for the cost total, 45 for the
    // selling total and 1.80 tax.
    db::exec(env.db("POSSTK"), "UPDATE STK_SLEDGER SET S_QTY = 12, S_COSTTOTAL = 12 * S_COST, S_PRICE = S_COST * 1.5,"
                               " S_TOTAL = 18 * S_COST, S_GST_TYPE_I = 'S', S_GST_PCN_I = 6,"
                               " S_GST_AMT_I = 12 * S_COST, S_GST_TAX_I = 0.72 * S_COST WHERE S_ID = ?",
             {id});
    // Has to come after the UPDATE above, which wrote the lines past the data module and left the
    // header's totals behind.
    HeldTotals(dm, id);
    // The rows were changed by SQL, so the datasets have to read them again before the window
    // shows them.
    dm.RefreshDatasets();
    f->lvStockMainOL->setCurrentRow(1);   // Hold
    // Located after the folder is chosen, because changing the folder can change which orders are
    // listed and which one is current.
    dm.tblMLedger().locate("S_ID", id);
    testsupport::shootInMainWindow(*window, *window->mdi(), f, folder + "/PurchaseHeader_MainWindow");
    // The first window is closed and the events are run before the next one opens the same order.
    f->close();
    window->hide();
    testsupport::settleEvents();

    // A fresh window with datasets of its own; it finds the order in the database by the id kept
    // from above.
    TfrmPurchase g;
    g.resize(1366, 768);
    g.show();
    testsupport::settleEvents();
    g.lvStockMainOL->setCurrentRow(1);   // Hold
    g.dmPurchase().tblMLedger().locate("S_ID", id);
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&g, folder + "/PurchaseHeader_Browse.png");
    g.dmPurchase().tblMLedger().edit();
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&g, folder + "/PurchaseHeader_Edit.png");
    // Gives up the edit without saving, so no open edit is left when g is destroyed at the end of
    // the test.
    g.dmPurchase().tblMLedger().cancel();
}
