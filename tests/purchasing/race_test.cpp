// Two workstations at once on one purchase order: two postings commit once,
// two cancellations release once.
#include "PurchaseFixture.h"

#include "tests/support/Races.h"

#include <QMutex>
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
