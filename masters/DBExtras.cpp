/*
 * Keeps a check box and a memo in step with one dataset field, in both directions. setDataField
 * binds the control and connects the dataset's signals to RefreshFromField; a user's change
 * travels back through Clicked or Typed, which put the record into edit mode and set the field
 * inside RunGuarded. m_refreshing marks the time when a control is itself drawing or writing, so
 * that one direction does not set off the other.
 */
#include "masters/DBExtras.h"

#include "platform/ui/Guard.h"

namespace {
// Gives nullptr for a missing or closed dataset and when no row is current, which the controls
// show as unticked or empty.
db::Field *fieldOf(db::Dataset *dataset, const QString &name)
{
    return dataset && dataset->active() && dataset->row() >= 0 ? dataset->findField(name) : nullptr;
}
} // namespace

TDBCheckBox::TDBCheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::clicked, this, &TDBCheckBox::Clicked);
}

void TDBCheckBox::setDataField(db::Dataset *dataset, const QString &field, const QStringList &codes)
{
    m_dataset = dataset;
    m_field = field;
    m_codes = codes;
    FollowDataset(dataset, this);
    RefreshFromField();
}

void TDBCheckBox::RefreshFromField()
{
    m_refreshing = true;
    const db::Field *f = fieldOf(m_dataset, m_field);
    // Only the first code ticks the box: with T and F, a stored "T " is ticked, while "F", an
    // empty value or "X" is not.
    setChecked(f && f->asString().trimmed() == m_codes.value(0));
    m_refreshing = false;
}

void TDBCheckBox::Clicked(bool ticked)
{
    if (m_refreshing || !m_dataset)
        return;
    ui::RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        m_dataset->fieldByName(m_field).setValue(ticked ? m_codes.value(0) : m_codes.value(1));
    });
    // Redrawing from the field puts the tick back to the stored value when the change was refused.
    RefreshFromField();
}

TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::Typed);
}

void TDBMemo::setDataField(db::Dataset *dataset, const QString &field)
{
    m_dataset = dataset;
    m_field = field;
    FollowDataset(dataset, this);
    RefreshFromField();
}

void TDBMemo::RefreshFromField()
{
    const db::Field *f = fieldOf(m_dataset, m_field);
    const QString text = f ? f->asString() : QString();
    // Setting equal text again would move the cursor and drop the undo history.
    if (text == toPlainText())
        return;
    m_refreshing = true;
    setPlainText(text);
    m_refreshing = false;
}

void TDBMemo::Typed()
{
    if (m_refreshing || !m_dataset || !m_dataset->active())
        return;
    m_refreshing = true;   // the record's change shows nothing new here
    const bool ok = ui::RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        m_dataset->fieldByName(m_field).setValue(toPlainText());
    });
    m_refreshing = false;
    if (!ok)
        RefreshFromField();
}
