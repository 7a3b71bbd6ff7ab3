/*
 * Builds the window of the receiving note on the shared stock-document window and turns its clicks
 * into calls on one data module. Header boxes, note list and line grid are bound to that module's
 * tables, so typed values reach its rules through the datasets. The constructor builds the parts
 * and then chains onto the tables' scroll, post and delete events, through which labels, locks and
 * editability follow the current note. Larger jobs such as Update or the retrieval of an order are
 * looked up by name among commands registered for this window class and receive the window itself.
 * Header edits must be posted before an order is picked or retrieved, and the datasets are read
 * again after the module has changed the note.
 */
#include "frm_Receiving.h"
#include "documents/WindowCommands.h"
#include "ReceivingTransit.h"

#include "dlg_ReceivingInfo.h"
#include "ReceivingLineTools.h"
#include "ReceivingImportCommands.h"
#include "ReceivingCostUpdate.h"
#include "dlg_PurchaseOrderList.h"

#include "documents/LineCommandChecks.h"
#include "documents/dlg_ApprovalFolder.h"
#include "documents/LineLookups.h"
#include "documents/dlg_SpecialInst.h"
#include "documents/SupplierItem.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Layout.h"
#include "shell/GuardedFactory.h"
#include "shell/LookCboDlg2.h"
#include "shell/Session.h"
#include "shell/Settings.h"

#include <QAction>
#include <tuple>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <map>
#include <type_traits>

using namespace receiving;

namespace receiving {


namespace {
// The key under which this window's commands are kept. Registering, removing and finding must use
// the same text, or RunCommand reports the command as not available.
const QString WindowClass = QStringLiteral("TfrmReceiving");
} // namespace

// Callers give just the command's own name, such as "ExcelIn"; the window class is added here, so
// equal names of other document windows stay apart.
void RegisterWindowCommand(const QString &name, WindowCommand command)
{
    documents::RegisterWindowCommand(WindowClass, name, std::move(command));
}
void UnregisterWindowCommand(const QString &name) { documents::UnregisterWindowCommand(WindowClass, name); }

// The module is made in a holder of its own because the document window's base constructor already
// takes a reference to it: the holder must be constructed before that base. The session's rights
// and the store's values are put into the settings here, so the build steps can rely on them.
ReceivingModuleHolder::ReceivingModuleHolder()
    : m_module(std::make_unique<TdmReceiving>(db::connect("CoReceivingSysDB", "POSSYS"),
                                              db::connect("CoReceivingAppDB", "POSAPP"),
                                              db::connect("CoReceivingStkDB", "POSSTK")))
{
    // Settings() gives a read-only reference, so a copy is changed and handed back whole. Values
    // not touched below are kept as the module loaded them.
    ReceivingSettings s = m_module->Settings();
    const TSession &session = CurrentSession();
    // The two rights work in opposite directions: holding ReadOnlyCode restricts the user, whereas
    // it is the lack of CostCode that does. A user with neither right can change notes but not
    // type costs.
    s.readOnly = session.HasAccess(ReadOnlyCode);
    s.costHidden = !session.HasAccess(CostCode);
    const std::vector<db::Row> store =
        db::rows(m_module->sys(), "SELECT M_LOCALCOST, M_DEFAULTPRICE FROM MAS_STORE WHERE M_CODE = ?", {DEFAULT_STORE});
    // If the default store has no row, the local-cost mark and the price level keep what the
    // settings already held.
    if (!store.empty()) {
        s.storeLocalCost = store.front().at(0).toString().trimmed() == "T";
        s.priceLevel = store.front().at(1).toString().trimmed();
    }
    m_module->SetSettings(s);
}

} // namespace receiving

namespace {

// The line grid's colours: the kinds of columns, serial-tracked lines in
// blue, a note in transit in navy.
class LineModel : public ui::DatasetModel {
public:
    // The transit state comes as a function, not as a value: the model outlives the note it first
    // shows, and the answer has to be that of the current note at each painting.
    LineModel(db::Dataset &lines, std::vector<ui::GridColumn> columns, std::function<bool()> inTransit,
              QObject *parent)
        : ui::DatasetModel(lines, std::move(columns), parent), m_inTransit(std::move(inTransit))
    {
    }
    // Colours are decided by the first rule that matches. For text, transit comes before serial
    // tracking, so a serial line of a note in transit is navy. For the background, the column's
    // fixed colour comes first, then the serial test, then the cost and shipping columns. Other
    // roles go to the base model.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::ForegroundRole && role != Qt::BackgroundRole)
            return ui::DatasetModel::data(index, role);
        const QString field = column(index.column()).field;
        if (role == Qt::ForegroundRole) {
            if (m_inTransit && m_inTransit())
                return QColor(Qt::darkBlue);
            return serial(index.row()) ? QVariant(QColor(Qt::blue)) : QVariant();
        }
        // Built once on the first call and shared afterwards, as this method runs for each cell
        // painted. These colours also hold on serial-tracked lines, because the serial test comes
        // after the look-up.
        static const std::map<QString, QColor> backgrounds{
            {"S_DESC", QColor(0xe3, 0xe3, 0xe3)},          {"S_COLOR", QColor(0xe3, 0xe3, 0xe3)},
            {"S_SIZE", QColor(0xe3, 0xe3, 0xe3)},          {"S_BARCODE", QColor(210, 241, 255)},
            {"MarkUp", QColor(Qt::yellow)},               {"MarkDown", QColor(Qt::yellow)},
            {"S_PRICE", QColor(Qt::yellow)},              {"S_TOTAL", QColor(Qt::yellow)},
            {"Percentage", QColor(206, 224, 205)},        {"ItemDisc", QColor(206, 224, 205)},
            {"Profitable", QColor(254, 207, 251)},        {"S_LOCALCOSTTOTAL", QColor(255, 128, 0)},
            {"S_LOCALCOST", QColor(255, 128, 0)},         {"StockPack", QColor(0xe3, 0xe3, 0xe3)},
            {"Alu", QColor(210, 241, 255)},               {"OtherDesc", QColor(210, 241, 255)},
            {"Balance", QColor(Qt::yellow)}};
        if (const auto it = backgrounds.find(field); it != backgrounds.end())
            return it->second;
        // A serial-tracked line keeps the plain background in the columns tested below. S_SENTQTY,
        // for example, is green on an ordinary line and uncoloured on a serial one, while S_PRICE
        // is yellow on both.
        if (serial(index.row()))
            return QVariant();
        if (field == "S_SENTQTY")
            return QColor(206, 224, 205);
        static const QStringList shipping{"S_QTY_PER_BOX", "S_CBM_PER_CARTON", "S_ETD", "S_ETA",
                                          "S_INVOICENO", "S_CARTONTOTAL", "S_CBMTOTAL"};
        if (shipping.contains(field))
            return QColor(254, 207, 251);
        return QVariant();
    }

private:
    // Reads the "SN" field of the given row without moving the dataset's cursor, which painting
    // must not do. Without such a field the index is -1 and no line counts as serial-tracked.
    bool serial(int row) const
    {
        const int sn = int(dataset().fieldNames().indexOf("SN"));
        return sn >= 0 && dataset().rowValue(row, sn).toString() == "T";
    }
    std::function<bool()> m_inTransit;
};

