// Postings of purchase orders on real databases through the shared engine:
// the store's incoming commitment, the item and its supplier links, the
// invoice number, locking, Back and Erase, cancellation and settlement,
// and a posting rolled back over both databases.
#include "PurchaseFixture.h"
#include "tests/purchasing/TypedFigures.h"

#include "stock/StockLedger.h"

using namespace purchasing;
using documents::PostingResult;

namespace {
// Runs purchase orders through the posting engine and reads the header, lines, balance rows,
// supplier links and log back from the databases to see what landed. Where a case depends on
// incoming commitments, it sets postingWithoutCommitIn to F before calling Update. Cases often
// carry one order through several steps, so a later figure rests on the state the earlier step
// left. The last case makes no order and calls the stock ledger directly.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}
} // namespace

TEST_F(PurchaseTest, PostingWithCommitmentsRecordsThemAndMakesTheSupplierLinks)
{
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    // Each quantity becomes one line on the next item, so this order holds 3 of P1 and 2 of P2,
    // the same figures expected as commitments below.
    const QString id = orderWith({3, 2});
    documents::DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(id), PostingResult::Done);

    EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
    // The flag tells an order whose quantities went into the store's commitment from one posted
    // without, which stays at F.
    EXPECT_EQ(header(id, "S_COMMIT_ADDED").toString(), "T");
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "S01-0000000001");
    EXPECT_EQ(lines(id, "S_INVOICENO"), (QVariantList{"S01-0000000001", "S01-0000000001"}));
    EXPECT_EQ(lines(id, "S_STATUS"), (QVariantList{"P", "P"}));
    EXPECT_EQ(lines(id, "S_EXPIRED").front().toDateTime(), header(id, "S_DATE").toDateTime());
    EXPECT_DOUBLE_EQ(commitIn("P1"), 3);
    EXPECT_DOUBLE_EQ(commitIn("P2"), 2);
    // a new balance row starts at the item's order cost
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_AVGCOST FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'").toDouble(), 3);
    // Ordered goods count only as incoming; the balance itself stays 0.
    EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'").toDouble(), 0);

    const db::Row link = db::rows(app(),
                                  "SELECT M_ORDERCOST, M_ORDERCOST2, M_COSTDATE2, M_SPCORDERCOST, M_DATEFROM, M_DATETO,"
                                  " M_CURRENCY_AMT, M_CURRENCY FROM MAS_STOCK_SUPP WHERE M_SUPPLIER = 'SUP1'"
                                  " AND M_PLULINKID = 'P1-1'")
                             .front();
    EXPECT_DOUBLE_EQ(link.at(0).toDouble(), 3);
    EXPECT_DOUBLE_EQ(link.at(1).toDouble(), 0);
    // A new link carries just the ordinary cost. The second and special costs are 0, and their
    // dates hold fixed days at midnight instead of null, so they are compared exactly.
    EXPECT_EQ(link.at(2).toDateTime(), day(2050, 1, 1));
    EXPECT_DOUBLE_EQ(link.at(3).toDouble(), 0);
    EXPECT_EQ(link.at(4).toDateTime(), day(1980, 1, 1));
    EXPECT_EQ(link.at(5).toDateTime(), day(1980, 1, 1));
    EXPECT_DOUBLE_EQ(link.at(6).toDouble(), lines(id, "S_LOCALCOST").front().toDouble());
    EXPECT_EQ(link.at(7).toString(), "");
    // Insert comes from making the order, Post from Update.
    EXPECT_EQ(logActions(), (QStringList{"Insert", "Post"}));
}

