/*
 * Runs the store window: a record page with address, references, flags and re-order groups, a page
 * of terminals and a page of API settings, tied together by the current row of the store table.
 * The constructor creates the data module first, because the event hooks and the page builders
 * bind to its tables, and opens those tables only when hooks and controls are in place. Scrolling
 * to another store refreshes the edits and the group count. A save passes BeforePost, which can
 * refuse it, and then AfterPost, which can copy the store to a supplier. The group commands share
 * a pattern: do the work under RunGuarded, reopen the group table, recount, and report success
 * only if the work went through.
 */
#include "masters/frm_Store.h"

#include "masters/dlg_StoreDepartment.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Delegates.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Layout.h"
#include "shell/CopyDSRec.h"
#include "shell/Settings.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QHeaderView>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using ui::EditorKind;

// Text fields of the Record page: field, caption, width in characters.
struct RecordField {
    // The page builders drop the first two characters to name the edit, so "M_ADDR1" becomes
    // "edtADDR1". A field listed here therefore needs its two-character prefix.
    const char *field;
    // An empty caption makes the row read as a continuation of the one above, as the second and
    // third address lines do.
    const char *caption;
    int width;
};
// The order here is the order of the rows on the page, and each entry also joins recordEdits, so a
// field added here is built and refreshed with no further code.
const RecordField AddressFields[] = {
    {"M_SHORTDESC", "Short Description", 22}, {"M_COMPREG", "Register No.", 22}, {"M_GST_NO", "VAT/GST No.", 30},
    {"M_TIN", "TIM", 30}, {"M_ADDR1", "Address", 42}, {"M_ADDR2", "", 42}, {"M_ADDR3", "", 42},
    {"M_POSTCODE", "Postcode", 12}, {"M_PTC", "Person Contact", 42}, {"M_TEL", "Telephone", 22},
    {"M_FAX", "Fax", 22}, {"M_EMAIL", "Email", 42}, {"M_WEB", "Web URL", 42}, {"M_REMARK", "Remark", 42},
};
const RecordField AccountFields[] = {
    {"M_DEBTOR", "Debtor Code", 12}, {"M_FORECAST_AMT", "Forecast Amount", 14},
    {"M_LEADTIME", "Lead Time (Days)", 8}, {"M_PRIORITY", "Priority", 8},
};

// A compact flat button that reads like a link.
QToolButton *ClickableText(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = ui::make<QToolButton>(parent, name);
    b->setText(caption);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // The font is changed on a copy and set back, because the button's own font cannot be altered
    // in place.
    QFont f = b->font();
    f.setUnderline(true);
    b->setFont(f);
    return b;
}

// A check box column shown, never clicked: the tills set the flag.
class ShownCheckBox : public ui::CheckBoxDelegate {
public:
    using ui::CheckBoxDelegate::CheckBoxDelegate;
    // Returning true tells the view that the event is dealt with, so a click neither toggles the
    // box nor opens an editor, even when the grid as a whole may be edited.
    bool editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &) override
    {
        return true;
    }
};

void FixWidth(QWidget *w, int characters)
{
    // This is an upper limit only, and a layout may still make the widget narrower. With an
    // average character of 8 pixels, a width of 22 gives 22 * 8 + 12 = 188 pixels.
    w->setMaximumWidth(w->fontMetrics().averageCharWidth() * characters + 12);
}
} // namespace

const MasterFileDef &StoreDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Store", "Store", "MAS_STORE", "POSSYS", "CoStoreDB", "CoStoreStk", "STOREX");
        d.sortFields = {"M_CODE", "M_DESC", "M_ODESC"};
        d.columns = {ui::column("M_CODE", "Code", 8, EditorKind::ReadOnly),
                     ui::column("M_DESC", "Description", 28, EditorKind::ReadOnly),
                     ui::column("M_ODESC", "Other Description", 24, EditorKind::ReadOnly),
                     ui::column("M_SHORTDESC", "Short Description", 20, EditorKind::ReadOnly),
                     ui::column("M_GST_NO", "GST No.", 16, EditorKind::ReadOnly),
                     ui::column("M_PTC", "PTC", 18, EditorKind::ReadOnly),
                     ui::column("M_TEL", "Telephone", 14, EditorKind::ReadOnly),
                     ui::column("M_FAX", "Fax", 14, EditorKind::ReadOnly),
                     ui::column("M_EMAIL", "Email", 24, EditorKind::ReadOnly)};
        // The columns are left empty because StoreLayout supplies its own set, which prints
        // several fields under one heading.
        d.listing = {"Store", "Store.rtm", "Store Listing", {}};
        d.logCancel = true;
        return d;
    }();
    return def;
}

