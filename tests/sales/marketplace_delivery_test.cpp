// "Posting D/O": ticked marketplace orders into held deliveries of the
// store, one transaction per order, the item lines marked with the
// delivery's reference.
#include "DeliveryFixture.h"

#include "documents/OpenDocuments.h"
#include "sales/MarketplaceDelivery.h"
#include "shell/dm_MMGroupAccess.h"
#include "tests/support/Races.h"

#include <atomic>
#include <thread>

using namespace sales;

namespace {
// Posts ticked marketplace lines against real tables and checks what is left in them. The fixture
// fills the online order tables, ReadTickedLines takes a snapshot of the ticked orders' lines, and
// PostTickedOrders writes held deliveries from it and puts their references back into the lines.
// That reference is what keeps a later run from taking the same lines again. The last tests pull
// snapshot and posting apart, so that another workstation can take the lines in between.
struct OnlineLine {
    QString orderId;
    QString orderItemId;
    QString sku;
    double price;
    // Ticked unless a test says otherwise. An unticked line is still posted when another line of
    // its order is ticked.
    QString tick = "T";
    // The delivery takes its date from here: the default gives 2019-05-03, and addOrder sets no
    // date of its own.
    QString createdAt = "2019-05-03 14:10:00";
};
} // namespace

class MarketplaceDeliveryTest : public DeliveryFixture {
protected:
    // The base comes first, since the customer and the session need its databases. The access
    // module exists only while the session begins; the global pointer is cleared after the delete
    // so that nothing can reach the freed object. User U1 of this session later shows up as the
    // salesperson.
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        addCustomer("LAZADA", "P1");
        dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());
        BeginSession("U1", "G1");
        delete dmMMGroupAccess;
        dmMMGroupAccess = nullptr;
    }
    // An order of the store S01 with its number "N" + order id.
    void addOrder(const QString &orderId)
    {
        // S_ID is store and order id joined, "S01-100" for order 100. The lines carry the same
        // value, which ties them to their order.
        db::exec(stk(), "INSERT INTO POS_ONLINESALES (S_ID, S_STORE, S_ORDERID, S_ORDERNUMBER, S_STATUS)"
                        " VALUES (?, 'S01', ?, ?, 'pending')",
                 {"S01-" + orderId, orderId, "N" + orderId});
    }
    void addLine(const OnlineLine &l)
    {
        // S_REFNO_CALL starts empty, which marks the line as free to be posted.
        db::exec(stk(), "INSERT INTO POS_ONLINESALESDTL (S_ID, S_STORE, S_ORDERID, S_ORDERITEMID, S_ORDERNUMBER,"
                        " S_REFNO_CALL, S_SKU, S_ITEMPRICE, S_STATUS, S_CREATEDAT, S_TICK)"
                        " VALUES (?, 'S01', ?, ?, ?, '', ?, ?, 'pending', ?, ?)",
                 {"S01-" + l.orderId, l.orderId, l.orderItemId, "N" + l.orderId, l.sku, l.price, l.createdAt, l.tick});
    }
    // Reads the ticks and posts them in one go, so no one gets in between; the tests with a second
    // user do the two steps themselves. Progress values pile up over several runs in one test,
    // because the list is not cleared here.
    MarketplacePostingResult run(bool showGst = true)
    {
        MarketplacePostingCall call;
        call.store = "S01";
        call.customer = "LAZADA";
        call.showGst = showGst;
        call.progress = [this](int p) { progress << p; };
        return PostTickedOrders(sys(), app(), stk(), call, ReadTickedLines(stk(), MarketplaceSearch{"S01", "All"}));
    }
    // Looks the line up by its item id alone, without store or order, so a test must not use the
    // same item id twice. Empty means the line is not in a delivery.
    QString refOf(const QString &orderItemId)
    {
        return db::scalar(stk(), "SELECT S_REFNO_CALL FROM POS_ONLINESALESDTL WHERE S_ORDERITEMID = ?", {orderItemId})
            .toString()
            .trimmed();
    }
    QStringList deliveries()
    {
        QStringList ids;
        for (const db::Row &r : db::rows(stk(), "SELECT S_ID FROM STK_MLEDGER WHERE S_DOCUMENT = 'D' ORDER BY S_ID"))
            ids << r.at(0).toString().trimmed();
        return ids;
    }
    QList<int> progress;
};

