#include "Limbo.h"
#include "Connection.h"
#include "FbClient.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <firebird/Interface.h>

using namespace Firebird;

namespace db {

namespace {
// Tags of the description record the client library writes.
constexpr unsigned char TdrVersion = 1;
constexpr unsigned char TdrHostSite = 1;
constexpr unsigned char TdrDatabasePath = 2;
constexpr unsigned char TdrTransactionId = 3;

// RDB$TRANSACTIONS.RDB$TRANSACTION_STATE
constexpr int RowLimbo = 1;
constexpr int RowCommitted = 2;
constexpr int RowRolledBack = 3;

enum class PartState { Limbo, Committed, RolledBack, Active, Running, Busy, Unreachable };

QString stateWord(PartState s)
{
    switch (s) {
    case PartState::Limbo: return "prepared";
    case PartState::Committed: return "committed";
    case PartState::RolledBack: return "rolled back";
    case PartState::Active: return "never prepared";
    case PartState::Running: return "still running in another process";
    case PartState::Busy: return "held by another process";
    case PartState::Unreachable: return "not reachable";
    }
    return QString();
}

// "host/port:" of a connect text, to reach the other databases the same way.
QString hostPrefix(const QString &connectText)
{
    const ConnectText ct = parseConnectText(connectText);
    if (ct.host.isEmpty())
        return QString();
    return ct.host + (ct.port > 0 ? "/" + QString::number(ct.port) : QString()) + ":";
}

// One spelling per database, to tell whether two names are the same file.
QString databaseKey(const QString &connectText)
{
    const ConnectText ct = parseConnectText(connectText);
    if (!ct.host.isEmpty())
        return ct.host.toLower() + "/" + QString::number(ct.port) + ":" + ct.path;
    const QFileInfo file(ct.path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

QString errorText(const FbException &e)
{
    try {
        fb::raise(e.getStatus());
    } catch (const DbError &d) {
        return d.text();
    }
}

bool cancelled(const FbException &e)
{
    const ISC_STATUS *v = e.getStatus()->getErrors();
    for (int i = 0; v[i] != isc_arg_end;) {
        if (v[i] == isc_arg_gds && v[i + 1] == isc_cancelled)
            return true;
        i += v[i] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// Cancels what runs on an attachment once the lock wait has passed: a part
// that another live process holds must not keep recovery waiting.
class Deadline {
public:
    Deadline(fb::Attachment &attachment, int seconds)
    {
        auto state = m_state;
        IAttachment *handle = attachment.handle();
        handle->addRef();
        m_thread = std::thread([state, handle, seconds] {
            std::unique_lock<std::mutex> lock(state->mutex);
            if (!state->done.wait_for(lock, std::chrono::seconds(std::max(1, seconds)),
                                      [&] { return state->finished; })) {
                state->expired = true;
                try {
                    handle->cancelOperation(fb::threadStatus(), fb_cancel_raise);
                } catch (const FbException &) {
                }
            }
            lock.unlock();
            handle->release();
        });
    }
    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->finished = true;
        }
        m_state->done.notify_all();
        m_thread.join();
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool expired = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};

// What one part of a distributed transaction shows.
struct Observed {
    PartState state = PartState::Unreachable;
    bool hasRow = false;
    int rowState = 0;
};

// The row of RDB$TRANSACTIONS of a transaction: state and description.
bool readRow(fb::Attachment &attachment, qint64 id, int *state, QByteArray *description)
{
    fb::Transaction read({&attachment}, fb::Transaction::Mode::Recovery);
    fb::Statement statement(attachment, read.handle(),
                            "SELECT RDB$TRANSACTION_STATE, RDB$TRANSACTION_DESCRIPTION FROM RDB$TRANSACTIONS "
                            "WHERE RDB$TRANSACTION_ID = ?");
    auto cursor = statement.open(read.handle(), {id});
    QVariantList row;
    if (!cursor->fetch(&row))
        return false;
    *state = row.value(0).toInt();
    if (description)
        *description = row.value(1).toByteArray();
    return true;
}

// A transaction still listed by the monitoring tables belongs to a live
// attachment (its commit may still be running on the server, or another
// process holds it to complete it); they list only live transactions.
bool runningElsewhere(fb::Attachment &attachment, qint64 id)
{
    fb::Transaction read({&attachment}, fb::Transaction::Mode::ReadOnly);
    fb::Statement statement(attachment, read.handle(),
                            "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = ?");
    auto cursor = statement.open(read.handle(), {id});
    QVariantList row;
    return cursor->fetch(&row) && row.value(0).toInt() > 0;
}

std::vector<qint64> limboIds(fb::Attachment &attachment);

// The transaction's state in the database's inventory, as the engine's
// refusal to reconnect a transaction that is not in limbo names it; nothing
// else counts (a refusal for any other reason tells nothing).
PartState inventoryState(fb::Attachment &attachment, qint64 id, ITransaction **reconnected)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>((quint64(id) >> (8 * i)) & 0xff);
    const unsigned length = id > 0x7fffffff ? 8 : 4;
    try {
        *reconnected = fb::onServer(attachment, [&] {
            return attachment.handle()->reconnectTransaction(fb::threadStatus(), length, bytes);
        });
        return PartState::Limbo;
    } catch (const FbException &e) {
        if (cancelled(e))
            throw;
        // "transaction is not in limbo" followed by "transaction N is <state>"
        const ISC_STATUS *v = e.getStatus()->getErrors();
        for (int i = 0; v[i] != isc_arg_end;) {
            if (v[i] == isc_arg_gds && v[i + 1] == isc_tra_state) {
                for (int j = i + 2; v[j] != isc_arg_end && v[j] != isc_arg_gds; j += 2) {
                    if (v[j] != isc_arg_string)
                        continue;
                    const QString word = QString::fromUtf8(reinterpret_cast<const char *>(v[j + 1])).toLower();
                    if (word == "committed")
                        return PartState::Committed;
                    if (word == "active")
                        return PartState::Active;
                    if (word == "rolled back" || word == "dead")
                        return PartState::RolledBack;
                }
            }
            i += v[i] == isc_arg_cstring ? 3 : 2;
        }
        return PartState::Busy;
    }
}

// Looks at one part without touching it: a transaction in limbo is never
// reconnected here, since a reconnected transaction that is let go again
// may be undone by the server when the attachment ends, leaving the other
// databases' parts committed. The engine's own list tells limbo; the
// monitoring tables tell a live owner; only a transaction in neither is
// asked its state, which nobody can change any more.
Observed observe(fb::Attachment &attachment, qint64 id)
{
    Observed result;
    Deadline deadline(attachment, fb::boundedWait(fb::lockTimeout()));
    try {
        const std::vector<qint64> limbo = limboIds(attachment);
        if (std::find(limbo.begin(), limbo.end(), id) != limbo.end()) {
            result.state = PartState::Limbo;
        } else if (runningElsewhere(attachment, id)) {
            result.state = PartState::Running;
        } else {
            ITransaction *reconnected = nullptr;
            result.state = inventoryState(attachment, id, &reconnected);
            if (reconnected) {
                // Prepared between the two looks: it stays prepared, held
                // by this attachment until it ends; told as running so that
                // nothing is decided from this look.
                reconnected->release();
                result.state = PartState::Busy;
            }
        }
        result.hasRow = readRow(attachment, id, &result.rowState, nullptr);
    } catch (const FbException &e) {
        if (!cancelled(e))
            throw;
        result.state = PartState::Busy;
    } catch (const DbError &) {
        // a cancelled read
        result.state = PartState::Busy;
    }
    return result;
}

// Reconnects a transaction in limbo, to commit or roll it back.
ITransaction *reconnect(fb::Attachment &attachment, qint64 id)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>((quint64(id) >> (8 * i)) & 0xff);
    const unsigned length = id > 0x7fffffff ? 8 : 4;
    return fb::onServer(attachment, [&] {
        return attachment.handle()->reconnectTransaction(fb::threadStatus(), length, bytes);
    });
}

struct Member {
    QString target;   // connect text to reach it
    qint64 id = 0;
    QString name() const { return QString("transaction %1 of %2").arg(id).arg(target); }
};

// What the parts, in the order the client library prepared and committed
// them, say was decided; see Limbo.h.
enum class Decision { Commit, RollBack, Wait, Unclear };

Decision decide(const std::vector<Observed> &parts, bool described)
{
    bool commitBegan = false, rollbackBegan = false, wait = false, allPrepared = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Observed &p = parts[i];
        if (p.state != PartState::Limbo)
            allPrepared = false;
        if (p.hasRow && p.rowState == RowCommitted)
            commitBegan = true;
        if (p.hasRow && p.rowState == RowRolledBack)
            rollbackBegan = true;
        if (p.state == PartState::Limbo && !p.hasRow)
            commitBegan = true;
        if (p.state == PartState::Committed && !p.hasRow && described) {
            const bool laterPrepared = std::any_of(parts.begin() + qsizetype(i) + 1, parts.end(),
                                                   [](const Observed &o) { return o.state == PartState::Limbo; });
            if (laterPrepared)
                commitBegan = true;
        }
        if (p.state == PartState::Running || p.state == PartState::Busy || p.state == PartState::Unreachable)
            wait = true;
    }
    if (commitBegan && rollbackBegan)
        return Decision::Unclear;
    if (commitBegan)
        return Decision::Commit;
    if (rollbackBegan)
        return Decision::RollBack;
    if (!described)
        return Decision::Unclear;   // a lone prepared part with nothing to go by
    if (allPrepared)
        return Decision::Commit;
    if (wait)
        return Decision::Wait;
    return Decision::RollBack;
}

// What the parts of a cut commit prove, see transactionFate.
TransactionFate fateOf(const std::vector<Observed> &observed, bool prepared)
{
    const bool several = observed.size() > 1;
    bool committed = false, rolledBack = false, open = false, markedCommitted = !observed.empty();
    for (const Observed &o : observed) {
        if (o.state != PartState::Committed || o.hasRow)
            markedCommitted = false;
        // The row a prepare leaves: a recovery marks it committed or rolled
        // back; a rollback of a prepared part marks it rolled back.
        if (o.hasRow && o.rowState == RowCommitted)
            committed = true;
        else if (o.hasRow && o.rowState == RowRolledBack)
            rolledBack = true;
        switch (o.state) {
        case PartState::Committed:
            // The engine marks a transaction it undid whole as committed
            // too; only a part of a commit every database had prepared can
            // no longer be undone, so there the mark means committed.
            if (prepared && several)
                committed = true;
            break;
        case PartState::RolledBack:
        case PartState::Active:
            // Undone, or open with no live owner (undone when met). After
            // a first phase that did not finish, such a part never
            // prepared, so no database may commit; after it finished, only
            // a decided rollback undoes a prepared part.
            rolledBack = true;
            break;
        case PartState::Limbo:
        case PartState::Running:
        case PartState::Busy:
        case PartState::Unreachable: open = true; break;
        }
    }
    if (committed && rolledBack)
        return TransactionFate::Unclear;   // the databases disagree: nothing more to learn
    if (committed)
        return TransactionFate::Committed;
    if (rolledBack)
        return TransactionFate::RolledBack;
    if (open)
        return TransactionFate::Open;
    // committed, or undone whole: the same mark
    return markedCommitted ? TransactionFate::Ended : TransactionFate::Unclear;
}

struct Attachments {
    QString user, password;
    std::map<QString, std::unique_ptr<fb::Attachment>> byTarget;
    fb::Attachment *get(const QString &target)
    {
        auto it = byTarget.find(target);
        if (it != byTarget.end())
            return it->second.get();
        std::unique_ptr<fb::Attachment> a;
        try {
            a = std::make_unique<fb::Attachment>(target, user, password);
        } catch (const DbError &) {
        }
        return (byTarget[target] = std::move(a)).get();
    }
};

std::vector<qint64> limboIds(fb::Attachment &attachment)
{
    std::vector<qint64> ids;
    const unsigned char items[] = {isc_info_limbo, isc_info_end};
    // The remote protocol carries at most 32 KB of answer (some 4,600 ids).
    std::vector<unsigned char> buffer(32000);
    for (;;) {
        try {
            fb::onServer(attachment, [&] {
                attachment.handle()->getInfo(fb::threadStatus(), sizeof items, items, unsigned(buffer.size()),
                                             buffer.data());
            });
        } catch (const FbException &e) {
            fb::raise(e.getStatus());
        }
        ids.clear();
        bool truncated = false;
        for (size_t i = 0; i + 3 <= buffer.size();) {
            const unsigned char item = buffer[i];
            if (item == isc_info_end)
                break;
            if (item == isc_info_truncated) {
                truncated = true;
                break;
            }
            const int length = buffer[i + 1] | (buffer[i + 2] << 8);
            if (item == isc_info_limbo)
                ids.push_back(isc_portable_integer(buffer.data() + i + 3, short(length)));
            i += 3 + size_t(length);
        }
        if (!truncated || buffer.size() >= 32000)
            return ids;   // the ids that fit; the rest at the next recovery
    }
}

} // namespace

QByteArray describeLimboParts(const std::vector<LimboPart> &parts)
{
    QByteArray out;
    out += char(TdrVersion);
    const QByteArray host = "local";
    out += char(TdrHostSite);
    out += char(host.size());
    out += host;
    for (const LimboPart &p : parts) {
        const QByteArray path = p.path.toUtf8().left(255);
        out += char(TdrDatabasePath);
        out += char(path.size());
        out += path;
        out += char(TdrTransactionId);
        const int length = p.id > 0x7fffffff ? 8 : 4;
        out += char(length);
        for (int i = 0; i < length; ++i)
            out += char((quint64(p.id) >> (8 * i)) & 0xff);
    }
    return out;
}

std::vector<LimboPart> limboParts(const QByteArray &description)
{
    std::vector<LimboPart> parts;
    if (description.isEmpty() || description.at(0) != char(TdrVersion))
        return parts;
    int i = 1;
    while (i + 2 <= description.size()) {
        const unsigned char tag = static_cast<unsigned char>(description.at(i));
        const int length = static_cast<unsigned char>(description.at(i + 1));
        if (i + 2 + length > description.size())
            return {};
        const QByteArray data = description.mid(i + 2, length);
        if (tag == TdrDatabasePath) {
            parts.push_back({QString::fromUtf8(data), -1});
        } else if (tag == TdrTransactionId && !parts.empty() && parts.back().id < 0) {
            qint64 id = 0;
            for (int k = length - 1; k >= 0; --k)
                id = (id << 8) | static_cast<unsigned char>(data.at(k));
            parts.back().id = id;
        }
        i += 2 + length;
    }
    if (std::any_of(parts.begin(), parts.end(), [](const LimboPart &p) { return p.id < 0; }))
        return {};
    return parts;
}

std::vector<qint64> limboTransactionIds(const QString &connectText, const QString &user, const QString &password)
{
    try {
        fb::Attachment attachment(connectText, user, password);
        return limboIds(attachment);
    } catch (const DbError &) {
        return {};
    }
}

QStringList resolveLimboTransactions(const QStringList &connectTexts, const QString &user,
                                     const QString &password)
{
    QStringList log;
    Attachments attachments{user, password, {}};

    // The engine's own list of every database, with what each row says.
    struct Entry {
        QString target;
        qint64 id = 0;
        std::vector<LimboPart> parts;
    };
    std::vector<Entry> entries;
    for (const QString &connectText : connectTexts) {
        fb::Attachment *a = attachments.get(connectText);
        if (!a) {
            log << "Transactions in limbo of " + connectText + " not looked for: it cannot be opened.";
            continue;
        }
        try {
            std::vector<qint64> ids;
            {
                // the engine waits on a prepared transaction another
                // attachment still holds: bounded
                Deadline deadline(*a, fb::boundedWait(fb::lockTimeout()));
                ids = limboIds(*a);
            }
            for (const qint64 id : ids) {
                Entry entry{connectText, id, {}};
                int state = 0;
                QByteArray description;
                if (readRow(*a, id, &state, &description))
                    entry.parts = limboParts(description);
                entries.push_back(std::move(entry));
            }
        } catch (const DbError &e) {
            log << "Transactions in limbo of " + connectText + " could not be read: " + e.text();
        }
    }

    // One group per distributed transaction, its parts in the order the
    // description gives; a part without a description joins the group whose
    // description names it, or stands alone.
    struct Group {
        std::vector<Member> members;
        bool described = false;
    };
    std::vector<Group> groups;
    auto memberKey = [](const QString &target, qint64 id) { return databaseKey(target) + "#" + QString::number(id); };
    auto inGroup = [&](const QString &key) {
        for (const Group &g : groups)
            for (const Member &m : g.members)
                if (memberKey(m.target, m.id) == key)
                    return true;
        return false;
    };
    for (const Entry &e : entries) {
        if (e.parts.empty() || inGroup(memberKey(e.target, e.id)))
            continue;
        Group g;
        g.described = true;
        const QString prefix = hostPrefix(e.target);
        for (const LimboPart &p : e.parts) {
            // a server's client records its databases with the server's name
            const bool hasHost = !parseConnectText(p.path).host.isEmpty();
            g.members.push_back({hasHost ? p.path : prefix + p.path, p.id});
        }
        groups.push_back(std::move(g));
    }
    for (const Entry &e : entries) {
        if (!inGroup(memberKey(e.target, e.id)))
            groups.push_back({{{e.target, e.id}}, false});
    }

    for (const Group &g : groups) {
        std::vector<Observed> observed;
        QStringList states;
        for (const Member &m : g.members) {
            Observed o;
            if (fb::Attachment *a = attachments.get(m.target)) {
                try {
                    o = observe(*a, m.id);
                } catch (const DbError &) {
                    o.state = PartState::Unreachable;
                }
            }
            QString word = stateWord(o.state);
            if (o.state == PartState::Limbo && !o.hasRow)
                word += ", its commit begun";
            else if (o.hasRow && o.rowState == RowRolledBack)
                word += ", its rollback begun";
            else if (o.hasRow && o.rowState == RowCommitted)
                word += ", its commit begun";
            states << m.name() + " " + word;
            observed.push_back(o);
        }
        const Decision decision = decide(observed, g.described);
        if (decision == Decision::Wait || decision == Decision::Unclear) {
            log << QString("Prepared transaction left in limbo for a later start (%1): %2.")
                       .arg(decision == Decision::Wait ? "a part is out of reach or still in use"
                                                       : "nothing tells whether it was to be committed",
                            states.join("; "));
            continue;
        }
        const bool commit = decision == Decision::Commit;
        QStringList done, failed;
        for (size_t i = 0; i < observed.size(); ++i) {
            if (observed[i].state != PartState::Limbo)
                continue;
            fb::Attachment *a = attachments.get(g.members[i].target);
            ITransaction *transaction = nullptr;
            try {
                Deadline deadline(*a, fb::boundedWait(fb::lockTimeout()));
                transaction = reconnect(*a, g.members[i].id);
                fb::onServer(*a, [&] {
                    if (commit)
                        transaction->commit(fb::threadStatus());
                    else
                        transaction->rollback(fb::threadStatus());
                });
                done << g.members[i].name();   // released by the call
            } catch (const FbException &e) {
                if (transaction)
                    transaction->release();
                failed << g.members[i].name() + ": " + (cancelled(e) ? "held by another process" : errorText(e));
            }
        }
        if (!done.isEmpty()) {
            log << QString("Interrupted commit completed: %1 %2 (found: %3).")
                       .arg(commit ? "committed" : "rolled back", done.join(", "), states.join("; "));
        }
        if (!failed.isEmpty())
            log << QString("Could not %1 %2; left in limbo for a later start.")
                       .arg(commit ? "commit" : "roll back", failed.join("; "));
    }
    return log;
}

TransactionFate transactionFate(const std::vector<LimboPart> &parts, bool prepared, const QString &user,
                                const QString &password)
{
    if (parts.empty())
        return TransactionFate::Open;
    Attachments attachments{user, password, {}};
    std::vector<Observed> observed;
    for (const LimboPart &part : parts) {
        fb::Attachment *a = attachments.get(part.path);
        Observed o;   // unreachable unless looked at
        if (a && part.id > 0) {
            try {
                o = observe(*a, part.id);
            } catch (const DbError &) {
                o.state = PartState::Unreachable;
            }
        }
        observed.push_back(o);
    }
    return fateOf(observed, prepared);
}

namespace {
// A table's name as code gives it: a plain identifier, never a text to quote.
bool plainIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    return plain.match(name).hasMatch();
}
} // namespace

