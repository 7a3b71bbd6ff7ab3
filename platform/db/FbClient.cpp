#include "FbClient.h"
#include "Connection.h"
#include "Limbo.h"
#include "LostCommit.h"
#include "Reattach.h"
#include "StatementLog.h"
#include "Signals.h"
#include "platform/numbers/Numbers.h"

#include <QDate>
#include <QDebug>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QTime>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <firebird/Interface.h>

using namespace Firebird;

namespace db {
namespace {
std::atomic<qint64> statementsRunCounter{0};
std::atomic<qint64> changedRowsCounter{0}, waitsRunOutCounter{0};
}
qint64 statementsRun()
{
    return statementsRunCounter.load();
}
LockRefusals lockRefusals()
{
    return {changedRowsCounter.load(), waitsRunOutCounter.load()};
}
} // namespace db

namespace db::fb {

namespace {

IMaster *master()
{
    static IMaster *const instance = fb_get_master_interface();
    return instance;
}

IUtil *util()
{
    static IUtil *const instance = master()->getUtilInterface();
    return instance;
}

// One status object per thread, reused by every call of that thread.
// A thread's objects are destroyed before the handlers registered at exit
// run (the clean-up that closes the connections runs on the main thread
// after them), so the pointer lives in plain thread storage, which outlasts
// them: once the owner has gone, a call gets a status object of its own
// that is never freed, rather than one already disposed of.
thread_local ThrowStatusWrapper *t_status = nullptr;
thread_local bool t_statusOwnerGone = false;

struct StatusOwner {
    ~StatusOwner()
    {
        t_statusOwnerGone = true;
        if (t_status) {
            t_status->dispose();
            delete t_status;
            t_status = nullptr;
        }
    }
};

ThrowStatusWrapper *status()
{
    if (!t_status) {
        t_status = new ThrowStatusWrapper(master()->getStatus());
        if (!t_statusOwnerGone) {
            thread_local StatusOwner owner;
            (void)owner;
        }
    }
    return t_status;
}

std::atomic<int> g_lockTimeout{10};
std::atomic<int> g_engineWait{30};
std::atomic<bool> g_engineUnresponsive{false};

// The engine objects alive in this process, so that the end of the program
// can let go of them while the engine is still loaded. Never destroyed: the
// destructors of other static objects still reach it at exit.
struct Live {
    std::recursive_mutex mutex;
    std::map<QString, int> open;   // open attachments by connect text, for recovery from limbo
    std::set<Attachment *> attachments;
    std::set<Transaction *> transactions;
};
Live &live()
{
    static Live *const instance = new Live;
    return *instance;
}
// Set once the program's end let go of the engine: from then on no handle
// is passed to it again (the engine's own clean-up comes next).
std::atomic<bool> g_released{false};
std::atomic<bool> g_releasing{false};

// Set once a signal asked the work to stop (stopEngineWork): no further
// call into the engine is begun.
std::atomic<bool> g_workStopped{false};

[[noreturn]] void refuseStoppedWork()
{
    throw DbError("Stopped: the program was asked to end, so this work was not finished.", -1, -1);
}

[[noreturn]] void refuseAfterRelease()
{
    throw DbError("The program is ending: the database engine is no longer in use.", -1, -1);
}

constexpr unsigned Dialect = 3;
constexpr unsigned CharSetOctets = 1;
constexpr unsigned CharSetUtf8 = 4;
constexpr unsigned MaxVarchar = 32765;

// Days between the engine's day 0 (17 Nov 1858) and the Julian day count.
constexpr qint64 JulianDayOfDateZero = 2400001;

const qint64 Pow10[] = {1LL,
                        10LL,
                        100LL,
                        1000LL,
                        10000LL,
                        100000LL,
                        1000000LL,
                        10000000LL,
                        100000000LL,
                        1000000000LL,
                        10000000000LL,
                        100000000000LL,
                        1000000000000LL,
                        10000000000000LL,
                        100000000000000LL,
                        1000000000000000LL,
                        10000000000000000LL,
                        100000000000000000LL,
                        1000000000000000000LL};

QString errorText(const ISC_STATUS *vector)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS *v = vector;
    while (fb_interpret(buffer, sizeof buffer, &v)) {
        if (!text.isEmpty())
            text += '\n';
        text += QString::fromUtf8(buffer);
    }
    return text;
}

bool hasCode(const ISC_STATUS *v, ISC_STATUS code)
{
    for (int i = 0; v[i] != isc_arg_end;) {
        if (v[i] == isc_arg_gds && v[i + 1] == code)
            return true;
        i += v[i] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// The operating system's error number the engine passed on (0: none).
long systemError(const ISC_STATUS *v)
{
    for (int i = 0; v[i] != isc_arg_end;) {
        if (v[i] == isc_arg_unix)
            return long(v[i + 1]);
        i += v[i] == isc_arg_cstring ? 3 : 2;
    }
    return 0;
}

// The engine could not read or write a file of its own (the database, a
// sort or temporary file, a shadow): a disk full, or another failure of
// the disk or the files.
bool engineIoFailure(const ISC_STATUS *v)
{
    // a database file that is not there, or not this user's to open, is a
    // wrong path or setting, told in the engine's words as before
    const long os = systemError(v);
    if (os == ENOENT || os == EACCES || os == ENOTDIR)
        return false;
    for (const ISC_STATUS code : {isc_io_error, isc_io_read_err, isc_io_write_err, isc_io_create_err,
                                  isc_io_open_err, isc_io_close_err, isc_io_access_err, isc_io_32bit_exceeded_err,
                                  isc_sort_err, isc_sort_mem_err})
        if (hasCode(v, code))
            return true;
    return false;
}

// The table a statement writes (or locks), for the lock-wait message.
QString targetTable(const QString &sql)
{
    static const QRegularExpression write(
        R"(^\s*(?:UPDATE\s+OR\s+INSERT\s+INTO|INSERT\s+INTO|UPDATE|DELETE\s+FROM|MERGE\s+INTO|EXECUTE\s+PROCEDURE|(?:CREATE|ALTER|DROP|RECREATE)\s+TABLE)\s+("[^"]+"|[\w$]+))",
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression from(R"(\bFROM\s+("[^"]+"|[\w$]+))",
                                         QRegularExpression::CaseInsensitiveOption);
    auto m = write.match(sql);
    if (!m.hasMatch())
        m = from.match(sql);
    if (!m.hasMatch())
        return QStringLiteral("(unknown)");
    QString name = m.captured(1);
    if (name.startsWith('"'))
        return name.mid(1, name.size() - 2);
    return name.toUpper();
}

unsigned bytesPerChar(unsigned charSet)
{
    switch (charSet) {
    case 3: return 3;   // UNICODE_FSS
    case CharSetUtf8: return 4;
    default: return 1;
    }
}

QString rtrimmed(QString s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

// Decimal text to units of 10^scale; see toScaled.
bool parseScaled(const QString &text, int scale, qint64 *out)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    QByteArray digits;
    int fraction = 0;
    bool point = false, any = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit()) {
            any = true;
            if (!(digits.isEmpty() && c == '0'))
                digits += char(c.unicode());
            if (point)
                ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return false;
    int exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        bool ok = false;
        exponent = t.mid(i + 1).toInt(&ok);
        if (!ok)
            return false;
    } else if (i != t.size()) {
        return false;
    }
    // value = digits * 10^(exponent - fraction); wanted: value / 10^scale
    const int shift = exponent - fraction - scale;
    bool roundUp = false;
    if (shift < 0) {
        const int drop = -shift;
        if (drop > digits.size()) {
            digits.clear();
        } else {
            roundUp = digits.at(digits.size() - drop) >= '5';
            digits.chop(drop);
        }
    }
    if (digits.size() > 19)
        return false;
    quint64 units = 0;
    for (char d : digits)
        units = units * 10 + quint64(d - '0');
    if (digits.size() == 19 && units > quint64(std::numeric_limits<qint64>::max()))
        return false;
    if (roundUp)
        ++units;
    for (int k = 0; k < shift; ++k) {
        if (units > quint64(std::numeric_limits<qint64>::max()) / 10)
            return false;
        units *= 10;
    }
    if (units > quint64(std::numeric_limits<qint64>::max()))
        return false;
    *out = negative ? -qint64(units) : qint64(units);
    return true;
}

bool isExact(const Column &c)
{
    return c.type == SQL_SHORT || c.type == SQL_LONG || c.type == SQL_INT64;
}

bool isText(const Column &c)
{
    return c.type == SQL_TEXT || c.type == SQL_VARYING;
}

std::vector<Column> describe(IMessageMetadata *meta)
{
    std::vector<Column> columns;
    if (!meta)
        return columns;
    ThrowStatusWrapper *st = status();
    const unsigned n = meta->getCount(st);
    columns.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.name = QString::fromUtf8(meta->getAlias(st, i));
        c.field = QString::fromUtf8(meta->getField(st, i));
        c.relation = QString::fromUtf8(meta->getRelation(st, i));
        c.type = meta->getType(st, i) & ~1u;
        c.subType = meta->getSubType(st, i);
        c.scale = meta->getScale(st, i);
        c.length = meta->getLength(st, i);
        c.charSet = meta->getCharSet(st, i);
        c.nullable = meta->isNullable(st, i);
        c.offset = meta->getOffset(st, i);
        c.nullOffset = meta->getNullOffset(st, i);
        columns.push_back(c);
    }
    return columns;
}

