/*
 * Checks how a parent item is spread over a matrix of attributes and sizes, with one child item
 * per cell. Two plain tests call the code and memo helpers directly; the others save a parent,
 * open the item module on it and run ColourSizeMatrix, then mostly read the tables with SQL to see
 * what was stored. The matrix exists only after onParent or module has run, so one of them comes
 * before create. The last fixture also turns on logging, extra barcodes and average cost. Several
 * tests put an obstacle in the way and expect a failed call to leave nothing behind.
 */
#include "ItemFixture.h"

#include "items/ChildRules.h"
#include "items/ColourSize.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "shell/Settings.h"
#include "stock/StockLog.h"

using namespace coloursize;

namespace {

// The size number comes before the attribute number in the link code, the key and the ALU, but
// after it in the barcode. Row 2 and column 5 give A-005-002 beside 888-002-005, each number
// padded to three digits.
TEST(ChildCodesTest, CodesOfACellFollowTheParentsCodes)
{
    struct Case {
        ParentCodes parent;
        // The row is the line number in the attribute list and the column the line number in the
        // size list, both counted from 1.
        int row, col;
        bool noDash;
        QString link, key, barcode, alu;
    };
    // The cases show that leaving out the dashes touches the barcode alone, that a blank parent
    // ALU still gets the numbers, and that 999 fills the three digits without padding.
    const Case cases[] = {
        {{"1001", "A", "888", "X9"}, 2, 5, false, "A-005-002", "1001-A-005-002", "888-002-005", "X9-005-002"},
        {{"1001", "A", "888", "X9"}, 2, 5, true, "A-005-002", "1001-A-005-002", "888002005", "X9-005-002"},
        {{"1001", "A", "888", ""}, 2, 5, false, "A-005-002", "1001-A-005-002", "888-002-005", "-005-002"},
        {{"7", "7", "7", "7"}, 12, 999, false, "7-999-012", "7-7-999-012", "7-012-999", "7-999-012"},
    };
    for (const Case &c : cases) {
        const ChildCodes codes = ChildCodesAt(c.parent, c.row, c.col, c.noDash);
        EXPECT_EQ(codes.pluCode, c.parent.pluCode);
        EXPECT_EQ(codes.linkCode, c.link);
        EXPECT_EQ(codes.pluLinkId, c.key);
        EXPECT_EQ(codes.barcode, c.barcode);
        EXPECT_EQ(codes.alu, c.alu);
    }
}

// A line break at the end does not produce an empty last line. MemoText ends every line with a
// break, the last one too, so its text reads back as the same list.
TEST(SetupMemoTest, LinesAreReadWithEitherLineBreak)
{
    EXPECT_EQ(MemoLines("RED\r\nBLUE\r\n"), QStringList({"RED", "BLUE"}));
    EXPECT_EQ(MemoLines("RED\nBLUE"), QStringList({"RED", "BLUE"}));
    EXPECT_EQ(MemoLines(""), QStringList());
    EXPECT_EQ(MemoText({"S", "M"}), "S\r\nM\r\n");
}

// Gives each test a layout SHIRT of two attributes and three sizes, one price level and two
// suppliers. The parent item is left to onParent, because some tests need another item or a module
// opened later.
class ColourSizeTest : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        // The rounding and mix-match settings are globals, so they are set for each test and
        // cannot carry over from the one before.
        AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
        QtyRoundDigits = -3;
        DEFAULT_MIX_MATCH = "N";
        DEFAULT_MIX_MATCH_QTY = 1;
        DEFAULT_MIX_MATCH_OF_QTY = 1;
        GENERAL_ROUNDING_CALCULATION = true;
        PRICE_ROUNDING_CALCULATION = false;
        setup("");
        grant({"CHGMAS", "CHGPRI", "DELMAS"});
        db::exec(app, "INSERT INTO MAS_COLORSIZE (M_CODE, M_DESC, M_ODESC, M_ROW, M_COLUMN) VALUES (?, ?, ?, ?, ?)",
                 {"SHIRT", "Shirts", "Kemeja", "RED\r\nBLUE\r\n", "S\r\nM\r\nL\r\n"});
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('RETAIL', 'Retail', 'U')");
        db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP1', 'First')");
        db::exec(app, "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('SUP2', 'Second')");
    }
    // The matrix was built on the module, so it goes first. Both go before the base class takes
    // down the rest.
    void TearDown() override
    {
        matrix.reset();
        dm.reset();
        ItemTest::TearDown();
    }
    // A saved parent 1001 / A / 888 / X9 of type CS with cost 4, taxes 1 and 3,
    // one price row and two supplier links; the module on it.
    ColourSizeMatrix &onParent()
    {
        // The two -1 values are the row and column numbers of the parent, which mark it as no cell
        // of the matrix; Create has to leave them so.
        addItem("1001", "CS", -1, -1, "A");
        db::exec(app,
                 "UPDATE MAS_STOCK SET M_BARCODE = '888', M_ALU = 'X9', M_UNITCOST = 4, M_TAX1 = 'T', M_TAX2 = 'F', "
                 "M_TAX3 = 'T', M_TAX4 = 'F', M_STOCKPACK = 'PCS', M_CASH_REDEEM = 2.6 WHERE M_PLUCODE = '1001'");
        // Only the price and the discount percentage are given. Profit, mark-up, discount amount
        // and offer price are left out, so the values found in a child must have been worked out
        // for it.
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY, "
                 "M_DISCPERC, M_MIX_MATCH) VALUES ('1001', 'A', '1001-A', 'RETAIL', 10, 1, 1, 10, 'N')");
        for (const char *supplier : {"SUP1", "SUP2"})
            db::exec(app,
                     "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST) "
                     "VALUES ('1001', 'A', '1001-A', ?, 3.5)",
                     {QString(supplier)});
        return module("1001-A");
    }
    // Opens a new module and places it on the item with this key, which must be saved already. The
    // matrix works on the item the module stands on, so a wrong position would make every later
    // check meaningless; the EXPECT reports it.
    ColourSizeMatrix &module(const QString &key)
    {
        dm = std::make_unique<TdmStock>(switches);
        EXPECT_TRUE(dm->tblStock->locate("M_PLULINKID", key));
        matrix = std::make_unique<ColourSizeMatrix>(*dm);
        return *matrix;
    }
    // The answer is set before the call because Create asks its question while it runs. A test
    // that wants the answer No calls Create directly.
    bool create(const QString &rows = "RED\r\nBLUE\r\n", const QString &cols = "S\r\nM\r\nL\r\n")
    {
        env.dialogs().answer(ui::Yes);
        return matrix->Create("SHIRT", rows, cols);
    }
    // Children are found by the code of their parent in M_REMARK, so an item with a similar key
    // that was not made by Create is not counted. Sorting by key puts size before attribute.
    QStringList children()
    {
        QStringList keys;
        for (const db::Row &r : db::rows(app, "SELECT M_PLULINKID FROM MAS_STOCK WHERE M_REMARK = '1001' "
                                              "ORDER BY M_PLULINKID"))
            keys << r.value(0).toString();
        return keys;
    }
    // The field name is pasted into the statement, as a column cannot be bound; pass column names
    // only. The key is bound.
    QVariant childValue(const QString &key, const QString &field)
    {
        return db::scalar(app, "SELECT " + field + " FROM MAS_STOCK WHERE M_PLULINKID = ?", {key});
    }

    // The module is built on these switches, so they are declared before it and are destroyed
    // after it. A fixture that changes them does so before the module is made.
    ItemSwitches switches;
    std::unique_ptr<TdmStock> dm;
    std::unique_ptr<ColourSizeMatrix> matrix;
};

