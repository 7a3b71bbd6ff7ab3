/*
 * Builds the window that edits stores' monthly expenses as a tree: a caption for each filtered
 * store, its expense rows beneath and a footer of sums. Data comes through m_data; the filter, the
 * factor boxes, an import and a posted row all end in BuildTree, which draws the tree afresh from
 * the store query and the expense table. Filter, import, export and close first call submit on the
 * tree and stop if the cell being edited is refused. The Settings page supplies column names and
 * profit factors, and m_settingsRead keeps their stored values so that a save can tell what the
 * user changed.
 */
#include "masters/frm_StoreExpenses.h"

#include "platform/files/TextFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Session.h"
#include "shell/Clock.h"
#include "shell/GridExport.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The number is padded to two digits: 3 gives "M_EXPENSES_03". The columns, the sums and the
// headers all find their fields through this name, so the padding must match the table.
QString expenseField(int n)
{
    return QString("M_EXPENSES_%1").arg(n, 2, 10, QChar('0'));
}

// The order here fixes the grid positions: store, month and year at 0 to 2, the nine expenses at 3
// to 11, then the totals. Only the expenses and M_NETSALES_01 are left without ReadOnly, so those
// are the cells a user can type in.
std::vector<ui::GridColumn> expenseColumns()
{
    using ui::EditorKind;
    std::vector<ui::GridColumn> c = {ui::column("M_STORE", "Store", 7, EditorKind::ReadOnly),
                                     ui::column("M_MONTH", "Month", 7, EditorKind::ReadOnly),
                                     ui::column("M_YEAR", "Year", 6, EditorKind::ReadOnly)};
    for (int n = 1; n <= 9; ++n)
        c.push_back(ui::column(expenseField(n), QString("Expenses %1").arg(n), 11));
    c.push_back(ui::column("M_EXPENSES_SUM", "Total exp", 15, EditorKind::ReadOnly));
    c.push_back(ui::column("M_NETSALES_01", "NetSales", 16));
    c.push_back(ui::column("M_NET_PROFIT", "NetProfit", 14, EditorKind::ReadOnly));
    c.push_back(ui::column("M_NET_PROFIT_SALES", "NetProfit/Sales", 14, EditorKind::ReadOnly));
    c.push_back(ui::column("M_CHANGE", "Change", 16, EditorKind::ReadOnly));
    return c;
}

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = ui::make<QToolButton>(parent, name);
    b->setText(text);
    b->setToolTip(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// Column 0 of the query must hold the code. It is shown with the description but also kept alone
// as the item's data: a row "001", "Main" reads "001  Main" and yields "001". The filter and the
// default store lookup work on that data, not on the shown text.
void fillCodes(QComboBox *combo, db::Query &q, int descColumn)
{
    combo->clear();
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString code = q.rowDisplayText(r, 0);
        combo->addItem(code + "  " + q.rowDisplayText(r, descColumn), code);
    }
}

} // namespace

