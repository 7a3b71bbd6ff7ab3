#include "Delegates.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

// ---- check box ------------------------------------------------------------------

CheckBoxDelegate::CheckBoxDelegate(QStringList codes, QObject *parent)
    : QStyledItemDelegate(parent), m_codes(codes.size() >= 2 ? codes : QStringList{"T", "F"})
{
}

bool CheckBoxDelegate::isTicked(const QVariant &code) const
{
    return code.toString().trimmed().compare(m_codes.at(0), Qt::CaseInsensitive) == 0;
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (isTicked(index.data(Qt::EditRole)) ? QStyle::State_On : QStyle::State_Off);
    const QSize size = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget).size();
    box.rect = QRect(option.rect.center() - QPoint(size.width() / 2, size.height() / 2), size);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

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
    const bool ticked = isTicked(index.data(Qt::EditRole));
    return model->setData(index, ticked ? m_codes.at(1) : m_codes.at(0), Qt::EditRole);
}

// ---- drop-down ------------------------------------------------------------------

ComboBoxDelegate::ComboBoxDelegate(QStringList codes, QStringList words, QObject *parent)
    : QStyledItemDelegate(parent), m_codes(std::move(codes)), m_words(std::move(words))
{
}

QString ComboBoxDelegate::wordFor(const QVariant &code) const
{
    const int i = m_codes.indexOf(code.toString().trimmed());
    return i >= 0 ? m_words.value(i) : code.toString();
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    for (int i = 0; i < m_codes.size(); ++i)
        combo->addItem(m_words.value(i, m_codes.at(i)), m_codes.at(i));
    return combo;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString().trimmed()));
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    if (combo->currentIndex() >= 0)
        model->setData(index, combo->currentData(), Qt::EditRole);
}

} // namespace ui
