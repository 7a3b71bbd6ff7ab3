#pragma once
// Editing records in a grid, as the masters kept in their Browse grid do:
// the cell editor opens as soon as a cell is current, Enter moves to the
// next cell (posting the row after its last cell, as leaving it does), the
// Insert and Delete keys run the navigator's commands, code cells type upper
// case, and a code cell may offer a list of another table's codes.
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemDelegate;
class QTableView;
class TDBNavigator;

namespace masters {

// A cell editor on which Enter moves to the next cell as Tab does (after the
// row's last cell to the next row, which saves the row left).
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // An editor whose text is unchanged writes nothing: an editor left open
    // on a row the dataset has moved away from does not pull it back.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;
};

// A text cell that types upper case, or at most so many characters.
class TextCellDelegate : public CellDelegate {
    Q_OBJECT
public:
    TextCellDelegate(bool upperCase, int maxLength, QObject *parent = nullptr)
        : CellDelegate(parent), m_upper(upperCase), m_maxLength(maxLength) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

private:
    bool m_upper;
    int m_maxLength;
};

// A cell that stores a code chosen from a list: the list shows each code
// with its descriptions and is read afresh each time the editor opens, so a
// code saved a moment ago is offered at once. Typing a code is allowed too.
class CodeListDelegate : public CellDelegate {
    Q_OBJECT
public:
    struct Entry {
        QString code;
        QString text;   // what the list shows: "KG  Kilogram  Kilo"
    };
    using Source = std::function<QList<Entry>()>;

    explicit CodeListDelegate(Source source, QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    Source m_source;
};

// Makes a data grid editable in place: editors open on the current cell,
// Enter moves to the next cell, Insert and Delete run the navigator's insert
// and delete (so a delete is confirmed and checked as from its button).
void MakeGridEditable(QTableView *grid, TDBNavigator *navigator);
// The column of a data grid that shows a field, -1 when none does.
int GridColumnOf(const QTableView *grid, const QString &field);
// Gives the column of a field its own cell editor (owned by the grid).
void SetCellEditor(QTableView *grid, const QString &field, QAbstractItemDelegate *delegate);

} // namespace masters
