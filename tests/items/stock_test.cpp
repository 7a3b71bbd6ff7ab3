/*
 * Tests of the item window, run against real tables: they drive its navigator, buttons and
 * datasets, then check the widgets and read the rows back with SQL. Rights, setup lines and sample
 * items are put in place before open(), because the window takes them up as it opens. Tests that
 * go through several cases drop the window with frm.reset() and open a new one for the next setup.
 * Message boxes are answered from a queue filled beforehand, and their texts are kept for
 * checking.
 */
#include "ItemFixture.h"

#include "platform/ui/DataGrid.h"
#include "items/Register.h"
#include "platform/ui/DBCheckBox.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QEvent>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {
using Nav = TDBNavigator;

// Walks the dataset with its own cursor, so the caller's current row is lost and the dataset is
// left at its end. Values come trimmed and in the dataset's order, which the caller must sort if
// the order does not matter.
QStringList listed(db::Dataset &d, const QString &field)
{
    QStringList list;
    for (d.first(); !d.eof(); d.next())
        list << d.fieldByName(field).asTrimmed();
    return list;
}

// Returns false both for a hidden column and for a field the grid does not have. A misspelt field
// name therefore passes an EXPECT_FALSE unnoticed; check the spelling when you add one.
bool columnShown(QTableView *grid, const QString &field)
{
    const ui::DatasetModel *model = ui::gridModel(grid);
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->column(c).field == field)
            return !grid->isColumnHidden(c);
    return false;
}

// Asks whether the tab is offered, not whether its page is the current one, so it can be used for
// pages that are not in front.
bool tabShown(QTabWidget *tabs, QWidget *page)
{
    return tabs->isTabVisible(tabs->indexOf(page));
}

} // namespace

TEST_F(ItemTest, ANewItemTakesItsCodeAsLinkCodeBarcodeAndAluAndGetsItsKey)
{
    // The three lines come back below as defaults of the new record: order quantity 5, brand BR1
    // and active "F".
    setup("REORDER_LEVEL=5\r\nDEFAULT_BRAND=BR1\r\nACTIVE=F");
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "STKSUP"});
    TfrmStock &f = open();
    db::Table &stock = *f.dm().tblStock;
    f.DBNavigator1->BtnClick(Nav::Insert);
    ASSERT_EQ(stock.state(), db::Dataset::State::Insert);
    EXPECT_EQ(f.PageControl3->currentWidget(), f.TabSheet6);
    EXPECT_TRUE(f.DBEdit1->isEnabled());
    // defaults of a new item
    EXPECT_EQ(stock["M_TYPE"].asString(), "NM");
    EXPECT_EQ(stock["M_STATUS"].asString(), "00000000000000000000");
    EXPECT_EQ(stock["M_ORDQTY"].asFloat(), 5.0);
    EXPECT_EQ(stock["M_BRAND"].asString(), "BR1");
    EXPECT_EQ(stock["M_ACTIVE"].asString(), "F");
    EXPECT_EQ(stock["M_EXPIRE"].asDate(), QDate(2080, 1, 1));
    EXPECT_EQ(stock["M_GST_CODE_INPUT"].asString(), "TX");
    EXPECT_EQ(stock["M_GST_CODE_OUTPUT"].asString(), "SR");

    // Only the code and the description are typed. Link code, barcode, ALU and key are left empty
    // on purpose, as the test is about the window filling them in.
    stock["M_PLUCODE"].setText("A100");
    stock["M_DESC"].setText("Apple juice 1 litre carton (pack of 12)");
    // The short description is the first 20 characters of the long one, and the blank after
    // "litre" is the twentieth, so it is kept.
    EXPECT_EQ(stock["M_SHORTDESC"].asString(), "Apple juice 1 litre ");
    f.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join("|").toStdString();
    ASSERT_EQ(stock.state(), db::Dataset::State::Browse);
    const std::vector<db::Row> rows =
        db::rows(app, "SELECT M_PLUCODE, M_LINKCODE, M_BARCODE, M_ALU, M_PLULINKID, M_CREATE FROM MAS_STOCK");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(1).toString(), "A100");
    EXPECT_EQ(rows[0].value(2).toString(), "A100");
    EXPECT_EQ(rows[0].value(3).toString(), "A100");
    EXPECT_EQ(rows[0].value(4).toString(), "A100-A100");
    // A fixed time can be expected here, unlike for the change stamp, which
    // EditLockOpensOnEditAndClosesAfterSave compares with the present time.
    EXPECT_EQ(rows[0].value(5).toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)));
    // its balance row in the default store, every counter at 0
    EXPECT_EQ(db::scalar(stk, "SELECT S_STORE || '|' || S_PLULINKID FROM STK_MOVEMENT").toString(), "S001|A100-A100");
    // The item's own order quantity is 5, yet the counter of the same name in the balance row
    // starts at 0: the default belongs to the item, not to the store.
    EXPECT_EQ(db::scalar(stk, "SELECT S_BALANCE + S_AVGCOST + M_ORDQTY FROM STK_MOVEMENT").toDouble(), 0.0);
    // The code could be typed while inserting; once the item is saved the field is locked again.
    EXPECT_FALSE(f.DBEdit1->isEnabled());
}

