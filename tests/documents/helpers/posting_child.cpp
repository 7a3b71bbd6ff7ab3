// The second process of the kill tests: it posts a document and, on the
// third line, tells the test so and waits to be killed there, in the middle
// of its transaction and holding the store.
//
//   posting_child <system database> <application database> <stock database> <S_ID> [kind]
//
// Without a kind it posts a document of the test kind. With "P" it posts a
// purchase order with commitments on and costs replaced, so that its
// writes reach the store's balances, the item and the supplier links.
// With "R" it posts a receiving note (commitments released, average cost
// on) and waits on its third line; "R-slow" pauses there for two seconds
// and goes on; "R-fast" posts without a pause (and, with DRAVLIN_KILL_AT
// set, is killed at that page write of its commit). The history database is
// the stock database's neighbour.
#include "shell/Session.h"
#include "documents/DocumentPosting.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/dm_Purchase.h"
#include "receiving/ReceivingPosting.h"
#include "receiving/dm_Receiving.h"
#include "shell/DatabaseSetup.h"
#include "shell/Settings.h"
#include "tests/documents/TestKind.h"
#include "tests/platform/db/KillArm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

[[noreturn]] void waitToBeKilled()
{
    std::printf("posting\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

class PausingPurchaseHooks : public purchasing::PurchaseHooks {
public:
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 3)
            waitToBeKilled();
        PurchaseHooks::postLine(context, line);
    }
};

class PausingReceivingHooks : public receiving::ReceivingPostingHooks {
public:
    QString mode;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 3 && mode == "R")
            waitToBeKilled();
        if (line.seqNo == 3 && mode == "R-slow") {
            std::printf("posting\n");
            std::fflush(stdout);
            QThread::msleep(2000);
        }
        ReceivingPostingHooks::postLine(context, line);
    }
    // With the write killer preloaded and DRAVLIN_KILL_AT set, the posting
    // dies at that write of its commit.
    void afterPostingLines(documents::PostingContext &context, bool posts) override
    {
        ReceivingPostingHooks::afterPostingLines(context, posts);
        if (!killarm::Arm())
            throw std::runtime_error("cannot arm the write killer");
    }
};

std::unique_ptr<TdmStkMain> moduleOf(const QString &kind, db::Database sys, db::Database app, db::Database stk)
{
    if (kind == "P") {
        documents::RegisterKind(purchasing::PurchaseKind(), std::make_shared<PausingPurchaseHooks>());
        auto dm = std::make_unique<TdmPurchase>(sys, app, stk);
        purchasing::PurchaseSettings s = dm->Settings();
        s.postingWithoutCommitIn = "F";
        s.replaceOrderCost = true;
        dm->SetSettings(s);
        return dm;
    }
    if (kind.startsWith("R")) {
        auto hooks = std::make_shared<PausingReceivingHooks>();
        hooks->mode = kind;
        documents::RegisterKind(receiving::ReceivingKind(), hooks);
        auto dm = std::make_unique<TdmReceiving>(sys, app, stk);
        receiving::ReceivingSettings s = dm->Settings();
        s.setup["PURCHASE_POSTING_WITHOUT_COMMIT_IN"] = "F";
        s.setup["CALCULATE_AVG_COST_RECEIVE"] = "T";
        dm->SetSettings(s);
        // killed in its commit: the average cost logged in the history
        // database, so that the commit covers all three databases
        if (killarm::Armed())
            COST_METHOD = "AVERAGE";
        return dm;
    }
    auto hooks = testkind::Register();
    hooks->onLine = [](int seqNo) {
        if (seqNo == 3)
            waitToBeKilled();
    };
    return std::make_unique<TdmStkMain>("A", sys, app, stk);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // the posting asks the session's right to post, as in the tests
    BeginSession(TSession(QString(), QString(), {documents::PostRight}));
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    db::setAdminLogin({"SYSDBA", QString()});
    ui::ScriptedDialogs dialogs;
    DEFAULT_STORE = "S01";
    // the program folder of the test's databases (a kind may keep files there)
    AppPath = QFileInfo(args[3]).absolutePath();
    try {
        const db::Database sys = db::connectDirect("CoChildSysDB", args[1]);
        const db::Database appDb = db::connectDirect("CoChildAppDB", args[2]);
        const db::Database stk = db::connectDirect("CoChildStkDB", args[3]);
        if (const TLogicalDatabase *his = FindLogicalDatabase("POSHIS"))
            db::AliasTable::instance().set("POSHIS", QFileInfo(args[3]).dir().filePath(his->fileName));
        const std::unique_ptr<TdmStkMain> dm = moduleOf(args.size() > 5 ? args[5] : QString(), sys, appDb, stk);
        documents::PostingSettings settings;
        settings.stockPost = "Y";
        settings.confirm = false;
        documents::DocumentPosting(*dm, settings).Update(args[4]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    return 0;
}
