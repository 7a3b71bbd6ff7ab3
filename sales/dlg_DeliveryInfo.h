#pragma once
// "Delivery Order - Stock History": the sales documents' history for the
// delivery, whose posted lines are split by their sign (a delivery's
// positive, a return's negative) and whose caption names the sub-document.
#include "dlg_SalesDocInfo.h"

namespace sales {
// The posted delivery lines of the direction, the customer's clause before the store's.
QString DeliveryHistoryFilter(bool isReturn, bool onlyStore, bool onlyCustomer, const QString &store,
                              const QString &customer);
} // namespace sales

class TdlgDeliveryInfo : public TdlgSalesDocInfo {
    Q_OBJECT
public:
    TdlgDeliveryInfo(sales::TdmSalesDocument &dm, const QString &storeCode, QWidget *parent = nullptr);
    void Fill(const QString &plulinkid);
    void ShowHistory(const QString &plulinkid, const QString &mode = QStringLiteral("F"));
    void ApplyHistoryFilter() override;

private:
    sales::TdmSalesDocument &m_delivery;
    QString m_itemKey, m_storeFrom, m_customer;
    bool m_return = false;
};

namespace sales {
// "Stock Information" of the delivery window: false when the line has no item key.
bool ShowDeliveryHistory(TdmSalesDocument &dm, const QString &plulinkid, QWidget *parent);
} // namespace sales
