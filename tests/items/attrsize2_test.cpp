/*
 * Drives the attribute-and-size grid dialog in its two modes and checks both the cell texts and
 * the rows that OK writes. PKG mode stores quantities as components of a package, while PWPAMT
 * mode first needs a price level and then stores changed prices as lines of an offer. Each test
 * seeds rows, opens the dialog through dialog(), edits cells and confirms with BitBtn1Click. The
 * dialog's cell calls take attribute then size from 1, whereas the grid widget's own rows and
 * columns start at 0.
 */
#include "ColourSizeFixture.h"

#include "items/PwpRules.h"
#include "items/dlg_AttrSizeInput2.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

namespace {

const QStringList Attrs{"Red", "Blue"};
const QStringList Sizes{"S", "M"};

class AttrSize2Test : public MatrixItemsTest {
protected:
    void SetUp() override
    {
        MatrixItemsTest::SetUp();
        // Gives item 2001 four children, Red and Blue in S and M, so a swapped row and column
        // shows up as a wrong key.
        addChildren("2001", Attrs, Sizes);
        addItem("PK1", "HM");
        addItem("1001");
        addLevel("L1");
        addLevel("L2");
    }
    std::unique_ptr<TdlgAttrSizeInput2> dialog(const QString &mode)
    {
        auto dlg = std::make_unique<TdlgAttrSizeInput2>(app, mode, "2001");
        // Code, link code and key of the package that receives the components; they are set before
        // the dialog is shown, as is the offer code.
        dlg->package = {"PK1", "PK1", "PK1-PK1"};
        dlg->offerCode = "P1";
        dlg->show();
        return dlg;
    }
    void chooseLevel(TdlgAttrSizeInput2 &dlg, const QString &level)
    {
        dlg.wwDBLookupCombo1->setCurrentIndex(dlg.wwDBLookupCombo1->findData(level));
        // No drop-down list is really opened here, so its close-up handler is called by hand once
        // the level is selected.
        dlg.wwDBLookupCombo1CloseUp();
    }
    // The component must already exist in MAS_STOCK, because its two codes are read from there.
    // The package is taken to be its own link, as addItem makes it.
    void addComponent(const QString &package, const QString &componentKey, double qty)
    {
        const auto c = db::rows(app, "SELECT M_PLUCODE, M_LINKCODE FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                {componentKey});
        db::exec(app,
                 "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE, "
                 "M_HMPLULINKID, M_QTY) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {package, package, package + "-" + package, c.front().value(0), c.front().value(1), componentKey,
                  qty});
    }
    void addOfferLine(const QString &offer, const QString &key, const QString &level)
    {
        const auto c = db::rows(app, "SELECT M_PLUCODE, M_LINKCODE FROM MAS_STOCK WHERE M_PLULINKID = ?", {key});
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PURC_AMT (M_CODE, M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY) "
                 "VALUES (?, ?, ?, ?, ?, 1, 1)",
                 {offer, c.front().value(0), c.front().value(1), key, level});
    }
};

