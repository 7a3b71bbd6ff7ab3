/*
 * Shows the store detail records on a dashboard grid, optionally filtered or grouped, and edits
 * the current one on record pages with its rental figures, landlord lines and attachments. One
 * table, tblStoreDetail, drives the grid, the tree of groups, the edits and the footer, so moving,
 * filtering or sorting it in one place changes what the others show. The constructor builds the
 * widgets first, then applies the user's rights, then connects the table's signals, and lastly
 * applies a stored grid layout; each step relies on the ones before it. Handlers that touch data
 * run through RunGuarded and go on only when it reports success. The printed listing works on the
 * same table and adds a landlord table of its own.
 */
#include "masters/frm_StoreDetail.h"

#include "platform/ui/TreeGrid.h"

#include "masters/StoreDetailSet.h"
#include "platform/os/OpenDocument.h"
#include "platform/os/Paths.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridLayoutText.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/CommandRights.h"
#include "shell/CopyDSRec.h"
#include "shell/GridExport.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dlg_SaveLoadGrid.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QMap>
#include <QTreeView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The fields CopyRec carries from one record to another. M_ID and M_STORE are left out, so a
// pasted record keeps its own number and store code, and so are the M_CREATE, M_CHANGE and M_USER
// fields of the footer. Landlord lines and attachments live in other tables and are not part of a
// copy.
const QStringList CopiedFields = {
    "M_DESC",         "M_DESC2",        "M_SHORTDESC",     "M_STATUS",        "M_REGION",     "M_AREA",
    "M_MANAGER",      "M_BRANCH_MANAGER", "M_COUNTER",     "M_COMPUTER",      "M_MALL",       "M_CONDITION",
    "M_TYPE",         "M_START_BUSINESS", "M_DISPLAY_AREA", "M_FLOOR_AREA",   "M_STORE_CAPACITY", "M_SALARY_GROUP",
    "M_SALES_TARGET", "M_RETAIL_FLOOR", "M_RENTAL",        "M_RENTAL_AREA",   "M_RENTAL_TOTAL", "M_DATE_START",
    "M_DATE_END",     "M_AGREEMENT_TERM", "M_BALANCE_TERM", "M_TERM_START",   "M_TERM_END",   "M_MONTH_TO_EX",
    "M_DATE_TO_EX",   "M_MAX_CAP",      "M_RENEWAL_DATE"};

// One column list for three users: the dashboard grid, the tree of groups and the "Group By" box,
// so a column added here appears in all three. The rights code finds the rental columns by their
// field names, not by position.
std::vector<ui::GridColumn> dashboardColumns()
{
    using ui::EditorKind;
    // Every column is read-only because records are edited on the record pages, not in the grid.
    return {ui::column("M_ID", "ID", 15, EditorKind::ReadOnly),
            ui::column("M_STORE", "Store Code", 9, EditorKind::ReadOnly),
            ui::column("M_DESC", "Description", 28, EditorKind::ReadOnly),
            ui::column("M_DESC2", "Other Desc", 20, EditorKind::ReadOnly),
            ui::column("M_SHORTDESC", "Short Desc", 24, EditorKind::ReadOnly),
            ui::column("M_STATUS", "Store Status", 11, EditorKind::ReadOnly),
            ui::column("M_REGION", "Region Group", 11, EditorKind::ReadOnly),
            ui::column("M_AREA", "Area", 8, EditorKind::ReadOnly),
            ui::column("M_TYPE", "Premises Type", 12, EditorKind::ReadOnly),
            ui::column("M_MANAGER", "Manager", 18, EditorKind::ReadOnly),
            ui::column("M_START_BUSINESS", "Start Business", 12, EditorKind::ReadOnly),
            ui::column("M_FLOOR_AREA", "Floor Area", 10, EditorKind::ReadOnly),
            ui::column("M_RENTAL", "Rental", 12, EditorKind::ReadOnly),
            ui::column("M_RENTAL_TOTAL", "Total Rental", 12, EditorKind::ReadOnly),
            ui::column("M_DATE_START", "Date Start", 11, EditorKind::ReadOnly),
            ui::column("M_DATE_END", "Date End", 11, EditorKind::ReadOnly),
            ui::column("M_RENEWAL_DATE", "Renewal issue Date", 17, EditorKind::ReadOnly),
            ui::column("M_CHANGE", "Date Change", 18, EditorKind::ReadOnly),
            ui::column("M_USER", "User", 7, EditorKind::ReadOnly)};
}

QToolButton *barButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = ui::make<QToolButton>(parent, name);
    b->setText(text);
    b->setToolTip(text);
    return b;
}

// Lays out a page whose rows stay at the top left: the stretch below the grid takes the spare
// height and column 4 the spare width. Callers therefore place their labels and controls in
// columns 0 to 3.
QGridLayout *pageGrid(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    outer->addStretch(1);
    grid->setColumnStretch(4, 1);
    return grid;
}

} // namespace

// ---- the listing ----------------------------------------------------------------------------

TdlgStoreDetailDoc::TdlgStoreDetailDoc(db::Dataset *details, QWidget *parent) : TdlgReport(parent)
{
    setObjectName("dlgStoreDetailDoc");
    setWindowTitle("Document");
    // The listing opens its own landlord table, so reading it for print does not move the row the
    // window shows on its landlord page.
    m_landlords = std::make_unique<db::Table>(dmMMGroupAccess->CoMainMenuDB(), "MAS_STORE_LANDLORD");
    // Sorted by record number first, so the landlords of one store stand together, in line order
    // within it.
    m_landlords->setIndexFieldNames("M_ID;M_LINE");
    m_landlords->open();
    ListingCreate("Store Detail", TemplateFolder(LISTING, "Listing"), "Store Detail.rtm", details);
}

TdlgStoreDetailDoc::~TdlgStoreDetailDoc() = default;

// Builds the listing used when no shipped template can be installed: three columns per store, then
// a sub-report with the landlords of that store, linked on M_ID.
report::Template TdlgStoreDetailDoc::DefaultLayout()
{
    report::Template tpl = report::defaultListing(
        "Store Detail Listing", {{"M_STORE", "CODE", 30, {}, report::Align::Left},
                                 {"M_DESC", "DESCRIPTION", 75, {}, report::Align::Left},
                                 {"M_DESC2", "OTHER DESCRIPTION", 75, {}, report::Align::Left}});
    tpl.name = "Store Detail";
    // each record's landlords below it
    report::Band *detail = tpl.band(report::BandKind::Detail);
    report::Element sub;
    sub.kind = report::ElementKind::SubReport;
    sub.name = "ppSubLandlord";
    sub.subReport = "Landlords";
    sub.x = 10;
    // The sub-report starts where the band ended before it grew, so this must be read before the
    // height is raised. The band then gains 6 for a sub-report 5 high, which leaves 1 spare before
    // the next store.
    sub.y = detail->height;
    sub.width = tpl.pageWidth() - 10;
    sub.height = 5;
    detail->height += 6;
    detail->elements.push_back(sub);
    // Makes one small field element of the landlord line. The calls below leave a gap of 1 between
    // fields: the first runs from 0 to 45 and the next starts at 46, then 92, 128 and 147.
    auto text = [](const QString &name, const QString &field, double x, double width) {
        report::Element e;
        e.kind = report::ElementKind::Field;
        e.name = name;
        e.field = field;
        e.x = x;
        e.width = width;
        e.height = 4.5;
        e.font.size = 8;
        return e;
    };
    report::SubReport landlords;
    landlords.name = "Landlords";
    // Must be the name PrepareReport registers the landlord table under, otherwise the sub-report
    // has no data to follow.
    landlords.dataset = "ppDBLandlord";
    // Both sides join on M_ID, so each store prints just its own landlord lines.
    landlords.masterField = "M_ID";
    landlords.detailField = "M_ID";
    report::Band lines;
    lines.kind = report::BandKind::Detail;
    lines.height = 5;
    lines.elements = {text("ppLandlord", "M_LANDLORD", 0, 45), text("ppAddress1", "M_ADDRESS1", 46, 45),
                      text("ppAddress2", "M_ADDRESS2", 92, 35), text("ppPostCode", "M_ADDRESS4", 128, 18),
                      text("ppLandlordPtc", "M_LANDLORD_PTC", 147, 30)};
    landlords.bands.push_back(lines);
    tpl.subReports.push_back(landlords);
    return tpl;
}

