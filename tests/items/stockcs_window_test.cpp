/*
 * Drives the attribute and size matrix window against a test database, comparing what its cells
 * show with what MAS_STOCK stores. The fixture builds parent 2001-2001 with a two by three grid of
 * children, then openMatrix grants rights, opens the item window, moves to the parent and puts the
 * matrix window on that window's data module. Tests pick what the cells show with choose, edit
 * through startEdit and key, and read the row back with childField. Changes to settings or to the
 * parent's row come before openMatrix.
 */
#include "ColourSizeFixture.h"

#include "items/ColourSize.h"
#include "items/dlg_AttrSizeInput2.h"
#include "items/dm_Stock.h"
#include "items/frm_Stock_CS.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>

namespace {

// Attributes are the matrix rows and sizes its columns, but a child key puts the size number
// first: Red/M is cell (1, 2) and key 2001-2001-002-001.
const QStringList Attrs{"Red", "Blue"};
const QStringList Sizes{"S", "M", "L"};

class StockCSWindowTest : public MatrixItemsTest {
protected:
    void SetUp() override
    {
        MatrixItemsTest::SetUp();
        addChildren("2001", Attrs, Sizes);
        db::exec(app, "DELETE FROM MAS_STOCK WHERE M_PLULINKID = '2001-2001-003-002'");   // Blue/L never made
        // The duplicate barcode test types this item's code into a cell.
        addItem("1001");
    }
    // The item window on the parent, then the matrix window over it.
    TfrmStock_CS &openMatrix(const QStringList &rights = {"CHGMAS", "CHGPRI", "STKPRI"},
                             const QString &parentKey = "2001-2001")
    {
        grant(rights);
        BeginSession(window->UserCode, window->UserGroup);
        open();
        // The matrix window is handed just the data module, so the parent must be the current
        // stock row before it is built.
        EXPECT_TRUE(frm->dm().tblStock->locate("M_PLULINKID", parentKey));
        cs = std::make_unique<TfrmStock_CS>(frm->dm());
        cs->show();
        return *cs;
    }
    void TearDown() override
    {
        // The matrix window was built on the item window's data module, so it goes before the base
        // class tears down.
        cs.reset();
        MatrixItemsTest::TearDown();
    }
    void choose(int choice)
    {
        // A real click runs the window's own handling, including a refusal.
        cs->choices->button(choice)->click();
    }
    QModelIndex cell(int r, int c) const
    {
        // Tests count rows and columns from 1, as matrix->text does, while the model index counts
        // from 0: cell(2, 3) is index(1, 2).
        return cs->matrix->index(r - 1, c - 1);
    }
    // Opens the cell's editor as a double click does; nullptr when none opens.
    QWidget *startEdit(int r, int c, const QString &editorName)
    {
        cs->StringGrid1->setCurrentIndex(cell(r, c));
        cs->StringGrid1->edit(cell(r, c));
        return cs->StringGrid1->findChild<QWidget *>(editorName);
    }
    void key(QWidget *w, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::processEvents();   // the view commits after the editor saw the key
    }
    QVariant childField(const QString &key, const QString &field)
    {
        // A column name cannot be a bound parameter, so it is joined into the statement; the key
        // is bound.
        return db::scalar(app, "SELECT " + field + " FROM MAS_STOCK WHERE M_PLULINKID = ?", {key});
    }
    std::unique_ptr<TfrmStock_CS> cs;
};

TEST_F(StockCSWindowTest, MatrixShowsNamesCoordinatesAndValuesWithNilForMissingChildren)
{
    TfrmStock_CS &w = openMatrix();
    EXPECT_FALSE(w.Panel12->isVisible());
    EXPECT_TRUE(w.Panel18->isVisible());
    ASSERT_EQ(w.matrix->rowCount(), 2);
    ASSERT_EQ(w.matrix->columnCount(), 3);
    EXPECT_EQ(w.matrix->text(2, 1), "Blue,S");
    choose(1);
    EXPECT_EQ(w.matrix->text(2, 1), "1,2");   // size number, attribute number
    choose(2);
    EXPECT_EQ(w.matrix->text(1, 1), "2.50");
    EXPECT_EQ(w.matrix->text(2, 3), "Nil");
    // Blue/L has no row in the table, so its cell can be neither selected nor edited.
    EXPECT_EQ(w.matrix->flags(cell(2, 3)) & (Qt::ItemIsSelectable | Qt::ItemIsEditable), Qt::NoItemFlags);
    choose(14);
    EXPECT_EQ(w.matrix->text(1, 2), "Yes");
    // the cell chosen moves the children list to that child
    w.StringGrid1->setCurrentIndex(cell(2, 2));
    EXPECT_EQ((*w.tblStock3)["M_PLULINKID"].asTrimmed(), "2001-2001-002-002");
}

TEST_F(StockCSWindowTest, EscapeLeavesTheChildAndEnterSavesTheCost)
{
    TfrmStock_CS &w = openMatrix();
    choose(2);
    auto *editor = qobject_cast<QLineEdit *>(startEdit(1, 2, "CedtCellAmt"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "2.50");
    editor->setText("7.25");
    key(editor, Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(childField("2001-2001-002-001", "M_UNITCOST").toDouble(), 2.5);
    EXPECT_EQ(w.matrix->text(1, 2), "2.50");

    // The first editor closed on Escape, so a new one is opened and looked up instead of reusing
    // the old pointer.
    editor = qobject_cast<QLineEdit *>(startEdit(1, 2, "CedtCellAmt"));
    ASSERT_NE(editor, nullptr);
    editor->setText("7.25");
    key(editor, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(childField("2001-2001-002-001", "M_UNITCOST").toDouble(), 7.25);
    EXPECT_EQ(w.matrix->text(1, 2), "7.25");
    EXPECT_DOUBLE_EQ(childField("2001-2001-001-001", "M_UNITCOST").toDouble(), 2.5);   // neighbours untouched
}

TEST_F(StockCSWindowTest, YesNoCellsStoreFlags)
{
    TfrmStock_CS &w = openMatrix();
    choose(14);   // Active
    // Entry 1 is No and entry 0 is Yes. No goes first, so the second pass has to turn a stored F
    // back into T.
    for (const auto &[entry, stored, shown] : {std::tuple{1, "F", "No"}, std::tuple{0, "T", "Yes"}}) {
        auto *box = qobject_cast<QComboBox *>(startEdit(2, 1, "cbYesNo"));
        ASSERT_NE(box, nullptr);
        box->setCurrentIndex(entry);
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice,
        // so the test emits it.
        emit box->activated(entry);
        QApplication::processEvents();
        // processEvents leaves deferred deletes waiting, and a leftover box could be found by name
        // on the next pass.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the closed list's editor goes away
        EXPECT_EQ(childField("2001-2001-001-002", "M_ACTIVE").toString().trimmed(), stored);
        EXPECT_EQ(w.matrix->text(2, 1), shown);
    }
}

TEST_F(StockCSWindowTest, DuplicateBarcodeIsRefusedAndTheCellShowsTheStoredOne)
{
    TfrmStock_CS &w = openMatrix();
    choose(4);
    auto *editor = qobject_cast<QLineEdit *>(startEdit(1, 1, "edtCell"));
    ASSERT_NE(editor, nullptr);
    editor->setText("1001");
    // The answer is queued before the key, because the message opens while the key is being
    // handled.
    env.dialogs().answer(ui::Cancel);
    key(editor, Qt::Key_Return);
    EXPECT_EQ(env.dialogs().texts().last(), "Barcode Found !\r\nCode already exist.");
    EXPECT_EQ(childField("2001-2001-001-001", "M_BARCODE").toString().trimmed(), "2001-001-001");
    EXPECT_EQ(w.matrix->text(1, 1), "2001-001-001");
}

TEST_F(StockCSWindowTest, UserWithoutChangeRightOpensNoEditor)
{
    TfrmStock_CS &w = openMatrix({"STKPRI"});
    choose(2);
    EXPECT_FALSE(w.matrix->flags(cell(1, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(startEdit(1, 1, "CedtCellAmt"), nullptr);
    // Return on the grid itself must not open an editor either.
    key(w.StringGrid1, Qt::Key_Return);
    EXPECT_EQ(w.StringGrid1->findChild<QLineEdit *>("CedtCellAmt"), nullptr);
    EXPECT_FALSE(w.BitBtn17->isEnabled());
}

TEST_F(StockCSWindowTest, DisabledChoiceIsRefusedAndThePreviousStays)
{
    setup("DISABLE_REORDER_LEVEL=T");
    TfrmStock_CS &w = openMatrix();
    choose(2);
    choose(6);
    EXPECT_EQ(env.dialogs().texts().last(), "Reorder Level Was Disable !");
    // The button group goes back to choice 2 and the cells still show costs, so buttons and
    // contents agree after a refusal.
    EXPECT_EQ(w.choices->checkedId(), 2);
    EXPECT_EQ(w.matrix->text(1, 1), "2.50");
    choose(7);   // not disabled
    EXPECT_EQ(w.matrix->text(1, 1), "1.000");
}

TEST_F(StockCSWindowTest, CellSizeBarsAndColumnLocks)
{
    TfrmStock_CS &w = openMatrix();
    w.TrackBar1->setValue(35);
    w.TrackBar2->setValue(90);
    EXPECT_EQ(w.StringGrid1->verticalHeader()->defaultSectionSize(), 35);
    EXPECT_EQ(w.StringGrid1->horizontalHeader()->defaultSectionSize(), 90);
    // The default size is 20 high and 60 wide, and the bars move along with the grid.
    w.DefaultMatrixSize1Click();
    EXPECT_EQ(w.TrackBar1->value(), 20);
    EXPECT_EQ(w.StringGrid1->horizontalHeader()->defaultSectionSize(), 60);

    w.LockColumn(w.wwDBGrid1, w.edtLockStock, 1);
    // Calls add up: two steps of 1 lock columns 0 and 1, so the frozen view shows column 1 and
    // hides column 2.
    w.LockColumn(w.wwDBGrid1, w.edtLockStock, 1);
    EXPECT_EQ(w.lockedColumns(w.wwDBGrid1), 2);
    auto *frozen = w.wwDBGrid1->findChild<QTableView *>("wwDBGrid1Frozen");
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(frozen->isHidden());
    EXPECT_FALSE(frozen->isColumnHidden(1));
    EXPECT_TRUE(frozen->isColumnHidden(2));
    // The other grid has its own count, and a step down leaves it at 0.
    w.LockColumn(w.dbgStockPrice3, w.edtLockPrice, -1);
    EXPECT_EQ(w.lockedColumns(w.dbgStockPrice3), 0);
}

TEST_F(StockCSWindowTest, NewAttributeOnAnItemWithoutMatrixIsRefused)
{
    // With M_CS null the window opens on the setup face, although the children still exist.
    db::exec(app, "UPDATE MAS_STOCK SET M_CS = NULL WHERE M_PLULINKID = '2001-2001'");
    TfrmStock_CS &w = openMatrix();
    EXPECT_TRUE(w.Panel12->isVisible());
    w.pmiAddRowClick(true);
    EXPECT_EQ(env.dialogs().texts().last(),
              "Attribute And Size Blank !\r\nYou should assign the Attribute and Size first.");
}

TEST_F(StockCSWindowTest, LeavingASetupListCutsLongNamesAndDropsBlankLines)
{
    addItem("3001", "CS", -1, -1);
    // The row list holds a line of spaces and the column list an empty one, to cover both kinds of
    // blank line.
    db::exec(app, "INSERT INTO MAS_COLORSIZE (M_CODE, M_DESC, M_ROW, M_COLUMN) VALUES ('M1', 'Shoes', ?, ?)",
             {"Tan\r\n   \r\nGrey", "40\r\n\r\n41"});
    TfrmStock_CS &w = openMatrix({"CHGMAS", "CHGPRI", "STKPRI"}, "3001-3001");
    ASSERT_TRUE(w.Panel12->isVisible());
    // The cursor goes to the end so the new name becomes a line of its own after Grey.
    w.mmRow->moveCursor(QTextCursor::End);
    QTest::keyClick(w.mmRow, Qt::Key_Return);
    // Twelve characters, two over the limit of 10, so "Dark Green" is what remains.
    QTest::keyClicks(w.mmRow, "Dark Green X");
    // Messages are counted first so that the check sees just those raised by leaving the list.
    const int before = int(env.dialogs().texts().size());
    // The focus event is sent by hand, so the test does not depend on which widget really has the
    // focus.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w.mmRow, &leave);
    EXPECT_EQ(env.dialogs().texts().mid(before),
              QStringList({"The Attribute && Size Items Are Restricted To 10 Chars Per Item.\r\nExtra Chars Are "
                           "Truncated.\r\n\r\nDark Green X To Dark Green"}));
    EXPECT_EQ(coloursize::MemoLines(w.mmRow->toPlainText()), QStringList({"Tan", "Grey", "Dark Green"}));
    EXPECT_EQ(coloursize::MemoLines(w.mmColumn->toPlainText()), QStringList({"40", "41"})) << "both lists are cleaned";
    env.dialogs().answer(ui::Yes);
    w.BitBtn17->click();
    // Three attributes by two sizes give 6 children; a blank line kept in either list would raise
    // the count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK WHERE M_REMARK = '3001'"), 6);
}

TEST_F(StockCSWindowTest, CreateFromTheSetupFaceShowsTheNewMatrix)
{
    addItem("3001", "CS", -1, -1);
    db::exec(app, "INSERT INTO MAS_COLORSIZE (M_CODE, M_DESC, M_ROW, M_COLUMN) VALUES ('M1', 'Shoes', ?, ?)",
             {"Tan\r\nGrey", "40\r\n41\r\n42"});
    TfrmStock_CS &w = openMatrix({"CHGMAS", "CHGPRI", "STKPRI"}, "3001-3001");
    ASSERT_TRUE(w.Panel12->isVisible());
    EXPECT_EQ(w.mmColumn->toPlainText().split('\n').size(), 3);
    env.dialogs().answer(ui::Yes);
    w.BitBtn17->click();
    // The same window changes from the setup face to the matrix without being reopened.
    EXPECT_TRUE(w.Panel18->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK WHERE M_REMARK = '3001'"), 6);
    ASSERT_EQ(w.matrix->rowCount(), 2);
    ASSERT_EQ(w.matrix->columnCount(), 3);
    // Row 2 is Grey and column 3 is 42, which shows that the lists keep their order.
    EXPECT_EQ(w.matrix->text(2, 3), "Grey,42");
}

} // namespace
