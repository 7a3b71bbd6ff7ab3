#pragma once
// "Receiving - Stock History": for the current line's item, the posted
// lines of the same item in receiving notes (narrowed to the note's store
// and supplier on request, sorted by a clicked column), and the item's
// balances per store, or for a package its components' balances in a
// chosen store. The discount percent shows only when the installation
// shows other costs of receiving.
#include "documents/dlg_SupplierDocInfo.h"

class TdmReceiving;

class TdlgReceivingInfo : public TdlgSupplierDocInfo {
    Q_OBJECT
public:
    TdlgReceivingInfo(TdmReceiving &dm, QWidget *parent = nullptr);
    ~TdlgReceivingInfo() override;
};

namespace receiving {
// The stock information command: false when the line has no item key.
bool ShowReceivingHistory(QWidget *parent, TdmReceiving &dm, const QString &plulinkid);
} // namespace receiving