TEST_F(PurchaseTest, CommitmentAndReplaceSettings)
{
    struct Case {
        const char *name;
        // Written to postingWithoutCommitIn as it stands. The comparison is case-sensitive: "f"
        // behaves like "T" and commits nothing.
        QString commit;
        bool replaceOrderCost;
        bool replaceSupplierCost;
        double commitIn;
        // Expected order cost of the item afterwards: 3 if left alone, 4 if the typed cost
        // replaced it.
        double itemCost;
        // Expected cost on the supplier link: the seeded 9 if left alone, 4 if replaced.
        double linkCost;
    } cases[] = {
        {"default T: no commitment, nothing replaced", "T", false, false, 0, 3, 9},
        {"only exactly F commits", "f", false, false, 0, 3, 9},
        {"F with both replaced", "F", true, true, 1, 4, 4},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets an item of its own, so costs and commitments left by the case before
        // cannot leak into its figures.
        const QString item = "P" + QString::number(++n);
        // The link exists before the posting, at a cost that is neither the item's 3 nor the typed
        // 4, so the final value shows whether it was kept or overwritten.
        db::exec(app(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST)"
                        " VALUES (?, '1', ?, 'SUP1', 9)",
                 {item, item + "-1"});
        set([&](PurchaseSettings &s) {
            s.postingWithoutCommitIn = c.commit;
            s.replaceOrderCost = c.replaceOrderCost;
            s.replaceSupplierOrderCost = c.replaceSupplierCost;
            s.alwaysGeneralOrderCost = true;
        });
        const QString id = dm->NewDocument();
        // An order without a supplier is refused at posting, so one must be set before Update.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        ASSERT_EQ(dm->AddItem(id, "H", item), 1);
        ASSERT_TRUE(TypeIntoLine(*dm, id, 1, "S_COST", 4));
        documents::DocumentPosting engine(*dm, posting());
        ASSERT_EQ(engine.Update(id), PostingResult::Done);
        EXPECT_DOUBLE_EQ(commitIn(item), c.commitIn);
        EXPECT_EQ(header(id, "S_COMMIT_ADDED").toString(), c.commitIn > 0 ? "T" : "F");
        EXPECT_DOUBLE_EQ(db::scalar(app(), "SELECT M_ORDERCOST FROM MAS_STOCK WHERE M_PLULINKID = ?", {item + "-1"})
                             .toDouble(),
                         c.itemCost);
        EXPECT_DOUBLE_EQ(db::scalar(app(), "SELECT M_ORDERCOST FROM MAS_STOCK_SUPP WHERE M_PLULINKID = ?", {item + "-1"})
                             .toDouble(),
                         c.linkCost);
    }
}

TEST_F(PurchaseTest, WithoutStockPostingTheOrderIsOnlyLocked)
{
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    const QString id = orderWith({3});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_INVOICENO = 'INV-9' WHERE S_ID = ?", {id});
    // With "N" the engine posts no stock. This outweighs the commitment setting above: the order
    // ends at L, and neither a balance row nor a supplier link is made.
    documents::DocumentPosting engine(*dm, posting("N"));
    ASSERT_EQ(engine.Update(id), PostingResult::Done);
    EXPECT_EQ(header(id, "S_STATUS").toString(), "L");
    EXPECT_EQ(lines(id, "S_STATUS"), QVariantList{"L"});
    // The number was put on the header alone, so finding it here shows that locking copies it to
    // the lines.
    EXPECT_EQ(lines(id, "S_INVOICENO"), QVariantList{"INV-9"});
    EXPECT_EQ(logActions(), (QStringList{"Insert", "Lock"}));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MOVEMENT"));
    EXPECT_FALSE(db::exists(app(), "SELECT 1 FROM MAS_STOCK_SUPP"));
    // a locked order posts later when the installation posts stock; it keeps its invoice
    documents::DocumentPosting later(*dm, posting());
    // Update accepts a locked order as well as a held one, and now records the 3 that locking left
    // out.
    ASSERT_EQ(later.Update(id), PostingResult::Done);
    EXPECT_EQ(header(id, "S_STATUS").toString(), "P");
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "INV-9");
    EXPECT_DOUBLE_EQ(commitIn("P1"), 3);
}

