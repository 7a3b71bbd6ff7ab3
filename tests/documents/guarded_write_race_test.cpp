// The guarded write a kind's tool calls (documents::WriteDocument with the
// lines read by LockedLines) racing another user's posting and another
// user's tool, on real databases over connections of their own: the tool's
// change lands before the posting and is posted with the document, or it is
// refused and writes nothing; two tools computing from the same lines both
// count. And what a posted document still takes is what its kind declares.
#include "DocumentFixture.h"

#include "documents/uni_StockW.h"

#include "tests/support/Races.h"

#include <atomic>
#include <stdexcept>
#include <thread>

using testsupport::ThreadSafeDialogs;
using testsupport::together;
using testsupport::guarded;
using Workstation = testsupport::Workstation<TdmStkMain>;

using namespace documents;

namespace {

// A line tool as a kind writes one: every line's quantity doubled, computed
// from the lines read inside the write, the header's totals with it.
bool doubleQuantities(TdmStkMain &dm, const QString &id)
{
    return WriteDocument(dm.stk(), dm.kind(), id, "H", [&] {
        for (const db::Row &line : LockedLines(dm.stk(), dm.kind(), id, "S_SEQNO, S_QTY"))
            db::exec(dm.stk(), "UPDATE " + dm.kind().lineTable + " SET S_QTY = ? WHERE S_ID = ? AND S_SEQNO = ?",
                     {line.at(1).toDouble() * 2, id, line.at(0)});
        dm.UpdateTotals(id);
    });
}

} // namespace

