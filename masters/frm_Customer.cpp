/*
 * Builds the customer window on top of the general master-file window, together with its print
 * filter, its listing and the two small windows for customer classes and groups. TfrmCustomer
 * creates the controls and passes its customer table to TdmCustomer, which holds the record rules
 * that saving, new records and the buttons apply. The constructor's order matters: fields are
 * defined, the table is opened, the controls are built, and only then are the lists and the
 * picture filled. Printing goes from TdlgCustomerFilter, which has its ranges applied through
 * ApplyFilter(), to TdlgCustomerDoc, which lists the resulting query.
 */
#include "masters/frm_Customer.h"

#include "masters/GridEditors.h"
#include "masters/Pickers.h"
#include "masters/dm_Tax.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"
#include "shell/CopyDSRec.h"
#include "shell/LookDlg.h"
#include "shell/NavBar.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// The open customer window, or null. The constructor sets it as its last step and the destructor
// clears it.
TfrmCustomer *frmCustomer = nullptr;

namespace {

ui::GridColumn ro(const QString &field, const QString &caption, int width)
{
    return ui::column(field, caption, width, ui::EditorKind::ReadOnly);
}

// Enter in the description goes on to the other description on the
// Information page.
class DescriptionEnter : public QObject {
public:
    // The parent owns the filter, so it is deleted together with the edit box it watches.
    DescriptionEnter(QObject *parent, std::function<void()> onEnter) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    // Returning true ends the key press here, so the edit box never sees Enter and does not report
    // the end of editing for it. That is why the callback has to do that work itself. Other keys
    // and events pass through.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        m_onEnter();
        return true;
    }

private:
    std::function<void()> m_onEnter;
};

// Puts a titled box around a grid of captioned controls. Line edits and combo boxes get a minimum
// width of 12 average characters, but a larger minimum they already have is kept; rows without a
// control and buttons are left alone. The stretch at the end holds the rows at the top when the
// box grows taller.
QGroupBox *Panel(QWidget *parent, const QString &name, const QString &title, const QList<ui::FieldRow> &rows)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    // every box and list keeps room for a few characters on a narrow screen
    for (const ui::FieldRow &row : rows)
        if (row.control && (qobject_cast<QLineEdit *>(row.control) || qobject_cast<QComboBox *>(row.control)))
            row.control->setMinimumWidth(
                std::max(row.control->minimumWidth(), row.control->fontMetrics().averageCharWidth() * 12));
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(ui::fieldGrid(rows));
    layout->addStretch(1);
    return box;
}

} // namespace

const MasterFileDef &CustomerDef()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The listing part is used again by TdlgCustomerDoc. The browse columns are read-only,
    // because customers are edited on the record tab.
    static const MasterFileDef def = [] {
        MasterFileDef d("Customer Master", "Customer", "MAS_CUSTOMER", "POSAPP", "CoCustomerDB", "CoCustomerSTK",
                        "CUSTOM");
        d.listing = {"Region", "Customer.rtm", "Customer Listing", {}};
        d.sortFields = {"M_CODE", "M_DESC", "M_ODESC"};
        d.columns = {ro("M_CODE", "Code", 12),         ro("M_DESC", "Description", 30),
                     ro("M_GST_NO", "GST No.", 14),    ro("M_TEL", "Telephone", 17),
                     ro("M_PTC", "Contact Person", 16), ro("M_EMAIL", "Email", 22),
                     ro("M_WEB", "Web Page", 20),      ro("M_REMARK", "Remark", 20),
                     ro("M_IC", "NRIC", 17),           ro("M_DEBTAMT", "Debt Amount", 12),
                     ro("M_DEBTBAL", "Debt Balance", 12), ro("M_LAST_TRANSDATE", "Last Trans.", 11)};
        return d;
    }();
    return def;
}

// ---- the customer window ---------------------------------------------------------------

