// The second process of the transfer's kill test: it posts a transfer and,
// on the third line, tells the test so and waits to be killed there, in the
// middle of its transaction and holding the store.
//
//   transfer_child <system database> <application database> <stock database> <S_ID>
#include "ChildPosting.h"
#include "movements/TransferHooks.h"
#include "movements/dm_Movements.h"

namespace {
class PausingTransferHooks : public movements::TransferHooks {
public:
    using TransferHooks::TransferHooks;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        TransferHooks::postLine(context, line);
        if (line.seqNo == 3)
            childposting::SignalAndWait("posting");
    }
};
} // namespace

int main(int argc, char **argv)
{
    return childposting::Run(argc, argv, 5, [](const QStringList &args, const childposting::Connections &db) {
        movements::RegisterMovementKinds();
        auto hooks = std::make_shared<PausingTransferHooks>(*movements::Description("O"));
        hooks->transfer.updateAvgCostStore = true;
        documents::RegisterKind(hooks->description().kind, hooks);
        TdmTransferOut dm(db.sys, db.app, db.stk);
        dm.Store = "S01";
        childposting::PostQuietly(dm, args[4]);
    });
}
