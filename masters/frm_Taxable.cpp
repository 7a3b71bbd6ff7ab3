/*
 * Two windows edit tax settings. The modeless one works on the item taxes of the chosen tax system
 * through a data module on its own named connection; the modal one, opened from it, works on the
 * system "1" rows of MAS_TAX through a table over the shared application connection. Grid and
 * navigator act directly on the dataset, and the dialog's rules sit in handlers that the table
 * calls on insert, post and delete. In both, widgets must release the table before it is
 * destroyed, and a pending row that cannot be posted keeps the window open.
 */
#include "masters/frm_Taxable.h"

#include "masters/GridEditors.h"
#include "platform/db/Connection.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"
#include "shell/dm_MMGroupAccess.h"

#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmTaxable *frmTaxable = nullptr;

namespace {
// The constructor connects and the destructor disconnects under this one name, so both must keep
// using the constant.
const QString TaxableConnection = QStringLiteral("CoTaxableDB");
// Paired by position with SystemNames: selector index 1 reads "Singapore" and yields system "3".
// Reordering one list alone would make the selector rebuild the taxes for the wrong country.
const QStringList Systems{"2", "3"};
const QStringList SystemNames{"Malaysia", "Singapore"};

// Subtracts the window's own half size from the middle of the free screen area: with 1920 x 1040
// free from 0,0 and a window of 800 x 600, (959,519) - (399,299) moves it to (560,220). The window
// must have its final size first; without a screen it stays where it is.
void centreOnScreen(QWidget *w)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
}
} // namespace

// ---- Taxable Setup ----------------------------------------------------------------------

