/*
 * Drives the price rows of the item window and checks both the figures on screen and what reaches
 * the database. A typed figure makes the others in the row follow, a changed item cost runs
 * through the rows of that item, and a save adds history, log lines and stamps. Most tests fill
 * the tables first and then open the window through prices(), because the table reads its rows on
 * opening. That table belongs to the window held in frm, so references to it end with frm.reset().
 * Rounding, defaults and switches are globals that set-up puts back for each test.
 */
#include "ItemFixture.h"

#include "items/PriceLevelRules.h"
#include "items/StockListing.h"
#include "items/dlg_StockOfferPrice.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "shell/Settings.h"
#include "stock/StockLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

class PriceLevelTest : public ItemTest {
protected:
    // Each global a test here changes must be set again in this place, otherwise its value would
    // leak into the next test. A negative number of digits means decimals: -2 goes with "0.00" and
    // -3 with "0.000".
    void SetUp() override
    {
        ItemTest::SetUp();
        GENERAL_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = 0;
        PRICE_ROUNDING_CALCULATION = false;
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
        QtyRoundDigits = -3;
        AMT_PICTURE = COS_PICTURE = "0.00";
        QTY_PICTURE = "0.000";
        DEFAULT_MIX_MATCH = "N";
        DEFAULT_MIX_MATCH_QTY = 1;
        DEFAULT_MIX_MATCH_OF_QTY = 1;
        AUTO_ADD_DEFINED_PRICE_LEVEL = "F";
        level("RETAIL", "U");
        level("WHOLE", "W");
    }
    // Automatic adding is off unless asked for, so RETAIL and WHOLE from the set-up do not count
    // among the automatic levels.
    void level(const QString &code, const QString &costType, const QString &autoAdd = "F")
    {
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE, M_AUTO_ADD) VALUES (?, ?, ?, ?)",
                 {code, code + " price", costType, autoAdd});
    }
    void costs(const QString &code, double unit, double warehouse = 0)
    {
        db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = ?, M_LOCALCOST = ? WHERE M_PLUCODE = ?",
                 {unit, warehouse, code});
    }
    // Writes the row without the window's rules: profit, mark-up and mark-down stay unset until
    // something in the window works them out. An offer of 0 means there is no offer price.
    void priceRow(const QString &code, const QString &lvl, double price, double qty = 1, double ofQty = 1,
                  double offer = 0)
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY, "
                 "M_DISCPRICE, M_MIX_MATCH) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'N')",
                 {code, code, code + "-" + code, lvl, price, qty, ofQty, offer});
    }
    // The window on the item with its price rows, the first row current.
    db::Table &prices(const QString &general = QString())
    {
        // The general settings have to be in place before the window opens. DELMAS and the other
        // rights are all granted here, so a test about a missing right opens the window itself
        // instead.
        setup(general);
        grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "DELMAS"});
        TfrmStock &f = open();
        f.dm().tblStockPrice->first();
        return *f.dm().tblStockPrice;
    }
    // Finds the row by level alone, so it suits tests with one row to a level. A NULL column reads
    // as 0, so where unset and zero differ a test asks with isNull instead.
    double stored(const QString &lvl, const QString &field)
    {
        return db::scalar(app, "SELECT " + field + " FROM MAS_STOCK_PRICE WHERE M_LEVEL = ?", {lvl}).toDouble();
    }
    // All messages joined by a bar. Comparing this with a single text therefore also proves that
    // no second message came up.
    QString shown() { return env.dialogs().texts().join("|"); }
};

} // namespace

TEST_F(PriceLevelTest, TypedFiguresCascadeThroughTheRowAndAreStored)
{
    addItem("A100");
    costs("A100", 5);
    priceRow("A100", "RETAIL", 0, 3, 3);
    db::Table &p = prices();
    // The cost of a row is for its whole quantity: 5 for one piece, 3 pieces, 15.
    EXPECT_DOUBLE_EQ(p["M_COST"].asFloat(), 15);
    p.edit();
    // The mark-up is measured on cost: 15 + 20 % = 18, a profit of 3, and 3 / 18 = 16.67 % as
    // mark-down.
    p["M_MARKUP"].setText("20");
    EXPECT_DOUBLE_EQ(p["M_PRICE"].asFloat(), 18);
    EXPECT_DOUBLE_EQ(p["M_PROFIT"].asFloat(), 3);
    EXPECT_DOUBLE_EQ(p["M_MARKDOWN"].asFloat(), 16.67);
    // The mark-down is measured on price: 15 / (1 - 0.25) = 20, and the profit of 5 on a cost of
    // 15 is a mark-up of 33.33. At 100 % the divisor would be 0, which is why the next step is
    // refused.
    p["M_MARKDOWN"].setText("25");
    EXPECT_DOUBLE_EQ(p["M_PRICE"].asFloat(), 20);
    EXPECT_DOUBLE_EQ(p["M_MARKUP"].asFloat(), 33.33);
    // 100 % or more has no price: refused, the row keeps its figures
    EXPECT_THROW(p["M_MARKDOWN"].setText("100"), db::Abort);
    EXPECT_EQ(shown(), "Mark Down Too High !\r\nMark down must be less than 100 %.");
    EXPECT_DOUBLE_EQ(p["M_MARKDOWN"].asFloat(), 25);
    EXPECT_DOUBLE_EQ(p["M_PRICE"].asFloat(), 20);
    // The offer is measured against the price of 20: 2 less, or 10 %. It does not change the price
    // itself.
    p["M_DISCPRICE"].setText("18");
    EXPECT_DOUBLE_EQ(p["M_DISCAMT"].asFloat(), 2);
    EXPECT_DOUBLE_EQ(p["M_DISCPERC"].asFloat(), 10);
    p.post();
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_PRICE"), 20);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_MARKUP"), 33.33);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_DISCPERC"), 10);
}

