#pragma once
// What the item master and the postings write into the balances and the
// serial register: the only code that writes STK_MOVEMENT and STK_MOVEMENT_SN,
// so every balance rule is in one place. Every function runs on the connection it is
// given, inside whatever transaction is open there (a posting's), and throws
// db::DbError on a database error.
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace stock {

// A store's balance row of one item.
struct BalanceKey {
    QString store;
    QString plucode;
    QString linkcode;
    QString plulinkid;
};

// The period counters of the balance rows. Each is a quantity with a cost
// (or amount) twin, and each has a year twin, except the second sales
// accumulator, which has none.
enum class Counter {
    OpenBalance,
    Adjust,
    ProductionIn,
    ProductionOut,
    Return,
    TransferIn,
    TransferOut,
    Receive,
    Delivery,
    Sale,
    PackageSale,
    SecondSale,
};

struct CounterColumns {
    const char *quantity;
    const char *cost;
    const char *yearQuantity;   // nullptr: no year twin
    const char *yearCost;
};
const CounterColumns &ColumnsOf(Counter counter);

// The local time a balance write stamps on its row (S_UPDATE). The zone's
// offset is looked up once a second: the C library checks the zone file at
// every conversion to local time, which a posting of many lines would pay
// once a line. No offset changes within a second, so the time is the same as
// QDateTime::currentDateTime() gives; it carries its offset from UTC.
QDateTime WriteTime();

// Makes a new item's balance row in a store: its codes and the change time;
// every counter, cost and order level starts at the table's default (0).
// Throws db::DbError when the row exists already, so that a save which
// expects a new row fails with the database's message.
void AddBalanceRow(db::Database stk, const BalanceKey &key, const QDateTime &now);

// Inserts the store's balance row of the item when it has none: balance and
// every counter 0, average cost the item's unit cost. True when it inserted.
bool EnsureBalanceRow(db::Database stk, const BalanceKey &key, double unitCost);

// Takes the store's balance row of the item for the open transaction
// until it ends (a posting that holds it is waited for, up to the lock
// wait); false when there is no row. A value computed from the row after
// this is never written over another posting's change.
bool LockRow(db::Database stk, const QString &store, const QString &plulinkid);

// Locks the row (LockRow; a store without a row of the item gets one first,
// EnsureBalanceRow) and gives the rows of `read`, a SELECT bound by store
// and item.
std::vector<db::Row> LockBalanceRow(db::Database stk, const BalanceKey &key, const QString &read,
                                    const std::function<double()> &unitCostOfNewRow);

// Adds a quantity to the balance and to the counter with its year twin, and
// quantity x the row's average cost to their cost twins; quantities are
// rounded to the quantity digits and costs to the cost digits (when the
// rounding switch is on). A store without a row of the item gets one first
// (EnsureBalanceRow, with the unit cost asked only then).
void AddToBalance(db::Database stk, const BalanceKey &key, Counter counter, double quantity,
                  const std::function<double()> &unitCostOfNewRow);

// Sets the average cost of the row, rounded to the cost digits.
void SetAverageCost(db::Database stk, const BalanceKey &key, double cost);

// A store's four order levels of an item written into its balance row as
// whole numbers (each rounded to the nearest integer, halves to the even
// neighbour: 2.5 gives 2, 3.5 gives 4). A store without a row of the item is
// left as it is. Returns the number of rows changed (0 or 1).
struct OrderLevels {
    double reorder = 0;   // M_ORDQTY
    double minimum = 0;   // M_MINLEVEL
    double normal = 0;    // M_NORMLEVL
    double maximum = 0;   // M_MAXLEVEL
};
qint64 WholeLevel(double level);
int SetOrderLevels(db::Database stk, const QString &store, const QString &plulinkid, const OrderLevels &levels);
// Only some of the levels (a save of a store's level row that changed
// those): the row's other levels stay as they are, whoever wrote them.
enum OrderLevel : unsigned { ReorderLevel = 1, MinimumLevel = 2, NormalLevel = 4, MaximumLevel = 8 };
int SetOrderLevels(db::Database stk, const QString &store, const QString &plulinkid, const OrderLevels &levels,
                   unsigned which);

// The balance of a row; 0 when there is none.
double Balance(db::Database stk, const QString &store, const QString &plulinkid);

// A serial brought into a store by a document: a known serial that came in
// at this store is back in stock ("F"); an unknown one gets its row.
struct SerialMove {
    QString plulinkid;
    QString serial;
    QString store;
    QDate documentDate;
    QString refNo;
    QString letter;
};
void SerialIn(db::Database stk, const SerialMove &move, const QDate &today);
// A serial gone out of the store it came in at ("T").
void SerialOut(db::Database stk, const SerialMove &move, const QDate &today);

} // namespace stock

