/*
 * Runs a maintenance window over one master table, shaped by a MasterFileDef, and the listing
 * dialog printed from that table. The constructor opens the connections, creates the table and the
 * search query, routes the table's events to virtual methods, builds the tabs, settles whether the
 * window may write and only then opens the table. Inserts, edits and deletes pass through the
 * Before methods, which can refuse by throwing, and the After methods stamp, refresh and log. A
 * delete spans two of them: BeforeDelete fills m_deleting and m_deletingCode, AfterDelete commits
 * and logs from them. The destructor detaches grid, copier and search before freeing the table.
 */
#include "shell/frm_MasterFile.h"

#include "platform/db/LostCommit.h"
#include "platform/ui/ShowOutcome.h"
#include "platform/db/Connection.h"
#include "platform/os/Paths.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "shell/CopyDSRec.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

QString StampFailedMessage(const QString &stampCode, const QString &reason)
{
    return "Record Saved !\r\nThe change stamp " + stampCode + " could not be written.\r\n" + reason;
}

// The handler set here keeps a reference to digits, not its value, so digits must outlive the
// field's use: pass the setting variable itself, never a literal or a local.
void SetRoundedField(db::Field &field, const int &digits, const QString &displayFormat, const QString &editFormat,
                     bool allowEmpty)
{
    field.setDisplayFormat(displayFormat);
    field.setEditFormat(editFormat);
    field.onSetText = [&digits, allowEmpty](db::Field &f, const QString &text) {
        if (text.trimmed().isEmpty() && allowEmpty) {
            f.clear();
            return;
        }
        // the one conversion (finite, within the field's range) at the
        // setup's decimals: a typed or imported 1.23456 where the setup keeps
        // two is refused as a document line refuses it, never rounded away
        numbers::Allowed allowed = f.allowedNumber();
        // A negative setting gives the number of decimals: -2 keeps two. Zero or a positive
        // setting falls back to 3 for quantities and 2 for the rest. Quantities are told apart by
        // the address of the setting, so a copy of QtyRoundDigits would get 2.
        const int kept = digits < 0 ? -digits : (&digits == &QtyRoundDigits ? 3 : 2);
        // The stricter limit wins, and a negative limit on the field counts as none. With kept at
        // 2, a field allowing 4 decimals takes 2, one allowing 1 stays at 1, and one with -1 takes
        // 2.
        allowed.decimals = allowed.decimals < 0 ? kept : std::min(allowed.decimals, kept);
        f.setValue(numbers::convert(text, allowed, f.displayLabel()));
    };
}

void SetRateField(db::Field &field)
{
    SetRoundedField(field, RatRoundDigits, RatFormat, RatFormat, true);
}

// ---- the window ----------------------------------------------------------------------------

TfrmMasterFile::Connections::~Connections()
{
    // Runs after the window's destructor body, which has already freed the query and the table
    // that use these connections.
    for (const QString &name : std::as_const(names))
        db::disconnect(name);
}

