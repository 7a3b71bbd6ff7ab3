/*
 * Shows and edits the product master: a browse grid with a column filter, and a record page whose
 * sub pages hold one item with its prices, suppliers, store levels and shelves. The constructor
 * reads the switches, creates the data module, builds the pages over its open datasets and only
 * then applies rights and attaches the dataset handlers, an order later steps depend on. Bound
 * controls write straight into tblStock; saving passes through ItemPosting to the record rules,
 * which ask the window for its unbound controls through callbacks, and returns through ItemPosted.
 * Display switches find their controls by caption, so captions and object names serve as keys. On
 * closing, the datasets go before the widgets that showed them.
 */
#include "items/frm_Stock.h"
#include "platform/numbers/Numbers.h"
#include "items/frm_Stock_CS.h"

#include "items/ItemCommands.h"
#include "items/StockListing.h"
#include "items/ItemRules.h"
#include "items/dlg_StockChange.h"
#include "items/frm_Stock_Pkg.h"
#include "items/PriceLevelRules.h"
#include "items/dlg_StockOfferPrice.h"
#include "items/dlg_ImportPrice.h"

#include "platform/db/Field.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/PageShown.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/CommandRights.h"
#include "shell/Clock.h"
#include "shell/FeatureRegistry.h"
#include "shell/LookDlg.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/SiblingPrograms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include "platform/ui/WrapRow.h"
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor, so it is null while no item window exists;
// test it before use.
TfrmStock *frmStock = nullptr;
QString ActiveItemWindow;

namespace {

using ui::EditorKind;

ui::GridColumn ro(const QString &field, const QString &caption, int width)
{
    return ui::column(field, caption, width, EditorKind::ReadOnly);
}

// Paints a column's cells on a colour of their own and leaves everything
// else (editors, check boxes) to the delegate the grid had.
class ShadeDelegate : public QStyledItemDelegate {
public:
    // The inner delegate is borrowed, not owned, and must live as long as this one. An invalid
    // colour means "leave as it is", so a column can get a background, a text colour or both.
    ShadeDelegate(QAbstractItemDelegate *inner, QColor back, QColor text, QObject *parent)
        : QStyledItemDelegate(parent), m_inner(inner), m_back(back), m_text(text)
    {
    }
    // The background is filled first and the inner delegate paints over it; the other order would
    // cover the text. Selected cells skip the fill so that the selection stays visible. The option
    // is copied because the text colour is changed in its palette and the original is const.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        if (m_back.isValid() && !(option.state & QStyle::State_Selected))
            painter->fillRect(option.rect, m_back);
        if (m_text.isValid())
            o.palette.setColor(QPalette::Text, m_text);
        m_inner->paint(painter, o, index);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_inner->createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        m_inner->setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        m_inner->setModelData(editor, model, index);
    }
    // Clicks on a check box cell arrive here, not in an editor, so they too must reach the inner
    // delegate or the box would not react.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        return m_inner->editorEvent(event, model, option, index);
    }

private:
    QAbstractItemDelegate *m_inner;
    QColor m_back, m_text;
};

// Finds columns by field name, so their order in the grid does not matter. A column that already
// has a delegate gets it wrapped, not replaced, which keeps its drop-down or check box working.
// Shading the same column twice nests the delegates: the inner one paints last, so the colour of
// the earlier call wins. The lists passed for one grid therefore should not overlap.
void shade(QTableView *grid, const QStringList &fields, QColor back, QColor text = QColor())
{
    const ui::DatasetModel *model = ui::gridModel(grid);
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!fields.contains(model->column(c).field))
            continue;
        QAbstractItemDelegate *inner = grid->itemDelegateForColumn(c);
        if (!inner)
            inner = grid->itemDelegate();
        grid->setItemDelegateForColumn(c, new ShadeDelegate(inner, back, text, grid));
    }
}

// Sets the state both ways: false shows the columns again. When two calls name the same field, the
// later one decides.
void hideColumns(QTableView *grid, const QStringList &fields, bool hidden)
{
    const ui::DatasetModel *model = ui::gridModel(grid);
    for (int c = 0; c < model->columnCount(); ++c)
        if (fields.contains(model->column(c).field))
            grid->setColumnHidden(c, hidden);
}

// Blank values are kept as empty strings, so the list is as long as the rows. Callers rely on this
// to pair a list of codes with a list of descriptions by index.
QStringList column(const std::vector<db::Row> &rows, int index)
{
    QStringList list;
    for (const db::Row &r : rows)
        list << r.value(index).toString().trimmed();
    return list;
}

// Copies the named fields of an open dataset from first to last row and leaves the cursor on the
// first row, wherever it stood before. The result is a snapshot: a list filled from it does not
// follow later changes of the dataset.
std::vector<db::Row> rowsOf(db::Dataset &d, const QStringList &fields)
{
    std::vector<db::Row> rows;
    for (d.first(); !d.eof(); d.next()) {
        db::Row r;
        for (const QString &f : fields)
            r << d.fieldByName(f).asVariant();
        rows.push_back(r);
    }
    d.first();
    return rows;
}

// The layout must stay a QGridLayout, since callers fetch it with a static_cast that checks
// nothing.
QGroupBox *group(QWidget *parent, const QString &name, const QString &title)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(name);
    new QGridLayout(g);
    return g;
}

// Puts widgets side by side and lets only line edits and combo boxes without a width limit grow.
// Fix a width before calling: setFixedWidth lowers the maximum width, and that is what the test
// sees. For example the free barcode edit takes the room beside its button, while the attribute
// edit, fixed at 12 digits, keeps its size.
QWidget *pair(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets) {
        const bool stretches = x->maximumWidth() == QWIDGETSIZE_MAX &&
                               (qobject_cast<QLineEdit *>(x) || qobject_cast<QComboBox *>(x));
        l->addWidget(x, stretches ? 1 : 0);
    }
    return w;
}

const QString ReadOnlyDate = QStringLiteral("dd/mm/yyyy hh:nn:ss");

} // namespace

// ---- creation ------------------------------------------------------------------------

TfrmStock::TfrmStock() : TfrmFileMain("Product Master")
{
    setObjectName("frmStock");
    {
        const ini::IniFile setup(SetupIni());
        const ini::IniFile registry(RegisterIni());
        // The switches must be read before the data module is made: it keeps a reference to
        // m_switches, not a copy, and takes its settings from there.
        m_switches.Read(setup, registry);
        m_display = ReadDisplaySwitches(setup);
        ATTRIBUTE_SIZE = setup.readString("GENERAL", "ATTRIBUTE_SIZE", "F");
        DEFAULT_TRIM_SEARCH = setup.readString("GENERAL", "DEFAULT_TRIM_SEARCH", "P");
    }
    SnTrackingDefault = m_switches.SN_TRACKING;
    ShelfDigits = m_switches.AUTO_COPY_SHELF_DIGIT;

    m_dm = std::make_unique<TdmStock>(m_switches);
    // Both global pointers are set before the pages are built, so code called during the build can
    // already reach the window and its data.
    dmStock = m_dm.get();
    frmStock = this;

    db::Table &stock = *m_dm->tblStock;
    setDataSource(&stock);
    LDlgTrim->DefaultMatch = DEFAULT_TRIMING_SEARCH_RECORD;

    // the price columns name the side of the tax each price is on
    const Tax1Rate tax = m_dm->ReadTax1();
    // The two labels are opposites: with an inclusive tax M_PRICE is the price with tax and
    // M_GST_PRICE the one without, otherwise the reverse. They must be set before buildRecordPage,
    // because the price grid copies its headings from these labels when it is made.
    m_dm->tblStockPrice->fieldByName("M_PRICE").setDisplayLabel(tax.inclusive ? "Price Incl.TAX" : "Price Excl.TAX");
    m_dm->tblStockPrice->fieldByName("M_GST_PRICE")
        .setDisplayLabel(tax.inclusive ? "Price Excl.TAX" : "Price Incl.TAX");

    buildBrowsePage();
    buildRecordPage();
    // Needs the finished pages, as it looks controls up in the caption maps that the page builders
    // fill.
    applyCreationSwitches();

    EditGST->setText(tax.rate);
    cbInclGST->setChecked(tax.inclusive);
    // True only if the prices include the tax and the switch is "T". The itemTax callback then
    // leaves the tax in when profit is measured.
    ProfitInclTax = tax.inclusive && m_switches.ITEM_PROFIT_INCL_TAX == "T";
    ConnectPriceRules();

    // Must follow the page builders, because it searches for their controls, and precede
    // ConnectItemRules, which copies the PriceRightDenied set here. AutoPriceLevels on the next
    // line is copied there as well.
    applyRights();
    AutoPriceLevels = m_dm->AutoPriceLevels();
    cxButton2->setEnabled(m_switches.STOCK_LOG == "T");
    Button1->setEnabled(m_switches.ALLOW_TO_EDIT_ATTR_SIZE_FIELDS == "T" && UserHasAccess("CHGMAS"));

    stock.beforePost = [this](db::Dataset &) { ItemPosting(); };
    stock.afterPost = [this](db::Dataset &) { ItemPosted(); };
    stock.afterCancel = [this](db::Dataset &) {
        if (m_switches.PRESS_EDIT_TO_CHANGE_DETAIL == "T")
            SetDetailLocked(true);
    };
    stock.afterScroll = [this](db::Dataset &) { ItemAfterScroll(); };
    const auto previousInsert = stock.beforeInsert;
    // The handler already on the table is kept and called first. If it throws, the insert stops
    // before the window is unlocked or moved to another page.
    stock.beforeInsert = [this, previousInsert](db::Dataset &d) {
        if (previousInsert)
            previousInsert(d);
        if (m_switches.PRESS_EDIT_TO_CHANGE_DETAIL == "T")
            SetDetailLocked(false);
        // The pages are switched before the insert begins. Switching the sub page runs
        // changeSubPage, which posts a record in edit mode; done after the insert, it would try to
        // save the still empty new item. The focus comes last because a control on a hidden page
        // or in a disabled panel cannot take it.
        PageControl1->setCurrentWidget(TabSheet2);
        PageControl3->setCurrentWidget(TabSheet6);
        DBEdit1->setEnabled(true);
        DBEdit1->setFocus();
    };
    // Once the new record exists the code box is enabled again, since a save of the previous
    // record turns it off in ItemPosting, and its text is reloaded from the new record's field.
    stock.afterInsert = [this](db::Dataset &) {
        DBEdit1->setEnabled(true);
        DBEdit1->RefreshFromField();
    };
    unsavedRecords().watch(stock, ui::OnClose::Ask);

    // With the switch at "T" the window starts locked and Edit or a new item unlocks it; with
    // another value it starts open.
    SetDetailLocked(m_switches.PRESS_EDIT_TO_CHANGE_DETAIL == "T");
    PageControl1->setCurrentWidget(TabSheet2);
    PageControl3->setCurrentWidget(TabSheet6);
    LoadBirPanel();
    // Comes after applyRights and AutoPriceLevels because their results are copied into the rules
    // here. The commands are made last, when the pages and datasets they work with exist.
    ConnectItemRules();
    InstallEntryRules();
    InstallPackageCommands(*this);
    new ItemCommands(*this);   // the tools' commands, owned by the window
}

TfrmStock::~TfrmStock()
{
    // The test keeps a second window's pointer intact if that one has taken over frmStock in the
    // meantime.
    if (frmStock == this)
        frmStock = nullptr;
    // the commands' datasets follow the item: they go before the data module
    delete findChild<ItemCommands *>(QString(), Qt::FindDirectChildrenOnly);
    // the grids let go of the datasets before the data module goes
    for (QTableView *v : findChildren<QTableView *>())
        v->setModel(nullptr);
    for (TDBNavigator *n : findChildren<TDBNavigator *>())
        n->setDataSource(nullptr);
    // The child widgets are destroyed later, by the base class, so they must be detached by now.
    // Resetting by hand also ends the data module while m_switches, which it refers to, is
    // certainly still there.
    m_dm.reset();
}