namespace stock {

// Sets the average cost of the item in every store it has a row in, rounded
// to the cost digits (the item master's UPDATE_AVERAGE_COST).
void SetAverageCostOfItem(db::Database stk, const QString &plulinkid, double cost);

} // namespace stock

namespace stock {

// ---- the item tools' writes ---------------------------------------------------------

// Balance rows of the item for the stores given (store activation): balance,
// counters and levels at the table's defaults, the average cost the unit cost
// to two decimals (7.126 gives 7.13), stock-take flag "N", stamped `now`. The
// caller passes only stores without a row; one that has a row makes it throw.
// Returns the number of rows inserted.
int ActivateBalanceRows(db::Database stk, const BalanceKey &item, const QStringList &stores, double unitCost,
                        const QDateTime &now);

// New balance rows made several at a time (`columns` given, a row of values
// for each, S_STORE and S_PLULINKID among them; every other column takes the
// table's default, as a plain insert leaves it). Each row is first stored
// with every figure and date column filled, then, a few rows at a time,
// given its starting values in the same transaction: the room the filled
// row took stays free on its page. A row's counters grow from 0 to full
// figures with its first postings; without that room the grown row no
// longer fits its page and is split over two, and every later posting reads
// both parts and writes both pages, its earlier versions on a third. Returns
// the number of rows made; a row that exists makes it throw, or, with
// skipPresent, is left as it is (another user made it meanwhile; `made`,
// when given, tells which rows were made).
int MakeBalanceRows(db::Database stk, const QStringList &columns, const std::vector<QVariantList> &rows,
                    bool skipPresent = false, std::vector<bool> *made = nullptr);

// The unit cost as the activation writes it: two decimals, halves away from zero.
double ActivationCost(double unitCost);

// The statement as the activation's log shows it for one store: the average
// cost as ActivationCost gives it, the time the word 'Now'.
QString ActivationStatementText(const BalanceKey &item, const QString &store, double unitCost);

// Replaces the target item's balance rows by one per store of the source item,
// with the source row's four order levels; the average cost is `unitCost`,
// every other balance field empty, stamped `now`. `shown`, when given, gets
// the texts of the delete and of the read as the copy's log shows them,
// before they run. Returns the stores copied, in store order.
QStringList CopyBalanceRows(db::Database stk, const QString &sourceId, const BalanceKey &target, double unitCost,
                            const QDateTime &now, const std::function<void(const QString &)> &shown = {});

// A store's four order levels written as they are kept (two decimals) and
// the row stamped; a store without a row of the item is left as it is.
// Returns the number of rows changed (0 or 1).
int RecheckOrderLevels(db::Database stk, const QString &store, const QString &plulinkid, const OrderLevels &levels,
                       const QDateTime &now);

// ---- the item's delete ------------------------------------------------------------

// Holds the item's balance rows for its delete, in the delete's transaction:
// a store of `stores` without a row of the item gets one for the moment
// (DeleteBalanceRows takes it away again), so that a posting making the
// item's first stock there meets it and waits for the delete, or the delete
// waits for the posting and sees its stock; every row of the item is then
// read WITH LOCK. Returns the item's balance over all its rows.
double HoldItemBalanceRows(db::Database stk, const BalanceKey &item, const QStringList &stores);

// Deletes every balance row of the item (the item's delete); its serials
// stay. Returns the rows deleted.
int DeleteBalanceRows(db::Database stk, const QString &plulinkid);

// Registers a serial that enters the stock for the first time (an opening
// stock): status "F" in the store, in by the move's document. Unlike
// SerialIn a serial the item has already is refused: db::KeyViolation.
void AddNewSerial(db::Database stk, const SerialMove &move, const QDate &today);

} // namespace stock

