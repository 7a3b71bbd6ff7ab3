/*
 * Tests the copying of chosen fields, price rows and supplier links from a parent item to the
 * children made from it. The fixture builds one parent with four children in the database, then a
 * test changes the parent by SQL, reloads the item list and runs ChildrenUpdate with a set of
 * ticks. Results are read back from the tables in key order, so each expected list has a fixed
 * place for each child. The failure tests show that children are saved one after another: a stop
 * keeps those already done and leaves the rest untouched. One test drives the same update through
 * its window.
 */
#include "ItemFixture.h"

#include "items/ChildRules.h"
#include "items/ColourSize.h"
#include "items/PriceLevelRules.h"
#include "items/dm_Stock.h"
#include "items/frm_UpdateAll.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace {

// A parent 1001 / A with two attributes and two sizes: four children made
// from it, each with the parent's RETAIL row and supplier SUP1.
class UpdateAllTest : public ItemTest {
protected:
    // The order matters: the parent, its price and its supplier link must be in the tables before
    // the data module opens and the children are made, because the children take their first
    // values from them.
    void SetUp() override
    {
        ItemTest::SetUp();
        // These are program-wide settings, so they are set again before each test to give all
        // tests the same starting values.
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
        QtyRoundDigits = -3;
        DEFAULT_MIX_MATCH = "N";
        DEFAULT_MIX_MATCH_QTY = 1;
        DEFAULT_MIX_MATCH_OF_QTY = 1;
        setup("");
        grant({"CHGMAS", "CHGPRI", "DELMAS"});
        db::exec(app, "INSERT INTO MAS_COLORSIZE (M_CODE, M_DESC) VALUES ('SHIRT', 'Shirts')");
        for (const char *level : {"RETAIL", "WHOLE"})
            db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES (?, ?, 'U')",
                     {QString(level), QString(level)});
        for (const char *supplier : {"SUP1", "SUP2", "SUP3"})
            db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES (?, ?)",
                     {QString(supplier), QString(supplier)});
        addItem("1001", "CS", -1, -1, "A");
        // The children inherit these values when they are made. The packs later show which fields
        // an update left alone, and the cost of 4 is what the children's profit is worked out
        // from.
        db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 4, M_STOCKPACK = 'PCS', M_RECVPACK = 'BOX', "
                      "M_SALEPACK = 'PCS', M_RECVUNIT = 1 WHERE M_PLULINKID = '1001-A'");
        price("1001-A", "RETAIL", 10);
        link("1001-A", "SUP1");
        dm = std::make_unique<TdmStock>(switches);
        dm->tblStock->locate("M_PLULINKID", QString("1001-A"));
        ColourSizeMatrix matrix(*dm);
        // The answer is queued before the matrix is created, since the question is asked during
        // that call.
        env.dialogs().answer(ui::Yes);
        // Two attributes by two sizes give four children. In the child's key the size number comes
        // before the attribute number, while the barcode has them the other way round: key
        // 1001-A-001-002 is BLUE in size S and has barcode 1001-002-001.
        ASSERT_TRUE(matrix.Create("SHIRT", "RED\r\nBLUE\r\n", "S\r\nM\r\n"));
        matrix.OpenChildren();
    }
    // The data module is released first, while the databases set up by the base fixture still
    // exist.
    void TearDown() override
    {
        dm.reset();
        ItemTest::TearDown();
    }
    void price(const QString &key, const QString &level, double amount, double qty = 1, double ofQty = 1)
    {
        // Drops the four-digit code and its dash, so 1001-A-001-002 gives the link code A-001-002.
        // It works only for keys that start with a four-character code.
        const QString link = key.mid(5);
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY, "
                 "M_MIX_MATCH) VALUES ('1001', ?, ?, ?, ?, ?, ?, 'N')",
                 {link, key, level, amount, qty, ofQty});
    }
    void link(const QString &key, const QString &supplier)
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST) "
                 "VALUES ('1001', ?, ?, ?, 2)",
                 {key.mid(5), key, supplier});
    }
    // The parent changed after the children were made.
    void changeParent(const QString &assignments)
    {
        // The change goes straight to the table, past the data module, so the item list has to be
        // read again. The cursor is then put back on the parent, from which the run starts.
        db::exec(app, "UPDATE MAS_STOCK SET " + assignments + " WHERE M_PLULINKID = '1001-A'");
        dm->tblStock->refresh();
        dm->tblStock->locate("M_PLULINKID", QString("1001-A"));
    }
    // Ticks not named are false. A new ChildrenUpdate is made for each run, so nothing is carried
    // over between runs; false means that the run stopped before the last child.
    bool run(std::initializer_list<UpdateTick> ticked)
    {
        UpdateTicks ticks{};
        for (UpdateTick t : ticked)
            ticks[size_t(t)] = true;
        ChildrenUpdate update(*dm);
        return update.Run(ticks);
    }
    QStringList column(const QString &sql)
    {
        QStringList values;
        for (const db::Row &r : db::rows(app, sql))
            values << r.value(0).toString();
        return values;
    }
    QStringList childValues(const QString &field)
    {
        // The children carry the parent's code in M_REMARK, which is how they are told apart from
        // the parent and other items.
        return column("SELECT " + field + " FROM MAS_STOCK WHERE M_REMARK = '1001' ORDER BY M_PLULINKID");
    }

    // Declared before the data module built from it, so that it is also destroyed after it.
    ItemSwitches switches;
    std::unique_ptr<TdmStock> dm;
};

