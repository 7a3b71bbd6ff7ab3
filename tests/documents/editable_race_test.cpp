// The document's editable state tested inside each write, on real databases
// over connections of their own: a header saved, serials saved and a
// posting's status change while another user posts the document, deletes
// the line or makes the kind's own condition false (here: a remark that
// freezes the document, as a delivery's packing does).
#include "DocumentFixture.h"

#include "documents/SerialEntry.h"
#include "documents/uni_StockW.h"

#include "tests/support/Races.h"

#include <thread>

using testsupport::ThreadSafeDialogs;
using testsupport::together;
using testsupport::guarded;
using Workstation = testsupport::Workstation<TdmStkMain>;

using namespace documents;

namespace {

const QString FrozenText = QStringLiteral("Frozen !");

// The test kind with ways into a posting: after its question, before its
// transaction; and inside it, before its status change.
class SteppedHooks : public testkind::AddQuantityHooks {
public:
    std::function<void()> onOpening;
    std::function<void()> afterQuestion;
    void beforeTransaction(PostingContext &, bool) override
    {
        if (afterQuestion)
            afterQuestion();
    }
    void openingUpdate(PostingContext &) override
    {
        if (onOpening)
            onOpening();
    }
};

} // namespace

class EditableRaceTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        SetLogSettings(LogSettings());   // the log file is not shared between threads
        stepped = std::make_shared<SteppedHooks>();
        DocumentKind kind = testkind::Kind();
        kind.editable = {QStringLiteral("S_REMARK IS DISTINCT FROM 'FROZEN'"), FrozenText};
        RegisterKind(kind, stepped);
        dm.reset();
        dm = std::make_unique<TdmStkMain>("A", sys(), app(), stk());
    }
    // Another user's action on a thread and connections of its own, finished
    // before the caller goes on.
    void byOtherUser(const std::function<void(Workstation &)> &action)
    {
        std::thread other(guarded("other user", [&] {
            Workstation w(env, "Other", "A");
            action(w);
        }));
        other.join();
    }
    static void freeze(Workstation &w, const QString &id)
    {
        db::exec(w.stk, "UPDATE STK_MLEDGER SET S_REMARK = 'FROZEN' WHERE S_ID = ?", {id});
    }
    QStringList serials(const QString &id, int seqNo)
    {
        QStringList out;
        for (const db::Row &r : db::rows(stk(), "SELECT S_SN FROM STK_SLEDGER_SN WHERE S_ID = ? AND S_SEQNO = ? ORDER BY S_SN",
                                         {id, seqNo}))
            out << r.at(0).toString().trimmed();
        return out;
    }
    // Serial rows whose line is gone.
    int orphans()
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN N WHERE NOT EXISTS (SELECT 1 FROM STK_SLEDGER L"
                                 " WHERE L.S_ID = N.S_ID AND L.S_SEQNO = N.S_SEQNO)")
            .toInt();
    }
    // The serial entry of line 2 (item P2, two units) loaded and filled on the
    // workstation's connections.
    std::unique_ptr<SerialEntry> filledEntry(Workstation &w, const QString &id, const QString &file)
    {
        auto entry = std::make_unique<SerialEntry>(w.app, w.stk, SerialRule::StockTake(), env.path(file));
        entry->Load({id, 2, "P2-1", "NM", 2});
        entry->SetSerial(0, "S1");
        entry->SetSerial(1, "S2");
        return entry;
    }
    // Another user posts the document; `action` starts on a thread of its
    // own while the posting holds the document in its transaction, and has
    // ended when this returns.
    void whileAnotherUserPosts(const QString &id, const std::function<void()> &action)
    {
        std::atomic<bool> finished{false};
        std::thread acting;
        stepped->onLine = [&](int) {
            if (acting.joinable())
                return;
            acting = std::thread(guarded("action", [&] {
                action();
                finished = true;
            }));
            testsupport::pauseWhileRunning(finished);
        };
        Workstation poster(env, "Poster", "A");
        EXPECT_EQ(DocumentPosting(*poster.dm, settings()).Update(id, "H"), PostingResult::Done);
        if (acting.joinable())
            acting.join();
        stepped->onLine = nullptr;
    }
    std::shared_ptr<SteppedHooks> stepped;
};

