/*
 * Runs the common window of the movement documents over one TdmMovement. create() builds the
 * header boxes, reads the settings, opens the datasets and chains the window's handlers, in an
 * order its later steps rely on. Differences between kinds come from the description, the window
 * traits and the extras registered for the kind. Choosing a folder filters the header list again,
 * drops the cached item and stock look-ups and decides anew whether lines may be edited. A picked
 * item goes to the kind's extra or, without one, into the code field as if typed.
 */
#include "frm_Movement.h"
#include "MovementLineTools.h"
#include "dlg_MovementHistory.h"

#include "documents/DocumentWindowParts.h"
#include "documents/LineCommandChecks.h"
#include "documents/DocumentPosting.h"
#include "documents/LedgerRules.h"
#include "documents/WindowCommands.h"
#include "platform/ui/EnterToTab.h"
#include "platform/os/Paths.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Delegates.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/GuardedFactory.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using documents::Folder;

namespace movements {

namespace {
// A kind's extras are kept in the document windows' registry under its
// window's class.
const QString ExtrasName = QStringLiteral("Extras");
// Registering and finding extras both go through this, so their keys agree. A letter without a
// description stands for itself.
QString windowOf(const QString &letter)
{
    const MovementDescription *d = Description(letter);
    return d ? d->windowClass : letter;
}
} // namespace

void RegisterMovementWindowExtras(const QString &letter, MovementWindowExtras extras)
{
    documents::RegisterWindowCommand(windowOf(letter), ExtrasName, std::move(extras));
}

const MovementWindowExtras *FindMovementWindowExtras(const QString &letter)
{
    return documents::FindWindowCommand<MovementWindowExtras>(windowOf(letter), ExtrasName);
}

void RegisterProductionWindow()
{
    MovementWindowExtras extras;
    // a code keyed after the list was dropped is looked for at the picked row's cell
    extras.onCreate = [](TfrmMovement &form) {
        if (auto *dm = dynamic_cast<TdmProduction *>(&form.dmMovement()))
            dm->keyedPosition = [&form] {
                // Asked when a code is validated, not when the window is created. A pick at row 3,
                // column 2 gives (3, 2) while PickedFromList is "Y"; otherwise the code is looked
                // for at (0, 0).
                return form.PickedFromList == "Y" ? std::pair{form.PickedCsRow, form.PickedCsCol} : std::pair{0, 0};
            };
    };
    extras.itemListClosed = [](TfrmMovement &form, const PickedListItem *picked) {
        db::Table &lines = form.dmMovement().tblSLedger();
        // A list closed without a pick gives up the line's edit, as a refused package does in
        // PackagePicked.
        if (!picked) {
            if (lines.inEditMode())
                lines.cancel();
            return;
        }
        if (auto *dm = dynamic_cast<TdmProduction *>(&form.dmMovement()))
            dm->PackagePicked(picked->plulinkid);
    };
    RegisterMovementWindowExtras("C", std::move(extras));
}

void RegisterMovementWindows()
{
    RegisterFeature("TfrmAdjustment", GuardedFactory<TfrmAdjustment>());
    RegisterFeature("TfrmProduction", GuardedFactory<TfrmProduction>());
    RegisterFeature("TfrmReturn", GuardedFactory<TfrmReturn>());
    RegisterFeature("TfrmSupplierRetrun", GuardedFactory<TfrmSupplierRetrun>());
    RegisterFeature("TfrmTransferOut", GuardedFactory<TfrmTransferOut>());
    RegisterTransferWindow();
    RegisterAdjustmentWindow();
    RegisterReturnWindow();
    RegisterSupplierReturnWindow();
    RegisterProductionWindow();
}

} // namespace movements

namespace {

// The grids show the line's own snapshot of the item's texts.
QString shownField(const QString &field)
{
    // Fields outside this map keep their own name: "Color" is read from "S_COLOR", while "S_QTY"
    // stays "S_QTY".
    static const std::map<QString, QString> snapshot{
        {"Description", "S_DESC"}, {"Color", "S_COLOR"}, {"Size", "S_SIZE"}, {"Barcode", "S_BARCODE"}};
    const auto it = snapshot.find(field);
    return it == snapshot.end() ? field : it->second;
}

// Replaces a grid's columns; a column without a title shows its field's name.
void setGridColumns(QTableView *grid, db::Dataset &dataset, const std::vector<movements::GridColumn> &columns,
                    const std::map<QString, QString> &titles)
{
    // widths count in digits, the widest characters of codes and figures
    const int ch = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    std::vector<ui::GridColumn> shown;
    for (const movements::GridColumn &c : columns) {
        // The title comes from the titles map first, then from the column itself, and last from
        // the field's name. An entry in the map wins even when its text is empty.
        QString title = c.title.isEmpty() ? c.field : c.title;
        if (const auto it = titles.find(c.field); it != titles.end())
            title = it->second;
        shown.push_back(ui::column(shownField(c.field), title, (c.width + 2) * ch));
    }
    QAbstractItemModel *old = grid->model();
    auto *model = new ui::DatasetModel(dataset, std::move(shown), grid);
    model->attach(grid);
    // The old model is deleted only after the new one is attached, because the grid still refers
    // to it until then.
    if (old && old != model)
        delete old;
    // the kind's widths (and a little room), never narrower than the title;
    // a wide field does not widen its column beyond them
    const QFontMetrics titleFont(grid->horizontalHeader()->font());
    for (int i = 0; i < int(columns.size()); ++i) {
        const QString title = model->headerData(i, Qt::Horizontal).toString();
        // With digits 7 pixels wide, a column of width 8 gets (8 + 2) * 7 = 70 pixels; a title 80
        // pixels wide raises that to 80 + 14 = 94.
        grid->setColumnWidth(i, std::max((columns[size_t(i)].width + 2) * ch, titleFont.horizontalAdvance(title) + 2 * ch));
    }
}

// Hides the columns the settings hide and those whose field the lines do
// not have (yet): a later kind's field never shows as an empty column.
void hideColumns(QTableView *grid, db::Dataset &dataset, const std::vector<movements::GridColumn> &columns,
                 const QStringList &hidden)
{
    for (int i = 0; i < int(columns.size()); ++i) {
        const QString &field = columns[size_t(i)].field;
        // A closed dataset cannot tell which fields it lacks, so then only the settings hide
        // columns. The hidden list uses the kind's field names, but the look-up needs the snapshot
        // name that the grid really shows.
        const bool missing = dataset.active() && !dataset.findField(shownField(field));
        grid->setColumnHidden(i, hidden.contains(field) || missing);
    }
}

using documents::FieldEdit;

// The line grid's cells: the kind's cell colours, and the item code typed
// or picked in a box with the line's item list.
class LineGridDelegate : public documents::ColouredItemBoxDelegate {
public:
    LineGridDelegate(TfrmMovement &form, QTableView *grid)
        : documents::ColouredItemBoxDelegate(
              [&form](TLookupComboDg &box) { form.PrepareItemBox(box); },
              [this](const QString &field, int row) {
                  // Runs when a cell is drawn. The base class receives this lambda before m_form
                  // is initialised, so the base constructor must not call it.
                  const movements::CellColours c =
                      movements::LineCellColours(m_form.description().kind.letter, field, serialTracked(row));
                  return documents::CellColours{c.background, c.font};
              },
              grid),
          m_form(form)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (codeBoxOf(watched) && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (movements::MovementLineTools *tools = movements::LineToolsOfWindow(m_form)) {
                // Escape and Enter are passed as characters 27 and 13, other keys as the first
                // character of their text. A key without text, such as an arrow, gives a null
                // character and goes straight to the base.
                QChar typed = key->key() == Qt::Key_Escape                                  ? QChar(27)
                              : (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) ? QChar(13)
                              : key->text().isEmpty()                                        ? QChar()
                                                                                            : key->text().at(0);
                if (!typed.isNull()) {
                    // The tools take the character by reference and set it to null to swallow the
                    // key, which is why it is tested again afterwards.
                    tools->LookupComboDg1KeyPress(typed);
                    if (typed.isNull())
                        return true;   // the item of a serial-tracked line is not typed over
                }
            }
        }
        return documents::ColouredItemBoxDelegate::eventFilter(watched, event);
    }

private:
    bool serialTracked(int row) const
    {
        // Reads the value by row number, so drawing a cell does not move the table's current line.
        // Lines without the SN field count as not serial-tracked.
        db::Table &lines = m_form.dmMovement().tblSLedger();
        const db::Field *sn = lines.findField("SN");
        return sn && lines.rowValue(row, sn->index()).toString().trimmed() == "T";
    }
    TfrmMovement &m_form;
};

} // namespace