// A discount typed over a price another workstation changed since the row
// was read: the offer price was worked out from the old price, so the save
// is refused in the program's words and nothing of it is written; typed
// again over the price as stored, it is saved.
TEST_F(PriceLevelTest, AnOfferWorkedOutFromAPriceAnotherUserChangedIsRefused)
{
    addItem("A100");
    priceRow("A100", "RETAIL", 10);
    db::Table &p = prices();
    // Done after the window has read the row, so the table still holds 10 while the database holds
    // 20.
    db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PRICE = 20 WHERE M_LEVEL = 'RETAIL'");   // another workstation's tool
    p.edit();
    p["M_DISCPERC"].setText("10");
    // Still worked out from the old price: 10 less 10 %. Saved as it is, this 9 would stand beside
    // a price of 20.
    EXPECT_DOUBLE_EQ(p["M_DISCPRICE"].asFloat(), 9);
    EXPECT_THROW(p.post(), db::RecordChanged);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_PRICE"), 20);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_DISCPERC"), 0);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_DISCPRICE"), 0);
    p.cancel();
    // Cancelling brings in the row as stored, so the same 10 % now gives 18.
    EXPECT_DOUBLE_EQ(p["M_PRICE"].asFloat(), 20);
    p.edit();
    p["M_DISCPERC"].setText("10");
    p.post();
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_PRICE"), 20);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_DISCPRICE"), 18);
}

TEST_F(PriceLevelTest, TaxInclusivePricesOfTheWindowAreMeasuredNet)
{
    addItem("A100");
    db::exec(app, "UPDATE MAS_STOCK SET M_TAX1 = 'T'");
    costs("A100", 80);
    priceRow("A100", "RETAIL", 0);
    db::Table &p = prices();
    // The tax is taken out because the box is ticked and the item has M_TAX1 as well. The rate
    // comes from the edit field beside it.
    frm->cbInclGST->setChecked(true);
    frm->EditGST->setText("7");
    p.edit();
    // 107 / 1.07 is 100 net. Against a cost of 80 that is a profit of 20, a mark-up of 20 / 80 and
    // a mark-down of 20 / 100, both on the net price.
    p["M_PRICE"].setText("107");
    EXPECT_DOUBLE_EQ(p["M_PROFIT"].asFloat(), 20);
    EXPECT_DOUBLE_EQ(p["M_MARKUP"].asFloat(), 25);
    EXPECT_DOUBLE_EQ(p["M_MARKDOWN"].asFloat(), 20);
    // The way back adds the tax again: 80 + 30 = 110 net, times 1.07 is 117.70.
    p["M_PROFIT"].setText("30");
    EXPECT_DOUBLE_EQ(p["M_PRICE"].asFloat(), 117.7);
    // profit with the tax in it: price and net price are one figure
    frm->ProfitInclTax = true;
    // The tax is no longer taken out before measuring: 107 - 80 = 27.
    p["M_PRICE"].setText("107");
    EXPECT_DOUBLE_EQ(p["M_PROFIT"].asFloat(), 27);
}

namespace {

// A column of the item window's price grid by its field: its title and the
// text of a cell as the grid shows them.
int gridColumn(QTableView *grid, const QString &field)
{
    // Columns are found by field name, so the tests do not depend on their order. The function
    // returns a value, so it cannot use an ASSERT; it records the failure and returns -1.
    const ui::DatasetModel *model = ui::gridModel(grid);
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->column(c).field == field)
            return c;
    ADD_FAILURE() << "no column " << field.toStdString();
    return -1;
}

QString title(QTableView *grid, const QString &field)
{
    return grid->model()->headerData(gridColumn(grid, field), Qt::Horizontal).toString();
}

QString cell(QTableView *grid, const QString &field, int row = 0)
{
    return grid->model()->index(row, gridColumn(grid, field)).data().toString();
}

// Types a figure into a cell with the keyboard and leaves the cell by Tab.
void typeInto(QTableView *grid, const QString &field, const QString &text, int row = 0)
{
    // Key events need an active window and focus on the grid, and F2 opens the editor on the
    // current cell.
    grid->window()->activateWindow();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, gridColumn(grid, field)));
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    // The viewport can hold editors that are hidden, so the visible one is taken.
    for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr) << "no editor opened on " << field.toStdString();
    // Selecting everything first makes the typed text replace the old figure instead of adding to
    // it. Tab hands the value to the table, and the event loop then gets a turn so that the
    // closing of the editor and the repainting are finished before the cells are read.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
}

} // namespace