// A serial saved for a line another user deleted stayed behind as a row of
// no line, and the next line given that number took it as its own.
TEST_F(EditableRaceTest, SerialsOfALineDeletedMeanwhileAreRefusedAndNeverLeftBehind)
{
    constexpr int Rounds = 10;
    for (int round = 0; round < Rounds; ++round) {
        const std::string where = "round " + std::to_string(round);
        const QString id = documentWith({1, 2});
        ThreadSafeDialogs dialogs;
        Workstation counter(env, "Counter", "A");
        const QString file = "sn" + QString::number(round) + ".db";
        bool saved = false;
        if (round % 2 == 0) {
            // the delete commits while the serials are on screen
            auto entry = filledEntry(counter, id, file);
            byOtherUser([&](Workstation &w) { EXPECT_TRUE(w.dm->DeleteLine(id, "H", 2)); });
            saved = entry->Save(*counter.dm, "H");
            EXPECT_FALSE(saved) << where;
            EXPECT_EQ(dialogs.all(), QStringList{DocumentChangedText}) << where;
        } else {
            // the buffer is a local table of the thread that fills it
            Workstation deleter(env, "Deleter", "A");
            together(guarded("save", [&] { saved = filledEntry(counter, id, file)->Save(*counter.dm, "H"); }),
                     guarded("delete", [&] { deleter.dm->DeleteLine(id, "H", 2); }));
        }
        EXPECT_EQ(orphans(), 0) << where;
        // the next line takes number 2 and no serial of the old one
        ASSERT_EQ(dm->AddLine(id, "H", testkind::Line("P1", 1)), 2) << where;
        EXPECT_TRUE(serials(id, 2).isEmpty()) << where << ": saved " << saved;
    }
}

// Serials changed into a document another user posts: the save waits for
// the posting and is refused, before or after its commit alike.
TEST_F(EditableRaceTest, SerialsOfADocumentPostedMeanwhileAreRefused)
{
    constexpr int Rounds = 6;
    for (int round = 0; round < Rounds; ++round) {
        const std::string where = "round " + std::to_string(round);
        const QString id = documentWith({1, 2});
        db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN)"
                        " VALUES (?, 2, 'P2-1', '', 'OLD1')",
                 {id});
        ThreadSafeDialogs dialogs;
        Workstation counter(env, "Counter", "A");
        const QString file = "sn" + QString::number(round) + ".db";
        bool saved = true;
        if (round % 2 == 0) {
            auto entry = filledEntry(counter, id, file);
            byOtherUser([&](Workstation &w) {
                EXPECT_EQ(DocumentPosting(*w.dm, settings()).Update(id, "H"), PostingResult::Done);
            });
            saved = entry->Save(*counter.dm, "H");
        } else {
            whileAnotherUserPosts(id, [&] { saved = filledEntry(counter, id, file)->Save(*counter.dm, "H"); });
        }
        EXPECT_FALSE(saved) << where;
        EXPECT_EQ(dialogs.all(), QStringList{DocumentChangedText}) << where;
        EXPECT_EQ(status(id), "P") << where;
        EXPECT_EQ(serials(id, 2), QStringList{"OLD1"}) << where << ": the posted serials stay";
    }
}

