#pragma once
// What a goods receipt writes into the balances: the last purchase date and
// cost, the release of the incoming commitment, the balance and receive
// counters with their year and cost twins, the package components, the
// serials that come in, and the moving average cost with its log row. The
// average-cost rules are pure functions; the writers run on the connection
// given, inside the posting's transaction, and throw db::DbError.
#include "stock/StockLedger.h"

namespace db {
class BatchStatement;
}

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace stock {

// The rounding a receipt's figures take (the program's digits, method and
// switch by default).
struct ReceiptRounding {
    int qtyDigits = 0;
    int costDigits = 0;
    int amountDigits = 0;
    int method = 0;
    bool enabled = false;
    double qty(double v) const;
    double cost(double v) const;
    double amount(double v) const;
    static ReceiptRounding FromProgram();
};

// A cost that would be divided by a quantity of 0: the receipt cannot be
// costed, and its posting fails.
class ZeroQuantityError : public std::runtime_error {
public:
    ZeroQuantityError() : std::runtime_error("Division by zero: the received quantity is 0") {}
};

// The figures a cost-log row keeps, already rounded to four decimals as
// they are shown.
struct CostLogFigures {
    double priorQty = 0;     // balance before the receipt
    double priorCost = 0;    // average before the receipt
    double recvQty = 0;      // the line's quantity, free goods not counted
    double recvCost = 0;     // line total / quantity
    double newCost = 0;      // the new average
    bool operator==(const CostLogFigures &) const = default;
};

// A received line as the average-cost rules read it.
struct ReceiptFigures {
    double qty = 0;         // q
    double foc = 0;         // f: free goods
    double cost = 0;        // c: unit cost
    double costTotal = 0;   // t: line total after discounts
};

struct AverageOutcome {
    double average = 0;
    std::optional<CostLogFigures> log;   // empty: no log row
};

// Whether a receipt takes part in the average cost at all: the switch on,
// and a line of total 0 only when such lines count.
bool AverageApplies(bool calculateOnReceipt, bool zeroCostLinesCount, double costTotal);

// A plain item's row of balance b at average a: with the AVERAGE method and
// a new balance other than 0 the average of old value and line total (t / q
// for a row without value, unchanged for a negative value, t / q again for
// a balance below 0), logged; otherwise the unit cost c, not logged.
AverageOutcome PlainItemAverage(double balance, double average, const ReceiptFigures &line, bool averageMethod,
                                const ReceiptRounding &r);
// A package's own row: t / q (the AVERAGE method, q not 0), else c; its
// balance never changes and nothing is logged.
double PackageRowAverage(const ReceiptFigures &line, bool averageMethod, const ReceiptRounding &r);
// A component of m units per package whose package bears the cost: the
// whole line total goes into it.
AverageOutcome ComponentAverage(double balance, double average, double unitsPerPackage, const ReceiptFigures &line,
                                bool averageMethod, const ReceiptRounding &r);

// ---- writes ------------------------------------------------------------------

// The balance row of an item in a store as a receipt finds it.
struct ReceiptRow {
    bool exists = false;
    double balance = 0;
    double average = 0;
    double commitIn = 0;
    double receive = 0, yearReceive = 0, receiveCost = 0, yearReceiveCost = 0;
};
// The row a receipt writes, read and locked until the transaction ends
// (WriteReceipt writes values computed from this read, and no other posting
// may move the row in between); a store without a row of the item gets one
// first, made the way every balance writer makes it: another posting making
// the same row at that moment is waited for and its row taken as the one
// there. A row made here has balance, commitment and counters 0 and the
// average `unitCostOfNewRow` (asked only then). The row returned always
// exists.
ReceiptRow TakeReceiptRow(db::Database stk, const BalanceKey &key, const std::function<double()> &unitCostOfNewRow);
// The same for many items of the store: this select, its rows looked up by
// store and item and read WITH LOCK (each row found is locked until the
// transaction ends, as LockRow would), gives the item and then the row's
// values, which ReceiptRowOf takes. On a server each statement is a round
// trip, and a posting read and locked its rows two statements a line.
QString ReceiptRowsSelect();
ReceiptRow ReceiptRowOf(const db::Row &itemAndValues);

// What a receipt writes into one balance row.
struct ReceiptWrite {
    std::optional<QDate> lastPurchaseDate;   // S_LPDATE
    std::optional<double> lastPurchaseCost;  // S_LPCOST, as given
    double commitRelease = 0;   // S_COMMIT_IN falls by it, never below 0
    double received = 0;        // S_BALANCE, S_RECEIVE, S_YRECEIVE grow by it
    std::optional<double> receivedCost;      // S_RECEIVE_COST, S_YRECEIVE_COST grow by it
    std::optional<double> average;           // S_AVGCOST, as computed
    bool writesCodes = false;   // the row takes the key's item codes (a component's row)
};
// Writes the receipt into the row read before (`before`); a row read as
// missing is taken first (TakeReceiptRow, average `before.average`) and the
// receipt goes onto it as it then stands. Quantities are rounded to the
// quantity digits and costs to the cost digits. Stamps S_UPDATE.
// With `held`, the row's write is held there and run with the writes of
// other lines, several rows a statement (a posting's lines write many rows
// alike); the holder runs them before anything reads those rows again.
class ReceiptWrites;
void WriteReceipt(db::Database stk, const BalanceKey &key, const ReceiptRow &before, const ReceiptWrite &write,
                  const ReceiptRounding &r, const QDateTime &now, ReceiptWrites *held = nullptr);

// The balance writes of a posting's receipts, held and run in order: the
// rows of one statement text together, several a round trip on a server.
// flush() runs what is held; it must run before a row held here is read or
// written otherwise, and before the transaction commits.
class ReceiptWrites {
public:
    explicit ReceiptWrites(db::Database stk);
    ~ReceiptWrites();
    void add(const QString &sets, const QStringList &columns, const QVariantList &values);
    void flush();

private:
    db::Database m_stk;
    QString m_sets;
    std::unique_ptr<db::BatchStatement> m_rows;
};

// Takes a quantity off the store's incoming commitment of the item, never
// below 0 (read and written under the row's lock); a store without a row
// of the item has nothing to release.
// Returns what was taken.
double ReleaseCommitIn(db::Database stk, const QString &store, const QString &plulinkid, double quantity,
                       const ReceiptRounding &r);

// The key of a cost-log row: the received line.
struct CostLogKey {
    QString id;
    QString store;
    double seqNo = 0;
    QDate date;
    QString linkcode;
};
// The cost-log rows of a whole posting (history database), one a received
// line, each replacing a row of the same key, S_UPDATE the server's time;
// held back and written several a statement (db::BatchStatement), in the
// order given. Nothing of
// the posting reads the log, so the rows wait until `flush`, which the
// posting calls before it ends; a posting that fails drops what waits, and
// its transaction takes back what was written.
class CostLogWriter {
public:
    explicit CostLogWriter(db::Database his);
    ~CostLogWriter();
    CostLogWriter(const CostLogWriter &) = delete;
    CostLogWriter &operator=(const CostLogWriter &) = delete;
    void add(const CostLogKey &key, const CostLogFigures &figures);
    void flush();

private:
    std::unique_ptr<db::BatchStatement> m_rows;
};

} // namespace stock
