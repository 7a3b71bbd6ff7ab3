// The second process of the handheld kill test.
//
//   handheld_child <system db> <application db> <stock db> <program folder> <S_ID> <data file> <code kind>
//     validates the file for the open stock take, posts it and, right after
//     the commit (before the "Y" marks reach the file), says "committed" and
//     waits there to be killed.
#include "../../movements/helpers/ChildPosting.h"
#include "stocktake/HandheldPosting.h"
#include "stocktake/StockTakeKind.h"
#include "stocktake/dm_StockTake.h"

#include <QFileInfo>

int main(int argc, char **argv)
{
    return childposting::Run(argc, argv, 8, [](const QStringList &args, const childposting::Connections &db) {
        AppPath = args[4];
        stocktake::RegisterStockTakeKind();
        handheld::RegisterPostingBranch("T", handheld::StockTakeBranch());
        TdmStockTake dm(db.sys, db.app, db.stk, {});
        dm.Store = "S01";
        dm.CurrentId = args[5];
        handheld::PostingRun run;
        run.document = &dm;
        run.id = args[5];
        run.letter = "T";
        run.path = args[6];
        run.fileName = QFileInfo(args[6]).fileName();
        run.codeKind = args[7];
        run.records = handheld::DbaseFiles()->read(run.path);
        run.validatedHash = handheld::ContentHash(run.path);
        handheld::ValidationSettings settings;
        settings.codeKind = run.codeKind;
        const handheld::ItemMaps maps = handheld::LoadItemMaps(db.app, db.stk, {"S01", true, false});
        run.states = handheld::ValidateRecords(*handheld::FindValidationEntry("T"), run.records, maps, settings).states;
        run.maps = &maps;
        run.afterCommit = [] { childposting::SignalAndWait("committed"); };
        handheld::PostFile(run, *handheld::DbaseFiles(), "Data Details [Stock Take] - " + run.fileName);
    });
}
