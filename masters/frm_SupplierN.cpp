/*
 * Builds the supplier master window on top of TfrmMasterFile, together with the dialog that
 * maintains credit terms and the printed supplier listing. SupplierDef describes the table and its
 * browse grid; the constructor then adds the supplier's own record controls, the optional
 * sales-person panel and the code lists of the choosers. Saving passes through the NewRecord,
 * BeforePost and AfterPost steps, where TdmSupplier adds its part to the base class's work. The
 * terms dialog works directly on the window's terms table, and the choosers are filled again when
 * it closes.
 */
#include "masters/frm_SupplierN.h"

#include "platform/ui/DBCheckBox.h"
#include "masters/GridEditors.h"
#include "masters/ListingLayouts.h"
#include "masters/Pickers.h"
#include "masters/dlg_StoreDetailSet.h"
#include "masters/dm_Tax.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Layout.h"
#include "shell/CopyDSRec.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Points to the window opened last. The constructor sets it as its final step, so it never refers
// to a window only partly built.
TfrmSupplierN *frmSupplierN = nullptr;

namespace {
const QString SysConnection = QStringLiteral("dbSupplierSys");

} // namespace

// Built once, on the first call, and kept until the program ends, so the window and the listing
// can both hold references into it.
const MasterFileDef &SupplierDef()
{
    static const MasterFileDef def = [] {
        using ui::EditorKind;
        MasterFileDef d("Supplier Master", "Supplier", "MAS_SUPPLIER", "POSAPP", "CoSupplierDB", "CoSupplierStk",
                        "SUPPLI");
        d.listing = {"Supplier", "Supplier.rtm", "Supplier Listing", {}};
        // The format is optional; left out, it stays empty and the column has no picture of its
        // own.
        auto ro = [](const QString &field, const QString &caption, int width, const QString &format = {}) {
            ui::GridColumn c = ui::column(field, caption, width, EditorKind::ReadOnly);
            c.format = format;
            return c;
        };
        // Every column but M_INACTIVE is read-only: the grid is for finding a supplier, the record
        // page for changing one.
        d.columns = {ro("M_CODE", "Code", 10), ro("M_DESC", "Description", 34), ro("M_TEL", "Telephone", 17),
                     ro("M_PTC", "Contact Person", 16), ro("M_EMAIL", "Email", 22), ro("M_WEB", "Web Page", 20),
                     ro("M_REMARK", "Remark", 20), ro("M_GST_NO", "GST No.", 16), ro("M_REG_NO", "REG No.", 14),
                     ro("M_DISCOUNT", "P.O Disc%", 9, "#0.00"), ro("M_DATEFROM", "DateFrom", 12, "dd/mm/yyyy"),
                     ro("M_DATETO", "DateTo", 12, "dd/mm/yyyy"), ro("M_SUPPLIER_GROUP", "Supp.Group", 10),
                     ui::column("M_INACTIVE", "IN-ACTIVE", 9, EditorKind::CheckBox)};
        d.logCancel = true;
        d.editShowsRecord = true;
        return d;
    }();
    return def;
}

// ---- the window ------------------------------------------------------------------------

