/*
 * Builds and opens the selects behind the item, price, supplier, barcode and price change
 * listings. A ListDataset holds either a ready select text or a list of columns with optional
 * joins; statement puts together the columns wanted, the joins they call for, the conditions and
 * the order, and openNow binds the values and runs it. StockListing sets up six such datasets and
 * hangs calculated fields on three of them: cost and tax on prices, default store balances on
 * items. Those calculations read other fields of the row, so the columns they need stay in the
 * select however few are asked for.
 */
#include "items/StockListing.h"

#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

// Parameters are numbered by the size of the value list, and openNow binds them by the same index,
// so the list must come in empty. A brand range gives "COALESCE(S.M_BRAND, '') >= :C0 AND
// COALESCE(S.M_BRAND, '') <= :C1". No conditions give an empty text, which statement avoids by
// checking first.
QString ConditionsSql(const ListConditions &conditions, QVariantList &values)
{
    QStringList parts;
    for (const ListCondition &c : conditions) {
        const QString param = QStringLiteral(":C%1").arg(values.size());
        const QString op = c.op == ListCondition::Op::AtLeast ? QStringLiteral(" >= ") : QStringLiteral(" <= ");
        // A code left empty is compared as the empty text, so that a range
        // from the empty text takes it in.
        const bool text = c.value.typeId() == QMetaType::QString;
        // Numbers and dates are compared as they are, so a row with a null there meets neither
        // bound and drops out.
        parts << (text ? "COALESCE(" + c.column + ", '')" : c.column) + op + param;
        values << c.value;
    }
    return parts.join(QStringLiteral(" AND "));
}

// ---- one listing dataset ------------------------------------------------------------------

ListDataset::ListDataset(const QString &name, db::Database connection, QString select, QString defaultOrder)
    : m_name(name), m_select(std::move(select)), m_order(defaultOrder), m_defaultOrder(std::move(defaultOrder)),
      m_query(std::make_unique<db::Query>(connection))
{
    m_query->setObjectName(name);
}

// The select text stays empty here; it is the filled column list that makes selectText build the
// statement from its parts.
ListDataset::ListDataset(const QString &name, db::Database connection, QStringList columns, QString from,
                         QString defaultOrder, QStringList alwaysRead, std::vector<ListLookup> lookups)
    : ListDataset(name, connection, QString(), std::move(defaultOrder))
{
    m_columns = std::move(columns);
    m_from = std::move(from);
    m_always = std::move(alwaysRead);
    m_lookups = std::move(lookups);
}

ListDataset::~ListDataset() = default;

QString ColumnReadName(const QString &expression)
{
    QString e = expression.trimmed();
    if (e.endsWith('"')) {
        // The search starts one character before the closing quote, so it finds the opening one.
        const int open = int(e.lastIndexOf('"', e.size() - 2));
        return e.mid(open + 1, e.size() - open - 2).toUpper();
    }
    const int space = int(e.lastIndexOf(' '));
    if (space >= 0)
        e = e.mid(space + 1);
    const int dot = int(e.lastIndexOf('.'));
    return (dot >= 0 ? e.mid(dot + 1) : e).toUpper();
}

// No fields asked for means every column. The names compared are upper case and the match is
// case-sensitive, so the fields must be upper case too. A field that no column yields, such as a
// calculated one, is passed over, and the result keeps the order of the column list.
QStringList NarrowedColumns(const QStringList &columns, const QStringList &fields, const QStringList &always)
{
    if (fields.isEmpty())
        return columns;
    QStringList out;
    for (const QString &c : columns) {
        const QString name = ColumnReadName(c);
        if (fields.contains(name) || always.contains(name))
            out << c;
    }
    return out;
}

QString ListDataset::selectText() const
{
    if (m_columns.isEmpty())
        return m_select;
    const QString columns = NarrowedColumns(m_columns, m_fields, m_always).join(", ");
    QString from = m_from;
    // A lookup is joined only when something names its alias. This leaves the rows unchanged only
    // while each lookup is a left join that finds at most one row. The joins themselves are not
    // searched for aliases, so a lookup may refer to the main tables but not to another lookup.
    if (!m_lookups.empty()) {
        // what the statement names besides its joins: the columns read, the
        // conditions when they apply, the order
        QString named = columns + ' ' + m_order;
        if (m_filtered)
            for (const ListCondition &c : m_conditions)
                named += ' ' + c.column;
        for (const ListLookup &l : m_lookups) {
            // The look-behind keeps a short alias from matching the end of a longer one: S must
            // not be found in "SS.M_PLUCODE", or the supplier listing would join the items each
            // time.
            const QRegularExpression alias("(?<![A-Z0-9_$.])" + QRegularExpression::escape(l.alias) + "\\.",
                                           QRegularExpression::CaseInsensitiveOption);
            if (named.contains(alias))
                from += '\n' + l.join;
        }
    }
    return "SELECT " + columns + "\n" + from;
}

