/*
 * Posts a goods receipt: checks the note, then moves its lines into stock balances, average costs
 * and serial rows, and brings the purchase orders behind them up to date. PostReceiving hands the
 * current note to the shared posting, which works through the hooks defined here.
 * beforePostingLines locks the orders and reads what the lines need in bulk into one PostingState
 * kept in the context; postLine works from that state, so it does nothing for a line not loaded
 * there. afterPostingLines writes out what is still held and then sets the orders' settle flags.
 * The checks refuse by showing a message and returning false, while the steps inside the
 * transaction refuse by throwing.
 */
#include "ReceivingPosting.h"

#include "platform/db/SharedRows.h"
#include "ReceivingItemCosts.h"
#include "dm_Receiving.h"

#include "documents/DocumentPosting.h"
#include "documents/SerialEntry.h"
#include "documents/dm_StkMain.h"
#include "platform/os/Paths.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuard.h"
#include "shell/FeatureRegistry.h"
#include "shell/Session.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <any>
#include <cmath>
#include <map>
#include <stdexcept>

namespace receiving {

const QString SupplierCodeEmptyText = QStringLiteral("Supplier Code Empty !\r\nPlease key in the supplier code.");
const QString UpdateDueCaption = QStringLiteral("Update Due Quantity");

QString CancelledOrderText(const QString &orderRefNo)
{
    return "Purchase Order Cancelled !\r\n" + orderRefNo;
}

QString SerialNumberErrorText(const QString &plucode)
{
    return "Sku Code : " + plucode + "\r\n" + "Serial Number Error !";
}

// Blocks the thread without handling events. The clamp matters because msleep takes an unsigned
// value: a negative length would turn into an enormous wait.
void WaitShowing(int milliseconds)
{
    QThread::msleep(std::max(0, milliseconds));
}

// Sleeps in short naps and pumps the run guard between them, so a wait of 1000 ms is about 50
// rounds and the window stays alive. The length must not be negative: the deadline timer takes -1
// as "forever".
void WaitShowingUnder(ui::RunGuard &run, int milliseconds)
{
    const QDeadlineTimer until(milliseconds);
    while (!until.hasExpired()) {
        run.pump();
        // The last nap is cut to the time left, for example 7 ms instead of 20. The lower bound of
        // 0 covers a deadline that passes between the loop's test and this line.
        QThread::msleep(std::min<qint64>(20, std::max<qint64>(0, until.remainingTime())));
    }
}

// Gives back what an order still holds as incoming stock and sets its due quantities to 0; returns
// the number of lines walked. It opens no transaction of its own, so its writes belong to whatever
// the caller has open on stk. Both the view and the pause may be empty.
int ReleaseDueQuantities(db::Database stk, const QString &orderId, const stock::ReceiptRounding &r,
                         DueReleaseView *view, const std::function<void(int)> &pause)
{
    // Where the order's posting never added a commitment, taking one off here would lower the
    // balance by a quantity that was never in it.
    const bool committed =
        db::scalar(stk, "SELECT S_COMMIT_ADDED FROM STK_MLEDGER WHERE S_ID = ?", {orderId}).toString() == "T";
    const std::vector<db::Row> lines = db::rows(
        stk, "SELECT S_SEQNO, S_STORE, S_PLULINKID, S_DUEQTY FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
        {orderId});
    const int n = int(lines.size());
    if (view)
        view->start(orderId, n);
    int done = 0;
    for (const db::Row &line : lines) {
        // Counted up before the view is told, so the steps run from 1 to n and not from 0.
        ++done;
        if (view)
            view->step(done, n);
        const double due = line.at(3).toDouble();
        // what the order's posting added and the line still holds, no more
        if (due > 0 && committed)
            stock::ReleaseCommitIn(stk, line.at(1).toString().trimmed(), line.at(2).toString(), due, r);
        // Done for lines that released nothing too: an uncommitted order or a negative due also
        // ends at 0.
        db::exec(stk, "UPDATE STK_SLEDGER SET S_DUEQTY = 0 WHERE S_ID = ? AND S_SEQNO = ?", {orderId, line.at(0)});
        // Follows the last line as well, so with a real wait an order of 12 lines takes at least
        // 12 seconds, spent while the caller's transaction is open.
        if (pause)
            pause(1000);
    }
    if (view)
        view->finish();
    return n;
}

namespace {

// Adds key to keys unless it is there already, in the order first met.
void addOnce(QStringList &keys, QSet<QString> &seen, const QString &key)
{
    // The set answers the membership test quickly; the list alone keeps the order, and a scan of
    // it would slow down with long notes.
    if (!seen.contains(key)) {
        seen.insert(key);
        keys << key;
    }
}

// What the posting needs from an item's master row. The type picks the branch in postLine: "SI"
// books no quantity, "HM" is a package booked through its components, and other types are plain
// stock.
struct ItemFacts {
    QString type;
    // "T" on a package lets its components take the receipt's cost; otherwise they receive
    // quantity alone.
    QString costEffect;
    bool serial = false;
    // Asked for when a store has no balance row of the item yet and one has to be made.
    double unitCost = 0;
};

// A line of the note with its links back to the purchase order: seqNoCall is the order line's
// number, and a value above 0 is what allows a commitment to be released. The invoice number is
// used when the note itself finds no order.
struct NoteLine {
    ReceivedLine line;
    int seqNoCall = 0;
    QString invoiceNoCall;
    QString containerDesc;
};

// Ordered, received so far and still outstanding. postLine changes these figures together with the
// database row, so a second note line on the same order line starts from what the first one left.
struct OrderLine {
    double qty = 0, sent = 0, due = 0;
};

struct FoundOrder {
    QString id;
    // "C" is cancelled, "Y" settled, "K" partly received and "N" untouched, as the tests and
    // updates below use them.
    QString settle;
    bool committed = false;
    // its lines by item key and sequence number
    std::map<std::pair<QString, int>, OrderLine> lines;
};

// One serial number of a line. For a plain item it is booked under plulinkid, for a package under
// hmPlulinkid, the component that carries it.
struct SerialOfLine {
    QString plulinkid;
    QString hmPlulinkid;
    QString serial;
};

// What one posting reads once and keeps while it walks the lines.
struct PostingState {
    QString store;
    // Keyed by S_SEQNO, the number postLine is called with.
    std::map<int, NoteLine> lines;
    std::map<QString, ItemFacts> items;
    std::map<QString, std::vector<PackageComponent>> components;
    std::map<int, std::vector<SerialOfLine>> serials;
    // Set when the note's own order number finds a posted order; while it is empty, the lines are
    // matched to orders by invoice number.
    std::optional<FoundOrder> order;
    QStringList invoices;   // the purchase invoices the lines came from
    bool anyOrderLine = false;
    // the balance rows read and locked before the first line, until a line
    // writes them (a row written once is read again by the next line of it)
    std::map<QString, stock::ReceiptRow> unwritten;
    QSet<QString> lockedUnwritten;   // every item asked for, with a row or without
    std::unique_ptr<stock::CostLogWriter> costLog;
    // the lines' balance writes, held and run several rows a statement
    std::unique_ptr<stock::ReceiptWrites> balanceWrites;
    ItemCostPostingReads itemCosts;   // what the item-cost steps read once
};

// The store's row of the item as this line finds it: the row read and locked
// with the others before the first line, or, once a line of this posting
// wrote it (or none was there), taken now: a store without a row of the item
// gets it here, before anything is worked out from it, so that another
// posting making the same row at once is waited for and its receipt counted.
stock::ReceiptRow receiptRowOf(PostingState &st, db::Database stk, const stock::BalanceKey &key,
                               const std::function<double()> &unitCostOfNewRow)
{
    if (st.lockedUnwritten.remove(key.plulinkid)) {
        const auto it = st.unwritten.find(key.plulinkid);
        if (it != st.unwritten.end()) {
            const stock::ReceiptRow row = it->second;
            st.unwritten.erase(it);
            return row;
        }
    }
    // the row is read again as the writes held so far leave it
    if (st.balanceWrites)
        st.balanceWrites->flush();
    return stock::TakeReceiptRow(stk, key, unitCostOfNewRow);
}

// The posting's state, made on first use and also when the context holds something of another
// type. The reference stays valid as long as the context keeps the pointer.
PostingState &stateOf(documents::PostingContext &context)
{
    if (!context.kindState.has_value() || !std::any_cast<std::shared_ptr<PostingState>>(&context.kindState))
        context.kindState = std::make_shared<PostingState>();
    return *std::any_cast<std::shared_ptr<PostingState>>(context.kindState);
}

} // namespace

// Looks without creating: the result is null until a posting has made its state in this context,
// so callers must test it. The reads can be changed through it although the context is const,
// because the constness does not pass through the shared_ptr.
ItemCostPostingReads *PostingReadsOf(const documents::PostingContext &context)
{
    const auto *state = std::any_cast<std::shared_ptr<PostingState>>(&context.kindState);
    return state && *state ? &(*state)->itemCosts : nullptr;
}

namespace {

stock::ReceiptRounding roundingOf(const Rounding &r)
{
    // Filled by position: quantity, cost and amount digits, then method and switch. Swapping two
    // of the digit counts would still compile and would round the wrong figures.
    return {r.qtyDigits, r.costDigits, r.amountDigits, r.method, r.enabled};
}

bool averageMethod()
{
    // Case and outer spaces do not count, so " average " selects the average method; other values,
    // an empty one included, select the alternative.
    return COST_METHOD.trimmed().toUpper() == "AVERAGE";
}

bool serialsOn()
{
    return SERIAL_NUMBER.trimmed().toUpper() == "T";
}

// The orders of the working store a note reaches: the one of its number and
// those of its lines' purchase invoices (S_ID, S_REFNO, S_SETTLE).
std::vector<db::Row> ordersOfNote(db::Database stk, const QString &id, const QString &store)
{
    std::vector<db::Row> found;
    const QString order = db::scalar(stk, "SELECT S_REFNO_CALL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed();
    // Without this test a note with no order number would match orders whose own number is empty.
    if (!order.isEmpty())
        found = db::rows(stk,
                         "SELECT S_ID, S_REFNO, S_SETTLE FROM STK_MLEDGER WHERE S_DOCUMENT = 'P' AND S_STATUS = 'P'"
                         " AND S_STORE_FROM = ? AND S_REFNO = ?",
                         {store, order});
    // An order reached both by number and by invoice appears twice in the result. The callers just
    // test or stamp it, so the repetition does no harm.
    for (const db::Row &r : db::rows(stk,
                                     "SELECT S_ID, S_REFNO, S_SETTLE FROM STK_MLEDGER WHERE S_DOCUMENT = 'P'"
                                     " AND S_STATUS = 'P' AND S_STORE_FROM = ? AND S_INVOICENO IN"
                                     " (SELECT DISTINCT TRIM(S_INVOICENO_CALL) FROM STK_SLEDGER WHERE S_ID = ?"
                                     " AND TRIM(S_INVOICENO_CALL) > '')",
                                     {store, id}))
        found.push_back(r);
    return found;
}

// A refusal from inside the transaction, carrying the message for the user; the hooks that throw
// it have no return value to refuse with.
std::runtime_error refusal(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

} // namespace

// ---- checks --------------------------------------------------------------------

bool ReceivingPostingHooks::checkHeaderBeforeLines(const documents::PostingContext &context)
{
    // A supplier code of spaces counts as empty. A quiet run skips the message but is refused all
    // the same.
    if (!context.header.supplier.trimmed().isEmpty())
        return true;
    if (!context.settings.quiet)
        ui::showError(SupplierCodeEmptyText);
    return false;
}

// The order number to show in the message, taken from the first cancelled order found; empty when
// none is cancelled.
QString ReceivingPostingHooks::cancelledOrder(db::Database stk, const QString &id, const QString &store) const
{
    for (const db::Row &order : ordersOfNote(stk, id, store))
        if (order.at(2).toString().trimmed() == "C")
            return order.at(1).toString().trimmed();
    return QString();
}

bool ReceivingPostingHooks::checkBeforePosting(const documents::LedgerHeader &header, db::Database stk)
{
    // An early answer for the user, taken without a lock. An order can still be cancelled after
    // it, so beforePostingLines tests again while holding the order.
    const QString cancelled = cancelledOrder(stk, header.id, header.storeFrom.trimmed());
    if (!cancelled.isEmpty()) {
        ui::showError(CancelledOrderText(cancelled));
        return false;
    }
    // a note in transit is taken out of transit by the posting: without that
    // step nothing may be written
    if (!RegisteredPostingSteps().reverseTransit &&
        db::scalar(stk, "SELECT S_TRANSIT FROM STK_MLEDGER WHERE S_ID = ?", {header.id}).toString().trimmed() == "T") {
        ui::showError(NotAvailableText);
        return false;
    }
    return true;
}

// Stops at the first serial-tracked line whose serials do not pass. Lines are tested in number
// order, so the user is sent to the earliest faulty one.
bool ReceivingPostingHooks::checkItemsBeforePosting(const documents::LedgerHeader &header, db::Database app,
                                                    db::Database stk)
{
    if (!serialsOn())
        return true;
    QStringList keys;
    QSet<QString> seen;
    const std::vector<db::Row> lines =
        db::rows(stk, "SELECT S_SEQNO, S_PLUCODE, S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO",
                 {header.id});
    for (const db::Row &l : lines)
        addOnce(keys, seen, l.at(2).toString());
    // An item found here is tracked; one missing here is skipped in the loop below, so the map
    // serves both as the filter and as the source of the type.
    std::map<QString, QString> serialTypes;   // serial-tracked items and their type
    for (const db::Row &r :
         documents::RowsForKeys(app, "SELECT M_PLULINKID, M_TYPE FROM MAS_STOCK", "M_PLULINKID", keys, " AND M_SN = 'T'"))
        serialTypes[r.at(0).toString()] = r.at(1).toString().trimmed();
    // Leaves before the work folder and its buffer are made when no item on the note is tracked.
    if (serialTypes.empty())
        return true;
    // the buffer is this machine's and user's work table, as for the entry
    const QString folder = QDir(AppPath).filePath("Log/Temp/SNEntry/" + os::safeName(CurrentSession().UserCode()));
    // The folder has to exist before a file in it is given to the entry; mkpath also succeeds when
    // it is already there.
    QDir().mkpath(folder);
    documents::SerialEntry entry(app, stk, documents::SerialRule::Receiving(), QDir(folder).filePath("PosTmp.db"));
    for (const db::Row &l : lines) {
        const auto it = serialTypes.find(l.at(2).toString());
        if (it == serialTypes.end())
            continue;
        // The line takes an int, so the stored quantity, which may have decimals, is first brought
        // to a whole level.
        const documents::SerialLine line{header.id, l.at(0).toInt(), it->first, it->second,
                                         int(stock::WholeLevel(l.at(3).toDouble()))};
        if (!entry.Verdict(line)) {
            ui::showError(SerialNumberErrorText(l.at(1).toString().trimmed()));
            return false;
        }
    }
    return true;
}

// ---- inside the transaction ------------------------------------------------------

void ReceivingPostingHooks::openingUpdate(documents::PostingContext &context)
{
    const QString transit =
        db::scalar(context.stk, "SELECT S_TRANSIT FROM STK_MLEDGER WHERE S_ID = ?", {context.header.id}).toString();
    // A note that is not in transit needs no opening step.
    if (transit.trimmed() != "T")
        return;
    const PostingSteps &steps = RegisteredPostingSteps();
    // The same condition checkBeforePosting refuses, tested again because the flag is read afresh
    // here and going on would post a note that is still in transit.
    if (!steps.reverseTransit)
        throw refusal(NotAvailableText);
    steps.reverseTransit(context.stk, context.header.id, context.header.status, context.user, settings.showExpired);
}

// Loads the state in an order that matters: orders are locked before their figures are read, lines
// give the item keys, items show which are packages, packages give the components, and all of
// these together give the balance rows to lock. Nothing is loaded when the update does not post.
void ReceivingPostingHooks::beforePostingLines(documents::PostingContext &context, bool posts)
{
    if (!posts)
        return;
    PostingState &st = stateOf(context);
    const documents::LedgerHeader &h = context.header;
    st.store = h.storeFrom.trimmed();

    // the orders the note reaches: none may be cancelled, and each is held
    // by this transaction until it ends, so a cancellation waits for it
    for (const db::Row &order : ordersOfNote(context.stk, h.id, st.store)) {
        // One statement both locks and tests the order: a cancelled order does not match the
        // condition, so the count is 0 and not 1 and the posting is refused.
        const int held = db::exec(context.stk,
                                  "UPDATE STK_MLEDGER SET S_UPDATE = ? WHERE S_ID = ? AND COALESCE(S_SETTLE, 'N') <> 'C'",
                                  {QDateTime::currentDateTime(), order.at(0)});
        if (held != 1)
            throw refusal(CancelledOrderText(order.at(1).toString().trimmed()));
    }
    const QString orderRefNo =
        db::scalar(context.stk, "SELECT S_REFNO_CALL FROM STK_MLEDGER WHERE S_ID = ?", {h.id}).toString().trimmed();
    if (!orderRefNo.isEmpty()) {
        const std::vector<db::Row> found =
            db::rows(context.stk,
                     "SELECT S_ID, S_SETTLE, S_COMMIT_ADDED FROM STK_MLEDGER WHERE S_DOCUMENT = 'P' AND S_STATUS = 'P'"
                     " AND S_STORE_FROM = ? AND S_REFNO = ?",
                     {st.store, orderRefNo});
        // Finding no order is not an error: st.order stays empty and the lines fall back to their
        // invoices. If several orders share the number, the first row returned is used.
        if (!found.empty()) {
            FoundOrder order;
            order.id = found.front().at(0).toString();
            order.settle = found.front().at(1).toString().trimmed();
            order.committed = found.front().at(2).toString() == "T";
            // Read after the order's header was locked above. Both the item key and the line
            // number are in the map's key, so a note line whose item differs from the ordered one
            // finds no order line.
            for (const db::Row &l : db::rows(context.stk,
                                             "SELECT S_PLULINKID, S_SEQNO, S_QTY, S_SENTQTY, S_DUEQTY FROM STK_SLEDGER"
                                             " WHERE S_ID = ?",
                                             {order.id}))
                order.lines[{l.at(0).toString(), l.at(1).toInt()}] = {l.at(2).toDouble(), l.at(3).toDouble(),
                                                                     l.at(4).toDouble()};
            st.order = std::move(order);
        }
    }

    QStringList keys;
    QSet<QString> seenKeys;
    for (const db::Row &r : db::rows(context.stk,
                                     "SELECT S_SEQNO, S_STORE, S_DATE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY, S_FOC,"
                                     " S_COST, S_COSTTOTAL, S_COSTDISC, S_AVGCOST, S_EXPIRED, S_SEQNO_CALL,"
                                     " S_INVOICENO_CALL, S_CONTAINERDESC FROM STK_SLEDGER WHERE S_ID = ?",
                                     {h.id})) {
        NoteLine n;
        ReceivedLine &l = n.line;
        l.id = h.id;
        l.seqNo = r.at(0).toDouble();
        l.store = r.at(1).toString().trimmed();
        l.date = r.at(2).toDate();
        // Number and supplier come from the note's header; the line's own row is not asked for
        // them.
        l.refNo = h.refNo;
        l.supplier = h.supplier.trimmed();
        l.plucode = r.at(3).toString();
        l.linkcode = r.at(4).toString();
        l.plulinkid = r.at(5).toString();
        l.qty = r.at(6).toDouble();
        l.foc = r.at(7).toDouble();
        l.cost = r.at(8).toDouble();
        l.costTotal = r.at(9).toDouble();
        l.costDisc = r.at(10).toDouble();
        l.w1Cost = r.at(11).toDouble();
        l.expired = r.at(12).toDate();
        n.seqNoCall = r.at(13).toInt();
        n.invoiceNoCall = r.at(14).toString().trimmed();
        n.containerDesc = r.at(15).toString();
        addOnce(keys, seenKeys, l.plulinkid);
        if (!n.invoiceNoCall.isEmpty() && !st.invoices.contains(n.invoiceNoCall))
            st.invoices << n.invoiceNoCall;
        // Must stay last in the loop: l refers into n, and n is moved away here.
        st.lines.emplace(r.at(0).toInt(), std::move(n));
    }
    // Used twice, for the lines' items and then for components not among them. An item without a
    // master row simply gets no entry, and postLine decides whether that matters.
    const auto readItems = [&](const QStringList &wanted) {
        for (const db::Row &r : documents::RowsForKeys(context.app,
                                                       "SELECT M_PLULINKID, M_TYPE, M_COST_EFFECT, M_SN, M_UNITCOST"
                                                       " FROM MAS_STOCK",
                                                       "M_PLULINKID", wanted))
            st.items[r.at(0).toString()] = {r.at(1).toString().trimmed(), r.at(2).toString().trimmed(),
                                            r.at(3).toString().trimmed() == "T", r.at(4).toDouble()};
    };
    readItems(keys);
    QStringList packages, componentKeys;
    QSet<QString> seenComponents;
    // At this point st.items holds the lines' items alone, so a component that is itself a package
    // is not broken down further.
    for (const auto &[key, item] : st.items)
        if (item.type == "HM")
            packages << key;
    for (const db::Row &r : documents::RowsForKeys(context.app,
                                                   "SELECT M_PLULINKID, M_HMPLULINKID, M_HMPLUCODE, M_HMLINKCODE, M_QTY"
                                                   " FROM MAS_STOCK_HM",
                                                   "M_PLULINKID", packages)) {
        st.components[r.at(0).toString()].push_back(
            {r.at(1).toString(), r.at(2).toString(), r.at(3).toString(), r.at(4).toDouble()});
        // A component that is also a line of its own has been read already and is not asked for
        // again.
        if (!st.items.count(r.at(1).toString()))
            addOnce(componentKeys, seenComponents, r.at(1).toString());
    }
    // each package's parts in key order, sorted here: ordered by the engine,
    // each short slice of packages may walk the whole key index
    for (auto &[package, parts] : st.components)
        std::sort(parts.begin(), parts.end(), [](const auto &a, const auto &b) { return a.plulinkid < b.plulinkid; });
    readItems(componentKeys);
    // every balance row the lines write, read and locked a slice at a time
    QStringList balanceKeys = keys;
    // Starting from the lines' keys keeps the list free of repeats. With lines A and B, where A is
    // a package of B and C, the rows locked are A, B and C, with B once.
    QSet<QString> seenBalances = seenKeys;
    for (const auto &[package, parts] : st.components)
        for (const PackageComponent &c : parts)
            addOnce(balanceKeys, seenBalances, c.plulinkid);
    for (const db::Row &r : documents::RowsForKeyPairs(context.stk, stock::ReceiptRowsSelect(), "S_STORE", st.store,
                                                       "S_PLULINKID", balanceKeys, " WITH LOCK"))
        st.unwritten[r.at(0).toString()] = stock::ReceiptRowOf(r);
    // Holds all keys asked for, those without a balance row too; receiptRowOf sends the latter on
    // to have their row made.
    st.lockedUnwritten = seenBalances;
    // postLine uses this writer without a null test. That holds because the lines it needs are
    // filled in this same function.
    st.costLog = std::make_unique<stock::CostLogWriter>(context.his);
    st.balanceWrites = std::make_unique<stock::ReceiptWrites>(context.stk);
    // Skipped when neither cost step is registered, as nothing would use the reads.
    if (RegisteredPostingSteps().itemAndSupplierCosts || RegisteredPostingSteps().componentItemCosts)
        st.itemCosts = ReadItemCostPostingReads(context, h.supplier, keys);
    // With serial tracking off the map stays empty, so the serial loops in postLine run over
    // nothing.
    if (serialsOn())
        for (const db::Row &r : db::rows(context.stk,
                                         "SELECT S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN FROM STK_SLEDGER_SN"
                                         " WHERE S_ID = ? ORDER BY S_SEQNO, S_SN",
                                         {h.id}))
            st.serials[r.at(0).toInt()].push_back({r.at(1).toString(), r.at(2).toString(), r.at(3).toString()});
}

// Books one line in a fixed order: cost figures, released commitment, balances and serials by item
// type, the order line, then the supplier cost step. The commitment comes before the order line
// because it is limited by what was due before this receipt.
void ReceivingPostingHooks::postLine(documents::PostingContext &context, const documents::LedgerLine &ledgerLine)
{
    PostingState &st = stateOf(context);
    const auto found = st.lines.find(ledgerLine.seqNo);
    if (found == st.lines.end())
        return;
    const NoteLine &note = found->second;
    // A copy, since the item's type and cost effect are added below and the state keeps the line
    // as it was read.
    ReceivedLine line = note.line;
    const stock::ReceiptRounding r = roundingOf(settings.rounding);
    const QDateTime now = QDateTime::currentDateTime();
    const auto itemIt = st.items.find(line.plulinkid);
    // May be null. The line is then booked as plain stock, unless its balance row has to be made
    // and the unit cost is asked for.
    const ItemFacts *item = itemIt == st.items.end() ? nullptr : &itemIt->second;
    if (item) {
        line.itemType = item->type;
        line.costEffect = item->costEffect;
    }
    // Passed on as a callback, so a missing item master refuses the posting at the moment its cost
    // is needed and not before.
    const auto unitCostOf = [&](const QString &plulinkid, const QString &plucode) {
        const auto it = st.items.find(plulinkid);
        if (it == st.items.end())
            throw refusal(documents::NoItemText + "\r\n" + plucode);
        return it->second.unitCost;
    };
    const stock::ReceiptFigures figures{line.qty, line.foc, line.cost, line.costTotal};
    // Decided once per line and used again for a package's components, so they cannot follow
    // different rules.
    const bool averages = stock::AverageApplies(settings.value("CALCULATE_AVG_COST_RECEIVE") == "T",
                                                settings.is("CALCULATE_AVG_COST"), line.costTotal);
    // The components' log entries go under this key too, so they can be traced to the package line
    // that caused them.
    const stock::CostLogKey logKey{line.id, line.store, line.seqNo, line.date, line.linkcode};
    const stock::BalanceKey key{st.store, line.plucode, line.linkcode, line.plulinkid};

    // the line's own row: last purchase date and cost
    stock::ReceiptWrite write;
    write.lastPurchaseDate = context.header.date;
    write.lastPurchaseCost = line.cost;
    // A total of 90 for 10 units gives 9, whatever unit cost the line shows. With a quantity of 0
    // the cost is left unset instead of dividing by zero. Free goods are not part of the divisor.
    if (settings.is("UPDATE_COST_BY_TOTAL_DEVIDE_QTY")) {
        if (line.qty != 0)
            write.lastPurchaseCost = line.costTotal / line.qty;
        else
            write.lastPurchaseCost.reset();
    }

    // the order's commitment, at most what its line still holds, and only
    // for an order whose posting added it
    OrderLine *orderLine = nullptr;
    // Stays null when the order has no line with both this item and this number; the order's
    // figures are then left alone.
    if (st.order) {
        const auto it = st.order->lines.find({line.plulinkid, note.seqNoCall});
        if (it != st.order->lines.end())
            orderLine = &it->second;
    }
    if (note.seqNoCall > 0 && settings.value("PURCHASE_POSTING_WITHOUT_COMMIT_IN") == "F") {
        // For a committed order, receiving 10 with 6 due releases 6, and receiving 4 releases 4. A
        // negative due, left by an earlier over-delivery, releases 0.
        const auto bounded = [&](double due, bool committed) {
            return committed ? std::max(0.0, std::min(line.qty, due)) : 0.0;
        };
        if (st.order) {
            if (orderLine)
                write.commitRelease = bounded(orderLine->due, st.order->committed);
        } else if (!note.invoiceNoCall.isEmpty()) {
            const std::vector<db::Row> invoiceOrder =
                db::rows(context.stk,
                         "SELECT FIRST 1 S_COMMIT_ADDED FROM STK_MLEDGER WHERE S_DOCUMENT = 'P' AND S_STATUS = 'P'"
                         " AND S_STORE_FROM = ? AND S_INVOICENO = ?",
                         {st.store, note.invoiceNoCall});
            const QVariantList which{st.store, note.invoiceNoCall, line.plulinkid};
            if (!invoiceOrder.empty()) {
                // Must be read before the update below lowers the same column, or the release
                // would be limited by what is left after this receipt. A sum over no rows is null
                // and counts as 0.
                const double due = db::scalar(context.stk,
                                              "SELECT SUM(S_DUEQTY) FROM STK_SLEDGER WHERE S_DOCUMENT = 'P' AND S_STORE = ?"
                                              " AND S_INVOICENO = ? AND S_PLULINKID = ?",
                                              which)
                                       .toDouble();
                write.commitRelease = bounded(due, invoiceOrder.front().at(0).toString() == "T");
            }
            // the invoice's lines of this item take the receipt in whole units
            const double whole = double(stock::WholeLevel(line.qty));
            // The arithmetic is done in the statement, on the rows as they stand, so a later note
            // line of the same invoice and item reads a due already lowered by this one.
            db::exec(context.stk,
                     "UPDATE STK_SLEDGER SET S_DUEQTY = S_DUEQTY - ?, S_SENTQTY = S_SENTQTY + ?, S_CONTAINERDESC = ?"
                     " WHERE S_DOCUMENT = 'P' AND S_STORE = ? AND S_INVOICENO = ? AND S_PLULINKID = ?",
                     {whole, whole, note.containerDesc, st.store, note.invoiceNoCall, line.plulinkid});
        }
    }

    try {
        // Taken before the branches because each of them writes this row, even for an item kept
        // out of stock.
        const stock::ReceiptRow row =
            receiptRowOf(st, context.stk, key, [&] { return unitCostOf(line.plulinkid, line.plucode); });
        if (line.itemType == "SI") {
            // an item kept out of stock: its row keeps the receipt's date,
            // cost and released commitment, and no quantity
            stock::WriteReceipt(context.stk, key, row, write, r, now, st.balanceWrites.get());
        } else if (line.itemType != "HM") {
            if (averages) {
                // Works from the balance and average before this receipt. If the write came first,
                // the received quantity would be counted twice.
                const stock::AverageOutcome a =
                    stock::PlainItemAverage(row.balance, row.average, figures, averageMethod(), r);
                write.average = a.average;
                if (a.log)
                    st.costLog->add(logKey, *a.log);
            }
            // Free goods enter stock but add no cost: 10 bought and 2 free make 12 units that
            // share the line's total.
            write.received = line.qty + line.foc;
            write.receivedCost = line.costTotal;
            stock::WriteReceipt(context.stk, key, row, write, r, now, st.balanceWrites.get());
            if (item && item->serial)
                for (const SerialOfLine &s : st.serials[ledgerLine.seqNo])
                    stock::SerialIn(context.stk, {s.plulinkid, s.serial, st.store, context.header.date,
                                                  context.header.refNo, QStringLiteral("R")},
                                    context.today);
        } else {
            // A package's own row gets an average from the receipt alone and no quantity; the
            // stock is carried by its components.
            if (averages)
                write.average = stock::PackageRowAverage(figures, averageMethod(), r);
            stock::WriteReceipt(context.stk, key, row, write, r, now, st.balanceWrites.get());
            const bool bearsCost = line.costEffect == "T";
            // A package without components passes through here without moving any stock.
            for (const PackageComponent &c : st.components[line.plulinkid]) {
                const stock::BalanceKey componentKey{st.store, c.plucode, c.linkcode, c.plulinkid};
                const stock::ReceiptRow comp =
                    receiptRowOf(st, context.stk, componentKey, [&] { return unitCostOf(c.plulinkid, c.plucode); });
                stock::ReceiptWrite w;
                w.writesCodes = true;
                // When the package does not pass on its cost, the component's average and received
                // cost are left unset and just its quantity moves.
                if (bearsCost) {
                    if (averages) {
                        const stock::AverageOutcome a = stock::ComponentAverage(
                            comp.balance, comp.average, c.unitsPerPackage, figures, averageMethod(), r);
                        w.average = a.average;
                        if (a.log)
                            st.costLog->add(logKey, *a.log);
                    }
                    w.receivedCost = line.costTotal;
                }
                // With 2 units per package, 5 packages bought and 1 free add 12 units of the
                // component.
                w.received = c.unitsPerPackage * (line.qty + line.foc);
                stock::WriteReceipt(context.stk, componentKey, comp, w, r, now, st.balanceWrites.get());
                if (const auto &step = RegisteredPostingSteps().componentItemCosts) {
                    // Steps that read balances from the database would miss writes still held in
                    // memory. Where no step does so, the flush is skipped and the writes stay
                    // grouped.
                    if (RegisteredPostingSteps().costStepsReadBalances && st.balanceWrites)
                        st.balanceWrites->flush();
                    step(context, line, c);
                }
            }
            if (item && item->serial)
                for (const SerialOfLine &s : st.serials[ledgerLine.seqNo])
                    stock::SerialIn(context.stk, {s.hmPlulinkid, s.serial, st.store, context.header.date,
                                                  context.header.refNo, QStringLiteral("R")},
                                    context.today);
        }
    } catch (const stock::ZeroQuantityError &) {
        // The calculation's error names no item, so it is turned into a refusal that tells the
        // user which line to correct.
        throw refusal("Sku Code : " + line.plucode.trimmed() + "\r\n" +
                      "Cost cannot be divided by a received quantity of 0.");
    }

    // the order line takes the receipt (an order settled by hand keeps its figures)
    if (st.order && orderLine && st.order->settle != "Y") {
        // Of 10 ordered with 4 already received, a receipt of 5 gives 9 received and 1 due. With 8
        // already received it gives 13 and -3: over-delivery shows as a negative due. The copy in
        // memory is changed first, so a later note line on this order line continues from it.
        orderLine->sent = r.qty(orderLine->sent + line.qty);
        orderLine->due = r.qty(orderLine->qty - orderLine->sent);
        db::exec(context.stk, "UPDATE STK_SLEDGER SET S_SENTQTY = ?, S_DUEQTY = ? WHERE S_ID = ? AND S_SEQNO = ?",
                 {orderLine->sent, orderLine->due, st.order->id, note.seqNoCall});
        st.anyOrderLine = true;
    }
    // Runs after the line's balances are booked; a step that reads them needs the held writes out
    // first.
    if (const auto &step = RegisteredPostingSteps().itemAndSupplierCosts) {
        if (RegisteredPostingSteps().costStepsReadBalances && st.balanceWrites)
            st.balanceWrites->flush();
        step(context, line);
    }
}

// Column names and values for the posted lines. A supplier with a tax number yields an empty list,
// so the lines keep the tax codes they have.
std::vector<std::pair<QString, QVariant>> ReceivingPostingHooks::postedLinesValues(
    const documents::PostingContext &context)
{
    const QString gstNo =
        db::scalar(context.stk, "SELECT S_GST_NO FROM STK_MLEDGER WHERE S_ID = ?", {context.header.id}).toString();
    if (!gstNo.trimmed().isEmpty())
        return {};
    // a supplier without a tax number: the lines take the installation's
    // code for such suppliers, with its transaction and group
    const QString code = settings.value("NON_GST_TAXCODE_RECV");
    const std::vector<db::Row> tax =
        db::rows(context.app,
                 "SELECT FIRST 1 M_TAX_TRANSACTION, M_TAX_GROUP FROM MAS_TAX WHERE M_TAX_SYSTEM = '1'"
                 " AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T' AND M_TAX_SYMBOL = ?",
                 {code});
    // If no active input tax matches the code, transaction and group become empty text while the
    // code itself is still returned.
    const QString trans = tax.empty() ? QString() : tax.front().at(0).toString();
    const QString group = tax.empty() ? QString() : tax.front().at(1).toString();
    return {{"S_GST_CODE_I", code}, {"S_GST_TRANS_I", trans}, {"S_GST_TYPE_I", group}};
}

void ReceivingPostingHooks::afterPostingLines(documents::PostingContext &context, bool posts)
{
    if (!posts)
        return;
    PostingState &st = stateOf(context);
    // Rows held back for grouping have to reach the database before the posting ends; receiptRowOf
    // and the cost steps flush just when they need to read.
    if (st.balanceWrites)
        st.balanceWrites->flush();
    if (st.costLog)
        st.costLog->flush();
    const stock::ReceiptRounding r = roundingOf(settings.rounding);
    if (st.order) {
        // Complete when no line was ordered for more than it has received; over-delivered lines
        // count as complete and nulls as 0.
        bool complete = !db::exists(context.stk,
                                    "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ? AND COALESCE(S_QTY, 0) > COALESCE(S_SENTQTY, 0)",
                                    {st.order->id});
        // When an order may be received just once, nothing more will come: the remaining due is
        // released and the order is closed even if it was delivered short.
        if (settings.is("RETRIEVE_BY_RECEIVING_ONCE_ONLY") && settings.is("SETTLE_PURCHASE_AFTER_POSTED")) {
            std::unique_ptr<DueReleaseView> view = options.dueReleaseView ? options.dueReleaseView() : nullptr;
            ReleaseDueQuantities(context.stk, st.order->id, r, view.get(), options.pause);
            complete = true;
        }
        // Needs no test for a cancelled order, because beforePostingLines stamped and thereby
        // locked this one in the same transaction.
        db::exec(context.stk, "UPDATE STK_MLEDGER SET S_SETTLE = ?, S_UPDATE = ? WHERE S_ID = ?",
                 {complete ? "Y" : "K", QDateTime::currentDateTime(), st.order->id});
    }
    // the purchase orders of the lines' invoices by what is still due on
    // them (a delivery order's settle flag is its packing state: only
    // purchase orders are touched)
    for (const QString &invoice : st.invoices) {
        // A sum without grouping returns exactly one row even when nothing matches, so front() is
        // valid; its nulls then read as 0.
        const db::Row sums = db::rows(context.stk,
                                      "SELECT SUM(S_QTY), SUM(S_DUEQTY), SUM(S_SENTQTY) FROM STK_SLEDGER"
                                      " WHERE S_DOCUMENT = 'P' AND S_STORE = ? AND S_INVOICENO = ?",
                                      {st.store, invoice})
                                 .front();
        const qint64 sumQty = stock::WholeLevel(sums.at(0).toDouble());
        const qint64 dueQty = stock::WholeLevel(sums.at(1).toDouble());
        // With 10 ordered, 10 still due gives "N", 4 due gives "K", and 0 or a negative due gives
        // "Y".
        const QString flag = sumQty == dueQty ? "N" : dueQty > 0 ? "K" : "Y";
        // Comes after the update of the note's own order, so for an order reached by number and by
        // invoice this flag is the one that stays.
        db::exec(context.stk,
                 "UPDATE STK_MLEDGER SET S_SETTLE = ? WHERE S_STORE_FROM = ? AND S_INVOICENO = ? AND S_DOCUMENT = 'P'"
                 " AND COALESCE(S_SETTLE, 'N') <> 'C'",
                 {flag, st.store, invoice});
    }
}

// ---- registration and callers ----------------------------------------------------

std::shared_ptr<ReceivingPostingHooks> RegisteredReceivingHooks()
{
    // The shared instance, not a copy: options changed through it apply to later postings as well,
    // so a caller that changes them has to put them back. Null when the kind is not registered or
    // its hooks are of another class.
    const documents::RegisteredKind *kind = documents::FindKind("R");
    return kind ? std::dynamic_pointer_cast<ReceivingPostingHooks>(kind->hooks) : nullptr;
}

documents::PostingSettings SettingsOfSender(PostSender sender, documents::PostingSettings settings)
{
    return documents::PostingSettings::ForSender(sender, std::move(settings));
}

// The entry for callers: refuses a read-only module before anything else, adapts the settings to
// the sender and posts the current note with the status of the current folder.
documents::PostingResult PostReceiving(TdmReceiving &dm, PostSender sender, documents::PostingSettings settings,
                                       documents::EditState state)
{
    if (dm.Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return documents::PostingResult::Refused;
    }
    settings = SettingsOfSender(sender, std::move(settings));
    // Set after the sender's settings are made, so the history database comes from this data
    // module whatever the caller passed in.
    settings.history = dm.his();
    return documents::DocumentPosting(dm, settings)
        .Update(dm.CurrentId, documents::FolderStatus(dm.CurrentFolder()), state);
}

} // namespace receiving
