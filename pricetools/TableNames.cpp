/*
 * Resolves names against the Firebird catalogue and remembers the answers for the life of the
 * object. A table must be resolved first, because the field lookup takes the stored name that
 * table() returned and caches a whole set of field names under it. Names are trimmed and
 * upper-cased before the comparison, so " price " is looked up as "PRICE".
 */
#include "pricetools/TableNames.h"

#include "platform/db/Sql.h"

namespace {

// Unquoted identifiers are stored upper-cased; a file writes them in any case.
QString canonical(const QString &name)
{
    return name.trimmed().toUpper();
}

// Firebird 3 names are at most 31 characters.
constexpr int MaxIdentifierLength = 31;

} // namespace

QString TableNames::table(const QString &name)
{
    const QString key = canonical(name);
    if (key.isEmpty() || key.size() > MaxIdentifierLength)
        return {};   // longer than any name the engine stores
    const auto found = m_tables.constFind(key);
    if (found != m_tables.constEnd())
        return *found;
    const QVariant stored =
        db::scalar(m_app,
                   "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ? "
                   "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL",
                   {key});
    // An unknown name is cached as an empty string, so asking again costs no query; a table
    // created afterwards stays unknown to this object.
    const QString result = stored.isNull() ? QString() : stored.toString();
    m_tables.insert(key, result);
    return result;
}

// The reference points into m_fields, and a later insertion may move the entry, so use it before
// asking for another table.
const QSet<QString> &TableNames::fieldsOf(const QString &storedTable)
{
    auto found = m_fields.find(storedTable);
    if (found == m_fields.end()) {
        QSet<QString> names;
        for (const db::Row &r : db::rows(m_app,
                                         "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                         "WHERE RDB$RELATION_NAME = ?",
                                         {storedTable}))
            names.insert(r.at(0).toString());
        found = m_fields.insert(storedTable, names);
    }
    return *found;
}

QString TableNames::field(const QString &storedTable, const QString &name)
{
    const QString key = canonical(name);
    return !key.isEmpty() && fieldsOf(storedTable).contains(key) ? key : QString();
}

QString TableNames::UnknownTable(const QString &name)
{
    return "Table unknown: " + name;
}

QString TableNames::UnknownField(const QString &table, const QString &name)
{
    return "Column unknown: " + name + " (table " + table + ")";
}
