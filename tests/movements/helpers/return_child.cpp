// The second process of the return's kill test: it posts a return and, on
// its third line, after the first two took their stock off and linked their
// items to the supplier, tells the test so and waits to be killed there,
// in the middle of its transaction over both databases.
//
//   return_child <system database> <application database> <stock database> <S_ID>
#include "ChildPosting.h"
#include "movements/ReturnPosting.h"
#include "movements/dm_Movements.h"

namespace {

class PausingHooks : public movements::ReturnHooks {
public:
    using ReturnHooks::ReturnHooks;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 3)
            childposting::SignalAndWait("posting");
        ReturnHooks::postLine(context, line);
    }
};

} // namespace

int main(int argc, char **argv)
{
    return childposting::Run(argc, argv, 5, [](const QStringList &args, const childposting::Connections &db) {
        movements::RegisterMovementKinds();
        const documents::RegisteredKind *e = documents::FindKind("E");
        auto hooks = std::make_shared<PausingHooks>(movements::ReturnHooksOf()->description());
        documents::RegisterKind(e->kind, hooks);
        TdmReturn dm(db.sys, db.app, db.stk);
        childposting::PostQuietly(dm, args[4]);
    });
}