// With a ready select text the names are known only while the query is open. With a column list
// they come from the list, whatever the last opening read, and the query adds just its calculated
// fields.
QStringList ListDataset::allFields() const
{
    QStringList names;
    if (m_columns.isEmpty()) {
        if (m_query->active())
            names = m_query->fieldNames();
        return names;
    }
    for (const QString &c : m_columns)
        names << ColumnReadName(c);
    // the calculated fields
    for (const QString &f : m_query->fieldNames())
        if (!names.contains(f.toUpper()) && m_query->fieldByName(f).kind() != db::FieldKind::Data)
            names << f;
    return names;
}

// Does nothing when the query is open with the same text and values, so rows changed on the server
// since then are not seen; Open reads them again.
void ListDataset::OpenWith(const QStringList &fields)
{
    setFields(fields);
    QVariantList values;
    if (m_query->active() && statement(&values) == m_openStatement && values == m_openValues)
        return;
    openNow();
}

QString ListDataset::statement(QVariantList *values) const
{
    QVariantList bound;
    const QString select = selectText();
    QString sql = select;
    if (m_filtered && !m_conditions.empty()) {
        const QString where = ConditionsSql(m_conditions, bound);
        // A select with a condition of its own is extended with AND. The test looks for WHERE with
        // a blank on both sides, so such a text must not put it at the start or end of a line.
        sql += (select.contains(QStringLiteral(" WHERE "), Qt::CaseInsensitive) ? "\nAND " : "\nWHERE ") + where;
    }
    if (!m_order.isEmpty())
        sql += "\nORDER BY " + m_order;
    if (values)
        *values = bound;
    return sql;
}

// Clearing the fields brings back the full column list, and the query runs again even if nothing
// has changed.
void ListDataset::Open()
{
    m_fields.clear();
    openNow();
}

void ListDataset::openNow()
{
    QVariantList values;
    const QString sql = statement(&values);
    m_query->close();
    m_query->setSql(sql);
    for (int i = 0; i < values.size(); ++i)
        m_query->paramByName(QStringLiteral("C%1").arg(i)).setValue(values.at(i));
    m_query->open();
    // Kept for OpenWith to compare, and set only once the open has returned.
    m_openStatement = sql;
    m_openValues = values;
}

void ListDataset::Close()
{
    m_query->close();
    m_openStatement.clear();
    m_openValues.clear();
}

// ---- the statements -------------------------------------------------------------------------

