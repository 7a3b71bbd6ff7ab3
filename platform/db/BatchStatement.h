#pragma once
// One data statement run for many rows, several rows a round trip.
//
// On a server every statement is a round trip, and a document of a few
// hundred lines would send one statement a line. Firebird 3 has no batch
// interface, so the rows are run by an EXECUTE BLOCK that runs the statement
// once a row, each with its own bound values. The block is prepared for a few
// fixed sizes only (the full size, a quarter of it, and the plain statement
// for the last few rows), so that a connection keeps few plans whatever the
// number of rows.
//
// It is exactly the statement run once a row, in the same order, in the
// caller's transaction (or, outside one, each block in a short transaction
// of its own): a block is one statement, so when any of its rows fails
// (a constraint, a conflict with another user, a lock wait run out) none of
// its rows is kept and the error reaches the caller as the single statement's
// would. Values keep their conversions: each block parameter is declared with
// the type of the column or expression it stands for.
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <vector>

namespace db {

// The rows a block should carry on a connection, by where its database is.
// On a server a block of eight rows is one round trip instead of eight. The
// server keeps each block's plan for the connection, and a plan's memory
// grows with its rows (a block of sixteen line inserts held about 1 MB):
// eight rows a block kept a server with eight clerks about 45 MB smaller
// than sixteen, for a few more round trips a document.
// The embedded engine has no round trips to save, and there a block (a
// procedure block that first copies each value into a variable of its
// column's type) costs more CPU than the same rows run one a statement, so
// there each row goes alone (1). `connectText`: "host:path",
// "host/port:path", or a plain path for the embedded engine.
constexpr int RowsPerRemoteBlock = 8;
int RowsPerBlockFor(const QString &connectText);
inline int RowsPerBlockFor(const Database &connection) { return RowsPerBlockFor(connection.databaseName()); }

class BatchStatement {
public:
    // `statement`: one INSERT, UPDATE or DELETE with a "?" for each value of
    // a row (a "?" inside a quoted literal is text); `types`: for each "?" its
    // type as a block parameter is declared, such as "TYPE OF COLUMN
    // STK_SLEDGER.S_QTY" or "DOUBLE PRECISION". `rowsPerBlock`: the rows of a
    // full block (at most 63); the bound values of a full block must stay well
    // under the engine's 64 KB message.
    BatchStatement(Database connection, const QString &statement, const QStringList &types, int rowsPerBlock = 16);
    ~BatchStatement() = default;
    BatchStatement(const BatchStatement &) = delete;
    BatchStatement &operator=(const BatchStatement &) = delete;

    // Adds a row (its values in the order of the marks). A full block runs at
    // once; errors are thrown as DbError like the single statement's.
    void add(const QVariantList &values);
    // Runs the rows added and not yet run.
    void flush();

    // The rows (numbered from 0 in the order added) whose statement changed
    // no row, once they have run: an UPDATE whose row is missing. Asked for
    // with `checkRows` before the first row; each row is then tested in the
    // block by ROW_COUNT. A missed row wrote nothing.
    void checkRows() { m_checkRows = true; }
    const std::vector<qint64> &missedRows() const { return m_missed; }
    // Rows run so far.
    qint64 rowsRun() const { return m_run; }

    // The text of a block of `rows` rows (also used by the tests).
    QString blockText(int rows) const;

private:
    void runBlock(int rows, const QVariantList &values);

    Database m_db;
    QString m_statement;
    QStringList m_parts;   // the statement split at its marks
    QStringList m_types;
    int m_rowsPerBlock;
    bool m_checkRows = false;
    QVariantList m_pending;
    int m_pendingRows = 0;
    qint64 m_run = 0;
    std::vector<qint64> m_missed;
    mutable std::map<int, QString> m_texts;   // block texts by rows
};

} // namespace db
