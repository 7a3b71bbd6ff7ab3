// The tools as the quotation and sales-order windows offer them: the line
// memo's refusals in their order, copy and paste refusals, the discount
// refusal, the import's refusals, "&Grid Size" and the tax selector.
#include "sales/SalesDocTools.h"
#include "sales/SalesKinds.h"
#include "sales/frm_SalesDocument.h"

#include "documents/LineClipboard.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "shell/LookCboDlg2.h"
#include "shell/UserLinkFilter.h"
#include "tests/documents/DocumentWindowFixture.h"
#include "tests/support/RunProbe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace sales;

// The fixture opens a sales document window from the main window, makes a held document straight
// in the ledger tables and fires one tool at it. Tests then look at what the user was told, in the
// recorded dialogs, and at what was stored, by SQL. The order matters: open() puts the window in
// the Hold folder, held() writes the rows, and show() has to follow each change made by SQL before
// the tool sees it. Editors and readers that would wait for a user are replaced by callbacks on
// the tools object.
class SalesToolsWindowTest : public DocumentWindowTest {
protected:
    SalesToolsWindowTest() : DocumentWindowTest("Q") {}
    void RegisterKindAndWindows() override
    {
        RegisterSalesKinds();
        RegisterSalesWindows();
    }
    // The line clipboard is shared by the whole process, so lines copied in one test would
    // otherwise still be there for the paste of the next.
    void ResetGlobals() override
    {
        documents::UnregisterKind("S");
        documents::UnregisterKind("D");
        documents::Clipboard().clear();
    }
    db::Database stk() { return env.db("POSSTK"); }
    void SetUp() override
    {
        // The base set-up comes first because the insert below needs its databases. C1 is the
        // customer that held() gives to each document.
        DocumentWindowTest::SetUp();
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
    }
    // Gives back null when the command yields no sales document form, so callers assert on the
    // result before they use it. Any letter other than "S" opens the quotation.
    TfrmSalesDocument *open(const QString &letter)
    {
        const char *command = letter == "S" ? "biSalesOrderClick" : "biQuotationClick";
        const char *right = letter == "S" ? "SALESO" : "QUOTAT";
        // The right is granted before the command runs and has to match it: SALESO for the sales
        // order, QUOTAT for the quotation.
        grant({right});
        auto *form = dynamic_cast<TfrmSalesDocument *>(window->RunCommand(command));
        if (form) {
            // Row 1 is the Hold folder. The select handler is called by hand after the row is set,
            // so the folder change does not hang on a signal from the list.
            form->lvStockMainOL->setCurrentRow(1);
            form->lvStockMainOLSelectItem(1);
        }
        return form;
    }
    // A held document of C1 with a line, the window standing on both.
    QString held(TfrmSalesDocument &form, bool withLine = true)
    {
        TdmSalesDocument &dm = form.module();
        const QString id = dm.NewSalesDocument();
        // Customer and line go in by SQL, past the module's datasets, which is why show() has to
        // run before the window knows of them.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1' WHERE S_ID = ?", {id});
        // Without a line the document serves the refusals that need an empty grid. With one, it is
        // sequence 1 of item P1, quantity 1 at 10; later tests compare against that quantity.
        if (withLine)
            db::exec(stk(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_PLUCODE, S_LINKCODE,"
                            " S_PLULINKID, S_QTY, S_PRICE, S_TOTAL, S_STATUS) VALUES (?, 1, ?, 'S01', 'P1', '00', 'P1-00',"
                            " 1, 10, 10, 'H')",
                     {id, dm.kind().letter});
        show(form, id);
        return id;
    }
    // Puts both datasets on the given document after the tables changed under them. CurrentId is
    // set before the refresh, and the header is located after it, on the fresh rows. A document
    // without lines skips the move to the first line.
    void show(TfrmSalesDocument &form, const QString &id)
    {
        form.module().CurrentId = id;
        form.module().RefreshDatasets();
        form.module().tblMLedger().locate("S_ID", id);
        if (!form.module().tblSLedger().isEmpty())
            form.module().tblSLedger().first();
    }
    // The tools object is found by its object name and dereferenced at once, so the form must
    // already own it.
    SalesDocTools &tools(TfrmSalesDocument &form) { return *form.findChild<SalesDocTools *>("SalesDocTools"); }
};

// Each arrangement trips one check of the memo command, and the text shown tells which one
// answered. The last part runs the command with nothing in its way and looks for the memo in the
// line's row.
TEST_F(SalesToolsWindowTest, MemoRefusalsInTheirOrder)
{
    auto *form = open("Q");
    ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    SalesDocTools &t = tools(*form);
    QStringList edited;
    // Stands in for the memo dialog: it notes the text it was offered, puts "Fragile" in its place
    // and accepts. An empty list later proves that a refusal came before the editor was opened.
    t.memoEditor = [&](QString &memo) {
        edited << memo;
        memo = "Fragile";
        return true;
    };
    TdmSalesDocument &dm = form->module();
    const QString empty = held(*form, false);
    const QString id = held(*form);
    // Kept because the first case blanks the reference number; the helper below writes it back
    // after each case.
    const QString refNo = db::scalar(stk(), "SELECT S_REFNO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    // Runs one case and cleans up after it. The message is read before the clean-up, then an edit
    // the case left open is cancelled, line first and header second, so that the next case does
    // not meet the "not saved" refusals by accident.
    const auto refusal = [&](const std::function<void()> &arrange) {
        env.dialogs().clear();
        arrange();
        t.PLUMemoEntry1Click();
        const QString text = env.dialogs().last();
        if (dm.tblSLedger().inEditMode())
            dm.tblSLedger().cancel();
        if (dm.tblMLedger().inEditMode())
            dm.tblMLedger().cancel();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = ? WHERE S_ID = ?", {refNo, id});
        return text;
    };
    struct Case {
        QString text;
        std::function<void()> arrange;
    };
    // The posted case stands last because the helper does not undo its status or its folder; both
    // are put back after the loop.
    const std::vector<Case> cases{
        {"Not Found !\r\nReference No. not exist.",
         [&] {
             db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO = '' WHERE S_ID = ?", {id});
             show(*form, id);
         }},
        {"Item Not Found !", [&] { show(*form, empty); }},
        {"Ledger Not Save Yet !",
         [&] {
             show(*form, id);
             dm.tblMLedger().edit();
         }},
        {"Access Denied !\n\rStock record not save yet.",
         [&] {
             show(*form, id);
             dm.tblSLedger().edit();
         }},
        {"Invalid Hold Status !(Updated)",
         [&] {
             db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
             form->lvStockMainOL->setCurrentRow(2);
             form->lvStockMainOLSelectItem(2);
             show(*form, id);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(refusal(c.arrange), c.text);
    }
    // Five refusals and no call of the editor.
    EXPECT_TRUE(edited.isEmpty());
    // in the Hold folder the memo is written
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'H' WHERE S_ID = ?", {id});
    // The status was set back to 'H' by SQL; the folder and the datasets have to follow before the
    // memo can be written.
    form->lvStockMainOL->setCurrentRow(1);
    form->lvStockMainOLSelectItem(1);
    show(*form, id);
    env.dialogs().clear();
    t.PLUMemoEntry1Click();
    // The editor is offered an empty text because held() inserts the line without a memo.
    EXPECT_EQ(edited, QStringList{""});
    EXPECT_EQ(db::scalar(stk(), "SELECT S_MEMO FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 1", {id}).toString(),
              "Fragile");
}

TEST_F(SalesToolsWindowTest, CopyPasteAndDiscountRefusals)
{
    // Both kinds of document go through the same steps, each with a window of its own.
    for (const QString letter : {"Q", "S"}) {
        SCOPED_TRACE(letter.toStdString());
        auto *form = open(letter);
        ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
        SalesDocTools &t = tools(*form);
        bool discountOpened = false;
        // Notes that the discount dialog would have opened, without opening it.
        t.discountDialog = [&](bool) { discountOpened = true; };
        const QString empty = held(*form, false);
        env.dialogs().clear();
        form->Copy1Click();
        EXPECT_EQ(env.dialogs().texts(), QStringList{"Copy Record Not Available !"});
        const QString id = held(*form);
        form->Copy1Click();
        // The clipboard has to be filled here, so that the paste refusals below come from the
        // target document and not from having nothing to paste.
        ASSERT_TRUE(documents::Clipboard().filled());
        // no customer, then not on hold
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = '' WHERE S_ID = ?", {empty});
        // Reloads the header, so that the paste meets the blank customer just written.
        show(*form, empty);
        env.dialogs().clear();
        form->Paste1Click();
        EXPECT_EQ(env.dialogs().texts(), QStringList{"Customer Code Empty !\r\nPlease key in the customer code."});
        // The customer is put back together with the posted status, which leaves the status as the
        // one thing wrong with the document.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_CUSTOMER = 'C1' WHERE S_ID = ?", {empty});
        form->lvStockMainOL->setCurrentRow(0);
        form->lvStockMainOLSelectItem(0);
        show(*form, empty);
        env.dialogs().clear();
        form->Paste1Click();
        t.SubtotalDiscountBy1Click(true);   // the menu item itself is off outside the Hold folder
        // The same text is expected twice, once from the paste and once from the discount.
        EXPECT_EQ(env.dialogs().texts(), (QStringList{"Edit Denied !\r\nOnly Hold document can edit.",
                                                      "Edit Denied !\r\nOnly Hold document can edit."}))
            << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_FALSE(discountOpened);
        // The refused pastes left no line behind in the target document.
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {empty}).toInt(), 0);
        show(*form, id);
        form->lvStockMainOL->setCurrentRow(1);
        form->lvStockMainOLSelectItem(1);
        // Shown again after the folder change, so the window stands on this document whatever the
        // folder selection did to the current row.
        show(*form, id);
        form->findChild<QAction *>("ItemDiscountBy1")->trigger();
        EXPECT_TRUE(discountOpened);
        form->close();
        // Runs a deletion still pending from the close before the next pass opens its window. The
        // discount callback holds a reference to a variable of this pass, so the form should not
        // outlive it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SalesToolsWindowTest, ImportRefusalsAndTheTaxSelector)
{
    auto *form = open("Q");
    ASSERT_NE(form, nullptr);
    SalesDocTools &t = tools(*form);
    int readerOpened = 0;
    // Counts the openings of the workbook reader and leaves the import rows alone.
    t.readWorkbook = [&] { ++readerOpened; };
    const QString id = held(*form);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = '' WHERE S_ID = ?", {id});
    show(*form, id);
    env.dialogs().clear();
    form->findChild<QPushButton *>("cxButton1")->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Customer Code Empty !\r\nPlease key in the customer code."});
    EXPECT_EQ(readerOpened, 0);
    // with a customer the reader opens; an empty reading changes nothing
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1' WHERE S_ID = ?", {id});
    show(*form, id);
    env.dialogs().clear();
    form->findChild<QPushButton *>("cxButton1")->click();
    // The count of 1 belongs to this click, since the refused one before it left the count at 0.
    EXPECT_EQ(readerOpened, 1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // the tax selector takes no typed text
    QComboBox *tax = t.wwDBLookupComboTaxO;
    ASSERT_NE(tax, nullptr);
    EXPECT_FALSE(tax->isEditable());
    // A combo box that is not editable still takes keys, to search its items by their first
    // letters. The check below makes sure that such typing writes no tax code into the line.
    QTest::keyClicks(tax, "XYZ");
    EXPECT_TRUE(db::scalar(stk(), "SELECT S_GST_CODE_O FROM STK_SLEDGER WHERE S_ID = ?", {id}).toString().trimmed().isEmpty());
    // Esc in the item lookup gives up the line being edited
    form->module().tblSLedger().edit();
    // The 9 lives in the edit buffer alone. Esc has to cancel the edit, so the stored quantity
    // stays the 1 that held() inserted.
    form->module().tblSLedger()["S_QTY"].setValue(9);
    QTest::keyClick(t.LookupComboDg1->edit(), Qt::Key_Escape);
    EXPECT_FALSE(form->module().tblSLedger().inEditMode());
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble(), 1);
}

TEST_F(SalesToolsWindowTest, GridSizeTwiceGivesTheHeaderItsHeightBack)
{
    auto *form = open("S");
    ASSERT_NE(form, nullptr);
    form->resize(1366, 768);
    form->show();
    // The layout settles while events are processed, so the height is measured after this and
    // again after each click.
    QCoreApplication::processEvents();
    auto *button = form->findChild<QPushButton *>("cxButtonGridSize");
    ASSERT_NE(button, nullptr);
    const int designed = form->Panel4->height();
    button->click();
    QCoreApplication::processEvents();
    const int folded = form->Panel4->height();
    EXPECT_LT(folded, designed);
    button->click();
    QCoreApplication::processEvents();
    // The height must come back exactly, not just grow again.
    EXPECT_EQ(form->Panel4->height(), designed);
}

TEST_F(SalesToolsWindowTest, CustomerTypedIntoTheHeaderBringsItsShipTo)
{
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_SHIP1, M_TERMS, M_GST_NO,"
                               " M_SALESPERSON) VALUES ('C2', 'Second', 'P1', '5 Hill Road', '60D', 'G-2', 'SP2')");
    auto *form = open("Q");
    ASSERT_NE(form, nullptr);
    const QString id = held(*form, false);
    window->show();
    // Qt gives keyboard focus to widgets of the active window, so the form's window is made active
    // before the field asks for focus.
    QApplication::setActiveWindow(form->window());
    db::Table &h = form->module().tblMLedger();
    ASSERT_TRUE(form->module().BeginHeaderEdit(id));
    // The field can write into the header only while the dataset is in edit mode, so edit mode is
    // entered here if the call above did not do it.
    if (!h.inEditMode())
        h.edit();
    QLineEdit *customer = form->wwDBLookupCombo13->edit();
    customer->setFocus();
    // The document already has C1, so the old text is selected for the typed code to replace it.
    customer->selectAll();
    QTest::keyClicks(customer, "C2");
    // Tab leaves the field and so completes the entry; the customer's ship-to, terms, tax number
    // and salesperson are expected in the header right after it.
    QTest::keyClick(customer, Qt::Key_Tab);
    EXPECT_EQ(h["S_SHIP1"].asTrimmed(), "5 Hill Road");
    EXPECT_EQ(h["S_TERMS"].asTrimmed(), "60D");
    EXPECT_EQ(h["S_GST_NO"].asTrimmed(), "G-2");
    EXPECT_EQ(h["S_SALESPERSON"].asTrimmed(), "SP2");
    // The header was checked in its edit buffer, and the edit is given up without being saved.
    h.cancel();
}

TEST_F(SalesToolsWindowTest, ALinkUsersItemListHoldsOnlyHisItems)
{
    // Two items of brand B1 and one of B2, so a filter on B1 has something to keep and something
    // to drop.
    for (const auto &[code, brand] : {std::pair{"A1", "B1"}, {"A2", "B2"}, {"A3", "B1"}})
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT, M_ORDQTY,"
                 " M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT,"
                 " M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_BRAND)"
                 " VALUES (?, '00', ?, ?, ?, 1, 1, 0, 0, 0, 0, 1, 1, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0, ?)",
                 {code, QString(code) + "-00", QString("Item ") + code, QString("9") + code, brand});
    UserLinkType = 1;
    UserLinkCodes = "('B1')";
    UserLinkFilter = "(M_Brand='B1')";
    auto *form = open("Q");
    // The link user's globals are cleared before the first assertion, so a failure cannot carry
    // them into other tests. The item list is read after this, so it must have taken its filter
    // while the window was opened.
    UserLinkType = 0;
    UserLinkCodes.clear();
    UserLinkFilter.clear();
    ASSERT_NE(form, nullptr);
    SalesDocTools &t = tools(*form);
    ASSERT_NE(t.LookupComboDg1, nullptr);
    db::Dataset &list = *t.LookupComboDg1->LookupTable;
    list.open();
    QStringList codes;
    for (list.first(); !list.eof(); list.next())
        codes << list["M_PLUCODE"].asTrimmed();
    // Sorted so that the comparison does not depend on the order of the lookup.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"A1", "A3"}));
    // the sales order has no item lookup over its grid
    auto *order = open("S");
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(tools(*order).LookupComboDg1, nullptr);
}

// Esc, the close and every command of the window fired while "Excel In"
// writes the sheet are refused: the sheet's lines are written once.
TEST_F(SalesToolsWindowTest, ExcelInRefusesEscCloseAndASecondCommand)
{
    window->show();   // the held window is shown, as a user has it
    db::exec(env.db("POSAPP"),
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT, M_ORDQTY,"
             " M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT,"
             " M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL)"
             " VALUES ('P1', '00', 'P1-00', 'Item P1', '9P1', 1, 1, 0, 0, 0, 0, 1, 1, 0, '2030-01-01', 0, 0, 0, 0, 'NM',"
             " 'T', 0, 0)");
    auto *form = open("Q");
    ASSERT_NE(form, nullptr);
    SalesDocTools &t = tools(*form);
    int read = 0;
    // Two rows for the same item: quantity 2 without a price, and quantity 1 at 4.5. They must
    // become two lines and not be merged into one.
    t.readWorkbook = [&read] {
        ++read;
        documents::ImportRows() = {documents::ImportRow::parse("1,P1,2,"), documents::ImportRow::parse("2,P1,1,4.5")};
    };
    // Starts without lines, so the count at the end is the import's own.
    const QString id = held(*form, false);
    auto *excel = form->findChild<QPushButton *>("cxButton1");
    ASSERT_NE(excel, nullptr);
    env.dialogs().clear();
    {
        // The probe has to exist before the click that starts the run, and the block ends it
        // before the state of the window is checked.
        testsupport::RunProbe probe;
        QTest::mouseClick(excel, Qt::LeftButton);
        probe.expectRefused(env.dialogs());
        // The window held during the run may be the form itself or one that contains it.
        EXPECT_TRUE(probe.window() && (probe.window() == form || probe.window()->isAncestorOf(form))) << "the run held the window";
    }
    // One reading shows that no second command got through to start another import.
    EXPECT_EQ(read, 1);
    // Two rows read, two lines stored; four would mean that the sheet was written twice.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 2)
        << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(form->isVisible());
    // The button and the main window must be usable again once the run is over.
    EXPECT_TRUE(excel->isEnabled());
    EXPECT_TRUE(window->isEnabled());
}