// Makes a box bound to one field, named "ed" plus the field name unless the caller renames it. Two
// characters are added to the width for the frame and margins: 8 characters ask for at least 10
// average widths.
TDBEdit *box(QWidget *parent, db::Dataset &ds, const QString &name, int chars, bool readOnly = false)
{
    auto *edit = new TDBEdit(parent);
    edit->setObjectName("ed" + name);
    edit->setDataField(&ds, name);
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (chars + 2));
    // (the box sets its read-only state again from the field on every
    // refresh: a box that only shows says so to the box's own rule)
    edit->setDatasetReadOnly(readOnly);
    return edit;
}

// Adds a captioned box to a form and returns it, so the caller can go on with it, as the sums do
// to align their figures to the right.
TDBEdit *field(QWidget *parent, QFormLayout *form, db::Dataset &ds, const QString &name, const QString &caption,
               int chars, bool readOnly = false)
{
    TDBEdit *edit = box(parent, ds, name, chars, readOnly);
    form->addRow(caption, edit);
    return edit;
}

// A box that only shows: never typed into or ticked, skipped by Tab.
template <class Box> Box *shownOnly(Box *w)
{
    // The test is for the exact type, so a TDBEdit, though a line edit as well, takes the second
    // branch: its state is set again from the field, and a plain setReadOnly would be lost at the
    // next refresh.
    if constexpr (std::is_same_v<QLineEdit, Box>)
        w->setReadOnly(true);
    else
        w->setDatasetReadOnly(true);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

// Puts widgets side by side with their stretch factors: 0 leaves a widget at its own width, and 1
// lets it take what is left, as the store name does beside its code.
QHBoxLayout *rowOf(std::initializer_list<std::pair<QWidget *, int>> widgets)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    for (const auto &[w, stretch] : widgets)
        row->addWidget(w, stretch);
    return row;
}

// The group must already have a QVBoxLayout, to which the form is appended. The group is also made
// visible here, so a caller that wants it hidden has to say so afterwards, as buildHeader does for
// the currency group.
QFormLayout *formOf(QGroupBox *box, const QString &title)
{
    box->setTitle(title);
    auto *form = new QFormLayout;
    form->setContentsMargins(6, 2, 6, 2);
    form->setVerticalSpacing(2);
    qobject_cast<QVBoxLayout *>(box->layout())->addLayout(form);
    box->show();
    return form;
}

// Puts `lower` under `upper`, in the place `upper` has in the header row.
void stackHeaderGroups(QWidget *header, QWidget *upper, QWidget *lower)
{
    auto *row = qobject_cast<QBoxLayout *>(header->layout());
    // Without a box layout, or with `upper` not directly in it, there is no place to take over and
    // the header stays as it is.
    if (!row || row->indexOf(upper) < 0)
        return;
    // The place has to be read before the removal, since indexOf gives -1 afterwards. It stays
    // right as long as `lower` stands after `upper` in the row; a `lower` taken from in front
    // would shift the later places by one.
    const int at = row->indexOf(upper);
    row->removeWidget(upper);
    row->removeWidget(lower);
    auto *column = new QVBoxLayout;
    column->setSpacing(row->spacing());
    column->addWidget(upper);
    column->addWidget(lower);
    row->insertLayout(at, column);
}

