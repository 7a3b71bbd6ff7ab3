/*
 * Checks the rules for purchase-with-purchase offers: the defaults of a new row, which saves and
 * deletes are refused, and what a refusal leaves behind. Tests drive two linked tables, tblPAmt
 * for offers and tblPAmtStk for the items of the current offer, mostly through PwpRules alone and
 * at the end through the window built on it. A refusal shows up as db::Abort, and the dataset
 * state, the dialog texts and an SQL count then tell one kind from another. The rules must be
 * opened first and an offer posted before an item is typed.
 */
#include "ColourSizeFixture.h"

#include "items/PwpRules.h"
#include "items/frm_Stock_PWP.h"
#include "platform/db/Field.h"
#include "platform/ui/DBNavigator.h"

#include <QTableView>

namespace {

using State = db::Dataset::State;

class PwpTest : public MatrixItemsTest {
protected:
    void SetUp() override
    {
        MatrixItemsTest::SetUp();
        // L2 goes in before L1 on purpose: a default level of L1 then proves that levels are taken
        // in code order and not in order of entry.
        addLevel("L2");
        addLevel("L1");
        addItem("1001");
        addItem("1002");
    }
    // Builds and opens the rules for one test. addOffer and typeItem go through r without a check,
    // so this has to run before them.
    PwpRules &rules(bool readOnly = false)
    {
        owner = std::make_unique<QObject>();
        r = std::make_unique<PwpRules>(app, owner.get());
        r->open(readOnly);
        return *r;
    }
    // Posts an offer and leaves it current, so items typed next belong to it: they are saved under
    // its M_CODE although the tests never set that field on an item.
    void addOffer(const QString &code)
    {
        db::Table &offer = *r->tblPAmt;
        offer.append();
        offer["M_CODE"].setText(code);
        offer["M_DESC"].setText("Offer " + code);
        offer.post();
    }
    // A new offer item with the code typed.
    db::Table &typeItem(const QString &code)
    {
        // The row is returned unposted, so a test can read what the code filled in, change a
        // field, or watch the post being refused.
        db::Table &items = *r->tblPAmtStk;
        items.append();
        items["M_PLUCODE"].setText(code);
        return items;
    }
    // Declared before r because members are destroyed in reverse order: the rules go first, while
    // the owner they were given still exists.
    std::unique_ptr<QObject> owner;
    std::unique_ptr<PwpRules> r;
};

TEST_F(PwpTest, NewOfferStartsWithClosedWindowsAndNoAmountRange)
{
    db::Table &offer = *rules().tblPAmt;
    offer.append();
    EXPECT_EQ(offer["M_DATEACTIVE"].asString(), "F");
    EXPECT_EQ(offer["M_TIMEACTIVE"].asString(), "F");
    EXPECT_EQ(offer["M_DATEFROM"].asDateTime().date(), QDate(1980, 1, 1));
    EXPECT_EQ(offer["M_DATETO"].asDateTime().date(), QDate(1980, 1, 1));
    EXPECT_EQ(offer["M_TIMEFROM"].asDateTime().time(), QTime(0, 0));
    EXPECT_EQ(offer["M_TIMETO"].asDateTime().time(), QTime(23, 59));
    EXPECT_EQ(offer["M_PRICEFROM"].asFloat(), 0);
    EXPECT_EQ(offer["M_PRICETO"].asFloat(), 0);
    // A code is needed here, since a post without one drops the row.
    offer["M_CODE"].setText("P1");
    offer.post();
    // Asks the database and not the table's buffer, which proves that the default was really
    // saved.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_PURCHASE_AMOUNT WHERE M_CODE = 'P1' AND M_TIMEACTIVE = 'F'"), 1);
}

TEST_F(PwpTest, OfferWithoutCodeIsDroppedSilentlyAndDuplicateCodeIsRefused)
{
    db::Table &offer = *rules().tblPAmt;
    offer.append();
    offer["M_DESC"].setText("no code");
    EXPECT_THROW(offer.post(), db::Abort);
    // Browse means the row is gone, not left open for correction; the empty dialog list below
    // shows that the user is told nothing.
    EXPECT_EQ(offer.state(), State::Browse);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_PURCHASE_AMOUNT"), 0);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());

    addOffer("P1");
    offer.append();
    offer["M_CODE"].setText("P1");
    EXPECT_THROW(offer.post(), db::Abort);
    // Unlike the missing code, a duplicate keeps the row in Insert so that the code can be
    // corrected. The one-entry list below also confirms that the earlier drop gave no message.
    EXPECT_EQ(offer.state(), State::Insert);
    EXPECT_EQ(env.dialogs().texts(), QStringList{PwpOfferExistsMessage});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_PURCHASE_AMOUNT"), 1);
}

TEST_F(PwpTest, TypedItemCodeTakesItsCodesFirstLevelQuantityOneAndNoPrice)
{
    rules();
    addOffer("P1");
    db::Table &items = typeItem("1002");
    EXPECT_EQ(items["M_LINKCODE"].asTrimmed(), "1002");
    // The link id is the item code and the link code joined by a dash, so a plain item repeats its
    // code: 1002-1002.
    EXPECT_EQ(items["M_PLULINKID"].asTrimmed(), "1002-1002");
    EXPECT_EQ(items["M_LEVEL"].asTrimmed(), "L1");   // first in code order
    EXPECT_EQ(items["M_QTY"].asFloat(), 1);
    EXPECT_EQ(items["M_PRICE"].asFloat(), 0);
    items["M_PRICE"].setValue(3.5);
    items.post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK_PURC_AMT WHERE M_CODE = 'P1' AND M_LINKCODE = '1002' "
                    "AND M_LEVEL = 'L1' AND M_PRICE = 3.5"),
              1);
    EXPECT_EQ(items["LK_M_DESC"].asTrimmed(), "Item 1002");
}