void TfrmStock::buildBrowsePage()
{
    db::Table &stock = *m_dm->tblStock;
    // This order is what columns without a position switch fall back on. Columns are found by
    // field name later, so moving one here changes its place and nothing else.
    std::vector<ui::GridColumn> columns = {
        ro("M_PLUCODE", "SKU Code", 16),     ro("M_DESC", "Description", 32),
        ro("M_ODESC", "Other Description", 32), ro("M_SHORTDESC", "Short Description", 20),
        ro("M_COLOR", "Attribute", 9),       ro("M_SIZE", "Size", 9),
        ui::GridColumn{"M_TYPE", "SKU Type", 20, {}, EditorKind::DropDown, ItemTypeCodes(), ItemTypeWords()},
        ro("M_BARCODE", "Barcode", 20),      ro("M_ALU", "ALU", 20),
        ro("M_BRAND", "Brand", 6),           ro("M_CATEGORY", "Category", 6),
        ro("M_DEPARTMENT", "Dept.", 6),      ro("M_GROUP", "Group", 6),
        ro("M_STOCKPACK", "Pack", 6),        ro("M_ORDERCOST", "Order Cost", 10),
        ro("M_UNITCOST", "Unit Cost", 10),   ro("M_PROMCODE", "Promotion", 10),
        ro("M_MIN_PRICE", "Min Price", 10),  ro("M_GST_CODE_INPUT", "Input Tax", 10),
        ro("M_GST_CODE_OUTPUT", "Output Tax", 10), ro("M_DEFAULT_SUPPLIER", "DefSupp", 6)};
    // the positions of the column switches order the first eighteen columns
    const ini::IniFile setup(SetupIni());
    // Pairs a column with its configured position, or with the default of the switch when the
    // setup file has none. Equal positions are allowed: the sort is stable, so they keep the order
    // of the switch table. With A at 3, B at 1 and C at 3 the grid shows B, A, C. A switch whose
    // field is not among the columns adds nothing.
    std::vector<std::pair<int, ui::GridColumn>> placed;
    for (const BrowseColumnSwitch &s : BrowseColumnSwitches()) {
        const int position = setup.readInteger("STOCK_MODULE_POSITION", s.key, s.position, 0, int(columns.size()));
        for (const ui::GridColumn &c : columns)
            if (c.field == s.field)
                placed.push_back({position, c});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<ui::GridColumn> ordered;
    for (const auto &p : placed)
        ordered.push_back(p.second);
    // Columns that no switch names follow at the end, so a missing switch cannot make a column
    // disappear.
    for (const ui::GridColumn &c : columns)
        if (std::none_of(ordered.begin(), ordered.end(), [&](const ui::GridColumn &o) { return o.field == c.field; }))
            ordered.push_back(c);
    for (ui::GridColumn &c : ordered)
        if (c.editor == EditorKind::DropDown)
            c.editor = EditorKind::DropDown;   // shown as words; the grid is read-only

    wwDBGrid1 = ui::makeDataGrid(TabSheet1, "wwDBGrid1", stock, ordered);
    wwDBGrid1->setWordWrap(false);
    wwDBGrid1->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: %1; }")
                                 .arg(ui::fromBgr(13692654).name()));
    // A double click opens the item on its record page. It moves to the Information page only with
    // the right to see it; otherwise the sub page stays as it is.
    connect(wwDBGrid1, &QTableView::doubleClicked, this, [this] {
        PageControl1->setCurrentWidget(TabSheet2);
        if (m_rightInfo)
            PageControl3->setCurrentWidget(TabSheet6);
    });
    // Needs wwDBGrid1, because it hides columns of that grid.
    ApplyBrowseColumns();

    // the column filter
    auto *filter = group(TabSheet1, "pnlColumnFilter", "Column Filter");
    auto *fg = static_cast<QGridLayout *>(filter->layout());
    // Box and list are references to the window's member pointers, which are filled in here. A
    // list entry shows code and description but carries the trimmed code as its data, and the
    // filter reads that data, so the shown text may change freely.
    const auto addFilter = [&](int row, const QString &caption, const QString &boxName, const QString &listName,
                               QCheckBox *&box, QComboBox *&list, const std::vector<db::Row> &rows) {
        box = ui::makeCheckBox(filter, boxName, caption);
        list = ui::make<QComboBox>(filter, listName);
        list->setMinimumContentsLength(22);
        for (const db::Row &r : rows)
            list->addItem(r.value(0).toString().trimmed() + "  " + r.value(1).toString().trimmed(),
                          r.value(0).toString().trimmed());
        fg->addWidget(box, row, 0);
        fg->addWidget(list, row, 1);
    };
    addFilter(0, "Brand", "CheckBox1", "DBLookupCombo1", CheckBox1, DBLookupCombo1,
              rowsOf(*m_dm->tblBrand, {"M_CODE", "M_DESC"}));
    addFilter(1, "Category", "CheckBox2", "DBLookupCombo2", CheckBox2, DBLookupCombo2,
              rowsOf(*m_dm->tblCategory, {"M_CODE", "M_DESC"}));
    addFilter(2, "Group", "CheckBox3", "DBLookupCombo3", CheckBox3, DBLookupCombo3,
              rowsOf(*m_dm->tblGroup, {"M_CODE", "M_DESC"}));
    addFilter(3, "Department", "CheckBox4", "DBLookupCombo4", CheckBox4, DBLookupCombo4,
              rowsOf(*m_dm->tblDepartment, {"M_CODE", "M_DESC"}));
    addFilter(4, "SKU Type", "CheckBox5", "DBLookupCombo5", CheckBox5, DBLookupCombo5, {});
    // The first two characters of an entry are the type code: "CS Attribute & Size" is stored
    // under "CS". ItemEntry cuts the code from the shown text in the same way, so a new entry must
    // begin with its two-letter code.
    const QStringList typeItems = {"NM Normal Item",       "CS Attribute & Size", "HM Un-Countable Package",
                                   "CP Countable Package", "PP SKU With Price",   "PW SKU With Weight",
                                   "SI Non Invenotory Item", "NF Non Found SKU"};
    for (const QString &t : typeItems)
        DBLookupCombo5->addItem(t, t.left(2));
    addFilter(5, "Default Supplier", "CheckBox8", "wwDBLookupCboSupp", CheckBox8, wwDBLookupCboSupp,
              rowsOf(*m_dm->qrySupplier, {"M_CODE", "M_DESC"}));
    btnApplyFilter = ui::makeButton(filter, "btnApplyFilter", "Apply Filter");
    fg->addWidget(btnApplyFilter, 6, 1, Qt::AlignRight);
    fg->setRowStretch(7, 1);
    connect(btnApplyFilter, &QPushButton::clicked, this, [this] { ApplyColumnFilter(); });
    // Ticking or clearing a box applies the filter at once, also when done by code, since toggled
    // reports both. Choosing another list entry does not; that takes the Apply Filter button or a
    // change of tick.
    for (QCheckBox *b : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox8})
        connect(b, &QCheckBox::toggled, this, [this] { ApplyColumnFilter(); });

    auto *row = new QHBoxLayout;
    row->addWidget(wwDBGrid1, 1);
    row->addWidget(filter, 0);
    // TabSheet1 arrives with a layout, and Qt refuses a second one on the same widget. Deleting
    // the layout leaves its widgets alone.
    delete TabSheet1->layout();
    auto *v = new QVBoxLayout(TabSheet1);
    v->setContentsMargins(4, 4, 4, 4);
    v->addLayout(row, 1);

    // the search box in the head panel
    Edit4 = ui::makeEdit(Panel1, "Edit4");
    Edit4->setPlaceholderText("Search ...");
    Edit4->setFixedWidth(220);
    // The position counts the items already in the head panel. The cast relies on that panel
    // having a horizontal box layout.
    static_cast<QHBoxLayout *>(Panel1->layout())->insertWidget(2, Edit4);
    connect(Edit4, &QLineEdit::returnPressed, this, [this] { NotAvailable("TfrmStock.ToolButton2Click"); });
}

void TfrmStock::buildRecordPage()
{
    TabSheet2 = ui::make<QWidget>(PageControl1, "TabSheet2");
    PageControl1->addTab(TabSheet2, "Record");
    auto *v = new QVBoxLayout(TabSheet2);
    v->setContentsMargins(4, 4, 4, 4);
    db::Table &stock = *m_dm->tblStock;

    Panel2 = ui::make<QWidget>(TabSheet2, "Panel2");
    auto *head = new QHBoxLayout(Panel2);
    head->setContentsMargins(0, 0, 0, 0);
    wwDBComboBox1 = ui::make<TDBCodeCombo>(Panel2, "wwDBComboBox1");
    wwDBComboBox1->setDataField(&stock, "M_TYPE", ItemTypeCodes(), ItemTypeWords());
    wwDBComboBox1->setMinimumContentsLength(20);
    // A second type list on the same field with four types only. It starts hidden, and a refused
    // type puts the focus on whichever of the two lists is visible.
    wwDBComboBox3 = ui::make<TDBCodeCombo>(Panel2, "wwDBComboBox3");
    wwDBComboBox3->setDataField(&stock, "M_TYPE", {"NM", "CS", "SI", "NF"},
                                {"Normal Item", "Attribute & Size", "Non Inventory Item", "Non Found PLU"});
    wwDBComboBox3->hide();
    DBEdit1 = ui::makeDBEdit(Panel2, "DBEdit1", stock, "M_PLUCODE");
    DBEdit1->setMaxLength(15);
    // a code of 15 characters; the description gets the room left, at least
    // 30 characters of it
    DBEdit1->setFixedWidth(DBEdit1->fontMetrics().averageCharWidth() * 18);
    // The item code can be typed only while a new item is entered: beforeInsert enables the box,
    // ItemPosting disables it again, and a refused save of a new item reopens it.
    DBEdit1->setEnabled(false);
    DBEdit2 = ui::makeDBEdit(Panel2, "DBEdit2", stock, "M_DESC");
    DBEdit2->setMaxLength(40);
    DBEdit2->setMinimumWidth(DBEdit2->fontMetrics().averageCharWidth() * 30);
    CheckBox7 = ui::makeCheckBox(Panel2, "CheckBox7", "Copy Mode");
    head->addWidget(new QLabel("SKU Type", Panel2));
    head->addWidget(wwDBComboBox1);
    head->addSpacing(12);
    head->addWidget(new QLabel("Sku Code", Panel2));
    head->addWidget(DBEdit1);
    head->addSpacing(12);
    head->addWidget(new QLabel("Description", Panel2));
    head->addWidget(DBEdit2, 1);
    head->addWidget(CheckBox7);
    v->addWidget(Panel2);

    PageControl3 = ui::make<QTabWidget>(TabSheet2, "PageControl3");
    // The page builders use PageControl3 as the parent of their pages, so it has to exist before
    // the first of them runs.
    PageControl3->addTab(buildInformationPage(), "Information");
    PageControl3->addTab(buildPriceLevelPage(), "Price Level");
    PageControl3->addTab(buildSupplierPage(), "Supplier Link");
    PageControl3->addTab(buildStoreOrderingPage(), "Store Ordering Status");
    PageControl3->addTab(buildStockInfoPage(), "Stock Information");
    PageControl3->addTab(buildShelfPage(), "Store Shelf Details");
    PageControl3->addTab(buildOtherPage(), "Other");
    PageControl3->addTab(buildIncomingPoPage(), "Incoming PO");
    v->addWidget(PageControl3, 1);
    // Connected after the pages are added. Adding the first tab already changes the current index,
    // and changeSubPage would run while the window is still half built.
    connect(PageControl3, &QTabWidget::currentChanged, this, [this](int index) { changeSubPage(index); });

    auto *foot = new QHBoxLayout;
    // the two stamps are shown, never typed
    auto *created = ui::makeEdit(TabSheet2, "edCreate");
    auto *changed = ui::makeEdit(TabSheet2, "edUpdate");
    for (QLineEdit *e : {created, changed}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(22, '0')));
    }
    // Clears both stamps when the table is closed or empty instead of reading fields without a
    // record. The two edits are captured as plain pointers; that holds because the destructor ends
    // the datasets before the window's children go.
    const auto showStamps = [this, created, changed](db::Dataset &d, db::Field *) {
        const bool any = d.active() && !d.isEmpty();
        created->setText(any ? d.fieldByName("M_CREATE").displayText() : QString());
        changed->setText(any ? d.fieldByName("M_UPDATE").displayText() : QString());
    };
    stock.onDataChange = showStamps;
    // Called once by hand, as the table is already open and need not report a change before the
    // window is first shown.
    showStamps(stock, nullptr);
    foot->addWidget(new QLabel("Date Create : ", TabSheet2));
    foot->addWidget(created);
    foot->addSpacing(16);
    foot->addWidget(new QLabel("Date Change :", TabSheet2));
    foot->addWidget(changed);
    foot->addStretch(1);
    v->addLayout(foot);
    v->addWidget(buildToolPanel());

    // Sub Page commands
    // a page a right shows is opened only with that right, asked whatever
    // reaches the entry (its shortcut too, while the page is hidden)
    const auto addCommand = [this](const QString &name, const QString &caption, const QKeySequence &key,
                                   std::function<void()> run, const QString &right = QString()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        rights::Command(a, {right}, this, std::move(run));
        // A shortcut limited to the widget and its children works only if the action is added to
        // that widget; being its child is not enough.
        addAction(a);
    };
    // FormShow and applyShowSwitches fetch "PriceLevel1" and "StoreOrderingStatus1" by these
    // object names and use the result without a null test, so a renamed action must be renamed
    // there too.
    addCommand("Information1", "Information", QKeySequence("Alt+1"), [this] { SubPageInformation(); });
    addCommand("PriceLevel1", "Price Level", QKeySequence("Alt+2"), [this] { SubPagePriceLevel(); }, "STKPRI");
    addCommand("SupplierLink1", "Supplier Link", QKeySequence("Alt+3"), [this] { SubPageSupplierLink(); }, "STKSUP");
    addCommand("StoreOrderingStatus1", "Store Ordering Status", QKeySequence("Alt+4"),
               [this] { SubPageStoreOrdering(); });
}

