#include "StoreLock.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"

namespace {
StoreLockStatus failed(const db::DbError &error)
{
    return {LockResult::Failed, error.text().trimmed()};
}

// Writes a flag of one store; *changed tells whether a row was changed.
StoreLockStatus write(db::Database db, const QString &sql, const QString &store,
                      const QString &value, bool *changed = nullptr)
{
    try {
        const int rows = db::exec(db, sql, {value, store});
        if (changed)
            *changed = rows > 0;
    } catch (const db::DbError &e) {
        return failed(e);
    }
    return {LockResult::Taken, {}};
}

// Runs a conditional take: Taken when one row changed; when none did, Busy if
// the store exists (someone holds it) and Taken if it does not (a store that
// is not in the table has nothing to lock, as the check says).
StoreLockStatus take(db::Database db, const QString &sql, const QString &store, const QString &value)
{
    bool changed = false;
    const StoreLockStatus written = write(db, sql, store, value, &changed);
    if (written.result != LockResult::Taken || changed)
        return written;
    try {
        const bool exists = db::exists(db, "SELECT M_CODE FROM MAS_STORE WHERE M_CODE = ?", {store});
        return {exists ? LockResult::Busy : LockResult::Taken, {}};
    } catch (const db::DbError &e) {
        return failed(e);
    }
}
} // namespace

StoreLockStatus CheckStoreFree(db::Database db, const QString &store)
{
    std::vector<db::Row> rows;
    try {
        rows = db::rows(db, "SELECT M_SALES_UPDATE, M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = ?",
                        {store});
    } catch (const db::DbError &e) {
        return failed(e);
    }
    if (rows.empty())
        return {LockResult::Taken, {}};
    if (rows[0].at(0).toString() == "T")
        return {LockResult::Busy, {}};
    if (!rows[0].at(1).isNull() && !rows[0].at(1).toString().isEmpty())
        return {LockResult::Busy, {}};
    return {LockResult::Taken, {}};
}

StoreLockStatus WriteDocumentUpdate(db::Database db, const QString &store, const QString &value)
{
    if (value.isEmpty())
        return write(db, "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = ? WHERE M_CODE = ?",
                     store, value);
    return take(db,
                "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = ? WHERE M_CODE = ?"
                " AND (M_DOCUMENT_UPDATE IS NULL OR M_DOCUMENT_UPDATE = '')"
                " AND (M_SALES_UPDATE IS NULL OR M_SALES_UPDATE <> 'T')",
                store, value);
}

StoreLockStatus WriteSalesUpdate(db::Database db, const QString &store, const QString &flag)
{
    if (flag != "T")
        return write(db, "UPDATE MAS_STORE SET M_SALES_UPDATE = ? WHERE M_CODE = ?", store,
                     flag);
    return take(db,
                "UPDATE MAS_STORE SET M_SALES_UPDATE = ? WHERE M_CODE = ?"
                " AND (M_SALES_UPDATE IS NULL OR M_SALES_UPDATE <> 'T')"
                " AND (M_DOCUMENT_UPDATE IS NULL OR M_DOCUMENT_UPDATE = '')",
                store, flag);
}
