// Pictures of the item-file tools (stock taxable, fast tracking, turnover
// enquiry, average-cost log, item enquiry, container info, column choice,
// change log filter) over the main window at 1366 x 768, as opened and
// maximised, for a person to look at; written to $SHOTS_FOLDER or
// /tmp/shots/main-window. Not part of the test suite (it checks nothing).
#include "../ItemFixture.h"
#include "tests/support/MainWindowPictures.h"

#include "items/ItemCommands.h"
#include "items/ItemToolWindows.h"
#include "items/dlg_FastTracking.h"
#include "items/dlg_StockEnq.h"
#include "items/dlg_StockFilter2.h"
#include "items/dlg_StockTaxable.h"
#include "items/dlg_StockTurnEnq.h"
#include "platform/db/Table.h"
#include "shell/Settings.h"

#include <QCheckBox>

namespace {

class Shots : public ItemTest {
protected:
    // Fills several databases with rows that vary by simple arithmetic, so that neighbouring rows
    // in a picture can be told apart. The stock figures, cost log and receipts all belong to item
    // A100, which is why the test moves to that item before it opens the tools.
    void fill()
    {
        db::Database sys = env.db("POSSYS");
        const char *stores[][2] = {{"S001", "Kedai Maju Damansara"}, {"S002", "Kedai Maju Bangsar"},
                                   {"S003", "Kedai Maju Ipoh Garden"}};
        for (const auto &s : stores)
            db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES (?, ?, '1')",
                     {QString(s[0]), QString(s[1])});
        db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_DESC, M_STATUS) VALUES ('T001', '2', 'GST', '2')");
        const char *items[][2] = {{"A100", "Jasmine rice 5kg bag"}, {"B200", "Basmati rice 5kg bag"},
                                  {"C300", "Palm cooking oil 2l"},  {"D400", "Wholemeal bread loaf"},
                                  {"E500", "Full cream milk 1l"},   {"F600", "Free range eggs 10s"}};
        // Varies the flags from item to item: M_TAX1 and M_CONS_FLAG are T for odd n, M_TAX2 is T
        // when n divides by 3, and the rate is 2.5 * n. D400 has n = 3 and so gets T for all three
        // and a rate of 7.5.
        int n = 0;
        for (const auto &i : items) {
            addItem(i[0]);
            db::exec(app, "UPDATE MAS_STOCK SET M_DESC = ?, M_TAX1 = ?, M_TAX2 = ?, M_CONS_FLAG = ?, M_CONS_RATE = ? "
                          "WHERE M_PLUCODE = ?",
                     {QString(i[1]), n % 2 ? "T" : "F", n % 3 ? "F" : "T", n % 2 ? "T" : "F", 2.5 * n, QString(i[0])});
            ++n;
        }
        int s = 0;
        for (const char *store : {"S001", "S002", "S003"}) {
            // Counts from 1 and scales the figures per store. S002 has s = 2, which gives a
            // balance of 80, 200 received and 90 sold, and 60, 160 and 100 for the same columns in
            // STK_MOVEMENT_LMTH.
            ++s;
            db::exec(stk,
                     "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST, "
                     "S_RECEIVE, S_SALE, S_HMSALE, S_RETURN, S_YRECEIVE, S_YSALE, S_TRANSIT_IN, S_LPDATE, S_LSDATE) "
                     "VALUES (?, 'A100', 'A100', 'A100-A100', ?, 18.4261, ?, ?, 2, 1, ?, ?, 4, ?, ?)",
                     {QString(store), 40 * s, 100 * s, 45 * s, 300 * s, 150 * s, QDate(2024, 5, 2), QDate(2024, 5, 5)});
            db::exec(stk,
                     "INSERT INTO STK_MOVEMENT_LMTH (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST, "
                     "S_RECEIVE, S_SALE) VALUES (?, 'A100', 'A100', 'A100-A100', ?, 18.2, ?, ?)",
                     {QString(store), 30 * s, 80 * s, 50 * s});
        }
        // Four log rows on consecutive days from 2 to 5 April 2024, with a prior quantity of 20 to
        // 23 and an update time five minutes after each entry.
        for (int i = 0; i < 4; ++i)
            db::exec(his,
                     "INSERT INTO STK_STOCKCOST_LOG (S_ID, S_STORE, S_SEQNO, S_DATE, S_LINKCODE, S_PRIORQTY, "
                     "S_PRIORCOST, S_RECVQTY, S_RECVCOST, S_CALCAVGCOST, S_UPDATE) "
                     "VALUES (?, 'S001', 1, ?, 'A100', ?, 18.1, 24, 19.2, 18.4, ?)",
                     {QString("S001R%1").arg(1000 + i), QDateTime(QDate(2024, 4, 2 + i), QTime(10, 0)), 20 + i,
                      QDateTime(QDate(2024, 4, 2 + i), QTime(10, 5))});
        // Three receipts that share the order number PO-2024-0012, the one ShowItem is given
        // later. They differ in id, reference, container and date: i = 2 gives S001R2, R202 and 3
        // May. The quantity agrees with the packing, 4 cartons of 12 making 48.
        for (int i = 0; i < 3; ++i)
            db::exec(stk,
                     "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_STATUS, S_PLUCODE, S_PLULINKID, "
                     "S_REFNO, S_INVOICENO_CALL, S_QTY, S_CONTAINERDESC, S_DATE, S_QTY_PER_BOX, S_CARTONTOTAL, "
                     "S_STOCKNO) VALUES (?, 1, 'R', 'S001', 'H', 'A100', 'A100-A100', ?, 'PO-2024-0012', 48, ?, ?, 12, "
                     "4, 'STK-88')",
                     {QString("S001R%1").arg(i), QString("R%1").arg(200 + i), QString("MSKU 1234%1").arg(i),
                      QDateTime(QDate(2024, 5, 1 + i), QTime(0, 0))});
    }
    // Takes two pictures of one window, first over the main window at its own size and then alone
    // at full screen size under the same name with _Maximised added.
    void both(QWidget *w, const QString &name)
    {
        testsupport::saveDialogOverMainWindow(*window, w, testsupport::mainWindowShot(name + ".png"));
        // maximised on a 1366 x 768 screen (the offscreen screen is smaller)
        const QSize before = w->size();
        w->resize(1366, 768);
        testsupport::saveAsShown(w, testsupport::mainWindowShot(name + "_Maximised.png"));
        // Puts the size back, since the window can outlive this call: the turnover window belongs
        // to its own class and not to the test.
        w->resize(before);
    }
};

} // namespace

