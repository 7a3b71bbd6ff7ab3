#include "Statements.h"
#include "LostCommit.h"
#include "Errors.h"
#include "Reattach.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <optional>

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

// ---- a connection the server lost ------------------------------------------------

namespace {
// Never destroyed: connections still held at the program's end forget their
// login after the statics of this file would be gone.
QMutex &loginsLock()
{
    static auto *lock = new QMutex;
    return *lock;
}
QHash<const ConnectionData *, Login> &logins()
{
    static auto *table = new QHash<const ConnectionData *, Login>;
    return *table;
}
// Attachments replaced by a new one: statements prepared on them may still
// be held (by a dataset) and name them, so they are kept, detached.
std::vector<std::unique_ptr<fb::Attachment>> &replaced()
{
    static auto *kept = new std::vector<std::unique_ptr<fb::Attachment>>;
    return *kept;
}
} // namespace

void rememberLogin(const ConnectionData &connection, const Login &login)
{
    QMutexLocker lock(&loginsLock());
    logins().insert(&connection, login);
}

void forgetLogin(const ConnectionData &connection)
{
    QMutexLocker lock(&loginsLock());
    logins().remove(&connection);
}

bool isConnectionLost(const DbError &error)
{
    if (dynamic_cast<const ServerConnectionError *>(&error))
        return true;
    switch (error.gdsCode()) {
    case 335544721L:   // isc_network_error: unable to complete network request
    case 335544726L:   // isc_net_read_err
    case 335544727L:   // isc_net_write_err
    case 335544741L:   // isc_lost_db_connection
    case 335544856L:   // isc_att_shutdown
    case 335544528L:   // isc_shutdown
        return true;
    default:
        return error.text().contains("connection lost", Qt::CaseInsensitive) ||
               error.text().contains("Error writing data to the connection", Qt::CaseInsensitive) ||
               error.text().contains("Error reading data from the connection", Qt::CaseInsensitive);
    }
}

void reattach(ConnectionData &d)
{
    Login login;
    {
        QMutexLocker lock(&loginsLock());
        const auto it = logins().constFind(&d);
        if (it == logins().constEnd())
            throw DbError("The connection " + d.name + " was lost and cannot be made again.", -1, -1);
        login = *it;
    }
    d.explicitTransaction = nullptr;
    d.loseCursors(nullptr);
    d.statements.clear();
    if (d.readTransaction)
        d.readTransaction->rollback();
    d.readTransaction.reset();
    auto fresh = std::make_unique<fb::Attachment>(d.connectText, login.user, login.password);
    if (d.attachment) {
        d.attachment->detach();
        QMutexLocker lock(&loginsLock());
        replaced().push_back(std::move(d.attachment));
    }
    d.attachment = std::move(fresh);
}

void raiseLostWrite(const ConnectionData &d, const DbError &cause)
{
    // the engine's own words ("Error reading data from the connection.")
    // tell the user nothing more
    throw DbError("The connection to the database server was lost. It has been made again, but this change was not "
                  "made: please make it again.",
                  cause.engineCode(), cause.engineCode(), 0);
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

qint64 oldestActive(const Database &db)
{
    try {
        return std::max<qint64>(0, data(db).attached().oldestActive());
    } catch (const DbError &) {
        return 0;   // not known: only a missing row proves a cut commit undone
    }
}

namespace {
// The row a write names carries the number of the transaction it runs in
// (read inside it, right before its commit).
bool carriesNumber(ConnectionData &d, fb::Transaction &in, const WrittenRow &row)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(row.table).hasMatch())
        return false;
    const std::shared_ptr<fb::Statement> check =
        d.statement("SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM " + row.table + " WHERE (" + row.condition +
                    ") AND RDB$RECORD_VERSION = CURRENT_TRANSACTION)");
    auto cursor = check->open(in.handle(), row.values);
    QVariantList found;
    return cursor->fetch(&found);
}
} // namespace

