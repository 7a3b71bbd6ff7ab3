// The second process of the preparation's kill test.
//
//   preparation_child <system db> <application db> <stock db> <history db> <program folder>
//     prepares store S01 for March 2026 ("Data New", no filter) and, once
//     every balance, serial and list row is written (uncommitted), says
//     "preparing" and waits there to be killed.
#include "../../movements/helpers/ChildPosting.h"
#include "stocktake/dm_Preparation.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    db::setAdminLogin({"SYSDBA", QString()});
    ui::ScriptedDialogs dialogs;
    AppPath = args[5];
    try {
        TdmPreparation dm(db::connectDirect("CoChildSysDB", args[1]), db::connectDirect("CoChildAppDB", args[2]),
                          db::connectDirect("CoChildStkDB", args[3]), db::connectDirect("CoChildHisDB", args[4]));
        TdmPreparation::RunRequest request;
        request.store = "S01";
        request.monthEnd = QDate(2026, 3, 31);
        request.skipCreateAll = false;
        request.user = "CHILD";
        request.onLine = [](const QString &line) {
            if (line == "Option Data [Data New]")
                childposting::SignalAndWait("preparing");
        };
        const auto outcome = dm.Run(request);
        std::printf("result %d %s\n", int(outcome.result), qPrintable(outcome.error));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    return 0;
}
