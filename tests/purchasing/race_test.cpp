// Two workstations at once on one purchase order: two postings commit once,
// two cancellations release once, and a posting killed midway in another
// process leaves both databases unposted and the store free.
#include "PurchaseFixture.h"
#include "tests/purchasing/TypedFigures.h"

#include "documents/uni_StockW.h"
#include "purchasing/PurchaseToolsData.h"
#include "shell/StoreLock.h"
#include "tests/support/Races.h"

#include <QMutex>
#include <QProcess>
#include <csignal>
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

TEST_F(PurchaseTest, APostingKilledMidwayLeavesBothDatabasesUnpostedAndTheStoreFree)
{
    const QString id = orderWith({1, 2, 3, 4, 5});
    ASSERT_TRUE(TypeIntoLine(*dm, id, 1, "S_COST", 8));
    // the child posts with commitments on and costs replaced, and stops in line 3
    QProcess child;
    child.start(POSTING_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), id, "P"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    for (int i = 0; i < 600 && !said.contains("posting"); ++i) {
        child.waitForReadyRead(100);
        said += child.readAllStandardOutput();
        ASSERT_NE(child.state(), QProcess::NotRunning) << child.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(said.contains("posting"));
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));

    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_EQ(header(id, "S_COMMIT_ADDED").toString(), "F");
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "");
    EXPECT_EQ(lines(id, "S_STATUS"), (QVariantList{"H", "H", "H", "H", "H"}));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MOVEMENT"));
    EXPECT_FALSE(db::exists(app(), "SELECT 1 FROM MAS_STOCK_SUPP"));
    EXPECT_DOUBLE_EQ(db::scalar(app(), "SELECT M_ORDERCOST FROM MAS_STOCK WHERE M_PLULINKID = 'P1-1'").toDouble(), 3);
    // the store is free again and the order posts in full
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken);
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    ASSERT_EQ(documents::DocumentPosting(*dm, posting()).Update(id), PostingResult::Done)
        << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(commitIn("P3"), 3);
    EXPECT_EQ(db::scalar(app(), "SELECT COUNT(*) FROM MAS_STOCK_SUPP").toInt(), 5);
}

namespace {

// A header writer of the order window on the order it shows on hold: true
// when it wrote, and the header column it changes.
struct HeaderWriter {
    const char *name;
    const char *column;
    std::function<bool(TdmPurchase &, const QString &id)> run;
};

} // namespace

// The header's writers saved by key alone: an order another workstation
// posted while this window still showed it on hold took a new supplier
// with its terms, or an invoice number, into its posted header.
TEST_F(PurchaseRaceTest, HeaderWritesOfAnOrderPostedMeanwhileAreRefused)
{
    addSupplier("SUP2", "");
    const std::vector<HeaderWriter> writers{
        {"supplier change", "S_SUPPLIER",
         [](TdmPurchase &dm, const QString &id) { return dm.SupplierChanged(id, "SUP2"); }},
        {"invoice prefix", "S_INVOICENO",
         [](TdmPurchase &dm, const QString &id) { return dm.ApplyInvoicePrefix(id, "PRE | Prefixed"); }},
    };
    constexpr int Rounds = 4;
    for (const HeaderWriter &writer : writers)
        for (int round = 0; round < Rounds; ++round) {
            const std::string where = std::string(writer.name) + ", round " + std::to_string(round);
            const QString id = orderWith({5, 7});
            ThreadSafeDialogs dialogs;
            Workstation other(env, "Other");
            PostingResult postingResult = PostingResult::Refused;
            const auto postIt = [&] { postingResult = documents::DocumentPosting(*other.dm, posting()).Update(id, "H"); };
            bool written = true;
            if (round % 2 == 0) {
                // posted while the window still shows the order on hold
                std::thread(testsupport::guarded("posting", postIt)).join();
                const QVariant before = header(id, writer.column);
                written = writer.run(*dm, id);
                EXPECT_FALSE(written) << where;
                EXPECT_EQ(header(id, writer.column), before) << where << ": the posted order keeps its value";
            } else {
                const QVariant before = header(id, writer.column);
                together(testsupport::guarded("posting", postIt),
                         testsupport::guarded("write", [&] { written = writer.run(*dm, id); }));
                // landed before the posting, or refused and nothing written
                EXPECT_EQ(header(id, writer.column) != before, written) << where;
            }
            // posted; or, the write having landed after the posting read the
            // header and before its transaction, the posting refused as changed
            if (round % 2 == 1 && written && postingResult == PostingResult::Changed)
                EXPECT_EQ(header(id, "S_STATUS").toString(), "H") << where;
            else
                EXPECT_EQ(header(id, "S_STATUS").toString(), "P") << where;
            if (!written)
                EXPECT_EQ(dialogs.all(), QStringList{documents::DocumentChangedText}) << where;
        }
}

