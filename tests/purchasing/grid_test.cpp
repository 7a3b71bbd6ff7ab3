// The purchase order window's line grid and header look-ups: a code typed
// into the grid's Sku Code priced for the supplier and refused twice, the
// figures typed into the line moving the others, an item picked from the
// grid's item box, the currency and line-tax look-ups, the invoice-prefix
// "=", "&Grid Size", the store selector and the price level.
#include "tests/purchasing/PurchaseWindowFixture.h"
#include "tests/purchasing/TypedFigures.h"

#include "documents/LineItemBox.h"
#include "platform/db/Table.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Guard.h"
#include "shell/LookCboDlg2.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace purchasing;

namespace {

// Types a text into the current line's cell of the field, as the grid does.
bool type(TfrmPurchase &form, const QString &field, const QString &text)
{
    QAbstractItemModel *model = form.wwDBGrid2->model();
    const int row = form.dmPurchase().tblSLedger().row();
    return model->setData(model->index(row, columnOf(form, field)), text, Qt::EditRole);
}

double number(db::Dataset &ds, const char *field)
{
    return ds[field].asFloat();
}

} // namespace

TEST_F(PurchaseWindowTest, ACodeTypedIntoTheGridIsPricedForTheSupplierAndRefusedTwice)
{
    addSupplier();
    addItem("P1");
    addItem("P2");
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'Dollar', 4.2, 1)");
    db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_CURRENCY,"
                    " M_CURRENCY_AMT) VALUES ('P1', '1', 'P1-00', 'SUP1', 'USD', 10)");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {});
    TdmPurchase &dm = form->dmPurchase();
    db::Table &lines = dm.tblSLedger();

    // the supplier's link in dollars: 10 at 1 and 4.2 gives 42
    lines.append();
    EXPECT_TRUE(type(*form, "S_PLUCODE", "P1"));
    EXPECT_EQ(lines["S_CURRENCY"].asTrimmed(), "USD");
    EXPECT_DOUBLE_EQ(number(lines, "S_LOCALCOST"), 10);
    EXPECT_DOUBLE_EQ(number(lines, "S_COST"), 42);
    EXPECT_DOUBLE_EQ(number(lines, "S_QTY"), 1);
    EXPECT_DOUBLE_EQ(number(lines, "S_DUEQTY"), 1);
    EXPECT_DOUBLE_EQ(number(lines, "S_SENTQTY"), 0);
    EXPECT_EQ(lines["S_LINKCODE"].asTrimmed(), "1");
    // the quantity moves the totals of both currencies and what is due
    EXPECT_TRUE(type(*form, "S_QTY", "10"));
    EXPECT_DOUBLE_EQ(number(lines, "S_LOCALCOSTTOTAL"), 100);
    EXPECT_DOUBLE_EQ(number(lines, "S_COSTTOTAL"), 420);
    EXPECT_DOUBLE_EQ(number(lines, "S_DUEQTY"), 10);
    // a local cost is not typed on a currency line: refused without a word
    env.dialogs().clear();
    type(*form, "S_COST", "50");
    EXPECT_DOUBLE_EQ(number(lines, "S_COST"), 42);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    lines.post();
    const db::Row saved =
        db::rows(stk(), "SELECT S_QTY, S_COST, S_COSTTOTAL, S_LOCALCOSTTOTAL FROM STK_SLEDGER WHERE S_ID = ?", {id})
            .front();
    EXPECT_DOUBLE_EQ(saved.at(0).toDouble(), 10);
    EXPECT_DOUBLE_EQ(saved.at(1).toDouble(), 42);
    EXPECT_DOUBLE_EQ(saved.at(2).toDouble(), 420);
    EXPECT_DOUBLE_EQ(saved.at(3).toDouble(), 100);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 420);

    // typed again, or unknown, or inactive: refused, the line keeps no code
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'F' WHERE M_PLUCODE = 'P2'");
    PurchaseSettings s = dm.Settings();
    s.notAllowKeyInactiveItem = true;
    dm.SetSettings(s);
    const struct {
        QString code;
        QString refusal;
    } refused[] = {{"P1", "SKU Found !"},
                   {"ZZ", "Sku Code Not Found !"},
                   {"P2", "Inactive Item !\r\nOnly active item allow to enter."}};
    lines.append();
    for (const auto &r : refused) {
        env.dialogs().clear();
        type(*form, "S_PLUCODE", r.code);
        EXPECT_EQ(env.dialogs().texts(), QStringList{r.refusal}) << r.code.toStdString();
        EXPECT_TRUE(lines["S_PLUCODE"].asTrimmed().isEmpty()) << r.code.toStdString();
    }
    // an active item without a link costs the item's order cost
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'T' WHERE M_PLUCODE = 'P2'");
    EXPECT_TRUE(type(*form, "S_PLUCODE", "P2"));
    EXPECT_DOUBLE_EQ(number(lines, "S_COST"), 3);
    EXPECT_TRUE(lines["S_CURRENCY"].asTrimmed().isEmpty());
    lines.post();
    EXPECT_EQ(lineCount(id), 2);
}