TfrmMasterFile::TfrmMasterFile(const MasterFileDef &def, QWidget *parent)
    : TfrmFileMain(def.caption, parent), m_def(def)
{
    setObjectName("frm" + def.word);
    const db::Database connection = OpenConnection(def.connection, def.alias);
    // The returned connection is not needed here; stockConnection() finds it again by name when a
    // stamp is written.
    OpenConnection(def.stockConnection, "POSSTK");

    m_table = std::make_unique<db::Table>(connection, def.table);
    m_table->setObjectName("tbl" + def.word);
    m_table->setIndexFieldNames(def.keyField);
    // The table's events go to virtual methods, so a subclass changes a step by overriding it.
    // While this constructor runs the subclass does not exist yet, so an event fired by the open
    // below reaches this class's own version.
    m_table->beforeInsert = [this](db::Dataset &) { BeforeInsert(); };
    m_table->onNewRecord = [this](db::Dataset &) { NewRecord(); };
    m_table->afterInsert = [this](db::Dataset &) { AfterInsert(); };
    m_table->beforeEdit = [this](db::Dataset &) { BeforeEdit(); };
    m_table->beforePost = [this](db::Dataset &) { BeforePost(); };
    m_table->afterPost = [this](db::Dataset &) { AfterPost(); };
    m_table->afterCancel = [this](db::Dataset &) { AfterCancel(); };
    m_table->beforeDelete = [this](db::Dataset &) { BeforeDelete(); };
    m_table->afterDelete = [this](db::Dataset &) { AfterDelete(); };
    m_table->onPostError = [this](db::Dataset &, const db::DbError &e) { return PostError(e); };
    m_table->onDeleteError = [this](db::Dataset &, const db::DbError &) {
        // Without this the transaction begun in BeforeDelete would stay open until the next delete
        // or the window's end.
        m_deleting.reset();   // the dependent rows come back with the record
        return db::ErrorAction::Fail;
    };
    connect(m_table.get(), &db::Dataset::stateChanged, this, [this] { StateChange(); });

    // The code is selected only when it is the key: a master with default fields on MAS_STORETYPE
    // gives "Select M_Code, M_Desc, M_ODESC From MAS_STORETYPE". A master keyed otherwise needs
    // its key among the two description fields, because bbtnTrimLookupClick reads the key from the
    // picked row.
    m_lookup = std::make_unique<db::Query>(
        connection, (def.keyField == "M_CODE" ? "Select M_Code, M_Desc, " + def.descField2 + " From "
                                              : "Select M_Desc, " + def.descField2 + " From ") +
                        def.table);
    m_lookup->setObjectName("qry" + def.word);
    LDlgTrim->LookupTable = m_lookup.get();

    CopyRec = new TCopyRec(this);
    CopyRec->setObjectName("CopyRec");
    CopyRec->setDataset(m_table.get());
    CopyRec->Fields = {"M_DESC", def.descField2};
    CopyRec->AutoInsert = false;

    buildBrowseTab();
    // Without the Record tab, TabSheet2 and DBEdit1 to DBEdit3 stay null, which is why later code
    // tests them before use.
    if (!def.editInGrid)
        buildRecordTab();
    setDataSource(m_table.get());
    menuItem("Browse1")->setEnabled(false);
    menuItem("Edit1")->setText("Record");
    menuItem("Edit1")->setEnabled(!def.editInGrid);

    // Without the right to change master files the table stays read-only
    // for the window's life.
    m_table->close();
    // A master with masterRights off never asks for CHGMAS and starts writable. This runs after
    // the tabs are built, so it also reaches the edits made there while m_readOnly was still
    // false.
    SetReadOnly(def.masterRights && !UserHasAccess("CHGMAS"));
    m_table->open();
    // (a master may lack the description fields: payment vouchers have lines of their own)
    for (const auto &[name, label] : {std::pair<const char *, const char *>{"M_CODE", "Code"},
                                      {"M_DESC", "Description"},
                                      {"M_ODESC", "Other Description"},
                                      {def.descField2.toUtf8().constData(), "Other Description"}})
        if (db::Field *f = m_table->findField(name))
            f->setDisplayLabel(label);
    // The key starts locked; BeforeInsert lifts the lock, and AfterPost and AfterCancel put it
    // back. A new way out of an insert must restore it too.
    if (def.keyFixed)
        m_table->fieldByName(def.keyField).setReadOnly(true);
    RefreshRecord();

    showRecordTab();
}

TfrmMasterFile::~TfrmMasterFile()
{
    // the grid and the copier let go of the table before it goes, and the
    // table before its connection
    if (dbgMaster)
        dbgMaster->setModel(nullptr);
    CopyRec->setDataset(nullptr);
    LDlgTrim->LookupTable = nullptr;
    setDataSource(nullptr);
    // Gives up a delete that never reached AfterDelete, while its table and connections still
    // exist.
    m_deleting.reset();
    m_lookup.reset();
    m_table.reset();
}

// Shared connections are not noted for closing, since other windows may be using them. A name is
// noted once, so opening it twice still disconnects it once.
db::Database TfrmMasterFile::OpenConnection(const QString &name, const QString &alias)
{
    const db::Database connection = db::connect(name, alias);
    if (!m_def.sharedConnections && !m_connections.names.contains(name))
        m_connections.names << name;
    return connection;
}

// Looks the connection up by name at each call, so OpenConnection must have run for that name
// first.
db::Database TfrmMasterFile::masterConnection() const
{
    return db::connection(m_def.connection);
}

db::Database TfrmMasterFile::stockConnection() const
{
    return db::connection(m_def.stockConnection);
}

void TfrmMasterFile::buildBrowseTab()
{
    auto *layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<ui::GridColumn> columns = m_def.columns;
    if (columns.empty())
        columns = {ui::column(m_def.keyField, "Code", 23, ui::EditorKind::ReadOnly),
                   ui::column("M_DESC", "Description", 49, ui::EditorKind::ReadOnly),
                   ui::column(m_def.descField2, "Other Description", 52, ui::EditorKind::ReadOnly)};
    dbgMaster = ui::makeDataGrid(TabSheet1, "dbg" + m_def.word, *m_table, std::move(columns), m_def.editInGrid);
    if (m_def.editInGrid)
        dbgMaster->installEventFilter(this);
    // The clicked title's position is turned into a field name through the grid's column list:
    // with the default columns, section 0 gives the key field and section 1 gives M_DESC.
    connect(dbgMaster->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { TitleClick(ui::gridModel(dbgMaster)->column(section).field); });
    layout->addWidget(dbgMaster);
}

