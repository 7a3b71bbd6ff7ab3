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

// What kind of day a column holds, for a reader that turns a file's date
// into a date before the engine sees it (the engine would read "04/03/2027"
// month first). Read once per database, table and column.
enum class DateColumn { None, Date, Timestamp, Time };
DateColumn dateColumn(Database connection, const QString &table, const QString &column);

} // namespace db