TEST_F(PurchaseTest, PostingChecksTheSupplierAndTheMaximumLevel)
{
    const QString id = orderWith({3}, "");
    documents::DocumentPosting engine(*dm, posting());
    EXPECT_EQ(engine.Update(id), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().last(), "Supplier Code Empty !\r\nPlease key in the supplier code.");
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    set([](PurchaseSettings &s) { s.notAllowMoreThanMaxLevel = true; });
    // The check adds the order to the balance: 3 ordered + 0 in stock = 3, above the maximum of 2.
    db::exec(app(), "UPDATE MAS_STOCK SET M_MAXLEVEL = 2");
    EXPECT_EQ(engine.Update(id), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().last(),
              "Order Qty + Balance Not Allow Exceed Max Level !\n\rP1 : Item P1\n\r\n\rBalance Qty   : 0\n\r"
              "Maximum Level : 2");
    // Neither refusal moved the order off hold, which is why the same order could be tried twice.
    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
}

TEST_F(PurchaseTest, ShipAndValidDatesFollowThePostingDate)
{
    set([](PurchaseSettings &s) {
        s.replaceDocDate = true;
        s.autoEffectValidShippingDate = true;
        s.shipDays = 5;
        s.validDays = 30;
    });
    const QString id = orderWith({1});
    // An old date makes the replacement visible, and shows which date the two periods are counted
    // from.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_DATE = '2024-01-02' WHERE S_ID = ?", {id});
    documents::PostingSettings p = posting();
    p.replaceDocDate = true;
    // The reply is lined up before Update, so that a question raised during the posting is
    // answered with Ok.
    env.dialogs().answer(ui::Ok);
    documents::DocumentPosting engine(*dm, p);
    ASSERT_EQ(engine.Update(id), PostingResult::Done);
    EXPECT_EQ(header(id, "S_DATE").toDate(), QDate::currentDate());
    // Counted from the replaced date: 5 and 30 days after today, not after 2 January 2024.
    EXPECT_EQ(header(id, "S_SHIPDATE").toDate(), QDate::currentDate().addDays(5));
    EXPECT_EQ(header(id, "S_VALIDDATE").toDate(), QDate::currentDate().addDays(30));
}

TEST_F(PurchaseTest, BackAndEraseSetTheDueQuantities)
{
    const QString id = orderWith({3, 2});
    documents::DocumentPosting engine(*dm, posting());
    // Erase keeps the rows: it marks the lines T and brings their due quantities to 0.
    ASSERT_EQ(engine.Erase(id), PostingResult::Done);
    EXPECT_EQ(lines(id, "S_DUEQTY"), (QVariantList{0.0, 0.0}));
    EXPECT_EQ(lines(id, "S_STATUS"), (QVariantList{"T", "T"}));
    ASSERT_EQ(engine.Back(id), PostingResult::Done);
    // Back makes the lines due again for their full ordered quantities, 3 and 2.
    EXPECT_EQ(lines(id, "S_DUEQTY"), (QVariantList{3.0, 2.0}));
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MOVEMENT"));
}

TEST_F(PurchaseTest, CancellationReleasesOnlyWhatThePostingCommitted)
{
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    const QString id = orderWith({3, 2});
    documents::DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(id), PostingResult::Done);
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_DUEQTY = 1 WHERE S_ID = ? AND S_SEQNO = 1", {id});   // 2 received

    EXPECT_EQ(dm->CancelDocument(id, false), PostingResult::Done);
    EXPECT_EQ(header(id, "S_SETTLE").toString(), "C");
    // Only the quantity still due is released: P1 had 3 committed and 1 due, so 3 - 1 = 2 remain.
    // P2 was wholly due, so 2 - 2 = 0.
    EXPECT_DOUBLE_EQ(commitIn("P1"), 2);
    EXPECT_DOUBLE_EQ(commitIn("P2"), 0);
    EXPECT_EQ(lines(id, "S_DUEQTY"), (QVariantList{0.0, 0.0}));
    EXPECT_EQ(logActions().last(), "Cancel");

    EXPECT_EQ(dm->CancelDocument(id, false), PostingResult::Refused);
    EXPECT_EQ(env.dialogs().last(), "Cancel Denied !\r\nDocument was cancelled.");
    // a cancelled order may still be settled: nothing more is subtracted
    env.dialogs().clear();
    EXPECT_EQ(dm->Settlement(id, false), PostingResult::Done);
    EXPECT_EQ(env.dialogs().last(), "Settlement DONE!");
    // The cancellation had already brought the dues to 0, so settling finds nothing to release.
    EXPECT_DOUBLE_EQ(commitIn("P1"), 2);
    EXPECT_EQ(dm->CancelDocument(id, false), PostingResult::Refused);
    // Settling took the place of the cancelled mark, so the refusal now gives the other reason.
    EXPECT_EQ(env.dialogs().last(), "Cancel Denied !\r\nDocument was settled.");
}

