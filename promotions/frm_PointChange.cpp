/*
 * Runs the point adjustment window as three pages behind a hidden tab bar: result, adjust and
 * reason. SetBrowseMode and bbtnReasonClick change the page and the enabled buttons together, so
 * the two stay in step. A search fills m_list, which both result grids read. A save copies the
 * typed values into one PointAdjustment, checks it, asks for confirmation, runs it on the stock
 * connection and then searches again. The customer query serves the four code boxes and the list's
 * description column alike, and is opened before the first search.
 */
#include "promotions/frm_PointChange.h"
#include "platform/numbers/Numbers.h"
#include "DateBox.h"

#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "promotions/PointAdjustData.h"
#include "shell/Clock.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace promotions;

namespace {

// Upper end of a customer range when nothing else is chosen. Its 20 characters fill the code boxes
// exactly, as customerBox limits them to 20.
const QString TopCustomer = QString(20, 'Z');

// Both result grids are built from this one list, so the screen and the spreadsheet file start
// with the same columns. AD_DESC is the calculated field that bbtnSearchClick adds when the query
// itself does not bring it.
std::vector<ui::GridColumn> listColumns()
{
    ui::GridColumn date = ui::column("AD_TRANSDATE", "Trans.Date", 14);
    date.format = "dd/mm/yyyy";
    ui::GridColumn stamp = ui::column("AD_TRANSDATETIME", "Date Time", 18);
    stamp.format = "dd/mm/yyyy hh:nn:ss";
    return {date, ui::column("AD_STORE", "Store", 6),
            ui::column("AD_CODE", "Code", 16),            ui::column("AD_DESC", "Description", 24),
            ui::column("AD_USERID", "User", 6),           ui::column("AD_POINT", "Point", 10),
            ui::column("AD_REASON", "Reason", 20),        stamp};
}

// Gives an empty code while frmSystem does not exist, so the log and the adjust page can ask for
// it without a check of their own.
QString userCode()
{
    return frmSystem ? frmSystem->UserCode : QString();
}

} // namespace

