// The delivery's posting through the shared engine on real databases: its
// checks in order, stock, counters, serials, packages, the sales order's
// quantities and flag, the reservations, the invoice number, a posting
// rolled back, erase, the batch and the invoice's re-generation.
#include "DeliveryFixture.h"

#include "documents/LedgerRules.h"
#include "sales/DeliveryPacking.h"
#include "sales/SalesDocTools.h"
#include "tests/support/StockLogLines.h"

#include <stdexcept>

using namespace sales;
using documents::DocumentPosting;
using documents::PostingResult;

// Posts deliveries through DocumentPosting and checks what each posting leaves in the header, the
// lines, the balance rows, the serials and the originating sales order. Questions are answered
// from a queue filled beforehand, so a test must queue its answers in the order in which the
// checks ask. Most state is prepared by SQL on the document or balance row, and the document is
// then posted through the module that made it. Later steps in a test often reuse the same document
// or order, which works only because a refusal or a cancelled question leaves it as it was.
class DeliveryPostingTest : public DeliveryFixture {};

TEST_F(DeliveryPostingTest, DeliveryTakesStockOutAndNumbersTheInvoice)
{
    const QString id = delivery({{"P1", 5}});
    ASSERT_EQ(post(id), PostingResult::Done) << shown();
    EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
    // No balance was set beforehand, so 5 delivered gives -5: lack of stock does not stop a
    // posting.
    EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), -5);
    for (const char *counter : {"S_DELIVERY", "S_YDELIVERY"})
        EXPECT_DOUBLE_EQ(movement("P1-00", counter), 5) << counter;
    // the amount twins take the line total (5 x 10), not a cost
    for (const char *amount : {"S_DELIVERY_AMT", "S_YDELIVERY_AMT"})
        EXPECT_DOUBLE_EQ(movement("P1-00", amount), 50) << amount;
    EXPECT_EQ(lineValues(id, "S_STATUS"), QVariantList{"P"});
    // Posting copies the document date to the line's S_EXPIRED.
    EXPECT_EQ(lineValues(id, "S_EXPIRED").front().toDate(), header(id, "S_DATE").toDate());
    // Ten digits with leading zeros, the same on the header and on its lines.
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "0000000001");
    EXPECT_EQ(lineValues(id, "S_INVOICENO"), QVariantList{"0000000001"});
    EXPECT_EQ(texts(), QStringList{InvoiceCreatedText("0000000001", id)});
    EXPECT_EQ(storeMark(), "");

    // the counter goes on, and after the last number starts again
    const QString next = delivery({{"P2", 1}});
    ASSERT_EQ(post(next), PostingResult::Done) << shown();
    EXPECT_EQ(header(next, "S_INVOICENO").toString(), "0000000002");
    // The row keyed INVC holds the last number given out, not the next one. One more than ten
    // nines no longer fits ten digits, so numbering restarts at 1.
    db::exec(stk(), "UPDATE STK_REFERENCE SET S_REFNO = '9999999999' WHERE S_STORE_FROM = 'INVC'");
    const QString wrapped = delivery({{"P2", 1}});
    ASSERT_EQ(post(wrapped), PostingResult::Done) << shown();
    EXPECT_EQ(header(wrapped, "S_INVOICENO").toString(), "0000000001");

    // without the invoice edit nothing is numbered
    hooks()->delivery->showInvoice = false;
    const QString plain = delivery({{"P2", 1}});
    env.dialogs().clear();
    ASSERT_EQ(post(plain), PostingResult::Done) << shown();
    EXPECT_EQ(header(plain, "S_INVOICENO").toString().trimmed(), "");
    EXPECT_TRUE(texts().isEmpty()) << shown();
}

TEST_F(DeliveryPostingTest, LockingReleasesTheReservationsOnly)
{
    setBalance("P1-00", 10, 3);
    const QString id = delivery({{"P1", 3}, {"P2", 1}});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SUPPLIER = 'COMMIT', S_FOC = 3 WHERE S_ID = ? AND S_SEQNO = 1", {id});
    // With "N" for the stock posting the document ends as L instead of P, and the balance stays at
    // 10.
    ASSERT_EQ(post(id, "N"), PostingResult::Done) << shown();
    EXPECT_EQ(header(id, "S_STATUS").toString(), "L");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
    EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), 10);
    // Taking the marks off together with the reservation is what keeps the later Update from
    // releasing the same 3 again.
    EXPECT_EQ(lineValues(id, "S_SUPPLIER"), (QVariantList{"", ""}));
    EXPECT_EQ(lineValues(id, "S_FOC"), (QVariantList{0.0, 0.0}));
    // posted later from the Locked folder: the stock moves, nothing is released twice
    ASSERT_EQ(DocumentPosting(*modules.back(), posting()).Update(id, "L"), PostingResult::Done) << shown();
    // 10 - 3: the stock moves only now, on the way from L to P.
    EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), 7);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
}

