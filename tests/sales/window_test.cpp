// The quotation and sales-order windows behind the main window's commands:
// one frame with the letters' differences, the folder filters with the user
// clauses, the commands each folder offers, the reference number's
// zero-filling, the refusals of Update, and locking with a PDF folder set.
#include "sales/SalesKinds.h"
#include "sales/SalesPosting.h"
#include "sales/dm_Sales.h"
#include "sales/frm_SalesDocument.h"

#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "documents/LineItemBox.h"
#include "documents/dm_StkMain.h"
#include "documents/uni_StockW.h"
#include "shell/FeatureRegistry.h"
#include "shell/LookCboDlg2.h"
#include "shell/UserLinkFilter.h"
#include "shell/uni_Common.h"
#include "tests/documents/DocumentWindowFixture.h"
#include "tests/support/LineStep.h"
#include "tests/support/Races.h"
#include "tests/support/StockLogLines.h"

#include <QLabel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace sales;

class SalesWindowTest : public DocumentWindowTest {
protected:
    SalesWindowTest() : DocumentWindowTest("Q") {}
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
        documents::UnregisterKind("S");
        documents::UnregisterKind("D");
        UserLinkType = 0;
        SetLogSettings(LogSettings());
    }
    db::Database stk() { return env.db("POSSTK"); }
    void addCustomer()
    {
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
    }
    TfrmSalesDocument *open(const char *command, const char *right)
    {
        if (!granted.contains(right)) {
            grant({right});
            granted << right;
        }
        auto *form = dynamic_cast<TfrmSalesDocument *>(window->RunCommand(command));
        if (form) {
            form->lvStockMainOL->setCurrentRow(1);
            form->lvStockMainOLSelectItem(1);
        }
        return form;
    }
    // A held document of the window, the window standing on it.
    QString held(TfrmSalesDocument &form, const QString &customer = "C1")
    {
        TdmSalesDocument &dm = form.module();
        const QString id = dm.NewSalesDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = ? WHERE S_ID = ?", {customer, id});
        dm.RefreshDatasets();
        dm.tblMLedger().locate("S_ID", id);
        dm.CurrentId = id;
        return id;
    }
    // An item on the customer's price level P1.
    void addItem(const QString &plucode, double unitCost, double price, const QString &pack)
    {
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_CS_ROW, M_CS_COL, M_ACTIVE,"
                 " M_STOCKPACK) VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, 0, 0, 'NM', 'F', 0, 0, 'T', ?)",
                 {plucode, plucode + "-00", "Item " + plucode, plucode + "-00", unitCost, unitCost,
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0)), pack});
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID,"
                                   " M_QTY, M_OFQTY) VALUES (?, '00', 'P1', ?, ?, 1, 1)",
                 {plucode, price, plucode + "-00"});
    }
    QVariant header(const QString &id, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MLEDGER WHERE S_ID = ?", {id});
    }
    QVariant line(const QString &id, int seqNo, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    }
    QString status(const QString &id)
    {
        return db::scalar(stk(), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    }
    QStringList granted;
};

TEST_F(SalesWindowTest, CommandsOpenOneWindowOfEachOnceACustomerExists)
{
    struct Case {
        const char *command, *right, *title, *objectName;
    };
    addCustomer();
    for (const Case &c : {Case{"biQuotationClick", "QUOTAT", "Quotation", "frmQuotation"},
                          Case{"biSalesOrderClick", "SALESO", "Sales Order", "frmSalesOrder"}}) {
        grant({c.right});
        QWidget *first = window->RunCommand(c.command);
        ASSERT_NE(first, nullptr) << c.command << env.dialogs().texts().join(" | ").toStdString();
        auto *form = dynamic_cast<TfrmSalesDocument *>(first);
        ASSERT_NE(form, nullptr) << c.command;
        EXPECT_EQ(window->RunCommand(c.command), first) << "one window";
        EXPECT_EQ(form->windowTitle(), c.title);
        EXPECT_EQ(form->objectName(), c.objectName);
        EXPECT_EQ(form->CancelDocument2->shortcut(), QKeySequence("Alt+A"));
        EXPECT_EQ(form->CancelDocument2->text(), "Cancel Document");
    }
    auto *order = dynamic_cast<TfrmSalesDocument *>(window->RunCommand("biSalesOrderClick"));
    ASSERT_NE(order->PurchaseSettlement1, nullptr);
    EXPECT_EQ(order->PurchaseSettlement1->shortcut(), QKeySequence("Ctrl+F12"));
    EXPECT_NE(order->DBEdit17, nullptr);
    auto *quotation = dynamic_cast<TfrmSalesDocument *>(window->RunCommand("biQuotationClick"));
    EXPECT_EQ(quotation->DBEdit17, nullptr) << "a quotation has no quotation link";
    // the order writes its net balance "Net Bal", without the delivery's full stop
    auto *netBalance = order->findChild<QWidget *>("edNetBalance");
    ASSERT_NE(netBalance, nullptr);
    QStringList captions;
    for (QLabel *l : order->findChildren<QLabel *>())
        if (l->buddy() == netBalance)
            captions << l->text();
    EXPECT_EQ(captions, QStringList{"Net Bal"});
}

