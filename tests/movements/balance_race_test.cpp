// Two writers moving one balance row at the same moment, many rounds, each
// round its own transaction on its own connection, each writing as the
// postings write (their moves held and run several rows a statement, a
// receipt's row read and locked by the posting's own read): the row ends
// with the exact sum of the rounds that committed (a value computed from the
// row is never written over the other writer's change). Then the same
// through the engine: a transfer into a store while another user posts an
// adjustment there.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "documents/uni_StockW.h"
#include "platform/db/BatchStatement.h"
#include "platform/db/Errors.h"
#include "shell/StoreLock.h"
#include "stock/ReceivingLedger.h"
#include "stock/StockLedger.h"

#include "RacingRounds.h"
#include "tests/support/Races.h"

#include <QMutex>
#include <atomic>
#include <thread>

using namespace documents;

namespace {

constexpr int Rounds = 40;

struct Writer {
    const char *name;
    bool rounding;
    const char *column;   // the column the rounds move
    double start;
    double perRound;      // what one committed round adds to it
    std::function<void(db::Database)> write;
};

const stock::BalanceKey P1{"S01", "P1", "1", "P1-1"};

// A posting's moves of the round: held, then run at its last line. With
// `rowsPerBlock` above 1 two moves of the row go as one block statement (a
// server's path); otherwise each runs alone (the embedded engine's).
template <typename Move>
std::function<void(db::Database)> posted(Move move, int rowsPerBlock = 1, int moves = 1)
{
    return [move, rowsPerBlock, moves](db::Database stk) {
        stock::BalanceMoves held(stk, rowsPerBlock);
        for (int i = 0; i < moves; ++i)
            held.move(P1, move, 0);
        held.flush();
    };
}

std::vector<Writer> writers()
{
    const auto adjust = [](bool rounded) {
        stock::BalanceMove move;
        move.counter = stock::Counter::Adjust;
        move.balance = move.quantity = 1.25;
        move.rounded = rounded;
        return move;
    };
    // the receiving posting's read: its rows read WITH LOCK before the first
    // line; a row missing there is taken when its line comes
    const auto receipt = [](db::Database stk) {
        const std::vector<db::Row> rows = RowsForKeyPairs(stk, stock::ReceiptRowsSelect(), "S_STORE", "S01",
                                                          "S_PLULINKID", {"P1-1"}, " WITH LOCK");
        const stock::ReceiptRow before =
            rows.empty() ? stock::TakeReceiptRow(stk, P1, nullptr) : stock::ReceiptRowOf(rows.front());
        stock::ReceiptWrite w;
        w.received = 2;
        w.receivedCost = 7;
        stock::WriteReceipt(stk, P1, before, w, stock::ReceiptRounding::FromProgram(), QDateTime::currentDateTime());
    };
    const auto returned = [](db::Database stk) {
        stock::ReturnOut out;
        out.quantity = 1;
        out.costAtAverage = true;
        stock::TakeReturned(stk, P1, out, nullptr);
    };
    stock::StoreMove transferIn;
    transferIn.counter = stock::Counter::TransferIn;
    transferIn.balance = transferIn.quantity = 3;
    transferIn.cost = 9.0;
    return {
        {"adjustment, rounding on", true, "S_BALANCE", 100, 1.25, posted(adjust(true))},
        {"adjustment, rounding off", false, "S_BALANCE", 100, 1.25, posted(adjust(false))},
        {"adjustment, rounding off, two moves a block", false, "S_BALANCE", 100, 2.5,
         posted(adjust(false), db::RowsPerRemoteBlock, 2)},
        {"adjustment counter, rounding on", true, "S_YADJUST", 0, 1.25, posted(adjust(true))},
        {"receipt", true, "S_BALANCE", 100, 2, receipt},
        {"receipt cost", true, "S_RECEIVE_COST", 0, 7, receipt},
        {"return", true, "S_BALANCE", 1000, -1, returned},
        {"transfer in", false, "S_BALANCE", 100, 3, posted(transferIn)},
        {"transfer in, two moves a block", false, "S_TRFIN_COST", 0, 18, posted(transferIn, db::RowsPerRemoteBlock, 2)},
        {"commitment, rounding on", true, "S_COMMIT_IN", 0, 1,
         [](db::Database stk) { stock::AddCommitIn(stk, P1, 1, nullptr); }},
        {"commitment released", true, "S_COMMIT_IN", 1000, -1,
         [](db::Database stk) {
             stock::ReleaseCommitIn(stk, "S01", "P1-1", 1, stock::ReceiptRounding::FromProgram());
         }},
    };
}

} // namespace

