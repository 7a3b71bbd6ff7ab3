/*
 * Builds and adjusts small parts of the stock document windows: bound edits, the caption band, the
 * status commands and the colouring of line-grid cells. The functions work on widgets passed in by
 * the window and keep no state. The delegate asks a callback for its colours whenever a cell's
 * style is prepared, so they follow the current data without being stored.
 */
#include "documents/DocumentWindowParts.h"

#include "documents/frm_StkMain.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Layout.h"
#include "shell/LookCboDlg2.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace documents {

TDBEdit *FieldEdit(QWidget *parent, const QString &name, db::Dataset &dataset, const QString &field, int chars)
{
    auto *edit = new TDBEdit(parent);
    edit->setObjectName(name);
    edit->setDataField(&dataset, field);
    // Two characters are added as room for the frame and margins: 10 characters ask for 12 average
    // widths. It is a minimum, so a layout may still widen the edit.
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (chars + 2));
    return edit;
}

Band AddBand(QWidget *panel, QHBoxLayout *top, const QString &caption)
{
    Band band;
    band.caption = ui::makeLabel(panel, "Label24", caption);
    QFont font = band.caption->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    band.caption->setFont(font);
    band.caption->setStyleSheet("color: navy; padding-left: 12px;");
    // Position 2 counts from 0, so the top panel's first two items must already be in the layout
    // when this runs.
    top->insertWidget(2, band.caption);
    band.storeName = ui::makeEdit(panel, "DBEdit1");
    band.storeName->setReadOnly(true);
    band.storeName->setFocusPolicy(Qt::NoFocus);
    band.storeName->setMinimumWidth(band.storeName->fontMetrics().averageCharWidth() * 32);
    top->addWidget(band.storeName);
    return band;
}

void DisableStatusCommands(TfrmStkMain &form)
{
    // Buttons and menu actions are separate objects here, so both sets have to be switched off to
    // close both ways to a command.
    for (QPushButton *button : {form.bbtnHold1, form.bbtnPost1, form.bbtnTrash1})
        button->setEnabled(false);
    for (QAction *action : {form.Back1, form.Update1, form.Erase1})
        action->setEnabled(false);
}

ColouredItemBoxDelegate::ColouredItemBoxDelegate(std::function<void(TLookupComboDg &)> prepare, Colours colours,
                                                 QObject *parent)
    : ItemBoxDelegate(std::move(prepare), parent), m_colours(std::move(colours))
{
}

void ColouredItemBoxDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call comes first because it fills in the option; colours set before it could be
    // overwritten. Selected cells return early and keep the selection's look.
    ui::FieldTextDelegate::initStyleOption(option, index);
    if ((option->state & QStyle::State_Selected) || !m_colours)
        return;
    const CellColours colours = m_colours(fieldOf(index), index.row());
    if (colours.background.isValid())
        option->backgroundBrush = colours.background;
    if (colours.font.isValid())
        option->palette.setColor(QPalette::Text, colours.font);
}

} // namespace documents