TfrmStoreExpenses::TfrmStoreExpenses(QWidget *parent) : ui::MdiChildForm(parent)
{
    setObjectName("frmStoreExpenses");
    setWindowTitle("Store Expenses - Summary chart");
    setCloseCommandEnabled(false);
    // Made before the controls, because the rest of the constructor reads settings, code lists and
    // rows through it.
    m_data = std::make_unique<TdmStoreExpenses>();

    auto *outer = new QVBoxLayout(this);
    // ---- top panel ----
    auto *top = ui::make<QWidget>(this, "Panel1");
    auto *bar = new QHBoxLayout(top);
    bar->setContentsMargins(0, 0, 0, 0);
    btnFirst = toolButton(top, "btnFirst", "First");
    btnPrior = toolButton(top, "btnPrior", "Prior");
    btnNext = toolButton(top, "btnNext", "Next");
    btnLast = toolButton(top, "btnLast", "Last");
    btnNew = toolButton(top, "btnNew", "New");
    btnEdit = toolButton(top, "btnEdit", "Edit");
    btnDelete = toolButton(top, "btnDelete", "Delete");
    btnCancel = toolButton(top, "btnCancel", "Cancel");
    btnSave = toolButton(top, "btnSave", "Save");
    btnCopy = toolButton(top, "btnCopy", "Copy");
    btnPaste = toolButton(top, "btnPaste", "Paste");
    btnPrint = toolButton(top, "btnPrint", "Print");
    btnSearch = toolButton(top, "btnSearch", "Search");
    edtSearch = ui::makeEdit(top, "edtSearch", 12);
    edtSearch->setMaximumWidth(fontMetrics().averageCharWidth() * 14);
    btnClose = toolButton(top, "btnClose", "Close");
    for (QToolButton *b : {btnFirst, btnPrior, btnNext, btnLast})
        bar->addWidget(b);
    bar->addSpacing(8);
    // the store list is read-only and has no listing: these stay off
    for (QToolButton *b : {btnNew, btnEdit, btnDelete, btnCancel, btnSave, btnCopy, btnPaste, btnPrint}) {
        b->setEnabled(false);
        bar->addWidget(b);
    }
    bar->addSpacing(8);
    bar->addWidget(btnSearch);
    bar->addWidget(edtSearch);
    bar->addStretch(1);
    bar->addWidget(btnClose);
    outer->addWidget(top);

    auto *split = new QSplitter(this);
    outer->addWidget(split, 1);

    // ---- Browse and Job ----
    PageControl1 = ui::make<QTabWidget>(split, "PageControl1");
    auto *browse = ui::make<QWidget>(PageControl1, "TabBrowse");
    auto *browseLayout = new QVBoxLayout(browse);
    browseLayout->setContentsMargins(0, 0, 0, 0);
    dbgExpenses = ui::make<QTreeView>(browse, "dbgExpenses");
    tvExpenses = new ui::TreeGridModel(expenseColumns(), this);
    tvExpenses->setObjectName("tvExpenses");
    tvExpenses->attach(dbgExpenses);
    browseLayout->addWidget(dbgExpenses);
    PageControl1->addTab(browse, "Browse");

    TabJob = ui::make<QWidget>(PageControl1, "TabJob");
    auto *job = new QGridLayout(TabJob);
    memData = ui::make<QPlainTextEdit>(TabJob, "memData");
    memLog = ui::make<QPlainTextEdit>(TabJob, "memLog");
    memLog->setReadOnly(true);
    edtFile = ui::makeEdit(TabJob, "edtFile");
    btnOpenFile = toolButton(TabJob, "btnOpenFile", "...");
    btnImport = ui::makeButton(TabJob, "btnImport", ">>");
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel("File", TabJob));
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(btnOpenFile);
    fileRow->addWidget(btnImport);
    job->addLayout(fileRow, 0, 0, 1, 2);
    job->addWidget(memData, 1, 0);
    job->addWidget(memLog, 1, 1);
    PageControl1->addTab(TabJob, "Job");
    memData->setPlainText("M_STORE,M_MONTH,M_YEAR,M_EXPENSES_01,M_EXPENSES_02,M_NETSALES_01\n"
                          "001,1,2018,100,200,300,400");

    // ---- Properties and Settings ----
    PageControl2 = ui::make<QTabWidget>(split, "PageControl2");
    auto *props = ui::make<QWidget>(PageControl2, "TabProperties");
    auto *propsLayout = new QVBoxLayout(props);
    auto *criteria = new QGroupBox("Filter Criteria", props);
    auto *grid = new QGridLayout(criteria);
    cbStore = ui::makeCheckBox(criteria, "cbStore", "Store");
    cbStoreFrom = ui::make<QComboBox>(criteria, "cbStoreFrom");
    cbStoreTo = ui::make<QComboBox>(criteria, "cbStoreTo");
    cbRegion = ui::makeCheckBox(criteria, "cbRegion", "Region");
    cbRegionCode = ui::make<QComboBox>(criteria, "cbRegionCode");
    cbType = ui::makeCheckBox(criteria, "cbType", "Type");
    cbTypeCode = ui::make<QComboBox>(criteria, "cbTypeCode");
    cbYear = ui::make<QComboBox>(criteria, "cbYear");
    // Editable, so a year outside the listed 2010 to 2029 can still be typed, and the current year
    // set further down does not depend on the list.
    cbYear->setEditable(true);
    for (int y = 2010; y <= 2029; ++y)
        cbYear->addItem(QString::number(y));
    grid->addWidget(cbStore, 0, 0);
    grid->addWidget(cbStoreFrom, 0, 1);
    grid->addWidget(new QLabel("To", criteria), 1, 0, Qt::AlignRight);
    grid->addWidget(cbStoreTo, 1, 1);
    grid->addWidget(cbRegion, 2, 0);
    grid->addWidget(cbRegionCode, 2, 1);
    grid->addWidget(cbType, 3, 0);
    grid->addWidget(cbTypeCode, 3, 1);
    grid->addWidget(new QLabel("Selct Year", criteria), 4, 0);
    grid->addWidget(cbYear, 4, 1);
    propsLayout->addWidget(criteria);
    btnFilter = ui::makeButton(props, "btnFilter", "Filter >");
    btnExcel = ui::makeButton(props, "btnExcel", "Grid -> Excel Out");
    propsLayout->addWidget(btnFilter);
    propsLayout->addWidget(btnExcel);
    propsLayout->addStretch(1);
    PageControl2->addTab(props, "Properties");

    TabSettings = ui::make<QWidget>(PageControl2, "TabSettings");
    auto *settings = new QGridLayout(TabSettings);
    settings->addWidget(new QLabel("NetProfit\nFactor", TabSettings), 0, 2);
    const int ch = fontMetrics().averageCharWidth();
    // The arrays count from 0 while names, labels and setting keys count from 1: edtFactor[0] is
    // named "edtFactor1" and holds EDT_NPF_01. Grid row 0 is taken by the factor heading, so
    // expense n + 1 sits in row n + 1.
    for (int n = 0; n < 9; ++n) {
        settings->addWidget(new QLabel(QString("Expenses %1").arg(n + 1), TabSettings), n + 1, 0);
        edtExpenses[n] = ui::makeEdit(TabSettings, QString("edtExpenses%1").arg(n + 1), 40);
        edtFactor[n] = ui::makeEdit(TabSettings, QString("edtFactor%1").arg(n + 1), 40);
        edtFactor[n]->setMaximumWidth(ch * 8);
        settings->addWidget(edtExpenses[n], n + 1, 1);
        settings->addWidget(edtFactor[n], n + 1, 2);
    }
    settings->addWidget(new QLabel("Sales", TabSettings), 10, 0);
    edtSalesFactor = ui::makeEdit(TabSettings, "edtSalesFactor", 40);
    edtSalesFactor->setMaximumWidth(ch * 8);
    settings->addWidget(edtSalesFactor, 10, 2);
    btnSaveSettings = ui::makeButton(TabSettings, "btnSaveSettings", "Save Settings");
    settings->addWidget(btnSaveSettings, 11, 1, 1, 2);
    settings->setRowStretch(12, 1);
    PageControl2->addTab(TabSettings, "Settings");
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    PageControl2->setMaximumWidth(ch * 48);

    // ---- creation ----
    PageControl1->setCurrentIndex(0);
    PageControl2->setCurrentIndex(0);
    memLog->clear();
    // removeTab takes a page off the tab bar without deleting it. A user without SSETEP therefore
    // still has the name and factor boxes filled behind the scenes, and NameColumns and
    // FactorsChanged can go on reading them.
    if (!UserHasAccess("SJOBEP"))
        PageControl1->removeTab(PageControl1->indexOf(TabJob));
    if (!UserHasAccess("SSETEP"))
        PageControl2->removeTab(PageControl2->indexOf(TabSettings));
    cbYear->setCurrentText(QString::number(Now().date().year()));
    // Each value goes both into its box and into m_settingsRead. The two must start equal, since a
    // later difference between them counts as a change made by the user.
    RunGuarded([this] {
        for (const auto &[key, box] : settingBoxes()) {
            const QString value = m_data->Setting(key);
            m_settingsRead.insert(key, value);
            box->setText(value);
        }
    });
    // Called by hand because the textChanged signals are connected only further down. Connected
    // earlier, they would run it for each factor box as it is filled, on settings that are only
    // half loaded.
    FactorsChanged();
    fillCodes(cbStoreFrom, m_data->tblStoreR(), 1);
    fillCodes(cbStoreTo, m_data->tblStoreR(), 1);
    fillCodes(cbRegionCode, m_data->tblRegionR(), 1);
    fillCodes(cbTypeCode, m_data->tblTypeR(), 1);
    btnFilterClick();
    // findData gives -1 when DEFAULT_STORE is not in the list; max turns that into 0, the first
    // store. The filter above has already run, so this choice takes effect only when the user
    // filters again.
    cbStoreFrom->setCurrentIndex(std::max(0, cbStoreFrom->findData(DEFAULT_STORE)));
    cbStoreTo->setCurrentIndex(std::max(0, cbStoreTo->findData(DEFAULT_STORE)));
    cbRegionCode->setCurrentIndex(0);
    cbTypeCode->setCurrentIndex(0);
    NameColumns();
    tvExpenses->expandAll();
    edtFile->clear();

    connect(btnFirst, &QToolButton::clicked, this, [this] { Move(0); });
    connect(btnPrior, &QToolButton::clicked, this, [this] { Move(1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { Move(2); });
    connect(btnLast, &QToolButton::clicked, this, [this] { Move(3); });
    connect(btnSearch, &QToolButton::clicked, this, [this] { btnSearchClick(); });
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] { btnSearchClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnFilter, &QPushButton::clicked, this, [this] { btnFilterClick(); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(); });
    connect(btnSaveSettings, &QPushButton::clicked, this, [this] { btnSaveSettingsClick(); });
    connect(btnOpenFile, &QToolButton::clicked, this, [this] { btnOpenFileClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    for (QLineEdit *e : edtFactor)
        connect(e, &QLineEdit::textChanged, this, [this] { FactorsChanged(); });
    connect(edtSalesFactor, &QLineEdit::textChanged, this, [this] { FactorsChanged(); });
    // A posted row changes its store's footer, so the tree is built again after the post. The
    // callback holds this window, which is why the destructor has to clear it.
    m_data->tblStoreExpenses().afterPost = [this](db::Dataset &) { BuildTree(); };
}

// Members, m_data among them, are destroyed before the base class deletes the child widgets. The
// callback is cleared and the view taken off its model first, so that neither reaches rows that
// have gone.
TfrmStoreExpenses::~TfrmStoreExpenses()
{
    m_data->tblStoreExpenses().afterPost = nullptr;
    dbgExpenses->setModel(nullptr);
}

void TfrmStoreExpenses::WriteLog(const QString &action)
{
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), windowTitle(), action, AppPath,
                        QString());
}

