// Pictures of the Stock Receive window's line tools at 1366 x 768 (the
// window with its tax and currency boxes, the tax and currency choosers,
// "Other Cost Per Unit", "Extra" and the batch window), for a person to look
// at. Not part of the test suite; the pictures go to /tmp/shots/33 and
// /tmp/shots/32.
#include "receiving/ReceivingLineTools.h"
#include "tests/receiving/LineTyping.h"
#include "receiving/dlg_ExtraDesc.h"
#include "receiving/dlg_OtherCostUnit.h"
#include "receiving/frm_Receiving.h"

#include "documents/dlg_BatchProgress.h"
#include "platform/db/Sql.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WindowPictures.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace receiving;

namespace {
const QString Folder = "/tmp/shots/33";

// Grabs the dialog that opens next, then closes it.
void grabNextDialog(const QString &file)
{
    // The timer has to be set before the call that opens the dialog, because that call returns
    // only when the dialog is closed. It fires inside the dialog's own event loop. The file name
    // is captured by value, since this function has long returned by then.
    QTimer::singleShot(300, [file] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->isModal()) {
                // Rejecting ends the dialog's loop and lets the test go on. The return keeps it to
                // one dialog for each call. If no modal dialog is up when the timer fires, no
                // picture is saved.
                testsupport::saveDialogPicture(d, file);
                d->reject();
                return;
            }
    });
}
} // namespace

// Adds nothing to the fixture; it gives these pictures a suite name of their own, by which they
// can be run.
class ReceivingToolShots : public ProgramTest {};

