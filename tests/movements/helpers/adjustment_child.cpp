// The second process of the adjustment's kill test: it posts an adjustment
// and, when the third line comes (the first two written, uncommitted), tells
// the test so and waits to be killed there.
//
//   adjustment_child <system db> <application db> <stock db> <program folder> <S_ID>
#include "documents/DocumentPosting.h"
#include "movements/Adjustment.h"
#include "movements/dm_Movements.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

class StoppingHooks : public movements::AdjustmentHooks {
public:
    using AdjustmentHooks::AdjustmentHooks;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 3) {
            std::printf("posting\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
        AdjustmentHooks::postLine(context, line);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    db::setAdminLogin({"SYSDBA", QString()});
    ui::ScriptedDialogs dialogs;
    DEFAULT_STORE = "S01";
    AppPath = args[4];
    try {
        const db::Database sys = db::connectDirect("CoChildSysDB", args[1]);
        const db::Database appDb = db::connectDirect("CoChildAppDB", args[2]);
        const db::Database stk = db::connectDirect("CoChildStkDB", args[3]);
        movements::RegisterMovementKinds();
        const movements::MovementDescription &a = *movements::Description("A");
        documents::RegisterKind(a.kind, std::make_shared<StoppingHooks>(a));
        TdmAdjustment dm(sys, appDb, stk);
        dm.Store = "S01";
        documents::PostingSettings settings;
        settings.stockPost = "Y";
        settings.confirm = false;
        documents::DocumentPosting(dm, settings).Update(args[5]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    return 0;
}
