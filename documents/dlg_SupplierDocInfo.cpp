#include "dlg_SupplierDocInfo.h"

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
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

namespace {

struct Column {
    const char *field, *title;
    int width;
};
// the history grid's columns; every one but the percentage sorts
const Column HistoryColumns[] = {{"S_DATE", "Doc.Date", 11},   {"S_STORE", "Store", 6},
                                 {"S_SUPPLIER", "Supplier", 9}, {"S_REFNO", "Ref.No.", 14},
                                 {"S_QTY", "Quantity", 10},     {"S_COST", "Unit Cost", 11},
                                 {"S_COSTDISC", "Disc (-)", 10}, {"Percentage", "      Disc (%)", 10},
                                 {"S_COSTTOTAL", "Total", 12}};

QString setupValue(const QString &key)
{
    return ini::IniFile(os::joinPath(AppPath, "Setup.ini")).readString("GENERAL", key, "").trimmed().toUpper();
}

} // namespace

QString SupplierHistoryFilter(const QString &letter, bool onlyStore, bool onlySupplier, const QString &store,
                              const QString &supplier)
{
    QString filter = "S_Document = " + db::quoted(letter) + " and S_Status = 'P'";
    if (onlySupplier)
        filter += " and S_Supplier = " + db::quoted(supplier);
    if (onlyStore)
        filter += " and S_Store = " + db::quoted(store);
    return filter;
}

double HistoryDiscountPercent(double costDisc, double costTotal)
{
    const double sum = costDisc + costTotal;
    if (costDisc == 0 || sum == 0)
        return 0;
    return RoundValue(RatRoundDigits, 0, true, costDisc / sum * 100);
}

} // namespace documents

TdlgSupplierDocInfo::TdlgSupplierDocInfo(TdmStkMain &dm, documents::SupplierHistoryMember member, QWidget *parent)
    : TdlgStkMainInfo(dm, member.caption, parent), m_dm(dm), m_member(std::move(member))
{
    m_info = std::make_unique<db::Table>(dm.stk(), "STK_SLEDGER");
    m_info->setIndexFieldNames("S_PLULINKID;S_DATE;S_ID");
    m_info->addCalculatedField("Percentage", QMetaType::Double);
    m_info->onCalcFields = [this](db::Dataset &ds) {
        ds["Percentage"].setValue(m_member.percentage
                                      ? m_member.percentage(ds["S_COSTDISC"].asFloat(), ds["S_COSTTOTAL"].asFloat())
                                      : QVariant());
    };
    std::vector<ui::GridColumn> columns;
    for (const auto &c : documents::HistoryColumns) {
        ui::GridColumn g = ui::column(c.field, c.title, c.width);
        const QString f = c.field;
        if (f == "S_QTY")
            g.format = QTY_PICTURE;
        else if (f == "S_COST")
            g.format = COS_PICTURE;
        else if (f == "S_COSTDISC" || f == "S_COSTTOTAL")
            g.format = AMT_PICTURE;
        else if (f == "Percentage")
            g.format = RAT_PICTURE;
        columns.push_back(g);
    }
    QTableView *grid = ui::makeDataGrid(this, "wwDBGrid2", *m_info, columns);
    delete layout()->replaceWidget(wwDBGrid2, grid);
    wwDBGrid2->hide();
    wwDBGrid2->deleteLater();
    wwDBGrid2 = grid;
    grid->horizontalHeader()->setSortIndicatorShown(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < int(std::size(documents::HistoryColumns)))
            wwDBGrid1TitleButtonClick(documents::HistoryColumns[section].field);
    });
    Label8->setText(m_member.word);

    // the package view's store
    cbStore = ui::make<QComboBox>(this, "wwDBLookupCombo1Store");
    cbStore->setMinimumWidth(220);
    for (const db::Row &r : db::rows(dm.sys(), "SELECT M_CODE, M_DESC FROM MAS_STORE ORDER BY M_CODE"))
        cbStore->addItem(r.at(0).toString().trimmed() + "  " + r.at(1).toString().trimmed(),
                         r.at(0).toString().trimmed());
    if (auto *row = wwDBLookupCombo1->parentWidget(); row && row->layout()) {
        auto *h = static_cast<QHBoxLayout *>(row->layout());
        h->insertWidget(0, cbStore);
        h->insertWidget(0, ui::makeLabel(row, "LabelStore", "Select Store"));
    }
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
    request.partyWord = "Supplier";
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
    // attribute and size are hidden unless the switch says "Y"
    const bool attrSize = documents::setupValue("SHOW_ATTR_SIZE") == "Y";
    for (QWidget *w : {(QWidget *)Label3, (QWidget *)wwDBEdit3, (QWidget *)Label4, (QWidget *)wwDBEdit4})
        w->setVisible(attrSize);
    wwDBGrid2->setColumnHidden(7, documents::setupValue("SHOW_PERCENTAGE_FIGURE_ALL") != "T");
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
    db::Query &q = qryQtyMoveHM();
    q.close();
    q.paramByName("STORE") = store;
    // a package without components runs no query: its grid stays empty
    if (!ComponentKeys().isEmpty())
        q.open();
}

void TdlgSupplierDocInfo::ApplyHistoryFilter()
{
    if (!m_info || m_item.isEmpty())
        return;
    const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
    m_info->close();
    m_info->setRange({m_item}, {m_item});
    m_info->setFilter(documents::SupplierHistoryFilter(m_member.letter, CheckBox1->isChecked(), CheckBox2->isChecked(),
                                                        header.storeFrom.trimmed(), header.supplier.trimmed()));
    m_info->setFiltered(true);
    m_info->open();
}

void TdlgSupplierDocInfo::wwDBGrid1TitleButtonClick(const QString &field)
{
    if (field == "Percentage")
        return;
    m_info->setIndexFieldNames("S_PLULINKID;" + field);
    m_info->setRange({m_item}, {m_item});
    for (size_t i = 0; i < std::size(documents::HistoryColumns); ++i)
        if (field == documents::HistoryColumns[i].field)
            wwDBGrid2->horizontalHeader()->setSortIndicator(int(i), Qt::AscendingOrder);
}

QString TdlgSupplierDocInfo::SortedColumn() const
{
    const QString index = m_info->indexFieldNames().toUpper();
    if (index == "S_PLULINKID;S_DATE" || index == "S_PLULINKID;S_DATE;S_ID")
        return "S_DATE";
    for (const auto &c : documents::HistoryColumns)
        if (QString(c.field) != "Percentage" && index == "S_PLULINKID;" + QString(c.field).toUpper())
            return c.field;
    return QString();
}

void TdlgSupplierDocInfo::FormClose(bool &canClose)
{
    TdlgStkMainInfo::FormClose(canClose);
    m_info->close();
    qryQtyMove().close();
    qryQtyMoveHM().close();
    // the order's store table back on the order's store
    if (m_dm.tblStore().active())
        m_dm.tblStore().locate("M_CODE", m_store);
}