TEST_F(ColourSizeTest, CreateMakesTheChildrenSizeBySizeWithTheParentsData)
{
    ColourSizeMatrix &m = onParent();
    QList<QPair<int, int>> order;
    // The callback passes the row first, but the pair is stored column first, so that it reads in
    // the same order as the key.
    m.childCreated = [&order](int row, int col) { order << qMakePair(col, row); };
    ASSERT_TRUE(create());

    // The sizes form the outer loop: both attributes of size 1 are made before size 2 begins.
    const QList<QPair<int, int>> sizeMajor = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};
    EXPECT_EQ(order, sizeMajor);
    EXPECT_EQ(children(), QStringList({"1001-A-001-001", "1001-A-001-002", "1001-A-002-001", "1001-A-002-002",
                                       "1001-A-003-001", "1001-A-003-002"}));
    // Size 3 and attribute 2, that is L and BLUE. Using two different numbers shows up any place
    // where row and column are swapped.
    const QString key = "1001-A-003-002";
    EXPECT_EQ(childValue(key, "M_BARCODE").toString(), "888-002-003");
    EXPECT_EQ(childValue(key, "M_ALU").toString(), "X9-003-002");
    EXPECT_EQ(childValue(key, "M_COLOR").toString(), "BLUE");
    EXPECT_EQ(childValue(key, "M_SIZE").toString(), "L");
    EXPECT_EQ(childValue(key, "M_CS_ROW").toInt(), 2);
    EXPECT_EQ(childValue(key, "M_CS_COL").toInt(), 3);
    EXPECT_EQ(childValue(key, "M_CS").toString(), "SHIRT");
    EXPECT_EQ(childValue(key, "M_TYPE").toString(), "CS");
    EXPECT_EQ(childValue(key, "M_DESC").toString(), "Item 1001");
    EXPECT_EQ(childValue(key, "M_STOCKPACK").toString(), "PCS");
    // The parent holds 2.6; the child gets it rounded to a whole number.
    EXPECT_EQ(childValue(key, "M_CASH_REDEEM").toDouble(), 3);
    // In SQL, joining with a null gives null, so a single flag that was not copied spoils the
    // whole string.
    const QString taxes = "SELECT M_TAX1 || M_TAX2 || M_TAX3 || M_TAX4 FROM MAS_STOCK WHERE M_PLULINKID = ?";
    EXPECT_EQ(db::scalar(app, taxes, {key}).toString(), "TFTF");

    // the parent and its layout row; the master is left as it was
    EXPECT_EQ(childValue("1001-A", "M_CS").toString(), "SHIRT");
    EXPECT_EQ(childValue("1001-A", "M_CS_ROW").toInt(), -1);
    const std::vector<db::Row> layout =
        db::rows(app, "SELECT M_DESC, M_ODESC, M_ROW, M_COLUMN, M_LINKCODE FROM MAS_STOCK_CS WHERE M_PLULINKID = '1001-A'");
    ASSERT_EQ(layout.size(), 1u);
    EXPECT_EQ(layout.front(), db::Row({"Shirts", "Kemeja", "RED\r\nBLUE\r\n", "S\r\nM\r\nL\r\n", "A"}));
    // Create inserts the children and must still leave the module on the parent, since later calls
    // work on the current item.
    EXPECT_EQ(dm->tblStock->fieldByName("M_PLULINKID").asString(), "1001-A");
    EXPECT_EQ(m.Attributes(), QStringList({"RED", "BLUE"}));
    EXPECT_EQ(m.Sizes(), QStringList({"S", "M", "L"}));
}

