/*
 * Runs the month end or year end closing of stock stores from one dialog class, whose kind chooses
 * the captions, the input mask and the archive controls. Both run buttons go through checks(),
 * which gives back the ticked stores or nothing, and then passFor(), which packs the period,
 * switches and archive settings for period::RunClosingPass. One button closes the ticked stores in
 * a single pass and then the window; the other makes a pass for each store and stays open.
 * Progress returns through observer callbacks into the status line, gauge and memo. The closing
 * date, purge date and running flag are shared members, so checks() must come before passFor().
 */
#include "period/dlg_StkClosing.h"

#include "platform/db/LostCommit.h"
#include "platform/ui/ShowOutcome.h"
#include "platform/db/Errors.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuard.h"
#include "shell/Clock.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using stock::ClosingKind;

namespace {

const QString Crlf = QStringLiteral("\r\n");
const QString DoneText = QStringLiteral("Processing Completed !\r\nAll records updated.");
const QString UpdateWord = QStringLiteral("Update");
QString g_schemaDir;

// The main form may not exist, in which case the log entries carry an empty user code.
QString userCode()
{
    return frmSystem ? frmSystem->UserCode : QString();
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // A push button in a QDialog is an auto default button, so Enter in the period field could
    // press one. Turning that off keeps Enter from starting a run or closing the window.
    b->setAutoDefault(false);
    return b;
}

QString nowText()
{
    return Now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString two(qint64 n)
{
    // Pads to two digits and never cuts: 7 gives "07" and 125 stays "125", so long hour counts
    // survive.
    return QString::number(n).rightJustified(2, '0');
}

// A white header with the title and the warning.
QWidget *header(QWidget *parent, const QString &title, const QString &warning)
{
    auto *panel = new QFrame(parent);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    panel->setPalette(p);
    auto *layout = new QVBoxLayout(panel);
    auto *t = new QLabel(title, panel);
    QFont f = t->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    t->setFont(f);
    layout->addWidget(t);
    layout->addWidget(new QLabel(warning, panel));
    return panel;
}

} // namespace

// Takes effect for month end windows built afterwards, because the constructor copies the folder
// into its archive settings. While it is empty they use the schema folder under AppPath.
void TdlgStkClosing::setSchemaDir(const QString &folder)
{
    g_schemaDir = folder;
}

// ---- creation -----------------------------------------------------------------------------------

TdlgStkClosing::TdlgStkClosing(ClosingKind kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    const bool month = kind == ClosingKind::Month;
    setObjectName(month ? "dlgStkMthProcess" : "dlgStkYrProcess");
    setWindowTitle(month ? "Month End Processing" : "Year End Processing");
    // Every other window waits while this one is open (m_others).
    static int serial = 0;
    // The counter gives each window its own connection names, so the destructor's disconnect by
    // name drops this window's connections and no other's. The first window gets CoStockMonthEnd1,
    // CoStockMonthEndHis1 and CoStockMonthEndSys1; month and year windows draw on the same
    // counter.
    const QString n = QString::number(++serial);
    m_own = {"CoStockMonthEnd" + n, "CoStockMonthEndHis" + n, "CoStockMonthEndSys" + n};
    m_db.stk = db::connect(m_own[0], "POSSTK");
    m_db.his = db::connect(m_own[1], "POSHIS");
    m_sys = db::connect(m_own[2], "POSSYS");

    // A refusal in these settings does not keep the window from opening. It is held here until
    // checks() shows it when a run is asked for.
    m_settings = period::ReadClosingSettings(SetupIni(), kind);
    if (month) {
        m_archive.on = PurgePathOn;
        m_archive.root = PurgePath;
        m_archive.templates = ini::IniFile(SetupIni()).readString("DATABASE", "POSZERO_PATH", QString());
        m_archive.schemaDir = g_schemaDir.isEmpty() ? os::joinPath(AppPath, "schema") : g_schemaDir;
    }
    build();
    SpinEdit1->setValue(m_settings.monthsToKeep);
    // Both buttons read "OK", and the setting decides which one is seen: BitBtnOK for a pass per
    // store, BitBtn1 for one pass over all of them. Showing both would offer two ways of running
    // under the same caption.
    BitBtnOK->setVisible(m_settings.storeByStore);
    BitBtn1->setVisible(!m_settings.storeByStore);
    MemoLog->setVisible(m_settings.storeByStore);
    if (month) {
        CheckBox1->setChecked(m_archive.on);
        Edit1->setText(m_archive.root);
    }
    ListStore();
    CheckPurge();
    MemoLog->clear();
    MemoErrorLog->clear();
    PageControl->setCurrentIndex(0);
    Label8->clear();
    fillLog();
}

TdlgStkClosing::~TdlgStkClosing()
{
    for (const QString &name : m_own)
        db::disconnect(name);
}

TdlgStkMthProcess::TdlgStkMthProcess(QWidget *parent) : TdlgStkClosing(ClosingKind::Month, parent) {}
TdlgStkYrProcess::TdlgStkYrProcess(QWidget *parent) : TdlgStkClosing(ClosingKind::Year, parent) {}

void TdlgStkClosing::build()
{
    const bool month = m_kind == ClosingKind::Month;
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 6);
    // The header repeats windowTitle(), so the constructor has to set the title before it calls
    // build().
    root->addWidget(header(this, windowTitle(),
                           QString("This function will clear all the %1 transaction information inside the database. \r\n"
                                   "Please make sure you have BACKUP the  database before perform this function.")
                               .arg(month ? "monthly" : "yearly")));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    root->addWidget(PageControl, 1);