QByteArray readBlob(Attachment &attachment, ITransaction *transaction, const ISC_QUAD *id)
{
    ServerCall watch(attachment);
    ThrowStatusWrapper *st = status();
    IBlob *blob = attachment.handle()->openBlob(st, transaction, const_cast<ISC_QUAD *>(id), 0, nullptr);
    QByteArray data;
    char segment[32768];
    try {
        for (;;) {
            unsigned length = 0;
            const int rc = blob->getSegment(st, sizeof segment, segment, &length);
            if (rc != IStatus::RESULT_OK && rc != IStatus::RESULT_SEGMENT)
                break;
            data.append(segment, length);
        }
        blob->close(st);
    } catch (...) {
        blob->release();
        throw;
    }
    return data;
}

void writeBlob(Attachment &attachment, ITransaction *transaction, ISC_QUAD *id, const QByteArray &data)
{
    ServerCall watch(attachment);
    ThrowStatusWrapper *st = status();
    IBlob *blob = attachment.handle()->createBlob(st, transaction, id, 0, nullptr);
    try {
        for (qsizetype at = 0; at < data.size(); at += 32768) {
            const unsigned length = unsigned(std::min<qsizetype>(32768, data.size() - at));
            blob->putSegment(st, length, data.constData() + at);
        }
        blob->close(st);
    } catch (...) {
        blob->release();
        throw;
    }
}

} // namespace

ThrowStatusWrapper *threadStatus()
{
    return status();
}

void setEngineWait(int seconds)
{
    g_engineWait = std::max(1, seconds);
}

namespace {
// steady-clock milliseconds at which the start's bound runs out; 0: no start
std::atomic<qint64> g_startEnds{0};
std::atomic<int> g_startBound{0};
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void beginStart(int seconds)
{
    g_startBound = std::max(1, seconds);
    g_startEnds = steadyMs() + qint64(g_startBound.load()) * 1000;
}

void endStart()
{
    g_startEnds = 0;
}

int boundedWait(int wanted)
{
    const qint64 ends = g_startEnds.load();
    if (ends == 0)
        return wanted;
    const qint64 left = ends - steadyMs();
    if (left <= 0)
        return 0;
    return int(std::min<qint64>(wanted, (left + 999) / 1000));
}

bool engineUnresponsive()
{
    return g_engineUnresponsive;
}

void releaseEngine() noexcept
{
    if (g_releasing.exchange(true))
        return;
    Live &l = live();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    // Open work first: an attachment refuses to detach while it has some.
    for (Transaction *t : std::set<Transaction *>(l.transactions))
        t->rollback();
    for (Attachment *a : std::set<Attachment *>(l.attachments))
        a->detach();
    g_released = true;
}

void stopEngineWork() noexcept
{
    g_workStopped = true;
    Live &l = live();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    for (Attachment *a : l.attachments) {
        if (!a->handle())
            continue;
        try {
            a->handle()->cancelOperation(status(), fb_cancel_raise);
        } catch (const FbException &) {
            // nothing running on it
        }
    }
}

bool engineWorkStopped()
{
    return g_workStopped;
}

void setLockTimeout(int seconds)
{
    g_lockTimeout = std::max(0, seconds);
}

int lockTimeout()
{
    return g_lockTimeout;
}

namespace {
// When this thread's current call into the engine began (steady clock, ms),
// and how long the engine may already have waited in an earlier call whose
// refusal this call delivers (a cursor's earlier fetches).
thread_local qint64 t_callStarted = 0;
thread_local qint64 t_waitedBeforeMs = 0;
qint64 steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
void callStarts(qint64 waitedBeforeMs = 0)
{
    if (g_workStopped)
        refuseStoppedWork();
    t_callStarted = steadyNowMs();
    t_waitedBeforeMs = waitedBeforeMs;
}
qint64 callElapsedMs()
{
    return std::max(t_callStarted ? steadyNowMs() - t_callStarted : 0, t_waitedBeforeMs);
}

// ---- a network that passes nothing --------------------------------------------
//
// See ServerCall in FbClient.h. The look at a server is bounded too: its
// new connection to the port, and the question whether the server runs the
// call's statement, each take at most a few seconds past the bound.
std::atomic<int> g_networkWait{60};

IXpbBuilder *connectParams(const QString &connectText, const QString &user, const QString &password);

thread_local ServerCall *t_serverCall = nullptr;
// The last call this thread ran was ended by the watch (its failure is
// raised once its scope has ended); cleared when the next call begins.
thread_local bool t_lastSilenced = false;

// How long the whole look at a server may take (its port, then the question
// on a connection of the watch's own), in ms: a call on a network that
// passes nothing ends at most this past the bound, so that a stalled run
// still has the rest of its few seconds to tell what became of it.
qint64 lookMs(int bound)
{
    return std::clamp(qint64(bound) * 500, qint64(1000), qint64(3000));
}

// Whether a new TCP connection to host:port is made within `ms`.
bool portAnswers(const QString &host, int port, qint64 ms)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool answered = false;
    for (addrinfo *a = found; a && !answered; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            answered = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            answered = ::poll(&p, 1, int(ms)) == 1 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return answered;
}

// Shuts every socket of this process connected to host:port.
void shutConnectionsTo(const QString &host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return;
    for (const QString &entry : QDir("/proc/self/fd").entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const int fd = entry.toInt();
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue;
        for (addrinfo *a = found; a; a = a->ai_next) {
            if (a->ai_addrlen == length && std::memcmp(a->ai_addr, &peer, length) == 0) {
                ::shutdown(fd, SHUT_RDWR);
                break;
            }
        }
    }
    ::freeaddrinfo(found);
}

// What the watch needs of a call to look at its server.
struct CallTarget {
    QString host;
    int port = 3050;
    QString connectText, user, password;
    qint64 serverId = 0;
};

// A connection of the watch's own to the database a call waits on (its look
// at the server, its ending of this program's connections there).
IAttachment *attachForTheWatch(ThrowStatusWrapper *st, const CallTarget &target)
{
    IXpbBuilder *dpb = connectParams(target.connectText, target.user, target.password);
    const QByteArray params(reinterpret_cast<const char *>(dpb->getBuffer(st)), int(dpb->getBufferLength(st)));
    dpb->dispose();
    IProvider *provider = master()->getDispatcher();
    try {
        IAttachment *a = provider->attachDatabase(st, target.connectText.toUtf8().constData(), unsigned(params.size()),
                                                  reinterpret_cast<const unsigned char *>(params.constData()));
        provider->release();
        return a;
    } catch (...) {
        provider->release();
        throw;
    }
}

// Every attachment this program holds on a server, as the watch needs it to
// have the server end them (see endProgramsAttachments); its own mutex,
// never held across a call to the server.
struct ServerAttachments {
    std::mutex mutex;
    std::map<const void *, CallTarget> open;
};
ServerAttachments &serverAttachments()
{
    static ServerAttachments *const all = new ServerAttachments;   // outlives main with the watch's thread
    return *all;
}

// Has the server end every attachment of this program on `target`'s server
// (other than those made after this look), on each database it holds there:
// once one of its connections is given up as silent every socket of this
// program to that server is shut (see SilenceWatch), but on the server the
// attachments behind them live on (a router that lost the connections tells
// the server nothing) and hold their transactions' rows, a store's mark,
// say, until the server's keepalive notices. The program's next statement
// on such a row, on a connection that passes, would wait the lock timeout
// on its own lost attachment. `own` is the look's connection to `target`'s
// database; the others are reached on connections made here.
void endProgramsAttachments(const CallTarget &target, IAttachment *own)
{
    // the ids to end, by database (and the credentials to reach it)
    std::map<QString, std::pair<CallTarget, std::set<qint64>>> byDatabase;
    {
        ServerAttachments &all = serverAttachments();
        std::lock_guard<std::mutex> lock(all.mutex);
        for (const auto &[attachment, t] : all.open) {
            if (t.host != target.host || t.port != target.port || t.serverId <= 0)
                continue;
            auto &entry = byDatabase[t.connectText];
            entry.first = t;
            entry.second.insert(t.serverId);
        }
    }
    if (target.serverId > 0) {
        auto &entry = byDatabase[target.connectText];
        entry.first = target;
        entry.second.insert(target.serverId);
    }
    static const unsigned char write[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                          isc_tpb_rec_version, isc_tpb_nowait};
    for (const auto &[connectText, entry] : byDatabase) {
        const auto &[reach, ids] = entry;
        IAttachment *a = connectText == target.connectText ? own : nullptr;
        ITransaction *t = nullptr;
        try {
            ThrowStatusWrapper *st = status();
            if (!a) {
                a = attachForTheWatch(st, reach);
            }
            QStringList list;
            for (qint64 id : ids)
                list << QString::number(id);
            t = a->startTransaction(st, sizeof write, write);
            const QByteArray end = QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID IN (%1) "
                                                  "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                                       .arg(list.join(','))
                                       .toUtf8();
            a->execute(st, t, 0, end.constData(), Dialect, nullptr, nullptr, nullptr, nullptr);
            t->commit(st);
            t = nullptr;
            if (a != own)
                a->detach(st);
        } catch (...) {
            // not reached: the server's keepalive ends them in the end
            if (t)
                t->release();
            if (a && a != own)
                a->release();
        }
    }
}

// Whether the server runs a statement for the attachment it numbers
// `target.serverId`, asked on a connection of the watch's own within
// `ms`: false when that connection cannot be made or asked in time
// either, or the server does not know the attachment any more. When it
// runs none, the server is told to end every attachment of this program
// there (endProgramsAttachments) before the verdict is given. The
// connection is the client library's plainly, outside this layer's
// bookkeeping; one that hangs is shut with the rest when the call is.
bool serverRunsStatementOf(const CallTarget &target, qint64 ms)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool busy = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, target] {
        // the verdict, once (the watch waits for it, not for what follows)
        const auto tell = [&shared](bool busy) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->finished)
                return;
            shared->busy = busy;
            shared->finished = true;
            shared->done.notify_all();
        };
        bool busy = false;
        IAttachment *a = nullptr;
        ITransaction *t = nullptr;
        IStatement *s = nullptr;
        IMessageMetadata *meta = nullptr;
        IResultSet *rs = nullptr;
        try {
            ThrowStatusWrapper *st = status();
            a = attachForTheWatch(st, target);
            static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                                isc_tpb_rec_version, isc_tpb_nowait};
            t = a->startTransaction(st, sizeof tpb, tpb);
            const QByteArray sql = QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER) FROM MON$STATEMENTS "
                                                  "WHERE MON$ATTACHMENT_ID = %1 AND MON$STATE = 1")
                                       .arg(target.serverId)
                                       .toUtf8();
            s = a->prepare(st, t, 0, sql.constData(), Dialect, IStatement::PREPARE_PREFETCH_METADATA);
            meta = s->getOutputMetadata(st);
            QByteArray buffer(int(meta->getMessageLength(st)), '\0');
            rs = s->openCursor(st, t, nullptr, nullptr, meta, 0);
            if (rs->fetchNext(st, buffer.data()) == IStatus::RESULT_OK) {
                qint32 running = 0;
                std::memcpy(&running, buffer.constData() + meta->getOffset(st, 0), sizeof running);
                busy = running > 0;
            }
            rs->close(st);
            rs = nullptr;
            s->free(st);
            s = nullptr;
            meta->release();
            meta = nullptr;
            t->commit(st);
            t = nullptr;
            // The silent connection is given up; on the server its
            // attachment would live on (a router that lost the connection
            // sends the server nothing), and so would the program's other
            // attachments there, whose sockets are shut with it. The server
            // is told to end them before the verdict: the watch shuts every
            // socket to the server on it, this look's own too.
            if (!busy)
                endProgramsAttachments(target, a);
            tell(busy);
            a->detach(st);
            a = nullptr;
        } catch (...) {
            if (rs)
                rs->release();
            if (meta)
                meta->release();
            if (s)
                s->release();
            if (t)
                t->release();
            if (a)
                a->release();
        }
        tell(busy);
    }).detach();
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return shared->finished; });
    return shared->finished && shared->busy;
}

} // namespace