TEST_F(SalesWindowTest, FolderFiltersWithTheUserClauses)
{
    const PickListUser none{0, false, "U1", "G1"}, bySalesPerson{2, false, "U1", "G1"}, byGroup{2, true, "U1", "G1"};
    struct Case {
        const char *letter;
        documents::Folder folder;
        PickListUser user;
        const char *filter;
    };
    const Case cases[] = {
        {"Q", documents::Folder::InBox, none, "S_Document = 'Q' and S_Store_From = 'S01'"},
        {"Q", documents::Folder::Hold, none, "S_Document = 'Q' and S_Status = 'H' and S_Store_From = 'S01'"},
        {"S", documents::Folder::Updated, none, "S_Document = 'S' and S_Status = 'P' and S_Store_From = 'S01'"},
        {"S", documents::Folder::Erased, bySalesPerson,
         "S_Document = 'S' and S_Status = 'T' and S_Store_From = 'S01' and S_SalesPerson = 'U1'"},
        {"Q", documents::Folder::Locked, byGroup,
         "S_Document = 'Q' and S_Status = 'L' and S_Store_From = 'S01' and S_APPROVE_NAME_1 = 'G1'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SalesFolderFilter(c.letter, c.folder, "S01", c.user), c.filter) << c.filter;
    // a quote in a code is kept as a quote, never as the end of the text
    EXPECT_EQ(SalesUserClause({1, false, "O'N", ""}), " and S_SalesPerson = 'O''N'");
}

TEST_F(SalesWindowTest, CancelDocumentOnlyInUpdatedWhilePostingStock)
{
    addCustomer();
    struct Case {
        QString stockPost;
        int folder;
        bool enabled;
    };
    for (const Case &c : {Case{"Y", 2, true}, Case{"Y", 1, false}, Case{"Y", 4, false}, Case{"", 2, false}}) {
        STOCK_POST = c.stockPost;
        auto *form = open("biSalesOrderClick", "SALESO");
        ASSERT_NE(form, nullptr);
        form->lvStockMainOL->setCurrentRow(c.folder);
        form->lvStockMainOLSelectItem(c.folder);
        EXPECT_EQ(form->CancelDocument2->isEnabled(), c.enabled) << c.stockPost.toStdString() << " " << c.folder;
        form->show();
        form->FormShow();
        EXPECT_EQ(form->bbtnPost1->text(), c.stockPost == "Y" ? "&Update" : "L&ock");
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SalesWindowTest, ReferenceNumberIsZeroFilledWhenLeft)
{
    addCustomer();
    auto *form = open("biQuotationClick", "QUOTAT");
    ASSERT_NE(form, nullptr);
    form->show();
    // the number is typed only into a new header, where the setup allows it
    const QString keep = NOT_ALLOW_CHANGE_REFERENCE_NO;
    NOT_ALLOW_CHANGE_REFERENCE_NO = "F";
    auto *insert = form->findChild<QToolButton *>("wwDBNavigator1Insert");
    ASSERT_NE(insert, nullptr);
    struct Case {
        const char *typed, *kept;
    };
    for (const Case &c : {Case{"123", "0000000123"}, Case{"1234567890", "1234567890"}}) {
        db::Table &h = form->module().tblMLedger();
        QTest::mouseClick(insert, Qt::LeftButton);
        ASSERT_TRUE(h.inEditMode()) << env.dialogs().texts().join(" | ").toStdString();
        ASSERT_FALSE(form->DBEdit2->isReadOnly());
        // the new header's number is typed once the window has opened its lines
        ASSERT_TRUE(testsupport::LineStepEnded(*form));
        form->DBEdit2->setFocus();
        form->DBEdit2->selectAll();
        QTest::keyClicks(form->DBEdit2, c.typed);
        form->DBEdit2Exit();
        EXPECT_EQ(h["S_REFNO"].asTrimmed(), c.kept);
        h.cancel();
    }
    NOT_ALLOW_CHANGE_REFERENCE_NO = keep;
    EXPECT_EQ(ZeroFilledRefNo(" 45 "), "0000000045");
}

TEST_F(SalesWindowTest, UpdateRefusesAnOrderWithoutCustomer)
{
    addCustomer();
    auto *form = open("biSalesOrderClick", "SALESO");
    ASSERT_NE(form, nullptr);
    const QString id = held(*form, QString());
    db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                    " S_QTY, S_STATUS) VALUES (?, 1, 'S', 'S01', 'P1', '00', 'P1-00', 1, 'H')", {id});
    form->module().RefreshDatasets();
    form->module().tblMLedger().locate("S_ID", id);
    form->module().CurrentId = id;
    env.dialogs().answer(ui::Yes);
    form->bbtnPost1Click();
    EXPECT_TRUE(env.dialogs().texts().contains("Customer Code Empty !\r\nPlease key in the customer code."))
        << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(status(id), "H");
}

TEST_F(SalesWindowTest, LockingWithAPdfFolderSelectsUpdatedAndWritesNoPdf)
{
    addCustomer();
    const QString pdf = env.path("pdf");
    ini::IniFile(env.path("Register.ini")).writeString("PRINTER", "DIRECT_PRINTER_PDF", pdf);
    STOCK_POST = "";
    auto *form = open("biQuotationClick", "QUOTAT");
    ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    const QString year = "Y" + QString::number(QDate::currentDate().year());
    EXPECT_TRUE(QDir(pdf + "/" + year + "/Quotation").exists()) << "made at creation";
    const QString id = held(*form);
    db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                    " S_QTY, S_STATUS) VALUES (?, 1, 'Q', 'S01', 'P1', '00', 'P1-00', 1, 'H')", {id});
    form->module().RefreshDatasets();
    form->module().tblMLedger().locate("S_ID", id);
    form->module().CurrentId = id;
    env.dialogs().answer(ui::Yes);
    form->bbtnPost1Click();
    EXPECT_EQ(status(id), "L") << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(testsupport::StockLogActions(env.appPath()).contains("Lock"));
    EXPECT_EQ(form->lvStockMainOL->currentRow(), 2) << "the Updated folder";
    EXPECT_TRUE(QDir(pdf + "/" + year + "/Quotation").entryList(QDir::Files).isEmpty()) << "no PDF";
}

TEST_F(SalesWindowTest, CustomerLockOfBothLetters)
{
    struct Case {
        bool lines, notAllow;
        const char *quotation;
        bool customer, link;
        CustomerLock::Focus focus;
    };
    const Case order[] = {
        {false, true, "0000000012", true, true, CustomerLock::None},
        {true, false, "0000000000", true, false, CustomerLock::Customer},
        {true, true, "0000000000", false, false, CustomerLock::SalesPerson},
        {true, false, "0000000012", false, false, CustomerLock::SalesPerson},
    };
    for (const Case &c : order) {
        const CustomerLock l = OrderCustomerLock(c.lines, c.notAllow, c.quotation);
        EXPECT_EQ(l.customer, c.customer) << c.quotation << c.lines << c.notAllow;
        EXPECT_EQ(l.quotation, c.link) << c.quotation << c.lines << c.notAllow;
        EXPECT_EQ(l.focus, c.focus) << c.quotation << c.lines << c.notAllow;
    }
    EXPECT_TRUE(QuotationCustomerLock(false, true).customer);
    EXPECT_TRUE(QuotationCustomerLock(true, false).customer);
    EXPECT_FALSE(QuotationCustomerLock(true, true).customer);
}

TEST_F(SalesWindowTest, HandheldImportOfAnotherTargetFindsNoData)
{
    addCustomer();
    env.writeFile("PdaPalm.ini", "[GENERAL]\r\nDEFAULT_TARGET=PDT\r\n");
    auto *order = open("biSalesOrderClick", "SALESO");
    ASSERT_NE(order, nullptr);
    const QString id = held(*order);
    order->RetrieveFromPDAPalm1Click();
    EXPECT_EQ(env.dialogs().texts().last(), "PDT Data Not Found !");
    // only a held order takes lines
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    order->lvStockMainOL->setCurrentRow(0);   // the In Box lists it
    order->lvStockMainOLSelectItem(0);
    ASSERT_TRUE(order->module().tblMLedger().locate("S_ID", id));
    order->RetrieveFromPDAPalm1Click();
    EXPECT_EQ(env.dialogs().texts().last(), "Edit Denied !\r\nOnly Hold document can edit.");
}

namespace {

int columnOf(const TfrmSalesDocument &form, const QString &field)
{
    const ui::DatasetModel *model = ui::gridModel(form.wwDBGrid2);
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (model->column(c).field == field)
            return c;
    return -1;
}

// What the grid shows in the current line's cell, figures as numbers.
QString shown(const TfrmSalesDocument &form, int row, const QString &field)
{
    QAbstractItemModel *model = form.wwDBGrid2->model();
    return model->data(model->index(row, columnOf(form, field))).toString();
}
double shownNumber(const TfrmSalesDocument &form, int row, const QString &field)
{
    return shown(form, row, field).remove(',').toDouble();
}

bool waitFor(const std::function<bool()> &done)
{
    for (int i = 0; i < 100 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

} // namespace

TEST_F(SalesWindowTest, TheLineGridsColumnsByLetterAndSettings)
{
    SalesWindowSettings none, all;
    all.attributeSize = all.barcode = all.alu = all.otherDesc = all.otherCost = all.itemDiscount = true;
    all.showUnitCost = all.showProfit = all.showGst = true;
    all.taxCode = "GST";
    const auto fields = [](const std::vector<SalesLineColumn> &columns, bool onlyShown) {
        QStringList names;
        for (const SalesLineColumn &c : columns)
            if (c.shown || !onlyShown)
                names << c.field;
        return names;
    };
    EXPECT_EQ(fields(SalesLineColumns("Q", none), true),
              QStringList({"S_PLUCODE", "Description", "S_QTY", "StockPack", "S_PRICE", "S_DISCOUNT", "S_TOTAL",
                           "S_DUEQTY", "S_SENTQTY", "NetUnitPrice"}));
    const QStringList q = fields(SalesLineColumns("Q", all), true), s = fields(SalesLineColumns("S", all), true);
    EXPECT_EQ(q.size(), 24);
    EXPECT_LT(q.indexOf("Alu"), q.indexOf("S_BARCODE")) << "the quotation lists the ALU first";
    EXPECT_GT(s.indexOf("Alu"), s.indexOf("S_BARCODE")) << "the sales order the barcode";
    std::map<QString, QString> captions;
    for (const SalesLineColumn &c : SalesLineColumns("S", all))
        captions[c.field] = c.caption;
    EXPECT_EQ(captions["StockPack"], "UOM");
    EXPECT_EQ(captions["Percentage"], "Disc (%)");
    EXPECT_EQ(captions["ItemDisc"], "@ Disc (-)");
    EXPECT_EQ(captions["NetUnitPrice"], "Net Price");
    EXPECT_EQ(captions["S_GST_CODE_O"], "GST");
}

// A code typed into the grid and entered becomes a line priced for the
// customer with the item's unit and the calculated columns; a quantity typed
// into it moves the figures; refused codes and figures leave no trace.
// A colour-size parent typed into the code cell writes no line itself: the
// typed entry ends first, then the matrix opens for that parent outside any
// transaction (it writes its lines in its own).
TEST_F(SalesWindowTest, AColourSizeParentTypedIntoTheGridOpensTheMatrixAfterTheEntry)
{
    addCustomer();
    addItem("CS1", 2, 10, "PCS");
    db::exec(env.db("POSAPP"), "UPDATE MAS_STOCK SET M_TYPE = 'CS', M_CS = 'GRID1' WHERE M_PLUCODE = 'CS1'");
    auto *form = open("biQuotationClick", "QUOTAT");
    ASSERT_NE(form, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString id = held(*form);
    form->ApplyLineGridEditability();
    QStringList opened;
    bool inTransaction = true;
    form->matrixEntry = [&](const QString &document, const QString &parent) {
        opened << document + "/" + parent;
        inTransaction = db::detail::inTransaction(stk());
        return false;
    };
    form->wwDBGrid2->setFocus();
    QTest::keyClicks(form->wwDBGrid2, "C");
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, "S1");
    QTest::keyClick(cell, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); })) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(opened, QStringList{id + "/CS1"});
    EXPECT_FALSE(inTransaction);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 0);
}

