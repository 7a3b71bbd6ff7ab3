/*
 * Builds and drives three modal windows that create, copy and count vouchers, handing the table
 * changes to the voucher data functions and keeping here the reading of controls, the progress
 * display and the messages. Adding goes in two stages: the first turns the input into checked rows
 * and stores both, and the second inserts what was stored, whatever the boxes hold by then.
 * Copying takes its values from the current voucher when the window is built, while the usage
 * update reads its dates when the button is pressed. The add and update runs work under a RunGuard
 * and pump events to move a gauge, so their controls must stay consistent while a run is under
 * way.
 */
#include "promotions/dlg_Voucher.h"
#include "platform/db/LostCommit.h"
#include "platform/numbers/Numbers.h"
#include "DateBox.h"

#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Clock.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace promotions;

namespace {

// Used for a plain success and also handed to db::failedRun, so an insert that turns out committed
// after a connection error is reported in the same words.
const QString AddCompleteText = QStringLiteral("Add Complete!");

// The panel shown while a step runs: a caption, the running number (when
// asked for) and the gauge.
QWidget *progressPanel(QWidget *parent, QLabel **caption, QLabel **number, QProgressBar **gauge)
{
    auto *panel = ui::make<QWidget>(parent, "Panel1");
    auto *row = new QHBoxLayout(panel);
    QLabel *text = ui::makeLabel(panel, "lblPanel", "Generating ...");
    // A caller that passes a caption pointer sets the text before each run. One that passes null
    // has no way to change it later, so the label gets its lasting wording here. The gauge pointer
    // is written without a check and must not be null.
    if (caption)
        *caption = text;
    else
        text->setText("Updating ...");
    row->addWidget(text);
    if (number) {
        *number = ui::makeLabel(panel, "lblNo", QString());
        row->addWidget(*number);
    }
    *gauge = ui::make<QProgressBar>(panel, "Gauge1");
    (*gauge)->setRange(0, 100);
    row->addWidget(*gauge, 1);
    // Hidden until a run calls show() on it; each run hides it again on success and on failure.
    panel->hide();
    return panel;
}

// Rounds to the nearest whole percent, and gives 0 for an empty run instead of dividing by zero. 1
// of 3 is 33.3 and shows 33, 2 of 3 shows 67, and 199 of 200 is 99.5 and already shows 100.
int percent(int done, int total)
{
    return total <= 0 ? 0 : int(std::lround(done * 100.0 / total));
}

} // namespace

// ---- Add by Range -------------------------------------------------------------------------------

