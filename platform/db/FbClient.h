#pragma once
// Firebird's own client interface (fbclient, its C++ interface) under the
// dataset layer: attachments, transactions (one database, or several in one
// distributed transaction with two-phase commit), prepared statements with
// bound values and cursors that fetch on demand.
//
// Values cross as QVariant. Exact numerics (NUMERIC, DECIMAL) are written by
// their decimal value rounded to the column's scale, never through the
// binary value of a double: 1.005 into NUMERIC(15,2) is 1.01, as the engine
// rounds its own literals. Every engine error becomes a DbError carrying the
// engine's code; a row another user holds longer than the lock wait becomes
// a LockTimeout naming the table.
//
// Used only inside platform/db.
#include "platform/db/Errors.h"
#include "platform/db/Isolation.h"
#include "platform/db/Limbo.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IStatus;
class ThrowStatusWrapper;
} // namespace Firebird

namespace db::fb {

// How long a call to a database server waits for an answer before the
// network is looked at (seconds; 0: never): when no new connection to the
// server's port can be made, or one can but the server is not working on
// this connection, the connection passes nothing and the call ends with the
// connection lost, in the program's words (see LostCommit.h and ServerCall).
void setNetworkWait(int seconds);
int networkWait();

// How long a write waits for a row another transaction holds, in seconds.
void setLockTimeout(int seconds);
int lockTimeout();

// How long opening an embedded database may wait for the engine on this
// machine, in seconds. An engine another process keeps locked (a copy hung in
// its shutdown) would otherwise keep the opening waiting for ever; past the
// bound it fails with a message naming the processes that hold the engine.
void setEngineWait(int seconds);
// One bound for the whole start of the program: from beginStart until
// endStart every wait for the engine (an embedded opening, the recovery of an
// interrupted commit) waits at most what is left of `seconds`, so a copy of
// the program hung on this machine costs a start that bound once, not once
// per database.
void beginStart(int seconds);
void endStart();
// Seconds a wait of `wanted` seconds may take now (the start's remainder when
// less); 0 when the start's bound has passed.
int boundedWait(int wanted);
// Whether an opening was given up on: its thread is still inside the engine,
// so the engine's own clean-up at exit must not run.
bool engineUnresponsive();
// At the program's end, before the engine's own clean-up: rolls back every
// transaction still open and detaches every attachment. Every handle still
// held afterwards is dropped without a call into the engine. Once only.
void releaseEngine() noexcept;
// Asked from another thread (a signal's handler): the statements running
// are cancelled, a wait for the engine is given up, and no further call is
// begun; each fails with a DbError saying the work was stopped.
void stopEngineWork() noexcept;
bool engineWorkStopped();

// The calling thread's status object for direct calls of the interface.
Firebird::ThrowStatusWrapper *threadStatus();

// Raises the DbError for a failed call; `sql` is the statement it ran, if any.
[[noreturn]] void raise(const Firebird::IStatus *status, const QString &sql = QString());

// ---- attachments --------------------------------------------------------------

class Attachment {
public:
    // Attaches to a connect text (a file path for the embedded engine, or
    // "host:path", "host/port:path"); the password only goes to a server.
    Attachment(const QString &connectText, const QString &user, const QString &password);
    ~Attachment();
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    // The connect texts of every attachment open in this process.
    static QStringList openConnectTexts();

    // Creates an empty UTF8 database and leaves it detached.
    static void create(const QString &connectText, const QString &user, const QString &password);

