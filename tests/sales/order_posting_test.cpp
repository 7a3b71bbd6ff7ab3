// Postings of quotations and sales orders on real databases through the
// shared engine: the order's commitments and its marks on the quotation,
// locking, the store's mark, a posting rolled back, the date rule, cancel
// and settlement of both, the pick list, and the races between them.
#include "SalesFixture.h"

#include "documents/DocumentPosting.h"
#include "documents/LedgerRules.h"
#include "sales/SalesPosting.h"
#include "stock/StockLedger.h"
#include "tests/support/Races.h"
#include "tests/support/StockLogLines.h"

#include "shell/StoreLock.h"
#include "tests/support/KilledPosting.h"

#include <QProcess>
#include <csignal>
#include <thread>

using namespace sales;
using documents::DocumentPosting;
using documents::PostingResult;

namespace {

// The pick list's quotations by reference number, read with the condition the
// sales order window's pick list uses.
QStringList PickListQuotations(db::Database stk, const QString &store, bool onlyValid, const QDate &today,
                               const PickListUser &user, bool afterPosting = false)
{
    // The condition's SQL and its bound values come from one call and must be passed on together.
    // Sorting by S_REFNO fixes the order of the result, so a test can compare it with a plain list
    // in which the earlier quotation stands first.
    const PickCondition c = QuotationPickFilter(store, onlyValid, today, user, afterPosting);
    QStringList refNos;
    for (const db::Row &r : db::rows(stk, "SELECT S_REFNO FROM STK_MLEDGER WHERE " + c.sql + " ORDER BY S_REFNO",
                                     c.values))
        refNos << r.at(0).toString().trimmed();
    return refNos;
}
// One line to put on a document: the PLU code, the quantity, and the quotation line it was ordered
// from.
struct Ordered {
    QString plucode;
    double qty;
    // The S_SEQNO of the quotation line this order line draws on, written to S_SEQNO_CALL. With 0,
    // held() writes no link, which suits the lines of a quotation and order lines that come from
    // no quotation.
    int seqNoCall = 0;
};
} // namespace