namespace {

// The item columns a listing may print (the picture is left out: listings
// do not print it, and reading it for every item would cost a read each).
const QStringList &itemColumns()
{
    // ItemOrder checks index fields against this list as well, so a column removed here can no
    // longer be sorted by. The names must stay upper case for that check.
    static const QStringList columns = {
        "M_PLUCODE", "M_LINKCODE", "M_PLULINKID", "M_DESC", "M_ODESC", "M_SHORTDESC", "M_COLOR", "M_SIZE",
        "M_TYPE", "M_BARCODE", "M_ALU", "M_REMARK", "M_BRAND", "M_CATEGORY", "M_GROUP", "M_DEPARTMENT",
        "M_STOCKPACK", "M_RECVPACK", "M_SALEPACK", "M_RECVUNIT", "M_SALEUNIT", "M_ORDQTY", "M_MINLEVEL",
        "M_NORMLEVEL", "M_MAXLEVEL", "M_UNITCOST", "M_ORDERCOST", "M_LOCALCOST", "M_UNITCOST_OLD",
        "M_UPDATE_COST", "M_UNITCOST_FROM", "M_USER", "M_USER_CHANGE", "M_DATE_CHANGE", "M_CREATE", "M_UPDATE",
        "M_ACTIVE", "M_DISCOUNT", "M_CONS_FLAG", "M_CONS_RATE", "M_TAX1", "M_TAX2", "M_TAX3", "M_TAX4",
        "M_GST_CODE_OUTPUT", "M_SHELF", "M_CS_ROW", "M_CS_COL", "M_PROMCODE", "M_PROMTYPE", "M_PROMDESC",
        "M_DEFAULT_SUPPLIER", "M_CONTAINERDESC", "M_STOCKNO", "M_ORDERDATE", "M_STATUS"};
    return columns;
}

// The joined tables share the column names M_DESC and M_ODESC, so each gets an alias of its own,
// which is also the name a caller asks for.
QStringList itemSelectColumns()
{
    QStringList cols;
    for (const QString &c : itemColumns())
        cols << "S." + c;
    return cols << "B.M_DESC BRANDDESC" << "B.M_ODESC BRANDODESC" << "C.M_DESC CATDESC" << "C.M_ODESC CATODESC"
                << "G.M_DESC GROUPDESC" << "G.M_ODESC GROUPODESC" << "D.M_DESC DEPTDESC" << "D.M_ODESC DEPTODESC"
                << "SH.M_DESC SHELFDESC" << "SUP.M_DESC DEFAULTSUPPLIERNAME";
}

const QString ItemFrom = QStringLiteral("FROM MAS_STOCK S");
// the names of the item's codes, each table's primary key being its code
const std::vector<ListLookup> ItemLookups = {
    {"B", "LEFT JOIN MAS_BRAND B ON B.M_CODE = S.M_BRAND"},
    {"C", "LEFT JOIN MAS_CATEGORY C ON C.M_CODE = S.M_CATEGORY"},
    {"G", "LEFT JOIN MAS_GROUP G ON G.M_CODE = S.M_GROUP"},
    {"D", "LEFT JOIN MAS_DEPARTMENT D ON D.M_CODE = S.M_DEPARTMENT"},
    {"SH", "LEFT JOIN MAS_SHELF SH ON SH.M_CODE = S.M_SHELF"},
    {"SUP", "LEFT JOIN MAS_SUPPLIER SUP ON SUP.M_CODE = S.M_DEFAULT_SUPPLIER"}};

// Price rows with the item's unit cost (for `Cost`) and the level's name.
const QStringList PriceColumns = {
    "P.M_PLULINKID", "P.M_PLUCODE", "P.M_LINKCODE", "P.M_LEVEL", "P.M_QTY", "P.M_OFQTY", "P.M_PRICE", "P.M_PROFIT",
    "P.M_MARKUP", "P.M_MARKDOWN", "P.M_DISCPRICE", "P.M_DISCAMT", "P.M_DISCPERC", "P.M_DATEACTIVE", "P.M_TIMEACTIVE",
    "P.M_DATEFROM", "P.M_DATETO", "P.M_TIMEFROM", "P.M_TIMETO", "P.M_MIX_MATCH", "P.M_USER", "P.M_UPDATE_PRICE",
    "P.M_PRICE_OLD", "P.M_PRICE_FROM", "P.M_PROMTYPE", "P.M_PROMCODE", "P.M_PROMDESC",
    "S.M_UNITCOST M_ITEM_UNITCOST", "L.M_DESC \"Price Level\""};
// The item is part of the fixed text and not a lookup, because the cost of each row needs its unit
// cost. As an inner join it leaves out price rows without an item.
const QString PriceFrom = QStringLiteral(
    "FROM MAS_STOCK_PRICE P\n"
    "JOIN MAS_STOCK S ON S.M_PLULINKID = P.M_PLULINKID");
const std::vector<ListLookup> PriceLookups = {{"L", "LEFT JOIN MAS_PRICELEVEL L ON L.M_CODE = P.M_LEVEL"}};
// what `Cost` and the link to the items need
const QStringList PriceAlwaysRead = {"M_PLULINKID", "M_QTY", "M_ITEM_UNITCOST"};

// Keeps the price rows of one item together, by level and then by quantity.
const QString PriceOrder = QStringLiteral("P.M_PLULINKID, P.M_LEVEL, P.M_QTY, P.M_OFQTY");

const QStringList SupplierColumns = {
    "SS.M_SUPPLIER", "SS.M_PLUCODE", "SS.M_LINKCODE", "SS.M_PLULINKID", "S.M_DESC", "S.M_COLOR", "S.M_SIZE",
    "S.M_ACTIVE", "S.M_DISCOUNT", "S.M_ODESC", "S.M_BRAND", "S.M_CATEGORY", "S.M_GROUP", "S.M_DEPARTMENT",
    "S.M_UNITCOST", "S.M_BARCODE", "S.M_ALU", "SUP.M_DESC SUPPDESC", "SUP.M_ODESC SUPPODESC"};
const QString SupplierFrom = QStringLiteral("FROM MAS_STOCK_SUPP SS");
// the item's key and the supplier's code are the primary keys of their tables
const std::vector<ListLookup> SupplierLookups = {
    {"S", "LEFT JOIN MAS_STOCK S ON S.M_PLULINKID = SS.M_PLULINKID"},
    {"SUP", "LEFT JOIN MAS_SUPPLIER SUP ON SUP.M_CODE = SS.M_SUPPLIER"}};

// The barcode and price change texts of the item data module; M_PluCode of
// the price change text is the item table's.
const QString BarcodeSelect = QStringLiteral(
    "Select \n"
    "M_PluCode, B.M_Barcode, S.M_PluLinkID, M_ShortDesc, M_Desc, M_ODesc, M_ALU, M_UnitCost, M_StockPack, M_Group, "
    "M_Department, M_Category, M_Brand, M_Default_Supplier, M_Color, M_Size, M_SHELF \n"
    "From Mas_Stock S Inner Join Mas_Stock_Barcode B on B.M_PluLinkID = S.M_PluLinkID ");

const QString PriceChangeSelect = QStringLiteral(
    "Select \n"
    "S.M_PluCode, M_ShortDesc, M_Desc, M_ODesc, M_Barcode, M_ALU, S.M_PluLinkID, \n"
    "M_Group, M_Department, M_Category, M_Brand, M_Color, M_Size, \n"
    "M_UnitCost, M_OrderCost, S.M_User M_S_User, M_Update_Cost, M_UnitCost_Old, M_UnitCost_From, m_qty, M_OfQty, \n"
    "P.M_Level, P.M_Price, P.M_Price_Old, P.M_User M_P_User, M_Update_Price, M_Price_From, M_Markup, M_Markdown \n"
    "From Mas_Stock S \n"
    "Inner Join Mas_Stock_Price P on (P.M_PluLinkID=S.M_PluLinkID) ");

void addCost(db::Query &prices, std::function<void(db::Dataset &)> more = {})
{
    prices.addCalculatedField("Cost", QMetaType::Double);
    prices.onCalcFields = [more = std::move(more)](db::Dataset &d) {
        // once a price row: the fields by their stored (upper-case) names
        const double cost = d.fieldByName(QStringLiteral("M_QTY")).asFloat() *
                            d.fieldByName(QStringLiteral("M_ITEM_UNITCOST")).asFloat();
        // a row's cost is always to the cost digits, to the nearest, as the
        // price rows' own figures are: the general rounding switch and method
        // rule typed costs, not this product
        d.fieldByName(QStringLiteral("COST")).setValue(RoundValue(CosRoundDigits, RoundNearest, true, cost));
        if (more)
            more(d);
    };
}

} // namespace

