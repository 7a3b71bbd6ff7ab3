// The second process of the adjustment's kill test: it posts an adjustment
// and, when the third line comes (the first two written, uncommitted), tells
// the test so and waits to be killed there; with DRAVLIN_KILL_AT set it
// posts on and is killed at that page write of its commit.
//
//   adjustment_child <system db> <application db> <stock db> <program folder> <S_ID>
#include "ChildPosting.h"
#include "movements/Adjustment.h"
#include "movements/dm_Movements.h"
#include "tests/platform/db/KillArm.h"

#include <stdexcept>

namespace {

class StoppingHooks : public movements::AdjustmentHooks {
public:
    using AdjustmentHooks::AdjustmentHooks;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 3 && !killarm::Armed())
            childposting::SignalAndWait("posting");
        AdjustmentHooks::postLine(context, line);
    }
    // With the write killer preloaded and DRAVLIN_KILL_AT set, the posting
    // goes on and dies at that write of its commit instead.
    void afterPostingLines(documents::PostingContext &context, bool posts) override
    {
        AdjustmentHooks::afterPostingLines(context, posts);
        if (!killarm::Arm())
            throw std::runtime_error("cannot arm the write killer");
    }
};

} // namespace

int main(int argc, char **argv)
{
    return childposting::Run(argc, argv, 6, [](const QStringList &args, const childposting::Connections &db) {
        AppPath = args[4];
        movements::RegisterMovementKinds();
        const movements::MovementDescription &a = *movements::Description("A");
        documents::RegisterKind(a.kind, std::make_shared<StoppingHooks>(a));
        TdmAdjustment dm(db.sys, db.app, db.stk);
        dm.Store = "S01";
        childposting::PostQuietly(dm, args[5]);
    });
}
