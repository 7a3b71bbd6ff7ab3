/*
 * Shows receipts with their payments and lines for a date range, store and counter, exports them
 * to BonusLink files, and edits the campaign rows of MAS_BL_SETUP on a second page. An enquiry
 * stores its result in m_enquiry and m_rates and copies it into three plain grids; the export then
 * works from the stored result and doesn't read the filter boxes again. The campaign controls are
 * bound straight to the table, and one handler keeps the item key in step with the item code.
 * FormShow decides by access right whether the campaigns can be reached and changed.
 */
#include "promotions/frm_BL.h"
#include "DateBox.h"

#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/PageShown.h"
#include "platform/ui/RunGuard.h"
#include "shell/Clock.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_FileMain.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace promotions;

namespace {

// Makes a grid for display only, holding copies of the data as text, which is why editing is
// switched off. The model is a child of the grid and is deleted with it; the caller keeps a plain
// pointer for filling it and must not delete it.
QTableView *makeListGrid(QWidget *parent, const QString &name, QStandardItemModel **model, const QStringList &titles)
{
    auto *grid = ui::make<QTableView>(parent, name);
    *model = new QStandardItemModel(0, int(titles.size()), grid);
    (*model)->setHorizontalHeaderLabels(titles);
    grid->setModel(*model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return grid;
}

// Two decimals and no thousands separator: 1234.5 becomes 1234.50.
QString money(double v)
{
    return QString::number(v, 'f', 2);
}

// An invalid date and time gives an empty text, so its cell stays blank.
QString stamp(const QDateTime &t)
{
    return t.toString("dd/MM/yyyy hh:mm:ss");
}

// The cells must come in the order of the titles given to makeListGrid(), since nothing here
// matches them by name. The model takes ownership of the items.
void addRow(QStandardItemModel *model, const QStringList &cells)
{
    QList<QStandardItem *> row;
    for (const QString &c : cells)
        row << new QStandardItem(c);
    model->appendRow(row);
}

} // namespace

TfrmBL::TfrmBL(QWidget *parent) : ui::MdiChildForm(parent)
{
    setObjectName("frmBL");
    setWindowTitle("BL Export");
    // Stores come from the first of these databases, counters, items, campaigns and item rates
    // from the second, and the sales from the third.
    m_sys = dmMMGroupAccess->CoMainMenuDB();
    m_app = dmMMGroupAccess->CoMainMenuDBApp();
    m_stk = dmMMGroupAccess->CoMainMenuDBStk();

    m_stores = std::make_unique<db::Query>(m_sys, "Select M_CODE, M_DESC, M_ODESC From MAS_STORE Order By M_CODE");
    m_stores->setObjectName("tblStore");
    // Not opened here: it needs a store, which the drop-down handler below supplies each time the
    // list is opened.
    m_counters = std::make_unique<db::Query>(
        m_app, "Select M_CODE, M_DESC, M_STORE From MAS_WORKSTATION Where M_STORE = :STORE Order By M_CODE");
    m_counters->setObjectName("tblCounter");
    // Left closed as well, so building the window doesn't wait for the item file;
    // LookupComboDg1Exit() opens it when a code first has to be looked up.
    m_items = std::make_unique<db::Query>(
        m_app, "Select M_PLUCODE, M_DESC, M_BARCODE, M_ALU, M_STOCKPACK, M_PLULINKID From MAS_STOCK");
    m_items->setObjectName("tblStockList");
    m_setup = std::make_unique<db::Table>(m_app, "MAS_BL_SETUP");
    m_setup->setObjectName("tblBLSetup");
    m_setup->setIndexFieldNames("M_DATEFROM;M_DATETO;M_STORE;M_PLULINKID");
    // Gives a new campaign its neutral start: active, for every store and item since blank means
    // all, with a factor of 1 and no minimum spend. The dates are not preset.
    m_setup->onNewRecord = [](db::Dataset &d) {
        d.fieldByName("M_STORE").setValue(QString());
        d.fieldByName("M_PLUCODE").setValue(QString());
        d.fieldByName("M_PLULINKID").setValue(QString());
        d.fieldByName("M_ACTIVE").setValue("T");
        d.fieldByName("M_XPOINTS").setValue(1.0);
        d.fieldByName("M_RCPTMINSPEND").setValue(0.0);
    };

    PageControl1 = ui::make<QTabWidget>(this, "PageControl1");
    TabEnquiry = ui::make<QWidget>(PageControl1, "TabEnquiry");
    TabSetting = ui::make<QWidget>(PageControl1, "TabSetting");
    PageControl1->addTab(TabEnquiry, "Enquiry");
    PageControl1->addTab(TabSetting, "Setting");

    // enquiry page
    DateTimePicker1 = makeDate(TabEnquiry, "DateTimePicker1");
    DateTimePicker2 = makeDate(TabEnquiry, "DateTimePicker2");
    wwDBLookupCombo1 = ui::make<TLookupComboDg>(TabEnquiry, "wwDBLookupCombo1");
    wwDBLookupCombo1->LookupTable = m_stores.get();
    wwDBLookupCombo1->LookupField = "M_CODE";
    wwDBLookupCombo1->setSelected({"M_CODE\t8\tCode", "M_DESC\t30\tDescription", "M_ODESC\t30\t\"Other Desc\""});
    wwDBLookupCombo2 = ui::make<TLookupComboDg>(TabEnquiry, "wwDBLookupCombo2");
    wwDBLookupCombo2->LookupTable = m_counters.get();
    wwDBLookupCombo2->LookupField = "M_CODE";
    wwDBLookupCombo2->setSelected({"M_CODE\t8\tCounter", "M_DESC\t20\tDescription"});
    // Reads the counters again at each opening of the list, so they belong to the store entered at
    // that moment. The query is closed first so that reopening runs it with the new value. With
    // the store box empty, just counters with an empty M_STORE can match.
    wwDBLookupCombo2->OnDropDown = [this](TLookupComboDg &) {
        m_counters->close();
        m_counters->paramByName("STORE").setValue(wwDBLookupCombo1->text());
        m_counters->open();
    };
    BitBtn2 = ui::makeButton(TabEnquiry, "BitBtn2", "Enquiry");
    cxButton1 = ui::makeButton(TabEnquiry, "cxButton1", "Export");
    ProgressBar1 = ui::make<QProgressBar>(TabEnquiry, "ProgressBar1");
    ProgressBar1->hide();
    gridSales = makeListGrid(TabEnquiry, "gridSales", &m_sales,
                             {"Store", "Counter", "Receipt", "Cashier", "Date Time", "Close Date", "Total", "Customer",
                              "BL Code", "BL Name"});
    gridPayment = makeListGrid(TabEnquiry, "gridPayment", &m_payments,
                               {"Store", "Counter", "Receipt", "Date Time", "Close Date", "Payment", "Total"});
    gridLines = makeListGrid(TabEnquiry, "gridLines", &m_lines,
                             {"Store", "Counter", "Receipt", "Close Date", "SKU Code", "Description", "Group", "Qty",
                              "Amount", "BLAmt", "BLPoint"});
    {
        auto *g = new QGridLayout;
        g->addWidget(ui::makeLabel(TabEnquiry, "Label1", "Sales From"), 0, 0);
        g->addWidget(DateTimePicker1, 0, 1);
        g->addWidget(ui::makeLabel(TabEnquiry, "Label2", "Sales Thru"), 0, 2);
        g->addWidget(DateTimePicker2, 0, 3);
        g->addWidget(ui::makeLabel(TabEnquiry, "Label3", "Store"), 1, 0);
        g->addWidget(wwDBLookupCombo1, 1, 1);
        g->addWidget(ui::makeLabel(TabEnquiry, "Label4", "Counter"), 1, 2);
        g->addWidget(wwDBLookupCombo2, 1, 3);
        g->addWidget(BitBtn2, 0, 4);
        g->addWidget(cxButton1, 1, 4);
        g->setColumnStretch(5, 1);
        auto *split = ui::make<QSplitter>(TabEnquiry, "Splitter1");
        split->setOrientation(Qt::Vertical);
        split->addWidget(gridSales);
        auto *lower = ui::make<QSplitter>(split, "Splitter2");
        lower->addWidget(gridPayment);
        lower->addWidget(gridLines);
        // Index 1 is the grid of lines, which has eleven columns against seven for the payments
        // and is therefore favoured when there is width to share.
        lower->setStretchFactor(1, 2);
        split->addWidget(lower);
        auto *v = new QVBoxLayout(TabEnquiry);
        v->addLayout(g);
        v->addWidget(ProgressBar1);
        v->addWidget(split, 1);
    }

    // setting page
    dbgSetup = ui::makeDataGrid(TabSetting, "dbgSetup", *m_setup,
                                {ui::column("M_ACTIVE", " Active", 8), ui::column("M_DATEFROM", "From", 9),
                                 ui::column("M_DATETO", "To", 10), ui::column("M_STORE", "Store", 12),
                                 ui::column("M_PLUCODE", "SKU Code", 19), ui::column("M_XPOINTS", "  X", 4),
                                 ui::column("M_RCPTMINSPEND", "Min Spend", 12)});
    DBNavigator1 = new TDBNavigator("DBNavigator1", TabSetting);
    DBNavigator1->setDataSource(m_setup.get());
    LookupStore = ui::make<TLookupComboDg>(TabSetting, "LookupStore");
    // The same query feeds the store box of the enquiry page, so the two boxes share one cursor.
    // The choice itself is written to M_STORE of the campaign row.
    LookupStore->LookupTable = m_stores.get();
    LookupStore->LookupField = "M_CODE";
    LookupStore->setSelected({"M_CODE\t8\tCode", "M_DESC\t30\tDescription"});
    LookupStore->setDataSource(m_setup.get(), "M_STORE");
    chkActive = ui::make<TDBCheckBox>(TabSetting, "chkActive");
    chkActive->setText("Active");
    chkActive->setDataField(m_setup.get(), "M_ACTIVE");
    edtDateFrom = ui::make<TDBDateEdit>(TabSetting, "edtDateFrom");
    edtDateFrom->setDataField(m_setup.get(), "M_DATEFROM");
    edtDateTo = ui::make<TDBDateEdit>(TabSetting, "edtDateTo");
    edtDateTo->setDataField(m_setup.get(), "M_DATETO");
    LookupComboDg1 = ui::make<TLookupComboDg>(TabSetting, "LookupComboDg1");
    LookupComboDg1->LookupTable = m_items.get();
    LookupComboDg1->LookupField = "M_PLUCODE";
    LookupComboDg1->setSelected({"M_PLUCODE\t15\t\"SKU Code\"", "M_DESC\t30\tDescription",
                                 "M_BARCODE\t15\tBarcode", "M_ALU\t15\tALU", "M_STOCKPACK\t8\tUOM"});
    LookupComboDg1->setDataSource(m_setup.get(), "M_PLUCODE");
    // Closing the list and leaving the box both lead to the same handler, so the item key follows
    // whether the code was picked or typed.
    LookupComboDg1->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool) { LookupComboDg1Exit(); };
    connect(LookupComboDg1->edit(), &QLineEdit::editingFinished, this, [this] { LookupComboDg1Exit(); });
    edtXPoints = ui::make<TDBEdit>(TabSetting, "edtXPoints");
    edtXPoints->setDataField(m_setup.get(), "M_XPOINTS");
    edtMinSpend = ui::make<TDBEdit>(TabSetting, "edtMinSpend");
    edtMinSpend->setDataField(m_setup.get(), "M_RCPTMINSPEND");
    {
        auto *fields = ui::fieldGrid({{"Store (Blank For All)", LookupStore, "Label5"},
                                      {"Active", chkActive, "Label6"},
                                      {"Date From", edtDateFrom, "Label7"},
                                      {"Date To", edtDateTo, "Label8"},
                                      {"SKU Code (Blank For All)", LookupComboDg1, "Label9"},
                                      {"X Times", edtXPoints, "Label10"},
                                      {"Receipt Min Spend", edtMinSpend, "Label11"}});
        auto *right = new QVBoxLayout;
        right->addWidget(DBNavigator1, 0, Qt::AlignLeft);
        right->addLayout(fields);
        right->addStretch(1);
        auto *h = new QHBoxLayout(TabSetting);
        h->addWidget(dbgSetup, 0);
        h->addLayout(right, 1);
    }