TEST_F(ColourSizeTest, ChildrenGetExactlyTheParentsPriceRowsAndSupplierLinks)
{
    onParent();
    ASSERT_TRUE(create());
    const QString key = "1001-A-002-001";
    const std::vector<db::Row> prices = db::rows(
        app, "SELECT M_LEVEL, M_PRICE, M_PROFIT, M_MARKUP, M_DISCPERC, M_DISCAMT, M_DISCPRICE, M_LINKCODE "
             "FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?",
        {key});
    // Exactly one row: a second would mean that the price row was both copied and created.
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_EQ(prices.front().value(0).toString(), "RETAIL");
    EXPECT_DOUBLE_EQ(prices.front().value(1).toDouble(), 10);
    // Price 10 less cost 4 gives a profit of 6, and 6 on a cost of 4 is 150 %. Below, 10 % of 10
    // is a discount of 1 and an offer price of 9.
    EXPECT_DOUBLE_EQ(prices.front().value(2).toDouble(), 6);     // profit against the cost 4
    EXPECT_DOUBLE_EQ(prices.front().value(3).toDouble(), 150);   // mark-up %
    EXPECT_DOUBLE_EQ(prices.front().value(4).toDouble(), 10);
    EXPECT_DOUBLE_EQ(prices.front().value(5).toDouble(), 1);
    EXPECT_DOUBLE_EQ(prices.front().value(6).toDouble(), 9);
    EXPECT_EQ(prices.front().value(7).toString(), "A-002-001");
    const std::vector<db::Row> links = db::rows(
        app, "SELECT M_SUPPLIER, M_ORDERCOST, M_CS_ROW, M_CS_COL FROM MAS_STOCK_SUPP WHERE M_PLULINKID = ? "
             "ORDER BY M_SUPPLIER",
        {key});
    ASSERT_EQ(links.size(), 2u);
    // The supplier link stores the attribute number 1 before the size number 2, the reverse of the
    // key 1001-A-002-001.
    EXPECT_EQ(links.at(0), db::Row({"SUP1", 3.5, 1, 2}));
    EXPECT_EQ(links.at(1).value(0).toString(), "SUP2");
}

