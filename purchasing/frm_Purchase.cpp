/*
 * Builds the purchase order window and passes what the clerk types, picks or presses on to
 * TdmPurchase, which holds the order's rules and does the writing. The constructor reads the
 * display switches first, because they decide which header boxes and grid columns show, then
 * builds header, order list, line grid and look-ups on top of the base window. Boxes and grids are
 * bound to the module's header and line tables, and CurrentId names the order a command works on.
 * Handlers test the state, call the module and then refresh, so the screen follows what was
 * stored. The line model only reads: it paints stored fields, figures calculated per row and
 * look-ups cached per order.
 */
#include "frm_Purchase.h"

#include "InvoicePrefixes.h"
#include "PurchaseHeaderBoxes.h"
#include "PurchaseLineTools.h"
#include "PurchaseWindowCommands.h"
#include "dlg_OrderTool.h"
#include "shell/dm_MMGroupAccess.h"
#include "dlg_PurchaseINVC.h"

#include "documents/DocumentKind.h"
#include "documents/LineItemBox.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/Delegates.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Guard.h"
#include "shell/LookCboDlg2.h"
#include "platform/db/Field.h"
#include "platform/ini/IniFile.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"

#include "platform/db/Sql.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/GuardedFactory.h"
#include "shell/Session.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

using namespace purchasing;

// Opens the module with its three database connections. It must be complete before the window's
// base is constructed, because the TfrmPurchase constructor already hands *m_module to
// TfrmStkMain.
PurchaseModuleHolder::PurchaseModuleHolder()
    : m_module(std::make_unique<TdmPurchase>(db::connect("CoPurchaseSysDB", "POSSYS"),
                                             db::connect("CoPurchaseAppDB", "POSAPP"),
                                             db::connect("CoPurchaseStkDB", "POSSTK")))
{
    // Settings() gives a const reference, so the struct is copied, one field changed and the whole
    // written back; the other fields keep their values. Having the access right here restricts the
    // user: it turns read-only on.
    PurchaseSettings s = m_module->Settings();
    s.readOnly = CurrentSession().HasAccess(ReadOnlyCode);
    m_module->SetSettings(s);
}

namespace purchasing {

// Gathers the display switches once, when the window opens. They come from the program's global
// strings and from the GENERAL section of the setup file, and the result decides column
// visibility, header boxes and the tax captions. A later change of the setup file reaches
// m_settings only with the next window.
PurchaseWindowSettings PurchaseWindowSettings::FromProgram()
{
    ini::IniFile setup(SetupIni());
    // A key that is absent reads as an empty string and so counts as off. The value is trimmed and
    // raised first: " t " switches on, while "Y" or "1" does not.
    const auto on = [&](const char *key) {
        return setup.readString("GENERAL", key, QString()).trimmed().toUpper() == "T";
    };
    PurchaseWindowSettings s;
    s.attributeSize = ATTRIBUTE_SIZE == "T";
    s.sellingPrice = on("SHOW_SELLING_PRICE_PURCHASE");
    s.lastCost = on("SHOW_LPCOST_LPDATE_PURCHASE");
    s.balances = on("SHOW_BALANCE_COMMIT_IN_OUT_PURCHASE");
    s.barcode = SHOW_BARCODE_ALL == "T";
    s.alu = SHOW_ALU_ALL == "T";
    s.otherDesc = SHOW_OTHERDESC_ALL == "T";
    s.otherCost = on("SHOW_OTHER_COST_RECEIVE");
    s.itemRemark = on("SHOW_ITEM_REMARK_PURCHASE");
    s.profit = on("SHOW_PROFITABLE_AMOUNT_PURCHASE");
    s.itemDiscount = setup.readBool("GENERAL", "SHOW_ITEM_DISCOUNT_DEPRECIATE", false);
    s.stockBalance = on("SHOW_STKBAL_PURCHASE");
    s.invoice = on("SHOW_INVOICE_PURCHASE");
    s.gst = on("SHOW_GST_ALL");
    // compared as read
    s.currency = setup.readString("GENERAL", "SHOW_CURRENCY_DELIVERY", "F") == "T";
    s.viewByGroup = on("VIEW_DOCUMENT_BY_USERGROUP");
    // The field's own initial value is passed as the default, so an absent key keeps the built-in
    // caption for the tax columns. These texts are captions only; the fields behind them are fixed
    // in PurchaseLineColumns.
    s.taxCode = setup.readString("GENERAL", "FORM_TAX_CODE_I", s.taxCode);
    s.taxRate = setup.readString("GENERAL", "FORM_TAX_PCN_I", s.taxRate);
    s.taxAmount = setup.readString("GENERAL", "FORM_TAX_AMT_I", s.taxAmount);
    s.taxCost = setup.readString("GENERAL", "FORM_TAX_COST_I", s.taxCost);
    return s;
}

// The line grid's columns in their unmoved order: position key, field, caption, width in
// characters and whether shown. The place in this list is the column's logical index, which
// buildLineGrid and PositionKeys rely on, so a column that is switched off stays in the list and
// is only hidden. An empty key means the column's place is not written to the setup file.
std::vector<PurchaseLineColumn> PurchaseLineColumns(const PurchaseWindowSettings &s)
{
    return {
        {"S_PLUCODE", "S_PLUCODE", "Sku Code", 14, true},
        {"S_BARCODE", "S_BARCODE", "Barcode", 14, s.barcode},
        {"DESCRIPTION", "S_DESC", "Description", 26, true},
        {"COLOR", "S_COLOR", "Attribute", 8, s.attributeSize},
        {"SIZE", "S_SIZE", "Size", 6, s.attributeSize},
        {"S_QTY", "S_QTY", "Quantity", 9, true},
        {"STOCKPACK", "StockPack", "UOM", 5, true},
        {"S_COST", "S_COST", "Ord.Cost", 10, true},
        {"S_COSTDISC", "S_COSTDISC", "Disc (-)", 9, true},
        {"ITEMDISC", "ItemDisc", "@ Disc (-)", 9, s.itemDiscount},
        {"PERCENTAGE", "Percentage", "Disc (%)", 7, s.otherCost},
        {"S_COSTTOTAL", "S_COSTTOTAL", "Total", 11, true},
        {"", "S_CURRENCY", "Currency", 6, s.currency},
        {"", "S_LOCALCOST", "Curr.Cost", 10, s.currency},
        {"", "S_LOCALCOSTDISC", "Disc (-)", 9, s.currency},
        {"", "S_LOCALCOSTTOTAL", "Curr.Total", 11, s.currency},
        {"", "S_AVGCOST", "W1", 9, true},
        {"MARKUP", "MarkUp", "MarkUp %", 8, s.sellingPrice},
        {"MARKDOWN", "MarkDown", "MarkDw %", 8, s.sellingPrice},
        {"S_PRICE", "S_PRICE", "Unit Price", 10, s.sellingPrice},
        {"S_TOTAL", "S_TOTAL", "Price Total", 11, s.sellingPrice},
        {"PROFITABLE", "Profitable", "Profit", 10, s.profit},
        {"S_REASON", "S_REASON", "Remark", 16, s.itemRemark},
        {"BALANCE", "Balance", "Balance", 9, s.balances},
        {"COMMITIN", "CommitIn", "Commit In", 9, s.balances},
        {"COMMITOUT", "CommitOut", "Commit Out", 9, s.balances},
        {"LPCOST", "LPCost", "L.P.Cost", 10, s.lastCost},
        {"LPDATE", "LPDate", "L.P.Date", 14, s.lastCost},
        {"S_DUEQTY", "S_DUEQTY", "Due Qty", 8, true},
        {"S_SENTQTY", "S_SENTQTY", "Sent Qty", 8, true},
        {"ALU", "Alu", "Alu", 12, s.alu},
        {"OTHERDESC", "OtherDesc", "Other Description", 20, s.otherDesc},
        {"", "S_BALQTY", "StkBal", 8, s.stockBalance},
        {"", "S_CONTAINERDESC", "ContainerDesc", 14, true},
        {"", "S_STOCKNO", "Stock#", 10, true},
        {"", "S_GST_CODE_I", s.taxCode, 7, s.gst},
        {"", "S_GST_PCN_I", s.taxRate, 8, s.gst},
        {"", "S_GST_TAX_I", s.taxAmount, 9, s.gst},
        {"", "S_GST_COST", s.taxCost, 11, s.gst},
        {"", "S_ETD", "ETD-Ship Date", 11, s.invoice},
        {"", "S_ETA", "ETA-Valid Date", 11, s.invoice},
        {"", "S_INVOICENO", "Purch.InvC", 14, s.invoice},
        {"", "S_QTY_PER_BOX", "Qty/Box", 7, s.invoice},
        {"", "S_CBM_PER_CARTON", "Cbm/Carton", 9, s.invoice},
        {"", "S_CARTONTOTAL", "CartonTotal", 9, s.invoice},
        {"", "S_CBMTOTAL", "CbmTotal", 9, s.invoice},
    };
}

// Finds the background colour by the field name, not by the position key: "StockPack" matches,
// "STOCKPACK" does not. The lists share no name, so their order does not matter. A field in none
// of them gets an invalid QColor, which the line model turns into an empty value so that the view
// keeps its normal background.
QColor PurchaseCellBackground(const QString &field)
{
    static const QStringList light = {"S_DESC", "S_COLOR", "S_SIZE", "StockPack", "S_DUEQTY", "S_SENTQTY"};
    static const QStringList blueish = {"S_BARCODE", "Alu", "OtherDesc"};
    static const QStringList balances = {"CommitIn", "CommitOut", "Balance"};
    static const QStringList selling = {"MarkUp", "MarkDown", "S_PRICE", "S_TOTAL"};
    static const QStringList lastCost = {"LPCost", "LPDate"};
    static const QStringList discount = {"Percentage", "ItemDisc"};
    static const QStringList shipping = {"Profitable", "S_QTY_PER_BOX", "S_CBM_PER_CARTON", "S_ETD", "S_ETA",
                                         "S_INVOICENO", "S_CARTONTOTAL", "S_CBMTOTAL"};
    static const QStringList currency = {"S_LOCALCOST", "S_LOCALCOSTTOTAL", "S_LOCALCOSTDISC"};
    if (light.contains(field))
        return QPalette().color(QPalette::Light);
    if (blueish.contains(field))
        return QColor(210, 241, 255);
    if (balances.contains(field))
        return QColor(Qt::cyan);
    if (selling.contains(field))
        return QColor(Qt::yellow);
    if (lastCost.contains(field))
        return QColor(Qt::green);
    if (discount.contains(field))
        return QColor(206, 224, 205);
    if (shipping.contains(field))
        return QColor(254, 207, 251);
    if (currency.contains(field))
        return QColor(255, 128, 0);
    if (field == "S_AVGCOST" || field == "S_CURRENCY")
        return QPalette().color(QPalette::Button);
    return QColor();
}

// Pairs each column that has a key with its present visual place; the header is reached only
// through the function passed in. Columns without a key still take up places: in an unmoved grid
// S_COSTTOTAL gives 11 and MARKUP gives 17, because the five keyless columns from Currency to W1
// stand at 12 to 16.
std::vector<std::pair<QString, int>> PositionKeys(const std::vector<PurchaseLineColumn> &columns,
                                                  const std::function<int(int logical)> &visualIndex)
{
    std::vector<std::pair<QString, int>> keys;
    for (size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].key.isEmpty())
            keys.emplace_back(columns[i].key, visualIndex(int(i)));
    return keys;
}

} // namespace purchasing