TfrmSupplierN::TfrmSupplierN() : TfrmMasterFile(SupplierDef())
{
    setObjectName("frmSupplierN");
    const db::Database sys = OpenConnection(SysConnection, "POSSYS");
    // Created before the controls, since the store list of the sales-person grid and FillPickers
    // read through it.
    m_data = std::make_unique<TdmSupplier>(masterConnection(), sys, tblSupplier());
    // M_CODE is not in this list, as a code belongs to one supplier. A field added to the record
    // page has to be added here too if it is to be copied.
    CopyRec->Fields = {"M_ADDR1", "M_ADDR2", "M_ADDR3", "M_DAY", "M_DESC", "M_EMAIL", "M_FAX", "M_ODESC",
                       "M_POSTCODE", "M_PTC", "M_REMARK", "M_SHORTDESC", "M_TEL", "M_WEB", "M_HPHONE", "M_TERMS"};

    // 1. the forecast in the amount picture
    db::Table &s = tblSupplier();
    s.fieldByName("M_FORECAST").setDisplayFormat(AMT_PICTURE);
    s.fieldByName("M_CONS_RATE").setDisplayFormat("#0.00");
    // Display and edit format are the same, so a date is typed in the order it is shown: 5 March
    // 2024 is 05/03/2024 in both.
    for (const char *date : {"M_DATEFROM", "M_DATETO"}) {
        s.fieldByName(date).setDisplayFormat("dd/mm/yyyy");
        s.fieldByName(date).setEditFormat("dd/mm/yyyy");
    }
    // In this picture mm is the month and nn the minutes, for example 05/03/2024 14:07:09.
    s.fieldByName("M_UPDATE").setDisplayFormat("dd/mm/yyyy hh:nn:ss");

    buildRecordTab();
    buildSalesPersonPanel();
    enterToTab = ui::EnterToTab::install(TabSheet2);
    // Any value of the setting other than "T" leaves Enter with its usual meaning.
    enterToTab->setEnabled(ENTER_TO_TAB == "T");

    // 2.-3. terms follow the supplier table's rule; the last sales-person number
    m_data->SetTermsReadOnly(readOnly());
    m_data->Open();
    // 4. the sales-person panel as it was left
    const QString shown = ini::IniFile(SetupIni()).readString("FRM_SUPPLIER", "SALES_PERSON", "F").trimmed();
    // setChecked does not send clicked, the signal cbSalesPersonClick is connected to, so the
    // panel's visibility has to be set separately on the next line.
    cbSalesPerson->setChecked(shown == "T");
    pnlSalesPerson->setVisible(shown == "T");
    // 5. the lists of the choosers
    FillPickers();
    RefreshRecord();
    showRecordTab();
    frmSupplierN = this;
}

TfrmSupplierN::~TfrmSupplierN()
{
    // A second window may have taken over the pointer; it is cleared only if it still means this
    // one.
    if (frmSupplierN == this)
        frmSupplierN = nullptr;
    // The grid and the navigator are child widgets and are deleted after this window's members.
    // They let go of the sales-person data here, so that they do not reach for it later.
    if (dbgSalesPerson)
        dbgSalesPerson->setModel(nullptr);
    if (navSalesPerson)
        navSalesPerson->setDataSource(nullptr);
}