TdlgVoucherAddRange::TdlgVoucherAddRange(db::Database stk, std::function<void()> refresh, QWidget *parent)
    : ui::ModalDialog(parent), m_stk(stk), m_refresh(std::move(refresh))
{
    setObjectName("dlgVoucherAddRange");
    setWindowTitle("Add by Range");
    setEnterAsTab(true);
    PageControl1 = ui::make<QTabWidget>(this, "PageControl1");
    TabSheet1 = ui::make<QWidget>(PageControl1, "TabSheet1");
    TabSheet2 = ui::make<QWidget>(PageControl1, "TabSheet2");
    PageControl1->addTab(TabSheet1, "Step 1");
    PageControl1->addTab(TabSheet2, "Step 2");

    Edit1 = ui::makeEdit(TabSheet1, "Edit1", 20);
    Edit2 = ui::makeEdit(TabSheet1, "Edit2", 40);
    Edit3 = ui::makeEdit(TabSheet1, "Edit3");
    Edit4 = ui::makeEdit(TabSheet1, "Edit4");
    Edit5 = ui::makeEdit(TabSheet1, "Edit5");
    // The figures take what is typed and are read by the one conversion at
    // "Next >>", which refuses a bad one naming its field (a key filter
    // would drop a letter or a decimal comma without a word: "12,5" read as 125).
    ui::markNumberBox(Edit1, QStringLiteral("Prefix No."), numbers::Allowed{0, 0, double(MaxVoucherPrefix)},
                      QStringLiteral("BitBtn1"));
    ui::markNumberBox(Edit3, QStringLiteral("Amount"), VoucherAmount, QStringLiteral("BitBtn1"));
    ui::markNumberBox(Edit4, QStringLiteral("Total Count"), numbers::Allowed{0, 0, double(MaxVoucherTotalCount)},
                      QStringLiteral("BitBtn1"));
    ui::markNumberBox(Edit5, QStringLiteral("Voucher Quantity"), numbers::Allowed{0, 0, double(MaxVoucherRange)},
                      QStringLiteral("BitBtn1"));
    ComboBox1 = ui::make<QComboBox>(TabSheet1, "ComboBox1");
    // input() reads this box by position: index 0 means the expiry is checked. The order of the
    // two entries matters, not their text.
    ComboBox1->addItems({"True", "False"});
    DateTimePicker1 = makeDate(TabSheet1, "DateTimePicker1");
    ComboBox2 = ui::make<QComboBox>(TabSheet1, "ComboBox2");
    // The positions must match the codes T, F and C in input().
    ComboBox2->addItems({"Active", "Non-Active", "Complete"});
    auto *grid = ui::fieldGrid({{"Prefix Number [ e.g.: 9900001 ]", Edit1, "Label1"},
                                {"Reference : ", Edit2, "Label2"},
                                {"Amount : ", Edit3, "Label3"},
                                {"Total Count : ", Edit4, "Label4"},
                                {"Check Expiry Date : ", ComboBox1, "Label5"},
                                {"Expiry Date : ", DateTimePicker1, "Label6"},
                                {"Status : ", ComboBox2, "Label7"},
                                {"Voucher Quantity Add : ", Edit5, "Label8"}});
    auto *step1 = new QVBoxLayout(TabSheet1);
    step1->addLayout(grid);
    step1->addStretch(1);
    // The captions have no variables in the grid call, so they are found by the names given there.
    // A name changed in one place alone makes findChild return null, and the calls on the label
    // below would fail.
    Label3 = TabSheet1->findChild<QLabel *>("Label3");
    Label4 = TabSheet1->findChild<QLabel *>("Label4");
    Label4->setStyleSheet("color: navy");
    // Qt sends editingFinished on Enter and when the box loses the focus, so the amount is tidied
    // however the user leaves it.
    connect(Edit3, &QLineEdit::editingFinished, this, [this] { Edit3Exit(); });

    ListView1 = ui::make<QTreeWidget>(TabSheet2, "ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({"No.", "Voucher ID", "Reference", "Validate"});
    ListView1->header()->resizeSection(0, 60);
    ListView1->header()->resizeSection(1, 160);
    ListView1->header()->resizeSection(2, 160);
    lblTotal = ui::makeLabel(TabSheet2, "lblTotal", "Total : ");
    lblPass = ui::makeLabel(TabSheet2, "lblPass", "Pass : ");
    lblErr = ui::makeLabel(TabSheet2, "lblErr", "ERR : ");
    auto *step2 = new QVBoxLayout(TabSheet2);
    step2->addWidget(ListView1, 1);
    auto *totals = new QHBoxLayout;
    for (QLabel *l : {lblTotal, lblPass, lblErr})
        totals->addWidget(l);
    step2->addLayout(totals);

    Panel1 = progressPanel(this, &lblPanel, &lblNo, &Gauge1);
    BitBtn3 = ui::makeButton(this, "BitBtn3", "<< Back");
    BitBtn1 = ui::makeButton(this, "BitBtn1", "Next >>");
    bbtnCancel = ui::makeButton(this, "bbtnCancel", "&Cancel");
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *v = new QVBoxLayout(this);
    v->addWidget(PageControl1, 1);
    v->addWidget(Panel1);
    v->addLayout(ui::buttonRow({BitBtn3, BitBtn1, bbtnCancel}));
    resize(560, 420);

    // settings read once, at opening
    m_settings = ReadVoucherRangeSettings(AppPath + "/Register.ini");
    // The two pages are shown one at a time. Step 2 stays hidden until Step1() has filled the rows
    // it lists.
    PageControl1->setTabVisible(1, false);
    PageControl1->setCurrentIndex(0);
    // Type VC hides the amount, type VST hides the total count, and other types show both. A
    // hidden box is set to 0 because input() reads its text all the same, and an empty one could
    // be taken for a missing field.
    const bool amount = m_settings.type != "VC";
    const bool total = m_settings.type != "VST";
    Label3->setVisible(amount);
    Edit3->setVisible(amount);
    if (!amount)
        Edit3->setText("0");
    Label4->setVisible(total);
    Edit4->setVisible(total);
    if (!total)
        Edit4->setText("0");
}

void TdlgVoucherAddRange::Edit3Exit()
{
    if (Edit3->text().isEmpty())
        Edit3->setText("0");
    bool ok = false;
    const double value = numbers::read(Edit3->text(), &ok, VoucherAmount);
    if (ok)
        Edit3->setText(QString::number(value, 'f', 2));
}

// Collects the boxes as raw text without converting the figures; the errors of conversion come
// later, from VoucherRangeIds().
VoucherRangeInput TdlgVoucherAddRange::input() const
{
    VoucherRangeInput in;
    in.prefix = Edit1->text();
    in.reference = Edit2->text();
    in.amount = Edit3->text();
    in.totalCount = Edit4->text();
    in.quantity = Edit5->text();
    in.checkExpiry = ComboBox1->currentIndex() == 0;
    in.expiry = DateTimePicker1->date();
    // Maps the position to a code: 0 gives T, 1 gives F, 2 gives C. An index outside the list,
    // such as -1 for no selection, falls back to T.
    in.status = QStringList{"T", "F", "C"}.value(ComboBox2->currentIndex(), "T");
    return in;
}

// One button serves both steps. Page and caption must agree before anything runs, so whoever moves
// between the pages has to change both together.
void TdlgVoucherAddRange::BitBtn1Click()
{
    if (PageControl1->currentIndex() == 0 && BitBtn1->text() == "Next >>")
        Step1();
    else if (PageControl1->currentIndex() == 1 && BitBtn1->text() == "<Done>")
        Step2();
}

void TdlgVoucherAddRange::BitBtn3Click()
{
    if (PageControl1->currentIndex() != 1)
        return;
    // Going back leaves m_rows and m_input as they were, but the restored caption makes the next
    // press run Step1() again, which replaces both before an insert can be reached.
    BitBtn1->setText("Next >>");
    PageControl1->setTabVisible(0, true);
    PageControl1->setTabVisible(1, false);
    PageControl1->setCurrentIndex(0);
}

// Shows the count as a number and its share on the gauge: 30 of 120 gives 30 and 25 percent. It
// pumps events, so the caller must hold a RunGuard.
void TdlgVoucherAddRange::progress(int done, int total)
{
    lblNo->setText(QString::number(done));
    Gauge1->setValue(percent(done, total));
    ui::pumpUnderRun(this);
}

// Checks in widening order: missing fields first, then figures and identifiers, then the
// identifiers against the database. A failure in any of them reports and returns with the first
// page still showing, so Step2() can't be reached with rows from an earlier attempt.
void TdlgVoucherAddRange::Step1()
{
    const VoucherRangeInput in = input();
    const QString missing = VoucherRangeMissing(in);
    if (!missing.isEmpty()) {
        ui::showError(missing);
        return;
    }
    QStringList ids;
    try {
        ids = VoucherRangeIds(in, m_settings);
    } catch (const ConversionError &e) {
        ui::showError(e.text());
        return;
    }
    // Set on each run because an attempt at Step2() leaves its own caption in the shared panel.
    lblPanel->setText("Generating ...");
    Panel1->show();
    ListView1->clear();
    try {
        m_rows = ValidateVoucherIds(m_stk, ids, in.reference);
    } catch (const db::DbError &e) {
        Panel1->hide();
        ui::showError(e.text());
        return;
    }
    int pass = 0, errors = 0;
    QList<QTreeWidgetItem *> items;
    // Must exist before the first progress() call, which pumps events under it. It lasts to the
    // end of the method and so covers the switch of pages too.
    ui::RunGuard run(this);
    for (const VoucherRangeRow &r : m_rows) {
        (r.pass ? pass : errors)++;
        items << new QTreeWidgetItem(
            QStringList{QString::number(r.no), r.id, r.reference, r.pass ? PassText : InvalidIdText});
        // The row's own number serves as the count done, so the gauge relies on rows numbered from
        // 1 up to the size of the list.
        progress(r.no, int(m_rows.size()));
    }
    // Added in one go, which spares the view an update for each row of a long range.
    ListView1->addTopLevelItems(items);
    Panel1->hide();
    // Stored only once the rows are built from it, so that m_rows and m_input describe the same
    // range when Step2() passes them on together.
    m_input = in;
    lblTotal->setText("Total : " + in.quantity);
    lblPass->setText("Pass : " + QString::number(pass));
    lblErr->setText("ERR : " + QString::number(errors));
    // This caption is what sends the next press to Step2().
    BitBtn1->setText("<Done>");
    PageControl1->setTabVisible(1, true);
    PageControl1->setTabVisible(0, false);
    PageControl1->setCurrentIndex(1);
}

// Passes on the stored rows whole: those that failed the check go along with the others, each with
// its pass flag. On a failure the window stays on this page, where the user can try again or go
// back.
void TdlgVoucherAddRange::Step2()
{
    if (!ui::confirm("Are you sure want to continue?"))
        return;
    lblPanel->setText("Adding ...");
    Panel1->show();
    const int total = int(m_rows.size());
    try {
        // Declared inside the try block so that it is gone before a handler or the success path
        // opens a message box.
        ui::RunGuard run(this);
        InsertVoucherRange(m_stk, m_rows, m_input, DEFAULT_STORE, Now().date(),
                           [&](int done) { progress(done, total); });
    } catch (const db::DbError &e) {
        // a commit the connection cut is told as the databases tell it;
        // otherwise nothing of the range was written
        Panel1->hide();
        const db::RunOutcome outcome = db::failedRun(e, AddCompleteText, QString());
        // An exception doesn't prove that nothing was written: the connection may drop after the
        // commit went through. When the outcome is Committed the code goes on as after a success,
        // with refresh, message and closing.
        if (outcome.outcome != db::CommitOutcome::Committed) {
            // Only an unknown commit takes its wording from the outcome; other database errors
            // show their own text.
            ui::showError(dynamic_cast<const db::CommitOutcomeUnknown *>(&e) ? outcome.message : e.text());
            return;
        }
        if (m_refresh)
            m_refresh();
        ui::showInfo(outcome.message);
        accept();
        return;
    }
    Panel1->hide();
    // The callback may be empty, and calling an empty std::function throws. It runs before the
    // message, so the voucher table is re-read by the time the user sees the result.
    if (m_refresh)
        m_refresh();
    ui::showInfo(AddCompleteText);
    accept();
}

// ---- Range Copy ---------------------------------------------------------------------------------

TdlgVoucherRangeCopy::TdlgVoucherRangeCopy(db::Database stk, db::Dataset &current, std::function<void()> refresh,
                                           QWidget *parent)
    : ui::ModalDialog(parent), m_stk(stk), m_refresh(std::move(refresh))
{
    setObjectName("dlgVoucherRangeCopy");
    setWindowTitle("Range Copy (Voucher)");
    // Held by m_ids although the window is passed as its parent: members are destroyed before the
    // QObject base deletes its children, so the query is freed once.
    m_ids = std::make_unique<db::Query>(stk, "Select * From Mas_Voucher", this);
    m_ids->setObjectName("qryRange");
    auto makeBox = [&](const QString &name) {
        auto *box = ui::make<TLookupComboDg>(this, name);
        box->LookupTable = m_ids.get();
        box->LookupField = "M_ID";
        box->setSelected({"M_ID\t20\tID", "M_REFERENCE\t30\tReference"});
        box->PartialSearch = true;
        box->edit()->setText("0");
        return box;
    };
    LookupComboDg1 = makeBox("LookupComboDg1");
    LookupComboDg2 = makeBox("LookupComboDg2");
    CheckListBox1 = ui::make<QListWidget>(this, "CheckListBox1");
    // The order must match the flags array in bbtnOKClick(), which finds each field's bit by the
    // item's position.
    for (const char *f : {"Reference", "Amount", "Check Expiry", "Expiry Date", "Status"}) {
        auto *item = new QListWidgetItem(f, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // the current voucher's values, kept at opening
    if (current.state() != db::Dataset::State::Inactive && current.recordCount() > 0) {
        m_values.reference = current.fieldByName("M_REFERENCE").asString();
        // Fifteen significant digits give back a decimal amount as it was entered: 12.1 stays 12.1
        // and doesn't grow a tail of binary rounding.
        m_values.amount = QString::number(current.fieldByName("M_AMOUNT").asFloat(), 'g', 15);
        m_values.checkExpiry = current.fieldByName("M_CHECK_EXPIRY").asString();
        m_values.expiry = current.fieldByName("M_DATE_EXPIRY").asDate();
        m_values.status = current.fieldByName("M_STATUS").asString();
    }
    bbtnOK = ui::makeButton(this, "bbtnOK", "&OK");
    auto *cancel = ui::makeButton(this, "bbtnCancel", "&Cancel");
    connect(bbtnOK, &QPushButton::clicked, this, [this] { bbtnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->addLayout(ui::fieldGrid({{"ID From : ", LookupComboDg1, "Label1"}, {"ID To : ", LookupComboDg2, "Label2"}}));
    v->addWidget(ui::makeLabel(this, "Label3", "Select Field(s) :- "));
    v->addWidget(CheckListBox1, 1);
    v->addLayout(ui::buttonRow({bbtnOK, cancel}));
    resize(420, 360);
}

// The lookup boxes are child widgets and outlive m_ids, since the base class deletes them after
// the members are gone. Clearing their pointers keeps them from reaching a freed query.
TdlgVoucherRangeCopy::~TdlgVoucherRangeCopy()
{
    LookupComboDg1->LookupTable = nullptr;
    LookupComboDg2->LookupTable = nullptr;
}

// Gathers the ticked fields into one bit mask; Reference and Status, for example, give
// CopyReference | CopyStatus. Each way out, errors included, closes the window with accept(), so
// the dialog's result doesn't tell whether anything was copied.
void TdlgVoucherRangeCopy::bbtnOKClick()
{
    static const int flags[] = {CopyReference, CopyAmount, CopyCheckExpiry, CopyExpiryDate, CopyStatus};
    int fields = 0;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            fields |= flags[i];
    if (fields == 0) {
        ui::showError("Select field not found!");
        accept();
        return;
    }
    try {
        CopyVoucherRange(m_stk, LookupComboDg1->text(), LookupComboDg2->text(), fields, m_values, Now().date());
    } catch (const std::exception &e) {
        const auto *db = dynamic_cast<const db::DbError *>(&e);
        ui::showError(db ? db->text() : QString::fromStdString(e.what()));
        accept();
        return;
    }
    if (m_refresh)
        m_refresh();
    ui::showInfo("Range Copy Done!");
    accept();
}

// ---- Voucher Update -----------------------------------------------------------------------------

TdlgVoucherUpdate::TdlgVoucherUpdate(db::Database stk, QWidget *parent) : ui::ModalDialog(parent), m_stk(stk)
{
    setObjectName("dlgVoucherUpdate");
    setWindowTitle("Voucher Update");
    DateTimePicker1 = makeDate(this, "DateTimePicker1");
    DateTimePicker2 = makeDate(this, "DateTimePicker2");
    QString sql = VoucherPaymentsSql;
    // The shared statement marks its dates by position, while this window sets them by name. The
    // replacement needs the exact wording of that condition: if it changes there, nothing is
    // replaced and DFROM and DTO don't exist.
    sql.replace("PYMT_CLOSEDATE >= ? AND PYMT_CLOSEDATE <= ?", "PYMT_CLOSEDATE >= :DFROM AND PYMT_CLOSEDATE <= :DTO");
    m_payments = std::make_unique<db::Query>(stk, sql, this);
    m_payments->setObjectName("tblVoucherUpd");
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_payments,
                                 {ui::column("PYMT_STORE", "Store", 8), ui::column("PYMT_CTRNO", "Counter", 10),
                                  ui::column("PYMT_TRANSNO", "Transaction", 10), ui::column("PYMT_SEQNO", "No.", 6),
                                  ui::column("PYMT_CLOSEDATE", "Close Date", 14),
                                  ui::column("PYMT_PAYAMT", "Amount", 10), ui::column("PYMT_VCID", "Voucher ID", 16),
                                  ui::column("PYMT_VCREFNO", "Voucher Reference", 16),
                                  ui::column("PYMT_VCUPDATE", "Update", 6, ui::EditorKind::CheckBox)});
    Panel1 = progressPanel(this, nullptr, nullptr, &Gauge1);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "Filter");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Update");
    BitBtn3 = ui::makeButton(this, "BitBtn3", "Print");
    BitBtn3->hide();
    BitBtn4 = ui::makeButton(this, "BitBtn4", "Close");
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(ui::makeLabel(this, "Label1", "Select Date Range : "));
    top->addWidget(DateTimePicker1);
    top->addWidget(ui::makeLabel(this, "Label2", "To"));
    top->addWidget(DateTimePicker2);
    top->addWidget(BitBtn1);
    top->addStretch(1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(wwDBGrid1, 1);
    v->addWidget(Panel1);
    v->addLayout(ui::buttonRow({BitBtn2, BitBtn3, BitBtn4}));
    resize(ui::gridFullWidth(wwDBGrid1) + 30, 480);
    // Runs last because it needs the pickers and the query; the window opens with its list already
    // read.
    BitBtn1Click();
}

// Defined here because the header only declares db::Query, and deleting through unique_ptr needs
// the full type.
TdlgVoucherUpdate::~TdlgVoucherUpdate() = default;

// Both bounds are midnights and both are included: 1 to 3 March takes payments stamped 00:00 on
// any of the three days. If the read fails, the title keeps its earlier count.
void TdlgVoucherUpdate::BitBtn1Click()
{
    m_payments->close();
    m_payments->paramByName("DFROM").setValue(QDateTime(DateTimePicker1->date(), QTime(0, 0)));
    m_payments->paramByName("DTO").setValue(QDateTime(DateTimePicker2->date(), QTime(0, 0)));
    try {
        m_payments->open();
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    }
    m_payments->fieldByName("PYMT_CLOSEDATE").setDisplayFormat("dd/mm/yyyy");
    m_payments->fieldByName("PYMT_PAYAMT").setDisplayFormat("#0.00");
    setWindowTitle("Voucher Update - " + QString::number(m_payments->recordCount()) + " record found");
}

// Close is among them because the update pumps events, and a click on it would otherwise end the
// window during the run.
void TdlgVoucherUpdate::enableButtons(bool on)
{
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setEnabled(on);
}

// Takes the range from the pickers as they stand now, which may differ from the rows listed if the
// dates were changed without pressing Filter.
void TdlgVoucherUpdate::BitBtn2Click()
{
    Gauge1->setValue(0);
    Panel1->show();
    enableButtons(false);
    try {
        ui::RunGuard run(this);
        // Lets the panel and the disabled buttons be painted before the work begins, ahead of the
        // first progress call.
        run.pump();
        UpdateVoucherUsage(m_stk, DateTimePicker1->date(), DateTimePicker2->date(), Now().date(),
                           [this](int visited, int total) {
                               Gauge1->setValue(percent(visited, total));
                               ui::pumpUnderRun(this);
                           });
    } catch (const db::DbError &e) {
        // the pass was rolled back whole: a rerun counts each payment once
        Panel1->hide();
        enableButtons(true);
        ui::showError(e.text());
        return;
    }
    ui::showInfo("Voucher Update Done!");
    Panel1->hide();
    enableButtons(true);
    // Reads the list again so that the Update column shows the payments as the pass left them.
    BitBtn1Click();
}