TEST_F(DeliveryPostingTest, ReturnsNonInventoryItemsAndPackages)
{
    addItem("SN", "NM", 1, "T");
    addItem("SV", "SI", 0);
    addItem("PK", "HM", 5);
    addItem("PC", "HM", 5);
    addItem("C1", "NM", 1);
    addItem("C2", "NM", 1);
    addPrice("PK", "P1", 30);
    addPrice("PC", "P1", 30);
    // PK and PC get the same price and the same parts, so this flag is the only difference that
    // can explain which one passes its amount on to the parts.
    db::exec(app(), "UPDATE MAS_STOCK SET M_COST_EFFECT = 'T' WHERE M_PLUCODE = 'PK'");
    db::exec(app(), "UPDATE MAS_STOCK SET M_COST_EFFECT = 'F' WHERE M_PLUCODE = 'PC'");
    for (const char *package : {"PK", "PC"})
        for (const auto &[part, qty] : {std::pair{"C1", 2.0}, std::pair{"C2", 1.0}})
            db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                            " M_HMPLULINKID, M_QTY) VALUES (?, '00', ?, ?, '00', ?, ?)",
                     {package, QString(package) + "-00", part, QString(part) + "-00", qty});

    // a return brings its serials back in stock
    addSerial("SN-00", "R-1", "T");
    TdmSalesDocument &d = module("D");
    d.SubDocumentMode = "DR";
    const QString ret = document(d);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'DR' WHERE S_ID = ?", {ret});
    d.LookupPicked = "Y";
    ASSERT_GT(d.AddItem(ret, "H", "SN"), 0) << shown();
    // A return is a delivery with a negative quantity. The same sums then run backwards: the
    // balance goes up by 1 and the delivery counter down by 1.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_QTY = -1, S_TOTAL = 0 WHERE S_ID = ?", {ret});
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'SN-00', 'R-1')", {ret});
    ASSERT_EQ(post(ret), PostingResult::Done) << shown();
    EXPECT_DOUBLE_EQ(movement("SN-00", "S_BALANCE"), 1);
    EXPECT_DOUBLE_EQ(movement("SN-00", "S_DELIVERY"), -1);
    // F is a serial in stock and T one that has left; the return turns T back to F.
    EXPECT_EQ(serialStatus("SN-00", "R-1"), "F");

    // a non-inventory item gets its row only; packages move their components
    const QString id = delivery({{"SV", 4}, {"PK", 2}, {"PC", 1}});
    addSerial("C1-00", "K-1", "F");
    db::exec(app(), "UPDATE MAS_STOCK SET M_SN = 'T' WHERE M_PLUCODE = 'PK'");
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN)"
                    " VALUES (?, 2, 'PK-00', 'C1-00', 'K-1')",
             {id});
    ASSERT_EQ(post(id), PostingResult::Done) << shown();
    // The row is created even though a quantity of 4 leaves its balance and its counter at 0.
    EXPECT_TRUE(db::exists(stk(), "SELECT 1 FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = 'SV-00'"));
    EXPECT_DOUBLE_EQ(movement("SV-00", "S_BALANCE"), 0);
    EXPECT_DOUBLE_EQ(movement("SV-00", "S_DELIVERY"), 0);
    // The package's own balance does not move; its parts carry the stock.
    EXPECT_DOUBLE_EQ(movement("PK-00", "S_BALANCE"), 0);
    // components: 2 x 2 + 1 x 2 of C1, 2 + 1 of C2; the amount only from PK (cost effect), its whole total
    EXPECT_DOUBLE_EQ(movement("C1-00", "S_BALANCE"), -6);
    EXPECT_DOUBLE_EQ(movement("C1-00", "S_YDELIVERY"), 6);
    EXPECT_DOUBLE_EQ(movement("C2-00", "S_DELIVERY"), 3);
    // 2 x 30 = 60 from PK. It is not divided among the parts: C1 and C2 each get the full 60.
    // Counting PC as well would give 90.
    EXPECT_DOUBLE_EQ(movement("C1-00", "S_DELIVERY_AMT"), 60);
    EXPECT_DOUBLE_EQ(movement("C2-00", "S_YDELIVERY_AMT"), 60);
    EXPECT_EQ(serialStatus("C1-00", "K-1"), "T");

    // a returned package's part serial comes back in stock
    TdmSalesDocument &r = module("D");
    r.SubDocumentMode = "DR";
    const QString back = document(r);
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUB_DOCUMENT = 'DR' WHERE S_ID = ?", {back});
    r.LookupPicked = "Y";
    ASSERT_GT(r.AddItem(back, "H", "PK"), 0) << shown();
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_QTY = -1 WHERE S_ID = ?", {back});
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN)"
                    " VALUES (?, 1, 'PK-00', 'C1-00', 'K-1')",
             {back});
    env.dialogs().answer(ui::Ok);   // a return's net balance is below 0
    ASSERT_EQ(post(back), PostingResult::Done) << shown();
    EXPECT_EQ(serialStatus("C1-00", "K-1"), "F");
    // One package back returns two of C1: -6 + 2 = -4.
    EXPECT_DOUBLE_EQ(movement("C1-00", "S_BALANCE"), -4);
}

