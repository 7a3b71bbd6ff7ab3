// Every balance row is made by one function of the stock ledger
// (stock::MakeBalanceRows), which stores it first with every figure filled,
// so that the room a grown row needs stays on its page. The program's
// sources hold no other insert into the balance rows. Each way a row comes
// to be (an item's save, a posting meeting an item new to its store, a
// transfer's destination, a sold package part, a stock count, a delivery, a
// receipt, a commitment, an activation) is run the way it runs in the
// program, one row a transaction, forty rows one after the other; the rows
// then take an adjustment's counters, and reading them must take no second
// fragment. A row made by a plain insert is packed with its neighbours and
// split once grown, which the engine's fragment reads show.
//
// What the check shows is bounded by its size: forty rows of these paths
// fill part of one page, and a page full of rows made by any path keeps
// room for some of them to grow this much, not all (a hundred and twenty
// rows: a third to two thirds of them split, rows made together too). A
// sales update's new rows, born holding their sale, fill their page with
// forty, so the sales update stays out of this check.
#include "MovementFixture.h"

#include "stock/ReceivingLedger.h"
#include "stock/StockLedger.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <functional>

#ifndef DRAVLIN_SOURCE_DIR
#error DRAVLIN_SOURCE_DIR names the source tree the test reads
#endif