TfrmCustomer::TfrmCustomer() : TfrmMasterFile(CustomerDef())
{
    const db::Database stk = stockConnection();
    db::Table &c = tblCustomer();
    m_data = std::make_unique<TdmCustomer>(masterConnection(), stk, c);
    // the customers carry their debt: fields added while the table is closed
    c.close();
    m_data->DefineShownValues();
    for (const char *date : {"M_BIRTHDAY", "M_SINCE", "M_EXPIRE"}) {
        c.defineField(date).setDisplayFormat("dd/mm/yyyy");
        c.defineField(date).setEditFormat("dd/mm/yyyy");
    }
    for (const char *amount : {"M_DISCOUNT", "M_LIMIT"})
        c.defineField(amount).setDisplayFormat("#0.00");
    // no right is checked in this window
    SetReadOnly(false);
    m_data->ReloadBalances();
    c.open();
    // The code is locked after the table is open; AfterPost() locks it again after each save.
    c.fieldByName("M_CODE").setReadOnly(true);
    DBEdit1->RefreshFromField();   // the code's box shows it read-only from the start
    m_data->Open();

    // The fields a copied record takes along. A field added to the Information page is not copied
    // until it is also named here.
    CopyRec->Fields = {"M_CODE",      "M_DESC",      "M_SHORTDESC",  "M_ADDR1",     "M_ADDR2",     "M_ADDR3",
                       "M_TEL",       "M_FAX",       "M_POSTCODE",   "M_SHIP1",     "M_SHIP2",     "M_SHIP3",
                       "M_SHIPTEL",   "M_SHIPFAX",   "M_SHIPPOST",   "M_PTC",       "M_EMAIL",     "M_WEB",
                       "M_CLASS",     "M_TYPE",      "M_SEX",        "M_REMARK",    "M_IC",        "M_LIMITDAY",
                       "M_DISCOUNT",  "M_EXPIRE",    "M_CHECKDATE",  "M_PRICELEVEL", "M_LIMIT",    "M_PREPAID",
                       "M_LIMITTYPE", "M_PHOTO",     "M_MEMO",       "M_ODESC",     "M_SHIPDESC",  "M_BIRTHDAY",
                       "M_SINCE",     "M_UPDATE",    "M_DEBTOR",     "M_TERMS",     "M_SALESPERSON", "M_JOB",
                       "M_HPHONE",    "M_SHIPPTC",   "M_SHIPJOB",    "M_SHIPHPHONE", "M_EMPLOYEE", "M_REGION",
                       "M_STATUS"};
    // The lookup dialog now points into m_data, so the destructor has to take this pointer away
    // again.
    LDlgTrim->LookupTable = &m_data->qryCustomerR();

    // the title panel over the browse grid; a double click shows the record
    PanelTitle = ui::makeLabel(TabSheet1, "PanelTitle", "C U S T O M E R");
    QFont big = PanelTitle->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    PanelTitle->setFont(big);
    PanelTitle->setAlignment(Qt::AlignCenter);
    // The cast is unchecked: it relies on the browse tab having a vertical box layout. Index 0
    // puts the title above everything already there.
    static_cast<QVBoxLayout *>(TabSheet1->layout())->insertWidget(0, PanelTitle);
    connect(dbgMaster, &QTableView::doubleClicked, this, [this] {
        showRecordTab();
        PageControl2->setCurrentWidget(tsInformation);
    });

    // The tab has to be built before FillPickers() and ShowPicture() run, since they use the combo
    // boxes and the picture label it creates.
    buildRecordTab();
    FillPickers();
    menuItem("Browse1")->setEnabled(true);
    showRecordTab();
    PageControl2->setCurrentWidget(tsInformation);
    // Moving to another customer and reloading the rows are reported by different signals, and the
    // picture has to follow both. The table was opened before these connections were made, so the
    // direct call below shows the picture of the first current row.
    connect(&c, &db::Dataset::currentRowChanged, this, [this] { ShowPicture(); });
    connect(&c, &db::Dataset::rowsReset, this, [this] { ShowPicture(); });
    ShowPicture();
    frmCustomer = this;
}

TfrmCustomer::~TfrmCustomer()
{
    // The pointer is cleared only while it still refers to this window; if a newer window has
    // replaced it, that one stays registered.
    if (frmCustomer == this)
        frmCustomer = nullptr;
    // The lookup dialog, the card grid and the card navigator refer to tables inside m_data. As a
    // member, m_data is destroyed before the child widgets, so these links are cut here while both
    // ends still exist.
    LDlgTrim->LookupTable = nullptr;
    dbgCard->setModel(nullptr);
    navCard->setDataSource(nullptr);
}