// Maximises the MDI frame on show; without a frame, or with one already maximised, nothing is
// done.
void TfrmStoreExpenses::FormShow()
{
    if (QMdiSubWindow *frame = subWindow(); frame && !frame->isMaximized())
        frame->showMaximized();
}

void TfrmStoreExpenses::FormActivate()
{
    WriteLog("Activate");
}

void TfrmStoreExpenses::FormClose(bool &canClose)
{
    // A refused cell edit keeps the window open, so the typed value is not lost, and no "Close"
    // line is logged for a close that did not happen.
    if (!tvExpenses->submit()) {
        canClose = false;
        return;
    }
    WriteLog("Close");
}

void TfrmStoreExpenses::btnFilterClick()
{
    // The cell being edited must be stored before the filter replaces the rows under it. If it is
    // refused, the old filter stays in force.
    if (!tvExpenses->submit())
        return;
    StoreFilter f;
    // The codes are passed along whether or not their boxes are ticked; the three flags carry the
    // ticks.
    f.byStore = cbStore->isChecked();
    f.storeFrom = cbStoreFrom->currentData().toString();
    f.storeTo = cbStoreTo->currentData().toString();
    f.byRegion = cbRegion->isChecked();
    f.region = cbRegionCode->currentData().toString();
    f.byType = cbType->isChecked();
    f.type = cbTypeCode->currentData().toString();
    // Read as text because the year items carry no data and a typed year need not be in the list.
    f.year = cbYear->currentText();
    RunGuarded([&] { m_data->Filter(f); });
    // the grid shows what could be opened
    BuildTree();
}