// Fixture for posting tests. quotation() and order() both build their document through held();
// quotation() then posts it, while order() leaves it held and writes the reference to the
// quotation, so that the test itself can post it under the conditions it needs. Results are read
// back from the database and not from the module, so the checks see what was stored.
class OrderPostingTest : public SalesTest {
protected:
    // The four settings are globals that a test may change, so their values are saved after the
    // base fixture has set itself up and before the test body runs. A further global that a test
    // changes needs the same pair of lines here and in TearDown.
    void SetUp() override
    {
        SalesTest::SetUp();
        LogSettings logs;
        // Some tests read the stock log for actions such as "Roll Back" and "Cancel", so stock
        // logging has to be on before the test acts.
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        saveStockPost = STOCK_POST;
        saveReplace = REPLACE_DOC_DATE_WITH_POST_DATE;
        saveAuto = AUTO_EFFECT_VALID_SHIPPING_DATE;
        saveRecall = NO_RECALL_INVALIDATE_DOCUMENT;
    }
    // Restores the globals and the log settings first and lets the base fixture close down last,
    // the reverse of SetUp.
    void TearDown() override
    {
        STOCK_POST = saveStockPost;
        REPLACE_DOC_DATE_WITH_POST_DATE = saveReplace;
        AUTO_EFFECT_VALID_SHIPPING_DATE = saveAuto;
        NO_RECALL_INVALIDATE_DOCUMENT = saveRecall;
        SetLogSettings(LogSettings());
        SalesTest::TearDown();
    }
    // Settings for a posting that asks no question. With "Y" a held document goes to status P;
    // with an empty stockPost it is locked at status L and its effects wait for a later posting.
    static documents::PostingSettings posting(const QString &stockPost = "Y")
    {
        documents::PostingSettings s;
        s.stockPost = stockPost;
        s.confirm = false;
        return s;
    }
    // A held document of C1 with these lines.
    QString held(TdmSalesDocument &m, const std::vector<Ordered> &lines)
    {
        // Lines are added and changed through the module under status H, as the document is still
        // held. AddItem gives back the new line's sequence number, and a number above 0 means the
        // line was added. The link to the quotation line is written afterwards by SQL, because it
        // needs that number to find the row.
        const QString id = document(m);
        for (const Ordered &o : lines) {
            const int seq = m.AddItem(id, "H", o.plucode);
            EXPECT_GT(seq, 0) << env.dialogs().texts().join(" | ").toStdString();
            EXPECT_TRUE(m.ChangeLine(id, "H", seq, LineField::Qty, o.qty));
            if (o.seqNoCall != 0)
                db::exec(stk(), "UPDATE STK_SLEDGER SET S_SEQNO_CALL = ? WHERE S_ID = ? AND S_SEQNO = ?",
                         {o.seqNoCall, id, seq});
        }
        return id;
    }
    // A posted quotation of these lines.
    QString quotation(const std::vector<Ordered> &lines)
    {
        // Creates a module for letter Q and posts through it. When this is the first module a test
        // asks for, modules.front() later gives the same quotation module back.
        TdmSalesDocument &q = module("Q");
        const QString id = held(q, lines);
        EXPECT_EQ(DocumentPosting(q, posting()).Update(id), PostingResult::Done)
            << env.dialogs().texts().join(" | ").toStdString();
        return id;
    }
    QString refNo(const QString &id) { return header(id, "S_REFNO").toString(); }
    // A held order raised from the quotation (or from none).
    QString order(TdmSalesDocument &s, const QString &quotationId, const std::vector<Ordered> &lines)
    {
        // The reference is written once the held order exists, and it holds the quotation's
        // ten-digit number, not its S_ID. Ten zeros stand for an order without a quotation. The
        // line links alone do nothing without this number, as the test of orders without a
        // quotation shows.
        const QString id = held(s, lines);
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = ? WHERE S_ID = ?",
                 {quotationId.isEmpty() ? QString("0000000000") : refNo(quotationId), id});
        return id;
    }
    QVariantList lines(const QString &id, const QString &column)
    {
        // Values are turned into doubles so that they compare with literals such as 5.0, and
        // sorting by S_SEQNO makes the first value belong to the first line.
        QVariantList v;
        for (const db::Row &r :
             db::rows(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            v << r.at(0).toDouble();
        return v;
    }
    // Reads the list for store S01 as of today; the default user puts no restriction of ownership
    // on it.
    QStringList pickList(bool onlyValid = false, const PickListUser &user = {})
    {
        return PickListQuotations(stk(), "S01", onlyValid, QDate::currentDate(), user);
    }
    // The store's mark in M_DOCUMENT_UPDATE. Empty means that the store is free, and a letter
    // means that some process has it in use.
    QString storeMark()
    {
        return db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString().trimmed();
    }
    QStringList texts() { return env.dialogs().texts(); }

    // Values of the globals from before the test, kept from SetUp to TearDown.
    QString saveStockPost, saveReplace, saveAuto, saveRecall;
};

// Follows one quotation through two orders. After the first, P1 has 5 of 5 sent and P2 has 3 of
// 10, so 0 and 7 are due and the quotation is marked K, partly ordered. The second order takes the
// last 7 of P2, nothing is due any more, and the mark becomes Y.
TEST_F(OrderPostingTest, OrderFromAQuotationCommitsStockAndMarksTheQuotation)
{
    // The third argument is a commitment that is already there. Starting from 1 and not from 0
    // shows that a posting adds to it: 1 + 5 gives the 6 checked below.
    setBalance("P1-00", 20, 1);   // P2 has no balance row in the store
    const QString q = quotation({{"P1", 5}, {"P2", 10}});
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "N");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 1) << "a quotation commits nothing";
    TdmSalesDocument &s = module("S");
    const QString first = order(s, q, {{"P1", 5, 1}, {"P2", 3, 2}});
    ASSERT_EQ(DocumentPosting(s, posting()).Update(first), PostingResult::Done) << texts().join(" | ").toStdString();

    EXPECT_EQ(header(first, "S_STATUS").toString(), "P");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 6);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 3) << "a new balance row holds the ordered quantity";
    // The ordered quantity goes into the commitment alone. Ordering moves no stock, so the new row
    // starts with a balance of 0.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_PLULINKID = 'P2-00'").toDouble(), 0);
    EXPECT_EQ(lines(q, "S_SENTQTY"), (QVariantList{5.0, 3.0}));
    EXPECT_EQ(lines(q, "S_DUEQTY"), (QVariantList{0.0, 7.0}));
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "K");
    // A quotation marked K still has something to order, so it has to stay in the pick list.
    EXPECT_EQ(pickList(), QStringList{refNo(q)});
    EXPECT_EQ(storeMark(), "") << "the store is free again";

    const QString second = order(s, q, {{"P2", 7, 2}});
    ASSERT_EQ(DocumentPosting(s, posting()).Update(second), PostingResult::Done);
    EXPECT_EQ(lines(q, "S_DUEQTY"), (QVariantList{0.0, 0.0}));
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "Y");
    EXPECT_TRUE(pickList().isEmpty()) << "a completed quotation leaves the pick list";
    // The commitments of both orders add up on the same balance row: 3 + 7 = 10.
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 10);
}

