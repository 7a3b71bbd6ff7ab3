/*
 * Builds the Sales Update window, collects the stores and the date range, and starts the posting
 * run over them, by hand or at a set time each day. Every start goes through Button4Click, which
 * checks the input, hands the rows to a SalesUpdateRun and shows its callbacks in the counters,
 * the progress bar and the logs. The data module m_dm supplies stores, regions, dates and
 * receipts, and must exist before the lists are filled. ScheduleOn is the shared switch: while it
 * is set the window refuses to close, and a run asks no questions. Timer1Timer supplies the daily
 * start.
 */
#include "period/dlg_StkUpdate.h"

#include "period/UpdateLog.h"
#include "period/dlg_SalesPreview.h"
#include "period/dlg_StartSchedule.h"
#include "shell/WindowCloseRefusal.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuard.h"
#include "shell/Clock.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

const QString Caption = QStringLiteral("Sales Update");
const QString DateFormat = QStringLiteral("dd/MM/yyyy");
// Timer1Timer compares text in this format with lblNextSchedule, which is put together from
// DateFormat, a blank and "HH:mm:ss". The two must give the same characters for the same moment,
// or the schedule does not fire.
const QString ClockFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// Gives an empty user code when there is no main window, so the window can be logged and run
// without one.
QString userCode()
{
    return frmSystem ? frmSystem->UserCode : QString();
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // In a dialog, Enter would otherwise press an auto-default button. With it off, Enter in the
    // keyword field reaches only the returnPressed handler set up in build.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *counter(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setText("0");
    e->setMaximumWidth(110);
    return e;
}

QDateEdit *picker(QWidget *parent, const QString &name, const QString &format)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setDisplayFormat(format);
    d->setCalendarPopup(true);
    return d;
}

// The locale is fixed to English so the grouping does not follow the machine's settings: 1234567
// shows as "1,234,567".
QString counterText(int n)
{
    return QLocale(QLocale::English).toString(n);   // "###,###,##0"
}

// Runs a handler and shows an error that escapes it as its own message.
template <class F>
void guarded(F &&f)
{
    // Qt does not support exceptions that leave a slot and pass through its event loop, so click
    // handlers that have no handling of their own are wrapped in this.
    try {
        f();
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}

} // namespace

