/*
 * Shows two pages of receipts, a selection by store and date and the receipts in error, each with
 * the lines of the current receipt below, and lets a user change error flags after an access
 * check. The vectors m_sales, m_errors, m_detail and m_errorLines hold what the grids show, and a
 * grid row is the index into its vector, so both must be filled together and keep their order.
 * Ticks and the clear or roll-back button write through writeFlags, and a refused write leads to a
 * full refresh. The error page can also be previewed or printed as a report.
 */
#include "period/dlg_SalesPreview.h"

#include "platform/db/Field.h"
#include "platform/db/MemoryDataset.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuard.h"
#include "security/dlg_Access.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/dlg_Report.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"
#include "period/SalesPosting.h"
#include "documents/uni_StockW.h"
#include "platform/db/Errors.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order matches the column numbers in fillReceipts. grid() tells the two kinds of grid apart
// by the number of heads, so this list and LineHeads must keep different lengths.
const QStringList ReceiptHeads = {" Updated", "Close Date", "Store", "Terminal", "Transaction Date", "    Rcpt. No.",
                                  "    Net Sales"};
const QStringList LineHeads = {" Updated", "Sku Code", "Description", "         Qty", "UOM", "          Total"};

// Without a main form the code is empty, so the log calls below still work.
QString userCode()
{
    return frmSystem ? frmSystem->UserCode : QString();
}

// Without a picture the amount has two decimals: 12.5 becomes "12.50".
QString amount(double v)
{
    return AMT_PICTURE.isEmpty() ? QString::number(v, 'f', 2) : db::formatFloat(AMT_PICTURE, v);
}

QString quantity(double v)
{
    return QTY_PICTURE.isEmpty() ? QString::number(v, 'f', 2) : db::formatFloat(QTY_PICTURE, v);
}

QTableWidget *grid(QWidget *parent, const QString &name, const QStringList &heads)
{
    auto *g = new QTableWidget(parent);
    g->setObjectName(name);
    g->setColumnCount(int(heads.size()));
    g->setHorizontalHeaderLabels(heads);
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setWordWrap(false);
    // One width fewer than there are columns, because the last column stretches over the space
    // left.
    const QList<int> widths = heads.size() == ReceiptHeads.size() ? QList<int>{70, 100, 80, 80, 170, 110}
                                                                  : QList<int>{70, 140, 320, 110, 70};
    for (int c = 0; c < widths.size(); ++c)
        g->setColumnWidth(c, widths[c]);
    return g;
}

// The flag's look: first page "E" red, "e" red underlined; second page "e"
// underlined; "t" struck out on both.
void paintFlag(QTableWidget *g, int row, const QString &flag, bool errorPage)
{
    // The first page mixes receipts with and without errors, so errors are coloured there; the
    // error page leaves the colour alone. The font is set for all flags, so a plain flag gives a
    // plain row.
    for (int c = 0; c < g->columnCount(); ++c) {
        QTableWidgetItem *item = g->item(row, c);
        if (!item)
            continue;
        QFont f = g->font();
        f.setUnderline(flag == "e");
        f.setStrikeOut(flag == "t");
        // Changing the font of an item already in a grid raises itemChanged, which the tick
        // handlers ignore while m_filling is set.
        item->setFont(f);
        if (!errorPage && (flag == "E" || flag == "e"))
            item->setForeground(Qt::red);
    }
}