class GuardedWriteRaceTest : public DocumentTest {
protected:
    double balances()
    {
        return db::scalar(stk(), "SELECT COALESCE(SUM(S_BALANCE), 0) FROM STK_MOVEMENT").toDouble();
    }
    double lineQuantity(const QString &id)
    {
        return db::scalar(stk(), "SELECT COALESCE(SUM(S_QTY), 0) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble();
    }
    double headerQuantity(const QString &id)
    {
        return db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble();
    }
};

TEST_F(GuardedWriteRaceTest, AToolRacingAPostingIsPostedWithTheDocumentOrRefused)
{
    constexpr int Rounds = 12;
    int written = 0, refused = 0;
    for (int round = 0; round < Rounds; ++round) {
        const QString id = documentWith({1, 2});
        const double before = balances();
        ThreadSafeDialogs dialogs;
        PostingResult posted{};
        bool toolWrote = false;
        {
            Workstation poster(env, "Poster", "A"), tool(env, "Tool", "A");
            if (round % 2) {
                // the tool starts while the posting walks the lines
                std::atomic<bool> finished{false};
                std::thread acting;
                hooks->onLine = [&](int) {
                    if (acting.joinable())
                        return;
                    acting = std::thread(guarded("tool", [&] {
                        toolWrote = doubleQuantities(*tool.dm, id);
                        finished = true;
                    }));
                    testsupport::pauseWhileRunning(finished);
                };
                posted = DocumentPosting(*poster.dm, settings()).Update(id, "H");
                if (acting.joinable())
                    acting.join();
                hooks->onLine = nullptr;
            } else {
                together(guarded("posting", [&] { posted = DocumentPosting(*poster.dm, settings()).Update(id, "H"); }),
                         guarded("tool", [&] { toolWrote = doubleQuantities(*tool.dm, id); }));
            }
            if (posted == PostingResult::Changed)   // the posting met the tool's write: posted afterwards
                posted = DocumentPosting(*poster.dm, settings()).Update(id, "H");
        }
        const std::string where = "round " + std::to_string(round);
        ASSERT_EQ(posted, PostingResult::Done) << where;
        EXPECT_EQ(status(id), "P") << where;
        EXPECT_EQ(lineStatuses(id), (QStringList{"P", "P"})) << where;
        // the tool's change is either the posted one or not there at all
        EXPECT_DOUBLE_EQ(lineQuantity(id), toolWrote ? 6 : 3) << where;
        EXPECT_DOUBLE_EQ(headerQuantity(id), lineQuantity(id)) << where;
        EXPECT_DOUBLE_EQ(balances() - before, lineQuantity(id)) << where << ": stock moved by the posted lines";
        // the tool refused, or the posting that met its write, says so
        for (const QString &text : dialogs.all())
            EXPECT_EQ(text, DocumentChangedText) << where;
        if (!toolWrote)
            EXPECT_FALSE(dialogs.all().isEmpty()) << where << ": a refused tool says so";
        (toolWrote ? written : refused) += 1;
    }
    // how often each order was met, for the record
    RecordProperty("written", written);
    RecordProperty("refused", refused);
}

TEST_F(GuardedWriteRaceTest, TwoToolsComputingFromTheSameLinesBothCount)
{
    constexpr int Rounds = 8;
    for (int round = 0; round < Rounds; ++round) {
        const QString id = documentWith({1, 2});
        ThreadSafeDialogs dialogs;
        bool first = false, second = false;
        {
            Workstation a(env, "ToolA", "A"), b(env, "ToolB", "A");
            together(guarded("tool a", [&] { first = doubleQuantities(*a.dm, id); }),
                     guarded("tool b", [&] { second = doubleQuantities(*b.dm, id); }));
        }
        const std::string where = "round " + std::to_string(round);
        EXPECT_TRUE(first && second) << where << ": " << dialogs.all().join(" | ").toStdString();
        EXPECT_DOUBLE_EQ(lineQuantity(id), 12) << where << ": no doubling lost";
        EXPECT_DOUBLE_EQ(headerQuantity(id), 12) << where;
    }
}

TEST_F(GuardedWriteRaceTest, APostedDocumentTakesOnlyTheColumnsItsKindDeclares)
{
    DocumentKind kind = testkind::Kind();
    kind.writableAfterPosting = {{"S_REMARK"}, {"S_REASON"}};
    RegisterKind(kind, hooks);
    const QString id = documentWith({1, 2});
    ASSERT_EQ(DocumentPosting(*dm, settings()).Update(id, "H"), PostingResult::Done);
    ThreadSafeDialogs dialogs;
    // the guarded write refuses a posted document, quietly when asked
    EXPECT_FALSE(WriteDocument(stk(), kind, id, "H", [] { ADD_FAILURE() << "ran on a posted document"; }, true));
    EXPECT_FALSE(WriteDocument(stk(), kind, id, "H", [] { ADD_FAILURE() << "ran on a posted document"; }));
    EXPECT_EQ(dialogs.all(), QStringList{DocumentChangedText});
    EXPECT_EQ(EditableRefusalOf(stk(), kind, id, "H"), DocumentChangedText);
    // a window showing it posted changes nothing of it either
    EXPECT_EQ(EditableRefusalOf(stk(), kind, id, "P"), OnlyHoldText);
    EXPECT_FALSE(WriteDocument(stk(), kind, id, "P", [] { ADD_FAILURE() << "ran on a posted document"; }, true));
    EXPECT_TRUE(HoldPostedDocument(stk(), kind, id));
    // declared columns are written, on the header, one line or every line
    EXPECT_EQ(WriteAfterPosting(stk(), kind, id, HeaderRow, {{"S_REMARK", "sent"}}), 1);
    EXPECT_EQ(WriteAfterPosting(stk(), kind, id, 2, {{"S_REASON", "late"}}), 1);
    EXPECT_EQ(WriteAfterPosting(stk(), kind, id, EveryLine, {{"S_REASON", "all"}}, "S_SEQNO > ?", {0}), 2);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REMARK FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(), "sent");
    // any other column is refused before anything is written
    EXPECT_THROW(WriteAfterPosting(stk(), kind, id, HeaderRow, {{"S_REMARK", "x"}, {"S_TOTAL", 0.0}}),
                 std::logic_error);
    EXPECT_THROW(WriteAfterPosting(stk(), kind, id, 1, {{"S_QTY", 9.0}}), std::logic_error);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REMARK FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(), "sent");
    EXPECT_DOUBLE_EQ(lineQuantity(id), 3);
}
