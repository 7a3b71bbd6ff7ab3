// The receiving posting against other processes: two postings of one
// note, a posting racing the cancellation of its order, a posting killed in
// the middle of its transaction, and the line-value writers of the window
// while another process posts the note.
#include "PostingFixture.h"
#include "LineTyping.h"

#include "documents/DiscountPerc.h"
#include "documents/uni_StockW.h"
#include "platform/ui/Dialogs.h"
#include "receiving/ReceivingBulkTools.h"
#include "receiving/ReceivingCostUpdate.h"
#include "receiving/ReceivingImports.h"

#include "purchasing/PurchaseKind.h"
#include "purchasing/dm_Purchase.h"
#include "tests/support/KilledPosting.h"
#include "tests/support/Races.h"

#include <QProcess>
#include <csignal>
#include <memory>
#include <thread>

using namespace receiving;
using documents::PostingResult;

class ReceivingRaceTest : public ReceivingPostingTest {
protected:
    void SetUp() override
    {
        ReceivingPostingTest::SetUp();
        SetLogSettings(LogSettings());   // the log file is not shared between processes
    }
    std::unique_ptr<QProcess> startChild(const QString &id, const QString &mode)
    {
        auto child = std::make_unique<QProcess>();
        child->start(POSTING_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), id, mode});
        EXPECT_TRUE(child->waitForStarted());
        return child;
    }
    // Waits until the child says it is in the middle of its lines.
    bool postingInChild(QProcess &child)
    {
        QByteArray said;
        for (int i = 0; i < 600 && !said.contains("posting"); ++i) {
            child.waitForReadyRead(100);
            said += child.readAllStandardOutput();
            if (child.state() == QProcess::NotRunning) {
                ADD_FAILURE() << child.readAllStandardError().toStdString();
                return false;
            }
        }
        return said.contains("posting");
    }
    // Frees the test's own connections' view of the files for the children.
    QString noteFromOrder(const std::vector<std::pair<QString, double>> &items)
    {
        const QString note = noteOf(items);
        fromOrder(note, "0000000001");
        return note;
    }
};

TEST_F(ReceivingRaceTest, TwoPostingsOfOneNoteMoveStockOnce)
{
    const QString po = order("0000000001", {{"P1-1", 10}, {"P2-1", 10}, {"P3-1", 10}}, true);
    const QString note = noteFromOrder({{"P1", 4}, {"P2", 5}, {"P3", 6}});
    auto a = startChild(note, "R-fast");
    auto b = startChild(note, "R-fast");
    ASSERT_TRUE(a->waitForFinished(60000));
    ASSERT_TRUE(b->waitForFinished(60000));
    EXPECT_EQ(a->exitCode(), 0) << a->readAllStandardError().toStdString();
    EXPECT_EQ(b->exitCode(), 0) << b->readAllStandardError().toStdString();
    EXPECT_EQ(header(note, "S_STATUS").toString(), "P");
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_BALANCE").toDouble(), 4);
    EXPECT_DOUBLE_EQ(movement("P3-1", "S_BALANCE").toDouble(), 6);
    EXPECT_DOUBLE_EQ(movement("P3-1", "S_COMMIT_IN").toDouble(), 4) << "released once";
    EXPECT_EQ(lines(po, "S_SENTQTY"), (QVariantList{4.0, 5.0, 6.0}));
    EXPECT_EQ(storeMark(), "");
}

