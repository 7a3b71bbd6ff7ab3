// An item deleted while other users change it or post its stock, each on
// connections of its own: the delete rules are tested on the stored rows
// inside the delete, and a posting never leaves stock on an item that is
// gone.
#include "ItemFixture.h"

#include "../documents/TestKind.h"
#include "documents/DocumentPosting.h"
#include "items/ItemRules.h"
#include "items/dm_Stock.h"

#include "tests/support/Races.h"

#include <QMutex>

using documents::PostingResult;
using testsupport::ThreadSafeDialogs;
using Workstation = testsupport::Workstation<TdmStkMain>;

namespace {

const QString ActiveText = QStringLiteral("Sku Active !\r\nOnly non active item allow to delete.");
const QString StockedText =
    QStringLiteral("Not Zero Balance Quantity !\r\nOnly zero balance quantity allow to delete.");
const QString GoneText = QStringLiteral("Sku Code Not Found !\r\nSku Code : P1");

class ItemDeleteRaceTest : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        SetLogSettings(LogSettings());   // the log file is not shared between threads
        testkind::Register();
        testkind::AddStore(env.db("POSSYS"), "S001");
        testkind::AddStore(env.db("POSSYS"), "S002");
        grant({"CHGMAS", "DELMAS", "POSTDC"});
    }
    void TearDown() override
    {
        items.reset();
        documents::UnregisterKind("A");
        ItemTest::TearDown();
    }
    void item() { testkind::AddItem(app, "P1", 2.5); }
    bool itemThere()
    {
        return db::scalar(app, "SELECT COUNT(*) FROM MAS_STOCK WHERE M_PLULINKID = 'P1-1'").toInt() == 1;
    }
    int balanceRows()
    {
        return db::scalar(stk, "SELECT COUNT(*) FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'").toInt();
    }
    double balance()
    {
        return db::scalar(stk, "SELECT COALESCE(SUM(S_BALANCE), 0) FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'")
            .toDouble();
    }
    // A held adjustment of P1 in store S001.
    QString heldAdjustment(double qty)
    {
        TdmStkMain doc("A", env.db("POSSYS"), app, stk);
        const QString id = doc.NewDocument();
        EXPECT_TRUE(doc.AddLines(id, "H", {testkind::Line("P1", qty, 1.25)}));
        return id;
    }
    documents::PostingSettings posting() const
    {
        documents::PostingSettings s;
        s.stockPost = "Y";
        s.confirm = false;
        return s;
    }
    // The item module of a user without the window, on its own connections.
    TdmStock &module()
    {
        items.reset();
        items = std::make_unique<TdmStock>(switches);
        return *items;
    }
    ItemSwitches switches;
    std::unique_ptr<TdmStock> items;
};

} // namespace

TEST_F(ItemDeleteRaceTest, AnItemActivatedAfterTheWindowReadItIsKept)
{
    switches.ONLY_DELETE_NON_ACTIVE_STOCK = "T";
    item();
    db::exec(app, "UPDATE MAS_STOCK SET M_ACTIVE = 'F'");
    TdmStock &m = module();
    ASSERT_TRUE(m.tblStock->locate("M_PLUCODE", "P1"));
    db::Database other = db::connectDirect("ItemOtherUser", env.dbFile("POSAPP"));
    db::exec(other, "UPDATE MAS_STOCK SET M_ACTIVE = 'T' WHERE M_PLULINKID = 'P1-1'");
    db::disconnect("ItemOtherUser");
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID) VALUES ('S001', 'P1', '1', 'P1-1')");
    env.dialogs().answer(ui::Cancel);
    EXPECT_FALSE(RunGuarded([&] { m.tblStock->remove(); }));
    EXPECT_EQ(env.dialogs().texts(), QStringList{ActiveText});
    EXPECT_TRUE(itemThere());
    EXPECT_EQ(balanceRows(), 1);   // nothing of it was taken
}

TEST_F(ItemDeleteRaceTest, AHeldDocumentOfADeletedItemIsRefusedNamingIt)
{
    switches.ONLY_DELETE_ZERO_BALANCE_QTY = "T";
    item();
    const QString id = heldAdjustment(5);
    TdmStock &m = module();
    ASSERT_TRUE(m.tblStock->locate("M_PLUCODE", "P1"));
    ASSERT_TRUE(RunGuarded([&] { m.tblStock->remove(); })) << env.dialogs().texts().join("|").toStdString();
    ASSERT_FALSE(itemThere());
    EXPECT_EQ(balanceRows(), 0);   // the rows held for the delete went with it

    TdmStkMain doc("A", env.db("POSSYS"), app, stk);
    env.dialogs().clear();
    EXPECT_EQ(documents::DocumentPosting(doc, posting()).Update(id, "H"), PostingResult::RolledBack);
    EXPECT_EQ(env.dialogs().texts(), QStringList{GoneText + "\r\n" + documents::RollBackSuffix});
    EXPECT_EQ(balanceRows(), 0);
    EXPECT_EQ(db::scalar(stk, "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(), "H");
}

// A delete and the posting of the item's first stock at the same moment,
// many rounds: either the item is deleted and the posting refused, or the
// stock is posted and the delete refused; never stock on a deleted item.
TEST_F(ItemDeleteRaceTest, ADeleteRacingThePostingOfTheFirstStock)
{
    constexpr int Rounds = 40;
    switches.ONLY_DELETE_ZERO_BALANCE_QTY = "T";
    int stockOfGoneItem = 0, deleted = 0, posted = 0;
    for (int round = 0; round < Rounds; ++round) {
        const std::string where = "round " + std::to_string(round);
        db::exec(stk, "DELETE FROM STK_MOVEMENT");
        db::exec(app, "DELETE FROM MAS_STOCK");
        item();
        const QString id = heldAdjustment(5);
        TdmStock &m = module();
        ASSERT_TRUE(m.tblStock->locate("M_PLUCODE", "P1")) << where;
        ThreadSafeDialogs dialogs;
        PostingResult result = PostingResult::Refused;
        bool removed = false;
        testsupport::together(
            [&] { removed = RunGuarded([&] { m.tblStock->remove(); }); },
            testsupport::guarded("posting", [&] {
                Workstation poster(env, "Poster", "A");
                result = documents::DocumentPosting(*poster.dm, posting()).Update(id, "H");
            }));
        const bool gone = !itemThere();
        const QString status = db::scalar(stk, "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
        if (gone && (balanceRows() > 0 || status == "P"))
            ++stockOfGoneItem;
        if (gone) {
            ++deleted;
            EXPECT_TRUE(removed) << where;
            EXPECT_NE(result, PostingResult::Done) << where;
            EXPECT_EQ(status, "H") << where;
        } else {
            ++posted;
            EXPECT_EQ(result, PostingResult::Done) << where;
            EXPECT_DOUBLE_EQ(balance(), 5) << where;
            EXPECT_EQ(dialogs.all(), QStringList{StockedText}) << where;
        }
        for (const QString &text : dialogs.all())
            EXPECT_TRUE(text == StockedText || text.startsWith(GoneText)) << where << ": " << text.toStdString();
    }
    EXPECT_EQ(stockOfGoneItem, 0) << "rounds that left stock on a deleted item (" << deleted << " deleted, "
                                  << posted << " posted)";
}
