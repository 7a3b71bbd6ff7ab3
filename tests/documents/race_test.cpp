// Races on real databases: two postings of one document, two users taking
// numbers at once, a posting while another process holds the store, and a
// posting process killed in the middle of its transaction.
#include "DocumentFixture.h"

#include "documents/uni_StockW.h"
#include "shell/StoreLock.h"

#include "tests/support/Races.h"

#include <QMutex>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <csignal>
#include <thread>

using testsupport::ThreadSafeDialogs;
using Workstation = testsupport::Workstation<TdmStkMain>;
using testsupport::together;

using namespace documents;

class RaceTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        SetLogSettings(LogSettings());   // the log file is not shared between threads
    }
};

TEST_F(RaceTest, TwoPostingsOfOneDocumentMoveStockOnce)
{
    // once with the store lock, once for a kind that posts without it
    for (const bool locking : {true, false}) {
        DocumentKind kind = testkind::Kind();
        kind.takesStoreLock = locking;
        RegisterKind(kind, hooks);
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        const QString id = documentWith({5, 7});
        ThreadSafeDialogs dialogs;
        Workstation a(env, "A", "A"), b(env, "B", "A");
        PostingResult ra{}, rb{};
        together([&] { ra = DocumentPosting(*a.dm, settings()).Update(id, "H"); },
                 [&] { rb = DocumentPosting(*b.dm, settings()).Update(id, "H"); });
        EXPECT_EQ(int(ra == PostingResult::Done) + int(rb == PostingResult::Done), 1)
            << locking << " " << dialogs.all().join(" | ").toStdString();
        EXPECT_DOUBLE_EQ(balance("P1").toDouble(), 5) << locking;
        EXPECT_DOUBLE_EQ(balance("P2").toDouble(), 7) << locking;
        EXPECT_EQ(status(id), "P");
        EXPECT_EQ(mark(), "");
        for (const QString &text : dialogs.all())
            EXPECT_TRUE(text == StoreLockedText || text == DocumentChangedText) << text.toStdString();
    }
}

TEST_F(RaceTest, TwoUsersTakingNumbersAtOnceEachGetTheirOwn)
{
    ThreadSafeDialogs dialogs;
    Workstation a(env, "A", "A"), b(env, "B", "A");
    QStringList madeA, madeB;
    constexpr int Each = 40;
    together([&] { for (int i = 0; i < Each; ++i) madeA << a.dm->NewDocument(); },
             [&] { for (int i = 0; i < Each; ++i) madeB << b.dm->NewDocument(); });
    // no start is refused: every number is drawn once, one after the other
    EXPECT_EQ(dialogs.all(), QStringList());
    EXPECT_EQ(madeA.count(QString()) + madeB.count(QString()), 0);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER").toInt(), 2 * Each);
    const QString highest = db::scalar(stk(), "SELECT MAX(S_REFNO) FROM STK_MLEDGER").toString();
    EXPECT_EQ(highest.toLongLong(), 2 * Each);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE").toString(), highest);
}

TEST_F(RaceTest, APostingWhileAnotherProcessHoldsTheStoreIsRefused)
{
    const QString id = documentWith({1});
    const db::Database other = db::connectDirect("CoOtherHolder", env.dbFile("POSSYS"));
    ASSERT_EQ(WriteDocumentUpdate(other, "S01", "R").result, LockResult::Taken);
    DocumentPosting posting(*dm, settings());
    EXPECT_EQ(posting.Update(id), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().last(), StoreLockedText);
    EXPECT_EQ(mark(), "R") << "the holder's mark is left alone";
    ASSERT_EQ(WriteDocumentUpdate(other, "S01", "").result, LockResult::Taken);
    EXPECT_EQ(posting.Update(id), PostingResult::Done);
    db::disconnect("CoOtherHolder");
}

