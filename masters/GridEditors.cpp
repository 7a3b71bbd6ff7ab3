/*
 * Turns a table view over a dataset into a grid edited in place from the keyboard.
 * MakeGridEditable installs a CellDelegate for the whole grid and a GridKeys filter; SetCellEditor
 * then overrides single columns. While an editor is open its delegate handles Enter, and when the
 * grid itself has the focus GridKeys does, so both have to lead to the next cell. Typed values
 * reach the model through setModelData, which passes on changed values only.
 */
#include "masters/GridEditors.h"

#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTableView>

namespace masters {

bool CellDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift+Enter counts as plain Enter here; with Ctrl or Alt the key goes on to the base
        // class.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            auto *editor = qobject_cast<QWidget *>(object);
            // The commit has to come before the close, since closing the editor ends its life and
            // the typed value would be lost.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void CellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The user property is the one Qt itself would read from this editor type; an editor without
    // one is asked for its "text".
    const QByteArray property = editor->metaObject()->userProperty().name();
    const QVariant typed = editor->property(property.isEmpty() ? "text" : property.constData());
    const QVariant shown = index.data(Qt::EditRole);
    // A null value is compared as empty text, so leaving an untouched null cell does not write an
    // empty string or a zero into it.
    const QString shownText = shown.isNull() ? QString() : index.data(Qt::DisplayRole).toString();
    if (typed.toString() == shownText || typed == shown)
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

QWidget *TextCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = CellDelegate::createEditor(parent, option, index);
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // A limit of 0 or less leaves the editor's own length unchanged.
    if (edit && m_maxLength > 0)
        edit->setMaxLength(m_maxLength);
    if (edit && m_upper) {
        // textEdited is sent for the user's typing and not for setText, so the call inside does
        // not start the slot again. setText moves the cursor to the end, hence the saved position.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const int cursor = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(cursor);
        });
    }
    return editor;
}

CodeListDelegate::CodeListDelegate(Source source, QObject *parent)
    : CellDelegate(parent), m_source(std::move(source))
{
}

QWidget *CodeListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const Entry &e : m_source())
        combo->addItem(e.text, e.code);
    return combo;
}

void CodeListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QString code = index.data(Qt::EditRole).toString().trimmed();
    // A stored code that is not in the list gives -1; it is then shown as plain text, so opening
    // the editor does not lose it.
    const int i = combo->findData(code);
    combo->setCurrentIndex(i);
    if (i < 0)
        combo->setEditText(code);
}

void CodeListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // A row chosen from the list gives its code; a typed text is the code.
    const int i = combo->findText(combo->currentText());
    // Choosing "KG  Kilogram  Kilo" stores its item data "KG"; typing "kg" matches no entry and is
    // stored as "KG".
    const QString code = i >= 0 ? combo->itemData(i).toString() : combo->currentText().trimmed().toUpper();
    if (code != index.data(Qt::EditRole).toString().trimmed())
        model->setData(index, code, Qt::EditRole);
}

namespace {

class GridKeys : public QObject {
public:
    // The grid is the parent and so deletes the filter; the navigator is only pointed to and has
    // to live as long as keys can arrive.
    GridKeys(QTableView *grid, TDBNavigator *navigator) : QObject(grid), m_grid(grid), m_navigator(navigator) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            nextCell();
            return true;
        case Qt::Key_Insert:
            m_navigator->BtnClick(TDBNavigator::Insert);
            return true;
        case Qt::Key_Delete:
            // in a cell being typed into, Delete deletes characters
            if (QApplication::focusWidget() != m_grid)
                return false;
            m_navigator->BtnClick(TDBNavigator::Delete);
            return true;
        default:
            return false;
        }
    }

private:
    void nextCell()
    {
        const QModelIndex cur = m_grid->currentIndex();
        if (!cur.isValid())
            return;
        // With column 2 current and column 3 hidden the search ends at column 4; when only hidden
        // columns remain it runs up to columnCount and the row counts as finished.
        int column = cur.column() + 1;
        while (column < m_grid->model()->columnCount() && m_grid->isColumnHidden(column))
            ++column;
        if (column < m_grid->model()->columnCount()) {
            m_grid->setCurrentIndex(cur.siblingAtColumn(column));
            return;
        }
        // past the last cell: the record is saved and the next row taken
        m_grid->model()->submit();
        // The row count is read after submit, which may have changed it; on the last row the
        // current cell stays where it is.
        if (cur.row() + 1 < m_grid->model()->rowCount())
            m_grid->setCurrentIndex(m_grid->model()->index(cur.row() + 1, 0));
    }

    QTableView *m_grid;
    TDBNavigator *m_navigator;
};

} // namespace

void MakeGridEditable(QTableView *grid, TDBNavigator *navigator)
{
    grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The view does not take ownership of a delegate, so the grid is given as its parent.
    // Delegates set for single columns take precedence over this one.
    grid->setItemDelegate(new CellDelegate(grid));
    grid->installEventFilter(new GridKeys(grid, navigator));
}

int GridColumnOf(const QTableView *grid, const QString &field)
{
    const ui::DatasetModel *model = ui::gridModel(grid);
    // A grid without a dataset model never enters the loop and gives -1.
    for (int i = 0; model && i < model->columnCount(); ++i)
        if (model->column(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void SetCellEditor(QTableView *grid, const QString &field, QAbstractItemDelegate *delegate)
{
    // The parent is set before the column is looked up, so the grid deletes the delegate even when
    // no column shows the field.
    delegate->setParent(grid);
    const int column = GridColumnOf(grid, field);
    if (column >= 0)
        grid->setItemDelegateForColumn(column, delegate);
}

} // namespace masters
