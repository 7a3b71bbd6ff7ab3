// The bulk tax flags: tax system and caption, the four bulk buttons with
// their set-based and row-by-row writes, the row check of the grid and of
// the loop, and the loop against another user changing a flag meanwhile.
#include "ItemFixture.h"
#include "../support/Races.h"

#include "items/StockTaxable.h"
#include "items/dlg_StockTaxable.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

const QDateTime Clock(QDate(2024, 5, 6), QTime(9, 30, 15));

class StockTaxableTest : public ItemTest {
protected:
    void taxSystem(const QString &digit)
    {
        db::exec(app, "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_DESC, M_STATUS) VALUES ('T001', ?, 'Tax', ?)",
                 {digit, digit + "000000000000000000"});
    }
    // An item with its four flags ("TFFT"), brand and a known stamp.
    void item(const QString &code, const QString &flags, const QString &brand = QString())
    {
        addItem(code);
        db::exec(app,
                 "UPDATE MAS_STOCK SET M_TAX1 = ?, M_TAX2 = ?, M_TAX3 = ?, M_TAX4 = ?, M_BRAND = ?, M_UPDATE = ? "
                 "WHERE M_PLUCODE = ?",
                 {flags.mid(0, 1), flags.mid(1, 1), flags.mid(2, 1), flags.mid(3, 1), brand,
                  QDateTime(QDate(2001, 1, 1), QTime(0, 0)), code});
    }
    QString flags(const QString &code)
    {
        const auto r = db::rows(app, "SELECT M_TAX1, M_TAX2, M_TAX3, M_TAX4 FROM MAS_STOCK WHERE M_PLUCODE = ?", {code});
        QString s;
        for (const QVariant &v : r.at(0))
            s += v.toString().trimmed();
        return s;
    }
    QDateTime stamp(const QString &code)
    {
        return db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK WHERE M_PLUCODE = ?", {code}).toDateTime();
    }
    TdlgStockTaxable &window()
    {
        dlg = std::make_unique<TdlgStockTaxable>();
        dlg->show();
        return *dlg;
    }
    void TearDown() override
    {
        dlg.reset();
        ItemTest::TearDown();
    }
    std::unique_ptr<TdlgStockTaxable> dlg;
};

TEST_F(StockTaxableTest, CaptionAndColumnsFollowTheTaxSystem)
{
    struct Case {
        QString digit;   // empty: no tax row
        QString caption;
        bool fourth;
    };
    const Case cases[] = {{"", "Stock Taxable - Tax System Not Define", true},
                          {"2", "Stock Taxable - Canadian Tax System", true},
                          {"3", "Stock Taxable - Singapore Tax System", false},
                          {"1", "Stock Taxable", true}};
    item("A1", "FFFF");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.digit.toStdString());
        db::exec(app, "DELETE FROM MAS_TAX");
        if (!c.digit.isEmpty())
            taxSystem(c.digit);
        TdlgStockTaxable &w = window();
        EXPECT_EQ(w.windowTitle(), c.caption);
        EXPECT_EQ(!w.wwDBGrid1->isColumnHidden(6), c.fourth);
        EXPECT_EQ(w.BitBtn5->isVisible(), c.fourth);
        EXPECT_EQ(w.taxSystem().fourFlags(), c.fourth);
    }
}

TEST_F(StockTaxableTest, InitialTogglesComeFromTheFirstItemsFirstSetFlag)
{
    taxSystem("2");
    item("A1", "FTFT");   // the first in key order
    item("B1", "TFFF");
    TdlgStockTaxable &w = window();
    EXPECT_FALSE(w.chkbox1->isChecked());
    EXPECT_TRUE(w.chkbox2->isChecked());
    EXPECT_FALSE(w.chkbox4->isChecked());
}

