#pragma once
// "Purchase Order - Stock History": for the current line's item, the posted
// lines of the same item in purchase orders (narrowed to the order's store
// and supplier on request, sorted by a clicked column), and the item's
// balances per store, or for a package its components' balances in a
// chosen store.
#include "documents/dlg_SupplierDocInfo.h"

class TdmPurchase;

class TdlgPurchaseInfo : public TdlgSupplierDocInfo {
    Q_OBJECT
public:
    TdlgPurchaseInfo(TdmPurchase &dm, QWidget *parent = nullptr);
    ~TdlgPurchaseInfo() override;
};

namespace purchasing {
// The stock information command: false when the line has no item key.
bool ShowPurchaseHistory(QWidget *parent, TdmPurchase &dm, const QString &plulinkid);
} // namespace purchasing
