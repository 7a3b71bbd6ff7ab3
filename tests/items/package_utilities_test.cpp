// The packages seen from one of their components: costs recalculated from
// the components, price rows re-derived, adding, changing and removing the
// item, and the utilities and entry dialogs that drive them.
#include "ItemFixture.h"

#include "items/PackageRules.h"
#include "items/dlg_PackageMain.h"
#include "items/dlg_UpdPkgCost.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/db/Field.h"
#include "shell/LookCboDlg2.h"
#include "stock/StockLog.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

namespace {

// The packages' stored costs, 9 for P1 and 7 for P2, deliberately disagree with what their
// components add up to, 5.01 and 1.01. A recalculation therefore always shows, and a cost still at
// 9 or 7 proves that none took place. Rows are written straight to the tables, so no item rule
// runs during the setup.
class PackageUtilitiesTest : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        COS_PICTURE = "0.00";
        AMT_PICTURE = "0.00";
        RAT_PICTURE = "0.00";
        QTY_PICTURE = "0.000";
        DerivePictureDigits();
        GENERAL_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = 0;
        AUTO_ADD_DEFINED_PRICE_LEVEL = "F";
        grant({"CHGMAS"});
        // A100 is in two packages: P1 with B100, and P2 alone
        for (const char *code : {"P1", "P2"})
            addItem(code, "HM");
        addItem("A100");
        addItem("B100");
        addItem("N300");
        cost("A100", 1.005, 2);
        cost("B100", 3, 1.5);
        cost("P1", 9, 9);
        cost("P2", 7, 7);
        // P1 holds two of A100 and one of B100, P2 holds one A100. Changes made through A100 can
        // thus reach both packages, and the tests check that only the intended one moves.
        component("P1", "A100", 2);
        component("P1", "B100", 1);
        component("P2", "A100", 1);
        price("P1", "L1", 1, 10);
        // The price 15 is for the whole quantity of 2, not for one piece; the margins expected
        // below depend on that.
        price("P1", "L2", 2, 15);
    }
    void cost(const QString &code, double unit, double order)
    {
        db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = ?, M_ORDERCOST = ? WHERE M_PLUCODE = ?", {unit, order, code});
    }
    void component(const QString &package, const QString &item, double qty)
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE, "
                 "M_HMPLULINKID, M_QTY) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {package, package, package + "-" + package, item, item, item + "-" + item, qty});
    }
    // The quantity is written to both M_QTY and M_OFQTY.
    void price(const QString &item, const QString &level, double qty, double amount)
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, "
                 "M_PRICE) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {item, item, item + "-" + item, level, qty, qty, amount});
    }
    double value(const QString &field, const QString &code)
    {
        return db::scalar(app, "SELECT " + field + " FROM MAS_STOCK WHERE M_PLUCODE = ?", {code}).toDouble();
    }
    // Profit, mark-up and mark-down, in that order, of a price row of P1. The list is empty when
    // P1 has no row at the level.
    QVariantList margins(const QString &level)
    {
        const auto r = db::rows(app,
                                "SELECT M_PROFIT, M_MARKUP, M_MARKDOWN FROM MAS_STOCK_PRICE "
                                "WHERE M_PLULINKID = 'P1-P1' AND M_LEVEL = ?",
                                {level});
        return r.empty() ? QVariantList() : r.front();
    }
    double qtyIn(const QString &package, const QString &item = "A100")
    {
        return db::scalar(app, "SELECT M_QTY FROM MAS_STOCK_HM WHERE M_PLUCODE = ? AND M_HMPLUCODE = ?",
                          {package, item})
            .toDouble();
    }
    int rowsIn(const QString &package)
    {
        return db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_HM WHERE M_PLUCODE = ?", {package}).toInt();
    }
    // The item window on the item, and the utilities over it.
    PackageUtilities &utilities(const QString &code = "A100")
    {
        if (!frm)
            open();
        // Puts the form on the component, not on a package: the utilities and their dialog start
        // from the item whose packages are to be changed.
        EXPECT_TRUE(frm->dm().tblStock->locate("M_PLUCODE", code));
        // Every call replaces the previous object, so a reference kept from an earlier call no
        // longer points to anything.
        m_utilities = std::make_unique<PackageUtilities>(frm->dm());
        return *m_utilities;
    }
    std::unique_ptr<PackageUtilities> m_utilities;
};

