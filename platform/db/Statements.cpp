#include "Statements.h"
#include "Errors.h"

#include <algorithm>
#include <atomic>

namespace db::detail {

namespace {
// Statements a connection keeps prepared (metadata reads, pages of rows,
// the small helpers); past this many the idle ones are dropped.
constexpr int CachedStatements = 96;
} // namespace

// ---- connection ---------------------------------------------------------------

fb::Attachment &ConnectionData::attached()
{
    if (!isOpen())
        throw DbError("The connection " + name + " is closed.", -1, -1);
    return *attachment;
}

fb::Transaction &ConnectionData::readIn()
{
    if (explicitTransaction)
        return *explicitTransaction->transaction;
    if (!readTransaction || !readTransaction->active())
        readTransaction = std::make_unique<fb::Transaction>(std::vector<fb::Attachment *>{&attached()},
                                                            fb::Transaction::Mode::ReadOnly);
    return *readTransaction;
}

std::shared_ptr<fb::Statement> ConnectionData::statement(const QString &sql)
{
    auto it = statements.find(sql);
    if (it != statements.end() && !it.value()->cursorOpen())
        return it.value();
    auto prepared = std::make_shared<fb::Statement>(attached(), readIn().handle(), sql);
    if (it != statements.end())
        return prepared;   // the cached one is busy with a cursor
    if (statements.size() >= CachedStatements) {
        for (auto e = statements.begin(); e != statements.end();)
            e = e.value().use_count() == 1 ? statements.erase(e) : std::next(e);
    }
    statements.insert(sql, prepared);
    return prepared;
}

void ConnectionData::dropStatements()
{
    statements.clear();
}

void ConnectionData::endReadTransaction()
{
    if (!readTransaction)
        return;
    loseCursors(readTransaction.get());
    readTransaction->rollback();
    readTransaction.reset();
}

void ConnectionData::loseCursors(const fb::Transaction *transaction)
{
    const std::vector<Cursor *> open = cursors;
    for (Cursor *c : open)
        if (!transaction || c->m_transaction == transaction)
            c->lose();
}

void ConnectionData::close()
{
    if (explicitTransaction && explicitTransaction->transaction)
        explicitTransaction->transaction->rollback();
    explicitTransaction = nullptr;
    loseCursors(nullptr);
    statements.clear();
    if (readTransaction)
        readTransaction->rollback();
    readTransaction.reset();
    if (attachment)
        attachment->detach();
}

ConnectionData &data(const Database &db)
{
    if (!db.isValid())
        throw DbError("No connection given.", -1, -1);
    if (!db.isOpen())
        throw DbError("The connection " + db.connectionName() + " is closed.", -1, -1);
    return *db.data();
}

namespace {
std::atomic<int> g_schemaGeneration{0};
}

int schemaGeneration()
{
    return g_schemaGeneration;
}

void schemaChanged()
{
    ++g_schemaGeneration;
}

bool inTransaction(const Database &db)
{
    return db.isValid() && db.data()->explicitTransaction != nullptr;
}

qint64 run(const Database &db, fb::Statement &statement, const QVariantList &values, QVariantList *returned)
{
    ConnectionData &d = data(db);
    if (d.explicitTransaction)
        return statement.execute(d.explicitTransaction->transaction->handle(), values, returned);
    fb::Transaction own({&d.attached()});
    const qint64 affected = statement.execute(own.handle(), values, returned);
    own.commit();
    return affected;
}

// ---- cursor -------------------------------------------------------------------

Cursor::~Cursor()
{
    close();
}

void Cursor::open(const Database &db, const QString &sql, const QVariantList &values)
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
    ConnectionData &d = data(m_db);
    m_statement = d.statement(m_sql);
    fb::Transaction &in = d.readIn();
    m_cursor = m_statement->open(in.handle(), m_values);
    m_transaction = &in;
    m_columns = m_statement->columns();
    m_atEnd = false;
    m_lost = false;
    if (std::find(d.cursors.begin(), d.cursors.end(), this) == d.cursors.end())
        d.cursors.push_back(this);
}

void Cursor::detach()
{
    if (m_db.isValid()) {
        auto &list = m_db.data()->cursors;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void Cursor::lose()
{
    if (m_cursor)
        m_cursor->close();
    m_cursor.reset();
    m_transaction = nullptr;
    m_lost = !m_atEnd;
    detach();
}

void Cursor::close()
{
    m_cursor.reset();
    m_statement.reset();
    m_transaction = nullptr;
    m_atEnd = true;
    m_lost = false;
    detach();
}

bool Cursor::next(QVariantList *row)
{
    if (!m_statement || m_atEnd)
        return false;
    if (m_lost) {
        // run again in the transaction now current and skip what was read
        const int skip = m_read;
        m_cursor.reset();
        run();
        for (int i = 0; i < skip; ++i) {
            if (!m_cursor->fetchRaw()) {
                close();
                return false;
            }
        }
    }
    if (!m_cursor->fetch(row)) {
        // the end: the statement goes back to the cache, the row stays read
        m_cursor.reset();
        m_atEnd = true;
        m_transaction = nullptr;
        detach();
        return false;
    }
    ++m_read;
    return true;
}

// ---- select -------------------------------------------------------------------

Select::Select(const Database &db, const QString &sql, const QVariantList &values)
{
    m_cursor.open(db, sql, values);
}

bool Select::next()
{
    return m_cursor.next(&m_row);
}

// ---- StatementCache -----------------------------------------------------------

void StatementCache::setConnection(const Database &db)
{
    if (!(db == m_db))
        clear();
    m_db = db;
}

void StatementCache::clear()
{
    m_entries.clear();
}

fb::Statement &StatementCache::prepared(const QString &sql)
{
    ConnectionData &d = data(m_db);
    auto it = m_entries.find(sql);
    if (it == m_entries.end() || &it.value()->attachment() != d.attachment.get())
        it = m_entries.insert(sql, std::make_shared<fb::Statement>(d.attached(), d.readIn().handle(), sql));
    return *it.value();
}

int StatementCache::exec(const QString &sql, const QVariantList &values)
{
    return int(run(m_db, prepared(sql), values));
}

QVariantList StatementCache::execReturning(const QString &sql, const QVariantList &values)
{
    QVariantList out;
    run(m_db, prepared(sql), values, &out);
    return out;
}

} // namespace db::detail