namespace stock {

// ---- transfers between stores ------------------------------------------------------

// One store's side of a stock transfer: the balance moves by `balance`, the
// counter and its year twin by `quantity`, their cost twins by `cost` (or,
// without it, by quantity x the row's own average cost as it was before
// this write). `average`: the row's new average cost, taken only by a row
// that existed before. Nothing is rounded.
struct StoreMove {
    Counter counter = Counter::TransferOut;
    double balance = 0;
    double quantity = 0;
    std::optional<double> cost;
    std::optional<double> average;
    // The row takes the key's item codes (a package component's row takes
    // the codes the package names it by).
    bool writesCodes = false;
};

// Writes one side of a transfer into the store's row of the item; a store
// without a row gets one first (balance and counters 0, average cost
// `unitCostOfNewRow` as it is). True when the row existed before.
bool MoveStock(db::Database stk, const BalanceKey &key, const StoreMove &move, double unitCostOfNewRow);

// A serial leaving a store by a transfer: its row in that store turns "T".
void SerialTransferOut(db::Database stk, const QString &plulinkid, const QString &serial, const QString &store,
                       const QDate &today);
// A serial arriving at the destination of a transfer. The register keeps
// one row per serial: a row of the destination store is back in stock
// ("F"); a row elsewhere (the source's, just turned "T") moves to the
// destination, in by the transfer; an unknown serial gets its row. Either
// way the serial is in stock ("F") at the destination.
void SerialTransferIn(db::Database stk, const SerialMove &move, const QString &fromStore, const QDate &today);

// ---- movements whose balance and counter differ -------------------------------------

// A balance change booked on a counter: `balance` is added to S_BALANCE,
// `quantity` to the counter and its year twin, and, with `withCost`,
// quantity x the row's average cost to their cost twins. The two may differ
// (a component taken out of stock counts up its production-out counter).
// `rounded`: quantities to the quantity digits and costs to the cost digits
// (when the rounding switch is on); otherwise every figure is kept as it
// comes. A store without a row of the item gets one first (EnsureBalanceRow).
struct BalanceMove {
    Counter counter = Counter::Adjust;
    double balance = 0;
    double quantity = 0;
    bool withCost = true;
    bool rounded = true;
};
void MoveBalance(db::Database stk, const BalanceKey &key, const BalanceMove &move,
                 const std::function<double()> &unitCostOfNewRow);

// ---- a posting's balance moves, several rows a statement ---------------------------

// Collects a posting's plain balance increments (MoveBalance without
// rounding, MoveStock) and runs them several rows a statement; each row ends
// exactly as the single statements would leave it. A move whose row is
// missing is made afterwards, in the order added, as the single path does
// (the row inserted, then the same increment).
//
// Why the order holds: every statement touches one balance row, picked by
// its key, so held-back moves of different rows commute, and those of one
// row run in the order added (one row's moves are always held in one
// statement: a move of another shape for a row already held runs them all
// first). Anything else that writes or reads a held row (the rounded path's
// locked read, an average cost set, a row made) goes through `settle` first,
// and the posting calls `flush` after its last line, before its commit and
// before anything else reads the rows. A missed row is replayed only after
// its block, but every move of that row in the block missed as well (the
// posting holds its stores, so nobody makes the row in between), so the
// replay keeps their order too.
//
// The moves run in the caller's transaction; a failing block throws as the
// single statement would, and the caller's roll-back undoes every block.
//
// On a server every statement is a round trip, and the moves run
// `db::RowsPerRemoteBlock` rows a statement. On the embedded engine a
// statement costs little and a checked block costs more than its rows run
// one by one, so there each move runs as its own statement when added
// (`rowsPerBlock` 1); a row it missed is made at the next settle or flush,
// as above.
class BalanceMoves {
public:
    // rowsPerBlock 0: by where the database is (db::RowsPerBlockFor).
    explicit BalanceMoves(db::Database stk, int rowsPerBlock = 0);
    ~BalanceMoves();
    BalanceMoves(const BalanceMoves &) = delete;
    BalanceMoves &operator=(const BalanceMoves &) = delete;

