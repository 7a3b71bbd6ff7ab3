#include "platform/ui/DBControls.h"

#include "platform/ui/Guard.h"

namespace {
// Connects the signals after which a control shows its field again.
template <class Control>
QList<QMetaObject::Connection> followDataset(db::Dataset *dataset, Control *control)
{
    QList<QMetaObject::Connection> links;
    if (!dataset)
        return links;
    const auto refresh = [control] { control->RefreshFromField(); };
    links << QObject::connect(dataset, &db::Dataset::stateChanged, control, refresh);
    links << QObject::connect(dataset, &db::Dataset::currentRowChanged, control, refresh);
    links << QObject::connect(dataset, &db::Dataset::rowsReset, control, refresh);
    links << QObject::connect(dataset, &db::Dataset::rowChanged, control, refresh);
    return links;
}

void unlink(QList<QMetaObject::Connection> &links)
{
    for (const auto &c : std::as_const(links))
        QObject::disconnect(c);
    links.clear();
}
} // namespace

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::Typed);
}

void TDBEdit::setDataField(db::Dataset *dataset, const QString &fieldName)
{
    unlink(m_links);
    m_dataset = dataset;
    m_field = fieldName;
    m_links = followDataset(dataset, this);
    RefreshFromField();
}

void TDBEdit::setDatasetReadOnly(bool readOnly)
{
    m_datasetReadOnly = readOnly;
    RefreshFromField();
}

void TDBEdit::RefreshFromField()
{
    if (m_writing)
        return;
    db::Field *f = m_dataset && m_dataset->active() ? m_dataset->findField(m_field) : nullptr;
    setReadOnly(!f || f->readOnly() || m_datasetReadOnly);
    if (f && f->size() > 0)
        setMaxLength(f->size());
    const QString text = f && m_dataset->row() >= 0 ? f->editText() : QString();
    if (text != this->text())
        setText(text);
}

void TDBEdit::Typed(const QString &typed)
{
    if (!m_dataset)
        return;
    QString text = typed;
    if (m_upper && text != text.toUpper()) {
        const int pos = cursorPosition();
        text = text.toUpper();
        setText(text);
        setCursorPosition(pos);
    }
    m_writing = true;
    const bool ok = ui::RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        m_dataset->fieldByName(m_field).setText(text);
    });
    m_writing = false;
    if (!ok)
        RefreshFromField();
}

// ---- TDBCodeCombo ----------------------------------------------------------------------

TDBCodeCombo::TDBCodeCombo(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_codes.size())
            choose(m_codes.at(index));
    });
}

void TDBCodeCombo::setDataField(db::Dataset *dataset, const QString &field, const QStringList &codes,
                                const QStringList &words)
{
    unlink(m_links);
    m_dataset = dataset;
    m_field = field;
    m_links = followDataset(dataset, this);
    setItems(codes, words);
}

void TDBCodeCombo::setItems(const QStringList &codes, const QStringList &words)
{
    m_refreshing = true;
    m_codes = codes;
    clear();
    addItems(words);
    m_refreshing = false;
    RefreshFromField();
}

void TDBCodeCombo::choose(const QString &code)
{
    if (m_refreshing || !m_dataset)
        return;
    ui::RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        m_dataset->fieldByName(m_field).setValue(code);
    });
    RefreshFromField();
}

QString TDBCodeCombo::code() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_codes.size() ? m_codes.at(i) : QString();
}

void TDBCodeCombo::RefreshFromField()
{
    if (!m_dataset)
        return;
    m_refreshing = true;
    const db::Field *f = m_dataset->active() ? m_dataset->findField(m_field) : nullptr;
    const QString value = f && !m_dataset->isEmpty() ? f->asString().trimmed() : QString();
    setCurrentIndex(m_codes.indexOf(value));
    m_refreshing = false;
}

void TDBCodeCombo::showPopup()
{
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

// ---- helpers ---------------------------------------------------------------------------

TDBEdit *ui::makeDBEdit(QWidget *parent, const QString &name, db::Dataset &dataset, const QString &field,
                        bool upperCase)
{
    auto *e = new TDBEdit(parent);
    e->setObjectName(name);
    e->setDataField(&dataset, field);
    e->setUpperCase(upperCase);
    return e;
}
