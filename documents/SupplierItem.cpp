/*
 * Builds the list of items on which a user keys quantities and costs for a document, and turns the
 * keyed rows into document lines. Build reads the offered items from the server into an in-memory
 * work table; listing, sorting, filtering and the setters then work on that table alone, so
 * nothing reaches the document until WriteLines. WriteLines picks up the rows with a quantity,
 * reads each item from the master again and hands the lines over in one call. After a purchase
 * build from a supplier's items, M_SHELF holds a row's currency code instead of a shelf, and later
 * steps choose the cost column by whether it is blank.
 */
#include "SupplierItem.h"

#include "DocumentKind.h"
#include "LineLookups.h"
#include "dm_StkMain.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/uni_Common.h"

#include <QHash>

namespace documents {

const QString FilterCriteriaTitle = QStringLiteral("Filter Criteria :-");
const QString SkuNotFoundTitle = QStringLiteral("Sku Code Not Found !");
const QString InactiveItemText = QStringLiteral("Inactive Item !\r\nOnly active item allow to enter.");

// SortBy uses the position of a name in this list as the index into SortOrders, so both lists must
// keep the same length and order.
const QStringList SupplierItem::SortItems = {"Sku Code", "Description", "Brand",           "Category",
                                             "Group",    "Department",  "Department - AS", "Shelf"};

namespace {

// quantities, costs and prices are kept as rounded as a line keeps them
double asQty(double v) { return documents::QtyRounded(v); }
double asCost(double v) { return documents::CostRounded(v); }
double asPrice(double v) { return documents::AmountRounded(v); }

// The item master's classification column of each link type.
const char *const LinkColumns[] = {"", "M_BRAND", "M_CATEGORY", "M_GROUP", "M_DEPARTMENT"};
// The work table's filtered columns, in the order of FilterRanges.
const char *const FilterColumns[] = {"M_BRAND", "M_CATEGORY", "M_GROUP", "M_DEPARTMENT", "M_SHELF"};
const char *const FilterLabels[] = {"Brand       : ", "Category    : ", "Group       : ", "Department  : ",
                                    "Shelf       : "};
// Each order ends in columns that separate rows with the same leading code, for instance M_BRAND
// and then M_PLULINKID, so the rows of one brand keep a steady order between two listings.
const char *const SortOrders[] = {"M_PLUCODE, M_LINKCODE",       "M_DESC, M_PLULINKID",  "M_BRAND, M_PLULINKID",
                                  "M_CATEGORY, M_PLULINKID",     "M_GROUP, M_PLULINKID", "M_DEPARTMENT, M_PLULINKID",
                                  "M_DEPARTMENT, M_COLOR, M_SIZE", "M_SHELF, M_PLULINKID"};

// rowOf reads these columns by position. A column added, removed or moved here needs the same
// change there, and both Rows and WriteLines depend on it.
const QString RowColumns = QStringLiteral(
    "M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_COLOR, M_SIZE, M_BRAND, M_CATEGORY, M_GROUP, M_DEPARTMENT,"
    " M_SHELF, M_SUPPLIER, M_CS_ROW, M_CS_COL, M_BALANCE, M_COST, M_ORIGCOST");

QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// "?, ?, ?" for n values
QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << "?";
    return m.join(", ");
}

// The user's item links narrow the items to the linked codes, bound; false
// when the user has no links.
bool addLinkCondition(const ItemLinks &links, QStringList &conditions, QVariantList &values)
{
    // The type is the index into LinkColumns, whose entry 0 is only a filler, so 1 narrows by
    // brand and 4 by department. Type 2 with the codes A and B adds "M_CATEGORY IN (?, ?)" and two
    // values. Any other type adds nothing and leaves the items unrestricted.
    if (links.type < 1 || links.type > 4)
        return false;
    // a user linked to nothing sees nothing
    if (links.codes.isEmpty())
        conditions << "1 = 0";
    else
        conditions << QString("%1 IN (%2)").arg(LinkColumns[links.type], marks(links.codes.size()));
    for (const QString &c : links.codes)
        values << c;
    return true;
}

} // namespace

