/*
 * Defines the discount master and runs its window: a grid of discounts, a printed listing, and a
 * second page that holds the stores of the current discount. DiscountDef describes the table, grid
 * and listing once, and the window hands that description to its base class. The constructor then
 * sets the field rules, creates and opens the store data, and builds the store page on top of it.
 * The record hooks run the base behaviour first and add the discount's own step after it.
 */
#include "masters/frm_Discount.h"

#include "masters/MasterListing.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Delegates.h"
#include "shell/CopyDSRec.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

const MasterFileDef &DiscountDef()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls give the same object.
    static const MasterFileDef def = [] {
        using ui::EditorKind;
        MasterFileDef d("Discount", "Discount", "MAS_DISCOUNT", "POSAPP", "CoDiscountDB", "CoDiscountStk",
                        "DISCOU");
        d.sortFields = {"M_CODE", "M_DESC", "M_ODESC", "M_STATUS"};
        ui::GridColumn type = ui::column("M_DISCOUNT_TYPE", "Discount", 14, EditorKind::DropDown);
        type.codes = DiscountTypeCodes;
        type.words = DiscountTypeWords;
        ui::GridColumn status = ui::column("M_STATUS", "Discount Option", 18, EditorKind::DropDown);
        status.codes = DiscountStatusCodes;
        status.words = DiscountStatusWords;
        d.columns = {ui::column("M_CODE", "Code", 10), ui::column("M_DESC", "Description", 30),
                     ui::column("M_ODESC", "Other Description", 30), ui::column("M_DISCOUNT", "Discountable %", 14),
                     type, status};
        d.listing = {"Discount",
                     "Discount.rtm",
                     "Discount Listing",
                     {{"M_CODE", "CODE", 20, {}, report::Align::Left},
                      {"M_DESC", "DESCRIPTION", 40, {}, report::Align::Left},
                      {"M_ODESC", "OTHER DESCRIPTION", 40, {}, report::Align::Left},
                      {"M_DISCOUNT", "RATE", 22, {}, report::Align::Right},
                      {"M_DISCOUNT_TYPE", "RATE TYPE", 20, {}, report::Align::Center},
                      {"M_STATUS", "STATUS", 16, {}, report::Align::Center}}};
        d.editInGrid = true;
        return d;
    }();
    return def;
}

void TdlgDiscountDoc::PrepareReport(report::Report &report)
{
    // The listing uses the same picture as the M_DISCOUNT field in the window, so a rate prints as
    // it is shown there.
    FormatReportField(report, "M_DISCOUNT", RAT_PICTURE);
}

TfrmDiscount::TfrmDiscount(QWidget *parent) : TfrmMasterFile(DiscountDef(), parent)
{
    db::Table &t = tblMaster();
    // Codes are stored in capitals however they are typed: "ab1" becomes "AB1".
    t.fieldByName("M_CODE").onSetText = [](db::Field &f, const QString &text) { f.setValue(text.toUpper()); };
    SetRoundedField(t.fieldByName("M_DISCOUNT"), RatRoundDigits, RAT_PICTURE, RatFormat, false);
    // M_CODE is left out of the copied fields because each discount needs a code of its own.
    CopyRec->Fields = {"M_DESC", "M_DISCOUNT", "M_ODESC"};

    // the store rows stay writable whatever the user may do to discounts
    const db::Database stores = dmMMGroupAccess ? dmMMGroupAccess->CoMainMenuDB()
                                                : OpenConnection("CoDiscountSys", "POSSYS");
    m_data = std::make_unique<TdmDiscount>(masterConnection(), stores, t);
    // A saved store row also stamps the discount. The callback is set before Open, and capturing
    // the window is sound because the window owns m_data.
    m_data->onStoreRowSaved = [this] { WriteStamp(); };
    m_data->Open();
    buildStoreTab();
    // The window starts on its first page, not on the store page just added.
    PageControl1->setCurrentWidget(TabSheet1);
}

TfrmDiscount::~TfrmDiscount()
{
    // m_data is destroyed right after this body, but the child widgets live until the base
    // destructor runs. Detaching the grid and navigator here keeps them from reaching into store
    // data that is gone.
    if (dbgDiscStore)
        dbgDiscStore->setModel(nullptr);
    if (navDiscStore)
        navDiscStore->setDataSource(nullptr);
}

void TfrmDiscount::buildStoreTab()
{
    TabSheetStore = AddPage("TabSheetStore", "Discount Store");
    auto *layout = new QVBoxLayout(TabSheetStore);
    auto *head = new QHBoxLayout;
    edtStoreDiscCode = ui::makeDBEdit(TabSheetStore, "edtStoreDiscCode", tblMaster(), "M_CODE");
    edtStoreDiscDesc = ui::makeDBEdit(TabSheetStore, "edtStoreDiscDesc", tblMaster(), "M_DESC");
    for (TDBEdit *e : {edtStoreDiscCode, edtStoreDiscDesc})
        e->setDatasetReadOnly(true);   // the page only names the discount
    edtStoreDiscCode->setMaximumWidth(edtStoreDiscCode->fontMetrics().averageCharWidth() * 12);
    edtStoreDiscDesc->setMaximumWidth(edtStoreDiscDesc->fontMetrics().averageCharWidth() * 40);
    head->addWidget(edtStoreDiscCode);
    head->addWidget(edtStoreDiscDesc);
    head->addStretch(1);
    layout->addLayout(head);

    dbgDiscStore = ui::makeDataGrid(TabSheetStore, "dbgDiscStore", tblDiscStore(),
                                    {ui::column("M_STORE", "Store", 12),
                                     ui::column("StoreDesc", "Description", 40, ui::EditorKind::ReadOnly)},
                                    true);
    // the store is chosen from the list of stores (or ALL)
    QStringList codes{AllStores}, words{AllStores};
    RunGuarded([&] {
        db::Query &stores = qryStore();
        for (stores.first(); !stores.eof(); stores.next()) {
            codes << stores.fieldByName("M_CODE").asString();
            words << stores.fieldByName("M_CODE").asString() + "  " + stores.fieldByName("M_DESC").asString();
        }
    });
    // The delegate is bound by position, so M_STORE must stay the first column of this grid.
    dbgDiscStore->setItemDelegateForColumn(0, new ui::ComboBoxDelegate(codes, words, dbgDiscStore));
    dbgDiscStore->setMaximumWidth(dbgDiscStore->fontMetrics().averageCharWidth() * 60);
    layout->addWidget(dbgDiscStore, 1);
    navDiscStore = new TDBNavigator("navDiscStore", TabSheetStore);
    navDiscStore->setDataSource(&tblDiscStore());
    layout->addWidget(navDiscStore);
}

void TfrmDiscount::NewRecord()
{
    // The base sets up the new record first, so the discount's own starting values are written
    // last and win.
    TfrmMasterFile::NewRecord();
    TdmDiscount::NewDiscount(tblMaster());
}

void TfrmDiscount::AfterPost()
{
    TfrmMasterFile::AfterPost();
    // Runs after the post, so the discount row is already saved when its store rows are looked at.
    RunGuarded([this] { m_data->AddAllStoresWhenNone(); });
}
