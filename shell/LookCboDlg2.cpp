/*
 * Keeps an edit box in step with one dataset field and lets the user pick its value in a search
 * window. Signals of the dataset lead to DataChange, which reloads the edit and clears the typed
 * and modified marks. Typing sets both marks, and leaving the edit passes the text to the field
 * through UpdateRecord. A row chosen in the drop-down is written by the same route, then the
 * close-up callback runs.
 */
#include "shell/LookCboDlg2.h"

#include "platform/db/Dataset.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

const QString TLookupComboDg::MissingLookupText = QStringLiteral("No lookup table/lookup field specified !");

TLookupComboDg::TLookupComboDg(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("btnDropDown"));
    m_button->setText(QStringLiteral("..."));
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, [this] { DropDown(); });
    // Qt emits textEdited for the user's input but not for setText, so a reload from the field
    // does not mark the text as typed.
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        m_typed = true;
        m_modified = true;
    });
    m_edit->installEventFilter(this);
}

void TLookupComboDg::setDataSource(db::Dataset *dataset, const QString &dataField)
{
    // Without this a dataset linked earlier would go on reloading the edit after the control moved
    // to another one.
    for (const QMetaObject::Connection &c : std::as_const(m_linkConnections))
        disconnect(c);
    m_linkConnections.clear();
    m_link = dataset;
    m_dataField = dataField;
    if (dataset) {
        const auto changed = [this] { DataChange(); };
        m_linkConnections << connect(dataset, &db::Dataset::currentRowChanged, this, changed)
                          << connect(dataset, &db::Dataset::rowChanged, this, changed)
                          << connect(dataset, &db::Dataset::rowsReset, this, changed)
                          << connect(dataset, &db::Dataset::stateChanged, this, changed);
    }
    DataChange();
}

void TLookupComboDg::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_edit->setReadOnly(readOnly);
    DataChange();
}

QString TLookupComboDg::text() const
{
    return m_edit->text();
}

db::Field *TLookupComboDg::linkedField() const
{
    if (!m_link || m_dataField.isEmpty())
        return nullptr;
    return m_link->findField(m_dataField);
}

bool TLookupComboDg::editable() const
{
    if (m_readOnly)
        return false;
    const db::Field *field = linkedField();
    return !field || !field->readOnly();
}

void TLookupComboDg::DataChange()
{
    // the button shows only while the control and its field can be changed
    m_button->setVisible(editable());
    // The control's own write can raise dataset signals that end here; a reload at that moment
    // could put the old field value over the typed text.
    if (m_writing)
        return;
    const db::Field *field = linkedField();
    // Edit mode counts as being on a row even when the row number is negative; otherwise the edit
    // is blank.
    const bool onRow = field && m_link->active() && (m_link->row() >= 0 || m_link->inEditMode());
    m_edit->setText(onRow ? field->displayText().trimmed() : QString());
    m_typed = false;
    m_modified = false;
}

void TLookupComboDg::UpdateRecord()
{
    if (!m_typed)
        return;
    if (!LookupTable || LookupField.isEmpty()) {
        ui::showError(MissingLookupText);
        return;
    }
    db::Field *field = linkedField();
    if (!field || !editable())
        return;
    m_writing = true;
    // The guard keeps a failure from escaping, so the marks below are reset even when the field
    // refuses the text.
    ui::RunGuarded([&] {
        if (!m_link->inEditMode())
            m_link->edit();
        field->setText(m_edit->text());
    });
    m_writing = false;
    m_typed = false;
}

bool TLookupComboDg::DropDown()
{
    if (!LookupTable || LookupField.isEmpty()) {
        ui::showError(MissingLookupText);
        return false;
    }
    if (!editable())
        return false;
    // Runs before the search window is built, so the callback can still adjust the lookup
    // properties.
    if (OnDropDown)
        OnDropDown(*this);
    const bool chosen = RunSearch(this);
    if (chosen) {
        QVariant value;
        GetFieldValue(LookupField, value);
        m_edit->setText(value.toString());
        m_modified = true;
        // setText does not set this mark, and UpdateRecord returns at once without it.
        m_typed = true;
        UpdateRecord();
        m_modified = true;
    }
    CloseUp();
    return chosen;
}

void TLookupComboDg::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(*this, m_link.data(), m_modified);
    m_edit->setCursorPosition(int(m_edit->text().trimmed().size()));
}

bool TLookupComboDg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // F4 and Alt+Down open the list, whatever command of the window
            // has the same key
            auto *key = static_cast<QKeyEvent *>(event);
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, where the
            // list opens. F4 with Shift, Ctrl or Alt is not claimed here.
            if ((key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) ||
                (key->key() == Qt::Key_F4 && !(key->modifiers() & ~Qt::KeypadModifier))) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) || key->key() == Qt::Key_F4) {
                DropDown();
                return true;
            }
            // With the mark cleared, leaving the edit no longer writes the text to the field.
            if (key->key() == Qt::Key_Escape)
                m_typed = false;
            break;
        }
        case QEvent::FocusIn:
            // the edit takes no more characters than the lookup field holds
            if (LookupTable && LookupTable->active() && m_edit->maxLength() == 32767) {
                if (const db::Field *f = LookupTable->findField(LookupField); f && f->size() > 0)
                    m_edit->setMaxLength(f->size());
            }
            break;
        case QEvent::FocusOut:
            if (m_modified)
                m_edit->selectAll();
            UpdateRecord();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
