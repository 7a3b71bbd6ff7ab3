/*
 * Builds the stock-take window and turns its widgets into a run request, then turns the outcome of
 * the run back into labels, log lines and messages. The constructor shows the default store; the
 * first show, a new store or a new month then starts the month check, which sets MonthReady and
 * the Data Option that run() later reads. The store is read from Edit1, so that box must be filled
 * before a check or a run. Pre-listing uses the same widgets, but PreparePreListing() has to come
 * before the first show, since showEvent() picks its path by cbPrepare. BatchMode silences
 * questions and most messages.
 */
#include "stocktake/dlg_Preparation.h"

#include "stocktake/dlg_StkPreview.h"
#include "stocktake/dlg_StockTakeBatchPreparation.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Clock.h"
#include "shell/FeatureRegistry.h"
#include "shell/GuardedFactory.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <cmath>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using stocktake::MonthState;

namespace stocktake {

// The second name builds the same class but switches it to pre-listing before handing it out, so
// its first show already finds cbPrepare unchecked and skips the month check.
void RegisterPreparationWindows()
{
    RegisterFeature("TdlgPreparation", GuardedFactory<TdlgPreparation>());
    RegisterFeature("TdlgPreparation.ShowPreListing", []() -> QWidget * {
        // Declared outside the guarded lambda so that it can be returned afterwards; if the
        // constructor throws, the assignment never happens and the pointer stays null.
        TdlgPreparation *window = nullptr;
        ui::RunGuarded([&] {
            window = new TdlgPreparation;
            window->PreparePreListing();
        });
        return window;
    });
}

} // namespace stocktake

namespace {

const QString Caption = QStringLiteral("Stock Take");

// Reads the session at each call instead of keeping a copy, so a log line or a request carries the
// user who is current at that moment.
QString user()
{
    return CurrentSession().UserCode();
}

// Makes one end of a filter range. The blank entry sits at index 0 and becomes current, so a new
// box reads as empty, and the codes start at index 1. A code may also be typed; NoInsert keeps
// typed text out of the list, so the last entry stays the last code from the table.
QComboBox *rangeBox(QWidget *parent, const QString &name, const QStringList &codes)
{
    auto *box = ui::make<QComboBox>(parent, name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItem(QString());
    box->addItems(codes);
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 24);
    return box;
}

} // namespace

// The module must exist before build(), which reads the stores and codes from it, and build() must
// precede showStore(), which writes to the widgets. No month check happens here: it waits for the
// first show, when the mode is settled.
TdlgPreparation::TdlgPreparation(std::unique_ptr<TdmPreparation> module, QWidget *parent)
    : QDialog(parent), m_dm(std::move(module))
{
    // the program's connections: the window has no login of its own
    if (!m_dm)
        m_dm = std::make_unique<TdmPreparation>(
            db::connect("CoPreparationSysDB", "POSSYS"), db::connect("CoPreparationAppDB", "POSAPP"),
            db::connect("CoPreparationStkDB", "POSSTK"), db::connect("CoPreparationHisDB", "POSHIS"));
    setObjectName("dlgPreparation");
    setWindowTitle(Caption);
    build();
    // the default store
    StoreCode = DEFAULT_STORE;
    showStore(StoreCode);
    DateTimePicker2->setDate(stocktake::MonthEnd(Now().date()));
    BatchMode = false;
}

TdlgPreparation::~TdlgPreparation() = default;

