// Lines written while another user posts, erases or brings back the same
// document, on real databases over connections of their own: a line either
// lands before the posting and is posted with the document, or it is
// refused; a deleted erased document never loses the lines of a document
// another user brought back meanwhile.
#include "DocumentFixture.h"

#include "documents/uni_StockW.h"
#include "platform/db/Errors.h"

#include "tests/support/Races.h"

#include <QMutex>
#include <atomic>
#include <algorithm>
#include <chrono>
#include <thread>

using testsupport::ThreadSafeDialogs;
using Workstation = testsupport::Workstation<TdmStkMain>;
using testsupport::together;
using testsupport::guarded;

using namespace documents;

namespace {

// The test kind with a way into the transaction of Back and of Delete, so
// that a test can put another user's action in the middle of them.
class SteppedHooks : public testkind::AddQuantityHooks {
public:
    std::function<void()> onBack, onDelete;
    void afterBack(PostingContext &) override
    {
        if (onBack)
            onBack();
    }
    void beforeDeleteDocument(db::Database, const QString &) override
    {
        if (onDelete)
            onDelete();
    }
    bool repricesLines() const override { return true; }
    std::function<void(int seqNo)> onReprice;
    std::vector<std::pair<QString, QVariant>> repriceLine(const LedgerHeader &, const LedgerLine &line,
                                                         db::Database) override
    {
        if (onReprice)
            onReprice(line.seqNo);
        return {{"S_COST", 9.0}};
    }
};

// A line change as the other user makes it; true when it was written.
struct LineChange {
    const char *name;
    std::function<bool(TdmStkMain &, const QString &id)> run;
};

// The same changes through the data module's operations and through its
// line grid (the dataset), each with the status the window shows.
std::vector<LineChange> lineChanges()
{
    return {
        {"add", [](TdmStkMain &dm, const QString &id) { return dm.AddLine(id, "H", testkind::Line("P1", 10)) > 0; }},
        {"add many",
         [](TdmStkMain &dm, const QString &id) {
             return dm.AddLines(id, "H", {testkind::Line("P1", 20), testkind::Line("P2", 30)});
         }},
        {"delete", [](TdmStkMain &dm, const QString &id) { return dm.DeleteLine(id, "H", 1); }},
        {"clear", [](TdmStkMain &dm, const QString &id) { return dm.ClearLines(id, "H"); }},
        {"grid add",
         [](TdmStkMain &dm, const QString &id) {
             dm.SelectFolder(Folder::Hold);
             if (!dm.tblMLedger().locate("S_ID", id))
                 return false;
             db::Table &l = dm.tblSLedger();
             const int before = l.recordCount();
             try {
                 l.append();
                 if (l.state() != db::Dataset::State::Insert)
                     return false;   // refused as the line began
                 l["S_PLUCODE"].setValue("P2");
                 l["S_LINKCODE"].setValue("1");
                 l["S_QTY"].setValue(40);
                 l.post();
             } catch (const db::Abort &) {
             }
             const bool written = !l.inEditMode() && l.recordCount() == before + 1;
             if (l.inEditMode())
                 l.cancel();
             return written;
         }},
        {"grid delete",
         [](TdmStkMain &dm, const QString &id) {
             dm.SelectFolder(Folder::Hold);
             if (!dm.tblMLedger().locate("S_ID", id))
                 return false;
             db::Table &l = dm.tblSLedger();
             const int before = l.recordCount();
             if (l.isEmpty())
                 return false;   // refused as the window was refreshed
             try {
                 l.first();
                 l.remove();
             } catch (const db::Abort &) {
             }
             return l.recordCount() == before - 1;
         }},
    };
}

} // namespace

class LineRaceTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        SetLogSettings(LogSettings());   // the log file is not shared between threads
        stepped = std::make_shared<SteppedHooks>();
        RegisterKind(testkind::Kind(), stepped);
        dm.reset();   // the open adjustment is one on the stepped hooks
        dm = std::make_unique<TdmStkMain>("A", sys(), app(), stk());
    }
    double balances()
    {
        return db::scalar(stk(), "SELECT COALESCE(SUM(S_BALANCE), 0) FROM STK_MOVEMENT").toDouble();
    }
    double lineQuantity(const QString &id)
    {
        return db::scalar(stk(), "SELECT COALESCE(SUM(S_QTY), 0) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble();
    }
    int lineCount(const QString &id)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    }
    // What a posting must leave: a posted document whose every line is
    // posted and moved stock by exactly its lines, or a held document whose
    // lines are held and moved nothing.
    void expectConsistent(const QString &id, double balanceBefore, const std::string &where)
    {
        const QString s = status(id);
        const double moved = balances() - balanceBefore;
        if (s == "P") {
            EXPECT_EQ(lineStatuses(id), QStringList(lineCount(id), "P")) << where;
            EXPECT_DOUBLE_EQ(moved, lineQuantity(id)) << where << ": stock moved by the posted lines";
        } else {
            EXPECT_EQ(s, "H") << where;
            EXPECT_EQ(lineStatuses(id), QStringList(lineCount(id), "H")) << where;
            EXPECT_DOUBLE_EQ(moved, 0) << where;
        }
        EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(),
                         lineQuantity(id))
            << where << ": the header's total is its lines'";
    }

    std::shared_ptr<SteppedHooks> stepped;
};