// Ordering 12 of 10 leaves 10 - 12 = -2 due. The negative number is stored as it is, and the
// quotation counts as complete when nothing more is due, not just when the due quantity is exactly
// 0.
TEST_F(OrderPostingTest, OverOrderedQuotationLineIsComplete)
{
    const QString q = quotation({{"P2", 10}});
    TdmSalesDocument &s = module("S");
    ASSERT_EQ(DocumentPosting(s, posting()).Update(order(s, q, {{"P2", 12, 1}})), PostingResult::Done);
    EXPECT_EQ(lines(q, "S_SENTQTY"), QVariantList{12.0});
    EXPECT_EQ(lines(q, "S_DUEQTY"), QVariantList{-2.0});
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "Y");
}

TEST_F(OrderPostingTest, OrderWithoutAQuotationCommitsOnly)
{
    const QString q = quotation({{"P1", 5}});
    TdmSalesDocument &s = module("S");
    // no number, the empty number, and a number no posted quotation of the store has
    for (const QString call : {"0000000000", "", "0000000099"}) {
        // order() writes ten zeros when it gets no quotation, and the update below then replaces
        // them with the value under test.
        const QString id = order(s, QString(), {{"P1", 2, 1}});
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_REFNO_CALL = ? WHERE S_ID = ?", {call, id});
        ASSERT_EQ(DocumentPosting(s, posting()).Update(id), PostingResult::Done) << call.toStdString();
    }
    // Three orders of 2 each were posted, so the commitment is 3 x 2 = 6.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 6);
    EXPECT_EQ(lines(q, "S_SENTQTY"), QVariantList{0.0});
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "N");
}

// Locking changes the status and nothing else: no commitment and no mark on the quotation. Both
// follow when the locked order is posted, which is why the quotation goes from N to K only in the
// second half.
TEST_F(OrderPostingTest, LockedOrderCommitsOnlyWhenPostedLater)
{
    const QString q = quotation({{"P1", 5}});
    TdmSalesDocument &s = module("S");
    const QString id = order(s, q, {{"P1", 4, 1}});
    ASSERT_EQ(DocumentPosting(s, posting("")).Update(id), PostingResult::Done);
    EXPECT_EQ(header(id, "S_STATUS").toString(), "L");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
    EXPECT_EQ(lines(q, "S_SENTQTY"), QVariantList{0.0});
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "N");

    // The second argument is the status the caller believes the document has. It must be L here,
    // since the order is no longer held.
    ASSERT_EQ(DocumentPosting(s, posting("Y")).Update(id, "L"), PostingResult::Done);
    EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 4);
    EXPECT_EQ(lines(q, "S_SENTQTY"), QVariantList{4.0});
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "K");
    // The order now has status P, so a caller that still expects L gets Changed and the commitment
    // stays at 4 instead of growing to 8.
    EXPECT_EQ(DocumentPosting(s, posting("Y")).Update(id, "L"), PostingResult::Changed) << "applied once";
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 4);
}