void TfrmSupplierN::buildRecordTab()
{
    db::Table &s = tblSupplier();
    QGridLayout *grid = recordGrid;
    // The object name is the field name without its "M_": M_TEL gives "edtTEL". The width loop at
    // the end of this method finds the edits by these names.
    auto edit = [&](const QString &field) { return AddEdit(TabSheet2, "edt" + field.mid(2), field); };

    ui::addFieldRow(grid, {"Short Description", edit("M_SHORTDESC")});
    ui::addFieldRow(grid, {"Mailing Address", edit("M_ADDR1")});
    ui::addFieldRow(grid, {QString(), edit("M_ADDR2")});
    ui::addFieldRow(grid, {QString(), edit("M_ADDR3")});
    ui::addFieldRow(grid, {"Postcode", edit("M_POSTCODE")});
    ui::addFieldRow(grid, {"Person to Contact", edit("M_PTC")});
    ui::addFieldRow(grid, {"Telephone", edit("M_TEL")});
    ui::addFieldRow(grid, {"Fax", edit("M_FAX")});
    ui::addFieldRow(grid, {"Mobile Phone", edit("M_HPHONE")});
    ui::addFieldRow(grid, {"Email Address", edit("M_EMAIL")});
    ui::addFieldRow(grid, {"Web URL", edit("M_WEB")});
    ui::addFieldRow(grid, {"Remark", edit("M_REMARK")});

    auto *grid2 = new QGridLayout;
    ui::addFieldRow(grid2, {"Creditor Code", edit("M_CREDITOR")});
    // The code choosers are only tied to their fields here and start with empty lists; FillPickers
    // supplies the entries.
    cbTerms = ui::make<TDBCodeCombo>(TabSheet2, "cbTerms");
    cbTerms->setDataField(&s, "M_TERMS", {}, {});
    btnTerms = ui::makeButton(TabSheet2, "btnTerms", ">>");
    btnTerms->setMaximumWidth(fontMetrics().averageCharWidth() * 5);
    TDBEdit *days = edit("M_DAY");
    days->setMaximumWidth(fontMetrics().averageCharWidth() * 6);
    ui::addFieldRow(grid2, {"Credit Term", ui::sideBySide(TabSheet2, {cbTerms, days, btnTerms})});
    ui::addFieldRow(grid2, {"Lead Time (Days)", edit("M_LEADTIME")});
    ui::addFieldRow(grid2, {"Order Frequency (Days)", edit("M_ORDERFREQ")});
    ui::addFieldRow(grid2, {"Consigment Rate", edit("M_CONS_RATE")});
    cbCurrency = ui::make<TDBCodeCombo>(TabSheet2, "cbCurrency");
    cbCurrency->setDataField(&s, "M_CURRENCY", {}, {});
    ui::addFieldRow(grid2, {"Currency Code", cbCurrency});
    ui::addFieldRow(grid2, {"Forecast", edit("M_FORECAST")});
    ui::addFieldRow(grid2, {"VAT/GST No.", edit("M_GST_NO")});
    ui::addFieldRow(grid2, {"REG No.", edit("M_REG_NO")});

    auto *taxBox = new QGroupBox("Tax Option", TabSheet2);
    taxBox->setObjectName("gbTaxOption");
    cbTaxInput = ui::make<TDBCodeCombo>(taxBox, "cbTaxInput");
    cbTaxInput->setDataField(&s, "M_GST_CODE_INPUT", {}, {});
    cbTaxOutput = ui::make<TDBCodeCombo>(taxBox, "cbTaxOutput");
    cbTaxOutput->setDataField(&s, "M_GST_CODE_OUTPUT", {}, {});
    taxBox->setLayout(ui::fieldGrid({{"Input", cbTaxInput}, {"Output", cbTaxOutput}}));
    // rowCount gives the first free row, so the box goes below what has been added so far. The
    // same is done for the check boxes further down.
    grid2->addWidget(taxBox, grid2->rowCount(), 0, 1, 2);

    ui::addFieldRow(grid2, {"P.O Discount %", edit("M_DISCOUNT")});
    ui::addFieldRow(grid2, {"Date From", edit("M_DATEFROM")});
    ui::addFieldRow(grid2, {"Date To", edit("M_DATETO")});
    cbSupplierGroup = ui::make<TDBCodeCombo>(TabSheet2, "cbSupplierGroup");
    cbSupplierGroup->setDataField(&s, "M_SUPPLIER_GROUP", {}, {});
    btnSupplierGroup = ui::makeButton(TabSheet2, "btnSupplierGroup", "+");
    btnSupplierGroup->setMaximumWidth(fontMetrics().averageCharWidth() * 5);
    ui::addFieldRow(grid2, {"Supp.Grp", ui::sideBySide(TabSheet2, {cbSupplierGroup, btnSupplierGroup})});
    cbInactive = new TDBCheckBox(TabSheet2);
    cbInactive->setText("IN - ACTIVE");
    cbInactive->setObjectName("cbInactive");
    cbInactive->setDataField(&s, "M_INACTIVE");
    // Set directly from the window's access, because a check box would otherwise invite a click on
    // a record that cannot be changed.
    cbInactive->setEnabled(!readOnly());
    grid2->addWidget(cbInactive, grid2->rowCount(), 1);
    TDBEdit *update = edit("M_UPDATE");
    // The time of the last update is shown but never typed, whatever rights the user has.
    update->setDatasetReadOnly(true);
    ui::addFieldRow(grid2, {"Update", update});
    cbSalesPerson = ui::makeCheckBox(TabSheet2, "cbSalesPerson", "Sales Person");
    grid2->addWidget(cbSalesPerson, grid2->rowCount(), 1);

    auto *second = new QVBoxLayout;
    second->addLayout(grid2);
    second->addStretch(1);
    recordRow->addLayout(second, 1);

    connect(btnTerms, &QPushButton::clicked, this, [this] { btnTermsClick(); });
    connect(btnSupplierGroup, &QPushButton::clicked, this, [this] { btnSupplierGroupClick(); });
    connect(cbSalesPerson, &QCheckBox::clicked, this, [this] { cbSalesPersonClick(); });
    // Opening the terms or the currency list fills all the choosers again, so codes added
    // meanwhile appear without reopening the window.
    cbTerms->onDropDown = [this] { FillPickers(); };
    cbCurrency->onDropDown = [this] { FillPickers(); };
    // edits of numbers and dates are as wide as their values need
    const int ch = fontMetrics().averageCharWidth();
    // An edit that is not found is skipped without a message, so a renamed field simply loses its
    // width limit.
    for (const char *narrow : {"edtLEADTIME", "edtORDERFREQ", "edtCONS_RATE", "edtFORECAST", "edtDISCOUNT",
                               "edtDATEFROM", "edtDATETO", "edtPOSTCODE", "edtCREDITOR"})
        if (auto *e = TabSheet2->findChild<TDBEdit *>(narrow))
            e->setMaximumWidth(ch * 16);
}

