/*
 * Fills an editable combo box from a master's rows and lays a fixed colour over the background of
 * grid cells; the two pieces are independent.
 */
#include "items/ItemToolWidgets.h"

#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Layout.h"

#include <QComboBox>
#include <QLineEdit>

QComboBox *LinkageBox(QWidget *parent, const QString &name, const QString &hint, db::Dataset &list,
                      const QString &codeField)
{
    auto *box = ui::make<QComboBox>(parent, name);
    box->setEditable(true);
    box->setToolTip(hint);
    box->lineEdit()->setPlaceholderText(hint);
    // The blank entry at index 0 is the one selected below, so an untouched box gives an empty
    // code.
    box->addItem(QString());
    for (list.first(); !list.eof(); list.next()) {
        box->addItem(list.fieldByName(codeField).asTrimmed());
        const db::Field *other = list.findField("M_ODESC");
        box->setItemData(box->count() - 1,
                         list.fieldByName("M_DESC").asTrimmed() + (other ? "  " + other->asTrimmed() : QString()),
                         Qt::ToolTipRole);
    }
    box->setCurrentIndex(0);
    box->setMinimumContentsLength(8);
    return box;
}

void TintDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    ui::FieldTextDelegate::initStyleOption(option, index);
    // Rows count from 0, so odd-only tints the second, fourth and sixth rows.
    if (!m_oddOnly || index.row() % 2 == 1)
        option->backgroundBrush = m_colour;
}
