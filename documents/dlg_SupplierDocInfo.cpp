#include "dlg_SupplierDocInfo.h"

#include "platform/db/Sql.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Layout.h"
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

namespace documents {

QString SupplierHistoryFilter(const QString &letter, bool onlyStore, bool onlySupplier, const QString &store,
                              const QString &supplier)
{
    return NarrowedHistoryFilter(PostedLinesFilter(letter), "S_Supplier", onlySupplier, supplier, onlyStore, store);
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
    for (const auto &[field, title] : {std::pair{"HMQty", titles.qty}, std::pair{"S_COMMIT_IN", titles.in},
                                       std::pair{"S_COMMIT_OUT", titles.out}, std::pair{"S_BALANCE", QString("Balance")}}) {
        ui::GridColumn c = ui::column(field, title, 11);
        c.format = QTY_PICTURE;
        columns.push_back(c);
    }
    QTableView *grid = ui::makeDataGrid(&dlg, "wwDBGrid3", dlg.qryQtyMoveHM(), columns);
    delete dlg.layout()->replaceWidget(dlg.wwDBGrid3, grid);
    grid->setVisible(dlg.wwDBGrid3->isVisibleTo(&dlg));
    dlg.wwDBGrid3->hide();
    dlg.wwDBGrid3->deleteLater();
    dlg.wwDBGrid3 = grid;
}

void ReopenHistory(db::Table &rows, const QString &item, const QString &filter)
{
    rows.close();
    rows.setRange({item}, {item});
    rows.setFilter(filter);
    rows.setFiltered(true);
    rows.open();
}

void SortHistory(db::Table &rows, const QString &item, const QString &field)
{
    rows.setIndexFieldNames("S_PLULINKID;" + field);
    rows.setRange({item}, {item});
}

void SortHistoryByTitle(TdlgStkMainInfo &dlg, db::Table &rows, const QString &item, const HistoryMember &member,
                        const QString &field)
{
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
    if (dm.tblStore().active())
        dm.tblStore().locate("M_CODE", store);
}

} // namespace documents

TdlgSupplierDocInfo::TdlgSupplierDocInfo(TdmStkMain &dm, const QString &letter, bool otherCostsShown,
                                         QWidget *parent)
    : TdlgStkMainInfo(dm, documents::HistoryMemberOf(letter)->caption, parent), m_dm(dm),
      m_member(*documents::HistoryMemberOf(letter)), m_otherCostsShown(otherCostsShown)
{
    setObjectName(m_member.dialogClass.mid(1));
    m_info = std::make_unique<db::Table>(dm.stk(), "STK_SLEDGER");
    m_info->setIndexFieldNames("S_PLULINKID;S_DATE;S_ID");
    m_info->addCalculatedField("Percentage", QMetaType::Double);
    m_info->onCalcFields = [this](db::Dataset &ds) {
        ds["Percentage"].setValue(documents::HistoryPercentValue(m_member, m_otherCostsShown,
                                                                 ds["S_COSTDISC"].asFloat(), ds["S_COSTTOTAL"].asFloat()));
    };
    QTableView *grid = documents::ReplaceHistoryGrid(*this, *m_info, documents::HistoryGridColumns(m_member));
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < int(m_member.columns.size()))
            wwDBGrid1TitleButtonClick(m_member.columns.at(size_t(section)).field);
    });
    Label8->setText(m_member.word);

    // the package view's store
    cbStore = documents::AddPackageStoreChooser(*this, dm.sys(), "wwDBLookupCombo1Store", "Select Store", 220);
    connect(cbStore, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            LoadPackageBalances(cbStore->currentData().toString());
    });
    resize(940, 640);
    m_filling = false;
}

TdlgSupplierDocInfo::~TdlgSupplierDocInfo() = default;

void TdlgSupplierDocInfo::Fill(const QString &plulinkid)
{
    m_filling = true;
    const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
    m_item = plulinkid;
    m_store = header.storeFrom.trimmed();
    HistoryRequest request;
    request.plulinkid = plulinkid;
    request.storeName =
        db::scalar(m_dm.sys(), "SELECT M_DESC FROM MAS_STORE WHERE M_CODE = ?", {m_store}).toString().trimmed();
    request.partyWord = m_member.partyWord;
    request.partyCode = header.supplier.trimmed();
    request.partyName = db::scalar(m_dm.app(), "SELECT M_DESC FROM MAS_SUPPLIER WHERE M_CODE = ?", {request.partyCode})
                            .toString()
                            .trimmed();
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
        cbStore->setCurrentIndex(cbStore->findData(m_store));
        LoadPackageBalances(m_store);
    }
    m_filling = false;
}

void TdlgSupplierDocInfo::ShowHistory(const QString &plulinkid, const QString &)
{
    Fill(plulinkid);
    exec();
}

void TdlgSupplierDocInfo::LoadPackageBalances(const QString &store)
{
    documents::OpenComponentBalances(*this, store);
}

void TdlgSupplierDocInfo::ApplyHistoryFilter()
{
    if (!m_info || m_item.isEmpty())
        return;
    const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
    documents::ReopenHistory(*m_info, m_item,
                             documents::SupplierHistoryFilter(m_member.letter, CheckBox1->isChecked(),
                                                              CheckBox2->isChecked(), header.storeFrom.trimmed(),
                                                              header.supplier.trimmed()));
}

void TdlgSupplierDocInfo::wwDBGrid1TitleButtonClick(const QString &field)
{
    documents::SortHistoryByTitle(*this, *m_info, m_item, m_member, field);
}

QString TdlgSupplierDocInfo::SortedColumn() const
{
    return documents::SortedHistoryColumn(*m_info, documents::HistorySortableFields(m_member));
}

void TdlgSupplierDocInfo::FormClose(bool &canClose)
{
    TdlgStkMainInfo::FormClose(canClose);
    // the order's store table back on the order's store
    documents::CloseHistory(*this, m_dm, *m_info, m_store);
}
