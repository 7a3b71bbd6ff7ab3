/*
 * Turns the master-file window into a grid-only one: the Record tab is taken out, the grid is made
 * editable in place, and a new record starts in the grid's first cell.
 */
#include "masters/frm_GridMaster.h"

#include "masters/GridEditors.h"

#include <QAction>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

TfrmGridMaster::TfrmGridMaster(const MasterFileDef &def, QWidget *parent) : TfrmMasterFile(def, parent)
{
    // removeTab only takes the page out of the tab bar; the widget still exists, so it is hidden
    // as well.
    PageControl1->removeTab(PageControl1->indexOf(TabSheet2));
    TabSheet2->hide();
    menuItem("Edit1")->setEnabled(false);
    PageControl1->setCurrentWidget(TabSheet1);
    masters::MakeGridEditable(dbgMaster, DBNavigator1);
    masters::SetCellEditor(dbgMaster, "M_CODE", new masters::TextCellDelegate(true, 0));
}

void TfrmGridMaster::FocusFirstColumn(QTableView *grid)
{
    const QModelIndex cur = grid->currentIndex();
    // With no current cell the first row is used; an empty grid just gets the focus.
    const int row = cur.isValid() ? cur.row() : 0;
    if (grid->model()->rowCount() > row)
        grid->setCurrentIndex(grid->model()->index(row, 0));
    grid->setFocus();
}

void TfrmGridMaster::BeforeInsert()
{
    TfrmMasterFile::BeforeInsert();
    PageControl1->setCurrentWidget(TabSheet1);
    // the new row appears after this step: its first cell is taken once it is there
    QMetaObject::invokeMethod(this, [this] { FocusFirstColumn(dbgMaster); }, Qt::QueuedConnection);
}