TEST_F(ColourSizeTest, BarcodeWithoutDashesWhenTheSwitchIsALowerCaseT)
{
    onParent();
    // The switch is set after the matrix was built and is still obeyed, so the value must not be
    // read once in the constructor and kept.
    setup("AS_WITH_NO_DESH=t");
    ASSERT_TRUE(create());
    EXPECT_EQ(childValue("1001-A-003-002", "M_BARCODE").toString(), "888002003");
    EXPECT_EQ(childValue("1001-A-003-002", "M_ALU").toString(), "X9-003-002");
}

// Each refusal returns false with its own message instead of throwing. The checks in between make
// sure that no child was stored and the parent did not get the layout code.
TEST_F(ColourSizeTest, CreateIsRefusedWithItsMessagesAndChangesNothing)
{
    // a plain item, an empty list, the answer No, then a second Create
    addItem("2002", "NM");
    module("2002-2002");
    ASSERT_FALSE(create());
    EXPECT_EQ(env.dialogs().last(), NotAttributeSizeItemMessage);

    onParent();
    ASSERT_FALSE(create("RED\r\n", ""));
    EXPECT_EQ(env.dialogs().last(), ListsBlankMessage);
    env.dialogs().answer(ui::No);
    // Called directly because create() would answer Yes.
    ASSERT_FALSE(matrix->Create("SHIRT", "RED\r\n", "S\r\n"));
    EXPECT_TRUE(children().isEmpty());
    EXPECT_TRUE(db::scalar(app, "SELECT M_CS FROM MAS_STOCK WHERE M_PLULINKID = '1001-A'").toString().isEmpty());

    ASSERT_TRUE(create());
    // Other lists make no difference: once a parent has its matrix, Create refuses, and new lines
    // go through AddLine.
    ASSERT_FALSE(create("GREEN\r\n", "XL\r\n"));
    EXPECT_EQ(env.dialogs().last(), AlreadyAssignedMessage);
    EXPECT_EQ(children().size(), 6);
    EXPECT_EQ(db::scalar(app, "SELECT M_ROW FROM MAS_COLORSIZE WHERE M_CODE = 'SHIRT'").toString(), "RED\r\nBLUE\r\n");
}

TEST_F(ColourSizeTest, AFailedCreateLeavesNoChildNoLayoutAndAnUnchangedParent)
{
    onParent();
    // an item in the way of the fourth child (size 2, attribute 2) that is not a child of the parent
    addItem("1001", "NM", 0, 0, "A-002-002");
    // Opened again so that the module reads the item table with the obstacle already in it.
    module("1001-A");
    env.dialogs().answer(ui::Yes);
    // A database error leaves Create as an exception, unlike a refusal, which returns false. Three
    // children have been written by then, as the order is 1/1, 1/2, 2/1, 2/2, and all three must
    // be undone.
    EXPECT_ANY_THROW(matrix->Create("SHIRT", "RED\r\nBLUE\r\n", "S\r\nM\r\nL\r\n"));
    EXPECT_TRUE(children().isEmpty());
    EXPECT_FALSE(db::exists(app, "SELECT 1 FROM MAS_STOCK_CS"));
    EXPECT_FALSE(db::exists(app, "SELECT 1 FROM MAS_STOCK_PRICE WHERE M_PLULINKID <> '1001-A'"));
    EXPECT_TRUE(childValue("1001-A", "M_CS").toString().isEmpty());
}

