#include "dlg_SalesDocInfo.h"

#include "dm_Sales.h"
#include "frm_SalesDocument.h"

#include "documents/dlg_SupplierDocInfo.h"
#include "platform/db/Sql.h"
#include "platform/ui/DataGrid.h"
#include "shell/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

namespace sales {

QString SalesHistoryFilter(const QString &letter, bool onlyStore, bool onlyCustomer, const QString &store,
                           const QString &customer)
{
    return documents::NarrowedHistoryFilter(documents::PostedLinesFilter(letter), "S_Customer", onlyCustomer,
                                            customer, onlyStore, store);
}

bool ShowSalesHistory(TfrmSalesDocument &form, const QString &plulinkid)
{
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
    : TdlgStkMainInfo(dm, documents::HistoryMemberOf(dm.kind().letter)->caption, parent), m_dm(dm),
      m_member(*documents::HistoryMemberOf(dm.kind().letter)), m_store(storeCode)
{
    setObjectName(m_member.dialogClass.mid(1));
    m_info = std::make_unique<db::Table>(dm.stk(), "STK_SLEDGER");
    m_info->setIndexFieldNames("S_PLULINKID;S_DATE;S_ID");
    m_info->addCalculatedField("Percentage", QMetaType::Double);
    const bool otherCosts = dm.Settings().showOtherCostReceive;
    m_info->onCalcFields = [this, otherCosts](db::Dataset &ds) {
        ds["Percentage"].setValue(documents::HistoryPercentValue(m_member, otherCosts, ds["S_DISCOUNT"].asFloat(),
                                                                 ds["S_TOTAL"].asFloat()));
    };
    QTableView *grid = documents::ReplaceHistoryGrid(*this, *m_info, documents::HistoryGridColumns(m_member));
    grid->horizontalHeader()->setSortIndicatorShown(m_member.sortMark);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < int(m_member.columns.size()))
            wwDBGrid1TitleButtonClick(m_member.columns.at(size_t(section)).field);
    });
    Label8->setText(m_member.word);
    CheckBox2->setText("Only Customer");
    cbStore = documents::AddPackageStoreChooser(*this, dm.sys(), "wwDBLookupCombo1Store", "Select Store", 220);
    connect(cbStore, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OpenPackageBalances(cbStore->currentData().toString());
    });
    resize(940, 640);
    m_filling = false;
}

TdlgSalesDocInfo::~TdlgSalesDocInfo() = default;

void TdlgSalesDocInfo::Fill(const QString &plulinkid)
{
    m_filling = true;
    m_item = plulinkid;
    const auto header = db::rows(m_dm.stk(), "SELECT S_STORE_FROM, S_STORE_KEY, S_CUSTOMER FROM STK_MLEDGER WHERE S_ID = ?",
                                 {m_dm.CurrentId});
    const auto at = [&](int i) { return header.empty() ? QString() : header.front().at(i).toString().trimmed(); };
    m_storeFrom = at(0);
    m_customer = at(2);
    // the store named beside the code: the issuing store (Q), the processing store (S)
    const QString namedStore = m_member.letter == "S" ? at(1) : at(0);
    HistoryRequest request;
    request.plulinkid = plulinkid;
    request.storeName =
        db::scalar(m_dm.sys(), "SELECT M_DESC FROM MAS_STORE WHERE M_CODE = ?", {namedStore}).toString().trimmed();
    request.partyWord = m_member.partyWord;
    request.partyCode = m_customer;
    request.partyName =
        db::scalar(m_dm.app(), "SELECT M_DESC FROM MAS_CUSTOMER WHERE M_CODE = ?", {m_customer}).toString().trimmed();
    request.partyColumn = m_member.partyHeaderField;
    const QString type =
        db::scalar(m_dm.app(), "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toString().trimmed();
    m_package = type == "HM";
    request.packageView = m_package ? 1 : 0;
    {
        const QSignalBlocker quiet1(CheckBox1), quiet2(CheckBox2);
        CheckBox1->setChecked(false);
        CheckBox2->setChecked(false);
    }
    m_info->setIndexFieldNames("S_PLULINKID;S_DATE;S_ID");
    Prepare(request);
    CheckBox1->setText("Only Store : [" + m_storeFrom + "] : " + request.storeName);
    // the balances stand on the window's store
    if (qryQtyMove().active())
        qryQtyMove().locate("S_STORE", m_store);
    const bool attrSize = documents::HistoryAttrSizeShown(m_member, documents::HistorySetupValue("SHOW_ATTR_SIZE"));
    for (QWidget *w : {(QWidget *)Label3, (QWidget *)wwDBEdit3, (QWidget *)Label4, (QWidget *)wwDBEdit4})
        w->setVisible(attrSize && !m_package);
    wwDBGrid2->setColumnHidden(documents::HistoryColumnIndex(m_member, "Percentage"),
                               documents::HistorySetupValue("SHOW_PERCENTAGE_FIGURE_ALL") != "T");
    Label8->setVisible(true);
    wwDBGrid2->setVisible(true);
    wwDBGrid1->setVisible(!m_package);
    if (m_package) {
        const QSignalBlocker quiet(cbStore);
        cbStore->setCurrentIndex(cbStore->findData(m_store));
        OpenPackageBalances(m_store);
    }
    m_filling = false;
}

void TdlgSalesDocInfo::ShowHistory(const QString &plulinkid, const QString &)
{
    Fill(plulinkid);
    exec();
}

void TdlgSalesDocInfo::OpenPackageBalances(const QString &store)
{
    documents::OpenComponentBalances(*this, store);
}

void TdlgSalesDocInfo::ApplyHistoryFilter()
{
    if (!m_info || m_item.isEmpty())
        return;
    documents::ReopenHistory(*m_info, m_item,
                             sales::SalesHistoryFilter(m_member.letter, CheckBox1->isChecked(), CheckBox2->isChecked(),
                                                       m_storeFrom, m_customer));
}

void TdlgSalesDocInfo::wwDBGrid1TitleButtonClick(const QString &field)
{
    documents::SortHistoryByTitle(*this, *m_info, m_item, m_member, field);
}

QString TdlgSalesDocInfo::SortedColumn() const
{
    return documents::SortedHistoryColumn(*m_info, documents::HistorySortableFields(m_member));
}

void TdlgSalesDocInfo::FormClose(bool &canClose)
{
    TdlgStkMainInfo::FormClose(canClose);
    documents::CloseHistory(*this, m_dm, *m_info, m_store);
}
