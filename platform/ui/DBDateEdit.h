#pragma once
// `TDBDateEdit`: a date picker on a date or date-time field of a dataset.
// It shows the field's date day/month/year with a calendar to drop down; a
// date the user picks or types is written into the field (a browsing dataset
// is put into edit first). An empty field shows as blank. Read-only while the
// field or the dataset is.
#include "platform/db/Dataset.h"

#include <QDateEdit>
#include <QList>
#include <QPointer>

class TDBDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget *parent = nullptr);

    void setDataField(db::Dataset *dataset, const QString &fieldName);
    db::Dataset *dataSource() const { return m_dataset; }
    const QString &dataField() const { return m_field; }
    void setDatasetReadOnly(bool readOnly);
    // Display-only, as TDBEdit's: a window's plain setReadOnly(true) is this.
    void setDisplayOnly(bool displayOnly);
    bool displayOnly() const { return m_displayOnly; }
    void setReadOnly(bool readOnly) { setDisplayOnly(readOnly); }

    // Chooses a date as the user would (an invalid date clears the field).
    void choose(const QDate &date);
    void RefreshFromField();

protected:
    void changeEvent(QEvent *e) override;

private:
    void Picked(const QDate &date);

    QPointer<db::Dataset> m_dataset;
    QString m_field;
    QList<QMetaObject::Connection> m_links;
    bool m_datasetReadOnly = false;
    bool m_displayOnly = false;
    bool m_applying = false;
    bool m_refreshing = false;
};

namespace ui {
TDBDateEdit *makeDBDateEdit(QWidget *parent, const QString &name, db::Dataset &dataset, const QString &field);
} // namespace ui
