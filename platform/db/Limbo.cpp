#include "Limbo.h"
#include "Connection.h"
#include "FbClient.h"

#include <QMap>
#include <algorithm>
#include <map>
#include <memory>

#include <firebird/Interface.h>

using namespace Firebird;

namespace db {

namespace {
// Tags of the description record the client library writes.
constexpr unsigned char TdrVersion = 1;
constexpr unsigned char TdrHostSite = 1;
constexpr unsigned char TdrDatabasePath = 2;
constexpr unsigned char TdrTransactionId = 3;

enum class PartState { Limbo, Committed, RolledBack, Active, Unreachable };

QString stateWord(PartState s)
{
    switch (s) {
    case PartState::Limbo: return "prepared";
    case PartState::Committed: return "committed";
    case PartState::RolledBack: return "rolled back";
    case PartState::Active: return "still running";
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

struct Probe {
    PartState state = PartState::Unreachable;
    ITransaction *transaction = nullptr;   // reconnected, while in limbo
};

Probe probe(fb::Attachment &attachment, qint64 id)
{
    Probe result;
    ThrowStatusWrapper *st = fb::threadStatus();
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>((quint64(id) >> (8 * i)) & 0xff);
    const unsigned length = id > 0x7fffffff ? 8 : 4;
    try {
        result.transaction = attachment.handle()->reconnectTransaction(st, length, bytes);
        result.state = PartState::Limbo;
        return result;
    } catch (const FbException &e) {
        // "transaction is not in limbo" followed by "transaction N is <state>"
        const ISC_STATUS *v = e.getStatus()->getErrors();
        result.state = PartState::RolledBack;
        for (int i = 0; v[i] != isc_arg_end;) {
            if (v[i] == isc_arg_gds && v[i + 1] == isc_tra_state) {
                for (int j = i + 2; v[j] != isc_arg_end && v[j] != isc_arg_gds; j += 2) {
                    if (v[j] != isc_arg_string)
                        continue;
                    const QString word = QString::fromUtf8(reinterpret_cast<const char *>(v[j + 1]));
                    if (word == "committed")
                        result.state = PartState::Committed;
                    else if (word == "active")
                        result.state = PartState::Active;
                }
            }
            i += v[i] == isc_arg_cstring ? 3 : 2;
        }
    }
    return result;
}

// A transaction the engine still reports active may belong to a process
// that died; the monitoring tables list only live transactions.
bool runningElsewhere(fb::Attachment &attachment, qint64 id)
{
    fb::Transaction read({&attachment}, fb::Transaction::Mode::ReadOnly);
    fb::Statement statement(attachment, read.handle(),
                            "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = ?");
    auto cursor = statement.open(read.handle(), {id});
    QVariantList row;
    return cursor->fetch(&row) && row.value(0).toInt() > 0;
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

QStringList resolveLimboTransactions(const QStringList &connectTexts, const QString &user,
                                     const QString &password)
{
    QStringList log;
    std::map<QString, std::unique_ptr<fb::Attachment>> attachments;   // by connect text
    auto attach = [&](const QString &target) -> fb::Attachment * {
        auto it = attachments.find(target);
        if (it != attachments.end())
            return it->second.get();
        std::unique_ptr<fb::Attachment> a;
        try {
            a = std::make_unique<fb::Attachment>(target, user, password);
        } catch (const DbError &) {
        }
        return (attachments[target] = std::move(a)).get();
    };

    // Every distributed transaction found in limbo, by its parts.
    std::vector<std::pair<QString, std::vector<LimboPart>>> found;   // host prefix, parts
    for (const QString &connectText : connectTexts) {
        fb::Attachment *a = attach(connectText);
        if (!a)
            continue;
        fb::Transaction read({a}, fb::Transaction::Mode::ReadOnly);
        fb::Statement statement(*a, read.handle(),
                                "SELECT RDB$TRANSACTION_ID, RDB$TRANSACTION_DESCRIPTION FROM RDB$TRANSACTIONS "
                                "WHERE RDB$TRANSACTION_STATE = 1");
        auto cursor = statement.open(read.handle(), {});
        QVariantList row;
        while (cursor->fetch(&row)) {
            std::vector<LimboPart> parts = limboParts(row.value(1).toByteArray());
            if (parts.empty()) {
                log << QString("Transaction %1 of %2 is in limbo without a description of its other "
                               "databases; left as it is.")
                           .arg(row.value(0).toLongLong())
                           .arg(connectText);
                continue;
            }
            const bool known = std::any_of(found.begin(), found.end(),
                                           [&](const auto &f) { return f.second == parts; });
            if (!known)
                found.emplace_back(hostPrefix(connectText), std::move(parts));
        }
    }

    for (const auto &[prefix, parts] : found) {
        std::vector<Probe> probes;
        QStringList names;
        for (const LimboPart &p : parts) {
            names << QString("transaction %1 of %2").arg(p.id).arg(p.path);
            // a server's client records its databases with the server's name
            const bool hasHost = !parseConnectText(p.path).host.isEmpty();
            fb::Attachment *a = attach(hasHost ? p.path : prefix + p.path);
            Probe pr;
            if (a) {
                pr = probe(*a, p.id);
                if (pr.state == PartState::Active && !runningElsewhere(*a, p.id))
                    pr.state = PartState::RolledBack;   // its process is gone
            }
            probes.push_back(pr);
        }
        auto any = [&](PartState s) {
            return std::any_of(probes.begin(), probes.end(), [s](const Probe &p) { return p.state == s; });
        };
        if (probes.empty() || any(PartState::Active) || any(PartState::Unreachable)) {
            QStringList states;
            for (size_t i = 0; i < parts.size(); ++i)
                states << names[qsizetype(i)] + " " + stateWord(probes[i].state);
            for (Probe &p : probes)
                if (p.transaction)
                    p.transaction->release();   // stays in limbo
            log << "Prepared transaction left for a later start: " + states.join(", ") + ".";
            continue;
        }
        // The client library prepares the databases in the order the
        // description lists them, and commits them in that order too. So the
        // first database not prepared any more while others still are means
        // the commit phase had begun: commit the rest. The first one still
        // prepared with a later one not prepared means the prepare phase
        // never finished: roll back. (A state of "committed" alone proves
        // nothing: the engine marks a transaction it undid as committed.)
        const bool allPrepared = std::all_of(probes.begin(), probes.end(),
                                             [](const Probe &p) { return p.state == PartState::Limbo; });
        const bool commit = allPrepared || probes.front().state != PartState::Limbo;
        QString failure;
        for (Probe &p : probes) {
            if (!p.transaction)
                continue;
            try {
                if (commit)
                    p.transaction->commit(fb::threadStatus());
                else
                    p.transaction->rollback(fb::threadStatus());
            } catch (const FbException &e) {
                p.transaction->release();
                try {
                    fb::raise(e.getStatus());
                } catch (const DbError &d) {
                    failure = d.text();
                }
            }
        }
        QString line = QString("Prepared transaction (%1) found at start and %2.")
                           .arg(names.join(", "), commit ? "committed" : "rolled back");
        if (!failure.isEmpty())
            line += " It could not be completed: " + failure;
        log << line;
    }
    return log;
}

} // namespace db