    // MoveBalance, held back unless it takes the rounded path (which runs at
    // once, after the row's held moves).
    void move(const BalanceKey &key, const BalanceMove &move, double unitCostOfNewRow);
    // MoveStock, held back.
    void move(const BalanceKey &key, const StoreMove &move, double unitCostOfNewRow);
    // Runs the row's held moves (all of them, when it has any): call before
    // any other write or read of the row.
    void settle(const BalanceKey &key);
    // Runs every held move and makes the missing rows.
    void flush();
    // Moves held now (for the tests).
    int held() const;

private:
    struct Shape;
    struct Pending;
    Shape &shapeOf(int number, const QString &sql, const QStringList &types);
    void hold(const BalanceKey &key, Shape &shape, Pending pending);

    db::Database m_stk;
    int m_rowsPerBlock;
    std::vector<std::unique_ptr<Shape>> m_shapes;
    QHash<QString, Shape *> m_held;   // row -> the statement holding its moves
};

// ---- goods sent back to a supplier ----------------------------------------------------

// A return to the supplier out of a store's row (inserted first when missing,
// at the unit cost): the balance loses the quantity and the return counter
// and its year twin gain it. Their cost twins gain `cost` when given, or
// quantity x the row's average cost when costAtAverage; otherwise they stay.
// With recomputeAverage the average becomes (balance x average - cost) /
// (balance - quantity), from the row's values before the return, but only
// when both are above 0; otherwise it stays.
struct ReturnOut {
    double quantity = 0;
    std::optional<double> cost;
    bool costAtAverage = false;
    bool recomputeAverage = false;
};
void TakeReturned(db::Database stk, const BalanceKey &key, const ReturnOut &out,
                  const std::function<double()> &unitCostOfNewRow);

// ---- commitments ----------------------------------------------------------------------

// Adds a quantity (negative: releases it) to the store's incoming commitment
// of the item, rounded to the quantity digits, and stamps the row. A store
// without a row of the item gets one first, with balance 0 and the average
// cost `costOfNewRow` asks (asked only then).
void AddCommitIn(db::Database stk, const BalanceKey &key, double quantity,
                 const std::function<double()> &costOfNewRow);

} // namespace stock

namespace stock {

// ---- another store's rows ---------------------------------------------------------------

// A writer that moves the balance rows of a store other than the one its
// posting holds (a transfer's destination, an order's commitment released by
// hand) holds that store's document-update mark for as long as it writes, so
// no other posting runs there meanwhile. The mark is taken by `take` and let
// go when the hold leaves its scope, whatever way that is. The `sys`
// connection must not be inside a transaction.
// How long StoreHold::take waits for a busy store, in milliseconds, for
// this process (0, the default: it does not wait). The program sets it at
// its start.
void SetStoreWait(int milliseconds);
int StoreWait();

class StoreHold {
public:
    enum class Outcome { Taken, Busy, Failed };
    StoreHold(db::Database sys, QString store) : m_sys(sys), m_store(std::move(store)) {}
    ~StoreHold() { release(); }
    StoreHold(const StoreHold &) = delete;
    StoreHold &operator=(const StoreHold &) = delete;

