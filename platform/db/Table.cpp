#include "Table.h"
#include "Filter.h"
#include "GuardedTables.h"
#include "ProgramColumns.h"
#include "SaveChanges.h"

#include <QMutex>
#include <algorithm>
#include <cmath>

namespace db {

namespace {

constexpr int PageSize = 50;
constexpr int KeyBatch = 256;

QString rtrim(const QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// The driver hands CHAR(n) back padded to its byte length (n times 4 in
// UTF8); the value as stored is n characters.
QVariant fixChar(const QVariant &v, int size)
{
    // (a null stays null: a save compares it with what is stored)
    if (v.typeId() != QMetaType::QString || size <= 0 || v.isNull())
        return v;
    QString s = v.toString();
    if (s.size() == size)
        return v;
    return rtrim(s).leftJustified(size, QLatin1Char(' '));
}

QMetaType::Type typeOf(int fbType, int subType, int scale, bool *fixedChar, bool *textBlob)
{
    *fixedChar = false;
    *textBlob = false;
    switch (fbType) {
    case 7:   // SMALLINT
    case 8:   // INTEGER
        return scale < 0 ? QMetaType::Double : QMetaType::Int;
    case 16:  // BIGINT, NUMERIC(18)
        return scale < 0 ? QMetaType::Double : QMetaType::LongLong;
    case 10:  // FLOAT
    case 27:  // DOUBLE PRECISION
        return QMetaType::Double;
    case 12:
        return QMetaType::QDate;
    case 13:
        return QMetaType::QTime;
    case 35:
        return QMetaType::QDateTime;
    case 14:  // CHAR
        *fixedChar = true;
        return QMetaType::QString;
    case 37:  // VARCHAR
    case 40:  // CSTRING
        return QMetaType::QString;
    case 23:
        return QMetaType::Bool;
    case 261:
        if (subType == 1) {
            *textBlob = true;
            return QMetaType::QString;
        }
        return QMetaType::QByteArray;
    default:
        return QMetaType::QString;
    }
}

} // namespace

Table::Table(QObject *parent) : Dataset(parent) {}

Table::Table(Database connection, const QString &tableName, QObject *parent) : Dataset(parent)
{
    setConnection(connection);
    setTableName(tableName);
}

Table::~Table()
{
    for (const auto &c : m_masterConnections)
        disconnect(c);
}

void Table::setTableName(const QString &name)
{
    if (active())
        throw DatasetError("Cannot change the table of an open dataset");
    m_tableName = name.trimmed().toUpper();
}

int Table::columnIndex(const QString &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == name)
            return int(i);
    return -1;
}

// ---- metadata -----------------------------------------------------------------

void Table::readMetadata()
{
    const QString key = m_db.connectionName() + '\n' + m_db.databaseName() + '\n' + m_tableName;
    if (m_metaRead && m_metaFor == key && m_metaGeneration == detail::schemaGeneration())
        return;
    if (m_tableName.isEmpty())
        throw DatasetError("No table name given");
    m_columns.clear();
    m_pk.clear();
    // Every table of a database is described once per schema version and
    // process: a window opens many tables, and opens them again.
    struct Described {
        std::vector<Column> columns;
        QStringList pk;
        int generation;
    };
    static QHash<QString, Described> described;
    static QMutex describedLock;
    const QString describedKey = m_db.databaseName() + '\n' + m_tableName;
    bool cached = false;
    {
        QMutexLocker lock(&describedLock);
        const auto known = described.constFind(describedKey);
        if (known != described.constEnd() && known->generation == detail::schemaGeneration()) {
            m_columns = known->columns;
            m_pk = known->pk;
            cached = true;
        }
    }
    if (!cached) {
    {
        auto q = detail::select(
            m_db,
            "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_SCALE, "
            "f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH, f.RDB$FIELD_PRECISION, "
            "COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
            "CASE WHEN f.RDB$COMPUTED_BLR IS NULL THEN 0 ELSE 1 END, "
            "CASE WHEN rf.RDB$DEFAULT_SOURCE IS NULL AND f.RDB$DEFAULT_SOURCE IS NULL THEN 0 ELSE 1 END, "
            "COALESCE(rf.RDB$IDENTITY_TYPE, -1) "
            "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION",
            {m_tableName});
        while (q.next()) {
            Column c;
            c.name = q.value(0).toString();
            const int fbType = q.value(1).toInt();
            const int scale = q.value(3).toInt();
            c.type = typeOf(fbType, q.value(2).toInt(), scale, &c.fixedChar, &c.textBlob);
            c.blob = fbType == 261;
            if (c.type == QMetaType::QString && !c.textBlob)
                c.size = q.value(4).isNull() ? q.value(5).toInt() : q.value(4).toInt();
            c.precision = scale < 0 ? -scale : 0;
            // what a whole-number or exact column holds: its integer's range,
            // and a NUMERIC(p, s) no more than its p digits
            {
                double largest = fbType == 7 ? 32767.0 : fbType == 8 ? 2147483647.0 : 0.0;
                const int digits = q.value(6).toInt();
                if (digits > 0 && (fbType == 7 || fbType == 8 || fbType == 16) && scale < 0) {
                    const double declared = std::pow(10.0, digits) - 1;
                    largest = largest > 0 ? std::min(largest, declared) : declared;
                }
                c.largest = largest > 0 ? largest / std::pow(10.0, c.precision) : 0.0;
            }
            c.notNull = q.value(7).toInt() != 0;
            c.computed = q.value(8).toInt() != 0;
            c.hasDefault = q.value(9).toInt() != 0;
            c.identity = q.value(10).toInt() >= 0;
            m_columns.push_back(c);
        }
    }
    if (m_columns.empty())
        throw DatasetError("Table '" + m_tableName + "' does not exist");
    for (const char *type : {"PRIMARY KEY", "UNIQUE"}) {
        auto q = detail::select(
            m_db,
            "SELECT TRIM(s.RDB$FIELD_NAME), TRIM(c.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS c "
            "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
            "WHERE c.RDB$RELATION_NAME = ? AND c.RDB$CONSTRAINT_TYPE = ? "
            "ORDER BY c.RDB$CONSTRAINT_NAME, s.RDB$FIELD_POSITION",
            {m_tableName, QString::fromLatin1(type)});
        QString constraint;
        while (q.next()) {
            if (!constraint.isEmpty() && q.value(1).toString() != constraint)
                break;   // first constraint only
            constraint = q.value(1).toString();
            m_pk << q.value(0).toString();
        }
        if (!m_pk.isEmpty())
            break;
    }
    QMutexLocker lock(&describedLock);
    described.insert(describedKey, {m_columns, m_pk, detail::schemaGeneration()});
    }
    m_keyed = !m_pk.isEmpty();
    if (!m_keyed) {
        // without a key, a row is known by all its columns
        for (const Column &c : m_columns)
            if (!c.blob && !c.computed)
                m_pk << c.name;
    }
    QStringList cols;
    for (const Column &c : m_columns)
        cols << quoteIdentifier(c.name);
    m_selectList = cols.join(", ");
    m_insertSql.clear();
    m_updateSql.clear();
    m_statements.clear();
    m_metaRead = true;
    m_metaFor = key;
    m_metaGeneration = detail::schemaGeneration();
}

QStringList Table::primaryKey()
{
    readMetadata();
    return m_keyed ? m_pk : QStringList();
}

// ---- key list -----------------------------------------------------------------

void Table::buildKeyLayout()
{
    m_keyCols.clear();
    for (const QString &name : splitFieldNames(m_indexFieldNames)) {
        const int c = columnIndex(name);
        if (c < 0)
            throw DatasetError("Field '" + name + "' not found in table '" + m_tableName + "'");
        if (m_columns[size_t(c)].blob)
            throw DatasetError("Field '" + name + "' cannot be used as an index");
        if (!m_keyCols.contains(name))
            m_keyCols << name;
    }
    QStringList order = m_keyCols;
    for (const QString &k : m_pk) {
        if (!m_keyCols.contains(k))
            m_keyCols << k;
        if (m_keyed && !order.contains(k))
            order << k;
    }
    if (!m_keyed) {
        // the entries are whole rows
        for (const Column &c : m_columns)
            if (!m_keyCols.contains(c.name))
                m_keyCols << c.name;
    }
    m_keyWidth = int(m_keyCols.size());
    m_keyColumnIndex.clear();
    for (const QString &k : m_keyCols)
        m_keyColumnIndex.push_back(columnIndex(k));
    m_pkInEntry.clear();
    for (const QString &k : m_pk)
        m_pkInEntry.push_back(int(m_keyCols.indexOf(k)));
    QStringList orderSql;
    for (const QString &o : order)
        orderSql << quoteIdentifier(o);
    m_orderBy = orderSql.isEmpty() ? QString() : " ORDER BY " + orderSql.join(", ");
}

void Table::buildWhere(QString *sql, QVariantList *values) const
{
    QStringList parts;
    if (m_ranged) {
        QStringList fields = splitFieldNames(m_indexFieldNames);
        if (fields.isEmpty())
            fields = m_pk;
        // lexicographic bounds over the first n fields: (a > x) or (a = x and (...))
        const auto bound = [&](const QVariantList &vals, const char *strict, const char *last) {
            int n = std::min<int>(int(vals.size()), int(fields.size()));
            while (n > 0 && vals.at(n - 1).isNull())
                --n;   // a missing value leaves that end open
            if (n == 0)
                return;
            QString cond;
            QVariantList condValues;
            for (int i = n - 1; i >= 0; --i) {
                const QString col = quoteIdentifier(fields.at(i));
                if (i == n - 1) {
                    cond = col + " " + last + " ?";
                    condValues = {vals.at(i)};
                } else {
                    cond = "(" + col + " " + strict + " ? OR (" + col + " = ? AND " + cond + "))";
                    condValues = QVariantList{vals.at(i), vals.at(i)} + condValues;
                }
            }
            // the leading field alone lets the engine use its index
            const QString first = quoteIdentifier(fields.at(0));
            parts << first + " " + last + " ?";
            values->append(vals.at(0));
            if (n > 1) {
                parts << cond;
                values->append(condValues);
            }
        };
        bound(m_rangeStart, ">", ">=");
        bound(m_rangeEnd, "<", "<=");
    }
    if (m_master) {
        if (m_masterValues.isEmpty()) {
            parts << "1 = 0";
        } else {
            for (int i = 0; i < m_detailFields.size(); ++i) {
                parts << quoteIdentifier(m_detailFields.at(i)) + " = ?";
                values->append(m_masterValues.at(i));
            }
        }
    }
    if (const Filter *f = sqlFilter()) {
        QString cond;
        QVariantList condValues;
        const bool ok = f->toSql(
            [this](const QString &name) { return columnIndex(name) >= 0 ? quoteIdentifier(name) : QString(); },
            [this](const QString &name) {
                const int c = columnIndex(name);
                return c >= 0 ? m_columns[size_t(c)].type : QMetaType::UnknownType;
            },
            filterOptions() & FilterCaseInsensitive, !(filterOptions() & FilterNoPartialCompare), &cond,
            &condValues);
        if (ok) {
            parts << cond;
            values->append(condValues);
        }
    }
    *sql = parts.isEmpty() ? QString() : " WHERE " + parts.join(" AND ");
}

void Table::runKeyQuery()
{
    m_keys.clear();
    m_rows.clear();
    m_keyCount = 0;
    m_addedSinceQuery.clear();
    m_removedSinceQuery.clear();
    // A detail whose master row has no key yet (a new row being typed) has
    // no rows. Asking the server anyway ("WHERE 1 = 0" with the order's
    // ORDER BY) makes it walk the whole order index of a large table.
    if (m_master && m_masterValues.isEmpty()) {
        m_cursor.close();
        return;
    }
    QStringList cols;
    for (const QString &k : m_keyCols)
        cols << quoteIdentifier(k);
    QString where;
    QVariantList values;
    buildWhere(&where, &values);
    m_cursor.open(m_db, "SELECT " + cols.join(", ") + " FROM " + quoteIdentifier(m_tableName) + where + m_orderBy,
                  values);
}

void Table::readKeys(int upTo)
{
    QVariantList entry;
    while (m_keyCount <= upTo && m_cursor.next(&entry)) {
        ++m_keysFetched;
        const bool checkLocal = !m_addedSinceQuery.isEmpty() || !m_removedSinceQuery.isEmpty();
        if (checkLocal) {
            QVariantList pk;
            for (int p : m_pkInEntry)
                pk << entry.at(p);
            const QString ks = keyString(pk);
            if (m_addedSinceQuery.contains(ks) || m_removedSinceQuery.contains(ks))
                continue;
        }
        for (int i = 0; i < m_keyWidth; ++i) {
            QVariant v = entry.at(i);
            const Column &c = m_columns[size_t(m_keyColumnIndex[size_t(i)])];
            if (c.textBlob && v.typeId() == QMetaType::QByteArray)
                v = QString::fromUtf8(v.toByteArray());
            else if (c.fixedChar)
                v = fixChar(v, c.size);
            m_keys.push_back(std::move(v));
        }
        if (m_keyed) {
            m_rows.emplace_back();
        } else {
            Row row = rowFromValues(entry);
            countFetched(1);
            computeFields(row);
            m_rows.push_back(std::make_unique<Row>(std::move(row)));
        }
        ++m_keyCount;
    }
    if (m_cursor.atEnd()) {
        m_addedSinceQuery.clear();
        m_removedSinceQuery.clear();
    }
}

bool Table::sourceFetchTo(int index)
{
    if (index < m_keyCount)
        return true;
    if (sourceComplete())
        return false;
    readKeys(std::max(index, m_keyCount + KeyBatch - 1));
    return index < m_keyCount;
}

// Values in key-entry order (no key) or column order (page query) to a row.
Row Table::rowFromValues(const QVariantList &values) const
{
    Row row = blankRow();
    const bool entryOrder = !m_keyed;
    for (int i = 0; i < int(values.size()); ++i) {
        const int c = entryOrder ? m_keyColumnIndex[size_t(i)] : i;
        QVariant v = values.at(i);
        const Column &col = m_columns[size_t(c)];
        if (col.textBlob && v.typeId() == QMetaType::QByteArray)
            v = QString::fromUtf8(v.toByteArray());
        else if (col.fixedChar)
            v = fixChar(v, col.size);
        row[c] = v;
    }
    return row;
}

QVariantList Table::entryOf(const Row &row) const
{
    QVariantList entry;
    entry.reserve(m_keyWidth);
    for (int c : m_keyColumnIndex)
        entry << row.at(c);
    return entry;
}

QVariantList Table::pkOfEntry(int index) const
{
    QVariantList pk;
    const QVariant *e = &m_keys[size_t(index) * size_t(m_keyWidth)];
    for (int p : m_pkInEntry)
        pk << e[p];
    return pk;
}

QString Table::keyString(const QVariantList &pk) const
{
    QString s;
    for (const QVariant &v : pk) {
        switch (v.typeId()) {
        case QMetaType::QString:
            s += rtrim(v.toString());
            break;
        case QMetaType::Double:
            s += QString::number(v.toDouble(), 'g', 17);
            break;
        case QMetaType::QDate:
            s += v.toDate().toString(Qt::ISODate);
            break;
        case QMetaType::QDateTime:
            s += v.toDateTime().toString(Qt::ISODateWithMs);
            break;
        default:
            s += v.isNull() ? QStringLiteral("\x02") : v.toString();
        }
        s += QLatin1Char('\x1f');
    }
    return s;
}

void Table::fetchPage(int index)
{
    // the rows around `index` that are not read yet, forward first
    std::vector<int> want;
    for (int i = index; i < m_keyCount && int(want.size()) < PageSize; ++i)
        if (!m_rows[size_t(i)])
            want.push_back(i);
    for (int i = index - 1; i >= 0 && int(want.size()) < PageSize; --i)
        if (!m_rows[size_t(i)])
            want.push_back(i);
    fetchRows(want);
}

// Reads the rows at these positions by their keys, in one statement.
void Table::fetchRows(const std::vector<int> &want)
{
    if (want.empty())
        return;
    QString where;
    QVariantList values;
    if (m_pk.size() == 1) {
        QStringList marks;
        for (int i : want) {
            marks << QStringLiteral("?");
            values << m_keys[size_t(i) * size_t(m_keyWidth) + size_t(m_pkInEntry[0])];
        }
        where = quoteIdentifier(m_pk.front()) + " IN (" + marks.join(", ") + ")";
    } else {
        QStringList terms;
        for (int i : want) {
            QStringList eq;
            for (int k = 0; k < m_pk.size(); ++k) {
                eq << quoteIdentifier(m_pk.at(k)) + " = ?";
                values << m_keys[size_t(i) * size_t(m_keyWidth) + size_t(m_pkInEntry[size_t(k)])];
            }
            terms << "(" + eq.join(" AND ") + ")";
        }
        where = terms.join(" OR ");
    }
    QHash<QString, int> byKey;
    for (int i : want)
        byKey.insert(keyString(pkOfEntry(i)), i);
    auto q = detail::select(m_db, "SELECT " + m_selectList + " FROM " + quoteIdentifier(m_tableName) + " WHERE " + where,
                                 values);
    const int n = int(m_columns.size());
    QVariantList vals;
    vals.resize(n);
    QVariantList pk;
    while (q.next()) {
        for (int c = 0; c < n; ++c)
            vals[c] = q.value(c);
        Row row = rowFromValues(vals);
        pk.clear();
        for (const QString &k : m_pk)
            pk << row.at(columnIndex(k));
        const auto it = byKey.find(keyString(pk));
        if (it == byKey.end())
            continue;
        countFetched(1);
        computeFields(row);
        m_rows[size_t(*it)] = std::make_unique<Row>(std::move(row));
        byKey.erase(it);
    }
    // rows deleted by someone else since the keys were read show their key only
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        Row row = blankRow();
        const QVariantList key = pkOfEntry(*it);
        for (int k = 0; k < m_pk.size(); ++k)
            row[columnIndex(m_pk.at(k))] = key.at(k);
        m_rows[size_t(*it)] = std::make_unique<Row>(std::move(row));
    }
}

