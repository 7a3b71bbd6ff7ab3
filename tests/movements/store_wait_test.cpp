// A posting whose store another posting holds waits for the store, up to
// the process's store wait, rather than being refused at once: it takes the
// store as soon as the other lets it go, and is refused (Busy) only when the
// wait runs out; with no wait set it is refused at once, as before.
#include "MovementFixture.h"

#include "stock/StockLedger.h"

#include <QElapsedTimer>
#include <thread>

namespace {

class StoreWaitTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        other = db::connectDirect("CoStoreWaitOther", env.dbFile("POSSYS"));
    }
    void TearDown() override
    {
        stock::SetStoreWait(0);
        db::disconnect("CoStoreWaitOther");
        MovementTest::TearDown();
    }
    db::Database other;
};

} // namespace

TEST_F(StoreWaitTest, ABusyStoreIsWaitedForUntilItIsLetGoOrTheWaitRunsOut)
{
    stock::StoreHold first(other, "S01");
    ASSERT_EQ(first.take("A"), stock::StoreHold::Outcome::Taken);

    // no wait: refused at once
    QElapsedTimer clock;
    clock.start();
    {
        stock::StoreHold second(sys(), "S01");
        EXPECT_EQ(second.take("T"), stock::StoreHold::Outcome::Busy);
    }
    EXPECT_LT(clock.elapsed(), 1000);

    // a wait that runs out while the store stays busy
    stock::SetStoreWait(400);
    clock.restart();
    {
        stock::StoreHold second(sys(), "S01");
        EXPECT_EQ(second.take("T"), stock::StoreHold::Outcome::Busy);
    }
    EXPECT_GE(clock.elapsed(), 400);

    // the other posting lets the store go meanwhile: taken then, long before the wait's end
    stock::SetStoreWait(20000);
    std::thread release([&first] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first.release();
    });
    clock.restart();
    stock::StoreHold second(sys(), "S01");
    const stock::StoreHold::Outcome taken = second.take("T");
    const qint64 waited = clock.elapsed();
    release.join();
    EXPECT_EQ(taken, stock::StoreHold::Outcome::Taken);
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 10000);
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString(), "T");
    second.release();
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString(), "");
}