// Ticks the row whose first column holds the code. The current row stays where it is, which
// matters because ticks choose what the buttons act on while the current row chooses what the
// views show. An unknown code ticks nothing.
void tick(QTreeWidget *list, const QString &code)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == code)
            list->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

} // namespace

TEST(PackageMargins, ProfitMarkUpAndMarkDownFollowTheNewCost)
{
    // A plain TEST has no fixture behind it, so the pictures and the rounding settings are set
    // here.
    AMT_PICTURE = COS_PICTURE = RAT_PICTURE = "0.00";
    DerivePictureDigits();
    GENERAL_ROUNDING_CALCULATION = true;
    GENERAL_ROUNDING_METHOD = 0;
    const struct {
        double price, qty, unitCost, profit, markup, markdown;
    } cases[] = {
        {10, 1, 4, 6, 150, 60},
        {10, 2, 4, 2, 25, 20},
        {5, 1, 0, 5, 100, 0},              // no cost: mark-up 100
        {3, 1, 4, -1, -25, 0},             // cost above the price: no mark-down
        {10, 3, 1.005, 6.98, 231.13, 69.8}, // the row's cost is rounded first: 3.02
        {0, 1, -1, 1, -100, 0},            // no price: no division by it
    };
    for (const auto &c : cases) {
        // The row's cost is unit cost times quantity; profit is price less that cost, mark-up is
        // profit over cost and mark-down is profit over price, both in percent. For 10, 2, 4 the
        // cost is 8 and the profit 2, hence 2 / 8 = 25 and 2 / 10 = 20.
        const PriceMargins m = MarginsForCost(c.price, c.qty, c.unitCost);
        EXPECT_DOUBLE_EQ(m.profit, c.profit) << c.price << " " << c.qty << " " << c.unitCost;
        EXPECT_DOUBLE_EQ(m.markup, c.markup) << c.price << " " << c.qty << " " << c.unitCost;
        EXPECT_DOUBLE_EQ(m.markdown, c.markdown) << c.price << " " << c.qty << " " << c.unitCost;
    }
}

