#include "platform/db/BatchStatement.h"

#include "platform/db/Errors.h"
#include "platform/db/Statements.h"

#include <algorithm>
#include <stdexcept>

namespace db {

namespace {

// The statement cut at its "?" marks; a mark inside a quoted literal or a
// quoted name is part of it.
QStringList splitAtMarks(const QString &statement)
{
    QStringList parts;
    QString current;
    QChar quote;
    for (const QChar c : statement) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

QString parameter(int row, int column)
{
    return QStringLiteral("P%1_%2").arg(row).arg(column);
}

} // namespace

int RowsPerBlockFor(const QString &connectText)
{
    return parseConnectText(connectText).host.isEmpty() ? 1 : RowsPerRemoteBlock;
}

BatchStatement::BatchStatement(Database connection, const QString &statement, const QStringList &types,
                               int rowsPerBlock)
    : m_db(connection), m_statement(statement), m_parts(splitAtMarks(statement)), m_types(types),
      m_rowsPerBlock(rowsPerBlock)
{
    if (m_parts.size() - 1 != m_types.size())
        throw std::logic_error("BatchStatement: one type for each mark");
    if (m_rowsPerBlock < 1 || m_rowsPerBlock > 63)
        throw std::logic_error("BatchStatement: 1 to 63 rows a block");
}

QString BatchStatement::blockText(int rows) const
{
    if (auto it = m_texts.find(rows); it != m_texts.end())
        return it->second;
    const int columns = int(m_types.size());
    QStringList declared;
    declared.reserve(rows * columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            declared << parameter(r, c) + " " + m_types.at(c) + " = ?";
    QString text = "EXECUTE BLOCK (" + declared.join(", ") + ")";
    // the rows whose statement changed none come back as bits of one number
    if (m_checkRows)
        text += " RETURNS (MISSED BIGINT)";
    text += " AS BEGIN ";
    if (m_checkRows)
        text += "MISSED = 0; ";
    for (int r = 0; r < rows; ++r) {
        QString one = m_parts.at(0);
        for (int c = 0; c < columns; ++c)
            one += ":" + parameter(r, c) + m_parts.at(c + 1);
        text += one + "; ";
        if (m_checkRows)
            text += QStringLiteral("IF (ROW_COUNT = 0) THEN MISSED = BIN_OR(MISSED, %1); ").arg(qint64(1) << r);
    }
    if (m_checkRows)
        text += "SUSPEND; ";
    text += "END";
    m_texts.emplace(rows, text);
    return text;
}

void BatchStatement::add(const QVariantList &values)
{
    if (values.size() != m_types.size())
        throw std::logic_error("BatchStatement: a row has one value for each mark");
    m_pending += values;
    if (++m_pendingRows == m_rowsPerBlock)
        flush();
}

void BatchStatement::flush()
{
    // whole blocks first, then quarter blocks, then the last few rows one
    // at a time: three plans a connection keeps for the statement
    const int columns = int(m_types.size());
    const int quarter = std::max(2, m_rowsPerBlock / 4);
    qsizetype from = 0;
    while (m_pendingRows > 0) {
        int rows = 1;
        if (m_pendingRows >= m_rowsPerBlock)
            rows = m_rowsPerBlock;
        else if (m_pendingRows >= quarter && quarter < m_rowsPerBlock)
            rows = quarter;
        const QVariantList values = m_pending.mid(from, qsizetype(rows) * columns);
        // what ran is taken off before a failure can leave it pending
        from += qsizetype(rows) * columns;
        m_pendingRows -= rows;
        try {
            runBlock(rows, values);
        } catch (...) {
            m_pending.clear();
            m_pendingRows = 0;
            throw;
        }
    }
    m_pending.clear();
}

void BatchStatement::runBlock(int rows, const QVariantList &values)
{
    // a block that gives back rows runs as a cursor, which reads in the
    // read-only transaction outside an explicit one (singles alike, so
    // the rule does not hang on the number of rows)
    if (m_checkRows && !detail::inTransaction(m_db))
        throw std::logic_error("BatchStatement: rows are checked inside a transaction");
    if (rows == 1) {
        const int changed = execSql(m_db, m_statement, values);
        if (m_checkRows && changed == 0)
            m_missed.push_back(m_run);
        ++m_run;
        return;
    }
    if (!m_checkRows) {
        execSql(m_db, blockText(rows), values);
        m_run += rows;
        return;
    }
    detail::Select block(m_db, blockText(rows), values);
    const qint64 missed = block.next() ? block.value(0).toLongLong() : 0;
    block.finish();
    for (int r = 0; r < rows; ++r)
        if (missed & (qint64(1) << r))
            m_missed.push_back(m_run + r);
    m_run += rows;
}

} // namespace db
