/*
 * Gathers, per item of one document, figures that lie in two databases. The first query finds the
 * items and their store figures and creates the map entries; the second step uses the keys of that
 * map to fill in the item master's texts.
 */
#include "LineItemLookups.h"

#include "platform/db/Sql.h"

#include <QStringList>
#include <vector>

namespace purchasing {

std::map<QString, LineItemLookup> ReadLineItemLookups(db::Database stk, db::Database app, const QString &store,
                                                      const QString &id)
{
    std::map<QString, LineItemLookup> found;
    if (id.isEmpty())
        return found;
    // DISTINCT folds an item that stands on several lines into one row. The store is tested in the
    // join, not in WHERE, so an item without a movement row at this store still comes back, with
    // nulls that turn into zeros.
    for (const db::Row &r : db::rows(stk,
                                     "SELECT DISTINCT L.S_PLULINKID, M.S_BALANCE, M.S_COMMIT_IN, M.S_COMMIT_OUT, M.S_LPCOST,"
                                     " M.S_LPDATE, M.S_TRANSIT_OUT FROM STK_SLEDGER L LEFT JOIN STK_MOVEMENT M"
                                     " ON M.S_PLULINKID = L.S_PLULINKID AND M.S_STORE = ? WHERE L.S_ID = ?",
                                     {store, id})) {
        LineItemLookup &l = found[r.at(0).toString()];
        // A movement row whose S_BALANCE is null also counts as no balance row.
        l.hasBalanceRow = !r.at(1).isNull();
        l.balance = r.at(1).toDouble();
        l.commitIn = r.at(2).toDouble();
        l.commitOut = r.at(3).toDouble();
        l.lastCost = r.at(4).toDouble();
        l.lastDate = r.at(5).toDateTime();
        l.transitOut = r.at(6).toDouble();
    }
    // the item master lies in the other database: its rows by bound keys, in batches
    std::vector<QString> keys;
    for (const auto &entry : found)
        keys.push_back(entry.first);
    constexpr size_t batch = 200;
    // 450 items are read as 200, 200 and 50. With no items the loop does not run, so an empty IN
    // list is never sent.
    for (size_t from = 0; from < keys.size(); from += batch) {
        const size_t n = std::min(batch, keys.size() - from);
        QStringList marks;
        QVariantList values;
        for (size_t i = 0; i < n; ++i) {
            marks << "?";
            values << keys[from + i];
        }
        for (const db::Row &r : db::rows(app,
                                         "SELECT M_PLULINKID, M_ALU, M_ODESC, M_STOCKPACK FROM MAS_STOCK WHERE M_PLULINKID IN (" +
                                             marks.join(',') + ")",
                                         values)) {
            LineItemLookup &l = found[r.at(0).toString()];
            l.alu = r.at(1).toString();
            l.otherDesc = r.at(2).toString();
            l.stockPack = r.at(3).toString();
        }
    }
    return found;
}

} // namespace purchasing
