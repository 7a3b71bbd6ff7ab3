/*
 * Runs a window that edits one master table through a browse grid and a record page. The
 * constructor opens the connections, ties the table's events to the methods here, builds both tabs
 * and only then opens the table; the destructor undoes this in an order that leaves no widget
 * holding a freed table. The rules sit in the table's events, so they hold whichever control
 * starts a change: rights are tested before it, the stamp and the log follow a save. The code
 * field is locked except while a new record is being entered. Printing goes through a listing
 * dialog that can make its own template.
 */
#include "masters/frm_MasterFile.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "shell/CopyDSRec.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"

#include <QAction>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// Says first that the record was saved, because only the stamp failed and the entry must not be
// typed again.
QString StampFailedMessage(const QString &stampCode, const QString &reason)
{
    return "Record Saved !\r\nThe change stamp " + stampCode + " could not be written.\r\n" + reason;
}

// ---- the window ----------------------------------------------------------------------------

TfrmMasterFile::TfrmMasterFile(const MasterFileDef &def, QWidget *parent)
    : TfrmFileMain(def.caption, parent), m_def(def)
{
    setObjectName("frm" + def.word);
    // Both connections are released by name in the destructor. The stock connection serves only
    // the change stamp written in AfterPost.
    const db::Database connection = db::connect(def.connection, def.alias);
    db::connect(def.stockConnection, "POSSTK");

    m_table = std::make_unique<db::Table>(connection, def.table);
    m_table->setObjectName("tbl" + def.word);
    m_table->setIndexFieldNames("M_CODE");
    m_table->defineField("M_CODE").setDisplayLabel("Code");
    m_table->defineField("M_DESC").setDisplayLabel("Description");
    m_table->defineField("M_ODESC").setDisplayLabel("Other Description");
    // The handlers go through lambdas on this window, so an override in a derived window is the
    // one called once construction is over.
    m_table->beforeInsert = [this](db::Dataset &) { BeforeInsert(); };
    m_table->beforeEdit = [this](db::Dataset &) { BeforeEdit(); };
    m_table->afterCancel = [this](db::Dataset &) { AfterCancel(); };
    m_table->afterPost = [this](db::Dataset &) { AfterPost(); };
    m_table->beforeDelete = [this](db::Dataset &) { BeforeDelete(); };
    m_table->onPostError = [this](db::Dataset &, const db::DbError &e) { return PostError(e); };
    connect(m_table.get(), &db::Dataset::stateChanged, this, [this] { StateChange(); });

    m_lookup = std::make_unique<db::Query>(connection, "Select M_Code, M_Desc, M_Odesc From " + def.table);
    m_lookup->setObjectName("qry" + def.word);
    LDlgTrim->LookupTable = m_lookup.get();

    CopyRec = new TCopyRec(this);
    CopyRec->setObjectName("CopyRec");
    CopyRec->setDataset(m_table.get());
    // The code is left out, since it has to be unique; a derived window can replace this list.
    CopyRec->Fields = {"M_DESC", "M_ODESC"};
    CopyRec->AutoInsert = false;

    // Both tabs come before the table is opened: StateChange uses DBEdit1 without a test, so the
    // edit must exist by the time the table changes state.
    buildBrowseTab();
    buildRecordTab();
    setDataSource(m_table.get());
    menuItem("Browse1")->setEnabled(false);
    menuItem("Edit1")->setText("Record");

    // Without the right to change master files the table stays read-only
    // for the window's life.
    m_readOnly = !UserHasAccess("CHGMAS");
    m_table->close();
    DBNavigator1->setReadOnly(m_readOnly);
    for (TDBEdit *e : {DBEdit1, DBEdit2, DBEdit3})
        e->setDatasetReadOnly(m_readOnly);
    m_table->open();
    // Locks the code from the start; BeforeInsert unlocks it, and AfterPost and AfterCancel lock
    // it again.
    m_table->fieldByName("M_CODE").setReadOnly(true);
    RefreshRecord();

    showRecordTab();
}

TfrmMasterFile::~TfrmMasterFile()
{
    // the grid and the copier let go of the table before it goes, and the
    // table before its connection
    if (dbgMaster)
        dbgMaster->setModel(nullptr);
    // The model is a child of the window and would otherwise be deleted after m_table, to which it
    // holds a reference.
    delete m_model;
    CopyRec->setDataset(nullptr);
    // The lookup dialog holds a bare pointer to the query, so it is cleared before the query goes.
    LDlgTrim->LookupTable = nullptr;
    setDataSource(nullptr);
    m_lookup.reset();
    m_table.reset();
    db::disconnect(m_def.connection);
    db::disconnect(m_def.stockConnection);
}

