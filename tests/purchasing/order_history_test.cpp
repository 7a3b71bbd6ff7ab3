// "Purchase Order - Stock History": the posted order lines of the item,
// narrowed by the two ticks, sorted by a title, and a package's component
// balances reloaded for another store.
#include "PurchaseFixture.h"

#include "purchasing/dlg_PurchaseInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

using namespace purchasing;
using documents::PostingResult;

// Orders go through the real posting engine and their ledger lines are then moved between stores
// by SQL. In the ticks test each order has a quantity of its own, so a list of quantities tells
// which orders the grid shows and in what order.
class PurchaseHistoryTest : public PurchaseTest {
protected:
    void SetUp() override
    {
        PurchaseTest::SetUp();
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE) VALUES ('S02', 'Store S02', 'P1', 'T', 'F', '')");
        addSupplier("SUP2", "");
    }
    // Makes a one-line order, posts it and returns its id. The quantity serves as the line's mark
    // in the expected lists.
    QString posted(const QString &supplier, double qty, const QString &store = "S01")
    {
        const QString id = orderWith({qty}, supplier);
        documents::DocumentPosting engine(*dm, posting());
        EXPECT_EQ(engine.Update(id), PostingResult::Done);
        // The store is changed only after the posting and only on the line, so the engine still
        // works on the order as it was made and the header keeps its store.
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_STORE = ? WHERE S_ID = ?", {store, id});
        return id;
    }
    // Walks the dialog's own table in its current order, so one comparison covers both the filter
    // and the sort. The walk moves that table's cursor to the end.
    QVariantList quantities(TdlgPurchaseInfo &dlg)
    {
        QVariantList values;
        db::Table &t = dlg.tblSLedgerInfo();
        for (t.first(); !t.eof(); t.next())
            values << t["S_QTY"].asFloat();
        return values;
    }
};

TEST_F(PurchaseHistoryTest, TheTicksNarrowThePostedLinesToTheSupplierAndTheStore)
{
    // S01 gets quantities 1, 2 and 6, S02 gets 3 and 4. SUP1 has 1, 3 and 6, SUP2 has 2 and 4.
    posted("SUP1", 1);
    posted("SUP2", 2);
    posted("SUP1", 3, "S02");
    posted("SUP2", 4, "S02");
    orderWith({5});   // held: never shown
    const QString current = posted("SUP1", 6);
    // The current order must be set before the dialog is filled, because the two tick captions
    // name its store and supplier.
    dm->CurrentId = current;
    TdlgPurchaseInfo dlg(*dm);
    dlg.Fill("P1-1");
    EXPECT_EQ(dlg.windowTitle(), "Purchase Order - Stock History");
    EXPECT_EQ(dlg.CheckBox1->text(), "Only Store : [S01] : Store S01");
    EXPECT_EQ(dlg.CheckBox2->text(), "Only Supplier : [SUP1] : Supplier SUP1");
    EXPECT_EQ(quantities(dlg), (QVariantList{1.0, 2.0, 3.0, 4.0, 6.0}));
    // One dialog runs through the cases in turn, so the second also proves that clearing the store
    // tick brings quantity 3 back. With both ticks only 1 and 6 are from S01 and SUP1.
    const struct {
        bool store, supplier;
        QVariantList expected;
    } cases[] = {{true, false, {1.0, 2.0, 6.0}}, {false, true, {1.0, 3.0, 6.0}}, {true, true, {1.0, 6.0}}};
    for (const auto &c : cases) {
        dlg.CheckBox1->setChecked(c.store);
        dlg.CheckBox2->setChecked(c.supplier);
        EXPECT_EQ(quantities(dlg), c.expected) << c.store << c.supplier;
    }
    // a title sorts by its column and carries the marker
    dlg.CheckBox1->setChecked(false);
    dlg.CheckBox2->setChecked(false);
    EXPECT_EQ(dlg.SortedColumn(), "S_DATE");
    dlg.wwDBGrid1TitleButtonClick("S_SUPPLIER");
    EXPECT_EQ(dlg.SortedColumn(), "S_SUPPLIER");
    // SUP1 sorts before SUP2, so its three lines come first. The order among the SUP2 lines is
    // left open.
    EXPECT_EQ(quantities(dlg).mid(0, 3), (QVariantList{1.0, 3.0, 6.0}));
    dlg.wwDBGrid1TitleButtonClick("Percentage");
    EXPECT_EQ(dlg.SortedColumn(), "S_SUPPLIER") << "the percentage does not sort";
}

