#pragma once
// "Quotation - Stock History" and "Sales Order - Stock History": for the
// item of the current line of the open quotation or sales order, the posted
// lines of the same kind for that item (narrowed to the document's customer
// and store on request, sorted by a clicked title), and the item's balances
// per store, or for a package its components' balances in a chosen store.
// The kind's row of the history member table gives what differs.
#include "documents/HistoryMembers.h"
#include "documents/dlg_PartyDocInfo.h"

#include <memory>

class TfrmSalesDocument;

namespace sales {
class TdmSalesDocument;
} // namespace sales

class TdlgSalesDocInfo : public TdlgPartyDocInfo {
    Q_OBJECT
public:
    // storeCode: the window's store, on which the balances stand.
    TdlgSalesDocInfo(sales::TdmSalesDocument &dm, const QString &storeCode, QWidget *parent = nullptr);
    ~TdlgSalesDocInfo() override;

protected:
    // the order's stores, and its customer by name
    PartyHeader ReadHeader() const override;
    // the store tick names the issuing store, the balances stand on the
    // window's store, and a package hides attribute and size
    void Filled(const HistoryRequest &request) override;
};

class TdlgQuotationInfo : public TdlgSalesDocInfo {
    Q_OBJECT
public:
    using TdlgSalesDocInfo::TdlgSalesDocInfo;
};
class TdlgSalesOrderInfo : public TdlgSalesDocInfo {
    Q_OBJECT
public:
    using TdlgSalesDocInfo::TdlgSalesDocInfo;
};

namespace sales {
// "Stock Information" of the window: false when the line has no item key.
bool ShowSalesHistory(TfrmSalesDocument &form, const QString &plulinkid);
} // namespace sales