TEST_F(DeliveryPostingTest, SalesOrderReleasesOnlyWhatIsDue)
{
    setBalance("P1-00", 100);
    setBalance("P2-00", 100);
    // Posting the order is what reserves: 10 of P1 and 2 of P2 go on the outgoing commitment.
    const QString order = salesOrder({{"P1", 10}, {"P2", 2}});
    ASSERT_DOUBLE_EQ(commitOut("P1-00"), 10);

    // The three values are the item, the quantity and the number of the order line being
    // delivered.
    const QString first = fromOrder(order, {{"P1", 4, 1}});
    env.dialogs().answer(ui::Ok);   // "Quantity Not Due All !"
    env.dialogs().answer(ui::No);   // "Confirm To UPDATE The Document ?"
    ASSERT_EQ(DocumentPosting(*modules.back(), documents::PostingSettings::ForSender(
                                                   documents::PostSender::UpdateButton, posting()))
                  .Update(first),
              PostingResult::Cancelled)
        << "the Update button asks first";
    // One answer is enough now: the plain settings used by post() do not ask for confirmation, so
    // only the question about the dues is left.
    env.dialogs().answer(ui::Ok);
    EXPECT_EQ(post(first), PostingResult::Done) << shown();
    // 10 reserved less the 4 delivered. The order line keeps the same split as 4 sent and 6 due,
    // and the order's flag becomes K while something is still due.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 6);
    EXPECT_EQ(header(order, "S_SETTLE").toString(), "K");
    EXPECT_EQ(lineValues(order, "S_SENTQTY").front().toDouble(), 4);
    EXPECT_EQ(lineValues(order, "S_DUEQTY").front().toDouble(), 6);

    // over-delivery: 9 of a due 6 releases the 6; the order completes
    const QString second = fromOrder(order, {{"P1", 9, 1}, {"P2", 2, 2}});
    env.dialogs().answer(ui::Ok);
    ASSERT_EQ(post(second), PostingResult::Done) << shown();
    // The release is capped at what the order line still has due. Taking off the full 9 would
    // leave the row at -3.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 0);
    // Both lines have nothing left due, so the flag goes from K to Y.
    EXPECT_EQ(header(order, "S_SETTLE").toString(), "Y");

    // a settled order releases nothing and stays settled
    setBalance("P1-00", 100, 5);
    // The 5 reserved just above belongs to no delivery here; it is there so that a wrong release
    // would show.
    const QString third = fromOrder(order, {{"P1", 1, 1}});
    env.dialogs().answer(ui::Ok);
    ASSERT_EQ(post(third), PostingResult::Done) << shown();
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 5);
    EXPECT_EQ(header(order, "S_SETTLE").toString(), "Y");

    // an unknown order line releases nothing either
    const QString unknown = fromOrder(order, {{"P1", 1, 7}});
    ASSERT_EQ(post(unknown), PostingResult::Done) << shown();
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 5);
}

