// A transfer posted by two workstations at once moves stock once; a posting
// process killed in the middle of its transaction leaves both stores as
// they were.
#include "TransferFixture.h"

#include "documents/StoreMarks.h"
#include "documents/uni_StockW.h"
#include "movements/TransferEntry.h"
#include "movements/TransferTools.h"
#include "shell/StoreLock.h"

#include "tests/support/Races.h"
#include "tests/support/KilledPosting.h"
#include "tests/support/ToolRace.h"

#include <QMutex>
#include <QProcess>
#include <atomic>
#include <csignal>
#include <thread>

using LockedDialogs = testsupport::ThreadSafeDialogs;
using Station = testsupport::Workstation<TdmTransferOut>;

using namespace documents;

// Whichever station comes second must be turned away, either by the store's mark or by finding the
// transfer already changed. Both outcomes are allowed, as the timing decides between them.
TEST_F(TransferTest, TwoWorkstationsPostingOneTransferMoveStockOnce)
{
    SetLogSettings(LogSettings());   // the log file is not shared between threads
    stockRow("S01", "P1", 20, 1.70);
    stockRow("S02", "P1", 3, 1.50);
    const QString id = transferWith({{"P1", 5, 10, 1.8}, {"K1", 1, 9, 9}});
    // The fixture's own module is dropped before the threads start; from here on each thread works
    // through the module of its own station.
    dm.reset();
    LockedDialogs dialogs;
    Station a(env, "A"), b(env, "B");
    a.dm->Store = b.dm->Store = "S01";
    PostingResult ra{}, rb{};
    // A simple starting gate: each thread counts itself in and spins until both have arrived, so
    // the two Update calls begin as close together as possible.
    std::atomic<int> ready{0};
    auto run = [&](Station &s, PostingResult &r) {
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        // Both stations pass H, the status the transfer has when the race begins, though it may be
        // P by the time the slower one gets through.
        r = DocumentPosting(*s.dm, posting()).Update(id, "H");
    };
    std::thread first(run, std::ref(a), std::ref(ra)), second(run, std::ref(b), std::ref(rb));
    first.join();
    second.join();
    // Exactly one success is required: two would mean stock moved twice, none that the stations
    // blocked each other.
    EXPECT_EQ(int(ra == PostingResult::Done) + int(rb == PostingResult::Done), 1) << dialogs.all().join("|").toStdString();
    EXPECT_DOUBLE_EQ(row("S01", "P1").at(0).toDouble(), 15);
    EXPECT_DOUBLE_EQ(row("S02", "P1").at(0).toDouble(), 8);
    // One package holds two of C1, so 4 here would show a second posting even if the plain item
    // looked right.
    EXPECT_DOUBLE_EQ(row("S02", "C1").at(0).toDouble(), 2);
    EXPECT_EQ(status(id), "P");
    EXPECT_EQ(mark(), "");
    for (const QString &text : dialogs.all())
        EXPECT_TRUE(text == StoreLockedText || text == DocumentChangedText) << text.toStdString();
}

TEST_F(TransferTest, AKilledPostingLeavesBothStoresUnchanged)
{
    stockRow("S01", "P1", 20, 1.70);
    stockRow("S02", "P1", 3, 1.50);
    stockRow("S01", "C1", 30, 1.20);
    // P1 stands on the first and the last line, so the successful posting at the end must add up
    // two lines for one balance row.
    const QString id = transferWith({{"P1", 5, 10, 1.8}, {"K1", 1, 9, 9}, {"P2", 1, 4, 4}, {"P1", 1, 2, 1.8}});
    const auto rows = allRows();
    QProcess child;
    // The child is a separate process working on the same database files. The helper returns an
    // empty text once the child has said that it is posting, and otherwise the reason it failed.
    const QString failed = testsupport::StartAndWaitUntilItSays(
        child, TRANSFER_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), id}, "posting");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    // A killed process runs no roll-back or clean-up of its own, so what is checked below rests on
    // the database discarding the unfinished transaction.
    ASSERT_TRUE(testsupport::KillNow(child));

    EXPECT_EQ(allRows(), rows) << "neither store changed";
    EXPECT_EQ(status(id), "H");
    EXPECT_EQ(lineStatuses(id), QStringList(4, "H"));
    // The dead process must not keep the store locked: its mark counts as free, or the posting
    // below would be refused.
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken) << "its holder is gone";

    ASSERT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done) << env.dialogs().texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(row("S01", "P1").at(0).toDouble(), 14);
    EXPECT_DOUBLE_EQ(row("S02", "P1").at(0).toDouble(), 9);
}

