// The posting engine: the state table end to end, its refusals, the
// roll-back, the store mark on every path, and the PDF copy.
#include "DocumentFixture.h"

#include "documents/uni_StockW.h"
#include "platform/db/LostCommit.h"
#include "shell/StoreLock.h"

#include <QDir>

using namespace documents;

// Two documents walk the state table. The first goes H to L while stock is not posted, then L to
// P. The second goes H to T, back to H, to T again and is then deleted. Each step starts from the
// status the one before it left, so the blocks cannot be reordered.
TEST_F(DocumentTest, LockThenPostThenEraseBackAndDelete)
{
    const QString id = documentWith({2, 3});
    {   // installation not posting stock: Lock, nothing moves
        DocumentPosting posting(*dm, settings(""));
        ASSERT_EQ(posting.Update(id), PostingResult::Done);
        EXPECT_EQ(status(id), "L");
        EXPECT_EQ(lineStatuses(id), (QStringList{"L", "L"}));
        // A null balance means the item has no STK_MOVEMENT row at all, which is stricter than a
        // balance of 0: locking must not even create the row.
        EXPECT_TRUE(balance("P1").isNull());
        EXPECT_EQ(mark(), "");
        // a locked document is not updated again while stock is not posted
        EXPECT_EQ(posting.Update(id), PostingResult::Changed);
    }
    {   // now the installation posts stock: Post from Locked
        DocumentPosting posting(*dm, settings("y"));
        ASSERT_EQ(posting.Update(id), PostingResult::Done);
        EXPECT_EQ(status(id), "P");
        EXPECT_EQ(lineStatuses(id), (QStringList{"P", "P"}));
        EXPECT_DOUBLE_EQ(balance("P1").toDouble(), 2);
        EXPECT_DOUBLE_EQ(balance("P2").toDouble(), 3);
        // the new balance row took the item's unit cost; counters and year twins moved
        const auto row = db::rows(stk(), "SELECT S_AVGCOST, S_ADJUST, S_YADJUST, S_ADJUST_COST, S_YADJUST_COST"
                                         " FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'");
        // With no earlier row, the average cost is the unit cost 2.5. The adjusted quantity is 2,
        // so its cost is 2 x 2.5 = 5, and the year columns hold the same figures.
        EXPECT_EQ(row[0], (db::Row{2.5, 2.0, 2.0, 5.0, 5.0}));
        EXPECT_EQ(mark(), "");
        // never posted twice
        EXPECT_EQ(posting.Update(id, "L"), PostingResult::Changed);
        // The caller passed L as the status it had seen, but the header is already P. The mismatch
        // is answered with this text and the balance stays at 2 instead of growing to 4.
        EXPECT_EQ(env.dialogs().last(), DocumentChangedText);
        EXPECT_DOUBLE_EQ(balance("P1").toDouble(), 2);
    }
    // a held document erased, brought back and erased again, then deleted
    const QString second = documentWith({1});
    DocumentPosting posting(*dm, settings());
    ASSERT_EQ(posting.Erase(second), PostingResult::Done);
    EXPECT_EQ(lineStatuses(second), QStringList{"T"});
    // Erasing sets the line's due quantity to 0, so a document in T no longer counts as due. Back
    // must restore the line's own quantity, here 1.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_DUEQTY FROM STK_SLEDGER WHERE S_ID = ?", {second}).toDouble(), 0);
    ASSERT_EQ(posting.Back(second), PostingResult::Done);
    EXPECT_EQ(status(second), "H");
    EXPECT_EQ(lineStatuses(second), QStringList{"H"});
    EXPECT_EQ(db::scalar(stk(), "SELECT S_DUEQTY FROM STK_SLEDGER WHERE S_ID = ?", {second}).toDouble(), 1);
    EXPECT_EQ(posting.Back(second), PostingResult::Changed) << "Back only from Erased";
    ASSERT_EQ(posting.Erase(second), PostingResult::Done);
    ASSERT_TRUE(dm->DeleteDocument(second));
    // Three entries belong to the first document and five to the second. The three calls answered
    // with Changed left no entry, so the log holds only steps that took place.
    EXPECT_EQ(logActions(), (QStringList{"Insert", "Lock", "Post", "Insert", "Trash", "Hold", "Trash", "Delete"}));
}