TEST_F(DeliveryPostingTest, CancelledOrderIsRefused)
{
    setBalance("P1-00", 100);
    const QString order = salesOrder({{"P1", 10}});
    const QString id = fromOrder(order, {{"P1", 10, 1}});
    // Cancelled after the delivery was made from it, so the refusal has to come from a check at
    // posting time.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = ?", {order});
    env.dialogs().clear();
    EXPECT_EQ(post(id), PostingResult::Refused);
    EXPECT_EQ(texts(), QStringList{OrderCancelledText(header(order, "S_REFNO").toString().trimmed())});
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_EQ(header(order, "S_SETTLE").toString(), "C");
    // The order's reservation is still complete: the refusal comes before any release.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 10);
}

// The checks of an Update in their order, each with its exact text; the
// question answered "no" stops there, and the sender decides the question.
TEST_F(DeliveryPostingTest, ChecksInOrderAndTheSenders)
{
    setBalance("P1-00", 100);
    const QString order = salesOrder({{"P1", 10}});
    // This prepares the net balance question, because the deposit is far above the 4 x 10 being
    // delivered. The question about the dues comes from delivering only 4 of the 10 ordered.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DEPOSIT = 1000 WHERE S_ID = ?", {order});
    const QString id = fromOrder(order, {{"P1", 4, 1}});
    TdmSalesDocument &d = *modules.back();
    // Builds new settings for each run, so nothing carries over from one sender to the next. The
    // document is the same throughout, and each run up to the batch must leave it held.
    const auto update = [&](documents::PostSender sender, const QString &stockPost = "Y") {
        return DocumentPosting(d, documents::PostingSettings::ForSender(sender, posting(stockPost))).Update(id);
    };
    const auto clear = [&] { env.dialogs().clear(); };

    // the store setting first, then the customer
    db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'F' WHERE M_CODE = 'S01'");
    clear();
    EXPECT_EQ(update(documents::PostSender::UpdateButton), PostingResult::Refused);
    EXPECT_EQ(texts(), QStringList{documents::StoreSettingErrorText});
    // Each fault is repaired before the next is set, so that the single expected text can only
    // come from the check under test.
    db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULT = 'T' WHERE M_CODE = 'S01'");
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = '' WHERE S_ID = ?", {id});
    clear();
    EXPECT_EQ(update(documents::PostSender::UpdateButton), PostingResult::Refused);
    EXPECT_EQ(texts(), QStringList{CustomerEmptyText});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1' WHERE S_ID = ?", {id});
    // packing runs
    for (const char *packing : {"R", "L"}) {
        // Only R and L stop a posting. C, packing completed, is left out because such a document
        // can be posted, as CheckedQuantitiesKeepTheDiscount does.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = ? WHERE S_ID = ?", {packing, id});
        clear();
        EXPECT_EQ(update(documents::PostSender::UpdateButton), PostingResult::Refused) << packing;
        EXPECT_EQ(texts(), QStringList{AccessDeniedText}) << packing;
    }
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'N' WHERE S_ID = ?", {id});
    // the net balance (deposit 1000) and the dues, each "Cancel" ending it
    clear();
    env.dialogs().answer(ui::Cancel);
    // "Cancel" on a check counts as Refused, while "no" to the confirmation further down gives
    // Cancelled. Callers can tell the two apart.
    EXPECT_EQ(update(documents::PostSender::UpdateButton), PostingResult::Refused);
    EXPECT_EQ(texts(), QStringList{NetBalanceQuestionText});
    clear();
    // "Ok" passes the net balance question and so brings up the next one; the order of the answers
    // is the order of the checks.
    env.dialogs().answer(ui::Ok);
    env.dialogs().answer(ui::Cancel);
    EXPECT_EQ(update(documents::PostSender::UpdateButton), PostingResult::Refused);
    EXPECT_EQ(texts(), (QStringList{NetBalanceQuestionText, QtyNotDueAllText}));
    // any other sender checks only
    clear();
    env.dialogs().answer(ui::Ok);
    env.dialogs().answer(ui::Ok);
    // Both questions must still be passed, but the run then stops without writing and the document
    // stays at H.
    EXPECT_EQ(update(documents::PostSender::Other), PostingResult::Cancelled);
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    // the Update button asks; a "no" ends it
    clear();
    for (int a : {ui::Ok, ui::Ok, ui::No})
        env.dialogs().answer(a);
    EXPECT_EQ(update(documents::PostSender::UpdateButton), PostingResult::Cancelled);
    EXPECT_EQ(texts().last(), documents::ConfirmUpdateText);
    // the busy store refuses before anything is written
    db::exec(sys(), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = 'X' WHERE M_CODE = 'S01'");
    clear();
    for (int a : {ui::Ok, ui::Ok, ui::Yes})
        env.dialogs().answer(a);
    // The document has passed its checks and the confirmation was answered "yes" by now, so the
    // store's mark is tested after them.
    EXPECT_EQ(update(documents::PostSender::UpdateButton), PostingResult::Refused);
    EXPECT_EQ(texts().last(), documents::StoreLockedText);
    // The mark must go, or the batch run below would be refused as well.
    db::exec(sys(), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = '' WHERE M_CODE = 'S01'");
    // the batch asks nothing of its own and shows no date message
    REPLACE_DOC_DATE_WITH_POST_DATE = "T";
    clear();
    // The two checks ask in a batch too, so it needs two answers but no third for a confirmation.
    env.dialogs().answer(ui::Ok);
    env.dialogs().answer(ui::Ok);
    documents::PostingSettings batch = documents::PostingSettings::ForSender(documents::PostSender::Batch, posting());
    batch.replaceDocDate = true;
    EXPECT_EQ(DocumentPosting(d, batch).Update(id), PostingResult::Done) << shown();
    EXPECT_FALSE(texts().contains(documents::DatePresetText));
    EXPECT_FALSE(texts().contains(documents::ConfirmUpdateText));
    // This is a global that outlives the test; left at "T" it would change the postings of later
    // tests in the same process.
    REPLACE_DOC_DATE_WITH_POST_DATE = "F";
}

TEST_F(DeliveryPostingTest, DateMessageOnlyFromTheButton)
{
    const QString id = delivery({{"P1", 1}});
    // A date far in the past, so that replacing it is visible and gives cause for the message.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = ? WHERE S_ID = ?", {QDateTime(QDate(2020, 1, 1), QTime()), id});
    documents::PostingSettings s =
        documents::PostingSettings::ForSender(documents::PostSender::UpdateButton, posting());
    // Here the replacement is switched on in the settings of this one posting; the global is not
    // touched.
    s.replaceDocDate = true;
    env.dialogs().answer(ui::Yes);
    ASSERT_EQ(DocumentPosting(*modules.back(), s).Update(id), PostingResult::Done) << shown();
    EXPECT_TRUE(texts().contains(documents::DatePresetText));
    EXPECT_EQ(header(id, "S_DATE").toDate(), QDate::currentDate());
    // The lines take the new date, not the one from 2020, so the header date must be replaced
    // before it is copied to them.
    EXPECT_EQ(lineValues(id, "S_EXPIRED").front().toDate(), QDate::currentDate());
}

// A packed document's checked quantities replace its lines' quantities,
// each line keeping its discount and taxes by the line rules.
TEST_F(DeliveryPostingTest, CheckedQuantitiesKeepTheDiscount)
{
    const QString id = delivery({{"P1", 5}, {"P2", 3}});
    TdmSalesDocument &d = *modules.back();
    ASSERT_TRUE(d.ChangeLine(id, "H", 1, LineField::Discount, 4));
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SELQTY = CASE S_SEQNO WHEN 1 THEN 4 ELSE 2 END WHERE S_ID = ?", {id});
    // Marks the packing as completed, the state in which posting offers to take over the checked
    // quantities.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'C' WHERE S_ID = ?", {id});
    env.dialogs().answer(ui::Yes);   // "Confirm To Update [CHECKED] Qty ?"
    ASSERT_EQ(post(id), PostingResult::Done) << shown();
    EXPECT_EQ(texts().front(), CheckedQtyQuestion);
    EXPECT_EQ(lineValues(id, "S_QTY"), (QVariantList{4.0, 2.0}));
    EXPECT_EQ(lineValues(id, "S_TOTAL"), (QVariantList{36.0, 40.0}));   // 4 x 10 - 4, 2 x 20
    // 36 + 40: the header total is worked out again from the changed lines.
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 76);
    // Stock and amount follow the new figures, not 5 and 46, so the quantities are replaced before
    // the lines are posted.
    EXPECT_DOUBLE_EQ(movement("P1-00", "S_DELIVERY_AMT"), 36);
    EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), -4);
    EXPECT_TRUE(testsupport::StockLogActions(env.appPath()).contains("ChkQty"));
}

