#pragma once
// The handheld posting into a transfer out ("O"): each passed record (and,
// unless the installation refuses them, each record short of stock) becomes
// a line of the held transfer, costed from the item, averaged at the source
// store and priced at the destination store's level with its offers.
#include "HandheldPosting.h"

#include <memory>

namespace handheld {

extern const QString AllCodesNotFoundTransferText;   // "All COde Not Found !\r\nCode : "
extern const QString PluIdNotFoundText;              // "Plu ID Not Found !\r\nPlu ID : "
extern const QString TargetStoreTooLongText;         // "Target Store Code Too Long !\r\nStore Code : "

std::shared_ptr<PostingBranch> TransferOutBranch();

} // namespace handheld
