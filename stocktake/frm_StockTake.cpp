/*
 * Runs the stock take window on top of the general stock document window: it builds the header,
 * line grid and menus, and turns button and menu clicks into calls on the data module. Choosing a
 * folder or store loads its documents, appends the user restriction to the header filter, and sets
 * which commands are enabled. A typed or picked SKU code goes through the module's own code rule,
 * which can hand a colour-size parent over to the matrix dialog. Imports, serial entry and batch
 * posting test the document or folder first and reload what is shown afterwards. StoreCode,
 * m_folder and the module's CurrentId are the shared state that must agree with what is on screen.
 */
#include "frm_StockTake.h"

#include "dlg_FTPRecv.h"
#include "dlg_FTPSend.h"
#include "dlg_PdaPalmCombine.h"
#include "dlg_StockTakeInfo.h"

#include "StockTakeBatch.h"
#include "dlg_StockTakeBatchByStore.h"

#include "documents/DocumentPrintParts.h"
#include "documents/PrintRefusal.h"
#include "documents/dlg_BatchProgress.h"
#include "documents/dlg_SNEntry.h"
#include "documents/dlg_ExcelDoc.h"
#include "documents/dlg_SupplierItem.h"
#include "documents/DocumentPosting.h"
#include "shell/dlg_SmallWindows.h"
#include "documents/DocumentWindowParts.h"
#include "documents/LineItemBox.h"
#include "documents/dlg_AttrSizeInput.h"
#include "platform/db/MemoryDataset.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/FeatureRegistry.h"
#include "shell/GuardedFactory.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "documents/LineCommandChecks.h"
#include "shell/frm_FileMain.h"

#include "shell/LookCboDlg2.h"

#include <QAction>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QRegularExpression>
#include <set>
#include <QCoreApplication>
#include <cmath>
#include <QToolButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <map>

using documents::Folder;

namespace stocktake {

// Returns a filter fragment with a leading " and ", so it can only be appended to a condition that
// is already there. An owner field X with the value AB gives " and X = 'AB'"; no owner field gives
// an empty string, which callers take as no restriction.
QString UserRestriction(int userLinkType, const QString &viewByGroup, const QString &user, const QString &group)
{
    // The batch commands pass the same ListedOwner result to the posting, so the list on screen
    // and the batch are restricted by one rule.
    const DocumentOwner owner = ListedOwner(userLinkType, viewByGroup, user, group);
    if (owner.field.isEmpty())
        return QString();
    return " and " + owner.field + " = " + db::quoted(owner.value);
}

// Background and font are decided separately: the column chooses the background and the line's
// serial flag the font, so a serial-tracked line is blue in each column while a column in neither
// list keeps the default background.
CellColours LineCellColours(const QString &field, bool serialTracked)
{
    // Names are compared exactly. "Barcode" is the calculated column read from the item master and
    // gets the pale colour; the line's own S_BARCODE is in neither list.
    static const QStringList light = {"S_DESC", "S_COLOR", "S_SIZE", "PrevQty", "StockTake", "StockPack"};
    static const QStringList pale = {"Barcode", "Alu", "OtherDesc"};
    CellColours colours;
    if (light.contains(field))
        colours.background = QPalette().color(QPalette::Light);
    else if (pale.contains(field))
        colours.background = QColor(0xD2, 0xF1, 0xFF);   // $FFF1D2 is blue-green-red
    if (serialTracked)
        colours.font = QColor(Qt::blue);
    return colours;
}

// Keeps the lookup rows whose brand (1), category (2), group (3) or department (4) is among the
// quoted codes in linkCodes. Another link type returns the rows untouched. The rows come in by
// value, so the caller's list is not changed.
std::vector<StockTakeLookupRow> LinkedLookupRows(std::vector<StockTakeLookupRow> rows, int userLinkType,
                                                 const QString &linkCodes)
{
    if (userLinkType < 1 || userLinkType > 4)
        return rows;
    std::set<QString> codes;
    // Matches one quoted SQL literal, with a doubled quote counted as part of the text. From
    // 'A1','O''B' the loop takes the codes A1 and O'B; commas and whatever else stands between the
    // literals are ignored.
    static const QRegularExpression quoted(QStringLiteral("'((?:[^']|'')*)'"));
    for (auto it = quoted.globalMatch(linkCodes); it.hasNext();)
        codes.insert(it.next().captured(1).replace("''", "'").trimmed());
    if (codes.empty())
        return rows;   // a user without link rows is not restricted
    // Both sides are trimmed, so padded database values still match. The final branch is
    // department, which is reached only for type 4 because the range was tested above.
    const auto linked = [&](const StockTakeLookupRow &r) {
        const QString &code = userLinkType == 1 ? r.brand : userLinkType == 2 ? r.category
                              : userLinkType == 3 ? r.group : r.department;
        return codes.count(code.trimmed()) > 0;
    };
    // remove_if keeps the remaining rows in their order, so the list stays sorted as the module
    // delivered it.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const StockTakeLookupRow &r) { return !linked(r); }),
               rows.end());
    return rows;
}

void RegisterStockTakeWindows()
{
    // The window is created by name through the feature registry, so this string is the key that
    // callers must use.
    RegisterFeature("TfrmStockTake", GuardedFactory<TfrmStockTake>());
}

} // namespace stocktake

// Uses the module handed in, or builds one on the four program connections when there is none.
// TfrmStkMain receives *module in its own constructor, so this base has to be initialised before
// it; the order of the bases in the class declaration decides that.
StockTakeModuleOwner::StockTakeModuleOwner(std::unique_ptr<TdmStockTake> m) : module(std::move(m))
{
    // the program's connections: the module has no login of its own
    if (!module)
        module = std::make_unique<TdmStockTake>(db::connect("CoStockTakeSysDB", "POSSYS"),
                                                db::connect("CoStockTakeAppDB", "POSAPP"),
                                                db::connect("CoStockTakeStkDB", "POSSTK"),
                                                db::connect("CoStockTakeHisDB", "POSHIS"));
}

namespace {

using documents::FieldEdit;

// What the line grid shows of a line's item and its balance row.
struct LineFacts {
    // The zero and empty defaults are what the grid shows for an item without a balance row or
    // without an item master row.
    double previous = 0, counted = 0;
    QString pack, barcode, alu, otherDesc, serial;
};

} // namespace