TEST_F(PackageUtilitiesTest, UnitCostFromComponentsRederivesPricesAndIsLogged)
{
    // Turns the stock log on before the form opens; the cost memo read further down relies on it.
    setup("STOCK_LOG=T");
    PackageUtilities &u = utilities();
    const PackageCosts sums = u.CostsOf("P1-P1");
    EXPECT_DOUBLE_EQ(sums.unit, 5.01);   // 2 x 1.005 rounded to 2.01, plus 3
    // Two of A100 at 2 plus one of B100 at 1.5.
    EXPECT_DOUBLE_EQ(sums.order, 5.5);

    u.UpdateCosts("P1-P1", PackageUtilities::UnitCost);
    EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P1"), 5.01);
    // Only the chosen cost is written, so the order cost keeps its seeded 9 although the
    // components give 5.5.
    EXPECT_DOUBLE_EQ(value("M_ORDERCOST", "P1"), 9.0);
    // From the new cost of 5.01: 10 - 5.01 = 4.99, which is 99.6 % of the cost and 49.9 % of the
    // price.
    EXPECT_EQ(margins("L1"), (QVariantList{4.99, 99.6, 49.9}));
    // Quantity 2 doubles the cost to 10.02: 15 - 10.02 = 4.98, which is 49.7 % of the cost and
    // 33.2 % of the price.
    EXPECT_EQ(margins("L2"), (QVariantList{4.98, 49.7, 33.2}));
    // The cost before the update is kept beside the new one, along with where the change came
    // from.
    EXPECT_DOUBLE_EQ(value("M_UNITCOST_OLD", "P1"), 9.0);
    EXPECT_EQ(db::scalar(app, "SELECT M_UNITCOST_FROM FROM MAS_STOCK WHERE M_PLUCODE = 'P1'").toString(),
              "Packaging Utilities");
    EXPECT_TRUE(stocklog::ReadLogMemo(his, "P1-P1", stocklog::Memo::Cost).contains("Packaging Utilities"));
    EXPECT_EQ(logCount("Post", "P1"), 1);
    EXPECT_TRUE(logText().contains("Stock Packaging Utilities - Unit Cost"));
    EXPECT_FALSE(logText().contains("Order Cost"));

    // the order cost alone leaves the price rows as they are
    db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PROFIT = 0");
    u.UpdateCosts("P1-P1", PackageUtilities::OrderCost);
    EXPECT_DOUBLE_EQ(value("M_ORDERCOST", "P1"), 5.5);
    EXPECT_EQ(margins("L1").value(0).toDouble(), 0.0);
    EXPECT_TRUE(logText().contains("Stock Packaging Utilities - Order Cost"));
    // the other package is untouched
    EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P2"), 7.0);
}

TEST_F(PackageUtilitiesTest, AddingTheItemIsCheckedAndLeavesThePackageCost)
{
    PackageUtilities &u = utilities();
    const struct {
        const char *package;
        const char *message;
    } refused[] = {{"P9", "Sku Code Not Found !"},   // no such item
                   {"N300", "Sku Code Not Found !"}, // not a package
                   {"P1", "Sku Code Linked !"}};     // holds the item already
    for (const auto &c : refused) {
        env.dialogs().clear();
        EXPECT_FALSE(u.AddToPackage(c.package, "A100-A100", 2)) << c.package;
        EXPECT_EQ(env.dialogs().texts(), QStringList{c.message}) << c.package;
    }
    // Type "CP" is accepted as a package just as "HM" is.
    addItem("P3", "CP");
    cost("P3", 4, 4);
    ASSERT_TRUE(u.AddToPackage("P3", "A100-A100", 2.5));
    EXPECT_EQ(db::rows(app, "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE, M_QTY "
                            "FROM MAS_STOCK_HM WHERE M_HMPLULINKID = 'A100-A100' AND M_PLUCODE = 'P3'")
                  .front(),
              (QVariantList{"P3", "P3", "P3-P3", "A100", "A100", 2.5}));
    // Adding only stores the component row. A recalculation would have changed the cost from 4 to
    // about 2.51.
    EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P3"), 4.0);
}

TEST_F(PackageUtilitiesTest, RemovingTheItemRecalculatesThePackageWithoutItThenDeletesTheRow)
{
    PackageUtilities &u = utilities();
    ASSERT_TRUE(u.RemoveFromPackage("P1", "A100-A100"));
    EXPECT_EQ(rowsIn("P1"), 1);
    // What remains is one B100, so both costs fall to its own 3 and 1.5. Removal updates the unit
    // cost and the order cost together.
    EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P1"), 3.0);
    EXPECT_DOUBLE_EQ(value("M_ORDERCOST", "P1"), 1.5);
    EXPECT_TRUE(logText().contains("Stock Packaging Utilities - Unit Cost"));
    EXPECT_TRUE(logText().contains("Stock Packaging Utilities - Order Cost"));
    EXPECT_EQ(rowsIn("P2"), 1);
    EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P2"), 7.0);

    // The row is gone by now, so a repeated removal is refused, and the message names the package
    // concerned.
    EXPECT_FALSE(u.RemoveFromPackage("P1", "A100-A100"));
    EXPECT_EQ(env.dialogs().last(), "Sku Code Not Found !\r\nPlu Code : P1");
}

