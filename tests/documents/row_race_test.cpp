// Two writers making the first balance row of an item in a store at the same
// moment, each on a connection of its own and in a transaction of its own:
// both get through and both quantities land on the one row.
#include "DocumentFixture.h"

#include "stock/StockLedger.h"
#include "tests/support/Races.h"

#include <QThread>
#include <functional>

namespace {

// One way of posting to a balance row. The test runs the same writer on both connections with the
// same key, then sums column to see whether both additions arrived.
struct Writer {
    const char *name;
    std::function<void(db::Database, const stock::BalanceKey &)> write;
    const char *column;   // the figure both writers add 1 to
};

const Writer Writers[] = {
    {"ledger move (new row, then the move)",
     [](db::Database stk, const stock::BalanceKey &key) {
         stock::BalanceMove move;
         move.balance = move.quantity = 1;
         stock::MoveBalance(stk, key, move, [] { return 2.0; });
     },
     "S_BALANCE"},
    {"transfer in",
     [](db::Database stk, const stock::BalanceKey &key) {
         stock::StoreMove move;
         move.counter = stock::Counter::TransferIn;
         move.balance = move.quantity = 1;
         move.cost = 2;
         stock::MoveStock(stk, key, move, 2.0);
     },
     "S_BALANCE"},
    {"sale",
     [](db::Database stk, const stock::BalanceKey &key) {
         stock::SaleGroup sale;
         sale.quantity = 1;
         sale.closeDate = QDate(2024, 5, 1);
         stock::PostSale(stk, key, sale, 2.0);
     },
     "S_SALE"},
    {"sales order commitment",
     [](db::Database stk, const stock::BalanceKey &key) { stock::AddCommitOut(stk, key, 1, [] { return 2.0; }); },
     "S_COMMIT_OUT"},
};

} // namespace

TEST_F(DocumentTest, TwoWritersMakingTheFirstBalanceRowBothGetThrough)
{
    const db::Database a = db::connectDirect("CoRowRaceA", env.dbFile("POSSTK"));
    const db::Database b = db::connectDirect("CoRowRaceB", env.dbFile("POSSTK"));
    // Whether the two transactions really overlap depends on timing, so the pair meets 60 times,
    // each time on an item that has no balance row yet.
    constexpr int Rounds = 60;
    for (const Writer &w : Writers) {
        SCOPED_TRACE(w.name);
        int failed = 0;
        QString why;
        for (int round = 0; round < Rounds; ++round) {
            const QString item = QStringLiteral("R%1").arg(round);
            const stock::BalanceKey key{"S01", item, "1", item + "-1"};
            const auto run = [&](db::Database c) {
                try {
                    // The transaction starts inside the try block, so a database error from its
                    // start, the write or the commit counts as a failure and leaves its text in
                    // why.
                    db::Transaction tx(c);
                    w.write(c, key);
                    QThread::msleep(3);   // the other writer meets the uncommitted row
                    tx.commit();
                } catch (const db::DbError &e) {
                    ++failed;
                    why = e.text();
                }
            };
            testsupport::together([&] { run(a); }, [&] { run(b); });
        }
        EXPECT_EQ(failed, 0) << why.toStdString();
        // One row per item is expected: 60 rounds give 60 rows. A writer that added a second row
        // for the same key would push the count above that.
        EXPECT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLUCODE LIKE 'R%'")
                      .toInt(),
                  Rounds);
        // Each round adds 1 twice, so the total must be 2 x 60 = 120. An update overwritten by the
        // other writer would leave less.
        EXPECT_EQ(db::scalar(stk(), QStringLiteral("SELECT SUM(%1) FROM STK_MOVEMENT WHERE S_PLUCODE LIKE 'R%'")
                                        .arg(w.column))
                      .toDouble(),
                  2.0 * Rounds)
            << "both writers' quantities on the one row";
        // The next writer uses the items R0 to R59 again and must also start without rows,
        // otherwise it would only test updates of existing ones.
        db::exec(stk(), "DELETE FROM STK_MOVEMENT WHERE S_PLUCODE LIKE 'R%'");
    }
    db::disconnect("CoRowRaceA");
    db::disconnect("CoRowRaceB");
}