void TfrmMasterFile::buildRecordTab()
{
    TabSheet2 = AddPage("TabSheet2", "Record");
    // recordRow holds columns side by side and recordGrid is the first of them, kept at the top by
    // the stretch below it. Rows 0 and 1 are taken here, so a subclass adding captions and
    // controls starts at row 2.
    recordRow = new QHBoxLayout(TabSheet2);
    auto *first = new QVBoxLayout;
    recordGrid = new QGridLayout;
    first->addLayout(recordGrid);
    first->addStretch(1);
    recordRow->addLayout(first, 1);

    DBEdit1 = AddEdit(TabSheet2, "DBEdit1", m_def.keyField, true);
    DBEdit2 = AddEdit(TabSheet2, "DBEdit2", "M_DESC");
    DBEdit3 = AddEdit(TabSheet2, "DBEdit3", m_def.descField2);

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
    // AddEdit has set a minimum of about 10 characters, so the code stays between 10 and 12 wide,
    // while the description beside it takes the remaining space.
    DBEdit1->setMaximumWidth(DBEdit1->fontMetrics().averageCharWidth() * 12);
}

QWidget *TfrmMasterFile::AddPage(const QString &name, const QString &caption)
{
    auto *page = new QWidget(PageControl1);
    page->setObjectName(name);
    PageControl1->addTab(page, caption);
    return page;
}

// Binds the edit to the master table, which is how SetReadOnly finds it later. An edit added after
// the rights are settled takes the current state from m_readOnly at once.
TDBEdit *TfrmMasterFile::AddEdit(QWidget *page, const QString &name, const QString &field, bool upperCase)
{
    TDBEdit *edit = ui::makeDBEdit(page, name, *m_table, field, upperCase);
    edit->setDatasetReadOnly(m_readOnly);
    // never squeezed below a few characters by a narrow window: the
    // window's frame scrolls instead
    edit->setMinimumWidth(std::max(edit->minimumWidth(), edit->fontMetrics().averageCharWidth() * 10));
    return edit;
}

void TfrmMasterFile::SetReadOnly(bool readOnly)
{
    // This flag is what refuseWhenReadOnly tests, so a change is refused even when it does not
    // come from a disabled button or edit.
    m_readOnly = readOnly;
    DBNavigator1->setReadOnly(readOnly);
    if (m_def.editInGrid && dbgMaster)
        dbgMaster->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                            : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                  QAbstractItemView::AnyKeyPressed);
    // The search covers the nested pages too. Edits bound to another dataset are skipped, so a
    // subclass must set the state of those itself.
    for (TDBEdit *e : findChildren<TDBEdit *>())
        if (e->dataSource() == m_table.get())
            e->setDatasetReadOnly(readOnly);
}

void TfrmMasterFile::RefreshRecord()
{
    for (TDBEdit *e : {DBEdit1, DBEdit2, DBEdit3})
        if (e)
            e->RefreshFromField();
}

void TfrmMasterFile::showRecordTab()
{
    if (TabSheet2)
        PageControl1->setCurrentWidget(TabSheet2);
}

bool TfrmMasterFile::eventFilter(QObject *watched, QEvent *event)
{
    // (while a cell is being edited its keys go to the cell's editor)
    if (watched == dbgMaster && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            const QModelIndex current = dbgMaster->currentIndex();
            const int columns = dbgMaster->model()->columnCount();
            // In a grid of three columns Enter moves from column 1 to 2 and then stays there. The
            // key is consumed in the last column as well, so it never reaches the grid's own
            // handling.
            if (current.isValid() && current.column() + 1 < columns)
                dbgMaster->setCurrentIndex(current.siblingAtColumn(current.column() + 1));
            return true;
        }
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            DBNavigator1->BtnClick(TDBNavigator::Insert);
            return true;
        }
    }
    return TfrmFileMain::eventFilter(watched, event);
}

QString TfrmMasterFile::LogText() const
{
    // Reads the current row, so it must be called while the record is still there; BeforeDelete
    // stores the result for that reason.
    return m_table->fieldByName(m_def.logField.isEmpty() ? m_def.keyField : m_def.logField).asString();
}