    // Select Store
    auto *select = new QWidget(PageControl);
    auto *grid = new QGridLayout(select);
    lvStore = new QTreeWidget(select);
    lvStore->setObjectName("lvStore");
    lvStore->setHeaderLabels({"Store", "Description", "Last Closing"});
    lvStore->setRootIsDecorated(false);
    lvStore->setColumnWidth(ColStore, 68);
    lvStore->setColumnWidth(ColDesc, 270);
    lvStore->setColumnWidth(ColLastClosing, 82);
    lvStore->headerItem()->setTextAlignment(ColLastClosing, Qt::AlignCenter);
    lvStore->header()->setStretchLastSection(false);
    lvStore->header()->setSectionResizeMode(ColDesc, QHeaderView::Stretch);
    // wide enough for its three columns whole (the year end opens narrower
    // than the month end otherwise, its description and dates cut)
    lvStore->setMinimumWidth(68 + 270 + 82 + 2 * lvStore->frameWidth() + 4);
    grid->addWidget(lvStore, 0, 0, 8, 1);
    auto *hint = new QLabel(QString("Please type in the [%1] at Now Closing Year to \r\nconfirm and activate this function.")
                                .arg(month ? "mm/yyyy" : "yyyy"),
                            select);
    grid->addWidget(hint, 0, 1, 1, 2);
    grid->addWidget(new QLabel(month ? "Now Closing Month" : "Now Closing Year", select), 1, 1);
    DateTimePicker2 = new QLineEdit(select);
    DateTimePicker2->setObjectName("DateTimePicker2");
    // Each 9 in the mask demands a digit, so the month needs all six and the year all four before
    // the input counts as acceptable. Qt holds back editingFinished until then, which means a
    // half-typed period does not reach SetClosingPeriod from here; checks() reads the field again
    // for that reason.
    DateTimePicker2->setInputMask(month ? "99/9999;_" : "9999;_");
    DateTimePicker2->setMaximumWidth(90);
    connect(DateTimePicker2, &QLineEdit::editingFinished, this, [this] { SetClosingPeriod(); });
    grid->addWidget(DateTimePicker2, 1, 2);
    grid->addWidget(new QLabel("# Month Keep", select), 2, 1);
    SpinEdit1 = new QSpinBox(select);
    SpinEdit1->setObjectName("SpinEdit1");
    SpinEdit1->setRange(1, 999);
    // For display only. The purge date is worked out from m_settings.monthsToKeep, not from this
    // box, so making it editable would not change what is purged.
    SpinEdit1->setReadOnly(true);
    SpinEdit1->setButtonSymbols(QAbstractSpinBox::NoButtons);
    SpinEdit1->setMaximumWidth(90);
    grid->addWidget(SpinEdit1, 2, 2);
    grid->addWidget(new QLabel("Purge Until :-", select), 3, 1);
    DateTimePicker3 = new QDateEdit(select);
    DateTimePicker3->setObjectName("DateTimePicker3");
    DateTimePicker3->setDisplayFormat("dd/MM/yyyy");
    DateTimePicker3->setReadOnly(true);
    DateTimePicker3->setButtonSymbols(QAbstractSpinBox::NoButtons);
    DateTimePicker3->setMaximumWidth(110);
    grid->addWidget(DateTimePicker3, 3, 2);
    Gauge = new QProgressBar(select);
    Gauge->setObjectName("Gauge");
    Gauge->setValue(0);
    grid->addWidget(Gauge, 4, 1, 1, 2);
    ProgressBar1 = new QProgressBar(select);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setValue(0);
    grid->addWidget(ProgressBar1, 5, 1, 1, 2);
    ProgressBar1->setVisible(month);   // the year end never archives
    Label8 = new QLabel(select);
    Label8->setObjectName(month ? "Label8" : "Label2");
    grid->addWidget(Label8, 6, 1, 1, 2);
    MemoLog = new QPlainTextEdit(select);
    MemoLog->setObjectName("MemoLog");
    MemoLog->setReadOnly(true);
    grid->addWidget(MemoLog, 7, 1, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(7, 1);
    PageControl->addTab(select, "Select Store");

    CheckListBox1 = new QListWidget(PageControl);
    CheckListBox1->setObjectName(month ? "CheckListBox1" : "CheckListBox2");
    // The list shows the switches; a click is undone by setting them again.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { CheckPurge(); });
    PageControl->addTab(CheckListBox1, month ? "Month End Option" : "Year End Option");

    grdLog = new QTreeWidget(PageControl);
    grdLog->setObjectName("grdLog");
    grdLog->setRootIsDecorated(false);
    grdLog->setHeaderLabels({month ? "Closed Month" : "Closed Year", "Store", "Purge Details"});
    grdLog->setColumnWidth(0, 100);
    grdLog->setColumnWidth(1, 70);
    PageControl->addTab(grdLog, month ? "Month End Log" : "Year End Log");

    MemoErrorLog = new QPlainTextEdit(PageControl);
    MemoErrorLog->setObjectName("MemoErrorLog");
    MemoErrorLog->setReadOnly(true);
    PageControl->addTab(MemoErrorLog, "Error Log");

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    LblStatus = new QLabel(this);
    LblStatus->setObjectName("LblStatus");
    bottom->addWidget(LblStatus, 1);
    // These two widgets are created for the month end alone. Code that touches them must test the
    // kind first, as the constructor does.
    if (month) {
        CheckBox1 = new QCheckBox("Archive before purging", this);
        CheckBox1->setObjectName("CheckBox1");
        CheckBox1->setEnabled(false);
        bottom->addWidget(CheckBox1);
        Edit1 = new QLineEdit(this);
        Edit1->setObjectName("Edit1");
        Edit1->setReadOnly(true);
        Edit1->setMinimumWidth(160);
        bottom->addWidget(Edit1);
    }
    BitBtnTick = button(this, "BitBtnTick", "Tick");
    BitBtnUnTick = button(this, "BitBtnUnTick", "Un-tick");
    BitBtn1 = button(this, "BitBtn1", "OK");
    BitBtnOK = button(this, "BitBtnOK", "OK");
    BitBtnOK->setStyleSheet("QPushButton:enabled { background-color: #2e8b57; color: white; }");
    BitBtn2 = button(this, "BitBtn2", "Close");
    for (QPushButton *b : {BitBtnTick, BitBtnUnTick, BitBtn1, BitBtnOK, BitBtn2})
        bottom->addWidget(b);
    root->addLayout(bottom);

    connect(BitBtnTick, &QPushButton::clicked, this, [this] { BitBtnTickClick(true); });
    connect(BitBtnUnTick, &QPushButton::clicked, this, [this] { BitBtnTickClick(false); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { close(); });
    connect(lvStore, &QTreeWidget::itemDoubleClicked, this, [this] { lvStore->setFocus(); });
}

void TdlgStkClosing::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    TryWriteStockLog("#2  ", userCode(), windowTitle(), "Activate", AppPath, QString());
}

void TdlgStkClosing::closeEvent(QCloseEvent *event)
{
    // A store-by-store run finishes its stores first.
    if (m_running || ui::RunGuard::refuseClose(this)) {
        // Ignoring the event keeps the window, and with it the connections and the members the
        // callbacks write to, alive until the run is over.
        event->ignore();
        return;
    }
    TryWriteStockLog("#2  ", userCode(), windowTitle(), "Close", AppPath, QString());
    // Lets the other windows go once the close is certain; a refused close returns above and keeps
    // them waiting.
    m_others.release();
    event->accept();
}

void TdlgStkClosing::reject()
{
    // Escape calls reject(), which in QDialog hides the window without a close event. Going
    // through close() puts Escape under the same running check, log entry and release as the Close
    // button. closeEvent must not call QDialog's own version, since that calls reject() and would
    // come back here.
    close();
}

// ---- store list, period and options ----------------------------------------------------------------

void TdlgStkClosing::ListStore()
{
    // Rebuilds the rows from the databases, so existing ticks are lost. A store without a recorded
    // closing keeps an empty last column, which checks() takes as nothing to compare against.
    lvStore->clear();
    const auto last = period::LastClosings(m_db.stk, m_kind);
    for (const auto &[code, desc] : period::ClosingStores(m_sys)) {
        auto *row = new QTreeWidgetItem(lvStore);
        row->setText(ColStore, code);
        row->setText(ColDesc, desc);
        row->setCheckState(ColStore, Qt::Unchecked);
        row->setTextAlignment(ColLastClosing, Qt::AlignCenter);
        for (const auto &[store, date] : last)
            if (store == code)
                row->setText(ColLastClosing, date.toString("dd/MM/yyyy"));
    }
}

void TdlgStkClosing::fillLog()
{
    grdLog->clear();
    const bool month = m_kind == ClosingKind::Month;
    for (const period::PeriodRow &r : period::PeriodRows(m_db.stk, m_kind)) {
        auto *row = new QTreeWidgetItem(grdLog);
        row->setText(0, r.date.toString(month ? "MM/yyyy" : "yyyy"));
        row->setText(1, r.store);
        // The memo's lines are separated by CR LF, and the column has room for one line, so
        // "A\r\nB" is shown as "A | B".
        row->setText(2, QString(r.memo).replace("\r\n", " | "));
        // a long memo is cut in the column: the whole of it, line by line
        row->setToolTip(2, QString(r.memo).replace("\r\n", "\n"));
    }
}

QString TdlgStkClosing::periodText() const
{
    if (!m_closing.isValid())
        return {};
    // The text follows the kind: a closing date of 30/06/2024 reads "06/2024" for the month end
    // and "2024" for the year end. Without a valid date it is empty.
    return m_closing.toString(m_kind == ClosingKind::Month ? "MM/yyyy" : "yyyy");
}

void TdlgStkClosing::SetClosingPeriod()
{
    const period::ClosingPeriod typed =
        period::ReadClosingPeriod(m_kind, DateTimePicker2->text(), Now().date());
    // The refusal is kept, not shown, because this also runs whenever editing of the field ends.
    // checks() calls it again and shows the message when the user asks for a run.
    m_periodRefusal = typed.refusal;
    if (!typed.closing.isValid()) {
        // Both dates are cleared so that an earlier valid entry cannot be run after the field has
        // been changed to something unusable.
        m_closing = QDate();
        m_purgeUntil = QDate();
        DateTimePicker2->setToolTip(QString());
        DateTimePicker3->setToolTip(QString());
        return;
    }
    m_closing = typed.closing;
    // The field shows only a month or a year; the tool tip carries the whole date. checks() reads
    // it back as the closing text in the outstanding list's title, so its content matters beyond
    // the hover.
    DateTimePicker2->setToolTip(m_closing.toString("dd/MM/yyyy"));
    // With refused settings the number of months to keep is not used and the purge date stays as
    // it was. No run can pick that up, because checks() stops on the same refusal first.
    if (m_settings.refusal.isEmpty()) {
        m_purgeUntil = period::PurgeUntilDate(m_closing, m_settings.monthsToKeep);
        DateTimePicker3->setDate(m_purgeUntil);
        DateTimePicker3->setToolTip(m_purgeUntil.toString("dd/MM/yyyy"));
    }
}

void TdlgStkClosing::CheckPurge()
{
    // Setting a check state emits itemChanged, which is connected to this very method. Without the
    // blocker each correction would call it again.
    const QSignalBlocker quiet(CheckListBox1);
    const auto options = period::CheckPurge(m_kind, period::SetupSwitches(SetupIni()));
    // The items are rebuilt only when their number differs. A click that lands here normally finds
    // the count equal and just resets the states, so the item whose signal is being handled is not
    // deleted underneath it.
    if (CheckListBox1->count() != int(options.size())) {
        CheckListBox1->clear();
        for (const auto &o : options) {
            auto *item = new QListWidgetItem(o.caption, CheckListBox1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < int(options.size()); ++i)
        CheckListBox1->item(i)->setCheckState(options[size_t(i)].ticked ? Qt::Checked : Qt::Unchecked);
}

void TdlgStkClosing::BitBtnTickClick(bool tick)
{
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        lvStore->topLevelItem(i)->setCheckState(ColStore, tick ? Qt::Checked : Qt::Unchecked);
}

// ---- the run --------------------------------------------------------------------------------------

QString TdlgStkClosing::storeList(const QStringList &stores) const
{
    // Builds the text for the memo and log: stores A1 and B2 give ('A1','B2'), and a single store
    // gives ('A1').
    QStringList quoted;
    for (const QString &s : stores)
        quoted << "'" + s + "'";
    return "(" + quoted.join(",") + ")";
}

QString TdlgStkClosing::elapsed() const
{
    // Counts from m_start, set once for a joint run and anew for each store otherwise. For 3725
    // seconds the parts are 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, giving "01:02:05".
    // Hours are not wrapped at 24.
    const qint64 seconds = m_start.secsTo(Now());
    return two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

void TdlgStkClosing::stockLog(const QString &action, const QString &text)
{
    TryWriteStockLog("#3  ", userCode(), windowTitle(), action, AppPath, text);
}

void TdlgStkClosing::status(const QString &text)
{
    // repaint() draws at once, whereas update() would wait for an event loop that the running pass
    // keeps busy. The label is also the record of the last step reached: the failure messages of
    // both runs read it back.
    LblStatus->setText(text);
    LblStatus->repaint();
    if (frmSystem)
        frmSystem->repaint();
    repaint();
}

// Tests from the cheapest to the most costly: settings, period, ticked stores, archive,
// outstanding documents, and last the confirmation. An empty optional means the run must not
// start. Each refusal has already been shown by then, so the callers simply return.
std::optional<QStringList> TdlgStkClosing::checks()
{
    if (!m_settings.refusal.isEmpty()) {
        ui::showError(m_settings.refusal);
        return std::nullopt;
    }
    // Read again here because the field's signal may not have fired for the text that is in it
    // now.
    SetClosingPeriod();
    if (!m_periodRefusal.isEmpty()) {
        ui::showError(m_periodRefusal);
        return std::nullopt;
    }
    if (!m_closing.isValid()) {
        ui::showError("Closing Period Empty !\r\nPlease define the closing period.");
        return std::nullopt;
    }
    QStringList stores;
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lvStore->topLevelItem(i);
        if (row->checkState(ColStore) != Qt::Checked)
            continue;
        stores << row->text(ColStore);
        const QString last = row->text(ColLastClosing);
        // The closing date must lie after the store's last closing. With 31/05/2024 in the column,
        // 31/05/2024 and earlier are refused and 30/06/2024 passes. One such store stops the whole
        // run, not just itself. The column is parsed with the format ListStore writes, so the two
        // must change together.
        if (!last.isEmpty() && m_closing <= QDate::fromString(last, "dd/MM/yyyy")) {
            ui::showError(period::ClosedPeriodText(row->text(ColStore), QDate::fromString(last, "dd/MM/yyyy")));
            return std::nullopt;
        }
    }
    if (stores.isEmpty()) {
        ui::showError("No Store Specified !\r\nPlease select at least one store.");
        return std::nullopt;
    }
    if (m_kind == ClosingKind::Month) {
        const QString refusal = period::ArchiveRefusal(m_archive);
        if (!refusal.isEmpty()) {
            ui::showError(refusal);
            return std::nullopt;
        }
        // The value 2 skips the outstanding list altogether, 1 asks both queries for detail, and
        // other values ask for them without it. The year end never comes here.
        if (m_settings.outstandingList != 2) {
            status("... Please Wait ...");
            const bool detail = m_settings.outstandingList == 1;
            const auto documents = period::HeldDocuments(m_db.stk, stores, m_closing, detail);
            const auto receipts = period::UnpostedReceipts(m_db.stk, stores, m_closing, detail);
            status(QString());
            TdlgStkMthError list(documents, receipts, m_settings.continueRefused, DateTimePicker2->toolTip(), this);
            // Cancel, Escape and closing the list all end the run. Only Continue accepts, and it
            // is disabled when the settings refuse to go on.
            if (list.exec() != QDialog::Accepted)
                return std::nullopt;
        }
    }
    if (!ui::confirm("Are you sure to close the period which show as below ?\r\n\r\nPeriod : " + periodText()))
        return std::nullopt;
    return stores;
}

period::ClosingPass TdlgStkClosing::passFor(const QStringList &stores, bool together)
{
    // Collects what one pass needs at the moment it starts. The switches are read from the setup
    // file again, so a change made since the window opened counts, and in a store-by-store run
    // each pass reads them anew. The closing and purge dates are those the last SetClosingPeriod
    // left.
    period::ClosingPass p;
    p.kind = m_kind;
    p.stores = stores;
    p.closing = m_closing;
    p.purgeUntil = m_purgeUntil;
    p.today = Now().date();
    p.switchOn = period::SetupSwitches(SetupIni());
    p.archive = m_archive;
    p.together = together;
    return p;
}

void TdlgStkClosing::enableRunButtons(bool enabled)
{
    for (QPushButton *b : {BitBtn2, BitBtnTick, BitBtnUnTick})
        b->setEnabled(enabled);
}

void TdlgStkClosing::BitBtn1Click()
{
    const std::optional<QStringList> stores = checks();
    if (!stores)
        return;
    const bool month = m_kind == ClosingKind::Month;
    const QString list = storeList(*stores);
    // The memo opens with the stores and the purge date, and the callbacks below append each step
    // and note to it.
    QString memo = "Store :- " + list + Crlf + "Purge Until :-" + (month ? " " : "") +
                   m_purgeUntil.toString("dd/MM/yyyy") + Crlf;
    Gauge->setRange(0, month ? 16 : 15);
    Gauge->setValue(0);
    m_start = Now();
    BitBtn1->setEnabled(false);
    m_running = true;
    // Nothing here turns these buttons on again, because the window closes at the end of either
    // outcome.
    enableRunButtons(false);
    period::ClosingObserver o;
    o.step = [&](const QString &text) {
        status(text);
        memo += text + Crlf;
        // One step moves the gauge by one. QProgressBar ignores a value beyond its maximum, so
        // extra steps leave it as it is, and a successful run sets it to the maximum however many
        // steps were reported.
        Gauge->setValue(Gauge->value() + 1);
    };
    o.note = [&](const QString &text) { memo += text + Crlf; };
    o.progress = [&](int done, int total) {
        // A range of 0 to 0 would turn the bar into Qt's busy indicator, so an empty total is
        // shown as 0 of 1.
        ProgressBar1->setRange(0, std::max(total, 1));
        ProgressBar1->setValue(done);
        ProgressBar1->repaint();
    };
    try {
        // The memo is handed over as a function, not as text, so a call made late in the pass
        // returns the steps gathered up to that point.
        period::RunClosingPass(m_db, passFor(*stores, true), [&] { return memo; }, o);
        Gauge->setValue(Gauge->maximum());
        status(period::CompletedStatus(m_kind));
        stockLog(UpdateWord, QString());
        m_running = false;
        ui::showInfo(DoneText + "\r\nElapsed Time : " + elapsed());
    } catch (const std::exception &e) {
        // a closing whose commit the connection cut is told and logged as
        // the databases tell it once they answer
        const db::RunOutcome outcome = db::failedRun(e, DoneText, UpdateWord);
        m_running = false;
        // A commit that turns out to have gone through is logged like a normal update, without
        // extra text. Any other outcome adds the period to the entry.
        stockLog(outcome.logWord, outcome.outcome == db::CommitOutcome::Committed ? QString()
                                                                                  : "Store : " + periodText());
        if (outcome.outcome == db::CommitOutcome::Committed)
            ui::showOutcome({outcome.outcome, outcome.message + Crlf + "Elapsed Time : " + elapsed(), {}});
        else
            ui::showOutcome({outcome.outcome, outcome.message + Crlf + "Elapsed Time : " + elapsed() + Crlf + Crlf +
                                                  LblStatus->text(),
                             {}});
    }
    // The running flag has been cleared on both paths above; while it was set, closeEvent would
    // refuse this call.
    close();
}

void TdlgStkClosing::BitBtnOKClick()
{
    // The returned list serves only as the go-ahead here; the stores are gathered again below
    // together with their positions in the list.
    const std::optional<QStringList> ticked = checks();
    if (!ticked)
        return;
    const bool month = m_kind == ClosingKind::Month;
    // The stores ticked now are the run's, whatever happens to the list meanwhile.
    std::vector<std::pair<int, QString>> rows;
    // The number kept is the row's place in the whole list, not among the ticked ones. With rows 2
    // and 5 of 8 ticked, the label reads "2 of 8" and then "5 of 8".
    for (int i = 0; i < lvStore->topLevelItemCount(); ++i)
        if (lvStore->topLevelItem(i)->checkState(ColStore) == Qt::Checked)
            rows.emplace_back(i + 1, lvStore->topLevelItem(i)->text(ColStore));
    const int total = lvStore->topLevelItemCount();
    // Set before the first log line, because log() lets events through and a close request could
    // arrive with any of them.
    m_running = true;
    const auto log = [this](const QString &line) {
        MemoLog->appendPlainText(line);
        ui::pumpUnderRun(this);
    };
    {
        // the guard disables the commands and gives them back at the end
        ui::RunGuard run(this);
        for (const auto &[number, code] : rows) {
            Label8->setText(QString::number(number) + " of " + QString::number(total));
            // Cleared for each store, since the memo is taken from this widget and must hold one
            // store's lines only.
            MemoLog->clear();
            const QString list = storeList({code});
            log("Store :- " + list + " [" + m_closing.toString("MM/yyyy") + "]");
            log("... " + Now().toString("dd-MM-yyyy hh:mm:ss") + " ...");
            Gauge->setRange(0, month ? 16 : 15);
            Gauge->setValue(0);
            m_start = Now();
            period::ClosingObserver o;
            o.step = [&](const QString &text) {
                status(text);
                // the year end logs its steps without their time
                log(month ? text + nowText() : text);
                Gauge->setValue(Gauge->value() + 1);
            };
            o.note = [&](const QString &text) { log(text); };
            o.progress = [&](int done, int all) {
                ProgressBar1->setRange(0, std::max(all, 1));
                ProgressBar1->setValue(done);
            };
            // Calling this has an effect: it first appends the completion lines to the log and
            // then returns the whole text, so a second call would append them twice. The widget
            // separates lines with "\n", which is turned into the CR LF that fillLog() splits on.
            const auto memo = [&] {
                if (month) {
                    log(period::CompletedStatus(m_kind) + nowText());
                    log("...Normal End...");
                } else {
                    log(period::CompletedStatus(m_kind));
                    log("... " + Now().toString("dd-MM-yyyy hh:mm:ss") + " ...");
                }
                return MemoLog->toPlainText().replace("\n", Crlf);
            };
            // The try block sits inside the loop, so a store that fails is recorded and the next
            // one still gets its own pass.
            try {
                period::RunClosingPass(m_db, passFor({code}, false), memo, o);
                Gauge->setValue(Gauge->maximum());
                stockLog(UpdateWord, QString());
            } catch (const std::exception &e) {
                const db::RunOutcome outcome = db::failedRun(e, DoneText, UpdateWord);
                if (outcome.outcome == db::CommitOutcome::Committed) {
                    stockLog(outcome.logWord, QString());
                    log(outcome.message);
                    // The closing was committed after all, so the store goes into the log as
                    // updated and skips the error page.
                    continue;
                }
                stockLog(outcome.logWord, "Store : " + periodText());
                // Unlike MemoLog, this page is not cleared between stores, so it gathers the
                // failures of the whole run. No message box opens, which lets the remaining stores
                // go on unattended.
                MemoErrorLog->appendPlainText("Store :=" + list);
                MemoErrorLog->appendPlainText(outcome.message + Crlf + "Elapsed Time : " + elapsed() + Crlf + Crlf +
                                              LblStatus->text());
            }
        }
    }
    // The guard's block has ended by now. The month end's OK has to be disabled after that,
    // because the guard gives the commands back as it goes and could enable the button again.
    m_running = false;
    // The month end's OK stays off until the window is opened again.
    if (month)
        BitBtnOK->setEnabled(false);
    // Brings in the new last closing dates, which the next checks() compares against, and leaves
    // every store unticked so that a further run needs a fresh choice.
    ListStore();
    fillLog();
}

// ---- the outstanding list --------------------------------------------------------------------------

QString TdlgStkMthError::DocumentName(const QString &letter)
{
    static const QHash<QString, QString> names = {
        {"Q", "Quotation"},      {"S", "Sales Order"},     {"D", "Delivery Order"}, {"P", "Purchase Order"},
        {"R", "Receiving"},      {"A", "Adjustment"},      {"E", "Return Outwards"}, {"O", "Transfer Out"},
        {"C", "Production"},     {"T", "Stock Take"},      {"ALL", "ALL"},
    };
    // Spaces around the letter are dropped for the lookup, so "S " gives "Sales Order". A letter
    // missing from the table is shown just as it came.
    return names.value(letter.trimmed(), letter);
}

TdlgStkMthError::TdlgStkMthError(const std::vector<period::OutstandingRow> &documents,
                                 const std::vector<period::OutstandingRow> &receipts, bool continueRefused,
                                 const QString &closingText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName("dlgStkMthError");
    setWindowTitle("Outstanding Document & Sales Receipt List [ Closing Month : " + closingText + " ]");
    auto *root = new QVBoxLayout(this);
    const auto grid = [this](const QString &name, const QStringList &heads) {
        auto *g = new QTreeWidget(this);
        g->setObjectName(name);
        g->setRootIsDecorated(false);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setHeaderLabels(heads);
        const QFontMetrics m(g->font());
        const int widths[] = {7, 18, 8};
        // Widths are counted in digits of the grid's own font plus 12 pixels. With a digit 7
        // pixels wide, the second column gets 18 * 7 + 12 = 138.
        for (int i = 0; i < 3; ++i)
            g->setColumnWidth(i, m.horizontalAdvance('0') * widths[i] + 12);
        return g;
    };
    root->addWidget(new QLabel("Stock Document", this));
    wwDBGrid1 = grid("wwDBGrid1", {"Store", "Document", "# Doc"});
    for (const auto &r : documents) {
        auto *row = new QTreeWidgetItem(wwDBGrid1);
        row->setText(0, r.store);
        row->setText(1, DocumentName(r.what));
        row->setText(2, QString::number(r.count));
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    root->addWidget(wwDBGrid1);
    root->addWidget(new QLabel("Sales Receipt", this));
    wwDBGrid2 = grid("wwDBGrid2", {"Store", "Close Date", "# Rcpt"});
    for (const auto &r : receipts) {
        auto *row = new QTreeWidgetItem(wwDBGrid2);
        row->setText(0, r.store);
        // Here the same field holds the close date and is shown as it is, while for documents it
        // holds a letter that DocumentName translates.
        row->setText(1, r.what);
        row->setText(2, QString::number(r.count));
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    root->addWidget(wwDBGrid2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnContinue = button(this, "btnContinue", "Continue");
    btnCancel = button(this, "btnCancel", "Cancel");
    // When it is disabled the dialog can only be rejected, so checks() gives no stores and the
    // month is not closed.
    btnContinue->setEnabled(!continueRefused);
    buttons->addWidget(btnContinue);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 480);
}

// ---- stock take closing ------------------------------------------------------------------------------

TdlgStkTAKEProcess::TdlgStkTAKEProcess(QWidget *parent) : QDialog(parent)
{
    setObjectName("dlgStkTAKEProcess");
    setWindowTitle("Stock TAKE Closing");
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 6);
    root->addWidget(header(this, "Stock TAKE Closing",
                           "This function will clear all the stock TAKE transaction information inside the database. "
                           "\r\nPlease make sure you have BACKUP the  database before perform this function."));
    auto *pages = new QTabWidget(this);
    auto *select = new QWidget(pages);
    auto *grid = new QGridLayout(select);
    auto *stores = new QTreeWidget(select);
    stores->setObjectName("lvStore");
    stores->setRootIsDecorated(false);
    stores->setHeaderLabels({"Store", "Description", "Last Closing"});
    // the same columns as the month end's store list, all three in view
    stores->setColumnWidth(0, 68);
    stores->setColumnWidth(1, 270);
    stores->setColumnWidth(2, 82);
    stores->header()->setStretchLastSection(false);
    stores->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The column widths add up to 420; a frame 1 pixel wide adds 2 and the spare 4 make 426.
    stores->setMinimumWidth(68 + 270 + 82 + 2 * stores->frameWidth() + 4);
    grid->addWidget(stores, 0, 0, 4, 1);
    grid->addWidget(new QLabel("Please type in the [mm/yyyy] at Now Closing Year to \r\nconfirm and activate this function.",
                               select),
                    0, 1, 1, 2);
    grid->addWidget(new QLabel("Now Closing Month", select), 1, 1);
    auto *month = new QDateEdit(select);
    month->setObjectName("DateTimePicker2");
    month->setDisplayFormat("MM/yyyy");
    month->setMinimumDate(QDate(1980, 1, 1));
    grid->addWidget(month, 1, 2);
    grid->addWidget(new QLabel("#Batch", select), 2, 1);
    auto *batch = new QSpinBox(select);
    batch->setObjectName("SpinEdit1");
    batch->setRange(1, 999);
    batch->setValue(1);
    // Read-only also stops the arrows, so the batch stays at the 1 set above.
    batch->setReadOnly(true);
    grid->addWidget(batch, 2, 2);
    grid->setRowStretch(3, 1);
    pages->addTab(select, "Select STORE");
    pages->addTab(new QWidget(pages), "Closing LOG");
    root->addWidget(pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->setContentsMargins(0, 0, 6, 0);   // Close clear of the window's edge
    buttons->addWidget(button(this, "BitBtn1", "OK"));
    auto *close = button(this, "BitBtn2", "Close");
    buttons->addWidget(close);
    root->addLayout(buttons);
}

// Registers a factory under each class name and builds no window yet, so no database connection is
// opened here. The windows are created without a parent, which means Qt's parent ownership will
// not delete them.
void RegisterClosingWindows()
{
    RegisterFeature("TdlgStkMthProcess", [] { return new TdlgStkMthProcess(); });
    RegisterFeature("TdlgStkYrProcess", [] { return new TdlgStkYrProcess(); });
    RegisterFeature("TdlgStkTAKEProcess", [] { return new TdlgStkTAKEProcess(); });
}
