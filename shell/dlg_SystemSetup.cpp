/*
 * Lets the user edit keys of the Register and Setup ini files, plus the attachment folder kept in
 * the database, and brings the running program up to date with them. The page builders register
 * the keys with one shared SetupKeys table, giving file, section and write step; the constructor
 * then loads them, aligns dependent controls and records what is shown. OK goes through the
 * refusals, then the database write, and last apply(), which writes the keys step by step and
 * refreshes the program-wide variables. The default store and the attachment folder stand outside
 * the table and have baselines of their own.
 */
#include "dlg_SystemSetup.h"

#include "Settings.h"
#include "SettingBounds.h"
#include "SideBar.h"
#include "frm_Dravlin.h"
#include "uni_Common.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/MdiHost.h"

#include <QApplication>
#include <array>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// Set by the constructor. The destructor clears it only while it still points at the dialog being
// destroyed.
TdlgSystemSetup *dlgSystemSetup = nullptr;

// ---- data module ---------------------------------------------------------------------------

TdmSystemSetup::TdmSystemSetup()
{
    // The connection names are what the destructor uses to disconnect, so a name changed here must
    // be changed there as well.
    m_sys = db::connect(QStringLiteral("CoSystemSetupSysDB"), QStringLiteral("POSSYS"));
    m_app = db::connect(QStringLiteral("CoSystemSetupAppDB"), QStringLiteral("POSAPP"));
}

// Lets go of both database handles before their named connections are closed.
TdmSystemSetup::~TdmSystemSetup()
{
    // Must come before the disconnect calls: otherwise the members would still refer to
    // connections that are being removed.
    m_sys = m_app = db::Database();
    db::disconnect(QStringLiteral("CoSystemSetupSysDB"));
    db::disconnect(QStringLiteral("CoSystemSetupAppDB"));
}

// Reads the whole store list in code order, which is also the order of the drop-down rows. An
// empty table gives an empty list.
std::vector<TdmSystemSetup::Store> TdmSystemSetup::Stores() const
{
    std::vector<Store> stores;
    // The columns are taken by position, so the SELECT list has to keep the order code,
    // description, other description.
    for (const db::Row &row : db::rows(m_sys, QStringLiteral("SELECT M_CODE, M_DESC, M_ODESC FROM MAS_STORE ORDER BY M_CODE")))
        stores.push_back({row.at(0).toString(), row.at(1).toString(), row.at(2).toString()});
    return stores;
}

// Gives def only when the row is missing; a row that holds an empty text gives the empty text.
// Callers have to pass the same def here and to SetAttachmentFolder(), or a missing row would look
// there like a value changed by somebody else.
QString TdmSystemSetup::AttachmentFolder(const QString &def) const
{
    const std::vector<db::Row> rows =
        db::rows(m_app, QStringLiteral("SELECT M_KEYDESC FROM MAS_SETTINGS WHERE M_SECTION = ? AND M_KEYNAME = ?"),
                 {QStringLiteral("STORE_DETAIL"), QStringLiteral("AGREEMENT_ATTACH")});
    return rows.empty() ? def : rows.front().at(0).toString();
}

// Stores the folder only if the database still holds what the dialog showed, and returns false
// without writing otherwise. If the window showed D:\A and the row now reads D:\B, nothing is
// written. If the row is missing, def stands in for its value, so a first write passes when the
// window showed def.
bool TdmSystemSetup::SetAttachmentFolder(const QString &folder, const QString &shown, const QString &def)
{
    db::Transaction tx(m_app);
    // WITH LOCK keeps an existing row from being changed by another transaction between this read
    // and the write below, so the comparison stays true until the commit.
    const std::vector<db::Row> rows = db::rows(
        m_app, QStringLiteral("SELECT M_KEYDESC FROM MAS_SETTINGS WHERE M_SECTION = ? AND M_KEYNAME = ? WITH LOCK"),
        {QStringLiteral("STORE_DETAIL"), QStringLiteral("AGREEMENT_ATTACH")});
    // The stored text is trimmed because shown arrives trimmed; without this, a folder stored with
    // a trailing space would be refused although nobody changed it. The early return leaves the
    // transaction uncommitted.
    if ((rows.empty() ? def : rows.front().at(0).toString()).trimmed() != shown)
        return false;
    // One statement serves both the first write and later changes. With no MATCHING clause,
    // Firebird looks for the existing row by the table's primary key.
    db::exec(m_app,
             QStringLiteral("UPDATE or INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYDESC) values "
                            "('STORE_DETAIL', 'AGREEMENT_ATTACH', ?)"),
             {folder});
    tx.commit();
    return true;
}

// ---- layout helpers ---------------------------------------------------------------------------

using namespace setupui;

namespace {
// GENERAL is a section name in both files: EPAY sits under it in Register, the other keys placed
// under it belong to Setup.
const QString GENERAL = QStringLiteral("GENERAL");
const QString POS = QStringLiteral("POS");

// Apply steps of the keys (the order in which OK writes them).
enum Step {
    // The values match the numbered comments in apply(). Numbers absent here, such as 3, 4, 8 and
    // 11, stand for work done there without writing a step of the key table. A new step also needs
    // its own writeStep() call in apply(), or its keys would not be saved.
    StepStore = 2,
    StepMainStore = 5,
    StepPrinter = 6,
    StepLicensee = 7,
    StepVoucher = 9,
    StepReport = 10,
    StepMaintenance = 12,
    StepPictures = 13,
    StepStockPage = 14,
    StepFileSizes = 16,
    StepPOS = 17,
};






// The position is the value kept in the file: "Round Up" is 2. Entries must therefore keep their
// order, and apply() takes the highest accepted value from the size of this list, here 3.
const QStringList RoundModes = {"Round Nearest", "Round Down", "Round Up", "Round Truncate"};
} // namespace

// Held in a replaceable function object, so the printer question can be answered without the
// system dialog. An empty result means cancelled, and btnPrinterClick() then leaves the field as
// it was.
std::function<QString(const QString &)> TdlgSystemSetup::PrinterChooser = [](const QString &current) {
    QPrinter printer;
    // A blank name must not reach setPrinterName(), because QPrinter takes an empty name as a
    // switch to PDF output. Skipping it leaves the printer that QPrinter starts with.
    if (!current.trimmed().isEmpty())
        printer.setPrinterName(current.trimmed());
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    return dialog.exec() == QDialog::Accepted ? printer.printerName() : QString();
};

// ---- creation ------------------------------------------------------------------------------