// A header edit begun on a held document and saved after another user
// posted it: the save tested the status only when the edit began.
TEST_F(EditableRaceTest, AHeaderSavedAfterAnotherUserPostedIsRefused)
{
    constexpr int Rounds = 6;
    for (int round = 0; round < Rounds; ++round) {
        const std::string where = "round " + std::to_string(round);
        const QString id = documentWith({1});
        ThreadSafeDialogs dialogs;
        Workstation editor(env, "Editor", "A");
        editor.dm->SelectFolder(Folder::Hold);
        ASSERT_TRUE(editor.dm->tblMLedger().locate("S_ID", id));
        db::Table &h = editor.dm->tblMLedger();
        h.edit();
        h["S_REMARK"].setValue("EDITED");
        bool refused = false;
        const auto save = [&] {
            try {
                h.post();
            } catch (const db::Abort &) {
                refused = true;
            }
        };
        if (round % 2 == 0) {
            byOtherUser([&](Workstation &w) {
                EXPECT_EQ(DocumentPosting(*w.dm, settings()).Update(id, "H"), PostingResult::Done);
            });
            save();
        } else {
            whileAnotherUserPosts(id, save);
        }
        EXPECT_TRUE(refused) << where;
        EXPECT_EQ(dialogs.all(), QStringList{DocumentChangedText}) << where;
        if (h.inEditMode())
            h.cancel();
        EXPECT_EQ(status(id), "P") << where;
        EXPECT_NE(db::scalar(stk(), "SELECT S_REMARK FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(), "EDITED")
            << where;
    }
}

// The kind's own condition made false by another user between a command's
// checks (the posting's question) and its write, or before a write: each
// write is refused with the kind's text, nothing of it is stored, and the
// document may still be erased.
TEST_F(EditableRaceTest, TheKindsOwnConditionRefusesEveryWriteInsideItsTransaction)
{
    // the posting's status change: frozen after the checks and the question
    {
        const QString id = documentWith({1, 2});
        ThreadSafeDialogs dialogs;
        // (the posting holds the header from its transaction's start: the
        // other user freezes it before)
        stepped->afterQuestion = [&] { byOtherUser([&](Workstation &w) { freeze(w, id); }); };
        EXPECT_EQ(DocumentPosting(*dm, settings()).Update(id, "H"), PostingResult::Refused);
        stepped->afterQuestion = nullptr;
        EXPECT_EQ(dialogs.all(), QStringList{FrozenText});
        EXPECT_EQ(status(id), "H");
        EXPECT_EQ(lineStatuses(id), (QStringList{"H", "H"}));
        EXPECT_TRUE(balance("P1").isNull()) << "no stock moved";
    }
    // every other write, frozen by the other user just before it
    struct Write {
        const char *name;
        std::function<bool(Workstation &, const QString &id)> run;
    };
    const std::vector<Write> writes{
        {"add", [](Workstation &w, const QString &id) { return w.dm->AddLine(id, "H", testkind::Line("P1", 5)) > 0; }},
        {"delete", [](Workstation &w, const QString &id) { return w.dm->DeleteLine(id, "H", 1); }},
        {"clear", [](Workstation &w, const QString &id) { return w.dm->ClearLines(id, "H"); }},
        {"serials",
         [this](Workstation &w, const QString &id) {
             auto entry = std::make_unique<SerialEntry>(w.app, w.stk, SerialRule::StockTake(), env.path("frozen.db"));
             entry->Load({id, 2, "P2-1", "NM", 2});
             entry->SetSerial(0, "S1");
             entry->SetSerial(1, "S2");
             return entry->Save(*w.dm, "H");
         }},
        {"posting", [this](Workstation &w, const QString &id) {
             return DocumentPosting(*w.dm, settings()).Update(id, "H") == PostingResult::Done;
         }},
    };
    for (const Write &write : writes) {
        const QString id = documentWith({1, 2});
        const QVariant dateBefore = db::scalar(stk(), "SELECT S_DATE FROM STK_MLEDGER WHERE S_ID = ?", {id});
        ThreadSafeDialogs dialogs;
        Workstation writer(env, "Writer", "A");
        byOtherUser([&](Workstation &w) { freeze(w, id); });
        EXPECT_FALSE(write.run(writer, id)) << write.name;
        EXPECT_EQ(dialogs.all(), QStringList{FrozenText}) << write.name;
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 2) << write.name;
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toInt(), 0) << write.name;
        EXPECT_EQ(db::scalar(stk(), "SELECT S_DATE FROM STK_MLEDGER WHERE S_ID = ?", {id}), dateBefore) << write.name;
        EXPECT_EQ(status(id), "H") << write.name;
    }
    // the header's date, its edit begun before the other user froze it: the
    // save is refused, and neither the header nor its lines take the date
    {
        const QString id = documentWith({1, 2});
        const QVariant dateBefore = db::scalar(stk(), "SELECT S_DATE FROM STK_MLEDGER WHERE S_ID = ?", {id});
        ThreadSafeDialogs dialogs;
        Workstation writer(env, "Writer", "A");
        writer.dm->SelectFolder(Folder::Hold);
        db::Table &h = writer.dm->tblMLedger();
        ASSERT_TRUE(h.locate("S_ID", id));
        writer.dm->CurrentId = id;
        h.edit();
        h["S_DATE"].setValue(QDateTime(QDate(2024, 2, 3), QTime(0, 0)));
        byOtherUser([&](Workstation &w) { freeze(w, id); });
        bool refused = false;
        try {
            h.post();
        } catch (const db::Abort &) {
            refused = true;
        }
        EXPECT_TRUE(refused || h.inEditMode());
        EXPECT_EQ(dialogs.all(), QStringList{FrozenText});
        if (h.inEditMode())
            h.cancel();
        EXPECT_EQ(db::scalar(stk(), "SELECT S_DATE FROM STK_MLEDGER WHERE S_ID = ?", {id}), dateBefore);
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_DATE = ?",
                             {id, QDateTime(QDate(2024, 2, 3), QTime(0, 0))}).toInt(), 0);
    }
    // a frozen document is still erased: Erase is no change of its contents
    const QString id = documentWith({1});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REMARK = 'FROZEN' WHERE S_ID = ?", {id});
    EXPECT_EQ(DocumentPosting(*dm, settings()).Erase(id, "H"), PostingResult::Done);
    // and its header edit is refused when it begins
    EXPECT_EQ(dm->EditDenied(Folder::Hold, documentWith({1})), QString());
    const QString frozen = documentWith({1});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REMARK = 'FROZEN' WHERE S_ID = ?", {frozen});
    EXPECT_EQ(dm->EditDenied(Folder::Hold, frozen), FrozenText);
}
