// The package window and the package price calculator, opened from the
// item form as a user does, under the offscreen platform.
#include "ItemFixture.h"

#include "items/PackageRules.h"
#include "items/dlg_CalPrice.h"
#include "items/frm_Stock_Pkg.h"
#include "platform/db/Field.h"
#include "platform/ui/MdiHost.h"
#include "shell/LookCboDlg2.h"

#include <QProgressBar>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

namespace {

// K200 is the package, with A100 and B100 at a unit cost of 1.005, a value that shows whether
// totals are rounded row by row. The cost and amount pictures carry a thousands separator, which
// the price calculator's texts are checked for.
class PackageWindowTest : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        COS_PICTURE = "#,##0.00";
        AMT_PICTURE = "#,##0.00";
        QTY_PICTURE = "0.000";
        DerivePictureDigits();
        GENERAL_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = 0;
        AUTO_ADD_DEFINED_PRICE_LEVEL = "F";
        addItem("K200", "HM");
        addItem("A100");
        addItem("B100");
        db::exec(app, "UPDATE MAS_STOCK SET M_UNITCOST = 1.005 WHERE M_PLUCODE IN ('A100', 'B100')");
        grant({"CHGMAS", "DELMAS"});
        window->show();   // the package window is a child of the main window
    }
    void TearDown() override
    {
        // The window is reached through a global pointer, so one left open would carry over into
        // the next test. It goes before the base class takes down what it works on. Deleting a
        // null pointer does nothing, which covers tests that never opened it.
        delete frmStock_Pkg;
        ItemTest::TearDown();
    }
    // The item window on an item, and "Packaging" clicked.
    TfrmStock_Pkg *packaging(const QString &code = "K200")
    {
        if (!frm)
            open();
        EXPECT_TRUE(frm->dm().tblStock->locate("M_PLUCODE", code));
        frm->ToolButton5->click();
        // Lets events posted by the click run, so that the window is fully set up before a test
        // looks at it.
        QApplication::processEvents();
        // Null when the window was refused, hence the ASSERT_NE after the calls.
        return frmStock_Pkg;
    }
    // Activity log lines of the package window with an action.
    int windowLog(const QString &action) const
    {
        int n = 0;
        // The log pads the action to ten characters inside braces, so "Close" is searched as
        // "{Close     }" and a longer word starting the same way does not match.
        for (const QString &line : logLines())
            if (line.contains("Stock - Packaging") && line.contains("{" + action.leftJustified(10, ' ') + "}"))
                ++n;
        return n;
    }
    int components()
    {
        return db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK_HM WHERE M_PLULINKID = 'K200-K200'").toInt();
    }
};

} // namespace

TEST_F(PackageWindowTest, PackagingOpensTheWindowOnceForAPackageOnlyWhenSaved)
{
    // Opened by hand because the item must be in edit mode before the button is clicked, which
    // packaging() leaves no room for.
    open();
    ASSERT_TRUE(frm->dm().tblStock->locate("M_PLUCODE", "K200"));
    frm->dm().tblStock->edit();
    frm->ToolButton5->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Please Save The Stock First !"});
    EXPECT_EQ(frmStock_Pkg, nullptr);
    frm->dm().tblStock->cancel();

    TfrmStock_Pkg *w = packaging();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Stock - Packaging");
    EXPECT_EQ(w->edCode->text(), "K200");
    // isVisibleTo asks whether the box is hidden within its own window, so the answer does not
    // depend on the main window being shown.
    EXPECT_TRUE(w->cbCostEffect->isVisibleTo(w));   // an uncountable package
    EXPECT_EQ(windowLog("Activate"), 1);
    frm->ToolButton5->click();   // kept: the same window again
    EXPECT_EQ(frmStock_Pkg, w);

    // closing a package without components reminds of them
    env.dialogs().clear();
    w->close();
    EXPECT_EQ(env.dialogs().texts(), QStringList{NoComponentsMessage});
    EXPECT_EQ(windowLog("Close"), 1);
}

TEST_F(PackageWindowTest, ComponentsAreTypedAndCalcSavesTheCost)
{
    TfrmStock_Pkg *w = packaging();
    ASSERT_NE(w, nullptr);
    // typed into the grid's code column: an unknown code is refused there
    auto *model = w->wwDBGrid1->model();
    env.dialogs().clear();
    w->wwDBNavigator1->BtnClick(TDBNavigator::Insert);
    model->setData(model->index(0, 0), "NOPE");
    EXPECT_EQ(env.dialogs().texts(), QStringList{SkuNotFoundMessage});
    for (const char *code : {"A100", "B100"}) {
        // The refused "NOPE" leaves its new row open, so A100 is typed over it. Only B100 needs
        // another Insert, because posting A100 closed the row.
        if (!frm->dm().tblStockHM->inEditMode())
            w->wwDBNavigator1->BtnClick(TDBNavigator::Insert);
        // With no current cell the first row is the one being entered.
        const int row = w->wwDBGrid1->currentIndex().isValid() ? w->wwDBGrid1->currentIndex().row() : 0;
        model->setData(model->index(row, 0), code);
        w->wwDBNavigator1->BtnClick(TDBNavigator::Post);
    }
    EXPECT_EQ(components(), 2);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "Item A100");
    EXPECT_EQ(model->data(model->index(0, 7)).toString(), "1.01");

    env.dialogs().clear();
    env.dialogs().answer(ui::Yes);
    EXPECT_FALSE(w->ProgressBar1->isVisible());
    w->btnCalc->click();
    // Two rounded totals of 1.01 make 2.02; the raw costs would add up to 2.01.
    EXPECT_EQ(env.dialogs().texts(),
              QStringList{"Package Cost Is 2.02\r\nDo you Want To Save It Into The Unit Cost ?"});
    EXPECT_EQ(w->ProgressBar1->maximum(), 2);   // ran over both components
    EXPECT_EQ(w->ProgressBar1->value(), 2);
    EXPECT_TRUE(w->ProgressBar1->isVisible());
    EXPECT_DOUBLE_EQ(
        db::scalar(app, "SELECT M_UNITCOST FROM MAS_STOCK WHERE M_PLUCODE = 'K200'").toDouble(), 2.02);

    // "Calc. Cost In Document" is refused with two components
    env.dialogs().clear();
    env.dialogs().answer(ui::Cancel);
    // The click ticks the box before the rule is asked, so a refusal has to take the tick off
    // again.
    w->cbCostEffect->click();
    EXPECT_FALSE(w->cbCostEffect->isChecked());
    EXPECT_EQ(env.dialogs().texts(), QStringList{OneToOneMessage});
}

