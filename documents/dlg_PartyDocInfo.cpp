/*
 * Drives a modal history window for one item: its posted lines, read through a table on
 * STK_SLEDGER, and its balances. A derived kind supplies the document's header through
 * ReadHeader(); Fill() copies the stores and the party from it into members, and later ticks,
 * title clicks and closing work from those members, so Fill() has to come first. m_filling mutes
 * the store chooser while the window is being built or filled.
 */
#include "dlg_PartyDocInfo.h"

#include "dlg_SupplierDocInfo.h"

#include "platform/db/Sql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

// The letter must be one that HistoryMemberOf() knows, as the result is dereferenced at once and
// then kept by reference for the window's life.
TdlgPartyDocInfo::TdlgPartyDocInfo(TdmStkMain &dm, const QString &letter, const PercentSource &percent,
                                   QWidget *parent)
    : TdlgStkMainInfo(dm, documents::HistoryMemberOf(letter)->caption, parent), m_dm(dm),
      m_member(*documents::HistoryMemberOf(letter))
{
    // Drops the first letter of the class name: a dialogClass of TdlgPartyDocInfo would give the
    // object name dlgPartyDocInfo.
    setObjectName(m_member.dialogClass.mid(1));
    m_info = std::make_unique<db::Table>(dm.stk(), "STK_SLEDGER");
    m_info->setIndexFieldNames("S_PLULINKID;S_DATE;S_ID");
    m_info->addCalculatedField("Percentage", QMetaType::Double);
    // percent is copied into the handler, but its column names are bare pointers, so the text they
    // point to must outlive the table, as string literals do.
    m_info->onCalcFields = [this, percent](db::Dataset &ds) {
        ds["Percentage"].setValue(documents::HistoryPercentValue(m_member, percent.otherCostsShown,
                                                                 ds[percent.discount].asFloat(),
                                                                 ds[percent.total].asFloat()));
    };
    QTableView *grid = documents::ReplaceHistoryGrid(*this, *m_info, documents::HistoryGridColumns(m_member));
    grid->horizontalHeader()->setSortIndicatorShown(m_member.sortMark);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < int(m_member.columns.size()))
            wwDBGrid1TitleButtonClick(m_member.columns.at(size_t(section)).field);
    });
    Label8->setText(m_member.word);
    cbStore = documents::AddPackageStoreChooser(*this, dm.sys(), "wwDBLookupCombo1Store", "Select Store", 220);
    connect(cbStore, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OpenPackageBalances(cbStore->currentData().toString());
    });
    resize(940, 640);
    m_filling = false;
}

TdlgPartyDocInfo::~TdlgPartyDocInfo() = default;

void TdlgPartyDocInfo::Fill(const QString &plulinkid)
{
    m_filling = true;
    m_item = plulinkid;
    const PartyHeader header = ReadHeader();
    m_storeFrom = header.storeFrom;
    m_store = header.balanceStore;
    m_party = header.partyCode;
    HistoryRequest request;
    request.plulinkid = plulinkid;
    request.storeName = db::scalar(m_dm.sys(), "SELECT M_DESC FROM MAS_STORE WHERE M_CODE = ?", {header.namedStore})
                            .toString()
                            .trimmed();
    request.partyWord = m_member.partyWord;
    request.partyCode = header.partyCode;
    request.partyName = header.partyName;
    request.partyColumn = m_member.partyHeaderField;
    const QString type =
        db::scalar(m_dm.app(), "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toString().trimmed();
    m_package = type == "HM";
    request.packageView = m_package ? 1 : 0;
    {
        // Signals are blocked so that clearing the ticks left from the previous item cannot set
        // off a refilter while the new item is half filled.
        const QSignalBlocker quiet1(CheckBox1), quiet2(CheckBox2);
        CheckBox1->setChecked(false);
        CheckBox2->setChecked(false);
    }
    // A title click may have left another order on the table, so each filling goes back to date
    // order within the item.
    m_info->setIndexFieldNames("S_PLULINKID;S_DATE;S_ID");
    Prepare(request);
    const bool attrSize = documents::HistoryAttrSizeShown(m_member, documents::HistorySetupValue("SHOW_ATTR_SIZE"));
    for (QWidget *w : {(QWidget *)Label3, (QWidget *)wwDBEdit3, (QWidget *)Label4, (QWidget *)wwDBEdit4})
        w->setVisible(attrSize);
    wwDBGrid2->setColumnHidden(documents::HistoryColumnIndex(m_member, "Percentage"),
                               documents::HistorySetupValue("SHOW_PERCENTAGE_FIGURE_ALL") != "T");
    // the history stays in both views; a package shows its components'
    // balances in a chosen store in place of the balances per store
    Label8->setVisible(true);
    wwDBGrid2->setVisible(true);
    wwDBGrid1->setVisible(!m_package);
    if (m_package) {
        const QSignalBlocker quiet(cbStore);
        // findData() gives -1 for a store the chooser does not hold, which leaves it with no
        // selection; the balances are still opened for m_store.
        cbStore->setCurrentIndex(cbStore->findData(m_store));
        OpenPackageBalances(m_store);
    }
    Filled(request);
    m_filling = false;
}

void TdlgPartyDocInfo::ShowHistory(const QString &plulinkid, const QString &)
{
    Fill(plulinkid);
    exec();
}

// m_store is left alone here, so a store picked in the chooser changes the balances shown but not
// the store passed on when the window closes.
void TdlgPartyDocInfo::OpenPackageBalances(const QString &store)
{
    documents::OpenComponentBalances(*this, store);
}

// Rebuilds the filter from both ticks at once, so either can change without undoing the other.
// Before Fill() has set an item there is no history to reopen.
void TdlgPartyDocInfo::ApplyHistoryFilter()
{
    if (!m_info || m_item.isEmpty())
        return;
    documents::ReopenHistory(*m_info, m_item,
                             documents::PartyHistoryFilter(m_member, CheckBox1->isChecked(), CheckBox2->isChecked(),
                                                           m_storeFrom, m_party));
}

void TdlgPartyDocInfo::wwDBGrid1TitleButtonClick(const QString &field)
{
    documents::SortHistoryByTitle(*this, *m_info, m_item, m_member, field);
}

QString TdlgPartyDocInfo::SortedColumn() const
{
    return documents::SortedHistoryColumn(*m_info, documents::HistorySortableFields(m_member));
}

void TdlgPartyDocInfo::FormClose(bool &canClose)
{
    TdlgStkMainInfo::FormClose(canClose);
    // the document's store table back on the balances' store
    documents::CloseHistory(*this, m_dm, *m_info, m_store);
}
