/*
 * Posts quotations, sales orders and deliveries through hook classes, and also cancels, settles,
 * numbers and batch-posts them. For orders and deliveries, beginPosting locks the linked document
 * and leaves a state struct in context.kindState; postLine and afterPostingLines read it back, and
 * without it they leave the linked document alone. An order moves the sent and due quantities of
 * its quotation, a delivery those of its order, and the linked header's S_SETTLE then becomes K or
 * Y. Orders add to the committed stock; deliveries, cancels and settlements take it off again.
 */
#include "SalesPosting.h"
#include "documents/DocumentPosting.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/LostCommit.h"
#include "platform/ui/ShowOutcome.h"
#include "platform/db/SharedRows.h"
#include "DeliveryFiles.h"
#include "DeliveryPacking.h"
#include "SalesDocTools.h"
#include "dm_Sales.h"

#include "documents/SerialEntry.h"
#include "platform/db/Errors.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"

#include "documents/LedgerRules.h"
#include "documents/uni_StockW.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "stock/StockLedger.h"

#include <QDateTime>
#include <QDir>
#include <cmath>
#include <stdexcept>
#include <algorithm>
#include <map>

namespace sales {

const QString CustomerEmptyText = QStringLiteral("Customer Code Empty !\r\nPlease key in the customer code.");
const QString CancelSettledText = QStringLiteral("Cancel Denied !\r\nDocument was settled.");
const QString CancelCancelledText = QStringLiteral("Cancel Denied !\r\nDocument was cancelled.");
const QString ConfirmCancelText = QStringLiteral("Confirm To CANCEL The Un-Retrieve/Partial Document ?");
const QString SettlementDoneText = QStringLiteral("Settlement Done!");

QString SettleQuestion(const QString &refNo) { return "Are You Sure Want Settle Order " + refNo; }

// Blank and exactly ten zeros both mean "no link". Deliveries use the same rule for their order
// number through findOrder, so a change here affects both kinds of link.
bool NoQuotation(const QString &refNoCall)
{
    const QString r = refNoCall.trimmed();
    return r.isEmpty() || r == "0000000000";
}

namespace {

// A NULL column comes out as an empty string, so the flag comparisons below need no separate null
// test.
QString text(const QVariant &v) { return v.toString().trimmed(); }

// Quantities are compared with == and < after this rounding, so both sides of a comparison have to
// pass through it; a raw double could differ in its last digits and count as a different quantity.
double roundQty(double value)
{
    return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

// What one sales-order posting keeps between its hooks.
struct OrderPosting {
    // With an empty id the order still reserves its stock, but postLine and afterPostingLines
    // leave all quotation rows untouched.
    QString quotationId;              // the linked quotation, locked; empty: none
    // A value of 0, which a NULL column also gives, marks an order line that did not come from the
    // quotation.
    std::map<int, int> seqNoCall;     // order line -> quotation line
};

} // namespace

// ---- the hooks ------------------------------------------------------------------------

bool QuotationHooks::checkHeaderBeforeLines(const documents::PostingContext &context)
{
    if (!context.header.customer.trimmed().isEmpty())
        return true;
    // A quiet run is refused just the same; it only loses the message.
    if (!context.settings.quiet)
        ui::showError(CustomerEmptyText);
    return false;
}

void QuotationHooks::beforePostingLines(documents::PostingContext &context, bool)
{
    // the document's validity (and an order's shipping) counts from the
    // posting day when the posting put today's date on it
    if (!context.settings.replaceDocDate || AUTO_EFFECT_VALID_SHIPPING_DATE.trimmed().toUpper() != "T")
        return;
    // The posting's own day wins over the computer's clock, which is read only when the context
    // carries no valid date.
    const QDate today = context.today.isValid() ? context.today : QDate::currentDate();
    // Counted in whole days from the posting day: with VALID_DAYS at 30, a posting on 1 March is
    // valid until 31 March. The constant of the same name is the fallback handed to NumberSetting.
    const QDateTime valid = documents::DayOf(today.addDays(qint64(NumberSetting("VALID_DAYS", VALID_DAYS))));
    // Kinds with a shipping date get both dates in one statement; the others leave S_SHIPDATE as
    // it is.
    if (d.shipDate) {
        const QDateTime ship = documents::DayOf(today.addDays(qint64(NumberSetting("CUST_SHIP_DAYS", CUST_SHIP_DAYS))));
        db::exec(context.stk, "UPDATE STK_MLEDGER SET S_VALIDDATE = ?, S_SHIPDATE = ? WHERE S_ID = ?",
                 {valid, ship, context.header.id});
    } else {
        db::exec(context.stk, "UPDATE STK_MLEDGER SET S_VALIDDATE = ? WHERE S_ID = ?", {valid, context.header.id});
    }
}

// Finds the quotation by store and number, locks its header, and notes which quotation line each
// order line came from. The lines are read after the lock, and only when a quotation was found.
void SalesOrderHooks::beginPosting(documents::PostingContext &context)
{
    OrderPosting state;
    const QString refNoCall = text(db::scalar(context.stk, "SELECT S_REFNO_CALL FROM STK_MLEDGER WHERE S_ID = ?",
                                              {context.header.id}));
    if (!NoQuotation(refNoCall)) {
        // The quotation is held until the posting ends: two orders of one
        // quotation move its lines one after the other, and a cancel of the
        // quotation comes wholly before or wholly after this posting.
        const auto locked = documents::AfterWriteCollision([&] {
            // Only a posted quotation of the order's own store matches. When none does, the result
            // is empty and the order is posted as if it had no link; this is not treated as an
            // error.
            return db::rows(context.stk,
                            "SELECT S_ID FROM STK_MLEDGER WHERE S_DOCUMENT = 'Q' AND S_STATUS = 'P'"
                            " AND S_STORE_FROM = ? AND S_REFNO = ? WITH LOCK",
                            {context.header.storeFrom.trimmed(), refNoCall});
        });
        if (!locked.empty())
            state.quotationId = locked.front().at(0).toString();
    }
    if (!state.quotationId.isEmpty())
        for (const db::Row &r : db::rows(context.stk, "SELECT S_SEQNO, S_SEQNO_CALL FROM STK_SLEDGER WHERE S_ID = ?",
                                         {context.header.id}))
            state.seqNoCall[r.at(0).toInt()] = r.at(1).toInt();
    // Stored even when there is no quotation, so the later hooks find a state with an empty id
    // rather than no state.
    context.kindState = state;
}

// Reserves the ordered quantity at the store, then moves the same quantity from due to sent on the
// quotation line. The reservation comes first and does not depend on the link, so an order without
// a quotation stops halfway through.
void SalesOrderHooks::postLine(documents::PostingContext &context, const documents::LedgerLine &line)
{
    const double qty = roundQty(line.qty);
    const stock::BalanceKey key{context.header.storeFrom.trimmed(), line.plucode, line.linkcode, line.plulinkid};
    // A false result leads to creating the balance row and adding the quantity a second time.
    // Without that second call the new row would lack this order's reservation.
    if (!stock::AddCommitOut(context.stk, key, qty)) {
        stock::EnsureBalanceRow(context.stk, key, context.unitCost(line.plulinkid), stock::NewRowOf::SalesOrder);
        stock::AddCommitOut(context.stk, key, qty);
    }
    // The pointer form of any_cast gives null instead of throwing when the context holds nothing
    // or another type.
    const auto *state = std::any_cast<OrderPosting>(&context.kindState);
    if (!state || state->quotationId.isEmpty())
        return;
    const auto call = state->seqNoCall.find(line.seqNo);
    if (call == state->seqNoCall.end() || call->second == 0)
        return;
    // The item link must match as well as the line number. If the order line now holds a different
    // item than the quotation line, no row is found and the quotation keeps its figures.
    const auto quoted = db::rows(context.stk,
                                 "SELECT S_QTY, S_SENTQTY FROM STK_SLEDGER WHERE S_ID = ? AND S_PLULINKID = ?"
                                 " AND S_SEQNO = ?",
                                 {state->quotationId, line.plulinkid, call->second});
    if (quoted.empty())
        return;
    // With 10 quoted and 4 sent, ordering 3 gives sent 7 and due 3. Ordering 8 instead gives sent
    // 12 and due -2: due is not cut off at 0 here, so readers of S_DUEQTY have to expect negative
    // values.
    const double sent = roundQty(quoted.front().at(1).toDouble() + qty);
    const double due = roundQty(quoted.front().at(0).toDouble() - sent);
    // Writes figures computed from the row read above, so it relies on the header lock from
    // beginPosting to keep another order of this quotation from changing the line in between.
    db::exec(context.stk, "UPDATE STK_SLEDGER SET S_SENTQTY = ?, S_DUEQTY = ? WHERE S_ID = ? AND S_SEQNO = ?",
             {sent, due, state->quotationId, call->second});
}

// Looks at all lines of the quotation, not just those this order used. Quoted lines of 10 and 5
// with 10 and 2 sent leave it at K; once the second line reaches 5 it becomes Y. Nothing is
// written when the run does not post.
void SalesOrderHooks::afterPostingLines(documents::PostingContext &context, bool posts)
{
    const auto *state = std::any_cast<OrderPosting>(&context.kindState);
    if (!posts || !state || state->quotationId.isEmpty())
        return;
    // sent 12 of 10 counts as complete
    const bool open = db::exists(context.stk,
                                 "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ? AND COALESCE(S_QTY, 0) > COALESCE(S_SENTQTY, 0)",
                                 {state->quotationId});
    // a quotation cancelled before this posting stays cancelled
    db::exec(context.stk,
             "UPDATE STK_MLEDGER SET S_SETTLE = CASE WHEN S_SETTLE = 'C' THEN 'C' ELSE ? END, S_UPDATE = ?"
             " WHERE S_ID = ?",
             {open ? QStringLiteral("K") : QStringLiteral("Y"), QDateTime::currentDateTime(), state->quotationId});
}

// ---- cancel and settlement -------------------------------------------------------------

namespace {

enum class Ending { Cancel, Settle };

// Ends an open document: the flag by one conditional write, and for an
// order the release of what is still due, in one transaction. Nothing is
// released unless this call changed the flag.
documents::PostingResult endDocument(TdmSalesDocument &dm, const QString &id, Ending ending)
{
    const bool cancel = ending == Ending::Cancel;
    db::Database stk = dm.stk();
    try {
        db::Transaction tx(stk);
        // The WHERE clause is the real check of the document's state, made in the same step as the
        // write, so of two users ending one document only one gets a changed row. COALESCE is
        // needed because NULL NOT IN (...) is not true in SQL, and a document with no flag yet
        // could then not be ended.
        const int changed = documents::AfterWriteCollision([&] {
            return db::exec(stk,
                            "UPDATE STK_MLEDGER SET S_SETTLE = ?, S_UPDATE = ? WHERE S_ID = ? AND S_STATUS = 'P'"
                            " AND COALESCE(S_SETTLE, 'N') NOT IN ('Y', 'C')",
                            {cancel ? QStringLiteral("C") : QStringLiteral("Y"), QDateTime::currentDateTime(), id});
        });
        if (changed != 1) {
            // another user settled or cancelled it first: nothing is released
            if (cancel) {
                // The flag is read again only to pick the message: Y or C tells who was faster,
                // and anything else, such as a document that is no longer posted, gets the general
                // text. A settlement returns without a message.
                const QString now = text(db::scalar(stk, "SELECT S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {id}));
                ui::showError(now == "Y"   ? CancelSettledText
                              : now == "C" ? CancelCancelledText
                                           : documents::DocumentChangedText);
            }
            return documents::PostingResult::Changed;
        }
        if (cancel)
            TryWriteStockLog("#3  ", dm.UserCode(), dm.kind().caption, "Cancel", AppPath, id);
        // Only the order kind has reservations to give back; for other kinds the flag is the whole
        // change.
        if (dm.kind().letter == "S") {
            const QString store = text(db::scalar(stk, "SELECT S_STORE_FROM FROM STK_MLEDGER WHERE S_ID = ?", {id}));
            for (const db::Row &l : db::rows(stk,
                                             "SELECT S_PLUCODE, S_LINKCODE, S_PLULINKID, S_DUEQTY FROM STK_SLEDGER"
                                             " WHERE S_ID = ? ORDER BY S_SEQNO",
                                             {id})) {
                // an over-delivered line (due below 0) has nothing left to release
                const double due = std::max(roundQty(l.at(3).toDouble()), 0.0);
                // A due of 4 releases 4. A due of -2 was raised to 0 above and is skipped, since
                // releasing it would add to the committed stock instead of lowering it.
                if (due == 0)
                    continue;
                const stock::BalanceKey key{store, text(l.at(0)), text(l.at(1)), text(l.at(2))};
                // The negative quantity takes off what SalesOrderHooks::postLine added, with the
                // same fallback of creating the balance row and calling again.
                if (!stock::AddCommitOut(stk, key, -due)) {
                    // This context exists only to ask unitCost for the item, so the application
                    // database is the one field it gets.
                    documents::PostingContext item;
                    item.app = dm.app();
                    stock::EnsureBalanceRow(stk, key, item.unitCost(key.plulinkid), stock::NewRowOf::SalesOrder);
                    stock::AddCommitOut(stk, key, -due);
                }
            }
        }
        tx.commit(db::CommitProof(stk, dm.kind().headerTable, "S_ID = ?", {id}));
    } catch (const std::exception &e) {
        // a commit the connection cut is told as the databases tell it
        // (one the server completed is logged as the cancel or settlement it is)
        const db::RunOutcome outcome =
            db::failedRun(e, QString(), cancel ? QStringLiteral("Cancel") : QStringLiteral("Settle"));
        TryWriteStockLog("#3  ", dm.UserCode(), dm.kind().caption, outcome.logWord, AppPath, id);
        ui::showOutcome(outcome);
        // An exception does not prove that the commit failed. If the outcome says the server
        // completed it, the function falls through to Done, and the caller treats the document as
        // ended.
        if (outcome.outcome != db::CommitOutcome::Committed)
            return documents::PostingResult::RolledBack;
    }
    return documents::PostingResult::Done;
}

} // namespace

// The flag tests here give a quick answer before the question is shown. They do not protect the
// write: the document can change while the user thinks, and endDocument therefore tests the flag
// again in its update.
documents::PostingResult CancelSalesDocument(TdmSalesDocument &dm, const QString &id, bool confirm)
{
    const QString settle = text(db::scalar(dm.stk(), "SELECT S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {id}));
    if (settle == "Y") {
        ui::showError(CancelSettledText);
        return documents::PostingResult::Refused;
    }
    if (settle == "C") {
        ui::showError(CancelCancelledText);
        return documents::PostingResult::Refused;
    }
    // Declining returns Cancelled, which means the user's "no" and not that the document was
    // cancelled; a successful cancel returns Done.
    if (confirm && !ui::confirm(ConfirmCancelText))
        return documents::PostingResult::Cancelled;
    return endDocument(dm, id, Ending::Cancel);
}

// Refuses without a message when the order is gone, has no number, is not posted or is already
// ended, so a caller that wants to tell the user must look at the result. Like a cancel, settling
// releases what is still due.
documents::PostingResult SettleSalesOrder(TdmSalesDocument &dm, const QString &id, bool confirm)
{
    const auto h = db::rows(dm.stk(), "SELECT S_REFNO, S_STATUS, S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {id});
    // a cancelled order released its dues already: it is skipped as a settled one is
    if (h.empty() || text(h.front().at(0)).isEmpty() || text(h.front().at(1)) != "P" ||
        text(h.front().at(2)) == "Y" || text(h.front().at(2)) == "C")
        return documents::PostingResult::Refused;
    if (confirm && !ui::confirm(SettleQuestion(h.front().at(0).toString())))
        return documents::PostingResult::Cancelled;
    const documents::PostingResult result = endDocument(dm, id, Ending::Settle);
    // Shown only after endDocument has returned Done, so the user is not told of a settlement that
    // was rolled back or lost to another user.
    if (result == documents::PostingResult::Done)
        ui::showInfo(SettlementDoneText);
    return result;
}

// ---- the pick list ---------------------------------------------------------------------

PickCondition QuotationPickFilter(const QString &store, bool onlyValid, const QDate &today, const PickListUser &user,
                                  bool afterPosting)
{
    // The text and the values grow together: each ? added to the SQL needs its value appended at
    // the same point, because they are matched by position.
    PickCondition c;
    if (onlyValid) {
        // valid until today at least
        c.sql = QStringLiteral("S_VALIDDATE > ? AND ");
        // The comparison is strict, so the bound is the day before: on the 15th the bound is the
        // 14th, a quotation valid until the 15th is listed and one valid until the 14th is not.
        c.values << documents::DayOf(today.addDays(-1));
    }
    c.sql += QStringLiteral("S_DOCUMENT = 'Q' AND S_STATUS = 'P' AND S_SETTLE <> 'Y' AND S_SETTLE <> 'C'"
                            " AND S_STORE_FROM = ?");
    c.values << store;
    // Link type 0 sees all quotations of the store. Other users see those of their own salesperson
    // code, or those carrying their group in S_APPROVE_NAME_1 when they work by group; after a
    // posting the salesperson rule applies even to group users.
    if (user.linkType != 0) {
        if (afterPosting || !user.byGroup) {
            c.sql += QStringLiteral(" AND S_SALESPERSON = ?");
            c.values << user.code;
        } else {
            c.sql += QStringLiteral(" AND S_APPROVE_NAME_1 = ?");
            c.values << user.group;
        }
    }
    return c;
}

// ---- the quotation link ----------------------------------------------------------------

std::vector<std::pair<QString, QVariant>> QuotationHeaderValues(db::Database stk, const QString &quotationId,
                                                                bool withTotals, double orderTotal)
{
    // These names serve three times: as the SELECT list, as the target fields, and by position for
    // reading the row. Adding a field here is enough, provided the source and target columns have
    // the same name.
    static const QStringList copied = {"S_USER",     "S_REMARK",   "S_MEMO",    "S_SHIPDESC", "S_SHIP1",
                                       "S_SHIP2",    "S_SHIP3",    "S_SHIPPOST", "S_SHIPTEL", "S_SHIPFAX",
                                       "S_SHIPPTC",  "S_TERMS",    "S_SALESPERSON"};
    const auto found = db::rows(stk,
                                "SELECT S_REFNO, S_CUSTOMER, S_TOTALDISC, " + copied.join(", ") +
                                    " FROM STK_MLEDGER WHERE S_ID = ? AND S_DOCUMENT = 'Q'",
                                {quotationId});
    std::vector<std::pair<QString, QVariant>> values;
    // An empty list means that the id is not a quotation, so the caller gets no fields to set
    // rather than blank ones.
    if (found.empty())
        return values;
    const db::Row &q = found.front();
    // The link number belongs to the totals part: without withTotals the customer and shipping
    // fields are copied, but the result does not tie the order to the quotation.
    if (withTotals)
        values.emplace_back("S_REFNO_CALL", q.at(0));
    values.emplace_back("S_CUSTOMER", q.at(1));
    if (withTotals) {
        // The discount is rounded before it is subtracted, so the stored discount and net total
        // agree. An order total of 100.00 with a quotation discount of 10.00 gives a net total of
        // 90.00.
        const double discount =
            RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, q.at(2).toDouble());
        values.emplace_back("S_TOTALDISC", discount);
        values.emplace_back("S_NETTOTAL", RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION,
                                                     orderTotal - discount));
    }
    // The offset 3 skips S_REFNO, S_CUSTOMER and S_TOTALDISC at the front of the SELECT; another
    // column put before the copied ones has to raise it.
    for (int i = 0; i < copied.size(); ++i)
        values.emplace_back(copied[i], q.at(3 + i));
    return values;
}

} // namespace sales

// ---- the delivery order ------------------------------------------------------------------

namespace sales {

const QString QtyNotDueAllText = QStringLiteral(
    "Quantity Not Due All !\n\rSame Deposit Amount Will Display In Next D/O Again .\n\r\n\rAre You Sure Want To Continue ?");
const QString CheckedQtyQuestion = QStringLiteral("Confirm To Update [CHECKED] Qty ?");
const QString BatchHoldQuestion = QStringLiteral("Are you sure want to Batch Update [Hold]?");

QString DeliverySerialErrorText(const QString &plucode)
{
    return "Plu Code : " + plucode + "\r\n" + "Serial Number Error !";
}
QString OrderCancelledText(const QString &orderRefNo) { return "Sales Order Cancelled !\r\n" + orderRefNo; }
QString InvoiceCreatedText(const QString &number, const QString &id)
{
    return "New Invoice No# created successfully - #" + number + "\n\r" + id;
}
QString InvoiceErrorText(const QString &id) { return "New Invoice No# Error\n\r" + id; }
QString RegenerateQuestion(const QString &id)
{
    return "Are you sure want to Re-generate Invoice No. for\n\r" + id + " ?";
}

// Reads Setup.ini anew on each call, so the values are those of the moment and are not kept
// between calls.
DeliveryPostingSettings DeliveryPostingSettings::FromProgram()
{
    const ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    const auto flag = [&](const char *key, const char *fallback) {
        return setup.readString("GENERAL", key, fallback).trimmed().toUpper();
    };
    DeliveryPostingSettings s;
    // The switches treat odd values differently: the invoice number is on unless the entry is F,
    // while the export and the serial numbers are off unless the entry is T. An entry of X
    // therefore turns the first on and leaves the others off.
    s.showInvoice = flag("SHOW_INVOICE_DELIVERY", "T") != "F";
    s.postingExport = flag("POSTING_EXPORT_CURRTOTOL_DELIVERY", "F") == "T";
    s.serials = flag("SERIAL_NUMBER", "F") == "T";
    return s;
}

namespace {

// Holds the one exporter of the program, created at first use. It is returned by reference so that
// SetDeliveryExport can assign a new one, which then serves all later postings; afterCommit skips
// an empty one.
DeliveryExport &registeredExport()
{
    // the comma file of the posted lines for the customer types chosen,
    // sent to the FTP server; its send reports when it ends
    static DeliveryExport exporter = [](TdmStkMain &document, const QString &id) {
        ExportPostedDelivery(document.app(), document.stk(), id, PostingExportSettings::FromProgram());
    };
    return exporter;
}

// An item as the delivery's posting needs it.
struct DeliveryItem {
    QString type;
    bool serial = false;
    // Read from the package's own row: when set, each component is posted with the full amount of
    // the package line, otherwise with 0.
    bool costEffect = false;
    double unitCost = 0;
};
struct Component {
    stock::BalanceKey key;   // the store is filled in by the posting
    double qty = 0;          // per package
    double unitCost = 0;
};
struct DeliveryLine {
    // The line number in the sales order; 0 or less means the line was not taken from an order.
    int seqNoCall = 0;
    double total = 0;
};
// The document's own sales order (S_REFNO_CALL of its store).
struct SalesOrderRef {
    QString id, refNo, settle;
};

// What one delivery posting keeps between its hooks.
struct DeliveryPosting {
    // Empty when the delivery names no order, or when no posted order of that store has the
    // number.
    std::optional<SalesOrderRef> order;
    std::map<int, DeliveryLine> lines;                        // by S_SEQNO
    std::map<QString, DeliveryItem> items;                    // by S_PLULINKID
    std::map<QString, std::vector<Component>> components;     // package -> its components
    // The first string may be empty in a package line; the serial then belongs to the package
    // itself and not to a component.
    std::map<int, std::vector<std::pair<QString, QString>>> serials;   // S_SEQNO -> (S_HMPLULINKID, S_SN)
    QString serialStatus;   // "T" out, "F" back in (a return)
    // Stays empty when the document already had a number or numbering is off, and afterCommit then
    // announces nothing.
    QString invoiceNo;      // taken by this posting
};

// Runs `read` for the keys a slice at a time (the engine's IN lists are limited).
void forSlices(const QStringList &keys, const std::function<void(const QString &, const QVariantList &)> &read)
{
    // 450 keys are read as 200, 200 and 50. With no keys the reader is not called at all, so no
    // statement with an empty IN list is built.
    for (qsizetype from = 0; from < keys.size(); from += 200) {
        const db::InList in = db::inList(keys.mid(from, 200));
        read(in.marks, in.values);
    }
}

// The lock flag separates two uses: the check before the questions reads without a lock, so no row
// is held while a user decides, and beginPosting reads again with one.
std::optional<SalesOrderRef> findOrder(db::Database stk, const QString &id, bool lock)
{
    const auto h = db::rows(stk, "SELECT S_REFNO_CALL, S_STORE_FROM FROM STK_MLEDGER WHERE S_ID = ?", {id});
    if (h.empty() || NoQuotation(text(h.front().at(0))))
        return std::nullopt;
    const QString sql = QStringLiteral("SELECT S_ID, S_REFNO, S_SETTLE FROM STK_MLEDGER WHERE S_DOCUMENT = 'S'"
                                       " AND S_STATUS = 'P' AND S_STORE_FROM = ? AND S_REFNO = ?") +
                        (lock ? QStringLiteral(" WITH LOCK") : QString());
    const QVariantList values{text(h.front().at(1)), text(h.front().at(0))};
    const auto found = lock ? documents::AfterWriteCollision([&] { return db::rows(stk, sql, values); }) : db::rows(stk, sql, values);
    if (found.empty())
        return std::nullopt;
    return SalesOrderRef{found.front().at(0).toString(), text(found.front().at(1)), text(found.front().at(2))};
}

bool ask(const documents::PostingContext &context, const QString &question)
{
    // a quiet run has nobody to ask: it goes on as a "yes" would
    if (context.settings.quiet)
        return true;
    const int answer = ui::Dialogs::instance().message(question, ui::MsgType::Information, ui::Ok | ui::Cancel);
    return answer != ui::Cancel && answer != ui::No;
}

} // namespace

void SetDeliveryExport(DeliveryExport exporter) { registeredExport() = std::move(exporter); }

QString TakeInvoiceNumber(db::Database stk)
{
    // The counter row is read WITH LOCK and written in the caller's
    // transaction: a second poster waits for this one to end and then reads
    // what it left, so two postings never share a number, and a posting
    // rolled back gives its number back.
    const auto locked = [&] {
        return db::rows(stk, "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = 'INVC' AND S_DOCUMENT = 'D'"
                             " WITH LOCK");
    };
    auto found = documents::AfterWriteCollision(locked);
    // The stored number "0000000041" gives "0000000042". Text that cannot be read, a negative
    // value or 9999999999 starts again at 1, which keeps the result at ten digits. A double holds
    // whole numbers of this size exactly.
    const auto next = [](const QVariant &last) {
        bool ok = false;
        const double value = numbers::read(text(last), &ok, numbers::Digits(10));
        const qint64 number = ok && value >= 0 && value < 9999999999.0 ? qint64(value) + 1 : 1;
        return QString::number(number).rightJustified(10, QLatin1Char('0'));
    };
    // The first invoice of all creates the counter row, and that row already holds the number
    // handed out, so the next caller gets 2.
    if (found.empty()) {
        try {
            const QString first = QStringLiteral("0000000001");
            db::exec(stk, "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES ('INVC', 'D', ?)",
                     {first});
            return first;
        } catch (const db::DbError &) {
            // another posting made the row first: take the number after its own
            found = documents::AfterWriteCollision(locked);
            // If the row is still not there, the insert failed for some reason other than a
            // competing posting, and the original error is passed on.
            if (found.empty())
                throw;
        }
    }
    const QString number = next(found.front().at(0));
    db::exec(stk, "UPDATE STK_REFERENCE SET S_REFNO = ? WHERE S_STORE_FROM = 'INVC' AND S_DOCUMENT = 'D'", {number});
    return number;
}

// Settings given to the hooks win; without them the ini file is read at each call.
DeliveryPostingSettings DeliveryHooks::current() const
{
    return delivery ? *delivery : DeliveryPostingSettings::FromProgram();
}

bool DeliveryHooks::checkHeaderBeforeLines(const documents::PostingContext &context)
{
    if (!context.header.customer.trimmed().isEmpty())
        return true;
    if (!context.settings.quiet)
        ui::showError(CustomerEmptyText);
    return false;
}

// Goes from refusals to questions: a missing document or cancelled order ends it at once, then
// come the balance and due questions, the serial numbers and last the checked quantities. All
// reads are unlocked, so the result is provisional and beginPosting tests the order's cancel flag
// again.
bool DeliveryHooks::checkBeforeQuestion(documents::PostingContext &context)
{
    const documents::LedgerHeader &header = context.header;
    db::Database stk = context.stk;
    // Returns false every time, so "return tell(...)" refuses in one step; a quiet run is refused
    // without the message.
    const auto tell = [&](const QString &message) {
        if (!context.settings.quiet)
            ui::showError(message);
        return false;
    };
    // On a delivery, S_SETTLE carries the packing state, not the open or settled state it has on
    // an order.
    const auto h = db::rows(stk, "SELECT S_SETTLE, S_NETTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {header.id});
    if (h.empty())
        return tell(documents::DocumentChangedText);
    // (packing "R" or "L" was refused by the document's editable state)
    const QString packing = text(h.front().at(0));
    const std::optional<SalesOrderRef> order = findOrder(stk, header.id, false);
    if (order && order->settle == "C")
        return tell(OrderCancelledText(order->refNo));
    // The deposit is taken from the order, not the delivery; without an order it counts as 0.
    const double deposit =
        order ? db::scalar(stk, "SELECT S_DEPOSIT FROM STK_MLEDGER WHERE S_ID = ?", {order->id}).toDouble() : 0.0;
    HeaderFigures figures;
    figures.netTotal = h.front().at(1).toDouble();
    figures.deposit = deposit;
    if (NetBalance(figures) < 0 && !ask(context, NetBalanceQuestionText))
        return false;
    if (order) {
        // every line from the order delivers exactly what its order line has due
        std::map<std::pair<QString, int>, double> dues;
        for (const db::Row &r :
             db::rows(stk, "SELECT S_PLULINKID, S_SEQNO, S_DUEQTY FROM STK_SLEDGER WHERE S_ID = ?", {order->id}))
            dues[{r.at(0).toString(), r.at(1).toInt()}] = r.at(2).toDouble();
        bool fullyDue = true;
        // Walks the delivery's lines only. An order line with 5 due and 3 delivered raises the
        // question; a delivery line without a partner in the order is ignored, and so is an order
        // line that this delivery leaves out completely.
        for (const db::Row &l : db::rows(stk, "SELECT S_PLULINKID, S_SEQNO_CALL, S_QTY FROM STK_SLEDGER WHERE S_ID = ?",
                                         {header.id})) {
            const auto due = dues.find({l.at(0).toString(), l.at(1).toInt()});
            if (due != dues.end() && roundQty(due->second) != roundQty(l.at(2).toDouble()))
                fullyDue = false;
        }
        if (!fullyDue && !ask(context, QtyNotDueAllText))
            return false;
    }
    if (current().serials) {
        QStringList keys;
        const auto lines = db::rows(stk, "SELECT S_SEQNO, S_PLUCODE, S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ?"
                                         " ORDER BY S_SEQNO",
                                    {header.id});
        // An item on several lines is asked for once, which keeps the IN lists short.
        for (const db::Row &l : lines)
            if (!keys.contains(l.at(2).toString()))
                keys << l.at(2).toString();
        std::map<QString, QString> serialTypes;
        forSlices(keys, [&](const QString &marks, const QVariantList &values) {
            // The map receives only items with M_SN = 'T', so an item missing from it needs no
            // serial check.
            for (const db::Row &r : db::rows(context.app, "SELECT M_PLULINKID, M_TYPE FROM MAS_STOCK WHERE M_SN = 'T'"
                                                          " AND M_PLULINKID IN (" + marks + ")",
                                             values))
                serialTypes[r.at(0).toString()] = text(r.at(1));
        });
        // The work folder and the serial entry database are needed only when at least one line has
        // a serial item.
        if (!serialTypes.empty()) {
            const QString folder = QDir(AppPath).filePath("Log/Temp/SNEntry/" + os::safeName(context.user));
            QDir().mkpath(folder);
            documents::SerialEntry entry(context.app, stk, serialRule(header, false),
                                         QDir(folder).filePath("PosTmp.db"));
            for (const db::Row &l : lines) {
                const auto it = serialTypes.find(l.at(2).toString());
                if (it == serialTypes.end())
                    continue;
                // The sign of the quantity is dropped, so a line of -2 has to have as many serials
                // as a line of 2.
                const documents::SerialLine line{header.id, l.at(0).toInt(), it->first, it->second,
                                                 int(stock::WholeLevel(std::abs(l.at(3).toDouble())))};
                if (!entry.Verdict(line))
                    return tell(DeliverySerialErrorText(text(l.at(1))));
            }
        }
    }
    // A quiet run applies the checked quantities without asking. A user who declines goes on with
    // the quantities as entered, while a failure to apply them stops the posting.
    if (packing == "C" && (context.settings.quiet || ui::confirm(CheckedQtyQuestion))) {
        auto *dm = dynamic_cast<TdmSalesDocument *>(context.document);
        if (!dm || !dm->ApplyCheckedQuantities(header.id))
            return false;
    }
    return true;
}

void DeliveryHooks::beforePostingLines(documents::PostingContext &context, bool)
{
    // posted or locked, the document's reservations are given back
    ReleaseCommitted(context.stk, context.header.id, context.header.storeFrom.trimmed(), true);
}

// Collects in a few statements what postLine needs for each line: order link, item data, package
// components and serials. The item data must be complete before the packages are read, since the
// first pass finds out which items are packages.
void DeliveryHooks::beginPosting(documents::PostingContext &context)
{
    DeliveryPosting state;
    db::Database stk = context.stk;
    const QString id = context.header.id;
    // The order is held to the end of the posting: its cancel comes wholly
    // before (this posting refuses) or wholly after.
    state.order = findOrder(stk, id, true);
    // The order may have been cancelled after checkBeforeQuestion looked at it. This hook has no
    // return value, so the refusal is an exception.
    if (state.order && state.order->settle == "C")
        throw std::runtime_error(OrderCancelledText(state.order->refNo).toStdString());
    QStringList keys;
    for (const db::Row &l :
         db::rows(stk, "SELECT S_SEQNO, S_SEQNO_CALL, S_TOTAL, S_PLULINKID FROM STK_SLEDGER WHERE S_ID = ?", {id})) {
        state.lines[l.at(0).toInt()] = DeliveryLine{l.at(1).toInt(), l.at(2).toDouble()};
        // Each item gets an entry before MAS_STOCK is read. One without a row there keeps the
        // defaults: no type, no serial numbers and a unit cost of 0.
        if (!state.items.count(l.at(3).toString())) {
            state.items[l.at(3).toString()] = {};
            keys << l.at(3).toString();
        }
    }
    QStringList packages;
    forSlices(keys, [&](const QString &marks, const QVariantList &values) {
        for (const db::Row &r : db::rows(context.app,
                                         "SELECT M_PLULINKID, M_TYPE, M_SN, M_COST_EFFECT, M_UNITCOST FROM MAS_STOCK"
                                         " WHERE M_PLULINKID IN (" + marks + ")",
                                         values)) {
            DeliveryItem &item = state.items[r.at(0).toString()];
            item.type = text(r.at(1)).toUpper();
            item.serial = text(r.at(2)) == "T";
            item.costEffect = text(r.at(3)) == "T";
            item.unitCost = r.at(4).toDouble();
            if (item.type == "HM")
                packages << r.at(0).toString();
        }
    });
    // The LEFT JOIN keeps a component that has no row of its own in MAS_STOCK; its cost is NULL
    // and becomes 0. An inner join would drop it, and its stock would not move.
    forSlices(packages, [&](const QString &marks, const QVariantList &values) {
        for (const db::Row &r : db::rows(context.app,
                                         "SELECT H.M_PLULINKID, H.M_HMPLUCODE, H.M_HMLINKCODE, H.M_HMPLULINKID, H.M_QTY,"
                                         " S.M_UNITCOST FROM MAS_STOCK_HM H LEFT JOIN MAS_STOCK S"
                                         " ON S.M_PLULINKID = H.M_HMPLULINKID WHERE H.M_PLULINKID IN (" + marks + ")"
                                         " ORDER BY H.M_PLULINKID, H.M_HMPLULINKID",
                                         values))
            state.components[r.at(0).toString()].push_back(
                Component{{QString(), text(r.at(1)), text(r.at(2)), text(r.at(3))}, r.at(4).toDouble(),
                          r.at(5).toDouble()});
    });
    for (const db::Row &r :
         db::rows(stk, "SELECT S_SEQNO, S_HMPLULINKID, S_SN FROM STK_SLEDGER_SN WHERE S_ID = ? ORDER BY S_SEQNO, S_SN",
                  {id}))
        state.serials[r.at(0).toInt()].emplace_back(text(r.at(1)), r.at(2).toString());
    // a delivery takes its serials out; a return brings them back in stock
    state.serialStatus = context.header.subDocument.trimmed().toUpper() == "DR" ? QStringLiteral("F")
                                                                               : QStringLiteral("T");
    context.kindState = std::move(state);
}

// The steps depend on their order: the reservation is worked out from the order line's due
// quantity, so it has to be released before the last statement lowers that quantity. In between,
// the goods are delivered and the serials are marked.
void DeliveryHooks::postLine(documents::PostingContext &context, const documents::LedgerLine &line)
{
    auto *state = std::any_cast<DeliveryPosting>(&context.kindState);
    if (!state)
        return;
    db::Database stk = context.stk;
    const QString store = context.header.storeFrom.trimmed();
    const stock::BalanceKey key{store, line.plucode, line.linkcode, line.plulinkid};
    // An unknown line number gives a default entry: no order link and a total of 0.
    const DeliveryLine info = state->lines[line.seqNo];
    const DeliveryItem item = state->items[line.plulinkid];
    const double qty = roundQty(line.qty);
    const double amount =
        RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, info.total);

    // The order's reservation of this line: at most what its order line
    // still has due, nothing from a settled order or an unknown line.
    std::optional<db::Row> orderLine;
    if (info.seqNoCall > 0 && state->order) {
        const auto found = db::rows(stk, "SELECT S_DUEQTY FROM STK_SLEDGER WHERE S_ID = ? AND S_PLULINKID = ?"
                                         " AND S_SEQNO = ?",
                                    {state->order->id, line.plulinkid, info.seqNoCall});
        if (!found.empty())
            orderLine = found.front();
    }
    // A settled order is left out because SettleSalesOrder has already given back its dues;
    // releasing them again would push the committed stock too low.
    if (orderLine && state->order->settle != "Y" && qty > 0) {
        // With 4 due, delivering 3 releases 3 and delivering 6 releases 4, since only 4 were still
        // reserved. A due of -1 counts as 0 and releases nothing.
        const double release = std::min(qty, std::max(roundQty(orderLine->at(0).toDouble()), 0.0));
        if (release > 0)
            stock::AddCommitOut(stk, key, -release, [&] { return item.unitCost; });
    }
    // Lines of type SI and HM are posted without moving stock of their own; for HM the components
    // move instead, in the loop below.
    const bool keepsStock = item.type != "SI" && item.type != "HM";
    stock::PostDelivery(stk, key, {qty, amount, keepsStock, context.header.date, false}, item.unitCost);

    const auto serials = state->serials.find(line.seqNo);
    if (item.type == "HM") {
        const auto parts = state->components.find(line.plulinkid);
        if (parts != state->components.end())
            for (const Component &part : parts->second) {
                // Works on a copy, because the component list is shared by all lines with this
                // package and its keys are stored without a store.
                stock::BalanceKey partKey = part.key;
                partKey.store = store;
                // Two packages with 3 of a component each take out 6. The component is booked at
                // its own unit cost, and at the package line's amount only if the package has
                // costEffect.
                stock::PostDelivery(stk, partKey,
                                    {roundQty(qty * part.qty), item.costEffect ? amount : 0.0, true,
                                     context.header.date, true},
                                    part.unitCost);
            }
        if (item.serial && serials != state->serials.end())
            for (const auto &[component, serial] : serials->second)
                stock::SetSerialStatus(stk, component.isEmpty() ? line.plulinkid : component, serial, store,
                                       state->serialStatus, context.today);
    } else if (item.serial && serials != state->serials.end()) {
        // Outside packages the stored component link is ignored and the serial is marked under the
        // line's own item.
        for (const auto &[component, serial] : serials->second)
            stock::SetSerialStatus(stk, line.plulinkid, serial, store, state->serialStatus, context.today);
    }

    // Runs for a settled order too, so its sent quantity stays true even though no reservation is
    // released. In standard SQL both right-hand sides see the old S_SENTQTY, which is why the
    // quantity is added twice: 10 ordered, 4 sent and 3 delivered gives sent 7 and due 3.
    if (orderLine)
        db::exec(stk,
                 "UPDATE STK_SLEDGER SET S_SENTQTY = COALESCE(S_SENTQTY, 0) + ?,"
                 " S_DUEQTY = COALESCE(S_QTY, 0) - (COALESCE(S_SENTQTY, 0) + ?)"
                 " WHERE S_ID = ? AND S_PLULINKID = ? AND S_SEQNO = ?",
                 {qty, qty, state->order->id, line.plulinkid, info.seqNoCall});
}

void DeliveryHooks::afterPostingLines(documents::PostingContext &context, bool posts)
{
    // If beginPosting left no state, an empty one is put in, so that the invoice number below can
    // still be taken and kept for afterCommit.
    if (!context.kindState.has_value())
        context.kindState = DeliveryPosting{};
    auto *state = std::any_cast<DeliveryPosting>(&context.kindState);
    if (!state)
        return;
    if (posts && state->order && state->order->settle != "Y" && state->order->settle != "C") {
        const bool open = db::exists(context.stk,
                                     "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ? AND COALESCE(S_QTY, 0) > COALESCE(S_SENTQTY, 0)",
                                     {state->order->id});
        // The CASE tests the flag again in the row itself, so an order that was settled or
        // cancelled keeps its ending whatever its lines say.
        db::exec(context.stk,
                 "UPDATE STK_MLEDGER SET S_SETTLE = CASE WHEN S_SETTLE IN ('Y', 'C') THEN S_SETTLE ELSE ? END,"
                 " S_UPDATE = ? WHERE S_ID = ?",
                 {open ? QStringLiteral("K") : QStringLiteral("Y"), QDateTime::currentDateTime(), state->order->id});
    }
    // the invoice number last, in this transaction: a posting rolled back
    // takes none
    if (!current().showInvoice)
        return;
    const QString stored =
        text(db::scalar(context.stk, "SELECT S_INVOICENO FROM STK_MLEDGER WHERE S_ID = ?", {context.header.id}));
    // A number once given is kept, so running the document through again does not use up another
    // one.
    if (!stored.isEmpty())
        return;
    // From here the counter row is locked until the transaction ends, and other postings that need
    // a number wait that long. Slow work added after this line would hold them up.
    state->invoiceNo = TakeInvoiceNumber(context.stk);
    db::exec(context.stk, "UPDATE STK_MLEDGER SET S_INVOICENO = ? WHERE S_ID = ?", {state->invoiceNo, context.header.id});
    db::exec(context.stk, "UPDATE STK_SLEDGER SET S_INVOICENO = ? WHERE S_ID = ?", {state->invoiceNo, context.header.id});
}

void DeliveryHooks::afterCommit(documents::PostingContext &context, bool)
{
    const auto *state = std::any_cast<DeliveryPosting>(&context.kindState);
    // Speaks only of a number taken in this run. It has to wait for the commit, because a rollback
    // would give the number to someone else.
    if (state && !state->invoiceNo.isEmpty() && !context.settings.quiet)
        ui::showInfo(InvoiceCreatedText(state->invoiceNo, context.header.id));
    // the customer's side hears of goods that did leave: after the commit only
    if (current().postingExport && registeredExport() && context.document)
        registeredExport()(*context.document, context.header.id);
}

void DeliveryHooks::afterErase(documents::PostingContext &context)
{
    // Gives back the erased document's reservations with the same call that beforePostingLines
    // makes; otherwise they would stay behind without a document.
    ReleaseCommitted(context.stk, context.header.id, context.header.storeFrom.trimmed(), true);
}

// Numbers a posted delivery that has no invoice number yet. The paths that end before or during
// the transaction refresh the datasets too, so the screen shows what another user may have
// written.
documents::PostingResult RegenerateInvoiceNo(TdmSalesDocument &dm, const QString &id, bool showInvoice, bool confirm)
{
    const auto h = db::rows(dm.stk(), "SELECT S_STATUS, S_INVOICENO FROM STK_MLEDGER WHERE S_ID = ?", {id});
    if (!showInvoice || h.empty() || text(h.front().at(0)) != "P" || !text(h.front().at(1)).isEmpty()) {
        dm.RefreshDatasets();
        return documents::PostingResult::Refused;
    }
    if (confirm && !ui::confirm(RegenerateQuestion(id))) {
        dm.RefreshDatasets();
        return documents::PostingResult::Cancelled;
    }
    QString number;
    try {
        db::Transaction tx(dm.stk());
        // numbered once: another user's number stays
        const int changed = documents::AfterWriteCollision([&] {
            return db::exec(dm.stk(),
                            "UPDATE STK_MLEDGER SET S_UPDATE = ? WHERE S_ID = ? AND S_STATUS = 'P'"
                            " AND COALESCE(TRIM(S_INVOICENO), '') = ''",
                            {QDateTime::currentDateTime(), id});
        });
        if (changed != 1) {
            dm.RefreshDatasets();
            return documents::PostingResult::Changed;
        }
        // Taken only after the claim has succeeded, so a user who comes second does not use up a
        // number.
        number = TakeInvoiceNumber(dm.stk());
        // the number the kind gives once after posting, into the header and
        // the lines that have none
        documents::WriteAfterPosting(dm.stk(), dm.kind(), id, documents::HeaderRow, {{"S_INVOICENO", number}});
        documents::WriteAfterPosting(dm.stk(), dm.kind(), id, documents::EveryLine, {{"S_INVOICENO", number}});
        tx.commit(db::CommitProof(dm.stk(), dm.kind().headerTable, "S_ID = ?", {id}));
    } catch (const std::exception &e) {
        // A commit the connection cut is told as the databases tell it: a
        // number the server completed was given, one it did not was not,
        // and one nobody can tell yet is never called an error (the user
        // would number the delivery again).
        const db::RunOutcome outcome = db::failedRun(e, InvoiceCreatedText(number, id), QString());
        dm.RefreshDatasets();
        // Here the delivery has its number although an exception arrived, so the result is Done
        // and the user is not led to repeat the run.
        if (outcome.outcome == db::CommitOutcome::Committed) {
            ui::showOutcome(outcome);
            return documents::PostingResult::Done;
        }
        // Only a certain rollback gets the error text; an unclear outcome shows just its own
        // message.
        ui::showError(outcome.outcome == db::CommitOutcome::RolledBack
                          ? InvoiceErrorText(id) + "\r\n" + outcome.message
                          : outcome.message);
        return documents::PostingResult::RolledBack;
    }
    ui::showInfo(InvoiceCreatedText(number, id));
    dm.RefreshDatasets();
    return documents::PostingResult::Done;
}

// Posts the held documents one after another and returns how many were posted. Each is its own
// posting, so those finished before a stop remain posted.
int BatchUpdateHold(TdmSalesDocument &dm, const QStringList &heldIds, const documents::PostingSettings &settings,
                    const std::function<void(const BatchShown &)> &show, bool confirm)
{
    // The result 0 covers an empty list, a user without the right to post and a declined question
    // alike.
    if (heldIds.isEmpty() || !documents::MayPost() || (confirm && !ui::confirm(BatchHoldQuestion)))
        return 0;
    const documents::PostingSettings batch =
        documents::PostingSettings::ForSender(documents::PostSender::Batch, settings);
    QStringList waiting = heldIds;
    const int n = int(heldIds.size());
    int posted = 0;
    // The number of runs is fixed at the number of documents, so retries use up runs and the loop
    // cannot go on forever. With three documents and one rollback on the first, run 2 posts the
    // first, run 3 the second, the third stays held and the result is 2.
    for (int run = 1; run <= n && !waiting.isEmpty(); ++run) {
        const QString id = waiting.front();
        const auto h = db::rows(dm.stk(), "SELECT S_STORE_FROM, S_REFNO, S_REMARK FROM STK_MLEDGER WHERE S_ID = ?", {id});
        if (show && !h.empty())
            show({text(h.front().at(0)), text(h.front().at(1)), QString::number(run) + " / " + QString::number(n),
                  text(h.front().at(2))});
        // For a store with M_DEFAULT "F" a refusal is tried again like a rollback; for other
        // stores it ends the batch.
        const bool storeSetting =
            !h.empty() && text(db::scalar(dm.sys(), "SELECT M_DEFAULT FROM MAS_STORE WHERE M_CODE = ?",
                                          {text(h.front().at(0))})) == "F";
        const documents::PostingResult result = documents::DocumentPosting(dm, batch).Update(id, "H");
        if (result == documents::PostingResult::Done) {
            waiting.removeFirst();
            ++posted;
            continue;
        }
        // the same document is tried again by the next run
        if (result == documents::PostingResult::RolledBack || (result == documents::PostingResult::Refused && storeSetting))
            continue;
        // Other results end the whole batch, and the documents still waiting are not tried.
        break;
    }
    // One refresh after the loop covers all documents, whether the batch finished or stopped
    // early.
    dm.RefreshDatasets();
    return posted;
}

} // namespace sales
