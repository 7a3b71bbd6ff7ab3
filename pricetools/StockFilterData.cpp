/*
 * Builds and opens the statements behind the grouped price listing and the last-user listing. The
 * grouped one takes two steps: PreparePriceGroup fills the lookup hashes and sets the statement,
 * then NarrowPriceGroup opens it with the columns wanted. On opening, the query's own handlers
 * read the balances and fill four calculated fields from the hashes, so the lookups must be filled
 * first. Grouping, ranges and field list are remembered between the two steps. Range values travel
 * as parameters, never as part of the SQL text.
 */
#include "pricetools/StockFilterData.h"

#include "items/dm_Stock.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <tuple>

namespace {
// whether a listing reading these fields (empty: every field) prints a
// balance of the default store
bool readsBalances(const QStringList &fields)
{
    // The comparison is case-sensitive, so callers pass upper-case names, although the constructor
    // declares these fields in mixed case.
    return fields.isEmpty() || fields.contains("M_AVGCOST") || fields.contains("M_BALANCE_QTY");
}
} // namespace

// Only wires the queries up; nothing is opened here. Both handlers capture this object, so it must
// stay at its address for as long as qryStkPriceR can open or deliver rows.
StockFilterData::StockFilterData(db::Database app, db::Database stock, db::Database sys)
    : qryStkPriceR(app), qryLink(app), qrySupplier(app, "Select M_Code, M_Desc From Mas_Supplier"),
      qryLastUserR(app), qryStore(sys, "Select M_Code, M_Desc, M_ODesc From Mas_Store"), m_stock(stock)
{
    qryStkPriceR.setObjectName("qryStkPriceR");
    qryLink.setObjectName("qryLink");
    qrySupplier.setObjectName("qrySupplier");
    qryLastUserR.setObjectName("qryLastUserR");
    qryStore.setObjectName("qryStore");

    qryStkPriceR.addCalculatedField("M_GROUPBY_NAME", QMetaType::QString, 40);
    qryStkPriceR.addCalculatedField("M_SupplierName", QMetaType::QString, 40);
    qryStkPriceR.addCalculatedField("M_AvgCost", QMetaType::Double);
    qryStkPriceR.addCalculatedField("M_Balance_Qty", QMetaType::Double);
    // the default store's balances, read at each opening, and only when
    // the listing prints one: 200,000 rows read and held for nothing
    // otherwise
    qryStkPriceR.beforeOpen = [this](db::Dataset &) {
        // Cleared before the test below, so that an opening that reads no balances can't show
        // those of an earlier one.
        m_balances.clear();
        if (!m_stock.isValid() || !readsBalances(m_fields))
            return;
        // The key is trimmed here and again at the lookup, so padding in either database can't
        // part an item from its balance. Should a key come twice, the later row replaces the
        // earlier.
        for (const db::Row &row : db::rows(m_stock,
                                           "SELECT S_PLULINKID, S_AVGCOST, S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ?",
                                           {DEFAULT_STORE}))
            m_balances.insert(row.at(0).toString().trimmed(), {row.at(1).toDouble(), row.at(2).toDouble()});
    };
    // once a row of 600,000: the fields by their stored (upper-case) names,
    // found at the first look without a name made or converted
    qryStkPriceR.onCalcFields = [this](db::Dataset &d) {
        // A code missing from the grouping master shows "<Not Found>", whereas an unknown supplier
        // below gets an empty name.
        d.fieldByName(QStringLiteral("M_GROUPBY_NAME"))
            .setValue(m_link.value(d.fieldByName(QStringLiteral("M_GROUPBY")).asString().trimmed(),
                                   QStringLiteral("<Not Found>")));
        d.fieldByName(QStringLiteral("M_SUPPLIERNAME"))
            .setValue(m_suppliers.value(d.fieldByName(QStringLiteral("M_DEFAULT_SUPPLIER")).asString().trimmed()));
        if (m_balances.isEmpty())
            return;
        // An item without a balance row keeps both fields unset, which differs from a balance of
        // 0.
        const auto it = m_balances.constFind(d.fieldByName(QStringLiteral("M_PLULINKID")).asString().trimmed());
        if (it != m_balances.constEnd()) {
            d.fieldByName(QStringLiteral("M_AVGCOST")).setValue(it->first);
            d.fieldByName(QStringLiteral("M_BALANCE_QTY")).setValue(it->second);
        }
    };
}

