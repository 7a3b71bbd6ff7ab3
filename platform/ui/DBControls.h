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
// dataset is, and while its window made it display-only.
//
// A typed value counts whole: the first key puts the record into edit, and
// the field's checks and change rules run once on the whole text when the
// user leaves the editor, presses Enter, or runs a command that needs the
// record (Post, moving, closing the window), never on a half-typed value (a
// field that follows this one copies what was typed, not its first key).
// A text or number field holds each keystroke meanwhile, without its rules,
// so the record always has what the box shows. A date or time field waits
// for the whole value; its editor is masked by the field's picture
// ("__/__/____" for "dd/mm/yyyy", "__:__" for "hh:nn").
// A value the field refuses stays in the box, with the focus, until it is
// mended or the record's edit is cancelled; the record keeps the value it
// had before, and a command that needs the record is refused meanwhile.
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
    // Display-only: the box shows its field and never takes a key, whatever
    // the field and the dataset do (a refresh from the field, the record
    // put into edit, another record). A window's plain setReadOnly(true) on
    // the box is this, through any pointer to it; setReadOnly(false) leaves
    // the state to the field and the dataset again.
    void setDisplayOnly(bool displayOnly);
    bool displayOnly() const { return m_displayOnly; }
    void setReadOnly(bool readOnly) { setDisplayOnly(readOnly); }

    // Re-reads the value and the field's read-only flag; a typed value not
    // yet stored is dropped unless the record is still being edited.
    void RefreshFromField();
    // Stores a typed value not yet stored. A value the field refuses is
    // shown through the error display, stays in the editor (which keeps the
    // focus) and the result is false.
    bool UpdateRecord();
    bool hasPendingText() const { return m_pending; }

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void Typed(const QString &text);
    // Sets the editor's own read-only flag from the three sources.
    void applyReadOnly(const db::Field *field);
    // Date and time fields wait for the whole value.
    bool takesWholeValue(const db::Field *field) const;
    void applyMask(const db::Field *field);
    QPointer<db::Dataset> m_dataset;
    QString m_field;
    QList<QMetaObject::Connection> m_links;
    bool m_upper = false;
    bool m_datasetReadOnly = false;
    bool m_displayOnly = false;
    bool m_applying = false;    // applyReadOnly is setting the flag
    bool m_writing = false;
    QVariant m_before;          // the field's value before the pending text
    bool m_pending = false;     // typed text not yet stored in the field
    bool m_updating = false;    // UpdateRecord is running (its message takes the focus)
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
    const QString &dataField() const { return m_field; }
    void setItems(const QStringList &codes, const QStringList &words);
    // Chooses the entry of a code as the user would: the record is put into
    // edit and the field set.
    void choose(const QString &code);
    QString code() const;
    void RefreshFromField();

    // Runs when the list drops down.
    std::function<void()> onDropDown;
    // Asked before the list drops down; false keeps it closed.
    std::function<bool()> canDropDown;

    void showPopup() override;

private:
    QPointer<db::Dataset> m_dataset;
    QString m_field;
    QStringList m_codes;
    QList<QMetaObject::Connection> m_links;
    bool m_refreshing = false;
};

namespace ui {
// The picture a date or time field is typed in: its edit format, else its
// display format, else "dd/mm/yyyy" for a date and "hh:nn:ss" for a time;
// empty for a date and time without a format (typed free) and other fields.
QString editPicture(const db::Field &field);
// The input mask of a picture: its digits to type, its separators kept
// ("99/99/9999;_" for "dd/mm/yyyy"); empty when the picture has names
// (month names, am/pm) that no mask can hold.
QString inputMaskFor(const QString &picture);
// True when the text of a masked editor holds no digit or letter (only its
// separators are left): the user cleared it.
bool isBlankMaskedText(const QString &text);
// Stores the values typed but not yet stored in the data-aware editors
// inside `root` (a window), and the cell being typed in a grid of it, before
// a command acts on their records; false when a value was refused (the
// command should not go on). True when nothing was waiting.
bool UpdatePendingEditors(QWidget *root);
// A drop-down list that opens below its field.
void dropListBelow(QComboBox *combo);

// A TDBEdit named `name` on a field of the dataset.
TDBEdit *makeDBEdit(QWidget *parent, const QString &name, db::Dataset &dataset, const QString &field,
                    bool upperCase = false);
} // namespace ui
