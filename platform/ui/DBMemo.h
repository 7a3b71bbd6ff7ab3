#pragma once
// `TDBMemo`: a data-aware memo that shows a text field over several lines and
// writes what is typed, keeping the line break the stored text uses ("\r" or
// "\r\n"). Typing puts a browsing dataset into edit; a refused change is shown
// through the program's error display and the memo shows the field again. It
// takes no input while the field or the dataset is read-only.
#include "platform/db/Dataset.h"

#include <QList>
#include <QPlainTextEdit>
#include <QPointer>

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

    void setDataField(db::Dataset *dataset, const QString &field);
    db::Dataset *dataSource() const { return m_dataset; }
    void setDatasetReadOnly(bool readOnly);
    void RefreshFromField();

private:
    void Typed();
    QPointer<db::Dataset> m_dataset;
    QString m_field;
    QList<QMetaObject::Connection> m_links;
    bool m_datasetReadOnly = false;
    bool m_refreshing = false;
    bool m_writing = false;
};