// The price grid shows the tax in or on each price and the price on the other
// side of the tax, by the "Incl. VAT/GST" box the active tax 1 sets, and the
// two price columns are titled by the side of the tax they are on.
TEST_F(PriceLevelTest, ThePriceGridShowsEachPricesTaxByTheInclusiveBox)
{
    struct Case {
        const char *name;
        QString taxActive, calculation, itemTax1;
        bool inclusive;
        double price;
        QString gst, gstPrice;        // shown for the stored price
        QString typed, typedGst, typedGstPrice;
    };
    // The calculation "3" ticks the inclusive box and "1" leaves it clear; with an inactive tax
    // the box stays clear even for "3". From 107 inclusive the tax is 107 - 107 / 1.07 = 7, and on
    // 100 exclusive it is 7 on top. An item without tax 1 shows no tax, though the titles still
    // follow the box.
    const Case cases[] = {
        {"inclusive", "T", "3", "T", true, 107, "7.00", "100.00", "214", "14.00", "200.00"},
        {"exclusive", "T", "1", "T", false, 100, "7.00", "107.00", "200", "14.00", "214.00"},
        {"item without tax 1", "T", "3", "F", true, 107, "0.00", "107.00", "50", "0.00", "50.00"},
        {"tax 1 not active", "F", "3", "T", false, 100, "0.00", "100.00", "50", "0.00", "50.00"},
    };
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables, and the tax row is in place before the window opens,
        // since the box is set from it.
        db::exec(app, "DELETE FROM MAS_STOCK_PRICE");
        db::exec(app, "DELETE FROM MAS_STOCK");
        db::exec(app, "DELETE FROM MAS_TAX");
        db::exec(app,
                 "INSERT INTO MAS_TAX (M_CODE, M_DESC, M_TAX_SYSTEM, M_RATE, M_ACTIVE, M_CALCULATION) "
                 "VALUES ('TAX1', 'Sales tax', '2', 7, ?, ?)",
                 {c.taxActive, c.calculation});
        addItem("A100");
        db::exec(app, "UPDATE MAS_STOCK SET M_TAX1 = ?", {c.itemTax1});
        priceRow("A100", "RETAIL", c.price);
        TfrmStock &f = open();
        // The price grid is on a page of its own. The assert on the page comes before any typing,
        // as the keys would otherwise go to a hidden grid.
        QTest::mouseClick(f.btnPriceLevel, Qt::LeftButton);
        ASSERT_EQ(f.PageControl3->currentWidget(), f.TabSheet9);
        QTableView *grid = f.dbgStockPrice2;
        EXPECT_EQ(f.cbInclGST->isChecked(), c.inclusive);
        EXPECT_EQ(title(grid, "M_GST"), "VAT/GST");
        EXPECT_EQ(title(grid, "M_PRICE"), c.inclusive ? "Price Incl.TAX" : "Price Excl.TAX");
        // The second column is the other side of the tax, so its title is always the opposite of
        // the one above.
        EXPECT_EQ(title(grid, "M_GST_PRICE"), c.inclusive ? "Price Excl.TAX" : "Price Incl.TAX");
        EXPECT_EQ(cell(grid, "M_GST"), c.gst);
        EXPECT_EQ(cell(grid, "M_GST_PRICE"), c.gstPrice);
        // a price typed into the grid moves both figures at once, and they are not stored
        typeInto(grid, "M_PRICE", c.typed);
        EXPECT_EQ(cell(grid, "M_PRICE"), c.typed + ".00");
        EXPECT_EQ(cell(grid, "M_GST"), c.typedGst);
        EXPECT_EQ(cell(grid, "M_GST_PRICE"), c.typedGstPrice);
        // without an offer price the whole price is the discount, tax and all
        EXPECT_EQ(cell(grid, "M_DISCAMT"), c.typed + ".00");
        EXPECT_DOUBLE_EQ(cell(grid, "M_DISCPERC").toDouble(), 100);
        // The tax is a worked-out figure, so its cell cannot be opened for typing.
        EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, gridColumn(grid, "M_GST"))) & Qt::ItemIsEditable);
        QTest::mouseClick(f.wwDBNavigator1->button(TDBNavigator::Post), Qt::LeftButton);
        // The stored price is the typed one, on the same side of the tax as it was typed. The
        // messages are printed with a failure because a refusal would explain it.
        EXPECT_DOUBLE_EQ(stored("RETAIL", "M_PRICE"), c.typed.toDouble()) << shown().toStdString();
        EXPECT_EQ(cell(grid, "M_GST"), c.typedGst);
        // Closes the window, so the next case opens a new one that reads its own tax row.
        // References taken from the old window end here.
        frm.reset();
    }

    // moving to the next item shows its own rows by its own tax 1
    addItem("B100");
    priceRow("B100", "RETAIL", 107);
    // A100 is left from the last case with the 50 typed there, and now has no tax 1. B100 has it
    // at 107. The tax left over has calculation "3" and becomes active with the next statement, so
    // the box is ticked for both items.
    db::exec(app, "UPDATE MAS_STOCK SET M_TAX1 = CASE M_PLUCODE WHEN 'B100' THEN 'T' ELSE 'F' END");
    db::exec(app, "UPDATE MAS_TAX SET M_ACTIVE = 'T'");
    TfrmStock &f = open();
    QTest::mouseClick(f.btnPriceLevel, Qt::LeftButton);
    ASSERT_EQ(f.dm().tblStock->fieldByName("M_PLUCODE").asTrimmed(), "A100");
    EXPECT_EQ(cell(f.dbgStockPrice2, "M_GST"), "0.00");
    EXPECT_EQ(cell(f.dbgStockPrice2, "M_GST_PRICE"), "50.00");
    // The box and the rate stay as they are when the item changes; what differs is the item's own
    // tax mark, so 107 splits into 100 and 7.
    QTest::mouseClick(f.DBNavigator1->button(TDBNavigator::Next), Qt::LeftButton);
    ASSERT_EQ(f.dm().tblStock->fieldByName("M_PLUCODE").asTrimmed(), "B100");
    EXPECT_EQ(cell(f.dbgStockPrice2, "M_GST"), "7.00");
    EXPECT_EQ(cell(f.dbgStockPrice2, "M_GST_PRICE"), "100.00");
}