TdlgSystemSetup::TdlgSystemSetup()
{
    dlgSystemSetup = this;
    setObjectName("dlgSystemSetup");
    setWindowTitle("System Setup");
    // While it is open the rest of the program waits for it.
    m_activeWindow = QApplication::activeWindow();
    setWindowModality(Qt::ApplicationModal);

    // Both objects have to exist before the pages are built: the builders register their keys in
    // the table, and the system page reads the store list from the database.
    m_keys = std::make_unique<SetupKeys>(AppPath);
    m_data = std::make_unique<TdmSystemSetup>();

    PanelLinks = new TSideBar(TSideBar::Style::Links, this);
    PanelLinks->setFixedWidth(170);
    // The order of these entries has to match the order in which the pages are added below,
    // because LinkClick() uses one number for both. The third entry, "Stock Setup", has index 2
    // and so shows the page made by buildStockPage().
    for (const auto &[name, caption] :
         std::initializer_list<std::pair<const char *, const char *>>{{"lblSystemSetup", "System Setup"},
                                                                       {"lblGeneralSetup", "General Setup"},
                                                                       {"lblStockSetup", "Stock Setup"},
                                                                       {"lblPointOfSales", "Point of Sales"},
                                                                       {"lblVoucherSetup", "Voucher Setup"},
                                                                       {"lblCommonSettings", "Common Settings"}})
        PanelLinks->addEntry(name, caption);
    connect(PanelLinks, &TSideBar::clicked, this, &TdlgSystemSetup::LinkClick);

    PageControl1 = ui::make<QStackedWidget>(this, "PageControl1");
    PageControl1->addWidget(buildSystemPage());
    PageControl1->addWidget(buildGeneralPage());
    PageControl1->addWidget(buildStockPage());
    PageControl1->addWidget(buildPosPage());
    PageControl1->addWidget(buildVoucherPage());
    PageControl1->addWidget(buildCommonPage());
    // Registers the keys without controls before loadAll(), so that their values are read along
    // with the others.
    carryHiddenKeys();

    setupui::frame(this, PanelLinks, PageControl1, bbtnOK, bbtnCancel);
    connect(bbtnOK, &QPushButton::clicked, this, &TdlgSystemSetup::bbtnOKClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &TdlgSystemSetup::bbtnCancelClick);

    // Every key into its control; the three report boxes show the settings
    // the program runs with.
    m_keys->loadAll();
    // These three lines replace what loadAll() put into the boxes, so they must follow it. As they
    // also precede markShown(), a running value that differs from the file counts as shown, not as
    // a change by the user.
    m_keys->setChecked(*m_keys->find("REPORT_WITH_FILTER_CRITERIA"), REPORT_WITH_FILTER_CRITERIA == "T");
    m_keys->setChecked(*m_keys->find("CACHE_PAGE"), CACHE_PAGE == "T");
    m_keys->setChecked(*m_keys->find("DEFAULT_REPORT_DESIGN"), DEFAULT_REPORT_DESIGN == "T");

    // The chosen store and its description. A code that is not (or no longer)
    // in the store list stays chosen, so that OK does not lose it.
    const QString store = m_keys->file(SetupFile::Register).readString("STORE", "DEFAULT_STORE", QString());
    {
        // Keeps cboDefaultStoreChange() from running halfway, while a row is being added and the
        // selection moves. It is called once by hand after this block.
        QSignalBlocker block(cboDefaultStore);
        // Example: with stores 01 and 02 in the table and 09 in the file, findText() gives -1, so
        // a third row 09 with empty descriptions is appended and then selected.
        if (!store.isEmpty() && cboDefaultStore->findText(store) < 0)
            qobject_cast<QStandardItemModel *>(cboDefaultStore->model())
                ->appendRow({new QStandardItem(store), new QStandardItem(), new QStandardItem()});
        // An empty stored code adds no row. Unless some store has an empty code, findText() then
        // gives -1 and the box shows no choice.
        cboDefaultStore->setCurrentIndex(cboDefaultStore->findText(store));
    }
    // Needed because the signals were blocked above. A code that was appended to the drop-down is
    // not in m_stores, so its name field stays empty.
    cboDefaultStoreChange();

    // AppPath stands in for a missing row here and again in bbtnApplyClick(); the two have to stay
    // the same for the comparison there to work.
    edtAttachPath->setText(m_data->AttachmentFolder(AppPath));

    // Setting a tick from code does not emit clicked(), so the handlers are run by hand once the
    // values are loaded. MainStoreClick() may untick the information center; since that happens
    // before markShown(), it becomes part of the baseline and is not taken for a user's change.
    MainStoreClick();
    RoundingClick();
    ScaleClick();
    PurchaseWithPurchaseClick();
    LinkClick(PageSystem);

    // Opening already brings these program-wide settings up to date with the
    // files, before the user changes anything.
    {
        // These values are read from the files, not from the controls. Folding them to upper case
        // lets a hand-edited "n" count as "N". COST_METHOD has no control in this dialog and is
        // only passed on to the running program.
        ini::IniFile &reg = m_keys->file(SetupFile::Register);
        ini::IniFile &setup = m_keys->file(SetupFile::Setup);
        MAIN_STORE = reg.readString("STORE", "MAIN_STORE", "Y").toUpper();
        STOCK_POST = reg.readString("STORE", "STOCK_POST", "Y").toUpper();
        COST_METHOD = setup.readString(GENERAL, "COST_METHOD", QString()).toUpper();
        DEFAULT_TRIMING_SEARCH_RECORD = setup.readString(GENERAL, "DEFAULT_TRIMING_SEARCH_RECORD", "P").toUpper();
    }

    // OK writes what the user changed here and nothing else: a key that was
    // absent stays absent, so the windows reading it keep their own defaults.
    m_keys->markNumberBoxes(bbtnOK->objectName());
    // From here on, what the controls hold is the baseline against which changes are measured.
    // Code that adjusts a control on opening therefore has to stand above this line, or OK would
    // write the adjustment as if the user had made it.
    m_keys->markShown();
    m_keys->setWriteChangedOnly(true);
    // The store and the attachment folder are not in the key table, so their shown values are
    // remembered here. The folder is trimmed because both the field and the stored text are
    // trimmed before they are compared with it.
    m_shownStore = cboDefaultStore->currentText();
    m_shownStoreName = edtStoreName->text();
    m_shownAttachPath = edtAttachPath->text().trimmed();
    // Until now cboDefaultStoreChange() only filled in the store name; from here on a new
    // selection also changes DEFAULT_STORE.
    m_loading = false;
}

TdlgSystemSetup::~TdlgSystemSetup()
{
    // If another instance has put itself into the global pointer meanwhile, that pointer must
    // survive this one.
    if (dlgSystemSetup == this)
        dlgSystemSetup = nullptr;
}

// Builds the store, printer, report and option groups. The section and the write step of a key are
// independent: STORE_LEN, MAIN_STORE and COPY_STORE_TO_SUPPLIER all belong to the STORE section
// but are written in steps 2, 5 and 10, each next to the variables that apply() refreshes at that
// point.
QWidget *TdlgSystemSetup::buildSystemPage()
{
    SetupKeys &k = *m_keys;
    const KeyPlace store{SetupFile::Register, "STORE", StepStore};
    const KeyPlace mainStore{SetupFile::Register, "STORE", StepMainStore};
    const KeyPlace printer{SetupFile::Register, "PRINTER", StepPrinter};
    const KeyPlace epay{SetupFile::Register, GENERAL, StepPrinter};
    const KeyPlace title{SetupFile::Register, "REPORT", StepVoucher};
    const KeyPlace report{SetupFile::Register, "REPORT", StepReport};
    const KeyPlace copyStore{SetupFile::Register, "STORE", StepReport};
    const KeyPlace setupGeneral{SetupFile::Setup, GENERAL, StepReport};

    // The store drop-down shows code, description and other description.
    cboDefaultStore = ui::make<QComboBox>(this, "DEFAULT_STORE");
    auto *model = new QStandardItemModel(0, 3, cboDefaultStore);
    model->setHorizontalHeaderLabels({"Code", "Description", "Other Description"});
    m_stores = m_data->Stores();
    for (const TdmSystemSetup::Store &s : m_stores)
        model->appendRow({new QStandardItem(s.code), new QStandardItem(s.desc), new QStandardItem(s.odesc)});
    auto *view = new QTableView(cboDefaultStore);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setMinimumWidth(480);
    cboDefaultStore->setModel(model);
    cboDefaultStore->setView(view);
    // The widths can only be set once the view has its model, which gives it the columns; before
    // setView() there would be no column to resize.
    view->setColumnWidth(0, 80);
    view->setColumnWidth(1, 220);
    // The box works on the code column, so currentText() and findText() deal in store codes
    // although the list displays three columns.
    cboDefaultStore->setModelColumn(0);
    cboDefaultStore->setMinimumWidth(100);
    // Connected after the rows are in, because setting a model can already select a row, and the
    // handler writes to edtStoreName, which is only created on the next line.
    connect(cboDefaultStore, &QComboBox::currentIndexChanged, this, &TdlgSystemSetup::cboDefaultStoreChange);
    edtStoreName = ui::makeEdit(this, "DEFAULT_STORE_NAME");
    edtStoreName->setReadOnly(true);
    edtStoreName->setMinimumWidth(260);

    auto *g = grid();
    auto *storeRow = new QHBoxLayout;
    storeRow->addWidget(cboDefaultStore);
    storeRow->addWidget(edtStoreName, 1);
    g->addWidget(new QLabel("Default Store :"), 0, 0);
    g->addLayout(storeRow, 0, 1, 1, 3);
    // MAIN_STORE counts as "Y" when the file lacks it, so the box opens ticked. The information
    // center depends on it through MainStoreClick().
    QCheckBox *main = k.check(this, mainStore, "MAIN_STORE", "Main Store", KeyRule::FlagY, "Y");
    QCheckBox *info = k.check(this, mainStore, "INFORMATION_CENTER", "Information Center", KeyRule::Boolean, "0");
    connect(main, &QCheckBox::clicked, this, &TdlgSystemSetup::MainStoreClick);
    g->addWidget(main, 1, 1);
    g->addWidget(info, 1, 2);
    QComboBox *len = k.combo(this, store, "STORE_LEN", {"4", "6"}, KeyRule::Text, "4");
    len->setMaximumWidth(70);
    g->addWidget(new QLabel("Store LEN ->"), 2, 0);
    g->addWidget(len, 2, 1, Qt::AlignLeft);
    QCheckBox *lock = k.check(this, mainStore, "STOCK_POST", "Inventory Lock", KeyRule::FlagY, "Y");
    // Shown for information only: the user cannot change it here, yet apply() still passes its
    // value on to STOCK_POST.
    lock->setEnabled(false);
    g->addWidget(lock, 2, 2);
    g->addWidget(k.check(this, copyStore, "COPY_STORE_TO_SUPPLIER", "Store = Supplier", KeyRule::FlagT, "F"), 3, 1);
    g->setColumnStretch(3, 1);
    QGroupBox *storeBox = group(this, "Store", g);

    auto *p = grid();
    btnPrinter = ui::makeButton(this, "btnPrinter", "Printer...");
    btnPrinter->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(btnPrinter, &QPushButton::clicked, this, &TdlgSystemSetup::btnPrinterClick);
    row(p, "Default Printer", k.edit(this, printer, "DEFAULT_PRINTER", QString()), btnPrinter);
    auto *pdfButton = ui::makeButton(this, "btnDirectPdf", "...");
    pdfButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    QLineEdit *pdf = k.edit(this, printer, "DIRECT_PRINTER_PDF", QString());
    // The lambda captures the pointer by value because the local variable is gone by the time of
    // the click. A cancelled folder choice returns an empty text and must not wipe the field.
    connect(pdfButton, &QPushButton::clicked, this, [pdf] {
        const QString folder = ui::Dialogs::instance().chooseFolder("DIRECT Print to PDF", pdf->text());
        if (!folder.isEmpty())
            pdf->setText(os::nativePath(folder));
    });
    row(p, "DIRECT Print to PDF", pdf, pdfButton);
    row(p, "Epay Application : ", k.edit(this, epay, "EPAY", QString()));
    QGroupBox *printerBox = group(this, "Printer", p);

    // The position of the choice matters beyond the file: apply() compares it with 1, the second
    // entry, and only then fills LICENSEE_REG. A title inserted before that entry would move the
    // test to the wrong choice.
    TRadioGroup *titleBox = k.radio(this, title, "TITLE", "Report Title",
                                    {"Licensee Name Only", "Licensee Name + Company Reg.No."}, "0");
    auto *r = new QVBoxLayout;
    r->addWidget(titleBox);
    r->addWidget(k.check(this, report, "REPORT_WITH_FILTER_CRITERIA", "Report Layout With Filter Criteria",
                         KeyRule::FlagT, "F"));
    r->addWidget(k.check(this, report, "CACHE_PAGE", "Report Cache Page ", KeyRule::FlagT, "F"));
    auto *note = new QLabel("* Please tick if have a  great deal of memory and using sales/delivery report by plu");
    note->setObjectName("lblCachePageNote");
    note->setWordWrap(true);
    note->setStyleSheet("color: #800000;");
    r->addWidget(note);
    r->addWidget(k.check(this, report, "DEFAULT_REPORT_DESIGN", "Allow Design Default Report", KeyRule::FlagT, "F"));
    QGroupBox *reportBox = group(this, "Report", r);

    auto *o = new QVBoxLayout;
    o->addWidget(k.check(this, setupGeneral, "BIR_ENABLE", "Philippines BIR Enable", KeyRule::FlagT, "F"));
    o->addWidget(k.check(this, setupGeneral, "GROUP_PURCHASER_ENABLE", "Enable Group Purchaser", KeyRule::FlagT, "F"));
    QGroupBox *otherBox = group(this, "Options", o);

    auto *layout = new QGridLayout;
    layout->addWidget(storeBox, 0, 0, 1, 2);
    layout->addWidget(printerBox, 1, 0, 1, 2);
    layout->addWidget(reportBox, 2, 0);
    layout->addWidget(otherBox, 2, 1, Qt::AlignTop);
    layout->setRowStretch(3, 1);
    return page(layout);
}