TEST_F(PurchaseWindowTest, ALineTypedWithAQuantityOutOfRangeIsNotSaved)
{
    addSupplier();
    addItem("P1");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {});
    db::Table &lines = form->dmPurchase().tblSLedger();
    lines.append();
    EXPECT_TRUE(type(*form, "S_PLUCODE", "P1"));
    for (const QString &qty : {QString("0"), QString("-3"), QString("10000000")}) {
        env.dialogs().clear();
        type(*form, "S_QTY", qty);
        ui::RunGuarded([&] { lines.post(); });
        EXPECT_EQ(env.dialogs().last(),
                  "Quantity Out Of Range !\r\nSku Code : P1\r\nOrdered quantity must be from 0.001 to 9999999.")
            << qty.toStdString();
        EXPECT_TRUE(lines.inEditMode());
        EXPECT_EQ(lineCount(id), 0);
    }
    type(*form, "S_QTY", "9999999");
    ui::RunGuarded([&] { lines.post(); });
    EXPECT_FALSE(lines.inEditMode()) << env.dialogs().last().toStdString();
    EXPECT_EQ(lineCount(id), 1);
}

TEST_F(PurchaseWindowTest, FiguresTypedIntoASavedLineMoveTheOthersOneLevelDeep)
{
    addSupplier();
    addItem("P1");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {"P1"});
    TdmPurchase &dm = form->dmPurchase();
    ASSERT_TRUE(TypeIntoLine(dm, id, 1, "S_QTY", 10));
    ASSERT_TRUE(TypeIntoLine(dm, id, 1, "S_COST", 2));
    ASSERT_TRUE(TypeIntoLine(dm, id, 1, "S_COSTDISC", 1));
    dm.RefreshDatasets();
    db::Table &lines = dm.tblSLedger();
    ASSERT_TRUE(lines.locate("S_SEQNO", 1));
    ASSERT_DOUBLE_EQ(number(lines, "S_RECVUNIT"), 0.05);
    // quantity 10 at 2 with rate 0.05 changed to 20: discount 2, total 38
    EXPECT_TRUE(type(*form, "S_QTY", "20"));
    EXPECT_DOUBLE_EQ(number(lines, "S_COSTDISC"), 2);
    EXPECT_DOUBLE_EQ(number(lines, "S_COSTTOTAL"), 38);
    EXPECT_DOUBLE_EQ(number(lines, "S_LOCALCOSTTOTAL"), 38);
    lines.post();
    // a typed total of 48 with discount 2 on 20 gives the cost 2.5, the discount kept
    ASSERT_TRUE(lines.locate("S_SEQNO", 1));
    EXPECT_TRUE(type(*form, "S_COSTTOTAL", "48"));
    EXPECT_DOUBLE_EQ(number(lines, "S_COST"), 2.5);
    EXPECT_DOUBLE_EQ(number(lines, "S_LOCALCOST"), 2.5);
    lines.post();
    const db::Row saved =
        db::rows(stk(), "SELECT S_COST, S_COSTDISC, S_COSTTOTAL FROM STK_SLEDGER WHERE S_ID = ?", {id}).front();
    EXPECT_DOUBLE_EQ(saved.at(0).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(saved.at(1).toDouble(), 2);
    EXPECT_DOUBLE_EQ(saved.at(2).toDouble(), 48);
}