TEST_F(AttrSize2Test, CellValuesDropSeparatorsAndTheChangeMark)
{
    // Covers one and several thousands separators, the trailing change mark, and a text without a
    // number, which reads as 0.
    const struct {
        QString text;
        double value;
    } cases[] = {{"1,500.000", 1500}, {"12.50 >>", 12.5}, {"1,234,567.00 >>", 1234567}, {"0.000", 0}, {"Nil", 0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(AttrSizeCellValue(c.text), c.value) << c.text.toStdString();
}

TEST_F(AttrSize2Test, PackageGridReplacesThisItemsComponentsOnly)
{
    addComponent("PK1", "1001-1001", 3);
    addComponent("PK1", "2001-2001-002-002", 9);   // an earlier choice of this item: replaced
    auto dlg = dialog("PKG");
    EXPECT_FALSE(dlg->wwDBLookupCombo1->isVisible());
    ASSERT_EQ(dlg->StringGrid1->rowCount(), 2);
    ASSERT_EQ(dlg->StringGrid1->columnCount(), 2);
    // The grid shows zero for Red/S, which had no component before.
    EXPECT_EQ(dlg->cell(1, 1), "0.000");
    // attribute x size: Red/S 1, Blue/S 0, Red/M 0, Blue/M 2 (typed as the picture shows it)
    dlg->CellEdited(1, 1, 1);
    // Sets the cell as text, not as a number through CellEdited, so OK has to read the value back
    // from the text.
    dlg->setCell(2, 2, "2.000");
    EXPECT_EQ(dlg->cell(1, 1), "1.000");
    ASSERT_TRUE(dlg->BitBtn1Click());

    const auto rows = db::rows(app,
                               "SELECT M_HMPLULINKID, M_QTY, M_HMPLUCODE FROM MAS_STOCK_HM WHERE M_PLULINKID = "
                               "'PK1-PK1' ORDER BY M_HMPLULINKID");
    // One untouched component plus the two non-zero cells: the zero cells Blue/S and Red/M produce
    // no row. Blue/M now holds 2, not the earlier 9.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value(0).toString(), "1001-1001");
    EXPECT_DOUBLE_EQ(rows[0].value(1).toDouble(), 3);
    EXPECT_EQ(rows[1].value(0).toString(), "2001-2001-001-001");
    EXPECT_DOUBLE_EQ(rows[1].value(1).toDouble(), 1);
    EXPECT_EQ(rows[2].value(0).toString(), "2001-2001-002-002");
    EXPECT_DOUBLE_EQ(rows[2].value(1).toDouble(), 2);
    EXPECT_EQ(rows[2].value(2).toString(), "2001");
}

// Reading "1,500.000" only up to the comma would store 1, so the stored 1500 proves that the
// separator is dropped. Cell (2, 1) is Blue/S, whose key ends in 001-002, size first.
TEST_F(AttrSize2Test, PackageQuantityWithThousandsSeparatorIsReadWhole)
{
    auto dlg = dialog("PKG");
    dlg->CellEdited(2, 1, 1500);
    EXPECT_EQ(dlg->cell(2, 1), "1,500.000");
    ASSERT_TRUE(dlg->BitBtn1Click());
    EXPECT_DOUBLE_EQ(db::scalar(app, "SELECT M_QTY FROM MAS_STOCK_HM WHERE M_HMPLULINKID = '2001-2001-001-002'")
                         .toDouble(),
                     1500);
}

TEST_F(AttrSize2Test, MissingChildIsReportedAndTheOthersWritten)
{
    db::exec(app, "DELETE FROM MAS_STOCK WHERE M_PLULINKID = '2001-2001-001-002'");   // Blue/S never created
    auto dlg = dialog("PKG");
    dlg->CellEdited(1, 1, 1);
    dlg->CellEdited(2, 1, 4);
    ASSERT_TRUE(dlg->BitBtn1Click());
    // The message names the attribute and size of the missing child, and OK still succeeds: only
    // Red/S, the one edited cell with a child, is stored.
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Sku Code Not Found !\r\nAttribute : Blue\r\nSize : S"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK_HM WHERE M_PLULINKID = 'PK1-PK1'"), 1);
}

TEST_F(AttrSize2Test, FailedWriteKeepsTheOldComponents)
{
    addComponent("PK1", "2001-2001-001-001", 5);
    db::exec(app, "CREATE EXCEPTION E_TEST 'write refused by the test'");
    // The trigger comes after addComponent, which would otherwise be refused as well. From here
    // on, every insert into MAS_STOCK_HM fails.
    db::exec(app, "CREATE TRIGGER T_TEST FOR MAS_STOCK_HM BEFORE INSERT AS BEGIN EXCEPTION E_TEST; END");
    auto dlg = dialog("PKG");
    // Blue/M is edited while the old component is Red/S, so a surviving Red/S row with quantity 5
    // can only be the old one.
    dlg->CellEdited(2, 2, 2);
    EXPECT_ANY_THROW(dlg->BitBtn1Click());
    // the delete was undone with the refused insert
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK_HM WHERE M_HMPLULINKID = '2001-2001-001-001' AND M_QTY = 5"), 1);
    EXPECT_TRUE(dlg->isVisible());
}