// Builds in a fixed order: datasets first, since grids and boxes are bound to them, then pages,
// buttons and connections, and at the end the opening of the tables, the browse state and a first
// search.
TfrmPointChange::TfrmPointChange(QWidget *parent) : ui::MdiChildForm(parent)
{
    setObjectName("frmPointChange");
    setWindowTitle("Customer Point Adjust");
    m_app = dmMMGroupAccess->CoMainMenuDBApp();
    m_stk = dmMMGroupAccess->CoMainMenuDBStk();

    // Kept as a member because bbtnSaveClick passes the same filter to CustomersInRange: the
    // customers offered in the boxes and those adjusted are limited by the same rights. The
    // function needs its namespace here, as the member of the same name hides it.
    CustomerFilter = promotions::CustomerFilter(UserHasAccess("NOTDEB"), UserHasAccess("NOTMEM"));
    m_customers = std::make_unique<db::Query>(m_app, CustomerListSql(CustomerFilter));
    m_customers->setObjectName("tblCust");
    m_list = std::make_unique<db::Query>(m_stk, PointListSql);
    m_list->setObjectName("qryList");
    m_reasons = std::make_unique<db::Table>(m_app, "MAS_REASON");
    m_reasons->setObjectName("tblREASON");
    m_reasons->setIndexFieldNames("M_CODE;M_DESC");
    // The range works on the leading index field, so M_CODE has to stay first in the index above.
    // Reasons kept under other codes stay out of the grid and the combo.
    m_reasons->setRange({"POINT"}, {"POINT"});
    // A row typed in the grid gets the code of the range, otherwise it would drop out of the list
    // once posted.
    m_reasons->onNewRecord = [](db::Dataset &d) { d.fieldByName("M_CODE").setValue("POINT"); };

    auto *heading = ui::makeLabel(this, "lblHeading", "CUSTOMER POINT ADJUSTMENT");
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    heading->setFont(bold);

    PageControl1 = ui::make<QTabWidget>(this, "PageControl1");
    // Without tabs the user can change page by the buttons alone, which keeps the enabled buttons
    // matched to the page shown.
    PageControl1->tabBar()->hide();
    TabResult = ui::make<QWidget>(PageControl1, "TabResult");
    TabAdjust = ui::make<QWidget>(PageControl1, "TabAdjust");
    TabReason = ui::make<QWidget>(PageControl1, "TabReason");
    PageControl1->addTab(TabResult, "Result");
    PageControl1->addTab(TabAdjust, "Adjust");
    PageControl1->addTab(TabReason, "Reason");

    // The four boxes made here look up in the same m_customers and hold a plain pointer to it,
    // which the destructor has to take back.
    auto customerBox = [&](QWidget *page, const QString &name) {
        auto *box = ui::make<TLookupComboDg>(page, name);
        box->LookupTable = m_customers.get();
        box->LookupField = "M_CODE";
        box->PartialSearch = true;
        box->setSelected({"M_CODE\t20\tCODE", "M_DESC\t30\tDescription", "M_SHORTDESC\t15\t\"Short Desc\"",
                          "M_CLASS\t8\tClass", "M_TYPE\t8\tType"});
        box->edit()->setMaxLength(20);
        return box;
    };

    // result page
    DateTimePicker1 = makeDate(TabResult, "DateTimePicker1");
    DateTimePicker2 = makeDate(TabResult, "DateTimePicker2");
    LookupComboDg1 = customerBox(TabResult, "LookupComboDg1");
    LookupComboDg2 = customerBox(TabResult, "LookupComboDg2");
    // With the lower box left empty, the first search runs from an empty code to twenty Z's.
    LookupComboDg2->edit()->setText(TopCustomer);
    bbtnSearch = ui::makeButton(TabResult, "bbtnSearch", "[&F] Search");
    bbtnFirst = ui::makeButton(TabResult, "bbtnFirst", "|<");
    bbtnPrior1 = ui::makeButton(TabResult, "bbtnPrior1", "<");
    bbtnNext = ui::makeButton(TabResult, "bbtnNext", ">");
    bbtnLast = ui::makeButton(TabResult, "bbtnLast", ">|");
    bbtnExcelOut = ui::makeButton(TabResult, "bbtnExcelOut", "Excel Out");
    wwDBGrid1 = ui::makeDataGrid(TabResult, "wwDBGrid1", *m_list, listColumns());
    // Shares the dataset with wwDBGrid1 and is left out of the layout; bbtnExcelOutClick hands it
    // to GridToCsv.
    wwDBGrid2 = ui::makeDataGrid(TabResult, "wwDBGrid2", *m_list, listColumns());
    wwDBGrid2->hide();
    {
        auto *g = new QGridLayout;
        g->addWidget(ui::makeLabel(TabResult, "Label1", "Trans.Date"), 0, 0);
        g->addWidget(DateTimePicker1, 0, 1);
        g->addWidget(ui::makeLabel(TabResult, "Label2", "To"), 0, 2);
        g->addWidget(DateTimePicker2, 0, 3);
        g->addWidget(ui::makeLabel(TabResult, "Label3", "Customer"), 1, 0);
        g->addWidget(LookupComboDg1, 1, 1);
        g->addWidget(ui::makeLabel(TabResult, "Label4", "To"), 1, 2);
        g->addWidget(LookupComboDg2, 1, 3);
        g->addWidget(bbtnSearch, 1, 4);
        g->setColumnStretch(5, 1);
        auto *nav = ui::buttonRow({bbtnFirst, bbtnPrior1, bbtnNext, bbtnLast, bbtnExcelOut}, Qt::AlignLeft);
        auto *v = new QVBoxLayout(TabResult);
        v->addLayout(g);
        v->addLayout(nav);
        v->addWidget(wwDBGrid1, 1);
    }

    // adjust page
    DateTimePicker3 = makeDate(TabAdjust, "DateTimePicker3");
    edtUser = ui::makeEdit(TabAdjust, "edtUser");
    edtUser->setReadOnly(true);
    LookupCboDgStrCust = customerBox(TabAdjust, "LookupCboDgStrCust");
    LookupCboDgEndCust = customerBox(TabAdjust, "LookupCboDgEndCust");
    dbclReason = ui::make<QComboBox>(TabAdjust, "dbclReason");
    dbclReason->setEditable(true);
    dbclReason->lineEdit()->setMaxLength(20);
    cbPoint = ui::make<QComboBox>(TabAdjust, "cbPoint");
    // The order matters: bbtnNewClick selects index 0 to start from "+", and bbtnSaveClick passes
    // the chosen text itself to PointsOf.
    cbPoint->addItems({"+", "-"});
    edtPoint = ui::makeEdit(TabAdjust, "edtPoint", 9);
    // read by the one conversion at Save, which names the field (a key
    // filter dropped the decimal point the points keep, and "12,5" became 125)
    ui::markNumberBox(edtPoint, QStringLiteral("Point"), PointsAllowed, QStringLiteral("bbtnSave"));
    edtPoint->setAlignment(Qt::AlignRight);
    Memo_ErrLog = ui::make<QPlainTextEdit>(TabAdjust, "Memo_ErrLog");
    Memo_ErrLog->setReadOnly(true);
    {
        auto *grid = ui::fieldGrid({{"Trans.Date", DateTimePicker3, "Label5"},
                                    {"User", edtUser, "Label6"},
                                    {"Customer", ui::sideBySide(TabAdjust, {LookupCboDgStrCust,
                                                                            ui::makeLabel(TabAdjust, "Label7", "To"),
                                                                            LookupCboDgEndCust}),
                                     "Label8"},
                                    {"Reason", dbclReason, "Label9"},
                                    {"Point ADJUST", ui::sideBySide(TabAdjust, {edtPoint, cbPoint}), "Label10"}});
        grid->setColumnStretch(2, 1);
        auto *v = new QVBoxLayout(TabAdjust);
        v->addLayout(grid);
        v->addWidget(Memo_ErrLog, 1);
    }

    // reason page
    DBNavigator1 = new TDBNavigator("DBNavigator1", TabReason);
    DBNavigator1->setDataSource(m_reasons.get());
    dbgReason = ui::makeDataGrid(TabReason, "dbgReason", *m_reasons, {ui::column("M_DESC", "REASON", 40)}, true);
    {
        auto *v = new QVBoxLayout(TabReason);
        v->addWidget(DBNavigator1, 0, Qt::AlignLeft);
        v->addWidget(dbgReason, 1);
    }

    bbtnNew = ui::makeButton(this, "bbtnNew", "&ADJUST");
    bbtnSave = ui::makeButton(this, "bbtnSave", "&Save");
    bbtnCancel = ui::makeButton(this, "bbtnCancel", "Canc&el");
    bbtnReason = ui::makeButton(this, "bbtnReason", "&Reason");
    bbtnClose = ui::makeButton(this, "bbtnClose", "&Close");
    auto *v = new QVBoxLayout(this);
    v->addWidget(heading);
    v->addWidget(PageControl1, 1);
    v->addLayout(ui::buttonRow({bbtnNew, bbtnSave, bbtnCancel, bbtnReason, bbtnClose}));

    connect(bbtnSearch, &QPushButton::clicked, this, [this] { bbtnSearchClick(); });
    connect(bbtnFirst, &QPushButton::clicked, this, [this] { m_list->first(); });
    // On the first row, row 0, the click does nothing instead of moving before the start.
    connect(bbtnPrior1, &QPushButton::clicked, this, [this] {
        if (m_list->row() > 0)
            m_list->prior();
    });
    connect(bbtnNext, &QPushButton::clicked, this, [this] { m_list->next(); });
    connect(bbtnLast, &QPushButton::clicked, this, [this] { m_list->last(); });
    connect(bbtnExcelOut, &QPushButton::clicked, this, [this] { bbtnExcelOutClick(); });
    connect(bbtnNew, &QPushButton::clicked, this, [this] { bbtnNewClick(); });
    connect(bbtnSave, &QPushButton::clicked, this, [this] { bbtnSaveClick(); });
    connect(bbtnCancel, &QPushButton::clicked, this, [this] { bbtnCancelClick(); });
    connect(bbtnReason, &QPushButton::clicked, this, [this] { bbtnReasonClick(); });
    connect(bbtnClose, &QPushButton::clicked, this, [this] { close(); });

    // A failed open is reported and the window still comes up. When the customers fail, the
    // reasons are not opened and the combo stays empty, because the rest of the block is skipped.
    try {
        m_customers->open();
        m_reasons->open();
        LoadReasons();
    } catch (const db::DbError &e) {
        ui::showError(e.text() + "\r" + m_customers->sql());
    }
    SetBrowseMode(true);
    bbtnSearchClick();
}

