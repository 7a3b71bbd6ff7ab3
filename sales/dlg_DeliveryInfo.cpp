#include "dlg_DeliveryInfo.h"

#include "dm_Sales.h"

#include "documents/dlg_SupplierDocInfo.h"
#include "platform/db/Sql.h"

#include <QCheckBox>

namespace sales {

QString DeliveryHistoryFilter(bool isReturn, bool onlyStore, bool onlyCustomer, const QString &store,
                              const QString &customer)
{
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
    const auto h = db::rows(m_delivery.stk(),
                            "SELECT S_STORE_FROM, S_CUSTOMER, S_SUB_DOCUMENT FROM STK_MLEDGER WHERE S_ID = ?",
                            {m_delivery.CurrentId});
    const auto at = [&](int i) { return h.empty() ? QString() : h.front().at(i).toString().trimmed(); };
    m_storeFrom = at(0);
    m_customer = at(1);
    m_return = at(2).toUpper() == "DR";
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
    if (m_itemKey.isEmpty())
        return;
    documents::ReopenHistory(tblSLedgerInfo(), m_itemKey,
                             sales::DeliveryHistoryFilter(m_return, CheckBox1->isChecked(), CheckBox2->isChecked(),
                                                          m_storeFrom, m_customer));
}