// ---- the listing ---------------------------------------------------------------------------

TdlgStoreDoc::TdlgStoreDoc(db::Dataset *dataset, QWidget *parent) : TdlgMasterDoc(StoreDef().listing, dataset, parent)
{
    setObjectName("dlgStoreDoc");
}

report::Template TdlgStoreDoc::StoreLayout()
{
    // Works on a copy, so the shared definition keeps its empty column list.
    MasterListingDef listing = StoreDef().listing;
    listing.columns = {{"M_CODE", "CODE", 16, {}, report::Align::Left},
                       {"M_DESC", "DESCRIPTION", 50, {}, report::Align::Left},
                       {"M_ADDR1", "ADDRESS", 48, {}, report::Align::Left},
                       {"M_TEL", "TEL / FAX", 28, {}, report::Align::Left},
                       {"M_PTC", "CONTACT / EMAIL", 34, {}, report::Align::Left}};
    report::Template layout = DefaultLayout(listing);
    // the lines printed under each column's first one
    const struct {
        // Counts from 1, to match the element names: 3 means ppDBText3, the address column.
        int column;
        QStringList fields;
    } below[] = {{2, {"M_ODESC"}}, {3, {"M_ADDR2", "M_ADDR3", "M_POSTCODE"}}, {4, {"M_FAX"}}, {5, {"M_EMAIL"}}};
    report::Band *detail = layout.band(report::BandKind::Detail);
    const double line = 4.5;
    int next = int(listing.columns.size());
    for (const auto &b : below) {
        // Taken by value, since adding elements below can move the stored ones. The result is used
        // without a test, so the default layout must name its columns ppDBText1 to ppDBText5.
        const report::Element first = *layout.findElement(QStringLiteral("ppDBText%1").arg(b.column));
        for (int i = 0; i < b.fields.size(); ++i) {
            report::Element e = first;
            e.name = QStringLiteral("ppDBText%1").arg(++next);
            e.field = b.fields.at(i);
            // The copy keeps the column's position and width and moves down only: the first extra
            // line sits 4.5 below the heading field, the third 13.5 below.
            e.y = first.y + line * (i + 1);
            detail->elements.push_back(e);
        }
    }
    // The address is the tallest column with four lines, so the band is 4 * 4.5 + 3 = 21 high. A
    // fifth line in some column would need this raised.
    detail->height = line * 4 + 3;
    return layout;
}

// ---- the window ----------------------------------------------------------------------------

