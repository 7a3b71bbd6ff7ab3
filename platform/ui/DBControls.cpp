/*
 * Connects line edits and code drop-downs to fields of a dataset's current record. In TDBEdit the
 * first key puts the record into edit and marks the text pending; UpdateRecord later stores it
 * with the field's rules, on focus loss, Enter or a call from UpdatePendingEditors.
 * RefreshFromField brings the field back into the box, but stands aside during the control's own
 * writes and while pending text belongs to a record in edit. TDBCodeCombo has no pending stage: a
 * chosen entry is written at once as its code. The picture helpers turn date and time formats into
 * input masks.
 */
#include "platform/ui/DBControls.h"

#include "platform/ui/FieldLink.h"
#include "platform/ui/Guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

using ui::detail::followDataset;
using ui::detail::unlink;

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    // textEdited reports typing but not setText, so refreshes and the upper-casing in Typed do not
    // come back here.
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

void TDBEdit::setDisplayOnly(bool displayOnly)
{
    m_displayOnly = displayOnly;
    if (m_dataset)
        RefreshFromField();
    else
        applyReadOnly(nullptr);
}

void TDBEdit::applyReadOnly(const db::Field *field)
{
    const bool readOnly = m_displayOnly || m_datasetReadOnly || !field || field->readOnly();
    // setReadOnly raises ReadOnlyChange at once; without this mark changeEvent would take a
    // read-only field for a display-only box, and it would stay locked on later records.
    m_applying = true;
    QLineEdit::setReadOnly(readOnly);
    m_applying = false;
}

void TDBEdit::changeEvent(QEvent *e)
{
    // QLineEdit::setReadOnly called through a base pointer is the window's
    // word too
    if (e->type() == QEvent::ReadOnlyChange && !m_applying)
        m_displayOnly = QLineEdit::isReadOnly();
    QLineEdit::changeEvent(e);
}

bool TDBEdit::takesWholeValue(const db::Field *field) const
{
    return field && field->isDateTime();
}

void TDBEdit::applyMask(const db::Field *field)
{
    const QString mask = takesWholeValue(field) ? ui::inputMaskFor(ui::editPicture(*field)) : QString();
    // Setting a mask again moves the cursor, so an unchanged one is left alone.
    if (mask != inputMask())
        setInputMask(mask);
}

void TDBEdit::RefreshFromField()
{
    if (m_writing)
        return;
    db::Field *f = m_dataset && m_dataset->active() ? m_dataset->findField(m_field) : nullptr;
    applyReadOnly(f);
    // (setting the length again would put the cursor at the text's end)
    if (f && f->size() > 0 && f->size() != maxLength())
        setMaxLength(f->size());
    // a typed value waiting (or refused) stays while its record is edited
    if (m_pending && f && m_dataset->inEditMode())
        return;
    m_pending = false;
    applyMask(f);
    const QString text = f && m_dataset->row() >= 0 ? f->editText() : QString();
    if (text != this->text()) {
        setText(text);
        // a value longer than the box is read from its start
        if (!hasFocus())
            setCursorPosition(0);
    }
}

bool TDBEdit::UpdateRecord()
{
    // The error display can take the focus and so call this again through focusOutEvent;
    // m_updating makes that inner call return without a second message.
    if (!m_pending || !m_dataset || m_updating)
        return true;
    m_updating = true;
    QString text = this->text();
    // An emptied "99/99/9999" box still yields "//"; it is stored as empty text, not as a bad
    // date.
    if (!inputMask().isEmpty() && ui::isBlankMaskedText(text))
        text.clear();
    m_writing = true;
    const bool ok = ui::RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        m_dataset->fieldByName(m_field).setText(text.trimmed());
    });
    if (!ok) {
        // the record gets back the value it had; the refused text stays in
        // the box for the user to mend
        db::Field *f = m_dataset->active() ? m_dataset->findField(m_field) : nullptr;
        // Date and time fields are skipped because Typed never wrote the unfinished text into
        // them.
        if (f && m_dataset->inEditMode() && !takesWholeValue(f)) {
            // The old value goes back without the field handlers, and a failure here is swallowed
            // since the refusal has already been shown.
            db::DisableHandlers quiet(*m_dataset, db::FieldHandlers);
            try {
                f->setValue(m_before);
            } catch (...) {
            }
        }
    }
    m_writing = false;
    if (ok) {
        // Cleared before the refresh, which would otherwise keep the typed text while the record
        // is in edit.
        m_pending = false;
        // the field shows the value as stored
        RefreshFromField();
    } else if (m_dataset->inEditMode()) {
        // Focus is asked for after the current focus change has run its course; by then the text
        // may no longer be pending or the window may be hidden, so both are checked again.
        QTimer::singleShot(0, this, [this] {
            if (m_pending && isVisible())
                setFocus(Qt::OtherFocusReason);
        });
    } else {
        m_pending = false;
        RefreshFromField();
    }
    m_updating = false;
    return ok;
}

void TDBEdit::focusOutEvent(QFocusEvent *e)
{
    // checked when the user leaves the field, also for a click elsewhere
    UpdateRecord();
    QLineEdit::focusOutEvent(e);
}