// Creates the widgets first and connects them last, so filling the lists and setting defaults here
// starts none of the handlers.
void TdlgPreparation::build()
{
    auto *layout = new QVBoxLayout(this);

    auto *storeBox = ui::make<QGroupBox>(this, "GroupStore");
    storeBox->setTitle(" Store ");
    Edit1 = ui::makeEdit(storeBox, "Edit1", STORE_LEN);
    Edit1->setReadOnly(true);
    Edit1->setMaximumWidth(Edit1->fontMetrics().averageCharWidth() * 10);
    DBEdit1 = ui::makeEdit(storeBox, "DBEdit1");
    DBEdit1->setReadOnly(true);
    wwDBLookupComboDlg11 = ui::make<QComboBox>(storeBox, "wwDBLookupComboDlg11");
    // The visible text joins code and name, but the item data holds the bare code: store "01"
    // named "Main" shows as "01  Main" and carries "01". The lookup handler and findData() in
    // showStore() both work on the data.
    for (const TdmPreparation::Store &s : m_dm->Stores())
        wwDBLookupComboDlg11->addItem(s.code + "  " + s.desc, s.code);
    wwDBLookupComboDlg11->setMinimumWidth(wwDBLookupComboDlg11->fontMetrics().averageCharWidth() * 30);
    auto *storeRow = new QHBoxLayout(storeBox);
    storeRow->addWidget(Edit1);
    storeRow->addWidget(DBEdit1, 1);
    storeRow->addWidget(wwDBLookupComboDlg11);
    layout->addWidget(storeBox);

    auto *top = new QHBoxLayout;
    GroupMonth = ui::make<QGroupBox>(this, "GroupMonth");
    // The doubled ampersand shows as a single one; one alone would mark a shortcut key.
    GroupMonth->setTitle(" Select Month && Year ");
    DateTimePicker2 = ui::make<QDateEdit>(GroupMonth, "DateTimePicker2");
    // Only month and year are shown, yet the value still holds a day. The month check moves it to
    // the month end and puts the full date in the tooltip.
    DateTimePicker2->setDisplayFormat("MM/yyyy");
    DateTimePicker2->setMinimumDate(QDate(1950, 1, 1));
    (new QHBoxLayout(GroupMonth))->addWidget(DateTimePicker2);
    top->addWidget(GroupMonth);
    GroupOption = ui::make<QGroupBox>(this, "GroupOption");
    GroupOption->setTitle("Data Option");
    RadioGroup1 = ui::make<QComboBox>(GroupOption, "RadioGroup1");
    RadioGroup1->addItems({"Data New", "Add-On"});
    // Not for the user to choose: the month check sets index 0 or 1, and run() treats index 1 as
    // add-on.
    RadioGroup1->setEnabled(false);
    (new QHBoxLayout(GroupOption))->addWidget(RadioGroup1);
    top->addWidget(GroupOption);
    auto *modeBox = ui::make<QGroupBox>(this, "GroupMode");
    modeBox->setTitle("Mode");
    cbPrepare = ui::makeCheckBox(modeBox, "cbPrepare", "PREPARATION");
    cbPrepare->setChecked(true);
    // Both mode boxes are disabled because they act as flags: cbPrepare selects the month check
    // and the "P" or "Q" history, cbPREPrepare lets setRunning() ignore MonthReady.
    // PreparePreListing() flips the two together.
    cbPrepare->setEnabled(false);
    cbPREPrepare = ui::makeCheckBox(modeBox, "cbPREPrepare", "PRE - LISTING");
    cbPREPrepare->setEnabled(false);
    auto *modeRow = new QHBoxLayout(modeBox);
    modeRow->addWidget(cbPrepare);
    modeRow->addWidget(cbPREPrepare);
    top->addWidget(modeBox);
    auto *times = new QGridLayout;
    wwDBDateTimePicker2 = ui::makeEdit(this, "wwDBDateTimePicker2");
    wwDBDateTimePicker2->setReadOnly(true);
    wwDBDateTimePicker1 = ui::makeEdit(this, "wwDBDateTimePicker1");
    wwDBDateTimePicker1->setReadOnly(true);
    ui::fitWidthTo(wwDBDateTimePicker2, "00/0000");
    ui::fitWidthTo(wwDBDateTimePicker1, "00/00/0000 00:00:00");
    ui::addFieldRow(times, {"Last Prepared :-", wwDBDateTimePicker2});
    ui::addFieldRow(times, {"StartTime :-", wwDBDateTimePicker1});
    top->addLayout(times);
    layout->addLayout(top);

    auto *filterRow = new QHBoxLayout;
    cbFilterCriteria = ui::makeCheckBox(this, "cbFilterCriteria", "Filter Criteria");
    CheckBox2 = ui::makeCheckBox(this, "CheckBox2", "Skip Create All");
    CheckBox2->setChecked(true);
    filterRow->addWidget(cbFilterCriteria);
    filterRow->addStretch(1);
    filterRow->addWidget(CheckBox2);
    layout->addLayout(filterRow);

    PanelFILTER = ui::make<QWidget>(this, "PanelFILTER");
    auto *grid = new QGridLayout(PanelFILTER);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("From", PanelFILTER), 0, 1);
    grid->addWidget(new QLabel("To", PanelFILTER), 0, 2);
    // Each row names a code table and the two member pointers to fill, so one loop builds the five
    // ranges. Ranges() reads the same members by name; a box moved to another row here must be
    // moved there too.
    const struct {
        const char *caption;
        const char *table;
        QComboBox **from;
        const char *fromName;
        QComboBox **to;
        const char *toName;
    } ranges[] = {
        {"Brand", "MAS_BRAND", &wwDBLookupCombo3, "wwDBLookupCombo3", &wwDBLookupCombo4, "wwDBLookupCombo4"},
        {"Category", "MAS_CATEGORY", &wwDBLookupCombo5, "wwDBLookupCombo5", &wwDBLookupCombo6, "wwDBLookupCombo6"},
        {"Group", "MAS_GROUP", &wwDBLookupCombo7, "wwDBLookupCombo7", &wwDBLookupCombo8, "wwDBLookupCombo8"},
        {"Department", "MAS_DEPARTMENT", &wwDBLookupCombo9, "wwDBLookupCombo9", &wwDBLookupCombo10,
         "wwDBLookupCombo10"},
        {"SHELF", "MAS_SHELF", &wwDBLookupCombo1, "wwDBLookupCombo1", &wwDBLookupCombo2, "wwDBLookupCombo2"},
    };
    // Grid row 0 holds the From and To captions.
    int line = 1;
    for (const auto &r : ranges) {
        // Read once per table and shared by both ends of the range.
        const QStringList codes = m_dm->Codes(r.table);
        *r.from = rangeBox(PanelFILTER, r.fromName, codes);
        *r.to = rangeBox(PanelFILTER, r.toName, codes);
        grid->addWidget(new QLabel(r.caption, PanelFILTER), line, 0);
        grid->addWidget(*r.from, line, 1);
        grid->addWidget(*r.to, line, 2);
        ++line;
    }
    // Column 3 stays empty and takes the spare width, so the boxes are not stretched.
    grid->setColumnStretch(3, 1);
    PanelFILTER->setVisible(false);
    layout->addWidget(PanelFILTER);

    auto *progress = new QHBoxLayout;
    Label14 = ui::makeLabel(this, "Label14", QString());
    Gauge1 = ui::make<QProgressBar>(this, "Gauge1");
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    lblRecord = ui::makeLabel(this, "lblRecord", "0 of 0");
    progress->addWidget(Label14, 1);
    progress->addWidget(Gauge1, 2);
    progress->addWidget(lblRecord);
    layout->addLayout(progress);

    Memo_Log = ui::make<QPlainTextEdit>(this, "Memo_Log");
    Memo_Log->setReadOnly(true);
    Memo_Log->setMinimumHeight(120);
    layout->addWidget(Memo_Log, 1);

    BitBtn_Batch = ui::makeButton(this, "BitBtn_Batch", "Batch Preparation");
    BitBtn3 = ui::makeButton(this, "BitBtn3", "Preview");
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1a = ui::makeButton(this, "BitBtn1a", "OK");
    // Shares the place of BitBtn1; PreparePreListing() swaps which of the two is visible.
    BitBtn1a->setVisible(false);
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Cancel");
    BitBtn1->setEnabled(false);   // until a month check passes
    // Enter in a box presses no button: a run starts only by its own button
    for (QPushButton *b : {BitBtn_Batch, BitBtn3, BitBtn1, BitBtn1a, BitBtn2})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addLayout(ui::buttonRow({BitBtn_Batch}, Qt::AlignLeft));
    buttons->addLayout(ui::buttonRow({BitBtn3, BitBtn1, BitBtn1a, BitBtn2}));
    layout->addLayout(buttons);

    // Index -1 means that no entry is selected, so there is no code to pass on.
    connect(wwDBLookupComboDlg11, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            wwDBLookupComboDlg11CloseUp(wwDBLookupComboDlg11->itemData(index).toString());
    });
    // editingFinished comes on Enter or on leaving the box, not on each keystroke, so a half-typed
    // month is not checked. The setDate() inside the check does not emit it, so the check does not
    // call itself.
    connect(DateTimePicker2, &QDateEdit::editingFinished, this, [this] { wwDBLookupComboDlg11Exit(); });
    connect(cbFilterCriteria, &QCheckBox::toggled, this, [this] { cbFilterCriteriaClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn1a, &QPushButton::clicked, this, [this] { BitBtn1aClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn_Batch, &QPushButton::clicked, this, [this] { BitBtn_BatchClick(); });
    // reject() ends in done(), where the closing is logged.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Shows one store in the three store widgets and refreshes its last prepared month. A code that is
// not in the list leaves the name blank and the lookup without a selection. StoreCode is left to
// the callers.
void TdlgPreparation::showStore(const QString &store)
{
    Edit1->setText(store);
    QString name;
    for (const TdmPreparation::Store &s : m_dm->Stores())
        if (s.code == store)
            name = s.desc;
    DBEdit1->setText(name);
    // Without the blocker, setCurrentIndex() would call the lookup handler, which calls this
    // method again and starts a month check of its own.
    const QSignalBlocker quiet(wwDBLookupComboDlg11);
    wwDBLookupComboDlg11->setCurrentIndex(wwDBLookupComboDlg11->findData(store));
    showLastPrepared();
}

// Looks up the history of the current mode, "P" for preparation and "Q" for pre-listing, so it
// must be called again when the mode or the store changes. An invalid date, meaning nothing to
// show, clears the box.
void TdlgPreparation::showLastPrepared()
{
    const QDate last = m_dm->LastPrepared(Edit1->text().trimmed(), cbPrepare->isChecked() ? "P" : "Q");
    wwDBDateTimePicker2->setText(last.isValid() ? last.toString("MM/yyyy") : QString());
}

// The setup belongs to the first show only; a later show event, as after minimizing, must not
// overwrite ranges the user has chosen.
void TdlgPreparation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    // Set before the work below, because the month check can open a message box and a further show
    // event may arrive meanwhile.
    m_shown = true;
    SetDefaultRanges();
    if (MAIN_STORE.toUpper() != "Y") {
        // only the default store can be prepared
        wwDBLookupComboDlg11->setVisible(false);
        Edit1->setEnabled(false);
        DBEdit1->setEnabled(false);
    }
    TryWriteStockLog("#2  ", user(), Caption, "Activate", AppPath, QString());
    // Pre-listing takes its month from the clock in run(), so it has no month to check.
    if (cbPrepare->isChecked())
        wwDBLookupComboDlg11Exit();
}

// Every way of ending the dialog through QDialog arrives here; m_closed keeps the "Close" entry to
// one per window, matching the single "Activate" entry of showEvent().
void TdlgPreparation::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        TryWriteStockLog("#2  ", user(), Caption, "Close", AppPath, QString());
    }
    QDialog::done(result);
}

