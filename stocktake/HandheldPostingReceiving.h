#pragma once
// The handheld posting into a goods-receiving note: whole lines written
// beside the note's data module, numbered over every record of the file,
// costed from the item (or the scanned price), taxed on the supplier's or
// the item's input codes, priced from the item's first price row, and the
// note's totals computed once at the end.
#include "HandheldPosting.h"

#include "documents/LineLookups.h"

namespace handheld {

// Registered for "R" by RegisterHandheldDialogs.
std::shared_ptr<PostingBranch> ReceivingBranch();

} // namespace handheld