// Each store a caption row with its expense rows beneath and a footer of sums.
void TfrmStoreExpenses::BuildTree()
{
    db::Query &stores = m_data->qryStore();
    db::Table &rows = m_data->tblStoreExpenses();
    QStringList summed;
    for (int n = 1; n <= 9; ++n)
        summed << expenseField(n);
    // The ratio and M_CHANGE columns are left out: adding up the monthly ratios would not give the
    // ratio of the whole. Positions in this list are also the positions in sums, so M_EXPENSES_01
    // is 0 and M_NET_PROFIT is 11.
    summed << "M_EXPENSES_SUM" << "M_NETSALES_01" << "M_NET_PROFIT";
    tvExpenses->beginBuild();
    if (stores.active()) {
        const int storeCount = stores.recordCount();
        const int rowCount = rows.active() ? rows.recordCount() : 0;
        // With the expense table closed this is -1, but rowCount is then 0 and both loops that use
        // it end before reading a row. The stores still get their captions.
        const int storeField = rows.active() ? rows.fieldByName("M_STORE").index() : -1;
        auto text = [&](int r, const char *field) {
            const db::Field *f = stores.findField(field);
            return f ? stores.rowDisplayText(r, f->index()) : QString();
        };
        int next = 0;   // the expense rows are in store order too
        for (int s = 0; s < storeCount; ++s) {
            const QString code = text(s, "M_CODE");
            // One caption is added for each store, also for one without expenses, so the top-level
            // row in the tree equals the row in the store query; SelectStore depends on that.
            // Passing all six texts to a single arg call fills the places in one pass, so a
            // description that happens to hold "%4" is not filled again.
            const int node = tvExpenses->addCaption(
                -1, QString("%1  %2   [%3]   Region: %4   Type: %5   %6")
                        .arg(code, text(s, "M_DESC"), text(s, "M_SHORTDESC"), text(s, "M_REGION"), text(s, "M_TYPE"),
                             text(s, "M_ODESC")));
            // Stores and rows are walked side by side, which works only while both are in
            // ascending code order. With stores 001 and 003 and rows for 001, 001, 002, 003, store
            // 001 takes the first two rows; for 003 this loop passes over the 002 row and the next
            // one takes the last.
            while (next < rowCount && rows.rowValue(next, storeField).toString() < code)
                ++next;
            std::vector<double> sums(summed.size(), 0);
            int count = 0;
            while (next < rowCount && rows.rowValue(next, storeField).toString() == code) {
                tvExpenses->addRecord(node, &rows, next);
                for (int i = 0; i < summed.size(); ++i)
                    sums[size_t(i)] += rows.rowValue(next, rows.fieldByName(summed[i]).index()).toDouble();
                ++count;
                ++next;
            }
            // A store without rows in the chosen year keeps its bare caption, with no footer of
            // zeros.
            if (count == 0)
                continue;
            QStringList footer;
            for (int c = 0; c < tvExpenses->columnCount(); ++c) {
                // The footer needs an entry for every column, so columns that are not summed get
                // an empty text: M_STORE gives -1 and stays blank, M_EXPENSES_01 gives 0 and shows
                // sums[0].
                const int at = int(summed.indexOf(tvExpenses->column(c).field));
                footer << (at >= 0 ? db::formatFloat("#,###,##0.##", sums[size_t(at)]) : QString());
            }
            tvExpenses->addFooter(node, footer);
        }
    }
    tvExpenses->endBuild();
    // The nodes are new after a build, so they are opened again and the headers and hidden columns
    // are set from the name boxes once more.
    tvExpenses->expandAll();
    NameColumns();
}