TEST_F(DocumentTest, RefusalsComeBeforeAnythingIsWritten)
{
    const QString empty = dm->NewDocument();
    const QString full = documentWith({1});
    // The rows run in order against one database, and what a row's before step writes stays in
    // force for the rows after it. A new row that touches MAS_STORE must therefore undo what the
    // previous one set, or two causes of refusal overlap.
    const struct {
        const char *what;
        QString id;
        // The first flag is for the header and the second for the line: {true, false} is a header
        // still in edit, and {} means neither is.
        EditState state;
        std::function<void()> before;
        QString text;
    } cases[] = {
        {"header in edit", full, {true, false}, [] {}, "Please Save The Document First"},
        {"line in edit", full, {false, true}, [] {}, "Please Save The Item First"},
        {"no reference number", "S01-A-9999999990-S01", {}, [] {}, "Not Found !\r\nReference No. not exist."},
        {"no lines", empty, {}, [] {}, "Item Not Found !"},
        {"store setting", full, {}, [this] { db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'F'"); },
         "Access Denied !\n\rStore Setting Error"},
        {"store held", full, {}, [this] {
             // M_DEFAULT goes back to T because the row above left it at F. The mark R is then the
             // only reason left to refuse.
             db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'T', M_DOCUMENT_UPDATE = 'R'");
         }, "Store has been locked for other process"},
        {"sales update running", full, {}, [this] {
             // The document mark is cleared so that M_SALES_UPDATE alone causes the refusal. Both
             // marks give the same text, so a leftover R would hide a missing check.
             db::exec(sys(), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = '', M_SALES_UPDATE = 'T'");
         }, "Store has been locked for other process"},
    };
    DocumentPosting posting(*dm, settings());
    for (const auto &c : cases) {
        c.before();
        // Clearing the messages here lets the comparison below demand exactly one text per case,
        // with nothing carried over from the case before.
        env.dialogs().clear();
        EXPECT_EQ(posting.Update(c.id, QString(), c.state), PostingResult::Refused) << c.what;
        EXPECT_EQ(env.dialogs().texts(), QStringList{c.text}) << c.what;
        EXPECT_EQ(status(full), "H") << c.what;
        EXPECT_TRUE(balance("P1").isNull()) << c.what;
    }
    // The last row left the sales mark at T. Without this reset the confirming posting at the end
    // could not reach Done.
    db::exec(sys(), "UPDATE MAS_STORE SET M_SALES_UPDATE = 'F'");

    // the confirmation: anything but Yes changes nothing
    PostingSettings asking = settings();
    asking.confirm = true;
    DocumentPosting confirming(*dm, asking);
    env.dialogs().answer(ui::No);
    EXPECT_EQ(confirming.Update(full), PostingResult::Cancelled);
    EXPECT_EQ(env.dialogs().shown().last().text, "Confirm To UPDATE The Document ?");
    env.dialogs().answer(ui::No);
    EXPECT_EQ(confirming.Erase(full), PostingResult::Cancelled);
    EXPECT_EQ(env.dialogs().shown().last().text, "Confirm To ERASE The Document ?");
    EXPECT_EQ(status(full), "H");
    // Yes on the same document succeeds, which also shows that the two cancelled calls left it
    // ready to post.
    env.dialogs().answer(ui::Yes);
    EXPECT_EQ(confirming.Update(full), PostingResult::Done);
}

TEST_F(DocumentTest, AnErrorOnLineThreeOfFiveRollsEverythingBack)
{
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                    " VALUES ('S01', 'P1', '1', 'P1-1', 10, 2)");
    // Lines alternate between P1 and P2, so P1 gets 1 + 3 + 5 = 9 and P2 gets 2 + 4 = 6.
    const QString id = documentWith({1, 2, 3, 4, 5});
    hooks->failAtLine = 3;
    DocumentPosting posting(*dm, settings());
    EXPECT_EQ(posting.Update(id), PostingResult::RolledBack);
    EXPECT_EQ(env.dialogs().last(), "Line 3 cannot be posted\r\nThe database will be roll back.");
    EXPECT_EQ(status(id), "H");
    EXPECT_EQ(lineStatuses(id), QStringList(5, "H"));
    EXPECT_DOUBLE_EQ(balance("P1").toDouble(), 10);
    EXPECT_TRUE(balance("P2").isNull()) << "the row line 2 made is gone too";
    EXPECT_EQ(mark(), "");
    // mid(1) skips the Insert entry of the new document. The Post entry survives the roll-back and
    // is followed by Roll Back, so the log is not undone with the data.
    EXPECT_EQ(logActions().mid(1), (QStringList{"Post", "Roll Back"}));

    hooks->failAtLine = 0;
    EXPECT_EQ(posting.Update(id), PostingResult::Done);
    // 10 + 1 + 3 + 5 = 19. Anything left over from the failed attempt would make this larger.
    EXPECT_DOUBLE_EQ(balance("P1").toDouble(), 19);
}

TEST_F(DocumentTest, TheDateReplacedByThePostingDateReachesEveryLine)
{
    const QString id = documentWith({1, 1});
    for (const char *table : {"STK_MLEDGER", "STK_SLEDGER"})
        db::exec(stk(), QString("UPDATE %1 SET S_DATE = ? WHERE S_ID = ?").arg(table),
                 {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), id});
    PostingSettings s = settings();
    s.replaceDocDate = true;
    DocumentPosting posting(*dm, s);
    ASSERT_EQ(posting.Update(id), PostingResult::Done);
    EXPECT_EQ(env.dialogs().texts().first(), "System Presetted Document Date Save To Today Date !");
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    EXPECT_EQ(db::scalar(stk(), "SELECT S_DATE FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDateTime(), today);
    // A line is counted only when both its date and its S_EXPIRED equal today at midnight, so 2
    // means that both lines got both values.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_DATE = ? AND S_EXPIRED = ?",
                         {id, today, today}).toInt(), 2);
}