    Firebird::IAttachment *handle() const { return m_handle; }
    const QString &connectText() const { return m_connectText; }
    QString host() const;   // empty for the embedded engine
    bool remote() const { return m_remote; }   // on a server
    bool isOpen() const { return m_handle != nullptr; }
    void detach() noexcept;
    // The oldest transaction the engine counts as still running in this
    // database (never newer than any transaction running now).
    qint64 oldestActive();

private:
    friend class ServerCall;
    Firebird::IAttachment *m_handle = nullptr;
    QString m_connectText;
    bool m_remote = false;
    // to ask the server, through a connection of the watch's own, whether it
    // is working on this one (see ServerCall)
    QString m_user, m_password;
    qint64 m_serverId = 0;   // the server's number of this attachment
};

// ---- the network watch ----------------------------------------------------------
//
// Every call into the client library that may wait on a server's answer
// (attach, detach, transaction start, prepare, execute, open, fetch, info,
// commit, rollback, blobs) runs under one watch (onServer): a call to a
// server waits for the answer as long as the socket stays open, which over
// a network that stops passing data is as long as the network hangs. Once a
// call has waited the network bound, the watch looks at the server: when no
// new connection to its port can be made, or one can but the server is not
// running the call's statement for this connection (the connection passes
// nothing: a network cut, a router that lost it, a link that stalls), every
// connection of this process to that server is shut, which ends the call
// with the connection lost (ServerConnectionError, Kind::Silent). A server
// running the call's statement is busy, not silent: the call waits on and is
// looked at again after another bound. Calls to the embedded engine are not
// watched.
class ServerCall {
public:
    explicit ServerCall(const Attachment &attachment);
    explicit ServerCall(const std::vector<Attachment *> &attachments);
    ~ServerCall();
    ServerCall(const ServerCall &) = delete;
    ServerCall &operator=(const ServerCall &) = delete;
    // Whether a call this thread runs now was ended by the watch.
    static bool silenced();

private:
    void watch(const Attachment &attachment);
    std::vector<std::unique_ptr<struct WatchedCall>> m_calls;
    ServerCall *m_previous = nullptr;
};

// A thread whose window must keep answering while it waits on the
// database (a run under ui::RunGuard) sets a pump: from then on each call
// into the client library it makes runs on a thread of its own, while this
// one lets events through the pump at least every 100 ms (a call made from
// inside the pump runs at once). An empty pump ends it.
void setCallPump(std::function<void()> pump);

namespace detail {
bool pumpsCalls();
void runPumped(const std::function<void()> &call);
// A call made from inside the pump waits for the call the pump waits on:
// never two calls of this thread's at once.
void awaitPumpedCall();
} // namespace detail

// Runs one call into the client library under the watch; `on` is the
// attachment (or the attachments) the call waits on.
template <class On, class Call>
decltype(auto) onServer(const On &on, Call &&call)
{
    ServerCall watch(on);
    using Result = decltype(call());
    if (!detail::pumpsCalls()) {
        detail::awaitPumpedCall();
        return call();
    }
    if constexpr (std::is_void_v<Result>) {
        detail::runPumped([&] { call(); });
    } else {
        std::optional<Result> result;
        detail::runPumped([&] { result.emplace(call()); });
        return Result(std::move(*result));
    }
}

// ---- transactions -------------------------------------------------------------

class Transaction {
public:
    enum class Mode {
        ReadWrite,   // read committed, waits lockTimeout() for a held row
        ReadOnly,    // read committed read-only: holds no record versions back
        Recovery,    // ReadOnly that reads past records of transactions in limbo
    };
    // One attachment: a plain transaction; several: one distributed
    // transaction over all of them (IDtc), committed with two-phase commit.
    // A snapshot is asked for writing transactions only: a read-only one
    // is read committed, which holds no record versions back.
    Transaction(const std::vector<Attachment *> &attachments, Mode mode = Mode::ReadWrite,
                db::Isolation isolation = db::Isolation::ReadCommitted);
    ~Transaction();   // rolls back when still active
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    Firebird::ITransaction *handle() const { return m_handle; }
    bool active() const { return m_handle != nullptr; }
    bool distributed() const { return m_attachments.size() > 1; }
    const std::vector<Attachment *> &attachments() const { return m_attachments; }
    bool covers(const Attachment *attachment) const;

    // The first phase alone: every database holds the transaction prepared
    // (in limbo) until commit() or rollback(). Without a description the
    // client library records every database and its transaction id, which
    // is what recovery after a crash reads.
    void prepare(const QByteArray &description = QByteArray());
    // The engine's number of a transaction over one database.
    qint64 id() const;
    // The transaction's number in each of its databases, in their order.
    std::vector<LimboPart> partNumbers() const;
    // Both phases. On failure everything is rolled back and DbError thrown,
    // unless the failure leaves the outcome open (the connection lost, or a
    // failure after every database prepared): then CommitOutcomeUnknown
    // (see LostCommit.h).
    // A row left by a commit that was interrupted in another process (a
    // transaction in limbo) is met by completing that commit first (see
    // Limbo.h), then the statement that met it runs again.
    // `cut`: a test's cut of this commit (see cutNextCommit in LostCommit.h).
    void commit(CommitCut cut = CommitCut::None);
    void rollback() noexcept;

private:
    [[noreturn]] void cutCommit(CommitCut cut, std::vector<LimboPart> parts);