TEST_F(SalesWindowTest, AnItemTypedIntoTheGridBecomesALineWithItsCalculatedColumns)
{
    addCustomer();
    addItem("P1", 2, 10, "BOX");
    addItem("P2", 4, 20, "PCS");
    auto *form = open("biQuotationClick", "QUOTAT");
    ASSERT_NE(form, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString id = held(*form);
    form->ApplyLineGridEditability();
    ASSERT_NE(form->wwDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (const char *field : {"StockPack", "NetUnitPrice", "S_PLUCODE", "S_QTY"})
        EXPECT_FALSE(form->wwDBGrid2->isColumnHidden(columnOf(*form, field))) << field;
    db::Table &lines = form->module().tblSLedger();
    const auto savedLines = [&] {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    };

    // the first key starts the line in its code cell
    form->wwDBGrid2->setFocus();
    QTest::keyClicks(form->wwDBGrid2, "P");
    ASSERT_EQ(lines.state(), db::Dataset::State::Insert);
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, "1");
    QTest::keyClick(cell, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return savedLines() == 1 && !lines.inEditMode(); }))
        << env.dialogs().texts().join(" | ").toStdString();
    const db::Row line =
        db::rows(stk(), "SELECT S_PLULINKID, S_QTY, S_PRICE, S_TOTAL, S_COSTTOTAL, S_DUEQTY FROM STK_SLEDGER"
                        " WHERE S_ID = ?", {id}).front();
    EXPECT_EQ(line.at(0).toString().trimmed(), "P1-00");
    EXPECT_DOUBLE_EQ(line.at(1).toDouble(), 1);
    EXPECT_DOUBLE_EQ(line.at(2).toDouble(), 10);
    EXPECT_DOUBLE_EQ(line.at(3).toDouble(), 10);
    EXPECT_DOUBLE_EQ(line.at(4).toDouble(), 2);
    EXPECT_DOUBLE_EQ(line.at(5).toDouble(), 1);
    ASSERT_EQ(form->wwDBGrid2->model()->rowCount(), 1);
    EXPECT_EQ(shown(*form, 0, "S_PLUCODE").trimmed(), "P1");
    EXPECT_EQ(shown(*form, 0, "Description"), "Item P1");
    EXPECT_EQ(shown(*form, 0, "StockPack"), "BOX");
    EXPECT_DOUBLE_EQ(shownNumber(*form, 0, "NetUnitPrice"), 10);
    EXPECT_DOUBLE_EQ(shownNumber(*form, 0, "Profit"), 8);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_TOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 10);

    // the quantity cell is next: a figure typed there moves the line
    ASSERT_TRUE(waitFor([&] { return form->wwDBGrid2->currentIndex().column() == columnOf(*form, "S_QTY"); }));
    QTest::keyClicks(form->wwDBGrid2, "3");
    QWidget *figure = QApplication::focusWidget();
    ASSERT_TRUE(figure && form->wwDBGrid2->isAncestorOf(figure));
    QTest::keyClick(figure, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return shownNumber(*form, 0, "S_QTY") == 3; }))
        << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(shownNumber(*form, 0, "S_TOTAL"), 30);
    EXPECT_DOUBLE_EQ(shownNumber(*form, 0, "S_DUEQTY"), 3);
    EXPECT_DOUBLE_EQ(shownNumber(*form, 0, "NetUnitPrice"), 30);
    EXPECT_DOUBLE_EQ(shownNumber(*form, 0, "Profit"), 24);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_TOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 30);

    // a figure that is no number (pasted text) is refused, nothing written
    env.dialogs().clear();
    EXPECT_FALSE(form->ChangeLineFigure(1, "S_QTY", "3x"));
    EXPECT_EQ(env.dialogs().texts(), QStringList{"'3x' is not a valid number for field 'Quantity'."});
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 3);

    // refused codes leave no line behind
    struct Refusal {
        const char *typed;
        QString text;
    };
    for (const Refusal &r : {Refusal{"NOPE", SkuNotFoundText}, Refusal{"", documents::SkuEmptyText}}) {
        SCOPED_TRACE(r.typed);
        env.dialogs().clear();
        form->wwDBNavigator33->button(TDBNavigator::Insert)->click();
        ASSERT_EQ(lines.state(), db::Dataset::State::Insert);
        auto *code = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(code, nullptr);
        QTest::keyClicks(code, r.typed);
        QTest::keyClick(code, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return !lines.inEditMode(); }));
        EXPECT_EQ(env.dialogs().texts(), QStringList{r.text});
        EXPECT_EQ(savedLines(), 1);
        EXPECT_EQ(form->wwDBGrid2->model()->rowCount(), 1);
    }

    // Esc in the code box drops the line being entered
    form->wwDBNavigator33->button(TDBNavigator::Insert)->click();
    auto *dropped = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(dropped, nullptr);
    QTest::keyClicks(dropped, "P2");
    QTest::keyClick(dropped, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !lines.inEditMode(); }));
    QTest::qWait(20);
    EXPECT_EQ(savedLines(), 1);

    // an item picked from the code box's list is entered the same way
    lines.append();
    const documents::PickedItem p2{"P2", "P2-00", "", 0, 0};
    form->LookupComboDg1CloseUp(&p2);
    EXPECT_EQ(savedLines(), 2);
    EXPECT_EQ(shown(*form, lines.row(), "StockPack"), "PCS");
    EXPECT_DOUBLE_EQ(shownNumber(*form, lines.row(), "S_PRICE"), 20);
}

