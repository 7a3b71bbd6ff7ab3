/*
 * Opens the history dialog modelled on the shared supplier document dialog, set up for kind P,
 * after turning away a blank item key before a dialog is built.
 */
#include "dlg_PurchaseInfo.h"

#include "dm_Purchase.h"

namespace purchasing {

bool ShowPurchaseHistory(QWidget *parent, TdmPurchase &dm, const QString &plulinkid)
{
    if (plulinkid.trimmed().isEmpty())
        return false;
    TdlgPurchaseInfo dlg(dm, parent);
    dlg.ShowHistory(plulinkid, "F");
    return true;
}

} // namespace purchasing

TdlgPurchaseInfo::TdlgPurchaseInfo(TdmPurchase &dm, QWidget *parent)
    : TdlgSupplierDocInfo(dm, "P", false, parent)
{
}

TdlgPurchaseInfo::~TdlgPurchaseInfo() = default;
