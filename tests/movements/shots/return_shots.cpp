// Pictures of the return window with its supplier, currency and tax boxes,
// of "Receiving - Item" on a trading database and of the batch return's
// dialog after a run, at 1366 x 768, for a person to look at. Not part of
// the test suite (it checks nothing); the pictures go to /tmp/shots/27.
#include "movements/ReturnPosting.h"
#include "movements/dlg_BatchReturn.h"
#include "movements/dlg_ReturnRetrieve.h"
#include "movements/frm_Movement.h"

#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/GroceryItems.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>

namespace {

// Each test brings a window or dialog into a telling state and saves it as one PNG in this folder.
// SetUp first writes the settings file, grants the rights, registers the movement kinds and fills
// in stores, supplier, exchange rate, taxes and items, all before a test makes its TfrmReturn. Two
// tests then work on the held document that heldReturn makes through the form's data module; the
// third feeds a CSV file to the batch dialog. TearDown takes the registrations away again.
const QString Folder = "/tmp/shots/27";

class Shots : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base class goes first: the window and the databases used below come from it.
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        window->UserCode = "MARY";
        window->UserGroup = "STORES";
        BeginSession("MARY", "STORES");
        grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=T\r\nSHOW_CURRENCY_DELIVERY=T\r\nITEM_REMARK_RETURN=T\r\n");
        movements::RegisterMovementKinds();
        movements::RegisterReturnWindow();
        const db::Database sys = env.db("POSSYS"), app = env.db("POSAPP"), stk = env.db("POSSTK");
        // The store is a plain C string, so it is wrapped in a QString to compare its text and not
        // its address.
        for (const char *store : {"S01", "S02"})
            db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                          " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                     {store, QString(store) == "S01" ? "Head Office Warehouse" : "Riverside Branch"});
        db::exec(app, "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'US Dollar', 4.5, 1)");
        // The three input tax values (TX, I, S) are the symbol, transaction and group of tax T1
        // below, the 6 percent one; change them together.
        db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO, M_CURRENCY, M_GST_CODE_INPUT,"
                      " M_GST_TRANS_INPUT, M_GST_TYPE_INPUT) VALUES ('SUP01', 'Sunrise Traders', 'GST-0042', 'USD',"
                      " 'TX', 'I', 'S')");
        db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_DESC, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                      " M_RATE, M_ACTIVE) VALUES ('T1', 'Standard rated purchase', '1', 'TX', 'I', 'S', 6, 'T')");
        db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_DESC, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                      " M_RATE, M_ACTIVE) VALUES ('T2', 'Zero rated purchase', '1', 'ZP', 'I', 'Z', 0, 'T')");
        testsupport::AddGroceryItems(app, stk, 1.25, "M_ACTIVE", "T");
    }
    void TearDown() override
    {
        // One test alone opens this connection, and it may stop before doing so, hence the check.
        // It is closed before the base class clears up, as its file lies in the fixture's folder.
        if (db::isConnected("CoShotsTrading"))
            db::disconnect("CoShotsTrading");
        ProgramTest::TearDown();
        // Kinds are registered by letter outside the fixture, and SetUp registers them anew for
        // the next test.
        for (const auto &d : movements::Descriptions())
            documents::UnregisterKind(d.kind.letter);
    }

    // A held return of SUP01 in US dollars; four lines typed into the grid
    // one by one, as a user keys them.
    QString heldReturn(TfrmReturn &f)
    {
        TdmMovement &dm = f.dmMovement();
        const QString id = dm.NewDocument();
        db::exec(env.db("POSSTK"),
                 "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP01', S_GST_NO = 'GST-0042', S_CURRENCY = 'USD', S_LOCAL = 4.5,"
                 " S_FOREIGN = 1, S_CUSTOMER = 'SR-88120', S_REMARK = 'Damaged in transit' WHERE S_ID = ?",
                 {id});
        f.lvStockMainOL->setCurrentRow(1);   // Hold
        // The lines below carry no S_ID of their own, so the header table has to stand on this
        // document before they are appended.
        dm.tblMLedger().locate("S_ID", id);
        db::Table &lines = dm.tblSLedger();
        for (int i = 1; i <= 4; ++i) {
            lines.append();
            lines["S_PLUCODE"].setValue(QString("10000%1").arg(i));
            // Quantities run from 2 to 5: the third pass gives item 100003 a quantity of 4.
            lines["S_QTY"].setValue(double(i + 1));
            lines.post();
        }
        return id;
    }
};

} // namespace