// Follows one offer through refusal, loading, editing and writing. The seeded lines differ from
// the target in level or in offer, which shows that the replacement is limited to offer P1 at
// level L1.
TEST_F(AttrSize2Test, OfferGridShowsLevelPricesAndWritesChangedCellsOnly)
{
    addPrice("2001-2001-001-001", "L1", 10);   // Red/S
    addPrice("2001-2001-001-002", "L1", 11);   // Blue/S
    addPrice("2001-2001-002-001", "L1", 12);   // Red/M
    addPrice("2001-2001-002-002", "L1", 99, 2);   // not a single-unit price: Blue/M shows "Nil"
    addOfferLine("P1", "2001-2001-001-001", "L1");   // replaced
    addOfferLine("P1", "2001-2001-001-001", "L2");   // another level: kept
    addOfferLine("P2", "2001-2001-002-001", "L1");   // another offer: kept
    auto dlg = dialog("PWPAMT");
    EXPECT_FALSE(dlg->StringGrid1->isVisible());

    // OK without a level: refused, nothing deleted
    EXPECT_FALSE(dlg->BitBtn1Click());
    EXPECT_EQ(env.dialogs().texts(), QStringList{NoPriceLevelMessage});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK_PURC_AMT"), 3);

    chooseLevel(*dlg, "L1");
    EXPECT_TRUE(dlg->StringGrid1->isVisible());
    EXPECT_EQ(dlg->cell(1, 1), "10.00");
    EXPECT_EQ(dlg->cell(2, 2), "Nil");
    // Item (1, 1) of the widget is the dialog's cell (2, 2), Blue/M: a cell showing "Nil" can't be
    // edited.
    EXPECT_FALSE(dlg->StringGrid1->item(1, 1)->flags() & Qt::ItemIsEditable);

    dlg->CellEdited(1, 1, 10);     // same as loaded: no mark, no line
    dlg->CellEdited(2, 1, 7.5);    // changed
    dlg->CellEdited(1, 2, 1250);
    EXPECT_EQ(dlg->cell(1, 1), "10.00");
    EXPECT_EQ(dlg->cell(2, 1), "7.50 >>");
    EXPECT_EQ(dlg->cell(1, 2), "1,250.00 >>");
    // The spin box value becomes M_QTY on each line written, so both rows below carry 4.
    dlg->SpinEdit1->setValue(4);
    ASSERT_TRUE(dlg->BitBtn1Click());

    const auto rows = db::rows(app,
                               "SELECT M_PLULINKID, M_PRICE, M_QTY FROM MAS_STOCK_PURC_AMT WHERE M_CODE = 'P1' "
                               "AND M_LEVEL = 'L1' ORDER BY M_PLULINKID");
    // Red/S has no row left: its old line was deleted and its price was not changed. Blue/S sorts
    // before Red/M because the size leads in the key.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value(0).toString(), "2001-2001-001-002");
    EXPECT_DOUBLE_EQ(rows[0].value(1).toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(rows[0].value(2).toDouble(), 4);
    EXPECT_EQ(rows[1].value(0).toString(), "2001-2001-002-001");
    EXPECT_DOUBLE_EQ(rows[1].value(1).toDouble(), 1250);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK_PURC_AMT WHERE M_CODE = 'P1' AND M_LEVEL = 'L2'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK_PURC_AMT WHERE M_CODE = 'P2'"), 1);
}

// Only size S has prices, so both size M cells are "Nil". Copying Red/S at 5 reaches Blue/S, which
// gets the change mark, and leaves the "Nil" cells alone.
TEST_F(AttrSize2Test, CopyToAllSkipsNilCells)
{
    addPrice("2001-2001-001-001", "L1", 10);   // Red/S
    addPrice("2001-2001-001-002", "L1", 11);   // Blue/S
    auto dlg = dialog("PWPAMT");
    chooseLevel(*dlg, "L1");
    dlg->CellEdited(1, 1, 5);
    // Selects Red/S in the widget's own numbering; its value is the one copied to the other cells.
    dlg->StringGrid1->setCurrentCell(0, 0);
    dlg->Button1Click();
    EXPECT_EQ(dlg->cell(2, 1), "5.00 >>");
    EXPECT_EQ(dlg->cell(1, 2), "Nil");
    EXPECT_EQ(dlg->cell(2, 2), "Nil");
}

TEST_F(AttrSize2Test, EditorShowsTheNumberAndEnterWritesTheCell)
{
    addPrice("2001-2001-001-001", "L1", 1500);
    auto dlg = dialog("PWPAMT");
    chooseLevel(*dlg, "L1");
    dlg->StringGrid1->setCurrentCell(0, 0);
    dlg->StringGrid1->editItem(dlg->StringGrid1->item(0, 0));
    // The editor exists only while the cell is being edited, so it is looked up by object name
    // after editItem.
    auto *editor = dlg->StringGrid1->findChild<QLineEdit *>("CEdtCellAmt");
    ASSERT_NE(editor, nullptr);
    // The editor leaves out the thousands separator that the cell itself shows: 1500.00 here, but
    // 1,499.00 once the new price is committed.
    EXPECT_EQ(editor->text(), "1500.00");
    editor->setText("1499");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();   // the view commits after the editor saw the key
    EXPECT_EQ(dlg->cell(1, 1), "1,499.00 >>");
}

} // namespace