QWidget *TfrmStock::buildInformationPage()
{
    TabSheet6 = ui::make<QWidget>(PageControl3, "TabSheet6");
    db::Table &stock = *m_dm->tblStock;
    // on a short screen the page scrolls rather than squeezing its panels
    auto *scroll = ui::make<QScrollArea>(TabSheet6, "sbInformation");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *outer = new QVBoxLayout(TabSheet6);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    QWidget *const page = new QWidget(scroll);
    scroll->setWidget(page);
    auto *cols = new QHBoxLayout(page);
    cols->setContentsMargins(4, 4, 4, 4);
    auto *c1 = new QVBoxLayout, *c2 = new QVBoxLayout, *c3 = new QVBoxLayout;
    cols->addLayout(c1, 3);
    cols->addLayout(c2, 3);
    cols->addLayout(c3, 2);

    // Lays out label and control and enters both in the maps under the caption. One pair of maps
    // serves all sub pages, so a caption used twice would replace the earlier entry, and a changed
    // caption must also be changed in the tables of display switches, letter for letter.
    const auto field = [this](QGroupBox *g, const QString &caption, QWidget *control, int row, int col = 0) {
        auto *grid = static_cast<QGridLayout *>(g->layout());
        auto *label = new QLabel(caption, g);
        grid->addWidget(label, row, col);
        grid->addWidget(control, row, col + 1);
        m_captions.insert(caption, label);
        m_captionControls.insert(caption, control);
        return label;
    };
    // A count of 0 leaves the edit free to grow. Otherwise the width is fixed at two digits more
    // than asked, so 20 gives room for 22 zeros.
    const auto edit = [&stock](QWidget *parent, const QString &name, const QString &f, int chars) {
        TDBEdit *e = ui::makeDBEdit(parent, name, stock, f);
        if (chars > 0)
            e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(chars + 2, '0')));
        return e;
    };

    // General Information
    gbGeneralInfo = group(page, "gbGeneralInfo", "General Information");
    field(gbGeneralInfo, "Other Desc", edit(gbGeneralInfo, "DBEdit4", "M_ODESC", 0), 0);
    field(gbGeneralInfo, "Short Desc", edit(gbGeneralInfo, "DBEdit6", "M_SHORTDESC", 20), 1);
    DBEdit3 = edit(gbGeneralInfo, "DBEdit3", "M_BARCODE", 0);
    auto *barcode = ui::makeButton(gbGeneralInfo, "btnBarcode", "Barcode");
    connect(barcode, &QPushButton::clicked, this, [this] { NotAvailable("TdlgStockBarcode"); });
    field(gbGeneralInfo, "Barcode", pair(gbGeneralInfo, {DBEdit3, barcode}), 2);
    DBEdit7 = edit(gbGeneralInfo, "DBEdit7", "M_ALU", 0);
    field(gbGeneralInfo, "Alu Code", DBEdit7, 3);
    DBEdit5 = edit(gbGeneralInfo, "DBEdit5", "M_COLOR", 10);
    DBEdit9 = edit(gbGeneralInfo, "DBEdit9", "M_SIZE", 10);
    Button1 = ui::makeButton(gbGeneralInfo, "Button1", "Unlock");
    CheckBox6 = ui::makeCheckBox(gbGeneralInfo, "CheckBox6", "Copy to Shelf");
    CheckBox6->setChecked(true);
    // Size, Unlock and Copy to Shelf share the row entered under "Attribute", so hiding that
    // caption takes the whole row away.
    field(gbGeneralInfo, "Attribute", pair(gbGeneralInfo, {DBEdit5, new QLabel("Size", gbGeneralInfo), DBEdit9, Button1,
                                                           CheckBox6}),
          4);
    c1->addWidget(gbGeneralInfo);

    // Linkage
    gbLinkage = group(page, "gbLinkage", "Linkage");
    struct Link {
        const char *caption, *field, *codeName, *descName;
        db::Query *rows;
    };
    // A row has two lists bound to the same field, one showing codes and the other descriptions,
    // so a choice in either changes the same value. The object names are not in step (Brand has 1
    // and 6, Category 2 and 8), and ApplyColumnFilter disables the lists by these names.
    const Link links[] = {{"Brand", "M_BRAND", "wwDBLookupCombo1", "wwDBLookupCombo6", m_dm->tblBrand},
                          {"Category", "M_CATEGORY", "wwDBLookupCombo2", "wwDBLookupCombo8", m_dm->tblCategory},
                          {"Group", "M_GROUP", "wwDBLookupCombo3", "wwDBLookupCombo9", m_dm->tblGroup},
                          {"Department", "M_DEPARTMENT", "wwDBLookupCombo4", "wwDBLookupCombo10", m_dm->tblDepartment},
                          {"UOM", "M_STOCKPACK", "wwDBLookupCombo7", "wwDBLookupCombo11", m_dm->tblMeasurement},
                          {"Stock SHELF", "M_SHELF", "wwDBLookupCombo12", "wwDBLookupCombo13", m_dm->tblShelf}};
    int r = 0;
    for (const Link &l : links) {
        const std::vector<db::Row> rows = rowsOf(*l.rows, {"M_CODE", "M_DESC"});
        QStringList codes = column(rows, 0), descs = column(rows, 1);
        auto *code = ui::make<TDBCodeCombo>(gbLinkage, l.codeName);
        code->setDataField(&stock, l.field, codes, codes);
        // The width is fixed before the call of pair, so the code list keeps its size and the
        // description list takes the rest.
        code->setFixedWidth(code->fontMetrics().horizontalAdvance(QString(10, 'W')));
        auto *desc = ui::make<TDBCodeCombo>(gbLinkage, l.descName);
        desc->setDataField(&stock, l.field, codes, descs);
        field(gbLinkage, l.caption, pair(gbLinkage, {code, desc}), r++);
    }
    auto *shelfButton = ui::makeButton(gbLinkage, "btnShelf", "Stock SHELF");
    auto *more = ui::makeButton(gbLinkage, "btnMore", "More ...");
    connect(shelfButton, &QPushButton::clicked, this, [this] { NotAvailable("TfrmShelf"); });
    connect(more, &QPushButton::clicked, this, [this] { NotAvailable("TdlgStockMore"); });
    // After the loop r is 6, the first free row below the six links.
    static_cast<QGridLayout *>(gbLinkage->layout())->addLayout(ui::buttonRow({shelfButton, more}), r, 0, 1, 2);
    // The button has no label, so it gets a key of its own; DISABLE_SHELF hides it separately from
    // the "Stock SHELF" row.
    m_captionControls.insert("Stock SHELF button", shelfButton);
    c1->addWidget(gbLinkage);

    // Tax Option
    gbTaxOption = group(page, "gbTaxOption", "Tax Option");
    {
        auto *g = static_cast<QGridLayout *>(gbTaxOption->layout());
        QLabel **labels[] = {&lbTax1, &lbTax2, &lbTax3, &lbTax4};
        TDBCheckBox **boxes[] = {&DBCheckBox10, &DBCheckBox11, &DBCheckBox12, &DBCheckBox13};
        // Boxes and labels alternate over four columns, two pairs to a row. For i = 3 the box
        // DBCheckBox13, bound to M_TAX4, lands in row 1, column 2 and its label in column 3. The
        // labels stay empty until FormShow fills in the tax descriptions.
        for (int i = 0; i < 4; ++i) {
            *boxes[i] = ui::makeDBCheckBox(gbTaxOption, QString("DBCheckBox%1").arg(10 + i), QString("Tax %1").arg(i + 1),
                                           stock, QString("M_TAX%1").arg(i + 1));
            *labels[i] = ui::makeLabel(gbTaxOption, QString("lbTax%1").arg(i + 1), QString());
            g->addWidget(*boxes[i], i / 2, (i % 2) * 2);
            g->addWidget(*labels[i], i / 2, (i % 2) * 2 + 1);
        }
        // Stores the tax symbol and shows symbol, group and rate, the rate with two decimals: 7
        // appears as 7.00%. The list is read once, while the page is built.
        const auto taxCombo = [&](const QString &name, db::Query *rows, const QString &f) {
            auto *c = ui::make<TDBCodeCombo>(gbTaxOption, name);
            const std::vector<db::Row> list = rowsOf(*rows, {"M_TAX_SYMBOL", "M_TAX_GROUP", "M_RATE"});
            QStringList words;
            for (const db::Row &x : list)
                words << x.value(0).toString().trimmed() + "  " + x.value(1).toString().trimmed() + "  " +
                             db::formatFloat("0.00", x.value(2).toDouble()) + "%";
            c->setDataField(&stock, f, column(list, 0), words);
            return c;
        };
        wwDBLookupCombo21 = taxCombo("wwDBLookupCombo21", m_dm->tblTaxI, "M_GST_CODE_INPUT");
        wwDBLookupCombo22 = taxCombo("wwDBLookupCombo22", m_dm->tblTaxO, "M_GST_CODE_OUTPUT");
        g->addWidget(new QLabel("Input", gbTaxOption), 2, 0);
        g->addWidget(wwDBLookupCombo21, 2, 1, 1, 3);
        g->addWidget(new QLabel("Output", gbTaxOption), 3, 0);
        g->addWidget(wwDBLookupCombo22, 3, 1, 1, 3);
        g->setColumnStretch(3, 1);
        g->setColumnStretch(1, 1);
    }
    c1->addStretch(1);

    // General Status
    gbGeneralStatus = group(page, "gbGeneralStatus", "General Status");
    {
        auto *commission = edit(gbGeneralStatus, "DBEdit10", "M_COMMISSION", 8);
        // This list is not bound to a field. ItemAfterScroll sets it from the third character of
        // M_STATUS, and ItemEntry hands the choice to the record rules when the item is saved.
        ComboBox1 = ui::make<QComboBox>(gbGeneralStatus, "ComboBox1");
        ComboBox1->addItems({"Percent", "Amount"});
        ComboBox1->setFixedWidth(ComboBox1->sizeHint().width());
        auto *commissionRow = pair(gbGeneralStatus, {commission, ComboBox1});
        static_cast<QHBoxLayout *>(commissionRow->layout())->addStretch(1);
        field(gbGeneralStatus, "Commission", commissionRow, 0);
        field(gbGeneralStatus, "Expiry Date", edit(gbGeneralStatus, "DBEdit11", "M_EXPIRE", 10), 1);
        // the digits these boxes take are their fields' ranges, so a longer
        // number is refused by name rather than cut by the box in silence
        auto *rcpt = edit(gbGeneralStatus, "DBEdit12", "M_NO_RECEIPT", 1);
        // The range is set on the field itself, so it belongs to the dataset and not to this box.
        // The tests allow for a control without a dataset and a dataset without the field.
        if (db::Field *f = rcpt->dataSource() ? rcpt->dataSource()->findField("M_NO_RECEIPT") : nullptr)
            f->setNumberRange(0, 9);
        field(gbGeneralStatus, "Rcpt Print #", rcpt, 2);
        auto *qty = edit(gbGeneralStatus, "DBEdit13", "M_QTY_PER_RCPT", 7);
        if (db::Field *f = qty->dataSource() ? qty->dataSource()->findField("M_QTY_PER_RCPT") : nullptr)
            f->setNumberRange(0, 9999999);
        field(gbGeneralStatus, "Qty / Rcpt", qty, 3);
        auto *boxes = new QGridLayout;
        struct Box {
            TDBCheckBox **box;
            const char *name, *caption, *field;
        };
        // Adding a line here creates, binds and places another box; two go in a row. FormShow and
        // applyShowSwitches hide these boxes through the member pointers, not through the
        // captions.
        const Box list[] = {{&DBCheckBox1, "DBCheckBox1", "Discountable", "M_DISCOUNT"},
                            {&DBCheckBox2, "DBCheckBox2", "Active Stock", "M_ACTIVE"},
                            {&DBCheckBox3, "DBCheckBox3", "Prompt Sales Person", "M_SALESPERSON"},
                            {&DBCheckBox4, "DBCheckBox4", "Below Unit Cost", "M_BELOWCOST"},
                            {&DBCheckBox5, "DBCheckBox5", "S/N Tracking", "M_SN"},
                            {&DBCheckBox6, "DBCheckBox6", "Edit Description", "M_EDITDESC"}};
        int i = 0;
        for (const Box &b : list) {
            *b.box = ui::makeDBCheckBox(gbGeneralStatus, b.name, b.caption, stock, b.field);
            boxes->addWidget(*b.box, i / 2, i % 2);
            ++i;
        }
        static_cast<QGridLayout *>(gbGeneralStatus->layout())->addLayout(boxes, 4, 0, 1, 2);
        static_cast<QGridLayout *>(gbGeneralStatus->layout())->setColumnStretch(1, 1);
    }
    c2->addWidget(gbGeneralStatus);

    // the tax panel of the senior-citizen and PWD rules
    pnlBIR = group(page, "pnlBIR", "Senior Citizen / PWD");
    {
        auto *g = static_cast<QGridLayout *>(pnlBIR->layout());
        // None of these controls is bound to a field. LoadBirPanel fills them from the item's
        // M_STATUS, and ItemEntry reads them back for the rules at save time.
        CheckBox10 = ui::makeCheckBox(pnlBIR, "CheckBox10", "Disc%: SC");
        CheckBox11 = ui::makeCheckBox(pnlBIR, "CheckBox11", "Disc%: PWD");
        CheckBox12 = ui::makeCheckBox(pnlBIR, "CheckBox12", "Exempt For All");
        CheckBox13 = ui::makeCheckBox(pnlBIR, "CheckBox13", "Exempt for Senior Citizen");
        CheckBox14 = ui::makeCheckBox(pnlBIR, "CheckBox14", "Exempt for PWD");
        edSC_Disc = ui::makeEdit(pnlBIR, "edSC_Disc", 6);
        edPWD_Disc = ui::makeEdit(pnlBIR, "edPWD_Disc", 6);
        for (QLineEdit *e : {edSC_Disc, edPWD_Disc})
            e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(9, '0')));
        g->addWidget(CheckBox10, 0, 0);
        g->addWidget(edSC_Disc, 0, 1);
        g->addWidget(CheckBox11, 1, 0);
        g->addWidget(edPWD_Disc, 1, 1);
        g->addWidget(CheckBox12, 0, 2);
        g->addWidget(CheckBox13, 1, 2);
        g->addWidget(CheckBox14, 2, 2);
        // Uses clicked, which reports the user's click but not setChecked. With toggled, the
        // clearing of the boxes in LoadBirPanel would run this as well. Taking the tick away sets
        // the percentage to 0.
        connect(CheckBox10, &QCheckBox::clicked, this, [this](bool on) {
            if (!on)
                edSC_Disc->setText("0");
        });
        // A click on any of these four boxes sets the PWD percentage to 0 unless the PWD discount
        // is ticked. So ticking "Exempt For All" with "Disc%: PWD" clear also resets a percentage
        // typed before.
        for (QCheckBox *b : {CheckBox11, CheckBox12, CheckBox13, CheckBox14})
            connect(b, &QCheckBox::clicked, this, [this] {
                if (!CheckBox11->isChecked())
                    edPWD_Disc->setText("0");
            });
    }
    c2->addWidget(pnlBIR);

    gbStockOrder = group(page, "gbStockOrder", "Stock Order");
    field(gbStockOrder, "Reord Level", edit(gbStockOrder, "DBEdit14", "M_ORDQTY", 8), 0, 0);
    field(gbStockOrder, "Normal Order", edit(gbStockOrder, "DBEdit15", "M_NORMLEVEL", 8), 0, 2);
    field(gbStockOrder, "Min Level", edit(gbStockOrder, "DBEdit16", "M_MINLEVEL", 8), 1, 0);
    field(gbStockOrder, "Max Level", edit(gbStockOrder, "DBEdit17", "M_MAXLEVEL", 8), 1, 2);
    c2->addWidget(gbStockOrder);

    gbStockInfo = group(page, "gbStockInfo", "Stock Information");
    {
        // The two values come from the default store's balance row, not from the item, and are for
        // display only.
        auto *balance = ui::makeDBEdit(gbStockInfo, "edBalance", *m_dm->tblSOH, "S_BALANCE");
        auto *avg = ui::makeDBEdit(gbStockInfo, "edAvgCost", *m_dm->tblSOH, "S_AVGCOST");
        for (TDBEdit *e : {balance, avg}) {
            e->setReadOnly(true);
            e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(14, '0')));
            e->setAlignment(Qt::AlignRight);
        }
        field(gbStockInfo, "Balance Qty", balance, 0, 0);
        field(gbStockInfo, "Average Cost", avg, 0, 2);
    }
    c2->addWidget(gbStockInfo);
    btnPriceLevel = ui::makeButton(page, "btnPriceLevel", "Price Level >>");
    rights::Command(btnPriceLevel, {"STKPRI"}, this, [this] { btnPriceLevelClick(); });
    c2->addLayout(ui::buttonRow({btnPriceLevel}));
    c2->addStretch(1);

    // picture and order information
    gbPicture = group(page, "gbPicture", "Picture");
    {
        auto *g = static_cast<QGridLayout *>(gbPicture->layout());
        g->addWidget(new QLabel("Picture : ", gbPicture), 0, 0);
        g->addWidget(edit(gbPicture, "DBEdit18", "M_PHOTO_NAME", 0), 0, 1);
        Image10 = ui::makeLabel(gbPicture, "Image10", "No picture");
        Image10->setAlignment(Qt::AlignCenter);
        Image10->setFrameShape(QFrame::StyledPanel);
        Image10->setMinimumSize(160, 90);
        g->addWidget(Image10, 1, 0, 1, 2);
        auto *load = ui::makeButton(gbPicture, "btnLoad", "Load");
        auto *clear = ui::makeButton(gbPicture, "btnClear", "Clear");
        auto *fast = ui::makeButton(gbPicture, "btnFastLoad", "Fast Load F12");
        for (QPushButton *b : {load, clear, fast})
            connect(b, &QPushButton::clicked, this, [this] { NotAvailable("TfrmStock.Picture"); });
        g->addLayout(ui::buttonRow({load, clear, fast}), 2, 0, 1, 2);
    }
    c3->addWidget(gbPicture);
    gbOrderInfo = group(page, "gbOrderInfo", "Order Information");
    field(gbOrderInfo, "Container Desc", edit(gbOrderInfo, "DBEdit19", "M_CONTAINERDESC", 0), 0);
    field(gbOrderInfo, "Stock No#", edit(gbOrderInfo, "DBEdit20", "M_STOCKNO", 0), 1);
    field(gbOrderInfo, "Order Date", edit(gbOrderInfo, "DBEdit21", "M_ORDERDATE", 0), 2);
    field(gbOrderInfo, "Item Remark", edit(gbOrderInfo, "DBEdit22", "M_REMARK", 0), 3);
    field(gbOrderInfo, "Qty/Box", edit(gbOrderInfo, "DBEdit23", "M_QTY_PER_BOX", 8), 4);
    field(gbOrderInfo, "Cbm/Carton", edit(gbOrderInfo, "DBEdit24", "M_CBM_PER_CARTON", 8), 5);
    c3->addWidget(gbOrderInfo);
    c3->addWidget(gbTaxOption);
    c3->addStretch(1);
    return TabSheet6;
}