// Index 0 is the blank entry, so codes A, B and C give a count of 4 and index 3 selects C. An
// empty table gives a count of 1, and its box stays blank.
void TdlgPreparation::SetDefaultRanges()
{
    // the "to" boxes get the last code, the "from" boxes stay empty: every code
    for (QComboBox *to : {wwDBLookupCombo2, wwDBLookupCombo4, wwDBLookupCombo6, wwDBLookupCombo8, wwDBLookupCombo10})
        if (to->count() > 1)
            to->setCurrentIndex(to->count() - 1);
}

// Takes over a store picked in the lookup. showStore() has to run before the check, because the
// check reads the store from Edit1 and not from StoreCode.
void TdlgPreparation::wwDBLookupComboDlg11CloseUp(const QString &store)
{
    if (store.isEmpty())
        return;
    StoreCode = store;
    showStore(store);
    if (cbPrepare->isChecked())
        wwDBLookupComboDlg11Exit();
}

// Asks the module for the state of the shown store and month and sets the Data Option, the buttons
// and MonthReady to match. It runs on the first show, after a store or month change and after a
// completed preparation.
void TdlgPreparation::wwDBLookupComboDlg11Exit()
{
    // Cleared first, so an early return, a closed month or an exception from CheckMonth() leaves
    // the window not ready and BitBtn1Click() starts no run.
    MonthReady = false;
    const QString store = Edit1->text().trimmed();
    if (store.isEmpty() || !DateTimePicker2->date().isValid())
        return;
    const QDate monthEnd = stocktake::MonthEnd(DateTimePicker2->date());
    // Written back to the box because run() takes its month end from there.
    DateTimePicker2->setDate(monthEnd);
    DateTimePicker2->setToolTip(monthEnd.toString("dd/MM/yyyy"));
    const MonthState state = m_dm->CheckMonth(store, monthEnd);
    if (state == MonthState::Closed) {
        RadioGroup1->setCurrentIndex(1);
        BitBtn1->setEnabled(false);
        BitBtn3->setEnabled(false);
        // In batch mode no box may halt the sequence of stores; MonthReady staying false is what
        // the driving window can see.
        if (!BatchMode)
            ui::showError(stocktake::MonthClosed);
        return;
    }
    // Any state other than Closed passes; only AddOn selects index 1, the rest count as new data.
    RadioGroup1->setCurrentIndex(state == MonthState::AddOn ? 1 : 0);
    BitBtn1->setEnabled(true);
    BitBtn3->setEnabled(true);
    MonthReady = true;
}

