/*
 * Numbers supplier returns with credit notes and posts their lines to stock. A number is drawn
 * from a counter per month, in its own committed transaction, and then written to the header and
 * the lines. In the hooks, beforeTransaction may assign that number, beginPosting loads the
 * document's line values and clears what the previous document left, and postLine relies on both.
 * postLine takes the goods out of the balance, handles serial numbers and links the item to the
 * supplier. The member maps hold one document at a time, so one hooks object must not post two
 * documents at once.
 */
#include "ReturnPosting.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/SharedRows.h"
#include "documents/LedgerRules.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "stock/StockLedger.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace movements {

// ---- credit-note numbers ---------------------------------------------------------------

QString CreditNoteMonth(const QDate &date)
{
    // Gives year and month as two digits each: March 2024 becomes "2403". The same text is the key
    // of the month's counter row.
    return QStringLiteral("%1%2").arg(date.year() - 2000, 2, 10, QChar('0')).arg(date.month(), 2, 10, QChar('0'));
}

QString CreditNoteNumber(const QString &format, const QDate &date, qint64 counter)
{
    // With format "CN", March 2024 and counter 7 this gives "CN2403/0007". Four digits is a
    // minimum width, so counter 10000 is written in full.
    return format + CreditNoteMonth(date) + "/" + QStringLiteral("%1").arg(counter, 4, 10, QChar('0'));
}