TEST_F(ColourSizeTest, AddingASizeMakesOnlyItsChildrenAndKeepsTheOthers)
{
    ColourSizeMatrix &m = onParent();
    ASSERT_TRUE(create());
    // A price that differs from the parent's 10 serves as a marker: if adding a size made this
    // child again, the 77 would be lost.
    db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PRICE = 77 WHERE M_PLULINKID = '1001-A-001-001'");
    QList<QPair<int, int>> made;
    m.childCreated = [&made](int row, int col) { made << qMakePair(col, row); };

    ASSERT_TRUE(m.AddLine(ColourSizeMatrix::Axis::Size, "XL"));
    // The new size gets number 4 and one child for each of the two attributes.
    EXPECT_EQ(made, (QList<QPair<int, int>>{{4, 1}, {4, 2}}));
    EXPECT_EQ(children().size(), 8);
    EXPECT_EQ(childValue("1001-A-004-002", "M_SIZE").toString(), "XL");
    EXPECT_EQ(db::scalar(app, "SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = '1001-A-001-001'").toDouble(), 77);
    EXPECT_EQ(m.Sizes(), QStringList({"S", "M", "L", "XL"}));

    made.clear();
    ASSERT_TRUE(m.AddLine(ColourSizeMatrix::Axis::Attribute, "GREEN"));
    // The new attribute, number 3, is combined with all four sizes, including the XL added just
    // before.
    EXPECT_EQ(made, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}, {4, 3}}));
    EXPECT_EQ(childValue("1001-A-004-003", "M_COLOR").toString(), "GREEN");
    EXPECT_EQ(dm->tblStock->fieldByName("M_PLULINKID").asString(), "1001-A");
}

TEST_F(ColourSizeTest, AddingIsRefusedWithoutAMatrixOrAName)
{
    ColourSizeMatrix &m = onParent();
    // The check shows its message itself, so a caller needs only the result.
    EXPECT_FALSE(m.CanAddLine());
    EXPECT_EQ(env.dialogs().last(), ListsBlankMessage);
    ASSERT_TRUE(create());
    EXPECT_FALSE(m.AddLine(ColourSizeMatrix::Axis::Attribute, ""));
    EXPECT_EQ(env.dialogs().last(), AttributeNotSetMessage);
    // A name of spaces alone counts as no name.
    EXPECT_FALSE(m.AddLine(ColourSizeMatrix::Axis::Size, "  "));
    EXPECT_EQ(env.dialogs().last(), SizeNotSetMessage);
    EXPECT_EQ(children().size(), 6);
    EXPECT_EQ(m.Sizes().size(), 3);
}

TEST_F(ColourSizeTest, AFailedAddLeavesTheListsAndChildrenAsTheyWere)
{
    ColourSizeMatrix &m = onParent();
    ASSERT_TRUE(create());
    // The first child of the new size, 1001-A-004-001, is written before this item stops the
    // second, so there is something to undone in both the items and the size list.
    addItem("1001", "NM", 0, 0, "A-004-002");   // in the way of the new size's second child
    EXPECT_ANY_THROW(m.AddLine(ColourSizeMatrix::Axis::Size, "XL"));
    EXPECT_EQ(children().size(), 6);
    EXPECT_EQ(db::scalar(app, "SELECT M_COLUMN FROM MAS_STOCK_CS").toString(), "S\r\nM\r\nL\r\n");
}

TEST_F(ColourSizeTest, SetupLinesAreCutToTenCharactersAndBlankLinesDropped)
{
    // DARK GREEN X has twelve characters and is cut to its first ten, DARK GREEN. The message
    // names the line before and after the cut.
    const QString cut = CutLongLines("RED\r\nDARK GREEN X\r\n   \r\nBLUE\r\n");
    EXPECT_EQ(env.dialogs().texts(),
              QStringList({"The Attribute && Size Items Are Restricted To 10 Chars Per Item.\r\nExtra Chars Are "
                           "Truncated.\r\n\r\nDARK GREEN X To DARK GREEN"}));
    EXPECT_EQ(DropBlankLines(cut), "RED\r\nDARK GREEN\r\nBLUE\r\n");
    EXPECT_EQ(CutLongLines("RED\r\n"), "RED\r\n");
}

