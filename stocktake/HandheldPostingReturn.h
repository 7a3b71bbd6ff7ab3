#pragma once
// The handheld posting into a return outwards ("E") and a supplier return
// note ("N"): one family whose differences are a row of data. The file name
// may name the supplier; each record taken becomes a line costed from the
// item (local or last purchase cost by the switches) with the supplier's or
// the item's input tax.
#include "HandheldPosting.h"

#include <memory>

namespace handheld {

extern const QString PluCodeNotFoundText;   // "Plu Code Not Found !\r\nSku Code : "
extern const QString AllCodeNotFoundText;   // "All Code Not Found !\r\nCode : "

// The family's row of a letter ("E" or "N").
struct ReturnFamily {
    QString letter;
    bool barcodeBySkuCode = true;   // S_BARCODE also in code kind "P"
    bool serialRows = true;         // STK_SLEDGER_SN rows for records with a serial
};
const std::vector<ReturnFamily> &ReturnFamilies();

std::shared_ptr<PostingBranch> ReturnBranch(const QString &letter);

} // namespace handheld
