/*
 * Shows the posted ledger lines of one item for the kind of movement the window handles, beside
 * its balances per store or, for a package, the balances of its parts. What differs between the
 * kinds (party, columns, percentage, sub-documents) comes from a HistoryMember record found by the
 * kind's letter. ShowMovementHistory checks the input and creates the dialog, and Fill then sets
 * the item, the base filter and the view before handing over to the base dialog. The store and
 * party boxes narrow the base filter through ApplyHistoryFilter, which reopens the history table.
 * While Fill runs, m_filling keeps the store chooser from opening balances by itself.
 */
#include "dlg_MovementHistory.h"

#include "dm_Movements.h"

#include "documents/dlg_SupplierDocInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace movements {

// For a member split by sub-document, " ac " is trimmed and raised to "AC" and adds " and S_Qty =
// 0"; any other text, an empty one included, adds " and S_Qty <> 0".
QString HistoryBaseFilter(const HistoryMember &member, const QString &subDocument)
{
    QString filter = documents::PostedLinesFilter(member.letter);
    // adjustments by cost carry quantity 0: each sub-document shows its own lines
    if (member.bySubDocument)
        filter += subDocument.trimmed().toUpper() == "AC" ? " and S_Qty = 0" : " and S_Qty <> 0";
    return filter;
}

// Narrows the base without changing it, so unticking a box simply builds the filter again from the
// same base. The shared function takes the party pair before the store pair, the reverse of the
// order here.
QString HistoryFilter(const HistoryMember &member, const QString &base, bool onlyStore, bool onlyParty,
                      const QString &store, const QString &party)
{
    return documents::NarrowedHistoryFilter(base, member.partyLineField, onlyParty, party, onlyStore, store);
}

} // namespace movements

// ---- the dialog --------------------------------------------------------------------------

TdlgMovementInfo::TdlgMovementInfo(TdmMovement &dm, QWidget *parent)
    : TdlgStkMainInfo(dm, movements::HistoryMemberOf(dm.kind().letter)->caption, parent), m_dm(dm),
      m_member(*movements::HistoryMemberOf(dm.kind().letter))
{
    // Drops the first character of the class name, so that a name like TdlgSample would give the
    // object name dlgSample.
    setObjectName(m_member.dialogClass.mid(1));
    m_info = std::make_unique<db::Table>(dm.stk(), "STK_SLEDGER");
    m_info->setIndexFieldNames("S_PLULINKID;S_DATE;S_ID");
    // The calculation reads m_otherCostsShown for every row, so Fill must set that flag before the
    // table is opened.
    if (m_member.percent != documents::HistoryPercent::None) {
        m_info->addCalculatedField("Percentage", QMetaType::Double);
        m_info->onCalcFields = [this](db::Dataset &ds) {
            ds["Percentage"].setValue(documents::HistoryPercentValue(m_member, m_otherCostsShown,
                                                                     ds["S_COSTDISC"].asFloat(),
                                                                     ds["S_COSTTOTAL"].asFloat()));
        };
    }
    // The average cost column starts without a title of its own; Fill builds the grid again when
    // an adjustment by cost needs one.
    buildHistoryGrid(QString());
    // the parts' texts and quantity per package, looked up by key
    m_parts = documents::AddPartLookups(*this, dm.app());
    buildPartsGrid(true);

    // the parts view's store
    cbStore = documents::AddPackageStoreChooser(*this, dm.sys(), "cbStore", "Store", 200);
    connect(cbStore, &QComboBox::currentIndexChanged, this, [this] {
        // Only a choice by the user opens balances here. Changes made during Fill are ignored, as
        // Fill opens the right store itself.
        if (!m_filling)
            OpenPartBalances(cbStore->currentData().toString());
    });
    resize(900, 620);
}

TdlgMovementInfo::~TdlgMovementInfo() = default;

void TdlgMovementInfo::buildPartsGrid(bool attrSize)
{
    documents::ReplacePartsGrid(*this, attrSize, {"Qty / Package", "Commit In", "Commit Out"});
}

void TdlgMovementInfo::buildHistoryGrid(const QString &avgCostTitle)
{
    // the member's history columns in place of the base's
    QTableView *grid =
        documents::ReplaceHistoryGrid(*this, *m_info, documents::HistoryGridColumns(m_member, avgCostTitle));
    // Connected here because each rebuild brings a new grid with a new header. Qt reports the
    // logical section, which hidden columns do not shift, so it can serve as an index into the
    // member's columns.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < int(m_member.columns.size()))
            wwDBGrid1TitleButtonClick(m_member.columns.at(size_t(section)).field);
    });
}