// The change of ETD, ETA and quantity wrote the quantity and moved the
// commitment from the line its dialog read: an order cancelled meanwhile
// (its dues released) came back due and committed by the difference.
TEST_F(PurchaseRaceTest, AQuantityChangeOfAnOrderCancelledMeanwhileIsRefusedOrLandsBeforeTheCancellation)
{
    constexpr int Rounds = 6;
    for (int round = 0; round < Rounds; ++round) {
        const std::string where = "round " + std::to_string(round);
        commitOnPosting();
        const QString id = orderWith({10});
        ASSERT_EQ(documents::DocumentPosting(*dm, posting()).Update(id), PostingResult::Done) << where;
        const double committedBefore = commitIn("P1") - 10;
        // what the dialog shows of the order's line
        const OrderLine shown = ReadOrderLines(stk(), app(), id).front();
        ThreadSafeDialogs dialogs;
        Workstation other(env, "Other");
        PostingResult cancelled = PostingResult::Done;
        const auto cancel = [&] { cancelled = other.dm->CancelDocument(id, false); };
        bool written = true;
        const auto change = [&] {
            written = ChangeEtdEtaQuantity(*dm, id, shown, QDate(2027, 1, 2), QDate(2027, 2, 3), 12, nullptr);
        };
        if (round % 2 == 0) {
            std::thread(testsupport::guarded("cancel", cancel)).join();
            change();
            EXPECT_FALSE(written) << where;
        } else {
            together(testsupport::guarded("cancel", cancel), testsupport::guarded("change", change));
        }
        if (cancelled == PostingResult::Changed) {
            // the change landed between the cancellation's read and its
            // transaction: the cancellation is refused as changed, nothing
            // of it written, and the order is due and commits what it says
            EXPECT_EQ(round % 2, 1) << where << ": refused with nothing running beside it";
            EXPECT_TRUE(written) << where;
            EXPECT_NE(header(id, "S_SETTLE").toString(), "C") << where;
            EXPECT_DOUBLE_EQ(lines(id, "S_QTY").front().toDouble(), 12) << where;
            EXPECT_DOUBLE_EQ(lines(id, "S_DUEQTY").front().toDouble(), 12) << where;
            EXPECT_DOUBLE_EQ(commitIn("P1") - committedBefore, 12) << where;
            continue;
        }
        EXPECT_EQ(cancelled, PostingResult::Done) << where;
        // whichever came first, the cancelled order is due nothing and commits nothing
        EXPECT_EQ(header(id, "S_SETTLE").toString(), "C") << where;
        EXPECT_DOUBLE_EQ(lines(id, "S_DUEQTY").front().toDouble(), 0) << where;
        EXPECT_DOUBLE_EQ(commitIn("P1") - committedBefore, 0) << where;
        EXPECT_DOUBLE_EQ(lines(id, "S_QTY").front().toDouble(), written ? 12 : 10) << where;
        if (!written) {
            EXPECT_EQ(dialogs.all(), QStringList{OrderChangedText(header(id, "S_REFNO").toString().trimmed())})
                << where;
        }
    }
}

// The lines took the saved header's supplier, dates and invoice number in
// a transaction of their own after the header's save had committed: an
// order another workstation posted in between was posted with header
// supplier SUP2 and lines of SUP1. Now they follow in the save's own
// transaction, so the posting comes after both.
TEST_F(PurchaseRaceTest, LinesFollowASavedHeaderInTheSavesOwnTransaction)
{
    addSupplier("SUP2", "");
    db::exec(app(), "UPDATE MAS_SUPPLIER SET M_LEADTIME = 7 WHERE M_CODE = 'SUP2'");
    const QString id = orderWith({5, 7});
    const QVariantList suppliers = lines(id, "S_SUPPLIER"), shipDates = lines(id, "S_ETD");
    ThreadSafeDialogs dialogs;
    Workstation other(env, "Other");
    dm->SelectFolder(documents::Folder::Hold);
    db::Table &h = dm->tblMLedger();
    ASSERT_TRUE(h.locate("S_ID", id));
    testsupport::RightAfterNextSave poster(h, "posting", [&] {
        EXPECT_EQ(documents::DocumentPosting(*other.dm, posting()).Update(id, "H"), PostingResult::Done);
    });
    h.edit();
    h["S_SUPPLIER"].setValue("SUP2");
    h.post();
    EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
    EXPECT_EQ(header(id, "S_SUPPLIER").toString().trimmed(), "SUP2") << "saved while held";
    EXPECT_EQ(lines(id, "S_SUPPLIER"), (QVariantList{"SUP2", "SUP2"})) << "posted with the header's supplier";
    EXPECT_EQ(lines(id, "S_ETD"), (QVariantList{header(id, "S_SHIPDATE"), header(id, "S_SHIPDATE")}));
    EXPECT_NE(lines(id, "S_ETD"), shipDates);
    EXPECT_NE(lines(id, "S_SUPPLIER"), suppliers);
    // the costs are offered again after the save
    EXPECT_EQ(dialogs.all().value(0), RefreshCostText);
}