    BitBtn4 = ui::makeButton(this, "BitBtn4", "Close");
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { close(); });
    auto *v = new QVBoxLayout(this);
    v->addWidget(PageControl1, 1);
    v->addLayout(ui::buttonRow({BitBtn4}));

    // Done last, when the controls are bound. An error is reported but the window still comes up;
    // if the stores fail to open, the campaign table isn't tried and stays closed.
    try {
        m_stores->open();
        m_setup->open();
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
}

// The queries are members and are freed before the base class deletes the child widgets. Without
// this step the four boxes would still point at them while being destroyed.
TfrmBL::~TfrmBL()
{
    for (TLookupComboDg *box : {wwDBLookupCombo1, wwDBLookupCombo2, LookupStore, LookupComboDg1})
        box->LookupTable = nullptr;
}

void TfrmBL::FormShow()
{
    // sizes measured once the window's font applies: the campaign grid
    // whole, the captions uncut
    ensurePolished();
    dbgSetup->setMinimumWidth(ui::gridFullWidth(dbgSetup));
    // Each caption gets its text width plus two average characters: 100 pixels of text with an
    // average of 7 gives at least 114.
    for (QLabel *label : TabSetting->findChildren<QLabel *>())
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(label->text())
                               + 2 * label->fontMetrics().averageCharWidth());
    // the campaigns are the right's: without it their page is out of reach
    // and their table only shown
    const bool campaigns = UserHasAccess("PROMON");
    ui::showPage(PageControl1, TabSetting, campaigns);
    m_setup->setReadOnly(!campaigns);
    // Comes after the campaign page is shown or hidden, so the window starts on the enquiry page
    // either way.
    PageControl1->setCurrentIndex(0);
}

