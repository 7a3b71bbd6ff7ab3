#pragma once
// The filter window's own data: the grouped price listing (`qryStkPriceR`
// with the grouping master `qryLink` and the supplier list `qrySupplier`)
// and the last-user listing (`qryLastUserR`), each one statement over the
// application database, and the store list of the system database.
#include "pricetools/StockFilterRules.h"

#include "platform/db/Query.h"

#include <QHash>
#include <memory>

class StockFilterData {
public:
    // app: the item data module's application connection; stock: its stock
    // connection (the default store's balances); sys: the system database.
    StockFilterData(db::Database app, db::Database stock, db::Database sys);
    ~StockFilterData();

    db::Query qryStkPriceR, qryLink, qrySupplier, qryLastUserR, qryStore;

    // The grouped price listing's statement and values: the grouping's head,
    // the columns, attribute-size parents left out, the conditions when
    // `filtered` (with "Default Supplier" also the supplier range on the
    // item's default supplier), the grouping's order.
    // fields: only the columns of these fields (upper-case names) are read,
    // with the three the calculated fields need; empty: every column.
    static QString PriceGroupSql(PriceGrouping grouping, bool filtered, const FilterRanges &r,
                                 QVariantList &values, const QStringList &fields = {});
    // The grouped listing's columns after the first three, and the names of
    // all its fields, calculated ones too.
    static const QStringList &PriceGroupColumns();
    QStringList PriceGroupFields() const;
    // The last-user listing's statement and values.
    static QString LastUserSql(bool filtered, int sort, const FilterRanges &r, QVariantList &values);

    // Sets and opens qryLink (and the supplier list when closed) and sets
    // qryStkPriceR, leaving it closed: the listing dialog opens it reading
    // only what its template prints (NarrowPriceGroup), so that 600,000 rows
    // are not first read with every column.
    void PreparePriceGroup(PriceGrouping grouping, bool filtered, const FilterRanges &r);
    // Reopens the grouped listing as last opened, reading only the columns of
    // these fields; nothing is read again when that is the open statement.
    void NarrowPriceGroup(const QStringList &fields);
    void OpenLastUser(bool filtered, int sort, const FilterRanges &r);
    void OpenStores();
    void CloseLists();

private:
    static void setStatement(db::Query &q, const QString &sql, const QVariantList &values);
    db::Database m_stock;
    PriceGrouping m_grouping = PriceGrouping::Brand;
    bool m_filtered = false;
    FilterRanges m_ranges;
    QHash<QString, QString> m_link, m_suppliers;
    QHash<QString, std::pair<double, double>> m_balances;
    QStringList m_fields;   // what the open grouped listing reads; empty: every field
};

class TdmStock;
// Reloads the item data module's brand, category, group and department lists
// ordered by code, and opens its supplier, price level and shelf lists when
// closed: the lists whose last codes the filter's "To" boxes take.
void LoadRangeLists(TdmStock &dm);
