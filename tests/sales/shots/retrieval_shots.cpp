// Pictures of "Retrieve Quotation" (over the sales-order window) and
// "Retrieve Sales Order" (over the main window, its delivery open without a
// window) after "Due All", as they open over the main window on a 1366 x 768
// screen; for a person to look at. Not part of the test suite; the pictures
// go to $SHOTS_FOLDER, else /tmp/shots/58.
#include "sales/SalesKinds.h"
#include "sales/dlg_Retrieve.h"
#include "sales/frm_SalesDocument.h"

#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QDir>
#include <QListWidget>

using namespace sales;

namespace {

// An empty SHOTS_FOLDER is treated like a missing one. The folder is created here, parents
// included, before a picture is saved to it.
QString folder()
{
    QString f = qEnvironmentVariable("SHOTS_FOLDER");
    if (f.isEmpty())
        f = QStringLiteral("/tmp/shots/58");
    QDir().mkpath(f);
    return f;
}

} // namespace

// source() writes a posted document straight into the ledger tables and shoot() opens a dialog by
// its class name. Neither touches the document that retrieves; the test prepares that one between
// the two calls.
class RetrievalShots : public ProgramTest {
protected:
    db::Database stk() { return env.db("POSSTK"); }
    // A posted source of the letter with eight lines.
    void source(const QString &letter, const QString &refNo)
    {
        // Letter Q with number 0000000007 gives S01-Q-0000000007-S01. Header and lines share this
        // key, while the retrieving document names the source by the bare number alone.
        const QString id = "S01-" + letter + "-" + refNo + "-S01";
        db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                        " S_SETTLE, S_CUSTOMER) VALUES (?, 'S01', ?, ?, 'S01', 'P', 'N', 'C1')",
                 {id, letter, refNo});
        for (int i = 0; i < 8; ++i) {
            const QString code = QString("P%1").arg(i % 5 + 1);
            const double qty = 12 + 6 * i, sent = i % 3 == 0 ? 4 : 0, due = i == 5 ? 0 : qty - sent;
            // A quotation gets a sent quantity of 0 while its due quantity is still reduced.
            // S_SELQTY starts at 0, so nothing is selected before the dialog works on the lines.
            db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_PLUCODE, S_LINKCODE,"
                            " S_PLULINKID, S_BARCODE, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_PRICE, S_DISCOUNT,"
                            " S_STATUS) VALUES (?, ?, ?, 'S01', ?, '00', ?, ?, ?, ?, ?, 0, 9.9, 0, 'P')",
                     {id, i + 1, letter, code, code + "-00", "95500" + code.mid(1), qty, due, letter == "Q" ? 0 : sent});
        }
    }
    // The dialog is given nothing but its class name here, so the retrieving document must already
    // be open and current when this is called. The unique_ptr destroys the dialog on return,
    // before the caller closes that document.
    void shoot(const QString &dialogClass, const QString &file)
    {
        std::unique_ptr<QWidget> widget(CreateFeature(dialogClass));
        auto *dlg = qobject_cast<TdlgRetrieve *>(widget.get());
        // The cast gives null both when nothing was created and when the widget is of another
        // class, so one check covers the two cases.
        if (!dlg) {
            // Records the failure and returns instead of aborting, so the test still goes on to
            // the other dialog.
            ADD_FAILURE() << dialogClass.toStdString() << " did not open";
            return;
        }
        // The handler is called directly and before the picture, so the lines are shown as it
        // leaves them.
        dlg->BitBtn3Click();
        testsupport::saveDialogOverMainWindow(*window, dlg, file);
        dlg->BitBtn2Click();
    }
};

TEST_F(RetrievalShots, BothRetrievalDialogs)
{
    const QString Folder = folder();
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    QTY_PICTURE = "0.000";
    AMT_PICTURE = COS_PICTURE = "#,##0.00";
    // Kinds and windows are registered before shoot() asks CreateFeature for a dialog by name.
    RegisterSalesKinds();
    RegisterSalesWindows();
    // Store S01 and customer C1 are the codes that source() writes into its headers, so they have
    // to exist under these names.
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE, M_QUOTATION, M_ORDER) VALUES ('S01', 'Store S01', 'P1', 'T', 'F',"
                               " '', 'QT', 'SO')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_TERMS) VALUES"
                               " ('C1', 'Harbour Cafe', 'P1', '30D')");
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Green Tea 100s"};
    const char *colours[] = {"White", "", "Brown", "", "Green"};
    const char *packs[] = {"BAG", "BTL", "PKT", "PKT", "BOX"};
    // Codes, link keys and barcodes are built the same way as in source(): the first item is P1,
    // P1-00 and 955001 in both places. Changing one side alone would leave ledger lines without
    // their stock item.
    for (int i = 0; i < 5; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_COLOR, M_SIZE, M_BARCODE,"
                 " M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                 " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE,"
                 " M_CS_ROW, M_CS_COL, M_STOCKPACK) VALUES (?, '00', ?, ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0,"
                 " '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0, ?)",
                 {code, code + "-00", names[i], colours[i], i % 2 ? "L" : "", "95500" + QString::number(i + 1),
                  2.5 + i, 2.5 + i, packs[i]});
    }
    window->UserCode = "U1";
    window->UserGroup = "G1";
    source("Q", "0000000007");
    source("S", "0000000003");

    // the sales order window on a held order naming the quotation
    auto *order = new TfrmSalesOrder;
    TdmSalesDocument &dm = order->module();
    const QString id = dm.NewSalesDocument();
    // Customer and called number repeat what source() wrote for the quotation. The update goes
    // straight to the table, past the open datasets, which is why RefreshDatasets() follows before
    // the row is located.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_REFNO_CALL = '0000000007' WHERE S_ID = ?", {id});
    order->lvStockMainOL->setCurrentRow(1);
    // The handler is called explicitly with the same row, so the folder change does not hang on a
    // signal from the list.
    order->lvStockMainOLSelectItem(1);
    dm.RefreshDatasets();
    // Located after the refresh, so that the ledger stands on the new order when the window is
    // pictured.
    dm.tblMLedger().locate("S_ID", id);
    dm.CurrentId = id;
    // The name is passed without an extension here, whereas shoot() gets a complete file name.
    testsupport::shootInMainWindow(*window, *window->mdi(), order, Folder + "/SalesOrder");
    // Taken while the order window is still open, since its module holds the order that calls the
    // quotation.
    shoot("TdlgQuotation", Folder + "/RetrieveQuotation_OverMainWindow.png");
    // The order window is closed and its pending events are handled before the delivery takes over
    // as the open document.
    order->close();
    testsupport::settleEvents();

    // a held delivery naming the sales order
    TdmDelivery delivery(env.db("POSSYS"), env.db("POSAPP"), stk());
    // The store is set before the new document is made, as this module has no window to set it.
    delivery.Store = "S01";
    const QString d = delivery.NewSalesDocument();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_REFNO_CALL = '0000000003' WHERE S_ID = ?", {d});
    // The module is a local object that lives to the end of the test, so it outlasts the dialog
    // that shoot() creates and destroys.
    delivery.CurrentId = d;
    shoot("TdlgSalesOrder", Folder + "/RetrieveSalesOrder_OverMainWindow.png");
}