TEST_F(ColourSizeTest, AMatrixCellIsWrittenThroughTheChildrensRules)
{
    ColourSizeMatrix &m = onParent();
    ASSERT_TRUE(create());
    m.OpenChildren();
    // LocateChild and WriteChildField take the size first and the attribute second, the reverse of
    // the childCreated callback: 3 and 2 lead to the key ending in 003-002.
    ASSERT_TRUE(m.LocateChild(3, 2));
    EXPECT_EQ(dm->tblStock3->fieldByName("M_PLULINKID").asString(), "1001-A-003-002");
    EXPECT_FALSE(m.LocateChild(9, 9));

    EXPECT_TRUE(m.WriteChildField(2, 1, "M_ACTIVE", "F"));
    EXPECT_EQ(childValue("1001-A-002-001", "M_ACTIVE").toString(), "F");
    // another item's barcode is refused and the child keeps its own
    env.dialogs().answer(ui::Cancel);
    // This barcode belongs to the child of size 1 and attribute 1. The child being written keeps
    // 888-001-002, attribute 1 before size 2.
    EXPECT_FALSE(m.WriteChildField(2, 1, "M_BARCODE", "888-001-001"));
    EXPECT_EQ(env.dialogs().last(), ChildBarcodeFoundMessage);
    EXPECT_EQ(childValue("1001-A-002-001", "M_BARCODE").toString(), "888-001-002");
    // A refused write must not leave the table in edit mode, or the next move would try to post
    // the rejected value.
    EXPECT_FALSE(dm->tblStock3->inEditMode());
    EXPECT_FALSE(m.WriteChildField(9, 9, "M_ACTIVE", "F"));
}

} // namespace

// A child the matrix creates gets what a saved new item gets beside its row:
// the balance row with the average cost, the cost log line from no cost, the
// price and offer-price log lines of its price rows, the extra barcode row;
// all in Create's transaction.
class ChildAfterSaveTest : public ColourSizeTest {
protected:
    void SetUp() override
    {
        ColourSizeTest::SetUp();
        // The switches are set here, before a test calls onParent, so the module is built with
        // them on.
        switches.STOCK_LOG = "T";
        switches.AUTO_ADD_MULTIPLE_BARCODE = "T";
        switches.UPDATE_AVERAGE_COST = "T";
    }
    // Takes the database as an argument because what belongs to a child is spread over three:
    // items in app, balances in stk and logs in his.
    int count(db::Database d, const QString &sql, const QVariantList &values = {})
    {
        return db::scalar(d, sql, values).toInt();
    }
};

