#pragma once
// `TCopyRec`: copies chosen fields of a dataset's current record and pastes
// them into a new or edited record of the same dataset, so that a user
// entering a record like another types only its new code.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

namespace db {
class Dataset;
}

class TCopyRec : public QObject {
    Q_OBJECT
public:
    explicit TCopyRec(QObject *parent = nullptr);

    // True once something has been copied.
    bool Copied() const { return m_copied; }

    db::Dataset *Dataset() const { return m_dataset; }
    void setDataset(db::Dataset *dataset);
    // Paste whenever the dataset enters insert mode.
    bool AutoInsert = false;
    // The fields to copy, in this order.
    QStringList Fields;

    // Stores the current record's values of Fields (nulls included).
    // A name the dataset lacks raises its "field not found" error.
    void Copy();
    // Writes the stored values: into a new appended record when the dataset is
    // browsing, into the record being inserted or edited otherwise. Does
    // nothing without a dataset or before the first copy.
    void Paste();

private:
    void DataSourceStateChange();

    QPointer<db::Dataset> m_dataset;
    QMetaObject::Connection m_stateConnection;
    QVariantList m_values;
    bool m_copied = false;
    bool m_wasInserting = false;
    bool m_pasting = false;
};
