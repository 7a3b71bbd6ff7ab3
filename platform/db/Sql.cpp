#include "Sql.h"
#include "Statements.h"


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

} // namespace db