namespace {

// The line grid's model: the line table's fields, the order's item
// look-ups and calculated columns, the cell colours, and trashed lines
// struck out.
class PurchaseLineModel : public ui::DatasetModel {
public:
    // The settings are held by reference, not copied, so pass the window's own member and not a
    // temporary. The rows come from the module's line table; what this class adds is the cell
    // appearance and the columns that have no field in that table.
    PurchaseLineModel(TdmPurchase &dm, std::vector<ui::GridColumn> columns, const PurchaseWindowSettings &settings,
                      QObject *parent)
        : ui::DatasetModel(dm.tblSLedger(), std::move(columns), parent), m_dm(dm), m_settings(settings)
    {
        // Reloaded or added lines may bring items the cached look-ups do not hold. Emptying the
        // map is enough, since computed() reads it again at the next look-up cell it paints.
        connect(&dm.tblSLedger(), &db::Dataset::rowsReset, this, [this] { m_lookupsOf.clear(); });
        connect(&dm.tblSLedger(), &db::Dataset::rowsAppended, this, [this] { m_lookupsOf.clear(); });
    }

    // Answers by role. Colour goes by field name, the font by the line's status, and text of a
    // column without a table field comes from computed(). Stored fields and the remaining roles go
    // to the base model, so computed text is produced for display only.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const QString name = column(index.column()).field;
        if (role == Qt::BackgroundRole) {
            const QColor colour = PurchaseCellBackground(name);
            return colour.isValid() ? QVariant(colour) : QVariant();
        }
        if (role == Qt::FontRole) {
            // The status is trimmed before the comparison, so a value padded with blanks still
            // matches. An empty result leaves the view's own font for the lines that are not
            // trashed.
            if (value(index.row(), "S_STATUS").toString().trimmed() != "T")
                return {};
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        // Computed columns reach the view as formatted text, so nothing marks them as numbers and
        // they are set to the right here. The three named columns hold words and are left to the
        // base model.
        if (role == Qt::TextAlignmentRole && fieldIndex(index.column()) < 0 && name != "StockPack" &&
            name != "Alu" && name != "OtherDesc")
            return int(Qt::AlignRight | Qt::AlignVCenter);
        // Past this test only the displayed text of a column without a table field remains, which
        // is what computed() expects.
        if (role != Qt::DisplayRole || fieldIndex(index.column()) >= 0)
            return ui::DatasetModel::data(index, role);
        return computed(index.row(), name);
    }

private:
    // Reads one field of the row asked for without moving the dataset's cursor. A closed dataset,
    // a row out of range or an unknown field gives an invalid QVariant, which number() turns into
    // 0, so painting goes on while the table is closed or being reloaded.
    QVariant value(int row, const QString &name) const
    {
        db::Dataset &ds = dataset();
        const db::Field *f = ds.active() && row >= 0 && row < rowCount() ? ds.findField(name) : nullptr;
        return f ? ds.rowValue(row, f->index()) : QVariant();
    }
    double number(int row, const QString &name) const { return value(row, name).toDouble(); }