// Walks the text once, in or out of quotes, and ignores characters outside quotes other than a
// quote, a comma or a closing bracket. For ('A','O''N') it returns A and O'N. A code is stored at
// the comma or bracket that follows it, so the last one needs the closing bracket.
QStringList ItemLinks::ParseCodes(const QString &quotedList)
{
    // Codes are quoted with inner quotes doubled and separated by commas.
    QStringList codes;
    QString current;
    // any records that a quoted text was seen since the last separator. It keeps a quoted empty
    // code, while "()" yields no code at all.
    bool inQuote = false, any = false;
    const QString s = quotedList.trimmed();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (inQuote) {
            // Two quotes in a row inside a code stand for one quote character. This test has to
            // come before the one for a closing quote, and the extra step of i skips the second of
            // the pair.
            if (c == '\'' && i + 1 < s.size() && s[i + 1] == '\'') {
                current += c;
                ++i;
            } else if (c == '\'') {
                inQuote = false;
            } else {
                current += c;
            }
        } else if (c == '\'') {
            inQuote = true;
            any = true;
        } else if (c == ',' || c == ')') {
            if (any)
                codes << current;
            current.clear();
            any = false;
        }
    }
    return codes;
}

ItemLinks ItemLinks::OfUser()
{
    ItemLinks links;
    // A link type outside 1 to 4 leaves the links as constructed and the code list unread.
    if (UserLinkType >= 1 && UserLinkType <= 4) {
        links.type = UserLinkType;
        links.codes = ParseCodes(UserLinkCodes);
    }
    return links;
}

SupplierItem::SupplierItem(EntryMode mode, db::Database app, db::Database stk, db::Database his)
    : m_mode(mode), m_app(app), m_stk(stk), m_his(his)
{
    // In memory and on this screen's own connection: nobody else sees it.
    m_work = std::make_unique<db::LocalDatabase>(QStringLiteral(":memory:"));
    // The empty tables exist from the start, so the listing and counting methods have something to
    // query before the first Build.
    createWorkTable();
    createWorkIndexes();
}

void SupplierItem::createWorkTable()
{
    // Dropping a table drops its indexes too, which lets createWorkIndexes use the same names
    // again after each rebuild.
    m_work->exec("DROP TABLE IF EXISTS TMP_STOCK_SUPP");
    m_work->exec("CREATE TABLE TMP_STOCK_SUPP (M_PLUCODE VARCHAR(15), M_LINKCODE VARCHAR(40), M_PLULINKID VARCHAR(56),"
                 " M_CS_ROW INTEGER, M_CS_COL INTEGER, M_DESC VARCHAR(40), M_COLOR VARCHAR(10), M_SIZE VARCHAR(10),"
                 " M_BRAND VARCHAR(6), M_CATEGORY VARCHAR(6), M_GROUP VARCHAR(6), M_DEPARTMENT VARCHAR(6),"
                 " M_SHELF VARCHAR(20), M_SUPPLIER VARCHAR(6), M_BALANCE DOUBLE, M_COST DOUBLE, M_ORIGCOST DOUBLE,"
                 " M_PRICE DOUBLE, M_ORIGPRICE DOUBLE)");
    // a stock take's copy of the store's prepared serials, what its listing prints
    m_work->exec("DROP TABLE IF EXISTS TMP_STOCK_TAKE_SN");
    m_work->exec("CREATE TABLE TMP_STOCK_TAKE_SN (M_STORE VARCHAR(4), M_PLUCODE VARCHAR(15), M_PLULINKID VARCHAR(56),"
                 " M_SN VARCHAR(40), M_STATUS VARCHAR(1), M_ADJUST VARCHAR(1))");
}

// After the rows are in: building an index once is faster than keeping it
// up to date row by row.
void SupplierItem::createWorkIndexes()
{
    // Both indexes are unique, so two offered rows with the same item id make the build fail
    // instead of listing the item twice. The one on M_PLULINKID also serves the updates that find
    // a row by that id, such as SetQuantity and SetCost.
    m_work->exec("CREATE UNIQUE INDEX TMP_STOCK_SUPP_PK ON TMP_STOCK_SUPP (M_PLUCODE, M_LINKCODE)");
    m_work->exec("CREATE UNIQUE INDEX TMP_STOCK_SUPP_ID ON TMP_STOCK_SUPP (M_PLULINKID)");
}

SupplierItem::~SupplierItem() = default;

