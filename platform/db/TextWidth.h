#pragma once
// What the schema says about a column, for code that checks values before
// writing them.
#include "Connection.h"

#include "platform/numbers/Numbers.h"

#include <QString>
#include <optional>

namespace db {

// The number of characters a text column holds (0 for a column that is no
// fixed-width text or does not exist). Read once per database, table and
// column; imports check their texts against it before writing anything.
int textWidth(Database connection, const QString &table, const QString &column);
// What a number column takes (its type's range, the decimals of a scaled
// integer), for the one conversion of a text bound for it; empty for a
// column that is no number or does not exist. Read once per database,
// table and column.
std::optional<numbers::Allowed> numberColumn(Database connection, const QString &table, const QString &column);

} // namespace db