namespace {

struct Path {
    const char *name;
    std::function<void(db::Database stk, const stock::BalanceKey &key)> make;
};

std::vector<Path> paths()
{
    using namespace stock;
    const auto cost = [] { return 1.25; };
    return {
        {"item save", [](db::Database stk, const BalanceKey &k) { AddBalanceRow(stk, k, WriteTime()); }},
        {"row ensured", [](db::Database stk, const BalanceKey &k) { EnsureBalanceRow(stk, k, 1.5); }},
        {"sales order's row",
         [](db::Database stk, const BalanceKey &k) { EnsureBalanceRow(stk, k, 1.5, NewRowOf::SalesOrder); }},
        {"delivery's row",
         [](db::Database stk, const BalanceKey &k) {
             DeliveryMove m;
             m.quantity = 1;
             m.amount = 2;
             m.date = QDate(2026, 1, 2);
             PostDelivery(stk, k, m, 1.5);
         }},
        {"adjustment line",
         [cost](db::Database stk, const BalanceKey &k) {
             BalanceMove m;
             m.balance = m.quantity = 2;
             MoveBalance(stk, k, m, cost);
         }},
        {"adjustment lines held",
         [](db::Database stk, const BalanceKey &k) {
             BalanceMoves moves(stk, 16);
             BalanceMove m;
             m.balance = m.quantity = 2;
             m.rounded = false;
             moves.move(k, m, 1.5);
             moves.flush();
         }},
        {"transfer's destination",
         [](db::Database stk, const BalanceKey &k) {
             StoreMove m;
             m.counter = Counter::TransferIn;
             m.balance = m.quantity = 3;
             m.cost = 4.5;
             MoveStock(stk, k, m, 1.5);
         }},
        {"transfer lines held",
         [](db::Database stk, const BalanceKey &k) {
             BalanceMoves moves(stk, 16);
             StoreMove m;
             m.counter = Counter::TransferIn;
             m.balance = m.quantity = 3;
             m.cost = 4.5;
             moves.move(k, m, 1.5);
             moves.flush();
         }},
        {"package part sold",
         [](db::Database stk, const BalanceKey &k) { PostPackagePartSale(stk, k, 2, true, 1.5, WriteTime()); }},
        {"stock count",
         [cost](db::Database stk, const BalanceKey &k) { CountStock(stk, k, 4, true, QDate(2026, 1, 2), cost); }},
        {"receipt", [cost](db::Database stk, const BalanceKey &k) { TakeReceiptRow(stk, k, cost); }},
        {"incoming commitment",
         [cost](db::Database stk, const BalanceKey &k) { AddCommitIn(stk, k, 2, cost); }},
        {"outgoing commitment",
         [cost](db::Database stk, const BalanceKey &k) { AddCommitOut(stk, k, 2, cost); }},
        {"rows made together",
         [](db::Database stk, const BalanceKey &k) {
             // the first key of the case makes the case's rows, every store's row of an item
             if (k.plucode != "N0")
                 return;
             std::vector<QVariantList> rows;
             for (int i = 0; i < 40; ++i)
                 rows.push_back({k.store, "N" + QString::number(i), "1", "N" + QString::number(i) + "-1"});
             MakeBalanceRows(stk, {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID"}, rows);
         }},
        {"store activation",
         [](db::Database stk, const BalanceKey &k) { ActivateBalanceRows(stk, k, {k.store}, 1.5, WriteTime()); }},
    };
}

class BalanceRowsTest : public MovementTest {
protected:
    // Fragments the engine read for this connection so far.
    qint64 fragmentReads()
    {
        db::Transaction tx(stk());
        const qint64 n = db::scalar(stk(), "SELECT r.MON$FRAGMENT_READS FROM MON$ATTACHMENTS a JOIN MON$RECORD_STATS r"
                                           " ON r.MON$STAT_ID = a.MON$STAT_ID"
                                           " WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                             .toLongLong();
        tx.commit();
        return n;
    }

    // The rows after postings of a few kinds: the balance and the counters
    // they move with their cost and year twins, figures of full width (no
    // run of equal bytes for the record compression to fold).
    void grow(const QString &store)
    {
        QStringList sets{"S_BALANCE = 1234.5678901234567", "S_UPDATE = TIMESTAMP '2027-05-06 07:08:09.1234'"};
        for (const stock::Counter counter : {stock::Counter::Adjust}) {
            const stock::CounterColumns &c = stock::ColumnsOf(counter);
            for (const char *column : {c.quantity, c.cost, c.yearQuantity, c.yearCost})
                sets << QString::fromLatin1(column) + " = 2345.6789012345678";
        }
        db::Transaction tx(stk());
        db::exec(stk(), "UPDATE STK_MOVEMENT SET " + sets.join(", ") + " WHERE S_STORE = ?", {store});
        tx.commit();
    }
};

TEST_F(BalanceRowsTest, EveryWayARowIsMadeLeavesItRoomToGrow)
{
    constexpr int Rows = 40;
    int number = 0;
    for (const Path &path : paths()) {
        SCOPED_TRACE(path.name);
        const QString store = QStringLiteral("R%1").arg(++number, 2, 10, QChar('0'));
        for (int i = 0; i < Rows; ++i) {
            const QString item = QStringLiteral("N%1").arg(i);
            db::Transaction tx(stk());
            path.make(stk(), {store, item, "1", item + "-1"});
            tx.commit();
        }
        ASSERT_EQ(db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT WHERE S_STORE = ?", {store}).toInt(), Rows);
        grow(store);
        const qint64 before = fragmentReads();
        db::rows(stk(), "SELECT * FROM STK_MOVEMENT WHERE S_STORE = ?", {store});
        EXPECT_EQ(fragmentReads() - before, 0);
    }
}

// The only statement that inserts balance rows is the one function's: a
// new writer with an insert of its own fails here, naming file and line.
TEST(BalanceRowsSource, OnlyTheStockLedgerFunctionInsertsBalanceRows)
{
    const QRegularExpression insert(QStringLiteral("INSERT\\s+INTO\\s+STK_MOVEMENT\\b(?!_)"),
                                    QRegularExpression::CaseInsensitiveOption);
    // the one function's statement, and the text the activation's log shows
    const QStringList allowed{QStringLiteral("\"INSERT INTO STK_MOVEMENT (\" + (given + filled)"),
                              QStringLiteral("\"INSERT INTO STK_MOVEMENT (S_Store,S_PluCode,S_LinkCode,S_pluLinkid,S_AvgCost,")};
    const QString root = QStringLiteral(DRAVLIN_SOURCE_DIR);
    QStringList found;
    int seen = 0;
    QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative.startsWith("tests/") || relative.startsWith("bench/") || relative.startsWith("build") ||
            relative.startsWith("."))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!insert.match(lines.at(i)).hasMatch())
                continue;
            ++seen;
            bool ok = relative == "stock/StockLedger.cpp";
            if (ok) {
                ok = false;
                for (const QString &a : allowed)
                    ok = ok || lines.at(i).contains(a);
            }
            if (!ok)
                found << relative + ":" + QString::number(i + 1) + ": " + lines.at(i).trimmed();
        }
    }
    EXPECT_GE(seen, 2) << "the one function's insert was not found: the check reads nothing";
    EXPECT_TRUE(found.isEmpty()) << qPrintable(found.join('\n'));
}

} // namespace