void TfrmCustomer::buildRecordTab()
{
    // the code and description on top, the pages below them
    DBEdit1->setUpperCase(false);
    DBEdit1->setMaximumWidth(DBEdit1->fontMetrics().averageCharWidth() * 24);
    // DBEdit3 leaves the grid at the top of the tab; buildInformationPage() gives it a new parent
    // and places it in the Information box.
    recordGrid->removeWidget(DBEdit3);
    // The labels are looked up by object name, so renaming them in the base window makes these two
    // steps do nothing, without an error.
    if (auto *label = TabSheet2->findChild<QLabel *>("Label2"))
        label->hide();
    if (auto *label = TabSheet2->findChild<QLabel *>("Label1"))
        label->setText("Code");
    // The record grid must be nested directly in a vertical box layout; with any other parent the
    // cast gives null and the next use of it fails.
    auto *first = qobject_cast<QVBoxLayout *>(recordGrid->parent());
    PageControl2 = ui::make<QTabWidget>(TabSheet2, "PageControl2");
    // The pages go in at index 1 with stretch 1, and the item pushed down to index 2 loses its
    // stretch, so the pages take all the spare height.
    first->insertWidget(1, PageControl2, 1);
    first->setStretch(2, 0);
    tsInformation = new QWidget(PageControl2);
    tsInformation->setObjectName("tsInformation");
    tsSubCard = new QWidget(PageControl2);
    tsSubCard->setObjectName("tsSubCard");
    tsPoint = new QWidget(PageControl2);
    tsPoint->setObjectName("tsPoint");
    PageControl2->addTab(tsInformation, "Information");
    PageControl2->addTab(tsSubCard, "Sub Card No.");
    PageControl2->addTab(tsPoint, "Customer Point");
    buildInformationPage();
    buildCardPage();

    // Installed after the pages are filled, when the controls of the Information page already
    // exist.
    ui::EnterToTab::install(TabSheet2);
    // Enter does what leaving the box does and then jumps to the other description. Moving the
    // focus can also set off editingFinished below, so DescriptionExit() has to bear running twice
    // for one Enter.
    DBEdit2->installEventFilter(new DescriptionEnter(DBEdit2, [this] {
        DescriptionExit();
        PageControl2->setCurrentWidget(tsInformation);
        DBEdit3->setFocus();
    }));
    // Covers leaving the description by mouse or Tab, which the Enter filter does not see.
    connect(DBEdit2, &QLineEdit::editingFinished, this, [this] { DescriptionExit(); });
}

