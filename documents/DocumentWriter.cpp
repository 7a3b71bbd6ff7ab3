/*
 * Writes stock documents by building SQL from lists of columns and values. DocumentWriter ties its
 * statements to one document by S_ID, checks table names and line figures, and leaves the
 * transaction to its caller. WriteDocument hands such a writer to a callback, CreateDocument
 * inserts a new header before the callback adds the rest, and WriteDeclaredColumns updates just
 * the columns a kind permits after posting. Placeholders are filled by position, so the values
 * must be collected in the order their marks appear in the statement.
 */
#include "DocumentWriter.h"
#include "LineFigures.h"
#include "dm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"

#include <QStringList>
#include <stdexcept>

namespace documents {

namespace {

// "A = ?, B = S_QTY * S_COST" and the values bound to it; a line's figures
// as they are stored (a worked-out cost at the setup's decimals).
QString setsOf(const ColumnValues &values, QVariantList &bound, bool lineFigures = false)
{
    if (values.empty())
        throw std::logic_error("a document write without columns");
    QStringList sets;
    for (const ColumnValue &v : values) {
        // An expression becomes part of the SQL text and binds nothing, so it can refer to other
        // columns of the row; a plain value goes through a placeholder.
        if (v.expression) {
            sets << v.column + " = " + v.value.toString();
        } else {
            sets << v.column + " = ?";
            bound << (lineFigures ? LineFigureStored(v.column, v.value) : v.value);
        }
    }
    return sets.join(", ");
}

// The tables whose columns hold a line's figures.
bool holdsLineFigures(const DocumentKind &kind, const QString &table)
{
    const QString t = table.toUpper();
    return t == kind.lineTable.toUpper() || t == QLatin1String("STK_SLEDGER");
}

// " WHERE S_ID = ? AND (condition)" and its values after the id.
QString whereOf(const QString &id, const QString &condition, const QVariantList &conditionBound, QVariantList &bound)
{
    bound << id;
    QString where = " WHERE S_ID = ?";
    // The brackets keep an OR inside the condition from reaching past the document: without them
    // "S_ID = ? AND A = 1 OR B = 2" would also match rows of other documents.
    if (!condition.trimmed().isEmpty()) {
        where += " AND (" + condition + ")";
        bound << conditionBound;
    }
    return where;
}

} // namespace

DocumentWriter::DocumentWriter(db::Database stk, const DocumentKind &kind, QString id)
    : m_stk(std::move(stk)), m_kind(kind), m_id(std::move(id))
{
}

void DocumentWriter::checkTable(const QString &table) const
{
    // A table name cannot be bound as a parameter and is joined into the SQL, so it has to be one
    // of these tables. Any other name is a programming error and throws before a statement runs.
    const QString t = table.toUpper();
    if (t == m_kind.headerTable.toUpper() || t == m_kind.lineTable.toUpper() || t == SerialTable ||
        t == QLatin1String("STK_MLEDGER") || t == QLatin1String("STK_SLEDGER"))
        return;
    throw std::logic_error(QString("%1 is not a table of a %2").arg(table, m_kind.caption).toStdString());
}

void DocumentWriter::checkFigures(const QString &table, const ColumnValues &values, qint64 row) const
{
    if (!holdsLineFigures(m_kind, table))
        return;
    // Expressions are left out, since their result is known only once the database has worked it
    // out.
    for (const ColumnValue &v : values)
        if (!v.expression)
            CheckLineFigure(v.column, v.value, row);
}

std::vector<db::Row> DocumentWriter::Lines(const QString &columns, const QString &condition,
                                           const QVariantList &bound) const
{
    QVariantList values;
    const QString where = whereOf(m_id, condition, bound, values);
    // WITH LOCK holds the rows against other writers until the transaction ends, so figures read
    // here can be used for a later write in the same transaction.
    return db::rows(m_stk, "SELECT " + columns + " FROM " + m_kind.lineTable + where + " ORDER BY S_SEQNO WITH LOCK",
                    values);
}

db::Row DocumentWriter::Header(const QString &columns) const
{
    const std::vector<db::Row> rows =
        db::rows(m_stk, "SELECT " + columns + " FROM " + m_kind.headerTable + " WHERE S_ID = ? WITH LOCK", {m_id});
    // No such document gives an empty row, not an exception, so callers have to test for it.
    return rows.empty() ? db::Row() : rows.front();
}

int DocumentWriter::SetHeader(const ColumnValues &values)
{
    return SetRows(m_kind.headerTable, values);
}

int DocumentWriter::SetLine(int seqNo, const ColumnValues &values)
{
    // Checked here because the line number is still known; SetRows repeats the check with row 0.
    checkFigures(m_kind.lineTable, values, seqNo);
    return SetRows(m_kind.lineTable, values, QStringLiteral("S_SEQNO = ?"), {seqNo});
}

int DocumentWriter::SetLines(const ColumnValues &values, const QString &condition, const QVariantList &bound)
{
    // An empty condition updates every line of the document; DeleteLines, in contrast, refuses
    // one.
    return SetRows(m_kind.lineTable, values, condition, bound);
}

void DocumentWriter::InsertLine(const ColumnValues &values)
{
    InsertRow(m_kind.lineTable, values);
}

int DocumentWriter::DeleteLines(const QString &condition, const QVariantList &bound)
{
    return DeleteRows(m_kind.lineTable, condition, bound);
}

int DocumentWriter::SetRows(const QString &table, const ColumnValues &values, const QString &condition,
                            const QVariantList &bound)
{
    checkTable(table);
    checkFigures(table, values, 0);
    QVariantList all;
    // The SET values must be collected before the WHERE values. Setting one column to 5 where
    // S_SEQNO is 3 binds 5, then the document's id, then 3.
    const QString sets = setsOf(values, all, holdsLineFigures(m_kind, table));
    const QString where = whereOf(m_id, condition, bound, all);
    return db::exec(m_stk, "UPDATE " + table + " SET " + sets + where, all);
}

void DocumentWriter::InsertRow(const QString &table, const ColumnValues &values)
{
    checkTable(table);
    qint64 row = 0;
    // The line number is looked for first, wherever it stands in the list, so that the figures can
    // be checked against their own line. Without a plain S_SEQNO value it stays 0.
    for (const ColumnValue &v : values)
        if (!v.expression && v.column.compare(QLatin1String("S_SEQNO"), Qt::CaseInsensitive) == 0)
            row = v.value.toLongLong();
    checkFigures(table, values, row);
    QStringList names{QStringLiteral("S_ID")}, marks{QStringLiteral("?")};
    QVariantList bound{m_id};
    for (const ColumnValue &v : values) {
        // S_ID is already first in the lists with the writer's own id, so a second one is dropped.
        // This avoids naming the column twice and keeps the row in this document.
        if (v.column.compare(QLatin1String("S_ID"), Qt::CaseInsensitive) == 0)
            continue;   // the document's own key
        names << v.column;
        if (v.expression) {
            marks << v.value.toString();
        } else {
            marks << QStringLiteral("?");
            bound << (holdsLineFigures(m_kind, table) ? LineFigureStored(v.column, v.value) : v.value);
        }
    }
    db::exec(m_stk, "INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", bound);
}

int DocumentWriter::DeleteRows(const QString &table, const QString &condition, const QVariantList &bound)
{
    checkTable(table);
    // A condition of blanks counts as none. Deleting all rows takes an explicit condition, so a
    // forgotten argument cannot empty a document.
    if (condition.trimmed().isEmpty())
        throw std::logic_error("a document's rows deleted without a condition");
    QVariantList all;
    const QString where = whereOf(m_id, condition, bound, all);
    return db::exec(m_stk, "DELETE FROM " + table + where, all);
}

bool WriteDocument(db::Database stk, const DocumentKind &kind, const QString &id, const QString &expectedStatus,
                   const std::function<void(DocumentWriter &)> &write, bool quiet)
{
    return WriteDocument(
        stk, kind, id, expectedStatus,
        [&] {
            // The writer lives only for the length of the callback, so write must not keep a
            // reference to it.
            DocumentWriter writer(stk, kind, id);
            write(writer);
        },
        quiet);
}

bool WriteDocument(TdmStkMain &document, const QString &id, const QString &expectedStatus,
                   const std::function<void(DocumentWriter &)> &write, bool quiet)
{
    const bool written = WriteDocument(document.stk(), document.kind(), id, expectedStatus, write, quiet);
    // The document on screen is brought up to date only after a write that reported success.
    if (written)
        document.ShowWritten(id);
    return written;
}

int WriteDeclaredColumns(db::Database stk, const DocumentKind &kind, const QString &id, int seqNo,
                         const ColumnValues &values, const QString &extraCondition, const QVariantList &extraBound)
{
    const QStringList &declared = seqNo == HeaderRow ? kind.writableAfterPosting.header
                                                     : kind.writableAfterPosting.lines;
    const QStringList &whileEmpty = seqNo == HeaderRow ? kind.writableAfterPosting.headerWhileEmpty
                                                       : kind.writableAfterPosting.linesWhileEmpty;
    // a column given once is written into the rows that have none
    QStringList onlyEmpty;
    for (const ColumnValue &v : values) {
        // The once-only list is looked at first, so a column found in both lists is still written
        // only while empty. COALESCE is needed because comparing NULL is never true in SQL and
        // would pass over rows that have no value.
        if (whileEmpty.contains(v.column, Qt::CaseInsensitive))
            onlyEmpty << "COALESCE(TRIM(" + v.column + "), '') = ''";
        else if (!declared.contains(v.column, Qt::CaseInsensitive))
            throw std::logic_error(
                QString("%1 of a %2 is not writable after posting").arg(v.column, kind.caption).toStdString());
        if (seqNo != HeaderRow && !v.expression)
            CheckLineFigure(v.column, v.value, seqNo);
    }
    QVariantList bound;
    const QString sets = setsOf(values, bound, seqNo != HeaderRow);
    QString condition = extraCondition.trimmed();
    // All once-only columns must be empty together. If one is filled, the whole row is left as it
    // is, including the other columns of the same call, and it is missing from the returned count.
    if (!onlyEmpty.isEmpty())
        condition = condition.isEmpty() ? onlyEmpty.join(" AND ") : onlyEmpty.join(" AND ") + " AND (" + condition + ")";
    QVariantList conditionBound = extraBound;
    if (seqNo > 0) {
        condition = condition.isEmpty() ? QStringLiteral("S_SEQNO = ?") : "S_SEQNO = ? AND (" + condition + ")";
        conditionBound.prepend(seqNo);
    }
    const QString where = whereOf(id, condition, conditionBound, bound);
    return db::exec(stk, "UPDATE " + (seqNo == HeaderRow ? kind.headerTable : kind.lineTable) + " SET " + sets + where,
                    bound);
}

QString CreateDocument(db::Database stk, const DocumentKind &kind, const ColumnValues &header,
                       const std::function<void(DocumentWriter &)> &write)
{
    QString id;
    for (const ColumnValue &v : header)
        if (v.column.compare(QLatin1String("S_ID"), Qt::CaseInsensitive) == 0)
            id = v.value.toString();
    if (id.isEmpty())
        throw std::logic_error("a new document without its key");
    // The header goes in first, so the callback can add lines to a document that already exists.
    const auto run = [&] {
        DocumentWriter writer(stk, kind, id);
        writer.InsertRow(kind.headerTable, header);
        if (write)
            write(writer);
    };
    // Inside a transaction already open the work joins it and the caller commits. Otherwise one is
    // opened here, and commit is reached only if neither the insert nor the callback throws.
    if (db::detail::inTransaction(stk)) {
        run();
    } else {
        db::Transaction tx(stk);
        run();
        tx.commit();
    }
    return id;
}

} // namespace documents
