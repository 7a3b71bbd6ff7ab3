#pragma once
// Aliases, named connections and transactions.
//
// An alias (POSSYS, POSAPP, ...) names a database by its connect text: a file
// path for the embedded engine, or "host:path" (also "host/port:path") for a
// Firebird server. Every connection of the program names an alias, so moving
// an alias moves every connection that uses it. The alias table is kept in an
// INI file of its own (the engine's configuration), shared by every program on
// this machine that uses the same file.
//
// A connection is one attachment of Firebird's client library. Reads that run
// outside an explicit transaction use the connection's read-committed
// read-only transaction, which holds no record versions back; a write outside
// one runs in a short transaction of its own, committed at once.
#include "platform/db/Isolation.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <vector>

namespace db {

namespace detail {
struct ConnectionData;
}

// The handle of a connection, as datasets, transactions and the statement
// helpers take it. Copies name the same connection; a default handle names
// none. A handle outlives its connection: after disconnect() it is closed.
class Database {
public:
    Database() = default;
    explicit Database(std::shared_ptr<detail::ConnectionData> data) : m_data(std::move(data)) {}

    bool isValid() const { return m_data != nullptr; }
    bool isOpen() const;
    QString connectionName() const;
    QString databaseName() const;   // its connect text
    bool operator==(const Database &other) const { return m_data == other.m_data; }

    detail::ConnectionData *data() const { return m_data.get(); }

private:
    std::shared_ptr<detail::ConnectionData> m_data;
};

// ---- alias table ------------------------------------------------------------

class AliasTable {
public:
    // The table in use. Its file is set once at start-up (setFile); without a
    // file the table lives in memory only (tests).
    static AliasTable &instance();

    void setFile(const QString &path);   // loads the file when it exists
    QString file() const { return m_file; }