// Called first in BeforeInsert, BeforeEdit and BeforeDelete, so the exception leaves before the
// method has changed anything.
void TfrmMasterFile::refuseWhenReadOnly() const
{
    if (m_readOnly)
        throw db::DatasetError("Cannot modify a read-only dataset");
}

bool TfrmMasterFile::WriteStamp()
{
    // No stamp code means nothing to write, which counts as success.
    if (m_def.stampCode.isEmpty())
        return true;
    try {
        WriteDateUpdate(stockConnection(), m_def.stampCode);
        return true;
    } catch (const db::DbError &e) {
        ui::showError(StampFailedMessage(m_def.stampCode, e.text()));
        return false;
    }
}

// ---- the table's events --------------------------------------------------------------------

void TfrmMasterFile::BeforeInsert()
{
    refuseWhenReadOnly();
    showRecordTab();
    // Unlocked before the edit below is refreshed, since the refresh is what makes the edit follow
    // the field's read-only flag.
    if (m_def.keyFixed)
        m_table->fieldByName(m_def.keyField).setReadOnly(false);
    if (DBEdit1) {
        // An earlier Edit state may have left the code disabled, and a disabled widget cannot take
        // the focus.
        DBEdit1->setEnabled(true);
        DBEdit1->RefreshFromField();
        DBEdit1->setFocus();
    }
}

void TfrmMasterFile::AfterInsert()
{
    if (!m_def.editInGrid)
        return;
    // the new row's first column is where the user types first
    ui::DatasetModel *model = ui::gridModel(dbgMaster);
    // The row is checked against the model because the grid may not show the new record's row yet;
    // the current cell then stays where it was.
    if (m_table->row() >= 0 && m_table->row() < model->rowCount())
        dbgMaster->setCurrentIndex(model->index(m_table->row(), 0));
    dbgMaster->setFocus();
}

void TfrmMasterFile::BeforeEdit()
{
    refuseWhenReadOnly();
    if (m_def.editShowsRecord)
        showRecordTab();
}

// Only the Edit state disables the code. While browsing it stays enabled, and the key field's
// read-only flag is what blocks typing there.
void TfrmMasterFile::StateChange()
{
    // the code of an existing record never changes
    if (DBEdit1)
        DBEdit1->setEnabled(m_table->state() != db::Dataset::State::Edit);
}

void TfrmMasterFile::AfterCancel()
{
    if (m_def.keyFixed)
        m_table->fieldByName(m_def.keyField).setReadOnly(true);
    RefreshRecord();
    // Cancelling the first insert in an empty table leaves no current row, so the line is logged
    // with empty text instead of reading a field.
    if (m_def.logCancel)
        WriteLog("#3  ", "Cancel", m_table->row() >= 0 ? LogText() : QString());
}

void TfrmMasterFile::AfterPost()
{
    const QString code = LogText();
    // The record is saved whatever happens to its stamp: a stamp that cannot
    // be written is reported as such and the save's other steps still run.
    WriteStamp();
    if (m_def.keyFixed)
        m_table->fieldByName(m_def.keyField).setReadOnly(true);
    RefreshRecord();
    WriteLog("#3  ", "Post", code);
}

// A duplicate key is replaced by an exception with the program's own text, keeping the engine's
// code for whoever catches it. Other errors go back as Fail.
db::ErrorAction TfrmMasterFile::PostError(const db::DbError &error)
{
    if (error.code() == db::KeyViolationCode)
        throw db::KeyViolation(DuplicateCodeMessage, error.engineCode());
    return db::ErrorAction::Fail;
}

void TfrmMasterFile::BeforeDelete()
{
    refuseWhenReadOnly();
    if (m_def.masterRights && !UserHasAccess("DELMAS")) {
        ui::Dialogs::instance().message(DeleteDeniedMessage, ui::MsgType::Error, ui::Cancel);
        // The user has already been told, so the delete is stopped with an exception that carries
        // no text.
        throw db::Abort{};
    }
    // Drops what an earlier, unfinished delete may have left, so that AfterDelete cannot commit
    // the wrong transaction.
    m_deleting.reset();
    m_deletingCode = LogText();
    std::vector<db::Database> connections = DependentConnections();
    // Without dependents m_deleting stays null: the record is deleted without a transaction of
    // this window, and AfterDelete goes straight to the log.
    if (connections.empty())
        return;
    // The record's own delete runs on the window's connection: the same
    // transaction holds it, so the dependent rows come back when it fails.
    std::vector<db::Database> all{masterConnection()};
    // Each connection joins the transaction once, compared by name. A master on CoStoreTypeDB
    // whose dependents live on CoStoreTypeDB and CoStoreTypeStk gives a list of two, not three.
    for (const db::Database &c : connections) {
        const bool known = std::any_of(all.begin(), all.end(), [&](const db::Database &d) {
            return d.connectionName() == c.connectionName();
        });
        if (!known)
            all.push_back(c);
    }
    try {
        m_deleting = std::make_unique<db::Transaction>(all);
        // The dependent rows go first, inside the open transaction. The record's own delete
        // follows once this method returns, and AfterDelete commits both.
        DeleteDependents(m_deletingCode);
    } catch (const db::DbError &e) {
        m_deleting.reset();
        ui::showOutcome(db::failedRun(e));
        throw db::Abort{};
    }
}

