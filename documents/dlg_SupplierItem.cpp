/*
 * Lets the user key quantities, and costs where allowed, for many stock items in one grid and
 * hands them to a held document. Show and ShowPrepared check the document header, SetMode creates
 * the item list and ties it to the grid model, and the Build button fills it. The list keeps the
 * data; the model works on a copy of its rows, renewed by reload() after building, sorting or
 * filtering and row by row after an edit. Typed values pass through setData to the list, and OK
 * has the list write the lines. SetMode has to run before any of the button handlers.
 */
#include "dlg_SupplierItem.h"
#include "shell/NumberBounds.h"

#include "dlg_PriceChange.h"
#include "dlg_SupplierItemDoc.h"
#include "dm_StkMain.h"

#include "platform/db/Field.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"

#include <QAbstractTableModel>
#include <QAbstractItemDelegate>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

using documents::EntryMode;
using documents::SupplierItemRow;

namespace {

// The order here is also the index into Columns and the order in which Enter walks the cells, so a
// new column needs its place in both tables. ColumnCount stays last: Sku is 0 and LpDate is 17,
// which makes it 18.
enum Column {
    Sku, Desc, Attr, Size, Brand, Category, Group, Dept, Shelf, Qty, Cost, CurrCost, Price,
    Balance, CommitIn, CommitOut, LpCost, LpDate, ColumnCount
};
struct GridColumn {
    const char *title;
    int width;   // characters
};
// The leading blanks are part of the titles, so headerData() and VisibleColumns() return them too.
const GridColumn Columns[ColumnCount] = {
    {"Sku Code", 15},   {"Description", 32},   {"Attribute", 10},  {"Size", 8},         {"Brand", 7},
    {"Category", 8},    {"Group", 7},          {"Dept", 7},        {"Shelf", 10},       {"    Quantity", 11},
    {"   Unit Cost", 11}, {"Curr. Cost", 11},  {"  Unit Price", 11}, {"    Balance", 11}, {"  Commit In", 11},
    {"Commit Out", 11}, {"    L.P.Cost", 11},  {"L.P.Date", 10},
};

// Relies on Qty (9) to LpCost (16) being one unbroken run of the enum. LpDate (17) falls outside
// and is aligned left like the texts.
bool numeric(int column)
{
    return column >= Qty && column <= LpCost;
}

} // namespace

// The work table's rows as the grid shows them; quantities and costs typed
// go to the list, which keeps the rules.
class SupplierItemModel : public QAbstractTableModel {
public:
    explicit SupplierItemModel(QObject *parent) : QAbstractTableModel(parent) {}
    // Not owned; the dialog holds the list. It must be set whenever the model has rows, since
    // flags(), setData() and background() use it without a test.
    documents::SupplierItem *list = nullptr;
    // Keyed by plulinkid and filled by setColumns(). Assigning it tells the view nothing, so a
    // reload() has to follow.
    QHash<QString, documents::StockFigures> figures;
    QString costTitle = QString::fromLatin1(Columns[Cost].title);