// Builds the read-only grid over the table; rows are picked whole and one at a time, and a click
// on a title goes to TitleClick.
void TfrmMasterFile::buildBrowseTab()
{
    auto *layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    dbgMaster = new QTableView(TabSheet1);
    dbgMaster->setObjectName("dbg" + m_def.word);
    dbgMaster->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgMaster->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgMaster->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgMaster->setAlternatingRowColors(true);
    // Column widths are counted in average characters, so they follow the font: at 7 pixels a
    // character the code column is 23 * 7 = 161 wide.
    const int ch = dbgMaster->fontMetrics().averageCharWidth();
    m_model = new ui::DatasetModel(*m_table,
                                   {{"M_CODE", "Code", 23 * ch, {}, ui::EditorKind::ReadOnly, {}, {}},
                                    {"M_DESC", "Description", 49 * ch, {}, ui::EditorKind::ReadOnly, {}, {}},
                                    {"M_ODESC", "Other Description", 52 * ch, {}, ui::EditorKind::ReadOnly, {}, {}}},
                                   this);
    m_model->attach(dbgMaster);
    QHeaderView *titles = dbgMaster->horizontalHeader();
    titles->setSectionsClickable(true);
    QFont bold = titles->font();
    bold.setBold(true);
    titles->setFont(bold);
    titles->setStyleSheet("QHeaderView::section { background-color: #c0d8f0; }");
    connect(titles, &QHeaderView::sectionClicked, this,
            [this](int section) { TitleClick(m_model->column(section).field); });
    layout->addWidget(dbgMaster);
}

void TfrmMasterFile::buildRecordTab()
{
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet2, "Record");
    auto *outer = new QVBoxLayout(TabSheet2);
    recordGrid = new QGridLayout;
    outer->addLayout(recordGrid);
    outer->addStretch(1);

    // Each edit is bound to its field here, while the table is still closed.
    auto makeEdit = [this](const QString &name, const QString &field) {
        auto *e = new TDBEdit(TabSheet2);
        e->setObjectName(name);
        e->setDataField(m_table.get(), field);
        return e;
    };
    DBEdit1 = makeEdit("DBEdit1", "M_CODE");
    // Codes are typed in upper case, so "ab1" and "AB1" cannot become two records by way of this
    // box.
    DBEdit1->setUpperCase(true);
    DBEdit2 = makeEdit("DBEdit2", "M_DESC");
    DBEdit3 = makeEdit("DBEdit3", "M_ODESC");

    auto *codeLabel = new QLabel("Code & Description", TabSheet2);
    codeLabel->setObjectName("Label1");
    codeLabel->setTextFormat(Qt::PlainText);
    auto *otherLabel = new QLabel("Other Description", TabSheet2);
    otherLabel->setObjectName("Label2");
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(DBEdit1);
    codeRow->addWidget(DBEdit2, 1);
    recordGrid->addWidget(codeLabel, 0, 0);
    recordGrid->addLayout(codeRow, 0, 1);
    recordGrid->addWidget(otherLabel, 1, 0);
    recordGrid->addWidget(DBEdit3, 1, 1);
    // The code box stops at about 12 characters and the description, which has the stretch, takes
    // the rest of the row.
    DBEdit1->setMaximumWidth(DBEdit1->fontMetrics().averageCharWidth() * 12);
}

// Puts the field values back into the edits after steps that change the record or its lock without
// typing, such as a post or a cancel. An edit that does not exist is passed over.
void TfrmMasterFile::RefreshRecord()
{
    for (TDBEdit *e : {DBEdit1, DBEdit2, DBEdit3})
        if (e)
            e->RefreshFromField();
}

void TfrmMasterFile::showRecordTab()
{
    PageControl1->setCurrentWidget(TabSheet2);
}

// Called first in the before-events, where the exception stops the operation before anything has
// changed.
void TfrmMasterFile::refuseWhenReadOnly() const
{
    if (m_readOnly)
        throw db::DatasetError("Cannot modify a read-only dataset");
}

// ---- the table's events --------------------------------------------------------------------

void TfrmMasterFile::BeforeInsert()
{
    // The refusal comes first, so a read-only window neither changes tab nor unlocks the code.
    refuseWhenReadOnly();
    showRecordTab();
    // The field is unlocked and the box enabled before the focus is set, as a disabled box cannot
    // take it.
    m_table->fieldByName("M_CODE").setReadOnly(false);
    DBEdit1->setEnabled(true);
    DBEdit1->RefreshFromField();
    DBEdit1->setFocus();
}

void TfrmMasterFile::BeforeEdit()
{
    refuseWhenReadOnly();
}

// Runs on each change of the table's state. Only Edit disables the box; while browsing it stays
// enabled, and the read-only field is what protects the code.
void TfrmMasterFile::StateChange()
{
    // the code of an existing record never changes
    DBEdit1->setEnabled(m_table->state() != db::Dataset::State::Edit);
}

