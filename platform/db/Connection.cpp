#include "Connection.h"
#include "LostCommit.h"
#include "platform/numbers/Numbers.h"
#include "Reattach.h"
#include "ConnectAll.h"
#include "Errors.h"
#include "Limbo.h"
#include "Statements.h"
#include "Sql.h"

#include <future>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QHash>
#include <QMutexLocker>
#include <QTextStream>

namespace db {

// ---- alias table ------------------------------------------------------------

AliasTable &AliasTable::instance()
{
    static AliasTable table;
    return table;
}

const AliasTable::Alias *AliasTable::find(const QString &alias) const
{
    for (const Alias &a : m_aliases)
        if (a.name.compare(alias, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

AliasTable::Alias *AliasTable::find(const QString &alias)
{
    return const_cast<Alias *>(std::as_const(*this).find(alias));
}

void AliasTable::setFile(const QString &path)
{
    m_file = path;
    m_aliases.clear();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // The file holds one section per alias and its parameter lines.
    QTextStream in(&file);
    Alias *current = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            m_aliases.push_back({line.mid(1, line.size() - 2).trimmed().toUpper(), {}});
            current = &m_aliases.back();
        } else if (current && line.contains('=')) {
            current->params << line;
        }
    }
}

bool AliasTable::exists(const QString &alias) const
{
    return find(alias) != nullptr;
}

QStringList AliasTable::params(const QString &alias) const
{
    const Alias *a = find(alias);
    return a ? a->params : QStringList();
}

namespace {
QString paramValue(const QStringList &params, const QString &key)
{
    for (const QString &p : params) {
        const int eq = p.indexOf('=');
        if (eq > 0 && p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1);
    }
    return QString();
}

void setParam(QStringList &params, const QString &key, const QString &value)
{
    for (QString &p : params) {
        const int eq = p.indexOf('=');
        if (eq > 0 && p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            p = key + "=" + value;
            return;
        }
    }
    params << key + "=" + value;
}
} // namespace

QString AliasTable::serverName(const QString &alias) const
{
    return paramValue(params(alias), "SERVER NAME");
}

void AliasTable::set(const QString &alias, const QString &serverName, const QString &userName)
{
    Alias *a = find(alias);
    if (!a) {
        m_aliases.push_back({alias.toUpper(), {}});
        a = &m_aliases.back();
    }
    setParam(a->params, "SERVER NAME", serverName);
    setParam(a->params, "USER NAME", userName);
}

void AliasTable::remove(const QString &alias)
{
    std::erase_if(m_aliases, [&](const Alias &a) {
        return a.name.compare(alias, Qt::CaseInsensitive) == 0;
    });
}

void AliasTable::clear()
{
    m_aliases.clear();
}

void AliasTable::save() const
{
    if (m_file.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw DbError("Cannot write the alias file " + m_file + " : " + file.errorString(), -1, -1);
    QTextStream out(&file);
    for (const Alias &a : m_aliases) {
        out << "[" << a.name << "]\n";
        for (const QString &p : a.params)
            out << p << "\n";
        out << "\n";
    }
    if (!file.commit())
        throw DbError("Cannot write the alias file " + m_file + " : " + file.errorString(), -1, -1);
}

// ---- logins -----------------------------------------------------------------

namespace {
Login g_admin{"SYSDBA", QString()};
Login g_second{"DEDYGP", QString()};
} // namespace

void setAdminLogin(const Login &login) { g_admin = login; }
const Login &adminLogin() { return g_admin; }
void setSecondLogin(const Login &login) { g_second = login; }
const Login &secondLogin() { return g_second; }

// ---- connect texts ----------------------------------------------------------

ConnectText parseConnectText(const QString &text)
{
    ConnectText result;
    const QString t = text.trimmed();
    const int colon = t.indexOf(':');
    // "C:\..." or "C:/..." is a Windows drive, not a host.
    const bool drive = colon == 1 && t.size() > 2 && (t[2] == '\\' || t[2] == '/');
    if (colon <= 0 || drive) {
        result.path = t;
        return result;
    }
    QString host = t.left(colon);
    result.path = t.mid(colon + 1);
    const int slash = host.indexOf('/');
    if (slash > 0) {
        result.port = numbers::setting("Database server port", host.mid(slash + 1), 0, 0, 65535);
        host = host.left(slash);
    }
    result.host = host;
    return result;
}

// ---- connections ------------------------------------------------------------

namespace {
// Every open connection by name. Handles keep their data alive; the table
// only says which names are taken.
QMutex g_connectionsLock;
QHash<QString, std::shared_ptr<detail::ConnectionData>> g_connections;

Database openOn(const QString &name, const QString &connectText, const Login &login)
{
    {
        QMutexLocker lock(&g_connectionsLock);
        auto it = g_connections.find(name);
        if (it != g_connections.end() && it.value()->isOpen())
            return Database(it.value());
    }
    auto data = std::shared_ptr<detail::ConnectionData>(new detail::ConnectionData, [](detail::ConnectionData *d) {
        detail::forgetLogin(*d);
        delete d;
    });
    data->name = name;
    data->connectText = connectText.trimmed();
    data->attachment = std::make_unique<fb::Attachment>(data->connectText, login.user, login.password);
    detail::rememberLogin(*data, login);
    QMutexLocker lock(&g_connectionsLock);
    g_connections.insert(name, data);
    return Database(data);
}
} // namespace

bool Database::isOpen() const
{
    return m_data && m_data->isOpen();
}

QString Database::connectionName() const
{
    return m_data ? m_data->name : QString();
}

QString Database::databaseName() const
{
    return m_data ? m_data->connectText : QString();
}

Database connect(const QString &name, const QString &alias, const Login &login)
{
    const AliasTable &aliases = AliasTable::instance();
    if (!aliases.exists(alias))
        throw DbError("Alias " + alias + " is not registered.", -1, -1);
    return openOn(name, aliases.serverName(alias), login);
}

std::vector<Database> connectAll(const std::vector<std::pair<QString, QString>> &connections, const Login &login)
{
    std::vector<std::future<Database>> opening;
    opening.reserve(connections.size());
    for (const auto &[name, alias] : connections) {
        if (isConnected(name))
            opening.push_back(std::async(std::launch::deferred, [name = name, alias = alias, login] {
                return connect(name, alias, login);
            }));
        else
            opening.push_back(std::async(std::launch::async, [name = name, alias = alias, login] {
                return connect(name, alias, login);
            }));
    }
    std::vector<Database> out;
    std::exception_ptr failure;
    for (std::future<Database> &f : opening) {
        try {
            out.push_back(f.get());
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            out.emplace_back();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return out;
}

Database connectDirect(const QString &name, const QString &connectText, const Login &login)
{
    return openOn(name, connectText, login);
}

Database connection(const QString &name)
{
    QMutexLocker lock(&g_connectionsLock);
    auto it = g_connections.find(name);
    if (it == g_connections.end())
        throw DbError("No connection named " + name + ".", -1, -1);
    if (!it.value()->isOpen())
        throw DbError("The connection " + name + " is closed.", -1, -1);
    return Database(it.value());
}

bool isConnected(const QString &name)
{
    QMutexLocker lock(&g_connectionsLock);
    auto it = g_connections.find(name);
    return it != g_connections.end() && it.value()->isOpen();
}

void disconnect(const QString &name)
{
    std::shared_ptr<detail::ConnectionData> data;
    {
        QMutexLocker lock(&g_connectionsLock);
        data = g_connections.take(name);
    }
    if (data)
        data->close();
}

QStringList connectionNames()
{
    QMutexLocker lock(&g_connectionsLock);
    return g_connections.keys();
}

void setLockTimeout(int seconds)
{
    fb::setLockTimeout(seconds);
}

int lockTimeout()
{
    return fb::lockTimeout();
}

namespace {
bool changesSchema(const QString &sql)
{
    // told by the first word: every statement run passes here, and a bulk
    // write runs one a line
    qsizetype from = 0;
    while (from < sql.size() && sql.at(from).isSpace())
        ++from;
    qsizetype end = from;
    while (end < sql.size() && end - from <= 8 && sql.at(end).isLetter())
        ++end;
    if (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == u'_'))
        return false;
    const QString word = sql.mid(from, end - from).toUpper();
    static const QStringList ddl{"CREATE", "ALTER", "DROP", "RECREATE", "DECLARE", "COMMENT", "GRANT", "REVOKE"};
    if (ddl.contains(word))
        return true;
    static const QRegularExpression generator(R"(^\s*SET\s+GENERATOR\b)", QRegularExpression::CaseInsensitiveOption);
    return word == "SET" && generator.match(sql).hasMatch();
}

// Changing the schema needs the tables free: prepared statements and the
// transactions that read a table hold it in use. Every connection of the
// process lets go of its idle statements and ends its read transaction.
bool beforeSchemaChange(const QString &sql)
{
    if (!changesSchema(sql))
        return false;
    detail::schemaChanged();
    QMutexLocker lock(&g_connectionsLock);
    for (const auto &data : std::as_const(g_connections)) {
        data->dropStatements();
        data->endReadTransaction();
    }
    return true;
}
} // namespace

// ---- transactions -----------------------------------------------------------

Transaction::Transaction(std::initializer_list<Database> connections, Isolation isolation)
    : m_connections(connections)
{
    begin(isolation);
}

Transaction::Transaction(const std::vector<Database> &connections, Isolation isolation)
    : m_connections(connections)
{
    begin(isolation);
}

void Transaction::begin(Isolation isolation)
{
    std::vector<fb::Attachment *> attachments;
    for (const Database &c : m_connections) {
        detail::ConnectionData &d = detail::data(c);
        if (d.explicitTransaction)
            throw DbError("The connection " + d.name + " is already in a transaction.", -1, -1);
        attachments.push_back(&d.attached());
    }
    m_data = std::make_unique<TransactionData>();
    try {
        m_data->transaction = std::make_unique<fb::Transaction>(attachments, fb::Transaction::Mode::ReadWrite, isolation);
    } catch (const DbError &e) {
        // nothing was done in it yet: a connection the server lost is made
        // again and the transaction begun on it
        if (!detail::isConnectionLost(e))
            throw;
        attachments.clear();
        for (const Database &c : m_connections) {
            detail::reattach(detail::data(c));
            attachments.push_back(&detail::data(c).attached());
        }
        m_data->transaction = std::make_unique<fb::Transaction>(attachments, fb::Transaction::Mode::ReadWrite, isolation);
    }
    for (const Database &c : m_connections)
        c.data()->explicitTransaction = m_data.get();
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::active() const
{
    return m_data && m_data->transaction && m_data->transaction->active();
}

void Transaction::end(bool commit)
{
    if (!m_data)
        return;
    // Cursors opened in the transaction end with it; they read on afresh.
    for (const Database &c : m_connections) {
        if (!c.isValid())
            continue;
        c.data()->loseCursors(m_data->transaction.get());
        if (c.data()->explicitTransaction == m_data.get())
            c.data()->explicitTransaction = nullptr;
    }
    std::unique_ptr<TransactionData> data = std::move(m_data);
    if (commit)
        data->transaction->commit(takeCommitCut(m_connections));   // throws; rolled back then
    else
        data->transaction->rollback();
}

void Transaction::commit()
{
    end(true);
}

void Transaction::commit(const CommitProof &proof)
{
    if (!m_data)
        return;
    // Which of the named rows this transaction wrote, read inside it: a row
    // whose version carries its number. A proof naming none cannot tell a
    // cut commit later, so it is not taken as telling an undone one.
    std::vector<std::pair<size_t, const CommitProof::Rows *>> named;
    bool held = false;
    // Per database, the oldest transaction running now: a version of a
    // named row older than it was made before this one wrote (see ProofRows).
    std::vector<qint64> floors(m_connections.size(), -1);
    for (const CommitProof::Rows &r : proof.rows()) {
        const auto at = std::find(m_connections.begin(), m_connections.end(), r.database);
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
        if (at == m_connections.end() || !plain.match(r.table).hasMatch())
            throw DbError(QStringLiteral("A commit's proof names rows outside its transaction: ") + r.table, -1, -1);
        const size_t index = size_t(at - m_connections.begin());
        named.emplace_back(index, &r);
        if (floors[index] < 0)
            floors[index] = detail::oldestActive(r.database);
        if (!held)
            held = exists(r.database,
                          "SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM " + r.table + " WHERE (" +
                              r.condition + ") AND RDB$RECORD_VERSION = CURRENT_TRANSACTION)",
                          r.values);
    }
    try {
        end(true);
    } catch (CommitOutcomeUnknown &cut) {
        std::vector<ProofRows> rows;
        // the transaction's part in each database, in the order of its connections
        if (cut.parts().size() == m_connections.size())
            for (const auto &[index, r] : named)
                rows.push_back({cut.parts()[index], r->table, r->condition, r->values, floors[index]});
        const bool whole = held && rows.size() == named.size();
        cut.setProof(std::move(rows), whole);
        throw;
    }
}

void Transaction::rollback()
{
    end(false);
}

// ---- statements -------------------------------------------------------------

QString quoted(const QString &text)
{
    QString doubled = text;
    doubled.replace('\'', "''");
    return "'" + doubled + "'";
}

int execSql(Database connection, const QString &sql, const QVariantList &values)
{
    detail::ConnectionData &d = detail::data(connection);
    try {
        if (beforeSchemaChange(sql)) {
            fb::Statement once(d.attached(), d.readIn().handle(), sql);
            return int(detail::run(connection, once, values));
        }
        std::shared_ptr<fb::Statement> statement = d.statement(sql);
        return int(detail::run(connection, *statement, values));
    } catch (const CommitOutcomeUnknown &) {
        throw;   // it ran, and its commit may have been made
    } catch (const DbError &e) {
        // the statement met the lost connection before it ran
        if (!detail::isConnectionLost(e) || d.explicitTransaction || !d.isOpen())
            throw;
        detail::reattach(d);
        detail::raiseLostWrite(d, e);
    }
}

// ---- scripts ----------------------------------------------------------------

QStringList splitScript(const QString &script)
{
    QStringList statements;
    QString terminator = ";";
    QString current;
    static const QRegularExpression setTerm(R"(^\s*SET\s+TERM\s+(\S+)\s*(\S+)\s*$)",
                                            QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = script.split('\n');
    for (QString line : lines) {
        line.remove('\r');
        const QString trimmed = line.trimmed();
        if (current.trimmed().isEmpty() && trimmed.startsWith("--"))
            continue;
        const auto m = setTerm.match(trimmed);
        if (m.hasMatch() && current.trimmed().isEmpty()) {
            // "SET TERM ^ ;" ends with the old terminator.
            QString next = m.captured(1);
            if (next.endsWith(terminator) && next.size() > terminator.size())
                next.chop(terminator.size());
            terminator = next;
            continue;
        }
        current += line + "\n";
        QString t = current.trimmed();
        if (t.endsWith(terminator)) {
            t.chop(terminator.size());
            t = t.trimmed();
            if (!t.isEmpty())
                statements << t;
            current.clear();
        }
    }
    const QString rest = current.trimmed();
    if (!rest.isEmpty())
        statements << rest;
    // Drop statements that are only comments.
    statements.erase(std::remove_if(statements.begin(), statements.end(), [](const QString &s) {
                         for (const QString &l : s.split('\n'))
                             if (!l.trimmed().isEmpty() && !l.trimmed().startsWith("--"))
                                 return false;
                         return true;
                     }),
                     statements.end());
    return statements;
}

void runScript(Database connection, const QString &script)
{
    detail::ConnectionData &d = detail::data(connection);
    for (const QString &statement : splitScript(script)) {
        if (statement.compare("COMMIT", Qt::CaseInsensitive) == 0)
            continue;   // every statement is committed on its own
        try {
            beforeSchemaChange(statement);
            fb::Statement prepared(d.attached(), d.readIn().handle(), statement);
            detail::run(connection, prepared, {});
        } catch (const DbError &e) {
            throw DbError(e.text() + "\r\n" + statement, e.engineCode(), e.engineCode(), e.gdsCode());
        }
    }
}

QStringList resolveLimbo(const QStringList &connectTexts, const Login &login)
{
    return resolveLimboTransactions(connectTexts, login.user, login.password);
}

} // namespace db