void TfrmMasterFile::AfterDelete()
{
    if (m_deleting) {
        try {
            m_deleting->commit();
            m_deleting.reset();
        } catch (const db::DbError &e) {
            // a commit the connection cut is told as the databases tell it;
            // one not kept deleted nothing: the record is shown again
            m_deleting.reset();
            const db::RunOutcome outcome = db::failedRun(e);
            ui::showOutcome(outcome);
            // An exception from commit does not prove the delete was lost. If the outcome is
            // Committed, control falls through and the delete is logged; otherwise the table is
            // read again and nothing is logged.
            if (outcome.outcome != db::CommitOutcome::Committed) {
                RunGuarded([this] { m_table->refresh(); });
                return;
            }
        }
    }
    WriteLog("#3  ", "Delete", m_deletingCode);
}

// ---- commands ------------------------------------------------------------------------------

void TfrmMasterFile::Browse1Click()
{
    TfrmFileMain::Browse1Click();
    PageControl1->setCurrentWidget(TabSheet1);
}

void TfrmMasterFile::Edit1Click()
{
    TfrmFileMain::Edit1Click();
    showRecordTab();
}

void TfrmMasterFile::TitleClick(const QString &field)
{
    // An empty sortFields list makes the titles inert. The match ignores case and the index name
    // is upper-cased, so a column named m_desc sorts by M_DESC.
    if (!m_def.sortFields.contains(field, Qt::CaseInsensitive))
        return;
    RunGuarded([&] { m_table->setIndexFieldNames(field.toUpper()); });
}

void TfrmMasterFile::bbtnTrimLookupClick()
{
    // The base search locates by M_CODE, so it serves only masters keyed by it. The others read
    // their own key from the picked row; a cancelled dialog or a missing value leaves the current
    // record alone.
    if (m_def.keyField == "M_CODE")
        return TfrmFileMain::bbtnTrimLookupClick();
    RunGuarded([this] {
        QVariant key;
        if (LDlgTrim->Execute(this) && LDlgTrim->GetFieldValue(m_def.keyField, key))
            m_table->locate(m_def.keyField, key);
    });
}

TdlgMasterDoc *TfrmMasterFile::CreateListing()
{
    // The caller takes ownership, as bbtnPrintClick does with a unique_ptr, so an override must
    // return an object made with new.
    return new TdlgMasterDoc(m_def.listing, m_table.get());
}

void TfrmMasterFile::bbtnPrintClick()
{
    TfrmFileMain::bbtnPrintClick();
    std::unique_ptr<TdlgMasterDoc> doc(CreateListing());
    // m_doc only lets dlgDoc() reach the dialog while exec() blocks here. As a QPointer it also
    // clears itself if the dialog is destroyed by an exception.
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

report::Template TdlgMasterDoc::DefaultLayout(const MasterListingDef &listing)
{
    std::vector<report::Column> columns = listing.columns;
    if (columns.empty())
        columns = {{"M_CODE", "CODE", 30, {}, report::Align::Left},
                   {"M_DESC", "DESCRIPTION", 75, {}, report::Align::Left},
                   {"M_ODESC", "OTHER DESCRIPTION", 75, {}, report::Align::Left}};
    report::Template tpl = report::defaultListing(listing.title, columns);
    // Only the last extension is removed: "Store Type.rtm" gives the name "Store Type".
    tpl.name = QFileInfo(listing.templateFile).completeBaseName();
    return tpl;
}

report::Template TdlgMasterDoc::Layout() const
{
    return DefaultLayout(m_listing);
}

bool TdlgMasterDoc::CreateTemplateWhenMissing(const QString &defaultFile)
{
    const QFileInfo target(defaultFile);
    // The target is split into folder and file name to look for a shipped template of the same
    // name. Only when none is installed is a layout written, and it comes from the virtual
    // Layout(), so a subclass can supply its own.
    if (InstallShippedTemplate(target.path(), "Listing", target.fileName()))
        return true;
    report::saveTemplate(Layout(), os::nativePath(defaultFile));
    return true;
}