// Builds the palette, picture and service address tabs. All the keys live in the GENERAL section
// of Setup but fall into four steps, because apply() writes each group just before it refreshes
// the variables that follow it. The file sizes have no such variable and come near the end.
QWidget *TdlgSystemSetup::buildGeneralPage()
{
    SetupKeys &k = *m_keys;
    const KeyPlace sizes{SetupFile::Setup, GENERAL, StepFileSizes};
    const KeyPlace maintenance{SetupFile::Setup, GENERAL, StepMaintenance};
    const KeyPlace stockPage{SetupFile::Setup, GENERAL, StepStockPage};
    const KeyPlace pictures{SetupFile::Setup, GENERAL, StepPictures};

    PageGeneral = ui::make<QTabWidget>(this, "PageGeneral");

    // Configure Palette
    auto *s = grid();
    row(s, "Header && Footer :", k.spin(this, sizes, "HEADFOOT_FILESIZE", 0, 1024, "0"));
    row(s, "User :", k.spin(this, sizes, "USER_FILESIZE", 0, 1024, "0"));
    row(s, "Stock :", k.spin(this, sizes, "STOCK_FILESIZE", 0, 1024, "0"));
    // Has no box beside the other three sizes; the table carries it without a control.
    k.carry(sizes, "CUSTOMER_FILESIZE", KeyRule::Whole, "0");
    QGroupBox *sizeBox = group(this, "Max. Graphic File Size ( KB )", s);
    QGroupBox *maintBox = group(this, "Maintenance Setting",
                                column({k.check(this, maintenance, "ENTER_TO_TAB", "Enter To Tab", KeyRule::FlagTUpper, "F")}));
    // Labels and stored codes pair by position: the second label, "Begin Match", is kept as "B". A
    // choice added to one list needs its code at the same place in the other.
    TRadioGroup *match = k.radio(this, maintenance, "DEFAULT_TRIMING_SEARCH_RECORD", "Default Trimming Search Record",
                                 {"Exact Match", "Begin Match", "Partial Match"}, "P", {"E", "B", "P"}, 2, true);
    // The code letters have their own meaning for this key: "P" is the sku code here, while in the
    // group above it stands for a partial match. The two key names differ little and must not be
    // mixed up.
    TRadioGroup *field = k.radio(this, stockPage, "DEFAULT_TRIM_SEARCH", " Default Trimming Search ",
                                 {"Sku Code", "Description", "Other Description", "Short Description", "Barcode", "Alu Code"},
                                 "P", {"P", "D", "O", "S", "B", "A"}, 0, false, 2);
    k.carry(maintenance, "FULL_EXPAND", KeyRule::Code, "N", {"Y", "N"}, 1, true);
    auto *palette = new QGridLayout;
    palette->addWidget(sizeBox, 0, 0);
    palette->addWidget(maintBox, 0, 1);
    palette->addWidget(match, 1, 0);
    palette->addWidget(field, 1, 1);
    palette->setRowStretch(2, 1);
    PageGeneral->addTab(page(palette), "Configure Palette");

    // Figure Picture
    auto *f = grid();
    row(f, "Quantity Picture", k.edit(this, pictures, "QTY_PICTURE", QString()));
    row(f, "Amount Picture", k.edit(this, pictures, "AMT_PICTURE", QString()));
    row(f, "Exchange Picture", k.edit(this, pictures, "CUR_PICTURE", QString()));
    row(f, "Rate Picture (%)", k.edit(this, pictures, "RAT_PICTURE", QString()));
    row(f, "Cost Picture", k.edit(this, pictures, "COS_PICTURE", QString()));
    row(f, "Variance Picture (%)", k.edit(this, pictures, "VAR_PICTURE", QString()));
    QGroupBox *pictureBox = group(this, "Figure Picture", f);
    // The tick decides whether the method below can be chosen; RoundingClick() keeps the two in
    // step for both pairs.
    QCheckBox *priceRound = k.check(this, pictures, "PRICE_ROUNDING_CALCULATION", "Selling Price Rounding Calculation",
                                    KeyRule::Boolean, "0");
    TRadioGroup *priceMode = k.radio(this, pictures, "PRICE_ROUNDING_METHOD", QString(), RoundModes, "0", {}, 0, false, 2);
    QCheckBox *generalRound = k.check(this, pictures, "GENERAL_ROUNDING_CALCULATION", "General Rounding Calculation",
                                      KeyRule::Boolean, "0");
    TRadioGroup *generalMode =
        k.radio(this, pictures, "GENERAL_ROUNDING_METHOD", QString(), RoundModes, "0", {}, 0, false, 2);
    connect(priceRound, &QCheckBox::clicked, this, &TdlgSystemSetup::RoundingClick);
    connect(generalRound, &QCheckBox::clicked, this, &TdlgSystemSetup::RoundingClick);
    QGroupBox *roundBox = group(this, "Rounding", column({priceRound, priceMode, generalRound, generalMode}));
    auto *figures = new QGridLayout;
    figures->addWidget(pictureBox, 0, 0, Qt::AlignTop);
    figures->addWidget(roundBox, 0, 1, Qt::AlignTop);
    figures->setRowStretch(1, 1);
    PageGeneral->addTab(page(figures), "Figure Picture");

    // API Url Address: the marketplace service on the local network.
    auto *a = grid();
    QLineEdit *url = k.edit(this, pictures, "API_URL", "http://192.168.0.1:8080/lazada/");
    url->setMinimumWidth(420);
    row(a, "API Url Address", url);
    auto *api = new QVBoxLayout;
    api->addLayout(a);
    api->addStretch(1);
    PageGeneral->addTab(page(api), "API Url Address");

    return page(PageGeneral);
}