// An order's posting changes balances and so needs the store for itself. A quotation commits
// nothing and can be posted while another process holds the store.
TEST_F(OrderPostingTest, StoreInUseRefusesTheOrderButNotTheQuotation)
{
    const QString q = held(module("Q"), {{"P1", 5}});
    TdmSalesDocument &s = module("S");
    const QString id = order(s, QString(), {{"P1", 4}});
    // Sets the mark as another process would have left it. The refused posting must not clear it,
    // because it never took the store itself.
    db::exec(sys(), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = 'D' WHERE M_CODE = 'S01'");
    EXPECT_EQ(DocumentPosting(s, posting()).Update(id), PostingResult::Refused);
    EXPECT_EQ(texts().last(), "Store has been locked for other process");
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
    EXPECT_EQ(storeMark(), "D") << "another process's mark is left alone";
    // the quotation's posting takes no store lock
    EXPECT_EQ(DocumentPosting(*modules.front(), posting()).Update(q), PostingResult::Done);
}

// The check has to stop the posting before the status changes, so the document must still be held
// afterwards.
TEST_F(OrderPostingTest, CustomerIsRequiredOnBoth)
{
    for (const QString letter : {"Q", "S"}) {
        TdmSalesDocument &m = module(letter);
        const QString id = held(m, {{"P1", 1}});
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = '' WHERE S_ID = ?", {id});
        EXPECT_EQ(DocumentPosting(m, posting()).Update(id), PostingResult::Refused);
        EXPECT_EQ(texts().last(), "Customer Code Empty !\r\nPlease key in the customer code.");
        EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
        modules.clear();
    }
}

// The posting of an order is one transaction. P1's commitment goes from 1 to 3 before the line of
// P2 fails, and the rollback has to bring it back to 1 together with the marks on the quotation,
// the order's status and the store's mark.
TEST_F(OrderPostingTest, FailureInTheMiddleRollsEverythingBack)
{
    setBalance("P1-00", 10, 1);
    // P2 needs a balance row of its own here. The trigger fires on UPDATE, and without a row the
    // posting would insert one and meet no failure.
    setBalance("P2-00", 10, 1);
    const QString q = quotation({{"P1", 5}, {"P2", 5}});
    TdmSalesDocument &s = module("S");
    const QString id = order(s, q, {{"P1", 2, 1}, {"P2", 2, 2}});
    db::exec(stk(), "CREATE EXCEPTION E_FORCED 'forced failure'");
    // Fails for P2 alone, so that the line of P1 is already written when the error comes.
    db::exec(stk(), "CREATE TRIGGER T_FORCED FOR STK_MOVEMENT BEFORE UPDATE AS BEGIN"
                    " IF (NEW.S_PLULINKID = 'P2-00') THEN EXCEPTION E_FORCED; END");
    EXPECT_EQ(DocumentPosting(s, posting()).Update(id), PostingResult::RolledBack);
    EXPECT_TRUE(texts().last().endsWith("\r\nThe database will be roll back.")) << texts().last().toStdString();
    EXPECT_TRUE(testsupport::StockLogActions(env.appPath()).contains("Roll Back"));
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 1) << "the first line's commitment went back too";
    EXPECT_EQ(lines(q, "S_SENTQTY"), (QVariantList{0.0, 0.0}));
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "N");
    EXPECT_EQ(storeMark(), "");
}