TEST_F(PurchaseHistoryTest, APackageShowsItsComponentsBalancesInTheChosenStore)
{
    db::exec(app(), "UPDATE MAS_STOCK SET M_TYPE = 'HM' WHERE M_PLULINKID = 'P3-1'");
    for (const auto &[part, qty] : {std::pair{"P1", 2}, std::pair{"P2", 3}})
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES ('P3', '1', 'P3-1', ?, '1', ?, ?)",
                 {part, QString(part) + "-1", qty});
    // P2 gets a balance in S01 only, so the change to S02 must bring the row count from two down
    // to one.
    for (const auto &[store, item, balance] :
         {std::tuple{"S01", "P1", 7}, std::tuple{"S01", "P2", 9}, std::tuple{"S02", "P1", 4}})
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE)"
                        " VALUES (?, ?, '1', ?, ?)",
                 {store, item, QString(item) + "-1", balance});
    dm->CurrentId = orderWith({1});
    TdlgPurchaseInfo dlg(*dm);
    dlg.Fill("P3-1");
    EXPECT_TRUE(dlg.PackageView());
    EXPECT_FALSE(dlg.wwDBGrid1->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.wwDBGrid3->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.cbStore->currentData().toString(), "S01");
    // The reference is taken once and read again after the store changes, so the reload has to
    // happen in this same query object.
    db::Query &parts = dlg.qryQtyMoveHM();
    EXPECT_EQ(parts.recordCount(), 2);
    dlg.cbStore->setCurrentIndex(dlg.cbStore->findData("S02"));
    ASSERT_EQ(parts.recordCount(), 1);
    parts.first();
    EXPECT_EQ(parts["S_BALANCE"].asFloat(), 4);

    // a package without components: an empty grid and no query
    db::exec(app(), "UPDATE MAS_STOCK SET M_TYPE = 'HM' WHERE M_PLULINKID = 'P4-1'");
    TdlgPurchaseInfo empty(*dm);
    empty.Fill("P4-1");
    EXPECT_TRUE(empty.PackageView());
    EXPECT_FALSE(empty.qryQtyMoveHM().active());
}

TEST_F(PurchaseHistoryTest, AttributeAndSizeShowOnlyWhenTheSwitchSaysYAndThePercentageOnItsSwitch)
{
    const QString current = posted("SUP1", 1);
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_COSTDISC = 2, S_COSTTOTAL = 8 WHERE S_ID = ?", {current});
    dm->CurrentId = current;
    const struct {
        const char *setup;
        bool shown, percentShown;
    } cases[] = {{"", false, false},
                 {"SHOW_ATTR_SIZE=N\r\n", false, false},
                 {"SHOW_ATTR_SIZE=y\r\n", true, false},
                 {"SHOW_ATTR_SIZE=x\r\nSHOW_PERCENTAGE_FIGURE_ALL=t\r\n", false, true},
                 {"SHOW_ATTR_SIZE=Y\r\nSHOW_PERCENTAGE_FIGURE_ALL=T\r\nSHOW_OTHER_COST_RECEIVE=F\r\n", true, true}};
    for (const auto &c : cases) {
        // The file is written before the dialog is built, and each case builds a new dialog, so no
        // switch carries over from the case before.
        env.writeFile("Setup.ini", QString("[GENERAL]\r\n") + c.setup);
        TdlgPurchaseInfo dlg(*dm);
        dlg.Fill("P1-1");
        // The dialog is never shown here, so isVisible would be false in every case. isVisibleTo
        // tells whether the field would appear along with the dialog.
        EXPECT_EQ(dlg.wwDBEdit3->isVisibleTo(&dlg), c.shown) << c.setup;
        EXPECT_EQ(dlg.wwDBEdit4->isVisibleTo(&dlg), c.shown) << c.setup;
        EXPECT_EQ(dlg.wwDBGrid2->model()->headerData(7, Qt::Horizontal).toString(), "      Disc (%)");
        EXPECT_EQ(!dlg.wwDBGrid2->isColumnHidden(7), c.percentShown) << c.setup;
        // the order's percentage is always worked out
        db::Table &t = dlg.tblSLedgerInfo();
        ASSERT_EQ(t.recordCount(), 1);
        t.first();
        // A discount of 2 on a net total of 8 means 10 before discount, and 2 / 10 gives 20
        // percent. Dividing by the net total would give 25.
        EXPECT_DOUBLE_EQ(t["Percentage"].asFloat(), 20.0) << c.setup;
    }
}
