#pragma once
// Transactions left prepared (in limbo) by a two-phase commit that never
// finished: the process ended between or inside the two phases.
//
// The engine lists a database's transactions in limbo itself (the list
// `gfix -list` shows). The client library prepares the databases of a
// distributed transaction in order and then commits them in the same order;
// each part records at prepare a description naming every database and its
// transaction id (a row of RDB$TRANSACTIONS). The engine erases that row when
// the part's own commit begins, marks it rolled back when a rollback begins,
// and marks it committed when a later recovery commits it. So each part tells
// what was decided:
//  - a part in limbo whose row is gone, or marked committed: commit began;
//  - a part whose row is marked rolled back: rollback began;
//  - a committed part without a row before a part still in limbo: it was
//    prepared (the later one was) and committed, so commit began;
//  - every part still prepared: the first phase finished, commit;
//  - otherwise (a part never got prepared): roll back.
// A part with no description is grouped through its partners' descriptions.
// A part whose database cannot be reached, or that another running process
// still holds, is left for a later recovery; waiting for one is bounded by
// the lock wait.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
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

// The engine's own list of transactions in limbo of the database at this
// connect text (empty when it cannot be opened).
std::vector<qint64> limboTransactionIds(const QString &connectText, const QString &user, const QString &password);

// Completes the transactions in limbo of the databases at these connect
// texts (and of their partners); returns one log line for each one completed
// or left alone, saying what was done.
QStringList resolveLimboTransactions(const QStringList &connectTexts, const QString &user,
                                     const QString &password);

// What became of a transaction whose parts are these (each database's
// connect text and the transaction's number there), asked of the databases
// after its commit was cut (`prepared`: every part had finished the first
// phase), without touching any part:
//  - committed: a part's prepare row marked committed by a recovery, or a
//    part committed in a commit every database had prepared (one database
//    committed means all will);
//  - rolled back: a prepare row marked rolled back, or a part undone or
//    left open by a connection that is gone (it never prepared, or a
//    rollback was decided);
//  - open: a part in limbo, running, held or out of reach, and nothing
//    decided yet: ask again once the recovery has run;
//  - ended: every part is marked committed and nothing else tells: the
//    engine marks a transaction it undid whole as committed, like one it
//    committed, so only what the transaction wrote can tell (provenFate);
//  - unclear: the databases disagree, or nothing tells.
enum class TransactionFate { Committed, RolledBack, Open, Unclear, Ended };
TransactionFate transactionFate(const std::vector<LimboPart> &parts, bool prepared, const QString &user,
                                const QString &password);

// Rows a transaction wrote (see CommitProof in Connection.h), with its part
// in their database.
struct ProofRows {
    LimboPart part;
    QString table;
    QString condition;
    QVariantList values;
    // The oldest transaction still running in the database when the commit
    // was sent (0: not known). Transaction numbers grow, but a transaction
    // that began before the run's may write after the run's commit; only one
    // older than this had ended before the run wrote.
    qint64 floor = 0;
};
// What became of the transaction, told by rows it wrote, each read on a
// fresh attachment of its database:
//  - committed when one of them carries the transaction's number;
//  - rolled back only on proof that its writes are gone: every row named is
//    missing or carries a version made before the run wrote (older than the
//    floor);
//  - unclear when a named row carries a version another transaction may
//    have made after the commit (another user wrote it since): that version
//    replaced the run's, whether it had been kept or not;
//  - open when a database could not be read (asked again later).
TransactionFate provenFate(const std::vector<ProofRows> &rows, const QString &user, const QString &password);

// Completes the transactions in limbo of every database this process has
// open (a statement met a row one of them left), with the administrator's
// login, logging what it did; true when one was committed or rolled back.
bool completeInterruptedCommits();

// Where a test cuts the next commit (see cutNextCommit in LostCommit.h).
enum class CommitCut { None, BeforeSent, AfterAll };

} // namespace db
