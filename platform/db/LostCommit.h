#pragma once
// A commit the database server did not answer, and rows a cut-off commit
// left behind.
//
// A commit over several databases runs in two phases: every database
// prepares, then every one commits. Once every database has prepared, the
// commit is decided, and a server that dies from then on completes it when
// it comes back (see Limbo.h). So a commit whose connection is lost, or that
// fails after the first phase, may have gone through or not: nothing is
// known until the server answers again. Such a failure is never reported as
// rolled back; it is a CommitOutcomeUnknown, and the caller finds out what
// happened by reconnecting and reading what the commit was to write.
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Limbo.h"

#include <functional>
#include <optional>
#include <vector>

namespace db {

// What became of a run's commit.
enum class CommitOutcome {
    Committed,    // it went through (learned again after the connection was lost)
    RolledBack,   // nothing of it was kept
    NotKnown,     // cut, and the databases could not tell yet
};

// `parts` names the transaction in each database it covered (the engine's
// numbers, taken before the commit began), so that once the server answers
// again the databases can be asked what became of it; `prepared`: every
// database had finished the first phase.
class CommitOutcomeUnknown : public DbError {
public:
    explicit CommitOutcomeUnknown(const DbError &cause, std::vector<LimboPart> parts = {}, bool prepared = false);
    const std::vector<LimboPart> &parts() const { return m_parts; }
    bool prepared() const { return m_prepared; }
    // The run's proof of its writes (Transaction::commit(CommitProof)):
    // given with the commit, and held (a row of it carried the
    // transaction's number right before the commit).
    const std::vector<ProofRows> &proof() const { return m_proof; }
    bool proofGiven() const { return m_proofGiven; }
    bool proofHeld() const { return m_proofHeld; }
    void setProof(std::vector<ProofRows> rows, bool held);
    // What was learnt of it (learnOutcome) and after how long a wait, kept
    // so that it is not asked again for as long.
    std::optional<CommitOutcome> learnt(int waitSeconds) const
    {
        if (m_learnt && (*m_learnt != CommitOutcome::NotKnown || waitSeconds <= m_learntWait))
            return m_learnt;
        return std::nullopt;
    }
    void setLearnt(CommitOutcome outcome, int waitSeconds) const
    {
        m_learnt = outcome;
        m_learntWait = waitSeconds;
    }

private:
    mutable std::optional<CommitOutcome> m_learnt;
    mutable int m_learntWait = 0;
    std::vector<LimboPart> m_parts;
    bool m_prepared = false;
    std::vector<ProofRows> m_proof;
    bool m_proofGiven = false;
    bool m_proofHeld = false;
};

// The client library's own texts for a server it cannot reach or a
// connection it lost ("Unable to complete network request to host ...",
// "Error reading data from the connection.", "connection rejected by remote
// interface") mean nothing to a clerk. The layer throws this instead, in the
// program's words naming what to do; the engine's text goes to the log.
class ServerConnectionError : public DbError {
public:
    enum class Kind {
        Unreachable,   // no connection could be made: nothing was changed
        Lost,          // the connection went in the middle: what ran on it was not made
        Silent,        // the network passed nothing for the statement bound: the same
    };
    ServerConnectionError(Kind kind, const QString &engineText, int engineCode, long gdsCode);
    Kind kind() const { return m_kind; }
    const QString &engineText() const { return m_engineText; }

private:
    Kind m_kind;
    QString m_engineText;
};
extern const QString ServerUnreachableText;   // "Server Not Reachable !\r\n..."
extern const QString ConnectionLostText;      // "Connection Lost !\r\n..."
extern const QString NetworkSilentText;       // "Connection Lost !\r\n... did not answer ..."
// The engine reports its own files damaged (a consistency check): the
// administrator's repair (README: validate, mend, backup and restore).
extern const QString DatabaseDamagedText;     // "Database Damaged !\r\n..."
// The engine could not write or read its files: the disk holding them is
// full, or another failure of that disk or its files. What ran was not saved.
extern const QString DiskFullText;            // "Disk Full !\r\n..."
extern const QString DiskErrorText;           // "Disk Error !\r\n..."

// The commit failed with `cause`, `prepared` telling whether every database
// had finished the first phase: whether its outcome is unknown (else it was
// rolled back everywhere).
bool commitOutcomeUnknown(bool prepared, const DbError &cause);

// A statement met a row a commit cut off in the middle left prepared, and
// completing that commit did not succeed now (its databases are out of
// reach, or another process is completing it): the engine's own text
// ("record from transaction N is stuck in limbo") never reaches a user.
class RowOfAnInterruptedCommit : public DbError {
public:
    RowOfAnInterruptedCommit(int engineCode, long gdsCode);
};

// What a user is told of a write that failed: the error's text, then
// "The database will be roll back." — but not after a commit whose outcome
// is not known, which may have been saved. Every window that says a write
// was rolled back says it through this, so none tells a cut commit as
// rolled back.
QString RolledBackText(const std::exception &error);
extern const QString RollBackLine;   // "The database will be roll back."

// What a run that commits tells its user and writes to its log, made in one
// place from its outcome for every run: the month end, the price tools, the
// imports, the preparation, the sales update, the postings' paths ... A run
// never writes "roll back" or a count of its own after a failed commit.
struct RunOutcome {
    CommitOutcome outcome = CommitOutcome::Committed;
    QString message;   // shown to the user
    QString logWord;   // the action word of the run's log line
};
extern const QString RollBackWord;       // "Roll Back"
extern const QString OutcomeNotKnownWord; // "Not Known"

// The outcome of a run that ended with `error` thrown from its work or its
// commit: rolled back, unless the commit was cut (CommitOutcomeUnknown).
// Then, once the databases answer again (waiting up to `waitSeconds`), the
// commit left prepared is completed and each database is asked what became
// of the transaction: committed or rolled back where they can tell. Where
// the engine's mark cannot tell (one database, which marks a transaction it
// undid whole as committed too), the run's proof of its writes is read, in
// the same time bound. Not known when nothing tells in time (the server
// still gone), or the run named no row it wrote.
CommitOutcome learnOutcome(const std::exception &error, int waitSeconds);

// The whole report of a run that ended with `error`:
//  - rolled back: the error's text, then "The database will be roll back.";
//    logged "Roll Back";
//  - not known: the commit was cut and whether it was saved is not known;
//    what to do; logged "Not Known"; never a count;
//  - committed after all: a line saying the server completed it, then
//    `committedText` (the run's own text of a finished run, with its count);
//    logged `committedWord` ("Update" when empty).
RunOutcome failedRun(const std::exception &error, const QString &committedText, const QString &committedWord,
                     int waitSeconds);
// The same with the lock wait as the wait for the server.
RunOutcome failedRun(const std::exception &error, const QString &committedText = QString(),
                     const QString &committedWord = QString());
// A run that committed: its own text and word.
RunOutcome finishedRun(const QString &text, const QString &word);

// A write whose commit was cut and that the databases then told kept goes
// on as made (a save shown as saved); its user is still to be told that the
// connection went and the server completed it. The layer notes the outcome
// here; the command guard of the windows takes the notes when the command
// ends and shows them (this thread's notes).
void noteOutcome(const RunOutcome &outcome);
std::vector<RunOutcome> takeNotedOutcomes();

// The text of an error as a user sees it (a DbError's text, else what()).
QString errorText(const std::exception &error);

// After a CommitOutcomeUnknown: attaches the connections again (the server
// lost them) and completes the commits left prepared in their databases, so
// that what the commit did can be read. Tries again for up to `waitSeconds`
// (a server on its way back); false when a database does not answer by then.
bool reconnectAfterLostCommit(const std::vector<Database> &connections, int waitSeconds = 0);

// A cut of the commit path for tests, so that every run can be cut at its
// commit deterministically, without killing a server: the next commit of a
// transaction scope (db::Transaction) over the database of `covering` (by any
// connection to it, so that a run with connections of its own is cut too) fails as a lost
// connection would cut it, then reports CommitOutcomeUnknown:
//  - BeforeSent: nothing reached the databases (the transaction is undone,
//    as the server undoes one whose connection went);
//  - AfterAll: every database committed (both phases over several), only
//    the answer was lost.
// (A cut between the phases, parts left in limbo, needs the connections
// gone with it: the server-kill probes and the limbo tests cover it.)
// (CommitCut is declared in Limbo.h.)
// `meanwhile` runs between the cut and the first look at what became of the
// commit (another user's write in between), given the cut.
class CommitOutcomeUnknown;
using CutMeanwhile = std::function<void(const CommitOutcomeUnknown &)>;
void cutNextCommit(CommitCut at, const Database &covering, CutMeanwhile meanwhile = {});
// The cut the commit of a transaction over these connections takes (and
// clears it).
CommitCut takeCommitCut(const std::vector<Database> &connections);

} // namespace db