// The owner base has to come before TfrmStkMain, which is handed *module: the data module must
// exist by then, and it is destroyed only after the window's base.
TfrmMovement::TfrmMovement(std::unique_ptr<TdmMovement> dataModule, QWidget *parent)
    : MovementModuleOwner(std::move(dataModule)), TfrmStkMain(*module, parent)
{
    create();
}

TfrmMovement::~TfrmMovement() = default;

// A key that was not read for this kind gives an empty string, so a comparison with "T" is simply
// false. Where an absent key must differ from an empty one, the callers ask Settings.count.
QString TfrmMovement::setting(const QString &key) const
{
    const auto it = Settings.find(key);
    return it == Settings.end() ? QString() : it->second;
}

void TfrmMovement::create()
{
    const movements::MovementDescription &d = description();
    // Set before anything else is built, because the header, the folder filter and the line
    // editability all read the traits.
    m_traits = &movements::WindowTraits(d.kind.letter);
    setObjectName(d.windowVariable);
    setWindowTitle(d.kind.caption);
    DCOutBarGroup1->setText("Status");
    buildHeader();

    // the window opens with no folder chosen and no status command
    documents::DisableStatusCommands(*this);

    // the working store: the installation's default, or the first store
    db::Table &stores = module->tblStore();
    if (!stores.active()) {
        stores.setIndexFieldNames("M_CODE");
        stores.open();
    }
    // A default store that is not in the table gives way to the first one by code. An empty table
    // leaves DEFAULT_STORE itself as the working store.
    if (!stores.locate("M_CODE", DEFAULT_STORE))
        stores.first();
    StoreCode = stores.isEmpty() ? DEFAULT_STORE : stores["M_CODE"].asTrimmed();
    module->Store = StoreCode;
    wwDBLookupComboDlg11->edit()->setText(StoreCode);
    // store codes are as long as the installation's (STORE_LEN)
    const int storeLength = std::max(1, STORE_LEN);
    wwDBLookupComboDlg11->edit()->setMaxLength(storeLength);
    // Room for the code, two spare characters and the drop-down button: a length of 4 gives six
    // widths of "W" plus the button. The maximum with 1 above keeps a zero length from making the
    // box unusable.
    wwDBLookupComboDlg11->setFixedWidth(wwDBLookupComboDlg11->edit()->fontMetrics().horizontalAdvance(QLatin1Char('W')) *
                                            (storeLength + 2) +
                                        wwDBLookupComboDlg11->button()->sizeHint().width());

    // Kept as a member because the file is read again later, for the item list and at each showing
    // of the window.
    SetupFile = std::make_unique<ini::IniFile>(os::joinPath(AppPath, "Setup.ini"));
    Settings = movements::ReadWindowSettings(d.kind.letter, *SetupFile);
    movements::MovementSettings rules = movements::MovementSettings::FromProgram();
    // SetSettings replaces the whole set, so it starts from the program's values and adds the two
    // switches that this window reads itself.
    rules.showCurrency = setting("SHOW_CURRENCY_DELIVERY") == "T";
    rules.notAllowSuppInvcReturn = setting("NOT_ALLOW_SUPP_INVC_RETURN") == "T";
    module->SetSettings(rules);
    PdfFolder = documents::PostingSettings::FromProgram().pdfFolder;

    createItemList();
    // Has to run before SelectFolder opens the lines: addLineLookups adds its calculated fields to
    // a closed table only and returns at once when the table is open.
    addLineLookups();
    showFiguresByPictures();

    // the whole list of the store, on its last document
    module->SelectFolder(Folder::InBox);
    applyFolderFilter();
    applyColumns();
    wwDBGrid2->setItemDelegate(new LineGridDelegate(*this, wwDBGrid2));

    if (Settings.count("UNCUT_SOH_SUPPLIER"))
        UncutSuppliers = movements::UncutSohSuppliers(setting("UNCUT_SOH_SUPPLIER"));
    if (m_traits->issueTax) {
        const movements::IssueTax tax = movements::LoadIssueTax(module->app());
        wwDBEditTaxCode->setText(tax.code);
        wwDBEditTaxPct->setText(tax.percent);
        showIssueTaxButton();
        connect(bbtnIssue_Tax, &QPushButton::clicked, this, [this] {
            // The extras are looked up at the click, and a kind that has none, or none for this
            // tax, does nothing.
            const movements::MovementWindowExtras *x = movements::FindMovementWindowExtras(description().kind.letter);
            if (x && x->applyIssueTax)
                ui::RunGuarded([&] { x->applyIssueTax(*this); });
        });
    }

    // Enter moves from one header box to the next where the installation wants it
    if (ENTER_TO_TAB.toUpper() == "T")
        ui::EnterToTab::install(Panel4);
    // A reference number typed short is padded with leading zeros as the
    // box is left, so the user sees the number the document will keep.
    connect(DBEdit2, &QLineEdit::editingFinished, this, [this] {
        db::Table &header = module->tblMLedger();
        // UpdateRecord carries the box's text into the field first, so the length is judged on
        // what was just typed. "42" is handed to PadReferenceNumber; a number of ten characters or
        // more stays as it is, and an empty one is left empty.
        if (!header.inEditMode() || !DBEdit2->UpdateRecord())
            return;
        const QString typed = header["S_REFNO"].asTrimmed();
        if (!typed.isEmpty() && typed.size() < 10)
            ui::RunGuarded([&] { header["S_REFNO"].setValue(documents::PadReferenceNumber(typed)); });
    });
    SaveHeaderOnLeavingPanel();
    // Another store lists its documents from the In Box again.
    wwDBLookupComboDlg11->OnCloseUp = [this, previous = wwDBLookupComboDlg11->OnCloseUp](
                                          TLookupComboDg &box, db::Dataset *data, bool modified) {
        const QString before = module->Store;
        if (previous)
            previous(box, data, modified);
        // The store is compared before and after the earlier handler, so choosing the same store
        // again leaves the user in the folder being viewed.
        if (module->Store != before)
            lvStockMainOL->setCurrentRow(int(Folder::InBox));
    };

    connect(&module->tblMLedger(), &db::Dataset::currentRowChanged, this, [this] {
        showLineCount();
        ApplyLineGridEditability();
        lockParty(false);
    });
    // the count follows the lines, whichever command added or removed them
    db::Table &lineRows = module->tblSLedger();
    connect(&lineRows, &db::Dataset::rowsReset, this, [this] { showLineCount(); });
    connect(&lineRows, &db::Dataset::rowsAppended, this, [this] { showLineCount(); });
    connect(&lineRows, &db::Dataset::rowInserted, this, [this] { showLineCount(); });
    connect(&lineRows, &db::Dataset::rowRemoved, this, [this] { showLineCount(); });
    showLineCount();
    // the header's quantity total and the count follow a line saved or deleted
    lineRows.afterPost = [this, previous = lineRows.afterPost](db::Dataset &ds) {
        if (previous)
            previous(ds);
        rereadHeaderFigures();
    };
    lineRows.afterDelete = [this, previous = lineRows.afterDelete](db::Dataset &ds) {
        if (previous)
            previous(ds);
        rereadHeaderFigures();
    };
    // a new line starts without a pick
    lineRows.onNewRecord = [this, previous = lineRows.onNewRecord](db::Dataset &ds) {
        if (previous)
            previous(ds);
        // Otherwise the cell of the last pick, say row 3, column 2, would still apply to a code
        // keyed into the next line.
        PickedFromList = "N";
        PickedCsRow = PickedCsCol = 0;
    };
    // the party is fixed once the document has lines, where the installation says so
    db::Table &headerRows = module->tblMLedger();
    headerRows.afterEdit = [this, previous = headerRows.afterEdit](db::Dataset &ds) {
        if (previous)
            previous(ds);
        // Only the start of a header edit asks for the focus to move on; the other calls pass
        // false, so that stepping through documents or lines does not pull the cursor away.
        lockParty(true);
    };
    connect(&lineRows, &db::Dataset::rowsReset, this, [this] { lockParty(false); });
    connect(&lineRows, &db::Dataset::rowInserted, this, [this] { lockParty(false); });
    connect(&lineRows, &db::Dataset::rowRemoved, this, [this] { lockParty(false); });

    // "&Grid Size" in the top bar
    cxButtonGridSize = ui::makeButton(Panel1, "cxButtonGridSize", "&Grid Size");
    // Placed right after the band caption, which buildHeader has created by now.
    if (auto *top = qobject_cast<QHBoxLayout *>(Panel1->layout()))
        top->insertWidget(top->indexOf(Label24) + 1, cxButtonGridSize);
    connect(cxButtonGridSize, &QPushButton::clicked, this, [this] { cxButtonGridSizeClick(); });

    // lockParty and the code box's key filter look these tools up and pass over their absence, so
    // events before this step go without them.
    movements::InstallMovementLineTools(*this, *module, d);
    if (auto *info = findChild<QAction *>("StockInformation1"))
        connect(info, &QAction::triggered, this, [this] { StockInformation1Click(); });
    // The kind's own step comes last, so it finds the boxes, the datasets, the chained handlers
    // and the line tools in place.
    if (const movements::MovementWindowExtras *extras = movements::FindMovementWindowExtras(d.kind.letter);
        extras && extras->onCreate)
        extras->onCreate(*this);
}