void TfrmSupplierN::buildSalesPersonPanel()
{
    pnlSalesPerson = ui::make<QGroupBox>(TabSheet2, "pnlSalesPerson");
    // The member has a more general type than QGroupBox, so the cast is needed to reach setTitle.
    // It holds because the line above has just created a QGroupBox.
    static_cast<QGroupBox *>(pnlSalesPerson)->setTitle("Sales Person");
    auto *layout = new QVBoxLayout(pnlSalesPerson);
    dbgSalesPerson = ui::makeDataGrid(pnlSalesPerson, "dbgSalesPerson", wwTableSupplierSP(),
                                      {ui::column("M_SALES_PERSON", "Sales Person", 20),
                                       ui::column("M_CONTACT", "Contact No.", 12),
                                       ui::column("M_SUPERVISOR", "Supervisor", 16),
                                       ui::column("M_STORE", "Store", 16)},
                                      true);
    navSalesPerson = new TDBNavigator("navSalesPerson", pnlSalesPerson);
    navSalesPerson->setDataSource(&wwTableSupplierSP());
    masters::MakeGridEditable(dbgSalesPerson, navSalesPerson);
    // The store list is fetched when the editor asks for it, not when the panel is built. Each
    // entry pairs the trimmed code with the text of the whole row. If reading fails, the editor
    // gets the entries collected so far, possibly none.
    masters::SetCellEditor(dbgSalesPerson, "M_STORE", new masters::CodeListDelegate([this] {
                               QList<masters::CodeListDelegate::Entry> list;
                               RunGuarded([&] {
                                   for (const db::Row &r : m_data->Stores())
                                       list.append({r.value(0).toString().trimmed(), masters::RowText(r)});
                               });
                               return list;
                           }));
    memComment = new TDBMemo(pnlSalesPerson);
    memComment->setObjectName("memComment");
    // Tied to the same table as the grid, so the memo shows and edits the comment of the row
    // selected there.
    memComment->setDataField(&wwTableSupplierSP(), "M_COMMENT");
    memComment->setMaximumHeight(fontMetrics().height() * 5);
    layout->addWidget(dbgSalesPerson, 1);
    layout->addLayout(ui::buttonRow({navSalesPerson}, Qt::AlignLeft));
    layout->addWidget(new QLabel("Commet : ", pnlSalesPerson));
    layout->addWidget(memComment);
    recordRow->addWidget(pnlSalesPerson, 1);
}

