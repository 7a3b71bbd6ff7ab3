/*
 * Serves a dataset from an in-memory copy of one SQLite table. Opening builds the fields from the
 * table's own column list and then loads the rows; after that, reads and key lookups use m_rows
 * alone. Inserts, updates and deletes run their SQL first and touch m_rows only once it succeeded,
 * so a statement that throws leaves the copy as it was. A row index is a position in m_rows, and
 * the first values of a row follow m_columns.
 */
#include "platform/db/LocalTable.h"

namespace db {

namespace {

// The declared type of a work-table column as a field type (SQLite keeps
// the declaration as written).
QMetaType::Type typeOf(const QString &declared)
{
    const QString t = declared.trimmed().toUpper();
    if (t.startsWith("INT"))
        return QMetaType::LongLong;
    if (t.startsWith("FLOAT") || t.startsWith("REAL") || t.startsWith("DOUBLE") || t.startsWith("NUMERIC"))
        return QMetaType::Double;
    // Both date tests go by prefix, so DATETIME has to be kept out of the plain date case. What
    // matches no prefix, such as VARCHAR(20), is text.
    if (t.startsWith("DATE") && !t.startsWith("DATETIME"))
        return QMetaType::QDate;
    if (t.startsWith("DATETIME") || t.startsWith("TIMESTAMP"))
        return QMetaType::QDateTime;
    return QMetaType::QString;
}

} // namespace

LocalTable::LocalTable(LocalDatabase &database, const QString &table, const QString &keyColumn, QObject *parent)
    : Dataset(parent), m_database(database), m_table(table), m_keyColumn(keyColumn.toUpper())
{
}

LocalTable::~LocalTable() = default;

void LocalTable::doOpen()
{
    removeAutoFields();
    m_columns.clear();
    m_key = -1;
    // table_info: cid, name, type, notnull, default, pk
    for (const QVariantList &c : m_database.rows("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {m_table})) {
        const QString name = c.at(0).toString().toUpper();
        Field &f = addDataField(name, typeOf(c.at(1).toString()));
        if (name == m_keyColumn) {
            f.setReadOnly(true);
            // Taken before the name is appended, so the size is this column's own index: a key in
            // third place gives 2.
            m_key = int(m_columns.size());
        }
        m_columns << name;
    }
    if (m_columns.isEmpty())
        throw DatasetError("Table '" + m_table + "' not found in " + m_database.path());
    if (m_key < 0)
        throw DatasetError("Table '" + m_table + "' has no column " + m_keyColumn);
    finishFieldList();
    readRows();
}

void LocalTable::doClose()
{
    m_rows.clear();
}

void LocalTable::readRows()
{
    m_rows.clear();
    QStringList names;
    for (const QString &c : m_columns)
        names << quoteIdentifier(c);
    for (const QVariantList &values :
         m_database.rows("SELECT " + names.join(", ") + " FROM " + quoteIdentifier(m_table) + " ORDER BY " +
                         quoteIdentifier(m_keyColumn))) {
        Row row = values;
        // The SELECT fills only the table's columns; the row is widened to every field before
        // computeFields runs on it.
        row.resize(fieldCount());
        for (int i = 0; i < int(m_columns.size()); ++i)
            row[i] = field(i).convert(row[i]);
        computeFields(row);
        m_rows.push_back(std::move(row));
    }
    countFetched(qint64(m_rows.size()));
}

// The reference points into m_rows, so it holds only until an insert, delete, refresh or close.
const Row &LocalTable::sourceRow(int index)
{
    if (!sourceFetchTo(index))
        throw DatasetError("Row " + QString::number(index) + " out of range");
    return m_rows[size_t(index)];
}

int LocalTable::sourceInsert(Row &buffer, int)
{
    QStringList names, marks;
    QVariantList values;
    for (int i = 0; i < int(m_columns.size()); ++i) {
        // The key is left out so that SQLite assigns it, and nulls so that a column's DEFAULT can
        // apply. With ID as key, NAME set and QTY null, only NAME is listed, with one mark.
        if (i == m_key || buffer.at(i).isNull())
            continue;
        names << quoteIdentifier(m_columns[i]);
        marks << QStringLiteral("?");
        values << buffer.at(i);
    }
    // SQL has no INSERT with an empty column list, so a row with nothing filled in takes this
    // form.
    if (names.isEmpty())
        m_database.exec("INSERT INTO " + quoteIdentifier(m_table) + " DEFAULT VALUES");
    else
        m_database.exec("INSERT INTO " + quoteIdentifier(m_table) + " (" + names.join(", ") + ") VALUES (" +
                            marks.join(", ") + ")",
                        values);
    // Read straight after the INSERT, and put into the caller's buffer as well as the stored row.
    buffer[m_key] = m_database.lastInsertId();
    Row row = buffer;
    computeFields(row);
    m_rows.push_back(std::move(row));
    return int(m_rows.size()) - 1;
}

int LocalTable::sourceUpdate(int index, Row &buffer, const std::vector<bool> &changed)
{
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < int(m_columns.size()); ++i) {
        if (i == m_key || !changed[size_t(i)])
            continue;
        sets << quoteIdentifier(m_columns[i]) + " = ?";
        values << buffer.at(i);
    }
    if (!sets.isEmpty()) {
        // Bound last, for the mark in the WHERE clause, and taken from the stored row instead of
        // the buffer. SQLite counts matched rows even when their values stay the same, so 0 means
        // that no row has this key.
        values << m_rows[size_t(index)].at(m_key);
        if (m_database.exec("UPDATE " + quoteIdentifier(m_table) + " SET " + sets.join(", ") + " WHERE " +
                                quoteIdentifier(m_keyColumn) + " = ?",
                            values) == 0)
            throw DatasetError("Couldn't perform the edit because the record is gone.");
    }
    Row row = buffer;
    computeFields(row);
    m_rows[size_t(index)] = std::move(row);
    return index;
}

void LocalTable::sourceDelete(int index)
{
    m_database.exec("DELETE FROM " + quoteIdentifier(m_table) + " WHERE " + quoteIdentifier(m_keyColumn) + " = ?",
                    {m_rows[size_t(index)].at(m_key)});
    // The rows behind it move down by one, so indexes past this one change.
    m_rows.erase(m_rows.begin() + index);
}

void LocalTable::sourceRefresh()
{
    readRows();
}

QVariantList LocalTable::sourceKey(int index)
{
    if (index < 0 || index >= int(m_rows.size()))
        return {};
    return {m_rows[size_t(index)].at(m_key)};
}

int LocalTable::sourceFind(const QVariantList &key)
{
    if (key.size() != 1)
        return -1;
    // Keys are compared as integers, so a key given as the text "7" finds row 7.
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)].at(m_key).toLongLong() == key.front().toLongLong())
            return i;
    return -1;
}

} // namespace db