void TdlgPreparation::cbFilterCriteriaClick()
{
    PanelFILTER->setVisible(cbFilterCriteria->isChecked());
}

// Collects the filter as typed, with outer spaces removed. The codes are filled in even while the
// panel is hidden, so whoever uses the result must look at filtered first.
stocktake::PreparationRanges TdlgPreparation::Ranges() const
{
    stocktake::PreparationRanges r;
    r.filtered = cbFilterCriteria->isChecked();
    r.brandFrom = wwDBLookupCombo3->currentText().trimmed();
    r.brandTo = wwDBLookupCombo4->currentText().trimmed();
    r.categoryFrom = wwDBLookupCombo5->currentText().trimmed();
    r.categoryTo = wwDBLookupCombo6->currentText().trimmed();
    r.groupFrom = wwDBLookupCombo7->currentText().trimmed();
    r.groupTo = wwDBLookupCombo8->currentText().trimmed();
    r.departmentFrom = wwDBLookupCombo9->currentText().trimmed();
    r.departmentTo = wwDBLookupCombo10->currentText().trimmed();
    r.shelfFrom = wwDBLookupCombo1->currentText().trimmed();
    r.shelfTo = wwDBLookupCombo2->currentText().trimmed();
    return r;
}

// Leaves the selection inside the module, where the preview reads it through StockToPrepare().
// With an unknown store nothing is rebuilt and false tells the caller not to open the preview.
bool TdlgPreparation::BuildSelection()
{
    if (!m_dm->StoreExists(Edit1->text())) {
        ui::showError(stocktake::StoreCodeEmpty);
        return false;
    }
    m_dm->BuildSelection(Ranges());
    return true;
}

