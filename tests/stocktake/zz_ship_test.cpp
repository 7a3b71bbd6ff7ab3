/*
 * Writes three report templates from their layout functions into an environment-chosen folder
 * tree.
 */
#include "stocktake/dlg_PdaDataDetail.h"
#include "stocktake/dlg_StockTakeDoc.h"
#include "platform/report/Report.h"
#include <gtest/gtest.h>
TEST(ZzShip, Write)
{
    const QString root = qEnvironmentVariable("SHIP_ROOT");
    // An unset variable also reads as empty; without this skip the paths would start at "/Form"
    // and "/Misc".
    if (root.isEmpty()) GTEST_SKIP();
    report::saveTemplate(stocktake::StockTakeLayout(false), root + "/Form/Stock Take.rtm");
    report::saveTemplate(stocktake::StockTakeLayout(true), root + "/Form/Stock Take SN.rtm");
    report::saveTemplate(stocktake::PdaListingLayout(), root + "/Misc/PdaPalm Data Detail.rtm");
}
