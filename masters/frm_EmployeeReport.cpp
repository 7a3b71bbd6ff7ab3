/*
 * Shows attendance rows for a period, lets permitted users correct them, and totals overtime per
 * store and per employee. A search fills the data module's tblLog, BuildTree groups its rows into
 * the tree and remembers which rows each footer covers, and UpdateFooters adds up those rows. A
 * saved correction refreshes only the footers, while a changed threshold recomputes the rows and
 * rebuilds the tree. Searching, exporting and closing first submit the cell being edited and stop
 * if it is refused.
 */
#include "masters/frm_EmployeeReport.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Clock.h"
#include "shell/GridExport.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Builds the grid's columns in display order. The five pairs of clock times come from the loop: k
// = 2 gives A_TIME2_IN, captioned "2.In", and A_TIME2_OUT, captioned "2.Out". Date, day and the
// four calculated columns are read-only.
std::vector<ui::GridColumn> attendanceColumns(const QStringList &leaves)
{
    using ui::EditorKind;
    std::vector<ui::GridColumn> c = {ui::column("A_DATE", "Date", 13, EditorKind::ReadOnly),
                                     ui::column("A_Day", "Day", 5, EditorKind::ReadOnly)};
    for (int k = 1; k <= 5; ++k) {
        c.push_back(ui::column(QString("A_TIME%1_IN").arg(k), QString("%1.In").arg(k), 6));
        c.push_back(ui::column(QString("A_TIME%1_OUT").arg(k), QString("%1.Out").arg(k), 6));
    }
    for (const auto &[field, caption] : {std::pair{"A_WORK", "Work"}, {"A_OVER", "Over"}, {"A_SHORT", "Short"},
                                         {"A_OT_TIME", "OT"}})
        // the overtime column also holds its group sums, in bold
        c.push_back(ui::column(field, caption, QString(field) == "A_OT_TIME" ? 9 : 6, EditorKind::ReadOnly));
    ui::GridColumn leave = ui::column("A_LEAVE_REASON", "Leave", 18, EditorKind::DropDown);
    // The blank first entry lets a leave reason be removed again. Codes and words are the same
    // list, so the field stores the reason's description itself, not its M_CODE.
    leave.codes = QStringList{QString()} + leaves;
    leave.words = leave.codes;
    c.push_back(leave);
    c.push_back(ui::column("A_REMARK", "Remark", 30));
    return c;
}

QDateEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *e = ui::make<QDateEdit>(parent, name);
    e->setCalendarPopup(true);
    // Qt's formats use MM for the month and mm for minutes, unlike the dataset formats in the
    // employee windows, where the month is mm.
    e->setDisplayFormat("dd/MM/yyyy");
    return e;
}

QTimeEdit *timeEdit(QWidget *parent, const QString &name, const QTime &time)
{
    auto *e = ui::make<QTimeEdit>(parent, name);
    e->setDisplayFormat("HH:mm");
    // The time is set before the constructor connects timeChanged, so showing the loaded
    // thresholds does not start a recalculation.
    e->setTime(time);
    return e;
}

} // namespace