void TdlgPreparation::BitBtn3Click()
{
    ui::RunGuarded([this] {
        if (BuildSelection())
            openPreview("P");
    });
}

// Mode "P" lists the current selection, "V" the items with empty codes. The window is filled
// before the hook is tried, so a hook sees the same content as a user would. It lives on the stack
// and is gone on return, so a hook must not keep the reference.
void TdlgPreparation::openPreview(const QString &mode)
{
    TdlgStkPreview preview(*m_dm, this);
    preview.Prepare(mode);
    if (showPreview)
        showPreview(preview);
    else
        preview.exec();
}

void TdlgPreparation::BitBtn1Click()
{
    // In batch mode the first operand is false, so the question is never opened.
    if (!BatchMode && ui::Dialogs::instance().message(stocktake::AskPreparation, ui::MsgType::Information,
                                                      ui::Yes | ui::No) != ui::Yes)
        return;
    // OK is only enabled by a month check that passed
    if (!MonthReady)
        return;
    run(false);
}

// Needs no MonthReady, since the pre-listing does not use the month box.
void TdlgPreparation::BitBtn1aClick()
{
    if (ui::Dialogs::instance().message(stocktake::AskPreListing, ui::MsgType::Information, ui::Yes | ui::No) !=
        ui::Yes)
        return;
    run(true);
}