// The price listing the item window prints from carries the same pair, also
// when a layout reads nothing but the tax columns.
TEST_F(PriceLevelTest, ThePriceListingFiguresTheTaxByTheWindowsBox)
{
    db::exec(app,
             "INSERT INTO MAS_TAX (M_CODE, M_DESC, M_TAX_SYSTEM, M_RATE, M_ACTIVE, M_CALCULATION) "
             "VALUES ('TAX1', 'Sales tax', '2', 7, 'T', '3')");
    addItem("A100");
    priceRow("A100", "RETAIL", 107);
    // Called to open the window with its rights; the returned table is not needed.
    prices();
    ASSERT_TRUE(frm->cbInclGST->isChecked());
    ListDataset &rows = frm->dm().listing().tblListPrice;
    // In the second round the price itself is not among the fields asked for, and the two tax
    // figures must still come out the same, although they are worked out from it.
    for (const QStringList &fields : {QStringList(), QStringList{"M_GST", "M_GST_PRICE"}}) {
        SCOPED_TRACE(fields.join(",").toStdString());
        rows.OpenWith(fields);
        db::Query &q = rows.query();
        ASSERT_EQ(q.recordCount(), 1);
        q.first();
        EXPECT_DOUBLE_EQ(q.fieldByName("M_GST").asFloat(), 7);
        EXPECT_DOUBLE_EQ(q.fieldByName("M_GST_PRICE").asFloat(), 100);
    }
}

TEST_F(PriceLevelTest, RefusedQuantitiesAndMarkUpWithoutCostDropTheWholeEdit)
{
    addItem("A100");
    costs("A100", 5);
    priceRow("A100", "RETAIL", 40, 1, 2);
    db::Table &p = prices();
    struct Case {
        const char *field, *text, *message;
    };
    // The row is 1 of 2, so 3 is above the of-quantity, and 0 is refused on either side.
    const Case cases[] = {
        {"M_QTY", "3", "Qty More Than Of Qty !\r\nQuantity must be less than Of Ouantity."},
        {"M_QTY", "0", "Qty Is Zero !\r\nZero Quantity is not acceptable."},
        {"M_OFQTY", "0", "Qty Is Zero !\r\nZero Quantity is not acceptable."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field + std::string(" ") + c.text);
        env.dialogs().clear();
        p.edit();
        // A valid price is typed first. After the refusal the table is back in browse and shows
        // 40, so the 55 went with the bad quantity.
        p["M_PRICE"].setText("55");
        EXPECT_THROW(p[c.field].setText(c.text), db::Abort);
        EXPECT_EQ(shown(), c.message);
        EXPECT_EQ(p.state(), db::Dataset::State::Browse);
        EXPECT_DOUBLE_EQ(p["M_PRICE"].asFloat(), 40);
    }
    // 2 of 2 passes
    p.edit();
    // Equal quantities are allowed. The profit is 40 - 2 x 5 = 30, so a change of quantity also
    // works out the cost again.
    p["M_QTY"].setText("2");
    EXPECT_DOUBLE_EQ(p["M_PROFIT"].asFloat(), 30);
    p.cancel();

    // a mark-up typed while the total cost is 0 drops the edit without a message
    costs("A100", 0);
    // The cost was changed behind the window, so the item must be read again before the row can
    // see 0. No price can be worked out from a mark-up on nothing.
    frm->dm().tblStock->refresh();
    env.dialogs().clear();
    p.edit();
    p["M_PRICE"].setText("55");
    EXPECT_THROW(p["M_MARKUP"].setText("20"), db::Abort);
    EXPECT_TRUE(shown().isEmpty()) << shown().toStdString();
    EXPECT_EQ(p.state(), db::Dataset::State::Browse);
    EXPECT_DOUBLE_EQ(p["M_PRICE"].asFloat(), 40);
}

