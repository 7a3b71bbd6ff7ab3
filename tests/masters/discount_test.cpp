/*
 * Drives the discount window the way a user does and then reads the tables back with separate SQL,
 * so that what the window shows and what was stored are checked apart. A value goes into a grid
 * cell through the grid's model, a navigator button saves or deletes it, and the database, the
 * dialogs and the change stamps tell the outcome. Rights and seed rows are set up before the
 * window is constructed. The rule behind most checks is that saving a discount without store rows
 * gives it one ALL row, while its store rows can be edited without any granted right.
 */
#include "MastersFixture.h"

#include "masters/frm_Discount.h"
#include "platform/ui/DataGrid.h"

#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

using Nav = TDBNavigator;

class DiscountTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // The pictures show two decimals, the same limit that makes the rate test accept 12.35 and
        // refuse 12.345.
        RatRoundDigits = -2;
        RAT_PICTURE = "0.00";
        RatFormat = "##0.00";
        GENERAL_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = RoundNearest;
        // Stores live in POSSYS while discounts and their store rows live in POSAPP; this row is
        // what lets the store tab turn S01 into "Main Street".
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('S01', 'Main Street', 'P1')");
    }

    // The store rows of a discount as "STORE USER", in store order.
    QStringList storeRows(const QString &discount)
    {
        QStringList list;
        for (const db::Row &r : db::rows(env.db("POSAPP"),
                                         "SELECT M_STORE, M_USER FROM MAS_DISCOUNT_STORE WHERE M_DISCCODE = ? "
                                         "ORDER BY M_STORE",
                                         {discount}))
            list << r.at(0).toString() + " " + r.at(1).toString();
        return list;
    }

    bool typeCell(QTableView *grid, int row, int column, const QString &text)
    {
        // The result of setData is passed on because a refused value is reported as false and not
        // by an exception. Callers still have to click Post to save the record.
        ui::DatasetModel *model = ui::gridModel(grid);
        return model->setData(model->index(row, column), text, Qt::EditRole);
    }
};

} // namespace

TEST_F(DiscountTest, ASavedDiscountGetsOneAllStoresRowAndKeepsItsRows)
{
    grant({"CHGMAS", "DELMAS"});
    const QDateTime t1(QDate(2024, 4, 1), QTime(9, 0));
    // The clock captures t1 by reference. t1 is declared before the window, so it is still alive
    // while the window is destroyed at the end of the test.
    SetClockForTests([&] { return t1; });
    TfrmDiscount frm;
    db::Table &t = frm.tblMaster();
    QStringList tabs;
    for (int i = 0; i < frm.PageControl1->count(); ++i)
        tabs << frm.PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Browse", "Discount Store"}));

    frm.DBNavigator1->BtnClick(Nav::Insert);
    // These three values are filled in by the insert itself, before anything is typed.
    EXPECT_DOUBLE_EQ(t["M_DISCOUNT"].asFloat(), 0.0);
    EXPECT_EQ(t["M_DISCOUNT_TYPE"].asString(), "P");
    EXPECT_EQ(t["M_STATUS"].asString(), "D");
    // The code is typed as "sen" but stored as "SEN", so every later lookup uses the upper-case
    // form.
    ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), 0, "sen"));
    ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), 1, "Senior"));
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    EXPECT_EQ(codes("POSAPP", "MAS_DISCOUNT"), QStringList{"SEN"});
    EXPECT_EQ(storeRows("SEN"), QStringList{"ALL ANN"});
    const db::Row times = db::rows(env.db("POSAPP"), "SELECT M_CREATE, M_CHANGE FROM MAS_DISCOUNT_STORE").at(0);
    EXPECT_EQ(times.at(0).toDateTime(), t1);
    // Creation and change time are equal because the ALL row was inserted by this one save and not
    // changed since.
    EXPECT_EQ(times.at(1).toDateTime(), t1);
    EXPECT_EQ(stamps().value("DISCOU"), t1);
    EXPECT_EQ(logCount("Post", "SEN"), 1);
    EXPECT_EQ(frm.tblDiscStore().recordCount(), 1);   // the tab shows it at once

    // a change to a discount with store rows adds none
    ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), 1, "Senior citizen"));
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(storeRows("SEN"), QStringList{"ALL ANN"});

    // the user replaces ALL by a store of its own; a store row needs no right to go
    frm.PageControl1->setCurrentWidget(frm.TabSheetStore);
    frm.navDiscStore->BtnClick(Nav::Insert);
    ASSERT_TRUE(typeCell(frm.dbgDiscStore, frm.tblDiscStore().row(), 0, "S01"));
    frm.navDiscStore->BtnClick(Nav::Post);
    EXPECT_EQ(frm.tblDiscStore()["StoreDesc"].asString(), "Main Street");
    // Delete acts on the current row, so the cursor has to be moved from the new S01 row to ALL
    // first.
    ASSERT_TRUE(frm.tblDiscStore().locate("M_STORE", "ALL"));
    // The answer is queued before the click, because the question is asked while BtnClick runs.
    env.dialogs().answer(ui::Yes);   // "Delete record ?"
    frm.navDiscStore->BtnClick(Nav::Delete);
    EXPECT_EQ(storeRows("SEN"), QStringList{"S01 ANN"});

    // without store rows the next save brings ALL back
    env.dialogs().answer(ui::Yes);   // "Delete record ?"
    // S01 is the only row left, so this delete needs no locate.
    frm.navDiscStore->BtnClick(Nav::Delete);
    EXPECT_TRUE(storeRows("SEN").isEmpty());
    ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), 2, "Lolo"));
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_EQ(storeRows("SEN"), QStringList{"ALL ANN"});
    // (only the two "Delete record ?" questions were shown)
    EXPECT_EQ(env.dialogs().texts(), (QStringList{"Delete record ?", "Delete record ?"}));

    // deleting the discount leaves its store rows
    env.dialogs().answer(ui::Yes);   // "Delete record ?"
    frm.DBNavigator1->BtnClick(Nav::Delete);
    EXPECT_TRUE(codes("POSAPP", "MAS_DISCOUNT").isEmpty());
    EXPECT_EQ(storeRows("SEN"), QStringList{"ALL ANN"});
}