TfrmStore::TfrmStore(QWidget *parent) : TfrmMasterFile(StoreDef(), parent)
{
    // The price levels are reached over a second connection. CoStorePriceLevelDB() finds it again
    // by this name, so the two strings must stay equal.
    const db::Database app = OpenConnection("CoStorePriceLevelDB", "POSAPP");
    // Has to come before defineFields and the page builders, which take their tables from it.
    m_data = std::make_unique<TdmStore>(masterConnection(), app, tblMaster());
    m_birEnabled = BIR_ENABLE == "T";
    defineFields();
    // The store code and the API login fields are not in this list, so they are not among the
    // fields copied from one store to another.
    CopyRec->Fields = {"M_ADDR1", "M_ADDR2", "M_ADDR3", "M_ADJUST", "M_COMPREG", "M_DEFAULT", "M_DEFAULTPRICE",
                       "M_DELIVERY", "M_DESC", "M_EMAIL", "M_FAX", "M_FOOTER", "M_HEADER", "M_ODESC",
                       "M_ORDER", "M_POSTCODE", "M_PTC", "M_PURCHASE", "M_QUOTATION", "M_RECEIVE", "M_REGION",
                       "M_REMARK", "M_RETURN", "M_SHORTDESC", "M_STKTAKE", "M_TEL", "M_TRFIN", "M_TRFOUT",
                       "M_TYPE", "M_WEB", "M_PRODUCE"};

    buildRecordTab();
    buildTerminalTab();
    buildApiTab();
    menuItem("Browse1")->setEnabled(true);
    connect(dbgMaster, &QTableView::doubleClicked, this, [this] { showRecordTab(); });

    // 2. a store code of at most STORE_LEN characters
    DBEdit1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString(".{0,%1}").arg(qMax(1, STORE_LEN))), DBEdit1));
    // A setting of 4 accepts up to four characters in an edit 8 wide. A setting of 0 or less still
    // accepts one character, and the edit does not shrink below 8.
    FixWidth(DBEdit1, qMax(6, STORE_LEN) + 2);
    // 3. the terminals follow the store's right to change; the re-order
    //    groups are shown with STOREG alone
    SetReadOnly(readOnly());
    // These controls belong to this window's own pages, so the right to change is passed to each
    // of them here by hand.
    navStoreTerminal->setReadOnly(readOnly());
    dbgStoreTerminal->setEditTriggers(readOnly() ? QAbstractItemView::NoEditTriggers
                                                 : QAbstractItemView::DoubleClicked |
                                                       QAbstractItemView::EditKeyPressed |
                                                       QAbstractItemView::AnyKeyPressed);
    memFootMsg->setDatasetReadOnly(readOnly());
    pnlOrderGroup->setVisible(UserHasAccess("STOREG"));
    // Opened only now, so the handlers from defineFields are already attached when the first rows
    // arrive.
    m_data->Open();
    // Locked is the resting state of a terminal's code. TerminalBeforeInsert unlocks it for a new
    // row, and posting or cancelling locks it again.
    tblStoreTerminal().fieldByName("M_CODE").setReadOnly(true);
    for (const char *name : {"M_PTUISSUED", "M_PTUVALID"})
        tblStoreTerminal().fieldByName(name).setDisplayFormat("dd/mm/yyyy");
    // 4. the tax authority's columns only when they are in use
    if (!m_birEnabled)
        for (int c = 3; c <= 7; ++c)
            dbgStoreTerminal->setColumnHidden(c, true);
    // 5.
    FillLookups(cbRegionCode, cbRegionDesc, "Mas_Region", TdmStore::Order::ByDesc);
    // Filled once at the start so that the boxes can show the current store's values before any
    // list has been dropped down.
    FillLookups(cbTypeCode, cbTypeDesc, "Mas_StoreType", TdmStore::Order::ByDesc);
    FillLookups(cbPriceCode, cbPriceDesc, "Mas_PriceLevel", TdmStore::Order::ByDesc);
    FillDepartmentList();
    // Starts out of sight; the Document button brings it up.
    pnlDocumentPreset->hide();
    enterToTab = ui::EnterToTab::install(PageControl1);
    enterToTab->setEnabled(ENTER_TO_TAB == "T");
    // Only "T" switches the copying on, and a missing entry reads as "F". If the settings file
    // cannot be read, the user is warned and the window still opens.
    try {
        m_copyToSupplier =
            ini::IniFile(RegisterIni()).readString("STORE", "COPY_STORE_TO_SUPPLIER", "F").trimmed() == "T";
    } catch (const std::exception &e) {
        ui::showWarning(QString::fromUtf8(e.what()));
    }
    // the terminal and re-order group rows typed in their grids are saved
    // when the window closes, as leaving the row saves them
    unsavedRecords().watch(tblStoreTerminal(), ui::OnClose::Save);
    unsavedRecords().watch(wwTableStoreOrderGroup(), ui::OnClose::Save);
    // Attached last, when the controls and tables it touches exist. Attaching it shows nothing by
    // itself, so the same two calls follow below for the first record.
    tblMaster().afterScroll = [this](db::Dataset &) {
        RefreshRecord();
        ShowOrderGroupCount();
    };
    showRecordTab();
    RefreshRecord();
    ShowOrderGroupCount();
}

TfrmStore::~TfrmStore()
{
    // The child widgets outlive m_data, which is destroyed as a member before the base class
    // deletes its children. Detaching the grids and navigators here keeps them from reaching into
    // tables that are gone.
    for (QTableView *grid : {dbgStoreTerminal, dbgOrderGroup})
        if (grid)
            grid->setModel(nullptr);
    for (TDBNavigator *nav : {navStoreTerminal, navOrderGroup})
        if (nav)
            nav->setDataSource(nullptr);
}

db::Database TfrmStore::CoStorePriceLevelDB() const
{
    return db::connection("CoStorePriceLevelDB");
}

void TfrmStore::defineFields()
{
    db::Table &t = tblMaster();
    t.fieldByName("M_FORECAST_AMT").setDisplayFormat("#0.00");
    t.fieldByName("M_FORECAST_AMT").setEditFormat("#0.00");
    t.fieldByName("M_CLOSED_DATE").setDisplayFormat("dd/mm/yyyy");
    t.fieldByName("M_CLOSED_DATE").setEditFormat("dd/mm/yyyy");
    t.fieldByName("M_DEFAULTPRICE").setDisplayLabel("Price Level");

    db::Table &term = m_data->tblStoreTerminal();
    term.beforeInsert = [this](db::Dataset &) { TerminalBeforeInsert(); };
    // A new terminal takes the code of the store current at that moment, and the tax authority
    // switch is passed along for its starting values.
    term.onNewRecord = [this](db::Dataset &ds) {
        TdmStore::NewTerminal(ds, tblMaster().fieldByName("M_CODE").asString(), m_birEnabled);
    };
    // Undoes the unlocking done in TerminalBeforeInsert. It is hooked to both post and cancel,
    // because a new row can end either way.
    const auto codeReadOnly = [](db::Dataset &ds) { ds.fieldByName("M_CODE").setReadOnly(true); };
    term.afterPost = codeReadOnly;
    term.afterCancel = codeReadOnly;
    term.onPostError = [](db::Dataset &, const db::DbError &e) -> db::ErrorAction {
        // A duplicate key gets the window's own wording while the engine's code is kept in the new
        // exception. Other errors go back as a plain failure.
        if (e.code() == db::KeyViolationCode)
            throw db::KeyViolation(DuplicateCodeMessage, e.engineCode());
        return db::ErrorAction::Fail;
    };

    db::Table &groups = m_data->wwTableStoreOrderGroup();
    // Posting and deleting both change how many groups the store has, so either one brings the
    // figure in the title up to date.
    const auto recount = [this](db::Dataset &) { ShowOrderGroupCount(); };
    groups.afterPost = recount;
    groups.afterDelete = recount;
}