void TfrmStoreExpenses::NameColumns()
{
    for (int n = 0; n < 9; ++n) {
        // Found by field name rather than by a fixed position, so a column can be moved in
        // expenseColumns without changes here.
        const int column = tvExpenses->columnIndex(expenseField(n + 1));
        const QString caption = edtExpenses[n]->text();
        tvExpenses->setHeaderData(column, Qt::Horizontal, caption);
        // Hidden in the view only: the model keeps the column and BuildTree still sums it.
        dbgExpenses->setColumnHidden(column, caption.isEmpty());
    }
}

// Runs on each change of text in a factor box and passes all ten factors again, not just the
// changed one. The tree is then rebuilt so that the computed columns are drawn with the new
// factors.
void TfrmStoreExpenses::FactorsChanged()
{
    std::array<double, 9> factors{};
    for (int n = 0; n < 9; ++n)
        factors[size_t(n)] = FactorOf(edtFactor[n]->text());
    RunGuarded([&] { m_data->SetFactors(factors, FactorOf(edtSalesFactor->text())); });
    if (m_data->qryStore().active())
        BuildTree();
}

// The row is a position in the store query. An invalid one is ignored; a valid one moves the
// query's cursor and the tree's selection together, so the next Prior or Next starts from what the
// user sees.
void TfrmStoreExpenses::SelectStore(int row)
{
    db::Query &stores = m_data->qryStore();
    if (!stores.active() || row < 0 || row >= stores.recordCount())
        return;
    RunGuarded([&] { stores.setRow(row); });
    const QModelIndex caption = tvExpenses->index(row, 0);
    dbgExpenses->setCurrentIndex(caption);
    dbgExpenses->scrollTo(caption);
}

