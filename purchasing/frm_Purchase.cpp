#include "frm_Purchase.h"

#include "InvoicePrefixes.h"
#include "dlg_PurchaseINVC.h"

#include "platform/db/Sql.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/GuardedFactory.h"
#include "shell/Session.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QHBoxLayout>
#include <QToolButton>

using namespace purchasing;

PurchaseModuleHolder::PurchaseModuleHolder()
    : m_module(std::make_unique<TdmPurchase>(db::connect("CoPurchaseSysDB", "POSSYS"),
                                             db::connect("CoPurchaseAppDB", "POSAPP"),
                                             db::connect("CoPurchaseStkDB", "POSSTK")))
{
    PurchaseSettings s = m_module->Settings();
    s.readOnly = CurrentSession().HasAccess(ReadOnlyCode);
    m_module->SetSettings(s);
}

namespace {

TDBEdit *field(QWidget *box, QFormLayout *form, db::Dataset &ds, const QString &name, const QString &caption,
               int chars)
{
    auto *edit = new TDBEdit(box);
    edit->setObjectName("ed" + name);
    edit->setDataField(&ds, name);
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (chars + 2));
    form->addRow(caption, edit);
    return edit;
}

TDBDateEdit *date(QWidget *box, QFormLayout *form, db::Dataset &ds, const QString &name, const QString &caption)
{
    auto *edit = new TDBDateEdit(box);
    edit->setObjectName("ed" + name);
    edit->setDataField(&ds, name);
    edit->setDisplayFormat("dd/MM/yyyy");
    form->addRow(caption, edit);
    return edit;
}

QFormLayout *formOf(QGroupBox *box, const QString &title)
{
    box->setTitle(title);
    auto *form = new QFormLayout;
    form->setContentsMargins(6, 4, 6, 4);
    qobject_cast<QVBoxLayout *>(box->layout())->addLayout(form);
    box->show();
    return form;
}

} // namespace

TfrmPurchase::TfrmPurchase(QWidget *parent) : TfrmStkMain(*m_module, parent)
{
    setObjectName("frmPurchase");
    setWindowTitle(m_module->kind().caption);
    const PurchaseSettings &s = m_module->Settings();
    if (s.readOnly)
        setWindowTitle(windowTitle() + " (Read-Only)");
    buildHeader();

    std::vector<ui::GridColumn> columns{
        ui::column("S_SEQNO", "No.", 4),           ui::column("S_PLUCODE", "Sku Code", 14),
        ui::column("S_DESC", "Description", 24),
        ui::column("S_QTY", "Quantity", 9),        ui::column("S_COST", "Ord.Cost", 10),
        ui::column("S_COSTDISC", "Disc (-)", 9),   ui::column("S_COSTTOTAL", "Total", 11),
        ui::column("S_CURRENCY", "Curr.", 5),      ui::column("S_LOCALCOST", "Curr.Cost", 10),
        ui::column("S_LOCALCOSTTOTAL", "Curr.Total", 11),
        ui::column("S_GST_CODE_I", "GST", 6),      ui::column("S_GST_PCN_I", "GST%", 6),
        ui::column("S_GST_COST", "GST+COST", 11),  ui::column("S_DUEQTY", "Due Qty", 8),
        ui::column("S_SENTQTY", "Sent Qty", 8),    ui::column("S_ETA", "ETA-Valid Date", 11)};
    const int ch = wwDBGrid2->fontMetrics().averageCharWidth();
    for (ui::GridColumn &c : columns)
        c.width *= ch;
    auto *model = new ui::DatasetModel(m_module->tblSLedger(), std::move(columns), wwDBGrid2);
    model->attach(wwDBGrid2);

    CancelDocument2 = Process1->addAction("Cancel Document");
    CancelDocument2->setObjectName("CancelDocument2");
    CancelDocument2->setShortcut(QKeySequence("Alt+A"));
    connect(CancelDocument2, &QAction::triggered, this, [this] { CancelDocument2Click(); });
    PurchaseSettlement1 = Process1->addAction("Settlement");
    PurchaseSettlement1->setObjectName("PurchaseSettlement1");
    PurchaseSettlement1->setShortcut(QKeySequence("Ctrl+F12"));
    connect(PurchaseSettlement1, &QAction::triggered, this, [this] { PurchaseSettlement1Click(); });
}

