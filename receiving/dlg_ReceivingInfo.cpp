#include "dlg_ReceivingInfo.h"

#include "dm_Receiving.h"

namespace receiving {

QString ReceivingHistoryFilter(bool onlyStore, bool onlySupplier, const QString &store, const QString &supplier)
{
    return documents::SupplierHistoryFilter("R", onlyStore, onlySupplier, store, supplier);
}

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
    : TdlgSupplierDocInfo(dm,
                          {"R", "Receiving - Stock History", "Receiving",
                           [&dm](double disc, double total) {
                               // without other costs shown the column stays empty
                               if (!dm.Settings().showOtherCost)
                                   return QVariant();
                               return QVariant(documents::HistoryDiscountPercent(disc, total));
                           }},
                          parent)
{
    setObjectName("dlgReceivingInfo");
}

TdlgReceivingInfo::~TdlgReceivingInfo() = default;
