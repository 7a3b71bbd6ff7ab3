// The return's tools and the adjustment's reason racing another
// workstation's posting of the same document: a tool never changes a posted
// return, and a tool that went through has its whole change in the posted
// document.
#include "ReturnFixture.h"

#include "documents/uni_StockW.h"
#include "movements/Adjustment.h"
#include "movements/ReturnRetrieve.h"

#include "tests/support/ToolRace.h"

using namespace documents;
using namespace movements;
using testsupport::ToolRaceCase;

namespace {

// dm builds the held documents, a posts them and b runs the tool, so the two racing sides work
// through separate modules on the same databases. A case passes when the tool's change is wholly
// in the posted return or wholly absent from it.
class ToolRaceTest : public ReturnTest {
protected:
    void SetUp() override
    {
        ReturnTest::SetUp();
        SetLogSettings(LogSettings());   // the log file is not shared between threads
        setRow("P1", 100000, 5);
        setRow("P2", 100000, 4);
        // The rate equals the one heldReturn puts on the header, 4.5 local to 1 foreign. The
        // currency case looks for that S_LOCAL on the lines.
        db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN) VALUES ('USD', 'Dollar', 4.5, 1)");
        dm = module("E");
        a = std::make_unique<testsupport::Workstation<TdmReturn>>(env, "A");
        b = std::make_unique<testsupport::Workstation<TdmReturn>>(env, "B");
    }
    void TearDown() override
    {
        // The workstations were built on the base fixture's env, so they go before the base tears
        // down.
        a.reset();
        b.reset();
        dm.reset();
        ReturnTest::TearDown();
    }
    // A held return of S01, lines P1 1 x 10 and P2 2 x 4.5, in dollars.
    QString heldReturn()
    {
        const QString id = returnOf(*dm, "S01", {line("P1", 1, 10), line("P2", 2, 4.5)});
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CURRENCY = 'USD', S_LOCAL = 4.5, S_FOREIGN = 1 WHERE S_ID = ?", {id});
        return id;
    }
    // Any result other than Done gives false, so a posting that was refused is not reported as one
    // that went through.
    bool postByA(const QString &id)
    {
        return DocumentPosting(*a->dm, posting()).Update(id, "H") == PostingResult::Done;
    }
    // The condition is joined into the SQL text while the id is bound, so pass fixed SQL fragments
    // here and no outside values.
    int lines(const QString &id, const QString &condition)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ? AND " + condition, {id}).toInt();
    }
    // Every line meets the condition, or none does.
    bool allOrNone(const QString &id, const QString &condition)
    {
        // The condition 1 = 1 counts all lines of the document. For the two-line return, a count
        // of 1 fails the test, 0 returns false and 2 returns true. The two counts are separate
        // queries, so the document must be at rest by then.
        const int n = lines(id, condition);
        EXPECT_TRUE(n == 0 || n == lines(id, "1 = 1")) << condition.toStdString() << " on part of the lines";
        return n > 0;
    }
    void race(const ToolRaceCase &c)
    {
        // Set up before the race so that messages raised on either thread are collected and can be
        // checked afterwards.
        testsupport::ThreadSafeDialogs dialogs;
        const testsupport::ToolRaceOutcome outcome =
            testsupport::RaceToolWithPosting(c, [&](const QString &id) { return postByA(id); });
        // Without this check a case could pass although the tool had won every round, and the
        // order under test would not have occurred.
        EXPECT_GT(outcome.toolAfterPosting, 0) << c.what.toStdString() << ": no round met a posted document";
        EXPECT_GT(outcome.posted, 0) << c.what.toStdString();
        testsupport::ExpectOnlyRefusals(dialogs.all(), {DocumentChangedText, OnlyHoldText});
        // no line stays held under a posted header
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER l JOIN STK_MLEDGER h ON h.S_ID = l.S_ID"
                                    " WHERE h.S_DOCUMENT = 'E' AND h.S_STATUS = 'P' AND l.S_STATUS <> 'P'")
                      .toInt(),
                  0)
            << c.what.toStdString();
    }

    std::unique_ptr<TdmMovement> dm;
    std::unique_ptr<testsupport::Workstation<TdmReturn>> a, b;
};

} // namespace