void TfrmMovement::buildHeader()
{
    const movements::MovementDescription &d = description();
    db::Table &header = module->tblMLedger();

    // the band caption and the store's name in the top bar
    auto *top = qobject_cast<QHBoxLayout *>(Panel1->layout());
    const documents::Band band = documents::AddBand(Panel1, top, d.bandCaption);
    Label24 = band.caption;
    DBEdit1 = band.storeName;

    // the document
    GroupBox1->setTitle("Document");
    auto *doc = new QGridLayout;
    DBEdit2 = FieldEdit(GroupBox1, "DBEdit2", header, "S_REFNO", 12);
    ui::addFieldRow(doc, {"Ref.No.", DBEdit2});
    ui::addFieldRow(doc, {"Doc.Date", FieldEdit(GroupBox1, "wwDBDateTimePicker1", header, "S_DATE", 12)});
    ui::addFieldRow(doc, {"Process At", FieldEdit(GroupBox1, "wwDBLookupCombo1", header, "S_STORE_KEY", 6)});
    if (m_traits->showsStoreFrom) {
        // the document's store, shown: the window's store decides it
        TDBEdit *store = FieldEdit(GroupBox1, "DBEditStoreFrom", header, "S_STORE_FROM", 6);
        store->setMaximumWidth(store->fontMetrics().averageCharWidth() * 9);
        store->setDatasetReadOnly(true);
        store->setFocusPolicy(Qt::NoFocus);
        StoreFromName = ui::makeEdit(GroupBox1, "StoreFromName");
        StoreFromName->setReadOnly(true);
        StoreFromName->setFocusPolicy(Qt::NoFocus);
        StoreFromName->setMinimumWidth(StoreFromName->fontMetrics().averageCharWidth() * 28);
        ui::addFieldRow(doc, {"Store", ui::sideBySide(GroupBox1, {store, StoreFromName})});
        // These two signals share one signature and can be looped over; rowsReset has another and
        // is connected on its own.
        for (auto signal : {&db::Dataset::currentRowChanged, &db::Dataset::rowChanged})
            connect(&header, signal, this, [this](int) { showStoreFromName(); });
        connect(&header, &db::Dataset::rowsReset, this, [this] { showStoreFromName(); });
    }
    qobject_cast<QVBoxLayout *>(GroupBox1->layout())->addLayout(doc);
    qobject_cast<QVBoxLayout *>(GroupBox1->layout())->addStretch(1);   // the rows start at the top
    GroupBox1->show();

    GroupBox3->setTitle("Details");
    auto *details = new QGridLayout;
    if (!m_traits->partyField.isEmpty()) {
        PartyEdit = FieldEdit(GroupBox3, "PartyEdit", header, m_traits->partyField, 10);
        PartyEdit->setUpperCase(true);
        ui::addFieldRow(details, {m_traits->partyCaption, PartyEdit});
        // lines may change only once the document has its party
        connect(PartyEdit, &QLineEdit::textChanged, this, [this] { ApplyLineGridEditability(); });
    }
    TDBEdit *prepareBy = FieldEdit(GroupBox3, "DBEdit5", header, "S_USER", 8);
    ui::addFieldRow(details, {"Prepare By", prepareBy});
    // who locked or posted the document: the posting writes it
    DBEditUserPost = FieldEdit(GroupBox3, "DBEditUserPost", header, "S_USER_POST", 8);
    // The box still follows the header's row, but nothing typed can reach the field.
    DBEditUserPost->setDatasetReadOnly(true);
    DBEditUserPost->setFocusPolicy(Qt::NoFocus);
    ui::addFieldRow(details, {"User Posting", DBEditUserPost});
    ui::addFieldRow(details, {"Remarks", FieldEdit(GroupBox3, "DBEdit6", header, "S_REMARK", 36)});
    // what goes with the goods, edited in place and saved with the header
    DBMemoSpecial = new TDBMemo(GroupBox3);
    DBMemoSpecial->setObjectName("DBMemoSpecial");
    DBMemoSpecial->setDataField(&header, "S_MEMO");
    DBMemoSpecial->setTabChangesFocus(true);
    DBMemoSpecial->setFixedHeight(DBMemoSpecial->fontMetrics().lineSpacing() * 3 + 12);
    DBMemoSpecial->setMinimumWidth(DBMemoSpecial->fontMetrics().averageCharWidth() * 16);
    auto *special = ui::makeLabel(GroupBox3, "LabelSpecial", "Special Instruction");
    special->setBuddy(DBMemoSpecial);
    special->setWordWrap(true);   // two lines beside the memo: the captions' column keeps its width
    details->addWidget(special, details->rowCount(), 0, Qt::AlignTop);
    // Adding the caption at rowCount() has just made the grid one row longer, so the memo's row is
    // rowCount() - 1. With four rows filled, the caption goes to row 4, the count becomes 5 and
    // the memo lands in row 4 too.
    details->addWidget(DBMemoSpecial, details->rowCount() - 1, 1);
    // lockParty hands both boxes to the line tools: the party's own box and the one that follows
    // it in the group.
    PartyBox = PartyEdit;
    PartyNext = prepareBy;
    qobject_cast<QVBoxLayout *>(GroupBox3->layout())->addLayout(details);
    qobject_cast<QVBoxLayout *>(GroupBox3->layout())->addStretch(1);
    GroupBox3->show();

    GroupBox5->setTitle("Status");
    auto *status = new QGridLayout;
    TDBEdit *statusEdit = FieldEdit(GroupBox5, "DBEdit7", header, "S_STATUS", 3);
    statusEdit->setReadOnly(true);
    ui::addFieldRow(status, {"Status", statusEdit});
    CEdit1 = ui::makeEdit(GroupBox5, "CEdit1");
    CEdit1->setReadOnly(true);
    CEdit1->setAlignment(Qt::AlignRight);
    CEdit1->setMaximumWidth(CEdit1->fontMetrics().averageCharWidth() * 8);
    TDBEdit *qty = FieldEdit(GroupBox5, "DBEdit8", header, "S_QTY", 10);
    qty->setReadOnly(true);
    qty->setAlignment(Qt::AlignRight);
    ui::addFieldRow(status, {"# Item/Qty", ui::sideBySide(GroupBox5, {CEdit1, qty})});
    qobject_cast<QVBoxLayout *>(GroupBox5->layout())->addLayout(status);
    qobject_cast<QVBoxLayout *>(GroupBox5->layout())->addStretch(1);
    GroupBox5->show();

    // the returns' issue tax, in the command bar: it is a setting, not a
    // field of the document
    if (m_traits->issueTax) {
        Panel_IssueGST = ui::make<QWidget>(GroupBox4, "Panel_IssueGST");
        auto *row = new QHBoxLayout(Panel_IssueGST);
        row->setContentsMargins(0, 0, 0, 0);
        wwDBEditTaxCode = ui::makeEdit(Panel_IssueGST, "wwDBEditTaxCode", 4);
        wwDBEditTaxPct = ui::makeEdit(Panel_IssueGST, "wwDBEditTaxPct", 2);
        for (QLineEdit *e : {wwDBEditTaxCode, wwDBEditTaxPct})
            e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 7);
        bbtnIssue_Tax = ui::makeButton(Panel_IssueGST, "bbtnIssue_Tax", "=");
        bbtnIssue_Tax->setMaximumWidth(bbtnIssue_Tax->fontMetrics().averageCharWidth() * 5);
        row->addWidget(ui::makeLabel(Panel_IssueGST, "Label_IssueTax", "Issue_Tax"));
        row->addWidget(wwDBEditTaxCode);
        row->addWidget(wwDBEditTaxPct);
        row->addWidget(bbtnIssue_Tax);
        auto *bar = qobject_cast<QHBoxLayout *>(GroupBox4->layout());
        bar->insertWidget(2, Panel_IssueGST);
    }
}

