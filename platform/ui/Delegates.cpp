/*
 * These delegates draw and edit grid cells whose stored value differs from what the user sees or
 * types. The check box delegate opens no editor: it paints the box itself and writes a code back
 * on a click or Space. The drop-down and typed-cell delegates follow the view's sequence of
 * createEditor, setEditorData and setModelData, so what one step sets up, the next relies on.
 * Typed cells look up their database field through DatasetModel and pick a number line, a masked
 * date line or the standard editor from it.
 */
#include "Delegates.h"
#include "DBControls.h"
#include "DatasetModel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

// ---- check box ------------------------------------------------------------------

CheckBoxDelegate::CheckBoxDelegate(QStringList codes, QObject *parent)
    : QStyledItemDelegate(parent), m_codes(codes.size() >= 2 ? codes : QStringList{"T", "F"})
{
}

// Anything that is not the first code counts as not ticked, so null and unknown values show an
// empty box. With the codes T and F, " t " is ticked and "X" is not.
bool CheckBoxDelegate::isTicked(const QVariant &code) const
{
    return code.toString().trimmed().compare(m_codes.at(0), Qt::CaseInsensitive) == 0;
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    // This call fills in the cell's text and check indicator from the model, so both must be
    // removed after it; otherwise the raw code would be drawn under the box. Selection and focus
    // painting stay.
    initStyleOption(&background, index);
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (isTicked(index.data(Qt::EditRole)) ? QStyle::State_On : QStyle::State_Off);
    const QSize size = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget).size();
    // Half the indicator's size is taken off the cell's centre: for a 13 by 13 indicator and a
    // centre at (49, 9), the box starts at (43, 3).
    box.rect = QRect(option.rect.center() - QPoint(size.width() / 2, size.height() / 2), size);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

// A left release anywhere in the cell toggles it, not just one on the box. The result of setData
// is returned, so a change the model refuses is reported as not handled.
bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                                   const QModelIndex &index)
{
    if (!(model->flags(index) & Qt::ItemIsEditable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease)
        toggle = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    else if (event->type() == QEvent::KeyPress)
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    if (!toggle)
        return event->type() == QEvent::MouseButtonDblClick;   // no text editor for a check box
    // The new code is the opposite of what is shown, not of the exact text stored: an unknown "X"
    // shows unticked, so the first toggle stores the ticked code.
    const bool ticked = isTicked(index.data(Qt::EditRole));
    return model->setData(index, ticked ? m_codes.at(1) : m_codes.at(0), Qt::EditRole);
}

// ---- drop-down ------------------------------------------------------------------

ComboBoxDelegate::ComboBoxDelegate(QStringList codes, QStringList words, QObject *parent)
    : QStyledItemDelegate(parent), m_codes(std::move(codes)), m_words(std::move(words))
{
}

// The lookup ignores surrounding blanks but not case. A code that is not in the list is returned
// as stored, so the user still sees the value.
QString ComboBoxDelegate::wordFor(const QVariant &code) const
{
    const int i = m_codes.indexOf(code.toString().trimmed());
    return i >= 0 ? m_words.value(i) : code.toString();
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    dropListBelow(combo);
    // Each item shows the word and carries the code as its data, which the other two editor
    // methods read. A code without a word shows itself.
    for (int i = 0; i < m_codes.size(); ++i)
        combo->addItem(m_words.value(i, m_codes.at(i)), m_codes.at(i));
    return combo;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // findData gives -1 for a code not in the list, which leaves the combo with nothing selected;
    // setModelData then skips the write, so opening and leaving the cell keeps the unknown code.
    combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString().trimmed()));
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    if (combo->currentIndex() >= 0)
        model->setData(index, combo->currentData(), Qt::EditRole);
}

// ---- typed cells ----------------------------------------------------------------

void limitEditorToField(QWidget *editor, const QModelIndex &index)
{
    // Only an index that comes straight from a DatasetModel has a field; with another model, or a
    // column without a field, the editor stays unlimited.
    const auto *model = qobject_cast<const DatasetModel *>(index.model());
    const int fi = model ? model->fieldIndex(index.column()) : -1;
    if (!editor || fi < 0)
        return;
    const int size = model->dataset().field(fi).size();
    // A size of zero or less means no limit here; passing zero on would stop all typing.
    if (size <= 0)
        return;
    auto *line = qobject_cast<QLineEdit *>(editor);
    // The editor may be a compound widget with the line edit inside it.
    if (!line)
        line = editor->findChild<QLineEdit *>();
    if (line)
        line->setMaxLength(size);
}