struct WatchedCall {
    CallTarget target;
    qint64 deadline = 0;
    std::atomic<bool> shut{false};
};

namespace {

class SilenceWatch {
public:
    static SilenceWatch &instance()
    {
        static SilenceWatch *const watch = new SilenceWatch;   // never destroyed: its thread outlives main
        return *watch;
    }
    void add(WatchedCall *call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.insert(call);
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
    }
    void remove(WatchedCall *call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.erase(call);
    }

private:
    void run()
    {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            std::vector<std::pair<WatchedCall *, CallTarget>> due;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const qint64 now = steadyNowMs();
                for (WatchedCall *c : m_calls)
                    if (c->deadline <= now)
                        due.emplace_back(c, c->target);
            }
            std::map<std::pair<QString, int>, bool> answering;
            std::set<std::pair<QString, int>> shut;
            for (const auto &[call, target] : due) {
                const std::pair<QString, int> server{target.host, target.port};
                if (shut.count(server))
                    continue;
                const int bound = std::max(1, g_networkWait.load());
                // one look's time for the port and the question together
                const qint64 lookEnds = steadyNowMs() + lookMs(bound);
                auto known = answering.find(server);
                if (known == answering.end())
                    known = answering.emplace(server, portAnswers(target.host, target.port, lookMs(bound))).first;
                // a port that answers tells a live server, not that this
                // connection still passes anything: busy only while the
                // server runs this call's statement
                const bool busy = known->second &&
                                  serverRunsStatementOf(target, std::max<qint64>(500, lookEnds - steadyNowMs()));
                std::lock_guard<std::mutex> lock(m_mutex);
                if (busy) {
                    if (m_calls.count(call))
                        call->deadline = steadyNowMs() + qint64(bound) * 1000;
                    continue;
                }
                for (WatchedCall *c : m_calls)
                    if (c->target.host == target.host && c->target.port == target.port)
                        c->shut = true;
                shut.insert(server);
            }
            for (const auto &[host, port] : shut)
                shutConnectionsTo(host, port);
        }
    }
    std::mutex m_mutex;
    std::set<WatchedCall *> m_calls;
    bool m_started = false;
};
} // namespace

ServerCall::ServerCall(const Attachment &attachment)
{
    t_lastSilenced = false;
    watch(attachment);
    m_previous = t_serverCall;
    t_serverCall = this;
}

ServerCall::ServerCall(const std::vector<Attachment *> &attachments)
{
    t_lastSilenced = false;
    for (const Attachment *a : attachments)
        if (a)
            watch(*a);
    m_previous = t_serverCall;
    t_serverCall = this;
}

void ServerCall::watch(const Attachment &attachment)
{
    const int bound = g_networkWait.load();
    if (bound <= 0 || !attachment.remote())
        return;
    auto call = std::make_unique<WatchedCall>();
    const ConnectText c = parseConnectText(attachment.connectText());
    call->target = {c.host,           c.port > 0 ? c.port : 3050, attachment.connectText(),
                    attachment.m_user, attachment.m_password,       attachment.m_serverId};
    call->deadline = steadyNowMs() + qint64(bound) * 1000;
    SilenceWatch::instance().add(call.get());
    m_calls.push_back(std::move(call));
}

ServerCall::~ServerCall()
{
    for (const auto &call : m_calls) {
        SilenceWatch::instance().remove(call.get());
        if (call->shut)
            t_lastSilenced = true;
    }
    t_serverCall = m_previous;
}

bool ServerCall::silenced()
{
    if (t_lastSilenced)
        return true;
    for (const ServerCall *s = t_serverCall; s; s = s->m_previous)
        for (const auto &call : s->m_calls)
            if (call->shut)
                return true;
    return false;
}

// ---- calls while a window keeps answering --------------------------------------

namespace {
thread_local std::function<void()> t_callPump;
thread_local bool t_inPumpedCall = false;
struct PumpedJob {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr error;
};
thread_local std::shared_ptr<PumpedJob> t_pumpedJob;   // the call the pump waits on

// The one thread the calls of a pumping thread run on, in turn.
class CallWorker {
public:
    static CallWorker &instance()
    {
        static CallWorker *const worker = new CallWorker;   // never destroyed: its thread outlives main
        return *worker;
    }
    void post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.erase(m_jobs.begin());
            }
            job();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::function<void()>> m_jobs;
    bool m_started = false;
};
} // namespace

void setCallPump(std::function<void()> pump)
{
    t_callPump = std::move(pump);
}

bool detail::pumpsCalls()
{
    return t_callPump && !t_inPumpedCall && !g_released;
}

void detail::awaitPumpedCall()
{
    if (!t_inPumpedCall || !t_pumpedJob)
        return;
    const std::shared_ptr<PumpedJob> job = t_pumpedJob;
    std::unique_lock<std::mutex> lock(job->mutex);
    job->done.wait(lock, [&] { return job->finished; });
}

void detail::runPumped(const std::function<void()> &call)
{
    auto job = std::make_shared<PumpedJob>();
    t_pumpedJob = job;
    // The call may use this thread's status object (taken before it): a
    // call made from inside the pump gets another one meanwhile.
    ThrowStatusWrapper *const callers = t_status;
    t_status = nullptr;
    t_inPumpedCall = true;
    CallWorker::instance().post([job, &call] {
        std::exception_ptr error;
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(job->mutex);
        job->error = error;
        job->finished = true;
        job->done.notify_all();
    });
    // The pump's own failure does not become the call's (a rollback or a
    // detach fails for nobody): it stops the pumping and is logged.
    bool pumpFailed = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(job->mutex);
            if (job->done.wait_for(lock, std::chrono::milliseconds(100), [&] { return job->finished; }))
                break;
        }
        // the call goes on whatever the pump does: it refers to this
        // thread's frames, which stay until it has ended
        if (!pumpFailed && t_callPump) {
            try {
                t_callPump();
            } catch (const std::exception &e) {
                pumpFailed = true;
                qWarning().noquote() << QTime::currentTime().toString("HH:mm:ss")
                                     << "An event during a call to the database failed:" << e.what();
            } catch (...) {
                pumpFailed = true;
            }
        }
    }
    if (t_status) {
        t_status->dispose();
        delete t_status;
    }
    t_status = callers;
    t_inPumpedCall = false;
    t_pumpedJob.reset();
    if (job->error)
        std::rethrow_exception(job->error);
}

void setNetworkWait(int seconds)
{
    g_networkWait = std::max(0, seconds);
}

int networkWait()
{
    return g_networkWait;
}