// For a stock take, the supplier argument carries the store code whose count list is read. The
// option and the header play no part there.
bool SupplierItem::Build(ItemOption option, const QString &supplier, const EntryHeader &header, const ItemLinks &links)
{
    // Every mode reports a failed build the same way: a list silently short
    // of items would be ordered or counted as if complete.
    try {
        if (m_mode == EntryMode::StockTake)
            buildPrepared(supplier, links);
        else
            buildItems(option, supplier, links);
        // The supplier's costs are a second step in their own local transaction. If it fails, the
        // items stay in the work table with the costs from the item master, and Build still
        // returns false.
        if (m_mode == EntryMode::Purchase && option == ItemOption::SupplierItems)
            applySupplierCosts(supplier, header);
    } catch (const db::DbError &e) {
        // A failure between BEGIN and COMMIT leaves the local transaction open, and the next build
        // could not begin another. A failure outside a transaction makes the ROLLBACK itself fail,
        // which is expected here and ignored.
        try {
            m_work->exec("ROLLBACK");
        } catch (const db::DbError &) {
            // no transaction was open
        }
        // Counted again from the table, because a failed build may leave it empty or filled, and
        // Counter shows this total.
        m_total = m_work->scalar("SELECT COUNT(*) FROM TMP_STOCK_SUPP").toInt();
        ui::showError(e.text());
        return false;
    }
    m_total = m_work->scalar("SELECT COUNT(*) FROM TMP_STOCK_SUPP").toInt();
    return true;
}

void SupplierItem::buildItems(ItemOption option, const QString &supplier, const ItemLinks &links)
{
    // The old rows go before the server is asked, so a failed read leaves an empty list rather
    // than the previous one. The filter is cleared with them, while the chosen sort order stays
    // for the new rows.
    createWorkTable();
    m_where.clear();
    m_whereValues.clear();
    m_criteria.clear();
    m_total = 0;
    // A purchase starts from the item's order cost, every other mode that comes here from its unit
    // cost.
    const QString costColumn = m_mode == EntryMode::Purchase ? "M_ORDERCOST" : "M_UNITCOST";
    QStringList conditions;
    QVariantList values;
    // Conditions and their values are appended in step, since the placeholders are bound by
    // position. A new condition with a placeholder must add its value at the same point.
    const bool linked = addLinkCondition(links, conditions, values);
    if (!linked && option == ItemOption::AllItems) {
        // a plain item may have no position at all
        conditions << "COALESCE(M_CS_ROW, 0) >= 0 AND COALESCE(M_CS_COL, 0) >= 0";
    }
    if (option == ItemOption::SupplierItems) {
        conditions << "M_PLULINKID IN (SELECT M_PLULINKID FROM MAS_STOCK_SUPP WHERE M_SUPPLIER = ?"
                      " AND COALESCE(M_CS_ROW, 0) >= 0 AND COALESCE(M_CS_COL, 0) >= 0)";
        values << supplier;
    }
    // the parent of attribute-size items is never offered
    conditions << "NOT (COALESCE(M_CS_ROW, 0) < 0 AND COALESCE(M_CS_COL, 0) < 0)";
    const bool supplierColumn = m_mode == EntryMode::Purchase && option == ItemOption::SupplierItems;
    // The two placeholders in the select list come before those of the WHERE clause, so their
    // values go to the front. The flag is prepended first and the supplier second, which leaves
    // the supplier first, as the select list needs it. With the flag at 1, a receiving gets its
    // unit cost in M_ORIGCOST as well; otherwise that column starts at 0.
    values.prepend(m_mode == EntryMode::Receiving ? 1 : 0);
    values.prepend(supplierColumn ? supplier : QString());
    // rows in the order of the work table's INSERT below
    const std::vector<db::Row> offered = db::rows(
        m_app,
        "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_COLOR, M_SIZE, COALESCE(M_CS_ROW, 0),"
        " COALESCE(M_CS_COL, 0), COALESCE(M_BRAND, ''), COALESCE(M_CATEGORY, ''), COALESCE(M_GROUP, ''),"
        " COALESCE(M_DEPARTMENT, ''), CAST(? AS VARCHAR(6)), " + costColumn + ", IIF(CAST(? AS INTEGER) = 1, " +
            costColumn + ", 0) FROM MAS_STOCK WHERE " + conditions.join(" AND "),
        values);
    // One transaction around all inserts makes the fill all or nothing and spares the local
    // database a commit for each row.
    m_work->exec("BEGIN");
    m_work->execEach("INSERT INTO TMP_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_COLOR, M_SIZE,"
                     " M_CS_ROW, M_CS_COL, M_BRAND, M_CATEGORY, M_GROUP, M_DEPARTMENT, M_SHELF, M_SUPPLIER,"
                     " M_BALANCE, M_COST, M_ORIGCOST) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, 0, ?, ?)",
                     offered);
    m_work->exec("COMMIT");
    createWorkIndexes();
}

