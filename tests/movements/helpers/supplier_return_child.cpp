// The second process of the supplier return note's kill test: it posts a
// note and, once the note's rows are copied into the ledger inside the
// posting's transaction, tells the test so and waits to be killed there.
//
//   supplier_return_child <system database> <application database> <stock database> <S_ID>
#include "documents/DocumentPosting.h"
#include "movements/SupplierReturnPosting.h"
#include "movements/dm_Movements.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

class PausingHooks : public movements::SupplierReturnHooks {
public:
    using SupplierReturnHooks::SupplierReturnHooks;
    void afterPostingLines(documents::PostingContext &context, bool posts) override
    {
        SupplierReturnHooks::afterPostingLines(context, posts);
        std::printf("copied\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    db::setAdminLogin({"SYSDBA", QString()});
    ui::ScriptedDialogs dialogs;
    DEFAULT_STORE = "S01";
    try {
        const db::Database sys = db::connectDirect("CoChildSysDB", args[1]);
        const db::Database appDb = db::connectDirect("CoChildAppDB", args[2]);
        const db::Database stk = db::connectDirect("CoChildStkDB", args[3]);
        movements::RegisterMovementKinds();
        const documents::RegisteredKind *n = documents::FindKind("N");
        auto hooks = std::make_shared<PausingHooks>(movements::SupplierReturnHooksOf()->description());
        documents::RegisterKind(n->kind, hooks);
        TdmSupplierReturn dm(sys, appDb, stk);
        documents::PostingSettings settings;
        settings.stockPost = "Y";
        settings.confirm = false;
        documents::DocumentPosting(dm, settings).Update(args[4]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    return 0;
}