// "Retrieve Document" drops the quotation list down with the store's posted
// quotations still open; the one chosen gives the order its number, customer,
// terms and sales person, its discount, and the net total on the order's own
// sub-total. A list closed without a choice changes nothing, also after an
// earlier choice. The customer's price level follows the customer. Once the
// order has lines, the link is locked.
TEST_F(SalesWindowTest, RetrieveDocumentPicksAQuotationIntoTheOrdersHeader)
{
    addCustomer();
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_DISCOUNT) VALUES"
                               " ('C2', 'Other', 'P2', 5)");
    const auto quotation = [&](const QString &refNo, const QString &store, const QString &status,
                               const QString &settle) {
        db::exec(stk(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                        " S_SETTLE, S_CUSTOMER, S_TERMS, S_SALESPERSON, S_TOTALDISC, S_REMARK) VALUES (?, ?, 'Q', ?, ?,"
                        " ?, ?, 'C1', '30 days', 'SP9', 2.5, ?)",
                 {store + "-Q-" + refNo + "-" + store, store, refNo, store, status, settle, "From " + refNo});
    };
    quotation("0000000007", "S01", "P", "N");
    quotation("0000000008", "S01", "P", "K");   // partly ordered: still offered
    quotation("0000000009", "S01", "P", "Y");   // fully ordered
    quotation("0000000010", "S01", "P", "C");   // cancelled
    quotation("0000000011", "S01", "H", "N");   // not posted
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE) VALUES ('S02', 'Store S02', 'P1', 'F', 'F', '')");
    quotation("0000000012", "S02", "P", "N");   // another store's
    auto *order = open("biSalesOrderClick", "SALESO");
    ASSERT_NE(order, nullptr);
    const QString id = held(*order, "C2");
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_TOTAL = 100 WHERE S_ID = ?", {id});
    order->module().RefreshDatasets();
    order->module().tblMLedger().locate("S_ID", id);
    order->RefreshPickList();
    db::Table &h = order->module().tblMLedger();

    // lists the offered quotations; chooses `refNo` (none when empty) after
    // moving the list to `browsed`
    TLookupComboDg *box = order->wwDBLookupComboDlg2;
    const auto retrieve = [&](const QString &refNo, const QString &browsed = QString()) {
        QStringList listed;
        box->OnInitDialog = [&](TfrmLookupDlg &w) {
            QTimer::singleShot(0, &w, [&] {
                db::Dataset &rows = w.dataset();
                for (rows.first(); !rows.eof(); rows.next())
                    listed << rows["S_REFNO"].asTrimmed();
                if (!browsed.isEmpty())
                    rows.locate("S_REFNO", browsed);
                if (!refNo.isEmpty() && rows.locate("S_REFNO", refNo))
                    w.btnOKClick();
                if (w.isVisible())
                    w.reject();
            });
        };
        order->RetrieveDocument1->trigger();
        box->OnInitDialog = nullptr;
        return listed;
    };
    // the header being edited opens its field block
    order->wwDBNavigator1->BtnClick(TDBNavigator::Edit);
    ASSERT_TRUE(h.inEditMode());
    const auto priceLevel = [&] {
        return order->findChild<QLineEdit *>("edPriceLevel")->text() + " " +
               QString::number(order->findChild<QLineEdit *>("edCustomerDiscount")->text().toDouble());
    };
    EXPECT_EQ(priceLevel(), "P2 5") << "the customer's, beside the document";
    const QString before = h["S_REFNO_CALL"].asTrimmed();
    EXPECT_EQ(retrieve(QString()), QStringList({"0000000007", "0000000008"}));
    EXPECT_EQ(h["S_REFNO_CALL"].asTrimmed(), before);
    EXPECT_EQ(h["S_CUSTOMER"].asTrimmed(), "C2");

    retrieve("0000000007");
    EXPECT_EQ(order->bbtnQuotation->text(), "0000000007");
    EXPECT_EQ(priceLevel(), "P1 0");
    ASSERT_TRUE(h.inEditMode());
    h.post();
    const db::Row saved = db::rows(stk(), "SELECT S_REFNO_CALL, S_CUSTOMER, S_TOTALDISC, S_NETTOTAL, S_SALESPERSON,"
                                          " S_TERMS, S_REMARK FROM STK_MLEDGER WHERE S_ID = ?",
                                   {id})
                              .front();
    EXPECT_EQ(saved.at(0).toString().trimmed(), "0000000007");
    EXPECT_EQ(saved.at(1).toString().trimmed(), "C1");
    EXPECT_DOUBLE_EQ(saved.at(2).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(saved.at(3).toDouble(), 97.5);
    EXPECT_EQ(saved.at(4).toString().trimmed(), "SP9");
    EXPECT_EQ(saved.at(5).toString().trimmed(), "30 days");
    EXPECT_EQ(saved.at(6).toString().trimmed(), "From 0000000007");

    // another choice, then a list closed without one: the choice stays
    // (the list reopens on its first quotation)
    order->wwDBNavigator1->BtnClick(TDBNavigator::Edit);
    retrieve("0000000008");
    retrieve(QString());
    EXPECT_EQ(h["S_REFNO_CALL"].asTrimmed(), "0000000008");
    EXPECT_EQ(h["S_REMARK"].asTrimmed(), "From 0000000008");
    h.post();

    // an order with lines of its quotation keeps the link: nothing drops down
    db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID,"
                    " S_QTY, S_STATUS) VALUES (?, 1, 'S', 'S01', 'P1', '00', 'P1-00', 1, 'H')", {id});
    order->module().RefreshDatasets();
    order->module().tblMLedger().locate("S_ID", id);
    order->wwDBNavigator1->BtnClick(TDBNavigator::Edit);
    order->SetCustomerLock(false);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(order->wwDBLookupCombo13->isEnabled());
    EXPECT_TRUE(retrieve("0000000007").isEmpty());
    EXPECT_EQ(h["S_REFNO_CALL"].asTrimmed(), "0000000008");
}