void SupplierItem::buildPrepared(const QString &store, const ItemLinks &links)
{
    createWorkTable();
    m_where.clear();
    m_whereValues.clear();
    m_criteria.clear();
    m_total = 0;
    // the store's count list, never a parent of attribute-size items
    QStringList conditions{"M_CODE = ?", "COALESCE(M_CS_ROW, 0) >= 0", "COALESCE(M_CS_COL, 0) >= 0"};
    QVariantList values{store};
    // Unlike in buildItems, the result is not needed: the position conditions above apply whether
    // or not the user has links.
    addLinkCondition(links, conditions, values);
    const std::vector<db::Row> prepared = db::rows(
        m_his,
        "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_COLOR, M_SIZE, COALESCE(M_CS_ROW, 0),"
        " COALESCE(M_CS_COL, 0), COALESCE(M_BRAND, ''), COALESCE(M_CATEGORY, ''), COALESCE(M_GROUP, ''),"
        " COALESCE(M_DEPARTMENT, ''), COALESCE(M_SHELF, '') FROM MAS_STOCK_TAKE WHERE " + conditions.join(" AND "),
        values);
    // Serials are read for the whole store and not narrowed by the user's links, so the copy may
    // hold serials of items the list does not show. Both server reads finish before the local
    // transaction begins.
    const std::vector<db::Row> serials =
        db::rows(m_his,
                 "SELECT M_STORE, M_PLUCODE, M_PLULINKID, M_SN, M_STATUS, M_ADJUST FROM MAS_STOCK_TAKE_SN"
                 " WHERE M_STORE = ?",
                 {store});
    m_work->exec("BEGIN");
    m_work->execEach("INSERT INTO TMP_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_COLOR, M_SIZE,"
                     " M_CS_ROW, M_CS_COL, M_BRAND, M_CATEGORY, M_GROUP, M_DEPARTMENT, M_SHELF, M_SUPPLIER,"
                     " M_BALANCE, M_COST, M_ORIGCOST) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 0, 0, 0)",
                     prepared);
    m_work->execEach("INSERT INTO TMP_STOCK_TAKE_SN (M_STORE, M_PLUCODE, M_PLULINKID, M_SN, M_STATUS, M_ADJUST)"
                     " VALUES (?, ?, ?, ?, ?, ?)",
                     serials);
    m_work->exec("COMMIT");
    createWorkIndexes();
}

QStringList SupplierItem::Serials(const QString &plulinkid) const
{
    QStringList out;
    for (const QVariantList &r :
         m_work->rows("SELECT M_SN FROM TMP_STOCK_TAKE_SN WHERE M_PLULINKID = ? ORDER BY M_SN", {plulinkid}))
        out << text(r.at(0));
    return out;
}

QHash<QString, QStringList> SupplierItem::SerialsByItem() const
{
    QHash<QString, QStringList> out;
    // One query serves all items. Rows arrive sorted by serial over the whole table, so each
    // item's list comes out sorted as well.
    for (const QVariantList &r : m_work->rows("SELECT M_PLULINKID, M_SN FROM TMP_STOCK_TAKE_SN ORDER BY M_SN"))
        out[text(r.at(0))] << text(r.at(1));
    return out;
}