TEST_F(LineRaceTest, ALineChangeWaitingForAPostingIsRefusedAndThePostingKeepsItsLines)
{
    // The posting holds the document in its transaction while the other
    // user's change starts: the change waits for it and is then refused.
    for (const LineChange &change : lineChanges()) {
        const QString id = documentWith({1, 2});
        const double before = balances();
        ThreadSafeDialogs dialogs;
        Workstation poster(env, "Poster", "A"), writer(env, "Writer", "A");
        bool written = true;
        std::atomic<bool> finished{false};
        std::thread changing;
        stepped->onLine = [&](int) {
            if (changing.joinable())
                return;
            changing = std::thread(guarded(change.name, [&] {
                written = change.run(*writer.dm, id);
                finished = true;
            }));
            testsupport::pauseWhileRunning(finished);
        };
        EXPECT_EQ(DocumentPosting(*poster.dm, settings()).Update(id, "H"), PostingResult::Done) << change.name;
        ASSERT_TRUE(changing.joinable());
        changing.join();
        stepped->onLine = nullptr;
        EXPECT_FALSE(written) << change.name;
        EXPECT_EQ(dialogs.all(), QStringList{DocumentChangedText}) << change.name;
        EXPECT_EQ(status(id), "P") << change.name;
        EXPECT_EQ(lineCount(id), 2) << change.name;
        expectConsistent(id, before, change.name);
    }
}

TEST_F(LineRaceTest, LineChangesRacingPostingsAreEitherPostedOrRefused)
{
    constexpr int Rounds = 8;
    for (const LineChange &change : lineChanges()) {
        for (int round = 0; round < Rounds; ++round) {
            const QString id = documentWith({1, 2});
            const double before = balances();
            ThreadSafeDialogs dialogs;
            Workstation poster(env, "Poster", "A"), writer(env, "Writer", "A");
            PostingResult posted{};
            bool written = false;
            together(guarded("posting", [&] { posted = DocumentPosting(*poster.dm, settings()).Update(id, "H"); }),
                     guarded(change.name, [&] { written = change.run(*writer.dm, id); }));
            const std::string where = std::string(change.name) + " round " + std::to_string(round);
            // a document cleared first has nothing to post
            const bool empty = lineCount(id) == 0;
            if (empty && posted == PostingResult::Refused)
                EXPECT_EQ(dialogs.all().value(0), NoItemText) << where;
            else
                EXPECT_TRUE(posted == PostingResult::Done || posted == PostingResult::Changed) << where;
            for (const QString &text : dialogs.all())
                EXPECT_TRUE(text == DocumentChangedText || (empty && text == NoItemText)) << where << text.toStdString();
            expectConsistent(id, before, where);
            if (!written)
                EXPECT_EQ(lineCount(id), 2) << where << ": a refused change writes nothing";
            // a posting that lost to the change goes through afterwards
            if (posted == PostingResult::Changed && !empty) {
                EXPECT_EQ(DocumentPosting(*poster.dm, settings()).Update(id, "H"), PostingResult::Done) << where;
                expectConsistent(id, before, where + " (posted again)");
            }
        }
    }
}

TEST_F(LineRaceTest, DeletingAnErasedDocumentThatAnotherUserBringsBackKeepsItsLines)
{
    const QString id = documentWith({1, 2});
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN) VALUES (?, 1, 'P1-1', '', 'SN1')",
             {id});
    ASSERT_EQ(DocumentPosting(*dm, settings()).Erase(id, "H"), PostingResult::Done);
    // the other user's Back commits after this user's delete has read the
    // document as erased and before it deletes anything
    Workstation other(env, "Other", "A");
    stepped->onDelete = [&] { EXPECT_EQ(DocumentPosting(*other.dm, settings()).Back(id), PostingResult::Done); };
    EXPECT_FALSE(dm->DeleteDocument(id));
    stepped->onDelete = nullptr;
    EXPECT_EQ(env.dialogs().last(), DocumentChangedText);
    EXPECT_EQ(status(id), "H");
    EXPECT_EQ(lineStatuses(id), (QStringList{"H", "H"}));
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt(), 1);
}

