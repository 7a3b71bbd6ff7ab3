/*
 * Changes one transit column of a store's balance row with single UPDATE statements, so the
 * database computes from the stored value, not from a copy read earlier.
 */
#include "stock/StockTransit.h"

#include "platform/db/Sql.h"
#include "stock/StockLedger.h"

#include <QDateTime>

namespace stock {

void AddTransitIn(db::Database stk, const BalanceKey &key, double quantity,
                  const std::function<double()> &costOfNewRow)
{
    const QString add = QStringLiteral("UPDATE STK_MOVEMENT SET S_TRANSIT_IN = COALESCE(S_TRANSIT_IN, 0) + ?,"
                                       " S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?");
    const QVariantList values{quantity, WriteTime(), key.store, key.plulinkid};
    // Zero rows changed means there is no row yet; only then is costOfNewRow called, and the same
    // UPDATE repeated.
    if (db::exec(stk, add, values) > 0)
        return;
    EnsureBalanceRow(stk, key, costOfNewRow ? costOfNewRow() : 0.0);
    db::exec(stk, add, values);
}

void TakeTransitIn(db::Database stk, const BalanceKey &key, double quantity)
{
    // With 3 in transit, taking back 5 stores 0, not -2.
    db::exec(stk,
             "UPDATE STK_MOVEMENT SET S_TRANSIT_IN = MAXVALUE(COALESCE(S_TRANSIT_IN, 0) - ?, 0), S_UPDATE = ?"
             " WHERE S_STORE = ? AND S_PLULINKID = ?",
             {quantity, WriteTime(), key.store, key.plulinkid});
}

} // namespace stock