// With both settings on, a posting moves the document date to today and counts the other dates
// from there: the valid date 7 days on for both kinds, the ship date 3 days on for an order. A
// quotation keeps the ship date it had.
TEST_F(OrderPostingTest, PostingDateMovesValidAndShipDates)
{
    REPLACE_DOC_DATE_WITH_POST_DATE = "T";
    AUTO_EFFECT_VALID_SHIPPING_DATE = "T";
    VALID_DAYS = "7";
    CUST_SHIP_DAYS = "3";
    const QDate today = QDate::currentDate();
    for (const QString letter : {"Q", "S"}) {
        TdmSalesDocument &m = module(letter);
        const QString id = held(m, {{"P1", 1}});
        // Dates far in the past and different from each other, so that a date that was moved
        // cannot be mistaken for one that was left, nor one column for another.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ?, S_VALIDDATE = ?, S_SHIPDATE = ? WHERE S_ID = ?",
                 {QDateTime(QDate(2020, 1, 1), QTime()), QDateTime(QDate(2020, 1, 2), QTime()),
                  QDateTime(QDate(2020, 1, 3), QTime()), id});
        documents::PostingSettings settings = posting();
        settings.replaceDocDate = true;
        ASSERT_EQ(DocumentPosting(m, settings).Update(id), PostingResult::Done);
        EXPECT_TRUE(texts().contains("System Presetted Document Date Save To Today Date !"));
        EXPECT_EQ(header(id, "S_DATE").toDate(), today);
        EXPECT_EQ(header(id, "S_VALIDDATE").toDate(), today.addDays(7)) << letter.toStdString();
        EXPECT_EQ(header(id, "S_SHIPDATE").toDate(), letter == "S" ? today.addDays(3) : QDate(2020, 1, 3));
        modules.clear();
    }
    // without AUTO_EFFECT_VALID_SHIPPING_DATE only the document date moves
    AUTO_EFFECT_VALID_SHIPPING_DATE = "F";
    TdmSalesDocument &s = module("S");
    const QString id = held(s, {{"P1", 1}});
    // Just the valid date is set back. If it were still recalculated it would become today plus 7
    // days, not 2 January 2020.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_VALIDDATE = ? WHERE S_ID = ?", {QDateTime(QDate(2020, 1, 2), QTime()), id});
    documents::PostingSettings settings = posting();
    settings.replaceDocDate = true;
    ASSERT_EQ(DocumentPosting(s, settings).Update(id), PostingResult::Done);
    EXPECT_EQ(header(id, "S_VALIDDATE").toDate(), QDate(2020, 1, 2));
}

// Goes through the answers a cancel can give by the quotation's mark: K is cancelled after a Yes,
// C and Y are refused with a text of their own, and a No leaves the mark alone.
TEST_F(OrderPostingTest, CancelOfAQuotationChangesOnlyItsFlag)
{
    const QString q = quotation({{"P1", 5}});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'K' WHERE S_ID = ?", {q});
    TdmSalesDocument &m = *modules.front();
    // The answer has to be set before the call that asks the question.
    env.dialogs().answer(ui::Yes);
    EXPECT_EQ(CancelSalesDocument(m, q), PostingResult::Done);
    EXPECT_EQ(texts().last(), "Confirm To CANCEL The Un-Retrieve/Partial Document ?");
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "C");
    EXPECT_TRUE(testsupport::StockLogActions(env.appPath()).contains("Cancel"));

    struct Case {
        QString settle;
        QString text;
    };
    for (const Case &c : {Case{"C", "Cancel Denied !\r\nDocument was cancelled."},
                          Case{"Y", "Cancel Denied !\r\nDocument was settled."}}) {
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = ? WHERE S_ID = ?", {c.settle, q});
        EXPECT_EQ(CancelSalesDocument(m, q), PostingResult::Refused);
        EXPECT_EQ(texts().last(), c.text);
        // A refused cancel must leave the mark as it found it, or a settled quotation would turn
        // into a cancelled one.
        EXPECT_EQ(header(q, "S_SETTLE").toString(), c.settle);
    }
    // No leaves it open
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'K' WHERE S_ID = ?", {q});
    env.dialogs().answer(ui::No);
    // PostingResult::Cancelled says that the user declined the question. It does not say that the
    // document was cancelled; that result is Done.
    EXPECT_EQ(CancelSalesDocument(m, q), PostingResult::Cancelled);
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "K");
    // a held document is not cancelled
    const QString held2 = held(m, {{"P1", 1}});
    EXPECT_NE(CancelSalesDocument(m, held2, false), PostingResult::Done);
    EXPECT_EQ(header(held2, "S_SETTLE").toString(), "N");
}

