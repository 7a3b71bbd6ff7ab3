/*
 * Builds the preset window in code and turns its controls into one pricepreset::Settings value,
 * which is what the counting, preview and run functions work from. Nothing is read from the
 * controls once settings() has returned, so a run uses the figures as they stood at the click. The
 * constructor creates the widgets and joins them to the handlers, FormShow fills in the default
 * ranges and dates, and the radio buttons decide which figure box is open. OK checks the level,
 * collects the settings, counts, asks, runs, saves the log and refreshes the stock tables, in that
 * order. The flag m_running holds the window open while the run pumps messages.
 */
#include "pricetools/dlg_PricePreset.h"
#include "platform/ui/ShowOutcome.h"

#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/ini/IniFile.h"
#include "platform/os/OpenDocument.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "pricetools/dlg_PreviewPrice.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/dlg_SmallWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// The items go in first and the index is cleared afterwards, because Qt selects the first item
// when an empty combo box is filled. Without the -1 the box would open showing a code nobody
// chose. The box stays editable, so its text need not be one of the listed codes.
QComboBox *codeBox(QWidget *parent, const QString &name, const QStringList &codes)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->addItems(codes);
    box->setCurrentIndex(-1);
    box->setMinimumWidth(120);
    return box;
}

// A box left empty is 0; any other text goes through the one conversion
// with the box's bounds (numbers::Refused naming the box).
double numberIn(const QLineEdit *edit, const QString &caption)
{
    // Trimming makes a box that holds only blanks count as empty too.
    if (edit->text().trimmed().isEmpty())
        return 0;
    return ui::typedNumber(edit, caption);
}

} // namespace

