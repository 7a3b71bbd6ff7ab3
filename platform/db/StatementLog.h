#pragma once
// How many statements this process has sent to the engine (each execution
// and each cursor opened), so that a test can check that a routine's number
// of statements does not grow with the rows it reads.
#include <QtGlobal>

namespace db {
qint64 statementsRun();

// How often another user's row refused a statement of this process, by what
// the refusal said: the row was changed meanwhile, or the lock wait ran out.
// A soak run reports them beside its throughput, which the load of the
// machine sways and these do not.
struct LockRefusals {
    qint64 changed = 0;
    qint64 waitedOut = 0;
};
LockRefusals lockRefusals();
}