TEST_F(UpdateAllTest, TickedFieldsAreCopiedAndNothingElse)
{
    changeParent("M_STOCKPACK = 'DOZ', M_RECVPACK = 'CTN', M_SALEPACK = 'EA', M_DESC = 'Changed', "
                 "M_SHELF = 'S9', M_MAXLEVEL = 50");
    ASSERT_TRUE(run({TickUom, TickShelf, TickMaxQty}));
    EXPECT_EQ(childValues("M_STOCKPACK"), QStringList(4, "DOZ"));
    // The UOM tick copies the stock pack alone: the parent now has CTN and EA, yet the children
    // keep the receive and sale packs they were made with.
    EXPECT_EQ(childValues("M_RECVPACK"), QStringList(4, "BOX"));
    EXPECT_EQ(childValues("M_SALEPACK"), QStringList(4, "PCS"));
    EXPECT_EQ(childValues("M_DESC"), QStringList(4, "Item 1001"));
    EXPECT_EQ(childValues("M_SHELF"), QStringList(4, "S9"));
    EXPECT_EQ(childValues("CAST(M_MAXLEVEL AS INTEGER)"), QStringList(4, "50"));
    // codes, attribute and size stay the child's own
    EXPECT_EQ(childValues("M_BARCODE"), QStringList({"1001-001-001", "1001-002-001", "1001-001-002", "1001-002-002"}));
    EXPECT_EQ(childValues("M_COLOR"), QStringList({"RED", "BLUE", "RED", "BLUE"}));
}

TEST_F(UpdateAllTest, NothingTickedSavesEveryChildWithANewStamp)
{
    // An old date on all the children makes a new stamp visible even though no field is copied.
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = '2001-01-01' WHERE M_REMARK = '1001'");
    SetClockForTests([] { return QDateTime(QDate(2024, 6, 1), QTime(8, 0)); });
    ASSERT_TRUE(run({})) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(childValues("CAST(M_UPDATE AS DATE)"), QStringList(4, "2024-06-01"));
    EXPECT_EQ(childValues("M_STOCKPACK"), QStringList(4, "PCS"));
}

