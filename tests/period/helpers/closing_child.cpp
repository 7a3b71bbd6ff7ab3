// The second process of the closing kill tests: a month end of store A for
// January 2020 with the till sales and audit purges on.
//
//   closing_child archive <stock db> <history db> <archive root> <templates> <schema dir>
//     archives, says "archived" after the first close date's copy is
//     committed and waits there to be killed, before any live row is deleted;
//   closing_child commit <stock db> <history db>
//     runs the pass without archive and arms the write killer just before
//     the two-phase commit (tests/platform/db/KillArm.h).
#include "period/PeriodClose.h"
#include "platform/db/Connection.h"
#include "tests/platform/db/KillArm.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const bool archive = args[1] == "archive";
    if (archive && args.size() < 7)
        return 2;
    db::setAdminLogin({"SYSDBA", QString()});
    try {
        period::ClosingConnections c{db::connectDirect("CoChildStk", args[2]),
                                     db::connectDirect("CoChildHis", args[3])};
        period::ClosingPass p;
        p.stores = {"A"};
        p.closing = QDate(2020, 1, 31);
        p.purgeUntil = period::PurgeUntilDate(p.closing, 18);
        p.today = QDate(2026, 12, 15);
        p.switchOn = [](const QString &key) {
            return key == "FRONT_POS_SALES_TRANSACTION" || key == "FRONT_POS_SALES_TRANSACTION_AUDIT_ROLL";
        };
        period::ClosingObserver o;
        if (archive) {
            p.archive = {true, args[4], args[5], args[6]};
            o.progress = [](int done, int) {
                if (done < 1)
                    return;
                std::printf("archived\n");
                std::fflush(stdout);
                for (;;)
                    QThread::sleep(1);
            };
        } else {
            o.beforeCommit = [] {
                if (!killarm::Arm())
                    throw std::runtime_error("cannot arm the write killer");
            };
        }
        period::RunClosingPass(c, p, [] { return QStringLiteral("child"); }, o);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    for (const QString &name : db::connectionNames())
        db::disconnect(name);
    return 0;
}