QWidget *TfrmStore::StoreHeader(QWidget *page, const QString &prefix)
{
    auto *box = new QWidget(page);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char *field;
        int width;
    } fields[] = {{"M_CODE", 8}, {"M_DESC", 40}, {"M_SHORTDESC", 20}};
    for (const auto &f : fields) {
        // The prefix keeps the names on the two pages apart: "edtTerm" and "M_CODE" give
        // "edtTermCODE", while the API page gets "edtApiCODE".
        TDBEdit *e = ui::makeDBEdit(box, prefix + QString(f.field).mid(2), tblMaster(), f.field);
        e->setDatasetReadOnly(true);   // the page only names the store
        FixWidth(e, f.width);
        // With the minimum equal to the maximum the edit has a fixed width, and the stretch at the
        // end of the row takes the rest.
        e->setMinimumWidth(e->maximumWidth());
        row->addWidget(e);
    }
    row->addStretch(1);
    return box;
}

void TfrmStore::buildRecordTab()
{
    db::Table &t = tblMaster();
    for (const RecordField &f : AddressFields) {
        TDBEdit *e = AddEdit(TabSheet2, QString("edt") + QString(f.field).mid(2), f.field);
        FixWidth(e, f.width);
        recordEdits << e;
        ui::addFieldRow(recordGrid, {f.caption, e});
    }

    // second column: references, accounts, flags, presets
    auto *second = new QVBoxLayout;
    auto *refs = new QGridLayout;
    // Builds a code box and, next to it, a description box on the same field, so a choice made in
    // either one sets the same value. The boxes are returned through the reference parameters,
    // which are the window's members.
    const auto pair = [&](const QString &caption, const QString &name, const QString &field, TDBCodeCombo *&code,
                          TDBCodeCombo *&desc) {
        code = ui::make<TDBCodeCombo>(TabSheet2, "cb" + name + "Code");
        // The two lists start empty; FillLookups supplies the entries later.
        code->setDataField(&t, field, {}, {});
        // six capitals and the drop-down arrow
        code->setFixedWidth(code->fontMetrics().horizontalAdvance(QString(6, QChar('M'))) +
                            code->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16);
        QWidget *row = new QWidget(TabSheet2);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(code);
        // A name beginning with "Inv" gets a code box alone, and desc is then left as it was
        // passed in.
        if (!name.startsWith("Inv")) {
            desc = ui::make<TDBCodeCombo>(TabSheet2, "cb" + name + "Desc");
            desc->setDataField(&t, field, {}, {});
            desc->setMinimumWidth(desc->fontMetrics().averageCharWidth() * 26);
            h->addWidget(desc, 1);
        } else {
            h->addStretch(1);
        }
        ui::addFieldRow(refs, {caption, row});
    };
    // Only fills the reference parameter for the invoice row and stays null, as that row has no
    // description box.
    TDBCodeCombo *none = nullptr;
    pair("Store Region", "Region", "M_REGION", cbRegionCode, cbRegionDesc);
    pair("Store Group", "Type", "M_TYPE", cbTypeCode, cbTypeDesc);
    pair("Price Level", "Price", "M_DEFAULTPRICE", cbPriceCode, cbPriceDesc);
    pair("Inv. Price Level", "InvPrice", "M_INVOICEPRICE", cbInvPriceCode, none);
    // The handlers run long after this function has returned, so they hold copies of the pointers
    // and the table name instead of references. A null desc is allowed, and FillLookups skips it.
    const auto dropDown = [this](TDBCodeCombo *code, TDBCodeCombo *desc, const QString &table) {
        // each list is read again when it drops down: by description for the
        // description box, in the database's order for the code box
        code->onDropDown = [=, this] { FillLookups(code, desc, table, TdmStore::Order::Database); };
        if (desc)
            desc->onDropDown = [=, this] { FillLookups(code, desc, table, TdmStore::Order::ByDesc); };
    };
    dropDown(cbRegionCode, cbRegionDesc, "Mas_Region");
    dropDown(cbTypeCode, cbTypeDesc, "Mas_StoreType");
    dropDown(cbPriceCode, cbPriceDesc, "Mas_PriceLevel");
    dropDown(cbInvPriceCode, nullptr, "Mas_PriceLevel");
    for (const RecordField &f : AccountFields) {
        TDBEdit *e = AddEdit(TabSheet2, QString("edt") + QString(f.field).mid(2), f.field);
        FixWidth(e, f.width);
        recordEdits << e;
        ui::addFieldRow(refs, {f.caption, e});
    }
    second->addLayout(refs);

    cbDefault = ui::makeDBCheckBox(TabSheet2, "cbDefault", "Stock Updating", t, "M_DEFAULT");
    cbLocalCost = ui::makeDBCheckBox(TabSheet2, "cbLocalCost", "Warehouse Costing", t, "M_LOCALCOST");
    cbClosed = ui::makeDBCheckBox(TabSheet2, "cbClosed", "CLOSED ->", t, "M_CLOSED");
    edtClosedDate = AddEdit(TabSheet2, "edtClosedDate", "M_CLOSED_DATE");
    FixWidth(edtClosedDate, 11);
    auto *flags = new QGridLayout;
    flags->addWidget(cbDefault, 0, 0);
    flags->addWidget(cbLocalCost, 1, 0);
    flags->addWidget(cbClosed, 2, 0);
    flags->addWidget(edtClosedDate, 2, 1);
    flags->setColumnStretch(2, 1);
    second->addLayout(flags);

    btnDocument = ui::makeButton(TabSheet2, "btnDocument", "Document");
    btnDocument->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(btnDocument, &QPushButton::clicked, this, [this] { btnDocumentClick(); });
    second->addLayout(ui::buttonRow({btnDocument}, Qt::AlignLeft));

    pnlDocumentPreset = new QGroupBox("Document Preset", TabSheet2);
    pnlDocumentPreset->setObjectName("pnlDocumentPreset");
    auto *presets = new QGridLayout(pnlDocumentPreset);
    // Counts only the presets that are shown. Those without a caption are passed over, so they
    // leave no gap in the grid.
    int n = 0;
    for (const DocumentPreset &p : DocumentPresets()) {
        if (p.caption.isEmpty())
            continue;
        TDBEdit *e = AddEdit(pnlDocumentPreset, "edt" + p.field.mid(2), p.field, true);
        FixWidth(e, 4);
        presetEdits << e;
        auto *label = new QLabel(p.caption, pnlDocumentPreset);
        // Five rows to a block, each block using one column for labels and one for edits. The
        // eighth preset has n = 7 and lands in row 7 % 5 = 2, with its label in column 2 and its
        // edit in column 3.
        presets->addWidget(label, n % 5, (n / 5) * 2);
        presets->addWidget(e, n % 5, (n / 5) * 2 + 1);
        ++n;
    }
    second->addWidget(pnlDocumentPreset);
    second->addStretch(1);
    recordRow->addLayout(second, 1);

    // third column: the re-order groups
    pnlOrderGroup = new QGroupBox(TabSheet2);
    pnlOrderGroup->setObjectName("pnlOrderGroup");
    auto *og = new QVBoxLayout(pnlOrderGroup);
    auto *head = new QHBoxLayout;
    lblOrderGroupTitle = ui::makeLabel(pnlOrderGroup, "lblOrderGroupTitle", " Store Re-order Group :");
    lblOrderGroupCount = ui::makeLabel(pnlOrderGroup, "lblOrderGroupCount", QString());
    QFont bold = lblOrderGroupCount->font();
    bold.setBold(true);
    lblOrderGroupTitle->setFont(bold);
    lblOrderGroupCount->setFont(bold);
    lblOrderGroupTitle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    head->addWidget(lblOrderGroupTitle);
    lblCopy = ClickableText(pnlOrderGroup, "lblCopy", "Copy");
    lblPaste = ClickableText(pnlOrderGroup, "lblPaste", "Paste");
    lblClearAll = ClickableText(pnlOrderGroup, "lblClearAll", "Clear All");
    head->addWidget(lblOrderGroupCount);
    head->addStretch(1);
    head->addWidget(lblCopy);
    head->addWidget(lblPaste);
    head->addWidget(lblClearAll);
    og->addLayout(head);
    navOrderGroup = new TDBNavigator("navOrderGroup", pnlOrderGroup);
    navOrderGroup->setDataSource(&wwTableStoreOrderGroup());
    og->addWidget(navOrderGroup);
    // The column order matters: FillDepartmentList sets drop-down editors on columns 0 and 2. The
    // description columns beside them are for reading only.
    dbgOrderGroup = ui::makeDataGrid(pnlOrderGroup, "dbgOrderGroup", wwTableStoreOrderGroup(),
                                     {ui::column("M_STORE_DEPARTMENT", "Store Dept", 13),
                                      ui::column("DeptDesc", "Description", 18, EditorKind::ReadOnly),
                                      ui::column("M_STORE_GROUP", "Store Group", 14),
                                      ui::column("GroupDesc", "Description", 18, EditorKind::ReadOnly)},
                                     true);
    dbgOrderGroup->horizontalHeader()->setStretchLastSection(true);
    dbgOrderGroup->setWordWrap(false);
    og->addWidget(dbgOrderGroup, 1);
    btnStoreDepartment = ui::makeButton(pnlOrderGroup, "btnStoreDepartment", "Store Department");
    btnStoreDepartment->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    og->addLayout(ui::buttonRow({btnStoreDepartment}, Qt::AlignLeft));
    connect(lblCopy, &QToolButton::clicked, this, [this] { lblCopyClick(); });
    connect(lblPaste, &QToolButton::clicked, this, [this] { lblPasteClick(); });
    connect(lblClearAll, &QToolButton::clicked, this, [this] { lblClearAllClick(); });
    connect(btnStoreDepartment, &QPushButton::clicked, this, [this] { btnStoreDepartmentClick(); });
    pnlOrderGroup->setMinimumWidth(dbgOrderGroup->fontMetrics().averageCharWidth() * 72);
    recordRow->addWidget(pnlOrderGroup, 1);
}