// Finds the innermost layout that directly holds the widget, searching nested layouts depth first.
// Items that are widgets or spacers give a null layout, which the first test turns into "not
// found". Layouts set on child widgets are not searched.
QLayout *layoutHolding(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *found = layoutHolding(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

} // namespace

// The event handlers are chained after the build steps because they use the labels, buttons and
// grid made there. Making a control later than the handlers that touch it would let an early
// scroll reach an unset pointer.
TfrmReceiving::TfrmReceiving(QWidget *parent) : TfrmStkMain(*m_module, parent)
{
    setObjectName("frmReceiving");
    setWindowTitle("Stock Receive");
    DCOutBarGroup1->setText("STOCK RECEIVE");
    if (m_module->Settings().readOnly)
        setWindowTitle(windowTitle() + " (Read-Only)");
    buildHeader();
    buildDocumentList();
    buildLines();
    buildButtons();

    // the working store's name beside its code
    DBEdit1 = ui::makeEdit(Panel1, "DBEdit1");
    DBEdit1->setReadOnly(true);
    DBEdit1->setFocusPolicy(Qt::NoFocus);
    DBEdit1->setMinimumWidth(DBEdit1->fontMetrics().averageCharWidth() * 32);
    qobject_cast<QHBoxLayout *>(Panel1->layout())->addWidget(DBEdit1);
    showStoreName();
    // Enter moves from one header box to the next where the installation wants it
    if (ENTER_TO_TAB.trimmed().toUpper() == "T")
        ui::EnterToTab::install(Panel4);
    if (auto *info = findChild<QAction *>("StockInformation1"))
        connect(info, &QAction::triggered, this, [this] { StockInformation1Click(); });

    db::Table &h = m_module->tblMLedger();
    // The handler already set on the table is kept and called first, so the module's own rules
    // have run before the window reads the note. The locks are set without moving the focus:
    // browsing through notes must not pull the cursor into the supplier box.
    h.afterScroll = [this, previous = h.afterScroll](db::Dataset &ds) {
        if (previous)
            previous(ds);
        RefreshHeaderView();
        LockHeaderFields(false);
        ApplyLineGridEditability();
    };
    db::Table &l = m_module->tblSLedger();
    // Saving or deleting a line changes the item count shown in the header. Each event keeps its
    // own previous handler, captured anew in each turn of the loop; replacing it outright would
    // cut off whatever was chained before.
    for (auto *event : {&l.afterPost, &l.afterDelete})
        *event = [this, previous = *event](db::Dataset &ds) {
            if (previous)
                previous(ds);
            RefreshHeaderView();
        };
    InstallTransitCommands(*this);
    receiving::InstallCostUpdate(*this);
}

TfrmReceiving::~TfrmReceiving() = default;

// Fills the groups the base window provides. Boxes bound to `h` follow the current note, and those
// bound to `store` follow the current row of the store table, which showStoreName sets to the
// working store.
void TfrmReceiving::buildHeader()
{
    db::Dataset &h = m_module->tblMLedger();
    const ReceivingSettings &s = m_module->Settings();

    DBText1 = ui::makeLabel(Panel1, "DBText1", QString());
    DBText1->setStyleSheet("color: navy; font-weight: bold;");
    qobject_cast<QHBoxLayout *>(Panel1->layout())->insertWidget(2, DBText1);
    // when the note went into transit, beside the banner's "( TRANSIT )"
    wwDBEdit17 = shownOnly(box(Panel1, h, "S_TRANSITDATE", 18, true));
    wwDBEdit17->setObjectName("wwDBEdit17");
    ui::fitWidthTo(wwDBEdit17, "00/00/0000 00:00:00");
    wwDBEdit17->setToolTip("Sent in transit");
    wwDBEdit17->hide();
    qobject_cast<QHBoxLayout *>(Panel1->layout())->insertWidget(3, wwDBEdit17);

    QFormLayout *note = formOf(GroupBox1, "Receiving");
    // the working store's prefixes are those of its row in the store table
    db::Table &store = m_module->tblStore();
    DBEdit2 = shownOnly(box(GroupBox1, store, "M_RECEIVE", 2, true));
    DBEdit2->setObjectName("DBEdit2");
    DBEdit3 = box(GroupBox1, h, "S_REFNO", 11, true);
    DBEdit16 = shownOnly(box(GroupBox1, h, "S_STATUS", 1, true));
    DBEdit16->setObjectName("DBEdit16");
    DBEdit16->setToolTip("Status");
    DBEdit16->setAlignment(Qt::AlignCenter);
    // The width is fixed at the larger of the character-based minimum and the style's own hint, so
    // these short boxes neither stretch with the row nor cut their text under a style with wide
    // margins.
    for (QLineEdit *narrow : {static_cast<QLineEdit *>(DBEdit2), static_cast<QLineEdit *>(DBEdit16)})
        narrow->setFixedWidth(std::max(narrow->minimumWidth(), narrow->minimumSizeHint().width()));
    note->addRow("Ref.No.", rowOf({{DBEdit2, 0}, {DBEdit3, 1}, {DBEdit16, 0}}));
    auto *date = new TDBDateEdit(GroupBox1);
    date->setObjectName("edS_DATE");
    date->setDataField(&h, "S_DATE");
    date->setDisplayFormat("dd/MM/yyyy");
    note->addRow("Doc.Date", date);
    // the stores' names beside their codes
    const auto storeName = [&](const char *name) {
        auto *w = shownOnly(new QLineEdit(GroupBox1));
        w->setObjectName(name);
        w->setMinimumWidth(w->fontMetrics().averageCharWidth() * 11);
        return w;
    };
    StoreKeyName = storeName("StoreKeyName");
    StoreFromName = storeName("StoreFromName");
    note->addRow("Process At", rowOf({{box(GroupBox1, h, "S_STORE_KEY", 6, true), 0}, {StoreKeyName, 1}}));
    note->addRow("Store", rowOf({{box(GroupBox1, h, "S_STORE_FROM", 6, true), 0}, {StoreFromName, 1}}));
    wwDBEdit5 = shownOnly(box(GroupBox1, store, "M_PURCHASE", 2, true));
    wwDBEdit5->setObjectName("wwDBEdit5");
    wwDBEdit5->setFixedWidth(std::max(wwDBEdit5->minimumWidth(), wwDBEdit5->minimumSizeHint().width()));
    DBEdit5 = box(GroupBox1, h, "S_REFNO_CALL", 10, true);
    DBEdit5->setObjectName("DBEdit5");
    // both numbers are ten digits: each shows whole
    ui::fitWidthTo(DBEdit3, "0000000000");
    ui::fitWidthTo(DBEdit5, "0000000000");
    cxButton1 = new QToolButton(GroupBox1);
    cxButton1->setObjectName("cxButton1");
    cxButton1->setText(">>");
    cxButton1->setToolTip("Purchase orders of the store");
    note->addRow("Purchase Order", rowOf({{wwDBEdit5, 0}, {DBEdit5, 1}, {cxButton1, 0}}));
    connect(cxButton1, &QToolButton::clicked, this, [this] { cxButton1Click(); });

    QFormLayout *supplier = formOf(GroupBox3, "Supplier");
    wwDBLookupCombo8 = ui::make<TLookupComboDg>(GroupBox3, "wwDBLookupCombo8");
    wwDBLookupCombo8->Caption = "Supplier";
    wwDBLookupCombo8->LookupField = "M_CODE";
    // Each entry holds a field name, a width in characters and a heading, parted by tabs. The
    // heading with a space and quotes is passed on as written.
    wwDBLookupCombo8->setSelected({"M_CODE\t10\tCode", "M_DESC\t40\tDescription", "M_ODESC\t40\t\"Other Description\""});
    wwDBLookupCombo8->setDataSource(&h, "S_SUPPLIER");
    wwDBLookupCombo8->setMinimumWidth(wwDBLookupCombo8->fontMetrics().averageCharWidth() * 14);
    wwDBLookupCombo8->LookupTable = &m_module->tblSupplier();
    // The list reports through the same method as a typed code does, so the supplier's terms, tax
    // number and currency are taken in one place.
    wwDBLookupCombo8->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
        wwDBLookupCombo8CloseUp(modified);
    };
    supplier->addRow("Supplier", wwDBLookupCombo8);
    SupplierName = ui::makeLabel(GroupBox3, "wwDBLookupCombo3", QString());
    // a long name takes a second line rather than widening the header
    SupplierName->setWordWrap(true);
    SupplierName->setMinimumWidth(SupplierName->fontMetrics().averageCharWidth() * 22);
    supplier->addRow(QString(), SupplierName);
    field(GroupBox3, supplier, h, "S_TERMS", "Credit Terms", 8);
    field(GroupBox3, supplier, h, "S_GST_NO", "VAT/GST No.", 14);
    field(GroupBox3, supplier, h, "S_INVOICENO", "Supp INV#", 14);
    DBMemoSpecial = new TDBMemo(GroupBox3);
    DBMemoSpecial->setObjectName("DBMemoSpecial");
    DBMemoSpecial->setDataField(&h, "S_MEMO");
    DBMemoSpecial->setTabChangesFocus(true);
    DBMemoSpecial->setFixedHeight(DBMemoSpecial->fontMetrics().lineSpacing() * 3 + 12);
    DBMemoSpecial->setMinimumWidth(DBMemoSpecial->fontMetrics().averageCharWidth() * 16);
    // the caption takes two lines beside the box rather than widening the group
    auto *special = ui::makeLabel(GroupBox3, "LabelSpecial", "Special Instruction");
    special->setWordWrap(true);
    special->setMaximumWidth(special->fontMetrics().horizontalAdvance("Credit Terms"));
    special->setBuddy(DBMemoSpecial);
    supplier->addRow(special, DBMemoSpecial);
    // a code typed into the box takes the supplier's values as a choice does
    connect(wwDBLookupCombo8->edit(), &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Enter and again when the box loses the focus, typed into or
        // not. The modified mark tells a typed code from mere passing through, and clearing it
        // first keeps one entry from taking the supplier twice.
        if (wwDBLookupCombo8->edit()->isModified()) {
            wwDBLookupCombo8->edit()->setModified(false);
            wwDBLookupCombo8->UpdateRecord();
            wwDBLookupCombo8CloseUp(true);
        }
    });

    QFormLayout *people = formOf(GroupBox5, "Details");
    field(GroupBox5, people, h, "S_USER", "Prepare By", 8, true);
    wwDBLookupCombo10 = MakeOrderByChooser(GroupBox5, "wwDBLookupCombo10", *m_module);
    wwDBLookupCombo10->setDataSource(&h, "S_SALESPERSON");
    people->addRow("Order By", wwDBLookupCombo10);
    field(GroupBox5, people, h, "S_USER_POST", "User Posting", 8, true);
    field(GroupBox5, people, h, "S_REMARK", "Remarks", 22);
    if (s.is("SHOW_INVOICE_PURCHASE")) {   // the container the goods came in
        field(GroupBox5, people, h, "S_CONTAINER", "Container", 22);
        field(GroupBox5, people, h, "S_CONTAINER_SEAL", "Container Seal", 22);
    }
    auto *label = new TDBCheckBox(GroupBox5);
    label->setObjectName("edS_PRINTLABEL");
    label->setText("Print Label");
    label->setDataField(&h, "S_PRINTLABEL");
    // whether the working store costs its goods as a warehouse: shown, never set here
    cbWarehouseCosting = shownOnly(new TDBCheckBox(GroupBox5));
    cbWarehouseCosting->setObjectName("cbWarehouseCosting");
    cbWarehouseCosting->setText("WAREHOUSE COSTING");
    cbWarehouseCosting->setDataField(&store, "M_LOCALCOST");
    // the check boxes take the whole row: under the captions they leave the
    // group's width to its boxes
    people->addRow(label);
    people->addRow(cbWarehouseCosting);

    QFormLayout *currency = formOf(GroupBox2, "Currency");
    field(GroupBox2, currency, h, "S_CURRENCY", "Currency", 6);
    field(GroupBox2, currency, h, "S_LOCAL", "Local", 10, true);
    field(GroupBox2, currency, h, "S_LOCALCOSTTOTAL", "Total Currency", 12, true)->setAlignment(Qt::AlignRight);
    // Has to come after formOf, which shows the group whatever the setting says.
    GroupBox2->setVisible(s.showCurrency);
    // the currency group stands under the note's group: with every group
    // shown the header still fits the screen's width
    stackHeaderGroups(Panel4, GroupBox1, GroupBox2);

    // the sums in two columns: the group stays low, so that the lines keep
    // their room under the header on a maximised window. With the input-tax
    // sums shown (six rows high beside them anyway) they keep one column,
    // which leaves that group its room on the header's first line.
    QFormLayout *totals = formOf(GroupBox6, "Totals");
    auto *totalsRight = totals;
    if (auto *column = qobject_cast<QVBoxLayout *>(GroupBox6->layout()); column && !s.showGstAll()) {
        totalsRight = new QFormLayout;
        totalsRight->setContentsMargins(totals->contentsMargins());
        totalsRight->setVerticalSpacing(totals->verticalSpacing());
        // A layout can have just one parent, so the form must leave the column before the new row
        // can take it. removeItem takes it out without deleting it, and the rows already in it
        // stay.
        column->removeItem(totals);
        auto *columns = new QHBoxLayout;
        columns->setContentsMargins(0, 0, 0, 0);
        columns->addLayout(totals);
        columns->addLayout(totalsRight);
        column->addLayout(columns);
    }
    CEdit1 = ui::makeLabel(GroupBox6, "CEdit1", "0");
    auto *items = new QHBoxLayout;
    items->addWidget(CEdit1);
    auto *qty = new TDBEdit(GroupBox6);
    qty->setObjectName("edS_QTY");
    qty->setDataField(&h, "S_QTY");
    qty->setReadOnly(true);
    qty->setAlignment(Qt::AlignRight);
    items->addWidget(qty, 1);
    totals->addRow("# Item/Qty", items);
    std::vector<std::pair<const char *, const char *>> sums{
        {"S_COSTDISC", "Item Disc."}, {"S_COSTTOTAL", "Sub.Total"}, {"Percentage", "%"},
        {"S_COSTTTLDISC", "Sub.Disc."}, {"S_COSTNETTTL", "Grd.Total"}};
    if (s.is("SHOW_PROFITABLE_AMOUNT_RECEIVE"))
        sums.emplace_back("Profit", "Profit Total");
    if (s.showSellingPrice())
        sums.emplace_back("S_NETTOTAL", "Price Total");
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const auto &[name, caption] = sums[i];
        // Item Disc. and Sub.Total (0 and 1) join the first column; the percentage and what
        // follows go to the second, which holds three sums, or five with profit and selling price
        // shown. When the input-tax group is shown both pointers are the same form and the sums
        // run on in one column.
        QFormLayout *form = i < 2 ? totals : totalsRight;   // "# Item/Qty" heads the first column
        // S_COSTTTLDISC, the discount on the whole note, is the one sum that can be typed into;
        // the comparison makes the others read-only. A new sum added to the list is therefore
        // read-only without further work.
        field(GroupBox6, form, h, name, caption, 12, QString(name) != "S_COSTTTLDISC")->setAlignment(Qt::AlignRight);
    }

    // the input-tax sums
    PanelGST = new QGroupBox("VAT/GST", Panel4);
    PanelGST->setObjectName("PanelGST");
    auto *gst = new QFormLayout(PanelGST);
    gst->setContentsMargins(6, 2, 6, 2);
    gst->setVerticalSpacing(2);
    for (const auto &[name, caption] :
         {std::pair{"S_GST_AMT_S_I", "Standard-Rated : "}, {"S_GST_AMT_Z_I", "Zero-Rated : "},
          {"S_GST_AMT_E_I", "Exempted : "}, {"S_GST_AMT_O_I", "Out-of-Scope : "}, {"S_GST_AMT_I", "Sub-Total : "},
          {"S_GST_TAX_I", "VAT/GST Amt : "}})
        field(PanelGST, gst, h, name, caption, 10, true)->setAlignment(Qt::AlignRight);
    qobject_cast<QHBoxLayout *>(Panel4->layout())->addWidget(PanelGST);
    PanelGST->setVisible(s.showGstAll());
}

