#pragma once
// Statement plumbing shared by the connections, Table and Query.
//
// A prepared statement belongs to its attachment, not to a transaction: it
// runs in whatever transaction is current on its connection when it runs
// (the explicit db::Transaction, else a short write transaction of its own,
// or the connection's read-only transaction for reads). So a statement is
// prepared once and run many times across transactions.
//
// A cursor does belong to its transaction. When an explicit transaction ends,
// the cursors opened in it are closed; reading on runs the SELECT again in
// the transaction then current and skips the rows already read.
#include "platform/db/Connection.h"
#include "platform/db/FbClient.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db {

struct TransactionData {
    std::unique_ptr<fb::Transaction> transaction;
};

namespace detail {

class Cursor;

struct ConnectionData {
    QString name;
    QString connectText;
    std::unique_ptr<fb::Attachment> attachment;
    std::unique_ptr<fb::Transaction> readTransaction;   // read committed, read-only
    TransactionData *explicitTransaction = nullptr;     // the db::Transaction covering it
    QHash<QString, std::shared_ptr<fb::Statement>> statements;
    std::vector<Cursor *> cursors;                      // open on this connection

    bool isOpen() const { return attachment && attachment->isOpen(); }
    fb::Attachment &attached();                          // DbError when closed
    // The transaction reads run in: the explicit one, else the read-only one.
    fb::Transaction &readIn();
    // A prepared statement from the connection's cache (a fresh one when the
    // cached one has a cursor open).
    std::shared_ptr<fb::Statement> statement(const QString &sql);
    void dropStatements();
    // Ends the read-only transaction (its cursors read on in a new one): a
    // transaction holds every table it read in use until it ends.
    void endReadTransaction();
    // Closes the cursors running in `transaction` (all when null).
    void loseCursors(const fb::Transaction *transaction);
    void close();
};

ConnectionData &data(const Database &db);   // DbError when the handle names no open connection

// Counts schema changes made through this process; what was read about the
// schema before a change is read again.
int schemaGeneration();
void schemaChanged();

// True while an explicit transaction is open on the connection.
bool inTransaction(const Database &db);

// The oldest transaction running in the connection's database (0 when it
// cannot be asked): the floor of a commit's proof (see ProofRows).
qint64 oldestActive(const Database &db);

// Runs a write on the connection in its explicit transaction, or in a short
// transaction of its own committed at once. Gives the rows affected;
// `returned` receives what a RETURNING clause gives back.
//
// A write that names the row it wrote (`written`, given what a RETURNING
// clause gave back) runs in its own transaction with that row as the proof
// of its commit (see CommitProof): when its commit is cut, what became of it
// is learnt here, once the database answers, from that row. Kept: the write
// stands as made, and the user is to be told so (db::noteOutcome); not kept
// or not known: the CommitOutcomeUnknown goes on, its outcome learnt.
struct WrittenRow {
    QString table;        // a plain table name, the code's own
    QString condition;    // with ? for each of `values`
    QVariantList values;
};
using WrittenRowOf = std::function<WrittenRow(const QVariantList &returned)>;
qint64 run(const Database &db, fb::Statement &statement, const QVariantList &values,
           QVariantList *returned = nullptr, const WrittenRowOf &written = {});

// A forward-only cursor read a row at a time. When the transaction it ran in
// ended it is run again and the rows already read are skipped.
class Cursor {
public:
    Cursor() = default;
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    void open(const Database &db, const QString &sql, const QVariantList &values);
    void close();
    bool isOpen() const { return m_statement != nullptr; }
    bool atEnd() const { return m_atEnd; }
    // Reads the next row into `row`; false at the end.
    bool next(QVariantList *row);
    const std::vector<fb::Column> &columns() const { return m_columns; }
    int rowsRead() const { return m_read; }

private:
    friend struct ConnectionData;
    void run();
    void lose();   // its transaction ended
    void detach();
    Database m_db;
    QString m_sql;
    QVariantList m_values;
    std::shared_ptr<fb::Statement> m_statement;
    std::unique_ptr<fb::Cursor> m_cursor;
    const fb::Transaction *m_transaction = nullptr;
    std::vector<fb::Column> m_columns;
    int m_read = 0;
    bool m_atEnd = true;
    bool m_lost = false;
};

// The rows of a SELECT, read as they are asked for.
class Select {
public:
    Select(const Database &db, const QString &sql, const QVariantList &values = {});
    bool next();
    void finish() { m_cursor.close(); }
    const QVariant &value(int column) const { return m_row.at(column); }
    int columnCount() const { return int(m_cursor.columns().size()); }
    const std::vector<fb::Column> &columns() const { return m_cursor.columns(); }

private:
    Cursor m_cursor;
    QVariantList m_row;
};

inline Select select(const Database &db, const QString &sql, const QVariantList &values = {})
{
    return Select(db, sql, values);
}

// The statements one dataset writes with, prepared once each.
class StatementCache {
public:
    void setConnection(const Database &db);
    void clear();
    // Runs a write statement; returns the rows affected.
    // (`written`: the row it writes, the proof of its own commit; see run())
    int exec(const QString &sql, const QVariantList &values, const WrittenRowOf &written = {});
    // Runs "INSERT ... RETURNING ..." and returns the values it gave back.
    QVariantList execReturning(const QString &sql, const QVariantList &values, const WrittenRowOf &written = {});

private:
    fb::Statement &prepared(const QString &sql);
    Database m_db;
    QHash<QString, std::shared_ptr<fb::Statement>> m_entries;
};

} // namespace detail
} // namespace db
