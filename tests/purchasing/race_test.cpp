// Two workstations at once on one purchase order: two postings commit once,
// two cancellations release once.
#include "PurchaseFixture.h"

#include <QMutex>
#include <atomic>
#include <thread>

using namespace purchasing;
using documents::PostingResult;

namespace {

class ThreadSafeDialogs : public ui::ScriptedDialogs {
public:
    int message(const QString &text, ui::MsgType, ui::Buttons, const QString &, ui::Button) override
    {
        QMutexLocker lock(&m_mutex);
        m_texts << text;
        return ui::Yes;
    }
    QStringList all()
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }

private:
    QMutex m_mutex;
    QStringList m_texts;
};

struct Workstation {
    Workstation(testsupport::TestEnv &env, const QString &name)
    {
        names = {"CoPoRace" + name + "Sys", "CoPoRace" + name + "App", "CoPoRace" + name + "Stk"};
        sys = db::connectDirect(names[0], env.dbFile("POSSYS"));
        app = db::connectDirect(names[1], env.dbFile("POSAPP"));
        stk = db::connectDirect(names[2], env.dbFile("POSSTK"));
        dm = std::make_unique<TdmPurchase>(sys, app, stk);
    }
    ~Workstation()
    {
        dm.reset();
        for (const QString &n : names)
            db::disconnect(n);
    }
    db::Database sys, app, stk;
    std::unique_ptr<TdmPurchase> dm;
    QStringList names;
};

void together(const std::function<void()> &a, const std::function<void()> &b)
{
    std::atomic<int> ready{0};
    auto run = [&](const std::function<void()> &f) {
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        f();
    };
    std::thread first(run, a), second(run, b);
    first.join();
    second.join();
}

} // namespace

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