// The order of the steps matters: the header controls exist before the settings are put into them,
// the line columns are set up before the first folder is selected, and the item list is filled
// before a line can ask for it.
TfrmStockTake::TfrmStockTake(std::unique_ptr<TdmStockTake> dataModule, QWidget *parent)
    : StockTakeModuleOwner(std::move(dataModule)), TfrmStkMain(*module, parent)
{
    setObjectName("frmStockTake");
    setWindowTitle("Stock Take");
    DCOutBarGroup1->setText("Status");
    documents::DisableStatusCommands(*this);

    // The store table may already be open in a module that was handed in; then its index is left
    // alone. It has to be open because showLineCount looks up the store's name in it by M_CODE.
    db::Table &stores = module->tblStore();
    if (!stores.active()) {
        stores.setIndexFieldNames("M_CODE");
        stores.open();
    }
    // Three places hold the store: the window's StoreCode, the module's Store and the lookup's
    // text. A difference between the first two is how lvStockMainOLSelectItem notices that another
    // store was chosen.
    StoreCode = DEFAULT_STORE;
    module->Store = StoreCode;
    wwDBLookupComboDlg11->edit()->setText(StoreCode);

    UserCode = CurrentSession().UserCode();
    UserGroup = CurrentSession().Group();
    const ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    ViewByUserGroup = setup.readString("GENERAL", "VIEW_DOCUMENT_BY_USERGROUP", "F");
    buildHeader();
    buildMenus();
    // cbRefNo_New is created hidden in buildHeader, so the setting in Setup.ini decides its state
    // here and the module gets a copy of it.
    cbRefNo_New->setChecked(setup.readString("GENERAL", "TAKE_REFERENCE_NO_YYMMDD", "F").toUpper() == "T");
    module->YearMonthNumbers = cbRefNo_New->isChecked();
    buildLineColumns();
    // quantities in the installation's picture, also once the tables open
    const auto quantityPictures = [this] {
        if (QTY_PICTURE.isEmpty())
            return;
        // findField can come back empty while a table is not open, hence the test on each field
        // and the repeat after opening.
        for (const char *name : {"S_QTY", "PrevQty", "StockTake"})
            if (db::Field *f = module->tblSLedger().findField(name))
                f->setDisplayFormat(QTY_PICTURE);
        if (db::Field *f = module->tblMLedger().findField("S_QTY"))
            f->setDisplayFormat(QTY_PICTURE);
    };
    quantityPictures();
    // The formats are set now and again after each opening. The handler already installed is
    // captured and called first, so the base window's work on opening is kept.
    for (db::Table *table : {&module->tblSLedger(), &module->tblMLedger()})
        table->afterOpen = [previous = table->afterOpen, quantityPictures](db::Dataset &ds) {
            if (previous)
                previous(ds);
            quantityPictures();
        };
    // The balance columns were created by buildLineColumns and are hidden unless the setting is
    // "T", so a count is entered without seeing the previous quantity by default.
    const bool showBalances = setup.readString("GENERAL", "SHOW_BALANCE_TAKE", "F").toUpper() == "T";
    if (const ui::DatasetModel *model = ui::gridModel(wwDBGrid2))
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString field = model->column(c).field;
            if (field == "PrevQty" || field == "StockTake")
                wwDBGrid2->setColumnHidden(c, !showBalances);
        }
    if (ENTER_TO_TAB == "T")
        ui::EnterToTab::install(Panel4);
    SaveHeaderOnLeavingPanel();
    connect(bbtnPrint, &QToolButton::clicked, this, [this] { ui::RunGuarded([this] { bbtnPrintClick(); }); });
    // The item count and the store fields are not bound to a dataset, so they are refreshed by
    // signals: when another document becomes current and when lines are loaded, added or removed.
    connect(&module->tblMLedger(), &db::Dataset::currentRowChanged, this, [this] { showLineCount(); });
    db::Table &lines = module->tblSLedger();
    connect(&lines, &db::Dataset::rowsReset, this, [this] { showLineCount(); });
    connect(&lines, &db::Dataset::rowInserted, this, [this] { showLineCount(); });
    connect(&lines, &db::Dataset::rowRemoved, this, [this] { showLineCount(); });
    qryStockR = new db::MemoryDataset(this);
    qryStockR->setObjectName("qryStockR");
    // The rows are filled by position in RebuildItemLookup, so a column added, removed or moved
    // here needs the same change there.
    qryStockR->setColumns({{"M_PLUCODE"}, {"M_DESC"}, {"M_ODESC"}, {"M_SHORTDESC"}, {"M_COLOR"}, {"M_SIZE"},
                           {"M_BARCODE"}, {"M_ALU"}, {"M_PLULINKID"}, {"M_BRAND"}, {"M_CATEGORY"}, {"M_GROUP"},
                           {"M_DEPARTMENT"}, {"M_SHELF"}, {"M_TYPE"}, {"M_CS_ROW", QMetaType::Int},
                           {"M_CS_COL", QMetaType::Int}, {"M_CODE"}});
    RebuildItemLookup();
    // a colour-size parent's matrix writes its cells as lines itself; it
    // opens once the refused code has left the line
    module->openMatrix = [this](const QString &parentCode) {
        // The call is queued because this runs from inside the code's validation, while the line
        // is still being changed. With the window as the context object, Qt drops the call if the
        // window is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            this,
            [this, parentCode] {
                ui::RunGuarded([&] {
                    db::Table &lines = module->tblSLedger();
                    // Only a line still being inserted is cancelled, since the matrix adds lines
                    // of its own and the refused one would be left over. An existing line is not
                    // in this state and is not touched here.
                    if (lines.state() == db::Dataset::State::Insert)
                        lines.cancel();
                    TdlgAttrSizeInput::Show(*module, module->CurrentId, parentCode, this);
                    // The matrix dialog writes through the module, so the datasets are read again
                    // before the new lines are counted.
                    module->RefreshDatasets();
                    showLineCount();
                });
            },
            Qt::QueuedConnection);
    };
    // the base window opens the matrix of any parent code; a stock take
    // tests first that the store prepared it, in its own rule
    module->InstallLineCodeRule();
    db::Table &codeLines = module->tblSLedger();
    // Opening the line table runs the earlier handlers first and then installs the rule again, so
    // the stock take's rule is the last one set. The captured handler includes the quantity
    // formats added above, which keeps the chain complete.
    codeLines.afterOpen = [this, previous = codeLines.afterOpen](db::Dataset &ds) {
        if (previous)
            previous(ds);
        module->InstallLineCodeRule();
    };
    // The folder is selected first because the user restriction is appended to the header filter
    // in force at that moment.
    module->SelectFolder(Folder::InBox);
    ApplyHeaderFilter();
}

