#pragma once
// A sales update's sale groups and package parts written several rows a
// statement. On a server each statement is a round trip, and a store's
// update sent one increment a group and one a package part. The rows go
// through db::BatchStatement, the same increments in SQL as PostSale and
// PostPackagePartSale, in the order given; a row whose balance row is
// missing is written after its block by those two, which make the row.
//
// A row waits until its block is full, `flush` or a write of the same
// balance row by the other kind: the part of a package and the item sold on
// its own keep their order. Nothing else may read or write the store's
// balance rows before `flush`. A block is one statement: a failure leaves
// none of its rows, and the caller's transaction rolls the rest back.
//
// The rows found missing wait too, until `flush` or a write of the same
// balance row by the other kind: their balance rows are then made together
// (stock::MakeBalanceRows, which leaves a page room for its rows to grow
// only where it makes several at a time), each holding the first write of
// its item, and the later writes of the item run alone, in their order.
#include "stock/StockLedger.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class BatchStatement;
}

namespace stock {

// The sale groups and package parts of a sales update, several rows a
// statement. Its callers take the rows a block by where the database is
// (db::RowsPerBlockFor): one row a statement, as PostSale, on the embedded
// engine, where a statement costs little and a store's 100,000 till lines
// posted in blocks took 12 % more CPU and 1.4 times as long (medians of
// three runs).
class SaleWriter {
public:
    SaleWriter(db::Database stk, int rowsPerBlock);
    ~SaleWriter();
    SaleWriter(const SaleWriter &) = delete;
    SaleWriter &operator=(const SaleWriter &) = delete;

    // What PostSale writes.
    void sale(const BalanceKey &key, const SaleGroup &group, double unitCostOfNewRow);
    // What PostPackagePartSale writes.
    void packagePart(const BalanceKey &part, double quantity, bool movesBalance, double unitCostOfNewRow,
                     const QDateTime &now);
    // Writes every row still waiting.
    void flush();

private:
    // A row as its single writer writes it, and the balance row it makes
    // when the row is missing.
    struct Alone {
        BalanceKey key;
        NewBalanceRow newRow;   // the row this write makes where there is none
        bool stamped = false;   // a new row then takes the server's time
        std::function<void()> write;
    };
    struct Kind {
        std::unique_ptr<db::BatchStatement> rows;
        QSet<QString> waiting;   // items with a row in the block not yet run
        std::vector<Alone> alone;   // the rows not yet run
        qint64 base = 0;           // the number of the first of them
        size_t missedDone = 0;     // missed rows already taken into `missed`
        std::vector<Alone> missed;   // rows whose balance row was missing, not yet written
        QSet<QString> missedItems;
    };
    void add(Kind &kind, Kind &other, const QString &plulinkid, const QVariantList &values, Alone alone);
    void afterRun(Kind &kind);
    void flush(Kind &kind);
    void writeMissed(Kind &kind);

    db::Database m_db;
    Kind m_sales, m_parts;
};

} // namespace stock