TEST_F(PurchaseWindowTest, AnItemPickedInTheGridsItemBoxFillsTheLineBeingEntered)
{
    addSupplier();
    addItem("P1");
    addItem("CS1", "CS", -1, -1);
    db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('P1-00', '888001')");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {"P1"});
    TdmPurchase &dm = form->dmPurchase();
    db::Table &lines = dm.tblSLedger();

    // the box lists the items of the item list statement
    TLookupComboDg box;
    form->PrepareItemBox(box);
    EXPECT_EQ(box.LookupTable, &form->qryStockR());
    EXPECT_EQ(box.LookupField, "M_PLUCODE");

    // picked twice: no duplicate refusal; the row's barcode, rate left to the save
    lines.append();
    env.dialogs().clear();
    const documents::PickedItem p1{"P1", "P1-00", "888001", 0, 0};
    form->LookupComboDg1CloseUp(&p1);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(lines["S_PLUCODE"].asTrimmed(), "P1");
    EXPECT_EQ(lines["S_BARCODE"].asTrimmed(), "888001");
    EXPECT_DOUBLE_EQ(number(lines, "S_RECVUNIT"), -1);
    EXPECT_DOUBLE_EQ(number(lines, "S_QTY"), 1);
    EXPECT_DOUBLE_EQ(number(lines, "S_DUEQTY"), 1);
    EXPECT_TRUE(lines.inEditMode()) << "the user completes and saves the line";
    lines.post();
    EXPECT_EQ(lineCount(id), 2);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_RECVUNIT FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 2", {id})
                         .toDouble(),
                     0);

    // an attribute-size master opens its matrix; the pending line is dropped
    QString matrixOf;
    form->lineTools->matrixDialog = [&](const QString &doc, const QString &parent) {
        matrixOf = doc + "/" + parent;
        return false;
    };
    lines.append();
    const documents::PickedItem master{"CS1", "CS1--1-1", "", -1, -1};
    form->LookupComboDg1CloseUp(&master);
    EXPECT_EQ(matrixOf, id + "/CS1");
    EXPECT_FALSE(lines.inEditMode());
    EXPECT_EQ(lineCount(id), 2);
    // nothing chosen: nothing changes
    form->LookupComboDg1CloseUp(nullptr);
    EXPECT_EQ(lineCount(id), 2);
}

// Once the item list was dropped down for a line, a code typed into it takes
// the attribute-size position of the item picked from the list, and is still
// refused when it is on the order; a new line starts at no position again.
TEST_F(PurchaseWindowTest, ACodeTypedAfterTheListWasDroppedDownTakesThePickedPosition)
{
    addSupplier();
    addItem("P1");
    addItem("CS3", "CS", 1, 1);
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {"P1"});
    TdmPurchase &dm = form->dmPurchase();
    db::Table &lines = dm.tblSLedger();

    lines.append();
    dm.ItemListDroppedDown();
    const documents::PickedItem child{"CS3", "CS3-11", "", 1, 1};
    form->LookupComboDg1CloseUp(&child);
    env.dialogs().clear();
    EXPECT_TRUE(type(*form, "S_PLUCODE", "CS3"));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(lines["S_PLULINKID"].asTrimmed(), "CS3-11");
    // the probe runs for a typed code whatever the list did
    EXPECT_FALSE(type(*form, "S_PLUCODE", "P1"));
    EXPECT_EQ(env.dialogs().last(), "SKU Found !");
    if (lines.inEditMode())
        lines.cancel();

    // a new line: the list's position is forgotten
    lines.append();
    env.dialogs().clear();
    EXPECT_FALSE(type(*form, "S_PLUCODE", "CS3"));
    EXPECT_EQ(env.dialogs().last(), "Sku Code Not Found !");
    lines.cancel();
    EXPECT_EQ(lineCount(id), 1);
}