bool Table::sourceRowRead(int index) const
{
    return index >= 0 && index < m_keyCount && m_rows[size_t(index)];
}

bool Table::sourceReread(const std::vector<int> &indexes)
{
    if (!m_keyed)
        return false;   // a keyless row is known only by what it held
    std::vector<int> want;
    for (int i : indexes)
        if (i >= 0 && i < m_keyCount) {
            m_rows[size_t(i)].reset();
            want.push_back(i);
        }
    // a page's worth of keys a statement
    for (size_t from = 0; from < want.size(); from += size_t(PageSize))
        fetchRows(std::vector<int>(want.begin() + qsizetype(from),
                                   want.begin() + qsizetype(std::min(want.size(), from + size_t(PageSize)))));
    return !want.empty();
}

const Row &Table::sourceRow(int index)
{
    if (index < 0 || index >= m_keyCount)
        throw DatasetError("Row " + QString::number(index) + " out of range");
    if (!m_rows[size_t(index)])
        fetchPage(index);
    return *m_rows[size_t(index)];
}

// ---- open / close -------------------------------------------------------------

void Table::doOpen()
{
    if (!m_db.isValid() || !m_db.isOpen())
        throw DatasetError("No open connection for table '" + m_tableName + "'");
    m_statements.setConnection(m_db);
    readMetadata();
    removeAutoFields();
    for (const Column &c : m_columns) {
        Field &f = addDataField(c.name, c.type);
        if (!f.m_sizeFixed)
            f.m_size = c.size;
        f.m_precision = c.precision;
        f.m_columnLargest = c.largest;
        f.m_fixedChar = c.fixedChar;
        if (f.m_autoCreated) {
            f.m_required = c.notNull && !c.hasDefault && !c.identity && !c.computed;
            f.m_readOnly = c.computed;
        } else {
            f.m_required = f.m_required || (c.notNull && !c.hasDefault && !c.identity && !c.computed);
            f.m_readOnly = f.m_readOnly || c.computed;
        }
    }
    // the table's columns only the program changes, whatever window opened it
    ApplyProgramColumns(*this, m_tableName);
    finishFieldList();
    if (m_master)
        m_masterValues = masterValues();
    buildKeyLayout();
    runKeyQuery();
}