StockFilterData::~StockFilterData() = default;

const QStringList &StockFilterData::PriceGroupColumns()
{
    // The prefixes are the aliases of PriceGroupSql's FROM clause. Statement and field list both
    // come from this list, so a column added here reaches both.
    static const QStringList columns = {
        "LVL.M_LEVEL", "LVL.M_PRICE", "LVL.M_QTY", "LVL.M_OFQTY", "LVL.M_PROFIT", "LVL.M_MARKUP", "LVL.M_MARKDOWN",
        "LVL.M_DATEACTIVE", "LVL.M_TIMEACTIVE", "LVL.M_DATEFROM", "LVL.M_DATETO", "LVL.M_TIMEFROM", "LVL.M_TIMETO",
        "LVL.M_DISCAMT", "LVL.M_DISCPERC", "LVL.M_DISCPRICE", "LVL.M_MIX_MATCH", "STK.M_PLUCODE", "STK.M_BARCODE",
        "STK.M_ALU", "STK.M_DESC", "STK.M_ODESC", "STK.M_SHORTDESC", "STK.M_UNITCOST", "STK.M_ORDERCOST",
        "STK.M_COLOR", "STK.M_SIZE", "STK.M_MAXLEVEL", "STK.M_MINLEVEL", "STK.M_NORMLEVEL", "STK.M_ORDQTY",
        "STK.M_RECVPACK", "STK.M_RECVUNIT", "STK.M_SALEPACK", "STK.M_SALEUNIT", "STK.M_STOCKPACK", "STK.M_BRAND",
        "STK.M_CATEGORY", "STK.M_GROUP", "STK.M_DEPARTMENT", "STK.M_SHELF"};
    return columns;
}

// Lists the names in the order of the full statement: the three leading columns, the shared list,
// then the calculated fields as the constructor declares them.
QStringList StockFilterData::PriceGroupFields() const
{
    QStringList names = {"M_GROUPBY", "M_DEFAULT_SUPPLIER", "M_PLULINKID"};
    for (const QString &c : PriceGroupColumns())
        names << ColumnReadName(c);
    return names << "M_GROUPBY_NAME" << "M_SupplierName" << "M_AvgCost" << "M_Balance_Qty";
}