TEST_F(ItemTest, AFullLengthCodeAndLinkCodeGiveAKeyOf56CharactersStoredWhole)
{
    grant({"CHGMAS"});
    TfrmStock &f = open();
    db::Table &stock = *f.dm().tblStock;
    const QString code = "ABCDEFGHIJKLMNO";           // 15
    const QString link = QString(40, 'L');             // 40
    f.DBNavigator1->BtnClick(Nav::Insert);
    stock["M_PLUCODE"].setText(code);
    stock["M_LINKCODE"].setText(link);
    f.DBNavigator1->BtnClick(Nav::Post);
    ASSERT_EQ(stock.state(), db::Dataset::State::Browse) << env.dialogs().texts().join("|").toStdString();
    const QString key = db::scalar(app, "SELECT M_PLULINKID FROM MAS_STOCK").toString();
    EXPECT_EQ(key, code + "-" + link);
    // 15 characters of code, the hyphen and 40 of link code make 56. A narrower column in either
    // database would cut the key or refuse it, so both tables are read back.
    EXPECT_EQ(key.size(), 56);
    EXPECT_EQ(db::scalar(stk, "SELECT S_PLULINKID FROM STK_MOVEMENT").toString(), key);
}

TEST_F(ItemTest, AKeyThatExistsAlreadyIsRefusedAndTheCodesCleared)
{
    grant({"CHGMAS"});
    addItem("A100");
    TfrmStock &f = open();
    db::Table &stock = *f.dm().tblStock;
    f.DBNavigator1->BtnClick(Nav::Insert);
    stock["M_PLUCODE"].setText("A100");
    // Queued before the save, because the question appears inside the Post click. Cancel keeps the
    // record in insert state with its codes emptied, so the user can type another code.
    env.dialogs().answer(ui::Cancel);
    f.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Sku Code Found !\r\nCode already exist."});
    EXPECT_EQ(stock.state(), db::Dataset::State::Insert);
    EXPECT_TRUE(stock["M_PLUCODE"].isNull());
    EXPECT_TRUE(stock["M_BARCODE"].isNull());
    // The refused save must not leave a balance row behind. The item added by the fixture has none
    // either, so the count is exactly 0.
    EXPECT_EQ(db::scalar(stk, "SELECT COUNT(*) FROM STK_MOVEMENT").toInt(), 0);
}