// Turns a semicolon list of index fields into an order clause: "M_PluCode;M_Desc" becomes
// "S.M_PLUCODE, S.M_DESC, S.M_PLULINKID". With M_SUPPLIER among the fields, that column, the item
// code and the closing key come from SS instead.
QString StockListing::ItemOrder(const QString &indexFields)
{
    QStringList parts;
    const bool suppliers = indexFields.contains("M_SUPPLIER", Qt::CaseInsensitive);
    for (const QString &f : indexFields.split(';', Qt::SkipEmptyParts)) {
        const QString column = f.trimmed().toUpper();
        // the item-supplier table's own columns
        if (suppliers && (column == "M_SUPPLIER" || column == "M_PLUCODE")) {
            parts << "SS." + column;
            continue;
        }
        // The name goes into the statement as text and cannot be bound, so one outside the known
        // columns is refused with an exception.
        if (!itemColumns().contains(column))
            throw std::invalid_argument(("not an item column: " + f).toStdString());
        parts << "S." + column;
    }
    // rows equal on every index field (the children of one code) keep one order
    parts << (suppliers ? "SS.M_PLULINKID" : "S.M_PLULINKID");
    return parts.join(", ");
}

// With the item key in front, the barcodes or price rows of one item stay together.
QString StockListing::KeyFirstOrder(bool byDescription)
{
    return byDescription ? QStringLiteral("S.M_PluLinkID, M_Desc") : QStringLiteral("S.M_PluLinkID, S.M_PluCode");
}