    // `letter` is written as the mark (the document kind's letter). On
    // Failed, `error` has the database's text. A store busy with another
    // posting is waited for, up to StoreWait() milliseconds, looking again
    // every few tens of milliseconds (a little later each time); Busy only
    // when it is still busy then. A posting that waits sends one short read
    // a look, where one refused and tried again later would run its checks
    // and reads again from the start. `waiting`, when given, is asked after
    // each look that found the store still busy, with the milliseconds
    // waited so far: false gives the wait up at once (Busy, nothing taken).
    Outcome take(const QString &letter, QString *error = nullptr,
                 const std::function<bool(qint64 waitedMs)> &waiting = {});
    void release();
    const QString &store() const { return m_store; }

private:
    db::Database m_sys;
    QString m_store;
    bool m_held = false;
};

} // namespace stock

namespace stock {

// ---- till sales ---------------------------------------------------------------------------

// One group of till lines of a store, item, close date and unit cost: the
// sale counters gain the quantity (cost twins quantity x unit cost), the
// discount and the amount; the balance loses the quantity unless the item
// keeps no balance of its own. Nothing is rounded.
struct SaleGroup {
    double quantity = 0;
    double cost = 0;       // quantity x unit cost
    double discount = 0;
    double amount = 0;
    bool movesBalance = true;
    QDate closeDate;       // the last-sale date is raised to it, never lowered
};

// Adds a sale group to the store's row of the item, stamped with the server's
// time. A store without a row gets one holding the group (average cost
// `unitCostOfNewRow`; no balance written for a group that moves none).
// True when the row existed.
bool PostSale(db::Database stk, const BalanceKey &key, const SaleGroup &group, double unitCostOfNewRow);

// The balance row a sale group or a sold package part makes where its store
// has none, holding that write's figures from the start (MakeBalanceRows'
// columns and values): a row made first and then given the write in the same
// transaction spent on it the room its page kept for the row to grow. A
// sale's row is then stamped with the server's time (StampNewSaleRow).
struct NewBalanceRow {
    QStringList columns;
    QVariantList values;
};
NewBalanceRow NewSaleRow(const BalanceKey &key, const SaleGroup &group, double unitCostOfNewRow);
NewBalanceRow NewPackagePartRow(const BalanceKey &part, double quantity, bool movesBalance, double unitCostOfNewRow,
                                const QDateTime &now);
void StampNewSaleRow(db::Database stk, const BalanceKey &key);
// PostSale's increment of a balance row (its marks: the sale counter, its
// year twin and the second accumulator's quantity, their three costs, the
// discount and amount with their year twins, the quantity off the balance,
// the close date twice, the store and the item).
QString SaleUpdateStatement();

// A part of a package sold: the package counters gain `quantity` (the
// package's quantity x the part's quantity), the balance loses it unless
// `movesBalance` is false; stamped `now` (the workstation's time). A store
// without a row of the part gets one first (balance and counters 0, average
// cost `unitCostOfNewRow`). True when the row existed.
bool PostPackagePartSale(db::Database stk, const BalanceKey &part, double quantity, bool movesBalance,
                         double unitCostOfNewRow, const QDateTime &now);

// ---- the sales documents' balance rows --------------------------------------------------

// Whose posting makes a new balance row: a sales order starts its outgoing
// commitment at 0, a delivery (also for a package component) its incoming
// commitment, balance and delivery counters with their year twins.
enum class NewRowOf { SalesOrder, Delivery };
// Inserts the store's row of the item when it has none, with the kind's
// starting values, the average cost the unit cost (cost digits) and the row
// stamped now. True when it inserted.
bool EnsureBalanceRow(db::Database stk, const BalanceKey &key, double unitCost, NewRowOf kind);

// The one writer of S_COMMIT_OUT: adds a quantity (negative: releases it) to
// the store's outgoing commitment of the item as an increment in SQL, and
// stamps the row. With costOfNewRow a store without a row gets one first
// (balance 0, average cost as asked); without it a missing row is left
// alone and false comes back.
bool AddCommitOut(db::Database stk, const BalanceKey &key, double quantity,
                  const std::function<double()> &costOfNewRow = {});

// Sets every outgoing commitment of the store to 0 (the start of its
// rebuild, inside the rebuild's transaction). Returns the rows changed.
int ClearCommitOut(db::Database stk, const QString &store);

// A delivery's line (or a package component of it) out of the store's row
// of the item, as increments in SQL: the balance loses `quantity`, the
// delivery counter and its year twin gain it, and their amount twins gain
// `amount` (the line's total, not a cost). An item that keeps no stock of
// its own (`movesBalance` false) only gets the store's row, its last-sale
// date and its stamp. A store without a row of the item gets one first
// (NewRowOf::Delivery, average cost `unitCost`). With `writesCodes` the
// row takes the key's item codes (a package component's row).
struct DeliveryMove {
    double quantity = 0;
    double amount = 0;
    bool movesBalance = true;
    QDate date;              // S_LSDATE
    bool writesCodes = false;
};
void PostDelivery(db::Database stk, const BalanceKey &key, const DeliveryMove &move, double unitCost);

// Sets a serial's status in the register ("T" gone out, "F" back in stock)
// where it came in at `storeIn`, dated `today`.
void SetSerialStatus(db::Database stk, const QString &plulinkid, const QString &serial, const QString &storeIn,
                     const QString &status, const QDate &today);

} // namespace stock