void TfrmMovement::applyColumns()
{
    const QString letter = description().kind.letter;
    std::map<QString, QString> titles;
    // the tax titles are the installation's words for its tax
    for (const auto &[field, key] : std::initializer_list<std::pair<const char *, const char *>>{
             {"S_GST_CODE_I", "FORM_TAX_CODE_I"}, {"S_GST_PCN_I", "FORM_TAX_PCN_I"},
             {"S_GST_TAX_I", "FORM_TAX_AMT_I"},   {"S_GST_COST", "FORM_TAX_COST_I"},
             {"S_GST_CODE_O", "FORM_TAX_CODE_O"}, {"S_GST_PCN_O", "FORM_TAX_PCN_O"},
             {"S_GST_TAX_O", "FORM_TAX_AMT_O"},   {"S_GST_PRICE", "FORM_TAX_PRICE_O"}})
        if (Settings.count(key))
            titles[field] = setting(key);
    // Runs after the tax titles and applies only where the cost method is LATEST, compared without
    // regard to case.
    if (m_traits->latestCostRetitles && COST_METHOD.toUpper() == "LATEST")
        titles["S_AVGCOST"] = " Lts.Cost";

    const auto headerColumns = movements::HeaderListColumns(letter);
    const auto lineColumns = movements::LineGridColumns(letter);
    // the titles are creation settings: the columns are laid out once
    if (!m_columnsBuilt) {
        setGridColumns(wwDBGrid1, module->tblMLedger(), headerColumns, {});
        setGridColumns(wwDBGrid2, module->tblSLedger(), lineColumns, titles);
        m_columnsBuilt = true;
    }
    // Worked on as a copy, so that ATTRIBUTE_SIZE reaches the hiding rules without becoming one of
    // the window's own settings.
    std::map<QString, QString> values = Settings;
    values["ATTRIBUTE_SIZE"] = ATTRIBUTE_SIZE.toUpper();
    hideColumns(wwDBGrid1, module->tblMLedger(), headerColumns, {});
    hideColumns(wwDBGrid2, module->tblSLedger(), lineColumns, movements::HiddenLineFields(letter, values));
}

