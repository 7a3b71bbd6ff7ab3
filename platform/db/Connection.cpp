#include "Connection.h"
#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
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
        result.port = host.mid(slash + 1).toInt();
        host = host.left(slash);
    }
    result.host = host;
    return result;
}

// ---- connections ------------------------------------------------------------

namespace {
QSqlDatabase openOn(const QString &name, const QString &connectText, const Login &login)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase existing = QSqlDatabase::database(name, false);
        if (existing.isOpen())
            return existing;
    }
    QSqlDatabase database = QSqlDatabase::contains(name)
                                ? QSqlDatabase::database(name, false)
                                : QSqlDatabase::addDatabase("QIBASE", name);
    if (!database.isValid())
        throw DbError("The Firebird driver (QIBASE) of Qt SQL is not installed.", -1, -1);
    const ConnectText ct = parseConnectText(connectText);
    database.setHostName(ct.host);
    if (ct.port > 0)
        database.setPort(ct.port);
    database.setDatabaseName(ct.path);
    database.setUserName(login.user);
    // The embedded engine needs no password; a server gets the configured one.
    database.setPassword(ct.host.isEmpty() ? QString() : login.password);
    database.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    if (!database.open())
        raise(database.lastError());
    return database;
}
} // namespace

QSqlDatabase connect(const QString &name, const QString &alias, const Login &login)
{
    const AliasTable &aliases = AliasTable::instance();
    if (!aliases.exists(alias))
        throw DbError("Alias " + alias + " is not registered.", -1, -1);
    return openOn(name, aliases.serverName(alias), login);
}

QSqlDatabase connectDirect(const QString &name, const QString &connectText, const Login &login)
{
    return openOn(name, connectText, login);
}

QSqlDatabase connection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        throw DbError("No connection named " + name + ".", -1, -1);
    QSqlDatabase database = QSqlDatabase::database(name, false);
    if (!database.isOpen())
        throw DbError("The connection " + name + " is closed.", -1, -1);
    return database;
}

bool isConnected(const QString &name)
{
    return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
}

void disconnect(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// ---- transactions -----------------------------------------------------------

Transaction::Transaction(std::initializer_list<QSqlDatabase> connections)
    : m_connections(connections)
{
    begin();
}

Transaction::Transaction(const std::vector<QSqlDatabase> &connections) : m_connections(connections)
{
    begin();
}

void Transaction::begin()
{
    for (size_t i = 0; i < m_connections.size(); ++i) {
        if (!m_connections[i].transaction()) {
            const QSqlError error = m_connections[i].lastError();
            for (size_t j = 0; j < i; ++j)
                m_connections[j].rollback();
            raise(error);
        }
    }
    m_active = true;
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    if (!m_active)
        return;
    for (size_t i = 0; i < m_connections.size(); ++i) {
        if (!m_connections[i].commit()) {
            const QSqlError error = m_connections[i].lastError();
            // What was committed before cannot be taken back; the rest is undone.
            for (size_t j = i; j < m_connections.size(); ++j)
                m_connections[j].rollback();
            m_active = false;
            raise(error);
        }
    }
    m_active = false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    for (QSqlDatabase &c : m_connections)
        c.rollback();
    m_active = false;
}

QStringList connectionNames()
{
    return QSqlDatabase::connectionNames();
}

// ---- statements -------------------------------------------------------------

QString quoted(const QString &text)
{
    QString doubled = text;
    doubled.replace('\'', "''");
    return "'" + doubled + "'";
}

int execSql(QSqlDatabase connection, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(connection);
    if (!query.prepare(sql))
        raise(query.lastError());
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec())
        raise(query.lastError());
    // Only data statements have a row count; asking for one after DDL makes the
    // driver complain.
    static const QRegularExpression dml(R"(^\s*(INSERT|UPDATE|DELETE|MERGE)\b)",
                                        QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch() ? query.numRowsAffected() : 0;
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

void runScript(QSqlDatabase connection, const QString &script)
{
    for (const QString &statement : splitScript(script)) {
        if (statement.compare("COMMIT", Qt::CaseInsensitive) == 0)
            continue;   // every statement is committed on its own
        QSqlQuery query(connection);
        if (!query.exec(statement)) {
            const QSqlError error = query.lastError();
            throw DbError(error.databaseText().trimmed() + "\r\n" + statement,
                          error.nativeErrorCode().toInt(), error.nativeErrorCode().toInt());
        }
    }
}

} // namespace db