qint64 run(const Database &db, fb::Statement &statement, const QVariantList &values, QVariantList *returned,
           const WrittenRowOf &written)
{
    ConnectionData &d = data(db);
    if (d.explicitTransaction)
        return statement.execute(d.explicitTransaction->transaction->handle(), values, returned);
    qint64 affected = 0;
    std::optional<WrittenRow> proof;
    bool held = false;
    qint64 floor = 0;
    try {
        fb::Transaction own({&d.attached()});
        affected = statement.execute(own.handle(), values, returned);
        // (an INSERT ... RETURNING tells the row it made by what it gives back)
        if (written && (affected > 0 || (returned && !returned->isEmpty()))) {
            proof = written(returned ? *returned : QVariantList());
            held = carriesNumber(d, own, *proof);
            floor = oldestActive(db);
        }
        own.commit(takeCommitCut({db}));
        return affected;
    } catch (CommitOutcomeUnknown &cut) {
        // The commit was sent and its answer lost: the change may have been
        // made, so it is never told as not made. The connection is made
        // again for what comes next (when the server answers).
        try {
            reattach(d);
        } catch (const DbError &) {
        }
        if (!proof)
            throw;   // whoever tells the user learns what became of it
        // The write's own row tells: kept, the write stands as made and its
        // user is told the server completed it; else it goes on, learnt.
        std::vector<ProofRows> rows;
        if (cut.parts().size() == 1)
            rows.push_back({cut.parts().front(), proof->table, proof->condition, proof->values, floor});
        cut.setProof(std::move(rows), held);
        if (learnOutcome(cut, lockTimeout()) != CommitOutcome::Committed)
            throw;
        noteOutcome(failedRun(cut));
        return affected;
    } catch (const DbError &e) {
        if (!isConnectionLost(e))
            throw;
        reattach(d);
        raiseLostWrite(d, e);
    }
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
    try {
        m_statement = d.statement(m_sql);
        m_cursor = m_statement->open(d.readIn().handle(), m_values);
    } catch (const DbError &e) {
        // a read outside a transaction is simply made again on the new connection
        if (!isConnectionLost(e) || d.explicitTransaction)
            throw;
        m_statement.reset();
        reattach(d);
        m_statement = d.statement(m_sql);
        m_cursor = m_statement->open(d.readIn().handle(), m_values);
    }
    fb::Transaction &in = d.readIn();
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
    bool got = false;
    try {
        got = m_cursor->fetch(row);
    } catch (const DbError &e) {
        // A server's client opens a cursor with its first fetch, so a read
        // outside a transaction meets a lost connection here: made again
        // on a new connection, as when opening, while nothing was read.
        ConnectionData &d = data(m_db);
        if (!isConnectionLost(e) || d.explicitTransaction || m_read > 0)
            throw;
        m_cursor.reset();
        m_statement.reset();
        reattach(d);
        run();
        got = m_cursor->fetch(row);
    }
    if (!got) {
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

namespace {
// A dataset's write whose statement met the lost connection before it ran.
template <class Write>
auto writeOn(const Database &db, Write write)
{
    ConnectionData &d = data(db);
    try {
        return write();
    } catch (const CommitOutcomeUnknown &) {
        throw;   // it ran, and its commit may have been made
    } catch (const DbError &e) {
        if (!isConnectionLost(e) || d.explicitTransaction)
            throw;
        reattach(d);
        raiseLostWrite(d, e);
    }
}
} // namespace

int StatementCache::exec(const QString &sql, const QVariantList &values, const WrittenRowOf &written)
{
    return writeOn(m_db, [&] { return int(run(m_db, prepared(sql), values, nullptr, written)); });
}

QVariantList StatementCache::execReturning(const QString &sql, const QVariantList &values, const WrittenRowOf &written)
{
    return writeOn(m_db, [&] {
        QVariantList out;
        run(m_db, prepared(sql), values, &out, written);
        return out;
    });
}

} // namespace db::detail