TEST_F(Shots, ReturnWindowWithSupplierTaxAndCurrency)
{
    TfrmReturn f;
    heldReturn(f);
    f.resize(1366, 768);
    f.show();
    testsupport::settleEvents();
    testsupport::saveWindowPicture(&f, Folder + "/Return.png");
}

TEST_F(Shots, ReceivingItem)
{
    const QString file = env.path("data/trading.fdb");
    // The trading database is a copy of the stock template, so it has the same tables but none of
    // the documents this test makes in POSSTK.
    QFile::copy(testsupport::TestEnv::templateFolder() + "/" + QFileInfo(env.dbFile("POSSTK")).fileName(), file);
    // QFile::copy carries the permissions over, so a read-only template would give a copy that
    // refuses the inserts.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const db::Database trading = db::connectDirect("CoShotsTrading", file);
    const QDateTime when = QDateTime::currentDateTime().addDays(-5);
    // Three posted receipts of item 100001 into S01, dated four, three and two days ago. For i =
    // 2: document HQB000002, quantity 20, total 25.00, which is 1.25 a unit.
    for (int i = 1; i <= 3; ++i)
        db::exec(trading,
                 "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STATUS, S_DATE, S_PLUCODE, S_STORE_TO,"
                 " S_QTY, S_TOTAL, S_INVOICENO) VALUES (?, 1, 'B', ?, 'P', ?, '100001', 'S01', ?, ?, ?)",
                 {QString("HQB00000%1").arg(i), QString("B00000%1").arg(i), when.addDays(i), 10.0 * i, 12.5 * i,
                  QString("IB-2405-%1").arg(i)});
    TfrmReturn f;
    heldReturn(f);
    // heldReturn leaves the table on the last line it posted; the receipts above are for 100001,
    // the first line typed.
    f.dmMovement().tblSLedger().first();
    TdlgReceivingPlu dialog(f.dmMovement(), trading, &f);
    testsupport::saveDialogPicture(&dialog, Folder + "/ReceivingItem.png");
}

TEST_F(Shots, BatchReturnAfterARun)
{
    const QString csv = env.path("batch.csv");
    QFile out(csv);
    out.open(QIODevice::WriteOnly);
    // Five lines for two stores, three for S01 and two for S02, with the remark and invoice on
    // each store's first line. Only item 100002 gives a cost; the others leave it empty.
    out.write("Store,Supplier,Remark,Memo,Item,Qty,Cost,Invoice\n"
              "S01,SUP01,Damaged,,100001,2,,SI-1001\n"
              "S01,SUP01,,,100002,1,2.40,\n"
              "S01,SUP01,,,100003,4,,\n"
              "S02,SUP01,Expired,,100004,3,,SI-1002\n"
              "S02,SUP01,,,100005,1,,\n");
    // Closed before the upload, so that the buffered text is in the file when the dialog reads it.
    out.close();
    TfrmReturn f;
    TdlgBatchReturn dialog(f.dmMovement(), {}, &f);
    dialog.edtFileName->setText(csv);
    // The answer is set before the click, since a message shown during the run has to find it
    // ready.
    env.dialogs().answer(ui::Ok);
    dialog.cxBtnUploadClick();
    // The path is entered again so that the picture shows it, whatever the run left in the box.
    dialog.edtFileName->setText(csv);
    testsupport::saveDialogPicture(&dialog, Folder + "/BatchReturn.png");
}