void TfrmMovement::FormShow()
{
    TfrmStkMain::FormShow();
    // the settings read at showing
    for (const movements::WindowSetting &s : movements::WindowSettings()) {
        // Only settings marked for showing and meant for this kind are read here, so a change in
        // the file takes effect the next time the window is shown. applyColumns must follow, since
        // these values can hide columns.
        if (s.when != movements::SettingTime::Showing || !s.kinds.contains(description().kind.letter))
            continue;
        const QString value = SetupFile->readString("GENERAL", s.key, s.defaultValue);
        Settings[s.key] = s.upper ? value.toUpper() : value;
    }
    applyColumns();
    // A kind that does not read this key leaves the store box as it was built; a kind that does
    // enables it only for "T".
    if (Settings.count("ENABLE_CHANGE_STORE")) {
        const bool change = setting("ENABLE_CHANGE_STORE") == "T";
        wwDBLookupComboDlg11->setEnabled(change);
        SelectStore1->setEnabled(change);
    }
    showStoreName();
    showLineCount();
    lockParty(false);
    // The menu commands take their state from the buttons, so this has to follow whatever enables
    // or disables those.
    Back1->setEnabled(bbtnHold1->isEnabled());
    Update1->setEnabled(bbtnPost1->isEnabled());
    Erase1->setEnabled(bbtnTrash1->isEnabled());
}

void TfrmMovement::showStoreName()
{
    db::Table &stores = module->tblStore();
    if (!stores.active() || !stores.locate("M_CODE", StoreCode)) {
        DBEdit1->clear();
        return;
    }
    // "1" shows M_ODESC and "2" M_SHORTDESC; any other value, an empty one included, shows M_DESC.
    // The locate above has made the window's store the current row, from which the name is read.
    const QString view = setting("STORE_VIEW");
    const QString field = view == "1" ? "M_ODESC" : view == "2" ? "M_SHORTDESC" : "M_DESC";
    const db::Field *f = stores.findField(field);
    DBEdit1->setText(f ? f->asTrimmed() : QString());
}

void TfrmMovement::showLineCount()
{
    db::Table &lines = module->tblSLedger();
    // Lines are counted only under a current document; with an empty header list the box shows 0
    // whatever the line table holds.
    const bool any = module->tblMLedger().active() && !module->tblMLedger().isEmpty() && lines.active();
    CEdit1->setText(QString::number(any ? lines.recordCount() : 0));
}

std::optional<Folder> TfrmMovement::CurrentFolder() const
{
    const int row = lvStockMainOL->currentRow();
    // List rows and Folder values run in step, so the row number is the folder. No selection, or a
    // row past Locked, gives no folder, and callers then treat nothing as editable.
    if (row < 0 || row > int(Folder::Locked))
        return std::nullopt;
    return Folder(row);
}

// Call it once after each folder selection: the user's part is appended to the filter that stands,
// so a second call would append it twice. The part is joined without a connective and has to bring
// its own.
void TfrmMovement::applyFolderFilter()
{
    db::Table &header = module->tblMLedger();
    const QString user = movements::UserFilterPart(*m_traits, UserLinkType, setting("VIEW_DOCUMENT_BY_USERGROUP"),
                                                   CurrentSession().UserCode(), CurrentSession().Group());
    if (!user.isEmpty()) {
        header.setFilter(header.filter() + user);
        header.setFiltered(true);
    }
    // The last document becomes current, and CurrentId follows it; an empty list clears the id so
    // that no command works on a document from the folder left behind.
    header.last();
    module->CurrentId = header.isEmpty() ? QString() : header["S_ID"].asString();
}

