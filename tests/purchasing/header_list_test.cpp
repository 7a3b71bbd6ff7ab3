// The order list of "List Viewing" shows the order's dates, supplier,
// totals, approvals and rates, with the status and the settlement in words;
// a remark and a special instruction typed into the header are kept when
// the clerk leaves the header.
#include "PurchaseWindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAction>
#include <QTest>

namespace {
// Columns are read by model index, so the names come in model order even if the view shows its
// sections in another order. Hidden columns are left out.
QStringList captions(const QTableView *grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}
// The column is found by its caption, so the checks survive a reordering of columns. A missing
// caption gives a text naming it instead of an empty string, which makes the failed comparison
// explain itself. Hidden columns are searched too.
QString cell(const QTableView *grid, int row, const QString &caption)
{
    QAbstractItemModel *m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == caption)
            return m->data(m->index(row, c)).toString();
    return "(no column " + caption + ")";
}
} // namespace

TEST_F(PurchaseWindowTest, TheOrderListShowsTheOrdersFiguresWithStatusAndSettlementInWords)
{
    addSupplier();
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {});
    // The settlement and remark are written straight to the database, before the list entry is
    // selected, so the grid has to show what was stored and not what was typed.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'K', S_REMARK = 'Rush' WHERE S_ID = ?", {id});
    form->lvStockMainOL->setCurrentRow(0);
    form->lvStockMainOLSelectItem(0);
    form->dmPurchase().tblMLedger().locate("S_ID", id);

    form->resize(1366, 768);
    form->show();
    ASSERT_EQ(form->ListViewing1->shortcut(), QKeySequence("Shift+Down"));
    form->ListViewing1->trigger();
    EXPECT_TRUE(form->wwDBGrid1->isVisibleTo(form));
    // The whole list is compared, so an extra, missing or moved visible column fails here.
    EXPECT_EQ(captions(form->wwDBGrid1),
              (QStringList{"Ref.No.", "Process At", "Doc.Date", "Valid Date", "Ship Date", "Supplier", "Item Disc.",
                           "Sub.Total", "Sub.Disc.", "Grd.Total", "Status", "Remarks", "Settle", "Approval 1",
                           "Approval Name 1", "Approval 2", "Approval Name 2", "Ask Approve", "Local Rate",
                           "Foreign Rate"}));
    // recNo counts from 1 and model rows from 0, so record 1 is row 0. This relies on the locate
    // above having left the table on this order.
    const int row = form->dmPurchase().tblMLedger().recNo() - 1;
    EXPECT_EQ(cell(form->wwDBGrid1, row, "Supplier"), "SUP1");
    EXPECT_EQ(cell(form->wwDBGrid1, row, "Status"), "Hold");
    // The stored code is K; the grid must show its word.
    EXPECT_EQ(cell(form->wwDBGrid1, row, "Settle"), "Partial");
    EXPECT_EQ(cell(form->wwDBGrid1, row, "Remarks"), "Rush");
}

TEST_F(PurchaseWindowTest, ARemarkAndSpecialInstructionTypedIntoTheHeaderAreSavedOnLeavingIt)
{
    addSupplier();
    TfrmPurchase *form = open();
    ASSERT_NE(form, nullptr);
    const QString id = order(*form, {});
    form->resize(1366, 768);
    form->show();
    // Qt gives keyboard focus only within the active window, and leaving the header is noticed
    // through focus, so the window is activated before any typing.
    QApplication::setActiveWindow(form);
    db::Table &h = form->dmPurchase().tblMLedger();
    auto *preparedBy = form->findChild<QLineEdit *>("edS_USER");
    auto *remark = form->findChild<QLineEdit *>("edS_REMARK");
    auto *memo = form->findChild<QPlainTextEdit *>("DBMemo1");
    ASSERT_NE(preparedBy, nullptr);
    ASSERT_NE(remark, nullptr);
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(preparedBy->isReadOnly());
    EXPECT_TRUE(form->Panel4->isAncestorOf(remark));
    EXPECT_TRUE(form->Panel4->isAncestorOf(memo));

    // The header has to be in edit mode before the keys are sent; the assertion stops the test if
    // the navigator did not start the edit.
    form->wwDBNavigator1->BtnClick(TDBNavigator::Edit);
    ASSERT_TRUE(h.inEditMode());
    remark->setFocus();
    QTest::keyClicks(remark, "Deliver before noon");
    memo->setFocus();
    QTest::keyClicks(memo, "Pallets only");
    // Nothing presses a save button: moving the focus to the lines grid is what ends the edit.
    // Pending events are then processed before the mode and the stored row are checked.
    form->wwDBGrid2->setFocus();   // the header left
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.inEditMode());
    // Read back with a separate query, so the texts must have reached the database and not just
    // the table's edit buffer. Trimming makes padding in the columns irrelevant.
    const auto saved = db::rows(stk(), "SELECT S_REMARK, S_MEMO FROM STK_MLEDGER WHERE S_ID = ?", {id});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].value(0).toString().trimmed(), "Deliver before noon");
    EXPECT_EQ(saved[0].value(1).toString().trimmed(), "Pallets only");
}