// Prefers the shipped template and falls back to the layout built in code, written under the same
// file name, so the next run finds a template that can be edited.
bool TdlgStoreDetailDoc::CreateTemplateWhenMissing(const QString &defaultFile)
{
    const QFileInfo target(defaultFile);
    if (InstallShippedTemplate(target.path(), "Listing", target.fileName()))
        return true;
    report::saveTemplate(DefaultLayout(), os::nativePath(defaultFile));
    return true;
}

void TdlgStoreDetailDoc::PrepareReport(report::Report &report)
{
    // Lends the table to the report. The dialog stays its owner through m_landlords, so the dialog
    // has to outlive the report run.
    report.addDetail("ppDBLandlord", m_landlords.get());
}

// ---- the window -----------------------------------------------------------------------------

TfrmStoreDetail::TfrmStoreDetail(QWidget *parent) : ui::MdiChildForm(parent)
{
    setObjectName("frmStoreDetail");
    setWindowTitle("Store Detail");
    setCloseCommandEnabled(false);
    // The STORRO right is handed to the data module once, here. Afterwards the window asks
    // ReadOnly() instead of testing the right again.
    m_data = std::make_unique<TdmStoreDetail>(UserHasAccess("STORRO"));
    m_designer = UserHasAccess("SDEGRD");
    // Without the group access module there is no layout store and m_layouts stays null, which
    // StartLayouts and RevertToOriginalClick test for.
    if (dmMMGroupAccess)
        m_layouts = std::make_unique<TdmGridLayout>(dmMMGroupAccess->CoMainMenuDBApp());

    auto *outer = new QVBoxLayout(this);
    buildTopBar();
    // buildTopBar keeps no member for its panel, so it is found by object name; renaming "Panel1"
    // there must be matched here.
    outer->addWidget(findChild<QWidget *>("Panel1"));
    // Has to exist before the two build calls below, which use it as the parent of their pages.
    PageControl1 = ui::make<QTabWidget>(this, "PageControl1");
    outer->addWidget(PageControl1, 1);
    buildDashboard();
    buildRecordPages();

    auto *bottom = ui::make<QWidget>(this, "PanelBottom");
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(6, 2, 6, 2);
    // Adds a caption and an empty value label to the footer row and returns the value label for
    // ShowFooter to fill. The minimum width of 20 characters keeps the row from shifting as short
    // and long values alternate.
    auto pair = [&](const QString &caption, const QString &name) {
        row->addWidget(new QLabel(caption, bottom));
        auto *value = ui::makeLabel(bottom, name, QString());
        value->setMinimumWidth(fontMetrics().averageCharWidth() * 20);
        row->addWidget(value);
        return value;
    };
    lblCreate = pair("Date Create", "lblCreate");
    lblChange = pair("Date Change", "lblChange");
    lblUser = pair("User", "lblUser");
    row->addStretch(1);
    outer->addWidget(bottom);

    CopyRec = new TCopyRec(this);
    CopyRec->setObjectName("CopyRec");
    CopyRec->setDataset(&tblStoreDetail());
    CopyRec->Fields = CopiedFields;
    // CopyRec does not make a record by itself; bbtnPasteClick does that through InsertClick, so a
    // new record gets its number and first save in one place.
    CopyRec->AutoInsert = false;

    // rights: rental figures, read-only mode, the layout commands
    const bool rental = UserHasAccess("STORRE");
    // Filled by buildRental with the labels and edits of the two rental amounts, so this must
    // follow buildRecordPages.
    for (QWidget *w : rentalControls)
        w->setVisible(rental);
    // The same right covers the dashboard: a hidden edit would be of little use while the amount
    // still showed in the grid.
    for (int c = 0; c < ui::gridModel(dbgDashboard)->columnCount(); ++c) {
        const QString f = ui::gridModel(dbgDashboard)->column(c).field;
        if (f == "M_RENTAL" || f == "M_RENTAL_TOTAL")
            dbgDashboard->setColumnHidden(c, !rental);
    }
    // Walks m_editors, which the build methods fill. Text and date edits take a read-only state of
    // their own; whatever else is in the list, such as combos and the code table buttons, is
    // disabled as a whole.
    if (m_data->ReadOnly()) {
        DBNavigator1->setReadOnly(true);
        navLandlord->setReadOnly(true);
        for (QWidget *w : m_editors) {
            if (auto *e = qobject_cast<TDBEdit *>(w))
                e->setDatasetReadOnly(true);
            else if (auto *d = qobject_cast<TDBDateEdit *>(w))
                d->setDatasetReadOnly(true);
            else
                w->setEnabled(false);
        }
    }
    // The menu items are greyed here, and the handlers test m_designer once more on their own.
    for (QAction *a : {actRevert, actLoad, actSave, actManager})
        a->setEnabled(m_designer);

    // The opening pages are chosen before the signals below are connected.
    PageControl1->setCurrentWidget(TabDashboard);
    PageControl2->setCurrentWidget(TabGeneral);
    lblFolder->setText("<" + m_data->AttachmentFolder() + ">");

    db::Table &t = tblStoreDetail();
    // Whatever puts the record into edit mode, the navigator included, brings the record page to
    // the front, so nobody types into a record while looking at the dashboard.
    connect(&t, &db::Dataset::stateChanged, this, [this] {
        if (tblStoreDetail().inEditMode())
            ShowRecordPage();
        ShowFooter();
    });
    connect(&t, &db::Dataset::currentRowChanged, this, [this] { ShowFooter(); });
    connect(&t, &db::Dataset::rowChanged, this, [this] { ShowFooter(); });
    // The signals report later changes only, so the footer is filled once by hand for the record
    // already current.
    ShowFooter();
    // Comes last because applying a layout works the filter row, the group box and the grid, and
    // because the built-in layout is taken from the grid as it stands now, with the rental columns
    // already hidden where the right is missing.
    StartLayouts();
}

// Members such as m_data are destroyed before QWidget deletes the child widgets, so without this
// the grids, navigators and edits would outlive the tables they point to. Any new control bound to
// a table needs to be released here or listed in m_editors.
TfrmStoreDetail::~TfrmStoreDetail()
{
    for (QTableView *v : {dbgDashboard, dbgLandlord, dbgAttach})
        v->setModel(nullptr);
    CopyRec->setDataset(nullptr);
    DBNavigator1->setDataSource(nullptr);
    navLandlord->setDataSource(nullptr);
    // Each kind of control has its own form of setDataField. Buttons in the list match none of the
    // three casts and hold no table, so they are passed over.
    for (QWidget *w : m_editors) {
        if (auto *c = qobject_cast<TDBCodeCombo *>(w))
            c->setDataField(nullptr, QString(), {}, {});
        else if (auto *e = qobject_cast<TDBEdit *>(w))
            e->setDataField(nullptr, QString());
        else if (auto *d = qobject_cast<TDBDateEdit *>(w))
            d->setDataField(nullptr, QString());
    }
}

// ---- building -----------------------------------------------------------------------------------

