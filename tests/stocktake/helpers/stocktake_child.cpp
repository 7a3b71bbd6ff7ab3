// The second process of the stock-take race and kill tests.
//
//   stocktake_child <system db> <application db> <stock db> <program folder> <S_ID> stop
//     posts the stock take and, when its second line comes (the first one
//     counted, uncommitted), says "posting" and waits there to be killed;
//   stocktake_child ... <S_ID> <go file>
//     waits for the go file, posts, and prints "result <PostingResult>".
#include "../../movements/helpers/ChildPosting.h"
#include "stocktake/StockTakeKind.h"
#include "stocktake/dm_StockTake.h"

#include <QFile>
#include <QThread>

namespace {

class StoppingHooks : public stocktake::StockTakeHooks {
public:
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 2)
            childposting::SignalAndWait("posting");
        StockTakeHooks::postLine(context, line);
    }
};

} // namespace

int main(int argc, char **argv)
{
    return childposting::Run(argc, argv, 7, [](const QStringList &args, const childposting::Connections &db) {
        AppPath = args[4];
        const bool stop = args[6] == "stop";
        if (stop)
            documents::RegisterKind(stocktake::StockTakeKind(), std::make_shared<StoppingHooks>());
        else
            stocktake::RegisterStockTakeKind();
        TdmStockTake dm(db.sys, db.app, db.stk, {});
        dm.Store = "S01";
        if (!stop)
            while (!QFile::exists(args[6]))
                QThread::msleep(2);
        documents::PostingSettings settings;
        settings.stockPost = "Y";
        settings.confirm = false;
        const documents::PostingResult result = documents::DocumentPosting(dm, settings).Update(args[5], "H");
        std::printf("result %d\n", int(result));
        std::fflush(stdout);
    });
}