// The log folder is made before any widget, so a failure there ends construction early. Start
// values are set with connections in mind: a box ticked before its connect does not run its
// handler, so the matching state is either the widget's default or set by a direct call at the
// end.
TdlgPricePreset::TdlgPricePreset(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgPricePreset");
    setWindowTitle("Price Presetting");
    // FormCreate: the history switch, and the run logs' folder.
    m_stockLog = ini::IniFile(SetupIni()).readString("GENERAL", "STOCK_LOG", "F").trimmed().toUpper() == "T";
    m_logFolder = pricepreset::LogFolder(AppPath);
    if (!QDir().mkpath(m_logFolder))
        throw std::runtime_error(("Cannot create " + m_logFolder).toStdString());

    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    top->addWidget(ui::makeLabel(this, "lblLevel", "Select A Price Level :-"), 0, 0);
    cboLevel = codeBox(this, "cboLevel", pricepreset::MasterCodes(dm.CoStockDB, "MAS_PRICELEVEL"));
    top->addWidget(cboLevel, 0, 1);
    layout->addLayout(top);

    auto *middle = new QHBoxLayout;
    RadioGroup1 = new QGroupBox("Task Functions", this);
    RadioGroup1->setObjectName("RadioGroup1");
    auto *radios = new QVBoxLayout(RadioGroup1);
    // The index t is the task number everywhere: it picks the caption, the button, and later the
    // figure box that belongs to the task.
    for (int t = 0; t < 6; ++t) {
        rbTask[t] = new QRadioButton(pricepreset::TaskCaption(t), RadioGroup1);
        rbTask[t]->setObjectName(QStringLiteral("rbTask%1").arg(t));
        radios->addWidget(rbTask[t]);
        // Changing the task makes two toggled signals, one from the button going off and one from
        // the button coming on. Acting on the second alone runs RadioGroup1Click once per change.
        connect(rbTask[t], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioGroup1Click();
        });
    }
    middle->addWidget(RadioGroup1);

    auto *inputs = new QGridLayout;
    const auto edit = [this, inputs](const QString &name, const QString &caption, int row, int decimals) {
        inputs->addWidget(new QLabel(caption, this), row, 0);
        // no key filter: what is typed is shown, and the one conversion
        // refuses a bad figure naming the box (a filter turned "1.23456" into "1.")
        QLineEdit *e = ui::makeEdit(this, name);
        e->setAlignment(Qt::AlignRight);
        // The bounds are stored with the box here and applied later, when settings() converts the
        // text. The caption goes along so that a refusal can name the box.
        ui::markNumberBox(e, caption, numbers::Allowed{decimals, -99999999, 99999999}, QStringLiteral("BitBtn1"));
        inputs->addWidget(e, row, 1);
        return e;
    };
    CEdtPriceP = edit("CEdtPriceP", "Unit Price %", 0, RatDecimals);
    CEdtMarginP = edit("CEdtMarginP", "Mark-Up %", 1, RatDecimals);
    CEdtPrice = edit("CEdtPrice", "Fixed Unit Price", 2, AmtDecimals);
    CEdtDiscP = edit("CEdtDiscP", "Discount (%)", 3, RatDecimals);
    CEdtDiscM = edit("CEdtDiscM", "Discount (-)", 4, AmtDecimals);
    CEdtOPrice = edit("CEdtOPrice", "Fixed Offer Price", 5, AmtDecimals);
    cbDateActive = ui::makeCheckBox(this, "cbDateActive", "Date From");
    DateFrom = new QDateEdit(this);
    DateFrom->setObjectName("DateFrom");
    DateTo = new QDateEdit(this);
    DateTo->setObjectName("DateTo");
    for (QDateEdit *d : {DateFrom, DateTo}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    cbTimeActive = ui::makeCheckBox(this, "cbTimeActive", "Time From");
    TimeFrom = new QTimeEdit(this);
    TimeFrom->setObjectName("TimeFrom");
    TimeTo = new QTimeEdit(this);
    TimeTo->setObjectName("TimeTo");
    for (QTimeEdit *t : {TimeFrom, TimeTo})
        t->setDisplayFormat("HH:mm");
    inputs->addWidget(cbDateActive, 6, 0);
    inputs->addWidget(ui::sideBySide(this, {DateFrom, new QLabel("Date To", this), DateTo}), 6, 1);
    inputs->addWidget(cbTimeActive, 7, 0);
    inputs->addWidget(ui::sideBySide(this, {TimeFrom, new QLabel("Time To", this), TimeTo}), 7, 1);
    middle->addLayout(inputs, 1);
    layout->addLayout(middle);

    cbFilter = ui::makeCheckBox(this, "cbFilter", "Filter");
    // Ticked before its signal is connected, so cbFilterClick does not run; pnlRange is left
    // shown, which already agrees with the tick.
    cbFilter->setChecked(true);
    cbShowLog = ui::makeCheckBox(this, "cbShowLog", "Show Log");
    cbShowLog->setChecked(true);
    layout->addWidget(ui::sideBySide(this, {cbFilter, cbShowLog}));
    pnlRange = new QWidget(this);
    pnlRange->setObjectName("pnlRange");
    auto *range = new QGridLayout(pnlRange);
    range->setContentsMargins(0, 0, 0, 0);
    cbPluOnly = ui::makeCheckBox(pnlRange, "cbPluOnly", "Sku Code");
    cbPluOnly->setChecked(true);
    cboSkuFrom = codeBox(pnlRange, "cboSkuFrom", {});
    cboSkuTo = codeBox(pnlRange, "cboSkuTo", {});
    range->addWidget(cbPluOnly, 0, 0);
    range->addWidget(cboSkuFrom, 0, 1);
    range->addWidget(new QLabel("To", pnlRange), 0, 2);
    range->addWidget(cboSkuTo, 0, 3);
    // Reads the code list once and gives it to both ends of a range. The two pointers come in by
    // reference, so each call fills the dialog's own members, which SetDefaultRanges,
    // cbPluOnlyClick and settings() use later.
    const auto pair = [&](const QString &caption, const QString &name, const QString &table, int row,
                          QComboBox *&from, QComboBox *&to) {
        const QStringList codes = pricepreset::MasterCodes(dm.CoStockDB, table);
        range->addWidget(new QLabel(caption + " from", pnlRange), row, 0);
        from = codeBox(pnlRange, "cbo" + name + "From", codes);
        to = codeBox(pnlRange, "cbo" + name + "To", codes);
        range->addWidget(from, row, 1);
        range->addWidget(new QLabel("To", pnlRange), row, 2);
        range->addWidget(to, row, 3);
    };
    pair("Brand", "Brand", "MAS_BRAND", 1, cboBrandFrom, cboBrandTo);
    pair("Category", "Category", "MAS_CATEGORY", 2, cboCategoryFrom, cboCategoryTo);
    pair("Group", "Group", "MAS_GROUP", 3, cboGroupFrom, cboGroupTo);
    pair("Department", "Department", "MAS_DEPARTMENT", 4, cboDepartmentFrom, cboDepartmentTo);
    range->setColumnStretch(1, 1);
    range->setColumnStretch(3, 1);
    layout->addWidget(pnlRange);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->hide();
    lblStatus = ui::makeLabel(this, "lblStatus", QString());
    lblStatus->hide();
    layout->addWidget(ProgressBar1);
    layout->addWidget(lblStatus);
    layout->addStretch(1);

    BitBtn4 = ui::makeButton(this, "BitBtn4", "Preview");
    BitBtn3 = ui::makeButton(this, "BitBtn3", "Note");
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Cancel");
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a figure box would
    // then press one of them.
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setAutoDefault(false);
    layout->addLayout(ui::buttonRow({BitBtn4, BitBtn3, BitBtn1, BitBtn2}));

    connect(cbFilter, &QCheckBox::toggled, this, [this] { cbFilterClick(); });
    connect(cbPluOnly, &QCheckBox::toggled, this, [this] { cbPluOnlyClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // Preview is guarded as a whole here, so a database error inside it ends up in RunGuarded. OK
    // is connected bare because BitBtn1Click guards its steps one by one and has to carry on after
    // some of them fail.
    connect(BitBtn4, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn4Click(); }); });

    // This comes after all widgets exist, because the tick fires RadioGroup1Click, which uses the
    // six figure boxes and the date and time boxes. cbPluOnlyClick is called by hand since its box
    // was ticked before the connection was made.
    rbTask[pricepreset::OfferByPercent]->setChecked(true);
    cbPluOnlyClick();
    RadioGroup1Click();
}