void Table::doClose()
{
    m_cursor.close();
    m_keys.clear();
    m_rows.clear();
    m_keyCount = 0;
}

void Table::sourceRefresh()
{
    const int had = m_keyCount;
    runKeyQuery();
    readKeys(std::max(had - 1, 0));
}

void Table::sourceFilterChanged()
{
    runKeyQuery();
}

bool Table::sqlCanFilter(const Filter &filter) const
{
    for (const QString &name : filter.fieldNames()) {
        const int c = columnIndex(name);
        if (c < 0 || m_columns[size_t(c)].blob)
            return false;
    }
    return true;
}

void Table::setIndexFieldNames(const QString &names)
{
    if (names.trimmed().toUpper() == m_indexFieldNames.trimmed().toUpper()) {
        m_indexFieldNames = names;
        return;
    }
    if (!active()) {
        m_indexFieldNames = names;
        return;
    }
    checkBrowseMode();
    const QString previous = m_indexFieldNames;
    const Bookmark mark = bookmark();
    m_indexFieldNames = names;
    try {
        buildKeyLayout();
    } catch (...) {
        m_indexFieldNames = previous;
        buildKeyLayout();
        throw;
    }
    runKeyQuery();
    {
        DisableHandlers quiet(*this, ScrollHandlers);
        reopenRows();
    }
    if (!mark.isNull() && bookmarkValid(mark))
        gotoBookmark(mark);
    else
        first();
}