TEST_F(DiscountTest, TheRateKeepsTheRateDecimalsWhateverTheSelection)
{
    grant({"CHGMAS"});
    // Inserted before the window is built, so that the grid already holds the row when it opens.
    // It is written by SQL, so it has no store row yet.
    db::exec(env.db("POSAPP"),
             "INSERT INTO MAS_DISCOUNT (M_CODE, M_DISCOUNT, M_DISCOUNT_TYPE, M_STATUS) VALUES ('AMT', 0, 'A', 'V')");
    TfrmDiscount frm;
    ui::DatasetModel *grid = ui::gridModel(frm.dbgMaster);
    // The columns show words for the stored letters: A appears as "Amount" and V as "Vendor
    // Voucher".
    EXPECT_EQ(grid->data(grid->index(0, 4)).toString(), "Amount");
    EXPECT_EQ(grid->data(grid->index(0, 5)).toString(), "Vendor Voucher");
    // more decimals than the rate keeps are refused, never rounded away
    EXPECT_FALSE(typeCell(frm.dbgMaster, 0, 3, "12.345"));
    EXPECT_EQ(env.dialogs().last(), "'12.345' is not a valid value for field 'Discountable %'. It takes at most 2 decimals.");
    // A refused entry leaves the field at its previous value: 0 after "12.345", and 12.35 after
    // "ten" further down.
    EXPECT_DOUBLE_EQ(frm.tblMaster()["M_DISCOUNT"].asFloat(), 0);
    ASSERT_TRUE(typeCell(frm.dbgMaster, 0, 3, "12.35"));
    EXPECT_DOUBLE_EQ(frm.tblMaster()["M_DISCOUNT"].asFloat(), 12.35);
    EXPECT_FALSE(typeCell(frm.dbgMaster, 0, 3, "ten"));
    EXPECT_EQ(env.dialogs().last(), "'ten' is not a valid number for field 'Discountable %'.");
    EXPECT_DOUBLE_EQ(frm.tblMaster()["M_DISCOUNT"].asFloat(), 12.35);
    frm.DBNavigator1->BtnClick(Nav::Post);
    EXPECT_DOUBLE_EQ(db::scalar(env.db("POSAPP"), "SELECT M_DISCOUNT FROM MAS_DISCOUNT").toDouble(), 12.35);
    // a change of a discount that has no store rows yet gives it the ALL row
    EXPECT_EQ(storeRows("AMT"), QStringList{"ALL ANN"});
}

TEST_F(DiscountTest, WithoutChgmasDiscountsAreReadOnlyButStoreRowsAreNot)
{
    // D1 is the only discount and therefore the current one; the store row inserted below gets its
    // M_DISCCODE from it without anything being typed.
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_DISCOUNT (M_CODE, M_DISCOUNT_TYPE, M_STATUS) VALUES ('D1', 'P', 'D')");
    TfrmDiscount frm;
    EXPECT_TRUE(frm.readOnly());
    EXPECT_FALSE(frm.DBNavigator1->button(Nav::Insert)->isEnabled());
    EXPECT_EQ(frm.dbgMaster->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(frm.navDiscStore->button(Nav::Insert)->isEnabled());
    frm.navDiscStore->BtnClick(Nav::Insert);
    ASSERT_TRUE(typeCell(frm.dbgDiscStore, frm.tblDiscStore().row(), 0, "S01"));
    frm.navDiscStore->BtnClick(Nav::Post);
    EXPECT_EQ(storeRows("D1"), QStringList{"S01 ANN"});
    // A change to a store row alone also stamps the discounts as changed.
    EXPECT_TRUE(stamps().contains("DISCOU"));
    // a store row without a store is refused by the required store
    frm.navDiscStore->BtnClick(Nav::Insert);
    frm.navDiscStore->BtnClick(Nav::Post);
    EXPECT_EQ(env.dialogs().texts().size(), 1);
    // The refused Post leaves the record in Insert, so it has to be cancelled before the delete
    // can reach the saved S01 row.
    EXPECT_EQ(frm.tblDiscStore().state(), db::Dataset::State::Insert);
    frm.navDiscStore->BtnClick(Nav::Cancel);
    env.dialogs().answer(ui::Yes);   // "Delete record ?"
    frm.navDiscStore->BtnClick(Nav::Delete);
    EXPECT_TRUE(storeRows("D1").isEmpty());
}
