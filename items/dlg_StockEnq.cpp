/*
 * Holds three dialogs around the stock file: a search over all items with their prices, a list of
 * one item's ledger lines, and a check list of columns kept in the setup file. The functions in
 * namespace enquiry build the SQL, the filter and the choice lists without touching a widget, and
 * the dialogs pass them what the user chose. In the search dialog one query is rerun for each
 * search and the price query follows its current row. The ledger dialog loads nothing until
 * ShowItem gives it an item, whose code it keeps for later filtering.
 */
#include "items/dlg_StockEnq.h"

#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace enquiry {

namespace {
// Pairs the text shown in the search box's list with the column name put into the SQL.
struct SearchColumn {
    QString caption, column;
};
// The position in this list is the index the combo box reports, so choice 4, "Barcode", searches
// M_BARCODE. Column names go into the SQL as they stand and come only from here, never from typed
// text.
const std::vector<SearchColumn> &searchColumns()
{
    // the supplier choice matches the default supplier like the other columns
    static const std::vector<SearchColumn> columns = {
        {"Sku Code", "M_PLUCODE"},   {"Description", "M_DESC"},   {"Short Description", "M_SHORTDESC"},
        {"Other Description", "M_ODESC"}, {"Barcode", "M_BARCODE"}, {"Group", "M_GROUP"},
        {"Department", "M_DEPARTMENT"}, {"Category", "M_CATEGORY"}, {"Brand", "M_BRAND"},
        {"Container", "M_CONTAINERDESC"}, {"Stock#", "M_STOCKNO"}, {"OrderDate", "M_ORDERDATE"},
        {"Color", "M_COLOR"},        {"Size", "M_SIZE"},          {"Supplier", "M_DEFAULT_SUPPLIER"}};
    return columns;
}
} // namespace

const QStringList &SearchChoices()
{
    // Built from the same table SearchSql uses, so captions and columns cannot get out of step
    // when a row is added or moved.
    static const QStringList choices = [] {
        QStringList c;
        for (const SearchColumn &s : searchColumns())
            c << s.caption;
        return c;
    }();
    return choices;
}

// Adds the condition and the order to the base statement, which must have neither. Column 1 with "
// cola " gives "WHERE M_DESC like ..." and puts "%cola%" in the values, so the text is found
// anywhere in the column. A blank text or an index outside the list gives every item and leaves
// the values untouched, which tells the caller that there is no parameter to set.
QString SearchSql(const QString &base, int column, const QString &text, QVariantList *values)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || column < 0 || column >= int(searchColumns().size()))
        return base + " Order by M_pluCode";
    *values << "%" + trimmed + "%";
    // typed apart from the column, so a pattern longer than a short code column still fits
    return base + " WHERE " + searchColumns().at(size_t(column)).column +
           " like CAST(:PATTERN AS VARCHAR(1000)) Order by M_pluCode";
}

// Builds the filter for one item's "R" documents in one store. The values pass through db::quoted
// because they become part of the filter text.
QString ContainerFilter(const QString &code, const QString &store, bool withContainer, const QString &status)
{
    QString filter = "S_PLUCODE=" + db::quoted(code) + " AND S_DOCUMENT=" + db::quoted("R") +
                     " AND S_STORE=" + db::quoted(store);
    if (withContainer)
        filter += " AND S_CONTAINERDESC<>" + db::quoted(QString());
    // "Hold" becomes H, "Updated" P and "Erased" T. Any other text, such as "All", gives no
    // letter, and lines of every status stay in the list.
    const QString letter = status == "Hold" ? "H" : status == "Updated" ? "P" : status == "Erased" ? "T" : "";
    if (!letter.isEmpty())
        filter += " AND S_STATUS=" + db::quoted(letter);
    return filter;
}