void Table::setRange(const QVariantList &start, const QVariantList &end)
{
    if (active())
        checkBrowseMode();
    m_rangeStart = start;
    m_rangeEnd = end;
    m_ranged = true;
    if (active()) {
        runKeyQuery();
        reopenRows();
    }
}

void Table::cancelRange()
{
    if (!m_ranged)
        return;
    if (active())
        checkBrowseMode();
    m_ranged = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    if (active()) {
        runKeyQuery();
        reopenRows();
    }
}

// ---- master / detail ----------------------------------------------------------

void Table::setMasterSource(Dataset *master, const QString &masterFields, const QString &detailFields)
{
    clearMasterSource();
    if (!master)
        return;
    m_master = master;
    m_masterFields = splitFieldNames(masterFields);
    m_detailFields = splitFieldNames(detailFields);
    if (m_masterFields.size() != m_detailFields.size() || m_masterFields.isEmpty())
        throw DatasetError("Master and detail fields do not match");
    m_masterConnections << connect(master, &Dataset::currentRowChanged, this, [this] { masterMoved(); })
                        << connect(master, &Dataset::rowsReset, this, [this] { masterMoved(); })
                        << connect(master, &Dataset::rowChanged, this, [this] { masterMoved(); })
                        << connect(master, &Dataset::rowMoved, this, [this] { masterMoved(); });
    if (active()) {
        m_masterValues = masterValues();
        runKeyQuery();
        reopenRows();
    }
}

