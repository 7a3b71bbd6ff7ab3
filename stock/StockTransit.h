#pragma once
// Goods on their way into a store: the incoming-transit quantity of a
// store's balance row. Like the rest of the stock ledger, these run on the
// connection given, inside whatever transaction is open there, and throw
// db::DbError on a database error.
#include "stock/StockLedger.h"

#include <functional>

namespace stock {

// Adds a quantity to the incoming transit of the store's row of the item
// (chosen by its item key, so colour-size siblings sharing the item code
// are untouched). A store without a row of the item gets one first, with
// the average cost `costOfNewRow` asks, so that the quantity is never lost
// and a later reversal takes back exactly what was added.
void AddTransitIn(db::Database stk, const BalanceKey &key, double quantity,
                  const std::function<double()> &costOfNewRow);

// Takes a quantity back out of the incoming transit of the store's row of
// the item; the transit never goes below 0. A store without a row of the
// item has nothing in transit, and nothing is written.
void TakeTransitIn(db::Database stk, const BalanceKey &key, double quantity);

} // namespace stock
