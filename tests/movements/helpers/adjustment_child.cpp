// The second process of the adjustment's kill test: it posts an adjustment
// and, when the third line comes (the first two written, uncommitted), tells
// the test so and waits to be killed there.
//
//   adjustment_child <system db> <application db> <stock db> <program folder> <S_ID>
#include "ChildPosting.h"
#include "movements/Adjustment.h"
#include "movements/dm_Movements.h"

namespace {

class StoppingHooks : public movements::AdjustmentHooks {
public:
    using AdjustmentHooks::AdjustmentHooks;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 3)
            childposting::SignalAndWait("posting");
        AdjustmentHooks::postLine(context, line);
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