TfrmEmployeeReport::TfrmEmployeeReport(QWidget *parent) : ui::MdiChildForm(parent)
{
    setObjectName("frmEmployeeReport");
    setWindowTitle("Employee Report");
    setCloseCommandEnabled(true);
    // The data module comes first because the navigator, the choosers, the leave list and the
    // thresholds below all read from it.
    m_data = std::make_unique<TdmEmployeeReport>();
    // Only users with the CHGMAS right may correct attendance; the navigator takes its read-only
    // state from the same flag.
    m_data->SetWritable(UserHasAccess("CHGMAS"));

    auto *outer = new QVBoxLayout(this);
    auto *filters = new QGridLayout;
    dtpFrom = dateEdit(this, "dtpFrom");
    dtpTo = dateEdit(this, "dtpTo");
    cbStore = ui::makeCheckBox(this, "cbStore", "Store : ");
    cbStoreCode = ui::make<QComboBox>(this, "cbStoreCode");
    rbEmployee = ui::make<QRadioButton>(this, "rbEmployee");
    rbEmployee->setText("Employee : ");
    cbEmployee = ui::make<QComboBox>(this, "cbEmployee");
    rbCardId = ui::make<QRadioButton>(this, "rbCardId");
    rbCardId->setText("Card Id : ");
    edtCardId = ui::makeEdit(this, "edtCardId", 30);
    cbAll = ui::makeCheckBox(this, "cbAll", "All");
    btnSearch = ui::makeButton(this, "btnSearch", "Search");
    btnExcel = ui::makeButton(this, "btnExcel", "Excel");
    btnClose = ui::makeButton(this, "btnClose", "Close");
    const int ch = fontMetrics().averageCharWidth();
    for (QComboBox *c : {cbStoreCode, cbEmployee})
        c->setMinimumWidth(ch * 44);
    edtCardId->setMaximumWidth(ch * 34);

    auto *dates = new QHBoxLayout;
    dates->addWidget(dtpFrom);
    dates->addWidget(new QLabel("To : ", this));
    dates->addWidget(dtpTo);
    dates->addStretch(1);
    filters->addWidget(new QLabel("Date From : ", this), 0, 0);
    filters->addLayout(dates, 0, 1);
    filters->addWidget(cbStore, 1, 0);
    filters->addWidget(cbStoreCode, 1, 1, Qt::AlignLeft);
    filters->addWidget(rbEmployee, 2, 0);
    filters->addWidget(cbEmployee, 2, 1, Qt::AlignLeft);
    filters->addWidget(rbCardId, 3, 0);
    auto *card = new QHBoxLayout;
    card->addWidget(edtCardId);
    card->addWidget(cbAll);
    card->addStretch(1);
    filters->addLayout(card, 3, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnSearch, btnExcel, btnClose})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // The button column spans the four filter rows, from row 0 to row 3.
    filters->addLayout(buttons, 0, 2, 4, 1);
    filters->setColumnStretch(3, 1);
    outer->addLayout(filters);

    DBNavigator1 = new TDBNavigator("DBNavigator1", this);
    // Rows come from the search alone, so the navigator offers neither inserting nor deleting.
    DBNavigator1->button(TDBNavigator::Insert)->hide();
    DBNavigator1->button(TDBNavigator::Delete)->hide();
    DBNavigator1->setDataSource(&m_data->tblLog());
    DBNavigator1->setReadOnly(!m_data->Writable());
    outer->addWidget(DBNavigator1, 0, Qt::AlignLeft);

    PageControl1 = ui::make<QTabWidget>(this, "PageControl1");
    auto *listPage = ui::make<QWidget>(PageControl1, "TabSheet1");
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    Employee = ui::make<QTreeView>(listPage, "Employee");
    // The leave reasons are gathered before the model is made, since its columns, with the
    // drop-down list, are handed over at construction.
    QStringList leaves;
    db::Query &q = m_data->qryLeave();
    for (int r = 0; r < q.recordCount(); ++r)
        leaves << q.rowDisplayText(r, q.fieldByName("M_DESC").index());
    tvEmployee = new ui::TreeGridModel(attendanceColumns(leaves), this);
    tvEmployee->setObjectName("tvEmployee");
    tvEmployee->attach(Employee);
    listLayout->addWidget(Employee);
    PageControl1->addTab(listPage, "Attendance");

    auto *settings = ui::make<QWidget>(PageControl1, "TabSheet2");
    auto *settingsLayout = new QGridLayout(settings);
    // Must run before the two time edits are created, as they take their starting values from
    // MinHour and OtAfterHour.
    m_data->LoadThresholds();
    edtMinHour = timeEdit(settings, "edtMinHour", m_data->MinHour);
    edtOtAfterHour = timeEdit(settings, "edtOtAfterHour", m_data->OtAfterHour);
    settingsLayout->addWidget(new QLabel("Min Hour (hh:mm) : ", settings), 0, 0);
    settingsLayout->addWidget(edtMinHour, 0, 1);
    settingsLayout->addWidget(new QLabel("OT After Hour (hh:mm) : ", settings), 1, 0);
    settingsLayout->addWidget(edtOtAfterHour, 1, 1);
    settingsLayout->setColumnStretch(2, 1);
    settingsLayout->setRowStretch(2, 1);
    PageControl1->addTab(settings, "Setting");
    outer->addWidget(PageControl1, 1);

    // the choosers
    db::Query &stores = m_data->qryStore();
    // Each entry shows the code and two further columns but carries the bare code as its data. The
    // search reads that data, so the wording can change without affecting it.
    for (int r = 0; r < stores.recordCount(); ++r) {
        const QString code = stores.rowDisplayText(r, 0);
        cbStoreCode->addItem(code + "  " + stores.rowDisplayText(r, 1) + "  " + stores.rowDisplayText(r, 2), code);
    }
    // findData gives -1 when the default store is not in the list; max turns this into 0, the
    // first store. A default found at index 3 stays 3.
    cbStoreCode->setCurrentIndex(std::max(0, cbStoreCode->findData(DEFAULT_STORE)));
    db::Query &people = m_data->qryEmployee();
    for (int r = 0; r < people.recordCount(); ++r) {
        const QString code = people.rowDisplayText(r, 0);
        cbEmployee->addItem(code + "  " + people.rowDisplayText(r, 1) + "  " + people.rowDisplayText(r, 2), code);
    }

    const QDate today = Now().date();
    // The period starts as the current month so far: on 17 March it runs from 1 March to 17 March.
    dtpFrom->setDate(QDate(today.year(), today.month(), 1));
    dtpTo->setDate(today);
    edtCardId->clear();
    cbStore->setChecked(true);
    // The two radio buttons have the same parent, so Qt keeps them exclusive; checking one clears
    // the other.
    rbEmployee->setChecked(true);
    PageControl1->setCurrentIndex(0);

    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(edtMinHour, &QTimeEdit::timeChanged, this, [this] { ThresholdsChanged(); });
    connect(edtOtAfterHour, &QTimeEdit::timeChanged, this, [this] { ThresholdsChanged(); });
    // A saved correction can change the overtime, so the sums are renewed. The tree is not
    // rebuilt, which keeps the user's place and the collapsed groups.
    m_data->tblLog().afterPost = [this](db::Dataset &) { UpdateFooters(); };
    BuildTree();
}

