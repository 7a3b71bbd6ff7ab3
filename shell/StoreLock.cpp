#include "StoreLock.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
StoreLockStatus failed(const QSqlQuery &query)
{
    QString text = query.lastError().databaseText().trimmed();
    if (text.isEmpty())
        text = query.lastError().text().trimmed();
    return {LockResult::Failed, text};
}

bool storeExists(QSqlDatabase db, const QString &store, bool *ok)
{
    QSqlQuery query(db);
    query.prepare("SELECT M_CODE FROM MAS_STORE WHERE M_CODE = :store");
    query.bindValue(":store", store);
    *ok = query.exec();
    return *ok && query.next();
}

// Writes a flag of one store; *changed tells whether a row was changed.
StoreLockStatus write(QSqlDatabase db, const QString &sql, const QString &store,
                      const QString &value, bool *changed = nullptr)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        return failed(query);
    query.bindValue(":value", value);
    query.bindValue(":store", store);
    if (!query.exec())
        return failed(query);
    if (changed)
        *changed = query.numRowsAffected() > 0;
    return {LockResult::Taken, {}};
}

// Runs a conditional take: Taken when one row changed; when none did, Busy if
// the store exists (someone holds it) and Taken if it does not (a store that
// is not in the table has nothing to lock, as the check says).
StoreLockStatus take(QSqlDatabase db, const QString &sql, const QString &store, const QString &value)
{
    bool changed = false;
    const StoreLockStatus written = write(db, sql, store, value, &changed);
    if (written.result != LockResult::Taken || changed)
        return written;
    bool ok = false;
    const bool exists = storeExists(db, store, &ok);
    if (!ok)
        return {LockResult::Failed, db.lastError().text()};
    return {exists ? LockResult::Busy : LockResult::Taken, {}};
}
} // namespace

StoreLockStatus CheckStoreFree(QSqlDatabase db, const QString &store)
{
    QSqlQuery query(db);
    query.prepare("SELECT M_SALES_UPDATE, M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = :store");
    query.bindValue(":store", store);
    if (!query.exec())
        return failed(query);
    if (!query.next())
        return {LockResult::Taken, {}};
    if (query.value(0).toString() == "T")
        return {LockResult::Busy, {}};
    if (!query.value(1).isNull() && !query.value(1).toString().isEmpty())
        return {LockResult::Busy, {}};
    return {LockResult::Taken, {}};
}

StoreLockStatus WriteDocumentUpdate(QSqlDatabase db, const QString &store, const QString &value)
{
    if (value.isEmpty())
        return write(db, "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = :value WHERE M_CODE = :store",
                     store, value);
    return take(db,
                "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = :value WHERE M_CODE = :store"
                " AND (M_DOCUMENT_UPDATE IS NULL OR M_DOCUMENT_UPDATE = '')"
                " AND (M_SALES_UPDATE IS NULL OR M_SALES_UPDATE <> 'T')",
                store, value);
}

StoreLockStatus WriteSalesUpdate(QSqlDatabase db, const QString &store, const QString &flag)
{
    if (flag != "T")
        return write(db, "UPDATE MAS_STORE SET M_SALES_UPDATE = :value WHERE M_CODE = :store", store,
                     flag);
    return take(db,
                "UPDATE MAS_STORE SET M_SALES_UPDATE = :value WHERE M_CODE = :store"
                " AND (M_SALES_UPDATE IS NULL OR M_SALES_UPDATE <> 'T')"
                " AND (M_DOCUMENT_UPDATE IS NULL OR M_DOCUMENT_UPDATE = '')",
                store, flag);
}