TEST_F(Shots, ItemFileTools)
{
    // These number formats are shared globals, so they are set before any window that may use them
    // is made.
    QTY_PICTURE = "0.000";
    COS_PICTURE = AMT_PICTURE = RAT_PICTURE = "0.00";
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "STKSUP", "STKBAL"});
    // The turnover window is opened by name through RunItemTool, so the tools have to be
    // registered before that call.
    RegisterItemToolWindows();
    fill();
    TfrmStock &f = open();
    // The result is not checked: if A100 were missing, the pictures would still be taken, but of
    // another item.
    f.dm().tblStock->locate("M_PLUCODE", "A100");
    {
        // Each tool has a block of its own, so that one window is gone before the next is placed
        // over the main window.
        TdlgStockTaxable w(&f);
        both(&w, "StockTaxable");
    }
    {
        TdlgFastTracking w(f.dm(), &f);
        both(&w, "FastTracking");
    }
    {
        RunItemTool(StockTurnEnqName, f);
        // RunItemTool creates this window, so the test only borrows the pointer and ends with
        // close() where the other blocks rely on scope.
        TdlgStockTurnEnq *w = TdlgStockTurnEnq::instance();
        w->resize(1300, 720);
        both(w, "StockTurnOverEnquiry");
        w->close();
    }
    {
        TdlgAvgCostLog w(f, &f);
        both(&w, "AverageCostLog");
    }
    {
        TdlgStockEnq w(f.dm(), &f);
        both(&w, "StockEnquiry");
    }
    {
        TdlgStkContainerDESC w(f.dm(), &f);
        // Names the item and the order to show; both must match the receipts written by fill(), or
        // there would be no rows for the picture.
        w.ShowItem("A100", "PO-2024-0012", false);
        both(&w, "ContainerInfo");
    }
    {
        TdlgPivotTable_Stock w(&f);
        both(&w, "PivotTable");
    }
    {
        TdlgStockFilter2 w(f.dm(), &f);
        // Ticked before the pictures are taken, so that they show the window with the filter
        // switched on.
        w.cbFilter->setChecked(true);
        both(&w, "StockChangeLogFilter");
    }
}