void TfrmCustomer::buildInformationPage()
{
    QWidget *p = tsInformation;
    db::Table &c = tblCustomer();
    // The control's name is the field's name with its first two characters replaced by "edt":
    // M_SHIPDESC becomes edtSHIPDESC, the name btnShippingClick() searches for.
    auto edit = [&](const QString &field) { return AddEdit(p, "edt" + field.mid(2), field); };
    // Codes and words are parallel lists: the code is what the field holds, the word at the same
    // index is what the user sees. Boxes made without them stay empty until FillPickers() runs.
    auto combo = [&](const QString &name, const QString &field, const QStringList &codes = {},
                     const QStringList &words = {}) {
        auto *box = ui::make<TDBCodeCombo>(p, name);
        box->setDataField(&c, field, codes, words);
        return box;
    };
    DBEdit3->setParent(p);

    // Tax Option with the picture
    Dbimage1 = ui::makeLabel(p, "Dbimage1", QString());
    // The size is fixed so that pictures of different sizes do not move the layout; ShowPicture()
    // scales to it.
    Dbimage1->setFixedSize(110, 120);
    Dbimage1->setFrameShape(QFrame::Box);
    Dbimage1->setAlignment(Qt::AlignCenter);
    btnLoadPicture = ui::makeButton(p, "btnLoadPicture", "Load Picture");
    btnClearPicture = ui::makeButton(p, "btnClearPicture", "Clear Picture");
    cbTaxInput = combo("cbTaxInput", "M_GST_CODE_INPUT");
    cbTaxOutput = combo("cbTaxOutput", "M_GST_CODE_OUTPUT");
    auto *tax = new QGroupBox("Tax Option", p);
    tax->setObjectName("gbTaxOption");
    auto *taxLayout = new QGridLayout(tax);
    auto *pictureButtons = new QVBoxLayout;
    pictureButtons->addWidget(btnLoadPicture);
    pictureButtons->addWidget(btnClearPicture);
    pictureButtons->addStretch(1);
    taxLayout->addWidget(Dbimage1, 0, 0);
    taxLayout->addLayout(pictureButtons, 0, 1);
    auto *taxGrid = ui::fieldGrid({{"Input", cbTaxInput}, {"Output", cbTaxOutput}});
    taxLayout->addLayout(taxGrid, 1, 0, 1, 2);

    // The currency is kept in the field M_REGION, whatever that name suggests; a change to
    // M_REGION changes the customer's currency.
    cbCurrency = combo("cbCurrency", "M_REGION");
    QGroupBox *information = Panel(p, "gbInformation", "Information",
                                   {{"Other Description", DBEdit3},
                                    {"Short Description", edit("M_SHORTDESC")},
                                    {"VAT/GST No.", edit("M_GST_NO")},
                                    {"CURRENCY", cbCurrency}});
    cbSex = combo("cbSex", "M_SEX", {"M", "F"}, {"Male", "Female"});
    cbSalesPerson = combo("cbSalesPerson", "M_SALESPERSON");
    QGroupBox *general = Panel(p, "gbGeneral", "General",
                               {{"Gender", cbSex},
                                {"D.O.B", edit("M_BIRTHDAY")},
                                {"NRIC", edit("M_IC")},
                                {"Since", edit("M_SINCE")},
                                {"Valid Thru", edit("M_EXPIRE")},
                                {"Sales Person", cbSalesPerson}});
    QGroupBox *contact = Panel(p, "gbContact", "Contact",
                               {{"Designation", edit("M_JOB")},
                                {"Email", edit("M_EMAIL")},
                                {"Contact Person", edit("M_PTC")},
                                {"Mobile Phone", edit("M_HPHONE")},
                                {"Web Page", edit("M_WEB")},
                                {"Remark", edit("M_REMARK")}});
    btnShipping = ui::makeButton(p, "btnShipping", "=Shipping");
    QGroupBox *address = Panel(p, "gbAddress", "Address",
                               {{"Address", edit("M_ADDR1")},
                                {QString(), edit("M_ADDR2")},
                                {QString(), edit("M_ADDR3")},
                                {"Post Code", edit("M_POSTCODE")},
                                {"Telephone", edit("M_TEL")},
                                {"Fax", edit("M_FAX")},
                                {QString(), btnShipping}});
    QGroupBox *shipping = Panel(p, "gbShipping", "Shipping Address",
                                {{"Shipping Address", edit("M_SHIPDESC")},
                                 {QString(), edit("M_SHIP1")},
                                 {QString(), edit("M_SHIP2")},
                                 {QString(), edit("M_SHIP3")},
                                 {"Post Code", edit("M_SHIPPOST")},
                                 {"Telephone", edit("M_SHIPTEL")},
                                 {"Mobile Phone", edit("M_SHIPHPHONE")},
                                 {"PTC", edit("M_SHIPPTC")},
                                 {"Fax", edit("M_SHIPFAX")}});
    cbClass = combo("cbClass", "M_CLASS");
    // The customer's group is stored in M_TYPE, and its codes come from the customer groups in
    // MAS_TYPE.
    cbGroup = combo("cbGroup", "M_TYPE");
    cbPriceLevel = combo("cbPriceLevel", "M_PRICELEVEL");
    cbTerms = combo("cbTerms", "M_TERMS");
    QGroupBox *loyalty = Panel(p, "gbLoyalty", "Customer Loyalty",
                               {{"Class", cbClass},
                                {"Group", cbGroup},
                                {"Disc %", edit("M_DISCOUNT")},
                                {"Price Level *", cbPriceLevel},
                                {"Terms", cbTerms},
                                {"Lead Time (Days)", edit("M_LEADTIME")}});
    cbPrepaid = combo("cbPrepaid", "M_PREPAID", {"T", "F"}, {"True", "False"});
    cbLimitType = combo("cbLimitType", "M_LIMITTYPE", {"N", "S", "D"}, {"None", "Sales", "Debt"});
    // The letter "T" means None here, while in M_PREPAID and M_CHECKDATE it means True, so the
    // lists cannot be shared between these boxes.
    cbLimitDay = combo("cbLimitDay", "M_LIMITDAY", {"T", "D", "M", "Y"}, {"None", "Daily", "Monthly", "Yearly"});
    cbCheckDate = combo("cbCheckDate", "M_CHECKDATE", {"T", "F"}, {"True", "False"});
    QGroupBox *credit = Panel(p, "gbCredit", "Credit",
                              {{"Prepaid", cbPrepaid},
                               {"Limit type", cbLimitType},
                               {"Limit Amount", edit("M_LIMIT")},
                               {"Limit Period", cbLimitDay},
                               {"Verify Date", cbCheckDate},
                               {"Debtor Code", edit("M_DEBTOR")}});

    // Two rows of four boxes: tax, information, general and loyalty above; contact, address,
    // shipping and credit below. The lower row takes the spare height.
    auto *grid = new QGridLayout(p);
    grid->addWidget(tax, 0, 0);
    grid->addWidget(information, 0, 1);
    grid->addWidget(general, 0, 2);
    grid->addWidget(loyalty, 0, 3);
    grid->addWidget(contact, 1, 0);
    grid->addWidget(address, 1, 1);
    grid->addWidget(shipping, 1, 2);
    grid->addWidget(credit, 1, 3);
    // the shipping address as wide as the address
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);
    grid->setRowStretch(1, 1);

    connect(btnLoadPicture, &QPushButton::clicked, this, [this] { btnLoadPictureClick(); });
    connect(btnClearPicture, &QPushButton::clicked, this, [this] { btnClearPictureClick(); });
    connect(btnShipping, &QPushButton::clicked, this, [this] { btnShippingClick(); });
}

