// The second process of the kill test: it posts a document of the test kind
// and, on the third line, tells the test so and waits to be killed there,
// in the middle of its transaction and holding the store.
//
//   posting_child <system database> <application database> <stock database> <S_ID>
#include "documents/DocumentPosting.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "tests/documents/TestKind.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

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
        auto hooks = testkind::Register();
        hooks->onLine = [](int seqNo) {
            if (seqNo != 3)
                return;
            std::printf("posting\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        };
        TdmStkMain dm("A", sys, appDb, stk);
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