TEST_F(PackageUtilitiesTest, UtilitiesEditRecalculatesOnlyThatPackage)
{
    utilities();
    TdlgUpdPkgCost dlg(frm->dm());
    dlg.show();
    // The list holds the packages that contain the form's current item A100. Column 0 is the code,
    // 2 the quantity of the item in it and 3 the package's unit cost.
    ASSERT_EQ(dlg.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.ListView1->topLevelItem(0)->text(0), "P1");
    EXPECT_EQ(dlg.ListView1->topLevelItem(0)->text(2), "2.000");
    EXPECT_EQ(dlg.ListView1->topLevelItem(0)->text(3), "9.00");

    // nothing ticked
    for (QPushButton *b : {dlg.btnEdit, dlg.btnDelete, dlg.btnUpdUnit, dlg.btnUpdOrder, dlg.btnUpdBoth}) {
        env.dialogs().clear();
        b->click();
        EXPECT_EQ(env.dialogs().texts(), QStringList{NoPackageSelectionMessage}) << b->text().toStdString();
    }

    QStringList entries;
    // Takes the place of the entry dialog. It gets the mode and the package code, and its result
    // tells the caller whether anything was changed.
    dlg.runPackageEntry = [&](const QString &mode, const QString &code) {
        entries << mode + " " + code;
        // ChangeQuantity stores the quantity only; the new costs checked below come from the
        // dialog, which recalculates after a successful entry.
        return dlg.utilities().ChangeQuantity(code, "A100-A100", 3);
    };
    tick(dlg.ListView1, "P1");
    dlg.btnEditClick();
    EXPECT_EQ(entries, QStringList{"M P1"});
    EXPECT_DOUBLE_EQ(qtyIn("P1"), 3.0);
    EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P1"), 6.02);   // 3 x 1.005 -> 3.02, plus 3
    // Three of A100 at 2 plus 1.5 for B100.
    EXPECT_DOUBLE_EQ(value("M_ORDERCOST", "P1"), 7.5);
    EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P2"), 7.0);
    EXPECT_EQ(dlg.ListView1->topLevelItem(0)->text(3), "6.02");

    // "Insert" adds through the entry and does not recalculate
    addItem("P3", "HM");
    dlg.runPackageEntry = [&](const QString &mode, const QString &) {
        entries << mode;
        return dlg.utilities().AddToPackage("P3", "A100-A100", 1);
    };
    dlg.btnInsert->click();
    EXPECT_EQ(entries.last(), "A");
    EXPECT_EQ(dlg.ListView1->topLevelItemCount(), 3);
    // Stays at the zero P3 was created with; a recalculation would have given 1.01.
    EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P3"), 0.0);
}

TEST_F(PackageUtilitiesTest, UtilitiesDeleteAsksThenRemovesEveryTickedPackage)
{
    utilities();
    TdlgUpdPkgCost dlg(frm->dm());
    dlg.show();
    dlg.TickAll(true);
    // Refusing the question must leave all three component rows in place, the one of B100
    // included.
    env.dialogs().answer(ui::No);
    dlg.btnDelete->click();
    EXPECT_EQ(rowsIn("P1") + rowsIn("P2"), 3);
    env.dialogs().answer(ui::Yes);
    dlg.btnDelete->click();
    // Only the row of A100 is removed from each package, so P1 keeps B100.
    EXPECT_EQ(rowsIn("P1"), 1);
    EXPECT_EQ(rowsIn("P2"), 0);
    EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P1"), 3.0);
    // With its last component gone, P2 adds up to nothing and its cost becomes zero instead of
    // staying at 7.
    EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P2"), 0.0);
    // No package contains A100 any more, so the list is empty and the buttons that need a package
    // are disabled.
    EXPECT_EQ(dlg.ListView1->topLevelItemCount(), 0);
    EXPECT_FALSE(dlg.btnGoTo->isEnabled());
    EXPECT_FALSE(dlg.btnUpdUnit->isEnabled());
}