// The boxes are child widgets, deleted by the QWidget base after the members of this class are
// gone. Taking the pointer back here keeps them from holding a freed m_customers in between.
TfrmPointChange::~TfrmPointChange()
{
    for (TLookupComboDg *box : {LookupComboDg1, LookupComboDg2, LookupCboDgStrCust, LookupCboDgEndCust})
        box->LookupTable = nullptr;
}

void TfrmPointChange::writeLog(const QString &action)
{
    TryWriteStockLog("#2  ", userCode(), windowTitle(), action, AppPath, QString());
}

void TfrmPointChange::FormActivate()
{
    coverBackground();
    writeLog("Activate");
}

// Logs the close and leaves the flag alone, so nothing here holds the window open.
void TfrmPointChange::FormClose(bool &)
{
    writeLog("Close");
}

void TfrmPointChange::log(const QString &line)
{
    Memo_ErrLog->appendPlainText(line);
}

// Walks m_reasons from first to last, so it has to be open. The combo gets the reasons in index
// order, by M_DESC within the one code of the range.
void TfrmPointChange::LoadReasons()
{
    dbclReason->clear();
    m_reasons->first();
    while (!m_reasons->eof()) {
        dbclReason->addItem(m_reasons->fieldByName("M_DESC").asString());
        m_reasons->next();
    }
    // Puts the table back on its first row for the reason grid. A combo box makes the first item
    // added to it current, so the selection is taken off again and no reason is chosen unasked.
    m_reasons->first();
    dbclReason->setCurrentIndex(-1);
}