// Builds four tabs over the GENERAL section of Setup. Most keys are written in step 14; the
// mix-and-match keys go in step 13, because apply() refreshes their variables there.
QWidget *TdlgSystemSetup::buildStockPage()
{
    SetupKeys &k = *m_keys;
    const KeyPlace general{SetupFile::Setup, GENERAL, StepStockPage};
    const KeyPlace mix{SetupFile::Setup, GENERAL, StepPictures};

    PageStock = ui::make<QTabWidget>(this, "PageStock");

    // Default Status
    auto *v = grid();
    QLineEdit *commission = k.edit(this, general, "COMMISSION_RATE", "0");
    // find() works only after edit() has registered the key. The field itself takes free text, so
    // its limits are put on the binding: a number with 2 decimals and at most 100, which 12.50
    // meets and 100.50 does not.
    KeyBinding *commissionKey = k.find("COMMISSION_RATE");
    commissionKey->number = true;
    commissionKey->decimals = 2;
    commissionKey->maximum = 100;
    commissionKey->caption = "Commission%";
    row(v, "Commission% :", commission);
    // The codes follow the labels by position: "Every Required Qty" is R and "None" is N. N also
    // stands in for a missing key, so mix and match is off by default.
    row(v, "Mix && Match :",
        k.combo(this, mix, "DEFAULT_MIX_MATCH", {"Every Required Qty", "Once Only", "Continuously", "None"}, KeyRule::Code,
                "N", true, {"R", "O", "C", "N"}, 3, true));
    row(v, "Mix && Match of Qty :", k.spin(this, mix, "DEFAULT_MIX_MATCH_OF_QTY", 0, 999999, "1"));
    // Carried without a box. apply() still reads it back into DEFAULT_MIX_MATCH_QTY with a lowest
    // value of 1, whereas the quantity in the spin box above may be 0.
    k.carry(mix, "DEFAULT_MIX_MATCH_QTY", KeyRule::Whole, "1");
    QGroupBox *valueBox = group(this, "Default General Value", v);

    auto *q = grid();
    // Reorder level and minimum may be 0, while normal order and maximum start at 1. A missing key
    // shows 1 in all four boxes.
    row(q, "Reorder Level :", k.spin(this, general, "REORDER_LEVEL", 0, 99999, "1"));
    row(q, "Normal Order :", k.spin(this, general, "NORMAL_ORDER", 1, 99999, "1"));
    row(q, "Min Qty :", k.spin(this, general, "MIN_QTY", 0, 99999, "1"));
    row(q, "Max Qty :", k.spin(this, general, "MAX_QTY", 1, 99999, "1"));
    QGroupBox *qtyBox = group(this, "Default Stock Quantity", q);

    auto *st = grid();
    // The third field is the value taken for a missing key: a new installation gets active and
    // discountable items, with the other four ticks off.
    const struct {
        const char *key, *caption, *missing;
    } status[] = {{"SN_TRACKING", "S/N Tracking", "F"},  {"BELOW_COST", "Below Cost", "F"},
                  {"SALESPERSON", "Prompt SP", "F"},     {"ACTIVE", "Active Stock", "T"},
                  {"DISCOUNTABLE", "Discountable", "T"}, {"AS_WITH_NO_DESH", "AS With No Desh (-)", "F"}};
    int n = 0;
    for (const auto &s : status) {
        // Fills two columns row by row. ACTIVE is the fourth entry, so n is 3 and it lands in row
        // 1, column 1.
        st->addWidget(k.check(this, general, s.key, s.caption, KeyRule::FlagTUpper, s.missing), n / 2, n % 2);
        ++n;
    }
    k.carry(general, "LOAD_STOCK_GRID", KeyRule::Code, "N", {"Y", "N"}, 1, true);
    QGroupBox *statusBox = group(this, "Default Setting Status", st);

    auto *l = grid();
    const struct {
        const char *key, *caption;
    } links[] = {{"DEFAULT_BRAND", "Brand :"}, {"DEFAULT_CATEGORY", "Category :"}, {"DEFAULT_GROUP", "Group :"},
                 {"DEFAULT_DEPARTMENT", "Department :"}};
    for (const auto &link : links) {
        // The missing value "-" is a real code, not a blank, so an absent key passes the check for
        // empty codes in CheckDefaults(). The unit of measure further down starts empty and is not
        // part of that check.
        QLineEdit *code = k.edit(this, general, link.key, "-", 6);
        code->setMaximumWidth(90);
        // The key of the tick is derived from the code's key: DEFAULT_BRAND gives
        // DEFAULT_BRAND_DIFFERENT. Renaming an entry in the table above therefore renames two keys
        // in the file.
        QCheckBox *differ = k.check(this, general, QString(link.key) + "_DIFFERENT", QString(), KeyRule::Boolean, "0");
        differ->setToolTip("Must Different With Default Value");
        row(l, link.caption, code, differ);
    }
    QLineEdit *uom = k.edit(this, general, "DEFAULT_UOM", QString(), 6);
    uom->setMaximumWidth(90);
    row(l, "UOM :", uom);
    QLineEdit *nplu = k.edit(this, general, "DEFAULT_NPLU_LINKAGE", "-NPLU", 6);
    nplu->setMaximumWidth(90);
    nplu->setToolTip("For All Linkage");
    row(l, "NPlu Linkage :", nplu);
    l->setColumnStretch(3, 1);
    QGroupBox *linkBox = group(this, "Default Linkage Value", l);

    auto *t = grid();
    QLineEdit *input = k.edit(this, general, "DEFAULT_INPUT_TAX", "TX");
    input->setMaximumWidth(90);
    QLineEdit *output = k.edit(this, general, "DEFAULT_OUTPUT_TAX", "SR");
    output->setMaximumWidth(90);
    row(t, "Input : ", input);
    row(t, "Output : ", output);
    auto *taxes = new QHBoxLayout;
    // Tax 1 is made outside the loop because it alone starts ticked when its key is missing; the
    // loop builds DEFAULT_TAX2 to DEFAULT_TAX4, which start unticked.
    taxes->addWidget(k.check(this, general, "DEFAULT_TAX1", "Tax 1", KeyRule::Boolean, "1"));
    for (int i = 2; i <= 4; ++i)
        taxes->addWidget(k.check(this, general, QStringLiteral("DEFAULT_TAX%1").arg(i), QStringLiteral("Tax %1").arg(i),
                                 KeyRule::Boolean, "0"));
    // rowCount() gives the first row below those already filled, so the ticks end up under the
    // input and output codes and span both columns.
    t->addLayout(taxes, t->rowCount(), 0, 1, 2);
    QGroupBox *taxBox = group(this, "TAX Option", t);

    auto *status_ = new QGridLayout;
    status_->addWidget(valueBox, 0, 0);
    status_->addWidget(qtyBox, 0, 1);
    status_->addWidget(statusBox, 1, 0);
    status_->addWidget(taxBox, 1, 1);
    status_->addWidget(linkBox, 2, 0, 1, 2);
    status_->setRowStretch(3, 1);
    PageStock->addTab(page(status_), "Default Status");

    // Disable View: eight check lists; a ticked item disables or hides the
    // matching field or page of the item window.
    const struct {
        const char *name, *caption;
        QList<CheckItem> items;
    } lists[] = {
        {"lstSetting", "Setting",
         {{"Discountable", "DISABLE_DISCOUNTABLE"}, {"Active Stock", "DISABLE_ACTIVE_STOCK"},
          {"Prompt SP", "DISABLE_PROMPT_SP"}, {"Below Cost", "DISABLE_BELOW_COST"},
          {"S/N Tracking", "DISABLE_SN_TRACKING"}, {"Edit Description", "DISABLE_EDIT_DESC"},
          {"Whse Cost", "DISABLE_WHSE_COST"}, {"Unit Cost", "DISABLE_UNIT_COST"},
          {"Order Cost", "DISABLE_ORDER_COST"}, {"Min Price", "DISABLE_MIN_PRICE"}}},
        {"lstLinkage", "Linkage",
         {{"Brand", "DISABLE_BRAND"}, {"Category", "DISABLE_CATEGORY"}, {"Group", "DISABLE_GROUP"},
          {"Department", "DISABLE_DEPARTMENT"}, {"UOM", "DISABLE_UOM"}}},
        {"lstDetail", "Detail",
         {{"Short Description", "DISABLE_SHORT_DESC"}, {"Shelf", "DISABLE_SHELF"}, {"Tax System ", "DISABLE_TAX_SYSTEM"}}},
        {"lstPriceLevel", "Price Level",
         {{"Qty, Of Qty, Mix & Match", "DISABLE_QTY"}, {"Profit, Mark Up, Mark Dw", "DISABLE_PROFIT"},
          {"Date On Offer", "DISABLE_DATE_OFFER"}, {"Time On Offer", "DISABLE_TIME_OFFER"},
          {"Date 2 On Offer", "DISABLE_DATE2_OFFER"}, {"Time 2 On Offer", "DISABLE_TIME2_OFFER"}}},
        {"lstStockStatus", "Stock Status",
         {{"Reorder Level", "DISABLE_REORDER_LEVEL"}, {"Normal Order", "DISABLE_NORMAL_ORDER"},
          {"Min Level", "DISABLE_MIN_LEVEL"}, {"Max Level", "DISABLE_MAX_LEVEL"}}},
        {"lstGeneralStatus", "General Status",
         {{"Commission (%)", "DISABLE_COMMISSION"}, {"Expiry Date", "DISABLE_EXPIRY_DATE"},
          {"# Rcpt Print", "DISABLE_RCPT_PRINT"}, {"Qty Per Rcpt", "DISABLE_QTY_PER_RCPT"},
          {"Point Given", "DISABLE_POINT_GIVEN"}, {"Point Redeem", "DISABLE_POINT_REDEEM"},
          {"Consignment Setup", "DISABLE_CONSIGNMENT"}}},
        {"lstSubPage", "Sub Page",
         {{"Store Ordering Status", "DISABLE_STORE_ORDERING_STATUS"},
          {"Store Shelf Details", "DISABLE_STORE_SHELF_DETAILS", "T"},
          {"Stock Information", "DISABLE_STOCK_INFORMATION", "T"}}},
        {"lstOrderInformation", "Order Information",
         {{"Container Desc", "DISABLE_CONTAINER_DESC"}, {"Stock No#", "DISABLE_STOCK_NO"},
          {"Order Date", "DISABLE_ORDER_DATE"}, {"Item Remark", "DISABLE_ITEM_REMARK"},
          {"Bonuslink Amount", "DISABLE_BL_AMOUNT"}, {"Bonuslink Point", "DISABLE_BL_POINT"},
          {"Qty/Box", "DISABLE_QTYBOX"}, {"Cbm/Carton", "DISABLE_CBMCARTON"}}},
    };
    auto *disable = new QGridLayout;
    n = 0;
    for (const auto &list : lists) {
        QListWidget *w = k.checkList(this, list.name, general, list.items, KeyRule::FlagTUpper);
        w->setMinimumHeight(60);
        // Places four lists in a row. "General Status" is the sixth list, so n is 5 and it goes to
        // row 1, column 1.
        disable->addWidget(group(this, list.caption, column({w}, false)), n / 4, n % 4);
        ++n;
    }
    PageStock->addTab(page(disable), "Disable View");

    // SKU Control
    auto *c = grid();
    // Each part may have up to 14 digits. Their sum has a rule of its own, which CheckDefaults()
    // applies on OK.
    row(c, "No Of Prefix :", k.spin(this, general, "AUTO_PLUCODE_PREFIX", 0, 14, "0"));
    row(c, "No Of Code :", k.spin(this, general, "AUTO_PLUCODE_CODE", 0, 14, "0"));
    QGroupBox *autoBox = group(this, "Auto Format Plu Code", c);
    // The attribute and size tick has a companion key without a control: apply() writes
    // SHOW_ATTR_SIZE whenever the user has changed this tick.
    QGroupBox *inventoryBox = group(
        this, "Inventory Control",
        column({k.check(this, general, "ATTRIBUTE_SIZE", "Attribute && Size", KeyRule::FlagTUpper, "F"),
                k.check(this, general, "SERIAL_NUMBER", "Serial Number Tracking", KeyRule::FlagTUpper, "F")}));
    auto *d = grid();
    const struct {
        const char *label, *prefix;
    } digits[] = {{"Sku Code", "PLU_CODE"}, {"Barcode", "BARCODE"}, {"ALU", "ALU"}, {"Serial Number", "SN"}};
    for (const auto &digit : digits) {
        // Read once before the label is added. The label itself makes the grid grow, so asking
        // again would put the two ticks into a lower row than their caption.
        const int r = d->rowCount();
        d->addWidget(new QLabel(digit.label), r, 0);
        // The key comes from the prefix: "SN" gives SN_EAN_8 here and SN_EAN_13 below, the two
        // names that reloadStockPageSettings() reads back. A changed prefix has to be followed
        // there.
        d->addWidget(k.check(this, general, QString(digit.prefix) + "_EAN_8", "Applicable To Ean 8 Format With Check Digit",
                             KeyRule::FlagTUpper, "F"),
                     r, 1);
        d->addWidget(k.check(this, general, QString(digit.prefix) + "_EAN_13",
                             "Applicable To Ean 13 Format With Check Digit", KeyRule::FlagTUpper, "F"),
                     r, 2);
    }
    QGroupBox *digitBox = group(this, "Check Digit", d);
    auto *cs = grid();
    row(cs, "No. of Colour Digits : ", k.spin(this, general, "AUTO_COPY_SHELF_DIGIT", 0, 99, "2"));
    QGroupBox *shelfBox = group(this, "Copy Shelf", cs);
    auto *sku = new QGridLayout;
    sku->addWidget(autoBox, 0, 0);
    sku->addWidget(inventoryBox, 0, 1);
    sku->addWidget(shelfBox, 0, 2);
    sku->addWidget(digitBox, 1, 0, 1, 3);
    sku->setRowStretch(2, 1);
    PageStock->addTab(page(sku), "SKU Control");

    // Processing Rules
    const auto rules = [&](const QString &caption, std::initializer_list<std::array<const char *, 3>> boxes,
                           KeyRule rule) {
        // Each box is given as key, caption and value for a missing key. The rule holds for the
        // whole group, so a tick that is stored differently needs a group of its own.
        auto *box = new QVBoxLayout;
        for (const auto &b : boxes)
            box->addWidget(k.check(this, general, b[0], b[1], rule, b[2]));
        return group(this, caption, box);
    };
    auto *pr = new QVBoxLayout;
    pr->addWidget(rules("Insert",
                        {{{"AUTO_ADD_DEFINED_PRICE_LEVEL", "Auto Add All Defined Price Level", "F"}},
                         {{"SAVE_SUPPLIER_FOR_NEXT_NEW_ITEM", "Save Supplier To Add For Next New Item", "F"}},
                         {{"SAVE_LINKAGE_FOR_NEXT_NEW_ITEM", "Save Linkage To Add For Next New Item", "F"}}},
                        KeyRule::FlagTUpper));
    pr->addWidget(rules("Delete",
                        {{{"ONLY_DELETE_ZERO_BALANCE_QTY", "Only Allow To Delete With Zero Balance Quantity", "F"}},
                         {{"ONLY_DELETE_NON_ACTIVE_STOCK", "Only Allow To Delete Non Active Stock ", "F"}}},
                        KeyRule::FlagTUpper));
    pr->addWidget(rules("Edit",
                        {{{"PRESS_EDIT_TO_CHANGE_DETAIL", "Require To Press/Click [Edit] To Change The Details", "F"}},
                         {{"ALLOW_TO_EDIT_ATTR_SIZE FIELDS", "Allow To Edit Attribute && Size Fields Of Normal Stock", "F"}}},
                        KeyRule::FlagTUpper));
    auto *right = new QVBoxLayout;
    // AUTO_ADD_MULTIPLE_BARCODE differs from its neighbours: it counts as "T" when the key is
    // missing, so it starts ticked.
    right->addWidget(rules(
        "Post",
        {{{"STOCK_LOG", "Require To Record User Log Of Cost, Price And Offer Price Changed.", "F"}},
         {{"UPDATE_AVERAGE_COST", "Update [ All ] Store Movement Avg.Cost -> Latest Cost Selected", "F"}},
         {{"AUTO_ADD_MULTIPLE_BARCODE", "Auto Add Multiple Barcode", "T"}}},
        KeyRule::FlagTUpper));
    // These four read the other way: anything but "F" ticks them.
    right->addWidget(rules("Miscellaneous",
                           {{{"ENABLE_LINKAGE_ENTRY", "Enable Linkage Entry", "F"}},
                            {{"PACKAGE_WITH_PLU_PRICE", "Packing allow Sku with Price", "F"}},
                            {{"ITEM_PROFIT_INCL_TAX", "Item Incl.Tax -> Calculate Profit Incl.Tax", "F"}},
                            {{"ENABLE_ADVANCE_PASSWORD", "Enable Advance Password Security", "F"}}},
                           KeyRule::FlagNotF));
    pr->addStretch(1);
    right->addStretch(1);
    auto *processing = new QHBoxLayout;
    processing->addLayout(pr);
    processing->addLayout(right);
    PageStock->addTab(page(processing), "Processing Rules");

    return page(PageStock);
}