void TfrmStore::buildTerminalTab()
{
    TabSheet3 = AddPage("TabSheet3", "POS Counter");
    auto *layout = new QVBoxLayout(TabSheet3);
    layout->addWidget(StoreHeader(TabSheet3, "edtTerm"));
    navStoreTerminal = new TDBNavigator("navStoreTerminal", TabSheet3);
    navStoreTerminal->setDataSource(&tblStoreTerminal());
    layout->addLayout(ui::buttonRow({navStoreTerminal}, Qt::AlignLeft));
    // The positions are used by number elsewhere: column 2 gets the delegate below, and the
    // constructor hides 3 to 7, from MIN to PTU/Valid, when the tax authority's fields are not in
    // use. A column added or moved here means changing those numbers too.
    dbgStoreTerminal = ui::makeDataGrid(TabSheet3, "dbgStoreTerminal", tblStoreTerminal(),
                                        {ui::column("M_CODE", "Code", 8), ui::column("M_DESC", "Description", 22),
                                         ui::column("M_CONNECT", "Connected", 13, EditorKind::CheckBox),
                                         ui::column("M_MIN", "MIN", 29), ui::column("M_PTUNO", "PTU No.", 18),
                                         ui::column("M_SERIAL", "SERIAL NO.", 24),
                                         ui::column("M_PTUISSUED", "PTU/Issued", 14),
                                         ui::column("M_PTUVALID", "PTU/Valid", 14)},
                                        true);
    dbgStoreTerminal->setItemDelegateForColumn(2, new ShownCheckBox({"T", "F"}, dbgStoreTerminal));
    layout->addWidget(dbgStoreTerminal, 3);
    layout->addWidget(ui::makeLabel(TabSheet3, "lblFootMsg", "Footer Message"));
    memFootMsg = ui::make<TDBMemo>(TabSheet3, "memFootMsg");
    // Bound to the terminal table, so the text changes with the selected terminal and not just
    // with the store.
    memFootMsg->setDataField(&tblStoreTerminal(), "M_FOOTMSG");
    memFootMsg->setMaximumHeight(memFootMsg->fontMetrics().lineSpacing() * 6);
    layout->addWidget(memFootMsg, 1);
}