    bool exists(const QString &alias) const;
    // Parameter lines of an alias, "SERVER NAME=..." first, then "USER NAME=...".
    QStringList params(const QString &alias) const;
    QString serverName(const QString &alias) const;
    // Adds the alias or changes its server and user name; other parameters stay.
    void set(const QString &alias, const QString &serverName, const QString &userName = "SYSDBA");
    void remove(const QString &alias);
    void clear();
    // Writes the table to its file; throws DbError when it cannot be written.
    void save() const;

private:
    struct Alias {
        QString name;
        QStringList params;   // "KEY=value", in order
    };
    const Alias *find(const QString &alias) const;
    Alias *find(const QString &alias);
    std::vector<Alias> m_aliases;
    QString m_file;
};

// ---- logins -----------------------------------------------------------------

struct Login {
    QString user;
    QString password;
};

// The administrator login every connection uses unless its module names
// another. The password is a setting; it is never written to a log.
void setAdminLogin(const Login &login);
const Login &adminLogin();
// The second login a few modules use.
void setSecondLogin(const Login &login);
const Login &secondLogin();

// ---- connect texts ----------------------------------------------------------

struct ConnectText {
    QString host;   // empty: embedded engine
    int port = 0;   // 0: default port
    QString path;
};
// Splits "host:path", "host/port:path" or a plain path (a drive letter such as
// "C:\..." is a path, not a host).
ConnectText parseConnectText(const QString &text);

// ---- connections ------------------------------------------------------------

// Opens, or returns when already open, the connection named `name` (Co + module
// + database) on `alias`. Throws DbError when the alias is unknown or the
// database cannot be opened.
Database connect(const QString &name, const QString &alias, const Login &login = adminLogin());
// Opens a connection on a connect text directly (no alias).
Database connectDirect(const QString &name, const QString &connectText, const Login &login = adminLogin());
// The open connection of that name; throws DbError when there is none.
Database connection(const QString &name);
bool isConnected(const QString &name);
// Names of every connection this process opened.
QStringList connectionNames();
// Closes the connection (rolling back a transaction still open on it).
void disconnect(const QString &name);

// How long a write waits for a row another user holds before it fails with
// LockTimeout (Register.ini [DATABASE] LOCK_TIMEOUT, seconds; default 10).
void setLockTimeout(int seconds);
int lockTimeout();

// ---- transactions -----------------------------------------------------------

// What a run's commit wrote, read again when the commit was cut and the
// engine cannot tell what became of it: a lone database's engine marks a
// transaction it undid whole as committed, like one it committed. The
// engine stamps each row version with the number of the transaction that
// made it (RDB$RECORD_VERSION), and a version is seen by others only once
// its transaction committed; so a row of the run's that carries the
// transaction's number proves the commit, and none proves it undone. The
// rows are told by a table and a condition with bound values (code's text,
// never input): rows the run wrote (inserted or updated) that nobody else
// writes in the moments after its commit, such as new rows it made or rows
// it marked done.
class CommitProof {
public:
    struct Rows {
        Database database;
        QString table;
        QString condition;
        QVariantList values;
    };
    // A run that wrote nothing it could name: a cut commit stays not known.
    CommitProof() = default;
    CommitProof(Database database, const QString &table, const QString &condition, const QVariantList &values = {})
    {
        orRows(database, table, condition, values);
    }
    // More rows: one row of any of them carrying the number proves the commit.
    CommitProof &orRows(Database database, const QString &table, const QString &condition,
                        const QVariantList &values = {})
    {
        m_rows.push_back({std::move(database), table, condition, values});
        return *this;
    }
    const std::vector<Rows> &rows() const { return m_rows; }

private:
    std::vector<Rows> m_rows;
};

// An explicit transaction over one or several connections: one Firebird
// transaction, over several databases a distributed one committed with
// two-phase commit, so it commits everywhere or nowhere. Rolled back by
// rollback() or when it leaves its scope uncommitted (also on an error).
// Writes in it wait lockTimeout() for a row another user holds.
// Its isolation is said when it is made (see Isolation.h).
class Transaction {
public:
    Transaction(std::initializer_list<Database> connections, Isolation isolation = Isolation::ReadCommitted);
    explicit Transaction(const std::vector<Database> &connections, Isolation isolation = Isolation::ReadCommitted);
    explicit Transaction(Database connection, Isolation isolation = Isolation::ReadCommitted)
        : Transaction({connection}, isolation) {}
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();     // throws DbError; on failure everything is rolled back
    // The commit of a run that tells its outcome (db::failedRun): a cut
    // commit carries the proof (CommitOutcomeUnknown::proof()), read once
    // the databases answer again. Which of its rows this transaction wrote
    // is read inside it first: a proof naming none tells nothing later.
    void commit(const CommitProof &proof);
    void rollback();   // never throws
    bool active() const;

private:
    void begin(Isolation isolation);
    void end(bool commit);
    std::vector<Database> m_connections;
    std::unique_ptr<struct TransactionData> m_data;
};

// ---- statements -------------------------------------------------------------

// Quotes a text as an SQL literal, doubling embedded quotes: O'Neil -> 'O''Neil'.
QString quoted(const QString &text);
// Runs one statement with bound values on a connection; throws DbError.
// Returns the number of rows affected.
int execSql(Database connection, const QString &sql, const QVariantList &values = {});

// ---- engine and database files ----------------------------------------------

// Prepares the embedded engine's root folder (firebird.conf with
// ServerMode = SuperClassic so several processes can share a file, and links to
// the system's plugins and messages) and points the process at it. Must run
// before the first connection. Returns false with a reason when the engine's
// files cannot be found or the folder cannot be written.
bool prepareEmbeddedEngine(const QString &rootFolder, const QString &lockFolder, QString *error = nullptr);

// Completes distributed transactions a killed process left prepared in the
// databases of these connect texts (see Limbo.h); returns the log lines.
QStringList resolveLimbo(const QStringList &connectTexts, const Login &login = adminLogin());

// Creates an empty database (UTF8) at a connect text; throws DbError.
void createDatabase(const QString &connectText, const Login &login = adminLogin());
// Runs a script of statements separated by ";" (SET TERM changes the
// terminator for procedure and trigger bodies); throws DbError naming the
// statement that failed.
void runScript(Database connection, const QString &script);
// Splits a script into its statements (comments and SET TERM lines removed).
QStringList splitScript(const QString &script);

} // namespace db