namespace {
// Fails on the third line, after two lines moved stock.
class FailingDeliveryHooks : public DeliveryHooks {
public:
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 3)
            throw std::runtime_error("disk full");
        // The other lines go through the real posting; without that there would be nothing to roll
        // back.
        DeliveryHooks::postLine(context, line);
    }
};
} // namespace

TEST_F(DeliveryPostingTest, ErrorMidwayLeavesEverythingAsBefore)
{
    addItem("SN", "NM", 1, "T");
    addPrice("SN", "P1", 5);
    setBalance("P1-00", 100);
    const QString order = salesOrder({{"P1", 10}});
    // A successful posting would go on to 42, so finding 41 at the end shows that no number was
    // used up.
    db::exec(stk(), "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('INVC', 'D', '0000000041')");
    auto failing = std::make_shared<FailingDeliveryHooks>();
    // The fixture's settings sit on its own hooks object, so this replacement needs settings of
    // its own before it is registered.
    failing->delivery = DeliveryPostingSettings{};
    documents::RegisterKind(DeliveryKind(), failing);
    addSerial("SN-00", "S-1", "F");
    const QString id = fromOrder(order, {{"P1", 10, 1}, {"SN", 1}, {"P2", 1}, {"P2", 1}, {"P2", 1}});
    db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 2, 'SN-00', 'S-1')", {id});
    // Gives the rollback a reservation to protect; the balance row of P2 is set to the matching 1
    // just below.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SUPPLIER = 'COMMIT', S_FOC = 1 WHERE S_ID = ? AND S_SEQNO = 3", {id});
    setBalance("P2-00", 0, 1);
    env.dialogs().clear();
    EXPECT_EQ(post(id), PostingResult::RolledBack);
    EXPECT_EQ(texts(), QStringList{"disk full\r\n" + documents::RollBackSuffix});
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), 100);
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 10);
    EXPECT_DOUBLE_EQ(commitOut("P2-00"), 1);
    EXPECT_EQ(lineValues(id, "S_SUPPLIER")[2].toString(), "COMMIT");
    EXPECT_EQ(serialStatus("SN-00", "S-1"), "F");
    EXPECT_EQ(header(order, "S_SETTLE").toString().trimmed(), "N");
    EXPECT_EQ(invoiceCounter(), "0000000041");
    // The store's mark is lifted even after a failure; left in place it would have the next
    // posting refused as busy.
    EXPECT_EQ(storeMark(), "");
    const QStringList actions = testsupport::StockLogActions(env.appPath());
    // The log is not part of what is rolled back: the "Post" entry stays and "Roll Back" is added
    // after it.
    EXPECT_EQ(actions.mid(actions.size() - 2), (QStringList{"Post", "Roll Back"}));
}

