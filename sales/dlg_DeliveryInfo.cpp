/*
 * Shows the stock history of a delivery's item. ShowDeliveryHistory builds the dialog and
 * ShowHistory fills it and runs it modally; Fill takes store, customer and direction from the
 * current document's header, and ApplyHistoryFilter reopens the ledger with them.
 */
#include "dlg_DeliveryInfo.h"

#include "dm_Sales.h"

#include "documents/dlg_SupplierDocInfo.h"

#include <QCheckBox>

namespace sales {

QString DeliveryHistoryFilter(bool isReturn, bool onlyStore, bool onlyCustomer, const QString &store,
                              const QString &customer)
{
    // A line of zero quantity matches neither direction.
    const QString base = isReturn ? QStringLiteral("S_Document = 'D' and S_Status = 'P' and S_Qty < 0")
                                  : QStringLiteral("S_Document = 'D' and S_Status = 'P' and S_Qty > 0");
    return documents::NarrowedHistoryFilter(base, "S_Customer", onlyCustomer, customer, onlyStore, store);
}

bool ShowDeliveryHistory(TdmSalesDocument &dm, const QString &plulinkid, QWidget *parent)
{
    if (plulinkid.trimmed().isEmpty())
        return false;
    TdlgDeliveryInfo dlg(dm, dm.Store, parent);
    dlg.ShowHistory(plulinkid, "F");
    return true;
}

} // namespace sales

TdlgDeliveryInfo::TdlgDeliveryInfo(sales::TdmSalesDocument &dm, const QString &storeCode, QWidget *parent)
    : TdlgSalesDocInfo(dm, storeCode, parent), m_delivery(dm)
{
}

void TdlgDeliveryInfo::Fill(const QString &plulinkid)
{
    // These members are set before the base class fills, because ApplyHistoryFilter reads them and
    // from then on must find the values of this document, not those of an earlier one.
    const documents::LedgerHeader h = m_delivery.Header(m_delivery.CurrentId);
    m_storeFrom = h.storeFrom.trimmed();
    m_customer = h.customer.trimmed();
    m_return = h.subDocument.trimmed().toUpper() == "DR";
    m_itemKey = plulinkid;
    TdlgSalesDocInfo::Fill(plulinkid);
    setWindowTitle(member().caption + " : " + (m_return ? QStringLiteral("Return") : QStringLiteral("Supply")));
}

void TdlgDeliveryInfo::ShowHistory(const QString &plulinkid, const QString &)
{
    Fill(plulinkid);
    exec();
}

void TdlgDeliveryInfo::ApplyHistoryFilter()
{
    // Until Fill has given an item key there is no history to open, so a filter change leaves the
    // table alone.
    if (m_itemKey.isEmpty())
        return;
    documents::ReopenHistory(tblSLedgerInfo(), m_itemKey,
                             sales::DeliveryHistoryFilter(m_return, CheckBox1->isChecked(), CheckBox2->isChecked(),
                                                          m_storeFrom, m_customer));
}