// All lists are filled under one guard: an error in one skips those after it, but the window stays
// usable.
void TfrmSupplierN::FillPickers()
{
    RunGuarded([this] {
        masters::FillPicker(cbTerms, m_data->Terms());
        masters::FillPicker(cbCurrency, m_data->Currencies());
        masters::FillPicker(cbSupplierGroup, m_data->SupplierGroups());
        // Both tax choosers use the same steps and differ only in the letter: "I" asks for input
        // codes, "O" for output codes.
        for (const auto &[combo, transaction] : {std::pair{cbTaxInput, "I"}, std::pair{cbTaxOutput, "O"}}) {
            std::vector<db::Row> rows;
            for (const TaxChoice &c : ActiveTaxCodes(masterConnection(), transaction))
                rows.push_back({c.symbol, c.groupName, QString::number(c.rate, 'f', 2)});
            masters::FillPicker(combo, rows);
        }
    });
}

// ---- the supplier table's events ------------------------------------------------------------

void TfrmSupplierN::NewRecord()
{
    // The base class goes first, so what NewSupplier sets on the record comes after it and is not
    // overwritten.
    TfrmMasterFile::NewRecord();
    TdmSupplier::NewSupplier(tblSupplier());
}

// Runs before the record is written. If the base class's step throws, SaveSupplier is not reached.
void TfrmSupplierN::BeforePost()
{
    TfrmMasterFile::BeforePost();
    m_data->SaveSupplier(tblSupplier());
}

void TfrmSupplierN::AfterPost()
{
    // the supplier file keeps no change stamp: only the code is locked and logged
    const QString code = tblSupplier().fieldByName("M_CODE").asString();
    // Once saved, the code can no longer be typed over, as other records may refer to the supplier
    // by it. The base class's AfterPost is not called, so whatever is needed after a post has to
    // be done here.
    tblSupplier().fieldByName("M_CODE").setReadOnly(true);
    RefreshRecord();
    WriteLog("#3  ", "Post", code);
}

// ---- handlers ------------------------------------------------------------------------------

void TfrmSupplierN::btnTermsClick()
{
    // The dialog is modal, so the lists are read again only after the user has finished with the
    // terms.
    TdlgTermsMain dlg(*this, this);
    dlg.exec();
    FillPickers();
}

void TfrmSupplierN::btnSupplierGroupClick()
{
    // While a supplier is being edited or inserted the button does nothing; the record has to be
    // posted or cancelled first.
    if (tblSupplier().inEditMode())
        return;
    TdlgStoreDetailSet::Execute("MAS_SUPPLIER_GROUP", dmMMGroupAccess->CoMainMenuDBApp(), this);
    FillPickers();
}

// Changes only what is shown. The choice is stored when the window closes.
void TfrmSupplierN::cbSalesPersonClick()
{
    pnlSalesPerson->setVisible(cbSalesPerson->isChecked());
}

TdlgMasterDoc *TfrmSupplierN::CreateListing()
{
    return new TdlgSupplierDoc(&tblSupplier());
}

