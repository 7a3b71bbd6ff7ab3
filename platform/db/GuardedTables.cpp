/*
 * Keeps one process-wide set of table names, trimmed and upper-cased alike on insert and lookup.
 */
#include "GuardedTables.h"

#include <QReadWriteLock>
#include <QSet>

namespace db {

namespace {
QReadWriteLock guardLock;
// Call only with guardLock held; QSet does no locking itself.
QSet<QString> &guarded()
{
    static QSet<QString> tables;
    return tables;
}
} // namespace

void GuardTable(const QString &table)
{
    QWriteLocker lock(&guardLock);
    guarded().insert(table.trimmed().toUpper());
}

bool IsGuardedTable(const QString &table)
{
    QReadLocker lock(&guardLock);
    return guarded().contains(table.trimmed().toUpper());
}

} // namespace db