class BalanceRaceTest : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        saved = {GENERAL_ROUNDING_CALCULATION, GENERAL_ROUNDING_METHOD, QtyRoundDigits, CosRoundDigits};
        GENERAL_ROUNDING_METHOD = 0;
        QtyRoundDigits = CosRoundDigits = AmtRoundDigits = -2;
    }
    void TearDown() override
    {
        std::tie(GENERAL_ROUNDING_CALCULATION, GENERAL_ROUNDING_METHOD, QtyRoundDigits, CosRoundDigits) = saved;
        MovementTest::TearDown();
    }
    double value(const QString &column, const QString &store = "S01")
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = 'P1-1'",
                          {store})
            .toDouble();
    }
    std::tuple<bool, int, int, int> saved;
};

TEST_F(BalanceRaceTest, TwoWritersOfOneBalanceRowEndWithTheExactSum)
{
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.name);
        GENERAL_ROUNDING_CALCULATION = w.rounding;
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                        " VALUES ('S01', 'P1', '1', 'P1-1', 100, 3.5)");
        db::exec(stk(), QStringLiteral("UPDATE STK_MOVEMENT SET %1 = ?").arg(w.column), {w.start});
        const QStringList names{"CoBalanceRaceA", "CoBalanceRaceB"};
        RacingRounds rounds;
        const auto run = [&](const QString &name) { rounds.run(name, env.dbFile("POSSTK"), Rounds, w.write); };
        testsupport::together([&] { run(names[0]); }, [&] { run(names[1]); });
        for (const QString &n : names)
            db::disconnect(n);
        const int committed = rounds.committed;
        const QStringList &failures = rounds.failures;
        EXPECT_TRUE(failures.isEmpty()) << failures.join(" | ").toStdString();
        EXPECT_GT(committed, Rounds) << "most rounds commit";
        EXPECT_NEAR(value(w.column), w.start + committed * w.perRound, 1e-6) << committed;
    }
}