// Replaces the master's order cost in each row with what the supplier charges on the document's
// date, and marks rows priced in a currency by writing its code to M_SHELF.
void SupplierItem::applySupplierCosts(const QString &supplier, const EntryHeader &header)
{
    struct Supp {
        double orderCost, orderCost2, spcCost, currencyAmt;
        QDate costDate2, from, to;
        QString currency;
    };
    QHash<QString, Supp> supp;
    for (const db::Row &r :
         db::rows(m_app,
                  "SELECT M_PLULINKID, M_ORDERCOST, M_ORDERCOST2, M_COSTDATE2, M_SPCORDERCOST, M_DATEFROM, M_DATETO,"
                  " M_CURRENCY, M_CURRENCY_AMT FROM MAS_STOCK_SUPP WHERE M_SUPPLIER = ?"
                  " AND COALESCE(M_CS_ROW, 0) >= 0 AND COALESCE(M_CS_COL, 0) >= 0 ORDER BY M_PLULINKID",
                  {supplier}))
        supp.insert(r.at(0).toString(),
                    {r.at(1).toDouble(), r.at(2).toDouble(), r.at(4).toDouble(), r.at(8).toDouble(),
                     r.at(3).toDateTime().date(), r.at(5).toDateTime().date(), r.at(6).toDateTime().date(),
                     text(r.at(7)).trimmed()});

    // The header's currency counts only with a local rate other than zero, as convert divides by
    // it. With foreign 1 and local 4, a cost of 40 becomes 10 in the header's currency.
    const bool headerCurrency = !header.currency.trimmed().isEmpty() && header.local != 0;
    auto convert = [&](double v) { return headerCurrency ? asCost(v * header.foreign / header.local) : v; };

    const std::vector<QVariantList> work = m_work->rows("SELECT M_PLULINKID, M_COST FROM TMP_STOCK_SUPP");
    m_work->exec("BEGIN");
    for (const QVariantList &w : work) {
        const QString key = w.at(0).toString();
        QString currency = headerCurrency ? header.currency.trimmed() : QString();
        double cost = convert(w.at(1).toDouble());
        double origCost = 0;
        const auto found = supp.constFind(key);
        if (found != supp.cend()) {
            const Supp &s = *found;
            // The supplier's own currency for the item takes precedence over the header's, and its
            // amount is then the starting cost without conversion.
            if (!s.currency.isEmpty()) {
                origCost = asCost(s.currencyAmt);
                currency = s.currency;
                cost = origCost;
            }
            // a supplier cost in the row's own currency is not converted
            auto supplierCost = [&](double v) { return s.currency.isEmpty() ? convert(v) : asCost(v); };
            const QDate day = header.date;
            // A special cost within its period, both end dates included, is tried first; the
            // second order cost, valid from its date on, is only the alternative. An amount of
            // zero means none is set and leaves the starting cost.
            if (s.from.isValid() && s.to.isValid() && s.from <= day && day <= s.to && s.spcCost != 0 &&
                s.spcCost != cost)
                cost = supplierCost(s.spcCost);
            else if (s.costDate2.isValid() && day >= s.costDate2 && s.orderCost2 != 0 && s.orderCost2 != cost)
                cost = supplierCost(s.orderCost2);
            if (!currency.isEmpty()) {
                // For a currency row, M_ORIGCOST takes the cost in that currency and M_COST the
                // supplier's order cost as stored. An amount of 10 in USD with an order cost of 42
                // and no dated cost gives M_SHELF USD, M_ORIGCOST 10 and M_COST 42.
                m_work->exec("UPDATE TMP_STOCK_SUPP SET M_SHELF = ?, M_ORIGCOST = ?, M_COST = ? WHERE M_PLULINKID = ?",
                             {currency, cost, s.orderCost, key});
                continue;
            }
        }
        m_work->exec("UPDATE TMP_STOCK_SUPP SET M_COST = ? WHERE M_PLULINKID = ?", {cost, key});
    }
    m_work->exec("COMMIT");
}

SupplierItemRow SupplierItem::rowOf(const QVariantList &r) const
{
    SupplierItemRow row;
    row.plucode = text(r.at(0));
    row.linkcode = text(r.at(1));
    row.plulinkid = text(r.at(2));
    row.desc = text(r.at(3));
    row.color = text(r.at(4));
    row.size = text(r.at(5));
    row.brand = text(r.at(6));
    row.category = text(r.at(7));
    row.group = text(r.at(8));
    row.department = text(r.at(9));
    row.shelf = text(r.at(10));
    row.supplier = text(r.at(11));
    row.csRow = r.at(12).toInt();
    row.csCol = r.at(13).toInt();
    row.balance = r.at(14).toDouble();
    row.cost = r.at(15).toDouble();
    row.origCost = r.at(16).toDouble();
    return row;
}

