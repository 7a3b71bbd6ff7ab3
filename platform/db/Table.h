#pragma once
// A dataset over one table of a database, read by key.
//
// Opening reads the keys of the rows in the current order (the index field
// names, then the primary key), a few hundred at a time as they are needed;
// the rows themselves are read by key in pages of 50 when they are visited or
// shown. Ranges, master links and filters the database can apply become the
// WHERE clause of that key query, with bound values; Locate asks the
// database for the first matching key. Post writes INSERT, or UPDATE of the
// changed fields by primary key, through statements prepared once.
//
// A table without a primary key (or unique constraint) is read whole, row by
// row as needed, and its rows are changed by matching every column.
#include "platform/db/Dataset.h"
#include "platform/db/Statements.h"

#include <QPointer>
#include <QSet>

namespace db {

class Table : public Dataset {
    Q_OBJECT
public:
    explicit Table(QObject *parent = nullptr);
    Table(Database connection, const QString &tableName, QObject *parent = nullptr);
    ~Table() override;

    void setTableName(const QString &name);
    const QString &tableName() const { return m_tableName; }

    // Key order, "M_DESC" or "M_GROUP;M_CODE"; empty for primary key order.
    // May change while open: the current row stays current.
    void setIndexFieldNames(const QString &names);
    const QString &indexFieldNames() const { return m_indexFieldNames; }

    // Limits the rows to those whose index fields (the first start.size() of
    // them, or of the primary key when no index fields are set) lie between
    // start and end, both included.
    void setRange(const QVariantList &start, const QVariantList &end);
    void cancelRange();
    bool hasRange() const { return m_ranged; }

    // The detail side of a master-detail link: only rows whose detailFields
    // equal the master's current masterFields; follows the master's moves. A
    // new row takes the master's values.
    void setMasterSource(Dataset *master, const QString &masterFields, const QString &detailFields);
    void clearMasterSource();
    Dataset *masterSource() const { return m_master; }

    // Primary key (or first unique constraint) columns; empty when there is none.
    QStringList primaryKey();
    // Deletes every row of the table.
    void emptyTable();

    QVariant lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields) override;

    // Keys read from the database so far (rowsFetched() counts whole rows).
    qint64 keysFetched() const { return m_keysFetched; }

protected:
    void doOpen() override;
    void doClose() override;
    int sourceCount() const override { return m_keyCount; }
    bool sourceComplete() const override { return !m_cursor.isOpen() || m_cursor.atEnd(); }
    bool sourceFetchTo(int index) override;
    const Row &sourceRow(int index) override;
    bool sourceRowRead(int index) const override;
    bool sourceReread(const std::vector<int> &indexes) override;
    // False over a table a layer above owns the writes of (GuardedTables.h),
    // unless the owner made this dataset.
    bool canModify() const override;
    // True for the datasets the owner of a guarded table makes.
    virtual bool writesAsOwner() const { return false; }
    int sourceInsert(Row &buffer, int hint) override;
    int sourceUpdate(int index, Row &buffer, const std::vector<bool> &changed) override;
    void sourceDelete(int index) override;
    void sourceRefresh() override;
    QVariantList sourceKey(int index) override;
    int sourceFind(const QVariantList &key) override;
    std::optional<int> sourceLocate(const QStringList &fields, const QVariantList &values,
                                    LocateOptions options) override;
    void sourceFilterChanged() override;
    bool sqlCanFilter(const Filter &filter) const override;
    void initNewRow(Row &row) override;

private:
    struct Column {
        QString name;
        QMetaType::Type type = QMetaType::UnknownType;
        int size = 0;
        int precision = 0;
        double largest = 0;   // the largest magnitude a number column holds; 0: no bound of its own
        bool notNull = false;
        bool hasDefault = false;
        bool computed = false;
        bool identity = false;
        bool fixedChar = false;
        bool textBlob = false;
        bool blob = false;
    };

    void readMetadata();
    void buildKeyLayout();
    void buildWhere(QString *sql, QVariantList *values) const;
    void runKeyQuery();
    void readKeys(int upTo);
    void fetchPage(int index);
    void fetchRows(const std::vector<int> &want);
    Row rowFromValues(const QVariantList &values) const;
    QVariantList entryOf(const Row &row) const;
    QVariantList pkOfEntry(int index) const;
    QString keyString(const QVariantList &pk) const;
    int compareEntries(const QVariantList &a, const QVariant *b) const;
    int sortedPosition(const QVariantList &entry);
    void insertEntry(int pos, const QVariantList &entry, Row row);
    void eraseEntry(int pos);
    QString pkCondition(QVariantList *values, const QVariantList &pk, const Row *oldRow) const;
    // The row a save writes, by the key it writes (given back by the
    // database when it fills the key): the proof of the save's own commit.
    detail::WrittenRowOf savedRow(const Row &buffer, bool keyReturned) const;
    static bool sameStored(const Column &col, const QVariant &a, const QVariant &b);
    void showRowAfresh(int index, Row &buffer, const std::vector<bool> &changed);
    void masterMoved();
    QVariantList masterValues() const;
    int columnIndex(const QString &name) const;

    QString m_tableName;
    QString m_indexFieldNames;
    std::vector<Column> m_columns;
    QStringList m_pk;                 // key columns
    bool m_keyed = false;
    bool m_metaRead = false;
    QString m_metaFor;                // connection + table the metadata belongs to
    int m_metaGeneration = -1;
    QString m_selectList;             // all data columns

    // key list: entries of m_keyWidth values (order columns, then the key
    // columns not among them), with the row cache beside it
    QStringList m_keyCols;
    std::vector<int> m_keyColumnIndex;  // column index of each entry value
    std::vector<int> m_pkInEntry;       // where each key column sits in an entry
    int m_keyWidth = 0;
    std::vector<QVariant> m_keys;
    int m_keyCount = 0;
    std::vector<std::unique_ptr<Row>> m_rows;
    detail::Cursor m_cursor;
    QSet<QString> m_addedSinceQuery;    // posted here while the key query is still being read
    QSet<QString> m_removedSinceQuery;
    qint64 m_keysFetched = 0;
    QString m_orderBy;

    QVariantList m_rangeStart, m_rangeEnd;
    bool m_ranged = false;

    QPointer<Dataset> m_master;
    QStringList m_masterFields, m_detailFields;
    QVariantList m_masterValues;
    QList<QMetaObject::Connection> m_masterConnections;

    detail::StatementCache m_statements;
    QHash<QByteArray, QString> m_insertSql, m_updateSql;
};

} // namespace db
