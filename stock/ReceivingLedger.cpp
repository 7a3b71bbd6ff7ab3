/*
 * Works out what a goods receipt does to a stock balance row and writes it. The average functions
 * compute a new cost, and for some cases the log figures, from numbers alone. TakeReceiptRow locks
 * and reads the row, or makes it, and WriteReceipt turns that reading into an UPDATE of finished
 * totals, run at once or held in ReceiptWrites. Because totals and not increments are written, the
 * row must stay locked from the read to the write, and held writes must be flushed before it is
 * read again. CostLogWriter holds the log rows in the same manner on its own connection.
 */
#include "stock/ReceivingLedger.h"

#include "platform/db/BatchStatement.h"
#include "platform/db/Errors.h"
#include "platform/db/SharedRows.h"
#include "platform/db/Sql.h"
#include "stock/StockLedger.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDateTime>
#include <cmath>

namespace stock {

// Quantity, cost and amount differ only in their digits; the method and the switch are common to
// all three.
double ReceiptRounding::qty(double v) const { return RoundValue(qtyDigits, method, enabled, v); }
double ReceiptRounding::cost(double v) const { return RoundValue(costDigits, method, enabled, v); }
double ReceiptRounding::amount(double v) const { return RoundValue(amountDigits, method, enabled, v); }

ReceiptRounding ReceiptRounding::FromProgram()
{
    // The values follow the order of the struct's fields. The first four are all int, so two of
    // them swapped would still compile.
    return {QtyRoundDigits, CosRoundDigits, AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION};
}

namespace {

// A C++ division by 0 gives infinity or NaN, never an error: test first.
double over(double value, double divisor)
{
    if (divisor == 0)
        throw ZeroQuantityError();
    return value / divisor;
}

// As the log shows a figure: four decimals.
double shown(double v)
{
    // 1.23456 becomes 12345.6, then 12346, then 1.2346.
    return std::round(v * 10000.0) / 10000.0;
}

// Builds the log figures from the state before the receipt and the new average. The received cost
// is divided by the line's quantity, so a line of free goods alone (qty 0) throws
// ZeroQuantityError here, even where the average itself needed no such division.
CostLogFigures logOf(double balance, double average, const ReceiptFigures &line, double newAverage,
                     const ReceiptRounding &r)
{
    return {shown(r.qty(balance)), shown(r.amount(average)), shown(r.qty(line.qty)),
            shown(r.amount(over(line.costTotal, line.qty))), shown(r.amount(newAverage))};
}

} // namespace

bool AverageApplies(bool calculateOnReceipt, bool zeroCostLinesCount, double costTotal)
{
    return calculateOnReceipt && (costTotal != 0 || zeroCostLinesCount);
}

// With 10 in stock at 2.00 and a line of 5 plus 1 free for 13.00, the old value is 20.00 and the
// new balance 16, so the average is 33.00 / 16 = 2.0625 before rounding. Free goods raise the
// balance but not the value, and so lower the average.
AverageOutcome PlainItemAverage(double balance, double average, const ReceiptFigures &line, bool averageMethod,
                                const ReceiptRounding &r)
{
    const double value = balance * average;
    const double newBalance = balance + line.qty + line.foc;
    if (!averageMethod || newBalance == 0)
        return {line.cost, std::nullopt};
    // A negative value with a balance not below 0, which means a negative average, meets none of
    // the cases below and keeps this average.
    double a = average;
    // Free goods do not count in this divisor: 10 bought for 20.00 with 2 free cost 2.00 each.
    if (value == 0)
        a = r.cost(over(line.costTotal, line.qty));
    else if (value > 0)
        a = r.cost((value + line.costTotal) / newBalance);
    // a balance below 0 had no value to average with: the receipt's own cost
    if (WholeLevel(balance) < 0)
        a = r.amount(over(line.costTotal, line.qty));
    return {a, logOf(balance, average, line, a, r)};
}

double PackageRowAverage(const ReceiptFigures &line, bool averageMethod, const ReceiptRounding &r)
{
    // A quantity of 0 falls back to the unit cost here, where the other two rules may throw.
    if (averageMethod && line.qty != 0)
        return r.cost(line.costTotal / line.qty);
    return r.cost(line.cost);
}

// Works in units, while the line counts packages. With 24 units a package, 12 units in stock at
// 3.00 and 2 packages for 96.00, the value is 36.00 and the new balance 60, so the average is
// 132.00 / 60 = 2.20.
AverageOutcome ComponentAverage(double balance, double average, double unitsPerPackage, const ReceiptFigures &line,
                                bool averageMethod, const ReceiptRounding &r)
{
    const double value = balance * average;
    const double newBalance = balance + unitsPerPackage * (line.qty + line.foc);
    // Even without averaging the cost is spread over the units, so a quantity or a unit count of 0
    // throws here.
    if (!averageMethod || newBalance == 0)
        return {r.cost(over(line.costTotal, line.qty * unitsPerPackage)), std::nullopt};
    double a = average;
    if (value == 0)
        a = r.cost(over(line.costTotal, line.qty * unitsPerPackage));
    else if (value > 0)
        a = r.cost((value + line.costTotal) / newBalance);
    return {a, logOf(balance, average, line, a, r)};
}

namespace {

// The columns a receipt reads of its row, in the order rowOf takes them.
const QString ReceiptColumns = QStringLiteral(
    "S_BALANCE, S_AVGCOST, S_COMMIT_IN, S_RECEIVE, S_YRECEIVE, S_RECEIVE_COST, S_YRECEIVE_COST");

// `from` is the position of S_BALANCE in the row: 0 for the bare columns, 1 when the item comes
// first. The offsets follow ReceiptColumns, so the two change together.
ReceiptRow rowOf(const db::Row &v, int from)
{
    ReceiptRow row;
    row.exists = true;
    row.balance = v.at(from).toDouble();
    row.average = v.at(from + 1).toDouble();
    row.commitIn = v.at(from + 2).toDouble();
    row.receive = v.at(from + 3).toDouble();
    row.yearReceive = v.at(from + 4).toDouble();
    row.receiveCost = v.at(from + 5).toDouble();
    row.yearReceiveCost = v.at(from + 6).toDouble();
    return row;
}

} // namespace

// The insert is tried only if no row could be locked, and the second lock only if the insert made
// none.
ReceiptRow TakeReceiptRow(db::Database stk, const BalanceKey &key, const std::function<double()> &unitCostOfNewRow)
{
    // a row inserted here is this transaction's own until it commits; one
    // another posting made first (its insert is waited for) is locked as
    // any other
    if (!LockRow(stk, key.store, key.plulinkid) &&
        MakeBalanceRows(stk,
                        {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_LPCOST", "S_COMMIT_IN", "S_BALANCE",
                         "S_RECEIVE", "S_YRECEIVE", "S_RECEIVE_COST", "S_YRECEIVE_COST", "S_AVGCOST", "S_UPDATE"},
                        {{key.store, key.plucode, key.linkcode, key.plulinkid, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                          unitCostOfNewRow ? unitCostOfNewRow() : 0.0, WriteTime()}},
                        true) == 0)
        LockRow(stk, key.store, key.plulinkid);
    // Read after the lock, since a figure read earlier could be changed by another posting before
    // this one writes its totals.
    const std::vector<db::Row> found =
        db::rows(stk, "SELECT " + ReceiptColumns + " FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                 {key.store, key.plulinkid});
    if (found.empty())
        throw db::DbError("The balance row of " + key.plulinkid.trimmed() + " in store " + key.store.trimmed() +
                              " could not be made.",
                          -1, -1);
    return rowOf(found.front(), 0);
}

QString ReceiptRowsSelect()
{
    // The item leads the columns, which is why ReceiptRowOf starts at 1.
    return "SELECT S_PLULINKID, " + ReceiptColumns + " FROM STK_MOVEMENT";
}

ReceiptRow ReceiptRowOf(const db::Row &itemAndValues)
{
    return rowOf(itemAndValues, 1);
}

// Builds the SET text, the column names and the values side by side: each mark needs one column
// and one value at the same place. Fields the receipt does not touch stay out of the text, so
// their columns keep what they hold.
void WriteReceipt(db::Database stk, const BalanceKey &key, const ReceiptRow &before, const ReceiptWrite &write,
                  const ReceiptRounding &r, const QDateTime &now, ReceiptWrites *held)
{
    if (!before.exists) {
        // a new row: commitment, balance and counters start at 0, the
        // average at the item's unit cost, then the receipt (the writes held
        // so far run first: the row is read as they leave it)
        if (held)
            held->flush();
        const double average = before.average;
        // TakeReceiptRow returns a row with `exists` set, so this calls itself once at most.
        WriteReceipt(stk, key, TakeReceiptRow(stk, key, [average] { return average; }), write, r, now, held);
        return;
    }
    // Sets the store to the value the row already has, so that every later assignment can begin
    // with a comma.
    QString sets = QStringLiteral("S_STORE = ?");
    QStringList columns{"S_STORE"};
    QVariantList values{key.store};
    if (write.writesCodes) {
        sets += QStringLiteral(", S_PLUCODE = ?, S_LINKCODE = ?");
        columns << "S_PLUCODE" << "S_LINKCODE";
        values << key.plucode << key.linkcode;
    }
    if (write.lastPurchaseDate) {
        sets += QStringLiteral(", S_LPDATE = ?");
        columns << "S_LPDATE";
        values << QDateTime(*write.lastPurchaseDate, QTime());
    }
    if (write.lastPurchaseCost) {
        sets += QStringLiteral(", S_LPCOST = ?");
        columns << "S_LPCOST";
        values << *write.lastPurchaseCost;
    }
    if (write.commitRelease != 0) {
        // With 5 committed and 8 released this gives -3, which is written as 0.
        const double left = r.qty(before.commitIn - write.commitRelease);
        sets += QStringLiteral(", S_COMMIT_IN = ?");
        columns << "S_COMMIT_IN";
        values << (left < 0 ? 0.0 : left);
    }
    if (write.received != 0) {
        // each counter rounded on its own, as it is kept
        sets += QStringLiteral(", S_BALANCE = ?, S_RECEIVE = ?, S_YRECEIVE = ?");
        columns << "S_BALANCE" << "S_RECEIVE" << "S_YRECEIVE";
        values << r.qty(before.balance + write.received) << r.qty(before.receive + write.received)
               << r.qty(before.yearReceive + write.received);
    }
    // A cost of 0 that is given still writes both columns; only an absent one leaves them out. For
    // `received` above, 0 itself means no change.
    if (write.receivedCost) {
        sets += QStringLiteral(", S_RECEIVE_COST = ?, S_YRECEIVE_COST = ?");
        columns << "S_RECEIVE_COST" << "S_YRECEIVE_COST";
        values << r.cost(before.receiveCost + *write.receivedCost) << r.cost(before.yearReceiveCost + *write.receivedCost);
    }
    if (write.average) {
        sets += QStringLiteral(", S_AVGCOST = ?");
        columns << "S_AVGCOST";
        values << *write.average;
    }
    sets += QStringLiteral(", S_UPDATE = ?");
    // The store and the item come last because they fill the WHERE marks of both the direct and
    // the held statement.
    columns << "S_UPDATE" << "S_STORE" << "S_PLULINKID";
    values << now << key.store << key.plulinkid;
    // The totals are fixed at this point. A second line on the same row needs a `before` that
    // already counts this one, or its write would undo it.
    if (held)
        held->add(sets, columns, values);
    else
        db::exec(stk, "UPDATE STK_MOVEMENT SET " + sets + " WHERE S_STORE = ? AND S_PLULINKID = ?", values);
}

ReceiptWrites::ReceiptWrites(db::Database stk) : m_stk(stk) {}

// Defined here because the header only declares BatchStatement, and unique_ptr needs the full type
// to delete it. It makes no flush call of its own.
ReceiptWrites::~ReceiptWrites() = default;

void ReceiptWrites::add(const QString &sets, const QStringList &columns, const QVariantList &values)
{
    // one statement text at a time, so the rows are written in the order
    // their lines came, whatever their texts. The rows are held on every
    // engine alike (the embedded one too, where a block saves no round
    // trip), so what runs before a held row is read again is the same
    // wherever the program runs.
    if (!m_rows || sets != m_sets) {
        // The rows held under the old text must run now, as the statement that holds them is
        // replaced below. Texts A, A, B, A therefore build three statements.
        flush();
        QStringList types;
        for (const QString &column : columns)
            types << "TYPE OF COLUMN STK_MOVEMENT." + column;
        m_rows = std::make_unique<db::BatchStatement>(
            m_stk, "UPDATE STK_MOVEMENT SET " + sets + " WHERE S_STORE = ? AND S_PLULINKID = ?", types,
            db::RowsPerRemoteBlock);
        m_sets = sets;
    }
    m_rows->add(values);
}

void ReceiptWrites::flush()
{
    // The statement is kept after the flush, so a next row with the same text goes on using it.
    // Before the first add there is none.
    if (m_rows)
        m_rows->flush();
}

// Runs at once and does not pass through ReceiptWrites. With 5 committed and a quantity of 8 it
// writes 0 and returns 5.
double ReleaseCommitIn(db::Database stk, const QString &store, const QString &plulinkid, double quantity,
                       const ReceiptRounding &r)
{
    // A negative quantity would raise the commitment, so it releases nothing.
    if (quantity <= 0)
        return 0;
    if (!LockRow(stk, store, plulinkid))
        return 0;
    const std::vector<db::Row> found = db::rows(
        stk, "SELECT S_COMMIT_IN FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?", {store, plulinkid});
    if (found.empty())
        return 0;
    const double before = found.front().at(0).toDouble();
    double after = r.qty(before - quantity);
    if (after < 0)
        after = 0;
    db::exec(stk, "UPDATE STK_MOVEMENT SET S_COMMIT_IN = ?, S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?",
             {after, WriteTime(), store, plulinkid});
    return before - after;
}

namespace {
// S_DATE is not among the matched columns: the same line logged again under another date replaces
// its row and adds none.
const QString CostLogStatement = QStringLiteral(
    "UPDATE OR INSERT INTO STK_STOCKCOST_LOG (S_ID, S_STORE, S_SEQNO, S_DATE, S_LINKCODE, S_PRIORQTY,"
    " S_PRIORCOST, S_RECVQTY, S_RECVCOST, S_CALCAVGCOST, S_UPDATE)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP)"
    " MATCHING (S_ID, S_STORE, S_SEQNO, S_LINKCODE)");

QVariantList costLogValues(const CostLogKey &key, const CostLogFigures &f)
{
    // The sequence number is part of the key, so it is rounded to a whole number: 2.9999999 has to
    // match the row of 3.
    return {key.id, key.store, std::round(key.seqNo), QDateTime(key.date, QTime()), key.linkcode, f.priorQty,
            f.priorCost, f.recvQty, f.recvCost, f.newCost};
}
} // namespace

CostLogWriter::CostLogWriter(db::Database his)
{
    // Ten types for the ten marks. This list, the statement's columns and costLogValues keep one
    // order; S_UPDATE has no mark, as the server fills it.
    QStringList types;
    for (const char *column : {"S_ID", "S_STORE", "S_SEQNO", "S_DATE", "S_LINKCODE", "S_PRIORQTY", "S_PRIORCOST",
                               "S_RECVQTY", "S_RECVCOST", "S_CALCAVGCOST"})
        types << QStringLiteral("TYPE OF COLUMN STK_STOCKCOST_LOG.") + QLatin1String(column);
    m_rows = std::make_unique<db::BatchStatement>(his, CostLogStatement, types);
}

CostLogWriter::~CostLogWriter() = default;

void CostLogWriter::add(const CostLogKey &key, const CostLogFigures &figures)
{
    m_rows->add(costLogValues(key, figures));
}

void CostLogWriter::flush()
{
    // Needs no test for null, as the constructor makes the statement.
    m_rows->flush();
}

} // namespace stock