TdlgStkUpdate::TdlgStkUpdate(QWidget *parent) : QDialog(parent)
{
    setObjectName("dlgStkUpdate");
    setWindowTitle(Caption);
    // 1. Every other window waits while this one is open (m_others).
    // 2.
    m_dm = std::make_unique<period::TdmStkUpdate>();
    // The global pointer is set before build and ListStore run; the destructor takes it back.
    period::dmStkUpdate = m_dm.get();
    build();
    // its size before it is first placed: centred at this size, it grows
    // no further past the screen's edge when shown
    resize(std::max(width(), 1000), 614);
    PageControl->setCurrentIndex(0);
    ListStore();
    // 3. The pickers.
    ini::IniFile setup(SetupIni());
    // Writes the default when the key is absent, so the setting can be found and edited in the
    // file. An existing value is left as it is.
    if (!setup.valueExists("GENERAL", "SALES_UPDATE_USE_TODAYDATE"))
        setup.writeString("GENERAL", "SALES_UPDATE_USE_TODAYDATE", "1");
    // One reading of the clock serves all the pickers, so they agree even when the window opens
    // around midnight.
    const QDate today = Now().date();
    dtpThru->setDate(today);
    dtpFrom->setDate(today);
    // With any value other than "1" the range starts at the earliest pending date. When nothing is
    // pending it falls back to today, the same as the default.
    if (setup.readString("GENERAL", "SALES_UPDATE_USE_TODAYDATE", "1") != "1")
        dtpFrom->setDate(m_dm->EarliestPending().value_or(today));
    // 4.
    lbRegion->clear();
    for (const QString &r : m_dm->Regions()) {
        auto *item = new QListWidgetItem(r, lbRegion);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    dtpLog->setDate(today);
    ScheduleOn = false;
}

TdlgStkUpdate::~TdlgStkUpdate()
{
    // Clears the global only when it still points to this window's module, so a pointer that has
    // since been set to another module survives. m_dm is still alive here, as members are
    // destroyed after this body.
    if (period::dmStkUpdate == m_dm.get())
        period::dmStkUpdate = nullptr;
}

// Creates the widgets and connects them but loads no data. The object names and the order in which
// the tabs are added matter, because other code here refers to tabs by position.
void TdlgStkUpdate::build()
{
    auto *root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    root->addWidget(PageControl);

    // ---- "Sales Update" page ----
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    lvStore = new QTreeWidget(page);
    lvStore->setObjectName("lvStore");
    lvStore->setRootIsDecorated(false);
    lvStore->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvStore->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvStore->setHeaderLabels({"Store", "Description", "Last Update", "Check Date", "Region", "Locked"});
    // One width for each header label above, in the same order. The loop below counts to six, so a
    // new column needs a label, a width and a higher limit.
    const int widths[] = {75, 235, 80, 80, 80, 45};
    for (int i = 0; i < 6; ++i)
        lvStore->setColumnWidth(i, widths[i]);
    grid->addWidget(lvStore, 0, 0, 6, 1);

    auto *side = new QVBoxLayout;
    auto *dates = new QGridLayout;
    dtpFrom = picker(page, "dtpFrom", DateFormat);
    dtpThru = picker(page, "dtpThru", DateFormat);
    dates->addWidget(new QLabel("Sales From"), 0, 0);
    dates->addWidget(dtpFrom, 0, 1);
    dates->addWidget(new QLabel("Sales Thru"), 1, 0);
    dates->addWidget(dtpThru, 1, 1);
    side->addLayout(dates);
    BitBtn9 = button(page, "BitBtn9", "Tick All");
    BitBtn10 = button(page, "BitBtn10", "Un-tick");
    auto *ticks = new QHBoxLayout;
    ticks->addWidget(BitBtn9);
    ticks->addWidget(BitBtn10);
    side->addLayout(ticks);
    auto *regionLabel = new QLabel("Store Region");
    regionLabel->setObjectName("lblStoreRegion");
    side->addWidget(regionLabel);
    lbRegion = new QListWidget(page);
    lbRegion->setObjectName("lbRegion");
    lbRegion->setMaximumHeight(90);
    side->addWidget(lbRegion);
    BitBtn11 = button(page, "BitBtn11", "Region ->");
    side->addWidget(BitBtn11);
    BitBtn6 = button(page, "BitBtn6", "Preview");
    btnSetup = button(page, "btnSetup", "Setup");
    btnSetup->setEnabled(false);
    auto *scheduleLabel = new QLabel("Schedule");
    scheduleLabel->setObjectName("lblSchedule");
    cxButton2 = button(page, "cxButton2", "Start");
    auto *tools = new QHBoxLayout;
    tools->addWidget(BitBtn6);
    tools->addWidget(btnSetup);
    side->addLayout(tools);
    auto *sched = new QHBoxLayout;
    sched->addWidget(scheduleLabel);
    sched->addWidget(cxButton2);
    side->addLayout(sched);
    auto *counters = new QGridLayout;
    edtReceipt = counter(page, "edtReceipt");
    edtRunning = counter(page, "edtRunning");
    edtUpdated = counter(page, "edtUpdated");
    edtSkipped = counter(page, "edtSkipped");
    const QList<QPair<QString, QLineEdit *>> c = {
        {"# Receipt", edtReceipt}, {"# Running", edtRunning}, {"# Updated", edtUpdated}, {"# Skipped", edtSkipped}};
    for (int i = 0; i < c.size(); ++i) {
        counters->addWidget(new QLabel(c[i].first), i, 0);
        counters->addWidget(c[i].second, i, 1);
    }
    side->addLayout(counters);
    lbSkipped = new QListWidget(page);
    lbSkipped->setObjectName("lbSkipped");
    lbSkipped->setMaximumHeight(70);
    side->addWidget(lbSkipped);
    side->addStretch();
    grid->addLayout(side, 0, 1, 6, 1);

    lblTotalStore = new QLabel("Total Store : 0", page);
    lblTotalStore->setObjectName("lblTotalStore");
    grid->addWidget(lblTotalStore, 6, 0);

    pnlSchedule = new QWidget(page);
    pnlSchedule->setObjectName("pnlSchedule");
    auto *ps = new QHBoxLayout(pnlSchedule);
    ps->setContentsMargins(0, 0, 0, 0);
    ps->addWidget(new QLabel("Next Schedule at : "));
    lblNextSchedule = new QLabel(pnlSchedule);
    lblNextSchedule->setObjectName("lblNextSchedule");
    QFont big = lblNextSchedule->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblNextSchedule->setFont(big);
    lblNextSchedule->setStyleSheet("color: purple");
    ps->addWidget(lblNextSchedule);
    lblClock = new QLabel(pnlSchedule);
    lblClock->setObjectName("lblClock");
    lblClock->setFont(big);
    lblClock->setStyleSheet("color: purple");
    ps->addWidget(lblClock);
    ps->addStretch();
    // Shown by cxButton2Click once a schedule has been set, and hidden again by Stop.
    pnlSchedule->hide();
    grid->addWidget(pnlSchedule, 7, 0, 1, 2);

    lblPrompt = new QLabel("Confirm to Sales Update, Kindly Enter the [KEYWORD] to proceed.", page);
    lblPrompt->setObjectName("lblPrompt");
    edtKeyword = new QLineEdit(page);
    edtKeyword->setObjectName("edtKeyword");
    edtKeyword->setEchoMode(QLineEdit::Password);
    auto *kw = new QHBoxLayout;
    kw->addWidget(lblPrompt);
    kw->addWidget(edtKeyword);
    grid->addLayout(kw, 8, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    PageControl->addTab(page, "Sales Update");

    // ---- "Update Log" page ----
    auto *logPage = new QWidget;
    auto *lv = new QVBoxLayout(logPage);
    auto *row = new QHBoxLayout;
    dtpLog = picker(logPage, "dtpLog", DateFormat);
    cxButton3 = button(logPage, "cxButton3", "View");
    chkErrorLog = new QCheckBox("Error Log", logPage);
    chkErrorLog->setObjectName("chkErrorLog");
    row->addWidget(dtpLog);
    row->addWidget(cxButton3);
    row->addWidget(chkErrorLog);
    row->addStretch();
    lv->addLayout(row);
    lvLog = new QTreeWidget(logPage);
    lvLog->setObjectName("lvLog");
    lvLog->setRootIsDecorated(false);
    lvLog->setHeaderLabels({"Date", "Time", "Store", "Message", "Record"});
    lvLog->setColumnWidth(0, 115);
    lvLog->setColumnWidth(1, 90);
    lvLog->setColumnWidth(2, 60);
    lvLog->setColumnWidth(3, 420);
    lv->addWidget(lvLog);
    PageControl->addTab(logPage, "Update Log");

    // ---- "Log" page ----
    mmoLog = new QPlainTextEdit;
    mmoLog->setObjectName("mmoLog");
    mmoLog->setReadOnly(true);
    PageControl->addTab(mmoLog, "Log");

    // ---- the page with Search, its tab hidden ----
    auto *searchPage = new QWidget;
    auto *sl = new QHBoxLayout(searchPage);
    BitBtn3 = button(searchPage, "BitBtn3", "Search");
    chkInclUpdated = new QCheckBox("Incl. Updated", searchPage);
    chkInclUpdated->setObjectName("chkInclUpdated");
    sl->addWidget(BitBtn3);
    sl->addWidget(chkInclUpdated);
    PageControl->addTab(searchPage, "Search");
    // 3 is the position of the Search page, the fourth one added. A page inserted before it would
    // need this number changed, or the wrong tab disappears.
    PageControl->setTabVisible(3, false);

    // ---- bottom bar ----
    auto *bar = new QHBoxLayout;
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblLine = new QLabel(this);
    lblLine->setObjectName("lblLine");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setMaximumWidth(200);
    ProgressBar1->hide();
    Button4 = button(this, "Button4", "OK");
    btnClose = button(this, "btnClose", "Close");
    cxButton4 = button(this, "cxButton4", "Check Date");
    cxButton5 = button(this, "cxButton5", "Locking Reset");
    bar->addWidget(lblStatus, 1);
    bar->addWidget(lblLine);
    bar->addWidget(ProgressBar1);
    bar->addWidget(cxButton4);
    bar->addWidget(cxButton5);
    bar->addWidget(Button4);
    bar->addWidget(btnClose);
    root->addLayout(bar);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    // Timer1Timer looks for one exact second. A coarse timer may be off by about five percent of
    // its interval, which makes it easier for a tick to miss that second.
    Timer1->setTimerType(Qt::PreciseTimer);

    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { guarded([this] { cxButton2Click(); }); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { guarded([this] { cxButton3Click(); }); });
    connect(cxButton4, &QPushButton::clicked, this, [this] { guarded([this] { cxButton4Click(); }); });
    connect(cxButton5, &QPushButton::clicked, this, [this] { guarded([this] { cxButton5Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn6Click(); }); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Enter starts a run under the same condition as OK. While a run or a schedule has OK
    // disabled, it does nothing.
    connect(edtKeyword, &QLineEdit::returnPressed, this, [this] {
        if (Button4->isEnabled())
            Button4Click();
    });
    connect(lvStore, &QTreeWidget::itemDoubleClicked, this, [this] { lvStore->setFocus(); });
}

void TdlgStkUpdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each time the window is shown its height goes back to 614, and its width is raised to 1000
    // if it is smaller. A wider window keeps its width.
    resize(width() < 1000 ? 1000 : width(), 614);
    lvStore->setFocus();
    TryWriteStockLog("#2  ", userCode(), windowTitle(), "Activate", AppPath, QString());
}

void TdlgStkUpdate::closeEvent(QCloseEvent *event)
{
    // Closing is refused while a schedule is set or a run is in progress. The steps below must
    // come after this test, or a refused close would stop the timer and enable the other windows
    // under a window that stays open.
    if (ScheduleOn || ui::RunGuard::refuseClose(this)) {
        event->ignore();
        return;
    }
    TryWriteStockLog("#2  ", userCode(), windowTitle(), "Close", AppPath, QString());
    Timer1->stop();
    // The other windows are enabled here, as the close is accepted, without waiting for this
    // object to be destroyed.
    m_others.release();
    event->accept();
}

void TdlgStkUpdate::reject()
{
    // QDialog's own reject would hide the window without asking closeEvent. Going through close
    // makes Esc meet the same refusals as the Close button. It does not loop, because closeEvent
    // here does not call the base version, which would call reject.
    close();
}

// ---- the store list ------------------------------------------------------------------------

void TdlgStkUpdate::paintStoreRow(QTreeWidgetItem *row, int index)
{
    // Rows alternate by position: index 0 has the normal background, index 1 the tinted one.
    const QColor back = index % 2 == 1 ? ui::fromBgr(0xF0FBFF) : palette().color(QPalette::Base);
    // The colour is taken from the text in the Locked column, so the cell must be set before the
    // row is painted. A "T" gives red.
    const QColor text = row->text(ColLocked).contains("T") ? QColor(Qt::red) : QColor(Qt::black);
    for (int c = 0; c < lvStore->columnCount(); ++c) {
        row->setBackground(c, back);
        row->setForeground(c, text);
    }
}

// Rebuilds the list from the data module. Ticks and check dates are not kept: every store comes
// back ticked and its Check Date is blank, which is why a run calls ReapplyRegions afterwards.
void TdlgStkUpdate::ListStore()
{
    lvStore->clear();
    int index = 0;
    for (const auto &s : m_dm->Stores()) {
        auto *row = new QTreeWidgetItem(lvStore, {s.code, s.desc, s.lastUpdate, QString(), s.region, s.locked});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(ColStore, Qt::Checked);
        paintStoreRow(row, index++);
    }
    lblTotalStore->setText("Total Store: " + QString::number(lvStore->topLevelItemCount()));
}

// Gives the trimmed codes of the ticked rows only, in list order; empty when nothing is ticked.
// runStores differs in both respects.
QStringList TdlgStkUpdate::tickedStores() const
{
    QStringList out;
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        if (lvStore->topLevelItem(i)->checkState(ColStore) == Qt::Checked)
            out << lvStore->topLevelItem(i)->text(ColStore).trimmed();
    return out;
}

// Passes on every row with its tick as a flag, so the run also knows the stores that were left
// out. The codes keep the spacing they have in the list.
std::vector<period::RunStore> TdlgStkUpdate::runStores() const
{
    std::vector<period::RunStore> out;
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        out.push_back({lvStore->topLevelItem(i)->text(ColStore),
                       lvStore->topLevelItem(i)->checkState(ColStore) == Qt::Checked});
    return out;
}

void TdlgStkUpdate::BitBtn9Click()
{
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        lvStore->topLevelItem(i)->setCheckState(ColStore, Qt::Checked);
}

void TdlgStkUpdate::BitBtn10Click()
{
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        lvStore->topLevelItem(i)->setCheckState(ColStore, Qt::Unchecked);
}

void TdlgStkUpdate::BitBtn11Click()
{
    // Starts from nothing ticked, so the region choice replaces ticks made by hand. With no region
    // ticked, no store stays ticked.
    BitBtn10Click();
    for (int r = 0; r < lbRegion->count(); ++r) {
        if (lbRegion->item(r)->checkState() != Qt::Checked)
            continue;
        // Rows are only ever ticked in this loop, so several ticked regions add up. The region
        // text must match exactly.
        for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
            if (lvStore->topLevelItem(i)->text(ColRegion) == lbRegion->item(r)->text())
                lvStore->topLevelItem(i)->setCheckState(ColStore, Qt::Checked);
    }
}

void TdlgStkUpdate::ReapplyRegions()
{
    // Looks for at least one ticked region first. Without this test, BitBtn11Click would clear the
    // ticks that ListStore has just set when no region is in use.
    for (int r = 0; r < lbRegion->count(); ++r)
        if (lbRegion->item(r)->checkState() == Qt::Checked) {
            BitBtn11Click();
            return;
        }
}

// ---- the log -------------------------------------------------------------------------------

void TdlgStkUpdate::WriteUpdateLog(int kind, const QString &store, const QString &message, const QString &record)
{
    // The time is read once and kept in the line, so the file and the row on screen carry the same
    // stamp. The path was set at the start of the run, so a run that passes midnight stays in one
    // file.
    period::UpdateLogLine line{kind, store, message, record, Now()};
    period::AppendUpdateLog(m_logPath, line);
    // The row is cut from the same text form as the log line. Field 0 is left out, and fields 1 to
    // 5 fill Date, Time, Store, Message and Record in that order.
    const QStringList fields = period::UpdateLogText(line).split(',');
    auto *row = new QTreeWidgetItem(lvLog, fields.mid(1, 5));
    row->setIcon(0, style()->standardIcon(kind == 1 ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation));
}

void TdlgStkUpdate::cxButton3Click()
{
    const QString path = period::UpdateLogPath(AppPath, dtpLog->date());
    const auto rows = period::ReadUpdateLog(path, chkErrorLog->isChecked());
    // No result means the file for that day was not found. The return comes before the clear, so
    // the rows already shown stay. A file with no matching lines gives an empty list instead.
    if (!rows) {
        ui::showError("Logfile not found !\n\r" + path);
        return;
    }
    lvLog->clear();
    for (const auto &r : *rows) {
        auto *row = new QTreeWidgetItem(lvLog, r.columns);
        row->setIcon(0, style()->standardIcon(r.kind == 1 ? QStyle::SP_MessageBoxCritical
                                                          : QStyle::SP_MessageBoxInformation));
    }
}

// ---- a run ---------------------------------------------------------------------------------

void TdlgStkUpdate::setButtons(bool enabled)
{
    // Switches these buttons together when a run starts. The end of a run does not use it, because
    // a schedule must keep some of them disabled.
    for (QPushButton *b : {Button4, btnClose, BitBtn6, BitBtn9, BitBtn10, cxButton4, cxButton5})
        b->setEnabled(enabled);
}

// Runs one sales update from start to finish and returns only when it is over. Any check that
// fails leaves before the lists are cleared and the buttons are disabled, so a refused start needs
// nothing undone. Timer1Timer calls it as well, with ScheduleOn set.
void TdlgStkUpdate::Button4Click()
{
    try {
        // 1.
        for (const QString &folder : {QStringLiteral("/Log/SalesUpdate"), QStringLiteral("/Data/SalesUpdate")})
            if (!QDir().mkpath(AppPath + folder))
                throw std::runtime_error(("Cannot create " + AppPath + folder).toStdString());
        // 2-3.
        m_logPath = period::UpdateLogPath(AppPath, Now().date());
        const QStringList ticked = tickedStores();
        // Comes before the checks below, so the dates are prepared even if the run is then
        // refused, and the call receives an empty list when no store is ticked.
        m_dm->PrepareStoreDates(ticked);
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return;
    }
    // 4-7.
    if (tickedStores().isEmpty()) {
        ui::showError("No Store Specified !\r\nPlease select at least one store.");
        return;
    }
    // Equal dates pass, which is how a single day is updated.
    if (dtpFrom->date() > dtpThru->date()) {
        ui::showError("Date Range Defined Error !\r\nPlease re-define the date range again.");
        return;
    }
    // The end of a run clears the keyword, so each scheduled run has to fill it in again before
    // the test below.
    if (ScheduleOn)
        edtKeyword->setText("UPDATE");
    // Upper and lower case are treated alike, so "update" is accepted. Any other word ends the
    // attempt without a message.
    if (edtKeyword->text().toUpper() != "UPDATE")
        return;
    const QString from = dtpFrom->date().toString(DateFormat);
    const QString thru = dtpThru->date().toString(DateFormat);
    // ScheduleOn is tested first, so a scheduled run never opens the question.
    if (!ScheduleOn && !ui::confirm("Are you sure to update the sales which period show as below ?\r\n\r\nPeriod : " +
                                    from + " - " + thru))
        return;
    // 8.
    lvLog->clear();
    mmoLog->clear();
    lbSkipped->clear();
    // Taken after the confirmation, so the time spent answering it does not count towards the
    // elapsed time.
    const QDateTime started = Now();
    setButtons(false);
    chkInclUpdated->setChecked(false);
    ProgressBar1->show();

    std::vector<period::RunStore> stores = runStores();
    period::SalesUpdateRun run(*m_dm, stores);
    run.from = dtpFrom->date();
    run.thru = dtpThru->date();
    run.subtotalDiscount = CALCULATE_NET_SELLING_PRICE_WITH_SUBTOTAL_DISCOUNT == "T";
    run.keyword = edtKeyword->text();
    run.user = userCode();
    run.caption = windowTitle();
    // Each line the run reports goes through WriteUpdateLog, and so to both the log file and the
    // Update Log page.
    run.log = [this](const period::UpdateLogLine &l) { WriteUpdateLog(l.kind, l.store, l.message, l.record); };
    run.observer.status = [this](const QString &t) { lblStatus->setText(t); };
    // Position 0 marks a fresh start: the "n of m" text, the four counters and the memo are
    // cleared. Position 3 with a maximum of 120 shows "3 of 120".
    run.observer.progress = [this](int position, int maximum) {
        ProgressBar1->setMaximum(maximum);
        ProgressBar1->setValue(position);
        lblLine->setText(position ? QString::number(position) + " of " + QString::number(maximum) : QString());
        if (!position) {
            for (QLineEdit *e : {edtReceipt, edtRunning, edtUpdated, edtSkipped})
                e->setText("0");
            mmoLog->clear();
        }
    };
    run.observer.memo = [this](const QString &t) { mmoLog->appendPlainText(t); };
    run.observer.receipts = [this](int n) { edtReceipt->setText(counterText(n)); };
    run.observer.running = [this](int n) { edtRunning->setText(counterText(n)); };
    run.observer.pump = [this] { ui::pumpUnderRun(this); };
    // The figures come from the result of the store just finished and replace those of the store
    // before it; they are not added up here.
    run.storeDone = [this](const QString &, const period::StorePostingResult &r) {
        edtUpdated->setText(counterText(r.updated));
        edtSkipped->setText(counterText(r.skipped));
        ui::pumpUnderRun(this);
    };
    // Holds the first failure until the end, so the window is restored and the summary attempted
    // even when the passes break off.
    QString error;
    try {
        // The guard covers only the passes. It is gone when this block ends, also after an
        // exception, so it no longer holds the window while the closing steps run.
        ui::RunGuard guard(this);
        run.Passes(period::ReadRerunSettings(SetupIni()));
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    lbSkipped->addItems(run.skipped);
    // 12. Closing steps.
    ProgressBar1->hide();
    // Reads the stores again to show their new dates and locks. That ticks them all, so the region
    // choice has to be applied after it, not before.
    ListStore();
    ReapplyRegions();
    for (QPushButton *b : {BitBtn6, BitBtn9, BitBtn10, cxButton5})
        b->setEnabled(true);
    edtKeyword->clear();
    // Under a schedule, OK and Close stay disabled until Stop is pressed.
    if (!ScheduleOn) {
        for (QPushButton *b : {Button4, btnClose, cxButton4})
            b->setEnabled(true);
        btnClose->setFocus();
    }
    // 13-14.
    const qint64 elapsed = started.secsTo(Now());
    try {
        run.Summary(elapsed);
    } catch (const std::exception &e) {
        // An error from the passes comes first and is kept; a failure of the summary is reported
        // only when there was none.
        if (error.isEmpty())
            error = QString::fromUtf8(e.what());
    }
    // A scheduled run shows no completion box that someone would have to answer. An error is still
    // shown below in either case.
    if (!ScheduleOn) {
        const QStringList notPosted = run.NotPosted();
        const QString done = period::CompletedText(notPosted, elapsed);
        // Stores that were not posted turn the completion message into a warning.
        notPosted.isEmpty() ? ui::showInfo(done) : ui::showWarning(done);
    }
    if (!error.isEmpty())
        ui::showError(error);
}

// ---- check date, lock reset ------------------------------------------------------------------

void TdlgStkUpdate::cxButton4Click()
{
    if (!ui::confirm("Are you sure want to [CHECK] date ?"))
        return;
    // All dates are fetched in one call before the loop, which then only fills in cells.
    const QMap<QString, QDate> dates = m_dm->CheckDates();
    // The loop lets events through, so the guard keeps the window from being closed while its rows
    // are in use.
    ui::RunGuard run(this);
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lvStore->topLevelItem(i);
        const auto found = dates.constFind(row->text(ColStore).trimmed());
        // A store with no date in the result keeps what its cell already shows.
        if (found != dates.cend())
            row->setText(ColCheckDate, found->toString(DateFormat));
        ui::pumpUnderRun(this);
    }
    ui::showInfo("[CHECK] date finish.");
}

void TdlgStkUpdate::cxButton5Click()
{
    if (!ui::confirm("Are you sure want to reset the locking ?"))
        return;
    // Every listed store is included, ticked or not.
    QStringList stores;
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        stores << lvStore->topLevelItem(i)->text(ColStore).trimmed();
    m_dm->ResetLocks(stores);
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i) {
        // The list is changed only after ResetLocks has returned, so an error there leaves the old
        // marks visible. The text goes first because paintStoreRow takes the colour from it,
        // turning red rows black.
        lvStore->topLevelItem(i)->setText(ColLocked, "F");
        paintStoreRow(lvStore->topLevelItem(i), i);
    }
    lvStore->viewport()->update();
    ui::showInfo("Reset Done !");
}

// ---- the schedule ----------------------------------------------------------------------------

void TdlgStkUpdate::cxButton2Click()
{
    // The caption holds the state: "Stop" means a schedule is active and this click ends it.
    if (cxButton2->text() != "Stop") {
        TdlgStartSchedule dialog(this);
        dialog.exec();
        // Leaving the dialog without a schedule keeps ScheduleOn false, and the window stays as it
        // was.
        if (ScheduleOn) {
            cxButton2->setText("Stop");
            Button4->setEnabled(false);
            btnClose->setEnabled(false);
            pnlSchedule->show();
        }
        return;
    }
    ScheduleOn = false;
    // Setting an invalid QVariant removes the dynamic property, so the main window finds no reason
    // to wait.
    setProperty(CloseRefusalProperty, QVariant());
    pnlSchedule->hide();
    Timer1->stop();
    cxButton2->setText("Start");
    Button4->setEnabled(true);
    btnClose->setEnabled(true);
}

// Sets the next start and the timer. The label is not only for show: Timer1Timer fires when the
// clock text equals it. For 5 March 2024 at 22:00 it holds "05/03/2024 22:00:00".
void TdlgStkUpdate::SetSchedule(const QDate &date, const QTime &time)
{
    ScheduleOn = true;
    ScheduleDate = date;
    lblNextSchedule->setText(date.toString(DateFormat) + " " + time.toString("HH:mm:ss"));
    // The tooltip keeps the time by itself, and Timer1Timer reads it back to build the next day's
    // label.
    lblNextSchedule->setToolTip(time.toString("HH:mm:ss"));
    Timer1->start();
    edtKeyword->setText("UPDATE");
    // the main window's Switch User and Exit say why they wait
    setProperty(CloseRefusalProperty, "A Sales Update is scheduled at " + lblNextSchedule->text() +
                                          ".\r\nStop the schedule in its window before logging off or exiting.");
}

void TdlgStkUpdate::CancelSchedule()
{
    ScheduleOn = false;
    setProperty(CloseRefusalProperty, QVariant());
    edtKeyword->clear();
}

// Shows the clock each second and starts the run in the second that equals the label. With
// "05/03/2024 22:00:00" the run starts then, and afterwards the label becomes "06/03/2024
// 22:00:00".
void TdlgStkUpdate::Timer1Timer()
{
    const QString now = Now().toString(ClockFormat);
    lblClock->setText(now);
    if (now == lblNextSchedule->text()) {
        Button4Click();
        // Moves on one day from the scheduled date, not from the current one, and does so even if
        // the run was refused or failed.
        ScheduleDate = ScheduleDate.addDays(1);
        lblNextSchedule->setText(ScheduleDate.toString(DateFormat) + " " + lblNextSchedule->toolTip());
        // The end of the range follows the schedule. A run that starts and ends on 5 March sets it
        // to 6 March, the day of the next run.
        dtpThru->setDate(Now().date().addDays(1));
    }
}

// ---- the error review ------------------------------------------------------------------------

void TdlgStkUpdate::BitBtn3Click()
{
    if (tickedStores().isEmpty()) {
        ui::showError("No Store Specified !\r\nPlease select at least one store.");
        return;
    }
    if (dtpFrom->date() > dtpThru->date()) {
        ui::showError("Date Range Defined Error !\r\nPlease re-define the date range again.");
        return;
    }
    const auto receipts = m_dm->SelectedReceipts(tickedStores(), dtpFrom->date(), dtpThru->date());
    edtReceipt->setText(counterText(int(receipts.size())));
}

void TdlgStkUpdate::BitBtn6Click()
{
    chkInclUpdated->setChecked(true);
    // The checks are repeated here because BitBtn3Click returns nothing, so this method could not
    // tell from it whether to open the preview.
    if (tickedStores().isEmpty() || dtpFrom->date() > dtpThru->date()) {
        BitBtn3Click();   // says why
        return;
    }
    // Brings the receipt count up to date before the preview opens on the same stores and dates.
    BitBtn3Click();
    TdlgSalesPreview review(*m_dm, tickedStores(), dtpFrom->date(), dtpThru->date(), this);
    review.exec();
}

void RegisterSalesUpdateWindows()
{
    // Registers a function that builds the window, so nothing is created until the feature is
    // opened. Each call gives a new window without a parent.
    RegisterFeature("TdlgStkUpdate", [] { return new TdlgStkUpdate(); });
}
