// The second process of the sales order's kill test: it posts a sales order
// and, on its second line, tells the test so and waits to be killed there,
// in the middle of its transaction and holding the store.
//
//   order_child <system database> <application database> <stock database> <S_ID>
#include "../../movements/helpers/ChildPosting.h"
#include "sales/SalesPosting.h"
#include "sales/dm_Sales.h"

#include <QFileInfo>

namespace {

class PausingOrderHooks : public sales::SalesOrderHooks {
public:
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 2)
            childposting::SignalAndWait("posting");
        SalesOrderHooks::postLine(context, line);
    }
};

} // namespace

int main(int argc, char **argv)
{
    return childposting::Run(argc, argv, 5, [](const QStringList &args, const childposting::Connections &db) {
        AppPath = QFileInfo(args[3]).absolutePath();
        sales::RegisterSalesKinds();
        documents::RegisterKind(sales::SalesOrderKind(), std::make_shared<PausingOrderHooks>());
        sales::TdmSalesOrder dm(db.sys, db.app, db.stk);
        childposting::PostQuietly(dm, args[4]);
    });
}