// The note list of "List Viewing": the supplier, the totals and the
// purchase order each note receives.
void TfrmReceiving::buildDocumentList()
{
    // widths count in digits, the widest characters of numbers and codes
    const int ch = wwDBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    std::vector<ui::GridColumn> columns;
    // The number in each entry is a width in digits, turned into pixels by `ch`: with digits 7
    // pixels wide the reference number gets 12 * 7 = 84. The order of the entries is the order of
    // the columns.
    for (const auto &[field, caption, chars] :
         {std::tuple{"S_REFNO", "Ref.No.", 12}, {"S_STORE_KEY", "Process At", 10}, {"S_DATE", "Doc.Date", 10},
          {"S_SUPPLIER", "Supplier", 10}, {"S_COSTDISC", "Item Disc.", 11}, {"S_COSTTOTAL", "Sub.Total", 11},
          {"S_COSTTTLDISC", "Sub.Disc.", 11}, {"S_COSTNETTTL", "Grd.Total", 11}, {"S_STATUS", "Status", 6},
          {"S_REFNO_CALL", "P.O.", 12}, {"PurchaseDate", "P.O.Date", 10}, {"S_REMARK", "Remarks", 40}})
        columns.push_back(ui::column(field, caption, chars * ch));
    // A view does not delete the model it is given up for, so the old one is remembered before the
    // new one is attached and deleted after that. Deleting it first would take the model away
    // while the grid still shows it.
    QAbstractItemModel *old = wwDBGrid1->model();
    auto *model = new ui::DatasetModel(m_module->tblMLedger(), std::move(columns), wwDBGrid1);
    model->attach(wwDBGrid1);
    delete old;
}