QWidget *TfrmStock::buildPriceLevelPage()
{
    TabSheet9 = ui::make<QWidget>(PageControl3, "TabSheet9");
    db::Table &price = *m_dm->tblStockPrice;
    db::Table &stock = *m_dm->tblStock;
    auto *v = new QVBoxLayout(TabSheet9);
    v->setContentsMargins(4, 4, 4, 4);

    const std::vector<db::Row> levels = rowsOf(*m_dm->tblPriceLevel, {"M_CODE", "M_DESC"});
    // The codes serve both as stored values and as list texts, since the description has a
    // read-only column of its own beside them.
    const QStringList levelCodes = column(levels, 0);
    // Codes and words belong together by position: "C" is the third in both lists and shows as
    // "Continuously". Insert a new kind at the same place in both.
    const QStringList mix = {"R", "O", "C", "E", "N"};
    const QStringList mixWords = {"Every Required Qty", "Once Only", "Continuously", "Expired", "None"};
    const auto drop = [](const QString &f, const QString &caption, int width, const QStringList &codes,
                         const QStringList &words) {
        return ui::GridColumn{f, caption, width, {}, EditorKind::DropDown, codes, words};
    };
    // A ticked cell stores "T" and a cleared one "F".
    const auto check = [](const QString &f, const QString &caption) {
        return ui::GridColumn{f, caption, 6, {}, EditorKind::CheckBox, {"T", "F"}, {}};
    };
    // The headings of the price and tax columns are taken from the fields' labels at this moment,
    // so a label changed later does not reach the grid.
    std::vector<ui::GridColumn> columns = {
        drop("M_LEVEL", "Price Level", 8, levelCodes, levelCodes),
        ro("M_LEVEL_DESC", "Price Level", 18),
        ro("M_COST", "Total Cost", 10),
        drop("M_COSTTYPE", "Calc. Profit Cost", 15, {"U", "W"}, {"UNIT COST", "WAREHOUSE COST"}),
        ui::column("M_QTY", "Qty", 7),
        ui::column("M_OFQTY", "Of Qty", 7),
        ui::column("M_PRICE", price.fieldByName("M_PRICE").displayLabel(), 11),
        ro("M_GST", price.fieldByName("M_GST").displayLabel(), 9),
        ro("M_GST_PRICE", price.fieldByName("M_GST_PRICE").displayLabel(), 11),
        ui::column("M_PROFIT", "Profit Amt", 10),
        ui::column("M_MARKUP", "Mark Up %", 9),
        ui::column("M_MARKDOWN", "Mark Dw %", 9),
        drop("M_MIX_MATCH", "Mix & Match", 16, mix, mixWords),
        ui::column("M_DISCPERC", "Discount %", 9),
        ui::column("M_DISCAMT", "Discount -", 9),
        ui::column("M_DISCPRICE", "Offer Price", 10),
        check("M_DATEACTIVE", "Date Active"),
        ui::column("M_DATEFROM", "Date From", 10),
        ui::column("M_DATETO", "Date To", 10),
        check("M_TIMEACTIVE", "Time Active"),
        ui::column("M_TIMEFROM", "Time From", 6),
        ui::column("M_TIMETO", "Time To", 6),
        ui::column("M_DISCPERC2", "Discount (2) %", 9),
        ui::column("M_DISCAMT2", "Discount (2) -", 9),
        ui::column("M_DISCPRICE2", "Offer Price (2)", 10),
        check("M_DATEACTIVE2", "Date Active (2)"),
        ui::column("M_DATEFROM2", "Date From (2)", 10),
        ui::column("M_DATETO2", "Date To (2)", 10),
        check("M_TIMEACTIVE2", "Time Active (2)"),
        ui::column("M_TIMEFROM2", "Time From (2)", 6),
        ui::column("M_TIMETO2", "Time To (2)", 6)};
    dbgStockPrice2 = ui::makeDataGrid(TabSheet9, "dbgStockPrice2", price, columns, true);
    shade(dbgStockPrice2, {"M_LEVEL_DESC", "M_COST", "M_COSTTYPE"}, ui::fromBgr(10542814));
    shade(dbgStockPrice2, {"M_PRICE"}, QColor(Qt::yellow));
    shade(dbgStockPrice2,
          {"M_MIX_MATCH", "M_DISCPERC", "M_DISCAMT", "M_DISCPRICE", "M_DATEACTIVE", "M_DATEFROM", "M_DATETO",
           "M_TIMEACTIVE", "M_TIMEFROM", "M_TIMETO"},
          ui::fromBgr(15451300));
    shade(dbgStockPrice2,
          {"M_DISCPERC2", "M_DISCAMT2", "M_DISCPRICE2", "M_DATEACTIVE2", "M_DATEFROM2", "M_DATETO2", "M_TIMEACTIVE2",
           "M_TIMEFROM2", "M_TIMETO2"},
          ui::fromBgr(4707838));
    // The invalid background leaves the cells' own colour and changes only the text, to blue.
    shade(dbgStockPrice2, {"M_PROFIT", "M_MARKUP", "M_MARKDOWN"}, QColor(), QColor(Qt::blue));
    shade(dbgStockPrice2, {"M_GST", "M_GST_PRICE"}, dbgStockPrice2->palette().color(QPalette::Button));

    wwDBNavigator1 = new TDBNavigator("wwDBNavigator1", TabSheet9);
    wwDBNavigator1->setDataSource(&price);
    // The grid itself moves between rows, so the movement and bookmark buttons are hidden and the
    // editing commands remain.
    for (TDBNavigator::Button b : {TDBNavigator::First, TDBNavigator::Prior, TDBNavigator::Next, TDBNavigator::Last,
                                   TDBNavigator::SaveBookmark, TDBNavigator::RestoreBookmark})
        wwDBNavigator1->button(b)->hide();
    v->addWidget(wwDBNavigator1, 0, Qt::AlignLeft);
    v->addWidget(dbgStockPrice2, 1);

    auto *costs = new QGridLayout;
    // These four edits belong to the item record, not to the price row above them: typing here
    // puts tblStock in edit mode. The captions are map keys with their spaces, as in " G.ORDER
    // COST : ", and must match applyCreationSwitches exactly.
    const auto cost = [&](const QString &caption, const QString &name, const QString &f, int row, int col) {
        auto *label = new QLabel(caption, TabSheet9);
        auto *e = ui::makeDBEdit(TabSheet9, name, stock, f);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(14, '0')));
        e->setAlignment(Qt::AlignRight);
        costs->addWidget(label, row, col);
        costs->addWidget(e, row, col + 1);
        m_captions.insert(caption, label);
        m_captionControls.insert(caption, e);
        return std::pair{label, e};
    };
    auto unit = cost("UNIT COST : ", "DBEdit32", "M_UNITCOST", 0, 0);
    Label33 = unit.first;
    DBEdit32 = unit.second;
    DBEdit8 = cost(" G.ORDER COST : ", "DBEdit8", "M_ORDERCOST", 0, 2).second;
    edWhseCost = cost("WAREHOUSE COST : ", "DBEdit33", "M_LOCALCOST", 1, 0).second;
    edMinPrice = cost("MIN PRICE : ", "DBEdit34", "M_MIN_PRICE", 1, 2).second;
    costs->setColumnStretch(4, 1);

    cxButton1 = ui::makeButton(TabSheet9, "cxButton1", "Package Calc");
    cxButton2 = ui::makeButton(TabSheet9, "cxButton2", "Price/Cost Log");
    cxButton3 = ui::makeButton(TabSheet9, "cxButton3", "Scale Link >>");
    cxButton4 = ui::makeButton(TabSheet9, "cxButton4", "Copy Price");
    connect(cxButton1, &QPushButton::clicked, this, [this] { NotAvailable("TdlgPackagePrice"); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { NotAvailable("ScaleLink"); });
    // The price rows are read again after the tool has ended, so that the grid shows what it
    // wrote.
    connect(cxButton4, &QPushButton::clicked, this, [this] {
        RunItemTool(CopyPriceRangeName, *this);
        RunGuarded([this] { m_dm->tblStockPrice->refresh(); });
    });
    auto *gst = ui::make<QWidget>(TabSheet9, "pnlGST");
    auto *gl = new QHBoxLayout(gst);
    gl->setContentsMargins(0, 0, 0, 0);
    cbInclGST = ui::makeCheckBox(gst, "cbInclGST", "Incl. VAT/GST");
    EditGST = ui::makeEdit(gst, "EditGST", 4);
    EditGST->setFixedWidth(EditGST->fontMetrics().horizontalAdvance(QString(6, '0')));
    gl->addWidget(cbInclGST);
    gl->addWidget(EditGST);
    gl->addWidget(new QLabel("%", gst));
    // The tax box is for display: the constructor fills it from the active tax, and the price
    // rules read rate and tick from it through the taxBox callback.
    gst->setEnabled(false);
    // the costs, the tax box and the commands wrap onto a second row where
    // the main window's area is narrower than they are together
    auto *bottomPanel = ui::make<QWidget>(TabSheet9, "pnlPriceBottom");
    auto *bottom = new ui::WrapRow(bottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addLayout(costs, 1);
    bottom->addWidget(gst);
    bottom->addSpacing(16);
    for (QPushButton *b : {cxButton1, cxButton2, cxButton3, cxButton4})
        bottom->addWidget(b);
    cxButton5 = ui::makeButton(TabSheet9, "cxButton5", "Periodical Offer");
    connect(cxButton5, &QPushButton::clicked, this,
            [this] { TdlgStockOfferPrice::Execute(*m_dm->tblStockPrice, this); });
    bottom->addWidget(cxButton5);
    v->addWidget(bottomPanel);
    return TabSheet9;
}

QWidget *TfrmStock::buildSupplierPage()
{
    TabSheet10 = ui::make<QWidget>(PageControl3, "TabSheet10");
    db::Table &supp = *m_dm->tblStockSupp;
    auto *v = new QVBoxLayout(TabSheet10);
    v->setContentsMargins(4, 4, 4, 4);
    const std::vector<db::Row> suppliers = rowsOf(*m_dm->qrySupplier, {"M_CODE", "M_DESC"});
    const std::vector<db::Row> currencies = rowsOf(*m_dm->tblCurrency, {"M_CODE"});
    wwDBGrid2 = ui::makeDataGrid(
        TabSheet10, "wwDBGrid2", supp,
        {ui::GridColumn{"M_SUPPLIER", "Supplier", 8, {}, EditorKind::DropDown, column(suppliers, 0), column(suppliers, 0)},
         ro("M_SUPP_DESC", "Description", 24), ro("M_CONS_RATE", "Consignment Rate", 8),
         ui::column("M_ORDERCOST", "Order Cost", 10), ui::column("M_ORDERCOST2", "Effect Cost", 10),
         ui::column("M_COSTDATE2", "Effect Date", 10), ui::column("M_SPCORDERCOST", "Offer Cost", 10),
         ui::column("M_DATEFROM", "Date From", 10), ui::column("M_DATETO", "Date To", 10),
         ui::column("M_MEMO", "Memo", 16), ui::column("M_DISCOUNT", "P.O Disc%", 8),
         ui::column("M_DISCOUNT_DATEFROM", "Disc Date From", 10), ui::column("M_DISCOUNT_DATETO", "Disc Date To", 10),
         ui::GridColumn{"M_CURRENCY", "Currency Code", 8, {}, EditorKind::DropDown, column(currencies, 0),
                        column(currencies, 0)},
         ui::column("M_CURRENCY_AMT", "Currency Amt", 10)},
        true);
    shade(wwDBGrid2, {"M_SUPP_DESC", "M_CONS_RATE"}, ui::fromBgr(10542814));
    // applyRights looks the navigator up by this name and does not test for null, so the name must
    // stay the same here and there. That also holds for wwDBNavigator3 and wwDBNavigator4 on the
    // store pages.
    auto *nav = new TDBNavigator("wwDBNavigator2", TabSheet10);
    nav->setDataSource(&supp);
    v->addWidget(nav, 0, Qt::AlignLeft);
    v->addWidget(wwDBGrid2, 1);
    auto *row = new QHBoxLayout;
    // The default supplier is shown but cannot be typed here.
    auto *def = ui::makeDBEdit(TabSheet10, "DBEdit35", *m_dm->tblStock, "M_DEFAULT_SUPPLIER");
    def->setReadOnly(true);
    def->setFixedWidth(def->fontMetrics().horizontalAdvance(QString(10, 'W')));
    row->addWidget(new QLabel("Default Supplier", TabSheet10));
    row->addWidget(def);
    row->addStretch(1);
    for (const auto &[name, caption, cls] :
         {std::tuple{"btnDefault", "Default >>", "TfrmStock.DefaultSupplier"},
          std::tuple{"btnForeignLocal", "Foreign -> Local", "TfrmStock.ForeignToLocal"},
          std::tuple{"btnLocalForeign", "Local -> Foreign", "TfrmStock.LocalToForeign"}}) {
        auto *b = ui::makeButton(TabSheet10, name, caption);
        // The name is copied into a variable of its own because a lambda cannot portably capture a
        // structured binding. Capturing it by value also keeps it valid after the loop.
        const QString feature = cls;
        connect(b, &QPushButton::clicked, this, [this, feature] { NotAvailable(feature); });
        row->addWidget(b);
    }
    v->addLayout(row);
    return TabSheet10;
}

QWidget *TfrmStock::buildStoreOrderingPage()
{
    cxTabSheet7 = ui::make<QWidget>(PageControl3, "cxTabSheet7");
    db::Table &reord = *m_dm->tblStoreReord;
    auto *v = new QVBoxLayout(cxTabSheet7);
    v->setContentsMargins(4, 4, 4, 4);
    // The store list is read once while the page is built. The grid offers codes only; the store's
    // name stands in the read-only column beside it.
    const QStringList stores = column(rowsOf(*m_dm->qryStore, {"M_CODE"}), 0);
    wwDBGrid3 = ui::makeDataGrid(
        cxTabSheet7, "wwDBGrid3", reord,
        {ui::GridColumn{"M_STORE", "Store", 8, {}, EditorKind::DropDown, stores, stores}, ro("M_DESC", "Description", 30),
         ui::column("M_ORDQTY", "Reord Level", 10), ui::column("M_NORMLEVL", "Norm Order", 10),
         ui::column("M_MINLEVEL", "Min Level", 10), ui::column("M_MAXLEVEL", "Max Level", 10)},
        true);
    shade(wwDBGrid3, {"M_DESC"}, ui::fromBgr(10542814));
    auto *nav = new TDBNavigator("wwDBNavigator3", cxTabSheet7);
    nav->setDataSource(&reord);
    v->addWidget(nav, 0, Qt::AlignLeft);
    auto *row = new QHBoxLayout;
    row->addWidget(wwDBGrid3, 1);
    auto *buttons = new QVBoxLayout;
    for (const auto &[name, caption] : {std::pair{"btnCreateAll", "Create All"}, std::pair{"btnClearAll", "Clear All"},
                                        std::pair{"btnMovement", "Movement"}, std::pair{"btnReCheck", "Re-Check"}}) {
        auto *b = ui::makeButton(cxTabSheet7, name, caption);
        connect(b, &QPushButton::clicked, this, [this] { NotAvailable("TfrmStock.StoreLevels"); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    row->addLayout(buttons);
    v->addLayout(row, 1);
    return cxTabSheet7;
}

QWidget *TfrmStock::buildStockInfoPage()
{
    cxTabSheet3 = ui::make<QWidget>(PageControl3, "cxTabSheet3");
    db::Table &move = *m_dm->tblMovement;
    auto *v = new QVBoxLayout(cxTabSheet3);
    v->setContentsMargins(4, 4, 4, 4);
    wwDBGrid4 = ui::makeDataGrid(cxTabSheet3, "wwDBGrid4", move,
                                 {ro("S_STORE", "Store", 6), ro("S_STORE_DESC", "Description", 28),
                                  ro("S_AVGCOST", "Avg Cost", 10), ro("S_BALANCE", "Balance", 10),
                                  ro("S_LPDATE", "L/P Date", 10), ro("S_LPCOST", "L/P COST", 10),
                                  ro("S_LSDATE", "L/S DATE", 10), ro("S_LCDATE", "L/C DATE", 10)});
    v->addWidget(wwDBGrid4, 1);
    auto *row = new QHBoxLayout;
    auto *log = ui::makeButton(cxTabSheet3, "lblAvgCostLog", "Average Cost Log >");
    log->setFlat(true);
    connect(log, &QPushButton::clicked, this, [this] { RunGuarded([this] { RunItemTool(AvgCostLogName, *this); }); });
    auto *refresh = ui::makeButton(cxTabSheet3, "btnRefreshMovement", "Refresh");
    // Reads the balance rows of the current item again without leaving the record.
    connect(refresh, &QPushButton::clicked, this, [this] { RunGuarded([this] { m_dm->tblMovement->refresh(); }); });
    row->addWidget(log);
    row->addStretch(1);
    row->addWidget(refresh);
    v->addLayout(row);
    return cxTabSheet3;
}

QWidget *TfrmStock::buildShelfPage()
{
    cxTabSheet4 = ui::make<QWidget>(PageControl3, "cxTabSheet4");
    db::Table &shelf = *m_dm->tblStoreShelf;
    const QStringList stores = column(rowsOf(*m_dm->qryStore, {"M_CODE"}), 0);
    auto *v = new QVBoxLayout(cxTabSheet4);
    v->setContentsMargins(4, 4, 4, 4);
    // The new shelf can be typed, while the old one and the store's name are for reading and are
    // shaded to show it.
    wwDBGrid5 = ui::makeDataGrid(
        cxTabSheet4, "wwDBGrid5", shelf,
        {ui::GridColumn{"M_STORE", "Store", 8, {}, EditorKind::DropDown, stores, stores},
         ro("M_STORE_DESC", "Description", 30), ui::column("M_SHELF", "Shelf", 20), ro("M_SHELF_OLD", "Old Shelf", 20)},
        true);
    shade(wwDBGrid5, {"M_STORE_DESC", "M_SHELF_OLD"}, ui::fromBgr(10542814));
    auto *nav = new TDBNavigator("wwDBNavigator4", cxTabSheet4);
    nav->setDataSource(&shelf);
    v->addWidget(nav, 0, Qt::AlignLeft);
    v->addWidget(wwDBGrid5, 1);
    auto *row = new QHBoxLayout;
    Label_Excel_In_Log = ui::makeLabel(cxTabSheet4, "Label_Excel_In_Log", QString());
    auto *excel = ui::makeButton(cxTabSheet4, "btnExcelIn", "Excel In");
    connect(excel, &QPushButton::clicked, this, [this] { ExcelInShelves(*this); });
    row->addWidget(Label_Excel_In_Log, 1);
    row->addWidget(excel);
    v->addLayout(row);
    return cxTabSheet4;
}

QWidget *TfrmStock::buildOtherPage()
{
    TabSheet7 = ui::make<QWidget>(PageControl3, "TabSheet7");
    db::Table &stock = *m_dm->tblStock;
    auto *h = new QHBoxLayout(TabSheet7);
    h->setContentsMargins(4, 4, 4, 4);
    // Like the helper of the Information page, this enters label and edit in the caption maps, so
    // the same switch tables can hide rows here. Its edits have one fixed width, 12 digits, and
    // are aligned right.
    const auto field = [this, &stock](QGroupBox *g, const QString &caption, const QString &name, const QString &f,
                                      int row) {
        auto *e = ui::makeDBEdit(g, name, stock, f);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(12, '0')));
        e->setAlignment(Qt::AlignRight);
        auto *label = new QLabel(caption, g);
        static_cast<QGridLayout *>(g->layout())->addWidget(label, row, 0);
        static_cast<QGridLayout *>(g->layout())->addWidget(e, row, 1);
        m_captions.insert(caption, label);
        m_captionControls.insert(caption, e);
    };
    auto *points = group(TabSheet7, "gbPointRedemption", "Point Redemption");
    field(points, "Point Given", "DBEdit40", "M_POINT_COLLECT", 0);
    field(points, "Point Redeem", "DBEdit41", "M_POINT", 1);
    field(points, "Cash Redeem", "DBEdit42", "M_CASH_REDEEM", 2);
    field(points, "BL Amount", "DBEdit43", "M_BL_AMOUNT", 3);
    field(points, "BL Point", "DBEdit44", "M_BL_POINT", 4);
    auto *cons = group(TabSheet7, "gbConsignment", "Consigment Setup");
    auto *flag = ui::make<TDBCodeCombo>(cons, "wwDBComboBox2");
    flag->setDataField(&stock, "M_CONS_FLAG", {"T", "F"}, {"True", "False"});
    static_cast<QGridLayout *>(cons->layout())->addWidget(new QLabel("Consignment", cons), 0, 0);
    static_cast<QGridLayout *>(cons->layout())->addWidget(flag, 0, 1);
    m_captionControls.insert("Consignment", flag);
    field(cons, "Rate %", "DBEdit45", "M_CONS_RATE", 1);
    auto *left = new QVBoxLayout;
    left->addWidget(points);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(cons);
    right->addStretch(1);
    h->addLayout(left);
    h->addLayout(right);
    h->addStretch(1);
    return TabSheet7;
}

QWidget *TfrmStock::buildIncomingPoPage()
{
    TabSheet8 = ui::make<QWidget>(PageControl3, "TabSheet8");
    auto *v = new QVBoxLayout(TabSheet8);
    v->setContentsMargins(4, 4, 4, 4);
    auto *filter = new QHBoxLayout;
    auto *docDate = ui::makeCheckBox(TabSheet8, "cbDocDate", "DocDate");
    docDate->setChecked(true);
    // The period starts as 1 January of the current year up to today, with today taken from the
    // program's Now().
    const QDate today = Now().date();
    auto *from = ui::makeEdit(TabSheet8, "edPoDateFrom", 10);
    auto *to = ui::makeEdit(TabSheet8, "edPoDateTo", 10);
    from->setText(QDate(today.year(), 1, 1).toString("dd/MM/yyyy"));
    to->setText(today.toString("dd/MM/yyyy"));
    for (QLineEdit *e : {from, to}) {
        // The dates are already written as two, two and four digits with slashes, so they fit the
        // mask when it is set.
        e->setInputMask("99/99/9999");
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(12, '0')));
    }
    auto *status = ui::make<QComboBox>(TabSheet8, "cbPoStatus");
    status->addItems({"All", "Hold", "Updated", "Erased"});
    auto *open = ui::makeCheckBox(TabSheet8, "cbOpenPO", "Open PO only");
    open->setChecked(true);
    auto *go = ui::makeButton(TabSheet8, "BtnPO_Filter", "Filter");
    connect(go, &QPushButton::clicked, this, [this] { NotAvailable("TfrmStock.PurchaseFilter"); });
    auto *container = ui::makeButton(TabSheet8, "btnContainerInfo", "Container Info");
    connect(container, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { RunItemTool(ContainerInfoName, *this); }); });
    filter->addWidget(docDate);
    filter->addWidget(from);
    filter->addWidget(new QLabel("To", TabSheet8));
    filter->addWidget(to);
    filter->addSpacing(12);
    filter->addWidget(status);
    filter->addWidget(open);
    filter->addWidget(go);
    filter->addStretch(1);
    filter->addWidget(container);
    v->addLayout(filter);
    // The data module leaves tblSPurchase null while the ledger has no line table. The page then
    // shows a notice and wwDBGrid6 is not made, so code that uses this grid must allow for its
    // absence.
    if (m_dm->tblSPurchase) {
        wwDBGrid6 = ui::makeDataGrid(
            TabSheet8, "wwDBGrid6", *m_dm->tblSPurchase,
            {ro("S_REFNO", "Purch.Ref no", 12), ro("S_INVOICENO", "Purch.InvC", 12), ro("S_SUPPLIER", "Supplier", 8),
             ro("S_DATE", "Doc Date", 10), ro("S_QTY", "Quantity", 9), ro("S_COST", "Order Cost", 10),
             ro("S_DUEQTY", "DueQty", 8), ro("S_SENTQTY", "SentQty", 8), ro("S_ETD", "ETD-ShipDate", 10),
             ro("S_QTY_PER_BOX", "Qty/Box", 8), ro("S_CBM_PER_CARTON", "Cbm/Carton", 8),
             ro("S_CARTONTOTAL", "Ttl.Carton", 8), ro("S_STOCKNO", "Stock No.", 12), ro("StatusDesc", "StatusDesc", 9)});
        v->addWidget(wwDBGrid6, 1);
    } else {
        auto *none = ui::makeLabel(TabSheet8, "lblNoPurchases", "No purchase order lines are kept yet.");
        none->setAlignment(Qt::AlignCenter);
        v->addWidget(none, 1);
    }
    return TabSheet8;
}