TEST_F(PurchaseTest, SettlementAndAnOrderPostedWithoutCommitments)
{
    // another order holds 5 of P1 in the store: an order that committed
    // nothing never takes them off
    db::exec(stk(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_COMMIT_IN)"
                    " VALUES ('S01', 'P1', '1', 'P1-1', 5)");
    const QString uncommitted = orderWith({3});
    documents::DocumentPosting engine(*dm, posting());
    ASSERT_EQ(engine.Update(uncommitted), PostingResult::Done);
    EXPECT_EQ(dm->CancelDocument(uncommitted, false), PostingResult::Done);
    // The order was due 3 when cancelled, yet the 5 stay whole, because its posting had added
    // nothing.
    EXPECT_DOUBLE_EQ(commitIn("P1"), 5);

    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    const QString committed = orderWith({4});
    ASSERT_EQ(engine.Update(committed), PostingResult::Done);
    // The 5 already held plus the 4 of this order.
    EXPECT_DOUBLE_EQ(commitIn("P1"), 9);
    env.dialogs().clear();
    EXPECT_EQ(dm->Settlement(committed, false), PostingResult::Done);
    EXPECT_EQ(env.dialogs().texts(), QStringList{"Settlement DONE!"});
    // Settling takes back this order's 4 and leaves the other order's 5.
    EXPECT_DOUBLE_EQ(commitIn("P1"), 5);
    EXPECT_EQ(header(committed, "S_SETTLE").toString(), "Y");
    EXPECT_EQ(lines(committed, "S_DUEQTY"), QVariantList{0.0});
    // The open quantity is booked as sent: due goes from 4 to 0 and sent becomes 4, under the
    // customer name SETTLEMENT.
    EXPECT_EQ(lines(committed, "S_SENTQTY"), QVariantList{4.0});
    EXPECT_EQ(lines(committed, "S_CUSTOMER"), QVariantList{"SETTLEMENT"});
    // settling again, or settling a held order, does nothing and says nothing
    env.dialogs().clear();
    // Unlike a refused cancellation, a refused settlement shows no message; callers have only the
    // result to go by.
    EXPECT_EQ(dm->Settlement(committed, false), PostingResult::Refused);
    const QString held = orderWith({1});
    EXPECT_EQ(dm->Settlement(held, false), PostingResult::Refused);
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_DOUBLE_EQ(commitIn("P1"), 5);
}