void TfrmMovement::lvStockMainOLSelectItem(int index)
{
    // The caches are dropped before the base lists the folder, so that its lines do not show
    // figures remembered from before.
    ResetLineLookups();
    TfrmStkMain::lvStockMainOLSelectItem(index);
    if (index == 5)
        return;   // the window is closing
    if (index < 0) {
        for (QWidget *w : std::initializer_list<QWidget *>{bbtnHold1, bbtnPost1, bbtnTrash1})
            w->setEnabled(false);
    } else {
        // The base works with the data module's store, so the window's copy is taken from there
        // before the name is shown.
        StoreCode = module->Store;
        applyFolderFilter();
        showStoreName();
    }
    Back1->setEnabled(bbtnHold1->isEnabled());
    Update1->setEnabled(bbtnPost1->isEnabled());
    Erase1->setEnabled(bbtnTrash1->isEnabled());
    showIssueTaxButton();
    showLineCount();
    // Comes last because it depends on the chosen folder and on the document that
    // applyFolderFilter has made current.
    ApplyLineGridEditability();
}

void TfrmMovement::showIssueTaxButton()
{
    if (!m_traits->issueTax || !bbtnIssue_Tax)
        return;
    // the issue tax rewrites every line: it is offered on held documents
    // only (and its write refuses a document posted since it was listed)
    const movements::MovementWindowExtras *extras = movements::FindMovementWindowExtras(description().kind.letter);
    // With no folder chosen, the empty optional does not equal Hold, so the button stays disabled.
    bbtnIssue_Tax->setEnabled(extras && extras->applyIssueTax && CurrentFolder() == Folder::Hold);
}

void TfrmMovement::ApplyLineGridEditability()
{
    db::Table &header = module->tblMLedger();
    const std::optional<Folder> folder = CurrentFolder();
    bool editable = false;
    // Without a folder or a current document the lines stay locked. A kind without a party field,
    // or a header lacking it, passes an empty party to the kind's rule.
    if (folder && header.active() && !header.isEmpty()) {
        const db::Field *party = m_traits->partyField.isEmpty() ? nullptr : header.findField(m_traits->partyField);
        editable = movements::MovementLinesEditable(*m_traits, *folder, header["S_ASK_APPROVE"].asTrimmed(),
                                                    header["S_STATUS"].asTrimmed(),
                                                    party ? party->asTrimmed() : QString(), STOCK_POST);
    }
    // Double click and the edit key open a cell; without triggers the grid can still be read and
    // scrolled. The navigator is switched along with it, so both ways of changing lines agree.
    wwDBGrid2->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                        : QAbstractItemView::NoEditTriggers);
    wwDBNavigator33->setEnabled(editable);
    wwDBNavigator33->setReadOnly(!editable);
}

bool TfrmMovement::CheckDocumentSaved()
{
    return documents::EditsSaved(*module);
}

void TfrmMovement::reselectFolder()
{
    // Calls the handler directly, because setting the list to the row it already has would send no
    // signal and list nothing.
    const int row = lvStockMainOL->currentRow();
    if (row >= 0)
        lvStockMainOLSelectItem(row);
}

void TfrmMovement::StockInformation1Click()
{
    db::Table &lines = module->tblSLedger();
    if (!lines.active() || lines.isEmpty())
        return;
    movements::HistoryContext context;
    context.storeCode = StoreCode;
    context.storeName = DBEdit1 ? DBEdit1->text() : QString();
    // The item and quantity are taken from the current line, which is why an empty line table
    // returns before this point.
    ui::RunGuarded([&] {
        movements::ShowMovementHistory(this, *module, lines.fieldByName("S_PLULINKID").asTrimmed(),
                                       lines.fieldByName("S_QTY").asFloat(), context);
    });
}

void TfrmMovement::bbtnPost1Click()
{
    // A serial check that fails stops the posting before anything is reset or written.
    if (movements::MovementLineTools *tools = movements::LineToolsOfWindow(*this);
        tools && !tools->CheckLineSerials(bbtnPost1))
        return;
    ResetLineLookups();   // the balances move
    TfrmStkMain::bbtnPost1Click();
}

void TfrmMovement::bbtnHold1Click()
{
    if (!CheckDocumentSaved())
        return;
    ui::RunGuarded([this] {
        documents::PostingSettings settings = postingSettings();
        // This window's own reading of UPDATE_LEDGER_DESC replaces the value in the base's posting
        // settings; the erase does the same.
        settings.updateLedgerDesc = setting("UPDATE_LEDGER_DESC").toUpper() == "T";
        settings.pdfFolder = PdfFolder;
        documents::DocumentPosting(*module, settings).Back(module->CurrentId, editState());
    });
    reselectFolder();
}