// An order that is cancelled or settled gives back the commitment still open on its lines, which
// is the due quantity where that is above 0. The lambda builds an order that is partly delivered
// on P1 and over-delivered on P2, once for the cancel and once for the settlement.
TEST_F(OrderPostingTest, CancelAndSettlementReleaseOnlyWhatIsStillDue)
{
    setBalance("P1-00", 50);
    setBalance("P2-00", 50);
    // With 20 quoted, two orders of 5 leave the quotation partly ordered, so its mark can be seen
    // to stay at K.
    const QString q = quotation({{"P1", 20}});
    TdmSalesDocument &s = module("S");
    // delivered: P1 3 of 5 (due 2), P2 7 of 5 (due -2)
    const auto deliveredOrder = [&] {
        const QString id = order(s, q, {{"P1", 5, 1}, {"P2", 5}});
        EXPECT_EQ(DocumentPosting(s, posting()).Update(id), PostingResult::Done);
        // Writes the due quantities that deliveries would have left: 5 - 3 = 2 for P1 and 5 - 7 =
        // -2 for P2.
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_DUEQTY = CASE S_PLULINKID WHEN 'P1-00' THEN 2 ELSE -2 END"
                        " WHERE S_ID = ?", {id});
        // what the deliveries took out of the commitment
        stock::AddCommitOut(stk(), {"S01", "P1", "00", "P1-00"}, -3);
        // Takes out 5 and not the 7 delivered, as this order committed no more than 5. The
        // commitment of P2 is then 0 with a due quantity of -2.
        stock::AddCommitOut(stk(), {"S01", "P2", "00", "P2-00"}, -5);
        return id;
    };
    const QString cancelled = deliveredOrder();
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 2);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 0);
    env.dialogs().answer(ui::Yes);
    // Releases 2 for P1, so 2 - 2 = 0. Releasing P2's due of -2 as well would raise its commitment
    // from 0 to 2, which the check on P2 below would catch.
    EXPECT_EQ(CancelSalesDocument(s, cancelled), PostingResult::Done);
    EXPECT_EQ(header(cancelled, "S_SETTLE").toString(), "C");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 0) << "an over-delivered line releases nothing";
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "K") << "a cancel leaves the quotation as it is";

    // a cancelled order is not settled: no question, nothing released
    const int shown = texts().size();
    EXPECT_EQ(SettleSalesOrder(s, cancelled), PostingResult::Refused);
    // The number of texts is unchanged, so the refusal came without a question and without a
    // message.
    EXPECT_EQ(texts().size(), shown);
    EXPECT_EQ(header(cancelled, "S_SETTLE").toString(), "C");

    const QString settled = deliveredOrder();
    env.dialogs().answer(ui::Yes);
    EXPECT_EQ(SettleSalesOrder(s, settled), PostingResult::Done);
    // Takes the last two texts, since earlier steps of the test have left theirs in the same list:
    // first the question, then the message that follows a Yes.
    EXPECT_EQ(texts().mid(texts().size() - 2),
              (QStringList{"Are You Sure Want Settle Order " + refNo(settled), "Settlement Done!"}));
    EXPECT_EQ(header(settled, "S_SETTLE").toString(), "Y");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 0);
    // The due quantities stay on the lines after the release. The order's mark Y is therefore what
    // keeps a second settlement or a cancel from releasing the same 2 again.
    EXPECT_EQ(lines(settled, "S_DUEQTY"), (QVariantList{2.0, -2.0})) << "the lines are not changed";
    // settled: silently nothing; cancel refused
    EXPECT_EQ(SettleSalesOrder(s, settled), PostingResult::Refused);
    EXPECT_EQ(CancelSalesDocument(s, settled), PostingResult::Refused);
    EXPECT_EQ(texts().last(), "Cancel Denied !\r\nDocument was settled.");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
}

// The order covers both lines in full, which would turn an open quotation to Y. A cancelled one
// gets its sent quantities but keeps C, and so stays out of the pick list.
TEST_F(OrderPostingTest, OrderOfACancelledQuotationLeavesItCancelled)
{
    const QString q = quotation({{"P1", 5}, {"P2", 5}});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = ?", {q});
    TdmSalesDocument &s = module("S");
    ASSERT_EQ(DocumentPosting(s, posting()).Update(order(s, q, {{"P1", 5, 1}, {"P2", 5, 2}})), PostingResult::Done);
    EXPECT_EQ(lines(q, "S_SENTQTY"), (QVariantList{5.0, 5.0}));
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "C");
    EXPECT_TRUE(pickList().isEmpty());
}