    Firebird::ITransaction *m_handle = nullptr;
    std::vector<Attachment *> m_attachments;
};

// ---- columns and values -------------------------------------------------------

struct Column {
    QString name;       // the alias the statement gives it
    QString field;      // the column it comes from, empty for an expression
    QString relation;
    unsigned type = 0;  // SQL_... without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;   // bytes
    unsigned charSet = 0;
    bool nullable = true;
    unsigned offset = 0, nullOffset = 0;

    QMetaType::Type metaType() const;
    int charLength() const;   // characters of a text column
    bool fixedChar() const;
};

class Cursor;

// ---- statements ---------------------------------------------------------------

class Statement {
public:
    // Prepares the statement (dialect 3); `transaction` may be null when the
    // statement needs no transaction to be prepared in.
    Statement(Attachment &attachment, Firebird::ITransaction *transaction, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    const QString &sql() const { return m_sql; }
    Attachment &attachment() const { return m_attachment; }
    bool hasCursor() const { return m_hasCursor; }
    bool isDml() const { return m_dml; }
    int paramCount() const { return int(m_params.size()); }
    const std::vector<Column> &columns() const { return m_columns; }
    // A statement has one cursor at a time.
    bool cursorOpen() const { return m_openCursors > 0; }

    // Runs the statement with values for its parameters (in order). Gives the
    // rows a data statement changed; `returned` receives the values of a
    // RETURNING clause or an executed procedure.
    qint64 execute(Firebird::ITransaction *transaction, const QVariantList &values,
                   QVariantList *returned = nullptr);
    // Opens a cursor over a SELECT.
    std::unique_ptr<Cursor> open(Firebird::ITransaction *transaction, const QVariantList &values);

private:
    friend class Cursor;
    void bind(Firebird::ITransaction *transaction, const QVariantList &values);
    [[noreturn]] void fail(const Firebird::IStatus *status) const;
    // A failure on a row in limbo: true when completing interrupted commits
    // did something, so the statement may run again.
    bool metLimbo(const Firebird::IStatus *status);

    Attachment &m_attachment;
    QString m_sql;
    Firebird::IStatement *m_handle = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    std::vector<Column> m_columns;
    bool m_hasCursor = false;
    bool m_dml = false;
    int m_openCursors = 0;

    // The input message is laid out by the values' own types (the engine
    // converts them to the parameters' types); it is rebuilt only when the
    // kinds of the values change or a text outgrows its room.
    struct Param {
        Column declared;
        unsigned kind = 0;       // SQL type sent
        int scale = 0;
        unsigned capacity = 0;   // bytes of a text
        unsigned offset = 0, nullOffset = 0;
    };
    std::vector<Param> m_params;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    QByteArray m_inBuffer;
    QByteArray m_outBuffer;
};

class Cursor {
public:
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    // Reads the next row; false at the end, when the cursor closes itself.
    bool fetch(QVariantList *row);
    void close() noexcept;
    bool isOpen() const { return m_handle != nullptr; }
    const std::vector<Column> &columns() const { return m_statement.m_columns; }

    // For raw readers: the current row's message and its layout.
    const char *buffer() const { return m_buffer.constData(); }
    bool fetchRaw();

private:
    friend class Statement;
    Cursor(Statement &statement, Firebird::ITransaction *transaction, Firebird::IResultSet *handle);
    Statement &m_statement;
    Firebird::ITransaction *m_transaction;
    Firebird::IResultSet *m_handle;
    QByteArray m_buffer;
    QVariantList m_values;   // to open again
    qint64 m_fetched = 0;
    // What the rows fetched so far held, to tell whether the statement run
    // again hands the same ones first.
    size_t m_rowsHash = 0;
    // The longest call into the engine this cursor made (opening included):
    // a server fetches rows in batches, so a row the engine waited for in
    // one call can be refused at a later one that takes no time.
    qint64 m_longestCallMs = 0;
};

// Reads one value of a row message (for raw readers and tests).
QVariant readValue(Attachment &attachment, Firebird::ITransaction *transaction, const Column &column,
                   const char *message);

// ---- exact numbers ------------------------------------------------------------

// The value of `value` (a number or its text) as an integer count of
// 10^scale units (scale <= 0), rounded half away from zero on its decimal
// digits. False when it is no number or does not fit 64 bits.
bool toScaled(const QVariant &value, int scale, qint64 *out);
// The nearest double to units * 10^scale.
double fromScaled(qint64 units, int scale);

} // namespace db::fb
