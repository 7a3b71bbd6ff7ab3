/*
 * Exercises the rules that run when components are added to a package, costed, priced and removed,
 * using database tables reached through the item form. A case seeds its rows with addItem or SQL,
 * then calls package(), which opens the form, puts tblStock on the package and hands back the
 * component table tblStockHM. Refusals show up as a false result plus a recorded dialog text, so a
 * case clears the dialogs and sets the next answer before the step it checks. Stored results are
 * read back with SQL, because an open table could show a value that was not saved.
 */
#include "ItemFixture.h"

#include "items/PackageRules.h"
#include "items/dlg_AttrSizeInput2.h"
#include "platform/db/Field.h"

namespace {

using State = db::Dataset::State;

// Item K200 is created with type "HM" and is the package of these tests; A100, B100 and N300 take
// addItem's default type and serve as components or as a plain item. Only CHGMAS is granted here,
// so a test that deletes has to grant DELMAS itself.
class PackageTest : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        COS_PICTURE = "0.00";
        AMT_PICTURE = "0.00";
        QTY_PICTURE = "0.000";
        // Has to come after the picture assignments, because the digits are derived from them; a
        // picture changed later needs another call.
        DerivePictureDigits();
        GENERAL_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = 0;
        AUTO_ADD_DEFINED_PRICE_LEVEL = "F";
        ActiveItemWindow = "Stock";
        addItem("K200", "HM");
        addItem("A100");
        addItem("B100");
        addItem("N300");
        grant({"CHGMAS"});
    }
    // The item window on the package.
    db::Table &package(const QString &code = "K200")
    {
        // The form is opened by the first call and reused afterwards. Tests that prepare the
        // package row with SQL do so before this call, so that the form reads the prepared values.
        if (!frm)
            open();
        // The component table works for the item tblStock stands on: rows appended after this
        // locate get the package's own codes without the test setting them.
        EXPECT_TRUE(frm->dm().tblStock->locate("M_PLUCODE", code));
        return *frm->dm().tblStockHM;
    }
    PackageRules &rules() { return frm->dm().packageRules(); }
    // Types a component code into a new row and stores it.
    bool addComponent(const QString &code)
    {
        db::Table &hm = *frm->dm().tblStockHM;
        // A refusal inside the lambda ends it early and comes back as false. When setText refuses
        // the code, post is not reached and the row stays open in the table.
        return RunGuarded([&] {
            hm.append();
            hm["M_HMPLUCODE"].setText(code);
            hm.post();
        });
    }
    QString itemValue(const QString &field, const QString &code = "K200")
    {
        return db::scalar(app, "SELECT " + field + " FROM MAS_STOCK WHERE M_PLUCODE = ?", {code}).toString();
    }
    int components()
    {
        return db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_HM WHERE M_PLULINKID = 'K200-K200'").toInt();
    }
};

} // namespace