namespace {
// The field of a cell of a dataset grid.
const db::Field *cellField(const QModelIndex &index)
{
    // The pointer returned below refers to the dataset's own field, so callers use it within one
    // call and do not keep it.
    const auto *model = qobject_cast<const DatasetModel *>(index.model());
    const int fi = model ? model->fieldIndex(index.column()) : -1;
    return fi < 0 ? nullptr : &model->dataset().field(fi);
}
// The field of a cell of a dataset grid, when it holds a date or a time.
const db::Field *dateTimeField(const QModelIndex &index)
{
    const db::Field *f = cellField(index);
    return f && f->isDateTime() ? f : nullptr;
}
// The field of a cell of a dataset grid, when it holds a number.
const db::Field *numberField(const QModelIndex &index)
{
    const db::Field *f = cellField(index);
    return f && f->isNumeric() ? f : nullptr;
}
// The text a number cell's editor starts with: the value whole, in the
// field's edit picture when it has one.
QString numberEditText(const db::Field &f, const QModelIndex &index)
{
    const QVariant v = index.data(Qt::EditRole);
    // A null number starts as an empty line. setModelData calls this again to recognise an
    // untouched editor, so both must use the same text.
    return v.isNull() || !v.isValid() ? QString() : f.format(v, false);
}
} // namespace

QWidget *FieldTextDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    if (numberField(index)) {
        // A number is typed as text and stored through the field's one
        // conversion, which refuses what is not a number, beyond its range
        // or with more decimals than its setup keeps (a spin box would cut
        // the decimals to two without a word).
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return edit;
    }
    const db::Field *f = dateTimeField(index);
    if (!f) {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only standard editors get the length limit; number and date lines return earlier,
        // without one.
        limitEditorToField(editor, index);
        return editor;
    }
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    // The mask comes from the same editPicture that setEditorData formats with, so the text put in
    // later fits the mask's positions.
    edit->setInputMask(inputMaskFor(editPicture(*f)));
    return edit;
}

void FieldTextDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (const db::Field *n = numberField(index); n && edit) {
        edit->setText(numberEditText(*n, index));
        return;
    }
    const db::Field *f = dateTimeField(index);
    if (!f || !edit)
        return QStyledItemDelegate::setEditorData(editor, index);
    // The formatter is given a full QDateTime, so a plain date gets midnight and a plain time gets
    // a fixed day: 14:30 becomes 1899-12-30 14:30. Without a picture the field formats the value
    // itself, and a null value leaves the line empty.
    const QString picture = editPicture(*f);
    const QVariant v = index.data(Qt::EditRole);
    QString text;
    if (!v.isNull() && v.isValid())
        text = picture.isEmpty() ? f->format(v, false)
                                 : db::formatDateTime(picture, v.typeId() == QMetaType::QDate
                                                                   ? QDateTime(v.toDate(), QTime(0, 0))
                                                                   : v.typeId() == QMetaType::QTime
                                                                         ? QDateTime(QDate(1899, 12, 30), v.toTime())
                                                                         : v.toDateTime());
    edit->setText(text);
}

void FieldTextDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // The comparison is with the model's present value, formatted afresh, as no copy of the
    // opening text is kept.
    if (const db::Field *n = numberField(index); n && edit) {
        // an editor left as it opened changes nothing
        if (edit->text().trimmed() != numberEditText(*n, index).trimmed())
            model->setData(index, edit->text().trimmed(), Qt::EditRole);
        return;
    }
    if (!dateTimeField(index) || !edit)
        return QStyledItemDelegate::setModelData(editor, model, index);
    // A masked line's text still holds the mask's separators when nothing was typed, so a blank
    // one is turned into a null string before it reaches the model.
    const QString text = isBlankMaskedText(edit->text()) ? QString() : edit->text().trimmed();
    // the model stores it through the field, which checks it
    model->setData(index, text, Qt::EditRole);
}

} // namespace ui