// All possible columns stand in one table with the condition under which each appears; those that
// pass are copied to the model in the same order. A column is added or moved there and nowhere
// else, as the model colours by field name and not by position.
void TfrmReceiving::buildLines()
{
    const ReceivingSettings &s = m_module->Settings();
    const auto shown = [&](const char *key, const char *value = "T") { return s.is(key, value); };
    // Without the cost right the unit cost and the line total stay in the grid but cannot be typed
    // into.
    const ui::EditorKind costEditor = s.costHidden ? ui::EditorKind::ReadOnly : ui::EditorKind::Text;
    const ui::EditorKind ro = ui::EditorKind::ReadOnly;
    struct Column {
        bool shown;
        ui::GridColumn column;
    };
    const bool attrSize = ATTRIBUTE_SIZE.toUpper() == "T";
    const bool containers = shown("SHOW_INVOICE_PURCHASE");
    // The conditions are read once, when the window is built, so a changed setting shows in the
    // next window. Most switches are on with "T", but SHOW_ITEM_DISCOUNT_DEPRECIATE is compared
    // with "TRUE". The input-tax columns take their headings from the settings too.
    const Column all[] = {
        {true, ui::column("S_PLUCODE", "Sku Code", 14)},
        {shown("SHOW_BARCODE_ALL"), ui::column("S_BARCODE", "Barcode", 13, ro)},
        {true, ui::column("S_DESC", "Description", 24, ro)},
        {attrSize, ui::column("S_COLOR", "Attribute", 8, ro)},
        {attrSize, ui::column("S_SIZE", "Size", 6, ro)},
        {true, ui::column("S_QTY", "Quantity", 9)},
        {shown("SHOW_FOC_RECEIVE"), ui::column("S_FOC", "FOC", 7)},
        {true, ui::column("StockPack", "UOM", 6, ro)},
        {true, ui::column("S_COST", "Unit Cost", 10, costEditor)},
        {true, ui::column("S_COSTDISC", "Disc (-)", 9)},
        {s.is("SHOW_ITEM_DISCOUNT_DEPRECIATE", "TRUE"), ui::column("ItemDisc", "@ Disc (-)", 9, ro)},
        {shown("SHOW_PERCENTAGE_FIGURE_ALL"), ui::column("Percentage", "Disc (%)", 8, ro)},
        {shown("SHOW_OTHER_COST_RECEIVE"), ui::column("S_SENTQTY", "Other Cost", 10, ro)},
        {true, ui::column("S_COSTTOTAL", "Total", 13, costEditor)},
        {true, ui::column("S_AVGCOST", "W1", 9, ro)},
        {shown("SHOW_FOC_RECEIVE"), ui::column("S_ActualCost", "Actual Cost", 10, ro)},
        {s.showSellingPrice(), ui::column("MarkUp", "MarkUp %", 8, ro)},
        {s.showSellingPrice(), ui::column("MarkDown", "MarkDw %", 8, ro)},
        {s.showSellingPrice(), ui::column("S_PRICE", "Unit Price", 10, ro)},
        {s.showSellingPrice(), ui::column("S_TOTAL", "Price Total", 13, ro)},
        {true, ui::column("BalanceWH", "WH/BAL", 9, ro)},
        {shown("SHOW_EXPIRED_RECEIVE"), ui::column("S_EXPIRED", "Expired", 10)},
        {shown("SHOW_PROFITABLE_AMOUNT_RECEIVE"), ui::column("Profitable", "Profit", 10, ro)},
        {shown("SHOW_ITEM_REMARK_RECEIVE"), ui::column("S_REASON", "Remark", 20)},
        {shown("SHOW_ALU_ALL"), ui::column("Alu", "Alu", 10, ro)},
        {shown("SHOW_OTHERDESC_ALL"), ui::column("OtherDesc", "Other Description", 22, ro)},
        {shown("LAST_BALANCE_RECEIVE"), ui::column("Balance", "Balance", 9, ro)},
        {s.showGstAll(), ui::column("S_GST_CODE_I", s.value("FORM_TAX_CODE_I"), 6)},
        {s.showGstAll(), ui::column("S_GST_PCN_I", s.value("FORM_TAX_PCN_I"), 7, ro)},
        {s.showGstAll(), ui::column("S_GST_TAX_I", s.value("FORM_TAX_AMT_I"), 9, ro)},
        {s.showGstAll(), ui::column("S_GST_COST", s.value("FORM_TAX_COST_I"), 11, ro)},
        {s.showCurrency, ui::column("S_LOCALCOST", "Curr.Cost", 10, ro)},
        {s.showCurrency, ui::column("S_LOCALCOSTTOTAL", "Curr.Total", 13, ro)},
        {containers, ui::column("S_ETD", "ETD-Ship Date", 10, ro)},
        {containers, ui::column("S_ETA", "ETA-Valid Date", 10, ro)},
        {containers, ui::column("S_QTY_PER_BOX", "Qty/Box", 7, ro)},
        {containers, ui::column("S_CBM_PER_CARTON", "Cbm/Carton", 8, ro)},
        {containers, ui::column("S_CARTONTOTAL", "Carton Totl", 8, ro)},
        {containers, ui::column("S_CBMTOTAL", "Cbm Totl", 8, ro)},
        {containers, ui::column("S_CONTAINERDESC", "ContainerDESC", 14)},
        {containers, ui::column("S_STOCKNO", "Stock#", 10, ro)},
        {containers, ui::column("S_INVOICENO_CALL", "Purch.InvC", 12, ro)},
    };
    std::vector<ui::GridColumn> columns;
    const int ch = wwDBGrid2->fontMetrics().averageCharWidth();
    for (const Column &c : all)
        if (c.shown) {
            columns.push_back(c.column);
            // The table gives widths in characters; here they become pixels. With an average
            // character of 6 pixels the description's 24 come to 144.
            columns.back().width *= ch;
        }
    auto *model = new LineModel(m_module->tblSLedger(), std::move(columns),
                                [this] {
                                    db::Table &h = m_module->tblMLedger();
                                    // The table is tested before the field is read, since the grid
                                    // may be painted with the table closed or without a note; both
                                    // count as not in transit.
                                    return h.active() && !h.isEmpty() && h["S_TRANSIT"].asTrimmed() == "T";
                                },
                                wwDBGrid2);
    model->attach(wwDBGrid2);

    // the purchase invoices of the note, right of the lines
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    DBMemoPurchase = new TDBMemo(holder);
    DBMemoPurchase->setObjectName("DBMemoPurchase");
    DBMemoPurchase->setDataField(&m_module->tblMLedger(), "S_PURCHASE");
    DBMemoPurchase->setReadOnly(true);
    DBMemoPurchase->setFixedWidth(DBMemoPurchase->fontMetrics().averageCharWidth() * 16);
    DBMemoPurchase->setToolTip("Purchase invoices of the note");
    // The grid may stand in a nested layout, so its holder is searched for. The new widget takes
    // the grid's place first, and then the grid goes into it beside the memo; once the grid had
    // moved, its old place could no longer be found.
    if (QLayout *holding = layoutHolding(layout(), wwDBGrid2)) {
        holding->replaceWidget(wwDBGrid2, holder);
        row->addWidget(wwDBGrid2, 1);
        row->addWidget(DBMemoPurchase);
    }
}

