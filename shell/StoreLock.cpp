#include "StoreLock.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"

namespace {

// The one test of a free store, shared by the check and by the two takes so
// that they can never disagree. The engine compares texts with trailing
// blanks ignored ('' equals ' '), so the lengths are tested: a document flag
// of one blank is a holder, and only a sales flag of exactly "T" locks.
const QString FreeCondition = QStringLiteral(
    "(M_SALES_UPDATE IS NULL OR M_SALES_UPDATE <> 'T' OR CHAR_LENGTH(M_SALES_UPDATE) <> 1)"
    " AND (M_DOCUMENT_UPDATE IS NULL OR CHAR_LENGTH(M_DOCUMENT_UPDATE) = 0)");

StoreLockStatus failed(const db::DbError &error)
{
    return {LockResult::Failed, error.text().trimmed()};
}

// Another process wrote the same row first and has not let go of it, or
// wrote it after this take began: the engine's update conflict, lock
// conflict or deadlock. For a lock that is the ordinary "busy" answer.
bool isCollision(const db::DbError &error)
{
    // SQLCODE -913 (deadlock / update conflict); the engine's status codes of
    // deadlock, lock conflict and update conflict.
    switch (error.engineCode()) {
    case -913:
    case 335544336:
    case 335544345:
    case 335544451:
        return true;
    default:
        break;
    }
    const QString text = error.text();
    return text.contains("update conflicts with concurrent update", Qt::CaseInsensitive) ||
           text.contains("lock conflict", Qt::CaseInsensitive) ||
           text.contains("deadlock", Qt::CaseInsensitive);
}

// Writes a flag of one store in a transaction of its own, committed at once,
// so that every workstation sees it immediately and no posting's transaction
// carries it. Returns the rows changed.
int writeNow(db::Database db, const QString &sql, const QString &store, const QString &value)
{
    db::Transaction tx(db);
    const int rows = db::exec(db, sql, {value, store});
    tx.commit();
    return rows;
}

// An unconditional write (a release, or the reset of the sales flags). It
// collides only with another write of the same row at the same moment; it
// is tried again then, so that a release is not lost.
StoreLockStatus write(db::Database db, const QString &sql, const QString &store, const QString &value)
{
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            writeNow(db, sql, store, value);
            return {LockResult::Taken, {}};
        } catch (const db::DbError &e) {
            if (!isCollision(e))
                return failed(e);
            if (attempt == Attempts)
                return {LockResult::Busy, {}};
        }
    }
}

// Runs a conditional take: Taken when one row changed; when none did, Busy if
// the store exists (someone holds it) and Taken if it does not (a store that
// is not in the table has nothing to lock, as the check says). Losing a race
// with another workstation is Busy too.
StoreLockStatus take(db::Database db, const QString &sql, const QString &store, const QString &value)
{
    try {
        if (writeNow(db, sql, store, value) > 0)
            return {LockResult::Taken, {}};
        const bool exists = db::exists(db, "SELECT M_CODE FROM MAS_STORE WHERE M_CODE = ?", {store});
        return {exists ? LockResult::Busy : LockResult::Taken, {}};
    } catch (const db::DbError &e) {
        return isCollision(e) ? StoreLockStatus{LockResult::Busy, {}} : failed(e);
    }
}

} // namespace

StoreLockStatus CheckStoreFree(db::Database db, const QString &store)
{
    QVariant free;
    try {
        free = db::scalar(db, "SELECT CASE WHEN " + FreeCondition +
                                  " THEN 1 ELSE 0 END FROM MAS_STORE WHERE M_CODE = ?",
                          {store});
    } catch (const db::DbError &e) {
        return failed(e);
    }
    if (free.isNull() || free.toInt() == 1)
        return {LockResult::Taken, {}};
    return {LockResult::Busy, {}};
}

StoreLockStatus WriteDocumentUpdate(db::Database db, const QString &store, const QString &value)
{
    if (value.isEmpty())
        return write(db, "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = ? WHERE M_CODE = ?", store, value);
    return take(db, "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = ? WHERE M_CODE = ? AND " + FreeCondition,
                store, value);
}

StoreLockStatus WriteSalesUpdate(db::Database db, const QString &store, const QString &flag)
{
    if (flag != "T")
        return write(db, "UPDATE MAS_STORE SET M_SALES_UPDATE = ? WHERE M_CODE = ?", store, flag);
    return take(db, "UPDATE MAS_STORE SET M_SALES_UPDATE = ? WHERE M_CODE = ? AND " + FreeCondition,
                store, flag);
}
