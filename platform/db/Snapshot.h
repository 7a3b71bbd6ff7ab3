#pragma once
// A transaction in snapshot isolation: every statement in it sees the
// database as it stood when the transaction began, so rows other users
// commit meanwhile are neither read nor written by it (a posting that
// selects rows and later marks "the rows it selected" by the same
// conditions). Otherwise it is a db::Transaction on one connection: writes
// wait lockTimeout() for a row another user holds, and it rolls back when
// it leaves its scope uncommitted.
#include "platform/db/Connection.h"

namespace db {

namespace detail {
// Asks for snapshot isolation for the transaction begun next on this
// thread, for as long as it lives; the begin takes the request.
class SnapshotRequest {
public:
    SnapshotRequest();
    ~SnapshotRequest();
};
// True (once) when the transaction being begun was asked to be a snapshot.
bool snapshotRequested();
} // namespace detail

class SnapshotTransaction : private detail::SnapshotRequest, public Transaction {
public:
    explicit SnapshotTransaction(Database connection) : detail::SnapshotRequest(), Transaction(connection) {}
};

} // namespace db