// Both stores' marks are taken before the transaction, in store-code order:
// a busy destination refuses the posting plainly, naming the store, and
// nothing was started; two transfers between two stores in opposite
// directions posted at once never roll back.
TEST_F(TransferTest, ABusyDestinationRefusesBeforeAnythingStarts)
{
    stockRow("S01", "P1", 20, 1.70);
    const QString id = transferWith({{"P1", 5, 10, 1.8}});
    // The destination is marked through a separate connection, so to the posting it looks like
    // another user's work.
    const db::Database other = db::connectDirect("CoDestinationHolder", env.dbFile("POSSYS"));
    ASSERT_EQ(WriteDocumentUpdate(other, "S02", "R").result, LockResult::Taken);
    EXPECT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().texts().value(0), StoreLockedTextOf("S02"));
    // The check before it compares the message with the same function that builds it, so this one
    // makes sure that the store's code really appears in the text.
    EXPECT_TRUE(StoreLockedTextOf("S02").contains("S02"));
    EXPECT_EQ(status(id), "H");
    EXPECT_DOUBLE_EQ(row("S01", "P1").at(0).toDouble(), 20);
    EXPECT_EQ(mark(), "") << "the source's mark is let go";
    // An empty mark releases the store. The same transfer then posts, which shows that the refusal
    // left nothing behind to block it.
    ASSERT_EQ(WriteDocumentUpdate(other, "S02", "").result, LockResult::Taken);
    EXPECT_EQ(DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);
    db::disconnect("CoDestinationHolder");
}

TEST_F(TransferTest, TransfersBetweenTwoStoresInOppositeDirectionsNeverRollBack)
{
    SetLogSettings(LogSettings());   // the log file is not shared between threads
    stockRow("S01", "P1", 1000, 1.70);
    stockRow("S02", "P1", 1000, 1.50);
    constexpr int Rounds = 15;
    QStringList there, back;
    for (int i = 0; i < Rounds; ++i) {
        there << transferWith({{"P1", 1, 2, 1.8}});
        // The module's store is switched to create a transfer that starts in S02, then put back so
        // that the next transferWith starts from S01 again.
        dm->Store = "S02";
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S01' WHERE S_ID = ?", {id});
        EXPECT_TRUE(dm->AddLines(id, "H", {line("P1", 1, 2)}));
        back << id;
        dm->Store = "S01";
    }
    dm.reset();
    LockedDialogs dialogs;
    Station a(env, "A"), b(env, "B");
    a.dm->Store = "S01";
    b.dm->Store = "S02";
    int done = 0, rolledBack = 0;
    // Each round races one transfer of each direction. If each posting marked its own source
    // first, the two could hold one store each and wait for the other; a shared order rules that
    // out.
    for (int i = 0; i < Rounds; ++i) {
        PostingResult ra{}, rb{};
        testsupport::together([&] { ra = DocumentPosting(*a.dm, posting()).Update(there[i], "H"); },
                              [&] { rb = DocumentPosting(*b.dm, posting()).Update(back[i], "H"); });
        for (const PostingResult r : {ra, rb}) {
            done += r == PostingResult::Done;
            rolledBack += r == PostingResult::RolledBack;
        }
    }
    EXPECT_EQ(rolledBack, 0) << dialogs.all().join("|").toStdString();
    // Refused transfers are not tried again, so the number posted varies from run to run. At least
    // one is demanded, or the balance checks below would hold without any stock having moved.
    EXPECT_GT(done, 0);
    for (const QString &text : dialogs.all())
        EXPECT_TRUE(text == StoreLockedText || text == StoreLockedTextOf("S01") || text == StoreLockedTextOf("S02"))
            << text.toStdString();
    // what was posted moved once, both ways
    const double postedThere =
        db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_STORE_FROM = 'S01' AND S_STATUS = 'P'").toDouble();
    const double postedBack =
        db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_STORE_FROM = 'S02' AND S_STATUS = 'P'").toDouble();
    // Each transfer moves one piece, so counting posted headers gives the quantity. With 15 posted
    // there and 12 back, S01 holds 997 and S02 1003; together they stay at 2000.
    EXPECT_DOUBLE_EQ(row("S01", "P1").at(0).toDouble(), 1000 - postedThere + postedBack);
    EXPECT_DOUBLE_EQ(row("S02", "P1").at(0).toDouble(), 1000 + postedThere - postedBack);
    EXPECT_EQ(mark(), "");
}