void TfrmStoreDetail::buildTopBar()
{
    // The object name is what the constructor looks the panel up by.
    auto *panel = ui::make<QWidget>(this, "Panel1");
    auto *bar = new QHBoxLayout(panel);
    bar->setContentsMargins(0, 0, 0, 0);
    DBNavigator1 = new TDBNavigator("DBNavigator1", panel);
    DBNavigator1->setDataSource(&tblStoreDetail());
    // These three buttons are hidden on the main navigator, while the landlord navigator keeps its
    // Refresh button.
    for (auto kind : {TDBNavigator::Refresh, TDBNavigator::SaveBookmark, TDBNavigator::RestoreBookmark})
        DBNavigator1->button(kind)->hide();
    // a new record is saved at once (and a record is never deleted: the
    // table refuses it with its message)
    DBNavigator1->beforeAction = [this](TDBNavigator::Button kind) {
        // Insert is taken over: InsertClick makes the record through the data module, and the
        // Abort then stops the navigator from starting an insert of its own on top of it. Other
        // buttons run as usual.
        if (kind == TDBNavigator::Insert) {
            InsertClick();
            throw db::Abort{};
        }
    };
    // nothing to ask before a delete that is always refused
    DBNavigator1->ConfirmDelete = false;
    bar->addWidget(DBNavigator1);
    bbtnCopy = barButton(panel, "bbtnCopy", "Copy");
    bbtnPaste = barButton(panel, "bbtnPaste", "Paste");
    // Stays disabled until bbtnCopyClick has copied a record successfully.
    bbtnPaste->setEnabled(false);
    bar->addWidget(bbtnCopy);
    bar->addWidget(bbtnPaste);
    bar->addSpacing(10);
    edtSearch = ui::makeEdit(panel, "edtSearch", 10);
    edtSearch->setMaximumWidth(fontMetrics().averageCharWidth() * 16);
    edtSearch->setPlaceholderText("Store Code");
    bbtnSearch = barButton(panel, "bbtnSearch", "Search");
    bar->addWidget(edtSearch);
    bar->addWidget(bbtnSearch);
    bar->addSpacing(10);
    lblFolder = ui::makeLabel(panel, "lblFolder", QString());
    bar->addWidget(lblFolder, 1);
    bbtnPrint = barButton(panel, "bbtnPrint", "Print");
    bbtnClose = barButton(panel, "bbtnClose", "Close");
    bar->addWidget(bbtnPrint);
    bar->addWidget(bbtnClose);
    connect(bbtnCopy, &QToolButton::clicked, this, [this] { bbtnCopyClick(); });
    connect(bbtnPaste, &QToolButton::clicked, this, [this] { bbtnPasteClick(); });
    connect(bbtnSearch, &QToolButton::clicked, this, [this] { bbtnSearchClick(); });
    // Enter in the search box does the same as the button.
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] { bbtnSearchClick(); });
    connect(bbtnPrint, &QToolButton::clicked, this, [this] { bbtnPrintClick(); });
    connect(bbtnClose, &QToolButton::clicked, this, [this] { close(); });
}

void TfrmStoreDetail::buildDashboard()
{
    TabDashboard = ui::make<QWidget>(PageControl1, "TabDashboard");
    auto *layout = new QVBoxLayout(TabDashboard);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *buttons = new QHBoxLayout;
    btnGridExport = ui::makeButton(TabDashboard, "btnGridExport", "Grid Export");
    btnGoRecord = ui::makeButton(TabDashboard, "btnGoRecord", "Record >>");
    btnFilter = ui::makeButton(TabDashboard, "btnFilter", "Filter");
    btnFilter->setCheckable(true);
    for (QPushButton *b : {btnGridExport, btnGoRecord, btnFilter})
        buttons->addWidget(b);
    // the dashboard's group box: the records grouped by one column
    cbGroupBy = ui::make<QComboBox>(TabDashboard, "cbGroupBy");
    // Its data is the empty field name, which GroupBy reads as no grouping. The other entries
    // carry their field name as data, and layouts are matched against that data rather than the
    // caption.
    cbGroupBy->addItem("(No Groups)", QString());
    for (const ui::GridColumn &c : dashboardColumns())
        cbGroupBy->addItem(c.caption.trimmed(), c.field);
    buttons->addSpacing(12);
    buttons->addWidget(ui::makeLabel(TabDashboard, "lblGroupBy", "Group By :"));
    buttons->addWidget(cbGroupBy);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    pnlFilter = ui::make<QWidget>(TabDashboard, "pnlFilter");
    auto *filters = new QHBoxLayout(pnlFilter);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->addWidget(new QLabel("Filter:", pnlFilter));
    for (const auto &[field, caption] : {std::pair{"M_STORE", "Store Code"}, {"M_DESC", "Description"},
                                         {"M_STATUS", "Store Status"}, {"M_REGION", "Region Group"},
                                         {"M_AREA", "Area"}, {"M_MANAGER", "Manager"}}) {
        QLineEdit *e = ui::makeEdit(pnlFilter, QString("edtFilter_") + field);
        e->setPlaceholderText(caption);
        // ApplyFilter reads the field back from this property, so a new filter box needs no
        // further code than an entry in the list above.
        e->setProperty("field", QString(field));
        filters->addWidget(e);
        filterEdits << e;
        // The filter is rebuilt on each change of the text, not on Enter.
        connect(e, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    }
    pnlFilter->hide();
    layout->addWidget(pnlFilter);

    // The grid and the tree share this place on the page; GroupBy shows one and hides the other,
    // and the tree starts hidden.
    dbgDashboard = ui::makeDataGrid(TabDashboard, "dbgDashboard", tblStoreDetail(), dashboardColumns());
    layout->addWidget(dbgDashboard, 1);
    tvGrouped = ui::make<QTreeView>(TabDashboard, "tvGrouped");
    tvGroupedModel = new ui::TreeGridModel(dashboardColumns(), this);
    tvGroupedModel->setObjectName("tvGroupedModel");
    tvGroupedModel->attach(tvGrouped);
    tvGrouped->hide();
    layout->addWidget(tvGrouped, 1);
    // The activated signal is sent for a choice by the user and not when code sets the index, so
    // GroupBy can move the box without being called again.
    connect(cbGroupBy, &QComboBox::activated, this,
            [this](int index) { GroupBy(cbGroupBy->itemData(index).toString()); });
    connect(tvGrouped, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click on a group caption has no record behind it and is left to the tree.
        if (tvGroupedModel->kind(index) != ui::TreeGridModel::Kind::Record)
            return;
        // The tree has its own rows, so the table is first moved to the record behind the clicked
        // line; otherwise the record page would show whichever record was current before.
        tblStoreDetail().setRow(tvGroupedModel->datasetRow(index));
        btnGoRecordClick();
    });
    // the groups follow the records shown
    connect(&tblStoreDetail(), &db::Dataset::rowsReset, this, [this] { rebuildGroups(); });
    PageControl1->addTab(TabDashboard, "Store Detail - Dashboard");

    QHeaderView *header = dbgDashboard->horizontalHeader();
    header->setSectionsMovable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    mnuHeader = new QMenu(this);
    mnuHeader->setObjectName("mnuHeader");
    actAutoWidth = mnuHeader->addAction("Column Auto Width", this, [this] { AutoWidthClick(); });
    actAutoWidth->setCheckable(true);
    actColumnFilter = mnuHeader->addAction("Column Filter", this, [this] { ColumnFilterClick(); });
    actColumnFilter->setCheckable(true);
    // expanding and collapsing act on the groups (none while ungrouped)
    actFullExpand = mnuHeader->addAction("Full Expand", this, [this] { FullExpandClick(); });
    actFullCollapse = mnuHeader->addAction("Full Collapse", this, [this] { FullCollapseClick(); });
    // The window opens ungrouped; GroupBy switches both commands on and off from then on.
    actFullExpand->setEnabled(false);
    actFullCollapse->setEnabled(false);
    mnuHeader->addSeparator();
    // the grid designer's commands need SDEGRD, asked whatever reaches them
    const auto designer = [&](const QString &caption, std::function<void()> run) {
        QAction *a = mnuHeader->addAction(caption);
        rights::Command(a, {QStringLiteral("SDEGRD")}, this, std::move(run));
        return a;
    };
    actRevert = designer("Revert To Original", [this] { RevertToOriginalClick(); });
    actLoad = designer("Load Grid Layout", [this] { LoadGridLayoutClick(); });
    actSave = designer("Save Grid Layout", [this] { SaveGridLayoutClick(); });
    actManager = designer("Grid Manager", [this] { GridManagerClick(); });
    mnuHeader->addSeparator();
    actExport = mnuHeader->addAction("Grid Export", this, [this] { GridExportClick(); });
    // The signal gives a position inside the header, while a menu opens at a screen position,
    // hence the conversion.
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint &at) { mnuHeader->popup(header->mapToGlobal(at)); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int c) { TitleClick(c); });
    connect(btnGridExport, &QPushButton::clicked, this, [this] { GridExportClick(); });
    connect(btnGoRecord, &QPushButton::clicked, this, [this] { btnGoRecordClick(); });
    connect(btnFilter, &QPushButton::clicked, this, [this] { ColumnFilterClick(); });
    connect(dbgDashboard, &QTableView::doubleClicked, this, [this] { btnGoRecordClick(); });
}