void raise(const IStatus *failed, const QString &sql)
{
    const ISC_STATUS *vector = const_cast<IStatus *>(failed)->getErrors();
    const int sqlcode = int(isc_sqlcode(vector));
    const long gds = vector[0] == isc_arg_gds ? long(vector[1]) : 0;
    // Firebird 3 reports a write that met another transaction's write of the
    // row the same way whether the other one ended while this one waited (an
    // update conflict: nothing was waited out) or this one's lock wait ran out
    // ("deadlock", "update conflicts with concurrent update"). How long the
    // call took tells them apart, so the text says what happened. The engine
    // counts the wait in whole seconds from a tick of its own, so a wait of N
    // seconds can run out a little after N - 1 of them.
    // A locking read (SELECT ... WITH LOCK) meets the row the same ways and
    // says "read conflicts" where a write says "update conflicts".
    const bool conflict = hasCode(vector, isc_update_conflict) || hasCode(vector, isc_read_conflict);
    if (conflict || hasCode(vector, isc_lock_timeout) || hasCode(vector, isc_lock_conflict)) {
        const qint64 waitedMs = callElapsedMs();
        const bool waitedOut = lockTimeout() > 0 && waitedMs >= qint64(lockTimeout() - 1) * 1000 - 100;
        ++(waitedOut || !conflict ? waitsRunOutCounter : changedRowsCounter);
        throw LockTimeout(targetTable(sql), lockTimeout(), sqlcode,
                          waitedOut || !conflict ? isc_lock_timeout : isc_update_conflict);
    }
    if (hasCode(vector, isc_deadlock))
        throw LockTimeout(targetTable(sql), lockTimeout(), sqlcode, isc_deadlock);
    if (hasCode(vector, isc_rec_in_limbo))
        throw RowOfAnInterruptedCommit(sqlcode, isc_rec_in_limbo);
    QString text = errorText(vector);
    if (text.isEmpty())
        text = QStringLiteral("Database error ") + QString::number(gds);
    // the client library's words for a server out of reach or a connection
    // gone: the program's own, the library's to the log
    if (ServerCall::silenced())
        throw ServerConnectionError(ServerConnectionError::Kind::Silent, text, sqlcode, gds);
    // the engine's files could not be read or written (a disk full above
    // all): what was not saved and what to do, the engine's words to the log
    if (engineIoFailure(vector)) {
        const bool full = systemError(vector) == ENOSPC || text.contains(QLatin1String("No space left"));
        qWarning().noquote() << QTime::currentTime().toString("HH:mm:ss") << "Database server's files:" << text;
        throw DbError(full ? DiskFullText : DiskErrorText, sqlcode, sqlcode, gds);
    }
    // the engine found its own files damaged ("internal Firebird consistency
    // check", then "can't continue after bugcheck"): nothing a user can do
    // but call the administrator, whom the log gives the engine's words
    if (hasCode(vector, isc_bug_check) || text.contains(QLatin1String("consistency check")) ||
        text.contains(QLatin1String("after bugcheck"))) {
        qWarning().noquote() << QTime::currentTime().toString("HH:mm:ss") << "Database damaged:" << text;
        throw DbError(DatabaseDamagedText, sqlcode, sqlcode, gds);
    }
    if (hasCode(vector, isc_net_read_err) || hasCode(vector, isc_net_write_err) ||
        hasCode(vector, isc_lost_db_connection) || hasCode(vector, isc_att_shutdown))
        throw ServerConnectionError(ServerConnectionError::Kind::Lost, text, sqlcode, gds);
    if (hasCode(vector, isc_network_error) || hasCode(vector, isc_connect_reject) ||
        hasCode(vector, isc_net_connect_err) || hasCode(vector, isc_net_connect_listen_err))
        throw ServerConnectionError(ServerConnectionError::Kind::Unreachable, text, sqlcode, gds);
    // the engine's own words for a value its column cannot hold mean nothing
    // to a clerk: the program says it, naming the table
    if (hasCode(vector, isc_arith_except) || hasCode(vector, isc_string_truncation) ||
        hasCode(vector, isc_numeric_out_of_range)) {
        const QString table = targetTable(sql);
        const QString where = table.isEmpty() ? QStringLiteral("the record") : "table " + table;
        if (hasCode(vector, isc_string_truncation) || hasCode(vector, isc_trunc_limits)) {
            static const QRegularExpression limits(R"(expected length (\d+), actual (\d+))");
            const QRegularExpressionMatch m = limits.match(text);
            throw DbError("Value too long !\r\nA text given for " + where + " is longer than its column takes" +
                              (m.hasMatch() ? " (at most " + m.captured(1) + " characters, " + m.captured(2) +
                                                  " given)"
                                            : QString()) +
                              ". Nothing was written.",
                          sqlcode, sqlcode, gds);
        }
        throw DbError("Number out of range !\r\nA number given for " + where +
                          " is beyond what its column holds. Nothing was written.",
                      sqlcode, sqlcode, gds);
    }
    switch (programCode(sqlcode, text)) {
    case KeyViolationCode: throw KeyViolation(text, sqlcode);
    case RequiredFieldMissingCode: throw RequiredFieldMissing(text, sqlcode);
    default: throw DbError(text, sqlcode, sqlcode, gds);
    }
}

namespace {
// The error a failed call raises, kept to be thrown after clearing up.
DbError errorOf(const IStatus *failed)
{
    try {
        raise(failed);
    } catch (const DbError &d) {
        return d;
    }
}
} // namespace

// ---- attachments --------------------------------------------------------------

namespace {
IXpbBuilder *connectParams(const QString &connectText, const QString &user, const QString &password)
{
    ThrowStatusWrapper *st = status();
    IXpbBuilder *dpb = util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(st, isc_dpb_user_name, user.toUtf8().constData());
    // The embedded engine needs no password; a server gets the configured one.
    if (!parseConnectText(connectText).host.isEmpty() && !password.isEmpty())
        dpb->insertString(st, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    return dpb;
}
} // namespace

namespace {
// The other processes that hold files of the engine's lock folder open: the
// ones an embedded engine that does not answer waits for.
QStringList lockHolders()
{
    const QString folder = QDir(qEnvironmentVariable("FIREBIRD_LOCK")).canonicalPath();
    QStringList holders;
    if (folder.isEmpty())
        return holders;
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || pid.toInt() <= 0)
            continue;
        const QDir fds("/proc/" + pid + "/fd");
        bool holds = false;
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget().startsWith(folder + "/")) {
                holds = true;
                break;
            }
        }
        if (!holds)
            continue;
        QFile comm("/proc/" + pid + "/comm");
        const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : "?";
        holders << name + " (process " + pid + ")";
    }
    return holders;
}

// The lock folder of another process that has `file` open with an embedded
// engine keeping its locks elsewhere than this process does, with the
// process named; empty when there is none (or it cannot be seen: a process
// of another user).
QString foreignEngine(const QString &file)
{
    const QString ours = QDir(qEnvironmentVariable("FIREBIRD_LOCK")).canonicalPath();
    struct stat info {};
    if (ours.isEmpty() || ::stat(QFile::encodeName(file).constData(), &info) != 0)
        return QString();
    // An embedded engine holds a shared lock on every database file it has
    // open; the kernel's list of locks names the processes.
    const QByteArray key = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':' +
                           QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':' +
                           QByteArray::number(qulonglong(info.st_ino));
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly))
        return QString();
    const QString self = QString::number(::getpid());
    QStringList pids;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        const qsizetype at = words.indexOf(key);
        if (at > 0 && !pids.contains(QString::fromLatin1(words[at - 1])) && words[at - 1] != self.toLatin1())
            pids << QString::fromLatin1(words[at - 1]);
    }
    for (const QString &pid : pids) {
        QString folder;
        const QFileInfoList fds =
            QDir("/proc/" + pid + "/fd").entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &fd : fds) {
            const QString link = fd.symLinkTarget();
            const QString name = QFileInfo(link).fileName();
            if (name == "fb_init" || name.startsWith("fb_lock_")) {
                folder = QFileInfo(link).absolutePath();
                break;
            }
        }
        if (folder.isEmpty() || QDir(folder).canonicalPath() == ours)
            continue;   // not an engine, or one that sees our locks (or not ours to look at)
        QFile comm("/proc/" + pid + "/comm");
        const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : "?";
        return QString("%1 (process %2) keeps its locks in %3").arg(name, pid, folder);
    }
    return QString();
}

