#include "Sql.h"
#include "TextWidth.h"
#include "Statements.h"


#include <QHash>
#include <QMutex>

namespace db {

QVariant scalar(Database connection, const QString &sql, const QVariantList &values)
{
    auto q = detail::select(connection, sql, values);
    return q.next() ? q.value(0) : QVariant();
}

bool exists(Database connection, const QString &sql, const QVariantList &values)
{
    auto q = detail::select(connection, sql, values);
    return q.next();
}

std::vector<Row> rows(Database connection, const QString &sql, const QVariantList &values)
{
    auto q = detail::select(connection, sql, values);
    std::vector<Row> result;
    while (q.next()) {
        const int columns = q.columnCount();
        Row row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        result.push_back(std::move(row));
    }
    return result;
}

int textWidth(Database connection, const QString &table, const QString &column)
{
    static QHash<QString, int> known;
    static QMutex lock;
    const QString key = QString::number(detail::schemaGeneration()) + '\n' + connection.databaseName() + '\n'
                        + table.toUpper() + '\n' + column.toUpper();
    {
        QMutexLocker locker(&lock);
        const auto it = known.constFind(key);
        if (it != known.constEnd())
            return *it;
    }
    const QVariant width = scalar(connection,
                                  "SELECT COALESCE(f.RDB$CHARACTER_LENGTH, 0) FROM RDB$RELATION_FIELDS rf "
                                  "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                  "WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ? "
                                  "AND f.RDB$FIELD_TYPE IN (14, 37)",
                                  {table.toUpper(), column.toUpper()});
    QMutexLocker locker(&lock);
    known.insert(key, width.toInt());
    return width.toInt();
}

} // namespace db