// Reads the store's prepared items, drops those outside the user's link codes and replaces the
// rows of the lookup list. It has to run again whenever the store changes, because the list
// belongs to one store.
void TfrmStockTake::RebuildItemLookup()
{
    const ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    const bool byMaster = setup.readString("GENERAL", "SEARCH_ITEM_BY_MASTER_CODE", QString()).toUpper() == "T";
    std::vector<db::Row> rows;
    // The values follow the column order given to qryStockR in the constructor. M_SHORTDESC has no
    // source in a lookup row and is filled with an empty string to keep the later values in their
    // places.
    for (const StockTakeLookupRow &r : stocktake::LinkedLookupRows(module->ItemLookup(byMaster), UserLinkType, UserLinkCodes))
        rows.push_back({r.plucode, r.desc, r.odesc, QString(), r.color, r.size, r.barcode, r.alu, r.plulinkid, r.brand,
                        r.category, r.group, r.department, r.shelf, r.type, r.csRow, r.csCol, r.store});
    // reopened on the new rows (an open list would keep its cursor beyond a
    // shorter list's end)
    qryStockR->close();
    qryStockR->setRows(std::move(rows));
    qryStockR->open();
}

// Connects an item box in the line grid to the prepared item list and to the two handlers below.
// The grid's delegate calls this for the boxes it uses as cell editors.
void TfrmStockTake::PrepareItemBox(TLookupComboDg &box)
{
    documents::ItemBoxSetup setup;
    setup.list = qryStockR;
    setup.droppedDown = [this] { LookupComboDg1DropDown(); };
    setup.closed = [this](const documents::PickedItem *picked) { LookupComboDg1CloseUp(picked); };
    // The box asks for the code of the current line. The edit-mode test covers a line that is
    // being entered but has no row number yet; without a line the answer is empty rather than a
    // read from no record.
    setup.lineCode = [this] {
        db::Table &lines = module->tblSLedger();
        return lines.active() && (lines.row() >= 0 || lines.inEditMode()) ? lines["S_PLUCODE"].asTrimmed() : QString();
    };
    documents::PrepareItemBox(box, setup);
}

// Marks the code as coming from the list while the list is open. LookupComboDg1CloseUp sets the
// mark back to "N" when the list closes without a choice or after the chosen code has been tried.
void TfrmStockTake::LookupComboDg1DropDown()
{
    module->PickedFromList = "Y";
}

// Puts the picked item into the current line, or into a new one when there is none. Closing
// without a choice, or a refused code, cancels the line's pending edit so that no half-entered
// line remains.
void TfrmStockTake::LookupComboDg1CloseUp(const documents::PickedItem *picked)
{
    db::Table &lines = module->tblSLedger();
    const auto cancelLine = [&lines] {
        if (lines.inEditMode())
            lines.cancel();
    };
    if (!picked) {
        module->PickedFromList = "N";
        cancelLine();
        return;
    }
    ui::RunGuarded([&] {
        if (!lines.active())
            return;
        // the code's own checks, in the list's order: a serial-tracked line
        // keeps its item; a colour-size parent opens the matrix; an inactive
        // or unprepared item is refused
        if (!lines.inEditMode()) {
            if (lines.row() >= 0 && LineIsSerial(lines.row())) {
                ui::showError(stocktake::SerialChangeDeniedText);
                return;
            }
            if (lines.row() < 0)
                lines.append();
            else
                lines.edit();
        }
        // The mark and the matrix position are set before the code is assigned, because the
        // assignment triggers the code's rule and the module reads these values as the context of
        // the entry.
        module->PickedFromList = "Y";
        module->MatrixRow = picked->csRow;
        module->MatrixCol = picked->csCol;
        bool taken = false;
        // The rule refuses a code by throwing db::Abort, which is swallowed here and leaves taken
        // false. Other errors go on to the surrounding RunGuarded.
        try {
            lines["S_PLUCODE"].setText(picked->plucode);
            taken = true;
        } catch (const db::Abort &) {
        }
        // The context belongs to this one assignment; left in place it would make the next typed
        // code look like one picked from the list.
        module->PickedFromList = "N";
        module->MatrixRow = module->MatrixCol = 0;
        // For a colour-size parent this cancels the line before the queued matrix call runs, which
        // then finds no insertion left to cancel.
        if (!taken)
            cancelLine();
    });
}

// Tells whether a line's item is serial-tracked, from the calculated SN column. The grid uses it
// for the blue font and the item box to refuse a change of item. A missing SN field or a negative
// row counts as not serial-tracked.
bool TfrmStockTake::LineIsSerial(int row) const
{
    db::Table &lines = module->tblSLedger();
    const db::Field *sn = lines.findField("SN");
    if (!sn || row < 0)
        return false;
    // The current row is read from the record itself, and another row by its number without moving
    // the cursor, which matters because the grid asks for rows while painting.
    if (row == lines.row())
        return lines["SN"].asTrimmed() == "T";
    return lines.rowValue(row, sn->index()).toString().trimmed() == "T";
}

TfrmStockTake::~TfrmStockTake() = default;

