// The retrieval dialogs as a user meets them: the sales-order window's
// quotation button and "Retrieve Details" opening "Retrieve Quotation" on the
// linked quotation, and "Retrieve Sales Order" over the open delivery with a
// Sel Qty typed into its grid, and the delivery window's sales-order button
// opening it.
#include "sales/SalesKinds.h"
#include "sales/SalesPosting.h"
#include "sales/dlg_Retrieve.h"
#include "sales/frm_Delivery.h"
#include "sales/frm_SalesDocument.h"

#include "documents/DocumentPosting.h"
#include "documents/OpenDocuments.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "shell/FeatureRegistry.h"
#include "shell/uni_Common.h"
#include "tests/documents/DocumentWindowFixture.h"
#include "tests/support/StockLogLines.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace sales;

// The fixture drives the real windows and dialogs against the test databases. A test prepares a
// posted source and a held target, queues with onDialog what the user will do, and then calls the
// handler or clicks the button that opens the modal dialog. That call returns once the queued
// actions have closed the dialog, after which the stored lines and the window's datasets are
// checked.
class RetrievalWindowTest : public DocumentWindowTest {
protected:
    RetrievalWindowTest() : DocumentWindowTest("Q") {}
    void RegisterKindAndWindows() override
    {
        RegisterSalesKinds();
        RegisterSalesWindows();
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
    }
    void ResetGlobals() override
    {
        // Restores the rounding globals from the tuple filled in SetUp. The order here must match
        // the one used there, or values would silently change places between the digit settings.
        std::tie(GENERAL_ROUNDING_CALCULATION, PRICE_ROUNDING_CALCULATION, QtyRoundDigits, AmtRoundDigits,
                 CosRoundDigits) = saved;
        // Registering the sales kinds is undone here for S and D, so that a later test can
        // register them again.
        documents::UnregisterKind("S");
        documents::UnregisterKind("D");
        SetLogSettings(LogSettings());
    }
    db::Database stk() { return env.db("POSSTK"); }
    void SetUp() override
    {
        // The base comes first: the inserts below need its databases.
        DocumentWindowTest::SetUp();
        // two decimals, rounding on
        saved = {GENERAL_ROUNDING_CALCULATION, PRICE_ROUNDING_CALCULATION, QtyRoundDigits, AmtRoundDigits,
                 CosRoundDigits};
        GENERAL_ROUNDING_CALCULATION = PRICE_ROUNDING_CALCULATION = true;
        QtyRoundDigits = AmtRoundDigits = CosRoundDigits = -2;
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
        // QT and SO are the store's prefixes for the two documents; the dialog shows them in
        // DBEdit1 beside the reference number.
        db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_QUOTATION = 'QT', M_ORDER = 'SO' WHERE M_CODE = 'S01'");
        for (const char *code : {"P1", "P2"})
            db::exec(env.db("POSAPP"),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                     " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                     " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_CS_ROW,"
                     " M_CS_COL, M_ACTIVE, M_STOCKPACK) VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0,"
                     " 0, 0, 'NM', 'F', 0, 0, 'T', 'PCS')",
                     {code, QString(code) + "-00", "Item " + QString(code), QString(code) + "-00",
                      QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
    }
    // A posted source of the letter with two lines (due 2.345 and 1).
    QString source(const QString &letter, const QString &refNo)
    {
        const QString id = "S01-" + letter + "-" + refNo + "-S01";
        // Terms, salesperson and total discount are filled in because the header values taken from
        // a quotation are checked against them.
        db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                        " S_SETTLE, S_CUSTOMER, S_TERMS, S_SALESPERSON, S_TOTALDISC) VALUES (?, 'S01', ?, ?, 'S01',"
                        " 'P', 'N', 'C1', '30 days', 'SP9', 2.5)",
                 {id, letter, refNo});
        int seq = 0;
        // The first due has three decimals, so a rounded copy (2.35) can be told from an unrounded
        // one (2.345).
        for (const auto &[code, due] : {std::pair{"P1", 2.345}, std::pair{"P2", 1.0}})
            db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_PLUCODE, S_LINKCODE,"
                            " S_PLULINKID, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_PRICE, S_DISCOUNT, S_STATUS)"
                            " VALUES (?, ?, ?, 'S01', ?, '00', ?, 3, ?, 0, 0, 10, 0, 'P')",
                     {id, ++seq, letter, code, QString(code) + "-00", due});
        return id;
    }
    TfrmSalesDocument *openOrderWindow()
    {
        // The right is granted before the command runs. A command that opens no such window leaves
        // form null, and the caller asserts on that.
        grant({"SALESO"});
        auto *form = dynamic_cast<TfrmSalesDocument *>(window->RunCommand("biSalesOrderClick"));
        if (form) {
            // The row is set and its handler called directly, so the page is selected without
            // depending on a click in the list.
            form->lvStockMainOL->setCurrentRow(1);
            form->lvStockMainOLSelectItem(1);
        }
        return form;
    }
    QString held(TfrmSalesDocument &form, const QString &refNoCall)
    {
        TdmSalesDocument &dm = form.module();
        const QString id = dm.NewSalesDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_REFNO_CALL = ? WHERE S_ID = ?", {refNoCall, id});
        // The header was changed by SQL, so the datasets are reloaded and put back on the
        // document; until then the window would still work with the old reference number.
        dm.RefreshDatasets();
        dm.tblMLedger().locate("S_ID", id);
        dm.CurrentId = id;
        form.RefreshPickList();
        return id;
    }
    // Runs `act` on the retrieval dialog the next modal loop shows.
    void onDialog(const std::function<void(TdlgRetrieve &)> &act)
    {
        // Must be called before the action that opens the dialog. That action blocks in the
        // dialog's own event loop, and the timer fires inside it.
        QTimer::singleShot(0, [this, act] {
            auto *dialog = qobject_cast<TdlgRetrieve *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no retrieval dialog";
                // A message box or another modal window is closed, since otherwise the blocked
                // call would not return and the test would hang.
                if (QWidget *other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            ++shown;
            act(*dialog);
            // If the actions left the dialog open it is cancelled here, so that the blocked call
            // can return.
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    QVariant line(const QString &id, int seqNo, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    }
    int lines(const QString &id)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    }
    // Counts the retrieval dialogs over the whole test, so the expected number grows with each one
    // opened.
    int shown = 0;
    std::tuple<bool, bool, int, int, int> saved;
};

TEST_F(RetrievalWindowTest, QuotationButtonAndRetrieveDetailsOpenTheLinkedQuotation)
{
    const QString quotation = source("Q", "0000000007");
    auto *order = openOrderWindow();
    ASSERT_NE(order, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    const QString id = held(*order, "0000000007");
    // The button depends on this registered feature, so a missing registration shows up here and
    // not as a dialog that fails to open.
    ASSERT_TRUE(FindFeature("TdlgQuotation"));
    EXPECT_TRUE(order->bbtnQuotation->isEnabled());
    EXPECT_EQ(order->bbtnQuotation->text(), "0000000007");

    onDialog([&](TdlgRetrieve &dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Retrieve Quotation");
        EXPECT_EQ(dlg.DBEdit1->text(), "QT");
        EXPECT_EQ(dlg.DBEdit2->text(), "0000000007");
        EXPECT_EQ(dlg.wwDBGrid1->columnCount(), 10) << "with the barcode column";
        EXPECT_EQ(dlg.wwDBGrid1->rowCount(), 2);
        // The progress bar stays hidden as long as no lines are being copied.
        EXPECT_FALSE(dlg.ProgressBar1->isVisible());
        QTest::mouseClick(dlg.BitBtn3, Qt::LeftButton);   // Due All
        // "Due All" takes the due as it stands, 2.345, without rounding it to the quantity digits
        // as a typed value is.
        EXPECT_EQ(dlg.wwDBGrid1->item(0, dlg.SelColumn())->text().toDouble(), 2.345);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);   // OK
        EXPECT_FALSE(dlg.isVisible());
    });
    // Returns after the queued actions have pressed OK, so the lines are already stored when the
    // checks below run.
    order->bbtnQuotationClick();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(lines(id), 2) << env.dialogs().texts().join(" | ").toStdString();
    // The sales order stores the selected 2.345 as 2.35, and the same amount as due.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 2.35);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_DUEQTY").toDouble(), 2.35);
    EXPECT_EQ(line(id, 1, "S_SEQNO_CALL").toInt(), 1);
    EXPECT_EQ(line(id, 2, "S_SEQNO_CALL").toInt(), 2);
    EXPECT_DOUBLE_EQ(
        db::scalar(stk(), "SELECT SUM(S_SELQTY) FROM STK_SLEDGER WHERE S_ID = ?", {quotation}).toDouble(), 0);
    EXPECT_EQ(order->module().tblSLedger().recordCount(), 2) << "the window shows the new lines";
    const QStringList log = testsupport::StockLogActions(env.appPath());
    EXPECT_TRUE(log.contains("Activate") && log.contains("Retrieve") && log.contains("Close")) << log.join(",").toStdString();

    // "Retrieve Details" opens it too; Cancel adds nothing
    onDialog([&](TdlgRetrieve &dlg) {
        // Something is selected before the Cancel, so the zero sum below shows that the selections
        // were taken back and not merely left empty.
        QTest::mouseClick(dlg.BitBtn3, Qt::LeftButton);
        QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
    });
    order->RetrieveDetails1Click();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(lines(id), 2);
    EXPECT_DOUBLE_EQ(
        db::scalar(stk(), "SELECT SUM(S_SELQTY) FROM STK_SLEDGER WHERE S_ID = ?", {quotation}).toDouble(), 0);

    // an unknown quotation number
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = '0000000099' WHERE S_ID = ?", {id});
    // Reloaded so that the window sees the new number.
    order->module().RefreshDatasets();
    order->module().tblMLedger().locate("S_ID", id);
    order->bbtnQuotationClick();
    EXPECT_EQ(env.dialogs().texts().last(), "Not Found !\r\nReference No. not exist.");
    // No dialog was queued for this click and the count stays at 2: the refusal comes before any
    // dialog is shown.
    EXPECT_EQ(shown, 2);

    // the values the header takes from the quotation
    const auto values = QuotationHeaderValues(stk(), quotation, true, 10);
    const std::map<QString, QVariant> byColumn(values.begin(), values.end());
    EXPECT_EQ(byColumn.at("S_REFNO_CALL").toString(), "0000000007");
    EXPECT_EQ(byColumn.at("S_SALESPERSON").toString(), "SP9");
    EXPECT_DOUBLE_EQ(byColumn.at("S_TOTALDISC").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(byColumn.at("S_NETTOTAL").toDouble(), 7.5);
    EXPECT_EQ(QuotationHeaderValues(stk(), quotation, false).front().first, "S_CUSTOMER");
}

TEST_F(RetrievalWindowTest, SalesOrderDialogTakesATypedSelQty)
{
    const QString order = source("S", "0000000003");
    // The delivery has no window here. The dialog finds it as the open delivery document, which
    // the end of the test confirms by unregistering it.
    TdmDelivery delivery(env.db("POSSYS"), env.db("POSAPP"), stk());
    delivery.Store = "S01";
    const QString id = delivery.NewSalesDocument();
    ASSERT_FALSE(id.isEmpty());
    // Set before the dialog is created, because the source is looked up at that moment.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_REFNO_CALL = '0000000003' WHERE S_ID = ?", {id});
    delivery.CurrentId = id;

    std::unique_ptr<QWidget> widget(CreateFeature("TdlgSalesOrder"));
    auto *dlg = qobject_cast<TdlgRetrieve *>(widget.get());
    ASSERT_NE(dlg, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    dlg->show();
    QApplication::setActiveWindow(dlg);
    EXPECT_EQ(dlg->windowTitle(), "Retrieve Sales Order");
    EXPECT_EQ(dlg->DBEdit1->text(), "SO");
    // One column fewer than for the quotation, which shows the barcode as well.
    EXPECT_EQ(dlg->wwDBGrid1->columnCount(), 9);

    // typing into the second line's Sel Qty
    const auto type = [&](int row, const QString &typed) {
        QTableWidget *grid = dlg->wwDBGrid1;
        // An ASSERT inside this lambda leaves just the lambda; the test goes on and the checks
        // after the call fail in their turn.
        ASSERT_GT(grid->rowCount(), row);
        grid->setCurrentCell(row, dlg->SelColumn());
        ASSERT_TRUE(grid->currentItem()->flags() & Qt::ItemIsEditable);
        ASSERT_TRUE(grid->isEnabled());
        // moving onto the cell opens its editor
        if (!grid->indexWidget(grid->currentIndex()))
            grid->edit(grid->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex()));
        ASSERT_NE(editor, nullptr);
        // Selecting the old text makes the typed keys replace it instead of being added to it.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // the delegate commits on the next turn of the event loop
        QCoreApplication::processEvents();
    };
    type(1, "1.5");
    // Grid row 1 is the second line, S_SEQNO 2. The value is in the table as soon as the edit is
    // committed, before OK is pressed.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_SELQTY FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 2", {order})
                         .toDouble(),
                     1.5);
    EXPECT_EQ(dlg->wwDBGrid1->item(1, dlg->SelColumn())->text().toDouble(), 1.5);
    type(1, "-x");   // neither a sign nor a letter is taken
    // Both keys are rejected, so the editor still holds 1.5 when Return commits it.
    EXPECT_DOUBLE_EQ(dlg->lines()[1].selected, 1.5);

    QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->copied(), 1);
    ASSERT_EQ(lines(id), 1);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 1.5);
    EXPECT_EQ(line(id, 1, "S_SEQNO_CALL").toInt(), 2);
    EXPECT_DOUBLE_EQ(
        db::scalar(stk(), "SELECT SUM(S_SELQTY) FROM STK_SLEDGER WHERE S_ID = ?", {order}).toDouble(), 0);

    // without an open delivery the dialog does not open
    widget.reset();
    documents::UnregisterOpenDocument("D", &delivery);
    env.dialogs().clear();
    // The factory returns null and reports the missing reference itself, so callers have to expect
    // null.
    EXPECT_EQ(CreateFeature("TdlgSalesOrder"), nullptr);
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::NoReferenceText});
}