// The default ranges need the database and are guarded on their own, so the dates and times are
// still set when that read fails. The window starts as today only, from 00:00 to 23:59.
void TdlgPricePreset::FormShow()
{
    ui::RunGuarded([this] { SetDefaultRanges(); });
    DateFrom->setDate(Now().date());
    DateTo->setDate(Now().date());
    TimeFrom->setTime(QTime(0, 0));
    TimeTo->setTime(QTime(23, 59));
}

// Refuses to close while a run is under way. The run pumps messages, so a close request can arrive
// in the middle of it, while its progress callback still uses this dialog's widgets.
void TdlgPricePreset::FormClose(bool &canClose)
{
    canClose = !m_running;
}

// Opens every range as wide as the lists allow: the upper ends take the last code and the lower
// ends are blank. With three brands the upper box gets index 2; with an empty list it gets -1,
// which leaves it without a selection. The item code is read first, so if that throws the other
// boxes keep what they had.
void TdlgPricePreset::SetDefaultRanges()
{
    cboSkuTo->setEditText(pricepreset::LastItemCode(m_dm.CoStockDB));
    for (QComboBox *to : {cboBrandTo, cboCategoryTo, cboGroupTo, cboDepartmentTo})
        to->setCurrentIndex(to->count() - 1);
    for (QComboBox *from : {cboSkuFrom, cboBrandFrom, cboCategoryFrom, cboGroupFrom, cboDepartmentFrom})
        from->setEditText(QString());
}

// Returns 0 to 5, the index of the ticked button, and falls back to OfferByPercent when none is
// ticked, so callers can use the result as an array index.
int TdlgPricePreset::task() const
{
    for (int t = 0; t < 6; ++t)
        if (rbTask[t]->isChecked())
            return t;
    return pricepreset::OfferByPercent;
}