void TfrmCustomer::buildCardPage()
{
    auto *layout = new QVBoxLayout(tsSubCard);
    navCard = new TDBNavigator("navCard", tsSubCard);
    navCard->setDataSource(&tblCustomerCard());
    btnNewCard = ui::makeButton(tsSubCard, "btnNewCard", "Click here to add a new record");
    btnNewCard->setFlat(true);
    // append() can throw, and an exception must not leave a slot called by Qt, so RunGuarded()
    // wraps it. The same holds for the other handlers that change a table.
    connect(btnNewCard, &QPushButton::clicked, this, [this] { RunGuarded([this] { tblCustomerCard().append(); }); });
    // Only the sub card number can be typed in; the customer code and both dates are read-only.
    dbgCard = ui::makeDataGrid(tsSubCard, "dbgCard", tblCustomerCard(),
                               {ro("M_CODE", "Code", 20), ui::column("M_SUBCODE", "Sub Card No#", 22),
                                ro("M_CREATE_DATE", "Date Create", 24), ro("M_UPDATE_DATE", "Last Update", 24)},
                               true);
    // Needs both the grid and the navigator, so it comes after both have been created.
    masters::MakeGridEditable(dbgCard, navCard);
    layout->addLayout(ui::buttonRow({navCard}, Qt::AlignLeft));
    layout->addWidget(btnNewCard);
    layout->addWidget(dbgCard, 1);
}

void TfrmCustomer::FillPickers()
{
    // One guard covers all the lists: if a query fails, the boxes filled before it keep their
    // lists and those after it stay as they were.
    RunGuarded([this] {
        masters::FillPicker(cbClass, m_data->Classes());
        masters::FillPicker(cbGroup, m_data->Groups());
        masters::FillPicker(cbPriceLevel, m_data->PriceLevels());
        masters::FillPicker(cbTerms, m_data->Terms());
        std::vector<db::Row> people;
        // Two cells per person: the code, and one text with both name columns and the code at its
        // end. A row of 07, A and B gives "07" and "A  B  07".
        for (const db::Row &r : m_data->SalesPersons())
            people.push_back({r.value(0), r.value(1).toString() + "  " + r.value(2).toString() + "  " +
                                              r.value(0).toString()});
        masters::FillPicker(cbSalesPerson, people);
        std::vector<db::Row> currencies;
        // Both rates are shown with four decimals, so 3.5 reads 3.5000; an empty rate is read as 0
        // and reads 0.0000.
        for (const db::Row &r : m_data->Currencies())
            currencies.push_back({r.value(0), r.value(1), db::formatFloat("#0.0000", r.value(2).toDouble()),
                                  db::formatFloat("#0.0000", r.value(3).toDouble())});
        masters::FillPicker(cbCurrency, currencies);
        // The symbol has to stay in the first cell: it is what the two tax fields hold and what
        // FindActiveTaxCode() later searches for. The rate is only shown, 6 as "6.00".
        for (const auto &[combo, transaction] : {std::pair{cbTaxInput, "I"}, std::pair{cbTaxOutput, "O"}}) {
            std::vector<db::Row> rows;
            for (const TaxChoice &t : ActiveTaxCodes(masterConnection(), transaction))
                rows.push_back({t.symbol, t.groupName, QString::number(t.rate, 'f', 2)});
            masters::FillPicker(combo, rows);
        }
    });
}

void TfrmCustomer::RefreshRecord()
{
    TfrmMasterFile::RefreshRecord();
}

// ---- the customer table's events -----------------------------------------------------------

void TfrmCustomer::NewRecord()
{
    // The base window's values are set first, so the customer's own starting values have the last
    // word.
    TfrmMasterFile::NewRecord();
    TdmCustomer::NewCustomer(tblCustomer(), Now().date());
}

// Runs before each save. SaveCustomer() returns an empty text when the record may be stored,
// otherwise the reason to show. The Abort is what actually stops the save; after the message alone
// the record would still be written.
void TfrmCustomer::BeforePost()
{
    TfrmMasterFile::BeforePost();
    const QString refusal = m_data->SaveCustomer(tblCustomer());
    if (!refusal.isEmpty()) {
        ui::Dialogs::instance().message(refusal, ui::MsgType::Error, ui::Ok);
        throw db::Abort{};
    }
}

