// Pictures of the receiving's "Receiving Transit Log" and "Retrieve Purchase
// Order" dialogs with data, at 1366 x 768, for a person to look at. Not part
// of the test suite; the pictures go to /tmp/shots/32.
#include "../ReceivingFixture.h"

#include "receiving/ReceivingTransit.h"
#include "receiving/dlg_Purchase.h"
#include "receiving/dlg_TransitLog.h"
#include "stock/StockLedger.h"
#include "tests/support/WindowPictures.h"

#include <QComboBox>
#include <QDir>
#include <QTableWidget>

using namespace receiving;

namespace {
const QString Folder = "/tmp/shots/32";
}

class TransitShots : public ReceivingTest {};

// Nothing here is asserted, so a passing run says nothing about the pictures. The log rows come
// from real RunTransit calls, while the order for the second dialog is written straight into the
// ledger tables.
TEST_F(TransitShots, Dialogs)
{
    QDir().mkpath(Folder);
    QTY_PICTURE = "0.000";
    db::exec(app(), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('U1', 'Amelia Tan', 'G1', 'x')");
    db::exec(app(), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('U2', 'Rahul Menon', 'G2', 'x')");
    db::exec(app(), "UPDATE MAS_STOCK SET M_STOCKPACK = 'CTN'");
    db::exec(sys(), "UPDATE MAS_STORE SET M_PURCHASE = 'PO' WHERE M_CODE = 'S01'");
    std::vector<QString> notes;
    for (int n = 0; n < 4; ++n) {
        // The first and third quantities grow with n so that the notes' totals differ in the log:
        // 10 + 5 + 2.5 = 17.5 for the first note, 13 + 5 + 10 = 28 for the last.
        const QString id = noteWith({10.0 + n, 5, 2.5 * (n + 1)});
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_INVOICENO = ?, S_REMARK = ? WHERE S_ID = ?",
                 {QString("HT-2041%1").arg(n), n % 2 ? "Second truck" : "Container MSKU 771", id});
        notes.push_back(id);
    }
    // The sends come first because a note not in transit cannot be reversed. Four sends and two
    // reversals should give six log rows, two of them left under the reverse filter.
    for (const QString &id : notes)
        RunTransit(*dm, id, TransitMove::Send, false);
    RunTransit(*dm, notes[1], TransitMove::Reverse, true);
    RunTransit(*dm, notes[3], TransitMove::Reverse, true);
    // the users who pressed the buttons (nobody is logged in here)
    db::exec(stk(), "UPDATE STK_TRANSIT_LOG SET S_USER_POST = CASE WHEN S_ACTION = 'SEND TRANSIT' THEN 'U1' ELSE 'U2' END");

    {
        TdlgTransitLog dialog(stk(), app());
        testsupport::saveDialogPicture(&dialog, Folder + "/transit_log.png");
        dialog.cbType->setCurrentText("REVERSE TRANSIT");
        dialog.BitBtn1Click();
        testsupport::saveDialogPicture(&dialog, Folder + "/transit_log_reverse.png");
    }

    // an order of five lines, some selected, one above what is due
    const QString order = "S01P0000000012";
    db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STATUS, S_SETTLE, S_SUPPLIER)"
                    " VALUES (?, 'S01', 'P', '0000000012', 'P', 'K', 'SUP1')",
             {order});
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Soy Sauce 500ml"};
    const double qty[] = {120, 48, 60, 36, 24}, due[] = {120, 24, 60, 0, 4.5}, sel[] = {0, 24, 30, 0, 5.5};
    for (int i = 0; i < 5; ++i)
        db::exec(stk(),
                 "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_STATUS, S_PLUCODE, S_LINKCODE,"
                 " S_PLULINKID, S_DESC, S_COLOR, S_SIZE, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_COST, S_COSTDISC)"
                 " VALUES (?, ?, 'P', 'S01', 'P', ?, '1', ?, ?, ?, ?, ?, ?, ?, ?, 3, 0)",
                 {order, i + 1, QString("P%1").arg(i + 1), QString("P%1-1").arg(i + 1), names[i], i == 2 ? "WHITE" : "",
                  i == 2 ? "1KG" : "", qty[i], due[i], qty[i] - due[i], sel[i]});
    const QString note = noteWith({});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000012' WHERE S_ID = ?", {note});
    // TdlgPurchase is given no note id, so the folder and then the current row have to be set
    // before it is built.
    dm->SelectFolder(documents::Folder::Hold);
    dm->tblMLedger().locate("S_ID", note);
    {
        TdlgPurchase dialog(*dm);
        testsupport::saveDialogPicture(&dialog, Folder + "/retrieve_purchase.png");
    }
}