QTableWidgetItem *text(const QString &t, bool right = false)
{
    auto *item = new QTableWidgetItem(t);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// The widgets must exist before the receipts are read into them, so build() comes first. The date
// range and stores are kept as members because each refresh selects with them again.
TdlgSalesPreview::TdlgSalesPreview(period::TdmStkUpdate &dm, QStringList stores, QDate from, QDate thru,
                                   QWidget *parent)
    : QDialog(parent), m_dm(dm), m_stores(std::move(stores)), m_from(from), m_thru(thru)
{
    setObjectName("dlgSalesPreview");
    setWindowTitle("Sales Transaction");
    build();
    // Opening: the selection, the error receipts, the first page, read-only.
    m_sales = m_dm.SelectedReceipts(m_stores, m_from, m_thru);
    m_errors = m_dm.ErrorReceipts();
    fillReceipts(gridSales, m_sales, false);
    fillReceipts(gridErrorS, m_errors, true);
    // With no receipts no cell becomes current and no signal comes, so the lower grids are brought
    // in line by these direct calls.
    showLinesOfSales();
    showLinesOfErrors();
    PageControl1->setCurrentIndex(0);
    // The index is already 0, so setCurrentIndex sends no signal and the button states have to be
    // set by hand. The same holds for the check box, which starts unticked.
    PageControl1Change();
    CheckBox1->setEnabled(false);
    CheckBox1Click();
}

TdlgSalesPreview::~TdlgSalesPreview() = default;

void TdlgSalesPreview::build()
{
    auto *root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // Page 0 is the selection and page 1 the error receipts. The handlers test for index 1, so the
    // order of the tabs must not change.
    for (int page = 0; page < 2; ++page) {
        auto *split = new QSplitter(Qt::Vertical);
        QTableWidget *upper = grid(split, page ? "wwDBGrid3" : "wwDBGrid1", ReceiptHeads);
        QTableWidget *lower = grid(split, page ? "wwDBGrid4" : "wwDBGrid2", LineHeads);
        split->addWidget(upper);
        split->addWidget(lower);
        (page ? gridErrorS : gridSales) = upper;
        (page ? gridError : gridDetail) = lower;
        PageControl1->addTab(split, page ? "All Error Records" : "Selective Sales Records");
    }
    root->addWidget(PageControl1);
    auto *bar = new QHBoxLayout;
    auto make = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Keeps the Enter key from pressing a button of the dialog, where push buttons are
        // auto-default otherwise.
        b->setAutoDefault(false);
        return b;
    };
    BitBtn5 = make("BitBtn5", "Password");
    CheckBox1 = new QCheckBox("< Database Open Correction >", this);
    CheckBox1->setObjectName("CheckBox1");
    BitBtn6 = make("BitBtn6", "Back Error");
    BitBtn4 = make("BitBtn4", "Refresh");
    BitBtn2 = make("BitBtn2", "Preview");
    BitBtn3 = make("BitBtn3", "Print");
    BitBtn1 = make("BitBtn1", "Close");
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->hide();
    bar->addWidget(BitBtn5);
    bar->addWidget(CheckBox1);
    bar->addWidget(lblStatus, 1);
    bar->addWidget(ProgressBar1);
    for (QPushButton *b : {BitBtn6, BitBtn4, BitBtn2, BitBtn3, BitBtn1})
        bar->addWidget(b);
    root->addLayout(bar);

    // Connected after both tabs are added, since adding the first one already changes the current
    // index and the handler uses buttons made later in this method.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    // Preview and Print share one handler, with the flag telling them apart.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(false); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn2Click(true); });
    // close() passes through closeEvent, so this button writes the log entry as the window's own
    // close box does.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
    connect(gridSales, &QTableWidget::currentCellChanged, this, [this] { showLinesOfSales(); });
    connect(gridErrorS, &QTableWidget::currentCellChanged, this, [this] { showLinesOfErrors(); });
    // Only column 0 carries a tick, and changes made while m_filling is set come from the program
    // and must not be written as flags. The grids of the first page have no such connection, so
    // nothing ticked there could be stored.
    connect(gridErrorS, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == 0)
            receiptToggled(gridErrorS, item->row());
    });
    connect(gridError, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == 0)
            lineToggled(gridError, item->row());
    });
    resize(900, 600);
}

