// The first balance row of an item in a store, made by a receipt while
// another writer makes it too, each on connections of its own: both land on
// the one row, and neither meets the table's key.
#include "ReceivingFixture.h"

#include "documents/DocumentPosting.h"
#include "stock/ReceivingLedger.h"
#include "stock/StockLedger.h"

#include "tests/support/Races.h"

#include <QMutex>
#include <functional>

namespace {

constexpr int Rounds = 40;

const stock::BalanceKey NewItem{"S01", "P1", "1", "P1-1"};

// A receipt of 2 at cost 7 as the posting writes it: the rows read (and
// locked) by the posting's read before its first line, a row missing there
// taken when its line comes, then the receipt written over what was read.
void receive(db::Database stk)
{
    const std::vector<db::Row> rows = documents::RowsForKeyPairs(stk, stock::ReceiptRowsSelect(), "S_STORE", "S01",
                                                                 "S_PLULINKID", {"P1-1"}, " WITH LOCK");
    const stock::ReceiptRow before =
        rows.empty() ? stock::TakeReceiptRow(stk, NewItem, [] { return 2.5; }) : stock::ReceiptRowOf(rows.front());
    stock::ReceiptWrite w;
    w.received = 2;
    w.receivedCost = 7;
    stock::WriteReceipt(stk, NewItem, before, w, stock::ReceiptRounding::FromProgram(), QDateTime::currentDateTime());
}

// The same receipt as a posting's line takes a row an earlier line wrote:
// taken before anything is worked out from it.
void receiveTaken(db::Database stk)
{
    const stock::ReceiptRow before = stock::TakeReceiptRow(stk, NewItem, [] { return 2.5; });
    stock::ReceiptWrite w;
    w.received = 2;
    w.receivedCost = 7;
    stock::WriteReceipt(stk, NewItem, before, w, stock::ReceiptRounding::FromProgram(), QDateTime::currentDateTime());
}

void adjust(db::Database stk)
{
    stock::BalanceMove move;
    move.counter = stock::Counter::Adjust;
    move.balance = move.quantity = 3;
    stock::MoveBalance(stk, NewItem, move, [] { return 2.5; });
}

struct Pair {
    const char *name;
    std::function<void(db::Database)> first, second;
    double balance;   // both committed
};

} // namespace

class ReceiptRowRaceTest : public ReceivingTest {};

TEST_F(ReceiptRowRaceTest, TwoWritersMakingTheFirstRowAtOnceBothLandOnIt)
{
    db::Database one = db::connectDirect("ReceiptRaceOne", env.dbFile("POSSTK"));
    db::Database two = db::connectDirect("ReceiptRaceTwo", env.dbFile("POSSTK"));
    const std::vector<Pair> pairs{{"two receipts", receive, receive, 4},
                                  {"two receipts taking their row", receiveTaken, receiveTaken, 4},
                                  {"a receipt and an adjustment", receive, adjust, 5}};
    for (const Pair &pair : pairs) {
        SCOPED_TRACE(pair.name);
        QMutex lock;
        QStringList errors;
        int short_ = 0;
        for (int round = 0; round < Rounds; ++round) {
            db::exec(stk(), "DELETE FROM STK_MOVEMENT");
            const auto writer = [&](db::Database stk, const std::function<void(db::Database)> &write) {
                return [&, stk, write] {
                    try {
                        db::Transaction tx(stk);
                        write(stk);
                        tx.commit();
                    } catch (const std::exception &e) {
                        QMutexLocker locked(&lock);
                        errors << QString::fromUtf8(e.what());
                    }
                };
            };
            testsupport::together(writer(one, pair.first), writer(two, pair.second));
            const std::vector<db::Row> rows =
                db::rows(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_PLULINKID = 'P1-1'");
            ASSERT_EQ(rows.size(), 1u);
            if (rows.front().at(0).toDouble() != pair.balance)
                ++short_;
        }
        EXPECT_EQ(errors, QStringList()) << errors.size() << " of " << 2 * Rounds << " writes failed";
        EXPECT_EQ(short_, 0) << "rounds whose row lacks a write";
    }
    db::disconnect("ReceiptRaceOne");
    db::disconnect("ReceiptRaceTwo");
}