TEST_F(PriceLevelTest, ACostChangeUpdatesEveryRowInOneTransaction)
{
    addItem("A100");
    costs("A100", 2);
    for (int i = 1; i <= 10; ++i) {
        const QString lvl = QString("L%1").arg(i, 2, 10, QChar('0'));
        level(lvl, "U");
        priceRow("A100", lvl, 10 + i);
    }
    // the database refuses a loss on the eighth level
    db::exec(app, "CREATE EXCEPTION E_LOSS 'no loss on L08'");
    // Ten levels, L01 to L10, are priced 11 to 20. The trigger lets normal updates through and
    // stops a loss on L08, so one row in the middle of the run fails.
    db::exec(app, "CREATE TRIGGER T_LOSS FOR MAS_STOCK_PRICE BEFORE UPDATE AS BEGIN "
                  "IF (NEW.M_LEVEL = 'L08' AND NEW.M_PROFIT < 0) THEN EXCEPTION E_LOSS; END");
    db::Table &p = prices();
    db::Table &item = *frm->dm().tblStock;

    item.edit();
    item["M_UNITCOST"].setText("4");
    // stored before the item is saved, every row, prices untouched
    for (int i = 1; i <= 10; ++i) {
        const QString lvl = QString("L%1").arg(i, 2, 10, QChar('0'));
        SCOPED_TRACE(lvl.toStdString());
        EXPECT_DOUBLE_EQ(stored(lvl, "M_PRICE"), 10 + i);
        EXPECT_DOUBLE_EQ(stored(lvl, "M_PROFIT"), 10 + i - 4);
        // The stored mark-up is rounded to two decimals, so half a cent's difference is allowed
        // against the exact quotient.
        EXPECT_NEAR(stored(lvl, "M_MARKUP"), (10 + i - 4) / 4.0 * 100, 0.005);
    }
    EXPECT_EQ(p.row(), 0);

    // a failure in the eighth row leaves all ten as they were, in the database and on screen
    EXPECT_THROW(item["M_UNITCOST"].setText("19"), db::DbError);
    for (int i = 1; i <= 10; ++i) {
        const QString lvl = QString("L%1").arg(i, 2, 10, QChar('0'));
        SCOPED_TRACE(lvl.toStdString());
        EXPECT_DOUBLE_EQ(stored(lvl, "M_PROFIT"), 10 + i - 4);
    }
    EXPECT_EQ(p.state(), db::Dataset::State::Browse);
    EXPECT_EQ(p.row(), 0);
    // The first row again shows 11 - 4 = 7. The screen has to go back together with the database
    // and stay on the same row.
    EXPECT_DOUBLE_EQ(p["M_PROFIT"].asFloat(), 7);
    // The cost of 4 was never saved with the item, so this brings back 2. The price rows keep the
    // figures of the cascade until they are edited again.
    item.cancel();

    // every handler detached for the cascade is back: typing cascades, saving stamps the item
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = NULL");
    p.edit();
    p["M_PRICE"].setText("20");
    EXPECT_DOUBLE_EQ(p["M_PROFIT"].asFloat(), 18);   // the item's saved cost is 2 again
    p["M_MARKUP"].setText("50");
    // With the cost back at 2, a mark-up of 50 % gives 3.
    EXPECT_DOUBLE_EQ(p["M_PRICE"].asFloat(), 3);
    p.post();
    EXPECT_FALSE(db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK").isNull());
    // stamping and refreshing the item keeps the grid on the row just saved
    p.setRow(4);
    p.edit();
    p["M_PRICE"].setText("30");
    p.post();
    EXPECT_EQ(p.row(), 4);
    EXPECT_EQ(p["M_LEVEL"].asTrimmed(), "L05");
}

TEST_F(PriceLevelTest, CostCascadeMeasuresEachLevelAgainstItsOwnCost)
{
    addItem("A100");
    costs("A100", 0, 0);
    priceRow("A100", "RETAIL", 100);
    priceRow("A100", "WHOLE", 100);
    prices();
    db::Table &item = *frm->dm().tblStock;
    item.edit();
    // RETAIL is measured on the unit cost: 40 / 60 = 66.67. WHOLE looks at the warehouse cost,
    // which is still 0, and so shows the fixed pair of 100 and 0.
    item["M_UNITCOST"].setText("60");
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_MARKUP"), 66.67);
    EXPECT_DOUBLE_EQ(stored("WHOLE", "M_MARKUP"), 100);   // no warehouse cost yet
    EXPECT_DOUBLE_EQ(stored("WHOLE", "M_MARKDOWN"), 0);
    // Now WHOLE has a cost of its own: 100 - 80 = 20, which is 25 % of the cost and 20 % of the
    // price.
    item["M_LOCALCOST"].setText("80");
    EXPECT_DOUBLE_EQ(stored("WHOLE", "M_PROFIT"), 20);
    EXPECT_DOUBLE_EQ(stored("WHOLE", "M_MARKUP"), 25);
    EXPECT_DOUBLE_EQ(stored("WHOLE", "M_MARKDOWN"), 20);
    item.post();
    EXPECT_TRUE(shown().isEmpty()) << shown().toStdString();
}

TEST_F(PriceLevelTest, ANewRowTakesItsDefaultsAndTheMixAndMatchRuleIsCorrected)
{
    addItem("A100");
    DEFAULT_MIX_MATCH = "R";
    DEFAULT_MIX_MATCH_QTY = 2;
    DEFAULT_MIX_MATCH_OF_QTY = 3;
    db::Table &p = prices();
    // The defaults must be there right after the append, before anything is typed. The link id
    // comes from the item the window stands on.
    p.append();
    EXPECT_EQ(p["M_PLULINKID"].asString(), "A100-A100");
    EXPECT_DOUBLE_EQ(p["M_QTY"].asFloat(), 2);
    EXPECT_DOUBLE_EQ(p["M_OFQTY"].asFloat(), 3);
    EXPECT_EQ(p["M_MIX_MATCH"].asString(), "R");
    EXPECT_EQ(p["M_DATEFROM2"].asDate(), QDate(1980, 1, 1));
    EXPECT_EQ(p["M_TIMETO"].asDateTime().time(), QTime(23, 59));
    EXPECT_EQ(p["M_DATEACTIVE"].asString(), "F");
    p.cancel();

    struct Case {
        double qty, ofQty;
        QString rule, saved, message;
    };
    // A deal of 1 cannot take "R" and falls back to "N", while a deal of 2 cannot stay at "N" and
    // becomes "R". "E" is left alone for both 1 and 3. A correction does not stop the save; it
    // changes the rule and says so.
    const Case cases[] = {
        {1, 1, "R", "N", "Mix && Match Define Denied !\r\nDefault value set to None."},
        {1, 2, "N", "R", "Mix && Match Define Denied !\r\nDefault value set to Every Required Qty."},
        {1, 3, "E", "E", ""},
        {1, 1, "E", "E", ""},
        {2, 2, "C", "C", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.rule + " of " + QString::number(c.ofQty)).toStdString());
        // The row of the case before is removed and the table read again, since the same level and
        // quantities would count as a duplicate.
        db::exec(app, "DELETE FROM MAS_STOCK_PRICE");
        p.refresh();
        env.dialogs().clear();
        p.append();
        p["M_LEVEL"].setText("RETAIL");
        p["M_QTY"].setValue(c.qty);
        p["M_OFQTY"].setValue(c.ofQty);
        p["M_MIX_MATCH"].setValue(c.rule);
        p.post();
        EXPECT_EQ(shown(), c.message);
        EXPECT_EQ(db::scalar(app, "SELECT M_MIX_MATCH FROM MAS_STOCK_PRICE").toString(), c.saved);
    }
    // children's rows do not know "E"
    EXPECT_EQ(CorrectMixMatch("E", 3, pricemath::Kind::Child).rule, "R");

    // a row without a level is dropped silently
    env.dialogs().clear();
    p.append();
    EXPECT_THROW(p.post(), db::Abort);
    EXPECT_EQ(p.state(), db::Dataset::State::Browse);
    EXPECT_TRUE(shown().isEmpty());
    // the same level, quantity and of-quantity twice
    p.append();
    p["M_LEVEL"].setText("RETAIL");
    p["M_OFQTY"].setValue(2);
    p["M_QTY"].setValue(2);
    p["M_MIX_MATCH"].setValue("C");
    EXPECT_THROW(p.post(), db::Abort);
    EXPECT_EQ(shown(), "Same Status Of Price Level Found !\r\nPlease insert another status of price level.");
    EXPECT_EQ(p.state(), db::Dataset::State::Insert);
    p.cancel();
}