void TdlgSalesPreview::fillReceipts(QTableWidget *g, const std::vector<period::Receipt> &rows, bool errorPage)
{
    m_filling = true;
    g->setRowCount(int(rows.size()));
    // The two pages tick different flags: "T" on the first, "t" on the error page. A receipt with
    // "t" is thus struck out but unticked on the first page.
    const QString ticked = errorPage ? "t" : "T";
    for (int i = 0; i < int(rows.size()); ++i) {
        const period::Receipt &r = rows[size_t(i)];
        auto *check = new QTableWidgetItem;
        // Without ItemIsEnabled the box shows its state but takes no click. CheckBox1Click adds
        // that flag on the error page in edit mode.
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(r.update == ticked ? Qt::Checked : Qt::Unchecked);
        g->setItem(i, 0, check);
        g->setItem(i, 1, text(r.closeDate.date().toString("dd/MM/yyyy")));
        g->setItem(i, 2, text(r.store));
        g->setItem(i, 3, text(r.ctrno));
        g->setItem(i, 4, text(r.dateTime.toString("dd/MM/yyyy HH:mm:ss")));
        g->setItem(i, 5, text(QString::number(r.rcptno), true));
        g->setItem(i, 6, text(amount(r.netSales), true));
        paintFlag(g, i, r.update, errorPage);
    }
    m_filling = false;
    // Done after m_filling is cleared. Making the first row current raises currentCellChanged,
    // which loads that receipt's lines; if the cell was current before, no signal comes, so
    // callers also load the lines themselves.
    if (!rows.empty())
        g->setCurrentCell(0, 1);
}

void TdlgSalesPreview::fillLines(QTableWidget *g, const std::vector<period::ReceiptLine> &rows, bool errorPage)
{
    // Set during the fill because painting the flags raises itemChanged, which would otherwise
    // reach lineToggled and write each row back.
    m_filling = true;
    g->setRowCount(int(rows.size()));
    const QString ticked = errorPage ? "t" : "T";
    for (int i = 0; i < int(rows.size()); ++i) {
        const period::ReceiptLine &l = rows[size_t(i)];
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(l.update == ticked ? Qt::Checked : Qt::Unchecked);
        g->setItem(i, 0, check);
        g->setItem(i, 1, text(l.pluno));
        g->setItem(i, 2, text(l.shortDesc));
        g->setItem(i, 3, text(quantity(l.qty), true));
        g->setItem(i, 4, text(l.uom));
        g->setItem(i, 5, text(amount(l.netPrice), true));
        paintFlag(g, i, l.update, errorPage);
    }
    m_filling = false;
    // The items just made are not enabled, so edit mode has to be applied again. The call covers
    // both error-page grids, which is why fillReceipts needs no such call when the lines are
    // loaded after it.
    CheckBox1Click();
}

void TdlgSalesPreview::showLinesOfSales()
{
    // The row is -1 when no cell is current. That and a row beyond the vector give an empty list,
    // which clears the lower grid instead of leaving the lines of an earlier receipt.
    const int row = gridSales->currentRow();
    m_detail = row >= 0 && row < int(m_sales.size()) ? m_dm.Lines(m_sales[size_t(row)], false)
                                                      : std::vector<period::ReceiptLine>{};
    fillLines(gridDetail, m_detail, false);
}

// The error page's counterpart of showLinesOfSales. It also replaces m_errorLines, so a line row
// number taken before this call may no longer fit.
void TdlgSalesPreview::showLinesOfErrors()
{
    const int row = gridErrorS->currentRow();
    m_errorLines = row >= 0 && row < int(m_errors.size()) ? m_dm.Lines(m_errors[size_t(row)], true)
                                                          : std::vector<period::ReceiptLine>{};
    fillLines(gridError, m_errorLines, true);
}

// The counts come from the vectors, so this has to run after they are read again. With 12 error
// receipts the second tab reads "All Error Records : 12".
void TdlgSalesPreview::captions()
{
    PageControl1->setTabText(0, "Selective Sales Records : " + QString::number(m_sales.size()));
    PageControl1->setTabText(1, "All Error Records : " + QString::number(m_errors.size()));
}

// build() gives the tabs plain titles; the counts first appear here, when the window is shown.
void TdlgSalesPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TryWriteStockLog("#2  ", userCode(), windowTitle(), "Activate", AppPath, QString());
    captions();
}

void TdlgSalesPreview::closeEvent(QCloseEvent *event)
{
    TryWriteStockLog("#2  ", userCode(), windowTitle(), "Close", AppPath, QString());
    event->accept();
}

