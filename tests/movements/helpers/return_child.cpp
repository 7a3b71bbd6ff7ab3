// The second process of the return's kill test: it posts a return and, on
// its third line, after the first two took their stock off and linked their
// items to the supplier, tells the test so and waits to be killed there,
// in the middle of its transaction over both databases.
//
//   return_child <system database> <application database> <stock database> <S_ID>
#include "documents/DocumentPosting.h"
#include "movements/ReturnPosting.h"
#include "movements/dm_Movements.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

class PausingHooks : public movements::ReturnHooks {
public:
    using ReturnHooks::ReturnHooks;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 3) {
            std::printf("posting\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
        ReturnHooks::postLine(context, line);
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
        const documents::RegisteredKind *e = documents::FindKind("E");
        auto hooks = std::make_shared<PausingHooks>(movements::ReturnHooksOf()->description());
        documents::RegisterKind(e->kind, hooks);
        TdmReturn dm(sys, appDb, stk);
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