// Fills the base window's group boxes with edits bound to the header table and shows each box.
// Status, store, user and total fields are read-only because posting, store choice and line entry
// set them, not the user.
void TfrmStockTake::buildHeader()
{
    db::Table &header = module->tblMLedger();
    auto *top = qobject_cast<QHBoxLayout *>(Panel1->layout());
    DBEdit1 = documents::AddBand(Panel1, top, "STOCK TAKE").storeName;

    GroupBox1->setTitle("Document");
    auto *doc = new QGridLayout;
    DBEdit2 = FieldEdit(GroupBox1, "DBEdit2", header, "S_REFNO", 12);
    ui::addFieldRow(doc, {"Ref.No.", DBEdit2});
    DBEditDate = FieldEdit(GroupBox1, "wwDBDateTimePicker1", header, "S_DATE", 12);
    ui::addFieldRow(doc, {"Doc.Date", DBEditDate});
    DBEdit9 = FieldEdit(GroupBox1, "DBEdit9", header, "S_STATUS", 3);
    DBEdit9->setReadOnly(true);
    ui::addFieldRow(doc, {"Status", DBEdit9});
    qobject_cast<QVBoxLayout *>(GroupBox1->layout())->addLayout(doc);
    GroupBox1->show();

    GroupBox3->setTitle("Stores");
    auto *stores = new QGridLayout;
    DBEdit4 = FieldEdit(GroupBox3, "DBEdit4", header, "S_STORE_KEY", 6);
    DBEdit4->setReadOnly(true);
    ui::addFieldRow(stores, {"Process At", DBEdit4});
    DBEdit5 = FieldEdit(GroupBox3, "DBEdit5", header, "S_STORE_FROM", 6);
    DBEdit5->setReadOnly(true);
    ui::addFieldRow(stores, {"Store", DBEdit5});
    // Not bound to the header: this value belongs to the store, and showLineCount fills it from
    // the store table's M_STKTAKE.
    DBEdit3 = ui::makeEdit(GroupBox3, "DBEdit3");
    DBEdit3->setReadOnly(true);
    DBEdit3->setMaximumWidth(DBEdit3->fontMetrics().averageCharWidth() * 6);
    ui::addFieldRow(stores, {"Stock Take", DBEdit3});
    qobject_cast<QVBoxLayout *>(GroupBox3->layout())->addLayout(stores);
    GroupBox3->show();

    GroupBox5->setTitle("Users");
    auto *users = new QGridLayout;
    DBEditUser = FieldEdit(GroupBox5, "DBEdit6", header, "S_USER", 8);
    DBEditUser->setReadOnly(true);
    ui::addFieldRow(users, {"Prepare By", DBEditUser});
    DBEditUserPost = FieldEdit(GroupBox5, "DBEdit7", header, "S_USER_POST", 8);
    DBEditUserPost->setReadOnly(true);
    ui::addFieldRow(users, {"User Posting", DBEditUserPost});
    qobject_cast<QVBoxLayout *>(GroupBox5->layout())->addLayout(users);
    GroupBox5->show();

    GroupBox2->setTitle("Remarks");
    auto *remarks = new QGridLayout;
    DBEditRemark = FieldEdit(GroupBox2, "DBEdit8", header, "S_REMARK", 36);
    ui::addFieldRow(remarks, {"Remarks", DBEditRemark});
    DBEditMemo = FieldEdit(GroupBox2, "DBMemo1", header, "S_MEMO", 36);
    ui::addFieldRow(remarks, {"Special Instruction", DBEditMemo});
    qobject_cast<QVBoxLayout *>(GroupBox2->layout())->addLayout(remarks);
    GroupBox2->show();

    GroupBox6->setTitle("Totals");
    auto *totals = new QGridLayout;
    // Holds the number of lines, which is counted rather than stored, so showLineCount writes it.
    // The quantity beside it comes from the header's S_QTY.
    CEdit1 = ui::makeEdit(GroupBox6, "CEdit1");
    CEdit1->setReadOnly(true);
    CEdit1->setMaximumWidth(CEdit1->fontMetrics().averageCharWidth() * 8);
    DBEditQty = FieldEdit(GroupBox6, "DBEdit10", header, "S_QTY", 10);
    DBEditQty->setReadOnly(true);
    ui::addFieldRow(totals, {"# Item/Qty", ui::sideBySide(GroupBox6, {CEdit1, DBEditQty})});
    // Never shown to the user; it carries the reference number setting that the constructor reads
    // and passes to the module.
    cbRefNo_New = ui::makeCheckBox(GroupBox6, "cbRefNo_New", "Ref.No. = YYMM000000");
    cbRefNo_New->hide();
    // in the line bar: the header area is disabled while it is not edited
    cxButtonGridSize = ui::makeButton(GroupBox4, "cxButtonGridSize", "&Grid Size");
    if (auto *lineBar = qobject_cast<QBoxLayout *>(GroupBox4->layout())) {
        // indexOf gives -1 when the status buttons' container is not in this bar; the button then
        // goes to the end instead of in front of them.
        const int statusCommands = lineBar->indexOf(bbtnHold1->parentWidget());
        lineBar->insertWidget(statusCommands < 0 ? lineBar->count() : statusCommands, cxButtonGridSize);
    }
    connect(cxButtonGridSize, &QPushButton::clicked, this, [this] { ToggleHeaderHeight(); });
    BitBtn1 = ui::makeButton(GroupBox4, "BitBtn1", "Excel In");
    // Inserting at the index of Grid Size places Excel In directly before it, so Grid Size must
    // already be in the bar.
    if (auto *lineBar = qobject_cast<QBoxLayout *>(GroupBox4->layout()))
        lineBar->insertWidget(lineBar->indexOf(cxButtonGridSize), BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn1Click(); }); });
    qobject_cast<QVBoxLayout *>(GroupBox6->layout())->addLayout(totals);
    GroupBox6->show();
}

