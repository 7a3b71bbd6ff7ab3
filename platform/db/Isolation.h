#pragma once

namespace db {

// How a transaction sees what other users commit while it runs.
// Read committed sees each row as last committed when a statement reads it.
// A snapshot sees every database as it stood when the transaction began, so
// rows other users commit meanwhile are neither read nor written by it (a
// posting that selects rows and later marks "the rows it selected" by the
// same conditions).
enum class Isolation { ReadCommitted, Snapshot };

} // namespace db