void TfrmStore::buildApiTab()
{
    TabSheet4 = AddPage("TabSheet4", "Api Settings");
    auto *layout = new QVBoxLayout(TabSheet4);
    layout->addWidget(StoreHeader(TabSheet4, "edtApi"));
    auto *grid = new QGridLayout;
    edtApiEmail = AddEdit(TabSheet4, "edtApiEmail", "M_APIEMAIL");
    edtApiPassword = AddEdit(TabSheet4, "edtApiPassword", "M_APIPASSWORD");
    edtApiPassword->setEchoMode(QLineEdit::Password);
    edtApiKey = AddEdit(TabSheet4, "edtApiKey", "M_APIKEY");
    FixWidth(edtApiEmail, 50);
    FixWidth(edtApiPassword, 30);
    FixWidth(edtApiKey, 90);
    for (TDBEdit *e : {edtApiEmail, edtApiPassword, edtApiKey})
        e->setMinimumWidth(e->maximumWidth());
    cbApiConnect = ui::makeDBCheckBox(TabSheet4, "cbApiConnect", "Connected", tblMaster(), "M_CONNECT");
    ui::addFieldRow(grid, {"Api Email", edtApiEmail});
    ui::addFieldRow(grid, {"Api Password", edtApiPassword});
    ui::addFieldRow(grid, {"Api Key", edtApiKey});
    // rowCount() is the first free row only after the three field rows are in, so this line has to
    // follow them. Column 1 puts the box under the edits.
    grid->addWidget(cbApiConnect, grid->rowCount(), 1);
    grid->setColumnStretch(2, 1);   // the edits stay beside their captions
    layout->addLayout(grid);
    layout->addStretch(1);
}