void TfrmMovement::bbtnTrash1Click()
{
    if (!CheckDocumentSaved())
        return;
    // Copied now, because listing the folder again makes its last document current and overwrites
    // CurrentId, while the erased document is still needed afterwards.
    const QString id = module->CurrentId;
    if (id.isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (!ui::confirm(documents::ConfirmEraseText))
        return;
    const movements::MovementWindowExtras *extras = movements::FindMovementWindowExtras(description().kind.letter);
    // Starts as Refused, so a block that ends before the erase returns does not count as an erase
    // and the Erased folder is not opened.
    documents::PostingResult result = documents::PostingResult::Refused;
    ui::RunGuarded([&] {
        // Runs after the user has confirmed and before the erase, inside the same guard: an
        // exception thrown here keeps the erase from being reached.
        if (extras && extras->beforeErase)
            extras->beforeErase(*this, id);
        documents::PostingSettings settings = postingSettings();
        settings.updateLedgerDesc = setting("UPDATE_LEDGER_DESC").toUpper() == "T";
        settings.pdfFolder = PdfFolder;
        settings.confirm = false;   // asked above, before the extras
        const std::optional<Folder> folder = CurrentFolder();
        result = documents::DocumentPosting(*module, settings)
                     .Erase(id, folder ? documents::FolderStatus(*folder) : QString(), editState());
    });
    reselectFolder();
    if (result != documents::PostingResult::Done || !m_traits->erasedFolderAfterErase || PdfFolder.trimmed().isEmpty())
        return;
    lvStockMainOL->setCurrentRow(int(Folder::Erased));
    // Choosing the Erased row has listed that folder. The document is printed only if the PDF
    // folder exists on disk and the document is found in the list.
    if (!QDir(PdfFolder.trimmed()).exists() || !module->tblMLedger().locate("S_ID", id))
        return;
    // Listing the Erased folder set CurrentId to its last document, which need not be the one just
    // erased.
    module->CurrentId = id;
    if (extras && extras->printErased)
        ui::RunGuarded([&] { extras->printErased(*this, id); });
}

// ---- the line's item list and look-ups -----------------------------------------------------

void TfrmMovement::createItemList()
{
    const QString byMasterCode = SetupFile->readString("GENERAL", "SEARCH_ITEM_BY_MASTER_CODE", QString());
    // Built once from the kind, the search setting and the user's link condition; the boxes
    // prepared later share this one query.
    m_qryStockR = std::make_unique<db::Query>(
        module->app(),
        movements::ItemListSql(description().kind.letter, byMasterCode, movements::UserLinkListCondition()));
    m_qryStockR->setObjectName("qryStockR");
}

void TfrmMovement::PrepareItemBox(TLookupComboDg &box)
{
    documents::ItemBoxSetup setup;
    setup.list = m_qryStockR.get();
    setup.droppedDown = [this] { LookupComboDg1DropDown(); };
    setup.closed = [this](const movements::PickedListItem *picked) { LookupComboDg1CloseUp(picked); };
    setup.lineCode = [this] {
        // Gives an empty code when there is neither a current row nor an edit under way, as in a
        // document without lines, instead of reading a field with no line behind it.
        db::Table &lines = module->tblSLedger();
        return lines.active() && (lines.row() >= 0 || lines.inEditMode()) ? lines["S_PLUCODE"].asTrimmed()
                                                                           : QString();
    };
    documents::PrepareItemBox(box, setup);
    LookupComboDg1 = &box;
    // A box lives only as long as its cell is being edited. The pointer is cleared only if it
    // still names this box, since a newer one may have been prepared before the old one is
    // destroyed.
    connect(&box, &QObject::destroyed, this, [this, raw = &box] {
        if (LookupComboDg1 == raw)
            LookupComboDg1 = nullptr;
    });
}

void TfrmMovement::LookupComboDg1DropDown()
{
    // Set as the list opens, whether or not an item is then picked, and put back to "N" by the
    // next new line.
    PickedFromList = "Y";
    if (const movements::MovementWindowExtras *x = movements::FindMovementWindowExtras(description().kind.letter);
        x && x->itemListDroppedDown)
        ui::RunGuarded([&] { x->itemListDroppedDown(*this); });
}

void TfrmMovement::LookupComboDg1CloseUp(const movements::PickedListItem *picked)
{
    if (picked) {
        // Stored before anything is written to the line, because validating the code may ask for
        // the picked cell.
        PickedCsRow = picked->csRow;
        PickedCsCol = picked->csCol;
    }
    const movements::MovementWindowExtras *x = movements::FindMovementWindowExtras(description().kind.letter);
    // A kind with its own step replaces the default handling entirely, and it is also told of a
    // list closed without a pick, with a null pointer.
    if (x && x->itemListClosed) {
        ui::RunGuarded([&] { x->itemListClosed(*this, picked); });
        return;
    }
    if (!picked)
        return;
    // the kind's rules for a typed code take the picked one, at its position
    ui::RunGuarded([&] {
        db::Table &lines = module->tblSLedger();
        if (!lines.inEditMode())
            lines.edit();
        // Entered as text, so the code field's validation runs just as for a typed code and fills
        // the line from it.
        lines["S_PLUCODE"].setText(picked->plucode);
    });
}

// Figures show by the installation's pictures, on every opening of the
// datasets (a picture left empty keeps the field's own display).
void TfrmMovement::showFiguresByPictures()
{
    const auto pictures = [](db::Dataset &lines, db::Dataset &header) {
        const auto format = [](db::Dataset &ds, const QStringList &fields, const QString &picture) {
            if (picture.isEmpty())
                return;
            // Names that the dataset lacks are passed over, so one list serves kinds with
            // different columns.
            for (const QString &name : fields)
                if (db::Field *f = ds.findField(name))
                    f->setDisplayFormat(picture);
        };
        format(lines, {"S_QTY"}, QTY_PICTURE);
        format(lines, {"S_AVGCOST", "S_COST", "S_COSTDISC", "S_COSTTOTAL"}, COS_PICTURE);
        format(lines, {"S_PRICE", "S_TOTAL", "S_GST_AMT_O", "S_GST_TAX_O", "S_GST_PRICE", "S_GST_TAX_I", "S_GST_COST"},
               AMT_PICTURE);
        format(lines, {"S_DEFAULT_PRICE"}, QStringLiteral("#0.00"));
        format(lines, {"S_GST_PCN_O", "S_GST_PCN_I", "Percentage", "ItemDprc"}, RAT_PICTURE);
        format(header, {"S_QTY"}, QTY_PICTURE);
        format(header, {"S_COSTTOTAL", "S_COSTDISC", "S_COSTTTLDISC", "S_COSTNETTTL"}, COS_PICTURE);
        format(header, {"S_TOTAL"}, AMT_PICTURE);
    };
    TdmMovement &dm = *module;
    // Covers fields that exist already; the handlers below cover each later opening. They capture
    // dm, which refers to the module itself and not to this method's local, so they stay valid
    // after it returns.
    pictures(dm.tblSLedger(), dm.tblMLedger());
    for (db::Table *table : {&dm.tblSLedger(), &dm.tblMLedger()})
        table->afterOpen = [previous = table->afterOpen, &dm, pictures](db::Dataset &ds) {
            if (previous)
                previous(ds);
            pictures(dm.tblSLedger(), dm.tblMLedger());
        };
}

void TfrmMovement::addLineLookups()
{
    db::Table &lines = module->tblSLedger();
    if (lines.active())
        return;   // opened before the window: its columns stay hidden
    for (const movements::CalculatedLineField &f : movements::LineCalculatedFields(description().kind.letter))
        lines.addCalculatedField(f.name, f.number ? QMetaType::Double : QMetaType::QString, f.number ? 0 : 40);
    lines.onCalcFields = [this, previous = lines.onCalcFields](db::Dataset &ds) {
        if (previous)
            previous(ds);
        // LineItem answers from a cache, so redrawing the grid does not ask the database again for
        // each line.
        const movements::LineItemFacts item = LineItem(ds["S_ID"].asString(), ds["S_PLULINKID"].asTrimmed());
        ds["StockPack"].setValue(item.stockPack);
        ds["Alu"].setValue(item.alu);
        ds["OtherDesc"].setValue(item.otherDesc);
        ds["SN"].setValue(item.serial);
        showLineStock(ds);
    };
}

void TfrmMovement::showLineStock(db::Dataset &ds)
{
    const QString letter = description().kind.letter;
    if (letter != "E" && letter != "N" && letter != "O")
        return;   // the adjustment shows its own figures
    // Kept as a lambda below the letter test, so that kinds without these columns never read the
    // stock here.
    const auto stock = [&] {
        return LineStock(ds["S_ID"].asString(), ds["S_PLUCODE"].asString(), ds["S_LINKCODE"].asString());
    };
    if (letter == "E") {
        const movements::LineBalance b = stock();
        // Goods on their way out are taken off: a balance of 10 with 3 in outgoing transit shows
        // 7. The other two kinds show the balance alone.
        ds["BALANCEWH"].setValue(b.balance - b.transitOut);
    } else if (letter == "N") {
        ds["Balance"].setValue(stock().balance);
    } else {
        ds["StkBal"].setValue(stock().balance);
        // An average cost of 2.5 on a quantity of 4 shows 10.
        ds["AvgCostTotal"].setValue(ds["S_AVGCOST"].asFloat() * ds["S_QTY"].asFloat());
    }
}

movements::LineBalance TfrmMovement::LineStock(const QString &id, const QString &plucode, const QString &linkcode)
{
    if (plucode.trimmed().isEmpty())
        return {};
    // the stock of a document's items is read together, the first time one
    // of its lines is shown; an item entered later is read on its own
    const QString of = id + "\t" + module->Store;
    // The store is part of what the cache stands for, so changing it reads the document's stock
    // again. A line whose document has no id yet skips the joint read and falls to the single one
    // below.
    if (!id.isEmpty() && of != m_balancesOf) {
        m_lineBalances = movements::LineBalancesOf(module->stk(), module->kind().lineTable, module->Store, id);
        m_balancesOf = of;
    }
    // Code and link code are joined by a tab, untrimmed. LineBalancesOf has to key its result the
    // same way, or each item would be read a second time on its own.
    const QString key = plucode + "\t" + linkcode;
    auto it = m_lineBalances.find(key);
    if (it == m_lineBalances.end())
        it = m_lineBalances.insert(key, movements::LineBalanceOf(module->stk(), module->Store, plucode, linkcode));
    // An item read singly is kept as well, so its balance stays as first read until
    // ResetLineLookups or another document clears it.
    return *it;
}

movements::LineItemFacts TfrmMovement::LineItem(const QString &id, const QString &plulinkid)
{
    if (plulinkid.isEmpty())
        return {};
    // the items of a document are read together, the first time one of its
    // lines is shown; an item entered later is read on its own
    if (!id.isEmpty() && id != m_lookupsOf) {
        m_lineItems = movements::LineItemsOf(module->app(), module->stk(), module->kind().lineTable, id);
        m_lookupsOf = id;
    }
    auto it = m_lineItems.find(plulinkid);
    if (it == m_lineItems.end())
        it = m_lineItems.insert(plulinkid, movements::LineItemOf(module->app(), plulinkid));
    return *it;
}

void TfrmMovement::rereadHeaderFigures()
{
    // once, after the saves of this turn, and never under an edit
    if (m_rereadPending)
        return;
    m_rereadPending = true;
    // The window is the timer's context, so nothing runs once it has been destroyed. The flag is
    // cleared first, because an early return below would otherwise block each later request.
    QTimer::singleShot(0, this, [this] {
        m_rereadPending = false;
        db::Table &header = module->tblMLedger();
        db::Table &lines = module->tblSLedger();
        if (!header.active() || header.inEditMode() || !lines.active() || lines.inEditMode())
            return;
        // The refresh can move the current line, so its sequence number is remembered and looked
        // up again afterwards. An empty line table leaves the value invalid and nothing is looked
        // up.
        const QVariant seqNo = lines.isEmpty() ? QVariant() : lines["S_SEQNO"].value();
        ui::RunGuarded([&] {
            module->RefreshDatasets();
            if (seqNo.isValid())
                lines.locate("S_SEQNO", seqNo);
        });
        showLineCount();
    });
}

void TfrmMovement::ResetLineLookups()
{
    // The document marks are cleared together with the maps. A mark left standing beside an
    // emptied map would make each item be read singly instead of together.
    m_lookupsOf.clear();
    m_lineItems.clear();
    m_balancesOf.clear();
    m_lineBalances.clear();
    for (const auto &reset : m_lineLookupResets)
        reset();
}

void TfrmMovement::lockParty(bool focusNext)
{
    if (movements::MovementLineTools *tools = movements::LineToolsOfWindow(*this))
        tools->LockPartyCombo(PartyBox, PartyNext, focusNext);
}

void TfrmMovement::showStoreFromName()
{
    if (!StoreFromName)
        return;
    db::Table &h = module->tblMLedger();
    // A header being entered may have no row yet, so an edit under way counts too. With no
    // document or no store code, the name is shown blank.
    const QString code = h.active() && (h.row() >= 0 || h.inEditMode()) ? h["S_STORE_FROM"].asTrimmed() : QString();
    QString name;
    db::Table &stores = module->tblStore();
    if (!code.isEmpty() && stores.active())
        ui::RunGuarded([&] { name = stores.lookup("M_CODE", {code}, "M_DESC").toString().trimmed(); });
    StoreFromName->setText(name);
    // Puts the start of a long name in view rather than its end.
    StoreFromName->setCursorPosition(0);
}

void TfrmMovement::cxButtonGridSizeClick()
{
    // only the part above the header groups stays; a second click brings them back
    const bool expanded = Panel4->maximumHeight() > 0;
    Panel4->setMaximumHeight(expanded ? 0 : QWIDGETSIZE_MAX);
    Panel4->setMinimumHeight(0);
}