// Builds the till tabs. Their keys share the POS section and the last write step, after which
// apply() refreshes no variable from them.
QWidget *TdlgSystemSetup::buildPosPage()
{
    SetupKeys &k = *m_keys;
    const KeyPlace pos{SetupFile::Setup, POS, StepPOS};
    PagePOS = ui::make<QTabWidget>(this, "PagePOS");

    // Scale With SKU
    QCheckBox *withPrice = k.check(this, pos, "PLU_WITH_PRICE", "Sku With Price", KeyRule::FlagTUpper, "F");
    auto *pp = grid();
    row(pp, "No. of digits for head of flag :", k.spin(this, pos, "PLUPRICE_FLAG", 4, 9, "0"));
    row(pp, "No. of digits for price :", k.spin(this, pos, "PLUPRICE_PRICE", 4, 9, "0"));
    QGroupBox *priceBox = group(this, "Plu With Price", pp);
    // ScaleClick() looks the two groups up by object name and uses the result without a test, so
    // these names must match the ones there exactly.
    priceBox->setObjectName("grpPluWithPrice");
    QCheckBox *withWeight = k.check(this, pos, "PLU_WITH_WEIGHT", "Sku With Weight", KeyRule::FlagTUpper, "F");
    auto *pw = grid();
    row(pw, "No. of digits for head of flag :", k.spin(this, pos, "PLUWEIGHT_FLAG", 4, 9, "0"));
    row(pw, "No. of digits for weight :", k.spin(this, pos, "PLUWEIGHT_WEIGHT", 4, 9, "0"));
    QGroupBox *weightBox = group(this, "Plu With Weight", pw);
    weightBox->setObjectName("grpPluWithWeight");
    connect(withPrice, &QCheckBox::clicked, this, &TdlgSystemSetup::ScaleClick);
    connect(withWeight, &QCheckBox::clicked, this, &TdlgSystemSetup::ScaleClick);
    auto *scale = new QGridLayout;
    scale->addWidget(withPrice, 0, 0);
    scale->addWidget(priceBox, 1, 0);
    scale->addWidget(withWeight, 0, 1);
    scale->addWidget(weightBox, 1, 1);
    scale->setRowStretch(2, 1);
    PagePOS->addTab(page(scale), "Scale With SKU");

    // Purchase Promotion
    QCheckBox *pwp = k.check(this, pos, "PURCHASE_WITH_PURCHASE", "Purchase With Purchase", KeyRule::FlagTUpper, "F");
    connect(pwp, &QCheckBox::clicked, this, &TdlgSystemSetup::PurchaseWithPurchaseClick);
    // A single choice: every stored value shows it and is written back as "0".
    TRadioGroup *by = k.radio(this, pos, "PURCHASE_BY", QString(), {"Purchase By Amount"}, "0", {"0"}, 0);
    // Independent of the purchase-with-purchase tick above: PurchaseWithPurchaseClick() governs
    // only the choice between them.
    QCheckBox *info = k.check(this, pos, "PURCHASE_INFO", "Purchase Information", KeyRule::Boolean, "0");
    QLineEdit *amount = k.edit(this, pos, "PURCHASE_INFO_AMOUNT", "0.00");
    // The key is registered as plain text first and then turned into an amount. Its decimals come
    // from AMT_PICTURE as it stands when the dialog is made, so a picture edited on the general
    // page does not affect this field while the dialog is open.
    KeyBinding *amountKey = k.find("PURCHASE_INFO_AMOUNT");
    amountKey->rule = KeyRule::Amount;
    amountKey->decimals = PictureDecimals(AMT_PICTURE);
    amountKey->caption = "Purchase above";
    amount->setAlignment(Qt::AlignRight);
    amount->setMaximumWidth(120);
    QLineEdit *file = k.edit(this, pos, "PURCHASE_INFO_FILE", QString());
    file->setToolTip("If you would like to retrieve the file from server, please define the path from \\\\...\\...");
    auto *pi = grid();
    row(pi, "Purchase above", amount);
    auto *follow = new QLabel(", then continue print the following File :-");
    pi->addWidget(follow, pi->rowCount(), 0, 1, 2);
    pi->addWidget(file, pi->rowCount(), 0, 1, 2);
    auto *promotion = new QVBoxLayout;
    promotion->addWidget(pwp);
    promotion->addWidget(by);
    promotion->addWidget(info);
    promotion->addLayout(pi);
    promotion->addStretch(1);
    PagePOS->addTab(page(promotion), "Purchase Promotion");

    // Point System
    QCheckBox *points = k.check(this, pos, "CUST_CALCULATE", "Calculate customer point", KeyRule::FlagY, "N");
    // What is stored is the position in the list: "Payment Sales" is 0 and "Item Sales" is 1. New
    // entries belong at the end, or existing files would change their meaning.
    QComboBox *calc = k.combo(this, pos, "POINT_CALCULATION", {"Payment Sales", "Item Sales"}, KeyRule::IntIndex, "0");
    calc->setMinimumWidth(160);
    auto *ps = new QVBoxLayout;
    ps->addWidget(points);
    ps->addWidget(calc, 0, Qt::AlignLeft);
    ps->addStretch(1);
    PagePOS->addTab(page(ps), "Point System");

    // The four till taxes have no control here; they are kept as read.
    for (int i = 1; i <= 4; ++i) {
        // The names are built from the tax number, so i = 2 gives TAX2_DESC, TAX2_RATE, TAX2_DISC
        // and TAX2_TYPE: sixteen keys over the four rounds.
        k.carry(pos, QStringLiteral("TAX%1_DESC").arg(i), KeyRule::Text, QString());
        k.carry(pos, QStringLiteral("TAX%1_RATE").arg(i), KeyRule::Text, "0");
        k.carry(pos, QStringLiteral("TAX%1_DISC").arg(i), KeyRule::Code, "Y", {"Y", "N"}, 1, true);
        k.carry(pos, QStringLiteral("TAX%1_TYPE").arg(i), KeyRule::Code, "E", {"E", "I"}, 1, true);
    }

    return page(PagePOS);
}