TEST_F(PurchaseTest, AnErrorOnTheThirdLineRollsBackBothDatabases)
{
    set([](PurchaseSettings &s) {
        s.postingWithoutCommitIn = "F";
        s.replaceOrderCost = true;
    });
    const QString id = orderWith({1, 2, 3, 4, 5});
    // With replaceOrderCost on, a change that escaped the rollback would leave the item at 8
    // instead of 3.
    ASSERT_EQ(TypeIntoLine(*dm, id, 1, "S_COST", 8), true);
    // With updateLedgerDesc on, a surviving line update would read "Renamed" instead of "Item P1".
    db::exec(app(), "UPDATE MAS_STOCK SET M_DESC = 'Renamed'");
    // The exception has to exist before the trigger that names it can be created.
    db::exec(app(), "CREATE EXCEPTION E_REFUSED 'refused by the test'");
    // Fails the supplier-link insert of the third item only, so the error strikes midway through
    // the five lines.
    db::exec(app(), "CREATE TRIGGER T_REFUSE FOR MAS_STOCK_SUPP BEFORE INSERT AS BEGIN"
                    " IF (NEW.M_PLULINKID = 'P3-1') THEN EXCEPTION E_REFUSED; END");
    documents::PostingSettings p = posting();
    p.updateLedgerDesc = true;
    documents::DocumentPosting engine(*dm, p);
    EXPECT_EQ(engine.Update(id), PostingResult::RolledBack);
    EXPECT_TRUE(env.dialogs().last().endsWith("\r\nThe database will be roll back.")) << env.dialogs().last().toStdString();

    EXPECT_EQ(header(id, "S_STATUS").toString(), "H");
    EXPECT_EQ(header(id, "S_COMMIT_ADDED").toString(), "F");
    EXPECT_EQ(header(id, "S_INVOICENO").toString(), "");
    EXPECT_EQ(lines(id, "S_STATUS"), (QVariantList{"H", "H", "H", "H", "H"}));
    EXPECT_EQ(lines(id, "S_DESC").front().toString(), "Item P1");
    EXPECT_FALSE(db::exists(stk(), "SELECT 1 FROM STK_MOVEMENT"));
    EXPECT_FALSE(db::exists(app(), "SELECT 1 FROM MAS_STOCK_SUPP"));
    EXPECT_DOUBLE_EQ(db::scalar(app(), "SELECT M_ORDERCOST FROM MAS_STOCK WHERE M_PLULINKID = 'P1-1'").toDouble(), 3);
    // The log entries outlive the rollback. mid(1) skips the Insert written when the order was
    // made.
    EXPECT_EQ(logActions().mid(1), (QStringList{"Post", "Roll Back"}));
    // An empty value shows that the failed posting no longer holds the store.
    EXPECT_EQ(db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = 'S01'").toString(), "");
}

TEST_F(PurchaseTest, CommitmentRowsThroughTheStockLedger)
{
    // a store without a row gets one at the cost asked; with rounding on, the
    // sum is rounded at the quantity digits
    for (const bool rounding : {false, true}) {
        SCOPED_TRACE(rounding);
        // Each pass must start without a row; otherwise the first pass's sum would carry over and
        // the cost would not be asked for.
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        GENERAL_ROUNDING_CALCULATION = rounding;
        // -2 means two decimals, as 0.333 becoming 0.33 shows.
        QtyRoundDigits = -2;
        const stock::BalanceKey key{"S01", "P1", "1", "P1-1"};
        int asked = 0;
        // The cost is passed as a function so that it is worked out only when a row must be
        // created; the counter proves this.
        const auto cost = [&] {
            ++asked;
            return 3.0;
        };
        stock::AddCommitIn(stk(), key, 0.333, cost);
        stock::AddCommitIn(stk(), key, 0.333, cost);
        EXPECT_EQ(asked, 1);
        EXPECT_NEAR(commitIn("P1"), rounding ? 0.66 : 0.666, 1e-9);   // 0.33 + 0.333 rounded
        stock::AddCommitIn(stk(), key, -0.666, cost);
        // The sum is not held at zero: 0.66 - 0.666 = -0.006, which rounds to -0.01.
        EXPECT_NEAR(commitIn("P1"), rounding ? -0.01 : 0, 1e-9);
        EXPECT_DOUBLE_EQ(db::scalar(stk(), "SELECT S_AVGCOST FROM STK_MOVEMENT").toDouble(), 3);
    }
    // These are globals, so they are put back for the tests that run after this one in the same
    // process.
    GENERAL_ROUNDING_CALCULATION = false;
    QtyRoundDigits = 0;
}
