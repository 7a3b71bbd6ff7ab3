// The second process of the kill test: it posts store S01 over March 2026
// and, at the second group of lines, tells the test so and waits to be
// killed there, in the middle of the store's transaction and holding the
// store's sales flag.
//
//   sales_child <system database> <application database> <stock database>
#include "period/SalesPosting.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    db::setAdminLogin({"SYSDBA", QString()});
    ui::ScriptedDialogs dialogs;
    AppPath = QFileInfo(args[3]).absolutePath();
    try {
        period::PostingConnections c{db::connectDirect("CoChildSys", args[1]), db::connectDirect("CoChildApp", args[2]),
                                     db::connectDirect("CoChildStk", args[3])};
        period::StorePostingInput in;
        in.store = "S01";
        in.from = QDate(2026, 3, 1);
        in.thru = QDate(2026, 3, 31);
        period::PostingObserver o;
        o.progress = [](int position, int) {
            if (position != 2)
                return;
            std::printf("posting\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        };
        period::PostStoreSales(c, in, o);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    for (const QString &name : db::connectionNames())
        db::disconnect(name);
    return 0;
}