TfrmTaxable::TfrmTaxable()
{
    setObjectName("frmTaxable");
    setWindowTitle("Taxable Setup");
    setModal(false);
    const db::Database app = db::connect(TaxableConnection, "POSAPP");
    m_data = std::make_unique<TdmTaxable>(app);
    db::Table &t = tblTax();
    t.defineField("M_RATE").setDisplayFormat("#,###,##0.00");

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ComboBoxTax = ui::make<QComboBox>(this, "ComboBoxTax");
    ComboBoxTax->addItems(SystemNames);
    top->addWidget(new QLabel("Tax System : ", this));
    top->addWidget(ComboBoxTax);
    top->addStretch(1);
    layout->addLayout(top);

    using ui::EditorKind;
    // Codes and words match by position, so a stored "90" in M_ROUND_METHOD is shown as "Round
    // Up". A code added to one list needs its word at the same place in the other.
    auto choice = [](const QString &field, const QString &caption, int width, QStringList codes, QStringList words) {
        ui::GridColumn c = ui::column(field, caption, width, EditorKind::DropDown);
        c.codes = std::move(codes);
        c.words = std::move(words);
        return c;
    };
    ui::GridColumn rate = ui::column("M_RATE", "Rate %", 10);
    ui::GridColumn spore = ui::column("M_ROUND_SPORE", "S'pore Round", 11, EditorKind::CheckBox);
    spore.codes = {"4", "0"};
    ui::GridColumn active = ui::column("M_ACTIVE", "Active", 7, EditorKind::CheckBox);
    dbgTax = ui::makeDataGrid(
        this, "dbgTax", t,
        {ui::column("M_TAX_GROUP", "Tax", 5), ui::column("M_CODE", "Code", 8), ui::column("M_DESC", "Name", 30),
         rate, choice("M_ROUND_METHOD", "Round Method", 14, {"50", "90", "00"}, {"Round OFF", "Round Up", "Cut OFF"}),
         spore,
         choice("M_CALCULATION", "Calculation", 13, {"2", "3", "4"}, {"Add On Tax", "Add In Tax", "Tax-On-Tax"}),
         choice("M_PLU_DISCOUNT", "PLU Disc.", 10, {"0", "1"}, {"Before", "After"}),
         choice("M_SUBTOTAL_DISCOUNT", "Subtotal Disc.", 13, {"0", "1"}, {"Before", "After"}), active},
        true);
    masters::SetCellEditor(dbgTax, "M_CODE", new masters::TextCellDelegate(true, 6));
    masters::SetCellEditor(dbgTax, "M_DESC", new masters::TextCellDelegate(false, 30));
    layout->addWidget(dbgTax, 1);

    DBNavigator1 = new TDBNavigator("DBNavigator1", this);
    DBNavigator1->setDataSource(&t);
    btnGST = ui::makeButton(this, "btnGST", "VAT/GST");
    btnClose = ui::makeButton(this, "btnClose", "Close");
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(DBNavigator1);
    bottom->addStretch(1);
    bottom->addWidget(btnGST);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    connect(btnGST, &QPushButton::clicked, this, [this] { btnGSTClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // The activated signal comes from the user's choice, not from setCurrentIndex, and also when
    // the current entry is picked again. The handler relies on that to rebuild an empty table for
    // the same system.
    connect(ComboBoxTax, &QComboBox::activated, this, [this] { ComboBoxTaxChange(); });

    m_data->Open();
    ShowSystem();

    const int ch = fontMetrics().averageCharWidth();
    resize(ch * 172, fontMetrics().height() * 22);
    centreOnScreen(this);
    // Set last, so a constructor that throws earlier never leaves the global pointing at a
    // half-built window.
    frmTaxable = this;
}

TfrmTaxable::~TfrmTaxable()
{
    // A window that is not the registered one must leave the pointer alone.
    if (frmTaxable == this)
        frmTaxable = nullptr;
    // The order matters: the views let go of the table, then the data module that owns it goes,
    // then the connection beneath it. Left to the automatic member cleanup, the module would
    // outlive its connection.
    dbgTax->setModel(nullptr);
    DBNavigator1->setDataSource(nullptr);
    m_data.reset();
    db::disconnect(TaxableConnection);
}

void TfrmTaxable::ShowSystem()
{
    // setting the selector is not a new choice
    const QSignalBlocker quiet(ComboBoxTax);
    // A system that is not in the list gives index -1, which leaves the selector blank.
    ComboBoxTax->setCurrentIndex(Systems.indexOf(m_data->CurrentSystem()));
}

// The selector has already moved when this runs, so a refusal or a finished switch ends in
// ShowSystem, which sets it back to what the data module reports.
void TfrmTaxable::ComboBoxTaxChange()
{
    // Index -1 gives an empty string and ends here. Picking the current system again does nothing
    // while there are rows; with an empty table it goes on to the question, so the taxes can be
    // built again.
    const QString chosen = Systems.value(ComboBoxTax->currentIndex());
    if (chosen.isEmpty() || (chosen == m_data->CurrentSystem() && !tblTax().isEmpty()))
        return;
    const int answer = ui::Dialogs::instance().message(TaxSwitchWarning, ui::MsgType::Warning, ui::Ok | ui::Cancel);
    if (answer != ui::Ok) {
        ShowSystem();
        return;
    }
    // If SwitchTo fails, the selector is still read back below and so does not keep showing a
    // system that was not taken.
    ui::RunGuarded([&] { m_data->SwitchTo(chosen); });
    ShowSystem();
}

void TfrmTaxable::btnGSTClick()
{
    // The dialog's constructor already writes the predefined codes and opens its table, so
    // creation is guarded as well and exec runs only when it succeeded. The pointer frees the
    // dialog on return.
    std::unique_ptr<TdlgTaxSystemSetup> dlg;
    if (ui::RunGuarded([&] { dlg = std::make_unique<TdlgTaxSystemSetup>(this); }))
        dlg->exec();
}

// A post that fails vetoes the close, so the user keeps the row and can correct it.
void TfrmTaxable::FormClose(bool &canClose)
{
    // closing saves a row still being changed
    if (tblTax().inEditMode() && !ui::RunGuarded([this] { tblTax().post(); }))
        canClose = false;
}

// ---- GST Setup -----------------------------------------------------------------------------

TdlgTaxSystemSetup::TdlgTaxSystemSetup(QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgTaxSystemSetup");
    setWindowTitle("GST Setup");
    // This connection belongs to the shared module, which is why the destructor here does not
    // disconnect it.
    m_app = dmMMGroupAccess->CoMainMenuDBApp();

    m_table = std::make_unique<db::Table>(m_app, "MAS_TAX");
    m_table->setObjectName("tblTaxSystem");
    m_table->setIndexFieldNames("M_CODE");
    // New rows get M_TAX_SYSTEM "1" in BeforePost; without that they would fall outside this
    // filter after saving.
    m_table->setFilter("M_TAX_SYSTEM = '1'");
    m_table->setFiltered(true);
    m_table->defineField("M_RATE").setDisplayFormat("#0.00");
    m_table->defineField("M_DATE_MODIFY").setDisplayFormat("dd/mm/yyyy hh:nn:ss");
    m_table->onNewRecord = [this](db::Dataset &) { NewRecord(); };
    m_table->beforePost = [this](db::Dataset &) { BeforePost(); };
    m_table->beforeDelete = [this](db::Dataset &) { BeforeDelete(); };

    // 1.-3. the predefined codes, then the table from its first row
    SeedPredefinedTaxCodes(m_app);
    // Opened after the seeding, so that codes just created are among the rows read.
    m_table->open();
    m_table->first();

    auto *layout = new QVBoxLayout(this);
    auto *heading = ui::makeLabel(this, "lblHeading", "Goods And Services Tax (Malaysia) Setup");
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    heading->setFont(big);
    layout->addWidget(heading);
    layout->addWidget(ui::makeLabel(this, "lblSubHeading", "Pre-defined tax code maintenance"));

    using ui::EditorKind;
    ui::GridColumn trans = ui::column("M_TAX_TRANSACTION", "Trans Type", 12, EditorKind::DropDown);
    trans.codes = {"I", "O"};
    trans.words = {"Input Tax", "Output Tax"};
    ui::GridColumn group = ui::column("M_TAX_GROUP", "Tax Type", 17, EditorKind::DropDown);
    // The two functions must return lists of the same order and length, since codes and words are
    // matched by position.
    group.codes = TaxGroupCodes();
    group.words = GstSetupGroupWords();
    dbgTaxSystem = ui::makeDataGrid(this, "dbgTaxSystem", *m_table,
                                    {ui::column("M_CODE", "Code", 6), ui::column("M_TAX_SYMBOL", "Symbol", 9),
                                     ui::column("M_LONGDESC", "Description", 96), trans, group,
                                     ui::column("M_RATE", "Rate", 8),
                                     ui::column("M_ACTIVE", "Active", 7, EditorKind::CheckBox)},
                                    true);
    // Column 0 is M_CODE, which BeforePost assigns and the user does not type. The index follows
    // the column list above, so a column put in front would be hidden instead.
    dbgTaxSystem->setColumnHidden(0, true);
    masters::SetCellEditor(dbgTaxSystem, "M_TAX_SYMBOL", new masters::TextCellDelegate(false, 6));

    btnNew = ui::makeButton(this, "btnNew", "Click here to add a new record");
    btnNew->setFlat(true);
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    layout->addWidget(btnNew);
    layout->addWidget(dbgTaxSystem, 1);

    DBNavigator1 = new TDBNavigator("DBNavigator1", this);
    DBNavigator1->setDataSource(m_table.get());
    // Adding is done through btnNew above the grid.
    DBNavigator1->button(TDBNavigator::Insert)->hide();
    edtChanged = ui::makeDBEdit(this, "edtChanged", *m_table, "M_DATE_MODIFY");
    // BeforePost writes this stamp, so the edit just displays it.
    edtChanged->setDatasetReadOnly(true);
    edtChanged->setMinimumWidth(fontMetrics().averageCharWidth() * 22);
    btnClose = ui::makeButton(this, "btnClose", "Close");
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(DBNavigator1);
    bottom->addStretch(1);
    bottom->addWidget(new QLabel("Changed :", this));
    bottom->addWidget(edtChanged);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    const int ch = fontMetrics().averageCharWidth();
    const QMargins m = layout->contentsMargins();
    // Takes the larger of 160 average characters and the whole grid with its margins: at 7 pixels
    // a character, 1120 against a 1200 grid plus 18 gives 1218.
    resize(qMax(ch * 160, ui::gridFullWidth(dbgTaxSystem) + m.left() + m.right()), fontMetrics().height() * 34);
}

TdlgTaxSystemSetup::~TdlgTaxSystemSetup()
{
    // The table is a member and is destroyed before the child widgets, which the base class
    // deletes later; they must not still refer to it then.
    dbgTaxSystem->setModel(nullptr);
    DBNavigator1->setDataSource(nullptr);
}

void TdlgTaxSystemSetup::btnNewClick()
{
    ui::RunGuarded([this] { m_table->insert(); });
}

void TdlgTaxSystemSetup::NewRecord()
{
    // A new code starts inactive until the user ticks it.
    m_table->fieldByName("M_ACTIVE").setValue("F");
}

void TdlgTaxSystemSetup::BeforePost()
{
    db::Table &t = *m_table;
    // Read once, so a new row gets identical creation and change times.
    const QDateTime now = Now();
    if (t.state() == db::Dataset::State::Insert) {
        // The code is fetched at post, not at insert, so a row that is cancelled takes none. An
        // edited row skips this block and keeps its code and creation time.
        t["M_CODE"].setValue(NextTaxCode(m_app));
        t["M_DATE_CREATE"].setValue(now);
        t["M_TAX_SYSTEM"].setValue("1");
        t["M_DESC"].setValue(GstDescription);
    }
    t["M_DATE_MODIFY"].setValue(now);
}

void TdlgTaxSystemSetup::BeforeDelete()
{
    // The exception is what stops the delete; the message alone would let it go on.
    if (!TaxCodeDeletable(m_table->fieldByName("M_CODE").asString())) {
        ui::Dialogs::instance().message(TaxDeleteDenied, ui::MsgType::Error, ui::Ok);
        throw db::Abort{};
    }
}

void TdlgTaxSystemSetup::FormClose(bool &canClose)
{
    if (m_table->inEditMode() && !ui::RunGuarded([this] { m_table->post(); }))
        canClose = false;
}