QWidget *TfrmStock::buildToolPanel()
{
    auto *panel = ui::make<QWidget>(TabSheet2, "pnlTools");
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 2, 0, 0);
    // Makes a button whose click asks the feature registry for the named feature. The name is
    // captured by value because the parameter is gone by the time of the click. A button with a
    // command of its own must first be disconnected, as is done for Enquiry below.
    const auto tool = [&](const QString &name, const QString &caption, const QString &feature) {
        auto *b = ui::makeButton(panel, name, caption);
        connect(b, &QPushButton::clicked, this, [this, feature] { NotAvailable(feature); });
        h->addWidget(b);
        return b;
    };
    ToolButton2 = tool("ToolButton2", "Fast Search", "TfrmStock.ToolButton2Click");
    ToolButton5 = tool("ToolButton5", "Packaging", "TfrmStockPackage");
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    btnAttrSize = tool("ToolButton6", "Attr && Size", "TfrmStock_CS");
    btnUpdateAS = tool("ToolButton7", "Update AS", "TfrmUpdateChildren");
    btnOpening = tool("ToolButton8", "Opening", "TdlgOpeningBalance");
    btnPwP = tool("ToolButton9", "P with P", "TfrmStock_PWP");
    WireColourSizeTools(*this, btnAttrSize, btnPwP);
    h->addSpacing(16);
    wwDBEditCd = ui::makeEdit(panel, "wwDBEditCd", 10);
    wwDBEditCd->setFixedWidth(wwDBEditCd->fontMetrics().horizontalAdvance(QString(12, '0')));
    h->addWidget(wwDBEditCd);
    btnAutoCode = tool("btnAutoCode", "Auto Code", "TfrmStock.AutoCode");
    h->addStretch(1);
    btnEnquiry = tool("ToolButton10", "Enquiry", StockEnqName);
    // Removes the click handler that the tool helper attached. Without this a click would run both
    // that handler and the enquiry.
    disconnect(btnEnquiry, &QPushButton::clicked, nullptr, nullptr);
    connect(btnEnquiry, &QPushButton::clicked, this, [this] { RunGuarded([this] { RunItemTool(StockEnqName, *this); }); });
    // the listings of the last price and cost changes by user
    auto *printLog = ui::makeButton(panel, "bbtnPrintLog", "Print Log");
    connect(printLog, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            // An unsaved edit is given up before the listing starts, and the handler on
            // afterCancel may lock the details again.
            if (m_dm->tblStock->inEditMode())
                m_dm->tblStock->cancel();
            RunItemTool(StockFilter2Name, *this);
        });
    });
    h->addWidget(printLog);
    return panel;
}