// Keeps M_PLULINKID in step with the item code of the campaign row. Leaving the box while the
// table is merely browsed must not touch the row, hence the test of the state first.
void TfrmBL::LookupComboDg1Exit()
{
    db::Table &t = *m_setup;
    if (t.state() != db::Dataset::State::Edit && t.state() != db::Dataset::State::Insert)
        return;
    const QString code = LookupComboDg1->text().trimmed();
    // A blank code means all items, so the key has to be blank too; a key left over would still
    // tie the campaign to the former item.
    if (code.isEmpty()) {
        t.fieldByName("M_PLULINKID").setValue(QString());
        return;
    }
    // Opened at the first code and left open, so later look-ups search the rows without running
    // the query again.
    if (!m_items->active())
        m_items->open();
    if (m_items->locate("M_PLUCODE", code)) {
        t.fieldByName("M_PLULINKID").setValue(m_items->fieldByName("M_PLULINKID").asString());
    } else {
        // An unknown code clears the key, which would otherwise still name the item chosen before.
        // The focus goes back to the box for a correction.
        t.fieldByName("M_PLULINKID").setValue(QString());
        LookupComboDg1->edit()->setFocus();
    }
}

void TfrmBL::BitBtn2Click()
{
    try {
        m_enquiry = ReadBlEnquiry(m_stk, DateTimePicker1->date(), DateTimePicker2->date(), wwDBLookupCombo1->text(),
                                  wwDBLookupCombo2->text());
        // Needs the lines just read, since it fetches the rates for their items; they come from a
        // different database than the sales.
        m_rates = ReadBlItemRates(m_app, m_enquiry.lines);
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    }
    // Reached once both reads have succeeded. The export does nothing until this is set.
    m_enquired = true;
    fillGrids();
}