// Builds the single voucher page. Its keys are in Register and share write step 9 with the report
// title.
QWidget *TdlgSystemSetup::buildVoucherPage()
{
    SetupKeys &k = *m_keys;
    const KeyPlace voucher{SetupFile::Register, "VOUCHER_OPTION", StepVoucher};
    auto *g = grid();
    // The file holds the code, not the caption: VC for counting and VST for serialized tracking,
    // paired with the captions by position.
    QComboBox *type = k.combo(this, voucher, "TYPE", {"Voucher Count", "Voucher Serialize Tracking"}, KeyRule::Code,
                              "VC", true, {"VC", "VST"}, -1, true);
    type->setMinimumWidth(220);
    row(g, "Type : ", type);
    // The head may have 2 to 9 digits and the price below 4 to 9; missing keys show 7 and 5.
    row(g, "No. of digits for head of flag :", k.spin(this, voucher, "HEAD_FLAG_DIGIT", 2, 9, "7"));
    row(g, "No. of digits for price :", k.spin(this, voucher, "PRICE_FLAG_DIGIT", 4, 9, "5"));
    g->setColumnStretch(2, 1);
    QGroupBox *digits = group(
        this, "Check Digit",
        column({k.check(this, voucher, "EAN_8_WITH_CHECK_DIGIT", "Applicable To Ean 8 Format With Check Digit",
                        KeyRule::FlagT, "F"),
                k.check(this, voucher, "EAN_13_WITH_CHECK_DIGIT", "Applicable To Ean 13 Format With Check Digit",
                        KeyRule::FlagT, "F")},
               false));
    QGroupBox *rules = group(
        this, "Processing Rules",
        column({k.check(this, voucher, "ALLOW_ADD_BY_RANGE", "Allow Add by Range", KeyRule::FlagT, "F"),
                k.check(this, voucher, "ALLOW_COPY_BY_RANGE", "Allow Copy by Range", KeyRule::FlagT, "F"),
                k.check(this, voucher, "ALLOW_VOUCHER_UPDATE", "Allow Voucher Update", KeyRule::FlagT, "F")},
               false));
    auto *layout = new QVBoxLayout;
    layout->addLayout(g);
    layout->addWidget(digits);
    layout->addWidget(rules);
    layout->addWidget(k.check(this, voucher, "SCANNING_OPTION", "Enable Voucher Scanning", KeyRule::FlagT, "F"));
    layout->addStretch(1);
    return page(layout);
}

// The folder lives in the database, so this field is deliberately not registered in the key table.
// The constructor fills it after the pages are built, and bbtnApplyClick() stores it ahead of the
// keys.
QWidget *TdlgSystemSetup::buildCommonPage()
{
    edtAttachPath = ui::makeEdit(this, "edtAttachPath");
    edtAttachPath->setMinimumWidth(420);
    auto *browse = ui::makeButton(this, "btnAttachPath", "...");
    browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(browse, &QPushButton::clicked, this, [this] {
        // An empty answer means the choice was cancelled; the path already in the field is then
        // kept.
        const QString folder = ui::Dialogs::instance().chooseFolder("Store Details Attchment Path", edtAttachPath->text());
        if (!folder.isEmpty())
            edtAttachPath->setText(os::nativePath(folder));
    });
    auto *g = grid();
    row(g, "Store Details Attchment Path:", edtAttachPath, browse);
    auto *layout = new QVBoxLayout;
    layout->addLayout(g);
    layout->addStretch(1);
    return page(layout);
}

