// Two workstations posting one average-cost adjustment at the same moment:
// exactly one posting moves the average cost and writes the item's costs.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "documents/uni_StockW.h"
#include "platform/db/Connection.h"

#include <QMutex>
#include <atomic>
#include <thread>

using namespace documents;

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
        names = {"CoAdjRace" + name + "Sys", "CoAdjRace" + name + "App", "CoAdjRace" + name + "Stk"};
        sys = db::connectDirect(names[0], env.dbFile("POSSYS"));
        app = db::connectDirect(names[1], env.dbFile("POSAPP"));
        stk = db::connectDirect(names[2], env.dbFile("POSSTK"));
        dm = std::make_unique<TdmAdjustment>(sys, app, stk);
        dm->Store = "S01";
    }
    ~Workstation()
    {
        dm.reset();
        for (const QString &n : names)
            db::disconnect(n);
    }
    QStringList names;
    db::Database sys, app, stk;
    std::unique_ptr<TdmAdjustment> dm;
};

} // namespace

TEST_F(MovementTest, TwoPostingsOfOneAverageCostAdjustmentWriteTheCostsOnce)
{
    SetLogSettings(LogSettings());   // the log file is not shared between threads
    env.writeFile("Setup.ini", "[GENERAL]\r\nREPLACE_UNIT_COST_ADJUSTMENT=T\r\n");
    setBalance("P1", 10);   // average 3.5
    db::exec(app(), "CREATE TABLE T_COST_WRITES (N INTEGER)");
    db::exec(app(), "CREATE TRIGGER T_COUNT_COST FOR MAS_STOCK AFTER UPDATE AS BEGIN"
                    " INSERT INTO T_COST_WRITES (N) VALUES (1); END");
    auto dm = module("A");
    dm->Store = "S01";
    const QString id = dm->NewDocument();
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'AC' WHERE S_ID = ?", {id});
    ASSERT_GT(dm->AddLine(id, "H", line("P1", 0, 4.2)), 0);
    dm.reset();

    ThreadSafeDialogs dialogs;
    Workstation a(env, "A"), b(env, "B");
    PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;
    PostingResult ra{}, rb{};
    std::atomic<int> ready{0};
    auto run = [&](Workstation &w, PostingResult &result) {
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        result = DocumentPosting(*w.dm, s).Update(id, "H");
    };
    std::thread first(run, std::ref(a), std::ref(ra)), second(run, std::ref(b), std::ref(rb));
    first.join();
    second.join();

    EXPECT_EQ(int(ra == PostingResult::Done) + int(rb == PostingResult::Done), 1)
        << dialogs.all().join(" | ").toStdString();
    EXPECT_EQ(db::scalar(stk(), "SELECT S_AVGCOST FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'").toDouble(), 4.2);
    EXPECT_EQ(db::scalar(app(), "SELECT M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID = 'P1-1'").toDouble(), 4.2);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM T_COST_WRITES").toInt(), 1) << "one posting wrote the item";
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "P");
    for (const QString &text : dialogs.all())
        EXPECT_TRUE(text == StoreLockedText || text == DocumentChangedText) << text.toStdString();
}