TEST_F(ItemTest, WithoutChangeRightEveryEditOfTheItemAndItsSatellitesIsRefused)
{
    addItem("A100");
    grant({"STKINF", "STKPRI", "STKSUP"});   // browse and look, but no CHGMAS
    TfrmStock &f = open();
    TdmStock &dm = f.dm();
    // edit() and remove() below need a current row; on an empty table they could fail for that
    // reason instead of the missing right.
    ASSERT_FALSE(dm.tblStock->isEmpty());
    EXPECT_TRUE(f.DBNavigator1->readOnly());
    // The casts give the list a single element type, since the loop handles the four through their
    // common base class.
    for (db::Dataset *d : {static_cast<db::Dataset *>(dm.tblStock), static_cast<db::Dataset *>(dm.tblStockSupp),
                           static_cast<db::Dataset *>(dm.tblStoreReord), static_cast<db::Dataset *>(dm.tblStoreShelf)}) {
        SCOPED_TRACE(d->objectName().toStdString());
        // The refusal has to come before the state changes: a dataset left in insert state after
        // the exception would fail the next check.
        EXPECT_THROW(d->append(), db::DatasetError);
        EXPECT_EQ(d->state(), db::Dataset::State::Browse);
    }
    EXPECT_THROW(dm.tblStock->edit(), db::DatasetError);
    EXPECT_THROW(dm.tblStock->remove(), db::DatasetError);
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK").toInt(), 1);
    // the price rows have their own right
    EXPECT_TRUE(f.PriceRightDenied);
    EXPECT_THROW(dm.tblStockPrice->append(), db::DatasetError);
}

TEST_F(ItemTest, PriceRightAloneOpensThePriceRows)
{
    addItem("A100");
    // There is no CHGMAS here, so the item itself stays closed while its price rows can be
    // written.
    grant({"CHGPRI", "STKPRI"});
    TfrmStock &f = open();
    EXPECT_FALSE(f.PriceRightDenied);
    db::Table &price = *f.dm().tblStockPrice;
    // Key and item code are not set by the test. The check below finds them in the stored row, so
    // they are taken from the current item, A100.
    price.append();
    price["M_LEVEL"].setText("NORM");
    price["M_PRICE"].setText("4.5");
    price.post();
    EXPECT_EQ(db::scalar(app, "SELECT M_PLULINKID || '|' || M_PLUCODE || '|' || M_LEVEL FROM MAS_STOCK_PRICE")
                  .toString(),
              "A100-A100|A100|NORM");
    EXPECT_EQ(db::scalar(app, "SELECT M_PRICE FROM MAS_STOCK_PRICE").toDouble(), 4.5);
}

