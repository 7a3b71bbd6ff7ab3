// The second process of the delivery's kill test: it posts a delivery and,
// on its third line, tells the test so and waits to be killed there, in the
// middle of its transaction and holding the store.
//
//   delivery_child <system database> <application database> <stock database> <S_ID>
#include "../../movements/helpers/ChildPosting.h"
#include "sales/SalesKinds.h"
#include "sales/SalesPosting.h"
#include "sales/dm_Sales.h"

#include <QFileInfo>

namespace {

class PausingDeliveryHooks : public sales::DeliveryHooks {
public:
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override
    {
        if (line.seqNo == 3)
            childposting::SignalAndWait("posting");
        DeliveryHooks::postLine(context, line);
    }
};

} // namespace

int main(int argc, char **argv)
{
    return childposting::Run(argc, argv, 5, [](const QStringList &args, const childposting::Connections &db) {
        AppPath = QFileInfo(args[3]).absolutePath();
        sales::RegisterSalesKinds();
        auto hooks = std::make_shared<PausingDeliveryHooks>();
        hooks->delivery = sales::DeliveryPostingSettings{};
        documents::RegisterKind(sales::DeliveryKind(), hooks);
        sales::TdmDelivery dm(db.sys, db.app, db.stk);
        childposting::PostQuietly(dm, args[4]);
    });
}
