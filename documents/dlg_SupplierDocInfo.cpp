/*
 * Holds the shared building blocks of the history dialogs and the supplier variant of the party
 * dialog. The filter functions compose condition text, which ReopenHistory applies to a ledger
 * table limited to one item, while the sort functions switch that table's index. The grid
 * functions swap a dialog's grid for another and update its member pointer, so callers should
 * reach the grid through the dialog. TdlgSupplierDocInfo itself only gives its base the cost
 * fields and the header's store and supplier.
 */
#include "dlg_SupplierDocInfo.h"

#include "platform/db/Sql.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace documents {

QString PartyHistoryFilter(const HistoryMember &member, bool onlyStore, bool onlyParty, const QString &store,
                           const QString &party)
{
    // The two functions take their flags and values in a different order, and swapped flags would
    // still compile. For letter "P" with both tests on, the result is the posted-lines condition,
    // then the party field's test, then S_Store's.
    return NarrowedHistoryFilter(PostedLinesFilter(member.letter), member.partyLineField, onlyParty, party, onlyStore,
                                 store);
}

QString PostedLinesFilter(const QString &letter)
{
    return "S_Document = " + db::quoted(letter) + " and S_Status = 'P'";
}

QString NarrowedHistoryFilter(const QString &base, const QString &partyField, bool onlyParty, const QString &party,
                              bool onlyStore, const QString &store)
{
    QString filter = base;
    if (onlyParty && !partyField.isEmpty())
        filter += " and " + partyField + " = " + db::quoted(party);
    if (onlyStore)
        filter += " and S_Store = " + db::quoted(store);
    return filter;
}

QTableView *ReplaceHistoryGrid(TdlgStkMainInfo &dlg, db::Dataset &rows, std::vector<ui::GridColumn> columns)
{
    QTableView *grid = ui::makeDataGrid(&dlg, "wwDBGrid2", rows, std::move(columns));
    // replaceWidget hands back the old layout item, which the caller owns and must delete; the old
    // grid is a separate object, hidden now and deleted once control returns to the event loop.
    delete dlg.layout()->replaceWidget(dlg.wwDBGrid2, grid);
    dlg.wwDBGrid2->hide();
    dlg.wwDBGrid2->deleteLater();
    dlg.wwDBGrid2 = grid;
    grid->horizontalHeader()->setSortIndicatorShown(true);
    return grid;
}

QComboBox *AddPackageStoreChooser(TdlgStkMainInfo &dlg, db::Database sys, const QString &name, const QString &label,
                                  int minWidth)
{
    auto *stores = ui::make<QComboBox>(&dlg, name);
    stores->setMinimumWidth(minWidth);
    for (const db::Row &r : db::rows(sys, "SELECT M_CODE, M_DESC FROM MAS_STORE ORDER BY M_CODE"))
        stores->addItem(r.at(0).toString().trimmed() + "  " + r.at(1).toString().trimmed(), r.at(0).toString().trimmed());
    if (auto *row = dlg.wwDBLookupCombo1->parentWidget(); row && row->layout()) {
        // The cast relies on the component row having the horizontal layout that TdlgStkMainInfo
        // builds. Both widgets go in at position 0, so the label, inserted last, ends up before
        // the box. Being in the row, they show and hide with the package view.
        auto *h = static_cast<QHBoxLayout *>(row->layout());
        h->insertWidget(0, stores);
        h->insertWidget(0, ui::makeLabel(row, "LabelStore", label));
    }
    return stores;
}

void OpenComponentBalances(TdlgStkMainInfo &dlg, const QString &store)
{
    db::Query &q = dlg.qryQtyMoveHM();
    q.close();
    // Only the store is bound here; the SQL and the component markers come from showPackage, so
    // Prepare must have run. A component chosen later reopens the query with this store.
    q.paramByName("STORE") = store;
    if (!dlg.ComponentKeys().isEmpty())
        q.open();
}

std::unique_ptr<db::Query> AddPartLookups(TdlgStkMainInfo &dlg, db::Database app)
{
    auto parts = std::make_unique<db::Query>(
        app, "SELECT h.M_HMPLULINKID, s.M_DESC, s.M_COLOR, s.M_SIZE, h.M_QTY FROM MAS_STOCK_HM h"
             " LEFT JOIN MAS_STOCK s ON s.M_PLULINKID = h.M_HMPLULINKID WHERE h.M_PLULINKID = :PACKAGE");
    const struct {
        const char *name, *result;
        QMetaType::Type type;
    } lookups[] = {{"PartDesc", "M_DESC", QMetaType::QString},
                   {"PartColor", "M_COLOR", QMetaType::QString},
                   {"PartSize", "M_SIZE", QMetaType::QString},
                   {"HMQty", "M_QTY", QMetaType::Double}};
    // Each balance row's S_PLULINKID is matched to M_HMPLULINKID in parts. The lookups hold a
    // plain pointer to that query, so it must live as long as they are used.
    for (const auto &l : lookups)
        dlg.qryQtyMoveHM().addLookupField(l.name, l.type, parts.get(), "S_PLULINKID", "M_HMPLULINKID", l.result);
    return parts;
}