TEST_F(LineRaceTest, ADeleteWaitingForABackIsRefusedAndRacesLeaveHeaderAndLinesTogether)
{
    // the Back holds the header in its transaction while the delete starts
    {
        const QString id = documentWith({1, 2});
        ASSERT_EQ(DocumentPosting(*dm, settings()).Erase(id, "H"), PostingResult::Done);
        ThreadSafeDialogs dialogs;
        Workstation back(env, "Back", "A"), deleter(env, "Deleter", "A");
        bool deleted = true;
        std::atomic<bool> finished{false};
        std::thread deleting;
        stepped->onBack = [&] {
            if (deleting.joinable())
                return;
            deleting = std::thread(guarded("delete", [&] {
                deleted = deleter.dm->DeleteDocument(id);
                finished = true;
            }));
            testsupport::pauseWhileRunning(finished);
        };
        EXPECT_EQ(DocumentPosting(*back.dm, settings()).Back(id), PostingResult::Done);
        ASSERT_TRUE(deleting.joinable());
        deleting.join();
        stepped->onBack = nullptr;
        EXPECT_FALSE(deleted);
        EXPECT_EQ(dialogs.all(), QStringList{DocumentChangedText});
        EXPECT_EQ(status(id), "H");
        EXPECT_EQ(lineStatuses(id), (QStringList{"H", "H"}));
    }
    // both at once, many times: the document goes whole or stays whole
    constexpr int Rounds = 12;
    for (int round = 0; round < Rounds; ++round) {
        const QString id = documentWith({1, 2});
        ASSERT_EQ(DocumentPosting(*dm, settings()).Erase(id, "H"), PostingResult::Done);
        ThreadSafeDialogs dialogs;
        Workstation back(env, "Back", "A"), deleter(env, "Deleter", "A");
        PostingResult backResult{};
        bool deleted = false;
        together(guarded("back", [&] { backResult = DocumentPosting(*back.dm, settings()).Back(id); }),
                 guarded("delete", [&] { deleted = deleter.dm->DeleteDocument(id); }));
        const std::string where = "round " + std::to_string(round);
        EXPECT_NE(deleted, backResult == PostingResult::Done) << where << ": exactly one of them wins";
        if (deleted) {
            EXPECT_EQ(status(id), "") << where;
            EXPECT_EQ(lineCount(id), 0) << where;
        } else {
            EXPECT_EQ(status(id), "H") << where;
            EXPECT_EQ(lineStatuses(id), (QStringList{"H", "H"})) << where;
        }
        // a delete that starts after the Back finds the document on hold;
        // a Back that starts after the delete finds no document
        for (const QString &text : dialogs.all())
            EXPECT_TRUE(text == DocumentChangedText || text == OnlyTrashText || text == NoReferenceText)
                << where << text.toStdString();
    }
}