// ---- switches and rights ---------------------------------------------------------------

void TfrmStock::setHidden(QWidget *w, bool hidden)
{
    // Null is accepted because the caption maps return null for a caption they do not know.
    // Callers can therefore hide a label and a control without asking whether both were entered.
    if (w)
        w->setVisible(!hidden);
}

void TfrmStock::hideCaption(const QString &caption, QWidget *)
{
    // Works one way: label and control are hidden and not shown again from here. A caption missing
    // from a map is passed over quietly, so a misspelt one has no effect and gives no error.
    setHidden(m_captions.value(caption), true);
    setHidden(m_captionControls.value(caption), true);
}

void TfrmStock::applyCreationSwitches()
{
    // A key that was not read counts as off, so its control stays visible.
    const auto on = [this](const char *key) { return m_display.value(key); };
    struct Hide {
        const char *key, *caption;
    };
    for (const Hide &h : {Hide{"DISABLE_MIN_PRICE", "MIN PRICE : "}, Hide{"DISABLE_WHSE_COST", "WAREHOUSE COST : "},
                          Hide{"DISABLE_UNIT_COST", "UNIT COST : "}, Hide{"DISABLE_ORDER_COST", " G.ORDER COST : "},
                          Hide{"DISABLE_CONTAINER_DESC", "Container Desc"}, Hide{"DISABLE_STOCK_NO", "Stock No#"},
                          Hide{"DISABLE_ORDER_DATE", "Order Date"}, Hide{"DISABLE_ITEM_REMARK", "Item Remark"},
                          Hide{"DISABLE_BL_AMOUNT", "BL Amount"}, Hide{"DISABLE_BL_POINT", "BL Point"},
                          Hide{"DISABLE_QTYBOX", "Qty/Box"}, Hide{"DISABLE_CBMCARTON", "Cbm/Carton"}})
        if (on(h.key))
            hideCaption(h.caption, this);
    if (on("DISABLE_CONTAINER_DESC") && on("DISABLE_STOCK_NO") && on("DISABLE_ORDER_DATE") &&
        on("DISABLE_ITEM_REMARK") && on("DISABLE_BL_AMOUNT") && on("DISABLE_BL_POINT"))
        gbOrderInfo->setTitle(QString());
    // The tab is hidden, not removed, so the page keeps its index and its controls can still be
    // found.
    if (on("DISABLE_STORE_SHELF_DETAILS"))
        PageControl3->setTabVisible(PageControl3->indexOf(cxTabSheet4), false);
    if (on("DISABLE_STOCK_INFORMATION"))
        PageControl3->setTabVisible(PageControl3->indexOf(cxTabSheet3), false);
}

