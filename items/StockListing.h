#pragma once
// The listing datasets of the item data module: the items (`tblList`), their
// price rows (`tblListPrice`), the item-supplier rows (`tblListS`) with their
// price rows (`tblListSPrice`), the additional barcodes (`qryListB`) and the
// price change rows (`qryListPriceChange`).
//
// The listing filter narrows them by conditions: a field, a comparison and a
// value, which reach the database as a WHERE clause with the value bound,
// never as text pasted into an expression. A dataset's conditions are set
// and switched on or off apart, as the filter window does; a change takes
// effect the next time the dataset is opened (`Open`).
//
// Every dataset is one read of the whole set, however many items it holds:
// the price rows of all listed items come in one statement, ordered by item
// key, and the report finds an item's rows by that key in memory.
#include "items/PriceMath.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The class name the item window's Print opens through its tool registry.
inline const QString StockFilterWindowName = QStringLiteral("TdlgStockFilter");

// One condition of a listing: `column` compared with a bound value. Text
// columns compare as text, an empty column counting as the empty text.
struct ListCondition {
    enum class Op { AtLeast, AtMost };
    QString column;          // qualified column, from code: "S.M_BRAND", "P.M_MARKUP"
    Op op = Op::AtLeast;
    QVariant value;          // QString, double or QDateTime
    bool operator==(const ListCondition &) const = default;
};
using ListConditions = std::vector<ListCondition>;

// The WHERE text of the conditions ("" when none), with one named
// parameter per condition (:C0, :C1 ...); `values` receives their values.
QString ConditionsSql(const ListConditions &conditions, QVariantList &values);

// The name a select list's column is read by: its alias, else its column
// name without the table's ("S.M_DESC" -> "M_DESC", "B.M_DESC BRANDDESC" ->
// "BRANDDESC", 'L.M_DESC "Price Level"' -> "PRICE LEVEL"), upper-case.
QString ColumnReadName(const QString &expression);
// The columns of `columns` read by one of `fields` (upper-case names) or by
// one of `always`, in their order; every column when `fields` is empty.
QStringList NarrowedColumns(const QStringList &columns, const QStringList &fields, const QStringList &always);

// A LEFT JOIN that finds at most one row by the joined table's whole
// primary key (a brand's name by the item's brand code): it neither adds nor
// drops rows, so a statement that reads, filters and orders by nothing of
// its table leaves it out. Six such joins over 200,000 items cost the plain
// listing more than reading its own columns.
struct ListLookup {
    QString alias;   // "B"
    QString join;    // "LEFT JOIN MAS_BRAND B ON B.M_CODE = S.M_BRAND"
};

// A listing dataset: a query over a fixed statement whose conditions and
// order the filter sets.
//
// One built from a column list may be narrowed to the fields a listing
// prints (`setFields`): a listing of 200,000 items then reads and holds a
// few columns of each, not all of them. The columns its calculated fields
// need are always read.
class ListDataset {
public:
    ListDataset(const QString &name, db::Database connection, QString select, QString defaultOrder);
    // select: "SELECT " + the columns, narrowed + "\n" + from + the lookups
    // something of the statement names
    ListDataset(const QString &name, db::Database connection, QStringList columns, QString from,
                QString defaultOrder, QStringList alwaysRead, std::vector<ListLookup> lookups = {});
    ~ListDataset();

    // Reads only the columns of these fields (upper-case names) from the next
    // Open on; empty: every column. A dataset made from a fixed text reads
    // every column whatever is set.
    void setFields(QStringList fields) { m_fields = std::move(fields); }
    const QStringList &fields() const { return m_fields; }
    // The names of every field the dataset has when not narrowed (calculated
    // ones too); empty for a dataset made from a fixed text until opened.
    QStringList allFields() const;
    // Narrows to these fields and reopens when that reads other columns than
    // the open query does (or the query is closed).
    void OpenWith(const QStringList &fields);

    db::Query &query() { return *m_query; }
    const QString &name() const { return m_name; }

    void setConditions(ListConditions conditions) { m_conditions = std::move(conditions); }
    const ListConditions &conditions() const { return m_conditions; }
    void setFiltered(bool on) { m_filtered = on; }
    bool filtered() const { return m_filtered; }
    void clearFilter()
    {
        m_conditions.clear();
        m_filtered = false;
    }
    // ORDER BY text without the words ("S.M_PLUCODE, S.M_DESC").
    void setOrder(const QString &order) { m_order = order; }
    const QString &order() const { return m_order; }
    // The statement as it will run: the select, the conditions when the
    // filter is on, the order.
    QString statement(QVariantList *values = nullptr) const;
    // (Re)opens the query with the statement and its values, reading every
    // column (the narrowing is dropped).
    void Open();
    void Close();

private:
    QString selectText() const;
    QString m_name;
    QString m_select;
    QStringList m_columns, m_always, m_fields;
    QString m_from;
    std::vector<ListLookup> m_lookups;
    void openNow();
    QString m_openStatement;   // the statement the open query runs, and its values
    QVariantList m_openValues;
    QString m_order, m_defaultOrder;
    ListConditions m_conditions;
    bool m_filtered = false;
    std::unique_ptr<db::Query> m_query;
};

class StockListing {
public:
    // connection: the application database; stock: the stock database, for
    // the balance of each item in the default store (`M_Avg_Cost`,
    // `M_Balance_Qty`), read in one statement when the items open.
    StockListing(db::Database connection, db::Database stock);
    ~StockListing();

    ListDataset tblList, tblListPrice, tblListS, tblListSPrice, qryListB, qryListPriceChange;

    // The item window's "Incl. VAT/GST" box and rate, asked as each price row
    // of tblListPrice is read: its tax (`M_GST`) and the price on the other
    // side of the tax (`M_GST_PRICE`). Without a box the two stay empty.
    std::function<std::optional<pricemath::TaxBox>()> taxBox;

    // The order of the item table from the listing's index fields
    // ("M_Brand;M_Desc;M_PluCode"); fields are checked against the known
    // item columns.
    static QString ItemOrder(const QString &indexFields);
    // The order clause of the barcode and price change listings: the item
    // key first, then the code or the description.
    static QString KeyFirstOrder(bool byDescription);

    // Closes the four listing tables (items, price rows, item-supplier rows
    // and their price rows).
    void CloseTables();
    // Empties the conditions of the four tables and switches them off.
    void ClearListFilters();

private:
    void addBalances();
    db::Database m_stock;
    QHash<QString, std::pair<double, double>> m_balances;   // item key -> avg cost, balance
};