TEST_F(PriceLevelTest, PriceHistoryIsKeptOnTheRowAndInTheLog)
{
    addItem("A100");
    priceRow("A100", "RETAIL", 10, 1, 1, 9);
    db::Table &p = prices("STOCK_LOG=T");
    // saved without a change of price: no history
    p.edit();
    p["M_MIX_MATCH"].setValue("N");
    p.post();
    EXPECT_TRUE(db::scalar(app, "SELECT M_USER FROM MAS_STOCK_PRICE").isNull());
    EXPECT_TRUE(stocklog::ReadLogMemo(his, "A100-A100", stocklog::Memo::Price).isEmpty());

    p.edit();
    // The old price, the user and the source are kept on the row, and one line with both prices
    // goes to the price memo in the history database.
    p["M_PRICE"].setText("12.50");
    p.post();
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_PRICE_OLD"), 10);
    EXPECT_EQ(db::scalar(app, "SELECT M_USER || '|' || M_PRICE_FROM FROM MAS_STOCK_PRICE").toString(),
              "ANN|Stock Maintenance");
    EXPECT_EQ(stocklog::ReadLogMemo(his, "A100-A100", stocklog::Memo::Price),
              stocklog::PriceLogHeader() +
                  "06/05/2024 09:30:15    ANN    RETAIL      1.000      1.000      10.00      12.50 Stock Maintenance   ");
    // a change of the price moves the discount, not the offer price: no offer line
    EXPECT_TRUE(stocklog::ReadLogMemo(his, "A100-A100", stocklog::Memo::OfferPrice).isEmpty());

    // Price and offer have separate histories: changing the offer from 9 to 8 fills its own old
    // value and its own memo, and the old price keeps the 10 from the save before.
    p.edit();
    p["M_DISCPRICE"].setText("8");
    p.post();
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_PRICE_OLD"), 10);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_DISCPRICE_OLD"), 9);
    EXPECT_EQ(stocklog::ReadLogMemo(his, "A100-A100", stocklog::Memo::OfferPrice),
              stocklog::PriceLogHeader() +
                  "06/05/2024 09:30:15    ANN    RETAIL      1.000      1.000       9.00       8.00 Stock Maintenance   ");
}

TEST_F(PriceLevelTest, WithoutTheLogSwitchTheHistoryIsNeverTouched)
{
    addItem("A100");
    priceRow("A100", "RETAIL", 10);
    // No settings text is passed, so the log switch is off. Not even the old price on the row is
    // set, although the price does change.
    db::Table &p = prices();
    p.edit();
    p["M_PRICE"].setText("12");
    p.post();
    EXPECT_TRUE(db::scalar(app, "SELECT M_PRICE_OLD FROM MAS_STOCK_PRICE").isNull());
    EXPECT_EQ(db::scalar(his, "SELECT COUNT(*) FROM MAS_STOCK_LOG").toInt(), 0);
}

TEST_F(PriceLevelTest, ARowAndItsLogLinesAreSavedTogetherOrNotAtAll)
{
    addItem("A100");
    priceRow("A100", "RETAIL", 10);
    priceRow("A100", "RETAIL", 20, 1, 2);
    // the history database refuses a log line with a price of 13
    db::exec(his, "CREATE EXCEPTION E_LOG 'log refused'");
    // A trigger in the history database makes just the log part of a save fail, here for any memo
    // that holds 13.00.
    db::exec(his, "CREATE TRIGGER T_LOG FOR MAS_STOCK_LOG BEFORE INSERT OR UPDATE AS BEGIN "
                  "IF (NEW.M_PRICE_MEMO CONTAINING '13.00') THEN EXCEPTION E_LOG; END");
    db::Table &p = prices("STOCK_LOG=T");
    // the row cannot be stored (its key is taken): no log line either
    p.edit();
    p["M_PRICE"].setText("11");
    // Makes the row 1 of 2, the key the second row already has. The rule is set to "R" as well,
    // because "N" would be corrected for a deal of 2 and add a message of its own.
    p["M_OFQTY"].setText("2");
    p["M_MIX_MATCH"].setValue("R");
    EXPECT_THROW(p.post(), db::Abort);
    EXPECT_EQ(shown(), SamePriceLevelMessage);
    EXPECT_EQ(db::scalar(his, "SELECT COUNT(*) FROM MAS_STOCK_LOG").toInt(), 0);
    p.cancel();

    // the log line cannot be stored: the row is not either
    p.first();
    p.edit();
    p["M_PRICE"].setText("13");
    // The two databases fail in turn: before, the price row was refused and no log line was left;
    // here the log line is refused and the price must still be 10.
    EXPECT_THROW(p.post(), db::DbError);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_PRICE"), 10);
    p.cancel();
    // and the next save works normally
    p.edit();
    p["M_PRICE"].setText("14");
    p.post();
    // Both rows are RETAIL, so the of-quantity picks out the one that was changed.
    EXPECT_DOUBLE_EQ(db::scalar(app, "SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_OFQTY = 1").toDouble(), 14);
    EXPECT_TRUE(stocklog::ReadLogMemo(his, "A100-A100", stocklog::Memo::Price).endsWith("14.00 Stock Maintenance   "));
}

