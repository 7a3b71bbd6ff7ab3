// Two users giving the same new item its opening stock in the same store at
// the same moment, each on connections of its own: the store gets the
// opening once, whichever of them commits first.
#include "ItemFixture.h"

#include "items/OpeningBalance.h"
#include "stock/StockLedger.h"

#include "tests/support/Races.h"

namespace {

constexpr int Rounds = 30;

class OpenBalanceRaceTest : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('0001', 'One', 'P1')");
        addItem("A100");
    }
};

TEST_F(OpenBalanceRaceTest, TwoUsersOpeningOneStoreAtOnceGiveItOneOpening)
{
    const opening::Item item{"A100", "A100", "A100-A100", 2};
    const std::vector<opening::StoreRow> rows{{"0001", "One", 10}};
    db::Database first = db::connectDirect("OpenRaceFirst", env.dbFile("POSSTK"));
    db::Database second = db::connectDirect("OpenRaceSecond", env.dbFile("POSSTK"));
    int twice = 0;
    for (int round = 0; round < Rounds; ++round) {
        db::exec(stk, "DELETE FROM STK_MOVEMENT");
        std::atomic<int> made{0};
        const auto open = [&](db::Database stk) {
            return testsupport::guarded("opening", [&made, &item, &rows, stk] {
                int created = 0;
                opening::Post(stk, item, rows, false, {}, QDate(2024, 5, 6), &created);
                made += created;
            });
        };
        testsupport::together(open(first), open(second));
        const double balance = stock::Balance(stk, "0001", "A100-A100");
        if (balance != 10)
            ++twice;
        EXPECT_EQ(made, 1) << "round " << round;
        EXPECT_DOUBLE_EQ(db::scalar(stk, "SELECT S_OPENBAL FROM STK_MOVEMENT WHERE S_STORE = '0001'").toDouble(), 10);
    }
    EXPECT_EQ(twice, 0) << "rounds whose store got the opening twice";
    db::disconnect("OpenRaceFirst");
    db::disconnect("OpenRaceSecond");
}

} // namespace