QString StockFilterData::PriceGroupSql(PriceGrouping grouping, bool filtered, const FilterRanges &r,
                                       QVariantList &values, const QStringList &fields)
{
    // These heads, the orders below and the links in PreparePriceGroup are all indexed by the
    // grouping's number, so the three arrays must keep the same order. Slot 0 is a null pointer
    // and must not be reached.
    static const char *heads[] = {nullptr, "STK.M_BRAND", "STK.M_CATEGORY", "STK.M_GROUP", "STK.M_DEPARTMENT",
                                  "STK.M_DEFAULT_SUPPLIER"};
    static const char *orders[] = {nullptr, "ORDER BY STK.M_BRAND ,LVL.M_PLULINKID ",
                                   "ORDER BY STK.M_CATEGORY ,LVL.M_PLULINKID ",
                                   "ORDER BY STK.M_GROUP ,LVL.M_PLULINKID ",
                                   "ORDER BY STK.M_DEPARTMENT ,LVL.M_PLULINKID ",
                                   "ORDER BY STK.M_DEFAULT_SUPPLIER,LVL.M_PLULINKID "};
    // A number outside 1 to 5 falls back to brand: 0 and 6 both give 1. This keeps the index off
    // the null slot and inside the arrays. PreparePriceGroup uses the same rule, so head and
    // master agree.
    const int g = int(grouping) >= 1 && int(grouping) <= 5 ? int(grouping) : 1;
    // the grouping's head, the supplier and the key come first and are always
    // read: the calculated fields need them
    QString sql = QStringLiteral("SELECT %1 M_GROUPBY, STK.M_DEFAULT_SUPPLIER, \nLVL.M_PLULINKID").arg(QLatin1String(heads[g]));
    for (const QString &c : NarrowedColumns(PriceGroupColumns(), fields, {}))
        sql += ", " + c;
    sql += " FROM MAS_STOCK_PRICE LVL LEFT JOIN MAS_STOCK STK ON STK.M_PLULINKID=LVL.M_PLULINKID "
           "WHERE (M_CS_ROW>=0) AND (M_CS_COL>=0) ";
    if (filtered) {
        // The item ranges give ten conditions and the price ranges six, all joined into one list.
        // A single ConditionsSql call then covers them all, with the supplier's two added when
        // grouping by supplier.
        ListConditions c = ItemConditions(r, "STK");
        const ListConditions p = PriceConditions(r, "LVL");
        c.insert(c.end(), p.begin(), p.end());
        // the supplier range the grouping enables narrows the rows too
        if (grouping == PriceGrouping::DefaultSupplier) {
            const ListConditions s = SupplierConditions(r, "STK.M_DEFAULT_SUPPLIER");
            c.insert(c.end(), s.begin(), s.end());
        }
        sql += "\nAND " + ConditionsSql(c, values) + " ";
    }
    // Sorting by the grouping column first keeps the rows of one group together, as a grouped
    // listing needs.
    sql += "\n" + QLatin1String(orders[g]);
    return sql;
}

// Lists items with the user who last changed them. The left join keeps an item whose user is no
// longer in Mas_User, with an empty name.
QString StockFilterData::LastUserSql(bool filtered, int sort, const FilterRanges &r, QVariantList &values)
{
    QString sql = "Select M_User_Change, U.M_Desc M_User_Name, M_Date_Change, M_PluLinkId, M_PluCode, S.M_Desc, "
                  "S.M_Odesc, M_Color, M_Size, M_Alu, M_Barcode From Mas_Stock S Left Join Mas_User U On "
                  "M_Code=M_User_Change \nWhere M_PluLinkId<>'-1'";
    if (filtered) {
        ListConditions c;
        // Four ranges give eight conditions and the change date two more. Shelf, price level, mark
        // and supplier ranges have no effect on this listing.
        for (const auto &[column, from, to] :
             {std::tuple{"S.M_Brand", r.brandFrom, r.brandTo}, std::tuple{"S.M_Category", r.categoryFrom, r.categoryTo},
              std::tuple{"S.M_Group", r.groupFrom, r.groupTo},
              std::tuple{"S.M_Department", r.departmentFrom, r.departmentTo}}) {
            c.push_back({column, ListCondition::Op::AtLeast, from});
            c.push_back({column, ListCondition::Op::AtMost, to});
        }
        // day values: the item tools store the change date without a time
        c.push_back({"S.M_DATE_CHANGE", ListCondition::Op::AtLeast, r.dateFrom});
        c.push_back({"S.M_DATE_CHANGE", ListCondition::Op::AtMost, r.dateTo});
        sql += "\nAnd " + ConditionsSql(c, values);
    }
    sql += sort == 1 ? "\nOrder by M_USER_CHANGE, M_DESC" : "\nOrder by M_USER_CHANGE, M_PluLinkId";
    return sql;
}

// Binds by position: the first value goes to C0, the second to C1 and so on. The list must
// therefore be the one filled while this very SQL was built.
void StockFilterData::setStatement(db::Query &q, const QString &sql, const QVariantList &values)
{
    q.close();
    q.setSql(sql);
    for (int i = 0; i < values.size(); ++i)
        q.paramByName(QStringLiteral("C%1").arg(i)).setValue(values.at(i));
}

