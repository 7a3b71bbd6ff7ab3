#pragma once
// `TDBCheckBox`: a check box on a flag field, storing one code when ticked
// and another when not ("T" / "F" unless set). Ticking it puts a browsing
// dataset into edit. Read-only while the field or the dataset is.
#include "platform/db/Dataset.h"

#include <QCheckBox>
#include <QList>
#include <QPointer>

class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);

    void setDataField(db::Dataset *dataset, const QString &fieldName, const QString &checked = "T",
                      const QString &unchecked = "F");
    db::Dataset *dataSource() const { return m_dataset; }
    void setDatasetReadOnly(bool readOnly);
    void RefreshFromField();

protected:
    void nextCheckState() override;

private:
    QPointer<db::Dataset> m_dataset;
    QString m_field, m_checked, m_unchecked;
    QList<QMetaObject::Connection> m_links;
    bool m_datasetReadOnly = false;
};

namespace ui {
TDBCheckBox *makeDBCheckBox(QWidget *parent, const QString &name, const QString &caption, db::Dataset &dataset,
                            const QString &field);
} // namespace ui
