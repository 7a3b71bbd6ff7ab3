#pragma once
// Statement plumbing shared by Table and Query.
//
// Qt's Firebird driver ties a prepared statement to the transaction that was
// current when it was prepared or first run: a statement prepared outside a
// transaction and run inside one would write outside it, and a statement
// kept after its transaction ended holds a dead handle. The cache below
// prepares statements where they will run and prepares them again when the
// connection moved in or out of a transaction, so a statement is prepared
// once per run of posts in one transaction, never per post.
#include <QHash>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>

namespace db::detail {

// True while a transaction (db::Transaction or QSqlDatabase::transaction())
// is open on the connection.
bool inTransaction(QSqlDatabase db);

// Runs a SELECT once (prepared for this run) and returns the active query.
// Throws through db::raise.
QSqlQuery select(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

class StatementCache {
public:
    void setConnection(QSqlDatabase db);
    void clear();
    // Runs a write statement; returns the rows affected. Throws through db::raise.
    int exec(const QString &sql, const QVariantList &values);
    // Runs "INSERT ... RETURNING ..." and returns the values it gave back.
    QVariantList execReturning(const QString &sql, const QVariantList &values);

private:
    struct Entry {
        std::shared_ptr<QSqlQuery> query;
        bool inTransaction = false;   // last ran inside the connection's transaction
    };
    QSqlDatabase m_db;
    QHash<QString, Entry> m_entries;
};

// A forward-only cursor read a row at a time. When the database closed it
// under us (the transaction it ran in ended) it is run again and the rows
// already read are skipped.
class Cursor {
public:
    void open(QSqlDatabase db, const QString &sql, const QVariantList &values);
    void close();
    bool isOpen() const { return m_query != nullptr; }
    bool atEnd() const { return m_atEnd; }
    // Reads the next row into `row`; false at the end.
    bool next(QVariantList *row);
    QSqlRecord record() const { return m_record; }
    int rowsRead() const { return m_read; }

private:
    void run();
    QSqlDatabase m_db;
    QString m_sql;
    QVariantList m_values;
    std::unique_ptr<QSqlQuery> m_query;
    QSqlRecord m_record;
    int m_columns = 0;
    int m_read = 0;
    bool m_atEnd = true;
};

} // namespace db::detail
