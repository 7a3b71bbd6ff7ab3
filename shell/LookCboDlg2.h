#pragma once
// `TLookupComboDg`: an edit linked to a field of a dataset, with a drop-down
// button that opens the lookup search window and writes the chosen row's
// `LookupField` value into the edit and its field.
#include "platform/db/Dataset.h"
#include "shell/LookDlg.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

class TLookupComboDg : public QWidget, public TLookupProperties {
    Q_OBJECT
public:
    explicit TLookupComboDg(QWidget *parent = nullptr);

    // Field of the lookup dataset whose value the edit takes (usually M_CODE).
    QString LookupField;
    std::function<void(TLookupComboDg &)> OnDropDown;
    // FillTable: the linked dataset, or nullptr; modified: the user changed the text.
    std::function<void(TLookupComboDg &, db::Dataset *FillTable, bool modified)> OnCloseUp;

    // The field the control shows and edits.
    void setDataSource(db::Dataset *dataset, const QString &dataField);
    db::Dataset *DataSource() const { return m_link; }
    const QString &DataField() const { return m_dataField; }

    void setReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }
    QString text() const;
    bool Modified() const { return m_modified; }
    QLineEdit *edit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

    // The drop-down (button, Alt+Down or F4); true when a row was chosen.
    bool DropDown();
    // Passes a typed text to the field (also done when the control is left).
    void UpdateRecord();

    // "No lookup table/lookup field specified !"
    static const QString MissingLookupText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DataChange();
    bool editable() const;
    db::Field *linkedField() const;
    void CloseUp();

    QLineEdit *m_edit;
    QToolButton *m_button;
    QPointer<db::Dataset> m_link;
    QString m_dataField;
    QList<QMetaObject::Connection> m_linkConnections;
    bool m_readOnly = false;
    bool m_typed = false;
    bool m_modified = false;
    bool m_writing = false;
};