// Attaches on a thread of its own, so that the caller is not kept waiting for
// an engine that never answers.
IAttachment *attachBounded(const QString &connectText, const QByteArray &params)
{
    if (g_workStopped)
        refuseStoppedWork();
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        IAttachment *handle = nullptr;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    const QByteArray path = connectText.toUtf8();
    std::thread([shared, path, params] {
        IAttachment *handle = nullptr;
        std::exception_ptr error;
        try {
            ThrowStatusWrapper *st = status();
            IProvider *provider = master()->getDispatcher();
            try {
                handle = provider->attachDatabase(st, path.constData(), unsigned(params.size()),
                                                  reinterpret_cast<const unsigned char *>(params.constData()));
            } catch (...) {
                provider->release();
                throw;
            }
            provider->release();
        } catch (const FbException &e) {
            try {
                raise(e.getStatus());
            } catch (...) {
                error = std::current_exception();
            }
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->abandoned) {
            if (handle) {
                try {
                    handle->detach(status());
                } catch (const FbException &) {
                    handle->release();
                }
            }
            return;
        }
        shared->handle = handle;
        shared->error = error;
        shared->finished = true;
        shared->done.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(shared->mutex);
    const int wait = boundedWait(g_engineWait.load());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
    bool answered = false;
    // in slices, so that a stop asked meanwhile ends the wait
    while (!(answered = shared->finished) && !g_workStopped && std::chrono::steady_clock::now() < until)
        shared->done.wait_for(lock, std::chrono::milliseconds(100));
    armExitCleanup();   // the engine is loaded by now
    if (!answered && g_workStopped) {
        shared->abandoned = true;
        refuseStoppedWork();
    }
    if (!answered) {
        shared->abandoned = true;
        g_engineUnresponsive = true;
        const QStringList holders = lockHolders();
        const bool startBound = wait < g_engineWait.load();
        throw DbError(QString("The database engine did not answer within %1 when opening %2: another "
                              "process on this machine holds the engine's lock and does not let go%3. End it "
                              "and start again.")
                          .arg(startBound ? QString("the start's %1 seconds (START_WAIT)").arg(g_startBound.load())
                                          : QString::number(wait) + " seconds")
                          .arg(connectText)
                          .arg(holders.isEmpty() ? QString() : " (" + holders.join(", ") + ")"),
                      -1, -1);
    }
    if (shared->error)
        std::rethrow_exception(shared->error);
    return shared->handle;
}
} // namespace

Attachment::Attachment(const QString &connectText, const QString &user, const QString &password)
    : m_connectText(connectText.trimmed()), m_remote(!parseConnectText(m_connectText).host.isEmpty())
{
    if (g_released)
        refuseAfterRelease();
    IXpbBuilder *dpb = nullptr;
    try {
        ThrowStatusWrapper *st = status();
        dpb = connectParams(m_connectText, user, password);
        const QByteArray params(reinterpret_cast<const char *>(dpb->getBuffer(st)), int(dpb->getBufferLength(st)));
        dpb->dispose();
        dpb = nullptr;
        if (parseConnectText(m_connectText).host.isEmpty()) {
            // Two engines that do not see each other's locks would both write
            // the file's pages: refuse rather than damage it.
            const QString other = foreignEngine(m_connectText);
            if (!other.isEmpty())
                throw DbError(QString("The database %1 is open in another program on this machine whose database "
                                      "engine does not share this program's lock folder (%2): %3. Two such "
                                      "engines would damage the file. End that program and try again.")
                                  .arg(m_connectText, qEnvironmentVariable("FIREBIRD_LOCK"), other),
                              -1, -1);
            m_handle = attachBounded(m_connectText, params);
        } else {
            m_user = user;
            m_password = password;
            IProvider *provider = master()->getDispatcher();
            try {
                m_handle = onServer(*this, [&] {
                    return provider->attachDatabase(st, m_connectText.toUtf8().constData(), unsigned(params.size()),
                                                    reinterpret_cast<const unsigned char *>(params.constData()));
                });
            } catch (...) {
                provider->release();
                throw;
            }
            provider->release();
            armExitCleanup();
            // the server's number of this attachment, for the watch to ask
            // whether the server is working on it
            const unsigned char items[] = {isc_info_attachment_id, isc_info_end};
            unsigned char buffer[32] = {};
            try {
                onServer(*this, [&] { m_handle->getInfo(st, sizeof items, items, sizeof buffer, buffer); });
            } catch (const FbException &) {
                // not known: the watch takes the server for silent once a
                // call has waited the bound, its port answering or not
            }
            if (buffer[0] == isc_info_attachment_id)
                m_serverId = isc_portable_integer(buffer + 3, short(buffer[1] | (buffer[2] << 8)));
            if (m_serverId > 0) {
                const ConnectText c = parseConnectText(m_connectText);
                ServerAttachments &all = serverAttachments();
                std::lock_guard<std::mutex> lock(all.mutex);
                all.open[this] = {c.host, c.port > 0 ? c.port : 3050, m_connectText, m_user, m_password, m_serverId};
            }
        }
    } catch (const FbException &e) {
        if (dpb)
            dpb->dispose();
        armExitCleanup();
        raise(e.getStatus());
    }
    {
        Live &l = live();
        std::lock_guard<std::recursive_mutex> lock(l.mutex);
        ++l.open[m_connectText];
        l.attachments.insert(this);
    }
    // The client library takes SIGINT and SIGTERM on its first attachment.
    reclaimTerminationSignals();
}

QStringList Attachment::openConnectTexts()
{
    Live &l = live();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    QStringList texts;
    for (const auto &[text, count] : l.open)
        texts << text;
    return texts;
}

Attachment::~Attachment()
{
    Live &l = live();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    detach();
    l.attachments.erase(this);
}

void Attachment::create(const QString &connectText, const QString &user, const QString &password)
{
    if (g_released)
        refuseAfterRelease();
    IXpbBuilder *dpb = nullptr;
    try {
        ThrowStatusWrapper *st = status();
        dpb = connectParams(connectText, user, password);
        dpb->insertInt(st, isc_dpb_page_size, 8192);
        dpb->insertString(st, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(st, isc_dpb_sql_dialect, int(Dialect));
        IProvider *provider = master()->getDispatcher();
        IAttachment *created = provider->createDatabase(st, connectText.trimmed().toUtf8().constData(),
                                                        dpb->getBufferLength(st), dpb->getBuffer(st));
        provider->release();
        dpb->dispose();
        dpb = nullptr;
        created->detach(st);
    } catch (const FbException &e) {
        if (dpb)
            dpb->dispose();
        armExitCleanup();
        raise(e.getStatus());
    }
    armExitCleanup();
    reclaimTerminationSignals();
}

qint64 Attachment::oldestActive()
{
    if (!m_handle)
        throw DbError("The connection to " + m_connectText + " is closed.", -1, -1);
    const unsigned char items[] = {isc_info_oldest_active, isc_info_end};
    unsigned char buffer[32] = {};
    try {
        onServer(*this, [&] { m_handle->getInfo(status(), sizeof items, items, sizeof buffer, buffer); });
    } catch (const FbException &e) {
        raise(e.getStatus());
    }
    if (buffer[0] != isc_info_oldest_active)
        return 0;
    const int length = buffer[1] | (buffer[2] << 8);
    return isc_portable_integer(buffer + 3, short(length));
}

QString Attachment::host() const
{
    return parseConnectText(m_connectText).host;
}

void Attachment::detach() noexcept
{
    if (!m_handle)
        return;
    if (m_remote) {
        // a detach the network stalls is the watch's call like any other
        ServerAttachments &all = serverAttachments();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.open.erase(this);
    }
    {
        Live &l = live();
        std::lock_guard<std::recursive_mutex> lock(l.mutex);
        auto it = l.open.find(m_connectText);
        if (it != l.open.end() && --it->second <= 0)
            l.open.erase(it);
    }
    if (g_released) {
        m_handle = nullptr;   // let go of with the rest at the program's end
        return;
    }
    try {
        onServer(*this, [&] { m_handle->detach(status()); });
    } catch (const FbException &) {
        m_handle->release();   // the server went away: drop the handle
    }
    m_handle = nullptr;
}

// ---- transactions -------------------------------------------------------------

Transaction::Transaction(const std::vector<Attachment *> &attachments, Mode mode, db::Isolation isolation)
{
    for (Attachment *a : attachments)
        if (a && std::find(m_attachments.begin(), m_attachments.end(), a) == m_attachments.end())
            m_attachments.push_back(a);
    if (m_attachments.empty())
        throw DbError("A transaction needs at least one open connection.", -1, -1);
    for (Attachment *a : m_attachments)
        if (!a->isOpen())
            throw DbError("The connection to " + a->connectText() + " is closed.", -1, -1);

    IXpbBuilder *tpb = nullptr;
    IDtcStart *builder = nullptr;
    try {
        ThrowStatusWrapper *st = status();
        tpb = util()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
        const bool writes = mode == Mode::ReadWrite;
        const bool snapshot = writes && isolation == db::Isolation::Snapshot;
        tpb->insertTag(st, writes ? isc_tpb_write : isc_tpb_read);
        if (mode == Mode::Recovery)
            tpb->insertTag(st, isc_tpb_ignore_limbo);
        if (snapshot) {
            tpb->insertTag(st, isc_tpb_concurrency);
        } else {
            tpb->insertTag(st, isc_tpb_read_committed);
            tpb->insertTag(st, isc_tpb_rec_version);
        }
        if (writes) {
            const int timeout = lockTimeout();
            if (timeout > 0) {
                tpb->insertTag(st, isc_tpb_wait);
                tpb->insertInt(st, isc_tpb_lock_timeout, timeout);
            } else {
                tpb->insertTag(st, isc_tpb_nowait);
            }
        } else {
            tpb->insertTag(st, isc_tpb_nowait);
        }
        const unsigned length = tpb->getBufferLength(st);
        const unsigned char *buffer = tpb->getBuffer(st);
        ServerCall watch(m_attachments);
        if (m_attachments.size() == 1) {
            m_handle = m_attachments.front()->handle()->startTransaction(st, length, buffer);
        } else {
            builder = master()->getDtc()->startBuilder(st);
            for (Attachment *a : m_attachments)
                builder->addWithTpb(st, a->handle(), length, buffer);
            m_handle = builder->start(st);   // disposes the builder
            builder = nullptr;
        }
        tpb->dispose();
    } catch (const FbException &e) {
        if (builder)
            builder->dispose();
        if (tpb)
            tpb->dispose();
        raise(e.getStatus());
    }
    Live &l = live();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    l.transactions.insert(this);
    armExitCleanup();
}

Transaction::~Transaction()
{
    Live &l = live();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    rollback();
    l.transactions.erase(this);
}

bool Transaction::covers(const Attachment *attachment) const
{
    return std::find(m_attachments.begin(), m_attachments.end(), attachment) != m_attachments.end();
}

qint64 Transaction::id() const
{
    if (!m_handle || distributed())
        return -1;
    const unsigned char items[] = {isc_info_tra_id, isc_info_end};
    unsigned char buffer[32] = {};
    try {
        onServer(m_attachments, [&] { m_handle->getInfo(status(), sizeof items, items, sizeof buffer, buffer); });
    } catch (const FbException &e) {
        raise(e.getStatus());
    }
    if (buffer[0] != isc_info_tra_id)
        return -1;
    const int length = buffer[1] | (buffer[2] << 8);
    return isc_portable_integer(buffer + 3, short(length));
}

std::vector<LimboPart> Transaction::partNumbers() const
{
    std::vector<LimboPart> parts;
    if (!m_handle)
        return parts;
    if (!distributed()) {
        parts.push_back({m_attachments.front()->connectText(), id()});
        return parts;
    }
    // The distributed transaction answers with each database's number in
    // the order of its databases.
    const unsigned char items[] = {isc_info_tra_id, isc_info_end};
    unsigned char buffer[256] = {};
    onServer(m_attachments, [&] { m_handle->getInfo(status(), sizeof items, items, sizeof buffer, buffer); });
    std::vector<qint64> ids;
    for (unsigned at = 0; at + 3 <= sizeof buffer && buffer[at] == isc_info_tra_id;) {
        const int length = buffer[at + 1] | (buffer[at + 2] << 8);
        if (at + 3 + unsigned(length) > sizeof buffer)
            break;
        ids.push_back(isc_portable_integer(buffer + at + 3, short(length)));
        at += 3 + unsigned(length);
    }
    if (ids.size() != m_attachments.size())
        return parts;   // nothing to go by
    for (size_t i = 0; i < ids.size(); ++i)
        parts.push_back({m_attachments[i]->connectText(), ids[i]});
    return parts;
}

void Transaction::prepare(const QByteArray &description)
{
    if (!m_handle)
        throw DbError("The transaction is not active.", -1, -1);
    try {
        onServer(m_attachments, [&] {
            m_handle->prepare(status(), unsigned(description.size()),
                              reinterpret_cast<const unsigned char *>(description.constData()));
        });
    } catch (const FbException &e) {
        const DbError error = errorOf(e.getStatus());
        rollback();
        throw error;
    }
}

void Transaction::commit(CommitCut cut)
{
    if (!m_handle)
        return;
    if (g_released)
        refuseAfterRelease();
    // Over several databases the first phase is run on its own, so that a
    // failure tells which side of it it fell: before it ends nothing is
    // decided and the whole is rolled back; after it the commit is decided
    // and may have gone through.
    bool prepared = false;
    // The transaction's number in each database, taken while the connections
    // answer: a commit the connection loses is asked about by them later.
    std::vector<LimboPart> parts;
    try {
        parts = partNumbers();
    } catch (const FbException &) {
    } catch (const DbError &) {
    }
    if (cut != CommitCut::None) {
        cutCommit(cut, std::move(parts));
        return;
    }
    ServerCall watch(m_attachments);
    try {
        if (distributed()) {
            onServer(m_attachments, [&] { m_handle->prepare(status(), 0, nullptr); });   // the library records every part
            prepared = true;
        }
        onServer(m_attachments, [&] { m_handle->commit(status()); });   // releases the handle
        m_handle = nullptr;
    } catch (const FbException &e) {
        const DbError error = errorOf(e.getStatus());
        rollback();
        if (commitOutcomeUnknown(prepared, error))
            throw CommitOutcomeUnknown(error, std::move(parts), prepared);
        switch (programCode(error.engineCode(), error.text())) {
        case KeyViolationCode: throw KeyViolation(error.text(), error.engineCode());
        case RequiredFieldMissingCode: throw RequiredFieldMissing(error.text(), error.engineCode());
        default: throw error;
        }
    }
}

void Transaction::cutCommit(CommitCut cut, std::vector<LimboPart> parts)
{
    const DbError lost("Error reading data from the connection.", -902, -902, 335544726L);
    if (cut == CommitCut::AfterAll) {
        try {
            if (distributed())
                m_handle->prepare(status(), 0, nullptr);
            m_handle->commit(status());
            m_handle = nullptr;
        } catch (const FbException &e) {
            const DbError error = errorOf(e.getStatus());
            rollback();
            throw error;
        }
        throw CommitOutcomeUnknown(lost, std::move(parts), distributed());
    }
    rollback();
    throw CommitOutcomeUnknown(lost, std::move(parts), false);
}

void Transaction::rollback() noexcept
{
    if (!m_handle)
        return;
    if (g_released) {
        m_handle = nullptr;   // the engine undid it when the program let go
        return;
    }
    try {
        onServer(m_attachments, [&] { m_handle->rollback(status()); });   // releases the handle
    } catch (const FbException &) {
        m_handle->release();   // the connection is gone; the engine undoes it
    }
    m_handle = nullptr;
}

// ---- columns ------------------------------------------------------------------

QMetaType::Type Column::metaType() const
{
    switch (type) {
    case SQL_SHORT:
    case SQL_LONG: return scale < 0 ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64: return scale < 0 ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return QMetaType::Double;
    case SQL_TYPE_DATE: return QMetaType::QDate;
    case SQL_TYPE_TIME: return QMetaType::QTime;
    case SQL_TIMESTAMP: return QMetaType::QDateTime;
    case SQL_TEXT:
    case SQL_VARYING: return charSet == CharSetOctets ? QMetaType::QByteArray : QMetaType::QString;
    case SQL_BLOB: return subType == 1 ? QMetaType::QString : QMetaType::QByteArray;
    case SQL_BOOLEAN: return QMetaType::Bool;
    default: return QMetaType::QString;
    }
}

int Column::charLength() const
{
    return isText(*this) ? int(length / bytesPerChar(charSet)) : 0;
}

bool Column::fixedChar() const
{
    return type == SQL_TEXT && charSet != CharSetOctets;
}

// ---- values -------------------------------------------------------------------

bool toScaled(const QVariant &value, int scale, qint64 *out)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
    case QMetaType::ULongLong: {
        const qint64 v = value.toLongLong();
        if (-scale > 18)
            return false;
        const qint64 factor = Pow10[-scale];
        if (v != 0 && (v > std::numeric_limits<qint64>::max() / factor
                       || v < std::numeric_limits<qint64>::min() / factor))
            return false;
        *out = v * factor;
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return false;
        // The shortest text that reads back as this double is the decimal
        // value the caller meant (1.005, not 1.00499999999999989...).
        return parseScaled(QString::number(d, 'g', QLocale::FloatingPointShortest), scale, out);
    }
    default: return parseScaled(value.toString(), scale, out);
    }
}