TEST_F(DeliveryPostingTest, ExportRunsAfterTheCommitAndOnlyWarns)
{
    hooks()->delivery->postingExport = true;
    QString statusAtExport;
    // Reads the status from inside the callback, which shows what was stored at that moment, and
    // then fails to show that a failed export does not undo the posting.
    SetDeliveryExport([&](TdmStkMain &, const QString &id) {
        statusAtExport = header(id, "S_STATUS").toString();
        throw std::runtime_error("FTP refused");
    });
    const QString id = delivery({{"P1", 1}});
    ASSERT_EQ(post(id), PostingResult::Done) << shown();
    EXPECT_EQ(statusAtExport, "P") << "the file goes only for goods that left";
    EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
    EXPECT_TRUE(texts().contains("FTP refused")) << shown();
    // The error is shown as a warning, since the posting itself has succeeded.
    EXPECT_EQ(env.dialogs().shown().last().type, ui::MsgType::Warning);
}

TEST_F(DeliveryPostingTest, EraseReleasesAndBackRestoresNothing)
{
    setBalance("P1-00", 10, 2);
    const QString id = delivery({{"P1", 2}});
    // The mark and its 2 match the reservation on the balance row, as if the line had been
    // committed.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SUPPLIER = 'COMMIT', S_FOC = 2 WHERE S_ID = ?", {id});
    env.dialogs().answer(ui::Yes);
    documents::PostingSettings s = posting();
    // With this on, erasing asks first and uses the queued "yes"; the plain settings used for Back
    // below need no answer.
    s.confirm = true;
    ASSERT_EQ(DocumentPosting(*modules.back(), s).Erase(id), PostingResult::Done) << shown();
    EXPECT_EQ(texts(), QStringList{documents::ConfirmEraseText});
    EXPECT_EQ(header(id, "S_STATUS").toString(), "T");
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
    EXPECT_EQ(lineValues(id, "S_SUPPLIER"), QVariantList{""});
    ASSERT_EQ(DocumentPosting(*modules.back(), posting()).Back(id), PostingResult::Done) << shown();
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    // Back returns the document to H but does not reserve again; its lines come back unmarked with
    // S_FOC at 0.
    EXPECT_DOUBLE_EQ(commitOut("P1-00"), 0);
    EXPECT_EQ(lineValues(id, "S_FOC"), QVariantList{0.0});
}