TransactionFate provenFate(const std::vector<ProofRows> &rows, const QString &user, const QString &password)
{
    Attachments attachments{user, password, {}};
    bool unread = rows.empty(), unclear = false;
    for (const ProofRows &r : rows) {
        fb::Attachment *a = attachments.get(r.part.path);
        if (!a || r.part.id <= 0 || !plainIdentifier(r.table)) {
            unread = true;
            continue;
        }
        // a version at or past the floor may be another user's, written
        // over the run's after its commit: it proves nothing either way
        const qint64 floor = r.floor > 0 ? std::min(r.floor, r.part.id) : 0;
        try {
            Deadline deadline(*a, fb::boundedWait(fb::lockTimeout()));
            // read committed: the latest committed version of each row,
            // whatever another user holds uncommitted on it
            fb::Transaction read({a}, fb::Transaction::Mode::ReadOnly);
            const QString some = "SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM " + r.table + " WHERE (" +
                                 r.condition + ") AND RDB$RECORD_VERSION ";
            QVariantList row;
            fb::Statement carries(*a, read.handle(), some + "= ?)");
            if (carries.open(read.handle(), QVariantList(r.values) << r.part.id)->fetch(&row))
                return TransactionFate::Committed;
            fb::Statement later(*a, read.handle(), some + ">= ?)");
            if (later.open(read.handle(), QVariantList(r.values) << floor)->fetch(&row))
                unclear = true;
        } catch (const FbException &) {
            unread = true;
        } catch (const DbError &) {
            unread = true;
        }
    }
    if (unread)
        return TransactionFate::Open;
    return unclear ? TransactionFate::Unclear : TransactionFate::RolledBack;
}

bool completeInterruptedCommits()
{
    const QStringList targets = fb::Attachment::openConnectTexts();
    if (targets.isEmpty())
        return false;
    const Login &login = adminLogin();
    const QStringList lines = resolveLimboTransactions(targets, login.user, login.password);
    bool changed = false;
    for (const QString &line : lines) {
        qInfo().noquote() << QTime::currentTime().toString("HH:mm:ss") << line;
        if (line.startsWith("Interrupted commit completed: "))
            changed = true;
    }
    return changed;
}

} // namespace db
