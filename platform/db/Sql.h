#pragma once
// Small statement helpers for code that needs one answer from the database
// and no dataset: every value goes in as a bound parameter, and an engine
// error is thrown as DbError (never turned into false or 0), so a failed
// read cannot pass for "no row".
#include "Connection.h"

#include <QVariant>
#include <QVariantList>
#include <vector>

namespace db {

using Row = QVariantList;

// Runs one statement; returns the number of rows a data statement changed.
inline int exec(Database connection, const QString &sql, const QVariantList &values = {})
{
    return execSql(connection, sql, values);
}
// The first column of the first row; a null QVariant when there is no row.
QVariant scalar(Database connection, const QString &sql, const QVariantList &values = {});
// True when the statement gives at least one row.
bool exists(Database connection, const QString &sql, const QVariantList &values = {});
// Every row of a SELECT, each as its column values in order.
std::vector<Row> rows(Database connection, const QString &sql, const QVariantList &values = {});

} // namespace db
