// The second process of the voucher kill test: it counts the voucher
// payments of one day and, half way through its pass, tells the test so and
// waits to be killed there, inside its transaction.
//
//   voucher_child <stock database> <yyyy-MM-dd>
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "promotions/VoucherData.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    db::setAdminLogin({"SYSDBA", QString()});
    ui::ScriptedDialogs dialogs;
    const QDate day = QDate::fromString(args[2], "yyyy-MM-dd");
    try {
        const db::Database stk = db::connectDirect("CoChildStkDB", args[1]);
        promotions::UpdateVoucherUsage(stk, day, day, day, [](int visited, int total) {
            if (visited == total / 2) {
                std::printf("counting\n");
                std::fflush(stdout);
                for (;;)
                    QThread::sleep(1);
            }
        });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    return 0;
}