TEST_F(ReceivingToolShots, LineTools)
{
    QDir().mkpath(Folder);
    QDir().mkpath("/tmp/shots/32");
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    QTY_PICTURE = "0.000";
    AMT_PICTURE = COS_PICTURE = "0.00";
    RAT_PICTURE = "0.00";
    // Comes after the number pictures above, because the digits are worked out from them.
    DerivePictureDigits();
    // Written before the window is built, so that its tax, currency, other cost and remark parts
    // are switched on from the start.
    env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=T\r\nSHOW_OTHER_COST_RECEIVE=T\r\nSHOW_ITEM_REMARK_RECEIVE=T\r\n"
                               "SHOW_CURRENCY_DELIVERY=T\r\nSERIAL_NUMBER=T\r\n");
    window->UserCode = "U1";
    window->UserGroup = "G1";
    BeginSession("U1", "G1");
    grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST", "CLEARL"});
    RegisterReceivingKind();
    RegisterReceivingWindows();
    db::Database sys = env.db("POSSYS"), app = env.db("POSAPP"), stk = env.db("POSSTK");
    db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                  " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE, M_TERMS, M_GST_NO, M_CURRENCY) VALUES"
                  " ('SUP1', 'Harbour Trading', 'F', '30D', 'GST-0042', 'USD')");
    // The first letter of the symbol is stored as the tax group: S, Z and E for these three.
    const struct {
        const char *code, *symbol, *desc;
        double rate;
    } taxes[] = {{"T1", "SR", "Standard rated 6%", 6}, {"T2", "ZR", "Zero rated", 0}, {"T3", "EX", "Exempted", 0}};
    for (const auto &t : taxes)
        db::exec(app,
                 "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_DESC, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                 " M_RATE, M_ACTIVE) VALUES (?, '1', ?, ?, 'I', ?, ?, 'T')",
                 {t.code, t.desc, t.symbol, QString(t.symbol).left(1), t.rate});
    // Local units for a number of foreign units, so USD stands at 4.4 to 1. The notes below carry
    // the same pair in S_LOCAL and S_FOREIGN.
    const struct {
        const char *code, *desc;
        double local, foreign;
    } currencies[] = {{"USD", "US Dollar", 4.4, 1}, {"SGD", "Singapore Dollar", 3.3, 1}, {"EUR", "Euro", 4.8, 1}};
    for (const auto &c : currencies)
        db::exec(app, "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES (?, ?, ?, ?)",
                 {c.code, c.desc, c.local, c.foreign});
    for (const char *text : {"Freight", "Handling", "Insurance", "Port charges"})
        db::exec(app, "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('RECEIV', ?)", {text});
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Phone Charger 20W"};
    // P1 to P5 with unit costs from 2.5 to 6.5. Only the last one, the charger, is tracked by
    // serial number. The input tax code SR is the symbol of the first tax above, so the items
    // point to a tax that exists.
    for (int i = 0; i < 5; ++i) {
        const QString code = QString("P%1").arg(i + 1);
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_SN,"
                 " M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, 3, 0, '2027-06-30', 0, 0, 0, 0, 'NM', 'T', 0, 0, ?,"
                 " 'SR', 'I', 'S')",
                 {code, code + "-1", names[i], "95500" + QString::number(i + 1), 2.5 + i, i == 4 ? "T" : "F"});
    }

    TfrmReceiving form;
    TfrmReceiving *f = &form;
    // The tools are attached before FormShow runs, and LineToolsOf finds them by the window
    // afterwards.
    InstallReceivingLineTools(form);
    f->FormShow();
    ReceivingLineTools *tools = LineToolsOf(*f);
    // Ends the test at once if the tools were not attached, since the pointer is used further
    // down.
    ASSERT_NE(tools, nullptr);
    TdmReceiving &dm = f->dmReceiving();
    QStringList ids;
    // Three notes, so that the batch window at the end can stand at "2 / 3". Their invoice numbers
    // run from HT-20410 to HT-20412.
    for (int n = 0; n < 3; ++n) {
        const QString id = dm.NewDocument();
        dm.SaveHeader(id, {{"S_SUPPLIER", "SUP1"}, {"S_GST_NO", "GST-0042"}, {"S_TERMS", "30D"},
                           {"S_CURRENCY", "USD"}, {"S_LOCAL", 4.4}, {"S_FOREIGN", 1},
                           {"S_INVOICENO", QString("HT-2041%1").arg(n)},
                           {"S_REMARK", QStringList{"Morning delivery", "Second truck", "Port release"}[n]}});
        // The items go in one after the other, so item Pn stands on line n. The typing below
        // counts on that when it names a line by number.
        for (int i = 0; i < 5; ++i)
            dm.AddItem(id, "H", QString("P%1").arg(i + 1));
        // The quantities 6, 12, 18, 24 and 30 are typed as a user would, and not written to the
        // table, so that the figures that hang on them are worked out too.
        for (int i = 0; i < 5; ++i)
            TypeIntoLine(dm, id, i + 1, Typed::Qty, 6 * (i + 1));
        TypeIntoLine(dm, id, 2, Typed::CostDisc, 1.5);
        ids << id;
    }
    const QString id = ids.last();
    db::exec(stk, "UPDATE STK_SLEDGER SET S_REASON = 'Freight', S_DUEQTY = 0.25 WHERE S_ID = ? AND S_SEQNO = 1", {id});
    // The statement above writes to the table behind the line's back. Typing the same 6 again
    // makes the line be worked out anew with what was written.
    TypeIntoLine(dm, id, 1, Typed::Qty, 6);
    f->resize(1366, 768);
    f->show();
    // Moves to the other folder first: selecting a row that is already current sends no signal, so
    // going straight to Hold might not load the notes added since.
    f->lvStockMainOL->setCurrentRow(0);
    f->lvStockMainOL->setCurrentRow(1);
    // The table's position and CurrentId must name the same note, as the tools work on the current
    // one.
    dm.tblMLedger().locate("S_ID", id);
    dm.CurrentId = id;
    tools->SpeedButton2Click();
    f->RefreshHeaderView();
    QElapsedTimer wait;   // the progress bar of "=" goes after half a second
    wait.start();
    // Events are handled during the wait, because a plain sleep would also hold up the timer that
    // takes the bar away. 700 ms leaves some room after its half second.
    while (wait.elapsed() < 700)
        QApplication::processEvents();
    testsupport::saveWindowPicture(f, Folder + "/Receiving_Tools.png");

    // the input tax chooser of the current line
    grabNextDialog(Folder + "/Receiving_TaxChooser.png");
    tools->wwDBLookupComboTaxI->DropDown();
    // the currency chooser while the header is edited
    dm.tblMLedger().edit();
    grabNextDialog(Folder + "/Receiving_CurrencyChooser.png");
    tools->wwDBLookupComboDlgCurr->DropDown();
    // Drops the edit, so that the currency chooser leaves nothing behind on the note for the
    // dialogs that follow.
    dm.tblMLedger().cancel();

    // "Other Cost Per Unit" on the note, one line typed
    {
        TdlgOtherCostUnit dialog(dm, f);
        // The dialog is given as the timer's context, so the function is not called if the dialog
        // is gone first. Everything it captures by reference lives until ShowDocument returns.
        QTimer::singleShot(300, &dialog, [&] {
            db::Table &t = dialog.Table1();
            t.locate("S_SEQNO", 3);
            t.edit();
            t["S_SENTQTY"].setValue(9.0);
            t.post();
            t.locate("S_SEQNO", 2);
            testsupport::saveDialogPicture(&dialog, Folder + "/OtherCostUnit.png");
            // Closing through the button is what lets ShowDocument return. The picture has to be
            // taken before it.
            dialog.btnCancel->click();
        });
        dialog.ShowDocument(id);
    }
    // "Extra": the remark texts
    {
        TdlgExtraDesc dialog(app, f);
        QTimer::singleShot(300, &dialog, [&] {
            testsupport::saveDialogPicture(&dialog, Folder + "/ExtraDesc.png");
            dialog.accept();
        });
        dialog.ShowCode(RemarkCode);
    }
    // the batch window as a batch stands at its second note
    {
        // This window is filled by direct calls and needs no timer, as nothing here waits for it
        // to close.
        TdlgBatchProgress batch(f);
        // ids[1] is the second note made above, so number, remark and "2 / 3" belong together.
        batch.ShowDocument("S01", dm.Header(ids[1]).refNo, "2 / 3", "Second truck");
        batch.ShowItem("P2", "Cooking Oil 2L");
        testsupport::saveDialogPicture(&batch, "/tmp/shots/32/BatchProgress.png");
    }
}
