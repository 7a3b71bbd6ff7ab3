#include "SalesPosting.h"

#include "dm_Sales.h"

#include "documents/LedgerRules.h"
#include "documents/uni_StockW.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "stock/StockLedger.h"

#include <QDateTime>
#include <algorithm>
#include <map>

namespace sales {

const QString CustomerEmptyText = QStringLiteral("Customer Code Empty !\r\nPlease key in the customer code.");
const QString CancelSettledText = QStringLiteral("Cancel Denied !\r\nDocument was settled.");
const QString CancelCancelledText = QStringLiteral("Cancel Denied !\r\nDocument was cancelled.");
const QString ConfirmCancelText = QStringLiteral("Confirm To CANCEL The Un-Retrieve/Partial Document ?");
const QString SettlementDoneText = QStringLiteral("Settlement Done!");

QString SettleQuestion(const QString &refNo) { return "Are You Sure Want Settle Order " + refNo; }

bool NoQuotation(const QString &refNoCall)
{
    const QString r = refNoCall.trimmed();
    return r.isEmpty() || r == "0000000000";
}

namespace {

QString text(const QVariant &v) { return v.toString().trimmed(); }

double roundQty(double value)
{
    return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, value);
}

// A write that another user's write of the same row held up: once that
// user's transaction ended, the write is tried once more, so it acts on
// what the other user left (read committed) instead of failing.
template <class Write>
auto afterCollision(Write write)
{
    try {
        return write();
    } catch (const db::DbError &e) {
        if (!documents::IsWriteCollision(e))
            throw;
    }
    return write();
}

// What one sales-order posting keeps between its hooks.
struct OrderPosting {
    QString quotationId;              // the linked quotation, locked; empty: none
    std::map<int, int> seqNoCall;     // order line -> quotation line
};

} // namespace

// ---- the hooks ------------------------------------------------------------------------

bool QuotationHooks::checkHeaderBeforeLines(const documents::PostingContext &context)
{
    if (!context.header.customer.trimmed().isEmpty())
        return true;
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
    const QDate today = context.today.isValid() ? context.today : QDate::currentDate();
    const QDateTime valid = documents::DayOf(today.addDays(qint64(NumberSetting("VALID_DAYS", VALID_DAYS))));
    if (d.shipDate) {
        const QDateTime ship = documents::DayOf(today.addDays(qint64(NumberSetting("CUST_SHIP_DAYS", CUST_SHIP_DAYS))));
        db::exec(context.stk, "UPDATE STK_MLEDGER SET S_VALIDDATE = ?, S_SHIPDATE = ? WHERE S_ID = ?",
                 {valid, ship, context.header.id});
    } else {
        db::exec(context.stk, "UPDATE STK_MLEDGER SET S_VALIDDATE = ? WHERE S_ID = ?", {valid, context.header.id});
    }
}

