#include "platform/ui/DBCheckBox.h"

#include "platform/ui/Guard.h"

TDBCheckBox::TDBCheckBox(QWidget *parent) : QCheckBox(parent) {}

void TDBCheckBox::setDataField(db::Dataset *dataset, const QString &fieldName, const QString &checked,
                               const QString &unchecked)
{
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_dataset = dataset;
    m_field = fieldName;
    m_checked = checked;
    m_unchecked = unchecked;
    if (dataset) {
        const auto refresh = [this] { RefreshFromField(); };
        m_links << connect(dataset, &db::Dataset::stateChanged, this, refresh);
        m_links << connect(dataset, &db::Dataset::currentRowChanged, this, refresh);
        m_links << connect(dataset, &db::Dataset::rowsReset, this, refresh);
        m_links << connect(dataset, &db::Dataset::rowChanged, this, refresh);
    }
    RefreshFromField();
}

void TDBCheckBox::setDatasetReadOnly(bool readOnly)
{
    m_datasetReadOnly = readOnly;
    RefreshFromField();
}

void TDBCheckBox::RefreshFromField()
{
    db::Field *f = m_dataset && m_dataset->active() ? m_dataset->findField(m_field) : nullptr;
    const bool on = f && m_dataset->row() >= 0 && f->asTrimmed() == m_checked;
    setEnabled(f && !f->readOnly() && !m_datasetReadOnly);
    setChecked(on);
}

void TDBCheckBox::nextCheckState()
{
    if (!m_dataset)
        return;
    const bool ticking = !isChecked();
    const bool ok = ui::RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        m_dataset->fieldByName(m_field).setValue(ticking ? m_checked : m_unchecked);
    });
    RefreshFromField();
    if (ok)
        setChecked(ticking);
}

namespace ui {
TDBCheckBox *makeDBCheckBox(QWidget *parent, const QString &name, const QString &caption, db::Dataset &dataset,
                            const QString &field)
{
    auto *box = new TDBCheckBox(parent);
    box->setObjectName(name);
    box->setText(caption);
    box->setDataField(&dataset, field);
    return box;
}
} // namespace ui