TEST_F(PwpTest, OfferItemRefusals)
{
    rules();
    addOffer("P1");
    db::Table &items = *r->tblPAmtStk;

    // unknown code: refused, the row keeps no code
    items.append();
    // The refusal comes from setting the field, before any post. The row stays in Insert without a
    // code, which is the state the next check needs.
    EXPECT_THROW(items["M_PLUCODE"].setText("9999"), db::Abort);
    EXPECT_EQ(env.dialogs().texts().last(), PwpSkuNotFoundMessage);

    // no item at all: the save is refused
    EXPECT_THROW(items.post(), db::Abort);
    EXPECT_EQ(items.state(), State::Insert);
    EXPECT_EQ(env.dialogs().texts().last(), PwpSkuEmptyMessage);
    // The refused post left the row in Insert; cancelling it lets the duplicate check start from a
    // clean row.
    items.cancel();

    // the same item at the same level twice
    typeItem("1001");
    items.post();
    typeItem("1001");
    EXPECT_THROW(items.post(), db::Abort);
    EXPECT_EQ(items.state(), State::Insert);
    EXPECT_EQ(env.dialogs().texts().last(), PwpLevelExistsMessage);
    // Item and level together must be unique within the offer. Moving the second row from L1 to L2
    // is enough to save it, which gives the two rows counted below.
    items["M_LEVEL"].setText("L2");
    items.post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK_PURC_AMT WHERE M_PLUCODE = '1001'"), 2);
}

TEST_F(PwpTest, TypedParentCodeOpensTheGridInsteadOfTakingTheCode)
{
    addChildren("2001", {"Red", "Blue"}, {"S", "M"});
    rules();
    addOffer("P1");
    QStringList opened;
    // Stands in for the grid window and records the code it is asked to open. It holds opened by
    // reference, so it must not be called after the test body ends.
    r->attributeSizeGrid = [&](const QString &code) { opened << code; };
    r->tblPAmtStk->append();
    EXPECT_THROW((*r->tblPAmtStk)["M_PLUCODE"].setText("2001"), db::Abort);
    EXPECT_EQ(opened, QStringList{"2001"});
    EXPECT_EQ(r->tblPAmtStk->state(), State::Browse);

    // a child taken from the pick list is taken as it is
    r->tblPAmtStk->append();
    // The typed text is the parent code again. The flag and the row located in tblStockPWP make
    // the difference: the child 2001-002-001 is taken and the grid is not opened a second time.
    r->PickedFromList = "Y";
    ASSERT_TRUE(r->tblStockPWP->locate("M_PLULINKID", "2001-2001-002-001"));
    (*r->tblPAmtStk)["M_PLUCODE"].setText("2001");
    EXPECT_EQ((*r->tblPAmtStk)["M_LINKCODE"].asTrimmed(), "2001-002-001");
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(PwpTest, DeletesNeedTheDeleteRight)
{
    rules();
    addOffer("P1");
    typeItem("1001");
    r->tblPAmtStk->post();
    for (db::Table *t : {r->tblPAmtStk, r->tblPAmt}) {
        EXPECT_THROW(t->remove(), db::Abort);
        EXPECT_EQ(env.dialogs().texts().last(), "Delete Denied !\n\rUser not allow delete record.");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK_PURC_AMT"), 1);

    grant({"DELMAS"});
    // A new session is begun after the grant, but r is not rebuilt. The delete below therefore
    // also shows that rules already open follow the new right.
    BeginSession(window->UserCode, window->UserGroup);
    r->tblPAmtStk->remove();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK_PURC_AMT"), 0);
}

TEST_F(PwpTest, WindowWithoutChangeRightRefusesNewOffers)
{
    TfrmStock_PWP frm(app);
    frm.show();
    EXPECT_TRUE(frm.rules().readOnly());
    EXPECT_THROW(frm.rules().tblPAmt->append(), db::Abort);
    EXPECT_EQ(frm.rules().tblPAmt->state(), State::Browse);
    EXPECT_EQ(frm.wwDBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(PwpTest, PickListChoiceFillsTheNewRow)
{
    // The right has to be in place before the window is made; without it the window comes up
    // read-only, as in the test above.
    grant({"CHGMAS"});
    BeginSession(window->UserCode, window->UserGroup);
    TfrmStock_PWP frm(app);
    frm.show();
    PwpRules &pr = frm.rules();
    ASSERT_FALSE(pr.readOnly());
    pr.tblPAmt->append();
    (*pr.tblPAmt)["M_CODE"].setText("P9");
    pr.tblPAmt->post();
    frm.LookupComboDg1DropDown();
    ASSERT_TRUE(pr.tblStockPWP->locate("M_PLUCODE", "1002"));
    // Replays a choice from the list: drop down, move to a row, close with true. No append is
    // called here, so closing the list must itself start the new item row.
    frm.LookupComboDg1CloseUp(true);
    db::Table &items = *pr.tblPAmtStk;
    EXPECT_EQ(items.state(), State::Insert);
    EXPECT_EQ(items["M_PLULINKID"].asTrimmed(), "1002-1002");
    EXPECT_EQ(items["M_LEVEL"].asTrimmed(), "L1");
    items.post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAS_STOCK_PURC_AMT WHERE M_CODE = 'P9'"), 1);
}

} // namespace
