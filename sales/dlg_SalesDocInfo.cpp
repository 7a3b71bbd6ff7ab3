/*
 * Shows the stock history of one item from an open quotation or sales order, filling in what the
 * shared party dialog leaves to the document kind. ShowSalesHistory picks the dialog class by the
 * module's letter and starts it on the item key. ReadHeader turns the module's current document
 * into stores and customer, and Filled adapts captions, balance row and package fields.
 */
#include "dlg_SalesDocInfo.h"

#include "dm_Sales.h"
#include "frm_SalesDocument.h"

#include "documents/dlg_SupplierDocInfo.h"
#include "shell/Settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace sales {

bool ShowSalesHistory(TfrmSalesDocument &form, const QString &plulinkid)
{
    // A key of blanks counts as no key, so no dialog is built for it; any other key is passed on
    // untrimmed.
    if (plulinkid.trimmed().isEmpty())
        return false;
    TdmSalesDocument &dm = form.module();
    std::unique_ptr<TdlgSalesDocInfo> dlg;
    if (dm.kind().letter == "S")
        dlg = std::make_unique<TdlgSalesOrderInfo>(dm, dm.Store, &form);
    else
        dlg = std::make_unique<TdlgQuotationInfo>(dm, dm.Store, &form);
    dlg->ShowHistory(plulinkid, "F");
    return true;
}

} // namespace sales

TdlgSalesDocInfo::TdlgSalesDocInfo(sales::TdmSalesDocument &dm, const QString &storeCode, QWidget *parent)
    : TdlgPartyDocInfo(dm, dm.kind().letter, {"S_DISCOUNT", "S_TOTAL", dm.Settings().showOtherCostReceive}, parent)
{
    // the balances stand on the window's store
    m_store = storeCode;
    CheckBox2->setText("Only Customer");
}

TdlgSalesDocInfo::~TdlgSalesDocInfo() = default;

TdlgPartyDocInfo::PartyHeader TdlgSalesDocInfo::ReadHeader() const
{
    const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
    PartyHeader h;
    h.storeFrom = header.storeFrom.trimmed();
    // the store named beside the code: the issuing store (Q), the processing store (S)
    h.namedStore = m_member.letter == "S" ? header.storeKey.trimmed() : h.storeFrom;
    h.balanceStore = m_store;
    h.partyCode = header.customer.trimmed();
    // The name is looked up by the trimmed code, so partyCode has to be set first.
    h.partyName = sales::CustomerName(m_dm.app(), h.partyCode);
    return h;
}

void TdlgSalesDocInfo::Filled(const HistoryRequest &request)
{
    CheckBox1->setText("Only Store : [" + m_storeFrom + "] : " + request.storeName);
    // A row can be sought only while the balances query is open.
    if (qryQtyMove().active())
        qryQtyMove().locate("S_STORE", m_store);
    if (m_package)
        for (QWidget *w : {(QWidget *)Label3, (QWidget *)wwDBEdit3, (QWidget *)Label4, (QWidget *)wwDBEdit4})
            w->hide();
}