// ---- showing the record --------------------------------------------------------------------

void TfrmStore::RefreshRecord()
{
    TfrmMasterFile::RefreshRecord();
    // A refresh may come before the pages are built. edtApiKey is made on the last page, so once
    // it is set the edits of the earlier pages exist too.
    if (!m_data || !edtApiKey)
        return;
    for (TDBEdit *e : recordEdits + presetEdits + QList<TDBEdit *>{edtClosedDate, edtApiEmail, edtApiPassword,
                                                                   edtApiKey})
        e->RefreshFromField();
    for (TDBCheckBox *c : {cbDefault, cbLocalCost, cbClosed, cbApiConnect}) {
        // Set again on each refresh, so a change in the right to edit reaches the boxes. The
        // combos below are disabled instead, which also stops their lists from dropping down.
        c->setDatasetReadOnly(readOnly());
        c->RefreshFromField();
    }
    for (TDBCodeCombo *c : {cbRegionCode, cbRegionDesc, cbTypeCode, cbTypeDesc, cbPriceCode, cbPriceDesc,
                            cbInvPriceCode}) {
        c->setEnabled(!readOnly());
        c->RefreshFromField();
    }
}

void TfrmStore::ShowOrderGroupCount()
{
    // If the count cannot be read the title shows 0, not the figure of the store shown before.
    int count = 0;
    RunGuarded([&] { count = m_data->OrderGroupCount(); });
    lblOrderGroupCount->setText(QString::number(count));
}

void TfrmStore::FillLookups(TDBCodeCombo *code, TDBCodeCombo *desc, const QString &table, TdmStore::Order order)
{
    RunGuarded([&] {
        // The two lists run in parallel: the description at one position belongs to the code at
        // the same position, so both must be filled from the same row.
        QStringList codes, descs;
        for (const CodeDesc &r : m_data->LookupList(table, order)) {
            codes << r.code;
            descs << r.desc;
        }
        // For the price table the codes also go to the invoice box further down. Opening the Price
        // Level list therefore refreshes both, while opening the invoice list refreshes only
        // itself.
        code->setItems(codes, codes);
        if (desc)
            desc->setItems(codes, descs);
        // the invoice price level offers the same list as the price level
        if (table == "Mas_PriceLevel" && code != cbInvPriceCode && cbInvPriceCode)
            cbInvPriceCode->setItems(codes, codes);
    });
}

void TfrmStore::FillDepartmentList()
{
    RunGuarded([&] {
        QStringList codes, words;
        for (const CodeDesc &d : m_data->StoreDepartments()) {
            codes << d.code;
            words << d.code + "  " + d.desc;
        }
        // The view does not take ownership of a delegate, so the grid is passed as its parent to
        // delete it in the end.
        dbgOrderGroup->setItemDelegateForColumn(0, new ui::ComboBoxDelegate(codes, words, dbgOrderGroup));
        // The same two lists are used again for the store groups, so the departments have to be
        // cleared out first.
        codes.clear();
        words.clear();
        for (const CodeDesc &g : m_data->LookupList("Mas_StoreType", TdmStore::Order::Database)) {
            codes << g.code;
            words << g.code + "  " + g.desc;
        }
        // Store groups come from the same table as the Store Group boxes on the record page.
        dbgOrderGroup->setItemDelegateForColumn(2, new ui::ComboBoxDelegate(codes, words, dbgOrderGroup));
    });
}

// ---- the store table's events --------------------------------------------------------------

void TfrmStore::NewRecord()
{
    TfrmMasterFile::NewRecord();
    TdmStore::NewStore(tblMaster());
}

