#pragma once
// Rows of a table the engine has read for this connection so far, by index
// or in order: tells a read that looks each row up by its key from one that
// walks a store's every row. The monitoring tables hold still within a
// transaction, so each count is read in one of its own.
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QString>

namespace testsupport {

inline qint64 RowsReadOf(db::Database connection, const QString &table)
{
    db::Transaction tx(connection);
    const qint64 rows =
        db::scalar(connection,
                   "SELECT COALESCE(SUM(r.MON$RECORD_IDX_READS + r.MON$RECORD_SEQ_READS), 0)"
                   " FROM MON$TABLE_STATS t JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = t.MON$RECORD_STAT_ID"
                   " JOIN MON$ATTACHMENTS a ON a.MON$STAT_ID = t.MON$STAT_ID"
                   " WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND t.MON$TABLE_NAME = ?",
                   {table})
            .toLongLong();
    tx.commit();
    return rows;
}

} // namespace testsupport