TEST_F(ToolRaceTest, TheReturnsToolsNeverChangeAReturnPostedBeforeThem)
{
    const auto held = [this] { return heldReturn(); };
    TdmMovement &tool = *b->dm;
    // Each case gives its name, how to make the document, the tool to run, and how to tell that
    // its change is there. Tools that work on a single line look for exactly one matching line.
    // Those that touch all lines go through allOrNone.
    const ToolRaceCase cases[] = {
        {"issue tax", held, [&](const QString &id) { return ApplyIssueTax(tool, id, "SR", "9"); },
         [&](const QString &id) { return allOrNone(id, "S_GST_CODE_I = 'SR' AND S_GST_PCN_I = 9"); }},
        {"GST total", held, [&](const QString &id) { return ApplyGstTotal(tool, id, 1, "15.5", {}, true); },
         [&](const QString &id) { return lines(id, "S_SEQNO = 1 AND S_GST_COST = 15.5") == 1; }},
        {"sub-total depreciation", held, [&](const QString &id) { return SubTotalDepreciation(tool, id, 10); },
         [&](const QString &id) { return header("S_COSTTTLDISC", id) != 0; }},
        {"item depreciation of all lines", held,
         [&](const QString &id) { return ItemDepreciation(tool, id, 1, 10, true); },
         [&](const QString &id) { return allOrNone(id, "S_COSTDISC <> 0"); }},
        {"item depreciation of one line", held,
         [&](const QString &id) { return ItemDepreciation(tool, id, 2, 10, false); },
         [&](const QString &id) { return lines(id, "S_SEQNO = 2 AND S_COSTDISC <> 0") == 1; }},
        {"currency recomputed", held, [&](const QString &id) { return RecomputeCurrency(tool, id, true); },
         [&](const QString &id) { return allOrNone(id, "S_LOCAL = 4.5 AND S_LOCALCOSTTOTAL <> 0"); }},
        {"supplier into the lines",
         [&] {
             // S99 goes on the header after the lines exist, so finding it on them shows that the
             // tool copied it.
             const QString id = heldReturn();
             db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'S99' WHERE S_ID = ?", {id});
             return id;
         },
         [&](const QString &id) { return ApplySupplierToLines(tool, id); },
         [&](const QString &id) { return allOrNone(id, "S_SUPPLIER = 'S99'"); }},
        {"receive note retrieved", held,
         [&](const QString &id) {
             ReceiveRow source;
             source.invoiceNo = "INV-7";
             source.total = 25;
             source.date = QDateTime(QDate(2024, 5, 2), QTime(0, 0));
             return SaveReceiveNote(tool, {id, "P1", 1}, source, "R", false);
         },
         [&](const QString &id) { return lines(id, "S_SEQNO = 1 AND S_INVOICENO_CALL = 'INV-7'") == 1; }},
    };
    // The cases share one database. The last query in race has no document filter, so it also
    // covers the returns that earlier cases left behind.
    for (const ToolRaceCase &c : cases)
        race(c);
}

TEST_F(ToolRaceTest, TheAdjustmentsReasonNeverReachesAPostedAdjustment)
{
    // The shared race helper does not fit here: it posts through a return module, and its closing
    // query looks at documents of type E. This test therefore has its own poster and user, both
    // set to the adjustment's store.
    testsupport::Workstation<TdmAdjustment> poster(env, "PA"), user(env, "PB");
    poster.dm->Store = user.dm->Store = "S01";
    auto adjustment = module("A");
    adjustment->Store = "S01";
    const ToolRaceCase c{
        "reason to all lines",
        [&] {
            const QString id = adjustment->NewDocument();
            EXPECT_TRUE(adjustment->AddLines(id, "H", {line("P1", 1), line("P2", 2)}));
            return id;
        },
        [&](const QString &id) { return ReasonToAllLines(*user.dm, id, "H", false, "Damaged"); },
        [&](const QString &id) { return allOrNone(id, "S_REASON = 'Damaged'"); }};
    testsupport::ThreadSafeDialogs dialogs;
    const testsupport::ToolRaceOutcome outcome = testsupport::RaceToolWithPosting(c, [&](const QString &id) {
        return DocumentPosting(*poster.dm, posting()).Update(id, "H") == PostingResult::Done;
    });
    EXPECT_GT(outcome.toolAfterPosting, 0);
    testsupport::ExpectOnlyRefusals(dialogs.all(), {DocumentChangedText, OnlyHoldText});
}
