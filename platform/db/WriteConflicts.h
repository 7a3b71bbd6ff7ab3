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

} // namespace db