TEST_F(DocumentTest, ARolledBackPostingLeavesTheLinesDatesAndTextsAsTheyWere)
{
    const QString id = documentWith({1, 1, 1});
    for (const char *table : {"STK_MLEDGER", "STK_SLEDGER"})
        db::exec(stk(), QString("UPDATE %1 SET S_DATE = ? WHERE S_ID = ?").arg(table),
                 {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), id});
    const QString before = db::scalar(stk(), "SELECT MIN(S_DESC) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toString();
    db::exec(app(), "UPDATE MAS_STOCK SET M_DESC = ? WHERE M_PLUCODE = 'P1'", {"Renamed 'P1'"});
    PostingSettings s = settings();
    s.replaceDocDate = true;
    s.updateLedgerDesc = true;
    DocumentPosting posting(*dm, s);
    const QDateTime old(QDate(2024, 3, 1), QTime(0, 0));
    const auto datesAndTexts = [&] {
        return db::rows(stk(), "SELECT S_DATE, S_DESC FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id});
    };
    // This snapshot, in S_SEQNO order, is compared whole after the roll-back. The check below
    // first makes sure the old date and text were really in place, since otherwise equality would
    // prove little.
    const std::vector<db::Row> kept = datesAndTexts();
    ASSERT_EQ(kept.front(), (db::Row{old, before}));
    hooks->failAtLine = 2;
    ASSERT_EQ(posting.Update(id), PostingResult::RolledBack);
    EXPECT_EQ(db::scalar(stk(), "SELECT S_DATE FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDateTime(), old);
    EXPECT_EQ(datesAndTexts(), kept);
    // a failing erase takes its refreshed texts back the same way
    hooks->failAtLine = 0;
    const QString other = documentWith({1});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_DESC = 'Old' WHERE S_ID = ?", {other});
    // The hook throws once the erase has done its work, so the refreshed description and the
    // status change are already written and have to be undone.
    struct FailingErase : testkind::AddQuantityHooks {
        void afterErase(PostingContext &) override { throw std::runtime_error("erase failed"); }
    };
    RegisterKind(testkind::Kind(), std::make_shared<FailingErase>());
    {
        TdmStkMain erasing("A", sys(), app(), stk());
        EXPECT_EQ(DocumentPosting(erasing, s).Erase(other), PostingResult::RolledBack);
    }
    // Registration outlives the block above, so the fixture's own hooks must be put back before
    // the posting below.
    RegisterKind(testkind::Kind(), hooks);
    EXPECT_EQ(status(other), "H");
    EXPECT_EQ(db::scalar(stk(), "SELECT S_DESC FROM STK_SLEDGER WHERE S_ID = ?", {other}).toString(), "Old");
    // once the posting commits, dates and texts reach every line with it
    ASSERT_EQ(posting.Update(id), PostingResult::Done);
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    EXPECT_EQ(datesAndTexts(), (std::vector<db::Row>{{today, QString("Renamed 'P1'")}, {today, QString("Item P2")},
                                                      {today, QString("Renamed 'P1'")}}));
}

namespace {
// A message service whose every message fails, as a broken screen would.
class FailingDialogs : public ui::ScriptedDialogs {
public:
    // Every call throws instead of returning a button, so code that reports an error from inside
    // its own handler is left by a second exception.
    int message(const QString &text, ui::MsgType type, ui::Buttons buttons, const QString &caption,
                ui::Button defaultButton) override
    {
        throw std::runtime_error("no screen");
    }
};
} // namespace

TEST_F(DocumentTest, TheStoreMarkIsReleasedOnEveryPath)
{
    const QString id = documentWith({1, 2, 3});
    {   // the line descriptions cannot be refreshed (application database gone)
        PostingSettings s = settings();
        s.updateLedgerDesc = true;
        // An empty database handle stands where the application database belongs, so reading the
        // item descriptions fails. The result is Refused, not RolledBack, and the mark must still
        // end up empty.
        TdmStkMain broken("A", sys(), db::Database(), stk());
        DocumentPosting posting(broken, s);
        EXPECT_EQ(posting.Update(id), PostingResult::Refused);
        EXPECT_EQ(mark(), "");
        EXPECT_EQ(status(id), "H");
    }
    {   // the roll-back handler itself fails while showing its message
        hooks->failAtLine = 2;
        // Nothing hands this object to the posting: being in scope is enough for messages to go
        // through it. It must exist before Update runs and be gone before the later postings.
        FailingDialogs failing;
        DocumentPosting posting(*dm, settings());
        // The exception reaches the caller, yet the data is rolled back and the mark released.
        // Neither may depend on the message having been shown.
        EXPECT_THROW(posting.Update(id), std::runtime_error);
        EXPECT_EQ(mark(), "");
        EXPECT_EQ(status(id), "H");
        EXPECT_TRUE(balance("P1").isNull());
    }
    hooks->failAtLine = 0;
    // and the refreshed descriptions when they can be read
    db::exec(app(), "UPDATE MAS_STOCK SET M_DESC = 'Renamed P2' WHERE M_PLUCODE = 'P2'");
    PostingSettings s = settings();
    s.updateLedgerDesc = true;
    QStringList progress;
    s.progress = [&](const QString &line) { progress << line; };
    // Progress is reported per item, not per line: three lines over P1, P2 and P1 make 2 items, so
    // the last message starts with "2 / 2".
    const int items = db::scalar(stk(), "SELECT COUNT(DISTINCT S_PLULINKID) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    DocumentPosting posting(*dm, s);
    ASSERT_EQ(posting.Update(id), PostingResult::Done);
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND S_DESC = 'Renamed P2'", {id}).toInt(), 1);
    // the running log is told every item, the last one as the whole count
    ASSERT_EQ(progress.size(), items);
    EXPECT_TRUE(progress.last().startsWith(QString("%1 / %1").arg(items))) << progress.last().toStdString();
    EXPECT_EQ(progress.filter("Renamed P2").size(), 1);
}

// Runs the same fixture with the application database inside the posting's transaction, so a
// failure has to undo writes in both databases.
class TwoDatabaseDocumentTest : public DocumentTest {
protected:
    bool coversApplication() const override { return true; }
};

TEST_F(TwoDatabaseDocumentTest, StockAndApplicationCommitBothOrNeither)
{
    hooks->writeApplication = true;
    const QString id = documentWith({1, 2, 3});
    hooks->failAtLine = 3;
    DocumentPosting posting(*dm, settings());
    EXPECT_EQ(posting.Update(id), PostingResult::RolledBack);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK WHERE M_UPDATE IS NOT NULL").toInt(), 0)
        << "the application's writes went back with the stock's";
    EXPECT_EQ(status(id), "H");
    hooks->failAtLine = 0;
    EXPECT_EQ(posting.Update(id), PostingResult::Done);
    // Three lines touch only two items, P1 twice and P2 once, so two master rows carry M_UPDATE.
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK WHERE M_UPDATE IS NOT NULL").toInt(), 2);
    EXPECT_DOUBLE_EQ(balance("P1").toDouble(), 4);
}

TEST_F(DocumentTest, ThePdfCopyGoesIntoTheYearAndKindFolder)
{
    const QString id = documentWith({1});
    const QString root = env.path("pdf");
    const QString year = "Y" + QString::number(QDate::currentDate().year());
    QDir().mkpath(root + "/" + year + "/Adjustment");
    PostingSettings s = settings();
    s.pdfFolder = root;
    DocumentPosting posting(*dm, s);
    ASSERT_EQ(posting.Update(id), PostingResult::Done);
    EXPECT_EQ(hooks->printed, QStringList{root + "/" + year + "/Adjustment/" + id + ".pdf"});
    // An id containing a path separator could lead outside the PDF folder, so it yields an empty
    // path. The slash and the backslash are both covered.
    EXPECT_EQ(posting.PdfFile("../../etc/x", 2024), "");
    EXPECT_EQ(posting.PdfFile("S01\\A", 2024), "");
}

// A posting over the stock database alone whose commit was cut (its engine
// marks a transaction it undid whole as committed too): the header's status
// change it made tells what became of it, for the posting and for Erase.
// Told posted only where the commit was made, never for one not sent.
TEST_F(DocumentTest, ACutCommitOverTheStockDatabaseIsToldByTheHeadersStatusChange)
{
    // The admin login and the lock timeout are shared settings that outlast this test, so the old
    // login is kept here and both are set again at the end.
    const db::Login before = db::adminLogin();
    db::setAdminLogin({"SYSDBA", QString()});
    db::setLockTimeout(2);
    for (const db::CommitCut cut : {db::CommitCut::BeforeSent, db::CommitCut::AfterAll}) {
        const bool made = cut == db::CommitCut::AfterAll;
        SCOPED_TRACE(made ? "cut after the commit" : "cut before the commit was sent");
        // A capital Y posts stock just as the small y does above: the document goes to P, not L.
        DocumentPosting posting(*dm, settings("Y"));
        const QString id = documentWith({2});
        env.dialogs().clear();
        // The cut applies to the next commit on the stock database, so it is armed after
        // documentWith, whose own writes could otherwise use it up. Erase needs it armed again.
        db::cutNextCommit(cut, stk());
        // Both cuts look like a lost connection to the posting. If the commit was made, the header
        // already reads P and the answer is Done; if it was never sent, the header still reads H
        // and the answer is RolledBack.
        EXPECT_EQ(posting.Update(id), made ? PostingResult::Done : PostingResult::RolledBack);
        EXPECT_EQ(status(id), made ? "P" : "H");
        ASSERT_FALSE(env.dialogs().texts().isEmpty());
        EXPECT_TRUE(env.dialogs().last().startsWith(made ? "Document Posted !" : "Document Not Posted !"))
            << env.dialogs().last().toStdString();
        EXPECT_EQ(logActions().last(), made ? "Post" : db::RollBackWord);

        const QString erased = documentWith({1});
        env.dialogs().clear();
        db::cutNextCommit(cut, stk());
        EXPECT_EQ(posting.Erase(erased), made ? PostingResult::Done : PostingResult::RolledBack);
        EXPECT_EQ(status(erased), made ? "T" : "H");
        ASSERT_FALSE(env.dialogs().texts().isEmpty());
        EXPECT_TRUE(env.dialogs().last().contains(made ? "has completed it since" : "nothing of it was kept"))
            << env.dialogs().last().toStdString();
    }
    // Disarms the cut so that none is left waiting for a commit in a later test.
    db::cutNextCommit(db::CommitCut::None, db::Database());
    db::setAdminLogin(before);
    db::setLockTimeout(10);
}
