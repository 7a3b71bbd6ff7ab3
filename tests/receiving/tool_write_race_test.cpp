// The note's writers against another workstation's change of the same note
// on real databases: what a tool writes back is computed from the lines as
// the other user left them.
#include "ReceivingFixture.h"

#include "documents/DocumentWriter.h"
#include "platform/ui/Guard.h"
#include "receiving/ReceivingBulkTools.h"
#include "tests/support/Races.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace receiving;

namespace {

class ReceivingWriteRaceTest : public ReceivingTest {
protected:
    void SetUp() override
    {
        ReceivingTest::SetUp();
        SetLogSettings(LogSettings());
        other = db::connectDirect("CoWriteRaceStk", env.dbFile("POSSTK"));
    }
    void TearDown() override
    {
        db::disconnect("CoWriteRaceStk");
        ReceivingTest::TearDown();
    }
    db::Database other;
};

} // namespace

// Another user's typed cost, written and held uncommitted while "=" starts:
// the currency tool waits for it and writes back figures of the line as it
// then stands. Read before the wait, it put the old cost total back under the
// new cost.
TEST_F(ReceivingWriteRaceTest, TheCurrencyIsTakenIntoTheLinesAsAnotherUserLeftThem)
{
    const QString id = noteWith({4, 5});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 2, S_FOREIGN = 1 WHERE S_ID = ?", {id});
    ASSERT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 10);
    std::atomic<bool> held{false}, finished{false};
    std::thread typing(testsupport::guarded("typed cost", [&] {
        db::Transaction tx(other);
        const bool written = documents::WriteDocument(
            other, documents::FindKind("R")->kind, id, "H",
            [&](documents::DocumentWriter &w) { w.SetLine(1, {{"S_COST", 7.0}, {"S_COSTTOTAL", 28.0}}); }, true);
        EXPECT_TRUE(written);
        held = true;
        testsupport::pauseWhileRunning(finished);
        tx.commit();
    }));
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool converted = false;
    EXPECT_TRUE(ui::RunGuarded([&] { converted = TakeCurrencyIntoLines(*dm, id); }));
    finished = true;
    typing.join();
    EXPECT_TRUE(converted) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 7);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 28) << "the other user's total kept";
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 7);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 28);
    EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 28 + 12.5);
}
