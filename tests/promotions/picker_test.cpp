// The promotions' item picker.
#include "PromotionFixture.h"

#include "platform/db/Query.h"
#include "promotions/dlg_PluSelected.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace promotions;

namespace {

// Drives the item picker over a stock of three items and checks the statements it builds, the rows
// its grid shows and the items it returns. Prepare loads the grid from a base statement, which a
// search or a filter then extends with its own conditions and order. Ticks are kept in the grid's
// model, and OK turns the ticked rows into result(). The stock and categories are stored before
// the dialog is created, and the dialog is released before the base fixture is torn down.
class PickerTest : public PromotionTest {
protected:
    void SetUp() override
    {
        PromotionTest::SetUp();
        db::exec(app, "INSERT INTO MAS_CATEGORY (M_CODE, M_DESC) VALUES ('FOOD', 'Food')");
        db::exec(app, "INSERT INTO MAS_CATEGORY (M_CODE, M_DESC) VALUES ('TOYS', 'Toys')");
        // Added out of code order, so a sorted grid shows the statement's order and not that of
        // the inserts.
        addItem("C3", "333");
        addItem("A1", "");
        addItem("B2", "222");
        db::exec(app, "UPDATE MAS_STOCK SET M_CATEGORY = 'FOOD' WHERE M_PLUCODE IN ('A1', 'C3')");
        // A null never matches LIKE, so B2 drops out of any search by other description, even an
        // empty one.
        db::exec(app, "UPDATE MAS_STOCK SET M_ODESC = NULL WHERE M_PLUCODE = 'B2'");
        dlg = std::make_unique<TdlgPluSelected>(app);
        dlg->Prepare(LinePickSql);
    }
    void TearDown() override
    {
        dlg.reset();
        PromotionTest::TearDown();
    }
    // Sku codes of the grid's rows, reading them all.
    QStringList shownCodes()
    {
        PickModel &m = dlg->model();
        // The model may hand out its rows in portions; without this loop rowCount() could cover
        // just the first of them.
        while (m.canFetchMore({}))
            m.fetchMore({});
        QStringList codes;
        for (int r = 0; r < m.rowCount(); ++r)
            codes << m.data(m.index(r, 1)).toString();
        return codes;
    }
    void typeSearch(const QString &text)
    {
        // keyClicks adds to the text already in the box, so it is cleared first; Return then runs
        // the search as a user would.
        dlg->edtSearch->clear();
        QTest::keyClicks(dlg->edtSearch, text);
        QTest::keyClick(dlg->edtSearch, Qt::Key_Return);
    }
    std::unique_ptr<TdlgPluSelected> dlg;
};

} // namespace