void TfrmReceiving::buildButtons()
{
    const ReceivingSettings &s = m_module->Settings();
    auto *bar = qobject_cast<QHBoxLayout *>(GroupBox4->layout());
    const auto button = [&](const char *name, const QString &caption) {
        QPushButton *b = ui::makeButton(GroupBox4, name, caption);
        // The place is counted from the end and taken anew at each call, so buttons appear in the
        // order they are made. With only the three base items the first goes to place 0; the bar
        // then holds four and the next goes to 1.
        bar->insertWidget(bar->count() - 3, b);   // before Back, Update and Erase
        return b;
    };
    // The caption is the note's order number, written by RefreshHeaderView. The button starts
    // disabled and is switched by the folder chosen in lvStockMainOLSelectItem.
    bbtnPurchase = button("bbtnPurchase", "0000000000");
    bbtnPurchase->setToolTip("Retrieve the purchase order's lines");
    bbtnPurchase->setEnabled(false);
    BtnExcelIn = button("BtnExcelIn", "Excel In");
    BtnPURCHASE = button("BtnPURCHASE", "CONTAINER IN");
    btnTRANSIT = button("btnTRANSIT", "SendTRANSIT");
    BtnPURCHASE->setVisible(s.is("SHOW_INVOICE_PURCHASE"));
    btnTRANSIT->setVisible(s.is("SHOW_INVOICE_PURCHASE"));
    btnGridSize = button("btnGridSize", "&Grid Size");
    btnSpecialInst = button("btnSpecialInst", "Special Instruction");
    btnSpecialInst->hide();
    cbPurchase = new QCheckBox("ViewPO", GroupBox4);
    cbPurchase->setObjectName("cbPurchase");
    // Ticked before its signal is connected, so building the window does not run the handler; the
    // memo is already visible and agrees with the tick.
    cbPurchase->setChecked(true);
    bar->insertWidget(bar->count() - 3, cbPurchase);
    SpeedButtonApproval = new QToolButton(GroupBox4);
    SpeedButtonApproval->setObjectName("SpeedButtonApproval");
    SpeedButtonApproval->setText("Approval Folder");
    SpeedButtonApproval->hide();
    bar->insertWidget(bar->count() - 3, SpeedButtonApproval);

    connect(bbtnPurchase, &QPushButton::clicked, this, [this] { bbtnPurchaseClick(); });
    connect(BtnExcelIn, &QPushButton::clicked, this, [this] { RunCommand("ExcelIn"); });
    connect(BtnPURCHASE, &QPushButton::clicked, this, [this] { RunCommand("ContainerIn"); });
    connect(btnTRANSIT, &QPushButton::clicked, this, [this] { RunCommand("SendTransit"); });
    connect(btnGridSize, &QPushButton::clicked, this, [this] { GridSizeClick(); });
    connect(cbPurchase, &QCheckBox::toggled, this, [this] { cbPurchaseClick(); });
    connect(SpeedButtonApproval, &QToolButton::clicked, this, [this] { ApprovalFolderClick(); });
    connect(btnSpecialInst, &QPushButton::clicked, this, [this] { TdlgSpecialInst::ShowReceiving(this); });
    connect(bbtnPrint, &QToolButton::clicked, this, [this] { bbtnPrintClick(false); });
    DirectPrintToPDF1 = Navigator1->addAction("DirectPrint To PDF");
    DirectPrintToPDF1->setObjectName("DirectPrintToPDF1");
    DirectPrintToPDF1->setShortcut(QKeySequence("Shift+P"));
    connect(DirectPrintToPDF1, &QAction::triggered, this, [this] { bbtnPrintClick(true); });
    // the Tools commands that retrieve from a purchase order
    for (QAction *tool : LineTools) {
        // The menu commands belong to the base window and are recognised by object name. They lead
        // to the same methods as the buttons, but an action can be triggered while the matching
        // button is disabled, so each tests the button's state itself.
        if (tool->objectName() == "RetrieveDocument1")
            connect(tool, &QAction::triggered, this, [this] {
                if (m_module->Settings().readOnly) {
                    ui::showError(ReadOnlyText);
                    return;
                }
                // the list of orders, for the header being written
                if (Panel4->isEnabled() && GroupBox1->isEnabled() && cxButton1->isEnabled())
                    cxButton1Click();
            });
        if (tool->objectName() == "RetrieveDetails1")
            connect(tool, &QAction::triggered, this, [this] {
                if (m_module->Settings().readOnly) {
                    ui::showError(ReadOnlyText);
                    return;
                }
                // Where the folder does not allow work on the note the button is disabled, and the
                // menu command then does nothing.
                if (bbtnPurchase->isEnabled())
                    bbtnPurchaseClick();
            });
    }
}

// The labels and locks are set once after the base has prepared its view, so they are right on
// opening without waiting for the first scroll.
void TfrmReceiving::FormShow()
{
    TfrmStkMain::FormShow();
    RefreshHeaderView();
    LockHeaderFields(false);
}

// The status as the window shows it, which another user may have changed in the database since;
// empty without a note.
QString TfrmReceiving::shownStatus() const
{
    db::Table &h = m_module->tblMLedger();
    return h.active() && !h.isEmpty() ? h["S_STATUS"].asTrimmed() : QString();
}

// The base opens the chosen folder first; then the buttons, the filter and the store-dependent
// parts are set for it. The filter has to be extended before the jump to the last note, so that
// the note landed on is one the user may see.
void TfrmReceiving::lvStockMainOLSelectItem(int index)
{
    TfrmStkMain::lvStockMainOLSelectItem(index);
    // A list without a selection gives -1, and entries beyond Locked have no matching folder. Both
    // must stop here, before the index is turned into a Folder.
    if (index < 0 || index > int(documents::Folder::Locked))
        return;
    // Two groups of controls come out of the folder and the installation's posting switch: `work`
    // covers Update, Erase and the retrieval of an order, and `back` covers Back. Each menu action
    // is switched with its button, so neither offers what the other refuses.
    const FolderButtons b = ButtonsOfFolder(documents::Folder(index), STOCK_POST);
    bbtnPost1->setEnabled(b.work);
    bbtnTrash1->setEnabled(b.work);
    Update1->setEnabled(b.work);
    Erase1->setEnabled(b.work);
    bbtnPurchase->setEnabled(b.work);
    bbtnHold1->setEnabled(b.back);
    Back1->setEnabled(b.back);
    // the notes a user with item links sees
    if (const QString clause = m_module->HeaderUserClause(); !clause.isEmpty()) {
        db::Table &headers = m_module->tblMLedger();
        // The clause is added as text behind the filter in force, so it must bring its own leading
        // connective. It is added on each selection and counts on the base having set the folder's
        // filter afresh just before.
        headers.setFilter(headers.filter() + clause);
    }
    // the store may have changed: names and balances of the new one
    showStoreName();
    // The module keeps the look-ups of the note's items, store balances included, until told
    // otherwise. Without this the grid could go on showing the balances of the store left behind.
    m_module->ResetLineLookups();
    m_module->tblMLedger().last();
    RefreshHeaderView();
    ApplyLineGridEditability();
}

