// Two clerks typing the same new reference number into their held headers
// and saving at the same moment, each on connections of its own: one header
// takes the number, the other is refused with the program's own text and
// keeps its own.
#include "DocumentFixture.h"

#include "documents/LedgerRules.h"
#include "platform/db/Errors.h"
#include "platform/db/Table.h"

#include "tests/support/Races.h"

#include <QMutex>

using testsupport::ThreadSafeDialogs;
using Workstation = testsupport::Workstation<TdmStkMain>;

using namespace documents;

class ReferenceRaceTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        SetLogSettings(LogSettings());   // the log file is not shared between threads
    }
};

TEST_F(ReferenceRaceTest, TheSecondHeaderSavedWithATakenNumberIsToldSo)
{
    constexpr int Rounds = 20;
    Workstation first(env, "First", "A");
    Workstation second(env, "Second", "A");
    int raw = 0;
    for (int round = 0; round < Rounds; ++round) {
        const std::string where = "round " + std::to_string(round);
        const QString typed = QString::number(500 + round);
        const QString ids[] = {dm->NewDocument(), dm->NewDocument()};
        ThreadSafeDialogs dialogs;
        QMutex lock;
        QStringList told;
        int saved = 0;
        const auto clerk = [&](Workstation &w, const QString &id) {
            w.dm->SelectFolder(Folder::Hold);
            db::Table &h = w.dm->tblMLedger();
            EXPECT_TRUE(h.locate("S_ID", id)) << where;
            h.edit();
            h["S_REFNO"].setValue(typed);
            return [&, &h = h] {
                try {
                    h.post();
                    QMutexLocker locked(&lock);
                    ++saved;
                } catch (const db::Abort &) {
                } catch (const db::DbError &e) {
                    QMutexLocker locked(&lock);
                    told << e.text();
                }
            };
        };
        testsupport::together(clerk(first, ids[0]), clerk(second, ids[1]));
        told << dialogs.all();
        EXPECT_EQ(saved, 1) << where;
        EXPECT_EQ(told, QStringList{ReferenceExistsText}) << where;
        for (const QString &text : told)
            if (text.contains("violation"))
                ++raw;
        for (Workstation *w : {&first, &second})
            if (w->dm->tblMLedger().inEditMode())
                w->dm->tblMLedger().cancel();
        // the number is on one header; the other keeps its own
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_REFNO = ?",
                             {PadReferenceNumber(typed)})
                      .toInt(),
                  1)
            << where;
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MLEDGER WHERE S_ID IN (?, ?)", {ids[0], ids[1]}).toInt(), 1)
            << where;
    }
    EXPECT_EQ(raw, 0) << "rounds that showed the engine's text";
}
