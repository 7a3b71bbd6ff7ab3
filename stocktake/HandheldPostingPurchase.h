#pragma once
// The handheld posting into a purchase order: each passed record becomes a
// new line through the order's own line rules (numbering, header copies,
// quantity range, input tax, totals once), costed from the supplier's item
// terms by code kind: the supplier cost rule for SKU, barcode and ALU
// files, the all-codes rule with currency and discounts otherwise.
#include "HandheldPosting.h"

namespace handheld {

// "Exchange Rate Not Found !\r\nRecord <n> (Code : <code>)\r\n<rate>": a
// record the all-codes rule cannot convert, the rate named.
QString MissingRateText(int recordNo, const QString &code, const QString &rate);

// Registered for "P" by RegisterHandheldDialogs.
std::shared_ptr<PostingBranch> PurchaseBranch();

} // namespace handheld
