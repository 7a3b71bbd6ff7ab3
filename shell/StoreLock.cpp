#include "StoreLock.h"

#include "platform/db/Errors.h"
#include "platform/db/LostCommit.h"
#include "platform/db/Sql.h"

#include <cerrno>
#include <csignal>
#include <optional>

std::optional<qint64> DeadHolder(db::Database db, const QString &holderSelect, const QVariantList &values)
{
    // A fresh transaction: the monitoring tables are a snapshot per transaction.
    db::Transaction tx(db);
    const std::vector<db::Row> rows = db::rows(db, holderSelect, values);
    tx.rollback();
    if (rows.empty())
        return std::nullopt;
    const db::Row &r = rows.front();
    const qint64 attachment = r.at(0).toLongLong();
    if (r.at(1).isNull())
        return attachment;
    const bool embedded = r.at(2).isNull() || r.at(2).toString().trimmed().isEmpty();
    if (embedded && ::kill(pid_t(r.at(1).toLongLong()), 0) == -1 && errno == ESRCH)
        return attachment;
    return std::nullopt;
}

namespace {

// The one test of a free store, shared by the check and by the two takes so
// that they can never disagree. The engine compares texts with trailing
// blanks ignored ('' equals ' '), so the lengths are tested: a document flag
// of one blank is a holder, and only a sales flag of exactly "T" locks.
const QString FreeCondition = QStringLiteral(
    "(M_SALES_UPDATE IS NULL OR M_SALES_UPDATE <> 'T' OR CHAR_LENGTH(M_SALES_UPDATE) <> 1)"
    " AND (M_DOCUMENT_UPDATE IS NULL OR CHAR_LENGTH(M_DOCUMENT_UPDATE) = 0)");

// The holder of a document flag: written with the take, cleared with the release.
const QString RecordHolder = QStringLiteral(
    "UPDATE OR INSERT INTO MAS_STORE_LOCK (M_CODE, M_ATTACHMENT, M_TAKEN)"
    " VALUES (?, CURRENT_CONNECTION, CURRENT_TIMESTAMP) MATCHING (M_CODE)");
const QString ClearHolder = QStringLiteral("UPDATE MAS_STORE_LOCK SET M_ATTACHMENT = NULL WHERE M_CODE = ?");
// A sales release (or the reset of the sales flags) leaves a document flag's holder alone.
const QString ClearSalesHolder = QStringLiteral(
    "UPDATE MAS_STORE_LOCK SET M_ATTACHMENT = NULL WHERE M_CODE = ? AND NOT EXISTS (SELECT 1 FROM MAS_STORE S"
    " WHERE S.M_CODE = MAS_STORE_LOCK.M_CODE AND CHAR_LENGTH(S.M_DOCUMENT_UPDATE) > 0)");

StoreLockStatus failed(const db::DbError &error)
{
    // A mark whose own commit the connection cut may or may not be set, but
    // its holder is this connection, which the server has lost: the mark
    // counts as free. What was to run under it was not made; the user is
    // told so in the program's words for a lost connection.
    if (dynamic_cast<const db::CommitOutcomeUnknown *>(&error))
        return {LockResult::Failed, db::ConnectionLostText};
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
int writeNow(db::Database db, const QString &sql, const QString &store, const QString &value,
             const QString &holder = QString())
{
    db::Transaction tx(db);
    const int rows = db::exec(db, sql, {value, store});
    if (rows > 0 && !holder.isEmpty())
        db::exec(db, holder, {store});
    tx.commit();
    return rows;
}

// An unconditional write (a release, or the reset of the sales flags). It
// collides only with another write of the same row at the same moment; it
// is tried again then, so that a release is not lost.
StoreLockStatus write(db::Database db, const QString &sql, const QString &store, const QString &value,
                      const QString &holder = QString())
{
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            writeNow(db, sql, store, value, holder);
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
StoreLockStatus take(db::Database db, const QString &sql, const QString &store, const QString &value,
                     const QString &holder = QString())
{
    try {
        if (writeNow(db, sql, store, value, holder) > 0)
            return {LockResult::Taken, {}};
        const bool exists = db::exists(db, "SELECT M_CODE FROM MAS_STORE WHERE M_CODE = ?", {store});
        return {exists ? LockResult::Busy : LockResult::Taken, {}};
    } catch (const db::DbError &e) {
        return isCollision(e) ? StoreLockStatus{LockResult::Busy, {}} : failed(e);
    }
}

// A document flag is left behind when the program that took it was killed or
// lost its connection. Its recorded holder is then an attachment that no
// longer exists: gone from the monitoring tables, or (embedded engine, this
// machine) belonging to a process that has ended. Such a flag holds nothing;
// it may be taken over, its value staying what every program reads. A flag
// with no holder recorded (written by another program) still holds.
// Returns the dead holder's attachment.
std::optional<qint64> deadHolder(db::Database db, const QString &store)
{
    return DeadHolder(db,
                      "SELECT H.M_ATTACHMENT, A.MON$SERVER_PID, A.MON$REMOTE_PROTOCOL FROM MAS_STORE_LOCK H"
                      " LEFT JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = H.M_ATTACHMENT"
                      " WHERE H.M_CODE = ? AND H.M_ATTACHMENT IS NOT NULL",
                      {store});
}

bool documentFlagSet(db::Database db, const QString &store)
{
    return db::exists(db,
                      "SELECT 1 FROM MAS_STORE WHERE M_CODE = ? AND M_DOCUMENT_UPDATE IS NOT NULL"
                      " AND CHAR_LENGTH(M_DOCUMENT_UPDATE) > 0"
                      " AND (M_SALES_UPDATE IS NULL OR M_SALES_UPDATE <> 'T' OR CHAR_LENGTH(M_SALES_UPDATE) <> 1)",
                      {store});
}

// The sales flag set by itself (no document flag beside it).
bool salesFlagSet(db::Database db, const QString &store)
{
    return db::exists(db,
                      "SELECT 1 FROM MAS_STORE WHERE M_CODE = ? AND M_SALES_UPDATE = 'T'"
                      " AND CHAR_LENGTH(M_SALES_UPDATE) = 1"
                      " AND (M_DOCUMENT_UPDATE IS NULL OR CHAR_LENGTH(M_DOCUMENT_UPDATE) = 0)",
                      {store});
}

// Takes over a flag whose holder has gone, only while that holder is still
// the recorded one, so two takers cannot both win it.
StoreLockStatus takeOver(db::Database db, const QString &store, const QString &set, const QVariantList &values,
                         qint64 dead, StoreLockStatus otherwise)
{
    db::Transaction tx(db);
    QVariantList bound = values;
    bound << store << dead;
    const int rows = db::exec(db,
                              "UPDATE MAS_STORE SET " + set + " WHERE M_CODE = ?"
                              " AND EXISTS (SELECT 1 FROM MAS_STORE_LOCK H WHERE H.M_CODE = MAS_STORE.M_CODE"
                              " AND H.M_ATTACHMENT = ?)",
                              bound);
    if (rows == 0)
        return otherwise;
    db::exec(db, RecordHolder, {store});
    tx.commit();
    return {LockResult::Taken, {}};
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
    try {
        if ((documentFlagSet(db, store) || salesFlagSet(db, store)) && deadHolder(db, store))
            return {LockResult::Taken, {}};
    } catch (const db::DbError &e) {
        return failed(e);
    }
    return {LockResult::Busy, {}};
}

StoreLockStatus WriteDocumentUpdate(db::Database db, const QString &store, const QString &value)
{
    if (value.isEmpty())
        return write(db, "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = ? WHERE M_CODE = ?", store, value, ClearHolder);
    StoreLockStatus taken = take(db, "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = ? WHERE M_CODE = ? AND " + FreeCondition,
                                 store, value, RecordHolder);
    if (taken.result != LockResult::Busy)
        return taken;
    // Taking over a flag its dead holder left (a killed sales update's flag
    // is cleared with it).
    try {
        const std::optional<qint64> dead = deadHolder(db, store);
        if (dead && documentFlagSet(db, store))
            return takeOver(db, store, "M_DOCUMENT_UPDATE = ?", {value}, *dead, taken);
        if (dead && salesFlagSet(db, store))
            return takeOver(db, store, "M_DOCUMENT_UPDATE = ?, M_SALES_UPDATE = 'F'", {value}, *dead, taken);
        return taken;
    } catch (const db::DbError &e) {
        return isCollision(e) ? StoreLockStatus{LockResult::Busy, {}} : failed(e);
    }
}

StoreLockStatus WriteSalesUpdate(db::Database db, const QString &store, const QString &flag)
{
    if (flag != "T")
        return write(db, "UPDATE MAS_STORE SET M_SALES_UPDATE = ? WHERE M_CODE = ?", store, flag, ClearSalesHolder);
    StoreLockStatus taken = take(db, "UPDATE MAS_STORE SET M_SALES_UPDATE = ? WHERE M_CODE = ? AND " + FreeCondition,
                                 store, flag, RecordHolder);
    if (taken.result != LockResult::Busy)
        return taken;
    // A sales flag whose run was killed holds nothing: the next run takes it over.
    try {
        const std::optional<qint64> dead = deadHolder(db, store);
        if (dead && salesFlagSet(db, store))
            return takeOver(db, store, "M_SALES_UPDATE = ?", {flag}, *dead, taken);
        return taken;
    } catch (const db::DbError &e) {
        return isCollision(e) ? StoreLockStatus{LockResult::Busy, {}} : failed(e);
    }
}
