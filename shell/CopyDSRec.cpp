/*
 * Copy() fills a value list parallel to Fields and Paste() writes it back by position, while a
 * watch on the dataset's state triggers the automatic paste.
 */
#include "shell/CopyDSRec.h"

#include "platform/db/Dataset.h"

TCopyRec::TCopyRec(QObject *parent) : QObject(parent) {}

void TCopyRec::setDataset(db::Dataset *dataset)
{
    disconnect(m_stateConnection);
    m_dataset = dataset;
    // A dataset already inserting when attached does not count as entering insert mode.
    m_wasInserting = dataset && dataset->state() == db::Dataset::State::Insert;
    if (dataset)
        m_stateConnection = connect(dataset, &db::Dataset::stateChanged, this, &TCopyRec::DataSourceStateChange);
}

void TCopyRec::Copy()
{
    if (!m_dataset)
        return;
    // Collecting into a local list keeps the previous copy intact if a field name raises an error.
    QVariantList values;
    values.reserve(Fields.size());
    for (const QString &name : std::as_const(Fields))
        values << m_dataset->fieldByName(name).asVariant();
    m_values = values;
    m_copied = !m_values.isEmpty();
}

void TCopyRec::Paste()
{
    if (!m_dataset || !m_copied || m_pasting)
        return;
    // append() changes the state, which with AutoInsert would call Paste() again from inside this
    // one.
    m_pasting = true;
    try {
        if (m_dataset->state() == db::Dataset::State::Browse)
            m_dataset->append();
        // the names as they were at the copy; a name added since has no value
        for (int i = 0; i < Fields.size() && i < m_values.size(); ++i)
            m_dataset->fieldByName(Fields.at(i)).setValue(m_values.at(i));
    } catch (...) {
        m_pasting = false;
        throw;
    }
    m_pasting = false;
}

void TCopyRec::DataSourceStateChange()
{
    const bool inserting = m_dataset && m_dataset->state() == db::Dataset::State::Insert;
    const bool entered = inserting && !m_wasInserting;
    m_wasInserting = inserting;
    if (entered && AutoInsert)
        Paste();
}