// The transfer's tools racing another workstation's posting of the same
// transfer: a transfer posted before a tool began keeps its lines; a tool
// that went through has its whole change in the posted transfer.
TEST_F(TransferTest, TheToolsNeverChangeATransferPostedBeforeThem)
{
    SetLogSettings(LogSettings());   // the log file is not shared between threads
    stockRow("S01", "P1", 100000, 1.70);
    stockRow("S01", "P2", 100000, 4.00);
    movements::CloneBuffer buffer;
    movements::ToolState shown;
    shown.destination = "S02";
    // The buffer is filled once, before any race, with a single line. A paste that went through
    // therefore turns a two-line transfer into one of three lines.
    ASSERT_TRUE(movements::CloneCopy(*dm, transferWith({{"P2", 1, 4, 4}}), shown, buffer));
    // Makes a fresh transfer for a race. A total of 20 at 10 percent gives both lines a tax of 2,
    // a value that shows whether the recomputation took place.
    const auto held = [&] {
        const QString id = transferWith({{"P1", 1, 2, 1.8}, {"P2", 2, 8, 4}});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_TOTAL = 20, S_GST_PCN_O = 10 WHERE S_ID = ?", {id});
        return id;
    };
    const auto lines = [&](const QString &id, const QString &condition) {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND " + condition, {id}).toInt();
    };
    LockedDialogs dialogs;
    Station poster(env, "A"), user(env, "B");
    poster.dm->Store = user.dm->Store = "S01";
    // Each case gives a name, a way to make the transfer, the tool to run and a test of whether
    // the tool's change is in the lines.
    const testsupport::ToolRaceCase cases[] = {
        {"FOC stock", held, [&](const QString &id) { return movements::FocStock(*user.dm, id, 1); },
         [&](const QString &id) { return lines(id, "S_SEQNO = 1 AND S_AVGCOST = 0") == 1; }},
        {"line taxes recomputed", held, [&](const QString &id) { return movements::RecomputeLineTaxes(*user.dm, id); },
         [&](const QString &id) {
             // The tool changes several lines, so a count of 1 would mean that the posting came in
             // between them.
             const int n = lines(id, "S_GST_TAX_O = 2");
             EXPECT_TRUE(n == 0 || n == 2) << "the taxes of part of the lines";
             return n > 0;
         }},
        {"clone paste", held,
         [&](const QString &id) { return movements::ClonePaste(*user.dm, id, shown, buffer) > 0; },
         [&](const QString &id) { return lines(id, "1 = 1") == 3; }},
    };
    for (const testsupport::ToolRaceCase &c : cases) {
        const testsupport::ToolRaceOutcome outcome = testsupport::RaceToolWithPosting(c, [&](const QString &id) {
            return DocumentPosting(*poster.dm, posting()).Update(id, "H") == PostingResult::Done;
        });
        // At least one run must have the tool arriving after the posting; otherwise the refusal
        // this test is about was never tried.
        EXPECT_GT(outcome.toolAfterPosting, 0) << c.what.toStdString();
    }
    // The paste question is allowed among the refusals because a paste asks it before doing its
    // work.
    testsupport::ExpectOnlyRefusals(dialogs.all(), {DocumentChangedText, OnlyHoldText, movements::ClonePasteQuestion});
    // A line slipped in while the posting was under way would keep its H under a header that says
    // P; none may exist.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER l JOIN STK_MLEDGER h ON h.S_ID = l.S_ID"
                                " WHERE h.S_STATUS = 'P' AND l.S_STATUS <> 'P'").toInt(), 0);
}