void TfrmStore::BeforeEdit()
{
    TfrmMasterFile::BeforeEdit();
    // Terminals and re-order groups are kept under the store's code, so the code of an existing
    // store must not change.
    tblMaster().fieldByName("M_CODE").setReadOnly(true);
}

void TfrmStore::BeforePost()
{
    TfrmMasterFile::BeforePost();
    // An empty text means that the store may be saved.
    const QString refusal = TdmStore::PostRefusal(tblMaster());
    if (!refusal.isEmpty()) {
        ui::showError(refusal);
        showRecordTab();
        cbPriceCode->setFocus();
        // The message and the focus come first because the throw leaves the function. It stops the
        // save, and the user is already at the price level box.
        throw db::Abort{};
    }
}

void TfrmStore::AfterPost()
{
    TfrmMasterFile::AfterPost();
    if (!m_copyToSupplier)
        return;
    // the store stays saved whatever becomes of its supplier
    try {
        // Runs only after the store itself has been saved, so a database error here is shown and
        // goes no further.
        m_data->CopyToSupplier(tblMaster());
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
}

// ---- terminals -----------------------------------------------------------------------------

void TfrmStore::TerminalBeforeInsert()
{
    // a terminal belongs to a saved store
    db::Table &stores = tblMaster();
    // The store goes through its own BeforePost here, so a store that is refused also stops the
    // new terminal.
    if (stores.inEditMode())
        stores.post();
    // With no store there is no code for the terminal to belong to, so the insert ends without a
    // message.
    if (stores.isEmpty())
        throw db::Abort{};
    tblStoreTerminal().fieldByName("M_CODE").setReadOnly(false);
    // Moves to the code column, so that typing starts at the new terminal's key. An empty grid has
    // no valid index and is left alone.
    if (QModelIndex current = dbgStoreTerminal->currentIndex(); current.isValid())
        dbgStoreTerminal->setCurrentIndex(current.siblingAtColumn(0));
    dbgStoreTerminal->setFocus();
}

// ---- commands ------------------------------------------------------------------------------

void TfrmStore::btnDocumentClick()
{
    // isHidden() tells whether the panel itself was hidden, whatever the state of the page around
    // it, so each click reliably flips it.
    pnlDocumentPreset->setVisible(pnlDocumentPreset->isHidden());
}

void TfrmStore::lblCopyClick()
{
    // Refused before anything is copied, so groups copied earlier stay available for pasting.
    if (wwTableStoreOrderGroup().isEmpty()) {
        ui::showError(NoOrderGroupsMessage);
        return;
    }
    // The copy is kept in the window, so the user can move to another store and paste it there.
    // The message depends on the guarded call having succeeded.
    if (RunGuarded([this] { m_clipboard = m_data->CopyOrderGroups(); }))
        ui::showInfo(CopyDoneMessage);
}

void TfrmStore::lblPasteClick()
{
    // Nothing happens if no groups have been copied yet or there is no store to receive them.
    if (m_clipboard.isEmpty() || tblMaster().isEmpty())
        return;
    const QString store = tblMaster().fieldByName("M_CODE").asString();
    const bool done = RunGuarded([&] { m_data->PasteOrderGroups(store, m_clipboard); });
    // Reopened whether or not the paste worked, so the grid shows what the database now holds. It
    // has its own guard, so an error here does not alter the outcome kept in done.
    RunGuarded([this] { m_data->ReopenOrderGroups(); });
    ShowOrderGroupCount();
    if (done)
        ui::showInfo(PasteDoneMessage);
}

void TfrmStore::lblClearAllClick()
{
    if (tblMaster().isEmpty())
        return;
    if (ui::Dialogs::instance().message(ClearAllQuestion, ui::MsgType::Confirmation, ui::Yes | ui::No) == ui::No)
        return;
    const QString store = tblMaster().fieldByName("M_CODE").asString();
    // The outcome is kept until the grid and the count are up to date, so the message appears over
    // the finished result.
    const bool done = RunGuarded([&] { m_data->ClearOrderGroups(store); });
    RunGuarded([this] { m_data->ReopenOrderGroups(); });
    ShowOrderGroupCount();
    if (done)
        ui::showInfo(ClearAllDoneMessage);
}

void TfrmStore::btnStoreDepartmentClick()
{
    RunGuarded([this] {
        TdlgStoreDepartment dialog(*m_data, this);
        dialog.exec();
    });
    // Departments may have changed in the dialog, so the drop-down lists are read again. The group
    // table is then reopened to bring in their current descriptions as well.
    FillDepartmentList();
    RunGuarded([this] { m_data->ReopenOrderGroups(); });
}

void TfrmStore::bbtnPasteClick()
{
    // Brings up the record page before the paste, so its result is in view.
    showRecordTab();
    TfrmMasterFile::bbtnPasteClick();
}