// Registers Register keys that have no control in this dialog. Three of them feed apply():
// TRANSLATE decides whether TRANSLATE_NAME becomes the company name, and LICENSEE_PICTURE names
// the main window's background.
void TdlgSystemSetup::carryHiddenKeys()
{
    SetupKeys &k = *m_keys;
    const KeyPlace licensee{SetupFile::Register, "LICENSEE", StepLicensee};
    k.carry(licensee, "TRANSLATE", KeyRule::FlagT, "F");
    k.carry(licensee, "TRANSLATE_NAME", KeyRule::Text, QString());
    k.carry(licensee, "LICENSEE_PICTURE", KeyRule::Text, os::joinPath(AppPath, "Picture/JIX.bmp"));
    // Although it belongs to the DATABASE section, this key is written together with the
    // maintenance settings in step 12.
    k.carry({SetupFile::Register, "DATABASE", StepMaintenance}, "AUTO_REFRESH", KeyRule::Code, "N", {"Y", "N"}, 1, true);
}

// ---- showing and closing ---------------------------------------------------------------------------

void TdlgSystemSetup::FormShow()
{
    // The main window may be absent; the entry is then logged with an empty user code.
    TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Activate", AppPath,
                        QString());
    // Puts the tabbed pages back on their first tab at each showing. The page chosen in the side
    // bar is not touched here.
    for (QTabWidget *tabs : {PageGeneral, PageStock, PagePOS})
        tabs->setCurrentIndex(0);
}

// Leaves the flag it is given alone, so this handler does not hold the window open.
void TdlgSystemSetup::FormClose(bool &)
{
    TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Close", AppPath,
                        QString());
    // Gives the focus back to the window that was active when the dialog was made; there is
    // nothing to do if there was none.
    if (m_activeWindow)
        m_activeWindow->activateWindow();
}

// Moves the mark in the side bar together with the visible page. Code that switches pages should
// come through here, as CheckDefaults() does, since setting PageControl1 alone would leave the
// mark on the old entry.
void TdlgSystemSetup::LinkClick(int page)
{
    PanelLinks->mark(page);
    PageControl1->setCurrentIndex(page);
}

// ---- controls that follow others ---------------------------------------------------------------------

void TdlgSystemSetup::cboDefaultStoreChange()
{
    const QString code = cboDefaultStore->currentText();
    // Cleared before the search, so a code that is not in m_stores ends with an empty name instead
    // of the previous store's.
    edtStoreName->clear();
    for (const TdmSystemSetup::Store &s : m_stores)
        if (s.code == code)
            edtStoreName->setText(s.desc);
    // a store the user picks is the program's default store at once (Cancel
    // leaves it so; only OK writes it to Register.ini)
    if (!m_loading)
        DEFAULT_STORE = code;
}

// The information center is available only to a main store. Unticking the main store clears the
// dependent box as well as disabling it, so no hidden tick gets saved; ticking it again enables
// the box but does not bring the old tick back.
void TdlgSystemSetup::MainStoreClick()
{
    auto *info = m_keys->control<QCheckBox>("INFORMATION_CENTER");
    const bool main = m_keys->control<QCheckBox>("MAIN_STORE")->isChecked();
    if (!main)
        info->setChecked(false);
    info->setEnabled(main);
}

// A disabled method keeps its selection, so ticking the calculation again shows the method chosen
// before.
void TdlgSystemSetup::RoundingClick()
{
    m_keys->control<TRadioGroup>("PRICE_ROUNDING_METHOD")
        ->setEnabled(m_keys->control<QCheckBox>("PRICE_ROUNDING_CALCULATION")->isChecked());
    m_keys->control<TRadioGroup>("GENERAL_ROUNDING_METHOD")
        ->setEnabled(m_keys->control<QCheckBox>("GENERAL_ROUNDING_CALCULATION")->isChecked());
}

// Disabling a group box disables the digit boxes inside it as well; their numbers stay as they
// are.
void TdlgSystemSetup::ScaleClick()
{
    findChild<QGroupBox *>("grpPluWithPrice")->setEnabled(m_keys->control<QCheckBox>("PLU_WITH_PRICE")->isChecked());
    findChild<QGroupBox *>("grpPluWithWeight")->setEnabled(m_keys->control<QCheckBox>("PLU_WITH_WEIGHT")->isChecked());
}

// Only enables or disables the choice; its value does not depend on the tick.
void TdlgSystemSetup::PurchaseWithPurchaseClick()
{
    m_keys->control<TRadioGroup>("PURCHASE_BY")
        ->setEnabled(m_keys->control<QCheckBox>("PURCHASE_WITH_PURCHASE")->isChecked());
}

// Changes only the text of the field. The running program keeps its printer until apply() copies
// the field to DEFAULT_PRINTER. An empty chooser function is treated like a cancelled choice.
void TdlgSystemSetup::btnPrinterClick()
{
    QLineEdit *printer = m_keys->control<QLineEdit>("DEFAULT_PRINTER");
    const QString chosen = PrinterChooser ? PrinterChooser(printer->text()) : QString();
    if (!chosen.isEmpty())
        printer->setText(chosen);
}

// ---- OK, Apply, Cancel ------------------------------------------------------------------------------

void TdlgSystemSetup::bbtnOKClick()
{
    // When something is refused or fails, the dialog stays open with the user's entries still in
    // it.
    if (bbtnApplyClick())
        accept();
}

// Closes without undoing anything: keys written by an earlier OK that stopped on an error stay
// written.
void TdlgSystemSetup::bbtnCancelClick()
{
    reject();
}

// Checks the rules that concern this dialog alone, before anything is written. The first rule that
// fails ends the check, so a user who breaks both sees the message for the empty codes first.
bool TdlgSystemSetup::CheckDefaults()
{
    // 1. The four default classification codes must not be empty.
    QString list;
    const struct {
        const char *key, *line;
    } codes[] = {{"DEFAULT_BRAND", "Brand : Error !"},
                 {"DEFAULT_CATEGORY", "Category : Error !"},
                 {"DEFAULT_GROUP", "Group : Error !"},
                 {"DEFAULT_DEPARTMENT", "Department : Error !"}};
    // Collects the failing codes so that one message names them together. Only a completely empty
    // field fails; the default "-" passes.
    for (const auto &c : codes)
        if (m_keys->control<QLineEdit>(c.key)->text().isEmpty())
            list += QString(c.line) + "\r\n";
    if (!list.isEmpty()) {
        ui::showError("Default Linkage Cannot Blank !\r\nPlease re-define the default linkage value again.\r\n\r\n" + list);
        return false;
    }
    // 2. Automatic item codes of 8 or 13 digits would pass for EAN codes.
    const int digits = m_keys->control<QSpinBox>("AUTO_PLUCODE_PREFIX")->value() +
                       m_keys->control<QSpinBox>("AUTO_PLUCODE_CODE")->value();
    // A prefix of 3 and a code of 5 give 8 and are refused, as are 3 and 10 with 13; 3 and 6 give
    // 9 and pass. Only the sum counts, so each part alone may well be 8 or 13 wide if the other
    // makes the total differ.
    if (digits == 8 || digits == 13) {
        // Brings up the stock page before the message appears; the tab open on that page stays the
        // same.
        LinkClick(PageStockSetup);
        ui::showError("Define Denied !\r\nPrefix + Code not applicable to 8/13 digits.");
        return false;
    }
    return true;
}

// Runs the tests first, then the database write and last the ini files, so that a refusal leaves
// the ini files as they were. It returns true only if apply() ran to its end; a failure inside
// apply() does not take back a folder already stored.
bool TdlgSystemSetup::bbtnApplyClick()
{
    if (!CheckDefaults())
        return false;
    // An empty text from the table means that it has no objection; otherwise the text is the
    // message for the user.
    if (const QString refused = m_keys->refusal(); !refused.isEmpty()) {
        ui::showError(refused);
        return false;
    }
    // the chosen store's keys are written by this dialog itself, not by the
    // key table: refused as the key table refuses when another user chose
    // another store since this window showed it
    if (cboDefaultStore->currentText() != m_shownStore &&
        m_keys->file(SetupFile::Register).readString("STORE", "DEFAULT_STORE", QString()) != m_shownStore) {
        // Example: the window showed 01 and the user picked 02. If the file now says 03, OK stops
        // here; if it still says 01, it goes on. A user who left 01 alone is not stopped, because
        // this dialog will not write the store then.
        ui::showError(SetupKeys::changedElsewhereText({"[STORE] DEFAULT_STORE"}));
        return false;
    }
    // the attachment folder is kept in the database: written first, on
    // condition it still holds what this window showed, so that its refusal
    // leaves every key unwritten
    bool kept = true;
    // Trimmed like the remembered value, so blanks typed around an unchanged path do not cause a
    // database write.
    const QString folder = edtAttachPath->text().trimmed();
    // Two kinds of failure are kept apart: RunGuarded() gives false when the write raised an
    // error, while kept turns false when the row held another value. An unchanged folder skips the
    // call, and kept stays true.
    if (folder != m_shownAttachPath &&
        !ui::RunGuarded([&] { kept = m_data->SetAttachmentFolder(folder, m_shownAttachPath, AppPath); }))
        return false;
    if (!kept) {
        ui::showError(SetupKeys::changedElsewhereText({"[STORE_DETAIL] AGREEMENT_ATTACH"}));
        return false;
    }
    m_shownAttachPath = folder;   // what is stored now: a second OK does not refuse its own write
    // An error in any step ends apply() there and gives false; the steps completed before it stay
    // written.
    return ui::RunGuarded([this] { apply(); });
}

