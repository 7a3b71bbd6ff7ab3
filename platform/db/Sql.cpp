/*
 * Runs single reads and inserts on a connection, shapes key lists for IN, and answers from the
 * database catalogue how wide a text column is, which kind of date it holds or what numbers fit
 * it. The column questions are asked through scalar and rows, and pass through catalogueOnce,
 * which queries only when it holds no answer for that schema generation, database, table and
 * column. Those kept answers are shared between threads under a mutex. inList touches no database:
 * its marks go into the statement's text and its values are bound in the same order.
 */
#include "Sql.h"
#include "TextWidth.h"
#include "Statements.h"
#include "Errors.h"
#include "SharedRows.h"


#include <cmath>
#include <functional>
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
    // The whole result is held in memory at once, so the statement itself has to keep the number
    // of rows within bounds.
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

InList inList(const QVariantList &keys)
{
    // Five keys step from 1 to 4 to 16 and stay there. 600 keys leave the loop at 512 and are then
    // rounded up to 1024.
    qsizetype length = 1;
    for (const qsizetype step : {4, 16, 64, 256, 512})
        if (length < keys.size())
            length = step;
    if (keys.size() > length)
        length = (keys.size() + 511) / 512 * 512;
    InList list;
    list.values = keys;
    if (keys.isEmpty()) {
        // no key matches nothing: a null never equals a value
        list.values << QVariant();
    }
    // last() needs a list that is not empty, which the null added above ensures when there are no
    // keys.
    while (list.values.size() < length)
        list.values << list.values.last();
    list.marks = QStringList(length, QStringLiteral("?")).join(", ");
    return list;
}

InList inList(const QStringList &keys)
{
    QVariantList values;
    values.reserve(keys.size());
    for (const QString &key : keys)
        values << key;
    return inList(values);
}

bool insertUnlessPresent(Database connection, const QString &sql, const QVariantList &values)
{
    try {
        // Only a key violation becomes false; any other error goes on to the caller.
        execSql(connection, sql, values);
        return true;
    } catch (const KeyViolation &) {
        return false;
    }
}

namespace {

// A column's catalogue figure, looked up once per schema generation (an
// upgrade may change the column) and kept for every thread.
template <typename T>
T catalogueOnce(Database connection, const QString &table, const QString &column,
                const std::function<T()> &lookUp)
{
    // One cache exists per result type, not per question: two questions with the same T would read
    // each other's answers, since the key does not name the question.
    static QHash<QString, T> known;
    static QMutex lock;
    // The generation is read before the look-up, so an answer found while the schema changes is
    // filed under the old number and not used afterwards.
    const QString key = QString::number(detail::schemaGeneration()) + '\n' + connection.databaseName() + '\n'
                        + table.toUpper() + '\n' + column.toUpper();
    {
        QMutexLocker locker(&lock);
        const auto it = known.constFind(key);
        if (it != known.constEnd())
            return *it;
    }
    // The lock is not held while the query runs. Two threads may therefore both ask, and the later
    // insert replaces the earlier one. If the look-up throws, nothing is kept and the next call
    // asks again.
    const T found = lookUp();
    QMutexLocker locker(&lock);
    known.insert(key, found);
    return found;
}

} // namespace

// Gives 0 for a column that is not found or is of another type, as scalar's null turns into 0;
// that 0 is kept like any other answer.
int textWidth(Database connection, const QString &table, const QString &column)
{
    return catalogueOnce<int>(connection, table, column, [&] {
        return scalar(connection,
                      "SELECT COALESCE(f.RDB$CHARACTER_LENGTH, 0) FROM RDB$RELATION_FIELDS rf "
                      "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                      "WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ? "
                      "AND f.RDB$FIELD_TYPE IN (14, 37)",
                      {table.toUpper(), column.toUpper()})
            .toInt();
    });
}

DateColumn dateColumn(Database connection, const QString &table, const QString &column)
{
    // a cache of its own type: the widths' cache is keyed alike
    return catalogueOnce<DateColumn>(connection, table, column, [&] {
        // A column that is not found reads as type 0 and so ends in None.
        switch (scalar(connection,
                       "SELECT f.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS rf "
                       "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                       "WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ?",
                       {table.toUpper(), column.toUpper()})
                    .toInt()) {
        case 12: return DateColumn::Date;
        case 35: return DateColumn::Timestamp;
        case 13: return DateColumn::Time;
        default: return DateColumn::None;
        }
    });
}

// Empty when the column is not found or its type is none of those listed.
std::optional<numbers::Allowed> numberColumn(Database connection, const QString &table, const QString &column)
{
    return catalogueOnce<std::optional<numbers::Allowed>>(connection, table, column, [&] {
        const std::vector<Row> found = rows(connection,
                                            "SELECT f.RDB$FIELD_TYPE, COALESCE(f.RDB$FIELD_SCALE, 0) FROM RDB$RELATION_FIELDS rf "
                                            "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                            "WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ?",
                                            {table.toUpper(), column.toUpper()});
        std::optional<numbers::Allowed> allowed;
        if (!found.empty()) {
            const int type = found.front().at(0).toInt();
            // The catalogue holds the scale as a negative power of ten: -2 gives 2 decimals and a
            // divisor of 100, so a SMALLINT then ranges from -327.68 to 327.67.
            const int decimals = -found.front().at(1).toInt();
            const double scale = std::pow(10.0, decimals);
            switch (type) {
            case 7:   // SMALLINT
                allowed = numbers::Allowed{decimals, -32768 / scale, 32767 / scale};
                break;
            case 8:   // INTEGER
                allowed = numbers::Allowed{decimals, -2147483648.0 / scale, 2147483647.0 / scale};
                break;
            case 16:  // BIGINT: what a double holds exactly
                allowed = numbers::Allowed{decimals, -numbers::LargestNumber / scale, numbers::LargestNumber / scale};
                break;
            case 10:  // FLOAT
            case 27:  // DOUBLE PRECISION: no figure of the program has more
                      // than six decimals (rates), and 1e-300 is none
                allowed = numbers::Allowed{6, -numbers::LargestNumber, numbers::LargestNumber};
                break;
            default:
                break;
            }
        }
        return allowed;
    });
}

} // namespace db
