#pragma once
// A read-only dataset over rows held in memory: what a report or a grid
// walks when the rows come from a work table of the machine (SQLite) or are
// made by code, rather than from one of the shared databases.
#include "platform/db/Dataset.h"

#include <vector>

namespace db {

class MemoryDataset : public Dataset {
    Q_OBJECT
public:
    struct Column {
        QString name;
        QMetaType::Type type = QMetaType::QString;
    };

    explicit MemoryDataset(QObject *parent = nullptr);
    ~MemoryDataset() override;

    // The columns take effect at the next open; the rows at once (an open
    // dataset goes back to its first row). Each row holds one value per
    // column, in column order; missing values are null.
    void setColumns(std::vector<Column> columns);
    void setRows(std::vector<Row> rows);

protected:
    void doOpen() override;
    void doClose() override;
    int sourceCount() const override { return int(m_rows.size()); }
    bool sourceComplete() const override { return true; }
    bool sourceFetchTo(int index) override { return index >= 0 && index < int(m_rows.size()); }
    const Row &sourceRow(int index) override;
    void sourceRefresh() override;

private:
    void shapeRows();

    std::vector<Column> m_columns;
    std::vector<Row> m_given;   // as handed over
    std::vector<Row> m_rows;    // sized to the fields, calculated values filled
};

} // namespace db
