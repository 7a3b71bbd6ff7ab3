// Payment vouchers saved while another user stamps the same master, on
// connections of their own: the save and its change stamp both land, and
// nobody is told that a save which went through failed.
#include "MastersFixture.h"

#include "masters/frm_PaymentVoucher.h"
#include "shell/frm_FileMain.h"

#include "tests/support/Races.h"

#include <QMutex>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Nav = TDBNavigator;

class PaymentVoucherRaceTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        grant({"CHGMAS", "DELMAS"});
        SetClockForTests([this] { return now; });
    }
    QDateTime now{QDate(2024, 9, 10), QTime(14, 5)};
};

} // namespace

// The other user's stamp is held by its transaction while the window saves:
// the window's stamp waits for it and then writes its own.
TEST_F(PaymentVoucherRaceTest, AStampHeldByAnotherUserIsWaitedForAndWritten)
{
    for (const bool stampedBefore : {true, false}) {
        SCOPED_TRACE(stampedBefore ? "the master stamped before" : "the master's first stamp");
        db::exec(env.db("POSSTK"), "DELETE FROM MAS_DATE_UPDATE");
        if (stampedBefore)
            WriteDateUpdate(env.db("POSSTK"), "PAYVCH");
        env.dialogs().clear();
        TfrmPaymentVoucher frm;
        db::Table &t = frm.tblMaster();
        frm.DBNavigator1->BtnClick(Nav::Insert);
        t["M_TYPE"].setValue("GV");
        t["M_BATCH"].setValue("001");
        db::Database other = db::connectDirect("VoucherOtherUser", env.dbFile("POSSTK"));
        std::atomic<bool> holding{false};
        std::thread user(testsupport::guarded("other user", [&] {
            db::Transaction tx(other);
            db::exec(other,
                     "UPDATE OR INSERT INTO MAS_DATE_UPDATE (M_FILE, M_UPDATE) VALUES ('PAYVCH', ?) MATCHING (M_FILE)",
                     {QDateTime(QDate(2024, 9, 10), QTime(14, 0))});
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            tx.commit();
        }));
        while (!holding)
            std::this_thread::yield();
        frm.DBNavigator1->BtnClick(Nav::Post);
        user.join();
        db::disconnect("VoucherOtherUser");
        EXPECT_EQ(t.state(), db::Dataset::State::Browse);
        EXPECT_EQ(env.dialogs().texts(), QStringList());
        EXPECT_EQ(stamps().value("PAYVCH"), now);   // the later save's stamp
    }
}

// Two users stamping the master at the same moment, many rounds (every
// other one the master's first stamp): every stamp is written.
TEST_F(PaymentVoucherRaceTest, TwoUsersStampingAtOnceBothSucceed)
{
    constexpr int Rounds = 100;
    db::Database one = db::connectDirect("VoucherStampOne", env.dbFile("POSSTK"));
    db::Database two = db::connectDirect("VoucherStampTwo", env.dbFile("POSSTK"));
    QMutex lock;
    QStringList failures;
    for (int round = 0; round < Rounds; ++round) {
        if (round % 2 == 0)
            db::exec(env.db("POSSTK"), "DELETE FROM MAS_DATE_UPDATE");
        const auto stamp = [&](db::Database stk) {
            return [&, stk] {
                try {
                    WriteDateUpdate(stk, "PAYVCH");
                } catch (const db::DbError &e) {
                    QMutexLocker locked(&lock);
                    failures << e.text();
                }
            };
        };
        testsupport::together(stamp(one), stamp(two));
    }
    EXPECT_EQ(failures.size(), 0) << failures.value(0).toStdString();
    EXPECT_EQ(stamps().value("PAYVCH"), now);
    db::disconnect("VoucherStampOne");
    db::disconnect("VoucherStampTwo");
}
