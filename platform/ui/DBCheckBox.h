#pragma once
// Data-aware check box and memo: the check box shows a flag field ticked when
// it holds the "ticked" code ("T") and writes that code or the other one
// ("F") when the user clicks it; the memo shows a text field over several
// lines and writes what is typed. Both put a browsing dataset into edit first,
// show a refused change through the program's error display and then show the
// field again, and take no input while the field or the dataset is read-only.
#include "platform/db/Dataset.h"

#include <QCheckBox>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>

class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);

    void setDataField(db::Dataset *dataset, const QString &field, const QString &tickedCode = QStringLiteral("T"),
                      const QString &clearCode = QStringLiteral("F"));
    db::Dataset *dataSource() const { return m_dataset; }
    const QString &dataField() const { return m_field; }
    void setDatasetReadOnly(bool readOnly);
    // Display-only: the box shows its field and takes no click or key,
    // whatever the field and the dataset do.
    void setDisplayOnly(bool displayOnly);
    bool displayOnly() const { return m_displayOnly; }
    // Takes no click: display-only, or the field or the dataset is read-only.
    bool isReadOnly() const;
    void RefreshFromField();

private:
    void Clicked(bool ticked);
    QPointer<db::Dataset> m_dataset;
    QString m_field, m_ticked, m_clear;
    QList<QMetaObject::Connection> m_links;
    bool m_datasetReadOnly = false;
    bool m_displayOnly = false;
};

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

    void setDataField(db::Dataset *dataset, const QString &field);
    db::Dataset *dataSource() const { return m_dataset; }
    void setDatasetReadOnly(bool readOnly);
    // Display-only, as TDBEdit's: a window's plain setReadOnly(true) is this.
    void setDisplayOnly(bool displayOnly);
    bool displayOnly() const { return m_displayOnly; }
    void setReadOnly(bool readOnly) { setDisplayOnly(readOnly); }
    const QString &dataField() const { return m_field; }
    void RefreshFromField();

protected:
    void changeEvent(QEvent *e) override;

private:
    void Typed();
    QPointer<db::Dataset> m_dataset;
    QString m_field;
    QList<QMetaObject::Connection> m_links;
    bool m_datasetReadOnly = false;
    bool m_displayOnly = false;
    bool m_applying = false;
    bool m_refreshing = false;
    bool m_writing = false;
};

namespace ui {
TDBCheckBox *makeDBCheckBox(QWidget *parent, const QString &name, const QString &caption, db::Dataset &dataset,
                            const QString &field);
} // namespace ui