// Adds the calculated line columns and their cached source, then replaces the grid's model,
// delegate and column widths. The fields have to exist before the model is built, because its
// columns name them.
void TfrmStockTake::buildLineColumns()
{
    // the balance columns come from the store's balance rows and the item's
    // columns from the item master, read once per document rather than once
    // per line; an item entered later is read on its own
    db::Table &lines = module->tblSLedger();
    // Calculated fields are added only while the table is closed. A table that is already open
    // skips this block and keeps the fields it has.
    if (!lines.active()) {
        lines.addCalculatedField("PrevQty", QMetaType::Double);
        lines.addCalculatedField("StockTake", QMetaType::Double);
        for (const char *name : {"StockPack", "Barcode", "Alu", "OtherDesc", "SN"})
            lines.addCalculatedField(name, QMetaType::QString, 40);
        // The handler outlives this method and std::function needs a copyable target, so the cache
        // and its key are held by shared pointers that copies of the handler have in common.
        auto facts = std::make_shared<std::map<QString, LineFacts>>();
        auto readFor = std::make_shared<QString>();
        const QString itemColumns = QStringLiteral("SELECT M_PLULINKID, M_STOCKPACK, M_BARCODE, M_ALU, M_ODESC, M_SN FROM MAS_STOCK");
        // The positions follow itemColumns: 0 is the item key that the caller uses for the map,
        // and 1 to 5 are the values taken here. A change to the SELECT list has to be repeated
        // here.
        const auto takeItem = [](LineFacts &f, const db::Row &r) {
            f.pack = r.at(1).toString().trimmed();
            f.barcode = r.at(2).toString().trimmed();
            f.alu = r.at(3).toString().trimmed();
            f.otherDesc = r.at(4).toString().trimmed();
            f.serial = r.at(5).toString().trimmed();
        };
        lines.onCalcFields = [this, facts, readFor, itemColumns, takeItem](db::Dataset &ds) {
            const QString key = ds["S_PLULINKID"].asTrimmed();
            const QString id = ds["S_ID"].asString();
            // The cache is valid for one store and document, for example "001|17" for store 001
            // and document 17. The key is set only after the reads below have finished, so a read
            // that throws is tried again for the next line.
            if (*readFor != module->Store + "|" + id) {
                facts->clear();
                // Reads the balance rows of the document's items in one statement. The map key is
                // trimmed, as is the key looked up further down, so padded values meet.
                for (const db::Row &r : db::rows(module->stk(),
                                                 "SELECT m.S_PLULINKID, m.S_BALANCE_PREV, m.S_STKTAKE FROM STK_MOVEMENT m"
                                                 " WHERE m.S_STORE = ? AND m.S_PLULINKID IN"
                                                 " (SELECT l.S_PLULINKID FROM STK_SLEDGER l WHERE l.S_ID = ?)",
                                                 {module->Store, id})) {
                    LineFacts &f = (*facts)[r.at(0).toString().trimmed()];
                    f.previous = r.at(1).toDouble();
                    f.counted = r.at(2).toDouble();
                }
                QVariantList keys;
                // Items are read over the application connection and lines over the stock
                // connection, so the two are not joined in SQL; the distinct item keys are
                // collected here and passed on as parameters.
                for (const db::Row &r : db::rows(module->stk(), "SELECT DISTINCT S_PLULINKID FROM STK_SLEDGER"
                                                                " WHERE S_ID = ? AND S_PLULINKID IS NOT NULL",
                                                 {id}))
                    keys << r.at(0);
                // a few statements of many keys each
                constexpr int slice = 100;
                // Each statement gets as many question marks as its slice has keys: 250 keys make
                // three statements with 100, 100 and 50 of them. A document without keys runs
                // none.
                for (int from = 0; from < keys.size(); from += slice) {
                    const QVariantList part = keys.mid(from, slice);
                    QStringList marks;
                    for (int i = 0; i < part.size(); ++i)
                        marks << QStringLiteral("?");
                    for (const db::Row &r :
                         db::rows(module->app(), itemColumns + " WHERE M_PLULINKID IN (" + marks.join(',') + ")", part))
                        takeItem((*facts)[r.at(0).toString().trimmed()], r);
                }
                *readFor = module->Store + "|" + id;
            }
            auto it = facts->find(key);
            // An item entered after the bulk read is fetched once and stored even when neither
            // query finds a row, so the following recalculations do not ask the database again. A
            // line without an item key is not looked up.
            if (it == facts->end() && !key.isEmpty()) {
                LineFacts f;
                const std::vector<db::Row> balance = db::rows(
                    module->stk(), "SELECT S_BALANCE_PREV, S_STKTAKE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                    {module->Store, key});
                if (!balance.empty()) {
                    f.previous = balance.front().at(0).toDouble();
                    f.counted = balance.front().at(1).toDouble();
                }
                const std::vector<db::Row> item = db::rows(module->app(), itemColumns + " WHERE M_PLULINKID = ?", {key});
                if (!item.empty())
                    takeItem(f, item.front());
                it = facts->emplace(key, f).first;
            }
            // Stands in for a line without an item, so the fields are set to zero or empty instead
            // of keeping the values of the line calculated before.
            const LineFacts none;
            const LineFacts &f = it == facts->end() ? none : it->second;
            ds["PrevQty"].setValue(f.previous);
            ds["StockTake"].setValue(f.counted);
            ds["StockPack"].setValue(f.pack);
            ds["Barcode"].setValue(f.barcode);
            ds["Alu"].setValue(f.alu);
            ds["OtherDesc"].setValue(f.otherDesc);
            ds["SN"].setValue(f.serial);
        };
    }
    // Widths are counted in digits of the grid's font, so 14 * ch leaves room for 14 digits and
    // follows a change of font.
    const int ch = wwDBGrid2->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    std::vector<ui::GridColumn> columns{
        ui::column("S_SEQNO", "#No.", 5 * ch),        ui::column("S_PLUCODE", "Sku Code", 14 * ch),
        ui::column("S_BARCODE", "Barcode", 14 * ch),  ui::column("S_DESC", "Description", 30 * ch),
        ui::column("S_COLOR", "Attribute", 8 * ch),   ui::column("S_SIZE", "Size", 6 * ch),
        ui::column("PrevQty", "Prev.Qty.", 9 * ch),   ui::column("StockTake", "Phy.Qty", 9 * ch),
        ui::column("S_QTY", "Quantity", 9 * ch),      ui::column("StockPack", "UOM", 6 * ch),
        ui::column("Barcode", "Barcode", 15 * ch),    ui::column("Alu", "Alu", 15 * ch),
        ui::column("OtherDesc", "OtherDesc", 20 * ch),
    };
    QAbstractItemModel *old = wwDBGrid2->model();
    auto *model = new ui::DatasetModel(lines, std::move(columns), wwDBGrid2);
    model->attach(wwDBGrid2);
    // A view does not delete the model it is taken off, so the old one is deleted here, and only
    // after the new one is attached so that the grid does not point to a deleted model.
    if (old && old != model)
        delete old;
    // the stock take's colours, and the SKU code typed or picked in a box
    // with the store's prepared items
    wwDBGrid2->setItemDelegate(new documents::ColouredItemBoxDelegate(
        [this](TLookupComboDg &box) { PrepareItemBox(box); },
        [this](const QString &field, int row) { return stocktake::LineCellColours(field, LineIsSerial(row)); },
        wwDBGrid2));
    // the columns at their designed widths rather than their fields' sizes,
    // so that a count's columns fit the window without scrolling sideways
    const auto designedWidths = [grid = wwDBGrid2, model] {
        const int margins = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 6;
        // A column gets its designed width plus the cell margins, but is not made narrower than
        // its heading needs: a design of 40 with margins of 10 under a heading of 60 gives 60.
        for (int c = 0; c < model->columnCount(); ++c)
            grid->setColumnWidth(c, std::max(model->column(c).width + margins,
                                             grid->horizontalHeader()->sectionSizeHint(c)));
    };
    designedWidths();
    // The widths are set again after each reload of the lines. With the model as context object
    // the connection ends when the model is deleted.
    connect(&lines, &db::Dataset::rowsReset, model, designedWidths);
    // True means hidden. These settings only hide columns; the balance columns are handled by the
    // constructor after this method has run.
    const std::map<QString, bool> hidden{
        {"S_COLOR", ATTRIBUTE_SIZE.toUpper() != "T"},        {"S_SIZE", ATTRIBUTE_SIZE.toUpper() != "T"},
        {"Barcode", SHOW_BARCODE_ALL.toUpper() != "T"},      {"Alu", SHOW_ALU_ALL.toUpper() != "T"},
        {"OtherDesc", SHOW_OTHERDESC_ALL.toUpper() != "T"},
    };
    for (int c = 0; c < model->columnCount(); ++c) {
        const auto it = hidden.find(model->column(c).field);
        if (it != hidden.end() && it->second)
            wwDBGrid2->setColumnHidden(c, true);
    }
}

// Adds the stock take's menu entries and connects them, together with entries taken over from the
// base window, to handlers run under RunGuarded so that an error is caught at the command.
void TfrmStockTake::buildMenus()
{
    const auto add = [this](QMenu *menu, const QString &name, const QString &caption, const QString &keys) {
        auto *action = menu->addAction(caption);
        action->setObjectName(name);
        if (!keys.isEmpty())
            action->setShortcut(QKeySequence(keys));
        return action;
    };
    QuickPrint1 = add(Navigator1, "QuickPrint1", "Quick Print", "Ctrl+Q");
    connect(QuickPrint1, &QAction::triggered, this, [this] { ui::RunGuarded([this] { QuickPrint1Click(); }); });
    Tools1->addSeparator();
    ImportDetailsCombine1 = add(Tools1, "ImportDetailsCombine1", "Import Details Combine...", "");
    // the base form's own entries of F7, F9 and F11 run the stock take's
    // commands: a second entry on the same key would leave both dead
    RetrieveFromPDAPalm1 = findChild<QAction *>("ImportDetailsFrom1");
    RetrieveFromPDAPalm1->setVisible(true);
    PreparedItemEntry1 = add(Tools1, "PreparedItemEntryScreen1", "Prepared Item Entry Screen ", "F10");
    // A second name for the base window's action, not a second action, so enabling or triggering
    // one is the same as the other.
    SerialNumberEntry99 = SerialNumberEntry1;
    StockInformation1 = findChild<QAction *>("StockInformation1");
    QMenu *batch = Tools1->addMenu("Batch Update");
    BatchUpdateHold1 = add(batch, "BatchUpdateHold1", "Hold", "");
    BatchUpdateHoldByStore1 = add(batch, "BatchUpdateHoldByStore1", "Hold > By Store", "");
    QMenu *ftp = Tools1->addMenu("FTP");
    FTPSend1 = add(ftp, "FTPSend1", "Send", "");
    FTPReceive1 = add(ftp, "FTPReceive1", "Receive", "");
    connect(RetrieveFromPDAPalm1, &QAction::triggered, this, [this] { ui::RunGuarded([this] { RetrieveFromPDAPalm1Click(); }); });
    connect(SerialNumberEntry99, &QAction::triggered, this, [this] { ui::RunGuarded([this] { SerialNumberEntry99Click(); }); });
    connect(BatchUpdateHold1, &QAction::triggered, this, [this] { ui::RunGuarded([this] { BatchUpdateHold1Click(); }); });
    connect(BatchUpdateHoldByStore1, &QAction::triggered, this,
            [this] { ui::RunGuarded([this] { BatchUpdateHoldByStore1Click(); }); });
    connect(FTPSend1, &QAction::triggered, this, [this] { ui::RunGuarded([this] { Send1Click(); }); });
    connect(FTPReceive1, &QAction::triggered, this, [this] { ui::RunGuarded([this] { Receive1Click(); }); });
    connect(PreparedItemEntry1, &QAction::triggered, this, [this] { ui::RunGuarded([this] { PreparedItemEntry1Click(); }); });
    connect(StockInformation1, &QAction::triggered, this, [this] { ui::RunGuarded([this] { StockInformation1Click(); }); });
    connect(ImportDetailsCombine1, &QAction::triggered, this,
            [this] { ui::RunGuarded([this] { ImportDetailsCombine1Click(); }); });
    // These entries start disabled; lvStockMainOLSelectItem switches them on in the Hold and
    // Locked folders.
    RetrieveFromPDAPalm1->setEnabled(false);
    ImportDetailsCombine1->setEnabled(false);
    PreparedItemEntry1->setEnabled(false);
}

// Refreshes the fields that are not bound to a table: the line count and the store's name and
// stock take mark. A closed line table shows an empty count rather than 0.
void TfrmStockTake::showLineCount()
{
    db::Table &lines = module->tblSLedger();
    CEdit1->setText(lines.active() ? QString::number(lines.recordCount()) : QString());
    db::Table &stores = module->tblStore();
    // locate moves the store table's cursor to the window's store, and the fields below are read
    // from that row. If the store is not found, the earlier texts stay.
    if (stores.active() && stores.locate("M_CODE", StoreCode)) {
        // STORE_VIEW chooses the name shown: "1" the other description, "2" the short one, and
        // another value the normal description.
        DBEdit1->setText(STORE_VIEW == "1"   ? stores["M_ODESC"].asString()
                         : STORE_VIEW == "2" ? stores["M_SHORTDESC"].asString()
                                             : stores["M_DESC"].asString());
        // The column is tested first because a store table without M_STKTAKE should show an empty
        // field instead of failing.
        DBEdit3->setText(stores.findField("M_STKTAKE") ? stores["M_STKTAKE"].asString() : QString());
    }
}

// Narrows the header list to the documents the user may see. It adds to the filter already there,
// so it belongs directly after a folder selection; calling it twice on the same filter would add
// the condition twice.
void TfrmStockTake::ApplyHeaderFilter()
{
    db::Table &header = module->tblMLedger();
    const QString restriction = stocktake::UserRestriction(UserLinkType, ViewByUserGroup, UserCode, UserGroup);
    if (restriction.isEmpty())
        return;
    header.setFilter(header.filter() + restriction);
    header.setFiltered(true);
    // The document that was current may have been filtered out, so the last remaining one becomes
    // current and CurrentId follows it. An empty list clears CurrentId, which stops commands such
    // as printing from using a document that is not shown.
    header.last();
    module->CurrentId = header.isEmpty() ? QString() : header["S_ID"].asString();
    showLineCount();
}

// Reacts to a row chosen in the folder list. After the base window has switched the folder, it
// adds the user restriction and sets the menu entries that depend on the folder.
void TfrmStockTake::lvStockMainOLSelectItem(int index)
{
    if (module->Store != StoreCode && index >= 0 && index <= int(Folder::Locked)) {
        // another store chosen in the store lookup: its prepared items, and
        // its documents from the In Box on
        StoreCode = module->Store;
        RebuildItemLookup();
        index = int(Folder::InBox);
        // setCurrentRow calls this method again for the In Box. StoreCode already equals the
        // module's store by then, so the second call skips this block and does the normal work,
        // and the first one returns.
        if (lvStockMainOL->currentRow() != index) {
            lvStockMainOL->setCurrentRow(index);   // which selects it
            return;
        }
    }
    TfrmStkMain::lvStockMainOLSelectItem(index);
    // Rows beyond Locked are not folders; m_folder then keeps the last real folder, which the
    // reloads elsewhere select again.
    if (index < 0 || index > int(Folder::Locked))
        return;
    m_folder = Folder(index);
    ApplyHeaderFilter();
    // the Process menu follows the buttons; the handheld import, its
    // combining and the prepared item entry are offered where lines change
    // (in Locked also while stock is not posted: their own test refuses)
    const FolderCommands commands = CommandsOfFolder(m_folder, STOCK_POST);
    Back1->setEnabled(commands.back);
    Update1->setEnabled(commands.updateErase);
    Erase1->setEnabled(commands.updateErase);
    const bool imports = m_folder == Folder::Hold || m_folder == Folder::Locked;
    RetrieveFromPDAPalm1->setEnabled(imports);
    ImportDetailsCombine1->setEnabled(imports);
    PreparedItemEntry1->setEnabled(imports);
    showLineCount();
}

// Switches the window to a store while keeping the folder, unlike a choice in the store lookup,
// which goes back to the In Box. The batch by store depends on this, as its posting runs only in
// the Hold folder.
void TfrmStockTake::ShowStore(const QString &store)
{
    // Window and module are set together so that the next folder selection does not take this for
    // a new choice of store.
    StoreCode = store;
    module->SelectStore(store);
    RebuildItemLookup();
    wwDBLookupComboDlg11->edit()->setText(store);
    module->SelectFolder(m_folder);
    ApplyHeaderFilter();
    showLineCount();
}

void TfrmStockTake::bbtnPost1Click()
{
    // a count refreshes no line descriptions
    documents::PostingSettings settings = postingSettings();
    settings.updateLedgerDesc = false;
    // The posting gets the status that belongs to the folder on screen and the state of unsaved
    // edits, so it can compare both with the document before it changes anything.
    documents::DocumentPosting(*module, settings).Update(module->CurrentId, documents::FolderStatus(m_folder), editState());
    module->RefreshDatasets();
    // Posting can change the document's status, and with it whether its lines may be edited.
    ApplyLineGridEditability();
    showLineCount();
}

void TfrmStockTake::bbtnPrintClick()
{
    if (module->CurrentId.isEmpty())
        return;
    // hasAccess, when set, replaces the program's rights test. The status is read from the stored
    // header by id, not taken from the folder on screen.
    if (!documents::PrintAllowed(module->Header(module->CurrentId).status, hasAccess ? hasAccess : UserHasAccess))
        return;
    QuickPrint1Click();
}

void TfrmStockTake::QuickPrint1Click()
{
    // no status or rights test: the print dialog prints at once
    const documents::DocumentKind &kind = module->kind();
    if (!kind.printDialog) {
        ui::showInfo(NotAvailableText);
        return;
    }
    kind.printDialog({module.get(), this, false});
}

// Opens the serial number entry for the current line. The tests run from the general to the
// particular: serial tracking switched on, a reference number, a document on hold, then an item
// that is serial-tracked.
void TfrmStockTake::SerialNumberEntry99Click()
{
    if (SERIAL_NUMBER != "T") {
        ui::showError(stocktake::NoSerialTrackingText);
        return;
    }
    const documents::LedgerHeader header = module->Header(module->CurrentId);
    if (header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (header.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    db::Table &lines = module->tblSLedger();
    // A closed or empty line table gives an empty item, which the next test refuses with the same
    // message as an untracked item.
    const QString item = lines.active() && !lines.isEmpty() ? lines["S_PLULINKID"].asTrimmed() : QString();
    if (item.isEmpty() || !module->IsSerialItem(item)) {
        ui::showError(stocktake::NoSerialTrackingText);
        return;
    }
    // A pending edit is posted first, so the dialog works with the line's saved quantity and
    // number.
    if (lines.inEditMode())
        lines.post();
    const QString type = module->ItemType(item);
    TdlgSNEntry dialog(*module, QStringLiteral("Y"), this);
    // The dialog takes a whole number of pieces; lround rounds halves away from zero, so 2.5
    // becomes 3.
    dialog.Load(SerialNumberEntry99, module->CurrentId, type, int(std::lround(lines["S_QTY"].asFloat())), item,
                int(lines["S_SEQNO"].asInteger()));
}

// Walks a document's lines and lets the serial dialog's Load judge each serial-tracked one. The
// batch calls it per document through a callback. With serial tracking off, the document passes at
// once.
bool TfrmStockTake::CheckSerialNumbers(QObject *sender, const QString &id)
{
    if (SERIAL_NUMBER != "T")
        return true;
    bool passed = true;
    const bool ran = ui::RunGuarded([&] {
        for (const TdmStockTake::CountedLine &l : module->CountedLines(id)) {
            const QString &item = l.plulinkid;
            if (!module->IsSerialItem(item))
                continue;
            const QString type = module->ItemType(item);
            TdlgSNEntry dialog(*module, QStringLiteral("Y"), this);
            // The first line that fails is named in a message and ends the walk; the return leaves
            // the lambda, and passed carries the result out.
            if (!dialog.Load(sender, id, type, int(std::lround(l.qty)), item, l.seqNo)) {
                ui::showError("Plu Code : " + l.plucode + "\r\n" + stocktake::SerialNumberErrorText);
                passed = false;
                return;
            }
        }
    });
    // A walk cut short by an error has not tested the remaining lines, so it counts as not passed.
    return ran && passed;
}

// The common test of the two handheld commands: no unsaved edits, a reference number, and status
// H. Each refusal shows its message here, so callers simply return. If header and line are both
// being edited, the header is named first.
bool TfrmStockTake::HandheldDocumentReady()
{
    const documents::EditState saved = editState();
    if (saved.headerEditing || saved.lineEditing) {
        ui::showError(saved.headerEditing ? documents::SaveDocumentFirstText : documents::SaveItemFirstText);
        return false;
    }
    const documents::LedgerHeader header = module->Header(module->CurrentId);
    if (header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return false;
    }
    if (header.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return false;
    }
    return true;
}

void TfrmStockTake::ImportDetailsCombine1Click()
{
    if (!HandheldDocumentReady())
        return;
    // the store's count files joined into one stock-take file; no lines change
    stocktake::ShowHandheldCombine(StoreCode, this);
}

void TfrmStockTake::RetrieveFromPDAPalm1Click()
{
    if (!HandheldDocumentReady())
        return;
    // the handheld target and the registered handheld dialogs
    documents::HandheldFiles *files = documents::HandheldFilesForImport();
    if (!files)
        return;
    // ChooseFile fills both names and returns false when nothing is to be imported; only then is
    // Validate skipped, so the names are not used while empty.
    QString folder, file;
    if (!files->ChooseFile("T", StoreCode, this, folder, file))
        return;
    files->Validate("T", folder, file, false, this);
    module->RefreshDatasets();
    showLineCount();
}

// Posts the listed owner's documents on hold as one batch. It runs from the menu or once per store
// from BatchUpdateHoldByStore1Click, which sets BatchByStore so that the question is not repeated
// for each store.
void TfrmStockTake::BatchUpdateHold1Click()
{
    if (m_folder != Folder::Hold || !documents::MayPost())
        return;
    if (!BatchByStore && !ui::confirm(stocktake::BatchQuestionText))
        return;
    // the window's commands are off and its close refused until the batch
    // ends; the progress window repaints through this run alone
    ui::RunGuard run(this);
    TdlgBatchProgress progress(this);
    // The callback refers to the local progress window, so it is taken off the module again below
    // before that window goes out of scope.
    module->onItemPosted = [&progress](const QString &sku, const QString &description) {
        progress.ShowItem(sku, description);
    };
    stocktake::BatchUpdateHold(
        *module,
        [&progress](const stocktake::BatchDocument &d) { progress.ShowDocument(d.store, d.refNo, d.count, d.remark); },
        [this](const QString &id) { return CheckSerialNumbers(BatchUpdateHold1, id); },
        stocktake::ListedOwner(UserLinkType, ViewByUserGroup, UserCode, UserGroup));
    module->onItemPosted = nullptr;
    // Posted documents leave the Hold folder, so the list is selected anew and the user
    // restriction, which the folder selection does not contain, is added again.
    module->SelectFolder(m_folder);
    ApplyHeaderFilter();
    showLineCount();
}

// Lets the user choose stores in a dialog that calls back for each one. The batch itself stays in
// BatchUpdateHold1Click, so both commands post by the same steps.
void TfrmStockTake::BatchUpdateHoldByStore1Click()
{
    if (m_folder != Folder::Hold || !documents::MayPost())
        return;
    // Cleared before the dialog opens, so a value left from an earlier run cannot suppress the
    // question.
    BatchByStore = false;
    TdlgStockTakeBatchUpateByStore dialog(module->stk(), module->sys(), this,
                                          stocktake::ListedOwner(UserLinkType, ViewByUserGroup, UserCode, UserGroup));
    dialog.runStore = [this](const QString &store) {
        // The store is shown first because the batch works on the module's current store; the flag
        // is set before the batch starts because that is where it is read.
        ShowStore(store);
        BatchByStore = true;
        BatchUpdateHold1Click();
    };
    dialog.runEnded = [this] { BatchByStore = false; };
    dialog.exec();
}

// ---- bulk line tools ----------------------------------------------------------------------

bool TfrmStockTake::CheckSaved()
{
    return documents::EditsSaved(*module);
}

namespace {
// The status the window shows for its open document; empty when its header
// list does not show it (another folder, or nothing open).
QString ShownDocumentStatus(TdmStockTake &dm)
{
    db::Table &header = dm.tblMLedger();
    // The header row must be the open document itself: after a change of folder or filter the
    // current row can be another one, and its status would say nothing about CurrentId.
    if (dm.CurrentId.isEmpty() || !header.active() || header.isEmpty() || header["S_ID"].asString() != dm.CurrentId)
        return QString();
    return header["S_STATUS"].asTrimmed();
}
} // namespace

// Imports counted quantities from a workbook into the open document. Without a shown document on
// hold it does nothing and shows no message; a missing reference number is reported.
void TfrmStockTake::BitBtn1Click()
{
    if (!CheckSaved())
        return;
    if (ShownDocumentStatus(*module) != "H")
        return;
    // Reading the current header row is enough here, because ShownDocumentStatus has just
    // confirmed that it is the open document.
    if (module->tblMLedger()["S_REFNO"].asTrimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    // The reader leaves its result in this shared list, so it is emptied first; otherwise a
    // cancelled dialog would import the rows of the previous run again.
    documents::ImportRows().clear();
    // readWorkbook, when set, replaces the dialog and is expected to fill the same shared list.
    if (readWorkbook)
        readWorkbook();
    else {
        TdlgExcelDoc reader(module->app(), this);
        reader.exec();
    }
    const std::vector<documents::ImportRow> rows = documents::ImportRows();
    if (rows.empty())
        return;
    TdlgProgressBar progress(this);
    {
        // The inner block ends the run guard before the progress window is closed and the datasets
        // are read again.
        ui::RunGuard run(this);
        module->ExcelIn(module->CurrentId, rows, [&progress, &run](int percent) {
            // The progress window appears at the first report. The module reports only for more
            // than one row, so a single row imports without it; five rows report 0, 25, 50, 75 and
            // 100.
            if (!progress.isVisible())
                progress.show();
            progress.Gauge1->setValue(percent);
            // Lets the window repaint during the import, which otherwise holds the event loop
            // until it ends.
            run.pump();
        });
    }
    progress.close();
    module->RefreshDatasets();
    showLineCount();
}

void TfrmStockTake::PreparedItemEntry1Click()
{
    if (!CheckSaved())
        return;
    // The stored header is read by id and tested, in contrast to Excel In, which goes by the row
    // shown; both refusals are reported here.
    const documents::LedgerHeader header = module->Header(module->CurrentId);
    if (header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (header.status.trimmed() != "H") {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    // showPreparedItems, when set, takes the place of the dialog; the reload below is the same for
    // both.
    if (showPreparedItems)
        showPreparedItems();
    else
        TdlgSupplierItem::ShowPrepared(*module, module->his(), module->CurrentId, this);
    module->RefreshDatasets();
    showLineCount();
}

void TfrmStockTake::ClearAllRecord1Click()
{
    // The base window's command runs first; the stock take then clears only a document shown on
    // hold, and only after the question is confirmed.
    TfrmStkMain::ClearAllRecord1Click();
    if (ShownDocumentStatus(*module) != "H")
        return;
    if (!ui::confirm(documents::ClearAllQuestionText))
        return;
    // The module tests the stored status again inside its transaction, so a document posted by
    // another user since it was shown keeps its lines.
    module->ClearAll(module->CurrentId);
    showLineCount();
}

// Shows the stock history of the current line's item. No line, or a line without an item, ends the
// command without a message.
void TfrmStockTake::StockInformation1Click()
{
    db::Table &lines = module->tblSLedger();
    if (!lines.active() || lines.isEmpty())
        return;
    const QString plulinkid = lines["S_PLULINKID"].asTrimmed();
    if (plulinkid.isEmpty())
        return;
    // The store's name is taken from the header band, where showLineCount put it.
    TdlgStockTakeInfo dialog(*module, StoreCode, DBEdit1->text().trimmed(), this);
    dialog.ShowHistory(plulinkid, "F");
}

void TfrmStockTake::Send1Click()
{
    TdlgFTPSend dialog(module->stk(), this);
    dialog.ShowSend("T", StoreCode);
}

void TfrmStockTake::Receive1Click()
{
    {
        // The inner block destroys the dialog before the list is reloaded. The reload is needed
        // because received documents can belong to the folder on screen.
        TdlgFTPRecv dialog(module->stk(), module->app(), UserCode, this);
        dialog.ShowReceive("T", StoreCode);
    }
    module->SelectFolder(m_folder);
    ApplyHeaderFilter();
    showLineCount();
}