std::vector<SupplierItemRow> SupplierItem::Rows() const
{
    std::vector<SupplierItemRow> out;
    for (const QVariantList &r : m_work->rows("SELECT " + RowColumns + " FROM TMP_STOCK_SUPP" + m_where +
                                                  " ORDER BY " + m_order,
                                              m_whereValues))
        out.push_back(rowOf(r));
    return out;
}

int SupplierItem::ShownItems() const
{
    return m_work->scalar("SELECT COUNT(*) FROM TMP_STOCK_SUPP" + m_where, m_whereValues).toInt();
}

QString SupplierItem::Counter() const
{
    // The first number follows the filter, the second is the size of the whole build: 12 rows
    // shown out of 340 read "#Items:12/340".
    return QString("#Items:%1/%2").arg(ShownItems()).arg(m_total);
}

void SupplierItem::SetQuantity(const QString &plulinkid, double quantity)
{
    // WriteLines takes only rows above zero, so setting a quantity back to zero takes the item out
    // of the document again.
    m_work->exec("UPDATE TMP_STOCK_SUPP SET M_BALANCE = ? WHERE M_PLULINKID = ?", {asQty(quantity), plulinkid});
}

bool SupplierItem::CostEditable(const SupplierItemRow &row, bool currencyColumn) const
{
    // a stock take keys counted quantities only
    if (m_mode == EntryMode::StockTake)
        return false;
    if (m_mode != EntryMode::Purchase)
        return !currencyColumn;
    // Exactly one of the two cost columns is open in a purchase: the plain cost while M_SHELF is
    // blank, the currency cost once it holds a code. This matches the column WriteLines calculates
    // from.
    return row.shelf.isEmpty() != currencyColumn;
}

void SupplierItem::SetCost(const QString &plulinkid, double cost, bool currencyColumn)
{
    // Whether the column may be changed is not tested here; CostEditable answers that for the
    // caller.
    m_work->exec(QString("UPDATE TMP_STOCK_SUPP SET %1 = ? WHERE M_PLULINKID = ?")
                     .arg(currencyColumn ? "M_ORIGCOST" : "M_COST"),
                 {asCost(cost), plulinkid});
}

void SupplierItem::SortBy(const QString &item)
{
    const qsizetype i = SortItems.indexOf(item);
    // An unknown name keeps the current order.
    if (i >= 0)
        m_order = SortOrders[i];
}

void SupplierItem::ApplyFilter(bool checked, const FilterRanges &ranges, bool reportWithCriteria)
{
    // Clearing first makes an unchecked filter show every row. The filter affects only Rows and
    // ShownItems; keyed quantities in hidden rows are still written.
    m_where.clear();
    m_whereValues.clear();
    m_criteria.clear();
    if (!checked)
        return;
    QStringList conditions, lines{FilterCriteriaTitle};
    for (int i = 0; i < 5; ++i) {
        // an unset bound is the empty code
        conditions << QString("%1 >= COALESCE(?, '') AND %1 <= COALESCE(?, '')").arg(FilterColumns[i]);
        // Two values for each range, in the order of its placeholders, ten in all. Both ends are
        // included, so A01 to B99 keeps both of those codes.
        m_whereValues << ranges.from[i] << ranges.to[i];
        lines << FilterLabels[i] + ranges.from[i] + " To " + ranges.to[i];
    }
    m_where = " WHERE " + conditions.join(" AND ");
    if (reportWithCriteria)
        m_criteria = lines.join("\r\n");
}

QStringList SupplierItem::FilterCodes(int range) const
{
    // The order must match FilterColumns, because the same range number selects the master here
    // and the filtered column there.
    static const char *const Masters[] = {"MAS_BRAND", "MAS_CATEGORY", "MAS_GROUP", "MAS_DEPARTMENT", "MAS_SHELF"};
    QStringList codes;
    if (range < 0 || range > 4)
        return codes;
    for (const db::Row &r : db::rows(m_app, QString("SELECT M_CODE FROM %1 ORDER BY M_CODE").arg(Masters[range])))
        codes << text(r.at(0)).trimmed();
    return codes;
}