TEST_F(ItemTest, ComponentPickListLeavesOutWhatCannotBeAComponent)
{
    addItem("CP1", "CP");
    // The parent of a colour and size item has row and column -1. The next line adds a child at 1,
    // 2 under the same code but with its own link code, so both share "CSP" and differ only in
    // their key.
    addItem("CSP", "CS", -1, -1);
    addItem("CSP", "CS", 1, 2, "CSP-RED-S");
    addItem("HM1", "HM");
    addItem("NF1", "NF");
    addItem("NM1", "NM");
    addItem("PP1", "PP");
    addItem("PW1", "PW");
    addItem("SI1", "SI");
    struct Case {
        QString switchText;
        QStringList expected;
    };
    // HM, NF and PW are missing from every list, and PP joins only when the switch is on. "CSP"
    // stands once, for the child.
    const Case cases[] = {
        {"F", {"CP1", "CSP", "NM1", "SI1"}},
        {"", {"CP1", "CSP", "NM1", "SI1"}},
        {"t", {"CP1", "CSP", "NM1", "PP1", "SI1"}},   // read upper-cased
        {"T", {"CP1", "CSP", "NM1", "PP1", "SI1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.switchText.toStdString());
        setup(c.switchText.isEmpty() ? QString() : "PACKAGE_WITH_PLU_PRICE=" + c.switchText);
        TfrmStock &f = open();
        // The table's order is part of the check, while the query's result is sorted first, so
        // only its contents count.
        EXPECT_EQ(listed(f.dm().tblStock2(), "M_PLUCODE"), c.expected);
        QStringList byQuery = listed(f.dm().qryStock2(), "M_PLUCODE");
        byQuery.sort();
        EXPECT_EQ(byQuery, c.expected);
        // the child of CSP is listed, its parent (row -1) never
        EXPECT_EQ(listed(f.dm().tblStock2(), "M_PLULINKID").filter("CSP"), QStringList{"CSP-CSP-RED-S"});
        // Closes the window so that the next open() builds a new one under the next case's setup.
        frm.reset();
    }
}

TEST_F(ItemTest, SwitchesThatCountAsOnOrOffAsWritten)
{
    struct Case {
        QString line;
        bool birEnabled;
        bool attributeSize;
    };
    // The two switches read their value differently: a small "t" turns BIR_ENABLE on but leaves
    // ATTRIBUTE_SIZE off, and "Y" does not count as on.
    const Case cases[] = {
        {"BIR_ENABLE=t", true, false},
        {"BIR_ENABLE=T", true, false},
        {"BIR_ENABLE=Y", false, false},
        {"ATTRIBUTE_SIZE=t", false, false},   // kept as written: only "T" is on
        {"ATTRIBUTE_SIZE=T", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        setup(c.line);
        TfrmStock &f = open();
        EXPECT_EQ(f.dm().BirEnabled, c.birEnabled);
        // section('=', 1) is the text after the equals sign, so "ATTRIBUTE_SIZE=t" must arrive as
        // "t". Cases without that line expect "F".
        EXPECT_EQ(ATTRIBUTE_SIZE, c.line.startsWith("ATTRIBUTE_SIZE") ? c.line.section('=', 1) : "F");
        EXPECT_EQ(f.btnAttrSize->isEnabled(), c.attributeSize);
        // switched off, the command says why
        EXPECT_EQ(f.btnAttrSize->toolTip(), c.attributeSize ? QString() : AttrSizeOffHint);
        EXPECT_EQ(columnShown(f.wwDBGrid1, "M_COLOR"), c.attributeSize);
        frm.reset();
        // The switch is a global that outlives the window, so it is put back for the next case and
        // for later tests.
        ATTRIBUTE_SIZE = "F";
    }
}

TEST_F(ItemTest, BirPanelIsLoadedFromTheStatusText)
{
    addItem("A100");
    // Written straight to the table before the window opens, so the boxes and percentages checked
    // below can come only from loading this text.
    db::exec(app, "UPDATE MAS_STOCK SET M_STATUS = '00000004110075001250'");
    setup("BIR_ENABLE=T");
    BIR_ENABLE = "T";
    TfrmStock &f = open();
    // isHidden() tells whether the panel itself was switched off. isVisible() would also be false
    // when the panel merely lies on a page that is not in front.
    EXPECT_FALSE(f.pnlBIR->isHidden());
    EXPECT_FALSE(f.CheckBox12->isChecked());
    EXPECT_TRUE(f.CheckBox13->isChecked());
    EXPECT_TRUE(f.CheckBox14->isChecked());
    EXPECT_TRUE(f.CheckBox10->isChecked());
    EXPECT_TRUE(f.CheckBox11->isChecked());
    EXPECT_EQ(f.edSC_Disc->text(), "7.5");
    EXPECT_EQ(f.edPWD_Disc->text(), "12.5");
    // clearing the senior-citizen box clears its percentage
    f.CheckBox10->click();
    EXPECT_EQ(f.edSC_Disc->text(), "0");
}

TEST_F(ItemTest, OrderInformationCaptionGoesOnlyWithAllSixFields)
{
    const QStringList six = {"DISABLE_CONTAINER_DESC", "DISABLE_STOCK_NO",  "DISABLE_ORDER_DATE",
                             "DISABLE_ITEM_REMARK",    "DISABLE_BL_AMOUNT", "DISABLE_BL_POINT"};
    // Five is the case that matters: with DISABLE_BL_POINT left out one field remains, and the
    // caption has to stay above it. Six empties the group, and the caption goes.
    for (int count : {5, 6}) {
        SCOPED_TRACE(count);
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << six[i] + "=T";
        setup(lines.join("\r\n"));
        TfrmStock &f = open();
        EXPECT_EQ(f.gbOrderInfo->title().isEmpty(), count == 6);
        frm.reset();
    }
}

TEST_F(ItemTest, OfferPriceColumnsGoOnlyWhenBothOfferWindowsAreHidden)
{
    grant({"STKPRI"});
    struct Case {
        QString lines;
        bool dates, times, prices;
    };
    // Switching off one offer window hides only its own dates or times. The discount columns serve
    // both windows, so they stay until the last one is gone.
    const Case cases[] = {{"", true, true, true},
                          {"DISABLE_DATE_OFFER=T", false, true, true},
                          {"DISABLE_TIME_OFFER=T", true, false, true},
                          {"DISABLE_DATE_OFFER=T\r\nDISABLE_TIME_OFFER=T", false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        setup(c.lines);
        TfrmStock &f = open();
        EXPECT_EQ(columnShown(f.dbgStockPrice2, "M_DATEFROM"), c.dates);
        EXPECT_EQ(columnShown(f.dbgStockPrice2, "M_TIMEFROM"), c.times);
        EXPECT_EQ(columnShown(f.dbgStockPrice2, "M_DISCPRICE"), c.prices);
        EXPECT_EQ(columnShown(f.dbgStockPrice2, "M_DISCPERC"), c.prices);
        // The second discount price is not tied to either offer window and stays in all four
        // cases.
        EXPECT_TRUE(columnShown(f.dbgStockPrice2, "M_DISCPRICE2"));
        frm.reset();
    }
}

TEST_F(ItemTest, PageRightsHidePagesAndTheirSubPageCommands)
{
    addItem("A100");
    grant({"STKINF", "STKSUP"});   // no STKPRI
    TfrmStock &f = open();
    EXPECT_FALSE(tabShown(f.PageControl3, f.TabSheet9));
    EXPECT_TRUE(tabShown(f.PageControl3, f.TabSheet6));
    EXPECT_TRUE(tabShown(f.PageControl3, f.TabSheet10));
    EXPECT_FALSE(f.findChild<QAction *>("PriceLevel1")->isVisible());
    f.PageControl3->setCurrentWidget(f.TabSheet6);
    // The method is called directly, past the hidden menu entry, to show that the method itself
    // refuses: the current page must not change.
    f.SubPagePriceLevel();   // Alt+2
    EXPECT_EQ(f.PageControl3->currentWidget(), f.TabSheet6);
    f.SubPageSupplierLink();   // Alt+3
    EXPECT_EQ(f.PageControl3->currentWidget(), f.TabSheet10);
    EXPECT_FALSE(f.btnOpening->isVisible());   // no STKBAL
    EXPECT_FALSE(f.btnPwP->isEnabled());       // no STKPWP
}

// A page a right hides is out of reach, not only out of sight: the keys
// that turn the pages pass over it, so a group without STKPRI or STKSUP
// neither sees nor types into the price or supplier page.
TEST_F(ItemTest, TheKeysThatTurnPagesPassOverAPageTheRightsHide)
{
    addItem("A100");
    struct Case {
        QStringList rights;
        // A pointer to member, because each case opens a new window and no widget exists yet when
        // the table is built. "f.*c.hidden" picks the page from the window of that case.
        QWidget *TfrmStock::*hidden;
    };
    const Case cases[] = {{{"CHGMAS", "CHGPRI", "STKINF", "STKSUP"}, &TfrmStock::TabSheet9},
                          {{"CHGMAS", "CHGPRI", "STKINF", "STKPRI"}, &TfrmStock::TabSheet10}};
    for (const Case &c : cases) {
        // Takes away what the previous case granted. Otherwise STKSUP from the first case would
        // still hold in the second, which needs the supplier page hidden.
        db::exec(env.db("POSSYS"), "DELETE FROM MAS_USERGROUPACCESS WHERE M_CODE = ?", {window->UserGroup});
        grant(c.rights);
        TfrmStock &f = open();
        QWidget *page = f.*c.hidden;
        SCOPED_TRACE(page->objectName().toStdString());
        ASSERT_FALSE(tabShown(f.PageControl3, page));
        f.PageControl3->setCurrentWidget(f.TabSheet6);
        QStringList reached;
        // Each key is pressed as often as there are tabs, enough to go once round in its
        // direction. The focus is set anew before every press, because a page change can move it
        // to a field where the key means something else.
        for (const char *key : {"Ctrl+Tab", "Ctrl+PgDown", "Ctrl+Shift+Tab", "Ctrl+PgUp"})
            for (int i = 0; i < f.PageControl3->count(); ++i) {
                f.PageControl3->setFocus();
                QTest::keySequence(f.PageControl3, QKeySequence(key));
                // A key is noted once, however often it lands on the page, so the failure text
                // lists which keys get through.
                if (f.PageControl3->currentWidget() == page && !reached.contains(key))
                    reached << key;
            }
        EXPECT_TRUE(reached.isEmpty()) << reached.join(", ").toStdString();
        EXPECT_FALSE(page->isVisible());
        frm.reset();
    }
}

TEST_F(ItemTest, TaxRateAndInclusivePricesComeFromTheActiveTax1)
{
    struct Case {
        QString active;
        double rate;
        QString calculation;
        QString shown;
        bool inclusive;
    };
    // The rate is shown as a whole number, so 5.4 reads "5". Calculation "3" means prices that
    // include the tax and "1" prices without it; an inactive tax shows 0 whatever its rate and
    // calculation.
    const Case cases[] = {{"T", 6, "3", "6", true},
                          {"T", 10, "1", "10", false},
                          {"T", 5.4, "3", "5", true},
                          {"F", 6, "3", "0", false}};   // inactive: prices treated as exclusive
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // Leaves TAX1 as the only tax in each case; the insert would otherwise meet the row of the
        // case before.
        db::exec(app, "DELETE FROM MAS_TAX");
        db::exec(app,
                 "INSERT INTO MAS_TAX (M_CODE, M_DESC, M_TAX_SYSTEM, M_RATE, M_ACTIVE, M_CALCULATION) "
                 "VALUES ('TAX1', 'Sales tax', '2', ?, ?, ?)",
                 {c.rate, c.active, c.calculation});
        setup("ITEM_PROFIT_INCL_TAX=T");
        TfrmStock &f = open();
        EXPECT_EQ(f.EditGST->text(), c.shown);
        EXPECT_EQ(f.cbInclGST->isChecked(), c.inclusive);
        // The setup line ITEM_PROFIT_INCL_TAX=T is the same in all four cases, yet the result
        // follows the tax. The switch alone is not enough; the prices must include the tax as
        // well.
        EXPECT_EQ(f.ProfitInclTax, c.inclusive);
        EXPECT_EQ(f.dm().tblStockPrice->fieldByName("M_PRICE").displayLabel(),
                  c.inclusive ? "Price Incl.TAX" : "Price Excl.TAX");
        // The caption comes from the tax row even when the tax is inactive, as in the last case.
        EXPECT_EQ(f.lbTax1->text(), "Sales tax");
        frm.reset();
    }
}

TEST_F(ItemTest, EditLockOpensOnEditAndClosesAfterSave)
{
    addItem("A100");
    grant({"CHGMAS", "CHGPRI"});
    setup("PRESS_EDIT_TO_CHANGE_DETAIL=T");
    TfrmStock &f = open();
    // With the setup line the window opens locked although the user has the right to change items:
    // the lock guards against changes by accident and is separate from the rights.
    EXPECT_TRUE(f.detailLocked());
    EXPECT_FALSE(f.Panel2->isEnabled());
    EXPECT_FALSE(f.DBEdit32->isEnabled());
    f.DBNavigator1->BtnClick(Nav::Edit);
    EXPECT_FALSE(f.detailLocked());
    EXPECT_TRUE(f.TabSheet6->isEnabled());
    f.dm().tblStock->fieldByName("M_DESC").setText("Changed");
    f.DBNavigator1->BtnClick(Nav::Post);
    // Saving closes the lock again, so every further change needs a new press of Edit.
    EXPECT_TRUE(f.detailLocked());
    EXPECT_EQ(db::scalar(app, "SELECT M_DESC FROM MAS_STOCK").toString(), "Changed");
    // the change stamp is the database server's time, not the program's clock
    EXPECT_GE(db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK").toDateTime(),
              QDateTime::currentDateTime().addSecs(-60));
}

TEST_F(ItemTest, CommandsOfLaterPartsSayTheyAreNotAvailable)
{
    grant({"STKBAL", "STKPRI"});   // "Copy Price" lies on the price page
    TfrmStock &f = open();
    for (QPushButton *b : {f.btnOpening, f.cxButton4}) {
        // Empties the list of messages so that the comparison below sees only what this button
        // said.
        env.dialogs().clear();
        // click() does nothing on a disabled button, so the button is enabled first, whatever the
        // rights made of it.
        b->setEnabled(true);
        b->click();
        EXPECT_EQ(env.dialogs().texts(), QStringList{"Not available yet"}) << b->objectName().toStdString();
    }
}

TEST_F(ItemTest, BrowseColumnsFollowTheirVisibilityAndPositionSections)
{
    // The second argument holds the sections for the grid columns. They name columns by words such
    // as Brand1, which the checks below match to fields: Brand1 to M_BRAND, PLUCode1 to M_PLUCODE.
    // Positions count from 0.
    setup(QString(), "[STOCK_MODULE_VISIBLE]\r\nBrand1=1\r\nDescription1=0\r\n"
                     "[STOCK_MODULE_POSITION]\r\nBrand1=0\r\nPLUCode1=1\r\n");
    TfrmStock &f = open();
    EXPECT_TRUE(columnShown(f.wwDBGrid1, "M_BRAND"));
    EXPECT_FALSE(columnShown(f.wwDBGrid1, "M_DESC"));
    EXPECT_FALSE(columnShown(f.wwDBGrid1, "M_UNITCOST"));
    EXPECT_EQ(ui::gridModel(f.wwDBGrid1)->column(0).field, "M_BRAND");
    EXPECT_EQ(ui::gridModel(f.wwDBGrid1)->column(1).field, "M_PLUCODE");
}

TEST_F(ItemTest, TheMainWindowsItemCommandOpensProductMasterOnceAndActivatesIt)
{
    // Has to come before RunCommand, which can open only a window that has been registered.
    RegisterItemWindows();
    grant({"STOCKX"});
    // The present time and the user's permitted hours are set to fixed values, so the outcome does
    // not depend on the time of day at which the test runs.
    TimeNow = TimeNumber(QTime(12, 0));
    UserTimeFrom = 1010;
    UserTimeTo = 9999;
    QWidget *w = window->RunCommand("biStockClick");
    ASSERT_NE(w, nullptr) << env.dialogs().last().toStdString();
    EXPECT_EQ(w->windowTitle(), "Product Master");
    EXPECT_EQ(window->instance("frmStock"), w);
    EXPECT_EQ(frmStock, w);
    // The global pointer leads to the data module of this very window, not to a second one.
    EXPECT_EQ(dmStock, &frmStock->dm());
    // a second use shows the same window
    EXPECT_EQ(window->RunCommand("biStockClick"), w);
    window->CloseAllForm1Click();
    // Closing only marks the window for deletion. Sending the deferred deletes by hand makes it
    // happen now, and only then can the pointers and the main window's list be checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->instance("frmStock"), nullptr);
    EXPECT_EQ(frmStock, nullptr);
    EXPECT_EQ(dmStock, nullptr);
}