// Another user posts the document while its window shows it held: a figure
// typed into a line, and a code typed into a new line, are refused with the
// status check's message and write nothing.
TEST_F(SalesWindowTest, LinesTypedIntoADocumentAnotherUserPostedAreRefused)
{
    addCustomer();
    addItem("P1", 2, 10, "BOX");
    auto *form = open("biQuotationClick", "QUOTAT");
    ASSERT_NE(form, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString id = held(*form);
    ASSERT_EQ(form->module().AddItem(id, "H", "P1"), 1);
    const auto setStatus = [&](const char *status) {
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ? WHERE S_ID = ?", {status, id});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = ? WHERE S_ID = ?", {status, id});
    };
    const auto heldInTheWindow = [&] {
        setStatus("H");
        form->module().RefreshDatasets();
        ASSERT_TRUE(form->module().tblMLedger().locate("S_ID", id));
        form->ApplyLineGridEditability();
        env.dialogs().clear();
    };

    // a figure typed into the line
    heldInTheWindow();
    setStatus("P");
    const QModelIndex qty = form->wwDBGrid2->model()->index(0, columnOf(*form, "S_QTY"));
    form->wwDBGrid2->setFocus();
    form->wwDBGrid2->setCurrentIndex(qty);
    QTest::keyClicks(form->wwDBGrid2, "7");
    QWidget *figure = QApplication::focusWidget();
    ASSERT_TRUE(figure && form->wwDBGrid2->isAncestorOf(figure));
    QTest::keyClick(figure, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !env.dialogs().texts().isEmpty(); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::DocumentChangedText});
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 1);

    // a code typed into a new line started before the posting
    heldInTheWindow();
    form->wwDBNavigator33->button(TDBNavigator::Insert)->click();
    auto *code = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(code, nullptr);
    setStatus("P");
    QTest::keyClicks(code, "P1");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !env.dialogs().texts().isEmpty(); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{documents::DocumentChangedText});
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 1);
}

