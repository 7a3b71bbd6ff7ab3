#pragma once
// The handheld posting into a delivery order: whole lines written beside
// the order's data module (negative for a delivery return), costed from the
// item or its average cost, priced from the customer's level with the
// offer, taxed and converted into the header's currency, numbered over
// every record of the file, and the order's totals computed once.
#include "HandheldPosting.h"

namespace handheld {

// Registered for "D" by RegisterHandheldDialogs.
std::shared_ptr<PostingBranch> DeliveryBranch();

} // namespace handheld
