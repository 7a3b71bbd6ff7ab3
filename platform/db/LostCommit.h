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

#include <vector>

namespace db {

class CommitOutcomeUnknown : public DbError {
public:
    explicit CommitOutcomeUnknown(const DbError &cause);
};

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

// After a CommitOutcomeUnknown: attaches the connections again (the server
// lost them) and completes the commits left prepared in their databases, so
// that what the commit did can be read. Tries again for up to `waitSeconds`
// (a server on its way back); false when a database does not answer by then.
bool reconnectAfterLostCommit(const std::vector<Database> &connections, int waitSeconds = 0);

} // namespace db