TEST_F(UpdateAllTest, PriceRowsAndSupplierLinksAreReplacedNotMerged)
{
    // Under a merge the SUP3 link would survive. After the run this child must hold exactly the
    // parent's rows, with WHOLE at 9 and not 8.
    price("1001-A-001-002", "WHOLE", 8);       // a row only this child had
    link("1001-A-001-002", "SUP3");            // a link only this child had
    db::exec(app, "DELETE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = '1001-A'");
    // With the child's cost of 4 this price gives the profit of 8 checked at the end.
    price("1001-A", "RETAIL", 12);
    price("1001-A", "WHOLE", 9, 2, 3);   // a deal: 2 of 3
    link("1001-A", "SUP2");
    // Assigning the column to itself changes no value; the call is made for the reload that
    // follows it, so that the run sees the rows written above.
    changeParent("M_UPDATE = M_UPDATE");
    ASSERT_TRUE(run({TickPriceLevel, TickSupplier})) << env.dialogs().texts().join("|").toStdString();
    for (const char *key : {"1001-A-001-001", "1001-A-001-002", "1001-A-002-002"}) {
        EXPECT_EQ(column("SELECT M_LEVEL || ':' || CAST(M_PRICE AS INTEGER) || ':' || CAST(M_QTY AS INTEGER) || '/' || "
                         "CAST(M_OFQTY AS INTEGER) FROM MAS_STOCK_PRICE WHERE "
                         "M_PLULINKID = '" + QString(key) + "' ORDER BY M_LEVEL"),
                  QStringList({"RETAIL:12:1/1", "WHOLE:9:2/3"}))
            << key;
        EXPECT_EQ(column("SELECT M_SUPPLIER FROM MAS_STOCK_SUPP WHERE M_PLULINKID = '" + QString(key) + "' ORDER BY 1"),
                  QStringList({"SUP1", "SUP2"}))
            << key;
    }
    // the profit follows from the child's cost
    EXPECT_DOUBLE_EQ(db::scalar(app, "SELECT M_PROFIT FROM MAS_STOCK_PRICE WHERE M_PLULINKID = '1001-A-002-001' "
                                     "AND M_LEVEL = 'RETAIL'")
                         .toDouble(),
                     8);
}

// An empty set is copied too: the children's own rows are removed and nothing takes their place.
TEST_F(UpdateAllTest, AParentWithoutPriceRowsLeavesChildrenWithout)
{
    db::exec(app, "DELETE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = '1001-A'");
    changeParent("M_UPDATE = M_UPDATE");
    ASSERT_TRUE(run({TickPriceLevel}));
    EXPECT_FALSE(db::exists(app, "SELECT 1 FROM MAS_STOCK_PRICE"));
}

TEST_F(UpdateAllTest, WithoutDeleteRightTheRunStopsAtTheFirstChildsFirstPriceRow)
{
    db::exec(env.db("POSSYS"), "DELETE FROM MAS_USERGROUPACCESS WHERE M_ACCESS = 'DELMAS'");
    grant({});
    changeParent("M_DESC = 'Changed'");
    env.dialogs().answer(ui::Ok);
    EXPECT_FALSE(run({TickDescription, TickPriceLevel}));
    EXPECT_EQ(env.dialogs().last(), PriceDeleteDeniedMessage);
    // the first child's fields were saved; the others are as they were
    EXPECT_EQ(childValues("M_DESC"), QStringList({"Changed", "Item 1001", "Item 1001", "Item 1001"}));
    // The parent's row and one for each of the four children, so the refusal came before any row
    // was deleted.
    EXPECT_EQ(column("SELECT COUNT(*) FROM MAS_STOCK_PRICE"), QStringList({"5"}));
}

TEST_F(UpdateAllTest, ARefusedChildStopsTheRunWithItsMessage)
{
    // the second child's barcode is taken by another item meanwhile
    addItem("9999");
    // This is the barcode of the second child in key order, so the first child is saved before the
    // run meets the clash.
    db::exec(app, "UPDATE MAS_STOCK SET M_BARCODE = '1001-002-001' WHERE M_PLULINKID = '9999-9999'");
    changeParent("M_DESC = 'Changed'");
    env.dialogs().answer(ui::Cancel);
    EXPECT_FALSE(run({TickDescription}));
    EXPECT_EQ(env.dialogs().last(), ChildBarcodeFoundMessage);
    EXPECT_EQ(childValues("M_DESC"), QStringList({"Changed", "Item 1001", "Item 1001", "Item 1001"}));
}

