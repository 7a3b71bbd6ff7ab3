// Two workstations at once on one purchase order: two postings commit once,
// two cancellations release once, and a posting killed midway in another
// process leaves both databases unposted and the store free.
#include "PurchaseFixture.h"

#include "shell/StoreLock.h"
#include "tests/support/Races.h"

#include <QMutex>
#include <QProcess>
#include <csignal>
#include <atomic>
#include <thread>

using testsupport::ThreadSafeDialogs;
using Workstation = testsupport::Workstation<TdmPurchase>;
using testsupport::together;

using namespace purchasing;
using documents::PostingResult;

class PurchaseRaceTest : public PurchaseTest {
protected:
    void SetUp() override
    {
        PurchaseTest::SetUp();
        SetLogSettings(LogSettings());   // the log file is not shared between threads
    }
    void commitOnPosting()
    {
        set([](PurchaseSettings &s) {
            s.postingWithoutCommitIn = "F";
            s.discountLogOn = false;
        });
    }
};

TEST_F(PurchaseRaceTest, TwoPostingsOfOneOrderCommitOnce)
{
    const QString id = orderWith({5, 7});
    ThreadSafeDialogs dialogs;
    Workstation a(env, "A"), b(env, "B");
    commitOnPosting();   // the hooks are the kind's, shared by both
    documents::PostingSettings p = posting();
    PostingResult ra{}, rb{};
    together([&] { ra = documents::DocumentPosting(*a.dm, p).Update(id, "H"); },
             [&] { rb = documents::DocumentPosting(*b.dm, p).Update(id, "H"); });
    EXPECT_EQ(int(ra == PostingResult::Done) + int(rb == PostingResult::Done), 1) << dialogs.all().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(commitIn("P1"), 5);
    EXPECT_DOUBLE_EQ(commitIn("P2"), 7);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP").toInt(), 2);
    EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString(), "");
}

TEST_F(PurchaseRaceTest, TwoCancellationsReleaseOnce)
{
    commitOnPosting();
    const QString id = orderWith({5, 7});
    ASSERT_EQ(documents::DocumentPosting(*dm, posting()).Update(id), PostingResult::Done);
    ThreadSafeDialogs dialogs;
    Workstation a(env, "A"), b(env, "B");
    commitOnPosting();
    PostingResult ra{}, rb{};
    together([&] { ra = a.dm->CancelDocument(id, false); }, [&] { rb = b.dm->CancelDocument(id, false); });
    EXPECT_EQ(int(ra == PostingResult::Done) + int(rb == PostingResult::Done), 1) << dialogs.all().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(commitIn("P1"), 0);
    EXPECT_DOUBLE_EQ(commitIn("P2"), 0);
    EXPECT_EQ(header(id, "S_SETTLE").toString(), "C");
}

TEST_F(PurchaseTest, APostingKilledMidwayLeavesBothDatabasesUnpostedAndTheStoreFree)
{
    const QString id = orderWith({1, 2, 3, 4, 5});
    ASSERT_TRUE(dm->TypeFigure(id, 1, Figure::Cost, 8));
    // the child posts with commitments on and costs replaced, and stops in line 3
    QProcess child;
    child.start(POSTING_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), id, "P"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    for (int i = 0; i < 600 && !said.contains("posting"); ++i) {
        child.waitForReadyRead(100);
        said += child.readAllStandardOutput();
        ASSERT_NE(child.state(), QProcess::NotRunning) << child.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(said.contains("posting"));
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));

    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_EQ(header(id, "S_COMMIT_ADDED").toString(), "F");
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "");
    EXPECT_EQ(lines(id, "S_STATUS"), (QVariantList{"H", "H", "H", "H", "H"}));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MOVEMENT"));
    EXPECT_FALSE(db::exists(app(), "SELECT 1 FROM MAS_STOCK_SUPP"));
    EXPECT_DOUBLE_EQ(db::scalar(app(), "SELECT M_ORDERCOST FROM MAS_STOCK WHERE M_PLULINKID = 'P1-1'").toDouble(), 3);
    // the store is free again and the order posts in full
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken);
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    ASSERT_EQ(documents::DocumentPosting(*dm, posting()).Update(id), PostingResult::Done)
        << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(commitIn("P3"), 3);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP").toInt(), 5);
}