TEST_F(PackageUtilitiesTest, ClosingReturnsToTheItemUnlessGoToChoseAPackage)
{
    utilities();
    {
        TdlgUpdPkgCost dlg(frm->dm());
        dlg.show();
        frm->dm().tblStock->locate("M_PLUCODE", "B100");   // moved meanwhile
    }
    EXPECT_EQ(frm->dm().tblStock->fieldByName("M_PLUCODE").asTrimmed(), "A100");
    {
        TdlgUpdPkgCost dlg(frm->dm());
        dlg.show();
        // P2 is ticked while P1, the first row, is current, so this also shows that Go To follows
        // the tick.
        tick(dlg.ListView1, "P2");
        dlg.btnGoToClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(frm->dm().tblStock->fieldByName("M_PLUCODE").asTrimmed(), "P2");
}

TEST_F(PackageUtilitiesTest, WithoutTheRightNothingCanBeChanged)
{
    utilities();
    // The rights granted in SetUp are stored for the user group, and grant would only add to them;
    // they have to be deleted first.
    db::exec(env.db("POSSYS"), "DELETE FROM MAS_USERGROUPACCESS");
    grant(QStringList{});   // logs in again without the right
    // Built after the new login, so that its buttons are set by the reduced rights.
    TdlgUpdPkgCost dlg(frm->dm());
    dlg.show();
    for (QPushButton *b : {dlg.btnUpdUnit, dlg.btnUpdOrder, dlg.btnUpdBoth, dlg.btnInsert, dlg.btnEdit, dlg.btnDelete})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    // Going to a package changes no data and needs no right.
    EXPECT_TRUE(dlg.btnGoTo->isEnabled());
}

TEST_F(PackageUtilitiesTest, PackageEntryAddsOrChangesTheQuantity)
{
    PackageUtilities &u = utilities();
    addItem("P3", "CP");
    {
        // Mode "A" adds the item, given by its link id, to a package typed by the user. Mode "M"
        // further down receives the package and its present quantity from the caller.
        TdlgPackageMain add(frm->dm(), u, "A", "A100-A100");
        add.show();
        add.wwDBLookupCombo1->edit()->setText("P9");
        // The test sets the text directly, so the handler for leaving the field is called by hand;
        // it checks the code and fills the description.
        add.wwDBLookupCombo1Exit();
        EXPECT_EQ(env.dialogs().last(), SkuNotFoundMessage);
        EXPECT_TRUE(add.edDesc->text().isEmpty());
        env.dialogs().clear();
        add.wwDBLookupCombo1->edit()->setText("P1");
        add.wwDBLookupCombo1Exit();
        EXPECT_EQ(env.dialogs().texts(), QStringList{SkuLinkedMessage});
        // The refused code is still in the field, and OK must not store it.
        EXPECT_FALSE(add.BitBtn1Click());
        add.wwDBLookupCombo1->edit()->setText("P3");
        add.wwDBLookupCombo1Exit();
        EXPECT_EQ(add.edDesc->text(), "Item P3");
        add.edQty->setValue(4);
        EXPECT_TRUE(add.BitBtn1Click());
        EXPECT_DOUBLE_EQ(qtyIn("P3"), 4.0);
    }
    {
        TdlgPackageMain change(frm->dm(), u, "M", "A100-A100", "P2", 1);
        change.show();
        // The package cannot be exchanged while its quantity is changed; that would be a removal
        // and an addition.
        EXPECT_TRUE(change.wwDBLookupCombo1->edit()->isReadOnly());
        EXPECT_EQ(change.edDesc->text(), "Item P2");
        change.edQty->setValue(6);
        EXPECT_TRUE(change.BitBtn1Click());
        EXPECT_DOUBLE_EQ(qtyIn("P2"), 6.0);
        EXPECT_DOUBLE_EQ(value("M_UNITCOST", "P2"), 7.0);   // the utilities recalculate, not the entry
    }
}

TEST_F(PackageUtilitiesTest, ViewsFollowThePackageUnderTheCursorReadOnly)
{
    setup("STOCK_LOG=T");
    utilities();
    TdlgUpdPkgCost dlg(frm->dm());
    dlg.show();
    const auto cells = [](QTableView *grid) {
        QStringList rows;
        QAbstractItemModel *m = grid->model();
        while (m->canFetchMore(QModelIndex()))   // a grid on a hidden page reads only its first rows
            m->fetchMore(QModelIndex());
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < m->columnCount(); ++c) {
                row << m->index(r, c).data().toString().trimmed();
                // Checked for every cell, as one editable column would let the user change
                // component or price rows behind the utilities' back.
                EXPECT_FALSE(m->flags(m->index(r, c)) & Qt::ItemIsEditable);
            }
            rows << row.join('|');
        }
        return rows;
    };
    // the first package is shown: its components with their totals, its price rows with their quantity's cost
    EXPECT_EQ(dlg.ListView1->currentItem()->text(0), "P1");
    // The columns after the quantity are unit cost, its total, order cost and its total. The total
    // is taken from the unrounded cost: 2 x 1.005 = 2.01, not 2 x 1.01 = 2.02.
    EXPECT_EQ(cells(dlg.dbgStockHM), (QStringList{"A100|Item A100|2.000|1.01|2.01|2.00|4.00",
                                                  "B100|Item B100|1.000|3.00|3.00|1.50|1.50"}));
    EXPECT_EQ(cells(dlg.dbgStockPrice).size(), 2) << cells(dlg.dbgStockPrice).join("\n").toStdString();
    // The fifth column is the package's stored unit cost times the row's quantity: 9 here and 18
    // for the quantity of 2 below.
    EXPECT_TRUE(cells(dlg.dbgStockPrice).value(0).startsWith("L1|1.000|1.000|10.00|9.00|"));
    EXPECT_TRUE(cells(dlg.dbgStockPrice).value(1).startsWith("L2|2.000|2.000|15.00|18.00|"));
    EXPECT_TRUE(dlg.DBMemoLog->toPlainText().isEmpty());

    // moving to the other package shows its components and no price rows
    dlg.ListView1->setCurrentItem(dlg.ListView1->topLevelItem(1));
    EXPECT_EQ(cells(dlg.dbgStockHM), QStringList{"A100|Item A100|1.000|1.01|1.01|2.00|2.00"});
    EXPECT_TRUE(cells(dlg.dbgStockPrice).isEmpty());

    // after a recalculation the shown package keeps its place and shows its new figures and log
    dlg.ListView1->setCurrentItem(dlg.ListView1->topLevelItem(0));
    tick(dlg.ListView1, "P1");
    // Acts on the ticked P1 and reloads the list, after which the same package has to be current
    // again.
    dlg.UpdateCosts(PackageUtilities::UnitCost);
    EXPECT_EQ(dlg.ListView1->currentItem()->text(0), "P1");
    // Cost 2 x 5.01 = 10.02 and profit 15 - 10.02 = 4.98.
    EXPECT_TRUE(cells(dlg.dbgStockPrice).value(1).startsWith("L2|2.000|2.000|15.00|10.02|4.98|"));
    EXPECT_TRUE(dlg.DBMemoLog->toPlainText().contains("Packaging Utilities"));
    EXPECT_TRUE(dlg.DBMemoLog->isReadOnly());

    // with no package left the views are empty
    dlg.TickAll(true);
    env.dialogs().answer(ui::Yes);
    dlg.btnDelete->click();
    EXPECT_TRUE(cells(dlg.dbgStockHM).isEmpty());
    EXPECT_TRUE(dlg.DBMemoLog->toPlainText().isEmpty());
}