TEST_F(MarketplaceDeliveryTest, AnOrderBecomesOneHeldDeliveryWithAllItsLinesTaxSplitAndReferenced)
{
    addOrder("100");
    // one of three lines ticked; two units of P1; prices tax-inclusive
    addLine({"100", "A1", "P1", 106.00, "F"});
    // The only ticked line of the three. It brings the other two along, because a delivery holds
    // its order whole.
    addLine({"100", "A2", "P2", 53.00, "T"});
    addLine({"100", "A3", "P1", 106.00, "F"});

    const MarketplacePostingResult r = run();
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString() << shown();
    ASSERT_EQ(r.deliveries.size(), 1);
    const QString id = r.deliveries.front();
    EXPECT_EQ(header(id, "S_STATUS").toString().trimmed(), "H");
    EXPECT_EQ(header(id, "S_SETTLE").toString().trimmed(), "N");
    EXPECT_EQ(header(id, "S_INCL_GST").toString().trimmed(), "T");
    EXPECT_EQ(header(id, "S_CUSTOMER").toString().trimmed(), "LAZADA");
    EXPECT_EQ(header(id, "S_TERMS").toString().trimmed(), "30 days");   // the customer's defaults
    EXPECT_EQ(header(id, "S_REMARK").toString().trimmed(), "LAZADA/N100");
    EXPECT_EQ(header(id, "S_DATE").toDateTime().date(), QDate(2019, 5, 3));
    EXPECT_EQ(header(id, "S_SALESPERSON").toString().trimmed(), "U1");   // not the customer's SP1
    // the lines' sum once, not the tax added again on top
    EXPECT_DOUBLE_EQ(header(id, "S_TOTAL").toDouble(), 265.00);
    EXPECT_DOUBLE_EQ(header(id, "S_NETTOTAL").toDouble(), 265.00);
    EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(), 3);

    // P1 stands twice: two units sold as two order lines stay two delivery lines and are not added
    // up. The unticked lines keep their places.
    EXPECT_EQ(lineValues(id, "S_PLUCODE"), (QVariantList{"P1", "P2", "P1"}));
    for (const QString column : {"S_QTY", "S_LABELQTY"})
        EXPECT_EQ(lineValues(id, column), (QVariantList{1.0, 1.0, 1.0})) << column.toStdString();
    for (const QVariant &s : lineValues(id, "S_STATUS"))
        EXPECT_EQ(s.toString().trimmed(), "H");
    EXPECT_DOUBLE_EQ(line(id, 1, "S_COST").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_AVGCOST").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_DEFAULT_PRICE").toDouble(), 106.00);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PCN_O").toDouble(), 6);
    // The price of 106.00 includes 6 % tax: 106.00 / 1.06 = 100.00 net, which leaves 6.00 tax.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_AMT_O").toDouble(), 100.00);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), 6.00);
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_PRICE").toDouble(), 106.00);
    // Tax on the cost side: 6 % of the cost of 2.50 is 0.15.
    EXPECT_DOUBLE_EQ(line(id, 1, "S_GST_TAX_I").toDouble(), 0.15);
    EXPECT_EQ(line(id, 1, "S_CUSTOMER").toString().trimmed(), "LAZADA");
    // Send Commit has not run: nothing reserved
    EXPECT_DOUBLE_EQ(line(id, 1, "S_FOC").toDouble(), 0);

    // The reference is the store and the document number, not the delivery's id.
    const QString ref = "S01-" + header(id, "S_REFNO").toString().trimmed();
    for (const QString item : {"A1", "A2", "A3"})
        EXPECT_EQ(refOf(item), ref) << item.toStdString();
    EXPECT_EQ(progress, (QList<int>{100}));

    // a second run finds nothing left to take
    const MarketplacePostingResult again = run();
    EXPECT_TRUE(again.deliveries.isEmpty());
    EXPECT_EQ(deliveries().size(), 1);
}

TEST_F(MarketplaceDeliveryTest, WithoutTheTaxSwitchOnlyTheRateIsCleared)
{
    addOrder("100");
    addLine({"100", "A1", "P1", 106.00});
    const MarketplacePostingResult r = run(false);
    ASSERT_EQ(r.deliveries.size(), 1) << r.error.toStdString();
    // With the switch off the net amount is 0 as well as the rate, while the total stays at the
    // 106.00 the customer paid.
    EXPECT_DOUBLE_EQ(line(r.deliveries.front(), 1, "S_GST_PCN_O").toDouble(), 0);
    EXPECT_DOUBLE_EQ(line(r.deliveries.front(), 1, "S_GST_AMT_O").toDouble(), 0);
    EXPECT_DOUBLE_EQ(header(r.deliveries.front(), "S_TOTAL").toDouble(), 106.00);
}

