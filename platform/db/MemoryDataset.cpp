/*
 * Serves rows already held in memory through the Dataset interface. The rows stay as handed over
 * in m_given, and shapeRows builds the served copy in m_rows from them at each open and refresh.
 */
#include "platform/db/MemoryDataset.h"

namespace db {

MemoryDataset::MemoryDataset(QObject *parent) : Dataset(parent) {}

MemoryDataset::~MemoryDataset() = default;

void MemoryDataset::setColumns(std::vector<Column> columns)
{
    m_columns = std::move(columns);
}

void MemoryDataset::setRows(std::vector<Row> rows)
{
    m_given = std::move(rows);
    if (active())
        refresh();
}

void MemoryDataset::doOpen()
{
    removeAutoFields();
    for (const Column &c : m_columns)
        addDataField(c.name.toUpper(), c.type).setReadOnly(true);
    finishFieldList();
    // Runs after the field list is finished, since rows are sized by fieldCount().
    shapeRows();
}

void MemoryDataset::doClose()
{
    m_rows.clear();
}

const Row &MemoryDataset::sourceRow(int index)
{
    if (!sourceFetchTo(index))
        throw DatasetError("Row " + QString::number(index) + " out of range");
    return m_rows[size_t(index)];
}

void MemoryDataset::sourceRefresh()
{
    shapeRows();
}

void MemoryDataset::shapeRows()
{
    m_rows.clear();
    m_rows.reserve(m_given.size());
    for (const Row &given : m_given) {
        Row row = given;
        // Pads short rows, cuts surplus values and gives calculated fields their slots before
        // computeFields runs.
        row.resize(fieldCount());
        computeFields(row);
        m_rows.push_back(std::move(row));
    }
}

} // namespace db