    // Fills the columns the line table lacks from two sources: five are worked out from the row's
    // own figures, and the others come from the order's item look-ups. The first kind returns
    // before the look-ups are touched, so it costs no database read.
    QVariant computed(int row, const QString &name) const
    {
        static const QStringList calculated = {"ItemDisc", "Percentage", "MarkUp", "MarkDown", "Profitable"};
        if (calculated.contains(name)) {
            // The figures are taken from the row being painted, which need not be the current
            // line. Rounding follows the program's cost and rate digits, and the pictures below
            // only format the result.
            LineFigures f;
            f.qty = number(row, "S_QTY");
            f.cost = number(row, "S_COST");
            f.costDisc = number(row, "S_COSTDISC");
            f.costTotal = number(row, "S_COSTTOTAL");
            f.price = number(row, "S_PRICE");
            f.total = number(row, "S_TOTAL");
            const LineColumns c = CalculatedColumns(f, m_settings.otherCost, CosRoundDigits, RatRoundDigits);
            if (name == "ItemDisc")
                return db::formatFloat(COS_PICTURE, c.itemDisc);
            if (name == "Percentage")
                return db::formatFloat(RAT_PICTURE, c.percentage);
            if (name == "MarkUp")
                return db::formatFloat(RAT_PICTURE, c.markUp);
            if (name == "MarkDown")
                return db::formatFloat(RAT_PICTURE, c.markDown);
            // Only "Profitable" is left here. A name added to the list above needs its own branch
            // before this line, or it would show the profit.
            return db::formatFloat(AMT_PICTURE, c.profit);
        }
        const QString id = m_dm.CurrentId;
        // One read serves all look-up cells of an order; without the cache each painted cell would
        // query the database. It is read again when CurrentId has changed or the map is empty,
        // which is how the reload handlers in the constructor ask for it. The two members are
        // mutable because painting runs through const methods.
        if (id != m_lookupsId || m_lookupsOf.empty()) {
            m_lookupsOf = m_dm.LineLookups(id);
            m_lookupsId = id;
        }
        const auto it = m_lookupsOf.find(value(row, "S_PLULINKID").toString());
        if (it == m_lookupsOf.end())
            return {};
        const TdmPurchase::ItemLookups &l = it->second;
        static const QStringList fromBalanceRow = {"Balance", "CommitIn", "CommitOut", "LPCost", "LPDate"};
        // An item without a balance row in the store shows blanks here, so it can be told from one
        // whose balance is really 0. Alu, other description and pack do not depend on that row and
        // are still shown.
        if (!l.hasBalanceRow && fromBalanceRow.contains(name))
            return {};
        if (name == "Balance")
            return db::formatFloat(QTY_PICTURE, l.balance);
        if (name == "CommitIn")
            return db::formatFloat(QTY_PICTURE, l.commitIn);
        if (name == "CommitOut")
            return db::formatFloat(QTY_PICTURE, l.commitOut);
        if (name == "LPCost")
            return db::formatFloat(COS_PICTURE, l.lastCost);
        if (name == "LPDate")
            return l.lastDate.isValid() ? l.lastDate.toString("dd/MM/yyyy") : QString();
        if (name == "Alu")
            return l.alu;
        if (name == "OtherDesc")
            return l.otherDesc;
        if (name == "StockPack")
            return l.stockPack;
        return {};
    }

    TdmPurchase &m_dm;
    const PurchaseWindowSettings &m_settings;
    mutable std::map<QString, TdmPurchase::ItemLookups> m_lookupsOf;
    mutable QString m_lookupsId;
};

// Makes a look-up box over a table, keyed by the given field. Each column text holds field, width
// and caption, separated by tabs. The box keeps a pointer to the table, so the table has to live
// as long as the box; the callers make their tables children of the window.
TLookupComboDg *lookupBox(QWidget *parent, const QString &name, db::Table &table, const QString &field,
                          const QStringList &columns, int chars)
{
    auto *box = ui::make<TLookupComboDg>(parent, name);
    box->Caption = "Lookup";
    box->LookupTable = &table;
    box->LookupField = field;
    box->setSelected(columns);
    // The width allows six characters more than asked for: 8 gives a minimum of 14 average
    // characters.
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * (chars + 6));
    return box;
}

using documents::headerDate;
using documents::headerField;
using documents::headerForm;

} // namespace

// The order of the steps matters. The switches are read before buildHeader and buildLineGrid use
// them, and buildLookups connects boxes that buildHeader has made. The line tools come after the
// boxes, which is why ApplyLineGridEditability tests lineTools before using it: clearing or
// filling the supplier box can already call it.
TfrmPurchase::TfrmPurchase(QWidget *parent) : TfrmStkMain(*m_module, parent)
{
    setObjectName("frmPurchase");
    setWindowTitle(m_module->kind().caption);
    const PurchaseSettings &s = m_module->Settings();
    if (s.readOnly)
        setWindowTitle(windowTitle() + " (Read-Only)");
    m_settings = PurchaseWindowSettings::FromProgram();
    buildHeader();
    buildDocumentList();

    buildLineGrid();
    buildLookups();
    m_module->FollowStorePriceLevel();
    hasAccess = [](const QString &code) { return CurrentSession().HasAccess(code); };
    lineTools = new PurchaseLineTools(*this, *m_module);
    purchasing::InstallPurchaseFileCommands(*this);

    connect(bbtnPrint, &QToolButton::clicked, this, [this] { bbtnPrintClick(); });
    DirectPrintToPDF1 = new QAction("DirectPrint To PDF", Navigator1);
    DirectPrintToPDF1->setObjectName("DirectPrintToPDF1");
    DirectPrintToPDF1->setShortcut(QKeySequence("Shift+P"));
    // The action goes in front of "Close1". If no action of that name is found, the pointer is
    // null and Qt adds the new one at the end.
    Navigator1->insertAction(findChild<QAction *>("Close1"), DirectPrintToPDF1);
    connect(DirectPrintToPDF1, &QAction::triggered, this, [this] { DirectPrintToPDF1Click(); });

    // a user with item links orders only the items of the links
    if (UserLinkType >= 1 && UserLinkType <= 4 && !UserLinkFilter.isEmpty()) {
        // The brackets around the link filter keep an OR inside it from bypassing the coordinate
        // tests. Those tests drop rows with negative coordinates, such as the -1, -1 that stands
        // for a matrix item as a whole.
        db::Table &items = m_module->tblStock();
        items.setFilter("(" + UserLinkFilter + ") and (M_CS_Row >= 0) and (M_CS_Col >= 0)");
        items.setFiltered(true);
    }
    PreparePdfFolder(m_module->kind().pdfFolder, QDate::currentDate().year());

    CancelDocument2 = Process1->addAction("Cancel Document");
    CancelDocument2->setObjectName("CancelDocument2");
    CancelDocument2->setShortcut(QKeySequence("Alt+A"));
    connect(CancelDocument2, &QAction::triggered, this, [this] { CancelDocument2Click(); });
    PurchaseSettlement1 = Process1->addAction("Settlement");
    PurchaseSettlement1->setObjectName("PurchaseSettlement1");
    PurchaseSettlement1->setShortcut(QKeySequence("Ctrl+F12"));
    connect(PurchaseSettlement1, &QAction::triggered, this, [this] { PurchaseSettlement1Click(); });
}