namespace stock {

// ---- period closings ----------------------------------------------------------------------
// Set-based writes over the balance rows of a list of stores, each one
// statement whatever the number of items; the store codes go in as bound
// values. They run in the closing's transaction on `stk`.

enum class ClosingKind { Month, Year };

// The statement text "(?, ?, ...)" for n bound values (n >= 1).
QString BoundList(int n);

// The stores' month snapshot (STK_MOVEMENT_LMTH) or year snapshot
// (STK_MOVEMENT_LYR) is replaced in two steps: ClearSnapshot deletes the
// stores' rows, CopySnapshot copies their balance rows as they stand, each
// stamped with the server's time of the copy (a store without balance rows
// gets none). Each returns the number of rows it wrote.
int ClearSnapshot(db::Database stk, ClosingKind kind, const QStringList &stores);
int CopySnapshot(db::Database stk, ClosingKind kind, const QStringList &stores);

// Rolls the stores' balance rows over: a month end zeroes the month
// counters and opens the month at the balance (S_OPENBAL, and S_OPENBAL_COST
// at the average cost); a year end does the same with the year counters and
// S_YOPENBAL, and leaves the month counters alone. Both clear the stock-take
// quantities and flag and stamp the rows with the server's time. Returns the
// number of rows rolled over.
int RollOver(db::Database stk, ClosingKind kind, const QStringList &stores);

// Settles the serials the last stock take marked in the stores: "FOUND"
// ones are in stock again ("F"), "NOTFOUND" ones written off ("L"); both get
// the remark MONTH-END-mm/dd of the closing date, an empty count remark and
// today's date. Other serials are not touched.
struct SerialSettlement {
    int found = 0;
    int notFound = 0;
};
SerialSettlement SettleCountedSerials(db::Database stk, const QStringList &stores, const QDate &closing,
                                      const QDate &today);

// ---- stock takes ----------------------------------------------------------------------------

// A counted quantity booked into the store's row of the item: with `counts`
// the count of the stock take (S_STKTAKE) and the balance gain the quantity
// (each rounded to the quantity digits) and the item is marked counted
// (S_STKTAKE_FLAG "K"); either way the row takes the count date (S_LCDATE)
// and the item's codes and is stamped. A store without a row gets one first
// (balance, previous balance and count 0, average cost the unit cost).
void CountStock(db::Database stk, const BalanceKey &key, double quantity, bool counts, const QDate &countDate,
                const std::function<double()> &unitCostOfNewRow);

// A serial counted in a store. The register keeps one row per item and
// serial: a row of the counted store is marked "FOUND"; a row held by
// another store is left alone (nothing is marked or inserted); a serial the
// register does not know is inserted for the store, in by the stock take
// ("X", "T"), already "FOUND".
enum class CountedSerial { Marked, OtherStore, Inserted };
CountedSerial CountSerial(db::Database stk, const SerialMove &move, const QDate &today);

// The end of a count's serials: every serial of the store waiting for the
// count (status "X") that no count found (S_REMARK_2 anything but "FOUND",
// unset included) is marked "NOTFOUND". Returns the rows marked.
int MarkSerialsNotFound(db::Database stk, const QString &store, const QDate &today);

} // namespace stock