double fromScaled(qint64 units, int scale)
{
    if (scale >= 0)
        return double(units) * double(Pow10[std::min(scale, 18)]);
    if (-scale <= 18)
        return double(units) / double(Pow10[-scale]);
    return double(units) / std::pow(10.0, -scale);
}

QVariant readValue(Attachment &attachment, ITransaction *transaction, const Column &c, const char *message)
{
    if (*reinterpret_cast<const short *>(message + c.nullOffset))
        return QVariant(QMetaType(c.metaType()));
    const char *p = message + c.offset;
    switch (c.type) {
    case SQL_TEXT: {
        if (c.charSet == CharSetOctets)
            return QByteArray(p, int(c.length));
        // CHAR(n) comes padded to its byte length; the value is n characters.
        QString s = rtrimmed(QString::fromUtf8(p, int(c.length)));
        const int n = c.charLength();
        if (s.size() < n)
            s = s.leftJustified(n, QLatin1Char(' '));
        return s;
    }
    case SQL_VARYING: {
        const unsigned short length = *reinterpret_cast<const unsigned short *>(p);
        if (c.charSet == CharSetOctets)
            return QByteArray(p + 2, length);
        return QString::fromUtf8(p + 2, length);
    }
    case SQL_SHORT: {
        const short v = *reinterpret_cast<const short *>(p);
        return c.scale < 0 ? QVariant(fromScaled(v, c.scale)) : QVariant(int(v));
    }
    case SQL_LONG: {
        const qint32 v = *reinterpret_cast<const qint32 *>(p);
        return c.scale < 0 ? QVariant(fromScaled(v, c.scale)) : QVariant(int(v));
    }
    case SQL_INT64: {
        qint64 v;
        std::memcpy(&v, p, sizeof v);
        return c.scale < 0 ? QVariant(fromScaled(v, c.scale)) : QVariant(qlonglong(v));
    }
    case SQL_FLOAT: return double(*reinterpret_cast<const float *>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case SQL_TYPE_DATE:
        return QDate::fromJulianDay(*reinterpret_cast<const ISC_DATE *>(p) + JulianDayOfDateZero);
    case SQL_TYPE_TIME:
        return QTime::fromMSecsSinceStartOfDay(int(*reinterpret_cast<const ISC_TIME *>(p) / 10));
    case SQL_TIMESTAMP: {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
        return QDateTime(QDate::fromJulianDay(ts->timestamp_date + JulianDayOfDateZero),
                         QTime::fromMSecsSinceStartOfDay(int(ts->timestamp_time / 10)));
    }
    case SQL_BOOLEAN: return *reinterpret_cast<const unsigned char *>(p) != 0;
    case SQL_BLOB: {
        const QByteArray data = readBlob(attachment, transaction, reinterpret_cast<const ISC_QUAD *>(p));
        return c.subType == 1 ? QVariant(QString::fromUtf8(data)) : QVariant(data);
    }
    default: return QVariant();
    }
}

// ---- statements ---------------------------------------------------------------

Statement::Statement(Attachment &attachment, ITransaction *transaction, const QString &sql)
    : m_attachment(attachment), m_sql(sql)
{
    if (!attachment.isOpen())
        throw DbError("The connection to " + attachment.connectText() + " is closed.", -1, -1);
    armExitCleanup();   // a statement may load a plugin of the engine
    IMessageMetadata *inMeta = nullptr;
    try {
        ThrowStatusWrapper *st = status();
        const QByteArray text = sql.toUtf8();
        m_handle = onServer(attachment, [&] {
            return attachment.handle()->prepare(st, transaction, unsigned(text.size()), text.constData(), Dialect,
                                                IStatement::PREPARE_PREFETCH_METADATA);
        });
        const unsigned type = m_handle->getType(st);
        m_dml = type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update
                || type == isc_info_sql_stmt_delete;
        m_hasCursor = (m_handle->getFlags(st) & IStatement::FLAG_HAS_CURSOR) != 0;
        m_outMeta = m_handle->getOutputMetadata(st);
        m_columns = describe(m_outMeta);
        m_outBuffer.resize(m_outMeta ? m_outMeta->getMessageLength(st) : 0);
        inMeta = m_handle->getInputMetadata(st);
        for (const Column &declared : describe(inMeta)) {
            Param p;
            p.declared = declared;
            m_params.push_back(p);
        }
        inMeta->release();
    } catch (const FbException &e) {
        if (inMeta)
            inMeta->release();
        if (m_outMeta)
            m_outMeta->release();
        if (m_handle)
            m_handle->release();
        raise(e.getStatus(), sql);
    }
}

Statement::~Statement()
{
    if (g_released)
        return;   // the engine let go of it with its attachment
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
    if (m_handle) {
        try {
            onServer(m_attachment, [&] { m_handle->free(status()); });
        } catch (const FbException &) {
            m_handle->release();
        }
    }
}

void Statement::fail(const IStatus *failed) const
{
    raise(failed, m_sql);
}

void Statement::bind(ITransaction *transaction, const QVariantList &values)
{
    if (values.size() != qsizetype(m_params.size()))
        throw DbError(QString("The statement takes %1 values, %2 were given:\n%3")
                          .arg(m_params.size())
                          .arg(values.size())
                          .arg(m_sql),
                      -1, -1);
    // What to send for each value: its kind, scale and text room.
    struct Send {
        unsigned kind;
        int scale;
        unsigned capacity;
        QByteArray text;
        qint64 scaled;
    };
    std::vector<Send> sends(m_params.size());
    bool relayout = m_inMeta == nullptr && !m_params.empty();
    for (size_t i = 0; i < m_params.size(); ++i) {
        Param &p = m_params[i];
        const QVariant &v = values.at(qsizetype(i));
        // a number that is not finite is a fault of the program, never a value
        // to store: refused before the engine sees the statement
        if ((v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) && !std::isfinite(v.toDouble()))
            throw DbError(QString("Value %1 of the statement is not a finite number (%2); nothing was written:\n%3")
                              .arg(i + 1)
                              .arg(v.toDouble())
                              .arg(m_sql),
                          -1, -1);
        Send s{p.kind ? p.kind : unsigned(SQL_VARYING), p.scale, p.capacity, {}, 0};
        const Column &d = p.declared;
        if (v.isNull()) {
            if (!p.kind && d.type == SQL_NULL)
                s.kind = SQL_NULL;
        } else if (d.type == SQL_NULL) {
            s.kind = SQL_NULL;
        } else if (d.type == SQL_BLOB) {
            s = {SQL_BLOB, 0, 0,
                 v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8(), 0};
        } else if (isExact(d) && (d.scale < 0 || v.typeId() == QMetaType::Double
                                  || v.typeId() == QMetaType::Float || v.typeId() == QMetaType::QString)) {
            // exact numbers by their decimal value, rounded to the column's scale
            if (toScaled(v, d.scale, &s.scaled)) {
                s.kind = SQL_INT64;
                s.scale = d.scale;
            } else {
                s.kind = SQL_VARYING;
                s.text = v.toString().toUtf8();   // the engine reports what is wrong with it
            }
        } else if (isExact(d)) {
            s.kind = SQL_INT64;
            s.scale = 0;
            s.scaled = v.toLongLong();
        } else if (d.type == SQL_FLOAT || d.type == SQL_DOUBLE || d.type == SQL_D_FLOAT) {
            // a text is read by the program's one conversion: "inf" or "nan"
            // would otherwise become a value the engine overflows on
            bool ok = false;
            double x = 0;
            if (v.typeId() == QMetaType::QString) {
                const std::optional<double> parsed = numbers::parse(v.toString());
                if (!parsed && !v.toString().trimmed().isEmpty())
                    throw DbError(QString("Value %1 of the statement, '%2', is not a number; nothing was written:\n%3")
                                      .arg(i + 1)
                                      .arg(v.toString().trimmed(), m_sql),
                                  -1, -1);
                ok = parsed.has_value();
                x = parsed.value_or(0);
            } else {
                x = v.toDouble(&ok);
            }
            if (ok) {
                s.kind = SQL_DOUBLE;
                std::memcpy(&s.scaled, &x, sizeof x);
            } else {
                s.kind = SQL_VARYING;
                s.text = v.toString().toUtf8();
            }
        } else if (d.type == SQL_BOOLEAN && v.typeId() != QMetaType::QString) {
            s.kind = SQL_BOOLEAN;
            s.scaled = v.toBool() ? 1 : 0;
        } else if (v.typeId() == QMetaType::QDate) {
            s.kind = SQL_TYPE_DATE;
            s.scaled = v.toDate().toJulianDay() - JulianDayOfDateZero;
        } else if (v.typeId() == QMetaType::QTime) {
            s.kind = SQL_TYPE_TIME;
            s.scaled = qint64(v.toTime().msecsSinceStartOfDay()) * 10;
        } else if (v.typeId() == QMetaType::QDateTime) {
            s.kind = SQL_TIMESTAMP;
            const QDateTime dt = v.toDateTime();
            const qint64 date = dt.date().toJulianDay() - JulianDayOfDateZero;
            const qint64 time = qint64(dt.time().msecsSinceStartOfDay()) * 10;
            s.scaled = (time << 32) | (date & 0xffffffff);
        } else {
            s.kind = SQL_VARYING;
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                s.text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toUtf8();
            else
                s.text = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        }
        if (s.kind == SQL_VARYING) {
            const unsigned need = unsigned(s.text.size());
            if (need > MaxVarchar)
                throw DbError(QString("Value %1 is too long (%2 bytes) for the statement:\n%3")
                                  .arg(i + 1)
                                  .arg(need)
                                  .arg(m_sql),
                              -802, -802);
            if (p.kind != SQL_VARYING || need > p.capacity) {
                unsigned room = std::max<unsigned>({need, isText(d) ? d.length : 0u, 32u});
                unsigned pow2 = 32;
                while (pow2 < room)
                    pow2 *= 2;
                s.capacity = std::min(pow2, MaxVarchar);
            } else {
                s.capacity = p.capacity;
            }
        } else {
            s.capacity = 0;
        }
        if (s.kind != p.kind || s.scale != p.scale || s.capacity != p.capacity)
            relayout = true;
        sends[i] = std::move(s);
    }

    ThrowStatusWrapper *st = status();
    try {
        if (relayout) {
            IMetadataBuilder *builder = master()->getMetadataBuilder(st, unsigned(m_params.size()));
            try {
                for (unsigned i = 0; i < m_params.size(); ++i) {
                    const Send &s = sends[i];
                    builder->setType(st, i, s.kind + 1);
                    switch (s.kind) {
                    case SQL_VARYING:
                        builder->setLength(st, i, s.capacity);
                        builder->setCharSet(st, i,
                                            values.at(i).typeId() == QMetaType::QByteArray ? CharSetOctets
                                                                                           : CharSetUtf8);
                        break;
                    case SQL_INT64:
                        builder->setLength(st, i, 8);
                        builder->setScale(st, i, s.scale);
                        break;
                    case SQL_DOUBLE: builder->setLength(st, i, 8); break;
                    case SQL_TYPE_DATE:
                    case SQL_TYPE_TIME: builder->setLength(st, i, 4); break;
                    case SQL_TIMESTAMP: builder->setLength(st, i, 8); break;
                    case SQL_BOOLEAN: builder->setLength(st, i, 1); break;
                    case SQL_BLOB:
                        builder->setLength(st, i, 8);
                        builder->setSubType(st, i, m_params[i].declared.subType);
                        break;
                    default: builder->setLength(st, i, 0); break;
                    }
                }
                IMessageMetadata *meta = builder->getMetadata(st);
                builder->release();
                builder = nullptr;
                if (m_inMeta)
                    m_inMeta->release();
                m_inMeta = meta;
            } catch (...) {
                if (builder)
                    builder->release();
                throw;
            }
            m_inBuffer.resize(m_inMeta->getMessageLength(st));
            for (unsigned i = 0; i < m_params.size(); ++i) {
                Param &p = m_params[i];
                p.kind = sends[i].kind;
                p.scale = sends[i].scale;
                p.capacity = sends[i].capacity;
                p.offset = m_inMeta->getOffset(st, i);
                p.nullOffset = m_inMeta->getNullOffset(st, i);
            }
        }
        char *buffer = m_inBuffer.data();
        for (size_t i = 0; i < m_params.size(); ++i) {
            const Param &p = m_params[i];
            const Send &s = sends[i];
            const QVariant &v = values.at(qsizetype(i));
            *reinterpret_cast<short *>(buffer + p.nullOffset) = v.isNull() ? -1 : 0;
            if (v.isNull())
                continue;
            char *at = buffer + p.offset;
            switch (p.kind) {
            case SQL_VARYING: {
                const unsigned short length = static_cast<unsigned short>(s.text.size());
                std::memcpy(at, &length, 2);
                std::memcpy(at + 2, s.text.constData(), length);
                break;
            }
            case SQL_INT64:
            case SQL_DOUBLE: std::memcpy(at, &s.scaled, 8); break;
            case SQL_TYPE_DATE: *reinterpret_cast<ISC_DATE *>(at) = ISC_DATE(s.scaled); break;
            case SQL_TYPE_TIME: *reinterpret_cast<ISC_TIME *>(at) = ISC_TIME(s.scaled); break;
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                ts.timestamp_date = ISC_DATE(s.scaled & 0xffffffff);
                ts.timestamp_time = ISC_TIME(quint64(s.scaled) >> 32);
                std::memcpy(at, &ts, sizeof ts);
                break;
            }
            case SQL_BOOLEAN: *reinterpret_cast<unsigned char *>(at) = s.scaled ? 1 : 0; break;
            case SQL_BLOB:
                writeBlob(m_attachment, transaction, reinterpret_cast<ISC_QUAD *>(at), s.text);
                break;
            default: break;
            }
        }
    } catch (const FbException &e) {
        fail(e.getStatus());
    }
}