// Makes an edit bound to the store detail table and enters it in m_editors, which the read-only
// pass and the destructor depend on. A width of 0 or less leaves the size to the layout;
// otherwise, with characters 7 pixels wide on average, a width of 12 gives 7 * 12 + 12 = 96
// pixels.
TDBEdit *TfrmStoreDetail::edit(QWidget *page, const QString &name, const QString &field, int width)
{
    TDBEdit *e = ui::makeDBEdit(page, name, tblStoreDetail(), field);
    if (width > 0)
        e->setFixedWidth(fontMetrics().averageCharWidth() * width + 12);   // as wide as its field
    m_editors << e;
    return e;
}

TDBDateEdit *TfrmStoreDetail::date(QWidget *page, const QString &name, const QString &field)
{
    TDBDateEdit *d = ui::makeDBDateEdit(page, name, tblStoreDetail(), field);
    d->setMaximumWidth(fontMetrics().averageCharWidth() * 14 + 30);
    m_editors << d;
    return d;
}

// codes and words are parallel lists: the entry at one index gives the stored value and the text
// shown for it. Where both are the same list, the text shown is the text stored.
TDBCodeCombo *TfrmStoreDetail::combo(QWidget *page, const QString &name, const QString &field,
                                     const QStringList &codes, const QStringList &words)
{
    auto *c = ui::make<TDBCodeCombo>(page, name);
    c->setDataField(&tblStoreDetail(), field, codes, words);
    c->setMinimumWidth(fontMetrics().averageCharWidth() * 18);
    m_editors << c;
    return c;
}

// Loads a combo from a lookup query, column 0 being the code and column 1 its description. It is
// called when the page is built and again after a code table was edited, and replaces the whole
// list each time.
void TfrmStoreDetail::fillLookup(TDBCodeCombo *c, db::Query &q, const QString &field)
{
    // A blank entry comes first, so a code can be taken out of the record again.
    QStringList codes{QString()}, words{QString()};
    for (int r = 0; r < q.recordCount(); ++r) {
        codes << q.rowDisplayText(r, 0);
        // The code is shown together with its description: code "N" with "North" reads "N  North",
        // while just "N" is stored.
        words << q.rowDisplayText(r, 0) + "  " + q.rowDisplayText(r, 1);
    }
    c->setDataField(&tblStoreDetail(), field, codes, words);
}

void TfrmStoreDetail::buildRecordPages()
{
    TabRecord = ui::make<QWidget>(PageControl1, "TabRecord");
    auto *layout = new QVBoxLayout(TabRecord);
    auto *head = new QGridLayout;
    TDBEdit *id = edit(TabRecord, "edtID", "M_ID", 12);
    id->setDatasetReadOnly(true);   // numbered by the window, never typed
    edtStore = edit(TabRecord, "edtStore", "M_STORE", 8);
    // A store code has at most 6 characters and is kept in capitals.
    edtStore->setMaxLength(6);
    edtStore->setUpperCase(true);
    TDBEdit *status = edit(TabRecord, "edtStatus", "M_STATUS", 12);
    // The completer only offers these words; other text can still be typed.
    status->setCompleter(new QCompleter({"<New>", "Pending", "Cancel"}, status));
    btnSetOpen = ui::makeButton(TabRecord, "btnSetOpen", "Set -> Open");
    head->addWidget(new QLabel("ID", TabRecord), 0, 0);
    head->addWidget(id, 0, 1);
    head->addWidget(new QLabel("Store Code", TabRecord), 0, 2);
    head->addWidget(edtStore, 0, 3);
    head->addWidget(new QLabel("Store Status", TabRecord), 0, 4);
    head->addWidget(status, 0, 5);
    head->addWidget(btnSetOpen, 0, 6);
    head->addWidget(new QLabel("Description", TabRecord), 1, 0);
    head->addWidget(edit(TabRecord, "edtDesc", "M_DESC", 40), 1, 1, 1, 3);
    head->addWidget(new QLabel("Short Desc", TabRecord), 1, 4);
    head->addWidget(edit(TabRecord, "edtShortDesc", "M_SHORTDESC", 24), 1, 5, 1, 2);
    head->addWidget(new QLabel("Other Desc", TabRecord), 2, 0);
    head->addWidget(edit(TabRecord, "edtDesc2", "M_DESC2", 40), 2, 1, 1, 3);
    head->setColumnStretch(7, 1);
    layout->addLayout(head);

    PageControl2 = ui::make<QTabWidget>(TabRecord, "PageControl2");
    // The five pages are made with PageControl2 as their parent, so they follow its creation. The
    // order of the tabs is set by the addTab calls.
    TabGeneral = buildGeneral();
    TabCharacteristic = buildCharacteristic();
    TabRental = buildRental();
    TabLandlord = buildLandlords();
    TabAttach = buildAttachments();
    PageControl2->addTab(TabGeneral, "General detail");
    PageControl2->addTab(TabCharacteristic, "Characteristic detail");
    PageControl2->addTab(TabRental, "Rental detail");
    PageControl2->addTab(TabLandlord, "Landlord detail");
    PageControl2->addTab(TabAttach, "Attchment");
    layout->addWidget(PageControl2, 1);
    PageControl1->addTab(TabRecord, "Record");
    connect(btnSetOpen, &QPushButton::clicked, this, [this] { btnSetOpenClick(); });
}

QWidget *TfrmStoreDetail::buildGeneral()
{
    auto *page = ui::make<QWidget>(PageControl2, "TabGeneral");
    QGridLayout *g = pageGrid(page);
    // Builds one row of label, combo and "..." button. The combo and the button are passed as
    // references to the window's members, so the members are set here and CodeTableClick can
    // refill the combo later.
    auto lookupRow = [&](int row, const QString &caption, TDBCodeCombo *&c, QToolButton *&button, const QString &name,
                         const QString &field, db::Query &q, const QString &table) {
        c = combo(page, name, field, {}, {});
        c->setMinimumWidth(fontMetrics().averageCharWidth() * 34);
        fillLookup(c, q, field);
        button = barButton(page, name + "Set", "...");
        button->setToolTip(caption + " codes");
        // Entered in m_editors so that read-only mode disables it; it opens a code table for
        // editing.
        m_editors << button;
        g->addWidget(new QLabel(caption, page), row, 0);
        g->addWidget(c, row, 1);
        g->addWidget(button, row, 2, Qt::AlignLeft);
        // The table name is captured by value because the click comes long after this call has
        // returned.
        connect(button, &QToolButton::clicked, this, [this, table] { CodeTableClick(table); });
    };
    lookupRow(0, "Region Group", cbRegion, btnRegionSet, "cbRegion", "M_REGION", m_data->qryRegion(), "MAS_REGION");
    lookupRow(1, "Area", cbArea, btnAreaSet, "cbArea", "M_AREA", m_data->qryArea(), "SET_STORE_AREA");
    lookupRow(2, "Premises Type", cbPremises, btnPremisesSet, "cbPremises", "M_TYPE", m_data->qryType(), "SET_TYPE");
    // Puts a blank choice before the values of the named list. The result serves as codes and
    // words alike, so the record holds the text as shown.
    auto listCodes = [this](const QString &key) { return QStringList{QString()} + m_data->List(key); };
    g->addWidget(new QLabel("Manager", page), 3, 0);
    g->addWidget(edit(page, "edtManager", "M_MANAGER", 40), 3, 1);
    g->addWidget(new QLabel("Branch Manager", page), 4, 0);
    g->addWidget(edit(page, "edtBranchManager", "M_BRANCH_MANAGER", 40), 4, 1);
    cbCounter = combo(page, "cbCounter", "M_COUNTER", listCodes("CASHIER_COUNTER"), listCodes("CASHIER_COUNTER"));
    cbComputer = combo(page, "cbComputer", "M_COMPUTER", listCodes("CASHIER_COMPUTER"), listCodes("CASHIER_COMPUTER"));
    g->addWidget(new QLabel("Cash.Counter", page), 5, 0);
    g->addWidget(cbCounter, 5, 1, Qt::AlignLeft);
    g->addWidget(new QLabel("Cash.Computer", page), 6, 0);
    g->addWidget(cbComputer, 6, 1, Qt::AlignLeft);
    g->addWidget(new QLabel("Mall-Type", page), 7, 0);
    // The record holds one letter, or nothing for the blank choice.
    g->addWidget(combo(page, "cbMall", "M_MALL", {"", "O", "N"}, {"", "Old Mall", "New Mall"}), 7, 1, Qt::AlignLeft);
    g->addWidget(new QLabel("Mall Condition", page), 8, 0);
    g->addWidget(combo(page, "cbCondition", "M_CONDITION", {"1", "2", "3"}, {"Good", "OK", "Bad"}), 8, 1,
                 Qt::AlignLeft);
    g->addWidget(new QLabel("Start Business", page), 9, 0);
    g->addWidget(date(page, "dtpStartBusiness", "M_START_BUSINESS"), 9, 1, Qt::AlignLeft);
    return page;
}