// Builds the grid from m_columns, which is kept because it must stay in step with the model: the
// same index names a column here, in the model and in the header's logical order. Adding or
// removing a column in only one of them would hide the wrong column or write the wrong place.
void TfrmPurchase::buildLineGrid()
{
    m_columns = PurchaseLineColumns(m_settings);
    const int ch = wwDBGrid2->fontMetrics().averageCharWidth();
    std::vector<ui::GridColumn> columns;
    for (const PurchaseLineColumn &c : m_columns) {
        // Widths are given in characters and turned into pixels: with an average character of 7
        // pixels, 14 characters become 98.
        columns.push_back(ui::column(c.field, c.caption, c.width * ch));
    }
    auto *model = new PurchaseLineModel(*m_module, std::move(columns), m_settings, wwDBGrid2);
    model->attach(wwDBGrid2);
    // the item code is typed or picked in the item box
    wwDBGrid2->setItemDelegate(
        new documents::ItemBoxDelegate([this](TLookupComboDg &box) { PrepareItemBox(box); }, wwDBGrid2));
    // Switched-off columns are hidden rather than left out, so the logical indexes are the same in
    // each installation whatever its switches.
    for (size_t i = 0; i < m_columns.size(); ++i)
        wwDBGrid2->setColumnHidden(int(i), !m_columns[i].shown);
    QHeaderView *header = wwDBGrid2->horizontalHeader();
    header->setSectionsMovable(true);
    connect(header, &QHeaderView::sectionMoved, this, [this] { wwDBGrid2ColumnMoved(); });
}

// Writes the places of all keyed columns after each move and not just that of the column dragged,
// since its neighbours shift too. Dragging Barcode to the front gives S_BARCODE 0 and S_PLUCODE 1.
void TfrmPurchase::wwDBGrid2ColumnMoved()
{
    ini::IniFile setup(SetupIni());
    QHeaderView *header = wwDBGrid2->horizontalHeader();
    for (const auto &[key, place] : PositionKeys(m_columns, [header](int logical) { return header->visualIndex(logical); }))
        setup.writeInteger("PURCHASE_MODULE_POSITION", key, place);
}

// Lets the base select the folder, then narrows the list for users with item links and sets which
// commands the folder allows. It uses lineTools and CancelDocument2 without a test, and the
// constructor makes both near its end, so no folder may be selected through this method before the
// constructor is through.
void TfrmPurchase::lvStockMainOLSelectItem(int index)
{
    TfrmStkMain::lvStockMainOLSelectItem(index);
    // A list without a selection gives -1. Indexes past Locked are left entirely to the base,
    // because the rules below are written for folders up to that one.
    if (index < 0 || index > int(documents::Folder::Locked))
        return;
    const documents::Folder folder = documents::Folder(index);
    // the orders a user with item links sees
    const QString clause = TdmPurchase::UserClause(UserLinkType, m_settings.viewByGroup,
                                                   CurrentSession().UserCode(), CurrentSession().Group());
    if (!clause.isEmpty()) {
        // The clause is joined directly to the filter in force after the base call, so it has to
        // bring its own AND, and the base call has to come first. The order that was current may
        // no longer be in the narrowed list; moving to the first row and setting CurrentId from it
        // keeps the commands on an order the user can see, or on none when the list is empty.
        db::Table &headers = m_module->tblMLedger();
        headers.setFilter(headers.filter() + clause);
        headers.first();
        m_module->CurrentId = headers.isEmpty() ? QString() : headers["S_ID"].asString();
    }
    const bool stockPost = STOCK_POST.trimmed().toUpper() == "Y";
    const bool hold = folder == documents::Folder::Hold;
    // With stock posting on, the first tool is open in Hold and Locked; with it off, in Hold only.
    // The supplier's item entry does not depend on that setting. Cancelling releases what is still
    // due of a posted order, so it is open only in Updated and only with stock posting on.
    lineTools->bbtnAutoGPO->setEnabled(hold || (folder == documents::Folder::Locked && stockPost));
    lineTools->SuppliersItemEntry1->setEnabled(hold || folder == documents::Folder::Locked);
    CancelDocument2->setEnabled(folder == documents::Folder::Updated && stockPost);
}

// Runs the base rules first and then only takes away: if the base has disabled the line navigator,
// nothing here enables it again. Lines also need a header with a supplier, since they are priced
// for that supplier. It has to run again whenever the current order or the supplier changes, as
// the handlers in this window do.
void TfrmPurchase::ApplyLineGridEditability()
{
    TfrmStkMain::ApplyLineGridEditability();
    db::Table &header = m_module->tblMLedger();
    // The tests run from left to right, so the supplier field is read only when the table is open
    // and has a row.
    const bool editable = wwDBNavigator33->isEnabled() && header.active() && !header.isEmpty() &&
                          !header["S_SUPPLIER"].asTrimmed().isEmpty();
    if (!editable) {
        wwDBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
        wwDBNavigator33->setEnabled(false);
        wwDBNavigator33->setReadOnly(true);
    }
    if (lineTools)
        lineTools->LookupComboDg1->setEnabled(editable && !m_module->Settings().readOnly);
}

// Shows an order asked for from outside the list. The status picks the folder that is loaded
// before the search; a status not in the map keeps the folder now shown, and the order must then
// be found there. When it is not found the user is told, the window is not brought up and the
// caller gets false.
bool TfrmPurchase::GoToDocument(const QString &status, const QString &id)
{
    static const std::map<QString, documents::Folder> folders{
        {"H", documents::Folder::Hold}, {"P", documents::Folder::Updated}, {"T", documents::Folder::Erased}};
    const auto folder = folders.find(status.trimmed());
    if (folder != folders.end()) {
        lvStockMainOL->setCurrentRow(int(folder->second));
        // Called directly as well, because setting the row that is already current sends no change
        // signal and the list would then not be loaded afresh.
        lvStockMainOLSelectItem(int(folder->second));
    }
    db::Table &headers = m_module->tblMLedger();
    if (!headers.active() || !headers.locate("S_ID", id)) {
        ui::showError("Purchase Order Not Found.");
        return false;
    }
    m_module->CurrentId = id;
    ApplyLineGridEditability();
    show();
    return true;
}

void TfrmPurchase::ClearAllRecord1Click()
{
    TfrmStkMain::ClearAllRecord1Click();
    lineTools->ClearAllRecord1Click();
}

void TfrmPurchase::Paste1Click()
{
    if (m_module->Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return;
    }
    TfrmStkMain::Paste1Click();
}