void TfrmCustomer::AfterPost()
{
    // no stamp and no log line: only the code is locked again
    tblCustomer().fieldByName("M_CODE").setReadOnly(true);
    // Brings the boxes in line with the code field that has just been locked.
    RefreshRecord();
}

void TfrmCustomer::AfterDelete()
{
    // no log line; the card numbers shown follow the next customer
    RunGuarded([this] { tblCustomerCard().refresh(); });
}

// ---- handlers -------------------------------------------------------------------------------

void TfrmCustomer::DescriptionExit()
{
    // DescriptionLeft() works on the record, not on the boxes, so the boxes are refreshed
    // afterwards, also when the guarded call failed.
    RunGuarded([this] { TdmCustomer::DescriptionLeft(tblCustomer()); });
    RefreshRecord();
}

void TfrmCustomer::btnShippingClick()
{
    db::Table &c = tblCustomer();
    if (c.isEmpty())
        return;
    // A record already being edited stays in that state, and its other changes are kept. Nothing
    // is posted here: the copied address is stored with the record's next save.
    RunGuarded([&] {
        if (!c.inEditMode())
            c.edit();
        TdmCustomer::CopyToShipping(c);
    });
    // The search goes through all levels below the page, so it finds the box although it sits
    // inside the shipping group.
    if (auto *shipName = tsInformation->findChild<TDBEdit *>("edtSHIPDESC"))
        shipName->setFocus();
}

// Takes a bitmap from disk into M_PHOTO of the current customer. No customer, a blank code or a
// cancelled file dialog ends it quietly; a file that is too large or cannot be opened brings a
// message and leaves the record unchanged.
void TfrmCustomer::btnLoadPictureClick()
{
    db::Table &c = tblCustomer();
    if (c.isEmpty() || c.fieldByName("M_CODE").asTrimmed().isEmpty())
        return;
    const QString file = ui::Dialogs::instance().openFile("Load Picture", QString(), "Bitmaps (*.bmp)");
    if (file.isEmpty())
        return;
    // The setting counts thousands of bytes, not units of 1024. With the default of 50 the limit
    // is 50000 bytes: a file of exactly 50000 is accepted, one of 50001 is refused.
    const qint64 limit =
        qint64(ini::IniFile(SetupIni()).readInteger("GENERAL", "CUSTOMER_FILESIZE", 50, 0, 2000000)) * 1000;
    // The size is checked before the file is opened, so an oversized file is never read into
    // memory.
    const qint64 size = QFileInfo(file).size();
    if (size > limit) {
        ui::showError(PictureTooLargeMessage(size, limit));
        return;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        ui::showError("Cannot open " + file);
        return;
    }
    const QByteArray bytes = f.readAll();
    // stored by the record's next save
    RunGuarded([&] {
        if (!c.inEditMode())
            c.edit();
        c.fieldByName("M_PHOTO").setValue(bytes);
    });
    ShowPicture();
}

void TfrmCustomer::btnClearPictureClick()
{
    db::Table &c = tblCustomer();
    // Unlike loading, clearing saves at once. It therefore does nothing while the record is being
    // edited, because its own post() would also store the user's unfinished changes.
    if (c.isEmpty() || c.inEditMode() || c.fieldByName("M_CODE").asTrimmed().isEmpty())
        return;
    RunGuarded([&] {
        c.edit();
        c.fieldByName("M_PHOTO").clear();
        c.post();
    });
    ShowPicture();
}