void Table::clearMasterSource()
{
    for (const auto &c : m_masterConnections)
        disconnect(c);
    m_masterConnections.clear();
    const bool had = m_master;
    m_master = nullptr;
    m_masterValues.clear();
    if (had && active()) {
        runKeyQuery();
        reopenRows();
    }
}

QVariantList Table::masterValues() const
{
    if (!m_master || !m_master->active() || (m_master->row() < 0 && !m_master->inEditMode()))
        return {};
    QVariantList out;
    for (const QString &name : m_masterFields) {
        const QVariant v = m_master->fieldByName(name).asVariant();
        if (v.isNull())
            return {};
        out << v;
    }
    return out;
}

void Table::masterMoved()
{
    if (!active() || !m_master)
        return;
    const QVariantList values = masterValues();
    if (values == m_masterValues)
        return;
    checkBrowseMode();
    m_masterValues = values;
    runKeyQuery();
    reopenRows();
}

void Table::initNewRow(Row &row)
{
    if (!m_master || m_masterValues.isEmpty())
        return;
    for (int i = 0; i < m_detailFields.size(); ++i) {
        Field &f = fieldByName(m_detailFields.at(i));
        row[f.index()] = f.convert(m_masterValues.at(i));
    }
}

// ---- writing ------------------------------------------------------------------

int Table::compareEntries(const QVariantList &a, const QVariant *b) const
{
    for (int i = 0; i < m_keyWidth; ++i) {
        const QVariant &x = a.at(i);
        const QVariant &y = b[i];
        const bool xn = x.isNull(), yn = y.isNull();
        if (xn || yn) {
            if (xn && yn)
                continue;
            return xn ? -1 : 1;   // the engine puts nulls first
        }
        const int c = compareValues(x, y, false);
        if (c != 0)
            return c;
    }
    return 0;
}