void TfrmSupplierN::FormClose(bool &canClose)
{
    // The base class decides first whether the window may close; if it refuses, the panel setting
    // is not written either.
    TfrmMasterFile::FormClose(canClose);
    if (!canClose)
        return;
    try {
        // Written as the "T" or "F" the constructor looks for. If the file cannot be written, the
        // user is told and the window still closes.
        ini::IniFile(SetupIni()).writeString("FRM_SUPPLIER", "SALES_PERSON", cbSalesPerson->isChecked() ? "T" : "F");
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}

// ---- terms ------------------------------------------------------------------------------------

TdlgTermsMain::TdlgTermsMain(TfrmSupplierN &window, QWidget *parent)
    : ui::ModalDialog(parent), m_window(window), m_terms(window.tblTerms())
{
    setObjectName("dlgTermsMain");
    setWindowTitle("Supplier Term Maintenance");
    auto *layout = new QVBoxLayout(this);
    btnNew = ui::makeButton(this, "btnNew", "Click here to add a new record");
    btnNew->setFlat(true);
    // In a read-only window the New button and the navigator are both closed to changes; leaving
    // one open would be a way round the other.
    btnNew->setEnabled(!window.readOnly());
    dbgTerms = ui::makeDataGrid(this, "dbgTerms", m_terms,
                                {ui::column("M_CODE", "Code", 12), ui::column("M_DESC", "Description", 30),
                                 ui::column("M_ODESC", "Other Description", 30), ui::column("M_DAY", "Terms Days", 10)},
                                true);
    navTerms = new TDBNavigator("navTerms", this);
    navTerms->setDataSource(&m_terms);
    navTerms->setReadOnly(window.readOnly());
    masters::MakeGridEditable(dbgTerms, navTerms);
    btnClose = ui::makeButton(this, "btnClose", "Close");
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNew, &QPushButton::clicked, this, [this] { RunGuarded([this] { m_terms.insert(); }); });
    layout->addWidget(btnNew);
    layout->addWidget(dbgTerms, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(navTerms);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    // The callback holds this dialog but is stored in the window's data, which lives longer, so
    // the destructor must take it back. Through it, changes of terms are logged under this
    // dialog's title.
    window.data().onTermChanged = [this](const QString &action, const QString &code) { Log("#3  ", action, code); };
    const int ch = fontMetrics().averageCharWidth();
    const QMargins m = layout->contentsMargins();
    // Wide enough for 100 average characters or for the whole grid with its margins, whichever is
    // more. With 7 pixels a character, a 640 pixel grid and margins of 9 on each side, that is
    // max(700, 658) = 700.
    resize(qMax(ch * 100, ui::gridFullWidth(dbgTerms) + m.left() + m.right()), fontMetrics().height() * 24);
}

// The terms table belongs to the window and outlives this dialog, so the callback, the grid and
// the navigator are all detached from it here.
TdlgTermsMain::~TdlgTermsMain()
{
    m_window.data().onTermChanged = nullptr;
    dbgTerms->setModel(nullptr);
    navTerms->setDataSource(nullptr);
}

// A log line that cannot be written is reported and nothing more: the action it describes goes
// ahead. Without frmSystem the user code is left empty.
void TdlgTermsMain::Log(const QString &kind, const QString &action, const QString &text)
{
    try {
        WriteActivityLog(kind, frmSystem ? frmSystem->UserCode : QString(), windowTitle(), action, AppPath, text);
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}

void TdlgTermsMain::FormShow()
{
    Log("#2  ", "Activate");
}

void TdlgTermsMain::FormClose(bool &canClose)
{
    // A row still being edited is posted on closing. If the post fails, the dialog stays open so
    // the row can be corrected or cancelled, and "Close" is not logged.
    if (m_terms.inEditMode() && !RunGuarded([this] { m_terms.post(); })) {
        canClose = false;
        return;
    }
    Log("#2  ", "Close");
}

// ---- listing ---------------------------------------------------------------------------------

TdlgSupplierDoc::TdlgSupplierDoc(db::Dataset *dataset, QWidget *parent)
    : TdlgMasterDoc(SupplierDef().listing, dataset, parent)
{
    setObjectName("dlgSupplierDoc");
}

// Each column is given as heading, width and the fields it takes, so related values such as
// telephone and fax share one column and a supplier fits the page width. A new field goes into one
// of these groups.
report::Template TdlgSupplierDoc::SupplierLayout()
{
    report::Template tpl = masters::StackedListing(
        "Supplier Listing", {{"CODE", 16, {"M_CODE"}},
                             {"DESCRIPTION", 45, {"M_DESC", "M_ODESC"}},
                             {"TEL / FAX", 27, {"M_TEL", "M_FAX"}},
                             {"PTC / EMAIL / TERMS", 40, {"M_PTC", "M_EMAIL", "M_TERMS"}},
                             {"ADDRESS", 48, {"M_ADDR1", "M_ADDR2", "M_ADDR3", "M_POSTCODE"}}});
    // Set afterwards, because StackedListing receives only the title and the columns.
    tpl.name = "Supplier";
    return tpl;
}
