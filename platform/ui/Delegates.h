#pragma once
// Grid editors that store codes while showing something else: a check box
// storing "T"/"F" (or "Y"/"N"), and a drop-down storing a code or letter while
// showing its word ("M" shown "Male").
#include <QStringList>
#include <QStyledItemDelegate>

namespace ui {

class CheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // codes: {ticked, not ticked}
    explicit CheckBoxDelegate(QStringList codes = {"T", "F"}, QObject *parent = nullptr);
    bool isTicked(const QVariant &code) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QStringList m_codes;
};

class ComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ComboBoxDelegate(QStringList codes, QStringList words, QObject *parent = nullptr);
    QString wordFor(const QVariant &code) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList m_codes;
    QStringList m_words;
};

// A cell's editor takes no more characters than the cell's text field holds.
void limitEditorToField(QWidget *editor, const QModelIndex &index);

// The editor of a typed grid cell. A date or time is typed in a line masked
// by its field's picture, as the record pages type it, and checked when the
// cell is left; a number is typed as text and stored through its field's
// conversion (refused, with a message naming the column, when it is no
// number, out of range or has more decimals than its setup keeps); other
// values keep the standard editors.
class FieldTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

} // namespace ui