TEST_F(MarketplaceDeliveryTest, NothingTickedWritesNothing)
{
    addOrder("100");
    addLine({"100", "A1", "P1", 106.00, "F"});
    const MarketplacePostingResult r = run();
    // Nothing ticked is no error: the result is empty in both parts and progress is not reported
    // even once.
    EXPECT_TRUE(r.deliveries.isEmpty());
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(deliveries().isEmpty());
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(MarketplaceDeliveryTest, UnknownSkusAreLeftOutAndAnUnknownFirstLineSkipsItsOrder)
{
    addOrder("100");
    addLine({"100", "A1", "P1", 10.00});
    addLine({"100", "A2", "ZZ", 20.00});   // no item code
    addOrder("200");
    addLine({"200", "B1", "ZZ", 30.00});   // the first line unknown: no header
    addLine({"200", "B2", "P2", 40.00});

    const MarketplacePostingResult r = run();
    ASSERT_EQ(r.deliveries.size(), 1) << r.error.toStdString();
    EXPECT_EQ(lineValues(r.deliveries.front(), "S_PLUCODE"), (QVariantList{"P1"}));
    EXPECT_FALSE(refOf("A1").isEmpty());
    // Left without a reference, so the line stays open and can be posted once its item code is
    // known.
    EXPECT_TRUE(refOf("A2").isEmpty());
    EXPECT_TRUE(refOf("B1").isEmpty());
    EXPECT_TRUE(refOf("B2").isEmpty());
    // Progress counts orders gone through, skipped ones included: 1 of 2 gives 50, 2 of 2 gives
    // 100.
    EXPECT_EQ(progress, (QList<int>{50, 100}));

    // a later run skips the order while its unknown line comes first
    EXPECT_TRUE(run().deliveries.isEmpty());
    // A1 is taken by now, so A2 with its unknown code is the first open line of order 100, and
    // that order is skipped just like order 200.
    EXPECT_EQ(deliveries().size(), 1);
}

TEST_F(MarketplaceDeliveryTest, AnErrorOnTheSecondOrderKeepsTheFirstWholeAndWritesNothingOfTheSecond)
{
    addOrder("100");
    addLine({"100", "A1", "P1", 10.00});
    addOrder("200");
    addLine({"200", "B1", "P1", 20.00});
    addLine({"200", "B2", "P2", 30.00});
    addOrder("300");
    addLine({"300", "C1", "P2", 40.00});
    // the second order's back-reference fails after its header and lines
    db::exec(stk(), "CREATE EXCEPTION E_MARKETPLACE_TEST 'refused by the test'");
    // Fires on updates only, so the inserts above are untouched. The condition picks order 200 at
    // the moment a reference is written, the last step of its transaction, when there is the most
    // to roll back.
    db::exec(stk(), "CREATE TRIGGER T_MARKETPLACE_TEST FOR POS_ONLINESALESDTL BEFORE UPDATE AS BEGIN"
                    " IF (NEW.S_ID = 'S01-200' AND NEW.S_REFNO_CALL <> '') THEN EXCEPTION E_MARKETPLACE_TEST; END");
    db::detail::schemaChanged();

    const MarketplacePostingResult r = run();
    EXPECT_TRUE(r.error.contains("refused by the test")) << r.error.toStdString();
    ASSERT_EQ(r.deliveries.size(), 1);
    const QString first = r.deliveries.front();
    // The second order's header was already written when the trigger fired; that only one delivery
    // is found shows it was rolled back.
    EXPECT_EQ(deliveries(), QStringList{first});
    EXPECT_EQ(lineValues(first, "S_PLUCODE"), (QVariantList{"P1"}));
    EXPECT_DOUBLE_EQ(header(first, "S_TOTAL").toDouble(), 10.00);
    EXPECT_EQ(refOf("A1"), "S01-" + header(first, "S_REFNO").toString().trimmed());
    EXPECT_TRUE(refOf("B1").isEmpty());
    EXPECT_TRUE(refOf("B2").isEmpty());
    EXPECT_TRUE(refOf("C1").isEmpty());   // the run ended there
    // One line in the whole ledger: P1 of the first order. The two lines of order 200 are gone
    // with their header.
    EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_DOCUMENT = 'D'").toInt(), 1);
    // the second order's number went back with it
    EXPECT_EQ(db::scalar(stk(), "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'S01' AND S_DOCUMENT = 'D'")
                  .toString()
                  .trimmed(),
              header(first, "S_REFNO").toString().trimmed());
}

TEST_F(MarketplaceDeliveryTest, TheDeliveryWindowsModuleStaysTheOpenDelivery)
{
    TdmSalesDocument &window = module("D");
    // Settings with one value changed, built on the spot. The rate of 7 serves as a mark: if
    // posting left its own settings behind, the last check would see another rate.
    window.SetSettings([] {
        SalesSettings s;
        s.taxRate = 7;
        return s;
    }());
    ASSERT_EQ(documents::OpenDocumentOf("D"), &window);
    addOrder("100");
    addLine({"100", "A1", "P1", 10.00});
    ASSERT_EQ(run().deliveries.size(), 1);
    EXPECT_EQ(documents::OpenDocumentOf("D"), &window);
    // Posting works with a delivery document of its own. A count of 1 shows it was taken off the
    // list again.
    EXPECT_EQ(documents::OpenDocumentsOf("D").size(), 1u);
    // the window's settings are the kind's again
    EXPECT_DOUBLE_EQ(window.Settings().taxRate, 7);
}

TEST_F(MarketplaceDeliveryTest, ALineAnotherUserTookMeanwhileIsNotTakenTwice)
{
    addOrder("100");
    addLine({"100", "A1", "P1", 10.00});
    // The posting below runs outside the main thread, where Qt doesn't allow widgets.
    testsupport::ThreadSafeDialogs dialogs;
    testsupport::Workstation<TdmDelivery> other(env, "Other");
    // Read before the other user's change, so the snapshot still shows A1 as free. Reading it
    // later would hide the very case tested here.
    const std::vector<MarketplaceTickedLine> ticked = ReadTickedLines(stk(), MarketplaceSearch{"S01", "All"});
    MarketplacePostingResult r;
    // Written by the runner and read by this thread while both run, hence atomic. The result r
    // needs no such care, as it is read only after the join.
    std::atomic<bool> finished{false};
    {
        // the other user holds the line, marked by a delivery of theirs
        db::Transaction tx(other.stk);
        db::exec(other.stk, "UPDATE POS_ONLINESALESDTL SET S_REFNO_CALL = 'S01-OTHER' WHERE S_ORDERITEMID = 'A1'");
        // Captures by reference, which holds because the join comes before any of the captured
        // variables goes out of scope.
        std::thread runner([&] {
            MarketplacePostingCall call;
            call.store = "S01";
            call.customer = "LAZADA";
            r = PostTickedOrders(sys(), app(), stk(), call, ticked);
            finished = true;
        });
        // Gives the runner time to reach the row while it is still locked. After the commit it
        // finds a reference that its snapshot doesn't know.
        testsupport::pauseWhileRunning(finished);
        tx.commit();
        runner.join();
    }
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.deliveries.isEmpty());
    EXPECT_TRUE(deliveries().isEmpty());
    EXPECT_EQ(refOf("A1"), "S01-OTHER");
}

