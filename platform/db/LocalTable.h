#pragma once
// An editable dataset over one table of a local work database (SQLite):
// what a dialog's grid types into when its rows live on this machine only.
// The table has an integer key filled by the database; rows are read whole
// in key order (a work table is small), inserted rows go to the end, and
// every post or delete is written at once with bound values.
#include "platform/db/Dataset.h"
#include "platform/db/LocalDb.h"

#include <vector>

namespace db {

class LocalTable : public Dataset {
    Q_OBJECT
public:
    // keyColumn: the table's INTEGER PRIMARY KEY column; read-only here.
    LocalTable(LocalDatabase &database, const QString &table, const QString &keyColumn, QObject *parent = nullptr);
    ~LocalTable() override;

    const QString &tableName() const { return m_table; }

protected:
    void doOpen() override;
    void doClose() override;
    int sourceCount() const override { return int(m_rows.size()); }
    bool sourceComplete() const override { return true; }
    bool sourceFetchTo(int index) override { return index >= 0 && index < int(m_rows.size()); }
    const Row &sourceRow(int index) override;
    bool canModify() const override { return true; }
    int sourceInsert(Row &buffer, int hint) override;
    int sourceUpdate(int index, Row &buffer, const std::vector<bool> &changed) override;
    void sourceDelete(int index) override;
    void sourceRefresh() override;
    QVariantList sourceKey(int index) override;
    int sourceFind(const QVariantList &key) override;

private:
    void readRows();

    LocalDatabase &m_database;
    QString m_table;
    QString m_keyColumn;
    int m_key = -1;          // the key's field index
    QStringList m_columns;   // the table's columns, in field order
    std::vector<Row> m_rows;
};

} // namespace db
