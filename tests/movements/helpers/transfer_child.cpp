// The second process of the transfer's kill test: it posts a transfer and,
// on the third line, tells the test so and waits to be killed there, in the
// middle of its transaction and holding the store.
//
//   transfer_child <system database> <application database> <stock database> <S_ID>
#include "documents/DocumentPosting.h"
#include "movements/TransferHooks.h"
#include "movements/dm_Movements.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {
class PausingTransferHooks : public movements::TransferHooks {
public:
    using TransferHooks::TransferHooks;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        TransferHooks::postLine(context, line);
        if (line.seqNo != 3)
            return;
        std::printf("posting\n");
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
        auto hooks = std::make_shared<PausingTransferHooks>(*movements::Description("O"));
        hooks->transfer.updateAvgCostStore = true;
        documents::RegisterKind(hooks->description().kind, hooks);
        TdmTransferOut dm(sys, appDb, stk);
        dm.Store = "S01";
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