// Opens the print dialog registered for the purchase kind, or the one of the module's own kind
// when the registered kind has none. The request carries a pointer to the module, not a copy of
// the order, so the dialog works on the module's tables with whatever filter they have at that
// moment; bbtnPrintClick depends on this.
void TfrmPurchase::print(bool directPdfOnly)
{
    // looked up at each use: the print dialog registers after the window may open
    const documents::RegisteredKind *registered = documents::FindKind("P");
    const auto &hook = registered && registered->kind.printDialog ? registered->kind.printDialog
                                                                   : m_module->kind().printDialog;
    if (!hook) {
        ui::showInfo(ToolNotAvailableText);
        return;
    }
    documents::PrintRequest request;
    request.document = m_module.get();
    request.parent = this;
    request.directPdfOnly = directPdfOnly;
    ui::RunGuarded([&] { hook(request); });
}

// Asks first whether an order of this status may be printed, using the stored header and the
// user's rights. With no current order the status is empty and the same question is asked. A
// status other than "P" prints its lines as they are listed.
void TfrmPurchase::bbtnPrintClick()
{
    const QString id = m_module->CurrentId;
    const QString status = id.isEmpty() ? QString() : m_module->Header(id).status.trimmed();
    if (!documents::PrintAllowed(status, hasAccess))
        return;
    if (status != "P") {
        print(false);
        return;
    }
    // a posted order prints without its closed lines
    db::Table &lines = m_module->tblSLedger();
    const QString filter = lines.filter();
    const bool filtered = lines.filtered();
    // The brackets keep an OR in the existing filter from letting closed lines through: "A = 1 OR
    // B = 2" becomes "(A = 1 OR B = 2) AND S_STATUS <> 'T'". An empty filter is handled apart,
    // because empty brackets would not be a condition.
    lines.setFilter(filter.isEmpty() ? QStringLiteral("S_STATUS <> 'T'") : "(" + filter + ") AND S_STATUS <> 'T'");
    lines.setFiltered(true);
    // The destructor puts back both the filter text and its switch however the method is left,
    // also by an exception. That happens as soon as print() returns, so the dialog has to be done
    // with the lines by then; otherwise it would see the closed ones again.
    struct Restore {
        db::Table &lines;
        QString filter;
        bool filtered;
        ~Restore()
        {
            lines.setFilter(filter);
            lines.setFiltered(filtered);
        }
    } restore{lines, filter, filtered};
    print(false);
}

void TfrmPurchase::DirectPrintToPDF1Click()
{
    print(true);
}

// Creates the header's boxes and binds them to the header table. The rows of a form appear in the
// order of these calls, which is why those made by headerBoxes are placed in between. Boxes of
// features that are switched off are still created and only hidden, so the handlers can use their
// pointers in each installation.
void TfrmPurchase::buildHeader()
{
    db::Dataset &h = m_module->tblMLedger();
    headerBoxes = new PurchaseHeaderBoxes(*this, *m_module, m_settings);
    QFormLayout *order = headerForm(GroupBox1, "Order");
    // The number is typed only into a header just made, and only where the
    // setup allows it (NOT_ALLOW_CHANGE_REFERENCE_NO "F"), as in the sales
    // windows; a held order opened for editing keeps its number.
    TDBEdit *refNo = headerField(GroupBox1, order, h, "S_REFNO", "Ref.No.", 10);
    // Starts locked; the state handler below is what opens it. Leaving this out would let the
    // number be typed until the first change of state.
    refNo->setDatasetReadOnly(true);
    const auto started = wwDBNavigator1->beforeAction;
    // Wraps the handler already set instead of replacing it, and marks the header before that
    // handler runs. Any button but Insert clears the mark, so opening a held order with Edit does
    // not count as making one.
    wwDBNavigator1->beforeAction = [this, started](TDBNavigator::Button button) {
        m_headerJustMade = button == TDBNavigator::Insert;
        if (started)
            started(button);
    };
    connect(&h, &db::Dataset::stateChanged, refNo, [this, refNo] {
        const bool writing = m_module->tblMLedger().inEditMode();
        // The mark lasts only as long as the header is being written. Insert sets it, the change
        // to edit mode keeps it and, where the setup allows, opens the number; saving or
        // cancelling leaves edit mode, clears it and locks the number. A later Edit of the same
        // order therefore finds it locked.
        m_headerJustMade = m_headerJustMade && writing;
        refNo->setDatasetReadOnly(!(m_headerJustMade && NOT_ALLOW_CHANGE_REFERENCE_NO == "F"));
    });
    headerBoxes->placeAroundRefNo(order, refNo);
    headerDate(GroupBox1, order, h, "S_DATE", "Doc.Date");
    headerBoxes->placeStores(GroupBox1, order);
    // a user with item links orders in his own name
    headerField(GroupBox1, order, h, "S_SALESPERSON", "Order By", 8)->setDatasetReadOnly(UserLinkType != 0);
    buildRemarks(order);

    QFormLayout *supplier = headerForm(GroupBox3, "Supplier");
    m_suppliers = new db::Table(m_module->app(), "MAS_SUPPLIER", this);
    m_suppliers->setIndexFieldNames("M_CODE");
    wwDBLookupCombo16 = lookupBox(GroupBox3, "wwDBLookupCombo16", *m_suppliers, "M_CODE",
                                  {"M_CODE\t10\tCode", "M_DESC\t40\tDescription", "M_ODESC\t30\t\"Other Description\""}, 8);
    wwDBLookupCombo16->setDataSource(&h, "S_SUPPLIER");
    supplier->addRow("Supplier", wwDBLookupCombo16);
    headerBoxes->placeSupplierBoxes(GroupBox3, supplier);
    cbPrefix = new QComboBox(GroupBox3);
    cbPrefix->setObjectName("wwDBCboBoxSettings");
    cbPrefix->setMinimumContentsLength(10);
    // the chosen entry is kept with the order
    cbPrefix->setEditable(true);
    BtnAddSettings = new QToolButton(GroupBox3);
    BtnAddSettings->setObjectName("BtnAddSettings");
    BtnAddSettings->setText("+");
    BtnAddSettings->setToolTip("Purchase Invoice Settings - PREFIX");
    connect(BtnAddSettings, &QToolButton::clicked, this, [this] { BtnAddSettingsClick(); });
    BtnApplySettings = new QToolButton(GroupBox3);
    BtnApplySettings->setObjectName("BtnApplySettings");
    BtnApplySettings->setText("=");
    BtnApplySettings->setToolTip("Give the order and its lines the invoice number of the prefix");
    connect(BtnApplySettings, &QToolButton::clicked, this, [this] { BtnApplySettingsClick(); });
    auto *prefixRow = new QHBoxLayout;
    prefixRow->addWidget(cbPrefix, 1);
    prefixRow->addWidget(BtnAddSettings);
    prefixRow->addWidget(BtnApplySettings);
    supplier->addRow("Purch.InvC ->", prefixRow);
    TDBEdit *invoice = headerField(GroupBox3, supplier, h, "S_INVOICENO", QString(), 14);
    invoice->setObjectName("wwDBEdtBoxSettings");
    // the supplier's invoice numbering is a feature the installation switches on
    supplier->setRowVisible(prefixRow, m_settings.invoice);
    supplier->setRowVisible(invoice, m_settings.invoice);

    QFormLayout *dates = headerForm(GroupBox5, "Delivery");
    headerDate(GroupBox5, dates, h, "S_SHIPDATE", "Ship Date");
    headerDate(GroupBox5, dates, h, "S_VALIDDATE", "Valid Date");
    headerBoxes->placeSettle(GroupBox5, dates);

    QFormLayout *currency = headerForm(GroupBox2, "Currency");
    m_currencies = new db::Table(m_module->app(), "MAS_EXCHANGE", this);
    m_currencies->setIndexFieldNames("M_CODE");
    wwDBLookupComboDlgCurr = lookupBox(GroupBox2, "wwDBLookupComboDlgCurr", *m_currencies, "M_CODE",
                                       {"M_CODE\t8\tCode", "M_DESC\t20\tDescription", "M_FOREIGN\t10\tForeign",
                                        "M_LOCAL\t10\tLocal"},
                                       6);
    wwDBLookupComboDlgCurr->setDataSource(&h, "S_CURRENCY");
    QWidget *currencyCode = wwDBLookupComboDlgCurr;
    SpeedButton1 = new QToolButton(GroupBox2);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("=");
    SpeedButton1->setToolTip("Convert the lines to the order's currency");
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { lineTools->SpeedButton1Click(); });
    // the rate stands beside the currency and its "=", captioned by neither
    // "Local" nor "Foreign": the foreign side of the rate is the currency's own
    auto *local = new TDBEdit(GroupBox2);
    local->setObjectName("wwDBEditLocal");
    local->setDataField(&h, "S_LOCAL");
    local->setMinimumWidth(local->fontMetrics().averageCharWidth() * 10);
    auto *currencyRow = new QHBoxLayout;
    currencyRow->addWidget(currencyCode, 1);
    currencyRow->addWidget(SpeedButton1);
    currencyRow->addWidget(local);
    currency->addRow("Currency", currencyRow);
    auto *total = new TDBEdit(GroupBox2);
    total->setObjectName("wwDBEditTotlCurr");
    total->setDataField(&h, "S_LOCALCOSTTOTAL");
    total->setDatasetReadOnly(true);   // the lines' sum
    total->setFocusPolicy(Qt::NoFocus);
    total->setAlignment(Qt::AlignRight);
    total->setMinimumWidth(total->fontMetrics().averageCharWidth() * 12);
    currency->addRow("Total Currency", total);
    // an installation without foreign-currency orders shows none of it
    GroupBox2->setVisible(m_settings.currency);

    headerBoxes->placeTotals(GroupBox6, headerForm(GroupBox6, "Totals"));
    LoadPrefixes();
}