QWidget *TfrmStoreDetail::buildCharacteristic()
{
    auto *page = ui::make<QWidget>(PageControl2, "TabCharacteristic");
    QGridLayout *g = pageGrid(page);
    int row = 0;
    for (const auto &[caption, name, field] :
         {std::tuple{"Display Area", "edtDisplayArea", "M_DISPLAY_AREA"}, {"Floor Area", "edtFloorArea", "M_FLOOR_AREA"},
          {"Store Capacity", "edtStoreCapacity", "M_STORE_CAPACITY"},
          {"Sales Target (ROI)", "edtSalesTarget", "M_SALES_TARGET"}}) {
        g->addWidget(new QLabel(caption, page), row, 0);
        // The row advances only after the edit is placed, so the label above and the edit share a
        // row. After the four entries row is 4, where the salary group goes.
        g->addWidget(edit(page, name, field, 14), row++, 1);
    }
    const QStringList groups{"A", "B", "C", "D", "E", "F", "G"};
    g->addWidget(new QLabel("Salary Group", page), row, 0);
    g->addWidget(combo(page, "cbSalaryGroup", "M_SALARY_GROUP", groups, groups), row++, 1, Qt::AlignLeft);
    const QStringList floors = QStringList{QString()} + m_data->List("RETAIL_FLOOR");
    cbRetailFloor = combo(page, "cbRetailFloor", "M_RETAIL_FLOOR", floors, floors);
    g->addWidget(new QLabel("Retail Floor", page), row, 0);
    g->addWidget(cbRetailFloor, row, 1, Qt::AlignLeft);
    return page;
}

QWidget *TfrmStoreDetail::buildRental()
{
    auto *page = ui::make<QWidget>(PageControl2, "TabRental");
    QGridLayout *g = pageGrid(page);
    // Puts a label in the given column and its control in the next one, so the left half of the
    // page uses column 0 and the right half column 2. The label is returned for callers that must
    // hide it along with the control.
    auto add = [&](int row, int column, const QString &caption, QWidget *control) {
        auto *label = new QLabel(caption, page);
        g->addWidget(label, row, column);
        g->addWidget(control, row, column + 1, Qt::AlignLeft);
        return label;
    };
    QLabel *rentalLabel = add(0, 0, "Rental", edit(page, "edtRental", "M_RENTAL", 14));
    // Label and edit are listed together, so that a user without STORRE does not see a caption
    // with nothing beside it. The edit is found by name, as add returns just the label.
    rentalControls << rentalLabel << page->findChild<TDBEdit *>("edtRental");
    add(1, 0, "Rental-Floor Area", edit(page, "edtRentalArea", "M_RENTAL_AREA", 14));
    QLabel *totalLabel = add(2, 0, "Total Rental", edit(page, "edtRentalTotal", "M_RENTAL_TOTAL", 14));
    rentalControls << totalLabel << page->findChild<TDBEdit *>("edtRentalTotal");
    add(3, 0, "Date Start", date(page, "dtpDateStart", "M_DATE_START"));
    add(4, 0, "Date End", date(page, "dtpDateEnd", "M_DATE_END"));
    TDBEdit *term = edit(page, "edtAgreementTerm", "M_AGREEMENT_TERM", 20);
    // Suggests the known terms but accepts any other text.
    term->setCompleter(new QCompleter(m_data->List("AGREEMENT_TERM"), term));
    add(5, 0, "Agreement Term", term);
    add(6, 0, "Balance Term", edit(page, "edtBalanceTerm", "M_BALANCE_TERM", 10));
    add(0, 2, "Current Term-From", date(page, "dtpTermStart", "M_TERM_START"));
    add(1, 2, "Current Term-To", date(page, "dtpTermEnd", "M_TERM_END"));
    add(2, 2, "Month To.EX Option", edit(page, "edtMonthToEx", "M_MONTH_TO_EX", 10));
    add(3, 2, "Date To.EX Option", date(page, "dtpDateToEx", "M_DATE_TO_EX"));
    add(4, 2, "MAX.CAP - Increament %", edit(page, "edtMaxCap", "M_MAX_CAP", 10));
    add(5, 2, "Renewal issue Date", date(page, "dtpRenewal", "M_RENEWAL_DATE"));
    return page;
}

QWidget *TfrmStoreDetail::buildLandlords()
{
    auto *page = ui::make<QWidget>(PageControl2, "TabLandlord");
    auto *layout = new QVBoxLayout(page);
    // Everything on this page is bound to the landlord table, not to the store detail table, and
    // has a navigator of its own. Landlord lines are therefore posted separately from the store
    // record.
    db::Table &l = m_data->tblLandlord();
    navLandlord = new TDBNavigator("navLandlord", page);
    navLandlord->setDataSource(&l);
    for (auto kind : {TDBNavigator::SaveBookmark, TDBNavigator::RestoreBookmark})
        navLandlord->button(kind)->hide();
    layout->addWidget(navLandlord, 0, Qt::AlignLeft);
    using ui::EditorKind;
    dbgLandlord = ui::makeDataGrid(page, "dbgLandlord", l,
                                   {ui::column("M_LANDLORD", "Landlord", 24, EditorKind::ReadOnly),
                                    ui::column("M_ADDRESS1", "Premises Address (1)", 22, EditorKind::ReadOnly),
                                    ui::column("M_ADDRESS2", "Premises Address (2)", 22, EditorKind::ReadOnly),
                                    ui::column("M_ADDRESS3", "Premises Address (3)", 22, EditorKind::ReadOnly),
                                    ui::column("M_ADDRESS4", "Post Code", 9, EditorKind::ReadOnly),
                                    ui::column("M_REMARK", "Remark", 18, EditorKind::ReadOnly),
                                    ui::column("M_LANDLORD_PTC", "Landlord PTC", 16, EditorKind::ReadOnly),
                                    ui::column("M_LANDLORD_EMAIL", "Landlord E-mail", 20, EditorKind::ReadOnly),
                                    ui::column("M_LANDLORD_FAX", "Landlord Fax", 14, EditorKind::ReadOnly)});
    layout->addWidget(dbgLandlord, 1);
    auto *edits = new QGridLayout;
    int i = 0;
    for (const auto &[caption, name, field, width] :
         {std::tuple{"Landlord", "edtLandlord", "M_LANDLORD", 40}, {"Premises Address (1)", "edtAddress1", "M_ADDRESS1", 40},
          {"Premises Address (2)", "edtAddress2", "M_ADDRESS2", 40}, {"Premises Address (3)", "edtAddress3", "M_ADDRESS3", 40},
          {"Post Code", "edtPostCode", "M_ADDRESS4", 10}, {"Remark", "edtLandlordRemark", "M_REMARK", 40},
          {"Landlord PTC", "edtLandlordPtc", "M_LANDLORD_PTC", 40}, {"Landlord E-mail", "edtLandlordEmail", "M_LANDLORD_EMAIL", 40},
          {"Landlord Fax", "edtLandlordFax", "M_LANDLORD_FAX", 30}}) {
        // Not made with edit(), which would bind the control to the store detail table; for that
        // reason it is added to m_editors by hand below.
        TDBEdit *e = ui::makeDBEdit(page, name, l, field);
        e->setFixedWidth(fontMetrics().averageCharWidth() * width + 12);   // as wide as its field
        if (QString(field) == "M_ADDRESS4")
            e->setMaxLength(10);
        m_editors << e;
        // Five entries to a column, each taking two grid columns. For i = 6, "Landlord PTC", the
        // row is 6 % 5 = 1 and the label column (6 / 5) * 2 = 2, with the edit in column 3.
        edits->addWidget(new QLabel(caption, page), i % 5, (i / 5) * 2);
        edits->addWidget(e, i % 5, (i / 5) * 2 + 1);
        ++i;
    }
    edits->setColumnStretch(4, 1);
    layout->addLayout(edits);
    return page;
}