// A transfer from S02 into S01 and an adjustment posted in S01 by another
// user, rounding on, round after round: S01's row moves by exactly what
// the documents say; a posting that found the store held moved nothing and
// posts afterwards.
TEST_F(BalanceRaceTest, ATransferIntoAStoreRacingAnAdjustmentThereEndsWithTheExactSum)
{
    SetLogSettings(LogSettings());   // the log file is not shared between threads
    GENERAL_ROUNDING_CALCULATION = true;
    addStore("S02");
    setBalance("P1", 50, "S01");
    setBalance("P1", 500, "S02");
    testsupport::ThreadSafeDialogs dialogs;
    testsupport::Workstation<TdmTransferOut> transfers(env, "Trf");
    testsupport::Workstation<TdmAdjustment> adjustments(env, "Adj");
    transfers.dm->Store = "S02";
    adjustments.dm->Store = "S01";
    PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;
    for (int round = 0; round < 12; ++round) {
        const QString transfer = transfers.dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S01' WHERE S_ID = ?", {transfer});
        LineInput t = line("P1", 3, 3.5);
        t.values = {{"S_COSTTOTAL", 10.5}, {"S_AVGCOST", 3.5}};
        ASSERT_TRUE(transfers.dm->AddLines(transfer, "H", {t}));
        const QString adjustment = adjustments.dm->NewDocument();
        ASSERT_GT(adjustments.dm->AddLine(adjustment, "H", line("P1", 1.25)), 0);

        PostingResult rt{}, ra{};
        testsupport::together([&] { rt = DocumentPosting(*transfers.dm, s).Update(transfer, "H"); },
                              [&] { ra = DocumentPosting(*adjustments.dm, s).Update(adjustment, "H"); });
        EXPECT_TRUE(rt == PostingResult::Done || ra == PostingResult::Done);
        // the one refused moved nothing and posts once the store is free
        if (rt != PostingResult::Done) {
            EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", transfer), "H");
            EXPECT_EQ(DocumentPosting(*transfers.dm, s).Update(transfer, "H"), PostingResult::Done);
        }
        if (ra != PostingResult::Done) {
            EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", adjustment), "H");
            EXPECT_EQ(DocumentPosting(*adjustments.dm, s).Update(adjustment, "H"), PostingResult::Done);
        }
    }
    EXPECT_NEAR(value("S_BALANCE"), 50 + 12 * (3 + 1.25), 1e-6) << dialogs.all().join(" | ").toStdString();
    EXPECT_NEAR(value("S_TRFIN"), 12 * 3, 1e-6);
    EXPECT_NEAR(value("S_ADJUST"), 12 * 1.25, 1e-6);
    EXPECT_NEAR(value("S_BALANCE", "S02"), 500 - 12 * 3, 1e-6);
    for (const char *store : {"S01", "S02"})
        EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = ?", {store})
                      .toString()
                      .trimmed(),
                  "")
            << "every store mark let go";
    for (const QString &text : dialogs.all())
        EXPECT_TRUE(text.startsWith(StoreLockedText)) << text.toStdString();
}

// A transfer whose destination another posting holds is refused before
// anything starts, naming the busy store; the holder's mark stays, this
// posting's own is free afterwards.
TEST_F(BalanceRaceTest, ATransferIntoAHeldStoreMovesNothing)
{
    addStore("S02");
    setBalance("P1", 50, "S01");
    setBalance("P1", 500, "S02");
    auto dm = module("O");
    dm->Store = "S02";
    const QString id = dm->NewDocument();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S01' WHERE S_ID = ?", {id});
    LineInput t = line("P1", 3, 3.5);
    t.values = {{"S_COSTTOTAL", 10.5}, {"S_AVGCOST", 3.5}};
    ASSERT_TRUE(dm->AddLines(id, "H", {t}));
    PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;

    ASSERT_EQ(WriteDocumentUpdate(sys(), "S01", "A").result, LockResult::Taken);
    EXPECT_EQ(DocumentPosting(*dm, s).Update(id, "H"), PostingResult::Refused);
    EXPECT_TRUE(env.dialogs().texts().last().startsWith(StoreLockedText)) << env.dialogs().texts().last().toStdString();
    EXPECT_TRUE(env.dialogs().texts().last().contains("S01")) << env.dialogs().texts().last().toStdString();
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
    EXPECT_NEAR(value("S_BALANCE", "S01"), 50, 1e-9);
    EXPECT_NEAR(value("S_BALANCE", "S02"), 500, 1e-9);
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S02'").toString().trimmed(), "");
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString().trimmed(), "A")
        << "the holder's mark is left alone";

    ASSERT_EQ(WriteDocumentUpdate(sys(), "S01", QString()).result, LockResult::Taken);
    EXPECT_EQ(DocumentPosting(*dm, s).Update(id, "H"), PostingResult::Done);
    EXPECT_NEAR(value("S_BALANCE", "S01"), 53, 1e-9);
    EXPECT_NEAR(value("S_BALANCE", "S02"), 497, 1e-9);
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString().trimmed(), "");
}