TEST_F(RaceTest, AKilledPostingLeavesNothingAndDoesNotHoldTheStore)
{
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                    " VALUES ('S01', 'P1', '1', 'P1-1', 10, 2)");
    const QString id = documentWith({1, 2, 3, 4, 5});
    QProcess child;
    child.start(POSTING_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), id});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    for (int i = 0; i < 600 && !said.contains("posting"); ++i) {
        child.waitForReadyRead(100);
        said += child.readAllStandardOutput();
        ASSERT_NE(child.state(), QProcess::NotRunning) << child.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(said.contains("posting"));
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Busy) << "held while the child lives";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));

    EXPECT_EQ(status(id), "H");
    EXPECT_EQ(lineStatuses(id), QStringList(5, "H"));
    EXPECT_DOUBLE_EQ(balance("P1").toDouble(), 10);
    EXPECT_TRUE(balance("P2").isNull());
    EXPECT_EQ(mark(), "A") << "the mark keeps the letter every other program reads";
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken) << "its holder is gone";

    DocumentPosting posting(*dm, settings());
    ASSERT_EQ(posting.Update(id), PostingResult::Done) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(balance("P1").toDouble(), 19);
    EXPECT_EQ(mark(), "");
}

TEST_F(RaceTest, AnEraseFromAStaleViewLosesToTheUpdateOfAnotherUser)
{
    const QString id = documentWith({2});
    ThreadSafeDialogs dialogs;
    Workstation poster(env, "Poster", "A"), eraser(env, "Eraser", "A");
    // both windows show the document on hold; the poster's posting holds its
    // status change uncommitted while the eraser tries
    PostingResult erased{};
    std::atomic<bool> finished{false};
    std::thread erasing;
    hooks->onLine = [&](int) {
        if (erasing.joinable())
            return;
        erasing = std::thread([&] {
            erased = DocumentPosting(*eraser.dm, settings()).Erase(id, "H");
            finished = true;
        });
        testsupport::pauseWhileRunning(finished);
    };
    EXPECT_EQ(DocumentPosting(*poster.dm, settings()).Update(id, "H"), PostingResult::Done);
    ASSERT_TRUE(erasing.joinable());
    erasing.join();
    hooks->onLine = nullptr;
    EXPECT_EQ(erased, PostingResult::Changed);
    EXPECT_EQ(dialogs.all(), QStringList{DocumentChangedText});
    EXPECT_EQ(status(id), "P");
    EXPECT_EQ(lineStatuses(id), QStringList{"P"});
    EXPECT_DOUBLE_EQ(balance("P1").toDouble(), 2);

    // later, from the same stale view: Erase and Back change nothing
    for (const QString &shown : {QString("H"), QString()}) {
        EXPECT_EQ(DocumentPosting(*eraser.dm, settings()).Erase(id, shown), PostingResult::Changed);
        EXPECT_EQ(status(id), "P");
    }
    EXPECT_EQ(DocumentPosting(*eraser.dm, settings()).Back(id), PostingResult::Changed);
    EXPECT_EQ(status(id), "P");
    EXPECT_EQ(dialogs.all(), QStringList(4, DocumentChangedText));
}

// Two postings of two documents that change the same rows (the item's
// balance row and its master row) at the same moment, with no store lock
// between them: Firebird refuses the second writer of a row the first
// changed while it waited, and the posting runs again from the start, so
// both post, whole and once.
TEST_F(RaceTest, PostingsMeetingEachOthersChangeOfASharedRowBothPost)
{
    DocumentKind kind = testkind::Kind();
    kind.takesStoreLock = false;
    RegisterKind(kind, hooks);
    hooks->writeApplication = true;
    hooks->onLine = [](int) { QThread::msleep(5); };
    ThreadSafeDialogs dialogs;
    Workstation a(env, "A", "A"), b(env, "B", "A");
    constexpr int Rounds = 25;
    int done = 0;
    for (int round = 0; round < Rounds; ++round) {
        const QString first = documentWith({1}), second = documentWith({1});
        PostingResult ra{}, rb{};
        together([&] { ra = DocumentPosting(*a.dm, settings()).Update(first, "H"); },
                 [&] { rb = DocumentPosting(*b.dm, settings()).Update(second, "H"); });
        done += int(ra == PostingResult::Done) + int(rb == PostingResult::Done);
    }
    hooks->onLine = nullptr;
    EXPECT_EQ(done, 2 * Rounds) << dialogs.all().join(" | ").toStdString();
    EXPECT_EQ(dialogs.all(), QStringList());
    EXPECT_DOUBLE_EQ(balance("P1").toDouble(), 2 * Rounds);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_STATUS = 'P'").toInt(), 2 * Rounds);
}