void TfrmStock::applyShowSwitches()
{
    {
        const ini::IniFile setup(SetupIni());
        const QHash<QString, bool> now = ReadDisplaySwitches(setup);
        // The setup file is read again at each show, but the switches applied at creation are
        // skipped. Their entries in m_display stay as the constructor used them, in agreement with
        // what is already hidden.
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!CreationDisplaySwitches().contains(it.key()))
                m_display.insert(it.key(), it.value());
    }
    const auto on = [this](const char *key) { return m_display.value(key); };
    // These boxes are set both ways, so a switch turned off again brings its box back at the next
    // show.
    setHidden(DBCheckBox1, on("DISABLE_DISCOUNTABLE"));
    setHidden(DBCheckBox2, on("DISABLE_ACTIVE_STOCK"));
    setHidden(DBCheckBox3, on("DISABLE_PROMPT_SP"));
    setHidden(DBCheckBox4, on("DISABLE_BELOW_COST"));
    // Unlike its neighbours, this box is only ever hidden here. FormShow may have hidden it
    // already because SERIAL_NUMBER is not "T", and setting it visible would undo that.
    if (on("DISABLE_SN_TRACKING"))
        setHidden(DBCheckBox5, true);
    setHidden(DBCheckBox6, on("DISABLE_EDIT_DESC"));
    struct Hide {
        const char *key, *caption;
    };
    // One switch may stand for two rows: DISABLE_POINT_REDEEM takes away both "Point Redeem" and
    // "Cash Redeem", and DISABLE_CONSIGNMENT both consignment rows.
    for (const Hide &h : {Hide{"DISABLE_SHORT_DESC", "Short Desc"}, Hide{"DISABLE_COMMISSION", "Commission"},
                          Hide{"DISABLE_RCPT_PRINT", "Rcpt Print #"}, Hide{"DISABLE_QTY_PER_RCPT", "Qty / Rcpt"},
                          Hide{"DISABLE_EXPIRY_DATE", "Expiry Date"}, Hide{"DISABLE_REORDER_LEVEL", "Reord Level"},
                          Hide{"DISABLE_NORMAL_ORDER", "Normal Order"}, Hide{"DISABLE_MIN_LEVEL", "Min Level"},
                          Hide{"DISABLE_MAX_LEVEL", "Max Level"}, Hide{"DISABLE_BRAND", "Brand"},
                          Hide{"DISABLE_CATEGORY", "Category"}, Hide{"DISABLE_GROUP", "Group"},
                          Hide{"DISABLE_DEPARTMENT", "Department"}, Hide{"DISABLE_UOM", "UOM"},
                          Hide{"DISABLE_SHELF", "Stock SHELF"}, Hide{"DISABLE_POINT_GIVEN", "Point Given"},
                          Hide{"DISABLE_POINT_REDEEM", "Point Redeem"}, Hide{"DISABLE_POINT_REDEEM", "Cash Redeem"},
                          Hide{"DISABLE_CONSIGNMENT", "Consignment"}, Hide{"DISABLE_CONSIGNMENT", "Rate %"}})
        if (on(h.key))
            hideCaption(h.caption, this);
    if (on("DISABLE_SHELF"))
        setHidden(m_captionControls.value("Stock SHELF button"), true);
    // The group's title goes only when its four rows are hidden; with one row left it is still
    // needed.
    if (on("DISABLE_REORDER_LEVEL") && on("DISABLE_NORMAL_ORDER") && on("DISABLE_MIN_LEVEL") && on("DISABLE_MAX_LEVEL"))
        gbStockOrder->setTitle(QString());
    if (on("DISABLE_TAX_SYSTEM"))
        setHidden(gbTaxOption, true);
    if (on("DISABLE_POINT_GIVEN") && on("DISABLE_POINT_REDEEM"))
        findChild<QGroupBox *>("gbPointRedemption")->setTitle(QString());
    if (on("DISABLE_CONSIGNMENT"))
        findChild<QGroupBox *>("gbConsignment")->setTitle(QString());
    if (on("DISABLE_STORE_ORDERING_STATUS")) {
        PageControl3->setTabVisible(PageControl3->indexOf(cxTabSheet7), false);
        findChild<QAction *>("StoreOrderingStatus1")->setVisible(false);
    }
    hideColumns(dbgStockPrice2, {"M_QTY", "M_OFQTY", "M_MIX_MATCH"}, on("DISABLE_QTY"));
    hideColumns(dbgStockPrice2, {"M_PROFIT", "M_MARKUP", "M_MARKDOWN"}, on("DISABLE_PROFIT"));
    hideColumns(dbgStockPrice2, {"M_DATEACTIVE", "M_DATEFROM", "M_DATETO"}, on("DISABLE_DATE_OFFER"));
    hideColumns(dbgStockPrice2, {"M_TIMEACTIVE", "M_TIMEFROM", "M_TIMETO"}, on("DISABLE_TIME_OFFER"));
    // The first offer can be limited by date or by time, so its discount columns go only when both
    // switches are on. With only DISABLE_DATE_OFFER on, the date columns vanish and the discounts
    // stay for the time offer. The second offer follows the same rule below.
    hideColumns(dbgStockPrice2, {"M_DISCPERC", "M_DISCAMT", "M_DISCPRICE"},
                on("DISABLE_DATE_OFFER") && on("DISABLE_TIME_OFFER"));
    hideColumns(dbgStockPrice2, {"M_DATEACTIVE2", "M_DATEFROM2", "M_DATETO2"}, on("DISABLE_DATE2_OFFER"));
    hideColumns(dbgStockPrice2, {"M_TIMEACTIVE2", "M_TIMEFROM2", "M_TIMETO2"}, on("DISABLE_TIME2_OFFER"));
    hideColumns(dbgStockPrice2, {"M_DISCPERC2", "M_DISCAMT2", "M_DISCPRICE2"},
                on("DISABLE_DATE2_OFFER") && on("DISABLE_TIME2_OFFER"));
}

void TfrmStock::applyRights()
{
    const bool change = UserHasAccess("CHGMAS");
    // The datasets themselves refuse changes without the right; the controls are then set to
    // match, so that the user is stopped before typing.
    m_dm->SetItemReadOnly(!change);
    DBNavigator1->setReadOnly(!change);
    // The edits are chosen by dataset, not by page. The cost edits on the price page are bound to
    // the item, so they follow CHGMAS and not CHGPRI.
    for (TDBEdit *e : findChildren<TDBEdit *>())
        if (e->dataSource() == m_dm->tblStock || e->dataSource() == m_dm->tblStockSupp)
            e->setDatasetReadOnly(!change);
    for (TDBCheckBox *b : findChildren<TDBCheckBox *>())
        b->setDatasetReadOnly(!change);
    for (const char *nav : {"wwDBNavigator2", "wwDBNavigator3", "wwDBNavigator4"})
        findChild<TDBNavigator *>(nav)->setReadOnly(!change);

    // The price right is separate from the item right: a user may be allowed to change items but
    // not price rows, or the reverse. The result is kept because the record rules need it as well.
    PriceRightDenied = !UserHasAccess("CHGPRI");
    m_dm->SetPriceReadOnly(PriceRightDenied);
    wwDBNavigator1->setReadOnly(PriceRightDenied);
}

void TfrmStock::FormShow()
{
    TfrmFileMain::FormShow();
    // Must come before applyShowSwitches, which leaves this box hidden once it is.
    if (m_switches.SERIAL_NUMBER != "T")
        DBCheckBox5->hide();
    if (ATTRIBUTE_SIZE != "T") {
        // Overrides the visibility that ApplyBrowseColumns gave these two columns in the
        // constructor.
        hideColumns(wwDBGrid1, {"M_COLOR", "M_SIZE"}, true);
        btnAttrSize->setEnabled(false);
        btnUpdateAS->setEnabled(false);
        // a disabled command says what turns it on
        for (QWidget *w : {static_cast<QWidget *>(btnAttrSize), static_cast<QWidget *>(btnUpdateAS)})
            w->setToolTip(AttrSizeOffHint);
        for (QWidget *w : {static_cast<QWidget *>(Button1), static_cast<QWidget *>(DBEdit5),
                           static_cast<QWidget *>(DBEdit9), static_cast<QWidget *>(CheckBox6)})
            w->hide();
        // The row's label and its container go too; hiding just the controls inside would leave an
        // empty row with a caption.
        setHidden(m_captions.value("Attribute"), true);
        setHidden(m_captionControls.value("Attribute"), true);
    }
    QString lastSystem;
    const QStringList taxes = m_dm->TaxDescriptions(&lastSystem);
    QLabel *labels[] = {lbTax1, lbTax2, lbTax3, lbTax4};
    // value() returns an empty text past the end of the list, so fewer than four descriptions
    // leave the remaining labels blank.
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(taxes.value(i));

    // The rights are asked again at each show and kept, so the menu commands, the double click in
    // the browse grid and the tabs follow the same answer.
    m_rightInfo = UserHasAccess("STKINF");
    m_rightPrice = UserHasAccess("STKPRI");
    m_rightSupplier = UserHasAccess("STKSUP");
    ui::showPage(PageControl3, TabSheet6, m_rightInfo);
    ui::showPage(PageControl3, TabSheet9, m_rightPrice);
    ui::showPage(PageControl3, TabSheet10, m_rightSupplier);
    findChild<QAction *>("PriceLevel1")->setVisible(m_rightPrice);
    btnPriceLevel->setVisible(m_rightPrice);
    btnOpening->setVisible(UserHasAccess("STKBAL"));
    applyShowSwitches();
    // The panel needs both the setting and the data module's flag. LoadBirPanel tests the flag
    // alone, so the panel may be filled while it is hidden.
    pnlBIR->setVisible(BIR_ENABLE == "T" && m_dm->BirEnabled);
    btnPwP->setEnabled(UserHasAccess("STKPWP") && m_switches.PURCHASE_WITH_PURCHASE == "T");
    // This action is not among those made in buildRecordPage, hence the null test.
    if (auto *pwp = findChild<QAction *>("PurchaseWithPurchase1"))
        pwp->setVisible(btnPwP->isEnabled());   // the menu entry is offered as the button is
    // A record being typed stays open when the window is shown again; otherwise the controls would
    // be disabled in the middle of an entry.
    SetDetailLocked(m_switches.PRESS_EDIT_TO_CHANGE_DETAIL == "T" && !m_dm->tblStock->inEditMode());
    // Hiding the fourth tax box has an effect beyond the display: ItemEntry reports it to the
    // record rules as fourTaxShown.
    if (lastSystem == "3")
        DBCheckBox13->hide();
    // Offered only if the scale program's file lies in the program's folder at the time of
    // showing.
    cxButton3->setEnabled(QFile::exists(AppPath + "/" + ScaleBridgeName));
    RunGuarded([this] { m_dm->tblStockPrice->refresh(); });
    // Called by hand because showing the window does not move the record, and the unbound controls
    // would otherwise keep their old values.
    ItemAfterScroll();
}

void TfrmStock::FormActivate()
{
    TfrmFileMain::FormActivate();
    ActiveItemWindow = "Stock";
}

void TfrmStock::FormClose(bool &canClose)
{
    TfrmFileMain::FormClose(canClose);
}

void TfrmStock::SetDetailLocked(bool locked)
{
    // Locks by disabling whole panels. The price page is not among them, so its rows can still be
    // looked at: there only the two cost edits, Copy Price and the grid's edit triggers are
    // switched. Unlocking gives no rights, because the read-only state set by applyRights is
    // separate and stays in force.
    m_detailLocked = locked;
    for (QWidget *w : {static_cast<QWidget *>(Panel2), static_cast<QWidget *>(TabSheet6),
                       static_cast<QWidget *>(TabSheet10), static_cast<QWidget *>(cxTabSheet7),
                       static_cast<QWidget *>(TabSheet7), static_cast<QWidget *>(DBEdit32),
                       static_cast<QWidget *>(DBEdit8), static_cast<QWidget *>(cxButton4)})
        w->setEnabled(!locked);
    dbgStockPrice2->setEditTriggers(locked ? QAbstractItemView::NoEditTriggers
                                           : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                 QAbstractItemView::AnyKeyPressed);
}

// ---- commands ------------------------------------------------------------------------

void TfrmStock::NotAvailable(const QString &className)
{
    // Hands the name to the feature registry, so what a click does depends on what is registered
    // under that name.
    CreateFeature(className);
}

void TfrmStock::DBNavigator1EditClick()
{
    // Unlocks and brings the page forward before setting the focus, which a disabled or hidden
    // control would not take.
    SetDetailLocked(false);
    PageControl1->setCurrentWidget(TabSheet2);
    DBEdit2->setFocus();
}

void TfrmStock::Browse1Click()
{
    PageControl1->setCurrentWidget(TabSheet1);
}

void TfrmStock::Edit1Click()
{
    PageControl1->setCurrentWidget(TabSheet2);
}

void TfrmStock::bbtnCopyClick()
{
    // The base class copies first. Then the source item's link id, code and description are
    // remembered and Copy Mode is ticked. On an empty table the method returns early, leaving the
    // tick and an earlier source as they were.
    TfrmFileMain::bbtnCopyClick();
    db::Table &stock = *m_dm->tblStock;
    if (stock.isEmpty())
        return;
    CheckBox7->setChecked(true);
    CopySourceId = stock.fieldByName("M_PLULINKID").asString();
    CopySourceCode = stock.fieldByName("M_PLUCODE").asString();
    CopySourceDesc = stock.fieldByName("M_DESC").asString();
}

void TfrmStock::bbtnPasteClick()
{
    PageControl1->setCurrentWidget(TabSheet2);
    TfrmFileMain::bbtnPasteClick();
}

void TfrmStock::bbtnTrimLookupClick()
{
    RunGuarded([this] {
        LDlgTrim->LookupTable = &m_search->qryStock();
        QVariant key;
        // The value is asked for only after the dialog was accepted, and the record moves only if
        // a link id came back. Cancelling leaves the current item alone.
        if (LDlgTrim->Execute(this) && LDlgTrim->GetFieldValue("M_PLULINKID", key))
            m_dm->tblStock->locate("M_PLULINKID", key);
    });
}

void TfrmStock::SubPageInformation()
{
    // Uses the right as it was at the last show, so the command cannot open a tab that is hidden
    // for this user.
    if (m_rightInfo)
        PageControl3->setCurrentWidget(TabSheet6);
}

void TfrmStock::SubPagePriceLevel()
{
    if (m_rightPrice)
        PageControl3->setCurrentWidget(TabSheet9);
}

void TfrmStock::SubPageSupplierLink()
{
    if (m_rightSupplier)
        PageControl3->setCurrentWidget(TabSheet10);
}