TEST_F(ReceivingRaceTest, APostingRacingTheCancellationOfItsOrder)
{
    const QString po = order("0000000001", {{"P1-1", 10}, {"P2-1", 10}, {"P3-1", 10}}, true);
    const QString note = noteFromOrder({{"P1", 4}, {"P2", 5}, {"P3", 6}});
    // the child holds the order in its transaction when it says so; the
    // cancellation here waits for it and then finds the order changed
    auto child = startChild(note, "R-slow");
    ASSERT_TRUE(postingInChild(*child));
    const db::Database sys2 = db::connectDirect("CoCancelSys", env.dbFile("POSSYS"));
    const db::Database app2 = db::connectDirect("CoCancelApp", env.dbFile("POSAPP"));
    const db::Database stk2 = db::connectDirect("CoCancelStk", env.dbFile("POSSTK"));
    PostingResult cancelled{};
    {
        purchasing::RegisterPurchaseKind();
        TdmPurchase purchase(sys2, app2, stk2);
        cancelled = purchase.CancelDocument(po, false);
        documents::UnregisterKind("P");
    }
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    EXPECT_NE(cancelled, PostingResult::Done) << "the posting held the order first";
    EXPECT_FALSE(env.dialogs().texts().isEmpty()) << "the loser says why";
    EXPECT_EQ(header(note, "S_STATUS").toString(), "P");
    EXPECT_NE(header(po, "S_SETTLE").toString(), "C");
    // released once: by the receipt, not again by the cancellation
    EXPECT_DOUBLE_EQ(movement("P1-1", "S_COMMIT_IN").toDouble(), 6);
    EXPECT_DOUBLE_EQ(movement("P3-1", "S_COMMIT_IN").toDouble(), 4);
    EXPECT_EQ(lines(po, "S_DUEQTY"), (QVariantList{6.0, 5.0, 4.0}));

    // the other way round: cancelled first, the posting is refused
    const QString po2 = order("0000000002", {{"P4-1", 10}}, true);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = ?", {po2});
    const QString late = noteOf({{"P4", 3}});
    fromOrder(late, "0000000002");
    auto refused = startChild(late, "R-fast");
    ASSERT_TRUE(refused->waitForFinished(60000));
    EXPECT_EQ(header(late, "S_STATUS").toString(), "H");
    EXPECT_DOUBLE_EQ(movement("P4-1", "S_COMMIT_IN").toDouble(), 10);
    for (const char *name : {"CoCancelSys", "CoCancelApp", "CoCancelStk"})
        db::disconnect(name);
}