qint64 Statement::execute(ITransaction *transaction, const QVariantList &values, QVariantList *returned)
{
    if (m_hasCursor && !returned) {
        open(transaction, values)->close();
        return 0;
    }
    ++statementsRunCounter;
    bind(transaction, values);
    for (bool retried = false;; retried = true) {
        ServerCall watch(m_attachment);
        try {
            ThrowStatusWrapper *st = status();
            const bool output = !m_columns.empty();
            callStarts();
            onServer(m_attachment, [&] {
                m_handle->execute(status(), transaction, m_inMeta, m_params.empty() ? nullptr : m_inBuffer.data(),
                                  output ? m_outMeta : nullptr, output ? m_outBuffer.data() : nullptr);
            });
            if (returned) {
                returned->clear();
                for (const Column &c : m_columns)
                    *returned << readValue(m_attachment, transaction, c, m_outBuffer.constData());
            }
            return m_dml ? qint64(m_handle->getAffectedRecords(st)) : 0;
        } catch (const FbException &e) {
            if (retried || !metLimbo(e.getStatus()))
                fail(e.getStatus());
        }
    }
}

std::unique_ptr<Cursor> Statement::open(ITransaction *transaction, const QVariantList &values)
{
    ++statementsRunCounter;
    bind(transaction, values);
    for (bool retried = false;; retried = true) {
        ServerCall watch(m_attachment);
        try {
            callStarts();
            IResultSet *rs = onServer(m_attachment, [&] {
                return m_handle->openCursor(status(), transaction, m_inMeta,
                                            m_params.empty() ? nullptr : m_inBuffer.data(), m_outMeta, 0);
            });
            auto cursor = std::unique_ptr<Cursor>(new Cursor(*this, transaction, rs));
            cursor->m_values = values;
            cursor->m_longestCallMs = callElapsedMs();
            return cursor;
        } catch (const FbException &e) {
            if (retried || !metLimbo(e.getStatus()))
                fail(e.getStatus());
        }
    }
}