void TfrmStock::SubPageStoreOrdering()
{
    // The visible tab is the test here, because a display switch and not a right hides this page.
    if (PageControl3->isTabVisible(PageControl3->indexOf(cxTabSheet7)))
        PageControl3->setCurrentWidget(cxTabSheet7);
}

void TfrmStock::btnPriceLevelClick()
{
    // No test is needed here: the button's command was registered with the STKPRI right.
    PageControl3->setCurrentWidget(TabSheet9);
}

void TfrmStock::changeSubPage(int index)
{
    // leaving a page saves the item being typed; a refused save keeps it open
    db::Table &stock = *m_dm->tblStock;
    // The signal comes after the page has changed, so a refused save does not turn the page back;
    // the record simply stays in edit mode. Code that switches pages during an insert must expect
    // this save.
    if (stock.inEditMode())
        RunGuarded([&stock] { stock.post(); });
    // The page is compared by widget, not by number, so the order of the tabs may change. The
    // refresh follows the save, so the price rows are read as they are after it.
    if (PageControl3->widget(index) == TabSheet9)
        RunGuarded([this] { m_dm->tblStockPrice->refresh(); });
}

void TfrmStock::ApplyBrowseColumns()
{
    const ini::IniFile setup(SetupIni());
    for (const BrowseColumnSwitch &s : BrowseColumnSwitches()) {
        // The switch table's own value applies when the setup file has no entry. Field and grid
        // column are set together so that they agree.
        const bool visible = setup.readBool("STOCK_MODULE_VISIBLE", s.key, s.visible);
        m_dm->tblStock->fieldByName(s.field).setVisible(visible);
        hideColumns(wwDBGrid1, {s.field}, !visible);
    }
}

void TfrmStock::ApplyColumnFilter()
{
    // An empty text means "do not filter". A ticked box whose list has no selection gives the same
    // result as an unticked one.
    const auto chosen = [](QCheckBox *box, QComboBox *list) {
        return box->isChecked() && list->currentIndex() >= 0 ? list->currentData().toString() : QString();
    };
    ColumnFilterChoices c;
    c.brand = chosen(CheckBox1, DBLookupCombo1);
    c.category = chosen(CheckBox2, DBLookupCombo2);
    c.group = chosen(CheckBox3, DBLookupCombo3);
    c.department = chosen(CheckBox4, DBLookupCombo4);
    c.type = chosen(CheckBox5, DBLookupCombo5);
    c.supplier = chosen(CheckBox8, wwDBLookupCboSupp);
    // a filtered linkage is not typed in the record while its tick stays
    const std::pair<QCheckBox *, QStringList> lists[] = {
        {CheckBox1, {"wwDBLookupCombo1", "wwDBLookupCombo6"}}, {CheckBox2, {"wwDBLookupCombo2", "wwDBLookupCombo8"}},
        {CheckBox3, {"wwDBLookupCombo3", "wwDBLookupCombo9"}}, {CheckBox4, {"wwDBLookupCombo4", "wwDBLookupCombo10"}},
        {CheckBox5, {"wwDBComboBox1", "wwDBComboBox3"}}};
    // A tick disables the matching lists on the record page, both code and description. This is
    // separate from SetDetailLocked: a list disabled here stays disabled when its panel is enabled
    // again, until the tick goes. The supplier filter has no entry, as its record field is
    // read-only anyway.
    for (const auto &[box, names] : lists)
        for (const QString &name : names)
            if (QWidget *w = findChild<QWidget *>(name))
                w->setEnabled(!box->isChecked());
    RunGuarded([&] { m_search->ApplyColumnFilter(c); });
}

void TfrmStock::LoadBirPanel()
{
    // Without the module's flag the panel keeps its state and M_STATUS is not read.
    if (!m_dm->BirEnabled)
        return;
    for (QCheckBox *b : {CheckBox10, CheckBox11, CheckBox12, CheckBox13, CheckBox14})
        b->setChecked(false);
    db::Table &stock = *m_dm->tblStock;
    // M_STATUS is read by position, so a short value is filled up with zeros to 20 characters;
    // otherwise at() could reach past its end. An empty table is treated like a new item.
    const QString status = stock.isEmpty() ? NewItemStatus : stock.fieldByName("M_STATUS").asString().leftJustified(20, '0');
    // Counting from 0, character 7 is the exemption, 8 and 9 the two discount ticks, 10 to 14 the
    // senior and 15 to 19 the PWD percentage in hundredths. "00000004110200000500" ticks both
    // single exemptions and both discounts and shows 20 and 5. The exemption is one digit: 1 for
    // all, 2 senior, 3 PWD, 4 both.
    const QChar exempt = status.at(7);
    CheckBox12->setChecked(exempt == '1');
    CheckBox13->setChecked(exempt == '2' || exempt == '4');
    CheckBox14->setChecked(exempt == '3' || exempt == '4');
    CheckBox10->setChecked(status.at(8) == '1');
    CheckBox11->setChecked(status.at(9) == '1');
    // Five digits in hundredths: "01250" becomes 12.5, and the largest value is 999.99.
    edSC_Disc->setText(QString::number(numbers::readWhole(status.mid(10, 5), nullptr, 0, 99999) / 100.0));
    edPWD_Disc->setText(QString::number(numbers::readWhole(status.mid(15, 5), nullptr, 0, 99999) / 100.0));
}

// ---- the item's events ----------------------------------------------------------------

void TfrmStock::ItemPosting()
{
    db::Table &stock = *m_dm->tblStock;
    // Noted before the save, because afterwards the table is no longer in insert state.
    m_inserting = stock.state() == db::Dataset::State::Insert;
    DBEdit1->setEnabled(false);
    // The rules may refuse the save by throwing. The code box is already disabled by then, which
    // is why showRefusal enables it again for a new item.
    m_dm->rules().BeforePost(stock);
}

void TfrmStock::ItemPosted()
{
    m_inserting = false;
    // The rules finish the saved item first, then the copy mode work runs. Locking comes last, so
    // a failure in either step leaves the details open.
    m_dm->rules().AfterPost(*m_dm->tblStock);
    // The commands are created as the constructor's last step, so they may be absent and are
    // tested for.
    if (auto *commands = findChild<ItemCommands *>(QString(), Qt::FindDirectChildrenOnly))
        commands->ItemSavedInCopyMode();
    if (m_switches.PRESS_EDIT_TO_CHANGE_DETAIL == "T")
        SetDetailLocked(true);
}

void TfrmStock::ItemAfterScroll()
{
    LoadBirPanel();
    const QString status = m_dm->tblStock->isEmpty() ? NewItemStatus : m_dm->tblStock->fieldByName("M_STATUS").asString();
    // The third character of the status holds the kind of commission: "1" selects Amount, anything
    // else Percent. mid() returns an empty text for a status that is too short, so no padding is
    // needed and the list falls back to Percent.
    ComboBox1->setCurrentIndex(status.mid(2, 1) == "1" ? 1 : 0);
}

// ---- the record rules' view of the window ----------------------------------------------

void TfrmStock::ConnectItemRules()
{
    ItemRules &rules = m_dm->rules();
    rules.caption = windowTitle();
    // This list and the price right are copied once. A later change of the window's own members
    // does not reach the rules.
    rules.autoPriceLevels = AutoPriceLevels;
    rules.priceRightDenied = PriceRightDenied;
    // The rules call this when they need the unbound controls, so they see the values at that
    // moment and not those at connection time. Capturing the window is sound because the
    // destructor ends the data module, and the rules with it, first.
    rules.entryState = [this] { return ItemEntry(); };
    rules.showRefusal = [this](const QString &control) {
        PageControl1->setCurrentWidget(TabSheet2);
        // ItemPosting has disabled the code box before the refusal. It must be enabled before the
        // focus is set, and for a new item it is reopened whichever control was refused, so that
        // the code can still be changed.
        if (control == "DBEdit1" || m_dm->tblStock->state() == db::Dataset::State::Insert)
            DBEdit1->setEnabled(true);
        // The rules name the refused control as text. A name not listed here still brings the
        // record page forward but moves no focus.
        QWidget *focus = control == "DBEdit1" ? static_cast<QWidget *>(DBEdit1)
                         : control == "DBEdit3" ? static_cast<QWidget *>(DBEdit3)
                         : control == "DBEdit7" ? static_cast<QWidget *>(DBEdit7)
                         : control == "type"    ? static_cast<QWidget *>(wwDBComboBox1->isVisible() ? wwDBComboBox1
                                                                                                 : wwDBComboBox3)
                                                : nullptr;
        if (focus)
            focus->setFocus();
    };
    // Goes through the button, so the rules start the same command as the user does; click() does
    // nothing while the button is disabled.
    rules.definePackage = [this] { ToolButton5->click(); };
}

ItemEntryState TfrmStock::ItemEntry() const
{
    ItemEntryState e;
    // isHidden tells whether the box itself was hidden. isVisible would also be false while
    // another page is in front, and the rules would then take a shown tax or serial box for a
    // missing one.
    e.fourTaxShown = !DBCheckBox13->isHidden();
    e.serialShown = !DBCheckBox5->isHidden();
    // A list without a selection has index -1, which is passed on as 0, Percent.
    e.commissionKind = std::max(ComboBox1->currentIndex(), 0);
    e.copyToShelf = CheckBox6->isChecked();
    e.exemptAll = CheckBox12->isChecked();
    e.exemptSenior = CheckBox13->isChecked();
    e.exemptPwd = CheckBox14->isChecked();
    e.seniorDiscount = CheckBox10->isChecked();
    e.pwdDiscount = CheckBox11->isChecked();
    // an empty percentage counts as 0
    e.seniorPercent = edSC_Disc->text().trimmed().isEmpty() ? QStringLiteral("0") : edSC_Disc->text();
    e.pwdPercent = edPWD_Disc->text().trimmed().isEmpty() ? QStringLiteral("0") : edPWD_Disc->text();
    // The filter choices double as values kept for the item entry: a ticked filter gives its code,
    // an unticked one an empty text.
    const auto kept = [](QCheckBox *box, QComboBox *list) {
        return box->isChecked() && list->currentIndex() >= 0 ? list->currentData().toString() : QString();
    };
    e.keepBrand = kept(CheckBox1, DBLookupCombo1);
    e.keepCategory = kept(CheckBox2, DBLookupCombo2);
    e.keepGroup = kept(CheckBox3, DBLookupCombo3);
    e.keepDepartment = kept(CheckBox4, DBLookupCombo4);
    // Takes the two-letter code from the shown text; "PP SKU With Price" gives "PP".
    e.keepType = CheckBox5->isChecked() ? DBLookupCombo5->currentText().left(2) : QString();
    return e;
}

void TfrmStock::cxButton2Click()
{
    db::Table &stock = *m_dm->tblStock;
    // The log is opened for a saved item only: an empty table has none, and a record being typed
    // must be saved or cancelled first.
    if (stock.isEmpty() || stock.inEditMode())
        return;
    // The pointer is valid only while the dialog is open. It is reset after the delete so that
    // other code can test it for null.
    dlgStockChange = new TdlgStockChange(*m_dm, this);
    dlgStockChange->exec();
    delete dlgStockChange;
    dlgStockChange = nullptr;
}

// ---- price rows ----------------------------------------------------------------------

void TfrmStock::ConnectPriceRules()
{
    PriceLevelRules &rules = m_dm->priceRules();
    // The box is read at each call, so the rules work with the tax shown at that time. The rate is
    // read with 0 and 100 as its limits.
    rules.taxBox = [this] { return pricemath::TaxBox{cbInclGST->isChecked(), numbers::read(EditGST->text(), nullptr, numbers::Allowed{-1, 0, 100})}; };
    // a taxable item's tax-inclusive prices are measured net unless profit includes the tax
    rules.itemTax = [this, &rules] {
        const pricemath::TaxBox box = rules.taxBox();
        pricemath::Tax tax;
        // The tax is taken out only if three things hold: the item's M_TAX1 is "T", the prices
        // include the tax and ProfitInclTax is off. An item with "F" is not adjusted even at a
        // rate of 10. The table is tested for being open first, as the field is read only after
        // that.
        tax.adjust = m_dm->tblStock->active() && m_dm->tblStock->fieldByName("M_TAX1").asTrimmed() == "T" &&
                     box.inclusive && !ProfitInclTax;
        tax.rate = box.rate;
        return tax;
    };
    rules.windowCaption = [this] { return windowTitle(); };
    // The rules speak of editable and the window of locked, hence the reversal.
    rules.detailEditable = [this](bool editable) { SetDetailLocked(!editable); };
}

void TfrmStock::bbtnPrintClick()
{
    // A record in edit mode is cancelled, not saved, before the listing opens, as for Print Log.
    if (m_dm->tblStock->inEditMode())
        m_dm->tblStock->cancel();
    RunItemTool(StockFilterWindowName, *this);
}
