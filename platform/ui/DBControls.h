#pragma once
// Data-aware edit controls: each shows one field of its dataset's current
// record and writes what the user types or chooses into it, putting a
// browsing dataset into edit first. A change the dataset refuses (read-only,
// a handler's Abort, a bad value) is shown through the program's error
// display and the control shows the field again.
#include "platform/db/Dataset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <functional>

// A one-line editor on a field. It is read-only while the field or the
// dataset is.
class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    void setDataField(db::Dataset *dataset, const QString &fieldName);
    db::Dataset *dataSource() const { return m_dataset; }
    const QString &dataField() const { return m_field; }
    // The editor shows and stores upper-case text.
    void setUpperCase(bool upper) { m_upper = upper; }
    // The dataset refuses changes (opened read-only): typing is off.
    void setDatasetReadOnly(bool readOnly);

    // Re-reads the value and the field's read-only flag.
    void RefreshFromField();

private:
    void Typed(const QString &text);
    QPointer<db::Dataset> m_dataset;
    QString m_field;
    QList<QMetaObject::Connection> m_links;
    bool m_upper = false;
    bool m_datasetReadOnly = false;
    bool m_writing = false;
};

// A drop-down on a field that stores codes while it shows words ("M" shown
// as "Male").
class TDBCodeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TDBCodeCombo(QWidget *parent = nullptr);
    void setDataField(db::Dataset *dataset, const QString &field, const QStringList &codes,
                      const QStringList &words);
    db::Dataset *dataSource() const { return m_dataset; }
    void setItems(const QStringList &codes, const QStringList &words);
    // Chooses the entry of a code as the user would: the record is put into
    // edit and the field set.
    void choose(const QString &code);
    QString code() const;
    void RefreshFromField();

    // Runs when the list drops down.
    std::function<void()> onDropDown;

    void showPopup() override;

private:
    QPointer<db::Dataset> m_dataset;
    QString m_field;
    QStringList m_codes;
    QList<QMetaObject::Connection> m_links;
    bool m_refreshing = false;
};

namespace ui {
// A TDBEdit named `name` on a field of the dataset.
TDBEdit *makeDBEdit(QWidget *parent, const QString &name, db::Dataset &dataset, const QString &field,
                    bool upperCase = false);
} // namespace ui
