#pragma once
// Transactions left prepared (in limbo) by a two-phase commit that never
// finished: the process ended between the two phases.
//
// Each database keeps such a transaction in RDB$TRANSACTIONS with the
// description the commit gave when it prepared: every database of the
// transaction and its transaction id there, in the order they are prepared
// and committed. At start the program looks through its databases and
// completes each one: committed when every part is still prepared, or when
// the commit phase had begun (an earlier part is no longer prepared); rolled
// back when the prepare phase never finished (a later part never got
// prepared). A part whose database cannot be reached, or whose transaction
// is still running in another process, is left for a later start.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace db {

// One database of a distributed transaction: its file as the engine names
// it, and the transaction's number there.
struct LimboPart {
    QString path;
    qint64 id = 0;
    bool operator==(const LimboPart &) const = default;
};

// The description a prepare records, and back.
QByteArray describeLimboParts(const std::vector<LimboPart> &parts);
std::vector<LimboPart> limboParts(const QByteArray &description);

// Completes the transactions in limbo of the databases at these connect
// texts; returns one log line for each one completed or left alone.
QStringList resolveLimboTransactions(const QStringList &connectTexts, const QString &user,
                                     const QString &password);

} // namespace db