void TfrmBL::fillGrids()
{
    // Removing the rows keeps the column titles; clear() on a QStandardItemModel would drop them
    // as well.
    m_sales->removeRows(0, m_sales->rowCount());
    m_payments->removeRows(0, m_payments->rowCount());
    m_lines->removeRows(0, m_lines->rowCount());
    // The total is shown without the rounding adjustment: net sales of 50.05 with an adjustment of
    // 0.02 give 50.03.
    for (const BlReceipt &r : m_enquiry.receipts)
        addRow(m_sales, {r.store, r.counter, QString::number(r.transNo), r.cashier, stamp(r.dateTime),
                         r.closeDate.toString("dd/MM/yyyy"), money(r.netSales - r.roundAdj), r.customer, r.memberCode,
                         r.memberName});
    for (const BlPayment &p : m_enquiry.payments)
        addRow(m_payments, {p.store, p.counter, QString::number(p.transNo), stamp(p.dateTime),
                            p.closeDate.toString("dd/MM/yyyy"), p.payByDesc, money(p.paid)});
    for (const BlLine &l : m_enquiry.lines) {
        // An item without an entry in m_rates yields a default BlItemRate, so its line is still
        // listed and not skipped.
        const BlItemRate rate = m_rates.value(l.itemKey);
        addRow(m_lines, {l.store, l.counter, QString::number(l.transNo), l.closeDate.toString("dd/MM/yyyy"), l.pluNo,
                         l.shortDesc, l.group, QString::number(l.quantity), money(l.netPrice), money(rate.amount),
                         QString::number(rate.point)});
    }
    // Done after filling because the widths are measured from the cells.
    for (QTableView *g : {gridSales, gridPayment, gridLines})
        g->resizeColumnsToContents();
}