StockListing::StockListing(db::Database connection, db::Database stock)
    : tblList("tblList", connection, itemSelectColumns(), ItemFrom, ItemOrder("M_PluCode;M_Desc"), {"M_PLULINKID"},
              ItemLookups),
      tblListPrice("tblListPrice", connection, PriceColumns, PriceFrom, PriceOrder,
                   PriceAlwaysRead + QStringList{"M_PRICE"}, PriceLookups),
      tblListS("tblListS", connection, SupplierColumns, SupplierFrom, "SS.M_SUPPLIER, SS.M_PLULINKID",
               {"M_PLULINKID"}, SupplierLookups),
      tblListSPrice("tblListSPrice", connection, PriceColumns, PriceFrom, PriceOrder, PriceAlwaysRead,
                    PriceLookups),
      qryListB("qryListB", connection, BarcodeSelect, KeyFirstOrder(false)),
      qryListPriceChange("qryListPriceChange", connection, PriceChangeSelect, KeyFirstOrder(false)),
      m_stock(stock)
{
    // M_PRICE is among the columns this dataset always reads because the tax is figured from it;
    // tblListSPrice figures only the cost and does without.
    db::Query &prices = tblListPrice.query();
    prices.addCalculatedField("M_GST", QMetaType::Double);
    prices.addCalculatedField("M_GST_PRICE", QMetaType::Double);
    addCost(prices, [this](db::Dataset &d) {
        // Asked again for each row calculated. With no callback, or no answer from it, both tax
        // fields stay unset while the cost is still filled.
        const std::optional<pricemath::TaxBox> box = taxBox ? taxBox() : std::nullopt;
        if (!box)
            return;
        // the listing's rows are figured whether the item carries tax or not
        const pricemath::Gst gst =
            pricemath::GstOf(d.fieldByName(QStringLiteral("M_PRICE")).asFloat(), true, box->inclusive, box->rate);
        d.fieldByName(QStringLiteral("M_GST")).setValue(gst.gst);
        d.fieldByName(QStringLiteral("M_GST_PRICE")).setValue(gst.otherPrice);
    });
    addCost(tblListSPrice.query());
    addBalances();
}

StockListing::~StockListing() = default;

void StockListing::addBalances()
{
    db::Query &items = tblList.query();
    items.addCalculatedField("M_Avg_Cost", QMetaType::Double);
    items.addCalculatedField("M_Balance_Qty", QMetaType::Double);
    // the default store's balances, read once per opening of the items
    items.beforeOpen = [this](db::Dataset &) {
        // Emptied before any early return, so an opening that skips the balances cannot show those
        // of the one before.
        m_balances.clear();
        if (!m_stock.isValid())
            return;
        // a print that reads neither balance column needs no balances
        const QStringList &read = tblList.fields();
        // An empty field list means all columns are read, so the balances are needed then.
        // OpenWith sets the fields before it opens, which lets this test see the new choice.
        if (!read.isEmpty() && !read.contains("M_AVG_COST") && !read.contains("M_BALANCE_QTY"))
            return;
        for (const db::Row &r : db::rows(m_stock,
                                         "SELECT S_PLULINKID, S_AVGCOST, S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ?",
                                         {DEFAULT_STORE}))
            m_balances.insert(r.at(0).toString().trimmed(), {r.at(1).toDouble(), r.at(2).toDouble()});
    };
    items.onCalcFields = [this](db::Dataset &d) {
        if (m_balances.isEmpty())
            return;
        // The key is trimmed here as it was when stored, so padding on either side does not hide a
        // match. An item with no movement row in the default store keeps both fields unset, not
        // zero.
        const auto it = m_balances.constFind(d.fieldByName(QStringLiteral("M_PLULINKID")).asString().trimmed());
        if (it == m_balances.constEnd())
            return;
        d.fieldByName(QStringLiteral("M_AVG_COST")).setValue(it->first);
        d.fieldByName(QStringLiteral("M_BALANCE_QTY")).setValue(it->second);
    };
}

// The barcode and price change queries are left as they are, here and in ClearListFilters. A
// closed dataset forgets its last statement, so its next OpenWith reads afresh.
void StockListing::CloseTables()
{
    tblList.Close();
    tblListPrice.Close();
    tblListS.Close();
    tblListSPrice.Close();
}

void StockListing::ClearListFilters()
{
    tblList.clearFilter();
    tblListPrice.clearFilter();
    tblListS.clearFilter();
    tblListSPrice.clearFilter();
}