void TfrmStoreExpenses::Move(int kind)
{
    db::Query &stores = m_data->qryStore();
    if (!stores.active() || stores.isEmpty())
        return;
    const int last = stores.recordCount() - 1;
    // A negative cursor position counts as the first store. Prior and Next stop at the ends
    // instead of wrapping: with 5 stores and the cursor at 4, Next gives min(4, 5) = 4.
    const int at = std::max(0, stores.row());
    SelectStore(kind == 0 ? 0 : kind == 1 ? std::max(0, at - 1) : kind == 2 ? std::min(last, at + 1) : last);
}

void TfrmStoreExpenses::btnSearchClick()
{
    const QString code = edtSearch->text().trimmed();
    if (code.isEmpty())
        return;
    db::Query &stores = m_data->qryStore();
    bool found = false;
    // found starts false, so a closed query or a lookup that breaks off ends in the same message
    // as an unknown code.
    RunGuarded([&] { found = stores.active() && stores.locate("M_CODE", code); });
    if (!found) {
        ui::showError(ExpenseStoreNotFound);
        return;
    }
    // locate has already moved the query's cursor; this brings the tree to the same store.
    SelectStore(stores.row());
}

// The one place that ties a setting key to its box: nine names, nine factors and the sales factor.
// Loading, saving and refreshing all go through it, so a new setting added here takes part in all
// three.
QList<QPair<QString, QLineEdit *>> TfrmStoreExpenses::settingBoxes() const
{
    QList<QPair<QString, QLineEdit *>> boxes;
    for (int n = 0; n < 9; ++n)
        boxes << qMakePair(QString("EDT_EXPENSES_%1").arg(n + 1, 2, 10, QChar('0')), edtExpenses[n]);
    for (int n = 0; n < 9; ++n)
        boxes << qMakePair(QString("EDT_NPF_%1").arg(n + 1, 2, 10, QChar('0')), edtFactor[n]);
    boxes << qMakePair(QString("EDT_NPF_SALES_01"), edtSalesFactor);
    return boxes;
}