// Decides whether typing can start in the line grid, from the folder and the note's supplier,
// approval mark and status. `any` is tested first, so no field is read without a note. This
// governs only the controls; the module has its own check in MayChangeLines.
void TfrmReceiving::ApplyLineGridEditability()
{
    db::Table &h = m_module->tblMLedger();
    const bool any = h.active() && !h.isEmpty();
    const bool editable =
        any && LineGridEditable(lvStockMainOL->currentRow() >= 0, m_module->CurrentFolder(),
                                h["S_SUPPLIER"].asTrimmed(), h["S_ASK_APPROVE"].asTrimmed(),
                                h["S_STATUS"].asTrimmed(), STOCK_POST);
    // An editable grid opens a cell on double-click, the edit key or any typed character. With no
    // triggers at all the lines can still be selected and scrolled.
    wwDBGrid2->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                              QAbstractItemView::AnyKeyPressed
                                        : QAbstractItemView::NoEditTriggers);
    wwDBNavigator33->setEnabled(editable);
    wwDBNavigator33->setReadOnly(!editable);
}

// Locks the supplier and purchase-order boxes by the note's lines, its order number and the
// installation's switch. `focus` lets the caller say whether the cursor may move to the supplier
// box.
void TfrmReceiving::LockHeaderFields(bool focus)
{
    db::Table &h = m_module->tblMLedger();
    const bool any = h.active() && !h.isEmpty();
    // The qualified name is needed: inside the class the plain name would mean this method and not
    // the free function that holds the rule. Without a note the line count is not queried, and the
    // order number is taken as NoPurchaseOrder.
    const HeaderLock lock = receiving::LockHeaderFields(any && m_module->LineCount(m_module->CurrentId) > 0,
                                             NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER,
                                             any ? h["S_REFNO_CALL"].asTrimmed() : NoPurchaseOrder);
    wwDBLookupCombo8->setEnabled(lock.supplier);
    DBEdit5->setEnabled(lock.purchaseOrder);
    cxButton1->setEnabled(lock.purchaseOrder);
    for (QAction *tool : LineTools)
        if (tool->objectName() == "RetrieveDocument1")
            tool->setEnabled(tool->isEnabled() && lock.purchaseOrder);
    if (focus && lock.focusSupplier)
        wwDBLookupCombo8->setFocus();
}

// Sets what is not bound to a field by itself: banner, item count, order button, names and the
// transit date's visibility. Without a current note each gets an empty or zero value, so nothing
// of the previous note stays on screen.
void TfrmReceiving::RefreshHeaderView()
{
    db::Table &h = m_module->tblMLedger();
    const bool any = h.active() && !h.isEmpty();
    DBText1->setText(any ? h["S_TRANSITDESC"].asString() : QString());
    // Formatted by the user's locale, so 1234 lines read "1,234" under an English one.
    CEdit1->setText(QLocale().toString(any ? m_module->LineCount(m_module->CurrentId) : 0));
    bbtnPurchase->setText(any ? h["S_REFNO_CALL"].asTrimmed() : NoPurchaseOrder);
    SupplierName->setText(any ? m_module->Supplier(h["S_SUPPLIER"].asString()).name : QString());
    wwDBEdit17->setVisible(any && h["S_TRANSIT"].asTrimmed() == "T");
    for (const auto &[name, field] : {std::pair{StoreKeyName, "S_STORE_KEY"}, {StoreFromName, "S_STORE_FROM"}}) {
        name->setText(any ? documents::SupplierItem::StoreName(m_module->sys(), h[field].asTrimmed()) : QString());
        name->setToolTip(name->text());
        // setText leaves the cursor at the end, which would show the tail of a long name in the
        // narrow box; at 0 the beginning shows, and the tooltip carries the whole.
        name->setCursorPosition(0);
    }
    SpeedButtonApproval->setEnabled(any);
}

bool TfrmReceiving::IsSaved()
{
    return documents::EditsSaved(*m_module);
}

// Commands are looked up when they are used, so one registered or removed while the window is open
// takes effect at the next click.
void TfrmReceiving::RunCommand(const QString &name)
{
    const WindowCommand *command = documents::FindWindowCommand<WindowCommand>(WindowClass, name);
    // A name that was never registered and one registered with an empty function are treated
    // alike: the user is told that the command is not available.
    if (!command || !*command) {
        ui::showInfo(NotAvailableText);
        return;
    }
    const WindowCommand run = *command;   // the command may register others
    ui::RunGuarded([&] { run(*this); });
}

// The read-only refusal has to stand here, since RunCommand does not look at the rights before it
// runs a command.
void TfrmReceiving::bbtnPost1Click()
{
    if (m_module->Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return;
    }
    RunCommand("Update");
}

// The base supplies the common posting settings, and the switch for ledger descriptions is added
// from this note's own settings. The edit state goes along so that the module knows of unsaved
// edits in the window.
void TfrmReceiving::bbtnHold1Click()
{
    ui::RunGuarded([this] {
        documents::PostingSettings settings = postingSettings();
        settings.updateLedgerDesc = m_module->Settings().is("UPDATE_LEDGER_DESC");
        m_module->Back(m_module->CurrentId, settings, editState());
        // The module changes the note outside the window's datasets, so they are read again before
        // the labels are. This happens whatever the result, which also shows a note another user
        // has changed meanwhile.
        m_module->RefreshDatasets();
        RefreshHeaderView();
    });
}

// Takes the same path as Back. A note in transit comes back from Erase without a message, and the
// refresh then simply shows it again.
void TfrmReceiving::bbtnTrash1Click()
{
    ui::RunGuarded([this] {
        documents::PostingSettings settings = postingSettings();
        settings.updateLedgerDesc = m_module->Settings().is("UPDATE_LEDGER_DESC");
        m_module->Erase(m_module->CurrentId, settings, editState());
        m_module->RefreshDatasets();
        RefreshHeaderView();
    });
}