// A cancelled insert leaves the code unlocked, so it is locked again and the edits return to the
// current record.
void TfrmMasterFile::AfterCancel()
{
    m_table->fieldByName("M_CODE").setReadOnly(true);
    RefreshRecord();
}

// Finishes a save: stamp, lock, refresh, log. The code is read at the start and kept for the log
// line at the end.
void TfrmMasterFile::AfterPost()
{
    const QString code = m_table->fieldByName("M_CODE").asString();
    // The record is saved whatever happens to its stamp: a stamp that cannot
    // be written is reported as such and the save's other steps still run.
    try {
        // The stamp goes over the stock connection, apart from the record's own. Only a DbError is
        // caught, so any other exception still leaves the method.
        WriteDateUpdate(db::connection(m_def.stockConnection), m_def.stampCode);
    } catch (const db::DbError &e) {
        ui::showError(StampFailedMessage(m_def.stampCode, e.text()));
    }
    m_table->fieldByName("M_CODE").setReadOnly(true);
    RefreshRecord();
    WriteLog("#3  ", "Post", code);
}

// Saving a code that exists already, say a second "A01", is turned into a KeyViolation with a
// readable message that keeps the engine's own code. For other errors Fail is returned.
db::ErrorAction TfrmMasterFile::PostError(const db::DbError &error)
{
    if (error.code() == db::KeyViolationCode)
        throw db::KeyViolation(DuplicateCodeMessage, error.engineCode());
    return db::ErrorAction::Fail;
}

// Tests the right to change first, then the right to delete; each refusal throws, so the log line
// is reached only when both are held. The line is written now because the record, and with it the
// code, is gone after the delete.
void TfrmMasterFile::BeforeDelete()
{
    refuseWhenReadOnly();
    if (!UserHasAccess("DELMAS")) {
        ui::Dialogs::instance().message(DeleteDeniedMessage, ui::MsgType::Error, ui::Cancel);
        throw db::Abort{};
    }
    WriteLog("#3  ", "Delete", m_table->fieldByName("M_CODE").asString());
}

// ---- commands ------------------------------------------------------------------------------

void TfrmMasterFile::Edit1Click()
{
    TfrmFileMain::Edit1Click();
    showRecordTab();
}

// Sorts by the clicked column if the definition allows it; other titles do nothing. The name is
// matched in any case and set in upper case, so "m_desc" sorts by M_DESC. The guard keeps a
// database error from escaping into Qt's signal handling.
void TfrmMasterFile::TitleClick(const QString &field)
{
    if (!m_def.sortFields.contains(field, Qt::CaseInsensitive))
        return;
    RunGuarded([&] { m_table->setIndexFieldNames(field.toUpper()); });
}

// A derived window overrides this to print another layout. The dialog has no parent here, so the
// caller must delete it.
TdlgMasterDoc *TfrmMasterFile::CreateListing()
{
    return new TdlgMasterDoc(m_def.listing, m_table.get());
}

void TfrmMasterFile::bbtnPrintClick()
{
    TfrmFileMain::bbtnPrintClick();
    std::unique_ptr<TdlgMasterDoc> doc(CreateListing());
    // m_doc points at the dialog only while exec runs; the dialog itself is deleted when this
    // method returns.
    m_doc = doc.get();
    doc->exec();
    m_doc = nullptr;
}

// ---- the listing ---------------------------------------------------------------------------

TdlgMasterDoc::TdlgMasterDoc(const MasterListingDef &listing, db::Dataset *dataset, QWidget *parent)
    : TdlgReport(parent), m_listing(listing)
{
    ListingCreate(listing.section, TemplateFolder(LISTING, "Listing"), listing.templateFile, dataset);
}

// Makes the three-column layout without needing a dialog, since it is static. The template is
// named after its file without the last extension: "Brand.rtm" gives "Brand".
report::Template TdlgMasterDoc::DefaultLayout(const MasterListingDef &listing)
{
    report::Template tpl = report::defaultListing(
        listing.title, {{"M_CODE", "CODE", 30, {}, report::Align::Left},
                        {"M_DESC", "DESCRIPTION", 75, {}, report::Align::Left},
                        {"M_ODESC", "OTHER DESCRIPTION", 75, {}, report::Align::Left}});
    tpl.name = QFileInfo(listing.templateFile).completeBaseName();
    return tpl;
}

// Prefers the shipped template and builds the default layout only when none could be installed.
// "Listing/Brand.rtm" is split into folder "Listing" and file "Brand.rtm" for the search.
bool TdlgMasterDoc::CreateTemplateWhenMissing(const QString &defaultFile)
{
    const QFileInfo target(defaultFile);
    if (InstallShippedTemplate(target.path(), "Listing", target.fileName()))
        return true;
    report::saveTemplate(DefaultLayout(m_listing), os::nativePath(defaultFile));
    return true;
}