bool Statement::metLimbo(const IStatus *failed)
{
    const ISC_STATUS *vector = const_cast<IStatus *>(failed)->getErrors();
    if (!hasCode(vector, isc_rec_in_limbo))
        return false;
    // A commit interrupted in another process left the row prepared; its
    // owner is gone (a live owner is waited for by the engine itself).
    thread_local bool resolving = false;
    if (resolving)
        return false;
    resolving = true;
    bool completed = false;
    try {
        completed = completeInterruptedCommits();
    } catch (...) {
    }
    resolving = false;
    if (completed)
        return true;
    // Another process may be completing it at this moment (after a server's
    // restart every clerk meets the same rows): the row is read again once
    // its transaction is no longer in limbo, waiting at most the lock wait.
    qint64 id = -1;
    for (int i = 0; vector[i] != isc_arg_end;) {
        if (vector[i] == isc_arg_gds && vector[i + 1] == isc_rec_in_limbo && vector[i + 2] == isc_arg_number)
            id = qint64(quint32(vector[i + 3]));
        i += vector[i] == isc_arg_cstring ? 3 : 2;
    }
    if (id < 0)
        return false;
    const qint64 ends = steadyMs() + qint64(boundedWait(lockTimeout())) * 1000;
    for (;;) {
        const std::vector<qint64> ids =
            limboTransactionIds(m_attachment.connectText(), adminLogin().user, adminLogin().password);
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            return true;
        if (steadyMs() >= ends)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// ---- cursors ------------------------------------------------------------------

Cursor::Cursor(Statement &statement, ITransaction *transaction, IResultSet *handle)
    : m_statement(statement), m_transaction(transaction), m_handle(handle)
{
    m_buffer.resize(statement.m_outBuffer.size());
    ++m_statement.m_openCursors;
}

Cursor::~Cursor()
{
    close();
}

bool Cursor::fetchRaw()
{
    if (!m_handle)
        return false;
    for (bool retried = false;; retried = true) {
        ServerCall watch(m_statement.attachment());
        try {
            callStarts(m_longestCallMs);
            const bool got = onServer(m_statement.attachment(), [&] {
                return m_handle->fetchNext(status(), m_buffer.data()) == IStatus::RESULT_OK;
            });
            m_longestCallMs = callElapsedMs();
            if (got) {
                ++m_fetched;
                m_rowsHash = qHashMulti(m_rowsHash, QByteArrayView(m_buffer));
                return true;
            }
            break;
        } catch (const FbException &e) {
            // The cursor met a row a commit cut off in the middle left: once
            // that commit is completed the statement runs again. Rows already
            // handed out are read past, and they must be the same rows (the
            // completed commit changed none of them, nor did anyone else);
            // otherwise the read fails plainly rather than hand out a mix.
            const bool again = !retried && m_statement.metLimbo(e.getStatus());
            const qint64 handed = m_fetched;
            const size_t handedHash = m_rowsHash;
            close();
            if (!again)
                m_statement.fail(e.getStatus());
            try {
                m_statement.bind(m_transaction, m_values);
                m_handle = m_statement.m_handle->openCursor(
                    status(), m_transaction, m_statement.m_inMeta,
                    m_statement.m_params.empty() ? nullptr : m_statement.m_inBuffer.data(), m_statement.m_outMeta, 0);
                ++m_statement.m_openCursors;
                m_fetched = 0;
                m_rowsHash = 0;
                while (m_fetched < handed && m_handle->fetchNext(status(), m_buffer.data()) == IStatus::RESULT_OK) {
                    ++m_fetched;
                    m_rowsHash = qHashMulti(m_rowsHash, QByteArrayView(m_buffer));
                }
            } catch (const FbException &reopen) {
                close();
                m_statement.fail(reopen.getStatus());
            }
            if (m_fetched != handed || m_rowsHash != handedHash) {
                close();
                throw RowOfAnInterruptedCommit(-1, 0);
            }
        }
    }
    close();
    return false;
}

bool Cursor::fetch(QVariantList *row)
{
    if (!fetchRaw())
        return false;
    const std::vector<Column> &cols = m_statement.m_columns;
    row->resize(qsizetype(cols.size()));
    try {
        for (size_t i = 0; i < cols.size(); ++i)
            (*row)[qsizetype(i)] = readValue(m_statement.m_attachment, m_transaction, cols[i], m_buffer.constData());
    } catch (const FbException &e) {
        m_statement.fail(e.getStatus());
    }
    return true;
}

void Cursor::close() noexcept
{
    if (!m_handle)
        return;
    if (g_released) {
        m_handle = nullptr;
        --m_statement.m_openCursors;
        return;
    }
    try {
        onServer(m_statement.attachment(), [&] { m_handle->close(status()); });   // releases the handle
    } catch (const FbException &) {
        m_handle->release();   // its transaction ended under it
    }
    m_handle = nullptr;
    --m_statement.m_openCursors;
}

} // namespace db::fb
