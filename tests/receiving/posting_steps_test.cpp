// The receiving posting with the steps the program registers at start-up
// (item and supplier costs, the reversal of goods in transit) rather than
// test doubles: a note in transit posts with its costs written and its
// transit taken back, and a failure on a later line leaves the item's cost,
// its cost memo, the supplier rows and the transit as they were.
#include "PostingFixture.h"
#include "LineTyping.h"

#include "receiving/ReceivingItemCosts.h"
#include "receiving/ReceivingTransit.h"

using namespace receiving;
using documents::PostingResult;

namespace {
// Starts from the base fixture and then registers the program's own cost and transit steps, so
// post() runs them instead of test doubles. REPLACE_UNIT_COST_RECV is switched on because both
// tests watch the item's unit cost. The helpers build a held note in transit and read back what
// the steps leave in the item master, the cost memo and the supplier rows.
class ReceivingRegisteredStepsTest : public ReceivingPostingTest {
protected:
    void SetUp() override
    {
        ReceivingPostingTest::SetUp();
        RegisterReceivingItemCosts();
        RegisterTransit();
        setup("REPLACE_UNIT_COST_RECV", "T");
    }
    QString inTransit(const std::vector<std::pair<QString, double>> &items, double costOfFirst)
    {
        const QString note = noteOf(items);
        EXPECT_TRUE(TypeIntoLine(*dm, note, 1, Typed::Cost, costOfFirst));
        EXPECT_TRUE(WriteTransit(stk(), note, TransitMove::Send, "H", "ADM", QDate::currentDate(), false));
        EXPECT_EQ(header(note, "S_TRANSIT").toString(), "T");
        return note;
    }
    QVariant item(const QString &plulinkid, const QString &column)
    {
        return db::scalar(app(), "SELECT " + column + " FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid});
    }
    QString memo(const QString &plulinkid)
    {
        return db::scalar(env.db("POSHIS"), "SELECT M_COST_MEMO FROM MAS_STOCK_LOG WHERE M_PLULINKID = ?", {plulinkid})
            .toString();
    }
    int supplierRows(const QString &plulinkid)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_STOCK_SUPP WHERE S_PLULINKID = ?", {plulinkid}).toInt();
    }
};
} // namespace

TEST_F(ReceivingRegisteredStepsTest, ANoteInTransitPostsWithItsCostsAndTheTransitTakenBack)
{
    const double before = item("P1-1", "M_UNITCOST").toDouble();
    // 4 above the master's cost, so that the new unit cost and the old one kept beside it can be
    // told apart.
    const QString note = inTransit({{"P1", 2}, {"P2", 3}}, before + 4);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_TRANSIT_IN").toDouble(), 2);

    ASSERT_EQ(post(note), PostingResult::Done) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_EQ(header(note, "S_STATUS").toString(), "P");
    EXPECT_EQ(header(note, "S_TRANSIT").toString(), "F");
    // The 2 units leave the transit as they enter the balance, so they are not counted in both.
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_TRANSIT_IN").toDouble(), 0);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_BALANCE").toDouble(), 2);
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST").toDouble(), before + 4);
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST_OLD").toDouble(), before);
    EXPECT_EQ(item("P1-1", "M_UNITCOST_FROM").toString().trimmed(), "Stock Receiving");
    EXPECT_TRUE(memo("P1-1").contains("Stock Receiving")) << memo("P1-1").toStdString();
    EXPECT_EQ(supplierRows("P1-1"), 1);
    EXPECT_EQ(supplierRows("P2-1"), 1);
}

TEST_F(ReceivingRegisteredStepsTest, AFailureOnALaterLineLeavesCostsMemoSupplierRowsAndTransitAsTheyWere)
{
    const double before = item("P1-1", "M_UNITCOST").toDouble();
    const QString note = inTransit({{"P1", 2}, {"P2", 3}, {"P3", 1}}, before + 4);
    // The trigger lets a P3-1 row with balance 0 through, so taking back the transit does not set
    // it off. It fires only when the third line brings its quantity into the balance, after the
    // first two lines.
    db::exec(stk(), "CREATE EXCEPTION E_TEST_FAIL 'third line refused'");
    db::exec(stk(), "CREATE TRIGGER T_TEST_FAIL FOR STK_MOVEMENT BEFORE INSERT OR UPDATE AS BEGIN"
                    " IF (NEW.S_PLULINKID = 'P3-1' AND NEW.S_BALANCE <> 0) THEN EXCEPTION E_TEST_FAIL; END");

    EXPECT_EQ(post(note), PostingResult::RolledBack);
    EXPECT_TRUE(env.dialogs().last().endsWith("The database will be roll back.")) << env.dialogs().last().toStdString();
    EXPECT_EQ(header(note, "S_STATUS").toString(), "H");
    EXPECT_EQ(header(note, "S_TRANSIT").toString(), "T");
    // The transit is back at 2 and the header at T, so the reversal is undone together with the
    // lines.
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_TRANSIT_IN").toDouble(), 2);
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_BALANCE").toDouble(), 0);
    EXPECT_DOUBLE_EQ(item("P1-1", "M_UNITCOST").toDouble(), before);
    EXPECT_TRUE(memo("P1-1").isEmpty()) << memo("P1-1").toStdString();
    EXPECT_EQ(supplierRows("P1-1"), 0);
    EXPECT_EQ(storeMark(), "");
}