// The re-pricing is one transaction that first finds the document still
// held: a document another user posted after the window read it keeps its
// prices, and a posting started while the lines are re-priced waits for
// their commit, never posting a document half re-priced.
TEST_F(LineRaceTest, RepricingIsRefusedWholeOrLandsWholeBeforeAPosting)
{
    const auto costsOf = [&](const QString &id) {
        std::vector<double> costs;
        for (const db::Row &r : db::rows(stk(), "SELECT S_COST FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            costs.push_back(r.at(0).toDouble());
        return costs;
    };
    const QString id = documentWith({1, 2, 3});
    dm->SelectFolder(Folder::Hold);
    ASSERT_TRUE(dm->tblMLedger().locate("S_ID", id));
    const double before = balances();
    std::thread(guarded("posting", [&] {
        Workstation other(env, "Other", "A");
        EXPECT_EQ(DocumentPosting(*other.dm, settings()).Update(id, "H"), PostingResult::Done);
    })).join();
    EXPECT_EQ(RefreshLinePrices("A"), -1);
    EXPECT_EQ(env.dialogs().last(), DocumentChangedText);
    EXPECT_EQ(costsOf(id), (std::vector<double>{1.25, 1.25, 1.25})) << "posted as it was";
    expectConsistent(id, before, "refused");

    const QString second = documentWith({1, 2, 3});
    dm->SelectFolder(Folder::Hold);
    ASSERT_TRUE(dm->tblMLedger().locate("S_ID", second));
    dm->CurrentId = second;
    const double beforeSecond = balances();
    std::thread poster;
    std::atomic<bool> posted{false};
    PostingResult result{};
    stepped->onReprice = [&](int seqNo) {
        if (seqNo != 2 || poster.joinable())
            return;
        poster = std::thread(guarded("posting", [&] {
            Workstation other(env, "Poster", "A");
            result = DocumentPosting(*other.dm, settings()).Update(second, "H");
            posted = true;
        }));
        testsupport::pauseWhileRunning(posted);
    };
    EXPECT_EQ(RefreshLinePrices("A"), 3);
    stepped->onReprice = nullptr;
    ASSERT_TRUE(poster.joinable());
    poster.join();
    // the posting that met the re-pricing posts it whole or is refused
    EXPECT_EQ(status(second), result == PostingResult::Done ? "P" : "H");
    EXPECT_EQ(costsOf(second), (std::vector<double>{9, 9, 9})) << "re-priced whole";
    expectConsistent(second, beforeSecond, "posting after the re-pricing");
}

TEST_F(LineRaceTest, AKeyChangeThroughTheHeaderGridSavesHeaderAndLinesTogether)
{
    const QString id = documentWith({1, 2});
    dm->SelectFolder(Folder::Hold);
    db::Table &h = dm->tblMLedger();
    ASSERT_TRUE(h.locate("S_ID", id));
    // moving the lines fails: the header keeps its key with them
    db::exec(stk(), "CREATE EXCEPTION E_LINES_STAY 'lines stay'");
    db::exec(stk(), "CREATE TRIGGER T_LINES_STAY FOR STK_SLEDGER BEFORE UPDATE AS BEGIN"
                    " IF (NEW.S_ID IS DISTINCT FROM OLD.S_ID) THEN EXCEPTION E_LINES_STAY; END");
    h.edit();
    h["S_REFNO"].setValue("77");
    EXPECT_THROW(h.post(), db::DbError);
    EXPECT_TRUE(db::exists(stk(), "SELECT 1 FROM STK_MLEDGER WHERE S_ID = ?", {id}));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MLEDGER WHERE S_REFNO = '0000000077'"));
    EXPECT_EQ(lineCount(id), 2);
    h.cancel();
}

// Two users adding lines to one held document at the same moment, many
// rounds, one line or two at a time: each line written gets a number of its
// own (the one its writer was told), an add that met the other's write
// waits for it and goes through (nothing refused), and the header's total
// stays that of its lines.
TEST_F(LineRaceTest, TwoUsersAddingLinesToOneDocumentGetDistinctNumbers)
{
    constexpr int Rounds = 25;
    const QString id = documentWith({1});
    ThreadSafeDialogs dialogs;
    Workstation first(env, "First", "A"), second(env, "Second", "A");
    QMutex lock;
    std::vector<int> told;   // the numbers AddLine returned
    std::atomic<int> batches{0};
    const auto user = [&](TdmStkMain &dm, const char *item) {
        return guarded(item, [&, item] {
            for (int round = 0; round < Rounds; ++round) {
                if (round % 5 == 4) {
                    if (dm.AddLines(id, "H", {testkind::Line(item, 2), testkind::Line(item, 2)}))
                        ++batches;
                    continue;
                }
                if (const int seqNo = dm.AddLine(id, "H", testkind::Line(item, 1)); seqNo > 0) {
                    QMutexLocker l(&lock);
                    told.push_back(seqNo);
                }
            }
        });
    };
    together(user(*first.dm, "P1"), user(*second.dm, "P2"));

    EXPECT_TRUE(dialogs.all().isEmpty()) << dialogs.all().join(" | ").toStdString();
    EXPECT_EQ(int(told.size()) + batches, 2 * Rounds) << "every add of both users went through";
    std::vector<int> stored;
    for (const db::Row &r : db::rows(stk(), "SELECT S_SEQNO FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
        stored.push_back(r.at(0).toInt());
    ASSERT_EQ(int(stored.size()), 1 + int(told.size()) + 2 * batches);
    // numbered 1, 2, 3 ... in the order written, none twice
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[i], int(i) + 1);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end()) << "a number told to both users";
    for (int seqNo : told)
        EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo})
                             .toDouble(),
                         1)
            << "line " << seqNo << " is the single line its writer added";
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(),
                     lineQuantity(id));
}