TEST_F(PurchaseWindowTest, TheCurrencyAndLineTaxLookupsFillTheirFields)
{
    addSupplier();
    addItem("P1");
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('EUR', 'Euro', 4.8, 1.1)");
    db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYMBOL, M_DESC, M_TAX_SYSTEM, M_TAX_TRANSACTION, M_TAX_GROUP,"
                    " M_RATE, M_ACTIVE) VALUES ('TX6', 'TX6', 'Standard', '1', 'I', 'S', 6, 'T')");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {"P1"});
    TdmPurchase &dm = form->dmPurchase();
    ASSERT_TRUE(TypeIntoLine(dm, id, 1, "S_QTY", 10));
    dm.RefreshDatasets();

    // the currency's rates, only while the header is edited
    db::Table &header = dm.tblMLedger();
    ASSERT_TRUE(header.locate("S_ID", id));
    const double before = number(header, "S_LOCAL");
    form->wwDBLookupComboDlgCurrCloseUp(true);
    EXPECT_DOUBLE_EQ(number(header, "S_LOCAL"), before) << "a header not being edited keeps its rates";
    header.edit();
    header["S_CURRENCY"].setValue("EUR");
    form->wwDBLookupComboDlgCurrCloseUp(true);
    EXPECT_DOUBLE_EQ(number(header, "S_LOCAL"), 4.8);
    EXPECT_DOUBLE_EQ(number(header, "S_FOREIGN"), 1.1);
    header.cancel();

    // the line's tax: rate 6 on the total 30, saved at once; an unknown symbol clears it
    db::Table &lines = dm.tblSLedger();
    ASSERT_TRUE(lines.locate("S_SEQNO", 1));
    form->wwDBLookupComboTaxI->edit()->setText("TX6");
    form->wwDBLookupComboTaxICloseUp(true);
    EXPECT_FALSE(lines.inEditMode());
    const auto tax = [&] {
        return db::rows(stk(),
                        "SELECT S_GST_CODE_I, S_GST_TRANS_I, S_GST_TYPE_I, S_GST_PCN_I, S_GST_AMT_I, S_GST_TAX_I,"
                        " S_GST_COST FROM STK_SLEDGER WHERE S_ID = ?",
                        {id})
            .front();
    };
    db::Row t = tax();
    EXPECT_EQ(t.at(0).toString().trimmed(), "TX6");
    EXPECT_EQ(t.at(1).toString().trimmed(), "I");
    EXPECT_EQ(t.at(2).toString().trimmed(), "S");
    EXPECT_DOUBLE_EQ(t.at(3).toDouble(), 6);
    EXPECT_DOUBLE_EQ(t.at(4).toDouble(), 30);
    EXPECT_DOUBLE_EQ(t.at(5).toDouble(), 1.8);
    EXPECT_DOUBLE_EQ(t.at(6).toDouble(), 31.8);
    // the sub-total carries the input tax
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 31.8);
    ASSERT_TRUE(lines.locate("S_SEQNO", 1));
    form->wwDBLookupComboTaxI->edit()->setText("NONE");
    form->wwDBLookupComboTaxICloseUp(true);
    t = tax();
    EXPECT_TRUE(t.at(1).toString().trimmed().isEmpty());
    EXPECT_DOUBLE_EQ(t.at(3).toDouble(), 0);
    EXPECT_DOUBLE_EQ(t.at(5).toDouble(), 0);
    EXPECT_DOUBLE_EQ(t.at(6).toDouble(), 30);
}

