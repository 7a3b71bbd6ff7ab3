/*
 * Adds sales-order commitments, deliveries and sales to the balance rows in STK_MOVEMENT, and sets
 * serial statuses in STK_MOVEMENT_SN. Commitments and deliveries run an increment first and look
 * at its row count; at zero they make the balance row and run the same increment again. SaleWriter
 * instead queues each write twice, as values for a block statement and as a stand-alone write with
 * the row it would make. After a block runs, the positions of its missed rows lead back to those
 * stand-alone writes. Sales and package parts have separate queues, and an item never waits in
 * both.
 */
#include "StockLedger.h"
#include "SaleGroups.h"

#include "platform/db/BatchStatement.h"
#include "platform/db/SharedRows.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

namespace stock {

namespace {
double roundCost(double value)
{
    return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}
} // namespace

// Returns true only when this call made the row; a row already there, or one another writer
// inserts first, gives false and keeps its own cost.
bool EnsureBalanceRow(db::Database stk, const BalanceKey &key, double unitCost, NewRowOf kind)
{
    if (db::exists(stk, "SELECT 1 FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                   {key.store, key.plulinkid}))
        return false;
    QStringList columns{"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_AVGCOST", "S_UPDATE"};
    QVariantList row{key.store, key.plucode, key.linkcode, key.plulinkid, roundCost(unitCost), WriteTime()};
    if (kind == NewRowOf::SalesOrder)
        columns << "S_COMMIT_OUT";
    else
        columns << "S_COMMIT_IN" << "S_BALANCE" << "S_DELIVERY" << "S_DELIVERY_AMT" << "S_YDELIVERY"
                << "S_YDELIVERY_AMT";
    // Pads the figures named above with zeros, so columns and values stay the same length: one
    // zero for a sales order, six for any other kind.
    while (row.size() < columns.size())
        row << 0.0;
    // another writer may make the row between the look and the insert
    return MakeBalanceRows(stk, columns, {row}, true) > 0;
}

// Returns whether a row took the quantity. An empty `costOfNewRow` means a missing row is not to
// be made, and the cost is asked for only when the first update finds nothing.
bool AddCommitOut(db::Database stk, const BalanceKey &key, double quantity,
                  const std::function<double()> &costOfNewRow)
{
    // an increment in SQL: two users committing the same item never write
    // over each other's figure
    const QString add = QStringLiteral("UPDATE STK_MOVEMENT SET S_COMMIT_OUT = COALESCE(S_COMMIT_OUT, 0) + ?,"
                                       " S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
    const QVariantList values{quantity, WriteTime(), key.store, key.plulinkid};
    if (db::exec(stk, add, values) > 0)
        return true;
    if (!costOfNewRow)
        return false;
    // This is the overload without a row kind. It does not set S_COMMIT_OUT, so the column keeps
    // its table default and the COALESCE in the repeated update covers a null.
    EnsureBalanceRow(stk, key, costOfNewRow());
    return db::exec(stk, add, values) > 0;
}

// Rows already at zero or null are passed over, so they keep their S_UPDATE and are not in the
// returned count.
int ClearCommitOut(db::Database stk, const QString &store)
{
    return db::exec(stk, "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = 0, S_UPDATE = ? WHERE S_STORE = ?"
                         " AND COALESCE(S_COMMIT_OUT, 0) <> 0",
                    {WriteTime(), store});
}

// The statement grows with the move's options, and each piece appends its values at once because
// the marks are matched by position. An invalid date is bound as null.
void PostDelivery(db::Database stk, const BalanceKey &key, const DeliveryMove &move, double unitCost)
{
    QString sql = QStringLiteral("UPDATE STK_MOVEMENT SET S_LSDATE = ?, S_UPDATE = ?");
    QVariantList values{move.date.isValid() ? QVariant(QDateTime(move.date, QTime(0, 0))) : QVariant(),
                        WriteTime()};
    if (move.movesBalance) {
        sql += QStringLiteral(", S_BALANCE = COALESCE(S_BALANCE, 0) - ?, S_DELIVERY = COALESCE(S_DELIVERY, 0) + ?,"
                              " S_DELIVERY_AMT = COALESCE(S_DELIVERY_AMT, 0) + ?,"
                              " S_YDELIVERY = COALESCE(S_YDELIVERY, 0) + ?,"
                              " S_YDELIVERY_AMT = COALESCE(S_YDELIVERY_AMT, 0) + ?");
        // The order is balance, delivery, delivery amount, then the two year twins. A quantity of
        // 3 for 30.00 binds 3, 3, 30, 3, 30, and the first 3 is subtracted.
        values << move.quantity << move.quantity << move.amount << move.quantity << move.amount;
    }
    if (move.writesCodes) {
        sql += QStringLiteral(", S_PLUCODE = ?, S_LINKCODE = ?");
        values << key.plucode << key.linkcode;
    }
    sql += QStringLiteral(" WHERE S_STORE = ? AND S_PLULINKID = ?");
    values << key.store << key.plulinkid;
    if (db::exec(stk, sql, values) > 0)
        return;
    // The new row starts at zero, so the repeated update alone posts the delivery: a quantity of 3
    // leaves a balance of -3. If another writer made the row first, the update acts on that one.
    EnsureBalanceRow(stk, key, unitCost, NewRowOf::Delivery);
    db::exec(stk, sql, values);
}

// The serial is matched by the store it came in at, S_STORE_IN, not by S_STORE. When nothing
// matches, nothing is written and the caller is not told.
void SetSerialStatus(db::Database stk, const QString &plulinkid, const QString &serial, const QString &storeIn,
                     const QString &status, const QDate &today)
{
    db::exec(stk,
             "UPDATE STK_MOVEMENT_SN SET S_STATUS = ?, S_MODIFY_DATE = ?"
             " WHERE S_PLULINKID = ? AND S_SN = ? AND S_STORE_IN = ?",
             {status, today, plulinkid, serial, storeIn});
}

namespace {

QString typeOf(const QString &column)
{
    return QStringLiteral("TYPE OF COLUMN STK_MOVEMENT.") + column;
}

// PostSale's increment: the sale counters with their cost and year twins,
// the second sales accumulator, discount and amount, the balance, and the
// last-sale date raised to the close date.
std::unique_ptr<db::BatchStatement> saleRows(db::Database stk, int rowsPerBlock)
{
    const CounterColumns &s = ColumnsOf(Counter::Sale);
    const CounterColumns &d = ColumnsOf(Counter::SecondSale);
    const QString statement = SaleUpdateStatement();
    // One type for each of the 15 marks in SaleUpdateStatement, in the same order: quantities
    // before costs, and S_LSDATE twice because its CASE both compares and assigns the date.
    // S_UPDATE has no mark, as the server's clock fills it. A change to that statement must be
    // repeated here and in the values `sale` passes.
    QStringList types;
    for (const char *column : {s.quantity, s.yearQuantity, d.quantity, s.cost, s.yearCost, d.cost})
        types << typeOf(QLatin1String(column));
    types << typeOf("S_SALE_DISC") << typeOf("S_YSALE_DISC") << typeOf("S_SALE_AMT") << typeOf("S_YSALE_AMT")
          << typeOf("S_BALANCE") << typeOf("S_LSDATE") << typeOf("S_LSDATE") << typeOf("S_STORE")
          << typeOf("S_PLULINKID");
    auto rows = std::make_unique<db::BatchStatement>(stk, statement, types, rowsPerBlock);
    rows->checkRows();
    return rows;
}

// PostPackagePartSale's increment.
std::unique_ptr<db::BatchStatement> partRows(db::Database stk, int rowsPerBlock)
{
    const CounterColumns &h = ColumnsOf(Counter::PackageSale);
    const QString statement =
        QStringLiteral("UPDATE STK_MOVEMENT SET %1 = %1 + ?, %2 = %2 + ?, S_BALANCE = S_BALANCE - ?, S_UPDATE = ?"
                       " WHERE S_STORE = ? AND S_PLULINKID = ?")
            .arg(h.quantity, h.yearQuantity);
    // The six types follow the marks above. Unlike a sale, S_UPDATE is bound here, from the time
    // the caller gives.
    auto rows = std::make_unique<db::BatchStatement>(
        stk, statement,
        QStringList{typeOf(QLatin1String(h.quantity)), typeOf(QLatin1String(h.yearQuantity)), typeOf("S_BALANCE"),
                    typeOf("S_UPDATE"), typeOf("S_STORE"), typeOf("S_PLULINKID")},
        rowsPerBlock);
    rows->checkRows();
    return rows;
}

} // namespace

SaleWriter::SaleWriter(db::Database stk, int rowsPerBlock) : m_db(stk)
{
    m_sales.rows = saleRows(stk, rowsPerBlock);
    m_parts.rows = partRows(stk, rowsPerBlock);
}

// Does not call `flush`. Writes held back because their balance row was missing are dropped with
// the object, so the caller must flush first.
SaleWriter::~SaleWriter() = default;

// The stand-alone write captures copies of the key and group, since it may run long after this
// call returns. It is marked as stamped because NewSaleRow leaves S_UPDATE out.
void SaleWriter::sale(const BalanceKey &key, const SaleGroup &g, double unitCostOfNewRow)
{
    // A group that does not move the balance still adds to the sale counters; it only subtracts 0.
    const double balance = g.movesBalance ? g.quantity : 0.0;
    const QVariant date = g.closeDate.startOfDay();
    // PostSale's update; a row it did not find is made by PostSale itself
    add(m_sales, m_parts, key.plulinkid,
        {g.quantity, g.quantity, g.quantity, g.cost, g.cost, g.cost, g.discount, g.discount, g.amount, g.amount,
         balance, date, date, key.store, key.plulinkid},
        {key, NewSaleRow(key, g, unitCostOfNewRow), true,
         [this, key, g, unitCostOfNewRow] { PostSale(m_db, key, g, unitCostOfNewRow); }});
}

void SaleWriter::packagePart(const BalanceKey &part, double quantity, bool movesBalance, double unitCostOfNewRow,
                             const QDateTime &now)
{
    add(m_parts, m_sales, part.plulinkid,
        {quantity, quantity, movesBalance ? quantity : 0.0, now, part.store, part.plulinkid},
        {part, NewPackagePartRow(part, quantity, movesBalance, unitCostOfNewRow, now), false,
         [this, part, quantity, movesBalance, unitCostOfNewRow, now] {
             PostPackagePartSale(m_db, part, quantity, movesBalance, unitCostOfNewRow, now);
         }});
}

// The order of the two kinds does not matter, since `add` lets no item wait in both.
void SaleWriter::flush()
{
    flush(m_sales);
    flush(m_parts);
}

void SaleWriter::add(Kind &kind, Kind &other, const QString &plulinkid, const QVariantList &values, Alone alone)
{
    // the other kind's waiting write of the same row goes first
    if (other.waiting.contains(plulinkid))
        flush(other);
    // Reached when the other kind's block has already run but the item's balance row was missing;
    // flushing above would have emptied this set.
    if (other.missedItems.contains(plulinkid))
        writeMissed(other);
    // Queued before the values go to the batch: adding them may run the block at once, and
    // `afterRun` then looks this entry up.
    kind.alone.push_back(std::move(alone));
    kind.waiting.insert(plulinkid);
    // A changed count of rows run is the sign that adding this row filled the block and ran it.
    const qint64 before = kind.rows->rowsRun();
    kind.rows->add(values);
    if (kind.rows->rowsRun() != before)
        afterRun(kind);
}

void SaleWriter::flush(Kind &kind)
{
    kind.rows->flush();
    afterRun(kind);
    writeMissed(kind);
}

void SaleWriter::afterRun(Kind &kind)
{
    // every row added has run: those whose balance row was missing wait,
    // in their order, to be written once their rows are made
    kind.waiting.clear();
    const std::vector<qint64> &missed = kind.rows->missedRows();
    for (; kind.missedDone < missed.size(); ++kind.missedDone) {
        // Missed rows are numbered from the writer's first row, while `alone` holds only the
        // latest block. With blocks of 50, the second has base 50, so missed row 52 is `alone[2]`.
        Alone &a = kind.alone[size_t(missed[kind.missedDone] - kind.base)];
        kind.missedItems.insert(a.key.plulinkid);
        kind.missed.push_back(std::move(a));
    }
    kind.alone.clear();
    // The next row added gets this number and position 0 in the emptied list, so both must be
    // reset together.
    kind.base = kind.rows->rowsRun();
}

void SaleWriter::writeMissed(Kind &kind)
{
    if (kind.missed.empty())
        return;
    std::vector<Alone> missed;
    // Emptied before anything is written, so the members are ready for new misses and this batch
    // is handled from the local list.
    missed.swap(kind.missed);
    kind.missedItems.clear();
    // the missing balance rows made together, each holding its item's first
    // write; a row another writer made meanwhile takes that write as usual
    std::vector<QVariantList> rows;
    std::vector<size_t> first;
    QSet<QString> seen;
    for (size_t i = 0; i < missed.size(); ++i)
        if (!seen.contains(missed[i].key.plulinkid)) {
            seen.insert(missed[i].key.plulinkid);
            rows.push_back(missed[i].newRow.values);
            // Keeps the position of each item's first write. For missed items A, B, A the rows
            // made are A and B, and `first` is 0, 1.
            first.push_back(i);
        }
    std::vector<bool> made;
    // One column list serves all rows because a single kind's new rows share the same columns.
    // `made` is false where another writer's row was already there.
    MakeBalanceRows(m_db, missed.front().newRow.columns, rows, true, &made);
    std::vector<bool> holds(missed.size(), false);
    for (size_t r = 0; r < first.size(); ++r)
        holds[first[r]] = made[r];
    // A write held by its new row must not run again, or its quantity would count twice. In the A,
    // B, A case with both rows made, only the third write runs, and it finds A's row present.
    for (size_t i = 0; i < missed.size(); ++i) {
        if (!holds[i])
            missed[i].write();
        else if (missed[i].stamped)
            StampNewSaleRow(m_db, missed[i].key);
    }
}

} // namespace stock