// A clerk types a quantity below zero into an order's line: refused with
// its message, the line keeps its quantity. Clicking another cell of the
// line and typing edits that cell.
TEST_F(SalesWindowTest, AnOrderLineRefusesAQuantityBelowZeroTypedIntoItsCell)
{
    addCustomer();
    addItem("P1", 2, 10, "BOX");
    auto *form = open("biSalesOrderClick", "SALESO");
    ASSERT_NE(form, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString id = held(*form);
    form->ApplyLineGridEditability();
    db::Table &lines = form->module().tblSLedger();
    form->wwDBGrid2->setFocus();
    QTest::keyClicks(form->wwDBGrid2, "P");
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, "1");
    QTest::keyClick(cell, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt() == 1 &&
               !lines.inEditMode();
    })) << env.dialogs().texts().join(" | ").toStdString();

    // the quantity cell chosen by a click, then typed key by key
    const QModelIndex qty = form->wwDBGrid2->model()->index(0, columnOf(*form, "S_QTY"));
    QTest::mouseClick(form->wwDBGrid2->viewport(), Qt::LeftButton, {},
                      form->wwDBGrid2->visualRect(qty).center());
    ASSERT_EQ(form->wwDBGrid2->currentIndex(), qty);
    env.dialogs().clear();
    QTest::keyClicks(form->wwDBGrid2, "-");
    QWidget *figure = QApplication::focusWidget();
    ASSERT_TRUE(figure && form->wwDBGrid2->isAncestorOf(figure));
    QTest::keyClicks(figure, "5");
    QTest::keyClick(figure, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !env.dialogs().texts().isEmpty(); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{NegativeQtyText});
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 1);

    // the refused figure leaves its cell open with the keys: 100 typed
    // over it is the line's quantity
    env.dialogs().clear();
    figure = QApplication::focusWidget();
    ASSERT_TRUE(figure && form->wwDBGrid2->isAncestorOf(figure));
    EXPECT_EQ(form->wwDBGrid2->currentIndex(), qty);
    QTest::keyClicks(figure, "100");
    QTest::keyClick(figure, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        return db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble() == 100;
    })) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

namespace {
// The navigator's Edit, as a user starts changing a header.
void editHeader(TfrmSalesDocument &form)
{
    auto *edit = form.findChild<QToolButton *>("wwDBNavigator1Edit");
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
}
// Types into a header box as a user does; the header is saved when the
// focus leaves the header for the lines.
void typeIntoHeader(TfrmSalesDocument &form, const QString &box, const QString &text)
{
    auto *edit = form.findChild<QLineEdit *>(box);
    ASSERT_NE(edit, nullptr) << box.toStdString();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}
// The save starts the return to the lines; a user's next click into the
// header comes once the lines are open.
void leaveHeader(TfrmSalesDocument &form)
{
    form.wwDBGrid2->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(testsupport::LineStepEnded(form));
}
} // namespace