QWidget *TfrmStoreDetail::buildAttachments()
{
    auto *page = ui::make<QWidget>(PageControl2, "TabAttach");
    auto *layout = new QVBoxLayout(page);
    btnAttach = ui::makeButton(page, "btnAttach", "Attach");
    btnAttachDelete = ui::makeButton(page, "btnAttachDelete", "Delete");
    btnAttachOpen = ui::makeButton(page, "btnAttachOpen", "Open");
    // The Open button is left out on purpose of the rule: it changes nothing, so it keeps working
    // in read-only mode.
    m_editors << btnAttach << btnAttachDelete;
    layout->addLayout(ui::buttonRow({btnAttach, btnAttachDelete, btnAttachOpen}, Qt::AlignLeft));
    dbgAttach = ui::makeDataGrid(page, "dbgAttach", m_data->tblAttach(),
                                 {ui::column("M_SEQNO", "No", 5, ui::EditorKind::ReadOnly),
                                  ui::column("M_ATTACHMENT", "File Attchment", 90, ui::EditorKind::ReadOnly)});
    layout->addWidget(dbgAttach, 1);
    connect(btnAttach, &QPushButton::clicked, this, [this] { btnAttachClick(); });
    connect(btnAttachDelete, &QPushButton::clicked, this, [this] { btnAttachDeleteClick(); });
    connect(btnAttachOpen, &QPushButton::clicked, this, [this] { btnAttachOpenClick(); });
    return page;
}

// ---- window events ------------------------------------------------------------------------------

void TfrmStoreDetail::WriteLog(const QString &action)
{
    TryWriteActivityLog("#2  ", CurrentSession().UserCode(), windowTitle(), action, AppPath, QString());
}

void TfrmStoreDetail::FormShow()
{
    // The frame is tested first, since there is none when the window is not held in an MDI area.
    if (QMdiSubWindow *frame = subWindow(); frame && !frame->isMaximized())
        frame->showMaximized();
}

void TfrmStoreDetail::FormActivate()
{
    WriteLog("Activate");
}

void TfrmStoreDetail::FormClose(bool &canClose)
{
    // the record being typed is saved (or refused) before the window goes
    for (db::Dataset *ds : {static_cast<db::Dataset *>(&m_data->tblLandlord()),
                            static_cast<db::Dataset *>(&tblStoreDetail())}) {
        // The landlord line is posted before the store record. If either post fails the window
        // stays open with that record still being edited, and the close is not logged; a landlord
        // line posted before the failure remains saved.
        if (ds->inEditMode() && !RunGuarded([ds] { ds->post(); })) {
            canClose = false;
            return;
        }
    }
    WriteLog("Close");
}

void TfrmStoreDetail::ShowRecordPage()
{
    PageControl1->setCurrentWidget(TabRecord);
}

void TfrmStoreDetail::ShowFooter()
{
    db::Table &t = tblStoreDetail();
    // With the table closed or without a current row there is nothing to read, so the three labels
    // are blanked instead of keeping the values of the last record.
    const bool have = t.active() && t.row() >= 0;
    lblCreate->setText(have ? t.fieldByName("M_CREATE").displayText() : QString());
    lblChange->setText(have ? t.fieldByName("M_CHANGE").displayText() : QString());
    lblUser->setText(have ? t.fieldByName("M_USER").displayText() : QString());
}

// ---- records ------------------------------------------------------------------------------------

void TfrmStoreDetail::InsertClick()
{
    // The navigator, the paste and the data module meet here, so the read-only test is made before
    // anything is shown or created.
    if (m_data->ReadOnly())
        return;
    ShowRecordPage();
    // The cursor goes to the store code only when the record was made, since the new record has a
    // number but still needs its code.
    if (RunGuarded([this] { m_data->NewRecord(); }))
        edtStore->setFocus();
}

void TfrmStoreDetail::btnGoRecordClick()
{
    ShowRecordPage();
    edtStore->setFocus();
}

void TfrmStoreDetail::bbtnSearchClick()
{
    const QString code = edtSearch->text().trimmed();
    // An empty search box does nothing and shows no message.
    if (code.isEmpty())
        return;
    bool found = false;
    // Search moves the shared table to the record it finds, so the grid and the record page follow
    // without further code.
    RunGuarded([&] { found = m_data->Search(code); });
    if (!found)
        ui::showError(StoreSearchNotFound);
}

void TfrmStoreDetail::bbtnCopyClick()
{
    if (m_data->ReadOnly() || tblStoreDetail().isEmpty())
        return;
    // Paste becomes available only after a copy has succeeded, and stays so, which lets one copy
    // be pasted into several records.
    if (RunGuarded([this] { CopyRec->Copy(); }))
        bbtnPaste->setEnabled(true);
}

void TfrmStoreDetail::bbtnPasteClick()
{
    if (m_data->ReadOnly() || !CopyRec->Copied())
        return;
    // a paste while browsing goes into a new record, made and saved first
    if (!tblStoreDetail().inEditMode()) {
        InsertClick();
        // InsertClick returns nothing, so the table's state tells whether it worked. Without edit
        // mode there is no record to paste into and the paste is dropped.
        if (!tblStoreDetail().inEditMode())
            return;
    }
    // The pasted values stay in the record being edited; nothing is posted here, so the user can
    // still correct or cancel them.
    RunGuarded([this] { CopyRec->Paste(); });
}

void TfrmStoreDetail::bbtnPrintClick()
{
    // The listing is given the window's own table rather than a second one. The dialog is modal
    // and ends with this method.
    TdlgStoreDetailDoc doc(&tblStoreDetail(), this);
    doc.exec();
}

void TfrmStoreDetail::btnSetOpenClick()
{
    if (m_data->ReadOnly())
        return;
    db::Table &t = tblStoreDetail();
    // Pending changes are posted first, so the check and the opening below work on the saved
    // record. When the post fails nothing is opened.
    if (t.inEditMode() && !RunGuarded([&] { t.post(); }))
        return;
    // Asked before the question, so the user is not made to confirm something that cannot be done.
    if (!m_data->CanOpen())
        return;
    if (ui::Dialogs::instance().message(StoreOpenQuestion, ui::MsgType::Confirmation, ui::Yes | ui::No) != ui::Yes)
        return;
    // Starts as the one result for which no message is shown at the end.
    TdmStoreDetail::OpenResult result = TdmStoreDetail::OpenResult::NotApplicable;
    if (!RunGuarded([&] { result = m_data->OpenStore(); }))
        return;
    if (result == TdmStoreDetail::OpenResult::StoreExisted)
        ui::showError(StoreCodeExistsMessage);
    if (result != TdmStoreDetail::OpenResult::NotApplicable)
        ui::showInfo(StoreOpenedMessage);
}