TEST_F(PriceLevelTest, ASavedRowStampsTheItemAndTellsTheRegisteredHooks)
{
    addItem("A100");
    priceRow("A100", "RETAIL", 10);
    std::vector<SavedPriceRow> told;
    // The hook holds a reference to a local vector, so it has to be cleared before the test ends.
    // It is called with the values of the row as saved.
    RegisterPriceRowSaved([&told](db::Database, const SavedPriceRow &row) { told.push_back(row); });
    // The cost of 12 lies above the price typed below. Such a price is saved without a question
    // and leaves the below-cost mark as it was.
    db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 12, M_BELOWCOST = 'F', M_UPDATE = NULL");
    db::Table &p = prices();
    p.edit();
    p["M_PRICE"].setText("11");
    p.post();
    ClearPriceRowSavedHooks();
    EXPECT_TRUE(shown().isEmpty()) << shown().toStdString();   // below cost: no question
    EXPECT_FALSE(db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK").isNull());
    EXPECT_EQ(db::scalar(app, "SELECT M_BELOWCOST FROM MAS_STOCK").toString(), "F");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].pluLinkId, "A100-A100");
    EXPECT_EQ(told[0].level, "RETAIL");
    EXPECT_DOUBLE_EQ(told[0].price, 11);
}

TEST_F(PriceLevelTest, DeletingARowNeedsTheDeleteRight)
{
    addItem("A100");
    priceRow("A100", "RETAIL", 10);
    setup(QString());
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI"});
    TfrmStock &f = open();
    db::Table &p = *f.dm().tblStockPrice;
    p.first();
    // The refusal comes before anything reaches the database, so the count stays at 1.
    EXPECT_THROW(p.remove(), db::Abort);
    EXPECT_EQ(shown(), "Delete Denied !\n\rUser not allow delete record.");
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE").toInt(), 1);

    // with the right the row goes and the item is stamped for the tills
    frm.reset();
    env.dialogs().clear();
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = NULL");
    grant({"DELMAS"});
    db::Table &q = *open().dm().tblStockPrice;
    q.first();
    q.remove();
    EXPECT_TRUE(shown().isEmpty()) << shown().toStdString();
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE").toInt(), 0);
    EXPECT_FALSE(db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK").isNull());
}

TEST_F(PriceLevelTest, WithoutThePriceRightACostChangeStillKeepsTheMarginsTrue)
{
    addItem("A100");
    priceRow("A100", "RETAIL", 10);
    setup(QString());
    grant({"CHGMAS", "STKINF", "STKPRI"});   // no CHGPRI: the price rows are read-only
    TfrmStock &f = open();
    db::Table &item = *f.dm().tblStock;
    item.edit();
    // The cascade has to write to rows the user may not edit. They become 10 - 8 = 2, 2 / 8 = 25 %
    // and 2 / 10 = 20 %, and no figure of the user's own is changed by it.
    item["M_UNITCOST"].setText("8");
    item.post();
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_PROFIT"), 2);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_MARKUP"), 25);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_MARKDOWN"), 20);
    // and they are read-only again afterwards
    EXPECT_TRUE(f.dm().priceReadOnly());
    // The lock lifted for the cascade must be back afterwards, otherwise a change of cost would
    // open the prices to a user without the right.
    EXPECT_THROW(f.dm().tblStockPrice->edit(), db::DatasetError);
}

TEST_F(PriceLevelTest, ANewItemReceivesTheAutomaticLevelsOnce)
{
    level("MEMBER", "U", "T");
    level("STAFF", "U", "T");
    addItem("A100");
    setup(QString());
    grant({"CHGMAS"});
    TfrmStock &f = open();
    EXPECT_EQ(CreateAutoPriceLevels(f.dm(), "A100-A100"), 0);   // the switch is off
    AUTO_ADD_DEFINED_PRICE_LEVEL = "T";
    DEFAULT_MIX_MATCH = "R";
    DEFAULT_MIX_MATCH_OF_QTY = 2;
    // Two of the four levels, MEMBER and STAFF, are marked for adding. A second call finds them on
    // the item and adds nothing, so calling it again does no harm.
    EXPECT_EQ(CreateAutoPriceLevels(f.dm(), "A100-A100"), 2);
    EXPECT_EQ(CreateAutoPriceLevels(f.dm(), "A100-A100"), 0);
    // inside the item's own save: they go when it is rolled back
    addItem("B200");
    {
        // The transaction is never committed, so it is rolled back at the end of the block. The
        // last argument says that the caller already has one open, and the new rows then go with
        // it.
        db::Transaction itemSave(f.dm().CoStockDB);
        EXPECT_EQ(CreateAutoPriceLevels(f.dm(), "B200-B200", true), 2);
    }
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'B200-B200'").toInt(), 0);
    const std::vector<db::Row> rows =
        db::rows(app, "SELECT M_LEVEL, M_PLUCODE, M_QTY, M_OFQTY, M_MIX_MATCH, M_PRICE, M_TIMEACTIVE2 "
                      "FROM MAS_STOCK_PRICE WHERE M_PLULINKID = 'A100-A100' ORDER BY M_LEVEL");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(0).toString(), "MEMBER");
    EXPECT_EQ(rows[1].at(0).toString(), "STAFF");
    EXPECT_EQ(rows[0].at(1).toString(), "A100");
    EXPECT_DOUBLE_EQ(rows[0].at(3).toDouble(), 2);
    // The new rows take the default rule and quantities, here 1 of 2 with "R". The price starts at
    // 0, to be filled in by the user.
    EXPECT_EQ(rows[0].at(4).toString(), "R");
    EXPECT_DOUBLE_EQ(rows[0].at(5).toDouble(), 0);
    EXPECT_EQ(rows[0].at(6).toString(), "F");
}