// Closes the list, sets the parameters from the result page and opens it again. The grids are held
// still until the method returns. If the open fails, the error is shown.
void TfrmPointChange::bbtnSearchClick()
{
    db::DisableControls frozen(*m_list);
    m_list->close();
    m_list->paramByName("STORE").setValue(DEFAULT_STORE);
    // Both bounds are midnight at the start of the chosen day: 1 March to 5 March gives 1 March
    // 00:00 and 5 March 00:00.
    m_list->paramByName("DFROM").setValue(QDateTime(DateTimePicker1->date(), QTime(0, 0)));
    m_list->paramByName("DTO").setValue(QDateTime(DateTimePicker2->date(), QTime(0, 0)));
    m_list->paramByName("CFROM").setValue(LookupComboDg1->text());
    m_list->paramByName("CTO").setValue(LookupComboDg2->text());
    try {
        // Added on the first search, before the open, and found again on later ones, so the field
        // and its handler are set up once. The handler looks the code up in m_customers and
        // thereby moves that query's current row. A code missing there, for instance one the
        // customer filter leaves out, gets an empty description.
        if (!m_list->findField("AD_DESC")) {
            db::Field &desc = m_list->addCalculatedField("AD_DESC", QMetaType::QString, 40);
            Q_UNUSED(desc);
            m_list->onCalcFields = [this](db::Dataset &d) {
                const QString code = d.fieldByName("AD_CODE").asString();
                d.fieldByName("AD_DESC").setValue(m_customers->locate("M_CODE", code)
                                                      ? m_customers->fieldByName("M_DESC").asString()
                                                      : QString());
            };
        }
        m_list->open();
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
}

// Stops without a message when AnyCustomerBalance finds none. The file takes what the last search
// loaded, not dates or codes typed since.
void TfrmPointChange::bbtnExcelOutClick()
{
    try {
        if (!AnyCustomerBalance(m_stk))
            return;
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    }
    const QString file =
        ui::Dialogs::instance().saveFile("Excel Out", AppPath, "CSV (MS-DOS) (*.csv);;All Files (*.*)");
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    try {
        GridToCsv(wwDBGrid2, file);
    } catch (const std::exception &e) {
        ui::showError(QString::fromStdString(e.what()));
        return;
    }
    ui::showInfo("Excel [OUT] done");
}

// Resets the adjust page completely, so nothing from an earlier or cancelled adjustment carries
// over. The points start at "0", which bbtnSaveClick treats as nothing to do.
void TfrmPointChange::bbtnNewClick()
{
    DateTimePicker3->setDate(Now().date());
    edtUser->setText(userCode());
    LookupCboDgStrCust->edit()->clear();
    LookupCboDgEndCust->edit()->setText(TopCustomer);
    dbclReason->setCurrentIndex(-1);
    dbclReason->setEditText(QString());
    cbPoint->setCurrentIndex(0);
    edtPoint->setText("0");
    Memo_ErrLog->clear();
    SetBrowseMode(false);
    DateTimePicker3->setFocus();
}

void TfrmPointChange::bbtnSaveClick()
{
    // the typed points first: a figure that is none is refused naming the
    // field whatever else stops the run; "0" stops it without a word
    const QString pointsText = edtPoint->text().trimmed();
    // Just the exact text "0" ends here; an empty box or "0.0" goes on to PointsOf.
    if (pointsText == "0")
        return;
    double points = 0;
    try {
        points = PointsOf(pointsText, cbPoint->currentText());
    } catch (const numbers::Refused &e) {
        ui::showError(e.text());
        return;
    }
    // An answer of "N" stops the run before anything is read or written, with the reason in the
    // log box; any other answer lets it go on.
    if (CustCalculate(AppPath + "/Setup.ini") == "N") {
        log(ErrorLogLine);
        log(PointNotCalculatedLine);
        return;
    }
    // Taken from the boxes once. The duplicate check, the question and the run all work from this
    // copy, although AdjustPoints lets events through while it runs.
    PointAdjustment a;
    a.date = DateTimePicker3->date();
    a.store = DEFAULT_STORE;
    a.user = userCode();
    a.fromCode = LookupCboDgStrCust->text();
    a.toCode = LookupCboDgEndCust->text();
    a.reason = dbclReason->currentText().trimmed();
    a.points = points;
    try {
        if (PointDuplicate(m_stk, a)) {
            ui::showError(PointDuplicateMessage);
            log(ErrorLogLine);
            log("1) " + PointDuplicateMessage);
            return;
        }
        if (ui::Dialogs::instance().message("Are you sure want to Point [ADJUST] " + QString::number(a.points, 'f', 0)
                                                + " ?",
                                            ui::MsgType::Confirmation, ui::Ok | ui::Cancel)
            != ui::Ok)
            return;
        // Fetched after the confirmation from the application connection; the adjustments
        // themselves go to the stock connection.
        const QStringList codes = CustomersInRange(m_app, CustomerFilter, a.fromCode, a.toCode);
        // Declared outside the inner try so that the lines gathered before a failure can still be
        // written to the log box. The handler then throws on, and the outer one reports a database
        // error.
        QStringList lines;
        try {
            // Ends with the inner block, also on an exception, so the guard is released before the
            // lines are logged.
            ui::RunGuard run(this);
            AdjustPoints(m_stk, codes, a, &lines, [&](const QString &code) {
                ui::pumpUnderRun(this);
                if (beforeLogStep)
                    beforeLogStep(code);
            });
        } catch (...) {
            for (const QString &l : lines)
                log(l);
            throw;
        }
        for (const QString &l : lines)
            log(l);
    } catch (const db::DbError &e) {
        // the run was rolled back whole: it can be repeated as it stands
        ui::showError(e.text());
        log(ErrorLogLine);
        log(e.text());
        return;
    }
    // The search uses the dates and codes of the result page, not those just adjusted, so new rows
    // show when they fall in that range. After a failure neither line is reached and the adjust
    // page stays as typed.
    bbtnSearchClick();
    SetBrowseMode(true);
}

// Nothing has been written at this point, and bbtnNewClick clears the typed values the next time.
void TfrmPointChange::bbtnCancelClick()
{
    SetBrowseMode(true);
}

// Browse shows the result page with Adjust and Reason enabled; otherwise the adjust page is shown
// with Save and Cancel. Close is left enabled in both.
void TfrmPointChange::SetBrowseMode(bool browse)
{
    PageControl1->setCurrentWidget(browse ? TabResult : TabAdjust);
    bbtnNew->setEnabled(browse);
    bbtnReason->setEnabled(browse);
    bbtnSave->setEnabled(!browse);
    bbtnCancel->setEnabled(!browse);
}

// Works as a switch. The first click opens the reason page and disables the other three action
// buttons, leaving this one as the way back; the second stores the reasons and returns to the
// result page.
void TfrmPointChange::bbtnReasonClick()
{
    if (PageControl1->currentWidget() != TabReason) {
        bbtnNew->setEnabled(false);
        bbtnSave->setEnabled(false);
        bbtnCancel->setEnabled(false);
        PageControl1->setCurrentWidget(TabReason);
        return;
    }
    try {
        // A reason still being typed is posted before the close. If that or the reopening fails,
        // the reason page stays in front so the entry can be corrected.
        if (m_reasons->state() == db::Dataset::State::Edit || m_reasons->state() == db::Dataset::State::Insert)
            m_reasons->post();
        m_reasons->close();
        m_reasons->open();
        LoadReasons();
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    }
    SetBrowseMode(true);
}