// Two quotations differ in valid date and sales person and share a group, so each condition picks
// out a different set.
TEST_F(OrderPostingTest, PickListOfValidOwnQuotations)
{
    const QDate today = QDate::currentDate();
    const QString yesterday = quotation({{"P1", 1}});
    const QString valid = quotation({{"P1", 1}});
    // Valid until yesterday, so it has run out today. The other one is valid until today, and that
    // last day still counts.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_VALIDDATE = ?, S_SALESPERSON = 'U1', S_APPROVE_NAME_1 = 'G1'"
                    " WHERE S_ID = ?", {documents::DayOf(today.addDays(-1)), yesterday});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_VALIDDATE = ?, S_SALESPERSON = 'U2', S_APPROVE_NAME_1 = 'G1'"
                    " WHERE S_ID = ?", {documents::DayOf(today), valid});
    struct Case {
        const char *name;
        bool onlyValid;
        PickListUser user;
        bool afterPosting;
        QStringList expected;
    };
    // The second member of the user switches from the user's own quotations to those of the group.
    // In the last case it is on, yet the list goes by sales person because afterPosting is set: U2
    // sees one quotation, although both belong to G1.
    const Case cases[] = {
        {"all", false, {}, false, {refNo(yesterday), refNo(valid)}},
        {"valid until today", true, {}, false, {refNo(valid)}},
        {"own by sales person", false, {2, false, "U1", "G1"}, false, {refNo(yesterday)}},
        {"own by group", false, {2, true, "U1", "G1"}, false, {refNo(yesterday), refNo(valid)}},
        {"by sales person after posting", false, {2, true, "U2", "G1"}, true, {refNo(valid)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PickListQuotations(stk(), "S01", c.onlyValid, today, c.user, c.afterPosting), c.expected) << c.name;
    // Neither quotation belongs to store S02, so the store is part of the condition even when no
    // other restriction applies.
    EXPECT_TRUE(PickListQuotations(stk(), "S02", false, today, {}).isEmpty());
}

// ---- races --------------------------------------------------------------------------------

class OrderRaceTest : public OrderPostingTest {
protected:
    using Station = testsupport::Workstation<TdmSalesOrder>;
    // Runs both at the same moment, each on its own connections.
    template <class A, class B>
    void race(A a, B b)
    {
        // The tests read both results straight after this call, so both sides have to be finished
        // when it returns.
        testsupport::together(a, b);
    }
};

// Both stations set out from status H. Whichever comes second must find the order posted or the
// store taken, so the commitment is 4 and not 8. The test asks for exactly one Done and leaves
// open which station wins and what the other one gets.
TEST_F(OrderRaceTest, TwoPostingsOfOneOrderCommitOnce)
{
    const QString q = quotation({{"P1", 10}});
    const QString id = order(module("S"), q, {{"P1", 4, 1}});
    modules.clear();
    // Two threads can bring up messages at once, so this object collects them during the race, and
    // failure texts are read from it.
    testsupport::ThreadSafeDialogs dialogs;
    Station a(env, "A"), b(env, "B");
    // Each thread writes a result variable of its own, so the two share nothing on the test's
    // side.
    PostingResult ra{}, rb{};
    race([&] { ra = DocumentPosting(*a.dm, posting()).Update(id, "H"); },
         [&] { rb = DocumentPosting(*b.dm, posting()).Update(id, "H"); });
    EXPECT_EQ(int(ra == PostingResult::Done) + int(rb == PostingResult::Done), 1) << dialogs.all().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 4);
    EXPECT_EQ(lines(q, "S_SENTQTY"), QVariantList{4.0});
    EXPECT_EQ(storeMark(), "");
}

