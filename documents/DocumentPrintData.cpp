/*
 * Gathers what a printed document needs and offers it as datasets found by name: the header, its
 * two stores, supplier and user, and the lines with their item texts. Load drives it all: it opens
 * the header first, looks up the master rows by the codes found there, then copies the lines into
 * a memory dataset with extra columns added. Stores come from the system database, user, supplier
 * and items from the application database, header and lines from the stock database. The lookups
 * and the line dataset are reused from one Load to the next, so each Load replaces the previous
 * document's data.
 */
#include "DocumentPrintData.h"

#include "platform/db/Sql.h"

#include <QHash>

namespace documents {

DocumentPrintData::DocumentPrintData(db::Database sys, db::Database app, db::Database stk)
    : m_sys(sys), m_app(app), m_stk(stk)
{
    const QString storeSql = QStringLiteral("SELECT * FROM MAS_STORE WHERE M_CODE = :M_CODE");
    m_store = std::make_unique<db::Query>(sys, storeSql);
    m_storeKey = std::make_unique<db::Query>(sys, storeSql);
    m_user = std::make_unique<db::Query>(app, "SELECT M_CODE, M_DESC, M_ODESC, M_USERGROUP FROM MAS_USER"
                                              " WHERE M_CODE = :M_CODE");
    m_supplier = std::make_unique<db::Query>(app, "SELECT * FROM MAS_SUPPLIER WHERE M_CODE = :M_CODE");
    m_lines = std::make_unique<db::MemoryDataset>();
}

DocumentPrintData::~DocumentPrintData() = default;

QString DocumentPrintData::HeaderSql() const
{
    return QStringLiteral("SELECT * FROM STK_MLEDGER WHERE S_ID = :S_ID");
}

QString DocumentPrintData::HeaderValue(const QString &field) const
{
    // Before the first Load, or when no header row was found, every field reads as empty text, as
    // an unknown column does.
    if (!m_header || !m_header->active() || m_header->isEmpty())
        return QString();
    db::Field *f = m_header->findField(field);
    return f ? f->asString().trimmed() : QString();
}

QVariant DocumentPrintData::StoreValue(const QString &field) const
{
    // Reads the S_STORE_FROM store; the S_STORE_KEY one is reachable only through its dataset.
    if (!m_store->active() || m_store->isEmpty())
        return QVariant();
    db::Field *f = m_store->findField(field);
    return f ? f->value() : QVariant();
}

QStringList DocumentPrintData::datasetNames() const
{
    return {"DBMLedger", "DBSLedger", "DBSupplier", "DBStore", "DBUser", "DBStoreKey"};
}

// The pointers stay owned by this object. "DBMLedger" gives null until the first Load creates the
// header query; an unknown name gives null too.
db::Dataset *DocumentPrintData::dataset(const QString &name)
{
    if (name == "DBMLedger")
        return m_header.get();
    if (name == "DBSLedger")
        return m_lines.get();
    if (name == "DBSupplier")
        return m_supplier.get();
    if (name == "DBStore")
        return m_store.get();
    if (name == "DBUser")
        return m_user.get();
    if (name == "DBStoreKey")
        return m_storeKey.get();
    return nullptr;
}

void DocumentPrintData::Load(const QString &id, bool sortBySku)
{
    if (!m_header)
        m_header = std::make_unique<db::Query>(m_stk, HeaderSql());
    m_header->close();
    m_header->paramByName("S_ID") = id;
    m_header->open();
    const auto openOn = [](db::Query &q, const QString &code) {
        q.close();
        q.paramByName("M_CODE") = code;
        q.open();
    };
    // The header must be open by now, since each code is read from its current row; without a
    // header the lookups run with an empty code.
    openOn(*m_store, HeaderValue("S_STORE_FROM"));
    openOn(*m_storeKey, HeaderValue("S_STORE_KEY"));
    openOn(*m_supplier, HeaderValue("S_SUPPLIER"));
    openOn(*m_user, HeaderValue(UserField()));
    BeforeLines(id);

    // The condition is joined with a bare AND, so one containing OR needs its own parentheses or
    // it would let in lines of other documents.
    const QString condition = LineCondition();
    db::Query q(m_stk, "SELECT * FROM " + LineTable() + " WHERE S_ID = :S_ID" +
                           (condition.isEmpty() ? QString() : " AND " + condition) + " ORDER BY " +
                           (sortBySku ? SkuOrder() : QStringLiteral("S_ID, S_SEQNO")));
    q.paramByName("S_ID") = id;
    q.open();
    // The column order is a contract with the rows built below: stored columns, the five item
    // columns, then the kind's own. Values are appended in exactly that order.
    std::vector<db::MemoryDataset::Column> columns;
    for (int i = 0; i < q.fieldCount(); ++i)
        columns.push_back({q.field(i).name(), q.field(i).type()});
    for (const char *extra : {"LINE_NO", "Description", "Color", "Size", "StockPack"})
        columns.push_back({extra, QMetaType::QString});
    const QStringList kindColumns = ExtraLineColumns();
    for (const QString &extra : kindColumns)
        columns.push_back({extra, ExtraLineColumnType(extra)});
    const int keyIndex = q.fieldByName("S_PLULINKID").index();
    const int seqIndex = q.fieldByName("S_SEQNO").index();
    std::vector<db::Row> rows;
    QStringList keys;
    for (q.first(); !q.eof(); q.next()) {
        db::Row r;
        for (int i = 0; i < q.fieldCount(); ++i)
            r << q.field(i).value();
        if (!keys.contains(r.at(keyIndex).toString()))
            keys << r.at(keyIndex).toString();
        rows.push_back(r);
    }
    // the items' names, attributes, sizes and units, by key in slices (the
    // item master is in another database)
    QHash<QString, QStringList> items;
    // 450 distinct items take three statements, of 200, 200 and 50 keys; a document without lines
    // takes none.
    for (qsizetype from = 0; from < keys.size(); from += 200) {
        QStringList marks;
        QVariantList values;
        for (const QString &k : keys.mid(from, 200)) {
            marks << "?";
            values << k;
        }
        for (const db::Row &u : db::rows(m_app,
                                         "SELECT M_PLULINKID, M_DESC, M_COLOR, M_SIZE, M_STOCKPACK FROM MAS_STOCK"
                                         " WHERE M_PLULINKID IN (" + marks.join(", ") + ")",
                                         values))
            items.insert(u.at(0).toString(), {u.at(1).toString().trimmed(), u.at(2).toString().trimmed(),
                                              u.at(3).toString().trimmed(), u.at(4).toString().trimmed()});
    }
    int n = 0;
    for (db::Row &r : rows) {
        // An item missing from the master gets four empty texts, so the line still prints and the
        // positions below exist.
        const QStringList item = items.value(r.at(keyIndex).toString(), {QString(), QString(), QString(), QString()});
        // LINE_NO counts in the chosen sort order, "1.", "2." and so on, independent of S_SEQNO.
        r << QString::number(++n) + "." << item.at(0) << item.at(1) << item.at(2) << item.at(3);
        if (!kindColumns.isEmpty()) {
            db::Row extra;
            // The kind's values collect in a separate row, so the line stays unchanged while the
            // lookup reads it by the query's column positions.
            const db::Row &stored = r;
            const auto value = [&q, &stored](const QString &column) {
                db::Field *f = q.findField(column);
                return f ? stored.at(f->index()) : QVariant();
            };
            AddLineValues({id, n, r.at(seqIndex).toInt(), r.at(keyIndex).toString().trimmed(), item.at(3), item.at(0),
                           item.at(1), item.at(2), value},
                          extra);
            // Pads what the kind left out: three columns with one value given get two empty texts,
            // keeping the row as wide as the column list.
            while (extra.size() < kindColumns.size())
                extra << QString();
            r << extra;
        }
    }
    m_lines->close();
    m_lines->setColumns(columns);
    m_lines->setRows(std::move(rows));
    m_lines->open();
}

} // namespace documents