TEST_F(PriceLevelTest, PeriodicalOffersBelongToASavedPriceRowAndItsSwitch)
{
    addItem("A100");
    priceRow("A100", "RETAIL", 10, 1, 2);
    // The status is a row of twenty characters, and the first one is the switch shown by the
    // dialog's check box.
    db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_STATUS = ?", {"1" + QString(19, '0')});
    db::Table &p = prices();
    // a row being edited is not offered
    p.edit();
    TdlgStockOfferPrice::Execute(p);
    EXPECT_EQ(shown(), "Please Save The Price First !");
    p.cancel();

    {
        // The dialog lives in this block, so it is gone before its results are read and before the
        // second one is opened on the same row.
        TdlgStockOfferPrice dlg(p);
        EXPECT_EQ(dlg.windowTitle(), "Stock->Periodical Offer Price");
        EXPECT_TRUE(dlg.CheckBox1->isChecked());
        db::Table &offers = dlg.tblOfferPrice();
        offers.append();
        offers["M_DISCPRICE"].setText("8");
        offers["M_DATEFROM"].setValue(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
        offers["M_DATETO"].setValue(QDateTime(QDate(2024, 6, 30), QTime(0, 0)));
        // A time alone is held as a date and time on 30 December 1899, the zero date of such
        // values.
        offers["M_TIMEFROM"].setValue(QDateTime(QDate(1899, 12, 30), QTime(8, 0)));
        offers["M_TIMETO"].setValue(QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
        offers.post();
        // Clearing the box changes the first character to 0 and leaves the other nineteen, so the
        // status has to keep its length.
        dlg.CheckBox1->setChecked(false);
        dlg.bbtnSetting2Click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << shown().toStdString();
    }
    EXPECT_EQ(db::scalar(app, "SELECT M_STATUS FROM MAS_STOCK_PRICE").toString(), "00000000000000000000");
    // The offer carries the full key of its price row: link id, level and both quantities. None of
    // these was typed; the dialog fills them in from the row.
    EXPECT_EQ(db::scalar(app, "SELECT M_PLULINKID || '|' || M_LEVEL || '|' || CAST(M_QTY AS INTEGER) || '|' || "
                              "CAST(M_OFQTY AS INTEGER) || '|' || CAST(M_DISCPRICE AS INTEGER) FROM MAS_STOCK_PRICE_M")
                  .toString(),
              "A100-A100|RETAIL|1|2|8");
    // a row without a status opens unticked
    db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_STATUS = NULL");
    // The status was changed behind the table, so it is read again before the dialog looks at it.
    p.refresh();
    TdlgStockOfferPrice dlg(p);
    EXPECT_FALSE(dlg.CheckBox1->isChecked());
}

TEST_F(PriceLevelTest, ChildrensRowsMeasureAgainstTheChildsCostWithoutTax)
{
    addItem("A100");
    addItem("A100R", "CS", 1, 1);
    costs("A100R", 5);
    priceRow("A100R", "RETAIL", 0, 3, 3);
    prices();
    frm->cbInclGST->setChecked(true);   // children never adjust for tax
    frm->EditGST->setText("7");
    // Set after prices(), so these values take the place of those from the set-up. Whole units
    // make the rounding visible in the figures below.
    PRICE_ROUNDING_CALCULATION = true;
    PRICE_ROUNDING_METHOD = 2;   // prices rounded up to whole units
    AmtRoundDigits = 0;
    TdmStock &dm = frm->dm();
    db::Table child3(dm.CoStockDB, "MAS_STOCK");
    // A second pair of tables stands for the child and its price rows, separate from those of the
    // window. The filter leaves the one child.
    child3.setIndexFieldNames("M_PLUCODE;M_LINKCODE");
    child3.setFilter("M_PLUCODE = 'A100R'");
    child3.setFiltered(true);
    db::Table prices3(dm.CoStockDB, "MAS_STOCK_PRICE");
    prices3.setIndexFieldNames("M_PLULINKID;M_LEVEL;M_QTY;M_OFQTY");
    prices3.setMasterSource(&child3, "M_PLULINKID", "M_PLULINKID");
    // The rules are bound before either table is opened, so they are in place for the first row
    // read and the first value typed.
    dm.priceRules().BindChildRows(prices3, child3);
    child3.open();
    prices3.open();
    ASSERT_FALSE(prices3.isEmpty());

    prices3.edit();
    // The cost is 5 x 3 = 15, and 21 % on top gives 18.15, which rounds up to 19. Profit and
    // mark-down then follow the 19: 4, and 4 / 19 = 21.05 %.
    prices3["M_MARKUP"].setText("21");
    EXPECT_DOUBLE_EQ(prices3["M_PRICE"].asFloat(), 19);   // 18.15 rounded up, no tax added
    EXPECT_DOUBLE_EQ(prices3["M_PROFIT"].asFloat(), 4);   // from the rounded price
    EXPECT_DOUBLE_EQ(prices3["M_MARKDOWN"].asFloat(), 21.05);
    prices3.post();

    // the child's own cost drives its rows' cascade
    child3.edit();
    // The cost falls to 4 x 3 = 12 with the price left at 19: a profit of 7, 7 / 12 = 58.33 % and
    // 7 / 19 = 36.84 %. It is the child's cost that counts here, not that of A100.
    child3["M_UNITCOST"].setText("4");
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_PROFIT"), 7);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_MARKUP"), 58.33);
    EXPECT_DOUBLE_EQ(stored("RETAIL", "M_MARKDOWN"), 36.84);
    child3.post();
    // the first save corrected the row's rule for its 3-of-3 deal; the cascade saved it without a word
    EXPECT_EQ(shown(), MixMatchToRequiredMessage);
    EXPECT_EQ(db::scalar(app, "SELECT M_MIX_MATCH FROM MAS_STOCK_PRICE").toString(), "R");
}
