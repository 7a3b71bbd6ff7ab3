// Two workstations posting one average-cost adjustment at the same moment:
// exactly one posting moves the average cost and writes the item's costs.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "documents/uni_StockW.h"
#include "platform/db/Connection.h"

#include "tests/support/Races.h"

#include <QMutex>
#include <atomic>
#include <thread>

using testsupport::ThreadSafeDialogs;
using Workstation = testsupport::Workstation<TdmAdjustment>;

using namespace documents;

// Both threads post the same document. The trigger counts updates of MAS_STOCK because reading the
// cost afterwards could not tell one write of 4.2 from two.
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
    a.dm->Store = b.dm->Store = "S01";
    PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;
    PostingResult ra{}, rb{};
    std::atomic<int> ready{0};
    auto run = [&](Workstation &w, PostingResult &result) {
        // Each thread counts itself in and yields until both have arrived, so neither posting
        // starts while the other thread is still being created.
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        result = DocumentPosting(*w.dm, s).Update(id, "H");
    };
    // std::thread copies its arguments, so std::ref is needed for the threads to use these
    // workstations and to write into ra and rb. The two results may be read only after both joins.
    std::thread first(run, std::ref(a), std::ref(ra)), second(run, std::ref(b), std::ref(rb));
    first.join();
    second.join();

    EXPECT_EQ(int(ra == PostingResult::Done) + int(rb == PostingResult::Done), 1)
        << dialogs.all().join(" | ").toStdString();
    EXPECT_EQ(db::scalar(stk(), "SELECT S_AVGCOST FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'").toDouble(), 4.2);
    EXPECT_EQ(db::scalar(app(), "SELECT M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID = 'P1-1'").toDouble(), 4.2);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM T_COST_WRITES").toInt(), 1) << "one posting wrote the item";
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "P");
    // Which refusal the losing posting meets depends on timing: it finds either the store locked
    // or the document changed, so both texts pass and any other box fails the test.
    for (const QString &text : dialogs.all())
        EXPECT_TRUE(text == StoreLockedText || text == DocumentChangedText) << text.toStdString();
}