void ReplacePartsGrid(TdlgStkMainInfo &dlg, bool attrSize, const PartsGridTitles &titles)
{
    std::vector<ui::GridColumn> columns = {ui::column("S_PLUCODE", "Plu Code", 14),
                                           ui::column("PartDesc", "Description", 30)};
    if (attrSize) {
        columns.push_back(ui::column("PartColor", "Attribute", 10));
        columns.push_back(ui::column("PartSize", "Size", 8));
    }
    // "Balance" is wrapped in a QString so that all four pairs have the same type, which the
    // braced list needs.
    for (const auto &[field, title] : {std::pair{"HMQty", titles.qty}, std::pair{"S_COMMIT_IN", titles.in},
                                       std::pair{"S_COMMIT_OUT", titles.out}, std::pair{"S_BALANCE", QString("Balance")}}) {
        ui::GridColumn c = ui::column(field, title, 11);
        c.format = QTY_PICTURE;
        columns.push_back(c);
    }
    QTableView *grid = ui::makeDataGrid(&dlg, "wwDBGrid3", dlg.qryQtyMoveHM(), columns);
    delete dlg.layout()->replaceWidget(dlg.wwDBGrid3, grid);
    // isVisibleTo tells whether the old grid would show once the dialog does; isVisible would be
    // false for any grid of a dialog not yet shown.
    grid->setVisible(dlg.wwDBGrid3->isVisibleTo(&dlg));
    dlg.wwDBGrid3->hide();
    dlg.wwDBGrid3->deleteLater();
    dlg.wwDBGrid3 = grid;
}

void ReopenHistory(db::Table &rows, const QString &item, const QString &filter)
{
    rows.close();
    // The range keeps the rows to the single item, and the filter then narrows within it.
    rows.setRange({item}, {item});
    rows.setFilter(filter);
    rows.setFiltered(true);
    rows.open();
}

void SortHistory(db::Table &rows, const QString &item, const QString &field)
{
    // The item stays the leading index field so that the one-value range still selects it: sorting
    // by S_QTY uses "S_PLULINKID;S_QTY".
    rows.setIndexFieldNames("S_PLULINKID;" + field);
    rows.setRange({item}, {item});
}

void SortHistoryByTitle(TdlgStkMainInfo &dlg, db::Table &rows, const QString &item, const HistoryMember &member,
                        const QString &field)
{
    // A field that is not among the member's columns gives a negative index; the rows are still
    // sorted, but no marker is set. The index doubles as the grid section, so the grid's columns
    // must follow the member's order.
    const int section = HistoryColumnIndex(member, field);
    if (section >= 0 && !member.columns[size_t(section)].sortable)
        return;
    SortHistory(rows, item, field);
    if (section >= 0)
        dlg.wwDBGrid2->horizontalHeader()->setSortIndicator(section, Qt::AscendingOrder);
}

QString SortedHistoryColumn(const db::Table &rows, const QStringList &sortable)
{
    const QString index = rows.indexFieldNames().toUpper();
    // Both date indexes, with or without S_ID as tie-breaker, report S_DATE, whether or not it is
    // in sortable. Other fields are compared without regard to case and returned as sortable
    // spells them.
    if (index == "S_PLULINKID;S_DATE" || index == "S_PLULINKID;S_DATE;S_ID")
        return "S_DATE";
    for (const QString &field : sortable)
        if (index == "S_PLULINKID;" + field.toUpper())
            return field;
    return QString();
}

void CloseHistory(TdlgStkMainInfo &dlg, TdmStkMain &dm, db::Table &rows, const QString &store)
{
    rows.close();
    dlg.qryQtyMove().close();
    dlg.qryQtyMoveHM().close();
    // The store table is moved only while it is open; a closed one is left closed.
    if (dm.tblStore().active())
        dm.tblStore().locate("M_CODE", store);
}

} // namespace documents

TdlgSupplierDocInfo::TdlgSupplierDocInfo(TdmStkMain &dm, const QString &letter, bool otherCostsShown,
                                         QWidget *parent)
    : TdlgPartyDocInfo(dm, letter, {"S_COSTDISC", "S_COSTTOTAL", otherCostsShown}, parent)
{
}

TdlgSupplierDocInfo::~TdlgSupplierDocInfo() = default;

TdlgPartyDocInfo::PartyHeader TdlgSupplierDocInfo::ReadHeader() const
{
    // The header is read at each call, so the result follows the document that is current then.
    const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
    PartyHeader h;
    // A supplier document has one store, which therefore fills all three store roles of the party
    // header.
    h.storeFrom = h.namedStore = h.balanceStore = header.storeFrom.trimmed();
    h.partyCode = header.supplier.trimmed();
    h.partyName =
        db::scalar(m_dm.app(), "SELECT M_DESC FROM MAS_SUPPLIER WHERE M_CODE = ?", {h.partyCode}).toString().trimmed();
    return h;
}