// A Sub.Disc. and a Rounding typed into the header reach the grand total
// stored and shown once the header is saved (delivery, quotation, sales order).
TEST_F(SalesWindowTest, SubDiscountAndRoundingTypedIntoTheHeaderReachTheGrandTotal)
{
    struct Case {
        const char *command, *right, *disc, *rounding;
        double net;
    };
    addCustomer();
    addItem("P1", 2, 5, "PCS");
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const Case &c : {Case{"biDeliveryOrderClick", "DELIVE", "2", "", 3},
                          Case{"biQuotationClick", "QUOTAT", "1", "0.05", 4.05},
                          Case{"biSalesOrderClick", "SALESO", "1", "0.05", 4.05}}) {
        SCOPED_TRACE(c.command);
        auto *form = open(c.command, c.right);
        ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
        const QString id = held(*form);
        ASSERT_EQ(form->module().AddItem(id, "H", "P1"), 1);
        ASSERT_DOUBLE_EQ(header(id, "S_NETTOTAL").toDouble(), 5);
        editHeader(*form);
        typeIntoHeader(*form, "edS_TOTALDISC", c.disc);
        if (*c.rounding)
            typeIntoHeader(*form, "edS_ROUNDING", c.rounding);
        leaveHeader(*form);
        EXPECT_FALSE(form->module().tblMLedger().inEditMode());
        EXPECT_NEAR(header(id, "S_NETTOTAL").toDouble(), c.net, 1e-9);
        EXPECT_NEAR(QLocale::c().toDouble(form->findChild<QLineEdit *>("edS_NETTOTAL")->text().remove(',')), c.net,
                    1e-9);
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A new customer typed into a document with lines asks whether to refresh
// the prices: Yes re-prices the lines at the new customer's level, No moves
// them to the new customer at their old price.
TEST_F(SalesWindowTest, ChangingTheCustomerAsksToRefreshThePricesAndMovesTheLines)
{
    addCustomer();
    addItem("P1", 2, 5, "PCS");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_SHIPDESC, M_TERMS,"
                               " M_SALESPERSON) VALUES ('C2', 'Other', 'P2', 'Ship to', '30 days', 'SP1')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID,"
                               " M_QTY, M_OFQTY) VALUES ('P1', '00', 'P2', 7, 'P1-00', 1, 1)");
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *form = open("biQuotationClick", "QUOTAT");
    ASSERT_NE(form, nullptr);
    const auto typeCustomer = [&](const char *code) {
        editHeader(*form);
        QLineEdit *customer = form->wwDBLookupCombo13->edit();
        customer->setFocus();
        customer->selectAll();
        QTest::keyClicks(customer, code);
        QTest::keyClick(customer, Qt::Key_Tab);
        leaveHeader(*form);
    };
    // without lines nothing is asked (a question would fail the test); the
    // header takes the customer's ship-to, terms and sales person
    {
        const QString id = held(*form);
        env.dialogs().clear();
        typeCustomer("C2");
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_EQ(header(id, "S_CUSTOMER").toString().trimmed(), "C2");
        EXPECT_EQ(header(id, "S_SHIPDESC").toString().trimmed(), "Ship to");
        EXPECT_EQ(header(id, "S_TERMS").toString().trimmed(), "30 days");
        EXPECT_EQ(header(id, "S_SALESPERSON").toString().trimmed(), "SP1");
        auto *terms = form->findChild<QLineEdit *>("edS_TERMS");
        ASSERT_NE(terms, nullptr);
        EXPECT_EQ(terms->text().trimmed(), "30 days");
    }
    for (const int answer : {int(ui::Yes), int(ui::No)}) {
        SCOPED_TRACE(answer == ui::Yes ? "Yes" : "No");
        const QString id = held(*form);
        ASSERT_EQ(form->module().AddItem(id, "H", "P1"), 1);
        ASSERT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), 5);
        env.dialogs().clear();
        env.dialogs().answer(answer);
        typeCustomer("C2");
        EXPECT_EQ(env.dialogs().texts().count(RefreshPriceText), 1) << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_EQ(header(id, "S_CUSTOMER").toString().trimmed(), "C2");
        EXPECT_EQ(line(id, 1, "S_CUSTOMER").toString().trimmed(), "C2");
        EXPECT_DOUBLE_EQ(line(id, 1, "S_PRICE").toDouble(), answer == ui::Yes ? 7 : 5);
    }
}

// A Sub.Disc. or a customer saved into a delivery while another
// workstation posts it: the grand total and the lines' customer followed in
// a later transaction, so a posting between the two left a posted delivery
// with discount 2 and grand total 5, or header customer C2 with lines of C1.
// They go with the save now, and the posting comes after all of it.
TEST_F(SalesWindowTest, AHeaderSavedWhileAnotherWorkstationPostsIsPostedWithWhatFollowsFromIt)
{
    addCustomer();
    addItem("P1", 2, 5, "PCS");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C2', 'Other', 'P1')");
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                    " VALUES ('S01', 'P1', '00', 'P1-00', 100, 2)");
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // the other workstation's module first: the window's is the open delivery
    testsupport::Workstation<TdmDelivery> other(env, "Other");
    auto *form = open("biDeliveryOrderClick", "DELIVE");
    ASSERT_NE(form, nullptr);
    for (const char *change : {"Sub.Disc.", "customer"}) {
        SCOPED_TRACE(change);
        const QString id = held(*form);
        ASSERT_EQ(form->module().AddItem(id, "H", "P1"), 1);
        editHeader(*form);
        if (QString(change) == "customer") {
            QLineEdit *customer = form->wwDBLookupCombo13->edit();
            customer->setFocus();
            customer->selectAll();
            QTest::keyClicks(customer, "C2");
            QTest::keyClick(customer, Qt::Key_Tab);
        } else {
            typeIntoHeader(*form, "edS_TOTALDISC", "2");
        }
        testsupport::RightAfterNextSave poster(form->module().tblMLedger(), "posting", [&] {
            documents::PostingSettings p;
            p.stockPost = "Y";
            p.confirm = false;
            p.dateMessage = false;
            EXPECT_EQ(documents::DocumentPosting(*other.dm, p).Update(id, "H"), documents::PostingResult::Done);
        });
        env.dialogs().answer(ui::No);
        leaveHeader(*form);
        EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
        EXPECT_NEAR(header(id, "S_NETTOTAL").toDouble(),
                    header(id, "S_TOTAL").toDouble() - header(id, "S_TOTALDISC").toDouble() +
                        header(id, "S_ROUNDING").toDouble(),
                    1e-9);
        EXPECT_EQ(line(id, 1, "S_CUSTOMER").toString().trimmed(), header(id, "S_CUSTOMER").toString().trimmed());
        if (QString(change) == "customer")
            EXPECT_EQ(header(id, "S_CUSTOMER").toString().trimmed(), "C2");
        else
            EXPECT_DOUBLE_EQ(header(id, "S_TOTALDISC").toDouble(), 2);
    }
}