// Switches the buttons off for a run and on again afterwards. BitBtn1 returns only if the month
// check has passed or the window is in pre-listing mode; the others depend on the run alone.
void TdlgPreparation::setRunning(bool running)
{
    BitBtn1->setEnabled(!running && (cbPREPrepare->isChecked() || MonthReady));
    BitBtn1a->setEnabled(!running);
    BitBtn2->setEnabled(!running);
    BitBtn3->setEnabled(!running);
    BitBtn_Batch->setEnabled(!running);
}

// Carries out both kinds of run: it checks the store, copies the widgets into a request, lets the
// module work while two callbacks report progress, and then handles each result. The request is a
// snapshot, so later changes to the widgets do not reach a run in progress.
void TdlgPreparation::run(bool preListing)
{
    // True only for a preparation driven by the batch window; a pre-listing always reports to the
    // user.
    const bool quiet = BatchMode && !preListing;
    const QString store = Edit1->text().trimmed();
    if (!m_dm->StoreExists(store)) {
        if (!quiet)
            ui::showError(stocktake::StoreCodeEmpty);
        return;
    }
    TdmPreparation::RunRequest request;
    request.store = store;
    request.preListing = preListing;
    // The month box is hidden in pre-listing, so the current month is used instead.
    request.monthEnd = preListing ? stocktake::MonthEnd(Now().date()) : DateTimePicker2->date();
    request.addOn = !preListing && RadioGroup1->currentIndex() == 1;
    request.skipCreateAll = CheckBox2->isChecked();
    request.ranges = Ranges();
    request.user = user();
    request.caption = Caption;
    // The two exact texts mark phases of the run and move the label and the counter; other lines
    // go to the log alone. Changing either text in the module would leave the label standing
    // still.
    request.onLine = [this, preListing](const QString &line) {
        if (line == "Build Listing...") {
            Label14->setText(line);
            // One arg() call replaces both markers, as they have the same number: 250 items give
            // "250 of 250".
            const int n = int(m_dm->StockToPrepare().size());
            lblRecord->setText(QString("%1 of %1").arg(n));
        } else if (line == "Preparing...") {
            Label14->setText(line);
            lblRecord->setText(QString("0 of %1").arg(m_dm->StockToPrepare().size()));
        }
        // A pre-listing keeps "Preparing" lines out of the log, just as onItem logs no items for
        // it.
        if (!(preListing && line.startsWith("Preparing")))
            Memo_Log->appendPlainText(line);
        ui::pumpUnderRun(this);
    };
    // each item: the gauge, "i of n" and its log line; the window is painted
    // a few times a second, not once per item, which would cost more than
    // the walk itself on a large item master
    QElapsedTimer painted;
    // painted is captured by reference, which holds because Run() returns before this function
    // does. The log line comes before the time check, so items whose painting is skipped are still
    // logged.
    request.onItem = [this, preListing, &painted](int i, int n, const QString &type, const QString &plulinkid) {
        if (!preListing)
            Memo_Log->appendPlainText("Preparing...[" + type + "] " + plulinkid + "...");
        // The timer is invalid until first started, so the first item is painted, and i == n lets
        // the last one through. Item 57 of 200, arriving 40 ms after the last painting, stops
        // here.
        if (i != n && painted.isValid() && painted.elapsed() < 50)
            return;
        painted.start();
        // The cast avoids integer division, which would give 0 until the last item; 2 of 3 comes
        // out as 67.
        Gauge1->setValue(int(std::lround(double(i) / n * 100)));
        lblRecord->setText(QString("%1 of %2").arg(i).arg(n));
        ui::pumpUnderRun(this);
    };

    StartTime = Now();
    wwDBDateTimePicker1->setText(StartTime.toString("dd/MM/yyyy HH:mm:ss"));
    Gauge1->setValue(0);
    // The callbacks update the window in the middle of Run(), so the buttons must be off before it
    // starts, or a click could begin a second run.
    setRunning(true);
    const TdmPreparation::RunOutcome outcome = ui::underRun(this, [&] { return m_dm->Run(request); });
    setRunning(false);

    switch (outcome.result) {
    case TdmPreparation::Result::StoreNotFound:
        if (!quiet)
            ui::showError(stocktake::StoreCodeEmpty);
        break;
    // Empty codes block the run, so the items to be corrected are listed instead of a plain
    // message.
    case TdmPreparation::Result::EmptyCodes:
        openPreview("V");
        break;
    case TdmPreparation::Result::StoreBusy:
        // A batch has nobody to answer a box, so the busy store is noted in the batch log under
        // its code.
        if (quiet)
            Write_Log("[" + store + "] - " + stocktake::StoreLocked);
        else
            ui::showError(stocktake::StoreLocked);
        break;
    // The error text goes to the log in every mode, while the message box is left out of a batch.
    case TdmPreparation::Result::RolledBack:
        Memo_Log->appendPlainText(outcome.error);
        if (preListing)
            ui::showError(outcome.message);
        else if (!quiet)
            ui::showError("exception error\r" + outcome.message);
        break;
    case TdmPreparation::Result::NotKnown:
        Memo_Log->appendPlainText(outcome.message);
        if (preListing || !quiet)
            ui::showError(outcome.message);
        break;
    case TdmPreparation::Result::Done: {
        // Set here too, so the gauge ends full whatever the last item callback left in it.
        Gauge1->setValue(100);
        Label14->setText("Build Completed");
        if (!preListing)
            Memo_Log->appendPlainText("Build Completed");
        showLastPrepared();
        if (!quiet)
            ui::showInfo(stocktake::CompletedText + "\r\nElapsed Time : " +
                         stocktake::ElapsedText(outcome.started, outcome.finished));
        if (!preListing)
            wwDBLookupComboDlg11Exit();   // the month is now prepared: further runs add on
        break;
    }
    }
    BitBtn2->setFocus();
}