TEST_F(RetrievalWindowTest, DeliverySalesOrderButtonOpensTheRetrieval)
{
    const QString order = source("S", "0000000003");
    // The delivery window has its own right, separate from the one for sales orders.
    grant({"DELIVE"});
    auto *form = dynamic_cast<TfrmDelivery *>(window->RunCommand("biDeliveryOrderClick"));
    ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    form->lvStockMainOL->setCurrentRow(1);
    form->lvStockMainOLSelectItem(1);
    TdmSalesDocument &dm = form->module();
    const QString id = dm.NewSalesDocument();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_REFNO_CALL = '0000000003' WHERE S_ID = ?", {id});
    // As with the order window, the SQL change reaches the form through a reload, and the cursor
    // is put back on the new delivery.
    dm.RefreshDatasets();
    dm.tblMLedger().locate("S_ID", id);
    dm.CurrentId = id;

    // Queued before the click below, which blocks until the dialog is closed.
    onDialog([&](TdlgRetrieve &dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Retrieve Sales Order");
        EXPECT_EQ(dlg.DBEdit2->text(), "0000000003");
        QTest::mouseClick(dlg.BitBtn3, Qt::LeftButton);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    });
    // A real click, so the button's connection to its handler is tested along with the handler.
    QTest::mouseClick(form->bbtnSalesOrder, Qt::LeftButton);
    EXPECT_EQ(shown, 1) << env.dialogs().texts().join(" | ").toStdString();
    // "Due All" selected both lines, so both arrive in the delivery.
    EXPECT_EQ(lines(id), 2);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_QTY").toDouble(), 2.345) << "a delivery takes the Sel Qty unrounded";
    EXPECT_EQ(dm.tblSLedger().recordCount(), 2) << "the window shows the new lines";
}