// Who made the order, the clerk's remark, and the instruction the supplier
// is to follow, kept with the order.
void TfrmPurchase::buildRemarks(QFormLayout *order)
{
    db::Dataset &h = m_module->tblMLedger();
    TDBEdit *preparedBy = headerField(GroupBox1, order, h, "S_USER", "Prepare By", 8);
    preparedBy->setDatasetReadOnly(true);
    headerBoxes->placeUserPosting(order, preparedBy);
    headerField(GroupBox1, order, h, "S_REMARK", "Remarks", 22);

    // the instruction stands under the delivery dates: the header keeps
    // its one row of boxes on a 1366 x 768 screen
    auto *column = new QWidget(Panel4);
    column->setObjectName("DeliveryColumn");
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The column takes over the place of GroupBox5 in the panel first, and the box goes into the
    // column afterwards; the other way round its place would already be lost. replaceWidget hands
    // back the old layout item, which the caller must delete; the group box itself is not deleted.
    delete Panel4->layout()->replaceWidget(GroupBox5, column);
    stack->addWidget(GroupBox5);
    auto *special = ui::make<QGroupBox>(column, "GroupBoxSpecial");
    special->setTitle("Special Instruction");
    auto *inside = new QVBoxLayout(special);
    inside->setContentsMargins(6, 2, 6, 2);
    auto *memo = new TDBMemo(special);
    memo->setObjectName("DBMemo1");
    memo->setDataField(&h, "S_MEMO");
    memo->setTabChangesFocus(true);
    // Room for two lines and 12 pixels more: a line spacing of 16 gives 44.
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 2 + 12);
    memo->setMinimumWidth(memo->fontMetrics().averageCharWidth() * 24);
    inside->addWidget(memo);
    stack->addWidget(special);
}

// The order list of "List Viewing": the order's dates, supplier, totals,
// approvals and rates, the status and settlement in words.
void TfrmPurchase::buildDocumentList()
{
    // widths count in digits, the widest characters of numbers and codes
    const int ch = wwDBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const auto col = [ch](const char *field, const char *caption, int chars) {
        return ui::column(field, caption, chars * ch);
    };
    // Codes and words are matched by position, so "P" reads as "Post" and, in the settle column
    // below, "C" as "Cancelled". The two lists of a column must keep the same length and order.
    ui::GridColumn status = col("S_STATUS", "Status", 6);
    status.editor = ui::EditorKind::DropDown;
    status.codes = QStringList{"H", "P", "T", "L"};
    status.words = QStringList{"Hold", "Post", "Trash", "Lock"};
    ui::GridColumn settle = col("S_SETTLE", "Settle", 12);
    settle.editor = ui::EditorKind::DropDown;
    settle.codes = QStringList{"Y", "N", "K", "C"};
    settle.words = QStringList{"Completed", "Un-Retrieve", "Partial", "Cancelled"};
    std::vector<ui::GridColumn> columns{
        col("S_REFNO", "Ref.No.", 12),         col("S_STORE_KEY", "Process At", 10),
        col("S_DATE", "Doc.Date", 10),         col("S_VALIDDATE", "Valid Date", 10),
        col("S_SHIPDATE", "Ship Date", 10),    col("S_SUPPLIER", "Supplier", 10),
        col("S_COSTDISC", "Item Disc.", 11),   col("S_COSTTOTAL", "Sub.Total", 11),
        col("S_COSTTTLDISC", "Sub.Disc.", 11), col("S_COSTNETTTL", "Grd.Total", 11),
        status,                                col("S_REMARK", "Remarks", 30),
        settle,                                col("S_APPROVAL_1", "Approval 1", 1),
        col("S_APPROVE_NAME_1", "Approval Name 1", 6), col("S_APPROVAL_2", "Approval 2", 1),
        col("S_APPROVE_NAME_2", "Approval Name 2", 6), col("S_ASK_APPROVE", "Ask Approve", 2),
        col("S_LOCAL", "Local Rate", 10),      col("S_FOREIGN", "Foreign Rate", 10)};
    // The new model is attached before the old one is deleted, so the grid does not point at a
    // deleted model in between. Deleting a null pointer is harmless if there was none.
    QAbstractItemModel *old = wwDBGrid1->model();
    auto *model = new ui::DatasetModel(m_module->tblMLedger(), std::move(columns), wwDBGrid1);
    model->attach(wwDBGrid1);
    delete old;
}

void TfrmPurchase::LoadPrefixes()
{
    cbPrefix->clear();
    cbPrefix->addItems(ReadInvoicePrefixes(m_module->app()));
}