TEST_F(StockTaxableTest, TaxTwoPressedTwiceSwitchesOnByTheRuleThenOffForAllButItemZero)
{
    taxSystem("2");
    item("0", "FFFF");
    item("A1", "FFFF");
    item("B1", "FFTF");
    item("C1", "FFFT");
    item("D1", "TFFF");
    TdlgStockTaxable &w = window();
    ASSERT_FALSE(w.chkbox2->isChecked());

    w.BitBtn3->click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // the loop visits item "0" too until Filter Stock is first clicked
    EXPECT_EQ(flags("0"), "FTFF");
    EXPECT_EQ(flags("A1"), "FTFF");
    EXPECT_EQ(flags("B1"), "FFTF");
    EXPECT_EQ(flags("C1"), "FFFT");
    EXPECT_EQ(flags("D1"), "TTFF");
    for (const char *code : {"0", "A1", "B1", "C1", "D1"})
        EXPECT_EQ(stamp(code), Clock) << code;   // the workstation's time
    EXPECT_FALSE(w.tblStock().inEditMode());
    EXPECT_EQ(w.wwDBGrid1->model()->index(1, 4).data(Qt::EditRole).toString().trimmed(), "T");

    w.BitBtn3->click();
    EXPECT_FALSE(w.chkbox2->isChecked());
    EXPECT_EQ(flags("0"), "FTFF");   // the statements never touch item "0"
    for (const char *code : {"A1", "D1"}) {
        EXPECT_EQ(flags(code).mid(1, 1), "F") << code;
        EXPECT_GT(stamp(code), Clock) << code;   // the server's time
    }
    EXPECT_EQ(w.wwDBGrid1->model()->index(1, 4).data(Qt::EditRole).toString().trimmed(), "F");
}