// The member m_data is destroyed before the child widgets, which go in QWidget's destructor. The
// hook, the tree's model and the navigator are therefore detached from its table first.
TfrmEmployeeReport::~TfrmEmployeeReport()
{
    m_data->tblLog().afterPost = nullptr;
    Employee->setModel(nullptr);
    DBNavigator1->setDataSource(nullptr);
}

void TfrmEmployeeReport::WriteLog(const QString &action)
{
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), windowTitle(), action, AppPath,
                        QString());
}

void TfrmEmployeeReport::FormShow()
{
    // subWindow() is null when the form is not inside an MDI area; the test also avoids maximizing
    // a frame twice.
    if (QMdiSubWindow *frame = subWindow(); frame && !frame->isMaximized())
        frame->showMaximized();
}

void TfrmEmployeeReport::FormActivate()
{
    WriteLog("Activate");
}

void TfrmEmployeeReport::FormClose(bool &canClose)
{
    // a correction being typed is saved or refused before the window goes
    if (!tvEmployee->submit()) {
        canClose = false;
        return;
    }
    // This is where the thresholds are saved. ThresholdsChanged only applies them to the rows on
    // screen, so a refused close saves nothing.
    m_data->MinHour = edtMinHour->time();
    m_data->OtAfterHour = edtOtAfterHour->time();
    m_data->SaveThresholds();
    WriteLog("Close");
}

void TfrmEmployeeReport::btnCloseClick()
{
    close();
}

void TfrmEmployeeReport::btnSearchClick()
{
    if (!tvEmployee->submit())
        return;
    AttendanceSearch s;
    // All filter values are passed on whether or not they are in use; the flags byStore, all and
    // byCard tell Search which ones count.
    s.from = dtpFrom->date();
    s.to = dtpTo->date();
    s.byStore = cbStore->isChecked();
    s.store = cbStoreCode->currentData().toString();
    s.all = cbAll->isChecked();
    s.byCard = rbCardId->isChecked();
    s.employee = cbEmployee->currentData().toString();
    s.card = edtCardId->text();
    RunGuarded([&] {
        QString message;
        // If Search refuses the input its message is shown and the tree is not rebuilt.
        if (!m_data->Search(s, &message)) {
            ui::showError(message);
            return;
        }
        BuildTree();
    });
}

