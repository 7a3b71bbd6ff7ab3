// The guarded write a kind's tool calls (documents::WriteDocument with the
// lines read by LockedLines) racing another user's posting and another
// user's tool, on real databases over connections of their own: the tool's
// change lands before the posting and is posted with the document, or it is
// refused and writes nothing; two tools computing from the same lines both
// count. And what a posted document still takes is what its kind declares.
#include "DocumentFixture.h"

#include "documents/DocumentWriter.h"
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
    return WriteDocument(dm.stk(), dm.kind(), id, "H", [&](DocumentWriter &w) {
        for (const db::Row &line : w.Lines("S_SEQNO, S_QTY"))
            w.SetLine(line.at(0).toInt(), {{"S_QTY", line.at(1).toDouble() * 2}});
        dm.UpdateTotals(w);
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

// The writer a guarded write hands over writes only the rows of its own
// document, in its own tables, and refuses anything else before writing.
TEST_F(GuardedWriteRaceTest, TheWriterWritesOnlyItsOwnDocumentsRows)
{
    const QString id = documentWith({1, 2});
    const QString other = documentWith({5});
    const auto lineQty = [&](const QString &doc, int seq) {
        return db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {doc, seq}).toDouble();
    };
    ASSERT_TRUE(WriteDocument(*dm, id, "H", [&](DocumentWriter &w) {
        EXPECT_EQ(w.Lines("S_SEQNO").size(), 2u);
        EXPECT_EQ(w.Lines("S_SEQNO", "S_QTY > ?", {1.5}).size(), 1u);
        // a value, an expression of the row's own columns, a narrowed set
        EXPECT_EQ(w.SetLine(1, {{"S_COST", 4.0}, Expr("S_COSTTOTAL", "S_QTY * 4")}), 1);
        EXPECT_EQ(w.SetLines({{"S_REASON", "R"}}), 2);
        EXPECT_EQ(w.SetLines({Expr("S_QTY", "S_QTY + 1")}, "S_SEQNO = ?", {2}), 1);
        w.InsertLine({{"S_SEQNO", 3}, {"S_QTY", 7.0}, {"S_STATUS", "H"}, {"S_PLULINKID", "X"}});
        EXPECT_EQ(w.DeleteLines("S_SEQNO = ?", {3}), 1);
        EXPECT_EQ(w.SetHeader({{"S_REMARK", "checked"}}), 1);
        // not its tables, nor a delete of everything by a missing condition
        EXPECT_THROW(w.SetRows("STK_MOVEMENT", {{"S_BALANCE", 0.0}}), std::logic_error);
        EXPECT_THROW(w.DeleteLines(QString()), std::logic_error);
        EXPECT_THROW(w.SetLine(1, {}), std::logic_error);
    }));
    EXPECT_DOUBLE_EQ(lineQty(id, 1), 1);
    EXPECT_DOUBLE_EQ(lineQty(id, 2), 3);
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = 1", {id})
                         .toDouble(),
                     4);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_REASON = 'R'", {id}).toInt(), 2);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REMARK FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(), "checked");
    // the other document was not touched
    EXPECT_DOUBLE_EQ(lineQty(other, 1), 5);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_REASON = 'R'", {other}).toInt(),
              0);

    // an error inside the write leaves nothing of it
    EXPECT_THROW(WriteDocument(*dm, id, "H",
                               [&](DocumentWriter &w) {
                                   w.SetLine(1, {{"S_QTY", 99.0}});
                                   w.SetRows("STK_MOVEMENT", {{"S_BALANCE", 0.0}});
                               }),
                 std::logic_error);
    EXPECT_DOUBLE_EQ(lineQty(id, 1), 1);

    // a posted document hands out no writer
    ASSERT_EQ(DocumentPosting(*dm, settings()).Update(id, "H"), PostingResult::Done);
    ThreadSafeDialogs dialogs;
    EXPECT_FALSE(WriteDocument(*dm, id, "H", [](DocumentWriter &) { ADD_FAILURE() << "ran on a posted document"; }));
    EXPECT_EQ(dialogs.all(), QStringList{DocumentChangedText});
}