// The order matters: the item, base filter and parts view are set before Prepare, and column
// hiding comes after the last history grid rebuild, since a new grid would lose it. Texts given in
// the context win over those looked up from the document's header.
void TdlgMovementInfo::Fill(const QString &plulinkid, double lineQty, const movements::HistoryContext &context)
{
    m_filling = true;
    // the rows' percentages are worked out as they are read
    m_otherCostsShown = documents::HistorySetupValue("SHOW_OTHER_COST_RECEIVE") == "T";
    const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
    m_storeCode = context.storeCode.isEmpty() ? header.storeFrom : context.storeCode;
    auto storeName = [&](const QString &code) {
        return db::scalar(m_dm.sys(), "SELECT M_DESC FROM MAS_STORE WHERE M_CODE = ?", {code}).toString().trimmed();
    };
    m_item = plulinkid;
    // Puts back the order by date within the item, in case a title click had sorted the table
    // otherwise.
    m_info->setIndexFieldNames("S_PLULINKID;S_DATE;S_ID");
    HistoryRequest request;
    request.plulinkid = plulinkid;
    request.storeName = context.storeName.isEmpty() ? storeName(header.storeFrom) : context.storeName;
    request.partyWord = m_member.partyWord;
    // A member whose party is neither a supplier nor a destination store leaves the party code and
    // name empty.
    if (m_member.partyHeaderField == "S_SUPPLIER") {
        request.partyCode = header.supplier;
        request.partyName = context.partyName.isEmpty()
                                ? db::scalar(m_dm.app(), "SELECT M_DESC FROM MAS_SUPPLIER WHERE M_CODE = ?",
                                             {header.supplier})
                                      .toString()
                                      .trimmed()
                                : context.partyName;
    } else if (m_member.partyHeaderField == "S_STORE_TO") {
        request.partyCode = header.storeTo;
        request.partyName = context.partyName.isEmpty() ? storeName(header.storeTo) : context.partyName;
    }
    // 3. the adjustment's caption names its sub-document
    if (m_member.bySubDocument) {
        request.subDocumentText = context.subDocumentText;
        // Sub-document "AC" gives "Latest Cost" when COST_METHOD is "LATEST" and "Avg.Cost"
        // otherwise; every other sub-document gives "Quantity".
        if (request.subDocumentText.isEmpty()) {
            const bool byCost = header.subDocument.trimmed().toUpper() == "AC";
            request.subDocumentText = !byCost ? "Quantity" : COST_METHOD == "LATEST" ? "Latest Cost" : "Avg.Cost";
        }
    }
    // 4. the base filter
    m_baseFilter = movements::HistoryBaseFilter(m_member, header.subDocument);
    // 6. the parts view: a package (or, in production, a line that makes packages)
    const QString type =
        db::scalar(m_dm.app(), "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toString().trimmed();
    // Where quantity decides, a line of 5 shows the parts while 0 or -5 does not, and the item's
    // type plays no role. Elsewhere only type "HM" shows them.
    m_partsView = m_member.partsByQuantity ? lineQty > 0 : type == "HM";
    request.packageView = m_partsView ? 1 : 0;
    // Closed first so that the query runs again with the new package instead of keeping the rows
    // of the former item.
    m_parts->close();
    m_parts->paramByName("PACKAGE") = plulinkid;
    m_parts->open();
    {
        // Each opening starts without narrowing. The signals are held back so that resetting the
        // boxes does not set off their handlers halfway through the filling.
        const QSignalBlocker quiet1(CheckBox1), quiet2(CheckBox2);
        CheckBox1->setChecked(false);
        CheckBox2->setChecked(false);
    }
    Prepare(request);

    // 5. the adjustment shows the columns of its sub-document
    auto columnOf = [this](const QString &field) { return documents::HistoryColumnIndex(m_member, field); };
    if (m_member.bySubDocument) {
        const bool byCost = header.subDocument.trimmed().toUpper() == "AC";
        // Must come before the columns are hidden, because it replaces the grid they belong to.
        if (byCost)
            buildHistoryGrid("Latest Cost");
        // By cost the quantity column gives way to the two cost columns; by quantity it is the
        // other way round.
        wwDBGrid2->setColumnHidden(columnOf("S_QTY"), byCost);
        wwDBGrid2->setColumnHidden(columnOf("S_AVGCOST"), !byCost);
        wwDBGrid2->setColumnHidden(columnOf("S_COST"), !byCost);
    }
    // Without a party word there is nothing to narrow by, so the party box is not offered.
    CheckBox2->setVisible(!m_member.partyWord.isEmpty());
    applySettings();

    // the history stays; the parts view shows the parts' balances in the
    // working store in place of the balances per store
    Label8->setVisible(true);
    wwDBGrid2->setVisible(true);
    wwDBGrid1->setVisible(!m_partsView);
    QStringList parts;
    for (const QString &k : ComponentKeys())
        parts << db::quoted(k);
    // The quoted part keys joined by commas, put together before the parts' balances are opened.
    m_partList = parts.join(",");
    if (m_partsView) {
        // The blocked signal leaves the explicit call below as the one opening of the balances. If
        // the store is not in the list, findData gives -1 and the box shows no choice, but the
        // balances are still opened for m_storeCode.
        const QSignalBlocker quiet(cbStore);
        cbStore->setCurrentIndex(cbStore->findData(m_storeCode));
        OpenPartBalances(m_storeCode);
    } else {
        // The balances of all stores remain listed; only the cursor moves to the working store.
        qryQtyMove().locate("S_STORE", m_storeCode);
    }
    m_filling = false;
}

void TdlgMovementInfo::applySettings()
{
    const bool shown = documents::HistoryAttrSizeShown(m_member, documents::HistorySetupValue("SHOW_ATTR_SIZE"));
    // The item's own attribute and size need the member to show them, the setting to allow them
    // and the parts view to be off. The parts grid below follows the setting alone.
    const bool attrSize = m_member.showsAttrSize && shown && !m_partsView;
    for (QWidget *w : {(QWidget *)Label3, (QWidget *)wwDBEdit3, (QWidget *)Label4, (QWidget *)wwDBEdit4})
        w->setVisible(attrSize);
    // the parts' attribute and size follow the installation's switch
    buildPartsGrid(shown);
    // A field the member has no column for gives a negative index and is passed over, so callers
    // need not check.
    auto hide = [this](const QString &field, bool hidden) {
        if (const int i = documents::HistoryColumnIndex(m_member, field); i >= 0)
            wwDBGrid2->setColumnHidden(i, hidden);
    };
    if (m_member.percent != documents::HistoryPercent::None) {
        hide("Percentage", documents::HistorySetupValue("SHOW_PERCENTAGE_FIGURE_ALL") != "T");
    }
    if (m_member.letter == "O") {
        // the price switch is tested against "Y", the cost switch against "T"
        const bool prices = documents::HistorySetupValue("SHOW_SELLING_PRICE_TRANSFER") == "Y";
        const bool costs = documents::HistorySetupValue("SHOW_AVG_COST_TRANSFER") == "T";
        hide("S_PRICE", !prices);
        hide("S_TOTAL", !prices);
        hide("S_COST", !costs);
        hide("S_COSTTOTAL", !costs);
    }
}

void TdlgMovementInfo::ApplyHistoryFilter()
{
    if (!m_info)
        return;
    const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
    // The header is read again on each call, and the party comes from the field the member names,
    // the supplier being the fallback.
    const QString party = m_member.partyHeaderField == "S_STORE_TO" ? header.storeTo : header.supplier;
    const QString filter = movements::HistoryFilter(m_member, m_baseFilter, CheckBox1->isChecked(),
                                                    !m_member.partyWord.isEmpty() && CheckBox2->isChecked(),
                                                    header.storeFrom, party);
    documents::ReopenHistory(*m_info, m_item, filter);
}

// The item goes along with the clicked field, so the sorted table still covers just this item.
void TdlgMovementInfo::wwDBGrid1TitleButtonClick(const QString &field)
{
    documents::SortHistoryByTitle(*this, *m_info, m_item, m_member, field);
}

// Worked out from the table's present order rather than kept in a field, so it cannot drift from
// what the grid shows.
QString TdlgMovementInfo::SortedColumn() const
{
    return documents::SortedHistoryColumn(*m_info, documents::HistorySortableFields(m_member));
}

void TdlgMovementInfo::OpenPartBalances(const QString &store)
{
    documents::OpenComponentBalances(*this, store);
}

void TdlgMovementInfo::ShowHistory(const QString &plulinkid, double lineQty, const movements::HistoryContext &context)
{
    // Everything is filled before exec, which blocks until the dialog is closed.
    Fill(plulinkid, lineQty, context);
    exec();
}

void TdlgMovementInfo::FormShow()
{
    TdlgStkMainInfo::FormShow();
}

void TdlgMovementInfo::FormClose(bool &canClose)
{
    // The base closes first, then the parts query, and last the history together with the store
    // table.
    TdlgStkMainInfo::FormClose(canClose);
    m_parts->close();
    // the document's store table back on the working store
    documents::CloseHistory(*this, m_dm, *m_info, m_storeCode);
}

namespace movements {

// Returns false without showing anything when the item is blank or the movement kind has no
// history member. The second test must stay ahead of the dialog, whose constructor uses the member
// without checking it. True says only that the dialog was shown.
bool ShowMovementHistory(QWidget *parent, TdmMovement &dm, const QString &plulinkid, double lineQty,
                         const HistoryContext &context)
{
    if (plulinkid.trimmed().isEmpty() || !HistoryMemberOf(dm.kind().letter))
        return false;
    TdlgMovementInfo dlg(dm, parent);
    dlg.ShowHistory(plulinkid, lineQty, context);
    return true;
}

} // namespace movements