void SalesOrderHooks::beginPosting(documents::PostingContext &context)
{
    OrderPosting state;
    const QString refNoCall = text(db::scalar(context.stk, "SELECT S_REFNO_CALL FROM STK_MLEDGER WHERE S_ID = ?",
                                              {context.header.id}));
    if (!NoQuotation(refNoCall)) {
        // The quotation is held until the posting ends: two orders of one
        // quotation move its lines one after the other, and a cancel of the
        // quotation comes wholly before or wholly after this posting.
        const auto locked = afterCollision([&] {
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
    context.kindState = state;
}

void SalesOrderHooks::postLine(documents::PostingContext &context, const documents::LedgerLine &line)
{
    const double qty = roundQty(line.qty);
    const stock::BalanceKey key{context.header.storeFrom.trimmed(), line.plucode, line.linkcode, line.plulinkid};
    if (!stock::AddCommitOut(context.stk, key, qty)) {
        stock::EnsureBalanceRow(context.stk, key, context.unitCost(line.plulinkid), stock::NewRowOf::SalesOrder);
        stock::AddCommitOut(context.stk, key, qty);
    }
    const auto *state = std::any_cast<OrderPosting>(&context.kindState);
    if (!state || state->quotationId.isEmpty())
        return;
    const auto call = state->seqNoCall.find(line.seqNo);
    if (call == state->seqNoCall.end() || call->second == 0)
        return;
    const auto quoted = db::rows(context.stk,
                                 "SELECT S_QTY, S_SENTQTY FROM STK_SLEDGER WHERE S_ID = ? AND S_PLULINKID = ?"
                                 " AND S_SEQNO = ?",
                                 {state->quotationId, line.plulinkid, call->second});
    if (quoted.empty())
        return;
    const double sent = roundQty(quoted.front().at(1).toDouble() + qty);
    const double due = roundQty(quoted.front().at(0).toDouble() - sent);
    db::exec(context.stk, "UPDATE STK_SLEDGER SET S_SENTQTY = ?, S_DUEQTY = ? WHERE S_ID = ? AND S_SEQNO = ?",
             {sent, due, state->quotationId, call->second});
}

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
        const int changed = afterCollision([&] {
            return db::exec(stk,
                            "UPDATE STK_MLEDGER SET S_SETTLE = ?, S_UPDATE = ? WHERE S_ID = ? AND S_STATUS = 'P'"
                            " AND COALESCE(S_SETTLE, 'N') NOT IN ('Y', 'C')",
                            {cancel ? QStringLiteral("C") : QStringLiteral("Y"), QDateTime::currentDateTime(), id});
        });
        if (changed != 1) {
            // another user settled or cancelled it first: nothing is released
            if (cancel) {
                const QString now = text(db::scalar(stk, "SELECT S_SETTLE FROM STK_MLEDGER WHERE S_ID = ?", {id}));
                ui::showError(now == "Y"   ? CancelSettledText
                              : now == "C" ? CancelCancelledText
                                           : documents::DocumentChangedText);
            }
            return documents::PostingResult::Changed;
        }
        if (cancel)
            TryWriteStockLog("#3  ", dm.UserCode(), dm.kind().caption, "Cancel", AppPath, id);
        if (dm.kind().letter == "S") {
            const QString store = text(db::scalar(stk, "SELECT S_STORE_FROM FROM STK_MLEDGER WHERE S_ID = ?", {id}));
            for (const db::Row &l : db::rows(stk,
                                             "SELECT S_PLUCODE, S_LINKCODE, S_PLULINKID, S_DUEQTY FROM STK_SLEDGER"
                                             " WHERE S_ID = ? ORDER BY S_SEQNO",
                                             {id})) {
                // an over-delivered line (due below 0) has nothing left to release
                const double due = std::max(roundQty(l.at(3).toDouble()), 0.0);
                if (due == 0)
                    continue;
                const stock::BalanceKey key{store, text(l.at(0)), text(l.at(1)), text(l.at(2))};
                if (!stock::AddCommitOut(stk, key, -due)) {
                    documents::PostingContext item;
                    item.app = dm.app();
                    stock::EnsureBalanceRow(stk, key, item.unitCost(key.plulinkid), stock::NewRowOf::SalesOrder);
                    stock::AddCommitOut(stk, key, -due);
                }
            }
        }
        tx.commit();
    } catch (const std::exception &e) {
        TryWriteStockLog("#3  ", dm.UserCode(), dm.kind().caption, "Roll Back", AppPath, id);
        const QString message = dynamic_cast<const db::DbError *>(&e) ? static_cast<const db::DbError &>(e).text()
                                                                       : QString::fromUtf8(e.what());
        ui::showError(message + "\r\n" + documents::RollBackSuffix);
        return documents::PostingResult::RolledBack;
    }
    return documents::PostingResult::Done;
}

} // namespace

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
    if (confirm && !ui::confirm(ConfirmCancelText))
        return documents::PostingResult::Cancelled;
    return endDocument(dm, id, Ending::Cancel);
}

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
    if (result == documents::PostingResult::Done)
        ui::showInfo(SettlementDoneText);
    return result;
}

// ---- the pick list ---------------------------------------------------------------------

PickCondition QuotationPickFilter(const QString &store, bool onlyValid, const QDate &today, const PickListUser &user,
                                  bool afterPosting)
{
    PickCondition c;
    if (onlyValid) {
        // valid until today at least
        c.sql = QStringLiteral("S_VALIDDATE > ? AND ");
        c.values << documents::DayOf(today.addDays(-1));
    }
    c.sql += QStringLiteral("S_DOCUMENT = 'Q' AND S_STATUS = 'P' AND S_SETTLE <> 'Y' AND S_SETTLE <> 'C'"
                            " AND S_STORE_FROM = ?");
    c.values << store;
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

QStringList PickListQuotations(db::Database stk, const QString &store, bool onlyValid, const QDate &today,
                               const PickListUser &user, bool afterPosting)
{
    const PickCondition c = QuotationPickFilter(store, onlyValid, today, user, afterPosting);
    QStringList refNos;
    for (const db::Row &r : db::rows(stk, "SELECT S_REFNO FROM STK_MLEDGER WHERE " + c.sql + " ORDER BY S_REFNO",
                                     c.values))
        refNos << text(r.at(0));
    return refNos;
}

// ---- the quotation link ----------------------------------------------------------------

std::vector<std::pair<QString, QVariant>> QuotationHeaderValues(db::Database stk, const QString &quotationId,
                                                                bool withTotals, double orderTotal)
{
    static const QStringList copied = {"S_USER",     "S_REMARK",   "S_MEMO",    "S_SHIPDESC", "S_SHIP1",
                                       "S_SHIP2",    "S_SHIP3",    "S_SHIPPOST", "S_SHIPTEL", "S_SHIPFAX",
                                       "S_SHIPPTC",  "S_TERMS",    "S_SALESPERSON"};
    const auto found = db::rows(stk,
                                "SELECT S_REFNO, S_CUSTOMER, S_TOTALDISC, " + copied.join(", ") +
                                    " FROM STK_MLEDGER WHERE S_ID = ? AND S_DOCUMENT = 'Q'",
                                {quotationId});
    std::vector<std::pair<QString, QVariant>> values;
    if (found.empty())
        return values;
    const db::Row &q = found.front();
    if (withTotals)
        values.emplace_back("S_REFNO_CALL", q.at(0));
    values.emplace_back("S_CUSTOMER", q.at(1));
    if (withTotals) {
        const double discount =
            RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, q.at(2).toDouble());
        values.emplace_back("S_TOTALDISC", discount);
        values.emplace_back("S_NETTOTAL", RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION,
                                                     orderTotal - discount));
    }
    for (int i = 0; i < copied.size(); ++i)
        values.emplace_back(copied[i], q.at(3 + i));
    return values;
}

} // namespace sales