TEST_F(PickerTest, OpensOnEveryItemUntickedWithFilterLists)
{
    EXPECT_EQ(dlg->windowTitle(), "Search Record");
    EXPECT_EQ(shownCodes().size(), 3);
    EXPECT_EQ(dlg->model().data(dlg->model().index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(dlg->cbSearchBy->currentText(), "SKU CODE");
    QStringList entries;
    for (int i = 0; i < dlg->cbCategory->count(); ++i)
        entries << dlg->cbCategory->itemText(i);
    // The first entry stands for no filter, which is why other tests choose index 0 to remove one.
    EXPECT_EQ(entries, QStringList({"<NoFilter>", "FOOD | Food", "TOYS | Toys"}));
    EXPECT_EQ(dlg->cbBrand->currentText(), NoFilter);
}

TEST_F(PickerTest, SearchAndFilterStatementsBySearchBy)
{
    struct Case {
        QString by, column;
    };
    for (const Case &c : {Case{"SKU CODE", "M_PluCode"}, Case{"DESCRIPTION", "M_DESC"},
                          Case{"OTHER DESCRIPTION", "M_ODESC"}, Case{"BARCODE", "M_BARCODE"}}) {
        dlg->cbSearchBy->setCurrentText(c.by);
        // Takes off the FOOD filter that the previous case left chosen.
        dlg->cbCategory->setCurrentIndex(0);
        // The apostrophe shows that the text travels as a bound value: it comes back unchanged in
        // s.values and does not appear in the SQL.
        typeSearch("it'em");
        TdlgPluSelected::Statement s = dlg->SearchStatement();
        EXPECT_EQ(s.sql, LinePickSql + " Where " + c.column + " Like CAST(:PATTERN AS VARCHAR(1000)) Order by " + c.column);
        EXPECT_EQ(s.values, QVariantList({"%it'em%"}));
        EXPECT_EQ(dlg->qryTmp().sql(), s.sql);
        // no filter chosen: "Filter" does nothing
        EXPECT_TRUE(dlg->FilterStatement().sql.isEmpty());

        dlg->cbCategory->setCurrentText("FOOD | Food");
        s = dlg->SearchStatement();
        EXPECT_EQ(s.sql, LinePickSql + " Where " + c.column + " Like CAST(:PATTERN AS VARCHAR(1000)) AND M_CATEGORY=:M_CATEGORY Order by " +
                             c.column);
        // Only the code in front of " | " is bound. A search binds the pattern first and the
        // category second; a filter does it the other way round, so values and placeholders have
        // to change together.
        EXPECT_EQ(s.values, QVariantList({"%it'em%", "FOOD"}));
        s = dlg->FilterStatement();
        EXPECT_EQ(s.sql, LinePickSql + " Where M_PluLinkId<>''  And M_CATEGORY=:M_CATEGORY And " + c.column +
                             " Like CAST(:PATTERN AS VARCHAR(1000)) Order by " + c.column);
        EXPECT_EQ(s.values, QVariantList({"FOOD", "%it'em%"}));
    }
    dlg->edtSearch->clear();
    // Without a search text the filter sorts by M_PluCode, although the last case left the search
    // on BARCODE.
    EXPECT_EQ(dlg->FilterStatement().sql,
              LinePickSql + " Where M_PluLinkId<>''  And M_CATEGORY=:M_CATEGORY Order by M_PluCode");
}

TEST_F(PickerTest, SearchingAndFilteringNarrowTheGrid)
{
    // an empty search lists the items with a value in the searched column, in its order
    dlg->cbSearchBy->setCurrentText("OTHER DESCRIPTION");
    typeSearch("");
    // The pattern is "%%", which matches every value but no null, so B2 is missing.
    EXPECT_EQ(shownCodes(), QStringList({"A1", "C3"}));
    dlg->cbSearchBy->setCurrentText("SKU CODE");
    typeSearch("2");
    EXPECT_EQ(shownCodes(), QStringList({"B2"}));
    // "Filter" without a filter keeps the grid as it is
    dlg->btnFilterClick();
    EXPECT_EQ(shownCodes(), QStringList({"B2"}));
    dlg->cbCategory->setCurrentText("FOOD | Food");
    dlg->edtSearch->clear();
    dlg->btnFilterClick();
    // The filter starts again from the base statement: A1 and C3 return although the grid showed
    // only B2 before.
    EXPECT_EQ(shownCodes(), QStringList({"A1", "C3"}));
    typeSearch("C");
    // The category is still chosen, so the search for "C" works within FOOD.
    EXPECT_EQ(shownCodes(), QStringList({"C3"}));
}

TEST_F(PickerTest, OkReturnsTheTickedItemsWithKeysAndCancelNothing)
{
    // An empty search by sku code sorts the rows, so rows 0 and 2 ticked below are surely A1 and
    // C3.
    typeSearch("");
    ASSERT_EQ(shownCodes(), QStringList({"A1", "B2", "C3"}));
    PickModel &m = dlg->model();
    m.setData(m.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    m.setData(m.index(2, 0), Qt::Checked, Qt::CheckStateRole);
    dlg->btnOKClick();
    ASSERT_EQ(dlg->result().size(), 2u);
    EXPECT_EQ(dlg->result()[0].barcode, "");   // an item without a barcode
    // With an empty barcode the link key is what identifies the item to the caller.
    EXPECT_EQ(dlg->result()[0].pluLinkId, "A1-A1");
    EXPECT_EQ(dlg->result()[1].barcode, "333");
    EXPECT_EQ(dlg->result()[1].pluLinkId, "C3-C3");

    dlg->Prepare(LinePickSql);
    dlg->btnTickAllClick();
    for (int r = 0; r < m.rowCount(); ++r)
        EXPECT_TRUE(m.ticked(r));
    dlg->btnCancelClick();
    // Nothing is returned although every row was ticked and the OK before had given two items.
    EXPECT_TRUE(dlg->result().empty());

    // "Un-Tick" and a new search untick every row
    dlg->Prepare(LinePickSql);
    dlg->btnTickAllClick();
    dlg->btnUnTickClick();
    EXPECT_FALSE(m.ticked(0));
    dlg->btnTickAllClick();
    typeSearch("");
    EXPECT_FALSE(m.ticked(0));
}

// The grid already holds rows from SetUp, so a count of 0 shows that a refused statement clears
// them; the error reaches the user as a message and is not thrown.
TEST_F(PickerTest, RefusedStatementShowsTheErrorAndAnEmptyGrid)
{
    dlg->Prepare("Select M_PluCode, M_NoSuchColumn From Mas_Stock");
    EXPECT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_EQ(dlg->model().rowCount(), 0);
    EXPECT_FALSE(dlg->qryTmp().active());
}

// A search text longer than the searched column can hold is refused, the
// message naming the box and the column; the rows shown stay, ticks and all.
TEST_F(PickerTest, ASearchTextLongerThanItsColumnIsRefusedNamingTheBox)
{
    dlg->cbSearchBy->setCurrentText("SKU CODE");
    typeSearch("2");
    ASSERT_EQ(shownCodes(), QStringList({"B2"}));
    // 16 is one character more than the 15 accepted below; 4000 is also beyond the VARCHAR(1000)
    // the pattern is cast to.
    for (const int length : {16, 4000}) {
        SCOPED_TRACE(length);
        env.dialogs().clear();
        typeSearch(QString(length, QLatin1Char('2')));
        ASSERT_EQ(env.dialogs().texts().size(), 1) << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_TRUE(env.dialogs().last().contains("\"Search\"")) << env.dialogs().last().toStdString();
        EXPECT_TRUE(env.dialogs().last().contains("SKU CODE")) << env.dialogs().last().toStdString();
        EXPECT_EQ(shownCodes(), QStringList({"B2"}));
    }
    // a code that fills its column is searched as any other, though its
    // pattern ("%" + code + "%") is longer than the column
    db::exec(app, "UPDATE MAS_STOCK SET M_PLUCODE = '222222222222222' WHERE M_PLUCODE = 'B2'");
    env.dialogs().clear();
    // The pattern is 17 characters, 15 and two percent signs, so the length check has to measure
    // the typed text and not the pattern.
    typeSearch(QString(15, QLatin1Char('2')));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(shownCodes(), QStringList({"222222222222222"}));
}
