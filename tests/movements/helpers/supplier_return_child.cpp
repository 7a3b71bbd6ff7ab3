// The second process of the supplier return note's kill test: it posts a
// note and, once the note's rows are copied into the ledger inside the
// posting's transaction, tells the test so and waits to be killed there.
//
//   supplier_return_child <system database> <application database> <stock database> <S_ID>
#include "ChildPosting.h"
#include "movements/SupplierReturnPosting.h"
#include "movements/dm_Movements.h"

namespace {

class PausingHooks : public movements::SupplierReturnHooks {
public:
    using SupplierReturnHooks::SupplierReturnHooks;
    void afterPostingLines(documents::PostingContext &context, bool posts) override
    {
        SupplierReturnHooks::afterPostingLines(context, posts);
        childposting::SignalAndWait("copied");
    }
};

} // namespace

int main(int argc, char **argv)
{
    return childposting::Run(argc, argv, 5, [](const QStringList &args, const childposting::Connections &db) {
        movements::RegisterMovementKinds();
        const documents::RegisteredKind *n = documents::FindKind("N");
        auto hooks = std::make_shared<PausingHooks>(movements::SupplierReturnHooksOf()->description());
        documents::RegisterKind(n->kind, hooks);
        TdmSupplierReturn dm(db.sys, db.app, db.stk);
        childposting::PostQuietly(dm, args[4]);
    });
}
