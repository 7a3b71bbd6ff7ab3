/*
 * Binds a check box and a multi-line memo to a field of a dataset's current record. setDataField
 * stores the binding, keeps the connections made by followDataset and calls RefreshFromField,
 * which carries the field's value and read-only state to the widget. User input goes the other way
 * through Clicked or Typed, which write inside RunGuarded and call edit() first if needed. The
 * memo's flags keep the two directions apart: m_refreshing marks text set by the code, m_writing a
 * write in progress, m_applying a read-only change made here.
 */
#include "platform/ui/DBCheckBox.h"

#include "platform/ui/FieldLink.h"
#include "platform/ui/Guard.h"

#include <QEvent>

namespace {
using ui::detail::unlink;

// The field shown, when the dataset is open and has a record.
db::Field *shownField(db::Dataset *dataset, const QString &name)
{
    if (!dataset || !dataset->active() || dataset->row() < 0)
        return nullptr;
    return dataset->findField(name);
}
} // namespace

// ---- TDBCheckBox ---------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    // clicked comes from user action and not from setChecked, so a refresh does not write back to
    // the field.
    connect(this, &QCheckBox::clicked, this, &TDBCheckBox::Clicked);
}

void TDBCheckBox::setDataField(db::Dataset *dataset, const QString &field, const QString &tickedCode,
                               const QString &clearCode)
{
    unlink(m_links);
    m_dataset = dataset;
    m_field = field;
    m_ticked = tickedCode;
    m_clear = clearCode;
    m_links = ui::detail::followDataset(dataset, this);
    RefreshFromField();
}

void TDBCheckBox::setDatasetReadOnly(bool readOnly)
{
    m_datasetReadOnly = readOnly;
    RefreshFromField();
}

void TDBCheckBox::setDisplayOnly(bool displayOnly)
{
    m_displayOnly = displayOnly;
    RefreshFromField();
}

bool TDBCheckBox::isReadOnly() const
{
    const db::Field *f = shownField(m_dataset, m_field);
    return m_displayOnly || m_datasetReadOnly || !f || f->readOnly();
}

void TDBCheckBox::RefreshFromField()
{
    const db::Field *f = shownField(m_dataset, m_field);
    // Surrounding blanks are ignored; a missing record or a value other than the ticked code shows
    // as unticked.
    setChecked(f && f->asString().trimmed() == m_ticked);
    // a click on a read-only box does nothing
    const bool readOnly = isReadOnly();
    setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

void TDBCheckBox::Clicked(bool ticked)
{
    if (!m_dataset)
        return;
    if (isReadOnly()) {
        // The box has already flipped itself when clicked arrives, so the refresh puts the mark
        // back.
        RefreshFromField();
        return;
    }
    ui::RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        m_dataset->fieldByName(m_field).setValue(ticked ? m_ticked : m_clear);
    });
    RefreshFromField();
}

// ---- TDBMemo -------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::Typed);
}

void TDBMemo::setDataField(db::Dataset *dataset, const QString &field)
{
    unlink(m_links);
    m_dataset = dataset;
    m_field = field;
    m_links = ui::detail::followDataset(dataset, this);
    RefreshFromField();
}

void TDBMemo::setDatasetReadOnly(bool readOnly)
{
    m_datasetReadOnly = readOnly;
    RefreshFromField();
}

void TDBMemo::setDisplayOnly(bool displayOnly)
{
    m_displayOnly = displayOnly;
    const bool writing = m_writing;
    // RefreshFromField returns at once while m_writing is set; clearing it for this call lets the
    // new read-only state take effect even during a write.
    m_writing = false;
    RefreshFromField();
    m_writing = writing;
}

void TDBMemo::changeEvent(QEvent *e)
{
    // QPlainTextEdit::setReadOnly through a base pointer is the window's word too
    if (e->type() == QEvent::ReadOnlyChange && !m_applying)
        m_displayOnly = QPlainTextEdit::isReadOnly();
    QPlainTextEdit::changeEvent(e);
}

void TDBMemo::RefreshFromField()
{
    if (m_writing)
        return;
    const db::Field *f = shownField(m_dataset, m_field);
    m_applying = true;
    QPlainTextEdit::setReadOnly(m_displayOnly || !f || f->readOnly() || m_datasetReadOnly);
    m_applying = false;
    // the field keeps its line breaks as stored ("\r" or "\r\n"); the editor shows them as lines
    QString text = f ? f->asString() : QString();
    // The pair goes first: replacing single "\r" first would turn "a\r\nb" into two line breaks.
    text.replace("\r\n", "\n").replace('\r', '\n');
    // setPlainText resets the cursor and undo history, so equal text is left alone.
    if (text != toPlainText()) {
        m_refreshing = true;
        setPlainText(text);
        m_refreshing = false;
    }
}

void TDBMemo::Typed()
{
    if (m_refreshing || !m_dataset || isReadOnly())
        return;
    const QString text = toPlainText();
    // A dataset signal raised by this write must not reload the text under the user's cursor.
    m_writing = true;
    const bool ok = ui::RunGuarded([&] {
        if (!m_dataset->inEditMode())
            m_dataset->edit();
        db::Field &f = m_dataset->fieldByName(m_field);
        // lines typed keep the line break the stored text used
        const QString stored = f.asString();
        // Stored "a\rb" edited to three lines becomes "a\rb\rc"; text without breaks, or with any
        // "\r\n", gets "\r\n" throughout.
        const QString br = stored.contains("\r\n") ? "\r\n" : stored.contains('\r') ? "\r" : "\r\n";
        QString value = text;
        value.replace('\n', br);
        f.setValue(value);
    });
    m_writing = false;
    if (!ok)
        RefreshFromField();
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