    // Without a list the model becomes empty. The reset makes the view drop its current cell, so a
    // caller that wants one selects it afterwards, as BitBtn5Click() does.
    void reload()
    {
        beginResetModel();
        m_rows = list ? list->Rows() : std::vector<SupplierItemRow>{};
        endResetModel();
    }
    // A row number outside the copy throws instead of reading past the end; a negative one turns
    // into a huge size_t and is caught the same way.
    const SupplierItemRow &row(int r) const { return m_rows.at(size_t(r)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The vertical header and unknown sections go to Qt's default implementation.
        if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return section == Cost ? costTitle : QString::fromLatin1(Columns[section].title);
        if (role == Qt::TextAlignmentRole)
            return int((numeric(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        return {};
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const SupplierItemRow &r = row(index.row());
        const int c = index.column();
        if (role == Qt::TextAlignmentRole)
            return int((numeric(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (role == Qt::BackgroundRole)
            return background(r, c);
        // An item without figures gets a default-constructed StockFigures, so no test for a
        // missing key is needed.
        const documents::StockFigures f = figures.value(r.plulinkid);
        // An editor is handed the unformatted number, not the text in its display picture. Columns
        // not named here fall through to the second switch and give their display text for editing
        // as well.
        if (role == Qt::EditRole) {
            switch (c) {
            case Qty: return r.balance;
            case Cost: return r.cost;
            case CurrCost: return r.origCost;
            default: break;
            }
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (c) {
        case Sku: return r.plucode;
        case Desc: return r.desc;
        case Attr: return r.color;
        case Size: return r.size;
        case Brand: return r.brand;
        case Category: return r.category;
        case Group: return r.group;
        case Dept: return r.department;
        case Shelf: return r.shelf;
        case Qty: return db::formatFloat(QTY_PICTURE, r.balance);
        case Cost: return db::formatFloat(COS_PICTURE, r.cost);
        case CurrCost: return db::formatFloat(COS_PICTURE, r.origCost);
        // Nothing to show here; setColumns() hides this column in every mode.
        case Price: return {};
        case Balance: return db::formatFloat(QTY_PICTURE, f.balance);
        case CommitIn: return db::formatFloat(QTY_PICTURE, f.commitIn);
        case CommitOut: return db::formatFloat(QTY_PICTURE, f.commitOut);
        case LpCost: return db::formatFloat(COS_PICTURE, f.lpCost);
        case LpDate: return f.lpDate.isValid() ? f.lpDate.toString("dd/MM/yyyy") : QString();
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const int c = index.column();
        // The quantity is open on each row, while the list decides row by row which cost column
        // takes a figure; the second argument is true for CurrCost. MoveToNextCell() reads this
        // flag too, so Enter stops only where something can be typed.
        if (c == Qty || ((c == Cost || c == CurrCost) && list->CostEditable(row(index.row()), c == CurrCost)))
            f |= Qt::ItemIsEditable;
        return f;
    }
    // The list gets the value first and the copy in m_rows changes only after that succeeded, so a
    // refused or failed entry leaves the cell as it was. Returning false tells the view that
    // nothing was stored.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        const int c = index.column();
        // A reference into m_rows, so the assignment further down updates the shown row in place.
        // Nothing in between may call reload(), which would replace the rows under it.
        SupplierItemRow &r = m_rows.at(size_t(index.row()));
        // a cost in the column the row does not take is cancelled silently
        if ((c == Cost || c == CurrCost) && !list->CostEditable(r, c == CurrCost))
            return false;
        if (c != Qty && c != Cost && c != CurrCost)
            return false;
        bool ok = false;
        const QString typed = value.toString().trimmed();
        const numbers::Allowed allowed = c == Qty ? bounds::Quantity() : bounds::Cost();
        const std::optional<double> parsed = numbers::parse(typed);
        // Text that is no number and a number outside the bounds both end as a Fault, so one
        // message path serves the two cases.
        const numbers::Fault fault = parsed ? numbers::check(*parsed, allowed) : numbers::Fault::NotANumber;
        ok = fault == numbers::Fault::None;
        if (!ok) {
            // the old value stays
            ui::showError(numbers::refusal(fault, typed, c == Qty ? QStringLiteral("Qty") : QStringLiteral("Cost"), allowed));
            return false;
        }
        const double number = numbers::kept(*parsed, allowed);
        bool done = ui::RunGuarded([&] {
            if (c == Qty)
                list->SetQuantity(r.plulinkid, number);
            else
                list->SetCost(r.plulinkid, number, c == CurrCost);
        });
        if (!done)
            return false;
        // the list rounds; show what it keeps
        for (const SupplierItemRow &fresh : list->Rows())
            if (fresh.plulinkid == r.plulinkid) {
                // The whole row is taken over, so any other field the list changed along with the
                // typed one shows as well.
                r = fresh;
                break;
            }
        // All columns are announced because background() colours the whole row by its quantity:
        // keying 5 where 0 stood repaints every cell of the row.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
        return true;
    }

private:
    // The quantity is tested before the column, so the highlight wins over the column colours; at
    // 0 or below the column colours apply. An empty result leaves the cell to the view's own
    // background.
    QVariant background(const SupplierItemRow &r, int c) const
    {
        // a row with a quantity stands out whole
        if (r.balance > 0)
            return QToolTip::palette().color(QPalette::ToolTipBase);
        const bool withCurrency = !r.shelf.isEmpty();
        switch (c) {
        case Qty:
        case Price: return QColor(Qt::white);
        case Cost:
            if (list->mode() == EntryMode::Purchase && withCurrency)
                return QColor(Qt::lightGray);
            return QColor(Qt::white);
        case CurrCost: return withCurrency ? QColor(Qt::white) : QColor(Qt::lightGray);
        case Balance:
        case CommitIn:
        case CommitOut: return QColor(0xCC, 0xFF, 0xFF);   // aqua, softened for reading
        case LpCost:
        case LpDate: return QColor(0xCC, 0xFF, 0xCC);      // lime, softened
        default: return {};
        }
    }
    // Row numbers hold only until the next reload(), as sorting and filtering can move the rows;
    // plulinkid is what identifies an item to the list.
    std::vector<SupplierItemRow> m_rows;
};

// Builds the widgets but leaves the screen idle: Build, OK and Print start disabled, and the grid,
// filter and sort box stay hidden until BitBtn5Click(). m_list does not exist yet, so nothing in
// here may run a handler that uses it.
TdlgSupplierItem::TdlgSupplierItem(TdmStkMain &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setWindowTitle("Item Entry Screen");
    auto *outer = new QVBoxLayout(this);
    Label1 = ui::makeLabel(this, "Label1", QString());
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    Label1->setFont(bold);
    outer->addWidget(Label1);

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    RadioGroup1 = ui::make<QGroupBox>(this, "RadioGroup1");
    RadioGroup1->setTitle("Option Selection");
    auto *options = new QVBoxLayout(RadioGroup1);
    AllItems = ui::make<QRadioButton>(RadioGroup1, "AllItems");
    AllItems->setText("All Items");
    SupplierItems = ui::make<QRadioButton>(RadioGroup1, "SupplierItems");
    SupplierItems->setText("Supplier Items");
    options->addWidget(AllItems);
    options->addWidget(SupplierItems);
    left->addWidget(RadioGroup1);
    BitBtn5 = ui::makeButton(this, "BitBtn5", "Build");
    BitBtn5->setIcon(ui::themeIcon({"system-run", "view-refresh"}, QStyle::SP_BrowserReload));
    BitBtn5->setEnabled(false);
    left->addWidget(BitBtn5);
    BitBtn4 = ui::makeButton(this, "BitBtn4", "Filteration");
    BitBtn4->setIcon(ui::themeIcon({"edit-find", "system-search"}, QStyle::SP_FileDialogContentsView));
    BitBtn4->hide();
    left->addWidget(BitBtn4);
    left->addSpacing(12);
    Label3 = ui::makeLabel(this, "Label3", "Sort By :-");
    ComboBox1 = ui::make<QComboBox>(this, "ComboBox1");
    // Filling the empty box selects its first entry and signals a change. The signal is connected
    // only further down, so ComboBox1Change() does not run while there is no list.
    ComboBox1->addItems(documents::SupplierItem::SortItems);
    Label3->hide();
    ComboBox1->hide();
    left->addWidget(Label3);
    left->addWidget(ComboBox1);
    left->addSpacing(12);
    cbSNTracking = ui::make<QCheckBox>(this, "cbSNTracking");
    cbSNTracking->setText("S/N Tracking");
    cbSNTracking->hide();
    left->addWidget(cbSNTracking);
    left->addStretch(1);
    body->addLayout(left);

    wwDBGrid1 = ui::make<QTableView>(this, "wwDBGrid1");
    m_model = new SupplierItemModel(this);
    wwDBGrid1->setModel(m_model);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(wwDBGrid1->fontMetrics().height() + 6);
    wwDBGrid1->verticalHeader()->hide();
    wwDBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    // Column widths are counted in characters and turned into pixels by the width of a zero, plus
    // 12. With a zero 8 pixels wide, the 15 characters of "Sku Code" give 15 * 8 + 12 = 132.
    const int charWidth = wwDBGrid1->fontMetrics().horizontalAdvance('0');
    for (int c = 0; c < ColumnCount; ++c)
        wwDBGrid1->setColumnWidth(c, Columns[c].width * charWidth + 12);
    wwDBGrid1->hide();
    body->addWidget(wwDBGrid1, 1);

    auto *right = new QVBoxLayout;
    // the counter under its caption: the rows shown of the rows built
    right->addWidget(ui::makeLabel(this, "Label4", "Item # :"));
    Label2 = ui::makeLabel(this, "Label2", "#Items:0/0");
    right->addWidget(Label2);
    right->addStretch(1);
    lblHint = ui::makeLabel(this, "lblHint", "[F8] Price Change");
    lblHint->hide();
    right->addWidget(lblHint);
    BitBtn7 = ui::makeButton(this, "BitBtn7", "Print");
    BitBtn7->setIcon(ui::themeIcon({"document-print", "printer"}, QStyle::SP_FileIcon));
    BitBtn7->setEnabled(false);
    right->addWidget(BitBtn7);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1->setIcon(ui::themeIcon("emblem-ok-symbolic", QStyle::SP_DialogOkButton));
    BitBtn1->setEnabled(false);
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Cancel");
    BitBtn2->setIcon(ui::themeIcon("window-close-symbolic", QStyle::SP_DialogCancelButton));
    right->addWidget(BitBtn1);
    right->addWidget(BitBtn2);
    body->addLayout(right);
    outer->addLayout(body, 1);

    // toggled also fires for the setChecked() in SetMode(), not just for a click. After a build
    // the group is disabled, so the user cannot bring Build back this way.
    connect(AllItems, &QRadioButton::toggled, this, [this] { BitBtn5->setEnabled(true); });
    connect(SupplierItems, &QRadioButton::toggled, this, [this] { BitBtn5->setEnabled(true); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    // Enter stores the typed value and goes on to the next cell to key
    connect(wwDBGrid1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Enter in an editor ends with SubmitModelCache; other ways of leaving it, such as
                // Tab or Escape, carry other hints and are left to Qt. The move waits for the next
                // turn of the event loop, so the view has finished closing the editor before the
                // current cell changes.
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    QTimer::singleShot(0, this, [this] { MoveToNextCell(); });
            });
    // Covers Enter on a cell without an open editor, which the connection above does not see.
    wwDBGrid1->installEventFilter(this);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Added to the dialog itself, so F8 does not depend on the grid having the focus. It exists in
    // every mode; Action1Execute() checks whether it applies.
    auto *f8 = new QAction(this);
    f8->setObjectName("Action1");
    f8->setShortcut(QKeySequence(Qt::Key_F8));
    addAction(f8);
    connect(f8, &QAction::triggered, this, [this] { Action1Execute(); });
    resize(1200, 680);
}

TdlgSupplierItem::~TdlgSupplierItem() = default;

// Creates m_list, which all the button handlers and list() dereference, so it comes before exec().
// The list is constructed with m_his, which is why the history database must be set earlier.
void TdlgSupplierItem::SetMode(EntryMode mode, const QString &docId, const QString &code, const QString &name,
                               const QString &store, const QString &priceLevel)
{
    m_mode = mode;
    m_docId = docId;
    m_supplier = code;
    m_store = store;
    m_priceLevel = priceLevel;
    Filter = {};
    // Cleared before the assignment below destroys a former list, so the model never points to a
    // dead one.
    m_model->list = nullptr;
    m_list = std::make_unique<documents::SupplierItem>(mode, m_dm.app(), m_dm.stk(), m_his);
    m_model->list = m_list.get();
    m_model->costTitle = mode == EntryMode::Purchase ? "Order Cost" : QString::fromLatin1(Columns[Cost].title);
    BitBtn5->setToolTip(store);
    const bool stockTake = mode == EntryMode::StockTake;
    Label1->setText((stockTake ? "Store : " : "Supplier : ") + code + " - " + name);
    // a stock take offers the store's prepared items, nothing to choose
    if (stockTake) {
        AllItems->setChecked(true);
        RadioGroup1->setEnabled(false);
        // Set directly as well, since toggled is not sent when "All Items" was already checked.
        BitBtn5->setEnabled(true);
    }
    const ini::IniFile setup(SetupIni());
    // Kept for WriteLines() in BitBtn1Click(). A missing key reads as empty and gives false, as
    // does any mode but receiving; a small "y" counts like "Y".
    m_showSellingPrice =
        mode == EntryMode::Receiving && setup.readString("GENERAL", "SHOW_SELLING_PRICE", QString()).toUpper() == "Y";
    lblHint->setVisible(mode == EntryMode::Receiving);
    // Drops rows copied from a former list, so the rows and the list pointer belong together
    // again.
    m_model->reload();
}

bool TdlgSupplierItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wwDBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {   // an open editor takes its own keys
            MoveToNextCell();
            // The key ends here; passed on, Enter could reach the dialog and press its default
            // button.
            return true;
        }
    }
    return ui::ModalDialog::eventFilter(watched, event);
}

// Looks to the right of the current cell and skips hidden and read-only columns. From Qty (9) it
// goes to Cost (10) when that is visible and editable; with nothing left in the row it goes to Qty
// of the next one, and on the last row it stays put.
void TdlgSupplierItem::MoveToNextCell()
{
    const QModelIndex at = wwDBGrid1->currentIndex();
    if (!at.isValid())
        return;
    const auto editable = [this](int row, int column) {
        return !wwDBGrid1->isColumnHidden(column) &&
               (m_model->flags(m_model->index(row, column)) & Qt::ItemIsEditable);
    };
    for (int c = at.column() + 1; c < ColumnCount; ++c)
        if (editable(at.row(), c)) {
            wwDBGrid1->setCurrentIndex(m_model->index(at.row(), c));
            return;
        }
    if (at.row() + 1 < m_model->rowCount())
        wwDBGrid1->setCurrentIndex(m_model->index(at.row() + 1, Qty));
}

namespace {

// The screen opens only for a saved document on hold.
bool heldDocument(const documents::LedgerHeader &header, const QString &id)
{
    // A header with an empty id counts as not found, just like an empty reference.
    if (id.isEmpty() || header.id.isEmpty()) {
        ui::showError("Not Found !\r\nReference No. not exist.");
        return false;
    }
    // Trimmed, so a status padded with blanks still matches.
    if (header.status.trimmed() != "H") {
        ui::showError("Edit Denied !\r\nOnly Hold document can edit.");
        return false;
    }
    return true;
}

} // namespace

bool TdlgSupplierItem::ShowPrepared(TdmStkMain &dm, db::Database his, const QString &id, QWidget *parent)
{
    const documents::LedgerHeader header = dm.Header(id);
    if (!heldDocument(header, id))
        return false;
    TdlgSupplierItem screen(dm, parent);
    screen.SetHistory(his);
    const QString store = header.storeFrom.trimmed();
    // The store takes the supplier's place: it is passed both as the code for the caption and as
    // the store whose items are built.
    screen.SetMode(EntryMode::StockTake, id, store, documents::SupplierItem::StoreName(dm.sys(), store), store);
    return screen.exec() == QDialog::Accepted;
}

bool TdlgSupplierItem::Show(TdmStkMain &dm, const QString &id, EntryMode mode, const QString &priceLevel,
                            QWidget *parent)
{
    const documents::LedgerHeader header = dm.Header(id);
    if (!heldDocument(header, id))
        return false;
    // BitBtn5Click() passes this code to Build(), so a blank one is turned away before the window
    // is made.
    if (header.supplier.trimmed().isEmpty()) {
        ui::showError("Supplier Code Empty !\r\nPlease key in the supplier code.");
        return false;
    }
    TdlgSupplierItem screen(dm, parent);
    const QString code = header.supplier.trimmed();
    // the screen's list is made by SetMode: the name is read beforehand
    const QString name = documents::SupplierItem(mode, dm.app(), dm.stk()).SupplierName(code);
    screen.SetMode(mode, id, code, name, header.storeFrom.trimmed(), priceLevel);
    return screen.exec() == QDialog::Accepted;
}

// Meant to run once after SetMode(): at the end it disables the options and its own button. From
// then on the rows change through sorting, filtering and typing.
void TdlgSupplierItem::BitBtn5Click()
{
    if (!AllItems->isChecked() && !SupplierItems->isChecked())
        return;
    BitBtn1->setEnabled(true);
    BitBtn7->setEnabled(true);
    // the user's item links already narrow the list; the filter stays off
    if (UserLinkType != 0)
        BitBtn4->setEnabled(false);
    const documents::ItemOption option =
        SupplierItems->isChecked() ? documents::ItemOption::SupplierItems : documents::ItemOption::AllItems;
    {
        ui::ProgressScope progress(QStringLiteral("...Please Wait..."), this);
        progress.setRange(0, 3);
        progress.step();
        ui::RunGuarded([&] {
            // a stock take builds the list of the window's store
            m_list->Build(option, m_mode == EntryMode::StockTake ? m_store : m_supplier, m_list->HeaderOf(m_docId),
                          documents::ItemLinks::OfUser());
        });
        progress.step();
        // Comes before reload(), because it replaces the stock figures without telling the view;
        // the reset afterwards makes the cells read them.
        setColumns();
        progress.step();
    }
    m_model->reload();
    wwDBGrid1->show();
    showCounter();
    RadioGroup1->setEnabled(false);
    BitBtn5->setEnabled(false);
    // Shows the button without enabling it, so for a user with item links it appears greyed out.
    BitBtn4->show();
    Label3->show();
    ComboBox1->show();
    ComboBox1->setCurrentIndex(0);
    cbSNTracking->setVisible(m_mode == EntryMode::StockTake);
    wwDBGrid1->setFocus();
    // Starts on the first quantity, so typing can begin at once. This must follow reload(), which
    // clears the current cell, and an empty result has no cell to choose.
    if (m_model->rowCount() > 0)
        wwDBGrid1->setCurrentIndex(m_model->index(0, Qty));
}

// Decides the columns from the mode, the chosen option and the setup file. With none of the setup
// keys present, a purchase order of supplier items shows Sku, Desc, Qty, Cost and CurrCost,
// receiving shows the first four, and a stock take only Sku, Desc and Qty.
void TdlgSupplierItem::setColumns()
{
    const ini::IniFile setup(SetupIni());
    auto general = [&](const char *key) { return setup.readString("GENERAL", key, QString()).trimmed().toUpper(); };
    const bool purchase = m_mode == EntryMode::Purchase;
    // The two purchase keys are switched on by "T", while SHOW_ATTR_SIZE below takes "Y" and
    // applies in every mode. Any other value, or a missing key, leaves the columns hidden.
    const bool lastPurchase = purchase && general("SHOW_LPCOST_LPDATE_PURCHASE") == "T";
    const bool balances = purchase && general("SHOW_BALANCE_COMMIT_IN_OUT_PURCHASE") == "T";
    const bool attrSize = general("SHOW_ATTR_SIZE") == "Y";
    m_model->figures.clear();
    // The figures are read only when a column will show them. Print passes the same hash on, so
    // without these columns the listing gets no stock figures either.
    if (lastPurchase || balances)
        ui::RunGuarded([&] { m_model->figures = m_list->StockFiguresAt(m_store); });
    bool shown[ColumnCount];
    // Everything starts visible and the rules below switch columns off, so a newly added column
    // shows in every mode until a rule here covers it.
    std::fill(std::begin(shown), std::end(shown), true);
    for (int c : {Brand, Category, Group, Dept, Shelf, Price})
        shown[c] = false;
    shown[Attr] = shown[Size] = attrSize;
    shown[Balance] = shown[CommitIn] = shown[CommitOut] = balances;
    shown[LpCost] = shown[LpDate] = lastPurchase;
    // "Curr. Cost" belongs to a purchase order of the supplier's items
    shown[CurrCost] = purchase && SupplierItems->isChecked();
    // a stock take keys counted quantities, no costs
    if (m_mode == EntryMode::StockTake)
        shown[Cost] = false;
    for (int c = 0; c < ColumnCount; ++c)
        wwDBGrid1->setColumnHidden(c, !shown[c]);
}

void TdlgSupplierItem::showCounter()
{
    Label2->setText(m_list->Counter());
}

// Sorts the list first and copies its rows afterwards; the other way round the grid would keep the
// old order.
void TdlgSupplierItem::ComboBox1Change()
{
    const QString item = ComboBox1->currentText();
    m_list->SortBy(item);
    // the chosen classification becomes the only one shown
    const struct {
        const char *item;
        int column;
    } shownBy[] = {{"Brand", Brand}, {"Category", Category}, {"Group", Group}, {"Department", Dept}, {"Shelf", Shelf}};
    // Each of the five is set either way: going from Shelf to Brand shows Brand and hides Shelf,
    // and an entry not in this table hides all five.
    for (const auto &s : shownBy)
        wwDBGrid1->setColumnHidden(s.column, item != QLatin1String(s.item));
    m_model->reload();
}

void TdlgSupplierItem::BitBtn4Click()
{
    // Filter outlives the dialog, so the same state is passed each time it opens, until SetMode()
    // clears it. Rows and counter are renewed however the dialog was closed.
    TdlgFilteration dialog(*m_list, Filter, this);
    dialog.exec();
    m_model->reload();
    showCounter();
}

void TdlgSupplierItem::Action1Execute()
{
    // There may be no current cell, for instance after a sort or filter has reset the model; F8
    // then only returns the focus to the grid.
    const QModelIndex at = wwDBGrid1->currentIndex();
    if (m_mode == EntryMode::Receiving && at.isValid())
        TdlgPriceChange::Execute(m_dm.app(), m_model->row(at.row()), this);
    wwDBGrid1->setFocus();
}

// Only the preparation is guarded; when it fails, listing may be null and the early return keeps
// exec() from using it. The serials are fetched only for a stock take with the box ticked.
void TdlgSupplierItem::BitBtn7Click()
{
    std::unique_ptr<TdlgSupplierItemDoc> listing;
    if (!ui::RunGuarded([&] {
            const bool serials = m_mode == EntryMode::StockTake && cbSNTracking->isChecked();
            listing = std::make_unique<TdlgSupplierItemDoc>(
                m_mode, m_list->Rows(), m_model->figures, ComboBox1->currentText(), m_list->FilterCriteria(),
                this, serials, serials ? m_list->SerialsByItem() : QHash<QString, QStringList>{});
        }))
        return;
    listing->exec();
}

void TdlgSupplierItem::BitBtn1Click()
{
    // a quantity still being typed in the grid counts
    if (QWidget *editor = QApplication::focusWidget();
        editor && editor != wwDBGrid1 && wwDBGrid1->isAncestorOf(editor)) {
            // Commits through the delegate, which runs setData() before the lines are written.
            // closeEditor is sent without a hint, so the handler for Enter does not move to
            // another cell.
            emit wwDBGrid1->itemDelegate()->commitData(editor);
            emit wwDBGrid1->itemDelegate()->closeEditor(editor);
        }
    Label2->setText("...Writing...");
    bool written = false;
    // written stays false when WriteLines() throws as well as when it returns false. In both cases
    // the window stays open with the typed values, and the counter replaces the "Writing" text.
    ui::RunGuarded([&] { written = m_list->WriteLines(m_dm, m_docId, "H", m_priceLevel, m_showSellingPrice); });
    if (written) {
        accept();
        return;
    }
    showCounter();
}

// Hidden columns are set by setColumns(), so before the first build all 18 titles come back. The
// cost title follows the mode: "Order Cost" for a purchase order.
QStringList TdlgSupplierItem::VisibleColumns() const
{
    QStringList shown;
    for (int c = 0; c < ColumnCount; ++c)
        if (!wwDBGrid1->isColumnHidden(c))
            shown << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return shown;
}
