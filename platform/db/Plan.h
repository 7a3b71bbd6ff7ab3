#pragma once
// The access plan the engine chooses for a statement: which indexes it reads
// and which tables it walks whole ("NATURAL"). For tests and benchmarks that
// hold a look-up to the indexes it is meant to use.
#include "platform/db/Connection.h"

#include <QString>

namespace db {

// The plan of `sql` prepared on the connection, as the engine writes it
// ("PLAN SORT (MAS_STOCK INDEX (...))"). Named parameters (":NAME", outside
// quotes and comments) are taken as "?". Throws DbError when the statement
// cannot be prepared.
QString statementPlan(const Database &db, const QString &sql);

} // namespace db
