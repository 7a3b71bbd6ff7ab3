/*
 * Lets a date or date-time field be edited in a calendar box. RefreshFromField copies the field
 * into the box on the dataset's signals, and Picked writes a changed date back inside RunGuarded.
 * As QDateEdit cannot be empty, its minimum date NoDate stands for a null field in both
 * directions. m_refreshing and m_applying tell changes made by the code from those of the user or
 * window.
 */
#include "platform/ui/DBDateEdit.h"

#include "platform/ui/Guard.h"

#include <QEvent>

namespace {
// The date before every real one stands for an empty field.
const QDate NoDate(1753, 1, 1);
}

TDBDateEdit::TDBDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat("dd/MM/yyyy");
    setMinimumDate(NoDate);
    // Shown in place of the minimum date, so an empty field looks blank.
    setSpecialValueText(" ");
    setDate(NoDate);
    connect(this, &QDateEdit::dateChanged, this, &TDBDateEdit::Picked);
}

void TDBDateEdit::setDataField(db::Dataset *dataset, const QString &fieldName)
{
    // Links to the earlier dataset must go first, or its signals would keep refreshing this box.
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_dataset = dataset;
    m_field = fieldName;
    if (dataset) {
        const auto refresh = [this] { RefreshFromField(); };
        m_links << connect(dataset, &db::Dataset::stateChanged, this, refresh);
        m_links << connect(dataset, &db::Dataset::currentRowChanged, this, refresh);
        m_links << connect(dataset, &db::Dataset::rowsReset, this, refresh);
        m_links << connect(dataset, &db::Dataset::rowChanged, this, refresh);
    }
    RefreshFromField();
}

void TDBDateEdit::setDatasetReadOnly(bool readOnly)
{
    m_datasetReadOnly = readOnly;
    RefreshFromField();
}

void TDBDateEdit::setDisplayOnly(bool displayOnly)
{
    m_displayOnly = displayOnly;
    RefreshFromField();
}

void TDBDateEdit::changeEvent(QEvent *e)
{
    // QAbstractSpinBox::setReadOnly through a base pointer is the window's word too
    if (e->type() == QEvent::ReadOnlyChange && !m_applying)
        m_displayOnly = QDateEdit::isReadOnly();
    QDateEdit::changeEvent(e);
}

void TDBDateEdit::RefreshFromField()
{
    db::Field *f = m_dataset && m_dataset->active() ? m_dataset->findField(m_field) : nullptr;
    m_applying = true;
    QDateEdit::setReadOnly(m_displayOnly || !f || f->readOnly() || m_datasetReadOnly);
    m_applying = false;
    const QDate value = f && m_dataset->row() >= 0 && !f->isNull() ? f->asDate() : QDate();
    // setDate emits dateChanged when the date differs; the flag stops Picked from putting the
    // record into edit just for showing it.
    m_refreshing = true;
    setDate(value.isValid() ? value : NoDate);
    m_refreshing = false;
}

void TDBDateEdit::choose(const QDate &date)
{
    // Goes through dateChanged to Picked like a user's choice; choosing the date already shown
    // writes nothing.
    setDate(date.isValid() ? date : NoDate);
}

void TDBDateEdit::Picked(const QDate &date)
{
    if (m_refreshing || !m_dataset || isReadOnly())
        return;
    const bool ok = ui::RunGuarded([&] {
        db::Field &f = m_dataset->fieldByName(m_field);
        const QVariant value = date == NoDate ? QVariant() : QVariant(date);
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        if (f.type() == QMetaType::QDateTime && value.isValid()) {
            // a date-time field keeps its time of day
            const QTime time = f.isNull() ? QTime(0, 0) : f.asDateTime().time();
            f.setValue(QDateTime(date, time));
        } else {
            f.setValue(value);
        }
    });
    if (!ok)
        RefreshFromField();
}

namespace ui {
TDBDateEdit *makeDBDateEdit(QWidget *parent, const QString &name, db::Dataset &dataset, const QString &field)
{
    auto *edit = new TDBDateEdit(parent);
    edit->setObjectName(name);
    edit->setDataField(&dataset, field);
    return edit;
}
} // namespace ui