void TfrmPurchase::BtnAddSettingsClick()
{
    if (!m_settings.invoice)
        return;   // the feature is off: its buttons are not there
    TdlgPurchaseINVC dialog(m_module->app(), this);
    dialog.exec();
    LoadPrefixes();
}

// The base posting gives no result back, so the outcome is read from the stored status before and
// after it. "H" turning into "P" or "L" leads to the print question; "H" staying "H" does not. The
// order's id is taken beforehand, so the question concerns the order posted even if CurrentId has
// moved since.
void TfrmPurchase::bbtnPost1Click()
{
    if (m_module->Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return;
    }
    const QString id = m_module->CurrentId;
    const QString before = id.isEmpty() ? QString() : m_module->Header(id).status.trimmed();
    TfrmStkMain::bbtnPost1Click();
    if (id.isEmpty())
        return;
    // The header is read again after posting, and the question shows the reference number as it is
    // stored now.
    const documents::LedgerHeader after = m_module->Header(id);
    const QString status = after.status.trimmed();
    if (status == before || (status != "P" && status != "L"))
        return;   // refused, cancelled or rolled back: nothing to print
    OfferPrintAfterPosting(id, after.refNo.trimmed());
}

// Asks, where the setup wants it, whether to print the order just posted. Printing goes through
// bbtnPrintClick, so the print right and the leaving out of closed lines apply here as well.
void TfrmPurchase::OfferPrintAfterPosting(const QString &id, const QString &refNo)
{
    // read at each posting, so a change of the setting counts at once
    if (ini::IniFile(SetupIni()).readString("GENERAL", "PURCHASE_PROMT_PRINT_POSTED", "F").trimmed().toUpper() != "T")
        return;
    if (ui::Dialogs::instance().message("Do You Want to Print the Posted Purchase Order?\n\r\n\rP.O Reference : " +
                                            refNo,
                                        ui::MsgType::Information, ui::Yes | ui::No) != ui::Yes)
        return;
    // the posted order is printed from the "In Box", then the clerk is back
    // in the folder posted from
    const int folder = lvStockMainOL->currentRow();
    lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
    lvStockMainOLSelectItem(int(documents::Folder::InBox));
    db::Table &headers = m_module->tblMLedger();
    // If the order is not found in the In Box, nothing is printed, but the step back to the
    // clerk's folder below still takes place.
    if (headers.active() && headers.locate("S_ID", id)) {
        m_module->CurrentId = id;
        bbtnPrintClick();
    }
    // A folder of -1 means none was selected, and the In Box is already showing; in both cases
    // there is nothing to go back to.
    if (folder >= 0 && folder != int(documents::Folder::InBox)) {
        lvStockMainOL->setCurrentRow(folder);
        lvStockMainOLSelectItem(folder);
    }
}

// The lists are refreshed whatever the module answers, so a refusal caused by another user's
// change also brings the stored state on to the screen. The confirmation is asked inside the
// module, because its confirm argument is left at its default of true.
void TfrmPurchase::CancelDocument2Click()
{
    if (m_module->CurrentId.isEmpty())
        return;
    m_module->CancelDocument(m_module->CurrentId);
    m_module->RefreshDatasets();
}

void TfrmPurchase::PurchaseSettlement1Click()
{
    if (m_module->CurrentId.isEmpty())
        return;
    m_module->Settlement(m_module->CurrentId);
    m_module->RefreshDatasets();
}

// Connects the boxes made in buildHeader to the order's rules, so it has to run after it, and adds
// the line tax box, the size button and the item list's query. The boxes write typed text to the
// dataset themselves; the close-up handlers here add what follows from a pick.
void TfrmPurchase::buildLookups()
{
    db::Table &h = m_module->tblMLedger();
    wwDBLookupCombo16->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
        wwDBLookupCombo16CloseUp(modified);
    };
    // a supplier shown or cleared decides whether lines may change
    connect(wwDBLookupCombo16->edit(), &QLineEdit::textChanged, this, [this] { ApplyLineGridEditability(); });
    wwDBLookupComboDlgCurr->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
        wwDBLookupComboDlgCurrCloseUp(modified);
    };

    // the input tax of the current line, beside the line navigator
    m_taxes = new db::Table(m_module->app(), "MAS_TAX", this);
    m_taxes->setIndexFieldNames("M_TAX_SYMBOL");
    // Lists only active input taxes. TakeLineTax clears the line's tax for a symbol it does not
    // find among the active ones, so offering others here would wipe the tax instead of setting
    // it.
    m_taxes->setFilter("M_TAX_SYSTEM = '1' AND M_TAX_TRANSACTION = 'I' AND M_ACTIVE = 'T'");
    m_taxes->setFiltered(true);
    wwDBLookupComboTaxI = lookupBox(GroupBox4, "wwDBLookupComboTaxI", *m_taxes, "M_TAX_SYMBOL",
                                    {"M_TAX_SYMBOL\t8\tSymbol", "M_DESC\t24\tGroupDesc", "M_RATE\t8\tRate"}, 6);
    wwDBLookupComboTaxI->edit()->setReadOnly(true);   // picked, never typed
    wwDBLookupComboTaxI->setDataSource(&m_module->tblSLedger(), "S_GST_CODE_I");
    wwDBLookupComboTaxI->OnCloseUp = [this](TLookupComboDg &, db::Dataset *, bool modified) {
        wwDBLookupComboTaxICloseUp(modified);
    };
    auto *taxLabel = ui::makeLabel(GroupBox4, "LabelTaxI", m_settings.taxCode);
    // Places 1 and 2 put the caption directly before its box, behind the first widget of the bar.
    // With another kind of layout the two would still be created but not placed.
    if (auto *bar = qobject_cast<QHBoxLayout *>(GroupBox4->layout())) {
        bar->insertWidget(1, taxLabel);
        bar->insertWidget(2, wwDBLookupComboTaxI);
    }
    taxLabel->setVisible(m_settings.gst);
    wwDBLookupComboTaxI->setVisible(m_settings.gst);

    // "&Grid Size" beside the store
    cxButtonGridSize = ui::makeButton(Panel1, "cxButtonGridSize", "&Grid Size");
    // The button goes directly after the store box. If the box were not in this layout, indexOf
    // would give -1 and the button would come first.
    if (auto *top = qobject_cast<QHBoxLayout *>(Panel1->layout()))
        top->insertWidget(top->indexOf(wwDBLookupComboDlg11) + 1, cxButtonGridSize);
    connect(cxButtonGridSize, &QPushButton::clicked, this, [this] { ToggleHeaderHeight(); });
    headerBoxes->placeBesideHeader(cxButtonGridSize);

    // the header: Enter as Tab where the installation wants it, saved when left
    if (ENTER_TO_TAB.toUpper() == "T")
        ui::EnterToTab::install(Panel4);
    SaveHeaderOnLeavingPanel();

    // the prefix entry kept with the order is shown with it, and a chosen one kept
    connect(&h, &db::Dataset::currentRowChanged, this, [this] { showPrefix(); });
    connect(cbPrefix, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        db::Table &header = m_module->tblMLedger();
        // The prefix entry is kept in the header's S_CUSTOMER column. A choice is written only
        // while the header is being edited, so choosing one while browsing changes nothing stored,
        // and an equal text is not written again.
        if (header.inEditMode() && header["S_CUSTOMER"].asTrimmed() != text.trimmed())
            ui::RunGuarded([&] { header["S_CUSTOMER"].setValue(text.trimmed()); });
    });
    showPrefix();

    // another store lists its orders from the In Box again, at its price level
    wwDBLookupComboDlg11->OnCloseUp = [this, previous = wwDBLookupComboDlg11->OnCloseUp](
                                          TLookupComboDg &box, db::Dataset *data, bool modified) {
        // The store is noted before the earlier handler runs, because that handler is what may
        // change it; comparing afterwards tells a real change from the same store picked again.
        // New lines take the new store's price level before the list goes back to the In Box.
        const QString before = m_module->Store;
        if (previous)
            previous(box, data, modified);
        if (m_module->Store == before)
            return;
        m_module->FollowStorePriceLevel();
        lvStockMainOL->setCurrentRow(int(documents::Folder::InBox));
    };

    // the line grid's item list
    ini::IniFile setup(SetupIni());
    // One query serves every item box the grid creates; PrepareItemBox lends it out by plain
    // pointer, so it has to outlive those boxes. The search setting and the user's item links are
    // built into its text when the window opens.
    m_qryStockR = std::make_unique<db::Query>(
        m_module->app(),
        documents::ItemListSql(QString(), setup.readString("GENERAL", "SEARCH_ITEM_BY_MASTER_CODE", QString()),
                               documents::UserLinkListCondition()));
    m_qryStockR->setObjectName("qryStockR");
}