TEST_F(PurchaseWindowTest, ThePrefixEqualsGivesAHeldOrderAndItsLinesTheInvoiceNumber)
{
    EXPECT_EQ(TdmPurchase::PrefixedInvoiceNumber(" HT | Harbour Trading", "0000000007"), "HT-0000000007");
    EXPECT_EQ(TdmPurchase::PrefixedInvoiceNumber("KL", "0000000012"), "KL-0000000012");

    addSupplier();
    addItem("P1");
    addItem("P2");
    setup("SHOW_INVOICE_PURCHASE", "t");   // the feature is on
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->BtnApplySettings, nullptr);
    EXPECT_EQ(form->BtnApplySettings->text(), "=");
    const QString id = order(*form, {"P1", "P2"});
    const QString refNo = db::scalar(stk(), "SELECT S_REFNO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed();
    const auto lineInvoices = [&] {
        QStringList found;
        for (const db::Row &r : db::rows(stk(), "SELECT S_INVOICENO, S_ETD, S_ETA FROM STK_SLEDGER WHERE S_ID = ?"
                                                " ORDER BY S_SEQNO",
                                         {id}))
            found << r.at(0).toString().trimmed() + "|" + r.at(1).toDate().toString("dd/MM/yyyy") + "|" +
                         r.at(2).toDate().toString("dd/MM/yyyy");
        return found;
    };
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SHIPDATE = ?, S_VALIDDATE = ? WHERE S_ID = ?",
             {QDateTime(QDate(2026, 12, 20), QTime()), QDateTime(QDate(2027, 1, 5), QTime()), id});
    // not on hold: nothing
    setStatus(id, "P");
    form->cbPrefix->setEditText("HT|Harbour");
    form->BtnApplySettingsClick();
    EXPECT_TRUE(db::scalar(stk(), "SELECT S_INVOICENO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed().isEmpty());
    // held: the order and its lines take the number and the dates
    setStatus(id, "H");
    form->dmPurchase().RefreshDatasets();
    form->dmPurchase().tblMLedger().locate("S_ID", id);
    form->cbPrefix->setEditText("HT|Harbour");
    form->BtnApplySettingsClick();
    const QString invoice = "HT-" + refNo;
    EXPECT_EQ(db::scalar(stk(), "SELECT S_INVOICENO FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed(), invoice);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_CUSTOMER FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed(),
              "HT|Harbour");
    const QString expected = invoice + "|20/12/2026|05/01/2027";
    EXPECT_EQ(lineInvoices(), (QStringList{expected, expected}));
    // with an empty combo the number and dates already there go to the lines again
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_INVOICENO = '', S_ETD = NULL WHERE S_ID = ?", {id});
    form->cbPrefix->setEditText("");
    form->BtnApplySettingsClick();
    EXPECT_EQ(lineInvoices(), (QStringList{expected, expected}));
}

TEST_F(PurchaseWindowTest, GridSizeTogglesBackAndAnotherStoreListsFromTheInBoxAtItsPriceLevel)
{
    // the step takes a low header across 300 pixels, so a second press gives it back
    const struct {
        int designed, groups, step;
    } steps[] = {{120, 120, 180}, {100, 100, 200}, {200, 200, 200}, {277, 277, 277}, {330, 330, 330}, {330, 20, 31}};
    for (const auto &c : steps) {
        const int step = HeaderToggleStep(c.designed, c.groups);
        EXPECT_EQ(step, c.step) << c.designed << " " << c.groups;
        const int toggled = ToggledHeaderHeight(c.designed, step);
        EXPECT_NE(toggled, c.designed);
        EXPECT_EQ(ToggledHeaderHeight(toggled, step), c.designed) << c.designed << " " << c.groups;
    }

    addSupplier();
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE) VALUES ('S02', 'Store S02', 'P3', 'F', 'F', '')");
    db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_DEFAULTPRICE = 'P2' WHERE M_CODE = 'S01'");
    ENTER_TO_TAB = "T";
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_NE(form->Panel4->findChild<ui::EnterToTab *>(), nullptr);
    ENTER_TO_TAB.clear();
    ASSERT_NE(form->cxButtonGridSize, nullptr);
    EXPECT_EQ(form->cxButtonGridSize->text(), "&Grid Size");
    form->Panel4->setFixedHeight(120);
    form->cxButtonGridSize->click();
    EXPECT_EQ(form->Panel4->maximumHeight(), 0);
    form->cxButtonGridSize->click();
    EXPECT_EQ(form->Panel4->maximumHeight(), 120);
    form->cxButtonGridSize->click();
    EXPECT_EQ(form->Panel4->maximumHeight(), 0);

    // the store's price level at opening, then another store's
    TdmPurchase &dm = form->dmPurchase();
    EXPECT_EQ(dm.Settings().priceLevel, "P2");
    form->lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
    form->wwDBLookupComboDlg11->edit()->setText("S02");
    form->wwDBLookupComboDlg11->OnCloseUp(*form->wwDBLookupComboDlg11, nullptr, true);
    EXPECT_EQ(dm.Store, "S02");
    EXPECT_EQ(dm.Settings().priceLevel, "P3");
    EXPECT_EQ(form->lvStockMainOL->currentRow(), int(documents::Folder::InBox));
}

// A clerk makes a new order by keys: the header saved, the first code typed
// on the grid is the first line's (no empty row left), and the header's
// totals on screen and in the database follow each line written.
TEST_F(PurchaseWindowTest, TheFirstCodeAfterANewHeaderIsKeptAndTheTotalsFollowEachLine)
{
    addSupplier();
    addItem("P1");
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TdmPurchase &dm = form->dmPurchase();
    const auto waitFor = [](const std::function<bool()> &done) {
        for (int i = 0; i < 200 && !done(); ++i)
            QTest::qWait(10);
        return done();
    };

    form->wwDBNavigator1->BtnClick(TDBNavigator::Insert);
    ASSERT_TRUE(dm.tblMLedger().inEditMode());
    dm.tblMLedger()["S_SUPPLIER"].setValue("SUP1");
    form->wwDBNavigator1->BtnClick(TDBNavigator::Post);
    const QString id = dm.CurrentId;
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == form->wwDBGrid2; }))
        << env.dialogs().texts().join(" | ").toStdString();

    QTest::keyClicks(form->wwDBGrid2, "P");
    QWidget *cell = QApplication::focusWidget();
    ASSERT_TRUE(cell && form->wwDBGrid2->isAncestorOf(cell));
    QTest::keyClicks(cell, "1");
    QTest::keyClick(cell, Qt::Key_Return);
    db::Table &lines = dm.tblSLedger();
    ASSERT_TRUE(waitFor([&] { return lineCount(id) == 1 && !lines.inEditMode(); }))
        << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(db::scalar(stk(), "SELECT S_PLUCODE FROM STK_SLEDGER WHERE S_ID = ?", {id}).toString().trimmed(), "P1");
    EXPECT_EQ(form->wwDBGrid2->model()->rowCount(), 1);

    // a quantity typed into the line: the totals on screen follow it
    const QModelIndex qty = form->wwDBGrid2->model()->index(0, columnOf(*form, "S_QTY"));
    form->wwDBGrid2->setCurrentIndex(qty);
    QTest::keyClicks(form->wwDBGrid2, "1");
    cell = QApplication::focusWidget();
    ASSERT_TRUE(cell && form->wwDBGrid2->isAncestorOf(cell));
    QTest::keyClicks(cell, "0");
    QTest::keyClick(cell, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        return db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble() == 10 &&
               !lines.inEditMode();
    })) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 30);
    auto *shownTotal = form->findChild<QLineEdit *>("edS_COSTTOTAL");
    ASSERT_NE(shownTotal, nullptr);
    EXPECT_TRUE(waitFor([&] { return QLocale::c().toDouble(shownTotal->text().remove(',')) == 30; }))
        << shownTotal->text().toStdString();
}