void TfrmStoreDetail::CodeTableClick(const QString &table)
{
    // Besides read-only mode, the Edit state of the record also blocks the code tables, because
    // the refill below binds the combo to its field anew.
    if (m_data->ReadOnly() || tblStoreDetail().state() == db::Dataset::State::Edit)
        return;
    // A false result means there is nothing to reload, and the combos are left as they are.
    if (!EditCodeTable(table, this))
        return;
    // In each branch the query is read again before its combo is filled, because fillLookup takes
    // its rows from the query; the other way round the combo would show the old codes. The last
    // branch serves SET_TYPE, the only other table the buttons pass.
    RunGuarded([&] {
        if (table == "MAS_REGION") {
            m_data->ReloadLookup(m_data->qryRegion());
            fillLookup(cbRegion, m_data->qryRegion(), "M_REGION");
        } else if (table == "SET_STORE_AREA") {
            m_data->ReloadLookup(m_data->qryArea());
            fillLookup(cbArea, m_data->qryArea(), "M_AREA");
        } else {
            m_data->ReloadLookup(m_data->qryType());
            fillLookup(cbPremises, m_data->qryType(), "M_TYPE");
        }
    });
}

// ---- attachments --------------------------------------------------------------------------------

void TfrmStoreDetail::btnAttachClick()
{
    if (m_data->ReadOnly() || tblStoreDetail().isEmpty())
        return;
    db::Table &t = tblStoreDetail();
    // The store record is posted before a file is attached to it, so the attachment does not hang
    // on unsaved changes.
    if (t.inEditMode() && !RunGuarded([&] { t.post(); }))
        return;
    const QString file = ui::Dialogs::instance().openFile("Attach", QString(), "PDF Files (*.pdf);;All Files (*)");
    // An empty name means the file dialog was cancelled.
    if (file.isEmpty())
        return;
    QString error;
    // Two kinds of failure: one that makes RunGuarded return false, and one that Attach reports as
    // text. Only the second is shown here, and an empty text means success.
    if (RunGuarded([&] { error = m_data->Attach(file); }) && !error.isEmpty())
        ui::showError(error);
}

void TfrmStoreDetail::btnAttachDeleteClick()
{
    if (m_data->ReadOnly() || m_data->tblAttach().isEmpty())
        return;
    if (ui::Dialogs::instance().message(AttachDeleteQuestion, ui::MsgType::Confirmation, ui::Yes | ui::No) != ui::Yes)
        return;
    QString error;
    // Acts on the current line of the attachment grid and reports failure the same way as Attach.
    if (RunGuarded([&] { error = m_data->DeleteAttachment(); }) && !error.isEmpty())
        ui::showError(error);
}

void TfrmStoreDetail::btnAttachOpenClick()
{
    // There is no read-only test here, because opening a file leaves the record as it is.
    if (m_data->tblAttach().isEmpty())
        return;
    os::openDocument(m_data->tblAttach().fieldByName("M_ATTACHMENT").asString());
}

// ---- the dashboard ------------------------------------------------------------------------------

void TfrmStoreDetail::TitleClick(int column)
{
    // The header passes the column's logical number, which stays the same when the user drags
    // columns about, so it still leads to the right field.
    const QString field = ui::gridModel(dbgDashboard)->column(column).field;
    // M_ID is added as a second key so that equal values keep a fixed order: a click on "Area"
    // sorts by "M_AREA;M_ID". For the ID column itself the key would be doubled, so it stands
    // alone.
    RunGuarded([&] { tblStoreDetail().setIndexFieldNames(field == "M_ID" ? field : field + ";M_ID"); });
}

void TfrmStoreDetail::AutoWidthClick()
{
    m_autoWidth = !m_autoWidth;
    actAutoWidth->setChecked(m_autoWidth);
    QHeaderView *h = dbgDashboard->horizontalHeader();
    if (m_autoWidth)
        dbgDashboard->resizeColumnsToContents();
    // In the fitted mode the header sets the widths itself and they cannot be dragged. Switching
    // it off leaves the widths as they are and makes them adjustable again.
    h->setSectionResizeMode(m_autoWidth ? QHeaderView::ResizeToContents : QHeaderView::Interactive);
}

void TfrmStoreDetail::ColumnFilterClick()
{
    // The menu item and the button both lead here, and Qt has already flipped the check mark of
    // the one clicked. The flag is what counts, and both marks are set from it so that they agree.
    m_filtering = !m_filtering;
    actColumnFilter->setChecked(m_filtering);
    btnFilter->setChecked(m_filtering);
    pnlFilter->setVisible(m_filtering);
    // Applied in both directions: closing the filter row lifts the filter, while the typed texts
    // stay in their boxes and take effect when the row is opened again.
    ApplyFilter();
}

void TfrmStoreDetail::ApplyFilter()
{
    QStringList parts;
    if (m_filtering) {
        for (QLineEdit *e : filterEdits) {
            const QString text = e->text().trimmed();
            // Both sides are put in capitals, so case does not matter, and a star is added to the
            // text: " kl " typed for the area asks for KL*. Blank boxes add no condition, and the
            // filled ones must all hold.
            if (!text.isEmpty())
                parts << "upper(" + e->property("field").toString() + ") = " + db::quoted(text.toUpper() + "*");
        }
    }
    RunGuarded([&] {
        db::Table &t = tblStoreDetail();
        t.setFilter(parts.join(" and "));
        // Without any condition filtering is switched off, rather than left on with an empty
        // expression.
        t.setFiltered(!parts.isEmpty());
    });
}

// Reached from the group box and from ApplyLayout, with an empty field for no groups. It sets
// m_groupField before calling rebuildGroups, which reads the grouping from there.
void TfrmStoreDetail::GroupBy(const QString &field)
{
    m_groupField = field;
    const int index = cbGroupBy->findData(field);
    // A grouping that comes from a layout has to show in the box as well. Nothing is set when the
    // box already stands there or does not know the field.
    if (index >= 0 && cbGroupBy->currentIndex() != index) {
        const QSignalBlocker quiet(cbGroupBy);
        cbGroupBy->setCurrentIndex(index);
    }
    const bool grouped = !field.isEmpty();
    dbgDashboard->setVisible(!grouped);
    tvGrouped->setVisible(grouped);
    actFullExpand->setEnabled(grouped);
    actFullCollapse->setEnabled(grouped);
    rebuildGroups();
    if (grouped)
        tvGroupedModel->expandAll();
}

void TfrmStoreDetail::rebuildGroups()
{
    // The table's rowsReset signal calls this on each filter or sort as well, so an ungrouped
    // dashboard leaves at once without building a tree that nobody sees.
    if (m_groupField.isEmpty() || !tvGroupedModel)
        return;
    db::Table &t = tblStoreDetail();
    tvGroupedModel->beginBuild();
    if (t.active()) {
        const int column = t.fieldByName(m_groupField).index();
        // groups in the order of their values, records in the table's order
        QMap<QString, QList<int>> groups;
        // The key is the trimmed display text, and the map sorts keys as text, so "10" comes
        // before "9". Blank values form a group of their own. Rows are added in rising order,
        // which keeps the table's sort inside each group.
        for (int r = 0; r < t.recordCount(); ++r)
            groups[t.rowDisplayText(r, column).trimmed()] << r;
        const QString title = cbGroupBy->itemText(cbGroupBy->findData(m_groupField));
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            // Grouped by area, three stores in "KL" give the caption "Area : KL  (3)". The parent
            // -1 puts it at the top level, and the records are hung below the index returned.
            const int caption =
                tvGroupedModel->addCaption(-1, title + " : " + it.key() + "  (" + QString::number(it->size()) + ")");
            for (int r : *it)
                tvGroupedModel->addRecord(caption, &t, r);
        }
    }
    // Called for a closed table too, so a started build is finished in either case.
    tvGroupedModel->endBuild();
}

void TfrmStoreDetail::FullExpandClick()
{
    if (!m_groupField.isEmpty())
        tvGroupedModel->expandAll();
}

