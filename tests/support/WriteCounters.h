#pragma once
// Rows the engine has inserted, updated and deleted in each table of a
// database since it was opened, by every connection: what a command wrote,
// read before and after it. The monitoring tables hold still within a
// transaction, so each reading is a transaction of its own.
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

inline QMap<QString, qint64> WritesOf(db::Database connection)
{
    QMap<QString, qint64> out;
    db::Transaction tx(connection);
    for (const db::Row &r : db::rows(connection,
                                     "SELECT TRIM(t.MON$TABLE_NAME), SUM(r.MON$RECORD_INSERTS + r.MON$RECORD_UPDATES"
                                     " + r.MON$RECORD_DELETES) FROM MON$TABLE_STATS t JOIN MON$RECORD_STATS r"
                                     " ON r.MON$STAT_ID = t.MON$RECORD_STAT_ID WHERE t.MON$STAT_GROUP = 0"
                                     " AND t.MON$TABLE_NAME NOT STARTING WITH 'RDB$'"
                                     " AND t.MON$TABLE_NAME NOT STARTING WITH 'MON$'"
                                     " GROUP BY 1"))
        if (r.at(1).toLongLong() != 0)
            out.insert(r.at(0).toString(), r.at(1).toLongLong());
    tx.commit();
    return out;
}

// The tables whose counters moved between two readings, "TABLE +n".
inline QStringList WritesBetween(const QMap<QString, qint64> &before, const QMap<QString, qint64> &after)
{
    QStringList moved;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (it.value() != before.value(it.key()))
            moved << it.key() + " +" + QString::number(it.value() - before.value(it.key()));
    return moved;
}

} // namespace testsupport