void TdlgPricePreset::RadioGroup1Click()
{
    // The order must follow the task numbers, since edits[t] is taken as the box of task t.
    // settings() holds the same list and has to change with this one.
    QLineEdit *edits[] = {CEdtPriceP, CEdtMarginP, CEdtPrice, CEdtDiscP, CEdtDiscM, CEdtOPrice};
    const int t = task();
    for (int i = 0; i < 6; ++i) {
        edits[i]->setEnabled(i == t);
        QPalette p = edits[i]->palette();
        // The open box gets the tooltip background and the other five the button colour, so the
        // one figure that counts stands out.
        p.setColor(QPalette::Base, i == t ? palette().color(QPalette::ToolTipBase) : palette().color(QPalette::Button));
        edits[i]->setPalette(p);
    }
    // Dates and times can be edited for offer tasks only; their values are kept when they are
    // disabled.
    const bool offer = pricepreset::IsOfferTask(t);
    for (QWidget *w : std::initializer_list<QWidget *>{cbDateActive, cbTimeActive, DateFrom, DateTo, TimeFrom, TimeTo})
        w->setEnabled(offer);
    // The constructor also gets here before the window is shown, and then the focus is left alone.
    if (isVisible())
        edits[t]->setFocus();
}

void TdlgPricePreset::cbFilterClick()
{
    pnlRange->setVisible(cbFilter->isChecked());
}

// Item codes and the four master code ranges exclude each other: the tick opens the first pair and
// shuts the other eight boxes, and clearing it does the reverse. The shut boxes keep their text.
void TdlgPricePreset::cbPluOnlyClick()
{
    const bool sku = cbPluOnly->isChecked();
    cboSkuFrom->setEnabled(sku);
    cboSkuTo->setEnabled(sku);
    for (QComboBox *b : {cboBrandFrom, cboBrandTo, cboCategoryFrom, cboCategoryTo, cboGroupFrom, cboGroupTo,
                         cboDepartmentFrom, cboDepartmentTo})
        b->setEnabled(!sku);
}

// Throws numbers::Refused when a figure cannot be accepted, so callers must catch it before they
// use the result. All six boxes are converted, including the disabled ones, so a bad figure left
// under another task is refused as well.
pricepreset::Settings TdlgPricePreset::settings() const
{
    pricepreset::Settings s;
    s.level = cboLevel->currentText().trimmed();
    s.task = task();
    s.inputs = {numberIn(CEdtPriceP, "Unit Price %"), numberIn(CEdtMarginP, "Mark-Up %"),
                numberIn(CEdtPrice, "Fixed Unit Price"), numberIn(CEdtDiscP, "Discount (%)"),
                numberIn(CEdtDiscM, "Discount (-)"), numberIn(CEdtOPrice, "Fixed Offer Price")};
    // the task's own figure is its answer: left empty it is none
    const QLineEdit *edits[] = {CEdtPriceP, CEdtMarginP, CEdtPrice, CEdtDiscP, CEdtDiscM, CEdtOPrice};
    // Runs parallel to edits: for task 2 the text of CEdtPrice is read again and written to
    // fixedPrice. This second read skips numberIn, so a blank in the task's own box is not quietly
    // taken as 0.
    double *figures[] = {&s.inputs.pricePercent, &s.inputs.markUpPercent, &s.inputs.fixedPrice,
                         &s.inputs.discountPercent, &s.inputs.discountAmount, &s.inputs.fixedOffer};
    if (s.task >= 0 && s.task < 6)
        *figures[s.task] = ui::typedNumber(edits[s.task]);
    s.window = {cbDateActive->isChecked(), cbTimeActive->isChecked(), DateFrom->date(), DateTo->date(),
                TimeFrom->time(), TimeTo->time()};
    // The two flags travel with the codes, and the codes are copied even from disabled or hidden
    // boxes. Whoever reads the range has to look at the flags first.
    s.range.filter = cbFilter->isChecked();
    s.range.skuOnly = cbPluOnly->isChecked();
    s.range.skuFrom = cboSkuFrom->currentText();
    s.range.skuTo = cboSkuTo->currentText();
    s.range.brandFrom = cboBrandFrom->currentText();
    s.range.brandTo = cboBrandTo->currentText();
    s.range.categoryFrom = cboCategoryFrom->currentText();
    s.range.categoryTo = cboCategoryTo->currentText();
    s.range.groupFrom = cboGroupFrom->currentText();
    s.range.groupTo = cboGroupTo->currentText();
    s.range.departmentFrom = cboDepartmentFrom->currentText();
    s.range.departmentTo = cboDepartmentTo->currentText();
    s.stockLog = m_stockLog;
    return s;
}