void TfrmStoreDetail::FullCollapseClick()
{
    if (!m_groupField.isEmpty())
        tvGroupedModel->collapseAll();
}

GridLayoutTexts TfrmStoreDetail::CurrentLayout() const
{
    // These keys are read back by ApplyLayout; a setting added on one side must be added on the
    // other. The filter texts are not stored, only whether the filter row is open.
    QMap<QString, QString> values;
    values.insert("GROUP_BY", m_groupField);
    values.insert("AUTO_WIDTH", m_autoWidth ? "1" : "0");
    values.insert("COLUMN_FILTER", m_filtering ? "1" : "0");
    values.insert("SORT", m_data->tblStoreDetail().indexFieldNames());
    return {ui::SaveColumnLayout(dbgDashboard), ui::LayoutValuesText(values)};
}

void TfrmStoreDetail::ApplyLayout(const GridLayoutTexts &texts)
{
    // Done before the widths are restored, because a header that fits its columns to their
    // contents does not keep a width set from outside.
    dbgDashboard->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui::RestoreColumnLayout(dbgDashboard, texts.grid);
    const QMap<QString, QString> values = ui::LayoutValues(texts.properties);
    if ((values.value("AUTO_WIDTH") == "1") != m_autoWidth)
        AutoWidthClick();
    // The handler flips the setting, so it is called only when the layout and the window differ. A
    // layout without this key counts as closed.
    if ((values.value("COLUMN_FILTER") == "1") != m_filtering)
        ColumnFilterClick();
    const QString sort = values.value("SORT");
    // A layout that names no sort leaves the present order alone.
    if (!sort.isEmpty())
        RunGuarded([&] { tblStoreDetail().setIndexFieldNames(sort); });
    // a layout keeps its grouping (a column the dashboard no longer has: none)
    const QString group = values.value("GROUP_BY");
    GroupBy(cbGroupBy->findData(group) >= 0 ? group : QString());
    // the rental columns stay hidden without the right to see them
    if (!UserHasAccess("STORRE"))
        for (int c = 0; c < ui::gridModel(dbgDashboard)->columnCount(); ++c) {
            // Has to follow RestoreColumnLayout, since a layout saved by someone who has the right
            // may bring these columns back into view.
            const QString f = ui::gridModel(dbgDashboard)->column(c).field;
            if (f == "M_RENTAL" || f == "M_RENTAL_TOTAL")
                dbgDashboard->setColumnHidden(c, true);
        }
}

QString TfrmStoreDetail::LayoutFile(const QString &extension) const
{
    // For "og1" this gives Data/DBGridField/frmStoreDetail.og1 below AppPath. The name is fixed,
    // so the files are shared working files and not a lasting store.
    return os::joinPath(os::joinPath(AppPath, "Data/DBGridField"), "frmStoreDetail." + extension);
}

bool TfrmStoreDetail::PrepareLayoutFolder()
{
    // Any extension would do, as only the folder part of the path is used.
    const QString folder = QFileInfo(LayoutFile("og1")).path();
    // Also succeeds when the folder is already there.
    if (QDir().mkpath(folder))
        return true;
    ui::showError("Cannot create " + folder);
    return false;
}

void TfrmStoreDetail::RemoveLayoutFiles() const
{
    // og1 and op1 take the grid and properties of the original layout, sg1 and sp1 those of the
    // layout being saved or loaded. Removing a file that does not exist does no harm, so callers
    // need not know which ones were written.
    for (const char *ext : {"op1", "og1", "sp1", "sg1"})
        QFile::remove(LayoutFile(ext));
}

// The built-in layout is stored as the grid's layout with the empty name;
// then the user's choice, the group's, the default or the built-in is shown.
void TfrmStoreDetail::StartLayouts()
{
    // Taken before any stored layout is applied, since afterwards the grid no longer shows its
    // built-in state. It also serves as the fallback of RevertToOriginalClick.
    m_builtIn = CurrentLayout();
    if (!m_layouts || !PrepareLayoutFolder())
        return;
    RunGuarded([this] {
        m_layouts->StoreBuiltIn(GridId(), m_builtIn, CurrentSession().UserCode());
        const std::optional<ChosenGridLayout> chosen =
            m_layouts->Choose(GridId(), CurrentSession().UserCode(), CurrentSession().Group());
        // With no layout chosen the window stays as it was built.
        if (chosen) {
            ApplyLayout(chosen->texts);
            // Set after the layout was applied, so the name always belongs to what the grid shows;
            // the load and save dialogs are given it as the current one.
            m_layoutName = chosen->name;
        }
    });
    RemoveLayoutFiles();
}

void TfrmStoreDetail::RevertToOriginalClick()
{
    if (!m_designer || !m_layouts || !PrepareLayoutFolder())
        return;
    RunGuarded([this] {
        const std::optional<GridLayoutTexts> original = m_layouts->Read(GridId(), QString(""));
        // The stored original is preferred, and the layout taken at the start of the window stands
        // in when none is stored.
        const GridLayoutTexts texts = original ? *original : m_builtIn;
        WriteLayoutFile(LayoutFile("op1"), texts.properties);
        WriteLayoutFile(LayoutFile("og1"), texts.grid);
        // Answering No leaves only the guarded block, so the files written just before are still
        // removed below.
        if (ui::Dialogs::instance().message("Are you sure confirm [ REVERT ] to original grid?",
                                            ui::MsgType::Confirmation, ui::Yes | ui::No)
            != ui::Yes)
            return;
        // The grid text comes first and the properties second, the same order as in CurrentLayout.
        const GridLayoutTexts fromFiles{ReadLayoutFile(LayoutFile("og1")), ReadLayoutFile(LayoutFile("op1"))};
        ApplyLayout(fromFiles);
        m_layouts->RevertToBuiltIn(GridId(), fromFiles, CurrentSession().UserCode());
        m_layoutName.clear();
    });
    RemoveLayoutFiles();
}

void TfrmStoreDetail::LoadGridLayoutClick()
{
    if (!m_designer || !PrepareLayoutFolder())
        return;
    RunGuarded([this] {
        // The dialog exchanges layouts through files and gets their names, not their texts. After
        // a successful load the chosen layout is read back from sg1 and sp1.
        const TdlgSaveLoadGrid::Result r =
            TdlgSaveLoadGrid::Execute(GridId(), m_layoutName, LayoutFile("sg1"), LayoutFile("og1"), LayoutFile("sp1"),
                                      LayoutFile("op1"), "LOAD", this);
        if (r.success) {
            ApplyLayout({ReadLayoutFile(LayoutFile("sg1")), ReadLayoutFile(LayoutFile("sp1"))});
            m_layoutName = r.name;
        }
    });
    RemoveLayoutFiles();
}

void TfrmStoreDetail::SaveGridLayoutClick()
{
    if (!m_designer || !PrepareLayoutFolder())
        return;
    RunGuarded([this] {
        const GridLayoutTexts current = CurrentLayout();
        // Unlike a load, a save has to write the present layout to the files before the dialog
        // opens, because that is where the dialog is pointed to.
        WriteLayoutFile(LayoutFile("sg1"), current.grid);
        WriteLayoutFile(LayoutFile("sp1"), current.properties);
        const TdlgSaveLoadGrid::Result r =
            TdlgSaveLoadGrid::Execute(GridId(), m_layoutName, LayoutFile("sg1"), LayoutFile("og1"), LayoutFile("sp1"),
                                      LayoutFile("op1"), "SAVE", this);
        // A cancelled save keeps the former name.
        if (r.success)
            m_layoutName = r.name;
    });
    RemoveLayoutFiles();
}

void TfrmStoreDetail::GridManagerClick()
{
    if (!m_designer)
        return;
    RunGuarded([this] { TdlgGridManager::Execute(GridId(), this); });
}

void TfrmStoreDetail::GridExportClick()
{
    // The export reads the flat grid, also while the tree of groups is shown in its place.
    ExportWithDialog(ExportOfGrid(dbgDashboard, "Store Detail"), GridExportFilter());
}