void TfrmPurchase::showPrefix()
{
    db::Table &header = m_module->tblMLedger();
    const QString kept = header.active() && !header.isEmpty() ? header["S_CUSTOMER"].asTrimmed() : QString();
    // Without the blocker, setting the text would fire the change handler, and merely showing an
    // order's prefix would run the code that stores a chosen one. With no order in the list the
    // box is emptied.
    const QSignalBlocker quiet(cbPrefix);
    cbPrefix->setEditText(kept);
}

// The supplier's terms, ship date, currency and tax number are put into the header only while it
// is being edited and are stored with its save. The lines are not touched here; they follow when
// the header is saved. A box closed without a change leaves everything as it is.
void TfrmPurchase::wwDBLookupCombo16CloseUp(bool modified)
{
    if (!modified)
        return;
    db::Table &header = m_module->tblMLedger();
    ui::RunGuarded([&] {
        if (header.inEditMode())
            for (const auto &[column, value] : m_module->SupplierHeaderValues(wwDBLookupCombo16->text().trimmed()))
                header[column].setValue(value);
    });
    // The supplier decides whether lines may be entered, so the grid is judged again even if the
    // header was not in edit mode.
    ApplyLineGridEditability();
}

void TfrmPurchase::wwDBLookupComboDlgCurrCloseUp(bool modified)
{
    if (modified)
        ui::RunGuarded([&] { m_module->TakeHeaderCurrency(wwDBLookupComboDlgCurr->text()); });
}

void TfrmPurchase::wwDBLookupComboTaxICloseUp(bool modified)
{
    if (!modified)
        return;
    // the line's save rebuilds the order's totals
    ui::RunGuarded([&] { m_module->TakeLineTax(wwDBLookupComboTaxI->text()); });
}

void TfrmPurchase::BtnApplySettingsClick()
{
    if (!m_settings.invoice)
        return;   // the feature is off: its buttons are not there
    const QString id = m_module->CurrentId;
    if (id.isEmpty())
        return;
    ui::RunGuarded([&] {
        db::Table &header = m_module->tblMLedger();
        // Pending header entries are saved first, because the module works on the stored order and
        // the refresh below would otherwise meet an unsaved header.
        if (header.inEditMode())
            header.post();
        if (m_module->ApplyInvoicePrefix(id, cbPrefix->currentText())) {
            m_module->RefreshDatasets();
            // The refresh may leave the cursor on another order, so it is set back to the one the
            // prefix was applied to.
            header.locate("S_ID", id);
        }
    });
}

// Called by the grid's delegate to set up an item box: it gets the shared list, the handler for a
// choice and a way to ask for the current line's code. The code is fetched through a function, so
// the box gets the line's value at the time it asks.
void TfrmPurchase::PrepareItemBox(TLookupComboDg &box)
{
    documents::ItemBoxSetup setup;
    setup.list = m_qryStockR.get();
    setup.closed = [this](const documents::PickedItem *picked) { LookupComboDg1CloseUp(picked); };
    setup.lineCode = [this] {
        db::Table &lines = m_module->tblSLedger();
        // A line just being entered may not have a row yet, so edit mode counts as well as a valid
        // row. With neither there is no line to read, and the code is empty.
        return lines.active() && (lines.row() >= 0 || lines.inEditMode()) ? lines["S_PLUCODE"].asTrimmed()
                                                                           : QString();
    };
    documents::PrepareItemBox(box, setup);
}

// Takes the choice from the item list; a null pointer means the list was closed without one. A
// matrix item chosen as a whole opens the matrix dialog, and anything else becomes the line being
// entered through TakePickedItem, which also shows the refusal if there is one.
void TfrmPurchase::LookupComboDg1CloseUp(const documents::PickedItem *picked)
{
    if (!picked)
        return;
    ui::RunGuarded([&] {
        const QString id = m_module->CurrentId;
        const std::vector<db::Row> item =
            db::rows(m_module->app(), "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_CS_ROW = ? AND M_CS_COL = ?",
                     {picked->plucode, picked->csRow, picked->csCol});
        // Both conditions are needed: type "CS" with coordinates -1, -1 is the matrix item itself,
        // while the same item at 2, 3 is one of its cells and is entered like an ordinary item. An
        // item the query does not find also goes on to TakePickedItem, which refuses unknown
        // items.
        if (!item.empty() && item.front().at(0).toString().trimmed() == "CS" && picked->csRow == -1 &&
            picked->csCol == -1) {
            // the matrix writes the lines of the chosen cells itself
            db::Table &lines = m_module->tblSLedger();
            // The line being entered is dropped before the dialog opens; otherwise it would remain
            // as an unfinished line beside those the matrix writes.
            if (lines.inEditMode())
                lines.cancel();
            if (lineTools->matrixDialog(id, picked->plucode))
                m_module->RefreshDatasets();
            return;
        }
        m_module->TakePickedItem(picked->plucode, picked->csRow, picked->csCol, picked->barcode);
    });
}

// Makes the purchase windows known under their class names, so they can be opened by name. Nothing
// is constructed here: the order tool's function reads dmMMGroupAccess and AppPath each time it
// runs, so both have to be set by the first opening and not yet at registration.
void RegisterPurchaseWindows()
{
    RegisterFeature("TfrmPurchase", GuardedFactory<TfrmPurchase>());
    purchasing::RegisterPurchaseToolDialogs();
    RegisterFeature("TdlgOrderTool", [] { return new TdlgOrderTool(dmMMGroupAccess->CoMainMenuDB(), AppPath); });
}