void TDBEdit::keyPressEvent(QKeyEvent *e)
{
    // Returning keeps the event accepted, so returnPressed and a dialog's default button do not
    // follow a refused value.
    if (m_pending && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !UpdateRecord())
        return;   // a refused value is not passed on
    QLineEdit::keyPressEvent(e);
}

void TDBEdit::Typed(const QString &typed)
{
    if (!m_dataset || m_displayOnly)
        return;
    db::Field *f = m_dataset->active() ? m_dataset->findField(m_field) : nullptr;
    // Taken at the first key only; later keys would record half-typed text as the value to
    // restore.
    if (!m_pending)
        m_before = f && m_dataset->row() >= 0 ? f->value() : QVariant();
    QString text = typed;
    if (m_upper && !takesWholeValue(f) && text != text.toUpper()) {
        // setText sends the cursor to the end, so typing in the middle of a word needs its
        // position put back.
        const int pos = cursorPosition();
        text = text.toUpper();
        setText(text);
        setCursorPosition(pos);
    }
    // the record goes into edit at the first key
    m_writing = true;
    const bool ok = ui::RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
    });
    if (ok && f && !takesWholeValue(f)) {
        // the record holds what the box shows; the field's checks and
        // change rules wait for the whole value
        db::DisableHandlers quiet(*m_dataset, db::FieldHandlers);
        // Half-typed text such as a lone "-" in a number field may not convert; it is ignored
        // here, as UpdateRecord reports on the whole value.
        try {
            f->setText(text);
        } catch (...) {
        }
    }
    m_writing = false;
    m_pending = ok;
    if (!ok)
        RefreshFromField();
}

// ---- TDBCodeCombo ----------------------------------------------------------------------

void ui::dropListBelow(QComboBox *combo)
{
    // The list opens under the field, not over it with the current word
    // highlighted (which looked as if it were already chosen).
    combo->setStyleSheet(combo->styleSheet() + QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

TDBCodeCombo::TDBCodeCombo(QWidget *parent) : QComboBox(parent)
{
    ui::dropListBelow(this);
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
    // indexOf gives -1 for a code not in the list, which leaves the combo with no entry selected.
    setCurrentIndex(m_codes.indexOf(value));
    m_refreshing = false;
}

void TDBCodeCombo::showPopup()
{
    if (canDropDown && !canDropDown())
        return;
    // Called before the list opens, so the handler can still refill it through setItems.
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

// ---- helpers ---------------------------------------------------------------------------

QString ui::editPicture(const db::Field &field)
{
    if (!field.isDateTime())
        return QString();
    if (!field.editFormat().isEmpty())
        return field.editFormat();
    if (!field.displayFormat().isEmpty())
        return field.displayFormat();
    switch (field.type()) {
    case QMetaType::QDate: return QStringLiteral("dd/mm/yyyy");
    case QMetaType::QTime: return QStringLiteral("hh:nn:ss");
    default: return QString();
    }
}

QString ui::inputMaskFor(const QString &picture)
{
    const QString lower = picture.toLower();
    if (picture.isEmpty() || lower.contains("am/pm") || lower.contains("mmm") || lower.contains("ddd"))
        return QString();
    static const QString digitLetters = QStringLiteral("dmyhnsz");
    // Letters and signs with a meaning in Qt masks are escaped to stand for themselves; "hh:nn"
    // gives "99:99;_", where 9 allows a digit without demanding one.
    static const QString maskMeta = QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\;");
    QString mask;
    for (const QChar c : picture) {
        if (digitLetters.contains(c.toLower()))
            mask += QLatin1Char('9');
        else if (maskMeta.contains(c))
            mask += QLatin1Char('\\') + c;
        else
            mask += c;
    }
    return mask + QStringLiteral(";_");
}

bool ui::isBlankMaskedText(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

bool ui::UpdatePendingEditors(QWidget *root)
{
    if (!root)
        return true;
    bool ok = true;
    // The loop goes on after a refusal, so each pending editor gets its chance to store.
    for (TDBEdit *edit : root->findChildren<TDBEdit *>())
        if (edit->hasPendingText() && !edit->UpdateRecord())
            ok = false;
    // a grid cell being typed in: its editor hands the text to the grid
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !root->isAncestorOf(focus))
        return ok;
    // Climbs from the focused widget to the one lying directly on a view's viewport, since the
    // cell editor may be a composite whose inner part has the focus.
    for (QWidget *w = focus; w && w != root; w = w->parentWidget()) {
        QWidget *viewport = w->parentWidget();
        auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
        if (view && view->viewport() == viewport) {
            // commitData is a protected slot, so it is reached by name through the meta-object.
            QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, w));
            break;
        }
    }
    return ok;
}

TDBEdit *ui::makeDBEdit(QWidget *parent, const QString &name, db::Dataset &dataset, const QString &field,
                        bool upperCase)
{
    auto *e = new TDBEdit(parent);
    e->setObjectName(name);
    e->setDataField(&dataset, field);
    e->setUpperCase(upperCase);
    return e;
}
