/*
 * Runs SQL with named parameters and serves the result as a forward-read dataset. parse turns the
 * text into a positional form plus an order list, from which boundValues supplies the values for
 * both open and execSql. Rows are pulled from the cursor on demand and kept in m_rows. With a
 * master set, doOpen copies its field values into the parameters, and masterMoved reopens the
 * query when those values differ.
 */
#include "Query.h"


namespace db {

Query::Query(QObject *parent) : Dataset(parent) {}

Query::Query(Database connection, const QString &sql, QObject *parent) : Dataset(parent)
{
    setConnection(connection);
    setSql(sql);
}

Query::~Query()
{
    // Done here because QObject's own destructor would disconnect only after the members
    // masterMoved uses are gone.
    for (const auto &c : m_masterConnections)
        disconnect(c);
}

void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    parse();
}

void Query::parse()
{
    // The old parameters are kept aside so that their values can pass to new ones of the same
    // name. The Param objects themselves are replaced, so pointers and references from findParam
    // or paramByName do not outlive a setSql.
    std::vector<std::unique_ptr<Param>> old = std::move(m_params);
    m_params.clear();
    m_paramOrder.clear();
    const QString head = m_sql.trimmed().left(16).toUpper();
    // procedure and trigger bodies use ":name" for their own variables
    if (head.startsWith("EXECUTE BLOCK") || head.startsWith("CREATE") || head.startsWith("ALTER")
        || head.startsWith("RECREATE")) {
        // The text goes out as it stands, with no parameters and so no bound values.
        m_positional = m_sql;
        return;
    }
    QString out;
    out.reserve(m_sql.size());
    const QString &s = m_sql;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = i++;
            while (i < s.size()) {
                if (s.at(i) == c) {
                    // A doubled quote stands for a quote inside the text and does not end it.
                    if (i + 1 < s.size() && s.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            out += s.mid(start, i - start + 1);
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('-')) {
            const int end = s.indexOf(QLatin1Char('\n'), i);
            out += s.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? s.size() : end;
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            out += s.mid(i, end < 0 ? -1 : end + 2 - i);
            i = end < 0 ? s.size() : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < s.size()
                   && (s.at(i + 1).isLetter() || s.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_') || s.at(j) == QLatin1Char('$')))
                ++j;
            const QString name = s.mid(i + 1, j - i - 1).toUpper();
            int index = -1;
            for (size_t p = 0; p < m_params.size(); ++p)
                if (m_params[p]->name() == name)
                    index = int(p);
            // A repeated name shares one Param but gets an entry in m_paramOrder for each marker:
            // "A = :X OR B = :Y OR C = :x" gives the parameters X and Y and the order 0, 1, 0.
            if (index < 0) {
                auto param = std::make_unique<Param>(name);
                for (const auto &o : old)
                    if (o->name() == name)
                        param->setValue(o->value());
                m_params.push_back(std::move(param));
                index = int(m_params.size()) - 1;
            }
            m_paramOrder.push_back(index);
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    m_positional = out;
}

Param *Query::findParam(const QString &name)
{
    // The name is tried as given first; the trimmed upper-case form, which matches how parse
    // stores names, is built only if that fails.
    for (const auto &p : m_params)
        if (p->name() == name)
            return p.get();
    const QString upper = name.trimmed().toUpper();
    for (const auto &p : m_params)
        if (p->name() == upper)
            return p.get();
    return nullptr;
}

Param &Query::paramByName(const QString &name)
{
    Param *p = findParam(name);
    if (!p)
        throw DatasetError("Parameter '" + name + "' not found");
    return *p;
}

QVariantList Query::boundValues() const
{
    // One value per marker, not per parameter, so a name used twice is bound twice.
    QVariantList values;
    values.reserve(qsizetype(m_paramOrder.size()));
    for (int index : m_paramOrder)
        values << m_params[size_t(index)]->value();
    return values;
}

int Query::execSql()
{
    if (m_sql.trimmed().isEmpty())
        throw DatasetError("No SQL statement available");
    if (!m_db.isValid() || !m_db.isOpen())
        throw DatasetError("No open connection for the query");
    m_statements.setConnection(m_db);
    return m_statements.exec(m_positional, boundValues());
}

void Query::doOpen()
{
    if (m_sql.trimmed().isEmpty())
        throw DatasetError("No SQL statement available");
    if (!m_db.isValid() || !m_db.isOpen())
        throw DatasetError("No open connection for the query");
    if (m_master) {
        m_masterValues.clear();
        // A master in edit mode counts as having a row even when row() is negative. With no row,
        // the matching parameters are set to null instead of keeping the last row's values.
        const bool masterRow = m_master->active() && (m_master->row() >= 0 || m_master->inEditMode());
        for (const auto &p : m_params) {
            if (Field *f = m_master->findField(p->name())) {
                p->setValue(masterRow ? f->asVariant() : QVariant());
                // Remembered so that masterMoved can tell whether a signal really changed an input
                // of this query.
                m_masterValues << p->value();
            }
        }
    }
    m_rows.clear();
    // Opened before the automatic fields are removed: the new ones are built from the cursor's
    // columns, and if opening throws, the old ones are still there.
    m_cursor.open(m_db, m_positional, boundValues());
    removeAutoFields();
    for (const fb::Column &c : m_cursor.columns()) {
        const QMetaType::Type type = c.metaType();
        QString name = c.name.toUpper();
        // a name used twice ("SELECT A.X, B.X") gets a number, as grids show it
        if (findField(name) && findField(name)->index() <= -2) {
            // Counts up to the first free name, so three columns X become X, X_1 and X_2.
            int n = 1;
            while (findField(name + "_" + QString::number(n)))
                ++n;
            name += "_" + QString::number(n);
        }
        Field &f = addDataField(name, type);
        if (type == QMetaType::QString && !f.m_sizeFixed)
            f.m_size = c.charLength();
        f.m_fixedChar = c.fixedChar();
        // A negative scale counts decimal places: -2 gives a precision of 2.
        f.m_precision = type == QMetaType::Double && c.scale < 0 ? -c.scale : 0;
        f.m_readOnly = true;
    }
    finishFieldList();
}

void Query::doClose()
{
    m_cursor.close();
    m_rows.clear();
}

// Reads until the row at index is held or the cursor ends: with 10 rows held, index 12 reads three
// more. A negative index reads nothing and returns true, which is why sourceRow checks for it
// separately.
bool Query::sourceFetchTo(int index)
{
    // CHAR values come padded to their length from the client layer.
    Row row;
    // room for the calculated fields too, so that adding them moves nothing
    row.reserve(fieldCount());
    while (int(m_rows.size()) <= index && m_cursor.next(&row)) {
        // The calculated fields need their slots before computeFields fills them.
        row.resize(fieldCount());
        computeFields(row);
        m_rows.push_back(std::move(row));
        row = Row();
        row.reserve(fieldCount());
        countFetched(1);
    }
    return index < int(m_rows.size());
}

const Row &Query::sourceRow(int index)
{
    if (index < 0 || !sourceFetchTo(index))
        throw DatasetError("Row " + QString::number(index) + " out of range");
    // The reference points into m_rows, so it holds only until a further fetch grows the vector or
    // a refresh or close clears it.
    return m_rows[size_t(index)];
}

void Query::sourceRefresh()
{
    const int had = int(m_rows.size());
    m_rows.clear();
    m_cursor.open(m_db, m_positional, boundValues());
    // Reads back as many rows as were held before, or fewer if the result is now shorter. With
    // none held this asks for -1 and reads nothing.
    sourceFetchTo(had - 1);
}

void Query::setMasterSource(Dataset *master)
{
    for (const auto &c : m_masterConnections)
        disconnect(c);
    m_masterConnections.clear();
    // Setting a master does not run the query; its values are taken at the next open or when one
    // of the signals below arrives.
    m_master = master;
    if (!master)
        return;
    m_masterConnections << connect(master, &Dataset::currentRowChanged, this, [this] { masterMoved(); })
                        << connect(master, &Dataset::rowsReset, this, [this] { masterMoved(); })
                        << connect(master, &Dataset::rowChanged, this, [this] { masterMoved(); })
                        << connect(master, &Dataset::rowMoved, this, [this] { masterMoved(); });
}

void Query::masterMoved()
{
    if (!active() || !m_master)
        return;
    // Collected in the same order and by the same null rule as in doOpen, so the two lists compare
    // directly. If the master's CODE stays 7 while another column changes, nothing runs; a change
    // to 8 reopens the query.
    QVariantList values;
    const bool masterRow = m_master->active() && (m_master->row() >= 0 || m_master->inEditMode());
    for (const auto &p : m_params)
        if (Field *f = m_master->findField(p->name()))
            values << (masterRow ? f->asVariant() : QVariant());
    if (values == m_masterValues)
        return;
    close();
    open();
}

} // namespace db