// Writes the keys group by group and refreshes the program-wide variables after each group. A
// variable read back from a file has to follow the writeStep() of its key, or it would pick up the
// old value. The numbers in the comments name the steps, but step 4 is deliberately carried out
// after step 8.
void TdlgSystemSetup::apply()
{
    SetupKeys &k = *m_keys;
    ini::IniFile &reg = k.file(SetupFile::Register);
    ini::IniFile &setup = k.file(SetupFile::Setup);
    const QString chosenStore = cboDefaultStore->currentText();

    // 2. The store.
    if (chosenStore != m_shownStore || edtStoreName->text() != m_shownStoreName) {
        // Code and name are written as a pair, so the name in the file belongs to the code beside
        // it. The key table knows neither of them.
        reg.writeString("STORE", "DEFAULT_STORE", chosenStore);
        reg.writeString("STORE", "DEFAULT_STORE_NAME", edtStoreName->text());
    }
    k.writeStep(StepStore);
    // 3. The program follows the chosen store and the store-code length.
    DEFAULT_STORE = chosenStore;
    // Read back after step 2 has written it: 4 when the key is absent, with 1 and StoreCodeWidth
    // as its limits.
    STORE_LEN = reg.readInteger("STORE", "STORE_LEN", 4, 1, StoreCodeWidth);
    // 5. Main store, posting switch and information center.
    k.writeStep(StepMainStore);
    // Taken from the key table instead of the file: an unchanged key that was absent has not been
    // written, but the table still gives the value the control stands for.
    MAIN_STORE = k.storedText(*k.find("MAIN_STORE"));
    STOCK_POST = k.storedText(*k.find("STOCK_POST"));
    // 6. Printer and e-payment program.
    k.writeStep(StepPrinter);
    DEFAULT_PRINTER = k.text(*k.find("DEFAULT_PRINTER"));
    // 7. Translation and background picture.
    k.writeStep(StepLicensee);
    // Neither TRANSLATE nor its name can be edited here, so this choice rests on the values read
    // when the dialog was made. Without the translation, the licensed name is read afresh from the
    // file.
    LICENSEE_NAME = k.isChecked(*k.find("TRANSLATE")) ? k.text(*k.find("TRANSLATE_NAME"))
                                                       : reg.readString("LICENSEE", "LICENSEE_NAME", QString());
    // 8. The main window's background follows the picture when the file is there.
    LICENSEE_PICTURE = reg.readString("LICENSEE", "LICENSEE_PICTURE", QString());
    const QString picture = os::findFile(LICENSEE_PICTURE);
    // If the main window or its document area is absent, or the picture is not found, the present
    // background stays.
    if (frmSystem && frmSystem->mdi() && QFileInfo(picture).isFile())
        frmSystem->mdi()->area()->setBackground(QPixmap(picture));
    // 4. The status bar shows the company name as just reloaded.
    if (frmSystem) {
        // Has to come after steps 3 and 7, which set DEFAULT_STORE and LICENSEE_NAME; done
        // earlier, the bar would show the previous texts.
        if (QLabel *company = frmSystem->statusPanel(3))
            company->setText(LICENSEE_NAME);
        if (QLabel *storePanel = frmSystem->statusPanel(4))
            storePanel->setText("Store : " + DEFAULT_STORE);
    }
    // 9. Report title and voucher options.
    k.writeStep(StepVoucher);
    // 10. Report switches and the store-as-supplier, BIR and group-purchaser switches.
    k.writeStep(StepReport);
    // These three variables are what the constructor shows in the report boxes the next time the
    // dialog opens, so they have to follow the boxes here.
    CACHE_PAGE = k.storedText(*k.find("CACHE_PAGE"));
    REPORT_WITH_FILTER_CRITERIA = k.storedText(*k.find("REPORT_WITH_FILTER_CRITERIA"));
    DEFAULT_REPORT_DESIGN = k.storedText(*k.find("DEFAULT_REPORT_DESIGN"));
    BIR_ENABLE = setup.readString(GENERAL, "BIR_ENABLE", "F");
    // 11. The company registration follows the report title.
    LICENSEE_REG = k.itemIndex(*k.find("TITLE")) == 1 ? reg.readString("LICENSEE", "LICENSEE_REG", QString()) : QString();
    // 12. Maintenance settings.
    k.writeStep(StepMaintenance);
    ENTER_TO_TAB = setup.readString(GENERAL, "ENTER_TO_TAB", "F");
    // Folded to upper case in the same way as on opening, so the variable has the same form
    // whichever of the two set it last.
    DEFAULT_TRIMING_SEARCH_RECORD = setup.readString(GENERAL, "DEFAULT_TRIMING_SEARCH_RECORD", "P").toUpper();
    // 13. Pictures, marketplace address, mix-and-match defaults and rounding.
    k.writeStep(StepPictures);
    QTY_PICTURE = k.text(*k.find("QTY_PICTURE"));
    AMT_PICTURE = k.text(*k.find("AMT_PICTURE"));
    CUR_PICTURE = k.text(*k.find("CUR_PICTURE"));
    RAT_PICTURE = k.text(*k.find("RAT_PICTURE"));
    COS_PICTURE = k.text(*k.find("COS_PICTURE"));
    DEFAULT_MIX_MATCH = setup.readString(GENERAL, "DEFAULT_MIX_MATCH", "N");
    // The lowest values differ on purpose of the arguments: 1 for this quantity and 0 for the
    // next, with the same upper limit for both.
    DEFAULT_MIX_MATCH_QTY = setup.readInteger(GENERAL, "DEFAULT_MIX_MATCH_QTY", 1, 1, MixMatchQtyMost);
    DEFAULT_MIX_MATCH_OF_QTY = setup.readInteger(GENERAL, "DEFAULT_MIX_MATCH_OF_QTY", 1, 0, MixMatchQtyMost);
    // Takes no arguments, so the picture variables have to be set first for it to work from the
    // new ones.
    DerivePictureDigits();
    // The display formats follow the new pictures at the next start.
    PRICE_ROUNDING_CALCULATION = setup.readBool(GENERAL, "PRICE_ROUNDING_CALCULATION", false);
    // The accepted range is 0 to 3, one number for each entry of RoundModes, so it grows with that
    // list.
    PRICE_ROUNDING_METHOD = setup.readInteger(GENERAL, "PRICE_ROUNDING_METHOD", 0, 0, int(RoundModes.size()) - 1);
    GENERAL_ROUNDING_CALCULATION = setup.readBool(GENERAL, "GENERAL_ROUNDING_CALCULATION", false);
    GENERAL_ROUNDING_METHOD = setup.readInteger(GENERAL, "GENERAL_ROUNDING_METHOD", 0, 0, int(RoundModes.size()) - 1);
    COST_METHOD = setup.readString(GENERAL, "COST_METHOD", QString()).toUpper();
    // 14. The item defaults and rules.
    k.writeStep(StepStockPage);
    // Carries a changed tick over to the companion key, which uses "Y" and "N". An unchanged tick
    // leaves SHOW_ATTR_SIZE alone, in keeping with the rule that only the user's changes are
    // written.
    if (k.changed(*k.find("ATTRIBUTE_SIZE")))
        setup.writeString(GENERAL, "SHOW_ATTR_SIZE", k.isChecked(*k.find("ATTRIBUTE_SIZE")) ? "Y" : "N");
    reloadStockPageSettings();
    // 15. The store-detail attachment folder: written before the keys
    // (bbtnApplyClick).
    // 16. Picture file sizes. 17. Till options.
    k.writeStep(StepFileSizes);
    k.writeStep(StepPOS);
    // 18.
    TryWriteActivityLog("#3  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Post", AppPath,
                        "Setting Changed");
}

// Refreshes the variables that follow the stock page. It reads them from the file, so it has to be
// called after step 14 has been written.
void TdlgSystemSetup::reloadStockPageSettings()
{
    ini::IniFile &setup = m_keys->file(SetupFile::Setup);
    ATTRIBUTE_SIZE = setup.readString(GENERAL, "ATTRIBUTE_SIZE", "F");
    // Only this flag is folded to upper case here; the others are passed on exactly as they stand
    // in the file.
    SERIAL_NUMBER = setup.readString(GENERAL, "SERIAL_NUMBER", "F").toUpper();
    AUTO_ADD_DEFINED_PRICE_LEVEL = setup.readString(GENERAL, "AUTO_ADD_DEFINED_PRICE_LEVEL", QString());
    SN_EAN_8 = setup.readString(GENERAL, "SN_EAN_8", "F");
    SN_EAN_13 = setup.readString(GENERAL, "SN_EAN_13", "F");
    ENABLE_LINKAGE_ENTRY = setup.readString(GENERAL, "ENABLE_LINKAGE_ENTRY", "T");
}