// The listing covers error receipts alone, so Preview and Print work on that page only. The
// caption of BitBtn6 has to agree with the index test in BitBtn6Click, which decides between
// clearing and rolling back.
void TdlgSalesPreview::PageControl1Change()
{
    const bool errorPage = PageControl1->currentIndex() == 1;
    BitBtn2->setEnabled(errorPage);
    BitBtn3->setEnabled(errorPage);
    BitBtn6->setText(errorPage ? "Clear Error" : "Back Error");
}

void TdlgSalesPreview::BitBtn5Click()
{
    TdlgAccess access;
    access.setWindowTitle("Sales Update");
    if (access.exec() == QDialog::Accepted) {
        CheckBox1->setEnabled(true);
        // toggled is sent only when the state changes. Going through the opposite state first
        // makes sure CheckBox1Click runs even if the box was ticked already; the refused branch
        // does the same the other way round.
        CheckBox1->setChecked(false);
        CheckBox1->setChecked(true);
    } else {
        // A failed or cancelled access check also ends an edit mode granted earlier.
        CheckBox1->setEnabled(false);
        CheckBox1->setChecked(true);
        CheckBox1->setChecked(false);
    }
}

// Edit mode: the second page's grids take ticks, and the button works.
void TdlgSalesPreview::CheckBox1Click()
{
    const bool edit = CheckBox1->isChecked();
    for (QTableWidget *g : {gridErrorS, gridError}) {
        // In edit mode single cells are selected, otherwise whole rows.
        g->setSelectionBehavior(edit ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
        for (int r = 0; r < g->rowCount(); ++r)
            if (QTableWidgetItem *check = g->item(r, 0)) {
                // setFlags raises itemChanged, so the handlers are held off. The former value is
                // put back rather than false, so that a call made during a fill does not end that
                // fill's protection.
                const bool was = m_filling;
                m_filling = true;
                check->setFlags(edit ? Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled
                                     : Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                m_filling = was;
            }
    }
    // This button follows edit mode on both pages, unlike Preview and Print, which follow the
    // page.
    BitBtn6->setEnabled(edit);
}

// Every flag write of the window goes through here. A write refused because
// the flag is no longer the one the grid showed (a sales update posted the
// receipt meanwhile, or another user changed it) shows the changed-record
// text, and the grids are read again once the click that made it is done.
bool TdlgSalesPreview::writeFlags(const std::function<bool()> &write)
{
    // A refusal arrives in two ways, as false from the write or as a LockTimeout, and both end in
    // a message, a queued refresh and false. Other exceptions pass to the caller, which has to
    // show them itself.
    try {
        if (write())
            return true;
        ui::showError(documents::DocumentChangedText);
    } catch (const db::LockTimeout &e) {
        // the program's own text: another user's write held or changed a row
        ui::showError(e.text());
    }
    refreshLater();
    return false;
}

// The grids read again after the click or key that changed a tick is done
// with the grid's row.
void TdlgSalesPreview::refreshLater()
{
    // The queued call runs from the event loop after the present handler has returned. Run
    // directly, the refresh would replace grid items while itemChanged for one of them is still
    // being handled. As the dialog is the context object, the call is dropped if the dialog is
    // destroyed first.
    QMetaObject::invokeMethod(this, [this] { BitBtn4Click(); }, Qt::QueuedConnection);
}

void TdlgSalesPreview::receiptToggled(QTableWidget *g, int row)
{
    if (row < 0 || row >= int(m_errors.size()))
        return;
    // Unticking stores "E" whatever the flag was before: a receipt shown with "e", ticked and then
    // unticked, ends as "E".
    const QString flag = g->item(row, 0)->checkState() == Qt::Checked ? "t" : "E";
    // A copy with the flag the grid showed, which the write needs to notice that the stored flag
    // has changed since.
    const period::Receipt shown = m_errors[size_t(row)];
    bool saved = false;
    try {
        // writeFlags reports refusals and queues the refresh for them; the handler below does both
        // for the remaining errors, so the tick on screen is replaced by the stored state in
        // either case.
        saved = writeFlags([&] { return m_dm.SaveErrorReceipt(shown, flag); });
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
        refreshLater();
    }
    if (saved) {
        // Without this the next click on the row would hand over the old flag and be refused as
        // changed by somebody else.
        m_errors[size_t(row)].update = flag;
        // this user's own change: the first page's "Back Error" takes the
        // receipt with the flag now stored
        for (size_t i = 0; i < m_sales.size(); ++i)
            if (m_sales[i].store == shown.store && m_sales[i].ctrno == shown.ctrno && m_sales[i].transno == shown.transno)
                m_sales[i].update = flag;
    }
    // Runs after success and failure alike, so the lower grid shows the lines as they are stored
    // now.
    showLinesOfErrors();
}

// Works like receiptToggled for one line, but on success only the flag in m_errorLines is brought
// up to date; nothing is read again.
void TdlgSalesPreview::lineToggled(QTableWidget *g, int row)
{
    if (row < 0 || row >= int(m_errorLines.size()))
        return;
    const QString flag = g->item(row, 0)->checkState() == Qt::Checked ? "t" : "E";
    const period::ReceiptLine shown = m_errorLines[size_t(row)];
    try {
        if (writeFlags([&] { return m_dm.SaveLine(shown, flag); }))
            m_errorLines[size_t(row)].update = flag;
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
        refreshLater();
    }
}

void TdlgSalesPreview::BitBtn4Click()
{
    lblStatus->setText("Refresh, Wait...");
    // Eight is the number of advance() calls below; adding or removing one means changing the
    // range as well.
    ProgressBar1->setRange(0, 8);
    ProgressBar1->show();
    // Taken before the first advance(), which lets events be processed in the middle of the
    // refresh. It lasts until the method returns.
    ui::RunGuard run(this);
    int step = 0;
    const auto advance = [&] {
        ProgressBar1->setValue(++step);
        ui::pumpUnderRun(this);
    };
    m_sales = m_dm.SelectedReceipts(m_stores, m_from, m_thru);
    advance();
    advance();
    fillReceipts(gridSales, m_sales, false);
    advance();
    // Needed even though fillReceipts picks the first row: if that cell was current before the
    // refresh, no signal comes and the old lines would stay.
    showLinesOfSales();
    advance();
    m_errors = m_dm.ErrorReceipts();
    advance();
    advance();
    fillReceipts(gridErrorS, m_errors, true);
    advance();
    showLinesOfErrors();
    advance();
    ProgressBar1->hide();
    captions();
    lblStatus->setText("Completed");
}

// Ends a clear or roll-back that was not refused. The refresh runs before the time is taken, so it
// is part of the elapsed time; 3900 ms show as 3 seconds.
void TdlgSalesPreview::complete(qint64 startedMs, const QString &error)
{
    ProgressBar1->hide();
    BitBtn4Click();
    ui::showInfo("Processing Completed !\r\nAll records updated.\r\nElapsed Time : " +
                 period::HhMmSs((Now().toMSecsSinceEpoch() - startedMs) / 1000));
    if (!error.isEmpty())
        ui::showError(error);
}

void TdlgSalesPreview::BitBtn6Click()
{
    const bool clearing = PageControl1->currentIndex() == 1;
    if (!ui::confirm(clearing ? "Clear all error records ?\r\nAre you sure ?"
                              : "Roll Back all cleared records to error records ?\r\nAre you sure ?"))
        return;
    const qint64 started = Now().toMSecsSinceEpoch();
    // A copy, because events are processed while the write runs and a refresh would replace
    // m_errors or m_sales. The progress text also takes its total from it.
    const std::vector<period::Receipt> list = clearing ? m_errors : m_sales;
    lblStatus->setText("Please Wait...");
    // With an empty list the range is 0 to 0, which Qt shows as a busy bar without a percentage.
    ProgressBar1->setRange(0, int(list.size()));
    ProgressBar1->show();
    const auto progress = [this, &list](int position) {
        ProgressBar1->setValue(position);
        lblStatus->setText(QString::number(position) + " of " + QString::number(list.size()));
        ui::pumpUnderRun(this);
    };
    QString error;
    bool refused = false;
    try {
        // Lives only inside the try block, so it is released before complete() starts the refresh
        // with a guard of its own.
        ui::RunGuard run(this);
        refused = !writeFlags([&] {
            return clearing ? m_dm.ClearErrors(list, progress) : m_dm.BackErrors(list, progress);
        });
    } catch (const std::exception &e) {
        // Kept until complete() has read the grids again, and shown after that.
        error = QString::fromUtf8(e.what());
    }
    // writeFlags has already shown the reason and queued the refresh, so only the progress display
    // is put away here.
    if (refused) {
        // nothing was written; the grids are read again
        ProgressBar1->hide();
        lblStatus->clear();
        return;
    }
    complete(started, error);
}

// The printable width is 184.6 mm: 210 for A4 less margins of 19.05 and 6.35. The last column ends
// exactly there, at 170 + 14.6. Field names must match the columns set in ErrorListing, and the
// ppLbl names the labels it fills.
const char *const SalesErrorLayout = R"rtm(# Dravlin report template; units are millimetres (see FORMAT.md)
report name="Sales Error" paper=A4 orientation=portrait left=19.05 top=6.35 right=6.35 bottom=6.35
band kind=title height=22
  label name=ppLblTitle x=0 y=1 w=184.6 h=8 align=center size=14 bold=1 text="Error Sales Listing"
  label name=ppLblCompany x=0 y=10 w=184.6 h=5 align=center size=9
  label name=ppLblPeriod x=0 y=16 w=184.6 h=5 align=center size=9 text="PERIOD : Error To Date"
band kind=columnheader height=8
  line name=ppLineHead1 x=0 y=0.5 w=184.6 h=1
  label name=ppHead1 x=0 y=2 w=18 h=4 size=7 bold=1 text="CLOSE DATE"
  label name=ppHead2 x=18 y=2 w=12 h=4 size=7 bold=1 text=STORE
  label name=ppHead3 x=30 y=2 w=16 h=4 size=7 bold=1 text=TERMINAL
  label name=ppHead4 x=46 y=2 w=28 h=4 size=7 bold=1 text="TRANSACTION TIME"
  label name=ppHead5 x=74 y=2 w=14 h=4 size=7 bold=1 text="RCPT NO"
  label name=ppHead6 x=88 y=2 w=24 h=4 size=7 bold=1 text="PLU  CODE"
  label name=ppHead7 x=112 y=2 w=36 h=4 size=7 bold=1 text=DESCRIPTION
  label name=ppHead8 x=148 y=2 w=12 h=4 size=7 bold=1 align=right text=QTY
  label name=ppHead9 x=161 y=2 w=9 h=4 size=7 bold=1 text=UOM
  label name=ppHead10 x=170 y=2 w=14.6 h=4 size=7 bold=1 align=right text=TOTAL
  line name=ppLineHead2 x=0 y=7 w=184.6 h=1
band kind=groupheader height=5 group=REC_KEY
  field name=ppRcpt1 x=0 y=0.5 w=18 h=4 size=7 field=CLOSEDATE
  field name=ppRcpt2 x=18 y=0.5 w=12 h=4 size=7 field=STORE
  field name=ppRcpt3 x=30 y=0.5 w=16 h=4 size=7 field=CTRNO
  field name=ppRcpt4 x=46 y=0.5 w=28 h=4 size=7 field=DATETIME
  field name=ppRcpt5 x=74 y=0.5 w=14 h=4 size=7 field=RCPTNO
band kind=detail height=4.5
  field name=ppLine1 x=88 y=0.25 w=24 h=4 size=7 field=PLUNO
  field name=ppLine2 x=112 y=0.25 w=36 h=4 size=7 field=SHORTDESC
  field name=ppLine3 x=148 y=0.25 w=12 h=4 size=7 align=right field=QTY
  field name=ppLine4 x=161 y=0.25 w=9 h=4 size=7 field=UOM
  field name=ppLine5 x=170 y=0.25 w=14.6 h=4 size=7 align=right field=NETPRICE
band kind=pagefooter height=9
  line name=ppLineFoot x=0 y=0.5 w=184.6 h=1
  system name=ppSysDate x=0 y=2.5 w=50 h=5 size=8 value=datetime
  label name=ppLblUser x=55 y=2.5 w=80 h=5 align=center size=8
  system name=ppSysPage x=134.6 y=2.5 w=50 h=5 align=right size=8 value=pageofpages
)rtm";

// Reads the receipts and lines from the data module again instead of using the grids, so the
// listing shows what is stored when it is made. The caller owns the report, but its rows stay with
// the dialog.
std::unique_ptr<report::Report> TdlgSalesPreview::ErrorListing()
{
    // The template of the MISC folder (the shipped one copied there when it
    // has none); without either, the same layout built in.
    const QString folder = TemplateFolder(MISC, "Misc");
    // Has to come before the test for the file, so that a template copied just now is already used
    // by this listing.
    InstallShippedTemplate(folder, "Misc", "Sales Error.rtm");
    const QString path = folder + "/Sales Error.rtm";
    report::Template tpl = QFile::exists(path)
                               ? report::loadTemplate(path)
                               : report::templateFromText(QString::fromUtf8(SalesErrorLayout), "Sales Error.rtm");
    // The report gets a plain pointer to this dataset, so the dialog keeps it as a member. Each
    // new listing replaces it, and a report made earlier must not be used after that.
    m_listingRows = std::make_unique<db::MemoryDataset>();
    // The values of each row below follow this order, and a column added here needs its value at
    // the same place there.
    m_listingRows->setColumns({{"REC_KEY"}, {"CLOSEDATE"}, {"STORE"}, {"CTRNO"}, {"DATETIME"}, {"RCPTNO"},
                               {"PLUNO"}, {"SHORTDESC"}, {"QTY"}, {"UOM"}, {"NETPRICE"}});
    std::vector<db::Row> rows;
    // One row per line, with the receipt's data repeated. REC_KEY, such as "01|02|15" for store
    // 01, terminal 02 and transaction 15, starts a new group, so the receipt prints once above its
    // lines. A receipt without lines gives no row and does not appear.
    for (const period::Receipt &r : m_dm.ErrorReceipts())
        for (const period::ReceiptLine &l : m_dm.Lines(r, true))
            rows.push_back({r.store + "|" + r.ctrno + "|" + QString::number(r.transno),
                            r.closeDate.date().toString("dd/MM/yyyy"), r.store, r.ctrno,
                            r.dateTime.toString("dd/MM/yyyy HH:mm:ss"), QString::number(r.rcptno), l.pluno, l.shortDesc,
                            quantity(l.qty), l.uom, amount(l.netPrice)});
    m_listingRows->setRows(rows);
    m_listingRows->open();
    auto rpt = std::make_unique<report::Report>(tpl, m_listingRows.get());
    rpt->setTitle("Sales Error Listing");
    rpt->setPrinterName(DEFAULT_PRINTER);
    rpt->setLabel("ppLblCompany", LICENSEE_NAME + " " + LICENSEE_REG);
    // Set here as well as in the built-in layout, so a template from the folder gets the same
    // period text.
    rpt->setLabel("ppLblPeriod", "PERIOD : Error To Date");
    rpt->setLabel("ppLblUser", frmSystem ? frmSystem->UserLabel : QString());
    // Pages are cached for the exact value "T" and for no other.
    rpt->setCachePages(CACHE_PAGE == "T");
    return rpt;
}

// The report is local to this call and ends with it, before another listing can replace its rows.
// The log entry follows the output, so an exception while building, printing or previewing shows
// its text and leaves no entry.
void TdlgSalesPreview::BitBtn2Click(bool print)
{
    try {
        auto rpt = ErrorListing();
        if (print) {
            rpt->printWithDialog(this);
            TryWriteStockLog("#3  ", userCode(), "Sales Error Listing", "Print", AppPath, QString());
        } else {
            rpt->preview(this);
            TryWriteStockLog("#3  ", userCode(), "Sales Error Listing", "Preview", AppPath, QString());
        }
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}