// The checks go from cheap to costly: rights, current note and transit first, then the note's
// reference number, then the list of orders. A missing note or one in transit ends silently; the
// other refusals are shown.
void TfrmReceiving::bbtnPurchaseClick()
{
    if (m_module->Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return;
    }
    const QString id = m_module->CurrentId;
    if (id.isEmpty() || m_module->InTransit(id))
        return;
    const documents::LedgerHeader header = m_module->Header(id);
    if (header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    // Read from the dataset, so an order number just typed and not yet saved counts. It is saved
    // further down, once the order has proved to be on offer.
    const QString order = m_module->tblMLedger()["S_REFNO_CALL"].asTrimmed();
    // Column 0 of each row is the order's reference number. An order the store is not offered
    // today gets the same message as a note without a number, and the retrieval does not start.
    bool found = false;
    for (const db::Row &r : m_module->PurchaseOrders(QDate::currentDate()))
        found = found || r.at(0).toString() == order;
    if (!found) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    // The header has to be saved before the retrieval, so that the command finds the same order
    // number in the database as the window shows.
    if (m_module->tblMLedger().inEditMode())
        m_module->tblMLedger().post();
    RunCommand("RetrievePurchase");
}

void TfrmReceiving::cxButton1Click()
{
    ui::RunGuarded([this] {
        // a header being written is saved first: the order is picked for it
        db::Table &h = m_module->tblMLedger();
        if (h.inEditMode())
            h.post();
        // Tested after the post, when the note being written has been saved; without a current
        // note there is nothing to take the order into.
        if (m_module->CurrentId.isEmpty())
            return;
        TdlgPurchaseOrderList dialog(*m_module, QDate::currentDate(), this);
        // The dialog can be accepted without a chosen row, so the number is tested as well.
        if (dialog.exec() != QDialog::Accepted || dialog.chosenRefNo().isEmpty())
            return;
        PickPurchaseOrder(dialog.chosenRefNo());
    });
}

// Takes over an order's header values for the current note. It saves the header itself because it
// can be called without cxButton1Click; coming from there the header is already saved and nothing
// is posted twice.
void TfrmReceiving::PickPurchaseOrder(const QString &orderRefNo)
{
    db::Table &h = m_module->tblMLedger();
    if (h.inEditMode())
        h.post();
    const QString id = m_module->CurrentId;
    // The module answers false for an order that is not on offer. The window is then left as it is
    // and only the focus moves to the order box.
    if (m_module->PickPurchaseOrder(id, orderRefNo, QDate::currentDate())) {
        m_module->RefreshDatasets();
        RefreshHeaderView();
        // The locks depend on the order number, which has just changed, so they are worked out
        // again.
        LockHeaderFields(false);
    }
    DBEdit5->setFocus();
}

void TfrmReceiving::GridSizeClick()
{
    // The first press records the step: the header's own height, and at
    // least what takes it across 300 pixels, so that a second press always
    // gives the height back.
    const bool fixed = Panel4->minimumHeight() == Panel4->maximumHeight();
    // Once the height is fixed the limit is read instead of the actual height, which lags behind
    // until the layout has run; two quick presses then still work from the right figure.
    const int current = fixed ? Panel4->maximumHeight() : Panel4->height();
    // A header 120 high gets the step max(120, 181) = 181, which takes it to 301; one 200 high
    // gets max(200, 101) = 200. Recorded only while the height is free, so later presses use the
    // same step.
    if (!fixed)
        m_gridStep = std::max(current, 301 - current);
    Panel4->setFixedHeight(NextHeaderHeight(current, m_gridStep));
}

void TfrmReceiving::cbPurchaseClick()
{
    DBMemoPurchase->setVisible(cbPurchase->isChecked());
}

// An empty text from ApprovalRefusal means the note's status allows the folder; otherwise the text
// itself is the message.
void TfrmReceiving::ApprovalFolderClick()
{
    const QString refusal = ApprovalRefusal(shownStatus());
    if (!refusal.isEmpty()) {
        ui::showError(refusal);
        return;
    }
    TdlgApprovalFolder dialog(m_module->stk(), m_module->app(), this);
    dialog.ShowFolder("R");
}

// Serves the print button and the direct PDF command, which differ in `directPdf`. The dialog
// itself is not known here: it is found through the registered document kind "R", and the choice
// is passed on in the request.
void TfrmReceiving::bbtnPrintClick(bool directPdf)
{
    if (m_module->CurrentId.isEmpty())
        return;
    if (!directPdf) {
        if (!documents::PrintAllowed(shownStatus(),
                                     [](const QString &code) { return CurrentSession().HasAccess(code); }))
            return;
    }
    // Both the kind and its print dialog can be absent, and calling an empty function would throw,
    // so either case ends with the message.
    const documents::RegisteredKind *kind = documents::FindKind("R");
    if (!kind || !kind->kind.printDialog) {
        ui::showInfo(NotAvailableText);
        return;
    }
    documents::PrintRequest request;
    // The request borrows the module and the window without owning them, so a print dialog must
    // not keep these pointers beyond the window's life.
    request.document = m_module.get();
    request.parent = this;
    request.directPdfOnly = directPdf;
    kind->kind.printDialog(request);
}

// Ends both a choice from the list and a typed code. The code is taken from the box and handed to
// the module, which fills in the supplier's terms, tax number and currency.
void TfrmReceiving::wwDBLookupCombo8CloseUp(bool modified)
{
    db::Table &h = m_module->tblMLedger();
    const QString code = wwDBLookupCombo8->text().trimmed();
    // A list closed without a choice, a header not being edited and an empty box all leave the
    // note alone. Without the edit-mode test, merely looking through the list could change a saved
    // note.
    if (!modified || !h.inEditMode() || code.isEmpty())
        return;
    ui::RunGuarded([&] {
        // an edited note takes the currency's rates; a new one keeps its defaults
        m_module->SupplierChosen(h["S_ID"].asString(), code, h.state() == db::Dataset::State::Insert);
        // Taking a supplier neither scrolls the header nor saves a line, so no event would refresh
        // the name; it is set here at once.
        SupplierName->setText(m_module->Supplier(code).name);
    });
}

// Shows the receiving history of the item on the current line. It is found by S_PLULINKID, the
// item's link, and not by the code typed in the grid.
void TfrmReceiving::StockInformation1Click()
{
    db::Table &lines = m_module->tblSLedger();
    if (!lines.active() || lines.isEmpty())
        return;
    ui::RunGuarded([&] { ShowReceivingHistory(this, *m_module, lines["S_PLULINKID"].asTrimmed()); });
}

// Shows the working store's name in the form the installation prefers, or nothing when the store
// or the field is not found. It can be called before the box has been made and then does nothing.
void TfrmReceiving::showStoreName()
{
    if (!DBEdit1)
        return;
    const QString view = STORE_VIEW.trimmed();
    // "1" picks M_ODESC and "2" picks M_SHORTDESC; any other value, an empty one included, falls
    // back to M_DESC.
    const QString field = view == "1" ? "M_ODESC" : view == "2" ? "M_SHORTDESC" : "M_DESC";
    db::Table &stores = m_module->tblStore();
    // Besides finding the name, locate moves the store table to the working store's row. The
    // prefix boxes and the warehouse-costing box are bound to that table, so they follow the store
    // through this call. The field is looked up only once a row has been found.
    const db::Field *f = stores.active() && stores.locate("M_CODE", m_module->Store) ? stores.findField(field) : nullptr;
    DBEdit1->setText(f ? f->asTrimmed() : QString());
}

int TfrmReceiving::ReadTaxCalculation() const
{
    return m_module->TaxCalculation();
}

// Makes no window itself: it registers the factory that will, together with the posting, line-tool
// and import parts. It has to run before the first receiving window is asked for.
void RegisterReceivingWindows()
{
    // one factory; the line tools and the import commands are parts every
    // new window gets, whatever order they were registered in
    RegisterFeature("TfrmReceiving", documents::DocumentWindowFactory<TfrmReceiving>("TfrmReceiving"));
    receiving::RegisterReceivingPosting();
    receiving::RegisterReceivingLineTools();
    receiving::RegisterReceivingImports();
}
