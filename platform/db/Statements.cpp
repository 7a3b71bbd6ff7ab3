#include "Statements.h"
#include "Errors.h"

#include <QSqlError>

namespace db::detail {

bool inTransaction(QSqlDatabase db)
{
    // The driver refuses to begin a second transaction without asking the
    // engine; when it can begin one there was none, and the empty one is
    // dropped at once.
    if (db.transaction()) {
        db.rollback();
        return false;
    }
    return true;
}

namespace {

void bindAll(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
}

bool lostTransaction(const QSqlError &error)
{
    const QString text = error.databaseText() + error.driverText();
    return text.contains("transaction handle", Qt::CaseInsensitive)
           || text.contains("cursor", Qt::CaseInsensitive);
}

} // namespace

QSqlQuery select(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        raise(q.lastError());
    bindAll(q, values);
    if (!q.exec())
        raise(q.lastError());
    return q;
}

// ---- StatementCache -------------------------------------------------------------

void StatementCache::setConnection(QSqlDatabase db)
{
    if (db.connectionName() != m_db.connectionName())
        clear();
    m_db = db;
}

void StatementCache::clear()
{
    m_entries.clear();
}

int StatementCache::exec(const QString &sql, const QVariantList &values)
{
    const bool inTx = inTransaction(m_db);
    auto it = m_entries.find(sql);
    bool fresh = false;
    // A statement that last ran inside a transaction that has ended holds a
    // dead handle; outside a transaction it must start afresh.
    if (it != m_entries.end() && it->inTransaction && !inTx) {
        m_entries.erase(it);
        it = m_entries.end();
    }
    if (it == m_entries.end()) {
        Entry e;
        e.query = std::make_shared<QSqlQuery>(m_db);
        e.query->setForwardOnly(true);
        if (!e.query->prepare(sql))
            raise(e.query->lastError());
        it = m_entries.insert(sql, std::move(e));
        fresh = true;
    }
    QSqlQuery &q = *it->query;
    bindAll(q, values);
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        m_entries.erase(it);   // its transaction state is unknown now
        if (!fresh && inTx && lostTransaction(error))
            return exec(sql, values);   // prepared in an earlier transaction: once more, fresh
        raise(error);
    }
    it->inTransaction = inTx;
    return q.numRowsAffected();
}

QVariantList StatementCache::execReturning(const QString &sql, const QVariantList &values)
{
    // The driver leaves a statement that returns values uncommitted when it
    // ran in a transaction of its own, so outside a transaction one is opened
    // and committed here.
    const bool inTx = inTransaction(m_db);
    if (!inTx && !m_db.transaction())
        raise(m_db.lastError());
    QVariantList out;
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        if (ok) {
            bindAll(q, values);
            ok = q.exec();
        }
        if (!ok) {
            const QSqlError error = q.lastError();
            q.finish();
            if (!inTx)
                m_db.rollback();
            raise(error);
        }
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i);
    }
    if (!inTx && !m_db.commit()) {
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        raise(error);
    }
    return out;
}

// ---- Cursor -----------------------------------------------------------------------

void Cursor::open(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    close();
    m_db = db;
    m_sql = sql;
    m_values = values;
    m_read = 0;
    run();
}

void Cursor::run()
{
    auto q = std::make_unique<QSqlQuery>(m_db);
    q->setForwardOnly(true);
    if (!q->prepare(m_sql))
        raise(q->lastError());
    bindAll(*q, m_values);
    if (!q->exec())
        raise(q->lastError());
    m_record = q->record();
    m_columns = m_record.count();
    m_query = std::move(q);
    m_atEnd = false;
}

void Cursor::close()
{
    m_query.reset();
    m_atEnd = true;
}

bool Cursor::next(QVariantList *row)
{
    if (!m_query || m_atEnd)
        return false;
    if (!m_query->next()) {
        const QSqlError error = m_query->lastError();
        if (!error.isValid() || error.type() == QSqlError::NoError) {
            m_atEnd = true;
            m_query.reset();   // ends its read transaction
            return false;
        }
        if (!lostTransaction(error))
            raise(error);
        // run again and skip what was read
        const int skip = m_read;
        run();
        for (int i = 0; i < skip; ++i) {
            if (!m_query->next()) {
                if (m_query->lastError().isValid() && m_query->lastError().type() != QSqlError::NoError)
                    raise(m_query->lastError());
                m_atEnd = true;
                m_query.reset();
                return false;
            }
        }
        if (!m_query->next()) {
            if (m_query->lastError().isValid() && m_query->lastError().type() != QSqlError::NoError)
                raise(m_query->lastError());
            m_atEnd = true;
            m_query.reset();
            return false;
        }
    }
    row->resize(m_columns);
    for (int i = 0; i < m_columns; ++i)
        (*row)[i] = m_query->value(i);
    ++m_read;
    return true;
}

} // namespace db::detail
