#pragma once
// The three ways a write meets another user's write of the same row. All
// three are thrown as LockTimeout, so code that only needs "another user's
// write won" catches that one class; its engine error number tells them
// apart, and its text says what happened:
// - the lock wait ran out while the other user held the row;
// - the row was changed by a transaction that ended while this one waited
//   (Firebird 3 does not read the row again in a read-committed
//   transaction): nothing was waited out, and the write can be made again;
// - this transaction and another each waited for a row the other held: the
//   engine gave this one up so that the other goes through.
#include "Errors.h"

namespace db {

bool isUpdateConflict(const DbError &error);
bool isDeadlock(const DbError &error);

// Runs `write` again, up to `attempts` runs in all, when the row it wrote had
// been changed by a transaction that committed while it waited (the second
// case above). Only for writes that set a row from their own values and read
// nothing of it first (a last-receipt row, a flag): run again over the
// committed row they do what running after it would have done, and the
// transaction they run in goes on instead of being rolled back whole. Any
// other error, and the last conflict, go to the caller.
template <class Write>
void againOverCommittedChange(int attempts, Write &&write)
{
    for (int attempt = 1;; ++attempt) {
        try {
            write();
            return;
        } catch (const LockTimeout &e) {
            if (!isUpdateConflict(e) || attempt >= attempts)
                throw;
        }
    }
}

} // namespace db