// Exports the stored enquiry, not what the filter boxes say now. Without an enquiry, or with one
// that found no receipts, the button does nothing and shows no message.
void TfrmBL::cxButton1Click()
{
    if (!m_enquired || m_enquiry.receipts.empty())
        return;
    const BlSettings settings = ReadBlSettings(AppPath);
    // Taken once and used for both the name in the question and the export, so a run that passes
    // midnight keeps to a single day.
    const QDate today = Now().date();
    const QString folder = QDir::toNativeSeparators(BlFolder(AppPath));
    // This path only serves the question; ExportBl() gets the program path and the day instead. A
    // source of AB on 7 June gives ABTX, the year, 0607 and .txt.
    const QString sales = folder + QDir::separator() + settings.source + "TX" + today.toString("yyyyMMdd") + ".txt";
    if (!ui::confirm("Are You Sure Export To BonusLink File ?\r\r\n" + sales))
        return;
    // One step for each receipt. The list isn't empty at this point, which matters because Qt
    // shows a range from 0 to 0 as a busy bar without progress.
    ProgressBar1->setRange(0, int(m_enquiry.receipts.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // The run pumps events, so the grids are disabled to keep them from taking input meanwhile.
    for (QTableView *g : {gridSales, gridPayment, gridLines})
        g->setEnabled(false);
    int done = 0;
    BlFiles files;
    // Collects the message of whichever handler runs, so the grids and the bar are restored in one
    // place for success and failure alike. An empty text afterwards stands for success.
    QString failure;
    try {
        // Lives inside the try block, so the run has ended before any message box opens.
        ui::RunGuard run(this);
        files = ExportBl(m_app, m_stk, m_enquiry, AppPath, today, [&] {
            // Counted up before it is shown, so the first call sets the bar to 1 and, with one
            // call per receipt, the last one fills it.
            ProgressBar1->setValue(++done);
            ui::pumpUnderRun(this);
        });
    } catch (const BlExportStopped &stop) {
        failure = stop.text();
    } catch (const db::DbError &e) {
        failure = e.text();
    } catch (const std::exception &e) {
        failure = QString::fromStdString(e.what());
    }
    for (QTableView *g : {gridSales, gridPayment, gridLines})
        g->setEnabled(true);
    ProgressBar1->hide();
    if (!failure.isEmpty()) {
        ui::showError(failure);
        return;
    }
    // Names the refunds file, as the sales file was already shown in the question before the run.
    ui::showInfo("Export Process Done !\r\r\n" + QDir::toNativeSeparators(files.refunds));
}