int Table::sortedPosition(const QVariantList &entry)
{
    const auto search = [&] {
        int lo = 0, hi = m_keyCount;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (compareEntries(entry, &m_keys[size_t(mid) * size_t(m_keyWidth)]) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    int pos = search();
    if (pos == m_keyCount && !sourceComplete()) {
        // it belongs beyond the keys read so far: read the rest first
        readKeys(std::numeric_limits<int>::max() - 1);
        pos = search();
    }
    return pos;
}

void Table::insertEntry(int pos, const QVariantList &entry, Row row)
{
    m_keys.insert(m_keys.begin() + ptrdiff_t(pos) * m_keyWidth, entry.begin(), entry.end());
    m_rows.insert(m_rows.begin() + pos, std::make_unique<Row>(std::move(row)));
    ++m_keyCount;
}

void Table::eraseEntry(int pos)
{
    const auto first = m_keys.begin() + ptrdiff_t(pos) * m_keyWidth;
    m_keys.erase(first, first + m_keyWidth);
    m_rows.erase(m_rows.begin() + pos);
    --m_keyCount;
}

QString Table::pkCondition(QVariantList *values, const QVariantList &pk, const Row *oldRow) const
{
    QStringList parts;
    for (int k = 0; k < m_pk.size(); ++k) {
        if (m_keyed) {
            parts << quoteIdentifier(m_pk.at(k)) + " = ?";
            values->append(pk.at(k));
        } else {
            parts << quoteIdentifier(m_pk.at(k)) + " IS NOT DISTINCT FROM ?";
            values->append(oldRow ? oldRow->at(columnIndex(m_pk.at(k))) : pk.at(k));
        }
    }
    return parts.join(" AND ") + (m_keyed ? QString() : QStringLiteral(" ROWS 1"));
}

detail::WrittenRowOf Table::savedRow(const Row &buffer, bool keyReturned) const
{
    if (!m_keyed || m_pk.isEmpty())
        return {};   // a keyless row is not told apart from its twins
    QStringList parts;
    QVariantList key;
    for (const QString &k : m_pk) {
        parts << quoteIdentifier(k) + " = ?";
        key << buffer.at(columnIndex(k));
    }
    const QString table = m_tableName, condition = parts.join(" AND ");
    return [table, condition, key, keyReturned](const QVariantList &returned) {
        return detail::WrittenRow{table, condition, keyReturned ? returned.mid(0, key.size()) : key};
    };
}

int Table::sourceInsert(Row &buffer, int)
{
    const int n = int(m_columns.size());
    QByteArray mask(n, '0');
    QVariantList values;
    bool keyMissing = false;
    for (int c = 0; c < n; ++c) {
        const Column &col = m_columns[size_t(c)];
        // a program column holds only what the program set (a control cannot
        // set it): a new row's number, the quantities its rules work out
        if (col.computed || (field(c).readOnly() && !programColumns().contains(col.name.toUpper())))
            continue;
        if (!buffer.at(c).isNull()) {
            mask[c] = '1';
            QVariant v = buffer.at(c);
            if (col.textBlob)
                v = v.toString().toUtf8();
            values << v;
        } else if (m_keyed && m_pk.contains(col.name)) {
            keyMissing = true;   // filled by the database (identity or trigger)
        }
    }
    if (keyMissing)
        mask += 'R';
    QString &sql = m_insertSql[mask];
    if (sql.isEmpty()) {
        QStringList cols, marks;
        for (int c = 0; c < n; ++c) {
            if (mask.at(c) == '1') {
                cols << quoteIdentifier(m_columns[size_t(c)].name);
                marks << QStringLiteral("?");
            }
        }
        sql = "INSERT INTO " + quoteIdentifier(m_tableName) + " (" + cols.join(", ") + ") VALUES ("
              + marks.join(", ") + ")";
        if (keyMissing) {
            QStringList ret;
            for (const QString &k : m_pk)
                ret << quoteIdentifier(k);
            sql += " RETURNING " + ret.join(", ");
        }
    }
    if (keyMissing) {
        const QVariantList back = m_statements.execReturning(sql, values, savedRow(buffer, true));
        for (int k = 0; k < m_pk.size() && k < back.size(); ++k)
            buffer[columnIndex(m_pk.at(k))] = back.at(k);
    } else {
        m_statements.exec(sql, values, savedRow(buffer, false));
    }
    Row row = buffer;
    computeFields(row);
    const QVariantList entry = entryOf(row);
    const int pos = sortedPosition(entry);
    if (!sourceComplete()) {
        QVariantList pk;
        for (int p : m_pkInEntry)
            pk << entry.at(p);
        m_addedSinceQuery.insert(keyString(pk));
    }
    insertEntry(pos, entry, std::move(row));
    return pos;
}

// The same stored value: text as the engine compares it (trailing blanks do
// not count), everything else as read.
bool Table::sameStored(const Column &col, const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an && bn;
    if (col.type == QMetaType::QString)
        return col.textBlob ? a.toString() == b.toString() : rtrim(a.toString()) == rtrim(b.toString());
    if (col.type == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (col.type == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    return a == b;
}

// What a column's value is bound as: a text blob goes as its UTF-8 bytes.
static QVariant boundValue(bool textBlob, const QVariant &v)
{
    return textBlob && !v.isNull() ? QVariant(v.toString().toUtf8()) : v;
}

// A save writes on what its user saw: each column written is written only
// while the row still holds the value the window read when the edit began
// (or already holds the value written, which loses nothing). Equality is the
// engine's own (IS NOT DISTINCT FROM, blobs included); a number comes back
// exactly as it was read: a double bit for bit, an exact numeric by its
// decimal text. When another user changed one of those columns meanwhile no
// row matches: the save is refused, the row is read again, and the fields
// the user did not change show it as it is now. Columns the user did not
// change are never written, and neither is one set back to what was read.
// What beforePost sets (who saved, and when) is the save's own stamp: it is
// written with the save, on no condition, so two users who change different
// fields of one record both save. A value the field rules worked out from
// other columns (a discount's offer price from the price) is written on what
// those columns held as well: the columns the rules read are in the
// condition, unwritten, so a price another user changed refuses the save.
int Table::sourceUpdate(int index, Row &buffer, const std::vector<bool> &changed)
{
    const int n = int(m_columns.size());
    Row &seen = editBaseline();
    const Row &baseline = seen.size() >= n ? seen : *m_rows[size_t(index)];
    const std::vector<bool> &typed = changedBeforePost();
    const std::vector<bool> read = detail::RuleReads(*this);
    // '1': written on condition, '2': the save's own stamp, written as it is,
    // '3': not written, read by the rules of what was
    QByteArray mask(n, '0');
    QVariantList values, conditions;
    for (int c = 0; c < n; ++c) {
        const Column &col = m_columns[size_t(c)];
        if (!changed[size_t(c)] || col.computed || sameStored(col, buffer.at(c), baseline.at(c))) {
            if (m_keyed && !col.computed && size_t(c) < read.size() && read[size_t(c)]) {
                mask[c] = '3';
                conditions << boundValue(col.textBlob, baseline.at(c));
            }
            continue;
        }
        const bool stamp = m_keyed && size_t(c) < typed.size() && !typed[size_t(c)];
        mask[c] = stamp ? '2' : '1';
        values << boundValue(col.textBlob, buffer.at(c));
        if (m_keyed && !stamp)
            conditions << boundValue(col.textBlob, baseline.at(c)) << boundValue(col.textBlob, buffer.at(c));
    }
    if (mask.contains('1') || mask.contains('2')) {
        QString &sql = m_updateSql[mask];
        QVariantList where;
        const QString cond = pkCondition(&where, pkOfEntry(index), &baseline);
        if (sql.isEmpty()) {
            QStringList sets, unchanged;
            for (int c = 0; c < n; ++c) {
                if (mask.at(c) == '0')
                    continue;
                const QString name = quoteIdentifier(m_columns[size_t(c)].name);
                if (mask.at(c) == '3') {
                    unchanged << name + " IS NOT DISTINCT FROM ?";
                    continue;
                }
                sets << name + " = ?";
                if (m_keyed && mask.at(c) == '1')
                    unchanged << "(" + name + " IS NOT DISTINCT FROM ? OR " + name + " IS NOT DISTINCT FROM ?)";
            }
            // (a keyless row is known by all its columns as read already)
            const QString seenCond = unchanged.isEmpty() ? QString() : " AND " + unchanged.join(" AND ");
            sql = "UPDATE " + quoteIdentifier(m_tableName) + " SET " + sets.join(", ") + " WHERE " + cond + seenCond;
        }
        // (proven by the key it leaves the row with)
        const int affected = m_statements.exec(sql, values + where + conditions, savedRow(buffer, false));
        if (affected == 0) {
            showRowAfresh(index, buffer, changed);
            throw RecordChanged();
        }
    }
    Row row = buffer;
    computeFields(row);
    const QVariantList entry = entryOf(row);
    const QVariant *old = &m_keys[size_t(index) * size_t(m_keyWidth)];
    bool keyChanged = false;
    for (int i = 0; i < m_keyWidth && !keyChanged; ++i)
        keyChanged = compareValues(entry.at(i), old[i], false) != 0 || entry.at(i).isNull() != old[i].isNull();
    if (!keyChanged) {
        m_rows[size_t(index)] = std::make_unique<Row>(std::move(row));
        return index;
    }
    if (!sourceComplete()) {
        QVariantList pk;
        for (int p : m_pkInEntry)
            pk << entry.at(p);
        m_addedSinceQuery.insert(keyString(pk));
        m_removedSinceQuery.insert(keyString(pkOfEntry(index)));
    }
    eraseEntry(index);
    const int pos = sortedPosition(entry);
    insertEntry(pos, entry, std::move(row));
    return pos;
}

void Table::showRowAfresh(int index, Row &buffer, const std::vector<bool> &changed)
{
    if (!m_keyed)
        return;   // the row is known by the values that changed
    QVariantList where;
    const QString cond = pkCondition(&where, pkOfEntry(index), nullptr);
    auto q = detail::select(m_db, "SELECT " + m_selectList + " FROM " + quoteIdentifier(m_tableName) + " WHERE " + cond,
                            where);
    if (!q.next())
        return;   // deleted meanwhile: the record shows what it was
    const int n = int(m_columns.size());
    QVariantList vals;
    for (int c = 0; c < n; ++c)
        vals << q.value(c);
    q.finish();
    Row row = rowFromValues(vals);
    computeFields(row);
    countFetched(1);
    // the user's own changes stay in the edit, still written only over
    // what the user saw; the rest of the record is the row as it is now.
    // What the rules read stays in the condition as the user saw it: the
    // values worked out from it are still those of the old one.
    Row &seen = editBaseline();
    const std::vector<bool> read = detail::RuleReads(*this);
    for (int c = 0; c < n; ++c) {
        if (changed[size_t(c)])
            continue;
        buffer[c] = row.at(c);
        if (c < seen.size() && !(size_t(c) < read.size() && read[size_t(c)]))
            seen[c] = row.at(c);
    }
    m_rows[size_t(index)] = std::make_unique<Row>(std::move(row));
}

void Table::sourceDelete(int index)
{
    QVariantList where;
    const Row oldRow = sourceRow(index);
    const QString cond = pkCondition(&where, pkOfEntry(index), &oldRow);
    m_statements.exec("DELETE FROM " + quoteIdentifier(m_tableName) + " WHERE " + cond, where);
    if (!sourceComplete())
        m_removedSinceQuery.insert(keyString(pkOfEntry(index)));
    eraseEntry(index);
}

bool Table::canModify() const
{
    return writesAsOwner() || !IsGuardedTable(m_tableName);
}

void Table::emptyTable()
{
    if (!canModify())
        throw DatasetError("Cannot modify a read-only dataset");
    if (active())
        checkBrowseMode();
    readMetadata();
    m_statements.setConnection(m_db);
    m_statements.exec("DELETE FROM " + quoteIdentifier(m_tableName), {});
    if (active()) {
        runKeyQuery();
        reopenRows();
    }
}

// ---- searching ----------------------------------------------------------------

QVariantList Table::sourceKey(int index)
{
    if (index < 0 || index >= m_keyCount)
        return {};
    return pkOfEntry(index);
}

int Table::sourceFind(const QVariantList &key)
{
    if (key.size() != m_pk.size())
        return -1;
    const QString wanted = keyString(key);
    for (int i = 0;; ++i) {
        if (i >= m_keyCount && !sourceFetchTo(i))
            return -1;
        if (keyString(pkOfEntry(i)) == wanted)
            return i;
    }
}

std::optional<int> Table::sourceLocate(const QStringList &fields, const QVariantList &values, LocateOptions options)
{
    if (!m_keyed)
        return std::nullopt;
    QStringList conds;
    QVariantList params;
    QStringList exactKeyFields;   // key columns the search names whole, as stored
    for (int i = 0; i < fields.size(); ++i) {
        const int c = columnIndex(fields.at(i));
        if (c < 0 || m_columns[size_t(c)].blob)
            return std::nullopt;   // calculated, lookup or memo: scan the rows
        const Column &col = m_columns[size_t(c)];
        const QString name = quoteIdentifier(col.name);
        const QVariant &raw = values.at(i);
        if (raw.isNull() || (raw.typeId() == QMetaType::QString && raw.toString().isEmpty())) {
            conds << name + " IS NULL";
            continue;
        }
        const bool text = col.type == QMetaType::QString;
        const bool ci = text && (options & CaseInsensitive);
        const bool partial = text && (options & PartialKey);
        QVariant v = text ? QVariant(raw.toString()) : field(c).convert(raw);
        // a text longer than the column matches nothing (the engine would
        // refuse the parameter instead)
        if (text && col.size > 0 && rtrim(v.toString()).size() > col.size)
            return -1;
        if (partial) {
            conds << (ci ? "UPPER(" + name + ") STARTING WITH UPPER(?)" : name + " STARTING WITH ?");
        } else if (ci) {
            conds << "UPPER(" + name + ") = UPPER(?)";
        } else {
            conds << name + " = ?";
            if (m_pk.contains(col.name))
                exactKeyFields << col.name;
        }
        params << v;
    }
    // A search naming the whole key finds one row at most: asked without the
    // key order, the engine goes to it by the key's index instead of walking
    // the order's index to it.
    exactKeyFields.removeDuplicates();
    const bool oneRow = exactKeyFields.size() == m_pk.size();
    QString where;
    QVariantList whereValues;
    buildWhere(&where, &whereValues);
    where = where.isEmpty() ? " WHERE " + conds.join(" AND ") : where + " AND " + conds.join(" AND ");
    // The found row's whole key entry (order columns and key), so that its
    // place in the key list is found by halving, not by a walk from the start.
    QStringList entryCols;
    for (const QString &k : m_keyCols)
        entryCols << quoteIdentifier(k);
    auto q = detail::select(m_db,
                                 "SELECT FIRST 1 " + entryCols.join(", ") + " FROM " + quoteIdentifier(m_tableName)
                                     + where + (oneRow ? QString() : m_orderBy),
                                 whereValues + params);
    if (!q.next())
        return -1;
    QVariantList entry;
    for (int i = 0; i < m_keyWidth; ++i) {
        QVariant v = q.value(i);
        const Column &c = m_columns[size_t(m_keyColumnIndex[size_t(i)])];
        if (c.textBlob && v.typeId() == QMetaType::QByteArray)
            v = QString::fromUtf8(v.toByteArray());
        else if (c.fixedChar)
            v = fixChar(v, c.size);
        entry << v;
    }
    q.finish();
    QVariantList key;
    for (int p : m_pkInEntry)
        key << entry.at(p);
    const QString wanted = keyString(key);
    // the keys up to the entry's place are read, as a walk would read them
    while (!sourceComplete()
           && (m_keyCount == 0 || compareEntries(entry, &m_keys[size_t(m_keyCount - 1) * size_t(m_keyWidth)]) > 0))
        readKeys(m_keyCount + KeyBatch - 1);
    int lo = 0, hi = m_keyCount;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareEntries(entry, &m_keys[size_t(mid) * size_t(m_keyWidth)]) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < m_keyCount && keyString(pkOfEntry(lo)) == wanted)
        return lo;
    // the engine orders the values otherwise than this compare does (a
    // collation of its own): the walk finds it all the same
    return sourceFind(key);
}

QVariant Table::lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields)
{
    checkActive();
    const QList<Field *> keys = fieldList(keyFields);
    const QList<Field *> results = fieldList(resultFields);
    if (keys.size() != values.size())
        throw DatasetError("Lookup needs one value per key field");
    bool sqlOk = true;
    for (Field *f : keys + results)
        sqlOk = sqlOk && f->isData() && !m_columns[size_t(f->index())].blob;
    if (!sqlOk || needsClientFilter())
        return Dataset::lookup(keyFields, values, resultFields);
    QString where;
    QVariantList params;
    buildWhere(&where, &params);
    QStringList conds;
    for (int i = 0; i < keys.size(); ++i) {
        if (values.at(i).isNull()) {
            conds << quoteIdentifier(keys[i]->name()) + " IS NULL";
        } else {
            conds << quoteIdentifier(keys[i]->name()) + " = ?";
            params << keys[i]->convert(values.at(i));
        }
    }
    where = where.isEmpty() ? " WHERE " + conds.join(" AND ") : where + " AND " + conds.join(" AND ");
    QStringList cols;
    for (Field *f : results)
        cols << quoteIdentifier(f->name());
    auto q = detail::select(
        m_db, "SELECT FIRST 1 " + cols.join(", ") + " FROM " + quoteIdentifier(m_tableName) + where, params);
    if (!q.next())
        return QVariant();
    if (results.size() == 1)
        return q.value(0);
    QVariantList out;
    for (int i = 0; i < results.size(); ++i)
        out << q.value(i);
    return out;
}

} // namespace db
