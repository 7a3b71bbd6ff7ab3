/*
 * Posts one store's unposted till lines into the stock balances, then flags the lines and receipts
 * it took. PostStoreSales builds a Run, which takes the store's flag in the system database, opens
 * a snapshot transaction on the stock database and works inside it up to the commit. Selected
 * lines are summed into groups, matched with the item master and handed to a SaleWriter; items the
 * master lacks are collected on the way. Marking depends on that list, and the receipts' flags are
 * derived from the lines' flags, so the steps must keep their order. Failures end in rollBack,
 * which sets the outcome and logs it.
 */
#include "period/SalesPosting.h"
#include "platform/db/LostCommit.h"

#include "platform/db/BatchStatement.h"
#include "platform/db/SharedRows.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/StoreLock.h"
#include "shell/uni_Common.h"
#include "stock/SaleGroups.h"
#include "stock/StockLedger.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace period {

QString HhMmSs(qint64 seconds)
{
    // A clock set back between two readings gives a negative span, which is shown as 00:00:00.
    if (seconds < 0)
        seconds = 0;
    // 3725 seconds gives 01:02:05. The width of 2 is a minimum, so 360000 seconds gives 100:00:00.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ElapsedText(qint64 seconds)
{
    return QStringLiteral("   Elapsed Time : ") + HhMmSs(seconds);
}

namespace {

// The five status codes that are posted; any other code is never touched.
const QString Posted = QStringLiteral("('NS', 'RD', 'HB', 'LO', 'LR')");

// The store and close-date conditions of the lines: the selection and every
// marking statement use the same text. Close dates are compared by their
// date part: from the start of From to the start of the day after Thru.
const QString LineRange = QStringLiteral("SDTL_STORE = ? AND SDTL_CLOSEDATE >= ? AND SDTL_CLOSEDATE < ?"
                                         " AND SDTL_STATUS IN ") + Posted;
// Lines flagged 'E' by an earlier run still qualify, so they are posted once their item is in the
// master. A line whose flag is NULL does not qualify, because both comparisons are then unknown.
const QString Unposted = QStringLiteral(" AND SDTL_UPDATE <> 'T' AND SDTL_UPDATE <> 't'");

// The marks are bound by position as From, day after Thru, store, whereas LineRange and the
// marking statements take the store first.
const QString ReceiptSelection = QStringLiteral(
    "SELECT SALES_COMPLETE, SALES_UPDATE, SALES_CLOSEDATE, SALES_STORE, SALES_CTRNO, SALES_DATETIME,"
    " SALES_RCPTNO, SALES_NETSALES, SALES_GROSS, SALES_TRANSNO, SALES_STATUS FROM POS_SALES"
    " WHERE SALES_STATUS IN ('NS', 'RD', 'HB', 'LO', 'LR') AND SALES_UPDATE <> 'T' AND SALES_UPDATE <> 't'"
    " AND SALES_CLOSEDATE >= ? AND SALES_CLOSEDATE < ? AND SALES_STORE = ?"
    " ORDER BY SALES_CLOSEDATE, SALES_STORE, SALES_CTRNO, SALES_TRANSNO");

// Grouping by unit cost lets the cost of a group be its quantity times one price. Sorting by
// SDTL_PLULINKID first puts the groups of one item next to each other, which postGroups needs to
// list a missing item once.
const QString GroupSelection =
    QStringLiteral("SELECT SDTL_CLOSEDATE, SDTL_STORE, SDTL_PLULINKID, SDTL_UPDATE, SDTL_ITEMTYPE, SDTL_UNITCOST,"
                   " SUM(SDTL_QTY) AS SDTL_QTY, SUM(SDTL_NETPRICE) AS SDTL_NETPRICE,"
                   " SUM(SDTL_DISCAMT) AS SDTL_DISCAMT, SUM(SDTL_DISCSUBTOTAL) AS SDTL_DISCSUBTOTAL"
                   " FROM POS_SALESDTL WHERE ") +
    LineRange + Unposted +
    QStringLiteral(" GROUP BY SDTL_CLOSEDATE, SDTL_STORE, SDTL_PLULINKID, SDTL_UPDATE, SDTL_ITEMTYPE, SDTL_UNITCOST"
                   " ORDER BY SDTL_PLULINKID, SDTL_CLOSEDATE, SDTL_STORE");

// The receipts of the store with a qualifying line of the flags given.
QString receiptPass(const QString &flag, const QString &lineFlags)
{
    // The receipt's own close date is not tested: the range applies to its lines. The two-argument
    // arg() fills %1 and %2 in one go, and the marks are bound as store, From, day after Thru.
    return QStringLiteral("UPDATE POS_SALES S SET SALES_UPDATE = '%1' WHERE S.SALES_STORE = ?"
                          " AND S.SALES_UPDATE <> '%1' AND EXISTS (SELECT 1 FROM POS_SALESDTL"
                          " WHERE SDTL_STORE = S.SALES_STORE AND SDTL_CTRNO = S.SALES_CTRNO"
                          " AND SDTL_TRANSNO = S.SALES_TRANSNO AND SDTL_CLOSEDATE >= ? AND SDTL_CLOSEDATE < ?"
                          " AND SDTL_STATUS IN ('NS', 'RD', 'HB', 'LO', 'LR') AND %2)")
        .arg(flag, lineFlags);
}

// One MAS_STOCK row, used both for the items sold and for the parts of packages.
struct Item {
    QString plucode;
    QString linkcode;
    QString type;
    // The master's cost, passed to the writer beside the sale; the sale's own cost is worked out
    // from the cost on the lines.
    double unitCost = 0;
};

// One component of a package, with the quantity that goes into a single package.
struct Part {
    QString plulinkid;
    double quantity = 0;
};

// One row of GroupSelection. The item type and unit cost here come from the sales lines, not from
// the item master.
struct Group {
    QDateTime closeDate;
    QString plulinkid;
    QString itemType;
    double unitCost = 0;
    double qty = 0, net = 0, disc = 0, subtotal = 0;
};

// Bound IN lists stay under the engine's limit of members.
constexpr int ChunkSize = 500;

// Looks the keys up in chunks: 1200 keys make three queries of 500, 500 and 200, and an empty list
// makes none. A key without a master row is simply absent from the result, which is how callers
// recognise an unknown item.
QHash<QString, Item> readItems(db::Database app, const QStringList &keys)
{
    QHash<QString, Item> items;
    for (int at = 0; at < keys.size(); at += ChunkSize) {
        const db::InList in = db::inList(keys.mid(at, ChunkSize));
        for (const db::Row &r : db::rows(app,
                                         "SELECT M_PLULINKID, M_PLUCODE, M_LINKCODE, M_TYPE, M_UNITCOST FROM MAS_STOCK"
                                         " WHERE M_PLULINKID IN (" + in.marks + ")",
                                         in.values))
            items.insert(r.at(0).toString(), {r.at(1).toString(), r.at(2).toString(), r.at(3).toString().trimmed(),
                                              r.at(4).toDouble()});
    }
    return items;
}

// Maps each package to its parts, chunked like readItems. A package without parts has no entry, so
// a lookup with value() yields an empty list.
QHash<QString, std::vector<Part>> readParts(db::Database app, const QStringList &packages)
{
    QHash<QString, std::vector<Part>> parts;
    for (int at = 0; at < packages.size(); at += ChunkSize) {
        const db::InList in = db::inList(packages.mid(at, ChunkSize));
        for (const db::Row &r : db::rows(app,
                                         "SELECT M_PLULINKID, M_HMPLULINKID, M_QTY FROM MAS_STOCK_HM"
                                         " WHERE M_PLULINKID IN (" + in.marks + ")"
                                         " ORDER BY M_PLULINKID, M_HMPLULINKID",
                                         in.values))
            parts[r.at(0).toString()].push_back({r.at(1).toString(), r.at(2).toDouble()});
    }
    return parts;
}

class Run {
public:
    // The arguments are kept by reference and must outlive the Run. The dates become a half-open
    // range: 1 to 31 March is from 1 March 00:00 up to but excluding 1 April 00:00, so the last
    // day counts whole.
    Run(const PostingConnections &c, const StorePostingInput &in, const PostingObserver &o)
        : c(c), in(in), o(o), from(in.from.startOfDay()), after(in.thru.addDays(1).startOfDay())
    {
    }

    StorePostingResult result;

    // Each line is kept in the result as well, so a caller without an observer still gets the full
    // log.
    void log(int kind, const QString &message, const QString &record = QString())
    {
        UpdateLogLine line{kind, in.store, message, record, Now()};
        result.log.push_back(line);
        if (o.log)
            o.log(line);
    }
    void mark() { m_mark = Now(); }
    // Counts from the latest mark(), so a step that wants its own time must call mark() first.
    void elapsed() { log(0, ElapsedText(m_mark.secsTo(Now()))); }
    // The last text set here is what the caller finds in statusText, and rollBack reads it back
    // for its log line.
    void status(const QString &text)
    {
        result.statusText = text;
        if (o.status)
            o.status(text);
    }

    void post();

private:
    void postHeld();
    void rollBack(db::Transaction *tx, const std::exception &e,
                  const db::RunOutcome &outcome = {db::CommitOutcome::RolledBack, {}, db::RollBackWord});
    void select();
    void readMaster();
    void postGroups();
    void storeDates();
    void markLines();
    void markReceipts();
    void count();

    const PostingConnections &c;
    const StorePostingInput &in;
    const PostingObserver &o;
    const QDateTime from;
    const QDateTime after;
    QDateTime m_mark;

    std::vector<Group> m_groups;
    // Stays empty when no selected receipt has a close date; storeDates then writes nothing.
    std::optional<QDateTime> m_latestReceipt;
    // Holds sold items and package parts together, keyed by M_PLULINKID.
    QHash<QString, Item> m_items;
    QHash<QString, std::vector<Part>> m_parts;
    // Keys of sold items the master lacks. postGroups fills the list and markLines turns their
    // lines to 'E'.
    QStringList m_errors;
};

// The flag taken for the store is let go whatever way the posting ends; a
// release that fails is ignored (the window's "Locking Reset" clears it).
class SalesFlag {
public:
    // Takes nothing itself. Build it only once the flag is held, because the destructor writes 'F'
    // without checking who holds it.
    SalesFlag(db::Database sys, const QString &store) : m_sys(sys), m_store(store) {}
    ~SalesFlag() { WriteSalesUpdate(m_sys, m_store, QStringLiteral("F")); }

private:
    db::Database m_sys;
    QString m_store;
};

// Brackets the posting with the store's flag and turns every std::exception from postHeld into a
// logged outcome.
void Run::post()
{
    // 1-2. The store's flag: checked, then taken with the same condition.
    StoreLockStatus taken = CheckStoreFree(c.sys, in.store);
    // Another workstation can take the flag between the check and this write, so the result of the
    // write is judged again below.
    if (taken.result == LockResult::Taken)
        taken = WriteSalesUpdate(c.sys, in.store, QStringLiteral("T"));
    if (taken.result == LockResult::Failed) {
        // the database could not be reached: not a store another holds
        rollBack(nullptr, db::DbError(taken.error, -1, -1));
        // No SalesFlag exists yet on this path or the next, so leaving here does not reset the
        // flag.
        return;
    }
    if (taken.result != LockResult::Taken) {
        log(1, QStringLiteral("Store has been locked for other process"));
        result.outcome = StorePostingResult::Outcome::Locked;
        return;
    }
    // Declared outside the try and before postHeld, whose transaction is a local of its own: the
    // flag is let go after that transaction has ended, and after a failure has been logged.
    SalesFlag flag(c.sys, in.store);
    // Every way out returns the run's outcome and logs it: a failure before
    // the guarded part (the server lost while the lines are read) wrote
    // nothing.
    try {
        postHeld();
    } catch (const std::exception &e) {
        // The transaction was a local of postHeld and is already gone, hence no pointer to roll
        // back.
        rollBack(nullptr, e);
    }
}

void Run::postHeld()
{
    // 3.
    mark();
    status(QStringLiteral("Consolidate Item Sold - ") + in.store);
    log(0, QStringLiteral("Consolidate Sales Period : ") + in.from.toString("dd/MM/yyyy") + " - " +
               in.thru.toString("dd/MM/yyyy"));
    // The number of groups is not known before select(), so the bar starts with no maximum.
    if (o.progress)
        o.progress(0, 0);

    // The snapshot begins before the selection, so that the marking sees
    // the selected lines only. An error of the selection ends the run.
    db::Transaction tx(c.stk, db::Isolation::Snapshot);
    // 7-15, guarded: a failure rolls back this store only.
    try {
        // The store's date row is taken first: a run at another workstation
        // preparing this store then waits for this posting, instead of
        // changing the row under it and failing it at its end.
        db::exec(c.stk, "UPDATE STK_DATE_UPDATE SET S_SALES_UPDATE = S_SALES_UPDATE WHERE S_STORE = ?", {in.store});
    } catch (const db::LockTimeout &e) {
        // Another run still holds the date row after the wait. Nothing has been selected or
        // written for this store, so the run ends here as rolled back.
        rollBack(&tx, e);
        return;
    }
    // This and readMaster stand outside both guarded blocks; what they throw is caught in post().
    select();
    elapsed();
    readMaster();

    try {
        mark();
        status(QStringLiteral("Update Stock Inventory/Movement..."));
        log(0, QStringLiteral("Update Stock Inventory/Movement"), QString::number(m_groups.size()));
        // Must come before markLines, because it finds the missing items whose lines get 'E'
        // instead of 'T'.
        postGroups();
        elapsed();
        storeDates();
        markLines();
        // Reads the line flags markLines has just written, and count() in turn reads the receipt
        // flags written here.
        markReceipts();
        count();
        if (!m_groups.empty())
            db::exec(c.stk, "UPDATE STK_DATE_UPDATE SET S_SALES_UPDATE = 'F' WHERE S_STORE = ?", {in.store});
        // a cut commit is told by the lines and receipts of the range it
        // marked, which no other run marks again
        tx.commit(db::CommitProof(c.stk, "POS_SALESDTL", LineRange, {in.store, from, after})
                      .orRows(c.stk, "POS_SALES", "SALES_STORE = ? AND SALES_CLOSEDATE >= ? AND SALES_CLOSEDATE < ?",
                              {in.store, from, after}));
    } catch (const std::exception &e) {
        tx.rollback();
        // a commit the connection cut is told as the databases tell it
        const db::RunOutcome outcome = db::failedRun(e, QString(), QString());
        // An exception from commit() need not mean the work was lost. When the outcome is
        // Committed, the run logs that message and finishes below as a normal posting.
        if (outcome.outcome != db::CommitOutcome::Committed) {
            rollBack(&tx, e, outcome);
            return;
        }
        log(0, outcome.message);
    }
    // 16-17. The flag goes with `flag`.
    status(QStringLiteral("Update Completed"));
    log(0, QStringLiteral("Update Completed"));
    // The latest mark is the one in markReceipts, so this time covers its second pass, the count
    // and the commit.
    elapsed();
    result.outcome = StorePostingResult::Outcome::Posted;
}

// Reports a failed run in the status line, the run's log and the stock log, and sets the outcome.
// It does not rethrow, so callers must return after it.
void Run::rollBack(db::Transaction *tx, const std::exception &e, const db::RunOutcome &outcome)
{
    if (tx)
        tx->rollback();
    const auto *dbError = dynamic_cast<const db::DbError *>(&e);
    // Ends without the "Update Denied" wording, since the posting may have been kept; the separate
    // outcome lets the caller tell this from a real roll-back.
    if (outcome.outcome == db::CommitOutcome::NotKnown) {
        status(outcome.message);
        log(1, result.statusText);
        TryWriteStockLog("#3  ", in.user, in.caption, outcome.logWord, AppPath, "Store : " + in.keyword);
        result.outcome = StorePostingResult::Outcome::NotKnown;
        return;
    }
    // a cut commit the databases told undone: the outcome's words, not the cut's
    const QString message = dynamic_cast<const db::CommitOutcomeUnknown *>(&e) ? outcome.message
                            : dbError                                         ? dbError->text().trimmed()
                                                                              : QString::fromUtf8(e.what());
    status((dbError ? QStringLiteral("EDatabaseError Error - Update Denied - ")
                    : QStringLiteral("Exception Error - Update Denied - ")) +
           message);
    log(1, result.statusText);
    TryWriteStockLog("#3  ", in.user, in.caption, outcome.logWord, AppPath,
                     (dbError ? QStringLiteral("Store [EDatabaseError] : ") : QStringLiteral("Store [Exception] : ")) +
                         in.keyword);
    result.outcome = StorePostingResult::Outcome::RolledBack;
}

void Run::select()
{
    if (o.memo) {
        o.memo(ReceiptSelection);
        o.memo(GroupSelection);
    }
    // Binds the range before the store, as ReceiptSelection expects; the group query below binds
    // the store first.
    const std::vector<db::Row> receipts = db::rows(c.stk, ReceiptSelection, {from, after, in.store});
    result.receipts = int(receipts.size());
    for (const db::Row &r : receipts) {
        const QDateTime d = r.at(2).toDateTime();
        // Receipts without a close date still count in result.receipts but cannot raise the
        // store's latest date.
        if (!r.at(2).isNull() && (!m_latestReceipt || *m_latestReceipt < d))
            m_latestReceipt = d;
    }
    if (o.receipts)
        o.receipts(result.receipts);
    // Columns are read by position, so a change to GroupSelection's column list must be followed
    // here. Columns 1 and 3, the store and the old flag, are not needed.
    for (const db::Row &r : db::rows(c.stk, GroupSelection, {in.store, from, after})) {
        Group g;
        g.closeDate = r.at(0).toDateTime();
        g.plulinkid = r.at(2).toString();
        g.itemType = r.at(4).toString().trimmed();
        g.unitCost = r.at(5).toDouble();
        g.qty = r.at(6).toDouble();
        g.net = r.at(7).toDouble();
        g.disc = r.at(8).toDouble();
        g.subtotal = r.at(9).toDouble();
        m_groups.push_back(g);
    }
    result.groups = int(m_groups.size());
}

// The item master is read on its own connection, outside the posting.
void Run::readMaster()
{
    // One item can have several groups, by date, flag, type or cost; the set keeps each key in the
    // query once.
    QStringList keys, packages;
    QSet<QString> seen;
    for (const Group &g : m_groups) {
        if (!seen.contains(g.plulinkid)) {
            seen.insert(g.plulinkid);
            keys << g.plulinkid;
        }
    }
    m_items = readItems(c.app, keys);
    QSet<QString> seenPackages;
    // A package missing from the master is left out, because postGroups skips such a group before
    // it looks at parts.
    for (const Group &g : m_groups)
        if (g.itemType == "HM" && m_items.contains(g.plulinkid) && !seenPackages.contains(g.plulinkid)) {
            seenPackages.insert(g.plulinkid);
            packages << g.plulinkid;
        }
    m_parts = readParts(c.app, packages);
    QStringList partKeys;
    for (const auto &list : std::as_const(m_parts))
        for (const Part &p : list)
            if (!m_items.contains(p.plulinkid) && !partKeys.contains(p.plulinkid))
                partKeys << p.plulinkid;
    // Goes one level deep: a part that is itself a package is loaded as an item, but its own parts
    // are not read.
    const QHash<QString, Item> partItems = readItems(c.app, partKeys);
    for (auto it = partItems.begin(); it != partItems.end(); ++it)
        m_items.insert(it.key(), it.value());
}

// Turns each group into a sale for the writer and, for a package, adds one movement per part.
void Run::postGroups()
{
    // several groups a statement; the lines and receipts are marked after
    // the last group is written
    stock::SaleWriter writer(c.stk, db::RowsPerBlockFor(c.stk));
    const int n = int(m_groups.size());
    for (int i = 0; i < n; ++i) {
        const Group &g = m_groups[size_t(i)];
        if (o.progress)
            o.progress(i + 1, n);
        if (o.memo)
            o.memo(in.store + "," + g.plulinkid);
        const auto item = m_items.constFind(g.plulinkid);
        if (item == m_items.cend()) {
            // Comparing with the last entry is enough to avoid duplicates, since the groups arrive
            // sorted by item.
            if (m_errors.isEmpty() || m_errors.constLast() != g.plulinkid)
                m_errors << g.plulinkid;
            continue;
        }
        stock::SaleGroup sale;
        sale.quantity = g.qty;
        sale.cost = g.qty * g.unitCost;
        // With net 100, line discount 5 and subtotal discount 10, the switch on gives discount 15
        // and amount 90; off, it gives 5 and 100.
        sale.discount = in.subtotalDiscount ? g.disc + g.subtotal : g.disc;
        sale.amount = in.subtotalDiscount ? g.net - g.subtotal : g.net;
        // A package sold does not move its own balance; its parts do, in the block below.
        sale.movesBalance = g.itemType != "SI" && g.itemType != "HM";
        sale.closeDate = g.closeDate.date();
        writer.sale({in.store, item->plucode, item->linkcode, g.plulinkid}, sale, item->unitCost);
        if (g.itemType == "HM") {
            const QDateTime now = Now();
            for (const Part &p : m_parts.value(g.plulinkid)) {
                const auto part = m_items.constFind(p.plulinkid);
                if (part == m_items.cend())
                    continue;
                // Two packages with 3 of a part each move 6 of it. Whether the part moves a
                // balance is decided by its type in the master, not by the type on the sales line.
                writer.packagePart({in.store, part->plucode, part->linkcode, p.plulinkid}, g.qty * p.quantity,
                                   part->type != "SI", part->unitCost, now);
            }
        }
        if (o.pump)
            o.pump();
    }
    // The writer gathers several groups per statement, so the last, partly filled one goes out
    // here, before any line is marked.
    writer.flush();
}

// The store's latest posted close date rises to the latest receipt selected;
// a store without a row gets one.
void Run::storeDates()
{
    if (o.running)
        o.running(result.receipts);
    if (!m_latestReceipt)
        return;
    // The date never goes back: with 10 March stored, a run whose latest receipt is 7 March leaves
    // the row alone. The casts give the bound marks a type, which also holds the store code to six
    // characters.
    db::exec(c.stk,
             "MERGE INTO STK_DATE_UPDATE D USING (SELECT CAST(? AS VARCHAR(6)) AS S_STORE,"
             " CAST(? AS TIMESTAMP) AS S_UPDATE FROM RDB$DATABASE) N ON D.S_STORE = N.S_STORE"
             " WHEN MATCHED AND (D.S_UPDATE IS NULL OR D.S_UPDATE < N.S_UPDATE) THEN UPDATE SET S_UPDATE = N.S_UPDATE"
             " WHEN NOT MATCHED THEN INSERT (S_STORE, S_UPDATE) VALUES (N.S_STORE, N.S_UPDATE)",
             {in.store, *m_latestReceipt});
}

// Flags lines of missing items 'E' and the rest of the selection 'T', using the selection's own
// conditions.
void Run::markLines()
{
    const QVariantList range = {in.store, from, after};
    status(QStringLiteral("Update Sales Data...Wait..1/2"));
    QString notInErrors;
    QVariantList errorValues;
    if (!m_errors.isEmpty()) {
        mark();
        log(1, QStringLiteral("Update Sales Data : ErrorList"));
        for (int at = 0; at < m_errors.size(); at += ChunkSize) {
            const db::InList in = db::inList(m_errors.mid(at, ChunkSize));
            db::exec(c.stk,
                     "UPDATE POS_SALESDTL SET SDTL_UPDATE = 'E' WHERE " + LineRange + Unposted +
                         " AND SDTL_PLULINKID IN (" + in.marks + ")",
                     range + in.values);
            // Values are appended in the same order as their NOT IN lists, because the marks are
            // matched by position.
            errorValues << in.values;
            notInErrors += " AND SDTL_PLULINKID NOT IN (" + in.marks + ")";
        }
        elapsed();
    }
    mark();
    log(0, QStringLiteral("Update Sales Data : POS_SALESDTL"), QString::number(m_groups.size()));
    // Lines just set to 'E' still pass the Unposted condition, so the NOT IN lists are what keeps
    // them from becoming 'T'. 1200 missing items give three 'E' updates but a single 'T' update
    // with three lists.
    db::exec(c.stk, "UPDATE POS_SALESDTL SET SDTL_UPDATE = 'T' WHERE " + LineRange + Unposted + notInErrors,
             range + errorValues);
    elapsed();
}

// Derives each receipt's flag from its lines in three updates whose order decides the result.
void Run::markReceipts()
{
    mark();
    status(QStringLiteral("Validate Sales Receipt..."));
    log(0, QStringLiteral("Update Sales Data : POS_SALES"), QString::number(result.receipts));
    const QVariantList range = {in.store, from, after};
    static const QString pass1 = receiptPass("T", "SDTL_UPDATE IN ('T', 't')");
    static const QString pass2 = receiptPass("E", "SDTL_UPDATE <> 'T' AND SDTL_UPDATE <> 't'");
    db::exec(c.stk, pass1, range);
    elapsed();
    log(0, QStringLiteral("Update Sales Detail (E)"));
    mark();
    // Must follow the first pass: a receipt with two posted lines and one 'E' line is set to 'T'
    // there and to 'E' here, so any unposted line wins.
    db::exec(c.stk, pass2, range);
    // Takes the receipts neither pass touched, such as those without a qualifying line in the
    // range, so that they are not selected again by the next run.
    db::exec(c.stk,
             "UPDATE POS_SALES SET SALES_UPDATE = 'T' WHERE SALES_STORE = ? AND SALES_CLOSEDATE >= ?"
             " AND SALES_CLOSEDATE < ? AND SALES_STATUS IN ('NS', 'RD', 'HB', 'LO', 'LR')"
             " AND SALES_UPDATE NOT IN ('T', 't', 'E', 'e')",
             range);
    elapsed();
}

void Run::count()
{
    // Covers every receipt of the store in the range, whatever its status and including those
    // posted by earlier runs, so the sum can exceed result.receipts. COALESCE turns the NULL sums
    // of an empty range into 0, and an aggregate without GROUP BY returns one row, so front() is
    // valid.
    const std::vector<db::Row> r =
        db::rows(c.stk,
                 "SELECT COALESCE(SUM(CASE WHEN SALES_UPDATE IN ('T', 't') THEN 1 ELSE 0 END), 0),"
                 " COALESCE(SUM(CASE WHEN SALES_UPDATE NOT IN ('T', 't') THEN 1 ELSE 0 END), 0)"
                 " FROM POS_SALES WHERE SALES_STORE = ? AND SALES_CLOSEDATE >= ? AND SALES_CLOSEDATE < ?",
                 {in.store, from, after});
    result.updated = r.front().at(0).toInt();
    result.skipped = r.front().at(1).toInt();
}

} // namespace

StorePostingResult PostStoreSales(const PostingConnections &c, const StorePostingInput &in,
                                  const PostingObserver &observer)
{
    Run run(c, in, observer);
    run.post();
    // A member is not moved implicitly on return; the explicit move spares a copy of the whole
    // log.
    return std::move(run.result);
}

} // namespace period
