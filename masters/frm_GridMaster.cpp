#include "masters/frm_GridMaster.h"

#include "masters/GridEditors.h"

#include <QTableView>

namespace {
MasterFileDef KeptInGrid(MasterFileDef def)
{
    def.editInGrid = true;
    return def;
}
} // namespace

TfrmGridMaster::TfrmGridMaster(const MasterFileDef &def, QWidget *parent)
    : TfrmMasterFile(KeptInGrid(def), parent)
{
    if (!readOnly())
        masters::MakeGridEditable(dbgMaster, DBNavigator1);
    masters::SetCellEditor(dbgMaster, "M_CODE", new masters::TextCellDelegate(true, 0));
}