TEST_F(UpdateAllTest, TheItemListIsReadOnceForTheWholeRun)
{
    int resets = 0;
    QObject::connect(dm->tblStock, &db::Dataset::rowsReset, [&resets] { ++resets; });
    changeParent("M_SHELF = 'S1'");
    // The reload inside changeParent has already been counted, so the counter starts again just
    // before the run.
    resets = 0;
    ASSERT_TRUE(run({TickShelf, TickPriceLevel, TickSupplier}));
    // One reload serves four children and three ticks, and the cursor ends on the parent again.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(dm->tblStock->fieldByName("M_PLULINKID").asString(), "1001-A");
}

TEST_F(UpdateAllTest, TheWindowTicksRunsAndComesBackReady)
{
    auto *w = new TfrmUpdateAll(*dm);
    w->show();
    EXPECT_EQ(TfrmUpdateAll::instance(), w);
    ASSERT_EQ(w->CheckListBox1->count(), 30);
    // The position in the list box is the tick's number, so these two texts guard the match
    // between the captions and the UpdateTick values.
    EXPECT_EQ(w->CheckListBox1->item(6)->text(), "UOM");
    EXPECT_EQ(w->CheckListBox1->item(29)->text(), "Supplier");
    const auto tickedCount = [w] {
        const UpdateTicks t = w->ticks();
        return std::count(t.begin(), t.end(), true);
    };
    w->BitBtn1->click();
    EXPECT_EQ(tickedCount(), 30);
    w->BitBtn2->click();
    EXPECT_EQ(tickedCount(), 0);
    EXPECT_FALSE(w->Label1->isVisible());

    changeParent("M_STOCKPACK = 'DOZ'");
    w->setTicked(TickUom, true);
    w->BitBtn3->click();
    EXPECT_EQ(childValues("M_STOCKPACK"), QStringList(4, "DOZ"));
    EXPECT_FALSE(w->ProgressBar1->isVisible());
    EXPECT_EQ(w->ProgressBar1->value(), 0);
    EXPECT_TRUE(w->BitBtn4->isEnabled());
    w->BitBtn4->click();
    // The closed window is deleted through a posted event. No event loop runs in the test, so the
    // event is delivered by hand before the instance is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TfrmUpdateAll::instance(), nullptr);
}

} // namespace

// Each child is saved in a unit of its own, fields and price rows together. The third child's
// description is written before its price rows are deleted, so the failing delete has to take the
// description back as well.
TEST_F(UpdateAllTest, ADatabaseErrorUndoesThatChildAloneAndKeepsTheOnesBefore)
{
    const QStringList keys = childValues("M_PLULINKID");
    ASSERT_EQ(keys.size(), 4);
    const QString prices = "SELECT COUNT(*) FROM MAS_STOCK_PRICE WHERE M_PLULINKID = '" + keys[2] + "'";
    const QStringList pricesBefore = column(prices);
    // the third child's old price rows cannot be removed
    db::exec(app, "CREATE EXCEPTION E_TEST 'write refused by the test'");
    // The trigger fires for the third child's rows alone, so the first two children go through the
    // same steps without an error.
    db::exec(app, "CREATE TRIGGER T_TEST FOR MAS_STOCK_PRICE BEFORE DELETE AS BEGIN IF (OLD.M_PLULINKID = '" +
                      keys[2] + "') THEN EXCEPTION E_TEST; END");
    changeParent("M_DESC = 'Changed'");
    EXPECT_FALSE(run({TickDescription, TickPriceLevel}));
    EXPECT_TRUE(env.dialogs().last().contains("write refused by the test")) << env.dialogs().last().toStdString();
    // the first two are kept, the third is as it was (its description too), the fourth not reached
    EXPECT_EQ(childValues("M_DESC"), QStringList({"Changed", "Changed", "Item 1001", "Item 1001"}));
    EXPECT_EQ(column(prices), pricesBefore);
    // The children's dataset stays on the child that failed and shows the stored description, not
    // the one that was undone.
    EXPECT_EQ(dm->tblStock3->fieldByName("M_PLULINKID").asString(), keys[2]);
    EXPECT_EQ(dm->tblStock3->fieldByName("M_DESC").asString(), "Item 1001");
}