void TfrmCustomer::ShowPicture()
{
    // Clearing first means that the last customer's picture does not stay behind when there is no
    // current row, no stored picture or data that cannot be read as an image.
    Dbimage1->clear();
    const db::Table &c = tblCustomer();
    if (!c.active() || c.row() < 0 || c.fieldByName("M_PHOTO").isNull())
        return;
    QPixmap picture;
    // The picture is fitted into the 110 by 120 label with its proportions kept: one of 220 by 120
    // is halved to 110 by 60. Smaller pictures are enlarged in the same way.
    if (picture.loadFromData(c.fieldByName("M_PHOTO").asVariant().toByteArray()))
        Dbimage1->setPixmap(picture.scaled(Dbimage1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmCustomer::bbtnPasteClick()
{
    // The record tab comes to the front first, so the user sees the pasted values arrive.
    showRecordTab();
    TfrmMasterFile::bbtnPasteClick();
}

void TfrmCustomer::bbtnTrimLookupClick()
{
    RunGuarded([this] {
        // A false result means nothing was chosen, and the current customer stays. Otherwise the
        // table moves to the chosen code.
        if (!LDlgTrim->Execute(this))
            return;
        QVariant code;
        if (LDlgTrim->GetFieldValue("M_CODE", code))
            tblCustomer().locate("M_CODE", code);
    });
}

void TfrmCustomer::bbtnPrintClick()
{
    // Unsaved changes to the current customer are given up, not stored, before the filter opens.
    if (tblCustomer().inEditMode())
        RunGuarded([this] { tblCustomer().cancel(); });
    std::unique_ptr<TdlgCustomerFilter> filter;
    // The dialog's constructor reads its code lists from the database and can fail, so it runs
    // under the guard; the dialog is shown only if that went well.
    if (RunGuarded([&] { filter = std::make_unique<TdlgCustomerFilter>(*this); }))
        filter->exec();
}

void TfrmCustomer::FormShow()
{
    TfrmMasterFile::FormShow();
    // The main window's navigation bar is hidden while this window is in use; FormClose() shows it
    // again.
    if (frmSystem && frmSystem->navBar())
        frmSystem->navBar()->hide();
}

void TfrmCustomer::FormClose(bool &canClose)
{
    TfrmMasterFile::FormClose(canClose);
    // The base window may refuse to close by setting canClose to false. The bar must then stay
    // hidden, because this window is still open.
    if (canClose && frmSystem && frmSystem->navBar())
        frmSystem->navBar()->show();
}

// ---- the filter and the listing ------------------------------------------------------------

TdlgCustomerFilter::TdlgCustomerFilter(TfrmCustomer &window, QWidget *parent)
    : ui::ModalDialog(parent), m_window(window)
{
    setObjectName("dlgCustomerFilter");
    setWindowTitle("Customer Filter");
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget(pages);
    page->setObjectName("tsFilter");
    pages->addTab(page, "Filter");

    // each range from the first code of its table to the last
    const db::Database app = window.CoCustomerDB();
    // Makes a From and a To box and fills both with all the codes of one table. The boxes are
    // passed by reference, so the member pointers are set here. A code that is not in the list can
    // be typed in; NoInsert keeps it from being added to the list.
    auto range = [&](const QString &table, QComboBox *&from, QComboBox *&to, const QString &name) {
        from = ui::make<QComboBox>(page, "cb" + name + "From");
        to = ui::make<QComboBox>(page, "cb" + name + "To");
        for (QComboBox *box : {from, to}) {
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
        }
        for (const db::Row &r : db::rows(app, "SELECT M_CODE FROM " + table + " ORDER BY M_CODE")) {
            from->addItem(r.value(0).toString());
            to->addItem(r.value(0).toString());
        }
        // From starts at the first code and To at the last, so an untouched range spans the whole
        // table. With an empty table both indexes are -1 and both texts are empty.
        from->setCurrentIndex(from->count() > 0 ? 0 : -1);
        to->setCurrentIndex(to->count() - 1);
    };
    range("MAS_CUSTOMER", cbCodeFrom, cbCodeTo, "Code");
    range("MAS_CLASS", cbClassFrom, cbClassTo, "Class");
    range("MAS_TYPE", cbGroupFrom, cbGroupTo, "Group");
    range("MAS_PRICELEVEL", cbLevelFrom, cbLevelTo, "Level");
    cbMonth = ui::makeCheckBox(page, "cbMonth", "Month of Birth");
    cbMonthList = ui::make<QComboBox>(page, "cbMonthList");
    cbMonthList->addItems({"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"});

    auto *grid = new QGridLayout(page);
    // The list copies the pointers, so it has to come after the range() calls that set them.
    const QList<std::tuple<QString, QComboBox *, QComboBox *>> rows{{"From Customer", cbCodeFrom, cbCodeTo},
                                                                    {"From Class", cbClassFrom, cbClassTo},
                                                                    {"From Group", cbGroupFrom, cbGroupTo},
                                                                    {"From Price Level", cbLevelFrom, cbLevelTo}};
    int r = 0;
    for (const auto &[caption, from, to] : rows) {
        grid->addWidget(new QLabel(caption, page), r, 0);
        grid->addWidget(from, r, 1);
        grid->addWidget(new QLabel("To", page), r, 2);
        grid->addWidget(to, r, 3);
        ++r;
    }
    grid->addWidget(cbMonth, r, 0);
    grid->addWidget(cbMonthList, r, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(r + 1, 1);

    OKBtn = makeOkButton("OKBtn");
    CancelBtn = makeCancelButton("CancelBtn");
    // Removes the connections the OK button already has to this dialog, so a click runs only
    // OKBtnClick() and the dialog can stay open for another listing.
    disconnect(OKBtn, nullptr, this, nullptr);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(ui::buttonRow({OKBtn, CancelBtn}));
    const int ch = fontMetrics().averageCharWidth();
    resize(ch * 80, fontMetrics().height() * 16);
}

TdlgCustomerFilter::~TdlgCustomerFilter() = default;

CustomerFilter TdlgCustomerFilter::Filter() const
{
    CustomerFilter f;
    // The text is read rather than the index, so typed codes count as well as chosen ones.
    f.codeFrom = cbCodeFrom->currentText();
    f.codeTo = cbCodeTo->currentText();
    f.classFrom = cbClassFrom->currentText();
    f.classTo = cbClassTo->currentText();
    f.groupFrom = cbGroupFrom->currentText();
    f.groupTo = cbGroupTo->currentText();
    f.levelFrom = cbLevelFrom->currentText();
    f.levelTo = cbLevelTo->currentText();
    // Months count from 1 while the list counts from 0: JAN gives 1 and DEC gives 12. An unticked
    // box gives 0, for no month.
    f.birthMonth = cbMonth->isChecked() ? cbMonthList->currentIndex() + 1 : 0;
    return f;
}

void TdlgCustomerFilter::OKBtnClick()
{
    // If the filter cannot be applied there is no listing, and the dialog stays open with its
    // entries for another try.
    if (!RunGuarded([this] { m_window.data().ApplyFilter(Filter()); }))
        return;
    std::unique_ptr<TdlgCustomerDoc> listing;
    if (RunGuarded([&] { listing = std::make_unique<TdlgCustomerDoc>(m_window, this); }))
        listing->exec();
}

void TdlgCustomerFilter::FormClose(bool &)
{
    // Whatever way the dialog is closed through here, the customer table is left without a filter,
    // so the window behind it shows all customers again.
    db::Table &c = m_window.tblCustomer();
    c.setFiltered(false);
    c.setFilter(QString());
}

// Lists the rows of qryCustomer1, not the customer table itself. The member m_customersOff is held
// for as long as the listing exists, so the window's controls do not follow the customer table in
// the meantime.
TdlgCustomerDoc::TdlgCustomerDoc(TfrmCustomer &window, QWidget *parent)
    : TdlgMasterDoc(CustomerDef().listing, &window.data().qryCustomer1(), parent),
      m_customersOff(std::make_unique<db::DisableControls>(window.tblCustomer()))
{
    setObjectName("dlgCustomerDoc");
}

TdlgCustomerDoc::~TdlgCustomerDoc() = default;

// ---- classes and groups -----------------------------------------------------------------------

namespace {
// The common definition behind customer classes and groups. The caption also forms the report's
// file name and title: "Customer Class" gives "Customer Class.rtm" and "Customer Class Listing".
// Unlike the columns of CustomerDef(), these can be edited, as the rows are changed right in the
// grid.
MasterFileDef CustomerCodeDef(const QString &caption, const QString &word, const QString &table,
                              const QString &connection, const QString &stock, const QString &stamp)
{
    MasterFileDef d(caption, word, table, "POSAPP", connection, stock, stamp);
    d.listing = {caption, caption + ".rtm", caption + " Listing", {}};
    d.columns = {ui::column("M_CODE", "Code", 12), ui::column("M_DESC", "Description", 49),
                 ui::column("M_ODESC", "Other Description", 52)};
    d.logCancel = true;
    return d;
}
} // namespace

const MasterFileDef &CustomerClassDef()
{
    // Built once on the first call, like CustomerDef(). The codes kept in MAS_CLASS are those the
    // customer filter offers in its class range.
    static const MasterFileDef def = CustomerCodeDef("Customer Class", "CustomerClass", "MAS_CLASS",
                                                     "CoCoCustomerClassDB", "CoCustomerClassSTK", "CLASSX");
    return def;
}

const MasterFileDef &CustomerGroupDef()
{
    // The groups live in MAS_TYPE, the table behind the filter's group range.
    static const MasterFileDef def = CustomerCodeDef("Customer Group", "CustomerGroup", "MAS_TYPE",
                                                     "CoCustomerGroupDB", "CoCustomerGroupSTK", "TYPEXX");
    return def;
}

// Both windows take their behaviour from TfrmGridMaster and add only a definition, so a change for
// one of them belongs in its definition, and a change for both in CustomerCodeDef().
TfrmCustomerClass::TfrmCustomerClass() : TfrmGridMaster(CustomerClassDef()) {}
TfrmCustomerGroup::TfrmCustomerGroup() : TfrmGridMaster(CustomerGroupDef()) {}