// The number returned is already committed, so a caller that fails to use it leaves a gap in the
// sequence. The next call gives a higher one.
qint64 NextCreditNoteCounter(db::Database sys, db::Database stk, const QString &month)
{
    // A store coded like the month owns the STK_REFERENCE row of that key
    // (its own credit-note numbers): the month's count is neither read from
    // it nor written into it.
    const bool storeCoded = db::exists(sys, "SELECT 1 FROM MAS_STORE WHERE M_CODE = ?", {month});
    // another workstation holding the row: try again for a while
    QElapsedTimer waited;
    waited.start();
    constexpr qint64 PatienceMs = 20000;
    // Leaves by return or by throw. Each round opens a new transaction and reads the counters
    // again, so a number computed before a collision is not reused.
    for (;;) {
        try {
            db::Transaction tx(stk);
            // taking the month's row first makes a second workstation wait
            // here, then start again with the number this one gave
            const bool has =
                db::exec(stk, "UPDATE STK_CN_MONTH SET S_REFNO = S_REFNO WHERE S_MONTH = ?", {month}) == 1;
            qint64 last = has ? db::scalar(stk, "SELECT S_REFNO FROM STK_CN_MONTH WHERE S_MONTH = ?", {month}).toLongLong()
                              : 0;
            if (!storeCoded) {
                // numbers other programs gave in the month's shared row count too
                const qint64 shared = numbers::readWhole(
                    db::scalar(stk, "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = ? AND S_DOCUMENT = 'C'", {month})
                        .toString(),
                    nullptr, 0, qint64(numbers::LargestNumber));
                // With 12 in the month's own row and 15 in the shared one, the next number is 16.
                // When a store has the month as its code, the 15 is left out and the next is 13.
                last = std::max(last, shared);
            }
            const qint64 next = last + 1;
            // Two workstations can both find no row and both insert. The one that gets the key
            // violation goes round again and finds the row.
            if (has)
                db::exec(stk, "UPDATE STK_CN_MONTH SET S_REFNO = ? WHERE S_MONTH = ?", {next, month});
            else
                db::exec(stk, "INSERT INTO STK_CN_MONTH (S_MONTH, S_REFNO) VALUES (?, ?)", {month, next});
            // Writing the number back keeps the shared row level with the month's own row for
            // whoever reads it next.
            if (!storeCoded)
                db::exec(stk, "UPDATE OR INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES (?, 'C', ?)"
                              " MATCHING (S_STORE_FROM, S_DOCUMENT)",
                         {month, QString::number(next)});
            tx.commit();
            return next;
        } catch (const db::KeyViolation &) {
            // another workstation made the month's row first
            if (waited.elapsed() > PatienceMs)
                throw;
        } catch (const db::DbError &e) {
            // Errors other than a write collision go to the caller at once. Collisions are retried
            // until 20 seconds have passed since the first attempt, then thrown as well.
            if (!documents::IsWriteCollision(e) || waited.elapsed() > PatienceMs)
                throw;
        }
        // Reached only after a failure that may be retried; the short pause keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
}

bool AutoCreditNoteSupplier(const QString &setting, const QString &supplier)
{
    // Has to come first: every string contains the empty one, so without this test an empty
    // setting would match "ALL" and number all suppliers.
    if (setting.isEmpty())
        return false;
    return setting.contains(supplier) || QStringLiteral("ALL").contains(setting);
}

QString AssignCreditNote(db::Database sys, db::Database stk, const documents::DocumentKind &kind,
                         const documents::LedgerHeader &header, const CreditNoteCall &call)
{
    // All the refusals stand before the counter is touched, so a document that gets no number does
    // not use one up. An empty result means that this call gave the header no number.
    if (header.id.trimmed().isEmpty())
        return QString();
    // The posted status is asked for only in a call that is neither part of an update nor a batch
    // run.
    if (!call.fromUpdate && !call.batchRun && call.needsPosted && header.status.trimmed() != "P")
        return QString();
    if (!header.invoiceNo.trimmed().isEmpty())
        return QString();
    // One date serves both the printed month and the counter's month, so they cannot disagree.
    // Today's date replaces the document's only when both flags are set.
    const QDate date = call.fromUpdate && call.replaceDocDate ? QDate::currentDate() : header.date;
    const QString number = CreditNoteNumber(call.format, date, NextCreditNoteCounter(sys, stk, CreditNoteMonth(date)));
    // each write commits by itself: the number is consumed whatever the
    // caller does next. The number is a column the kind gives once, also
    // after posting: a document numbered by another workstation since the
    // header was read keeps its number, as does each line that has one.
    bool written = false;
    // The header goes first because its result decides about the lines. If its write fails or
    // changes no row, written stays false and the loop ends before the lines.
    for (const int rows : {documents::HeaderRow, documents::EveryLine}) {
        try {
            db::Transaction tx(stk);
            const int changed = documents::WriteAfterPosting(stk, kind, header.id, rows, {{"S_INVOICENO", number}});
            tx.commit();
            if (rows == documents::HeaderRow)
                written = changed == 1;
        } catch (const db::DbError &e) {
            // A batch run shows no dialog; a failed header write is then visible only in the empty
            // return value.
            if (!call.batchRun)
                ui::showError(e.text() + "\n\r" + (rows == documents::HeaderRow ? kind.headerTable : kind.lineTable) +
                              " S_INVOICENO");
        }
        if (!written)
            break;   // the header has another number: its lines keep theirs
    }
    // A failure on the lines does not take the number back: the header's write is already
    // committed, so the number is still returned.
    return written ? number : QString();
}

QString AssignCreditNote(TdmStkMain &doc, const QString &id, const CreditNoteCall &call)
{
    // The header is read from the document here, so its status and invoice number are as current
    // as that read.
    return AssignCreditNote(doc.sys(), doc.stk(), doc.kind(), doc.Header(id), call);
}

// ---- hooks -------------------------------------------------------------------------------

QString ReturnHooks::lineRules(const documents::LedgerHeader &header, documents::LineInput &line)
{
    ReturnLineSave(header, settings.showCurrency, line);
    // This rule sets values on the line and has no refusal of its own, so the text is always
    // empty.
    return QString();
}

QStringList ReturnHooks::lineRuleColumns() const
{
    return {"S_GST_PCN_I", "S_COSTDISC", "S_COSTTOTAL"};
}

void ReturnHooks::updateTotals(const QString &id, db::Database stk)
{
    ReturnHeaderSums(stk, id);
}

bool ReturnHooks::checkHeaderBeforeLines(const documents::PostingContext &context)
{
    if (context.header.supplier.trimmed().isEmpty()) {
        // Quiet posting drops the message but not the refusal.
        if (!context.settings.quiet)
            ui::showError(SupplierEmptyText);
        return false;
    }
    return true;
}

void ReturnHooks::beforeTransaction(documents::PostingContext &context, bool)
{
    // Suppliers outside the setting leave before anything is written, and the header keeps the
    // invoice number it came with.
    if (!AutoCreditNoteSupplier(returnSettings.autoCnSupplier, context.header.supplier))
        return;
    CreditNoteCall call;
    // Makes AssignCreditNote skip the posted-status test, since the document is only now being
    // posted, and lets replaceDocDate take effect.
    call.fromUpdate = true;
    // Quiet postings count as batch runs here so that a failed write opens no dialog.
    call.batchRun = context.settings.batch() || context.settings.quiet;
    call.replaceDocDate = returnSettings.replaceDocDate;
    call.format = returnSettings.autoCnFormat;
    const QString number = AssignCreditNote(context.sys, context.stk, description().kind, context.header, call);
    // the lines are stamped with the number the header holds, also when
    // another workstation gave it first
    context.header.invoiceNo =
        !number.isEmpty() ? number
                          : db::scalar(context.stk, "SELECT S_INVOICENO FROM " + description().kind.headerTable +
                                                        " WHERE S_ID = ?", {context.header.id})
                                .toString();
}

void ReturnHooks::beginPosting(documents::PostingContext &context)
{
    // The hooks object is registered once and serves many documents, and sequence numbers repeat
    // between them. Without clearing, a line could pick up another document's cost, and changed
    // item master data would go unseen.
    m_lines.clear();
    m_items.clear();
    // For these suppliers postLine leaves the balances alone, for the items themselves and for
    // package parts.
    m_uncut = returnSettings.uncutSuppliers.contains(context.header.supplier);
    for (const db::Row &r : db::rows(context.stk, "SELECT S_SEQNO, S_COSTTOTAL, S_DUEQTY FROM STK_SLEDGER WHERE S_ID = ?",
                                     {context.header.id}))
        m_lines[r.at(0).toInt()] = {r.at(1).toDouble(), r.at(2).toDouble()};
}

void ReturnHooks::postLine(documents::PostingContext &context, const documents::LedgerLine &line)
{
    // Item facts are read once per item and document. An item missing from MAS_STOCK is remembered
    // too, with the default facts, so it is not asked for again.
    auto found = m_items.find(line.plulinkid);
    if (found == m_items.end()) {
        ItemFacts facts;
        const std::vector<db::Row> rows = db::rows(
            context.app, "SELECT M_TYPE, M_COST_EFFECT, M_SN, M_CS_ROW, M_CS_COL FROM MAS_STOCK WHERE M_PLULINKID = ?",
            {line.plulinkid});
        if (!rows.empty()) {
            facts = {rows.front().at(0).toString().trimmed(), rows.front().at(1).toString() == "T",
                     rows.front().at(2).toString() == "T", rows.front().at(3).toInt(), rows.front().at(4).toInt()};
        }
        found = m_items.emplace(line.plulinkid, facts).first;
    }
    const ItemFacts &item = found->second;
    // Works on what beginPosting loaded by S_SEQNO. A sequence number not found there gets a
    // default entry instead of an error.
    const LineExtra extra = m_lines[line.seqNo];
    const QString store = context.header.storeFrom.trimmed();
    const stock::BalanceKey key{store, line.plucode, line.linkcode, line.plulinkid};
    // Wraps the cost lookup in a function, so context.unitCost runs only if the stock code calls
    // it. The item key is copied, but context is held by reference, so the function must not
    // outlive this call.
    auto unitCost = [&context](const QString &plulinkid) { return [&context, plulinkid] { return context.unitCost(plulinkid); }; };
    // Takes out the serial numbers recorded for this document and line. The column name is put
    // into the text because a column cannot be bound; pass only fixed names, as the two calls
    // below do.
    auto serialsOut = [&](const char *itemColumn) {
        for (const db::Row &sn : db::rows(context.stk,
                                          QStringLiteral("SELECT %1, S_SN FROM STK_SLEDGER_SN WHERE S_ID = ? AND S_SEQNO = ?")
                                              .arg(itemColumn),
                                          {context.header.id, line.seqNo}))
            stock::SerialOut(context.stk,
                             {sn.at(0).toString(), sn.at(1).toString(), context.header.storeFrom, context.header.date,
                              context.header.refNo, context.header.letter},
                             context.today);
    };

    // Types SI and HM move no quantity of their own. Other items go out with the line's quantity
    // and its saved cost total.
    if (item.type != "SI" && item.type != "HM") {
        if (!m_uncut) {
            stock::ReturnOut out;
            out.quantity = line.qty;
            out.cost = extra.costTotal;
            out.recomputeAverage = returnSettings.calculateAverage;
            stock::TakeReturned(context.stk, key, out, unitCost(line.plulinkid));
        }
        // Outside the m_uncut test on purpose of effect: serial numbers go out even when the
        // supplier's balances are not reduced.
        if (item.serial)
            serialsOut("S_PLULINKID");
    } else {
        // The item still gets a balance row at the store, though nothing is taken from it.
        stock::EnsureBalanceRow(context.stk, key, context.unitCost(line.plulinkid));
    }
    if (item.type == "HM") {
        for (const db::Row &c : db::rows(context.app, "SELECT M_HMPLULINKID, M_HMPLUCODE, M_HMLINKCODE, M_QTY FROM MAS_STOCK_HM"
                                                      " WHERE M_PLULINKID = ?",
                                         {line.plulinkid})) {
            if (m_uncut)
                continue;
            stock::ReturnOut out;
            // Returning 2 of a package that holds 3 of a part takes out 2 * 3 = 6 of the part. The
            // line's cost total is not passed on; costAtAverage follows the package's cost-effect
            // flag instead.
            out.quantity = line.qty * c.at(3).toDouble();
            out.costAtAverage = item.costEffect;
            stock::TakeReturned(context.stk, {store, c.at(1).toString(), c.at(2).toString(), c.at(0).toString()}, out,
                                unitCost(c.at(0).toString()));
        }
        // A package's serial numbers belong to its parts, so the item key comes from
        // S_HMPLULINKID.
        if (item.serial)
            serialsOut("S_HMPLULINKID");
    }
    // the item is linked to the supplier it went back to
    const QString supplier = context.header.supplier;
    // A blank supplier makes no link, and an existing link is left as it is. M_UPDATE is stamped
    // only on the path that adds one, so repeated returns to the same supplier do not touch the
    // item master.
    if (!supplier.trimmed().isEmpty() &&
        !db::exists(context.app, "SELECT 1 FROM MAS_STOCK_SUPP WHERE M_PLULINKID = ? AND M_SUPPLIER = ?",
                    {line.plulinkid, supplier})) {
        // another store's posting may link them first: the link is there then
        db::insertUnlessPresent(context.app,
                 "INSERT INTO MAS_STOCK_SUPP (M_PLULINKID, M_PLUCODE, M_LINKCODE, M_SUPPLIER, M_CS_ROW, M_CS_COL,"
                 " M_COUNTRY, M_CURRENCY) VALUES (?, ?, ?, ?, ?, ?, '', '')",
                 {line.plulinkid, line.plucode, line.linkcode, supplier, item.csRow, item.csCol});
        db::exec(context.app, "UPDATE MAS_STOCK SET M_UPDATE = ? WHERE M_PLULINKID = ?",
                 {QDateTime::currentDateTime(), line.plulinkid});
    }
    // The change is limited to rows still marked 'H', so a row already set to 'R' is not written
    // again.
    if (extra.dueQty == -9)
        db::exec(context.stk,
                 "UPDATE TMP_STORAGE SET S_IMPORTED = 'R' WHERE S_STORE = ? AND S_PLULINKID = ? AND S_LINKCODE = ?"
                 " AND S_IMPORTED = 'H'",
                 {returnSettings.cardStore, line.plulinkid, supplier});
}

std::vector<std::pair<QString, QVariant>> ReturnHooks::postedLinesValues(const documents::PostingContext &context)
{
    const QString gstNo =
        db::scalar(context.stk, "SELECT S_GST_NO FROM STK_MLEDGER WHERE S_ID = ?", {context.header.id}).toString();
    // An empty list means no extra values: lines of a document with a tax number keep their own
    // tax columns.
    if (!gstNo.trimmed().isEmpty())
        return {};
    // a supplier without a tax number: every line takes the non-tax symbol
    const QString symbol = returnSettings.nonGstTaxCode;
    const std::vector<db::Row> tax = db::rows(
        context.app, "SELECT M_TAX_TRANSACTION, M_TAX_GROUP FROM MAS_TAX WHERE M_TAX_SYMBOL = ? AND M_TAX_SYSTEM = '1'"
                     " AND M_TAX_TRANSACTION = 'I'",
        {symbol});
    // If MAS_TAX has no matching row, the symbol is still written and the transaction and group
    // become empty text, which clears what the lines held before.
    return {{"S_GST_CODE_I", symbol},
            {"S_GST_TRANS_I", tax.empty() ? QString() : tax.front().at(0).toString()},
            {"S_GST_TYPE_I", tax.empty() ? QString() : tax.front().at(1).toString()}};
}

std::shared_ptr<ReturnHooks> RegisterReturnHooks()
{
    // Registers the hooks for E only. The pointer returned and the registered one are the same
    // object, so settings changed through either reach the posting. Null means that E has no
    // description and nothing was registered.
    const MovementDescription *registered = Description("E");
    if (!registered)
        return nullptr;
    auto hooks = std::make_shared<ReturnHooks>(*registered);
    documents::RegisterKind(registered->kind, hooks);
    return hooks;
}

std::shared_ptr<ReturnHooks> ReturnHooksOf()
{
    const documents::RegisteredKind *kind = documents::FindKind("E");
    // Null when E is not registered or is registered with hooks of another class, so callers must
    // test the result before using it.
    return kind ? std::dynamic_pointer_cast<ReturnHooks>(kind->hooks) : nullptr;
}

} // namespace movements