namespace {

// A line tool of the order window on the order it shows on hold: true when
// it wrote.
struct LineTool {
    const char *name;
    std::function<bool(TdmPurchase &, const QString &id)> run;
};

} // namespace

// The line tools wrote by key in transactions of their own: an order posted
// by another workstation while the window still showed it held had its
// posted line made free (Sub.Total 63 became 3), its currency rewritten or
// its memo changed. Each is refused now, or lands wholly before the posting.
TEST_F(PurchaseRaceTest, LineToolsOfAnOrderPostedMeanwhileAreRefused)
{
    const std::vector<LineTool> tools{
        {"F.O.C.", [](TdmPurchase &dm, const QString &id) { return dm.FreeOfCharge(id, 1); }},
        {"memo", [](TdmPurchase &dm, const QString &id) { return dm.WriteLineMemo(id, 1, "NOTE"); }},
        {"currency", [](TdmPurchase &dm, const QString &id) { return dm.ConvertLinesToHeaderRates(id); }},
        {"typed quantity", [](TdmPurchase &dm, const QString &id) { return TypeIntoLine(dm, id, 1, "S_QTY", 9); }},
    };
    // what the tools change of the order
    const auto snapshot = [&](const QString &id) {
        QStringList parts;
        for (const char *column : {"S_QTY", "S_COSTTOTAL"})
            parts << header(id, column).toString();
        for (const char *column : {"S_QTY", "S_COST", "S_COSTTOTAL", "S_MEMO", "S_CURRENCY", "S_LOCALCOST"})
            for (const QVariant &v : lines(id, column))
                parts << v.toString();
        return parts.join("|");
    };
    constexpr int Rounds = 6;
    for (const LineTool &tool : tools)
        for (int round = 0; round < Rounds; ++round) {
            const std::string where = std::string(tool.name) + ", round " + std::to_string(round);
            const QString id = orderWith({20, 1});   // 20 x 3 + 1 x 3 = 63
            db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 4, S_FOREIGN = 1 WHERE S_ID = ?",
                     {id});
            ASSERT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), 63) << where;
            ThreadSafeDialogs dialogs;
            Workstation other(env, "Other");
            PostingResult postingResult = PostingResult::Refused;
            const auto postIt = [&] { postingResult = documents::DocumentPosting(*other.dm, posting()).Update(id, "H"); };
            // The window of this workstation, opened after the other one, as
            // in a process of its own: the kind's line rules read through the
            // connections of the module opened last.
            Workstation window(env, "Window");
            TdmPurchase &shown = *window.dm;
            // the window shows the order held, as it read it
            ASSERT_TRUE(ShowOrder(shown, id)) << where;
            const QString before = snapshot(id);
            bool written = true;
            if (round % 2 == 0) {
                // posted while the window still shows the order on hold
                std::thread(testsupport::guarded("posting", postIt)).join();
                ASSERT_EQ(postingResult, PostingResult::Done) << where;
                const QString posted = snapshot(id);
                written = tool.run(shown, id);
                EXPECT_FALSE(written) << where;
                EXPECT_EQ(snapshot(id), posted) << where << ": the posted order keeps what it was posted with";
            } else {
                together(testsupport::guarded("posting", postIt),
                         testsupport::guarded("tool", [&] { written = tool.run(shown, id); }));
                // landed before the posting (and posted with the order), or refused
                EXPECT_EQ(snapshot(id) != before, written) << where;
            }
            if (postingResult == PostingResult::Changed) {
                // the tool's transaction wrote the order while the posting
                // waited on it: the posting is refused as changed by another
                // user, the order stays held with the tool's change
                EXPECT_TRUE(written) << where;
                EXPECT_EQ(header(id, "S_STATUS").toString(), "H") << where;
                EXPECT_EQ(lines(id, "S_STATUS"), (QVariantList{"H", "H"})) << where;
            } else {
                EXPECT_EQ(postingResult, PostingResult::Done) << where;
                EXPECT_EQ(header(id, "S_STATUS").toString(), "P") << where;
                EXPECT_EQ(lines(id, "S_STATUS"), (QVariantList{"P", "P"})) << where;
            }
            double sum = 0;
            for (const QVariant &v : lines(id, "S_COSTTOTAL"))
                sum += v.toDouble();
            EXPECT_DOUBLE_EQ(header(id, "S_COSTTOTAL").toDouble(), sum) << where << ": the header totals its lines";
            if (!written)
                EXPECT_EQ(dialogs.all(), QStringList{documents::DocumentChangedText}) << where;
        }
}
