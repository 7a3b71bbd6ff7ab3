#pragma once
// The one writer of a document's rows.
//
// A tool that changes a document (a tax applied to every line, a currency
// converted, a memo saved, a retrieval's values, an import's lines) never
// writes SQL of the document's tables itself: it is handed a DocumentWriter
// by WriteDocument, which has already tested, inside the writing
// transaction, that the document may still change (the status the window
// shows and the kind's editable condition, by one conditional write of the
// header that keeps a posting waiting until the tool commits). Every write
// of the writer is of that document's rows (S_ID = the document's key), in
// that transaction; its reads are WITH LOCK, so the values a tool writes
// back are computed from rows no other user can change until it commits.
//
//     documents::WriteDocument(dm.stk(), dm.kind(), id, dm.ShownStatus(),
//                              [&](documents::DocumentWriter &w) {
//         for (const db::Row &line : w.Lines("S_SEQNO, S_QTY, S_COST"))
//             w.SetLine(line[0].toInt(), {{"S_COSTTOTAL", line[1].toDouble() * line[2].toDouble()}});
//         dm.UpdateTotals(id);
//     });
//
// A document being made (an import into a new order, a handheld file's
// document, a delivery made from orders) is written through CreateDocument,
// which inserts its header and hands the same writer over.
//
// Column names, conditions and expressions are program text, never input:
// values travel bound.
#include "DocumentKind.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

namespace documents {

// One column of a row written: a bound value, or (Expr) an expression of
// program text over the row's own columns (S_QTY * S_COST; a subquery
// naming the table written by its name).
struct ColumnValue {
    QString column;
    QVariant value;
    bool expression = false;
};
using ColumnValues = std::vector<ColumnValue>;
inline ColumnValue Expr(const QString &column, const QString &sql)
{
    return {column, sql, true};
}

// The serial numbers of the ledger's lines.
inline const QString SerialTable = QStringLiteral("STK_SLEDGER_SN");

class DocumentWriter {
public:
    const QString &id() const { return m_id; }
    db::Database stk() const { return m_stk; }
    const DocumentKind &kind() const { return m_kind; }

    // ---- reads, WITH LOCK inside the writing transaction ----
    // The document's lines, columns as named, in S_SEQNO order; the
    // condition (with its bound values) narrows them.
    std::vector<db::Row> Lines(const QString &columns, const QString &condition = QString(),
                               const QVariantList &bound = {}) const;
    // The header's columns as named.
    db::Row Header(const QString &columns) const;

    // ---- writes of the kind's own header and line tables ----
    // Returns the rows written.
    int SetHeader(const ColumnValues &values);
    int SetLine(int seqNo, const ColumnValues &values);
    // Every line, or those the condition names.
    int SetLines(const ColumnValues &values, const QString &condition = QString(), const QVariantList &bound = {});
    // A new line; S_ID is the document's.
    void InsertLine(const ColumnValues &values);
    // The lines the condition names (every line: an empty condition is
    // refused, so "1 = 1" says it).
    int DeleteLines(const QString &condition, const QVariantList &bound = {});

    // ---- the document's other rows: its serials (SerialTable), or the
    // ledger's copy of a kind that keeps tables of its own until posted ----
    int SetRows(const QString &table, const ColumnValues &values, const QString &condition = QString(),
                const QVariantList &bound = {});
    void InsertRow(const QString &table, const ColumnValues &values);
    int DeleteRows(const QString &table, const QString &condition, const QVariantList &bound = {});

private:
    friend bool WriteDocument(db::Database, const DocumentKind &, const QString &, const QString &,
                              const std::function<void(DocumentWriter &)> &, bool);
    friend QString CreateDocument(db::Database, const DocumentKind &, const ColumnValues &,
                                  const std::function<void(DocumentWriter &)> &);
    DocumentWriter(db::Database stk, const DocumentKind &kind, QString id);
    // Refuses (std::logic_error) a table that is not one of the document's.
    void checkTable(const QString &table) const;
    // Refuses (db::DatasetError naming the row and the field) a line's
    // quantity, cost or price beyond its bounds, whatever tool writes it.
    void checkFigures(const QString &table, const ColumnValues &values, qint64 row) const;

    db::Database m_stk;
    const DocumentKind &m_kind;
    QString m_id;
};

// The guarded write: `write` runs in one transaction on stk (the caller's,
// when one is open there) after the editable test; false when refused
// (shown unless quiet), nothing of `write` done. Errors of `write` reach the
// caller with the transaction rolled back.
bool WriteDocument(db::Database stk, const DocumentKind &kind, const QString &id, const QString &expectedStatus,
                   const std::function<void(DocumentWriter &)> &write, bool quiet = false);

// A new document: its header row (the values hold S_ID and everything the
// kind's numbering gave it) inserted, then `write` with the writer of it,
// in one transaction on stk (the caller's, when one is open there).
// Returns the key.
QString CreateDocument(db::Database stk, const DocumentKind &kind, const ColumnValues &header,
                       const std::function<void(DocumentWriter &)> &write);

} // namespace documents

class TdmStkMain;
namespace documents {
// documents::WriteAfterPosting with expressions over the row's own columns
// (S_SELQTY = S_DUEQTY): only the columns the kind declares writable after
// posting, refused by std::logic_error before anything is written.
int WriteDeclaredColumns(db::Database stk, const DocumentKind &kind, const QString &id, int seqNo,
                         const ColumnValues &values, const QString &extraCondition = QString(),
                         const QVariantList &extraBound = {});
// The same, for the document a module has open.
bool WriteDocument(TdmStkMain &document, const QString &id, const QString &expectedStatus,
                   const std::function<void(DocumentWriter &)> &write, bool quiet = false);
} // namespace documents
