/*
 * Binds the shared supplier-document history window to kind "R" and the module's showOtherCost
 * setting, and opens it for one item key, refusing a blank key before building a window.
 */
#include "dlg_ReceivingInfo.h"

#include "dm_Receiving.h"

namespace receiving {

bool ShowReceivingHistory(QWidget *parent, TdmReceiving &dm, const QString &plulinkid)
{
    if (plulinkid.trimmed().isEmpty())
        return false;
    TdlgReceivingInfo dlg(dm, parent);
    dlg.ShowHistory(plulinkid, "F");
    return true;
}

} // namespace receiving

TdlgReceivingInfo::TdlgReceivingInfo(TdmReceiving &dm, QWidget *parent)
    : TdlgSupplierDocInfo(dm, "R", dm.Settings().showOtherCost, parent)
{
}

TdlgReceivingInfo::~TdlgReceivingInfo() = default;