// Only the settings the user changed are written, together, each on what
// the user saw: another workstation's change of a setting this user left
// stays; a change of one this user changed too refuses the save, which says
// so, keeps what was typed and shows the others as they are now.
void TfrmStoreExpenses::btnSaveSettingsClick()
{
    QList<QPair<QString, QString>> values;
    for (const auto &[key, box] : settingBoxes())
        values << qMakePair(key, box->text());
    try {
        // The values as read go along with the values as typed, so the two can be compared key by
        // key.
        m_data->SaveSettings(values, m_settingsRead);
    } catch (const db::DbError &e) {
        // the boxes the user left show the settings as they are now; what
        // the user typed stays, and a second Save, made knowing, writes it
        RunGuarded([this] {
            for (const auto &[key, box] : settingBoxes()) {
                const QString value = m_data->Setting(key);
                // The comparison must come before the insert below, which overwrites the value it
                // needs. Say "10" was read and another workstation stored "15": a box still
                // showing "10" changes to "15", while a box where the user typed "12" keeps it. In
                // both cases "15" becomes the value the next save is based on.
                if (box->text() == m_settingsRead.value(key))
                    box->setText(value);
                m_settingsRead.insert(key, value);
            }
        });
        ui::showError(e.text());
        return;
    }
    // Typing in the name boxes triggers nothing, unlike the factors, so the headers take over the
    // new names here.
    NameColumns();
    ui::showInfo("[ SAVE ]");
}

void TfrmStoreExpenses::btnOpenFileClick()
{
    const QString file =
        ui::Dialogs::instance().openFile("Open", QString(), "CSV (Comma Delimited) (*.csv);;All Files (*)");
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    edtFile->setText(file);
    // the program's one text reader: bounded, a UTF-16 file named as such
    QString text;
    // The editor's text is replaced only when the whole file could be read. The import takes its
    // lines from the editor, not from the file, so the user can still correct them first.
    if (RunGuarded([&] { text = files::readTextFile(file); }))
        memData->setPlainText(text);
}

void TfrmStoreExpenses::btnImportClick()
{
    const QString text = memData->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    if (!tvExpenses->submit())
        return;
    memLog->clear();
    btnImport->setEnabled(false);   // one import at a time
    RunGuarded([&] {
        ui::RunGuard run(this);
        // split keeps empty lines, so a line's position in the list is its position in the editor.
        // The two callbacks append to the log and let the window handle events while the import
        // runs.
        m_data->Import(text.split('\n'), [this](const QString &line) { memLog->appendPlainText(line); },
                       [this] { ui::pumpUnderRun(this); });
    });
    // Outside the guarded part, so the button comes back and the tree is rebuilt after a failed
    // import as well.
    btnImport->setEnabled(true);
    BuildTree();
}

void TfrmStoreExpenses::btnExcelClick()
{
    if (!tvExpenses->submit())
        return;
    tvExpenses->expandAll();
    files::ExportTable table = ExportOfTree(*tvExpenses, "Store Expenses");
    // hidden expense columns stay out of the file
    for (int c = tvExpenses->columnCount() - 1; c >= 0; --c) {
        if (!dbgExpenses->isColumnHidden(c))
            continue;
        table.columns.erase(table.columns.begin() + c);
        for (files::ExportRow &r : table.rows) {
            // Caption rows are not laid out by column, so nothing is cut from them.
            if (r.kind == files::ExportRow::Caption)
                continue;
            // A row may hold fewer entries than there are columns, and values and texts may differ
            // in length, so each is checked by itself.
            if (c < r.values.size())
                r.values.removeAt(c);
            if (c < r.texts.size())
                r.texts.removeAt(c);
        }
    }
    ExportWithDialog(table, GridExportFilter());
}