// The batch window gets this window twice: as the object it drives and as its parent. BatchMode is
// cleared before and after, so that questions and messages are back once it closes.
void TdlgPreparation::BitBtn_BatchClick()
{
    BatchMode = false;
    TdlgStockTakeBatchPreparation batch(*this, this);
    if (showBatch)
        showBatch(batch);
    else
        batch.exec();
    BatchMode = false;
}

// A log file that cannot be written must not stop the batch, so the failure is shown in the
// window's own log instead.
void TdlgPreparation::Write_Log(const QString &text)
{
    try {
        TdmPreparation::WriteBatchLog(AppPath, Now(), text);
    } catch (const std::exception &e) {
        Memo_Log->appendPlainText(QString::fromUtf8(e.what()));
    }
}

// Turns a preparation window into a pre-listing one. The month and option groups go away, since
// run() ignores both for a pre-listing.
void TdlgPreparation::PreparePreListing()
{
    GroupMonth->setVisible(false);
    GroupOption->setVisible(false);
    cbPrepare->setChecked(false);
    cbPREPrepare->setChecked(true);
    BitBtn1->setVisible(false);
    BitBtn1a->setVisible(true);
    // Enabled directly, because no month check will do it in this mode.
    BitBtn1a->setEnabled(true);
    BitBtn3->setEnabled(true);
    // Must follow the change of cbPrepare, which decides between the "P" and "Q" history; the
    // constructor has already shown the "P" month.
    showLastPrepared();
}

void TdlgPreparation::ShowPreListing()
{
    PreparePreListing();
    exec();
}