TEST_F(StockTaxableTest, TaxOneLoopStopsAtTheRefusedRowKeepingTheRowsBefore)
{
    taxSystem("2");
    item("A1", "FFFF");
    item("B1", "FTTF");
    item("C1", "FFFF");
    TdlgStockTaxable &w = window();

    w.BitBtn2->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Invalid Canadian Tax : TAX 2,Tax 3"});
    EXPECT_EQ(flags("A1"), "TFFF");
    EXPECT_EQ(stamp("A1"), Clock);
    EXPECT_EQ(flags("B1"), "FTTF");   // refused: nothing written
    EXPECT_EQ(flags("C1"), "FFFF");   // not reached
    EXPECT_EQ(stamp("C1"), QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    // the refused row stays in edit with its rule value until corrected
    ASSERT_TRUE(w.tblStock().inEditMode());
    EXPECT_EQ(w.tblStock().fieldByName("M_PLUCODE").asTrimmed(), "B1");
    EXPECT_EQ(w.tblStock().fieldByName("M_TAX1").asTrimmed(), "F");
    w.tblStock().cancel();
}

TEST_F(StockTaxableTest, LoopVisitsTheRowsInTheListsSortOrder)
{
    taxSystem("2");
    item("A1", "FFFF");
    item("B1", "FTTF");
    item("C1", "FFFF");
    TdlgStockTaxable &w = window();
    w.wwDBGrid1->horizontalHeader()->sectionClicked(4);   // by Tax 2: A1, C1, then B1
    w.BitBtn2->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Invalid Canadian Tax : TAX 2,Tax 3"});
    EXPECT_EQ(flags("A1"), "TFFF");
    EXPECT_EQ(flags("C1"), "TFFF");   // reached before the refused row in this order
    EXPECT_EQ(w.tblStock().fieldByName("M_PLUCODE").asTrimmed(), "B1");
    w.tblStock().cancel();
}

TEST_F(StockTaxableTest, GridEditsAreCheckedAndLeaveTheStampAlone)
{
    taxSystem("2");
    item("A1", "TTTF");
    item("B1", "FFFF");
    TdlgStockTaxable &w = window();
    QTableView *grid = w.wwDBGrid1;
    const auto clickCell = [grid](int row, int column) {
        const QRect r = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    };
    // the first row already holds 1, 2 and 3: ticking 4 on it is refused on leaving it
    clickCell(0, 6);
    ASSERT_TRUE(w.tblStock().inEditMode());
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(env.dialogs().last(), "Invalid Canadian Tax : Tax 1,TAX 2,Tax 3");
    EXPECT_TRUE(w.tblStock().inEditMode());
    EXPECT_EQ(flags("A1"), "TTTF");
    w.tblStock().cancel();

    // an allowed edit posts the flag alone
    grid->setCurrentIndex(grid->model()->index(1, 0));
    clickCell(1, 5);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_FALSE(w.tblStock().inEditMode());
    EXPECT_EQ(flags("B1"), "FFTF");
    EXPECT_EQ(stamp("B1"), QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
}

TEST_F(StockTaxableTest, SingaporeSwitchesOnForAllWithoutChecking)
{
    taxSystem("3");
    item("A1", "FTTF");
    item("B1", "FFFF");
    TdlgStockTaxable &w = window();
    w.BitBtn2->click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_EQ(flags("A1"), "TTTF");
    EXPECT_EQ(flags("B1"), "TFFF");
    EXPECT_GT(stamp("A1"), Clock);   // set-based: the server's time
}

TEST_F(StockTaxableTest, FilterNarrowsListAndStatementsWhileTheLoopKeepsTheAppliedFilter)
{
    taxSystem("2");
    item("0", "FFFF");
    item("A1", "FFFF", "BR1");
    item("B1", "FFFF", "BR2");
    item("C1", "FFFF", "BR'3");
    TdlgStockTaxable &w = window();
    QTest::keyClicks(w.cbBrand->lineEdit(), "BR1");
    w.CheckBox1->click();
    EXPECT_EQ(w.tblStock().filter(), "M_PLUCODE<>'0' And M_BRAND='BR1'");
    EXPECT_EQ(w.tblStock().fieldByName("M_PLUCODE").asTrimmed(), "A1");

    w.BitBtn4->click();   // the loop over the listed item only
    EXPECT_EQ(flags("A1"), "FFTF");
    EXPECT_EQ(flags("B1"), "FFFF");
    EXPECT_EQ(flags("0"), "FFFF");

    // the switch-off takes the boxes as they are at the click, quotes and all
    w.cbBrand->lineEdit()->clear();
    QTest::keyClicks(w.cbBrand->lineEdit(), "BR'3");
    db::exec(app, "UPDATE MAS_STOCK SET M_TAX3 = 'T'");
    w.BitBtn4->click();
    EXPECT_EQ(flags("C1"), "FFFF");
    EXPECT_EQ(flags("A1"), "FFTF");
    EXPECT_EQ(flags("B1"), "FFTF");

    // unticked, "Filter Stock" still leaves item "0" out
    w.CheckBox1->click();
    EXPECT_EQ(w.tblStock().filter(), "M_PLUCODE<>'0'");
}

TEST_F(StockTaxableTest, TitleClickSortsWithTheCodeAsTieBreak)
{
    taxSystem("2");
    item("A1", "FFFF");
    item("B1", "TFFF");
    item("C1", "FFFF");
    TdlgStockTaxable &w = window();
    w.wwDBGrid1->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(w.tblStock().indexFieldNames(), "M_TAX1;M_PLUCODE");
    w.tblStock().last();
    EXPECT_EQ(w.tblStock().fieldByName("M_PLUCODE").asTrimmed(), "B1");
    w.tblStock().first();
    EXPECT_EQ(w.tblStock().fieldByName("M_PLUCODE").asTrimmed(), "A1");
}

// Another user sets flag 3 on an item while the loop switches flag 2 on:
// whichever wins, the item never ends with both on.
TEST_F(StockTaxableTest, LoopAgainstAnotherUserNeverWritesARefusedCombination)
{
    taxSystem("2");
    item("A1", "FFFF");
    item("B1", "FFFF");
    item("C1", "FFFF");
    const db::Database mine = db::connectDirect("CoRaceTaxMine", env.dbFile("POSAPP"));
    const db::Database other = db::connectDirect("CoRaceTaxOther", env.dbFile("POSAPP"));
    testsupport::ThreadSafeDialogs dialogs;
    std::atomic<bool> finished{false};
    QString error;
    {
        db::Transaction holder(other);
        db::exec(other, "UPDATE MAS_STOCK SET M_TAX3 = 'T' WHERE M_PLUCODE = 'B1'");
        std::thread loop([&] {
            try {
                taxflags::SwitchOnRowByRow(mine, 2, {"A1-A1", "B1-B1", "C1-C1"}, Clock);
            } catch (const db::DbError &e) {
                error = e.text();
            }
            finished = true;
        });
        testsupport::pauseWhileRunning(finished);
        holder.commit();
        loop.join();
    }
    EXPECT_EQ(flags("B1").mid(2, 1), "T");
    EXPECT_EQ(flags("B1").mid(1, 1), "F");
    if (error.isEmpty())
        EXPECT_EQ(flags("A1"), "FTFF");
    else
        EXPECT_EQ(flags("A1"), "FFFF");   // the loop failed whole: nothing half-written
    db::disconnect("CoRaceTaxMine");
    db::disconnect("CoRaceTaxOther");
}

} // namespace
