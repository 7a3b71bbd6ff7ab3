#pragma once
// The rules of the ledger that need no database: reference numbers and the
// document key.
#include <functional>
#include "platform/db/Errors.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace documents {

// The number after the last one given: "0000000001" when there is none (a
// null or blank value), the value plus one padded to ten digits, and
// "0000000001" again after 9999999999. Throws std::invalid_argument with the
// conversion error's text when the last number is not a whole number.
QString NextReferenceNumber(const QVariant &lastNumber);
// Trimmed and padded on the left with "0" to ten characters.
QString PadReferenceNumber(const QString &refNo);
// S_ID: issuing store, "-", letter, "-", the padded number, "-", keying store.
QString DocumentKey(const QString &storeFrom, const QString &letter, const QString &refNo,
                    const QString &storeKey);
// A key that may name a file: no path separator and no "..".
bool IsSafeFileKey(const QString &id);

// A document date as the ledger stores it: the day at midnight.
QDateTime DayOf(const QDate &date);
// Another user's write of the same row won (update conflict, lock conflict,
// deadlock, a delete of the row, or the wait for the row ran out).
bool IsWriteCollision(const db::DbError &error);
// Runs a statement that locks or writes a row another user may hold, in the
// caller's read-committed transaction: a holder that commits leaves the
// statement meeting the newer version, so it is run again and sees it. False
// when the row stayed held past the lock wait (at least a second); any other
// error goes up.
bool RunPastWriteCollisions(const std::function<void()> &statement);
// A write that another user's write of the same row held up: once that
// user's transaction ended, the write is tried once more, so it acts on what
// the other user left (read committed) instead of failing.
template <class Write>
auto AfterWriteCollision(Write write)
{
    try {
        return write();
    } catch (const db::DbError &e) {
        if (!IsWriteCollision(e))
            throw;
    }
    return write();
}

} // namespace documents