QHash<QString, StockFigures> SupplierItem::StockFiguresAt(const QString &store) const
{
    QHash<QString, StockFigures> figures;
    for (const db::Row &r : db::rows(m_stk,
                                     "SELECT S_PLULINKID, S_BALANCE, S_COMMIT_IN, S_COMMIT_OUT, S_LPCOST, S_LPDATE"
                                     " FROM STK_MOVEMENT WHERE S_STORE = ?",
                                     {store}))
        figures.insert(text(r.at(0)), {r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble(),
                                       r.at(4).toDouble(), r.at(5).toDateTime().date()});
    return figures;
}

EntryHeader SupplierItem::HeaderOf(const QString &id) const
{
    EntryHeader h;
    const std::vector<db::Row> r =
        db::rows(m_stk, "SELECT S_DATE, S_CURRENCY, S_FOREIGN, S_LOCAL FROM STK_MLEDGER WHERE S_ID = ?", {id});
    // An unknown document gives a header without date or currency. With such a header,
    // applySupplierCosts converts nothing and applies no dated cost.
    if (r.empty())
        return h;
    h.date = r.front().at(0).toDateTime().date();
    h.currency = text(r.front().at(1)).trimmed();
    h.foreign = r.front().at(2).toDouble();
    h.local = r.front().at(3).toDouble();
    return h;
}

QString SupplierItem::SupplierName(const QString &code) const
{
    return text(db::scalar(m_app, "SELECT M_DESC FROM MAS_SUPPLIER WHERE M_CODE = ?", {code})).trimmed();
}

QString SupplierItem::StoreName(db::Database sys, const QString &code)
{
    return text(db::scalar(sys, "SELECT M_DESC FROM MAS_STORE WHERE M_CODE = ?", {code})).trimmed();
}

