/*
 * Hooks that let the shared posting engine process a supplier return note and keep a mirror of it
 * in the ledger tables. While a note posts, the hooks check its supplier, may give it a
 * credit-note number, work out tax values for its lines, and finally stamp that number on the
 * lines and copy header and lines across. Holding back or erasing afterwards changes only the
 * status of the copy, while deleting removes it. Database errors are thrown and not caught here,
 * so the caller's transaction decides what survives.
 */
#include "SupplierReturnPosting.h"

#include "ReturnPosting.h"
#include "SupplierReturnRules.h"

#include "documents/uni_StockW.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <stdexcept>

namespace movements {

namespace {
const documents::DocumentKind Ledger;   // the ledger's own tables
} // namespace

// Reads the Firebird catalogue. Computed columns are left out because they cannot be inserted
// into, and the names are trimmed because the catalogue pads them with blanks. The table name is
// matched exactly as the catalogue stores it, and an unknown table gives an empty list.
QStringList TableColumns(db::Database stk, const QString &table)
{
    QStringList columns;
    for (const db::Row &r : db::rows(stk,
                                     "SELECT TRIM(rf.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS rf"
                                     " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                                     " WHERE rf.RDB$RELATION_NAME = ? AND f.RDB$COMPUTED_BLR IS NULL"
                                     " ORDER BY rf.RDB$FIELD_POSITION",
                                     {table}))
        columns << r.at(0).toString();
    return columns;
}

namespace {
// Rows of the note's table into the ledger table, each column into the
// column of the same name; the names come from the database's catalogue.
void copyRows(db::Database stk, const QString &from, const QString &to, const QString &id)
{
    // Only columns present in both tables are copied. With S_ID, S_QTY, A in the source and S_ID,
    // S_QTY, B in the target, the list is S_ID, S_QTY; A is dropped and B takes its default.
    const QStringList target = TableColumns(stk, to);
    QStringList common;
    for (const QString &c : TableColumns(stk, from))
        if (target.contains(c))
            common << c;
    if (common.isEmpty())
        throw std::runtime_error(("the ledger table " + to + " has no column of " + from).toStdString());
    const QString list = common.join(", ");
    // The same list names the target columns and the selected ones, so values pair up by name even
    // when the two tables order their columns differently.
    db::exec(stk, "INSERT INTO " + to + " (" + list + ") SELECT " + list + " FROM " + from + " WHERE S_ID = ?", {id});
}

void deleteLedgerCopy(db::Database stk, const QString &id)
{
    db::exec(stk, "DELETE FROM " + Ledger.lineTable + " WHERE S_ID = ?", {id});
    db::exec(stk, "DELETE FROM " + Ledger.headerTable + " WHERE S_ID = ?", {id});
}

// A note that was never copied matches no row here, and that is not treated as an error.
void copyStatus(db::Database stk, const QString &id, const QString &status)
{
    db::exec(stk, "UPDATE " + Ledger.headerTable + " SET S_STATUS = ? WHERE S_ID = ?", {status, id});
    db::exec(stk, "UPDATE " + Ledger.lineTable + " SET S_STATUS = ? WHERE S_ID = ?", {status, id});
}
} // namespace

// Deleting first makes the copy repeatable: a second call for the same note replaces its rows
// instead of adding them twice. Both steps need the caller's transaction, or a failure between
// them would leave the ledger without the note.
void CopyToLedger(db::Database stk, const QString &id)
{
    const documents::RegisteredKind *n = documents::FindKind("N");
    const QString header = n ? n->kind.headerTable : QStringLiteral("AP_SRF");
    const QString lines = n ? n->kind.lineTable : QStringLiteral("AP_SRF_DETAIL");
    // a note locked before and posted now: its copy takes the current rows
    deleteLedgerCopy(stk, id);
    copyRows(stk, header, Ledger.headerTable, id);
    copyRows(stk, lines, Ledger.lineTable, id);
}

// The line is passed by reference, so the return's line rules write their results straight into
// it.
QString SupplierReturnHooks::lineRules(const documents::LedgerHeader &header, documents::LineInput &line)
{
    ReturnLineSave(header, settings.showCurrency, line);
    return QString();
}

QStringList SupplierReturnHooks::lineRuleColumns() const
{
    return {"S_GST_PCN_I", "S_COSTDISC", "S_COSTTOTAL"};
}

void SupplierReturnHooks::updateTotals(const QString &id, db::Database stk)
{
    SupplierReturnHeaderSums(stk, description().kind.headerTable, description().kind.lineTable, id);
}

// A supplier of blanks counts as missing. A quiet run suppresses only the message; the note is
// still refused.
bool SupplierReturnHooks::checkHeaderBeforeLines(const documents::PostingContext &context)
{
    if (context.header.supplier.trimmed().isEmpty()) {
        if (!context.settings.quiet)
            ui::showError(SupplierEmptyText);
        return false;
    }
    return true;
}

void SupplierReturnHooks::beforeTransaction(documents::PostingContext &context, bool)
{
    if (!AutoCreditNoteSupplier(returnSettings.autoCnSupplier, context.header.supplier))
        return;
    // read again just before numbering: a note another workstation numbered
    // or posted meanwhile is not given a second number
    const std::vector<db::Row> now = db::rows(
        context.stk, "SELECT S_STATUS, S_INVOICENO FROM " + description().kind.headerTable + " WHERE S_ID = ?",
        {context.header.id});
    // Numbering goes on only if the row still exists, its status equals the one loaded into the
    // context and its number is blank. If the context says H but the row now says otherwise,
    // nothing is numbered.
    if (now.empty() || now.front().at(0).toString() != context.header.status ||
        !now.front().at(1).toString().trimmed().isEmpty()) {
        // The stored number replaces the one in the context, so the rest of the posting works with
        // what the database holds.
        if (!now.empty())
            context.header.invoiceNo = now.front().at(1).toString();
        return;
    }
    CreditNoteCall call;
    call.fromUpdate = true;
    // The note is numbered before its status changes, so a posted status cannot be demanded here.
    call.needsPosted = false;
    call.batchRun = context.settings.batch() || context.settings.quiet;
    call.replaceDocDate = returnSettings.replaceDocDate;
    call.format = returnSettings.autoCnFormat;
    // An empty result means no number was given; the context then keeps what it had.
    const QString number = AssignCreditNote(context.sys, context.stk, description().kind, context.header, call);
    if (!number.isEmpty())
        context.header.invoiceNo = number;
}

// Gives column and value pairs for the posted lines. A note whose header has a tax number gives an
// empty list, which leaves the lines' own tax codes alone.
std::vector<std::pair<QString, QVariant>> SupplierReturnHooks::postedLinesValues(const documents::PostingContext &context)
{
    const QString gstNo = db::scalar(context.stk, "SELECT S_GST_NO FROM " + description().kind.headerTable + " WHERE S_ID = ?",
                                     {context.header.id})
                              .toString();
    if (!gstNo.trimmed().isEmpty())
        return {};
    // a supplier without a tax number: every line takes the non-tax symbol,
    // with its transaction and group when it is an active input code
    const QString symbol = returnSettings.nonGstTaxCode.toUpper();
    const std::vector<db::Row> tax = db::rows(
        context.app, "SELECT M_TAX_TRANSACTION, M_TAX_GROUP FROM MAS_TAX WHERE M_TAX_SYMBOL = ? AND M_TAX_SYSTEM = '1'"
                     " AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'",
        {symbol});
    // The symbol is returned even when no active input code matches it; only the transaction and
    // group are then empty.
    return {{"S_GST_CODE_I", symbol},
            {"S_GST_TRANS_I", tax.empty() ? QString() : tax.front().at(0).toString()},
            {"S_GST_TYPE_I", tax.empty() ? QString() : tax.front().at(1).toString()}};
}

void SupplierReturnHooks::afterPostingLines(documents::PostingContext &context, bool)
{
    // the lines carry the credit-note number the header holds (a number
    // given by another workstation's attempt included), and so does the copy
    const QVariant number = db::scalar(context.stk, "SELECT S_INVOICENO FROM " + description().kind.headerTable +
                                                        " WHERE S_ID = ?", {context.header.id});
    // IS DISTINCT FROM treats null as a comparable value: a line with null takes the header's
    // number, and a line already equal, null to null included, is not written again. This must
    // come before the copy, which would otherwise carry the old line numbers into the ledger.
    db::exec(context.stk,
             "UPDATE " + description().kind.lineTable + " SET S_INVOICENO = ? WHERE S_ID = ? AND S_INVOICENO IS DISTINCT FROM ?",
             {number, context.header.id, number});
    CopyToLedger(context.stk, context.header.id);
}

// Only the status is mirrored. The other copied values stay as they were at the last posting until
// the next one replaces the copy.
void SupplierReturnHooks::afterBack(documents::PostingContext &context)
{
    copyStatus(context.stk, context.header.id, QStringLiteral("H"));
}

void SupplierReturnHooks::afterErase(documents::PostingContext &context)
{
    copyStatus(context.stk, context.header.id, QStringLiteral("T"));
}

void SupplierReturnHooks::beforeDeleteDocument(db::Database stk, const QString &id)
{
    // the erased header is held for the transaction: a hold back from
    // another workstation waits, or this delete leaves everything as it was
    if (db::exec(stk, "UPDATE " + description().kind.headerTable + " SET S_STATUS = S_STATUS WHERE S_ID = ? AND S_STATUS = 'T'",
                 {id}) != 1)
        throw std::runtime_error(documents::DocumentChangedText.toStdString());
    deleteLedgerCopy(stk, id);
}

// Gives null, registering nothing, when kind N has no description. Otherwise the engine and the
// caller share one hooks object, so settings the caller puts in it later are the ones a posting
// reads.
std::shared_ptr<SupplierReturnHooks> RegisterSupplierReturnHooks()
{
    const MovementDescription *registered = Description("N");
    if (!registered)
        return nullptr;
    auto hooks = std::make_shared<SupplierReturnHooks>(*registered);
    documents::RegisterKind(registered->kind, hooks);
    return hooks;
}

std::shared_ptr<SupplierReturnHooks> SupplierReturnHooksOf()
{
    const documents::RegisteredKind *kind = documents::FindKind("N");
    // The cast gives null when kind N is registered with hooks of another type, so callers must
    // test the result.
    return kind ? std::dynamic_pointer_cast<SupplierReturnHooks>(kind->hooks) : nullptr;
}

} // namespace movements