namespace stock {

// ---- stock-take preparation -------------------------------------------------------------
// The set-wise writes of a store's preparation for a count. They run in the
// preparation's transaction on `stk`; the store is held by its process mark
// meanwhile, and every write repeats its condition on the flag, so the rows
// end as the item-by-item rule leaves them.

// An item of the selection, in the selection's order.
struct PreparedItem {
    QString plulinkid;
    QString plucode;
    QString linkcode;
    QString type;       // "SI" never touched, "HM" a package, anything else counted
    double unitCost = 0;
};
// A component of a package, in the package's component order.
struct PreparedPart {
    QString plulinkid;
    QString plucode;
    QString linkcode;
};

struct PreparationWrites {
    // "Data New" (the flag rule freezes a row whose flag is not "Y") or
    // "Add-On" (only a row whose flag is exactly "N").
    bool dataNew = true;
    // false: a pre-listing, which flags the rows and clears their count but
    // never moves a balance.
    bool freeze = true;
    // An item (not a package) without a row in the store is skipped instead
    // of getting one.
    bool skipCreateAll = true;
    QDateTime now;
    // Told of each item as the walk reaches it (i counted from 1 of n), so
    // a window can show how far the run is; may be empty.
    std::function<void(int i, int n, const PreparedItem &item)> onItem;
};

struct PreparationCounts {
    int inserted = 0;   // rows made for the count
    int frozen = 0;     // rows the flag rule took (packages' own rows included)
};

// Flags, freezes and makes the store's rows for the items, as walking them
// in order would, after (with dataNew) every row of the store was set back
// to the flag "N": each row is written once, a row that ends "N" only when
// it was not "N" already. a package always has its row (made when missing, average
// cost its unit cost) zeroed and flagged, its components (made when missing,
// no average cost) taken by the flag rule; any other item but "SI" is taken
// by the flag rule, made first when missing unless skipCreateAll. The flag
// rule (a freeze) sets S_BALANCE_PREV to S_BALANCE, then S_BALANCE and
// S_STKTAKE to 0 and the flag "Y"; without `freeze` it only clears S_STKTAKE
// and flags "Y". Each row touched is stamped `now`. A row met twice is taken
// once, since the first take flags it "Y".
PreparationCounts PrepareBalances(db::Database stk, const QString &store, const std::vector<PreparedItem> &items,
                                  const std::function<std::vector<PreparedPart>(const QString &package)> &partsOf,
                                  const PreparationWrites &writes);

// The store's serials in stock ("F") become waiting for the count ("X"),
// stamped `today`; with `items` only those of the items (none when the list
// is empty), the keys bound in chunks the engine accepts. With `clearCount`
// the count remark (S_REMARK_2) of the store's waiting serials (of the items)
// is emptied, so an earlier count's "FOUND" does not pass for this one's.
// Returns the serials marked.
int MarkSerialsForCount(db::Database stk, const QString &store, const std::optional<QStringList> &items,
                        bool clearCount, const QDate &today);

// At most this many values go into one IN list (the engine refuses more than 1,500).
constexpr int InListChunk = 1000;

} // namespace stock
