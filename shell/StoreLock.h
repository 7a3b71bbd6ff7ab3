#pragma once
// The per-store process lock: the flags M_DOCUMENT_UPDATE (a posting holds the
// store: the document letter, or "X"/"Y" during a stock-take preparation) and
// M_SALES_UPDATE ("T" while the sales update runs) of MAS_STORE. Other programs
// read the same flags, so their values stay as they are.
//
// Taking the lock is one conditional UPDATE checked by the rows it changed, so
// two workstations can never both hold a store; the check and the take test
// "free" with the same condition, so a store the check calls held is never
// taken. Each write is a transaction of its own, committed at once, so every
// workstation sees it immediately; the connection must not be inside another
// transaction. Losing a race for the row to another workstation is Busy.
//
// A document flag and a sales flag record their holder (the attachment that
// took it, in MAS_STORE_LOCK; only one of them is ever held); a flag whose
// holder has gone (its program was killed) counts as free and is taken over,
// a document letter staying the letter, a dead sales run's "T" cleared.
#include "platform/db/Connection.h"
#include <QString>
#include <QVariantList>
#include <optional>

enum class LockResult {
    Taken,      // the flag was written (or released)
    Busy,       // another process holds the store, or took it first
    Failed,     // the database could not be read or written
};

struct StoreLockStatus {
    LockResult result;
    QString error;   // the database's text when Failed
};

// Reads the flags: Taken when the store is free (also when it does not exist),
// Busy when a flag is set, Failed when the read failed.
StoreLockStatus CheckStoreFree(db::Database db, const QString &store);
// value non-empty: takes the document lock when neither flag is set.
// value empty: releases it.
StoreLockStatus WriteDocumentUpdate(db::Database db, const QString &store, const QString &value);
// flag "T": takes the sales lock when neither flag is set; anything else
// writes the flag as given (release, or the reset of the sales-update screen).
StoreLockStatus WriteSalesUpdate(db::Database db, const QString &store, const QString &flag);

// A mark's recorded holder when its database attachment no longer exists:
// gone from the monitoring tables, or (embedded engine, this machine) its
// process has ended. holderSelect reads one row of the holder's attachment,
// MON$SERVER_PID and MON$REMOTE_PROTOCOL (left-joined, so a gone attachment
// still gives its row); no row means no holder recorded, which still holds.
std::optional<qint64> DeadHolder(db::Database db, const QString &holderSelect, const QVariantList &values);