TEST_F(ChildAfterSaveTest, ACreatedChildGetsTheLogLinesBarcodeRowAndAverageCostOfASavedItem)
{
    onParent();
    ASSERT_TRUE(create());
    const QStringList keys = children();
    ASSERT_EQ(keys.size(), 6);
    // Stored times are compared with this value for equality, which works only while Now() gives
    // the same time during the whole test.
    const QDateTime now = Now();
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        const db::Row stamp = db::rows(app,
                                       "SELECT M_USER, M_UPDATE_COST, M_UNITCOST_OLD, M_UNITCOST_FROM, M_BARCODE"
                                       " FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                       {key})
                                  .at(0);
        const QString user = stamp.at(0).toString();
        EXPECT_FALSE(user.isEmpty());
        EXPECT_EQ(stamp.at(1).toDateTime(), now);
        EXPECT_DOUBLE_EQ(stamp.at(2).toDouble(), 0);
        EXPECT_EQ(stamp.at(3).toString(), "Stock Maintenance");
        // The expected memo is built with the same helpers the program uses, so this checks the
        // values, from cost 0 to 4, rather than the layout of the line.
        EXPECT_EQ(stocklog::ReadLogMemo(his, key, stocklog::Memo::Cost),
                  stocklog::AppendedMemo({}, stocklog::Memo::Cost,
                                         stocklog::CostLogLine(now, user, 0, 4, "Stock Maintenance")));
        // the price row of 10 less 10 %
        const db::Row price = db::rows(app,
                                       "SELECT M_PRICE, M_DISCPRICE, M_PRICE_OLD, M_PRICE_FROM, M_UPDATE_PRICE,"
                                       " M_DISCPRICE_FROM FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?",
                                       {key})
                                  .at(0);
        EXPECT_DOUBLE_EQ(price.at(1).toDouble(), 9);
        EXPECT_DOUBLE_EQ(price.at(2).toDouble(), 0);
        EXPECT_EQ(price.at(3).toString(), "Stock Maintenance");
        EXPECT_EQ(price.at(4).toDateTime(), now);
        EXPECT_EQ(price.at(5).toString(), "Stock Maintenance");
        EXPECT_EQ(stocklog::ReadLogMemo(his, key, stocklog::Memo::Price),
                  stocklog::AppendedMemo({}, stocklog::Memo::Price,
                                         stocklog::PriceLogLine(now, user, "RETAIL", 1, 1, 0, 10, "Stock Maintenance")));
        // The offer price has its own memo and goes from 0 to 9, while the price memo above goes
        // from 0 to 10.
        EXPECT_EQ(stocklog::ReadLogMemo(his, key, stocklog::Memo::OfferPrice),
                  stocklog::AppendedMemo({}, stocklog::Memo::OfferPrice,
                                         stocklog::PriceLogLine(now, user, "RETAIL", 1, 1, 0, 9, "Stock Maintenance")));
        // the extra barcode row, the balance row of the default store at the unit cost
        EXPECT_EQ(db::scalar(app, "SELECT M_BARCODE FROM MAS_STOCK_BARCODE WHERE M_PLULINKID = ?", {key}),
                  stamp.at(4));
        const std::vector<db::Row> balance =
            db::rows(stk, "SELECT S_STORE, S_AVGCOST FROM STK_MOVEMENT WHERE S_PLULINKID = ?", {key});
        ASSERT_EQ(balance.size(), 1u);
        EXPECT_EQ(balance[0].at(0).toString(), DEFAULT_STORE);
        EXPECT_DOUBLE_EQ(balance[0].at(1).toDouble(), 4);
    }
    EXPECT_TRUE(env.dialogs().texts().filter("Multiple Barcode").isEmpty());
}

TEST_F(ChildAfterSaveTest, ABarcodeHeldElsewhereIsToldOnceTheChildrenAreStored)
{
    onParent();
    // This is the barcode Create will build for size 2 and attribute 1, already held under another
    // key.
    db::exec(app, "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('OTHER', '888-001-002')");
    ASSERT_TRUE(create());
    EXPECT_EQ(children().size(), 6);
    EXPECT_EQ(env.dialogs().last(), "Multiple Barcode Found\r\r888-001-002");
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_BARCODE WHERE M_BARCODE = '888-001-002'"), 1);
    // Five of the six children got an extra barcode row. The dash at the end of the prefix keeps
    // the parent's own key, 1001-A, out of the count.
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_BARCODE WHERE M_PLULINKID STARTING WITH '1001-A-'"), 5);
}

TEST_F(ChildAfterSaveTest, AFailedLogWriteLeavesNoChildAndNothingBesideIt)
{
    onParent();
    db::exec(his, "CREATE EXCEPTION E_TEST 'write refused by the test'");
    // The trigger refuses updates but lets inserts through, so the failure comes in the middle of
    // the work and not at the first log write.
    db::exec(his, "CREATE TRIGGER T_TEST FOR MAS_STOCK_LOG BEFORE UPDATE AS BEGIN EXCEPTION E_TEST; END");
    env.dialogs().answer(ui::Yes);
    // the first child's price line updates the log row its cost line made: fails once rows are written
    EXPECT_ANY_THROW(matrix->Create("SHIRT", "RED\r\nBLUE\r\n", "S\r\nM\r\nL\r\n"));
    EXPECT_TRUE(children().isEmpty());
    EXPECT_TRUE(childValue("1001-A", "M_CS").toString().isEmpty());
    // The item, balance and log tables lie in three databases, and the failure in one of them has
    // to undo the rows in all.
    EXPECT_EQ(count(stk, "SELECT COUNT(*) FROM STK_MOVEMENT"), 0);
    EXPECT_EQ(count(his, "SELECT COUNT(*) FROM MAS_STOCK_LOG"), 0);
    EXPECT_EQ(count(app, "SELECT COUNT(*) FROM MAS_STOCK_BARCODE"), 0);
}
