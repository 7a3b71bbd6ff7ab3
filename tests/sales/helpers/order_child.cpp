// The second process of the sales order's kill test: it posts a sales order
// and, on its second line, tells the test so and waits to be killed there,
// in the middle of its transaction and holding the store.
//
//   order_child <system database> <application database> <stock database> <S_ID>
#include "documents/DocumentPosting.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "sales/SalesPosting.h"
#include "sales/dm_Sales.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

namespace {

class PausingOrderHooks : public sales::SalesOrderHooks {
public:
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 2) {
            std::printf("posting\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
        SalesOrderHooks::postLine(context, line);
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
    AppPath = QFileInfo(args[3]).absolutePath();
    try {
        const db::Database sys = db::connectDirect("CoChildSysDB", args[1]);
        const db::Database appDb = db::connectDirect("CoChildAppDB", args[2]);
        const db::Database stk = db::connectDirect("CoChildStkDB", args[3]);
        sales::RegisterSalesKinds();
        documents::RegisterKind(sales::SalesOrderKind(), std::make_shared<PausingOrderHooks>());
        sales::TdmSalesOrder dm(sys, appDb, stk);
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