void StockFilterData::PreparePriceGroup(PriceGrouping grouping, bool filtered, const FilterRanges &r)
{
    static const char *links[] = {nullptr, "SELECT M_CODE, M_DESC FROM MAS_BRAND", "SELECT M_CODE, M_DESC FROM MAS_CATEGORY",
                                  "SELECT M_CODE, M_DESC FROM MAS_GROUP", "SELECT M_CODE, M_DESC FROM MAS_DEPARTMENT",
                                  "SELECT M_CODE, M_DESC FROM MAS_SUPPLIER"};
    const int g = int(grouping) >= 1 && int(grouping) <= 5 ? int(grouping) : 1;
    qryLink.close();
    qryLink.setSql(QLatin1String(links[g]));
    qryLink.open();
    // The master is copied into a hash so that each listed row finds its name without moving the
    // cursor of qryLink.
    m_link.clear();
    for (qryLink.first(); !qryLink.eof(); qryLink.next())
        m_link.insert(qryLink.fieldByName("M_CODE").asString().trimmed(), qryLink.fieldByName("M_DESC").asString());
    // An open supplier list is reused as it stands; CloseLists must come first if it is to be read
    // afresh.
    if (!qrySupplier.active())
        qrySupplier.open();
    m_suppliers.clear();
    for (qrySupplier.first(); !qrySupplier.eof(); qrySupplier.next())
        m_suppliers.insert(qrySupplier.fieldByName("M_CODE").asString().trimmed(),
                           qrySupplier.fieldByName("M_DESC").asString());
    // NarrowPriceGroup rebuilds the statement from these members. The empty field list stands for
    // every column and matches the full statement set below.
    m_grouping = grouping;
    m_fields.clear();
    m_filtered = filtered;
    m_ranges = r;
    QVariantList values;
    const QString sql = PriceGroupSql(grouping, filtered, r, values);
    setStatement(qryStkPriceR, sql, values);
}

// Needs PreparePriceGroup first, for the ranges and the lookup hashes.
void StockFilterData::NarrowPriceGroup(const QStringList &fields)
{
    QVariantList values;
    const QString sql = PriceGroupSql(m_grouping, m_filtered, m_ranges, values, fields);
    // the balances are no column: a listing printing one needs them read
    if (qryStkPriceR.active() && qryStkPriceR.sql() == sql && readsBalances(m_fields) >= readsBalances(fields))
        return;
    // Must be set before the open, because the beforeOpen handler decides by it whether to read
    // the balances.
    m_fields = fields;
    setStatement(qryStkPriceR, sql, values);
    qryStkPriceR.open();
}

void StockFilterData::OpenLastUser(bool filtered, int sort, const FilterRanges &r)
{
    QVariantList values;
    const QString sql = LastUserSql(filtered, sort, r, values);
    setStatement(qryLastUserR, sql, values);
    qryLastUserR.open();
}

// Opens only what is closed, so repeated calls don't read the lists again.
void StockFilterData::OpenStores()
{
    if (!qryStore.active())
        qryStore.open();
    if (!qrySupplier.active())
        qrySupplier.open();
}

// The supplier names already copied into the hash stay usable after this.
void StockFilterData::CloseLists()
{
    qryStore.close();
    qrySupplier.close();
}

void LoadRangeLists(TdmStock &dm)
{
    const std::pair<db::Query *, const char *> lists[] = {{dm.tblBrand, "Mas_Brand"},
                                                          {dm.tblCategory, "Mas_Category"},
                                                          {dm.tblGroup, "Mas_Group"},
                                                          {dm.tblDepartment, "Mas_Department"}};
    // These four are always closed and read again, so codes added since the last opening appear. A
    // null query is passed over.
    for (const auto &[query, table] : lists) {
        if (!query)
            continue;
        query->close();
        query->setSql(QStringLiteral("Select M_Code, M_Desc, M_ODesc From %1\nOrder By M_Code").arg(QLatin1String(table)));
        query->open();
    }
    // These keep their own statements and, when already open, their present rows.
    for (db::Query *q : {dm.tblSupplier, dm.tblPriceLevel, dm.tblShelf})
        if (q && !q->active())
            q->open();
}