bool SupplierItem::WriteLines(TdmStkMain &dm, const QString &id, const QString &expectedStatus,
                              const QString &priceLevel, bool showSellingPrice)
{
    const LedgerHeader header = dm.Header(id);
    const bool refuseInactive = NOT_ALLOW_KEY_INACTIVE_ITEM.trimmed().toUpper() == "T";
    // Every row with a quantity, whatever the user's range filter shows.
    const std::vector<QVariantList> keyed =
        m_work->rows("SELECT " + RowColumns + " FROM TMP_STOCK_SUPP WHERE M_BALANCE > 0 ORDER BY " + m_order);
    QHash<QString, std::pair<double, double>> exchange;   // code -> foreign, local
    if (m_mode == EntryMode::Purchase)
        for (const db::Row &r : db::rows(m_app, "SELECT M_CODE, M_FOREIGN, M_LOCAL FROM MAS_EXCHANGE"))
            exchange.insert(r.at(0).toString().trimmed(), {r.at(1).toDouble(), r.at(2).toDouble()});

    std::vector<LineInput> lines;
    for (const QVariantList &values : keyed) {
        const SupplierItemRow row = rowOf(values);
        const std::vector<db::Row> item =
            db::rows(m_app, "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_ACTIVE FROM MAS_STOCK WHERE M_PLULINKID = ?",
                     {row.plulinkid});
        // An item gone from the master since the build, or an inactive one where the setting
        // refuses those, is reported and skipped; the remaining rows are still written.
        if (item.empty()) {
            ui::showError(SkuNotFoundTitle + "\r\nPlu Code : " + row.plucode + "\r\nDescription : " + row.desc);
            continue;
        }
        if (refuseInactive && text(item.front().at(3)).trimmed().toUpper() == "F") {
            ui::showError(InactiveItemText);
            continue;
        }
        LineInput line;
        line.plucode = item.front().at(0).toString();
        line.linkcode = item.front().at(1).toString();
        line.plulinkid = item.front().at(2).toString();
        line.barcode = QString();
        line.qty = asQty(row.balance);
        std::vector<std::pair<QString, QVariant>> extra;
        auto price = [&] {
            if (priceLevel.isEmpty())
                return 0.0;
            // Takes the price with the lowest quantity step of the level. The lambda reads the
            // codes from line, so it may be called only after they are set. Without a price level
            // the price is 0.
            return asPrice(db::scalar(m_app,
                                      "SELECT FIRST 1 M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLUCODE = ? AND M_LINKCODE = ?"
                                      " AND M_LEVEL = ? ORDER BY M_QTY",
                                      {line.plucode, line.linkcode, priceLevel})
                               .toDouble());
        };
        if (m_mode == EntryMode::Purchase) {
            QVariant currency;
            double foreign = 1, local = 1, localCost = 0, cost = 0;
            if (!row.shelf.isEmpty()) {
                const auto rate = exchange.constFind(row.shelf.trimmed());
                // a currency missing from the exchange table keeps the rate 1/1
                if (rate != exchange.cend()) {
                    currency = row.shelf.trimmed();
                    foreign = rate->first;
                    local = rate->second;
                }
                // In a currency row, localCost is the amount in the row's currency and cost its
                // conversion. With foreign 1 and local 4, a keyed 10 gives localCost 10 and cost
                // 40. A foreign rate of zero skips the division and keeps the amount.
                localCost = asCost(row.origCost);
                cost = foreign != 0 ? asCost(localCost / foreign * local) : localCost;
            } else {
                cost = asCost(row.cost);
                localCost = cost;
            }
            double costDisc = 0, localCostDisc = 0;
            const std::vector<db::Row> disc =
                db::rows(m_app,
                         "SELECT M_DISCOUNT, M_DISCOUNT_DATEFROM, M_DISCOUNT_DATETO FROM MAS_STOCK_SUPP"
                         " WHERE M_PLULINKID = ? AND M_SUPPLIER = ?",
                         {line.plulinkid, header.supplier});
            // The discount needs both dates set and the document's date within them, ends
            // included.
            if (!disc.empty() && !disc.front().at(1).isNull() && !disc.front().at(2).isNull() &&
                disc.front().at(1).toDateTime().date() <= header.date &&
                header.date <= disc.front().at(2).toDateTime().date()) {
                const double pct = disc.front().at(0).toDouble();
                if (!row.shelf.isEmpty()) {
                    // The discount is an amount for the whole line, taken in the row's currency
                    // and then converted. For 5 units at 10 with 10 percent it is 5, or 20 at the
                    // rate 1 to 4, so the totals become 45 and 180.
                    localCostDisc = asCost(line.qty * localCost * pct / 100);
                    costDisc = foreign != 0 ? asCost(localCostDisc / foreign * local) : localCostDisc;
                } else {
                    costDisc = asCost(line.qty * cost * pct / 100);
                    localCostDisc = costDisc;
                }
            }
            line.cost = cost;
            line.price = price();
            extra = {{"S_CURRENCY", currency},
                     {"S_FOREIGN", foreign},
                     {"S_LOCAL", local},
                     {"S_LOCALCOST", localCost},
                     {"S_COSTDISC", costDisc},
                     {"S_LOCALCOSTDISC", localCostDisc},
                     {"S_COSTTOTAL", asCost(line.qty * cost - costDisc)},
                     {"S_LOCALCOSTTOTAL", asCost(line.qty * localCost - localCostDisc)},
                     {"S_TOTAL", asPrice(line.qty * line.price)},
                     {"S_SENTQTY", 0},
                     {"S_DUEQTY", line.qty}};
        } else if (m_mode == EntryMode::Receiving) {
            line.cost = asCost(row.cost);
            if (showSellingPrice)
                line.price = price();
            extra = {{"S_COSTDISC", 0},
                     {"S_COSTTOTAL", asCost(line.qty * line.cost)},
                     {"S_SEQNO_CALL", 0}};
            if (showSellingPrice)
                extra.emplace_back("S_TOTAL", asPrice(line.qty * line.price));
        }
        line.values = std::move(extra);
        lines.push_back(line);
    }
    // Nothing keyed, or every keyed row skipped, counts as success and leaves the document alone.
    if (lines.empty())
        return true;
    return dm.AddLines(id, expectedStatus, lines);
}

bool AddItemLinkCondition(const ItemLinks &links, QStringList &conditions, QVariantList &values)
{
    // Gives code outside these methods the same link condition. The values are appended, so the
    // caller's own placeholders must stand in the same order as its values.
    return addLinkCondition(links, conditions, values);
}

} // namespace documents
