#pragma once
// The handheld posting into a sales order ("S"): each passed record becomes
// a line of the held order priced at the customer's level, costed from the
// item or the window store's average cost, and saved through the order's
// line rules as a keyed line is (the total written derives the price again).
#include "HandheldPosting.h"

#include <memory>

namespace handheld {

// "<quantity> is not a valid value for field 'Quantity'. The allowed range is 0.001 to 9999999."
QString QuantityRangeText(double quantity);
constexpr double SalesOrderQtyMin = 0.001;
constexpr double SalesOrderQtyMax = 9999999;

std::shared_ptr<PostingBranch> SalesOrderBranch();

} // namespace handheld