// A delivery being packed (ready to pack, or packing) refuses Edit of its
// header with "Access Denied !", as its module's edit guard says; the header
// stays shut and keeps what was stored.
TEST_F(SalesWindowTest, ADeliveryBeingPackedRefusesTheEditOfItsHeader)
{
    addCustomer();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *form = open("biDeliveryOrderClick", "DELIVE");
    ASSERT_NE(form, nullptr);
    for (const char *settle : {"R", "L"}) {
        SCOPED_TRACE(settle);
        const QString id = held(*form);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = ? WHERE S_ID = ?", {settle, id});
        env.dialogs().clear();
        editHeader(*form);
        EXPECT_EQ(env.dialogs().texts().value(0), AccessDeniedText);
        EXPECT_FALSE(form->module().tblMLedger().inEditMode());
        auto *memo = form->findChild<QLineEdit *>("edS_MEMO");
        ASSERT_NE(memo, nullptr);
        EXPECT_FALSE(memo->isEnabled()) << "the header stays shut";
        QTest::keyClicks(memo, "Late");
        leaveHeader(*form);
        EXPECT_EQ(header(id, "S_MEMO").toString().trimmed(), "");
    }
}

// The navigator's Insert numbers and saves a new header and opens it: the
// window says "Insert", and its number may be typed only while the setup's
// NOT_ALLOW_CHANGE_REFERENCE_NO is "F" (empty until the setup is applied).
// Saved, the header shuts again: "Browse", the number read-only.
TEST_F(SalesWindowTest, ANewHeadersNumberIsTypedOnlyWhereTheSetupAllowsIt)
{
    addCustomer();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *form = open("biSalesOrderClick", "SALESO");
    ASSERT_NE(form, nullptr);
    auto *insert = form->findChild<QToolButton *>("wwDBNavigator1Insert");
    auto *state = form->findChild<QLabel *>("lbState");
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(state, nullptr);
    const QString keep = NOT_ALLOW_CHANGE_REFERENCE_NO;
    for (const char *setting : {"", "T", "F"}) {
        SCOPED_TRACE(setting);
        NOT_ALLOW_CHANGE_REFERENCE_NO = setting;
        const bool typed = QString(setting) == "F";
        env.dialogs().clear();
        QTest::mouseClick(insert, Qt::LeftButton);
        db::Table &h = form->module().tblMLedger();
        ASSERT_TRUE(h.inEditMode()) << env.dialogs().texts().join(" | ").toStdString();
        const QString drawn = h["S_REFNO"].asTrimmed();
        EXPECT_EQ(state->text(), "Insert");
        EXPECT_EQ(form->DBEdit2->isReadOnly(), !typed);
        // the boxes the program fills are never typed into, also while the
        // header is open
        for (const char *box : {"edS_STORE_KEY", "edS_STORE_FROM", "edS_USER_POST", "edS_SETTLE", "DBEdit17"}) {
            auto *edit = form->findChild<QLineEdit *>(box);
            ASSERT_NE(edit, nullptr) << box;
            EXPECT_TRUE(edit->isReadOnly()) << box;
        }
        ASSERT_TRUE(testsupport::LineStepEnded(*form));
        form->DBEdit2->setFocus();
        form->DBEdit2->selectAll();
        QTest::keyClicks(form->DBEdit2, typed ? "77" : "99");
        QTest::keyClick(form->DBEdit2, Qt::Key_Tab);
        leaveHeader(*form);
        EXPECT_FALSE(h.inEditMode());
        const QString refNo = typed ? QStringLiteral("0000000077") : drawn;
        EXPECT_EQ(h["S_REFNO"].asTrimmed(), refNo);
        // the key follows the number saved
        EXPECT_TRUE(h["S_ID"].asString().contains("-" + refNo + "-")) << h["S_ID"].asString().toStdString();
        EXPECT_TRUE(db::exists(stk(), "SELECT 1 FROM STK_MLEDGER WHERE S_ID = ? AND S_REFNO = ?",
                               {h["S_ID"].asString(), refNo}))
            << refNo.toStdString();
        EXPECT_EQ(state->text(), "Browse");
        EXPECT_TRUE(form->DBEdit2->isReadOnly());
        // an edit of the saved header leaves the number alone
        editHeader(*form);
        EXPECT_EQ(state->text(), "Edit");
        EXPECT_TRUE(form->DBEdit2->isReadOnly());
        h.cancel();
        EXPECT_EQ(state->text(), "Browse");
    }
    NOT_ALLOW_CHANGE_REFERENCE_NO = keep;
}