TEST(PackageTotals, DisplayFormatFollowsTheDecimalsOfThePicture)
{
    const struct {
        const char *picture, *format;
    } cases[] = {
        // no "." in the last five characters: no decimals
        {"0.00", "#,##0.00"},   {"#,##0.0", "#,##0.0"}, {"0.0000", "#,##0.0000"}, {"0.000000", "#,##0"},
        {"#,##0", "#,##0"},     {"###,###", ""},        {"0.", "#,##0.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TotalDisplayFormat(c.picture), c.format) << c.picture;
    // each addition is kept to four decimals
    EXPECT_DOUBLE_EQ(SumFixed4({0.00004, 0.00004, 0.00004}), 0.0);
    // Traced: 1.23456 is kept as 1.2346, adding 2.00004 gives 3.23464, and that is kept as 3.2346.
    // In the case above each 0.00004 vanishes before the next one is added, so three of them never
    // reach 0.0001.
    EXPECT_DOUBLE_EQ(SumFixed4({1.23456, 2.00004}), 3.2346);
}

TEST_F(PackageTest, TypedComponentsAreCheckedFilledAndStoredOnce)
{
    db::Table &hm = package();
    // a refused code leaves the new row open: the user corrects or cancels it
    for (const char *code : {"NOPE", "K200" /* a package is no component */}) {
        env.dialogs().clear();
        EXPECT_FALSE(addComponent(code));
        EXPECT_EQ(env.dialogs().texts(), QStringList{SkuNotFoundMessage}) << code;
        EXPECT_EQ(hm.state(), State::Insert);
        hm.cancel();
    }
    env.dialogs().clear();

    // The dialogs are not cleared between this add and the duplicate below, so the single expected
    // SkuLinkedMessage also proves that the accepted add showed nothing.
    ASSERT_TRUE(addComponent("A100"));
    // Only the component code was typed. The link ids are built as code, dash, link code, giving
    // "A100-A100", and the quantity starts at 1.
    EXPECT_EQ(db::rows(app, "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMLINKCODE, M_HMPLULINKID, M_QTY "
                            "FROM MAS_STOCK_HM")
                  .front(),
              (QVariantList{"K200", "K200", "K200-K200", "A100", "A100-A100", 1.0}));
    EXPECT_EQ(logCount("Post"), 1);

    EXPECT_FALSE(addComponent("A100"));
    EXPECT_EQ(env.dialogs().texts(), QStringList{SkuLinkedMessage});
    hm.cancel();
    EXPECT_EQ(components(), 1);

    // retyping the code of an edited row puts its quantity back to 1
    ASSERT_TRUE(hm.locate("M_HMPLULINKID", "A100-A100"));
    hm.edit();
    hm["M_QTY"].setValue(3.0);
    hm["M_HMPLUCODE"].setText("A100");
    EXPECT_DOUBLE_EQ(hm["M_QTY"].asFloat(), 1.0);
    hm.cancel();
}

TEST_F(PackageTest, AnAttributeAndSizeParentOpensTheGridInsteadOfARow)
{
    addItem("C500", "CS");
    db::exec(app, "UPDATE MAS_STOCK SET M_CS = 'T01' WHERE M_PLUCODE = 'C500'");
    db::Table &hm = package();
    QString gridFor;
    // Stands in for the grid dialog and just records the code it would be opened for.
    rules().attributeSizeGrid = [&](const QString &code) { gridFor = code; };
    EXPECT_FALSE(addComponent("C500"));
    EXPECT_EQ(gridFor, "C500");
    // Unlike a refused code, a parent leaves no open row behind: the table is back in Browse, with
    // no message and nothing stored, so the grid can add its own rows.
    EXPECT_EQ(hm.state(), State::Browse);
    EXPECT_EQ(components(), 0);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(PackageTest, ASecondComponentResetsCostInDocumentWithTheWarning)
{
    db::exec(app, "UPDATE MAS_STOCK SET M_COST_EFFECT = 'T' WHERE M_PLUCODE = 'K200'");
    package();
    int unticked = 0;
    rules().costEffectReset = [&] { ++unticked; };
    ASSERT_TRUE(addComponent("A100"));
    EXPECT_EQ(itemValue("M_COST_EFFECT"), "T");
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    ASSERT_TRUE(addComponent("B100"));
    EXPECT_EQ(itemValue("M_COST_EFFECT"), "F");
    // The flag has to change in the form's current row as well as in the database; otherwise a
    // later save from the form could work from the old 'T'.
    EXPECT_EQ(frm->dm().tblStock->fieldByName("M_COST_EFFECT").asString(), "F");
    EXPECT_EQ(env.dialogs().texts(), QStringList{CostDivideResetMessage});
    EXPECT_EQ(unticked, 1);

    // ticking it again with two components is refused
    env.dialogs().clear();
    env.dialogs().answer(ui::Cancel);
    EXPECT_FALSE(rules().SetCostInDocument(true));
    EXPECT_EQ(env.dialogs().texts(), QStringList{OneToOneMessage});
    EXPECT_EQ(itemValue("M_COST_EFFECT"), "F");
}

TEST_F(PackageTest, TheAttributeSizeGridStoresItsRowsThroughTheComponentRules)
{
    // a parent C500 with one attribute and two sizes, both children made
    addItem("C500", "CS");
    // M_CS ties the parent to the attribute and size table 'T01' inserted next, whose M_COLUMN
    // holds one size per line.
    db::exec(app, "UPDATE MAS_STOCK SET M_CS = 'T01' WHERE M_PLUCODE = 'C500'");
    db::exec(app, "INSERT INTO MAS_STOCK_CS (M_CS, M_DESC, M_PLUCODE, M_ROW, M_COLUMN, M_LINKCODE, M_PLULINKID) "
                  "VALUES ('T01', 'Shirts', 'C500', 'Red', 'S\r\nM', 'C500', 'C500-C500')");
    addItem("C500", "NM", 1, 1, "C500-01");
    addItem("C500", "NM", 1, 2, "C500-02");
    // M_UPDATE is emptied so that any stamp written by the grid's save can be seen at the end.
    db::exec(app, "UPDATE MAS_STOCK SET M_COST_EFFECT = 'T', M_UPDATE = NULL WHERE M_PLUCODE = 'K200'");
    db::Table &hm = package();
    int unticked = 0;
    rules().costEffectReset = [&] { ++unticked; };
    // the code typed opens the grid, as the package window does
    std::unique_ptr<TdlgAttrSizeInput2> grid;
    rules().attributeSizeGrid = [&](const QString &code) {
        // The grid is owned outside the callback because it is used after addComponent has
        // returned.
        grid = std::make_unique<TdlgAttrSizeInput2>(app, "PKG", code);
        grid->package = {"K200", "K200", "K200-K200"};
        grid->packageRules = &rules();
    };
    EXPECT_FALSE(addComponent("C500"));
    ASSERT_NE(grid, nullptr);
    grid->show();
    grid->CellEdited(1, 1, 1);
    // Arguments are attribute row, size column and quantity: this asks for 2 of the second size,
    // which is child C500-02.
    grid->CellEdited(1, 2, 2);
    ASSERT_TRUE(grid->BitBtn1Click());

    EXPECT_EQ(db::rows(app, "SELECT M_HMPLUCODE, M_HMPLULINKID, M_QTY FROM MAS_STOCK_HM "
                            "WHERE M_PLULINKID = 'K200-K200' ORDER BY M_HMPLULINKID"),
              (std::vector<db::Row>{{"C500", "C500-C500-01", 1.0}, {"C500", "C500-C500-02", 2.0}}));
    // two components: cost in document goes off, with the warning, and the
    // package is stamped so that the tills take the change
    EXPECT_EQ(itemValue("M_COST_EFFECT"), "F");
    EXPECT_EQ(unticked, 1);
    EXPECT_EQ(env.dialogs().texts(), QStringList{CostDivideResetMessage});
    EXPECT_FALSE(itemValue("M_UPDATE").isEmpty());
    // One log line for each stored size, as if both had been typed as components.
    EXPECT_EQ(logCount("Post"), 2);
    EXPECT_EQ(hm.recordCount(), 2);
}

TEST_F(PackageTest, CalcAddsTheRoundedRowTotalsAndSavesOnlyOnYes)
{
    // three components of cost 1.005: the rounded totals (1.01 each, 2.01 for
    // a quantity of 2) add up to 4.03, the raw products to 4.02
    addItem("C100");
    // 1.005 has no exact binary form and is held slightly below that value, so a naive rounding to
    // two decimals would give 1.00. The expected 1.01 depends on the rounding allowing for this.
    db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 1.005 WHERE M_PLUCODE IN ('A100', 'B100', 'C100')");
    db::Table &hm = package();
    for (const char *code : {"A100", "B100", "C100"})
        ASSERT_TRUE(addComponent(code));
    ASSERT_TRUE(hm.locate("M_HMPLULINKID", "C100-C100"));
    hm.edit();
    hm["M_QTY"].setValue(2.0);
    hm.post();
    EXPECT_EQ(hm["Total Cost"].displayText(), "2.01");
    EXPECT_EQ(hm["Description"].asString(), "Item C100");

    env.dialogs().clear();
    env.dialogs().answer(ui::No);
    QStringList steps;   // the progress runs over every component before the question
    rules().progress = [&](int done, int total) {
        steps << QString("%1/%2").arg(done).arg(total);
        EXPECT_TRUE(env.dialogs().texts().isEmpty());
    };
    // The result is true although the answer is No: it tells that the calculation ran, not that
    // the cost was saved.
    EXPECT_TRUE(rules().CalculateCost());
    // The callback has to go before the second run. The first question is still in the recorded
    // dialogs, so its check for an empty list would fail.
    rules().progress = nullptr;
    EXPECT_EQ(steps, (QStringList{"0/3", "1/3", "2/3", "3/3"}));
    EXPECT_EQ(env.dialogs().texts(),
              QStringList{"Package Cost Is 4.03\r\nDo you Want To Save It Into The Unit Cost ?"});
    EXPECT_EQ(itemValue("M_UNITCOST").toDouble(), 0.0);
    env.dialogs().answer(ui::Yes);
    EXPECT_TRUE(rules().CalculateCost());
    EXPECT_DOUBLE_EQ(itemValue("M_UNITCOST").toDouble(), 4.03);

    // only packages have a cost from components
    env.dialogs().clear();
    ASSERT_TRUE(frm->dm().tblStock->locate("M_PLUCODE", "N300"));
    env.dialogs().answer(ui::Cancel);
    EXPECT_FALSE(rules().CalculateCost());
    EXPECT_EQ(env.dialogs().texts(), QStringList{NotAPackageMessage});
}

TEST_F(PackageTest, DeletingAComponentNeedsTheRightAndResavesThePackage)
{
    db::Table &hm = package();
    ASSERT_TRUE(addComponent("A100"));
    env.dialogs().clear();
    env.dialogs().answer(ui::Cancel);
    EXPECT_FALSE(RunGuarded([&] { hm.remove(); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{PackageDeleteDeniedMessage});
    EXPECT_EQ(components(), 1);

    // Adds to the rights already granted, so CHGMAS stays in force for saving the package.
    grant({"DELMAS"});
    // the package is saved through every item rule: one left without
    // components asks whether to define them
    const QString before = itemValue("M_UPDATE");
    // A fixed clock makes the new stamp differ from the one read just before, even when both saves
    // fall within the same moment of real time.
    SetClockForTests([] { return QDateTime(QDate(2024, 5, 7), QTime(8, 0)); });
    env.dialogs().clear();
    env.dialogs().answer(ui::No);
    EXPECT_TRUE(RunGuarded([&] { hm.remove(); }));
    EXPECT_EQ(env.dialogs().texts(),
              QStringList{"Package Items Not Found !\r\nWould you like to define Packaging items ?"});
    EXPECT_EQ(components(), 0);
    EXPECT_EQ(logCount("Delete"), 1);
    // Saving the package must not leave its row in edit mode.
    EXPECT_EQ(frm->dm().tblStock->state(), State::Browse);
    EXPECT_NE(itemValue("M_UPDATE"), before);
}

TEST_F(PackageTest, PackagePriceTakesEachComponentsFirstPriceAtTheLevel)
{
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('L1', 'Retail')");
    db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE) "
                  "VALUES ('A100', 'A100', 'A100-A100', 'L1', 1, 1, 2.505)");
    db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE) "
                  "VALUES ('B100', 'B100', 'B100-B100', 'L2', 1, 1, 9)");
    db::Table &hm = package();
    ASSERT_TRUE(addComponent("A100"));
    ASSERT_TRUE(addComponent("B100"));
    ASSERT_TRUE(hm.locate("M_HMPLULINKID", "A100-A100"));
    hm.edit();
    hm["M_QTY"].setValue(3.0);
    hm.post();
    std::vector<ComponentPrice> rows;
    // The unit price is rounded before it is multiplied: 2.505 becomes 2.51, times 3 is 7.53,
    // whereas rounding the raw product 7.515 would give 7.52.
    EXPECT_DOUBLE_EQ(rules().PriceAtLevel("L1", &rows), 7.53);   // 3 x 2.51; B100 has no L1 price
    // A component without a price at the level still gets a row, with a total of zero, so the list
    // matches the package.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].unitPrice, 2.51);
    EXPECT_DOUBLE_EQ(rows[1].totalPrice, 0.0);
    EXPECT_DOUBLE_EQ(rules().PriceAtLevel("L2"), 9.0);
}