TEST_F(ReceivingRaceTest, AKilledPostingLeavesNothingMovedAndTheStoreFree)
{
    const QString po = order("0000000001", {{"P1-1", 10}, {"P2-1", 10}, {"P3-1", 10}, {"P4-1", 10}}, true);
    const QString note = noteFromOrder({{"P1", 1}, {"P2", 2}, {"P3", 3}, {"P4", 4}});
    auto child = startChild(note, "R");
    ASSERT_TRUE(postingInChild(*child));
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Busy) << "held while the child lives";
    ::kill(pid_t(child->processId()), SIGKILL);
    ASSERT_TRUE(child->waitForFinished(30000));

    EXPECT_EQ(header(note, "S_STATUS").toString(), "H");
    for (const QString item : {"P1-1", "P2-1", "P3-1", "P4-1"}) {
        EXPECT_DOUBLE_EQ(movement(item, "S_BALANCE").toDouble(), 0) << item.toStdString();
        EXPECT_DOUBLE_EQ(movement(item, "S_COMMIT_IN").toDouble(), 10) << item.toStdString();
    }
    EXPECT_EQ(lines(po, "S_SENTQTY"), (QVariantList{0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(costLogRows(), 0);
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken) << "its holder is gone";

    // the note posts afterwards, once
    setup("PURCHASE_POSTING_WITHOUT_COMMIT_IN", "F");
    ASSERT_EQ(post(note), PostingResult::Done) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(movement("P4-1", "S_BALANCE").toDouble(), 4);
    EXPECT_DOUBLE_EQ(movement("P4-1", "S_COMMIT_IN").toDouble(), 6);
    EXPECT_EQ(storeMark(), "");
}

namespace {

// A writer of line values as the window runs it on the held note (the
// status the window shows); true when it wrote, and the column it changes
// on the first line.
struct ValueWriter {
    const char *name;
    const char *column;
    std::function<bool(TdmReceiving &, const QString &id)> run;
};

std::vector<ValueWriter> valueWriters()
{
    return {
        {"typed quantity", "S_QTY",
         [](TdmReceiving &dm, const QString &id) { return TypeIntoLine(dm, id, 1, Typed::Qty, 9); }},
        {"typed cost", "S_COST",
         [](TdmReceiving &dm, const QString &id) { return TypeIntoLine(dm, id, 1, Typed::Cost, 7.5); }},
        {"tax total", "S_GST_COST", [](TdmReceiving &dm, const QString &id) { return ApplyGstTotal(dm, id, 1, "12.34"); }},
        {"currency", "S_LOCAL", [](TdmReceiving &dm, const QString &id) { return TakeCurrencyIntoLines(dm, id); }},
        {"workbook costs", "S_COST",
         [](TdmReceiving &dm, const QString &id) {
             return UpdateLineCosts(dm, id, {{1, {"SKU", "COST", "W1"}}, {2, {"P1", "7.5", "0"}}}).rowsApplied > 0;
         }},
        {"item discount", "S_COSTDISC",
         [](TdmReceiving &dm, const QString &id) {
             // as the percentage dialog applies it and shows its refusal
             dm.CurrentId = id;
             const QString refusal = documents::ApplyDiscountPercent(dm, "R-I", 10, 1, false, "H");
             if (!refusal.isEmpty())
                 ui::showError(refusal);
             return refusal.isEmpty();
         }},
    };
}

} // namespace

TEST_F(ReceivingRaceTest, LineValuesWrittenWhileAnotherProcessPostsTheNoteAreRefused)
{
    // The child holds the note in its posting's transaction when it says
    // so; each writer here waits for it and then finds the note posted.
    int round = 0;
    for (const ValueWriter &writer : valueWriters()) {
        const QString refNo = QString("%1").arg(++round, 10, 10, QChar('0'));
        order(refNo, {{"P1-1", 10}, {"P2-1", 10}, {"P3-1", 10}}, true);
        const QString note = noteOf({{"P1", 4}, {"P2", 5}, {"P3", 6}});
        fromOrder(note, refNo);
        setLine(note, 1, "S_COST", 2.0);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 2, S_FOREIGN = 1 WHERE S_ID = ?", {note});
        const QVariant before = line(note, 1, writer.column);
        const double balanceBefore = movement("P1-1", "S_BALANCE").toDouble();
        env.dialogs().clear();
        auto child = startChild(note, "R-slow");
        ASSERT_TRUE(postingInChild(*child)) << writer.name;
        bool written = true;
        try {
            written = writer.run(*dm, note);
        } catch (const std::exception &e) {
            ADD_FAILURE() << writer.name << ": " << e.what();
        }
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
        EXPECT_FALSE(written) << writer.name;
        EXPECT_EQ(env.dialogs().texts(), QStringList{documents::DocumentChangedText}) << writer.name;
        EXPECT_EQ(header(note, "S_STATUS").toString(), "P") << writer.name;
        EXPECT_EQ(line(note, 1, writer.column), before) << writer.name << ": the posted line keeps its value";
        // the stock moved by what the line says
        EXPECT_DOUBLE_EQ(movement("P1-1", "S_BALANCE").toDouble() - balanceBefore, line(note, 1, "S_QTY").toDouble())
            << writer.name;
    }
}

namespace {

// Writers of the note's header, as ValueWriter (the column is the header's).
std::vector<ValueWriter> headerWriters()
{
    return {
        {"header save", "S_REMARK",
         [](TdmReceiving &dm, const QString &id) { return dm.SaveHeader(id, {{"S_REMARK", "Changed after"}}); }},
        {"supplier chosen", "S_SUPPLIER",
         [](TdmReceiving &dm, const QString &id) { return dm.SupplierChosen(id, "SUP2", false); }},
        {"purchase invoice list", "S_PURCHASE",
         [](TdmReceiving &dm, const QString &id) { return RewriteInvoiceList(dm, id); }},
    };
}

} // namespace

// The header's writers saved by key alone: a note another process posted
// while the window still showed it on hold (or posts during the save) took
// a new remark, supplier (into its posted lines too) or invoice list.
TEST_F(ReceivingRaceTest, HeaderWritesOfANotePostedMeanwhileAreRefused)
{
    addSupplier("SUP2");
    int round = 0;
    for (const ValueWriter &writer : headerWriters())
        for (const char *mode : {"R-fast", "R-slow"}) {
            const std::string where = std::string(writer.name) + ", " + mode;
            const QString refNo = QString("%1").arg(++round, 10, 10, QChar('0'));
            order(refNo, {{"P1-1", 10}, {"P2-1", 10}, {"P3-1", 10}}, true);
            const QString note = noteOf({{"P1", 4}, {"P2", 5}, {"P3", 6}});
            fromOrder(note, refNo);
            setLine(note, 1, "S_INVOICENO_CALL", "INV-" + refNo);
            const QVariant before = header(note, writer.column);
            const QVariantList suppliers = lines(note, "S_SUPPLIER");
            env.dialogs().clear();
            auto child = startChild(note, mode);
            if (QString(mode) == "R-fast") {
                // posted while the window still shows the note on hold
                ASSERT_TRUE(child->waitForFinished(60000)) << where;
            } else {
                // the child holds the note in its posting's transaction
                ASSERT_TRUE(postingInChild(*child)) << where;
            }
            bool written = true;
            try {
                written = writer.run(*dm, note);
            } catch (const std::exception &e) {
                ADD_FAILURE() << where << ": " << e.what();
            }
            if (child->state() != QProcess::NotRunning) {
                ASSERT_TRUE(child->waitForFinished(60000)) << where;
            }
            EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
            EXPECT_FALSE(written) << where;
            EXPECT_EQ(env.dialogs().texts(), QStringList{documents::DocumentChangedText}) << where;
            EXPECT_EQ(header(note, "S_STATUS").toString(), "P") << where;
            EXPECT_EQ(header(note, writer.column), before) << where << ": the posted note keeps its value";
            EXPECT_EQ(lines(note, "S_SUPPLIER"), suppliers) << where << ": and so do its lines";
        }
}

// A supplier typed into the header reaches the lines inside the header's
// own save: another workstation posting right after the save posts the
// note with the header's supplier in every line. Taken after the save had
// committed, the follow-up met the note posted and was refused, leaving a
// posted note whose lines kept the old supplier under the new one.
TEST_F(ReceivingRaceTest, ASupplierTypedIntoTheHeaderReachesItsLinesWithTheSave)
{
    addSupplier("SUP2");
    const QString note = noteOf({{"P1", 4}, {"P2", 5}});
    const QVariantList suppliers = lines(note, "S_SUPPLIER");
    testsupport::Workstation<TdmReceiving> other(env, "Other");
    dm->SelectFolder(documents::Folder::Hold);
    db::Table &h = dm->tblMLedger();
    ASSERT_TRUE(h.locate("S_ID", note));
    testsupport::RightAfterNextSave poster(h, "posting", [&] {
        EXPECT_EQ(documents::DocumentPosting(*other.dm, posting()).Update(note, "H"), PostingResult::Done);
    });
    env.dialogs().clear();
    h.edit();
    h["S_SUPPLIER"].setValue("SUP2");
    h.post();
    EXPECT_EQ(header(note, "S_STATUS").toString(), "P");
    EXPECT_EQ(header(note, "S_SUPPLIER").toString().trimmed(), "SUP2") << "saved while held";
    EXPECT_NE(lines(note, "S_SUPPLIER"), suppliers);
    for (const QVariant &s : lines(note, "S_SUPPLIER"))
        EXPECT_EQ(s.toString().trimmed(), "SUP2") << "posted with the header's supplier";
    EXPECT_EQ(env.dialogs().texts(), QStringList());
}

TEST_F(ReceivingRaceTest, ATypedQuantityRacingAPostingLandsBeforeItOrIsRefused)
{
    constexpr int Rounds = 6;
    for (int round = 1; round <= Rounds; ++round) {
        const QString refNo = QString("%1").arg(round, 10, 10, QChar('0'));
        order(refNo, {{"P1-1", 10}, {"P2-1", 10}, {"P3-1", 10}}, true);
        const QString note = noteOf({{"P1", 4}, {"P2", 5}, {"P3", 6}});
        fromOrder(note, refNo);
        const double balanceBefore = movement("P1-1", "S_BALANCE").toDouble();
        env.dialogs().clear();
        auto child = startChild(note, "R-fast");
        bool written = false;
        try {
            written = TypeIntoLine(*dm, note, 1, Typed::Qty, 3);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "round " << round << ": " << e.what();
        }
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
        EXPECT_EQ(header(note, "S_STATUS").toString(), "P") << "round " << round;
        EXPECT_DOUBLE_EQ(line(note, 1, "S_QTY").toDouble(), written ? 3 : 4) << "round " << round;
        EXPECT_DOUBLE_EQ(movement("P1-1", "S_BALANCE").toDouble() - balanceBefore, line(note, 1, "S_QTY").toDouble())
            << "round " << round << ": the stock moved by what the posted line says";
        if (!written)
            EXPECT_EQ(env.dialogs().texts(), QStringList{documents::DocumentChangedText}) << "round " << round;
    }
}

// Killed at sampled page writes of its commit over stock, application and
// history, then recovered as the next start recovers: each note is posted
// whole (status, balance, commitment, order and cost log) or not at all,
// and every item row reads.
TEST_F(ReceivingRaceTest, APostingKilledInItsCommitIsPostedWholeOrNotAtAllAfterTheRecovery)
{
    order("0000000001", {{"P1-1", 1000}, {"P2-1", 1000}}, true);
    QStringList files;
    for (const char *alias : {"POSSYS", "POSAPP", "POSSTK", "POSHIS", "POSTMP"})
        files << env.dbFile(alias);
    struct Before {
        double balance, commitIn;
        int costLog;
    } before{};
    QString note;
    int posted = 0, notPosted = 0;
    const int rounds = testsupport::KillAtSampledWrites(
        WRITE_KILLER, POSTING_CHILD, files, 7, 40,
        [&](int) {
            note = noteFromOrder({{"P1", 1}, {"P2", 2}});
            // a cost on each line: the average cost moves and is logged in the history
            for (int seq : {1, 2})
                EXPECT_TRUE(TypeIntoLine(*dm, note, seq, receiving::Typed::Cost, 7));
            before = {movement("P2-1", "S_BALANCE").toDouble(), movement("P2-1", "S_COMMIT_IN").toDouble(),
                      costLogRows()};
            return QStringList{env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), note, "R-fast"};
        },
        [&](const testsupport::KilledRound &round) {
            if (round.ended) {
                EXPECT_EQ(round.exitCode, 0) << round.errors.toStdString();
            }
            const QString status = header(note, "S_STATUS").toString();
            const bool done = status == "P";
            ASSERT_TRUE(done || status == "H") << status.toStdString();
            EXPECT_TRUE(!round.ended || done) << round.errors.toStdString();
            EXPECT_DOUBLE_EQ(movement("P2-1", "S_BALANCE").toDouble(), before.balance + (done ? 2 : 0));
            EXPECT_DOUBLE_EQ(movement("P2-1", "S_COMMIT_IN").toDouble(), before.commitIn - (done ? 2 : 0));
            EXPECT_EQ(costLogRows() > before.costLog, done);
            EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken);
            // every item row reads
            EXPECT_NO_THROW(db::rows(app(), "SELECT * FROM MAS_STOCK"));
            EXPECT_NO_THROW(db::rows(stk(), "SELECT * FROM STK_MOVEMENT"));
            EXPECT_NO_THROW(db::rows(stk(), "SELECT * FROM STK_SLEDGER"));
            (done ? posted : notPosted)++;
        });
    EXPECT_GT(rounds, 2);
    EXPECT_GT(posted, 0);
    EXPECT_GT(notPosted, 0);
}