TEST_F(DeliveryPostingTest, BatchPostsTheHoldListAndShowsTheCount)
{
    const QStringList ids{delivery({{"P1", 1}}), delivery({{"P2", 1}}), delivery({{"P1", 2}})};
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_REMARK = 'rush' WHERE S_ID = ?", {ids[0]});
    QList<BatchShown> seen;
    env.dialogs().answer(ui::Yes);
    // One "yes" covers the whole list. The result is the number of documents posted, and the
    // callback gets one call for each document.
    EXPECT_EQ(BatchUpdateHold(*modules.back(), ids, posting(), [&](const BatchShown &b) { seen << b; }), 3) << shown();
    EXPECT_EQ(texts().front(), BatchHoldQuestion);
    ASSERT_EQ(seen.size(), 3);
    // The position in the list and its length, so the last document shows "3 / 3".
    EXPECT_EQ(seen[0].count, "1 / 3");
    EXPECT_EQ(seen[0].store, "S01");
    EXPECT_EQ(seen[0].remark, "rush");
    EXPECT_EQ(seen[2].count, "3 / 3");
    for (const QString &id : ids)
        EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
    // a refusal other than the store setting ends the batch
    const QStringList more{delivery({{"P1", 1}}), delivery({{"P1", 1}})};
    // R makes the first document fail its packing check, while the second has nothing against it.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SETTLE = 'R' WHERE S_ID = ?", {more[0]});
    env.dialogs().answer(ui::Yes);
    EXPECT_EQ(BatchUpdateHold(*modules.back(), more, posting()), 0);
    // The second could have been posted; that it is still held shows the batch stopped at the
    // refusal instead of skipping it.
    EXPECT_EQ(header(more[1], "S_STATUS").toString(), "H");
}

TEST_F(DeliveryPostingTest, RegenerateInvoiceNumber)
{
    // Switched off so that posting leaves the document without a number, which is the starting
    // point the command needs.
    hooks()->delivery->showInvoice = false;
    const QString id = delivery({{"P1", 1}});
    ASSERT_EQ(post(id), PostingResult::Done) << shown();
    TdmSalesDocument &d = *modules.back();
    EXPECT_EQ(RegenerateInvoiceNo(d, id, false), PostingResult::Refused) << "invoices not shown";
    env.dialogs().clear();
    env.dialogs().answer(ui::No);
    // A "no" must leave the document without a number, or the "yes" below would be refused as
    // already numbered.
    EXPECT_EQ(RegenerateInvoiceNo(d, id), PostingResult::Cancelled);
    EXPECT_EQ(texts(), QStringList{RegenerateQuestion(id)});
    env.dialogs().answer(ui::Yes);
    EXPECT_EQ(RegenerateInvoiceNo(d, id), PostingResult::Done);
    // The number comes from the same sequence as at posting and is written to the header and its
    // lines.
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "0000000001");
    EXPECT_EQ(lineValues(id, "S_INVOICENO"), QVariantList{"0000000001"});
    EXPECT_EQ(texts().last(), InvoiceCreatedText("0000000001", id));
    EXPECT_EQ(RegenerateInvoiceNo(d, id), PostingResult::Refused) << "numbered once";
    const QString heldId = delivery({{"P1", 1}});
    EXPECT_EQ(RegenerateInvoiceNo(d, heldId), PostingResult::Refused) << "only a posted document";
}