// The release must happen once, whichever pair of actions meets. An order of 6 brings the
// commitment down by 6; if both sides released it, it would fall by 12.
TEST_F(OrderRaceTest, CancelsAndSettlementsReleaseOnce)
{
    setBalance("P1-00", 50);
    struct Case {
        const char *name;
        bool firstSettles, secondSettles;
    };
    for (const Case &c : {Case{"two cancels", false, false}, Case{"cancel and settlement", false, true},
                          Case{"settlement and cancel", true, false}}) {
        const QString id = order(module("S"), QString(), {{"P1", 6}});
        ASSERT_EQ(DocumentPosting(*modules.back(), posting()).Update(id), PostingResult::Done);
        modules.clear();
        // Read after the posting, so it already includes this order's 6, and the check does not
        // depend on what the earlier cases left behind.
        const double before = commitOut("P1-00");
        testsupport::ThreadSafeDialogs dialogs;
        Station a(env, "A"), b(env, "B");
        PostingResult ra{}, rb{};
        const auto end = [&](Station &st, bool settle) {
            return settle ? SettleSalesOrder(*st.dm, id, false) : CancelSalesDocument(*st.dm, id, false);
        };
        race([&] { ra = end(a, c.firstSettles); }, [&] { rb = end(b, c.secondSettles); });
        EXPECT_EQ(int(ra == PostingResult::Done) + int(rb == PostingResult::Done), 1)
            << c.name << ": " << dialogs.all().join(" | ").toStdString();
        EXPECT_DOUBLE_EQ(commitOut("P1-00"), before - 6) << c.name;
        // In a mixed pair either side may win, so both marks are accepted. The single Done and the
        // single release are what is fixed.
        const QString settle = header(id, "S_SETTLE").toString();
        EXPECT_TRUE(settle == "C" || settle == "Y") << c.name;
    }
}

// Both sides succeed in either order. If the posting comes first, 4 of 10 makes the quotation K,
// and K can be cancelled. If the cancel comes first, the posting marks the lines and leaves C
// alone. A posting that wrote K over C would fail here.
TEST_F(OrderRaceTest, OrderPostingRacingTheCancelOfItsQuotation)
{
    const QString q = quotation({{"P1", 10}});
    const QString id = order(module("S"), q, {{"P1", 4, 1}});
    modules.clear();
    testsupport::ThreadSafeDialogs dialogs;
    Station a(env, "A");
    // The cancel works on the quotation, so this station needs the quotation's module and not the
    // order's.
    testsupport::Workstation<TdmQuotation> b(env, "B");
    PostingResult ra{}, rb{};
    race([&] { ra = DocumentPosting(*a.dm, posting()).Update(id, "H"); },
         [&] { rb = CancelSalesDocument(*b.dm, q, false); });
    EXPECT_EQ(ra, PostingResult::Done) << dialogs.all().join(" | ").toStdString();
    EXPECT_EQ(rb, PostingResult::Done) << dialogs.all().join(" | ").toStdString();
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "C") << "once cancelled, it stays cancelled";
    EXPECT_EQ(lines(q, "S_SENTQTY"), QVariantList{4.0}) << "its lines are marked either way";
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 4);
}

// A posting killed in the middle of its lines, in another process: the
// commitments and the quotation are as before and the store is free; the
// order posts afterwards, once.
TEST_F(OrderRaceTest, KilledPostingLeavesNothingAndTheStoreFree)
{
    setBalance("P1-00", 10, 1);
    const QString q = quotation({{"P1", 5}, {"P2", 5}});
    const QString id = order(module("S"), q, {{"P1", 2, 1}, {"P2", 3, 2}});
    modules.clear();
    QProcess child;
    // The child gets the three database files and the order's id. The call waits until the child
    // says "posting" and returns an empty string when that worked, otherwise the reason it did
    // not.
    const QString failed = testsupport::StartAndWaitUntilItSays(
        child, ORDER_CHILD, {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), id}, "posting");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    // Without this check the test could pass with a child that never took the store, and the kill
    // would prove nothing.
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Busy) << "held while the child lives";
    ASSERT_TRUE(testsupport::KillNow(child));

    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 1);
    // P2 had no balance row before. A row here, even with a commitment of 0, would be a leftover
    // of the killed posting.
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MOVEMENT WHERE S_PLULINKID = 'P2-00'"));
    EXPECT_EQ(lines(q, "S_SENTQTY"), (QVariantList{0.0, 0.0}));
    EXPECT_EQ(header(q, "S_SETTLE").toString(), "N");
    // Taken is the good answer: this caller could have the store, where Busy would mean that
    // another one holds it.
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken) << "its holder is gone";

    TdmSalesDocument &s = module("S");
    ASSERT_EQ(DocumentPosting(s, posting()).Update(id), PostingResult::Done) << texts().join(" | ").toStdString();
    // The old 1 plus the 2 ordered. A result of 5 would mean that the killed posting had counted
    // as well.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 3);
    EXPECT_EQ(lines(q, "S_SENTQTY"), (QVariantList{2.0, 3.0}));
    EXPECT_EQ(storeMark(), "");
}