TEST_F(PackageWindowTest, ClosingTheListWithoutAChoiceDropsTheNewRow)
{
    TfrmStock_Pkg *w = packaging();
    ASSERT_NE(w, nullptr);
    db::Table &hm = *frm->dm().tblStockHM;
    w->wwDBNavigator1->BtnClick(TDBNavigator::Insert);
    // The handlers of the drop-down list are called directly. While the list is open
    // PickedFromList is "Y", and closing it has to set "N" again whatever the user did.
    w->LookupComboDg1DropDown();
    EXPECT_EQ(frm->dm().packageRules().PickedFromList, "Y");
    // False means that nothing was picked; the row opened by Insert would have no code, so it is
    // cancelled.
    w->LookupComboDg1CloseUp(false);
    EXPECT_EQ(hm.state(), db::Dataset::State::Browse);
    EXPECT_EQ(frm->dm().packageRules().PickedFromList, "N");
    EXPECT_EQ(components(), 0);
}

TEST_F(PackageWindowTest, WithoutTheRightTheComponentsAreOnlyShown)
{
    db::exec(env.db("POSSYS"), "DELETE FROM MAS_USERGROUPACCESS");
    grant(QStringList{});
    TfrmStock_Pkg *w = packaging();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->btnCalc->isEnabled());
    EXPECT_FALSE(w->cbCostEffect->isEnabled());
    // The refusal comes from the table's own rules, so it holds for code that bypasses the
    // window's disabled buttons too.
    EXPECT_FALSE(RunGuarded([&] { frm->dm().tblStockHM->append(); }));
    // The item window uses the same rules object, so the read-only state set for this window has
    // to end with it. TearDown deletes frmStock_Pkg afterwards, which requires the pointer to be
    // null once the window is gone.
    delete w;
    // the rules are writable again for the item window itself
    EXPECT_FALSE(frm->dm().packageRules().ReadOnly);
}

TEST_F(PackageWindowTest, PackageCalcPricesTheComponentsAtTheChosenLevel)
{
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('L1', 'Retail')");
    db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE) "
                  "VALUES ('A100', 'A100', 'A100-A100', 'L1', 1, 1, 1250.5)");
    db::exec(app, "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE, "
                  "M_HMPLULINKID, M_QTY) VALUES ('K200', 'K200', 'K200-K200', 'A100', 'A100', 'A100-A100', 2)");
    db::exec(app, "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE, "
                  "M_HMPLULINKID, M_QTY) VALUES ('K200', 'K200', 'K200-K200', 'B100', 'B100', 'B100-B100', 1)");
    grant({"STKPRI"});   // "Package Calc" lies on the price page
    open();
    window->mdi()->show(frm.get());   // the item window as the main window holds it
    // only packages have a package price
    ASSERT_TRUE(frm->dm().tblStock->locate("M_PLUCODE", "A100"));
    env.dialogs().answer(ui::Cancel);
    frm->cxButton1->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Not A Package Item !\r\nCalculate price denied."});
    // The refusal comes before any calculator is created.
    EXPECT_EQ(window->findChild<TdlgCalPrice *>(), nullptr);

    ASSERT_TRUE(frm->dm().tblStock->locate("M_PLUCODE", "K200"));
    frm->cxButton1->click();
    // The click returns while the calculator is still open, and it is looked up as a child of the
    // main window.
    auto *dlg = window->findChild<TdlgCalPrice *>();
    ASSERT_NE(dlg, nullptr);
    // the item window waits while the calculator is open
    EXPECT_FALSE(frm->isEnabled());
    // A plain child of the disabled item window would be disabled with it, so this shows the
    // calculator remains usable.
    EXPECT_TRUE(dlg->isEnabled());
    dlg->wwDBLookupCombo1->setCurrentIndex(dlg->wwDBLookupCombo1->findData("L1"));
    // Setting the index in code does not close the list as a user would, so its handler is called
    // to price the components.
    dlg->wwDBLookupCombo1CloseUp();
    ASSERT_EQ(dlg->wwDBGrid1->rowCount(), 2);
    // Two of A100 at 1,250.50; B100 adds nothing, so the package price below is the same figure.
    EXPECT_EQ(dlg->wwDBGrid1->item(0, 6)->text(), "2,501.00");
    EXPECT_EQ(dlg->wwDBGrid1->item(1, 5)->text(), "0.00");   // no price at the level
    EXPECT_EQ(dlg->edPackagePrice->text(), "2,501.00");
    dlg->close();
    EXPECT_TRUE(frm->isEnabled());
}