void TfrmPurchase::buildHeader()
{
    db::Dataset &h = m_module->tblMLedger();
    QFormLayout *order = formOf(GroupBox1, "Order");
    field(GroupBox1, order, h, "S_REFNO", "Ref.No.", 10);
    date(GroupBox1, order, h, "S_DATE", "Doc.Date");
    field(GroupBox1, order, h, "S_STORE_KEY", "Process At", 6);

    QFormLayout *supplier = formOf(GroupBox3, "Supplier");
    field(GroupBox3, supplier, h, "S_SUPPLIER", "Supplier", 8);
    field(GroupBox3, supplier, h, "S_TERMS", "Terms", 8);
    cbPrefix = new QComboBox(GroupBox3);
    cbPrefix->setObjectName("cbPrefix");
    cbPrefix->setMinimumContentsLength(10);
    BtnAddSettings = new QToolButton(GroupBox3);
    BtnAddSettings->setObjectName("BtnAddSettings");
    BtnAddSettings->setText("+");
    BtnAddSettings->setToolTip("Purchase Invoice Settings - PREFIX");
    connect(BtnAddSettings, &QToolButton::clicked, this, [this] { BtnAddSettingsClick(); });
    auto *prefixRow = new QHBoxLayout;
    prefixRow->addWidget(cbPrefix, 1);
    prefixRow->addWidget(BtnAddSettings);
    supplier->addRow("Prefix", prefixRow);
    field(GroupBox3, supplier, h, "S_INVOICENO", "Purch.InvC", 14);

    QFormLayout *dates = formOf(GroupBox5, "Delivery");
    date(GroupBox5, dates, h, "S_SHIPDATE", "Ship Date");
    date(GroupBox5, dates, h, "S_VALIDDATE", "Valid Date");
    field(GroupBox5, dates, h, "S_SETTLE", "Settle", 2);

    QFormLayout *currency = formOf(GroupBox2, "Currency");
    field(GroupBox2, currency, h, "S_CURRENCY", "Currency", 6);
    field(GroupBox2, currency, h, "S_LOCAL", "Local Rate", 10);
    field(GroupBox2, currency, h, "S_FOREIGN", "Foreign Rate", 10);

    QFormLayout *totals = formOf(GroupBox6, "Totals");
    for (const auto &[name, caption] : {std::pair{"S_COSTDISC", "Item Disc."}, {"S_COSTTOTAL", "Sub.Total"},
                                        {"S_COSTTTLDISC", "Sub.Disc."}, {"S_COSTNETTTL", "Grd.Total"}})
        field(GroupBox6, totals, h, name, caption, 12)->setAlignment(Qt::AlignRight);
    LoadPrefixes();
}

void TfrmPurchase::LoadPrefixes()
{
    cbPrefix->clear();
    cbPrefix->addItems(ReadInvoicePrefixes(m_module->app()));
}

void TfrmPurchase::BtnAddSettingsClick()
{
    TdlgPurchaseINVC dialog(m_module->app(), this);
    dialog.exec();
    LoadPrefixes();
}

void TfrmPurchase::bbtnPost1Click()
{
    if (m_module->Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return;
    }
    TfrmStkMain::bbtnPost1Click();
}

void TfrmPurchase::CancelDocument2Click()
{
    if (m_module->CurrentId.isEmpty())
        return;
    m_module->CancelDocument(m_module->CurrentId);
    m_module->RefreshDatasets();
}

void TfrmPurchase::PurchaseSettlement1Click()
{
    if (m_module->CurrentId.isEmpty())
        return;
    m_module->Settlement(m_module->CurrentId);
    m_module->RefreshDatasets();
}

void RegisterPurchaseWindows()
{
    RegisterFeature("TfrmPurchase", GuardedFactory<TfrmPurchase>());
}
