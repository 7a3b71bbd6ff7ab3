/*
 * Drives the history window for one item of a stock take. The constructor builds the history grid,
 * the component grid and the store chooser; Fill then points them at an item, and ShowHistory is
 * Fill followed by a modal exec. The "Only Store" tick and the title clicks work on the same
 * m_info table for m_item, so Fill has to set the item first. While m_filling is true the
 * chooser's signal opens no balances, which keeps building and refilling from running them early.
 */
#include "dlg_StockTakeInfo.h"

#include "dm_StockTake.h"

#include "documents/dlg_SupplierDocInfo.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

namespace stocktake {

QString StockTakeHistoryFilter(bool onlyStore, const QString &store)
{
    return documents::NarrowedHistoryFilter(documents::PostedLinesFilter("T"), QString(), false, QString(), onlyStore,
                                            store);
}

} // namespace stocktake

// The row for "T" is dereferenced without a test, so the member table must hold one. m_member
// refers to that row and does not copy it.
TdlgStockTakeInfo::TdlgStockTakeInfo(TdmStockTake &dm, const QString &storeCode, const QString &storeName,
                                     QWidget *parent)
    : TdlgStkMainInfo(dm, documents::HistoryMemberOf("T")->caption, parent), m_dm(dm),
      m_member(*documents::HistoryMemberOf("T")), m_store(storeCode), m_storeName(storeName)
{
    // Drops the class name's first letter: a class "TdlgAbc" gives the object name "dlgAbc".
    setObjectName(m_member.dialogClass.mid(1));
    m_info = std::make_unique<db::Table>(dm.stk(), "STK_SLEDGER");
    m_info->setIndexFieldNames("S_PLULINKID;S_DATE;S_ID");
    QTableView *grid = documents::ReplaceHistoryGrid(*this, *m_info, documents::HistoryGridColumns(m_member));
    // The clicked section is an index into m_member.columns, so the grid's columns must keep that
    // order.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < int(m_member.columns.size()))
            wwDBGrid1TitleButtonClick(m_member.columns.at(size_t(section)).field);
    });
    // the components' texts and quantity per package beside their balances
    m_parts = documents::AddPartLookups(*this, dm.app());
    documents::ReplacePartsGrid(*this, true, {"HM Qty", "Cm In", "Cm Out"});
    Label8->setText("Stock Take");
    // a count has no party: the second tick stays hidden
    CheckBox2->hide();
    wwDBLookupCombo1Store =
        documents::AddPackageStoreChooser(*this, dm.sys(), "wwDBLookupCombo1Store", "Store", 220);
    connect(wwDBLookupCombo1Store, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OpenPackageBalances(wwDBLookupCombo1Store->currentData().toString());
    });
    resize(900, 620);
    m_filling = false;
}

TdlgStockTakeInfo::~TdlgStockTakeInfo() = default;

void TdlgStockTakeInfo::Fill(const QString &plulinkid)
{
    m_filling = true;
    m_item = plulinkid;
    // The history is narrowed by the document's own store, while the balances stand on m_store;
    // the two can differ.
    m_storeFrom = m_dm.Header(m_dm.CurrentId).storeFrom.trimmed();
    HistoryRequest request;
    request.plulinkid = plulinkid;
    request.storeName = m_storeName;
    {
        // The ticks are reset with signals blocked, so their handlers do not run before Prepare
        // has the new item.
        const QSignalBlocker quiet1(CheckBox1), quiet2(CheckBox2);
        CheckBox1->setChecked(false);
        CheckBox2->setChecked(false);
    }
    m_info->setIndexFieldNames("S_PLULINKID;S_DATE;S_ID");
    Prepare(request);
    CheckBox2->hide();
    // Read after Prepare, from the component grid's visibility. isVisibleTo also answers while the
    // window itself is not yet shown.
    m_package = wwDBGrid3->isVisibleTo(this);
    CheckBox1->setText("Only Store : [" + m_storeFrom + "] : " + m_storeName);
    // the history of the item stays in view for a package too
    Label8->setVisible(true);
    wwDBGrid2->setVisible(true);
    // the balances stand on the window's store
    if (qryQtyMove().active())
        qryQtyMove().locate("S_STORE", m_store);
    wwDBGrid1->setVisible(!m_package);
    // the installation may hide attribute and size, in the component grid too
    documents::ReplacePartsGrid(*this, documents::HistorySetupValue("SHOW_ATTR_SIZE").toUpper() != "N",
                                {"HM Qty", "Cm In", "Cm Out"});
    // Closed for a plain item too, or the previous package's components would stay open.
    m_parts->close();
    if (m_package) {
        m_parts->paramByName("PACKAGE") = plulinkid;
        m_parts->open();
        // With the signal blocked the balances are opened once, by the call below. A store the
        // chooser lacks gives index -1, no selection, yet its balances are still opened.
        const QSignalBlocker quiet(wwDBLookupCombo1Store);
        wwDBLookupCombo1Store->setCurrentIndex(wwDBLookupCombo1Store->findData(m_store));
        OpenPackageBalances(m_store);
    }
    m_filling = false;
}

void TdlgStockTakeInfo::ShowHistory(const QString &plulinkid, const QString &)
{
    Fill(plulinkid);
    exec();
}

void TdlgStockTakeInfo::OpenPackageBalances(const QString &store)
{
    documents::OpenComponentBalances(*this, store);
}

void TdlgStockTakeInfo::ApplyHistoryFilter()
{
    // Until Fill has set an item there is nothing to reopen.
    if (!m_info || m_item.isEmpty())
        return;
    documents::ReopenHistory(*m_info, m_item, stocktake::StockTakeHistoryFilter(CheckBox1->isChecked(), m_storeFrom));
}

void TdlgStockTakeInfo::wwDBGrid1TitleButtonClick(const QString &field)
{
    documents::SortHistoryByTitle(*this, *m_info, m_item, m_member, field);
}

QString TdlgStockTakeInfo::SortedColumn() const
{
    return documents::SortedHistoryColumn(*m_info, documents::HistorySortableFields(m_member));
}

void TdlgStockTakeInfo::FormClose(bool &canClose)
{
    TdlgStkMainInfo::FormClose(canClose);
    m_parts->close();
    documents::CloseHistory(*this, m_dm, *m_info, m_store);
}