void TfrmEmployeeReport::ThresholdsChanged()
{
    // Recompute takes no arguments, so both thresholds must be in the data module before the call.
    // No new search is made; the tree is rebuilt from the rows already loaded.
    m_data->MinHour = edtMinHour->time();
    m_data->OtAfterHour = edtOtAfterHour->time();
    RunGuarded([this] {
        m_data->Recompute();
        BuildTree();
    });
}

// Rows grouped by name, then by store, each group with its count and a footer
// of the overtime's sum.
void TfrmEmployeeReport::BuildTree()
{
    db::Table &t = m_data->tblLog();
    const int name = t.fieldByName("A_NAME").index();
    const int store = t.fieldByName("A_STORE").index();
    // The remembered footers hold node numbers of the previous tree, which mean nothing once a new
    // one is begun.
    m_footers.clear();
    tvEmployee->beginBuild();
    const int count = t.recordCount();
    int r = 0;
    // Groups are runs of equal neighbours, so tblLog must be ordered by name and then by store;
    // otherwise a name would appear in several groups. For Ann/S1, Ann/S1, Ann/S2, Bob/S1 the
    // first pass has r = 0 and end = 3, giving "Record 3" for Ann with stores of 2 and 1 rows, and
    // the next starts at r = 3.
    while (r < count) {
        const QString person = t.rowValue(r, name).toString();
        int end = r;
        while (end < count && t.rowValue(end, name).toString() == person)
            ++end;
        const int personNode =
            tvEmployee->addCaption(-1, "Name : " + person + "    Record " + QString::number(end - r));
        Footer personFooter{-1, {}};
        int s = r;
        while (s < end) {
            const QString shop = t.rowValue(s, store).toString();
            int stop = s;
            while (stop < end && t.rowValue(stop, store).toString() == shop)
                ++stop;
            const int storeNode =
                tvEmployee->addCaption(personNode, "Store : " + shop + "    Record " + QString::number(stop - s));
            Footer storeFooter{-1, {}};
            for (int i = s; i < stop; ++i) {
                // The row's position is noted for both the store and the person, so each footer
                // can be summed independently. These are positions in tblLog, valid only while its
                // rows stay in the same order.
                tvEmployee->addRecord(storeNode, &t, i);
                storeFooter.rows.push_back(i);
                personFooter.rows.push_back(i);
            }
            // Added after the records so that it closes the group, with no texts yet;
            // UpdateFooters fills them in once the tree is complete.
            storeFooter.node = tvEmployee->addFooter(storeNode, {});
            m_footers.push_back(storeFooter);
            s = stop;
        }
        personFooter.node = tvEmployee->addFooter(personNode, {});
        m_footers.push_back(personFooter);
        r = end;
    }
    tvEmployee->endBuild();
    UpdateFooters();
    tvEmployee->expandAll();
}

// Sums the numeric A_OT field, not the text shown in A_OT_TIME, in whole seconds: rows of 5400 and
// 1800 seconds make 7200 before HoursText formats the total. An empty m_footers, as after a search
// without rows, leaves nothing to do.
void TfrmEmployeeReport::UpdateFooters()
{
    db::Table &t = m_data->tblLog();
    const int ot = t.fieldByName("A_OT").index();
    const int column = tvEmployee->columnIndex("A_OT_TIME");
    for (const Footer &f : m_footers) {
        qint64 seconds = 0;
        for (int row : f.rows)
            seconds += DaySeconds(t.rowValue(row, ot).toDouble());
        QStringList texts;
        // A footer needs one text per column, blank except under the overtime. Of the 18 columns
        // built above, that is the one at index 15.
        for (int c = 0; c < tvEmployee->columnCount(); ++c)
            texts << (c == column ? HoursText(seconds) : QString());
        tvEmployee->setFooterTexts(f.node, texts);
    }
}

void TfrmEmployeeReport::btnExcelClick()
{
    // A correction still being typed is saved first, so the workbook agrees with the table; if it
    // is refused, no export takes place.
    if (!tvEmployee->submit())
        return;
    tvEmployee->expandAll();
    ExportWithDialog(ExportOfTree(*tvEmployee, "Employee Report"), WorkbookFilter());
}