// Two managers ran "Posting D/O" on the same ticked orders: the second,
// working from the ticks it had read before the first committed, found the
// orders' lines taken and still made a delivery for each, with no lines,
// and both said "Posting D/O Done.". Now the second makes none and says why.
TEST_F(MarketplaceDeliveryTest, ASecondRunOnOrdersAnotherRunTookMakesNoDeliveries)
{
    testsupport::ThreadSafeDialogs dialogs;
    testsupport::Workstation<TdmDelivery> other(env, "Other");
    MarketplacePostingCall call;
    call.store = "S01";
    call.customer = "LAZADA";
    constexpr int Rounds = 3;
    for (int round = 0; round < Rounds; ++round) {
        const std::string where = "round " + std::to_string(round);
        // Rounds use 100 and 101, 102 and 103, 104 and 105, so no order number returns.
        const QString first = QString::number(100 + 2 * round), second = QString::number(101 + 2 * round);
        addOrder(first);
        addLine({first, "A" + first, "P1", 10.00});
        addLine({first, "B" + first, "P2", 20.00});
        addOrder(second);
        addLine({second, "A" + second, "P1", 10.00});
        const QStringList before = deliveries();
        // both managers show the same ticks
        const std::vector<MarketplaceTickedLine> ticked = ReadTickedLines(stk(), MarketplaceSearch{"S01", "All"});
        MarketplacePostingResult theirs;
        // Joined at once: the other run is complete and committed before the second starts. The
        // order of events is fixed, and only the second run's ticks are out of date.
        std::thread(testsupport::guarded("other run", [&] {
            theirs = PostTickedOrders(other.sys, other.app, other.stk, call, ticked);
        })).join();
        EXPECT_TRUE(theirs.error.isEmpty()) << where << theirs.error.toStdString();
        EXPECT_EQ(theirs.deliveries.size(), 2) << where;
        const MarketplacePostingResult mine = PostTickedOrders(sys(), app(), stk(), call, ticked);
        // Only the first order is named, since the run ends at the first one it finds taken.
        EXPECT_EQ(mine.error, "The order N" + first + " was written into a delivery order by another user.") << where;
        EXPECT_TRUE(mine.deliveries.isEmpty()) << where;
        // The two new ones are the other run's; the second run added none.
        EXPECT_EQ(deliveries().size(), before.size() + 2) << where;
        for (const QString &id : deliveries())
            EXPECT_GT(db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt(), 0)
                << where << " " << id.toStdString() << ": every delivery has lines";
        EXPECT_EQ(refOf("A" + first), refOf("B" + first)) << where;
    }
}