// Tests only for blank text. The box is editable, so a typed level that is not in the list passes
// here.
bool TdlgPricePreset::levelGiven()
{
    if (!cboLevel->currentText().trimmed().isEmpty())
        return true;
    ui::showError(pricepreset::NoLevelMessage);
    cboLevel->setFocus();
    return false;
}

void TdlgPricePreset::BitBtn4Click()
{
    if (!levelGiven())
        return;
    pricepreset::Settings s;
    try {
        s = settings();
    } catch (const numbers::Refused &e) {
        ui::showError(e.text());
        return;
    }
    // The items are fetched before the preview window is built, so an error in the query leaves
    // through the guard at the connection and no window opens.
    TdlgPreviewPrice preview(pricepreset::PreviewItems(m_dm.CoStockDB, s), this);
    preview.exec();
}

void TdlgPricePreset::BitBtn3Click()
{
    TdlgNote note(this);
    note.exec();
}

void TdlgPricePreset::BitBtn1Click()
{
    if (!levelGiven())
        return;
    pricepreset::Settings s;
    try {
        s = settings();
    } catch (const numbers::Refused &e) {
        ui::showError(e.text());
        return;
    }
    int count = 0;
    // A failed count stops here, before the question, because the user would otherwise confirm a
    // wrong number.
    if (!ui::RunGuarded([&] { count = pricepreset::CountItems(m_dm.CoStockDB, s); }))
        return;
    if (!ui::confirm(pricepreset::ConfirmMessage(count)))
        return;
    // A range of 0 to 0 turns a QProgressBar into an endless busy bar, so a count of 0 becomes a
    // range of 0 to 1.
    ProgressBar1->setRange(0, qMax(count, 1));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    lblStatus->show();
    // The window repaints during the run; its buttons and closing wait for the end.
    m_running = true;
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setEnabled(false);
    const pricepreset::RunContext context{m_dm.CoStockDB, m_dm.CoStockHisDB, pricemath::Rounding::FromSettings(),
                                          [] { return Now(); }};
    // Calling the lambda on the spot ends the RunGuard as soon as Run returns, before the outcome
    // is shown, and still lets result be const.
    const pricepreset::RunResult result = [&] {
        ui::RunGuard run(this);
        return pricepreset::Run(context, s, [this](int done, const pricepreset::PreviewItem &item) {
            ProgressBar1->setValue(done);
            lblStatus->setText("...Updating " + item.plucode + " : " + item.desc + " : " + item.color + " : "
                               + item.size + "...");
            ui::pumpUnderRun(this);
        });
    }();
    ui::showOutcome(result.outcome);
    // The log is saved whatever the outcome was. An error in saving or opening it stays inside
    // this guard, so the lines below still bring the buttons back.
    ui::RunGuarded([&] {
        m_lastLog = pricepreset::SaveLog(result.log, m_logFolder, Now());
        if (cbShowLog->isChecked() && QFileInfo::exists(m_lastLog))
            os::openDocument(m_lastLog);
    });
    ProgressBar1->hide();
    lblStatus->hide();
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setEnabled(true);
    m_running = false;
    // The tables are read again so that they show the prices just written. It comes last, when the
    // window is usable again, so a failed refresh does not keep it locked.
    ui::RunGuarded([this] {
        m_dm.tblStock->refresh();
        m_dm.tblStockPrice->refresh();
    });
}