// Each row holds the caption, its key in the setup file and whether it is ticked while the file
// has no such key. The pivot dialog matches list rows to these by position, so both of its loops
// depend on one order.
const std::vector<ColumnChoice> &ColumnChoices()
{
    static const std::vector<ColumnChoice> choices = {
        {"PLU Code", "PLUCode1", true},          {"Description", "Description1", true},
        {"Other Description", "OtherDescription1", true}, {"Short Description", "ShortDescription1", false},
        {"Attribute", "Attribute1", true},       {"Size", "Size1", true},
        {"Type", "Type1", true},                 {"Barcode", "Barcode1", true},
        {"ALU Code", "ALU1", true},              {"Brand", "Brand1", false},
        {"Category", "Category1", false},        {"Department", "Department1", false},
        {"Group", "Group1", false},              {"Stock Pack", "StockPack1", false},
        {"Order Cost", "OrderCost1", false},     {"Unit Cost", "UnitCost1", false},
        {"Promotion Code", "Promotion1", false}, {"Price", "Price1", false}};
    return choices;
}

} // namespace enquiry

// ---- Stock Enquiry -------------------------------------------------------------------------

TdlgStockEnq::TdlgStockEnq(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgStockEnq");
    setWindowTitle("Stock Enquiry");
    // Ends after the table name because SearchSql appends the rest. Every column that can be
    // searched is also selected, which lets btnSearchClick look up its size in the open query.
    m_base = "Select M_PluCode, M_DESc, M_ODESC, M_ShortDesc, M_COLOR, M_SIZE, M_STOCKPACK, M_LOCALCOST, "
             "M_ORDERCOST, M_UNITCOST, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_GROUP, M_Department, "
             "M_Category, M_Brand, M_Barcode, M_Alu, M_CONTAINERDESC, M_STOCKNO, M_ORDERDATE, M_DEFAULT_SUPPLIER\n"
             "From Mas_Stock";
    m_stock = std::make_unique<db::Query>(dm.CoStockDB, m_base);
    m_stock->setObjectName("tblStock");
    m_stock->open();   // every item in the database's own order
    for (const char *f : {"M_LOCALCOST", "M_ORDERCOST", "M_UNITCOST"})
        m_stock->fieldByName(f).setDisplayFormat("#,###,##0.00");
    for (const char *f : {"M_ORDQTY", "M_MINLEVEL", "M_NORMLEVEL", "M_MAXLEVEL"})
        m_stock->fieldByName(f).setDisplayFormat("#,###,##0");
    // Only the price for a quantity of 1 of 1 is read, so an item shows one plain price for each
    // level and its other quantity prices are left out.
    m_price = std::make_unique<db::Query>(dm.CoStockDB,
                                          "SELECT M_LEVEL, M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLUCODE = :M_PLUCODE "
                                          "AND M_QTY = 1 AND M_OFQTY = 1 ORDER BY M_LEVEL");
    m_price->setObjectName("tblStockPrice");
    // The parameter M_PLUCODE is filled from the item query's field of the same name, so the
    // prices change with the current row.
    m_price->setMasterSource(m_stock.get());
    m_price->open();
    m_price->fieldByName("M_PRICE").setDisplayFormat("#,###,##0.00");

    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    Edit1 = ui::makeEdit(this, "Edit1");
    Edit1->clear();
    ComboBox1 = ui::make<QComboBox>(this, "ComboBox1");
    ComboBox1->addItems(enquiry::SearchChoices());
    ComboBox1->setCurrentIndex(0);
    btnSearch = ui::makeButton(this, "btnSearch", "Search");
    btnGoTo = ui::makeButton(this, "btnGoTo", "Go To");
    btnClose = ui::makeButton(this, "btnClose", "Close");
    bar->addWidget(new QLabel("Search : ", this));
    bar->addWidget(Edit1, 1);
    bar->addWidget(ComboBox1);
    bar->addWidget(btnSearch);
    bar->addWidget(btnGoTo);
    bar->addWidget(btnClose);
    v->addLayout(bar);
    // Return in the search box searches once: it presses no button as well
    for (QPushButton *b : {btnSearch, btnGoTo, btnClose})
        b->setAutoDefault(false);
    // The guard deals with a failed search inside the slot, since an exception must not travel
    // through Qt's event loop.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { ui::RunGuarded([this] { btnSearchClick(); }); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnSearchClick(); }); });
    connect(btnGoTo, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnGoToClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *tabs = ui::make<QTabWidget>(this, "PageControl1");
    auto *page = new QWidget(tabs);
    auto *h = new QHBoxLayout(page);
    using ui::column;
    wwDBGrid1 = ui::makeDataGrid(
        page, "wwDBGrid1", *m_stock,
        {column("M_PLUCODE", "Sku Code", 13), column("M_DESC", "Description", 24),
         column("M_ODESC", "Other Description", 32), column("M_BARCODE", "Barcode", 13),
         column("M_LOCALCOST", "W.Cost", 10), column("M_ORDERCOST", "Ord. Cost", 10),
         column("M_UNITCOST", "U.Cost", 10), column("M_ORDQTY", "Ord Qty", 10), column("M_MINLEVEL", "Min Level", 10),
         column("M_NORMLEVEL", "Norm Level", 10), column("M_MAXLEVEL", "Max Level", 10),
         column("M_STOCKPACK", "Unit", 6), column("M_SHORTDESC", "Short Description", 20),
         column("M_ALU", "Alu Code", 13), column("M_COLOR", "Color", 10), column("M_SIZE", "Size", 10),
         column("M_GROUP", "Group", 6), column("M_DEPARTMENT", "Department", 6), column("M_BRAND", "Brand", 6),
         column("M_CATEGORY", "Category", 6), column("M_DEFAULT_SUPPLIER", "Supplier", 6),
         column("M_CONTAINERDESC", "Container", 20), column("M_ORDERDATE", "OrderDate", 10),
         column("M_STOCKNO", "Stock#", 10)});
    wwDBGrid2 = ui::makeDataGrid(page, "wwDBGrid2", *m_price,
                                 {column("M_LEVEL", "Price Level", 8), column("M_PRICE", "Unit Price", 12)});
    // Fixed to the width of its two columns, so any extra room goes to the item grid.
    wwDBGrid2->setFixedWidth(ui::gridFullWidth(wwDBGrid2));
    h->addWidget(wwDBGrid1, 1);
    h->addWidget(wwDBGrid2);
    tabs->addTab(page, "Stock Enquiry");
    tabs->addTab(new QWidget(tabs), "Setting");
    v->addWidget(tabs, 1);
    resize(1200, 600);
}

TdlgStockEnq::~TdlgStockEnq()
{
    // The grids belong to the dialog and are destroyed after its members, so they would outlive
    // the queries they show. They are detached first, and then the price query is closed before
    // the item query it depends on.
    wwDBGrid1->setModel(nullptr);
    wwDBGrid2->setModel(nullptr);
    m_price->close();
    m_stock->close();
}

void TdlgStockEnq::btnSearchClick()
{
    // a text the searched column cannot hold matches nothing (a long one the
    // engine refuses): said at once, naming the box, and the rows found stay
    const int column = ComboBox1->currentIndex();
    // The same range test as in SearchSql: an index outside the list searches no column, so there
    // is no length to check.
    if (column >= 0 && column < int(enquiry::searchColumns().size())) {
        const db::Field *field = m_stock->findField(enquiry::searchColumns().at(size_t(column)).column);
        const int length = int(Edit1->text().trimmed().size());
        // Compares the trimmed text, since SearchSql trims it too, and leaves out the "%" signs it
        // adds. For a column of 6 characters, "BEVERAGES" with 9 is refused and the old result
        // stays. Columns that are not text, or have no known size, are not checked.
        if (field && field->isString() && field->size() > 0 && length > field->size()) {
            ui::showError(QStringLiteral("The text in \"Search : \" is too long: %1 holds at most %2 characters.")
                              .arg(ComboBox1->currentText())
                              .arg(field->size()));
            return;
        }
    }
    QVariantList values;
    const QString sql = enquiry::SearchSql(m_base, ComboBox1->currentIndex(), Edit1->text(), &values);
    m_stock->close();
    m_stock->setSql(sql);
    // Without a pattern the statement has no :PATTERN, so the parameter may be set only when
    // SearchSql returned a value.
    if (!values.isEmpty())
        m_stock->paramByName("PATTERN").setValue(values.front());
    m_stock->open();
    // The query was opened with a new statement, so its fields get the formats set in the
    // constructor again.
    for (const char *f : {"M_LOCALCOST", "M_ORDERCOST", "M_UNITCOST"})
        m_stock->fieldByName(f).setDisplayFormat("#,###,##0.00");
    for (const char *f : {"M_ORDQTY", "M_MINLEVEL", "M_NORMLEVEL", "M_MAXLEVEL"})
        m_stock->fieldByName(f).setDisplayFormat("#,###,##0");
}

void TdlgStockEnq::btnGoToClick()
{
    // With no row to go to, the dialog stays open.
    if (!m_stock->active() || m_stock->isEmpty())
        return;
    // Moves the stock table shared through the data module, not a copy, so the item is current
    // there after the dialog closes.
    m_dm.tblStock->locate("M_PLUCODE", m_stock->fieldByName("M_PLUCODE").asTrimmed());
    accept();
}

// ---- Container Info --------------------------------------------------------------------------

TdlgStkContainerDESC::TdlgStkContainerDESC(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgStkContainerDESC");
    setWindowTitle("Product Master - Container Info");
    // Not opened here: ShowItem sets the filter first, so the ledger is never listed without one.
    m_lines = std::make_unique<db::Table>(dm.CoStockStkDB, "STK_SLEDGER");
    m_lines->setObjectName("tblSReceiving");
    m_lines->addCalculatedField("StatusDESC", QMetaType::QString, 10);
    // Turns the stored letter back into the word used by the status box. It mirrors the mapping in
    // ContainerFilter, so a new status has to be added in both places and in cbStatus.
    m_lines->onCalcFields = [](db::Dataset &row) {
        const QString s = row.fieldByName("S_STATUS").asTrimmed();
        row.fieldByName("StatusDESC").setValue(s == "H" ? "Hold" : s == "P" ? "Updated" : s == "T" ? "Erased" : "");
    };

    auto *v = new QVBoxLayout(this);
    DBNavigator1 = new TDBNavigator("DBNavigator1", this);
    DBNavigator1->setDataSource(m_lines.get());
    DBNavigator1->setReadOnly(true);
    v->addWidget(DBNavigator1);
    using ui::column;
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_lines,
                                 {column("S_REFNO", "Rec.Ref no", 10), column("S_INVOICENO_CALL", "Purch.InvC", 24),
                                  column("S_QTY", "Quantity", 9), column("S_CONTAINERDESC", "ContainerDESC", 24),
                                  column("S_DATE", "DocDate", 10), column("S_QTY_PER_BOX", "Qty/Box", 8),
                                  column("S_CARTONTOTAL", "Totl.Carton", 8), column("S_STOCKNO", "Stock No", 20),
                                  column("StatusDESC", "StatusDESC", 9)});
    v->addWidget(wwDBGrid1, 1);
    auto *bar = new QHBoxLayout;
    cbContainer = ui::makeCheckBox(this, "cbContainer", "w/ ContainerDESC");
    // The tick and "Hold" match the filter ShowItem starts with, so the controls describe the
    // first list correctly.
    cbContainer->setChecked(true);
    cbStatus = ui::make<QComboBox>(this, "cbStatus");
    cbStatus->addItems({"All", "Hold", "Updated", "Erased"});
    cbStatus->setCurrentIndex(1);
    btnFilter = ui::makeButton(this, "btnFilter", "Filter");
    btnClose = ui::makeButton(this, "btnClose", "Close");
    connect(btnFilter, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnFilterClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(cbContainer);
    bar->addWidget(cbStatus);
    bar->addWidget(btnFilter);
    bar->addStretch(1);
    bar->addWidget(btnClose);
    v->addLayout(bar);
    resize(std::max(ui::gridFullWidth(wwDBGrid1) + 24, 700), 460);
}

TdlgStkContainerDESC::~TdlgStkContainerDESC()
{
    wwDBGrid1->setModel(nullptr);
}

// Remembers the code for the Filter button, then loads the item's held lines that have a container
// description. The width is kept between 700 and 1340: a grid of 500 gives 700, one of 1000 gives
// 1024 and one of 1400 gives 1340. With modal false the lines are loaded but the dialog is not run
// here.
void TdlgStkContainerDESC::ShowItem(const QString &code, const QString &invoiceNo, bool modal)
{
    Q_UNUSED(invoiceNo)   // received, but the list is not narrowed by it
    m_code = code;
    m_lines->setFilter(enquiry::ContainerFilter(code, DEFAULT_STORE, true, "Hold"));
    m_lines->setFiltered(true);
    m_lines->open();
    // wide enough for every column once the lines' values are known
    resize(std::min(std::max(ui::gridFullWidth(wwDBGrid1) + 24, 700), 1340), 460);
    if (modal)
        exec();
}

void TdlgStkContainerDESC::btnFilterClick()
{
    // Filtering is off while the text changes, so the new filter takes effect in one step when it
    // is switched on again. The list then starts at its first row, as the earlier current row may
    // no longer be in it.
    m_lines->setFiltered(false);
    m_lines->setFilter(enquiry::ContainerFilter(m_code, DEFAULT_STORE, cbContainer->isChecked(), cbStatus->currentText()));
    m_lines->setFiltered(true);
    m_lines->first();
}

// ---- PivotTable ----------------------------------------------------------------------------------

TdlgPivotTable_Stock::TdlgPivotTable_Stock(QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgPivotTable_Stock");
    setWindowTitle("Stock - PivotTable");
    auto *v = new QVBoxLayout(this);
    CheckListBox1 = ui::make<QListWidget>(this, "CheckListBox1");
    const ini::IniFile setup(SetupIni());
    for (const enquiry::ColumnChoice &c : enquiry::ColumnChoices()) {
        // Created with the list as its parent, the item is appended to it, so row i belongs to
        // choice i; btnOKClick relies on that.
        auto *item = new QListWidgetItem(c.caption, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The default from ColumnChoices counts only while the setup file has no value for the
        // key.
        item->setCheckState(setup.readBool("STOCK_MODULE_VISIBLE", c.key, c.visible) ? Qt::Checked : Qt::Unchecked);
    }
    v->addWidget(CheckListBox1, 1);
    btnOK = makeOkButton();
    btnCancel = makeCancelButton();
    // Drops the connections made by makeOkButton, so that a press runs btnOKClick alone and the
    // dialog closes only after the settings are written.
    disconnect(btnOK, &QPushButton::clicked, nullptr, nullptr);
    connect(btnOK, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnOKClick(); }); });
    v->addLayout(ui::buttonRow({btnOK, btnCancel}));
    resize(300, 460);
}

// Writes all the choices, changed or not, so after the first OK the built-in defaults no longer
// matter. accept() comes last: an error while writing leaves the dialog open. Cancel writes
// nothing.
void TdlgPivotTable_Stock::btnOKClick()
{
    ini::IniFile setup(SetupIni());
    const auto &choices = enquiry::ColumnChoices();
    for (int i = 0; i < int(choices.size()); ++i)
        setup.writeBool("STOCK_MODULE_VISIBLE", choices[size_t(i)].key,
                        CheckListBox1->item(i)->checkState() == Qt::Checked);
    accept();
}
