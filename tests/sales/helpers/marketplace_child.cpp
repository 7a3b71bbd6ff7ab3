// The second process of the marketplace mark tests: another workstation's
// order manager on the same store. It tries to take the store's mark and
// says "taken" (then waits there to be killed) or "busy" (and ends).
//
//   marketplace_child <system database> <application database> <stock database> <store>
#include "../../movements/helpers/ChildPosting.h"
#include "sales/MarketplaceOrders.h"

#include <cstdio>

int main(int argc, char **argv)
{
    return childposting::Run(argc, argv, 5, [](const QStringList &args, const childposting::Connections &db) {
        if (sales::TakeMarketplaceMark(db.sys, args[4]))
            childposting::SignalAndWait("taken");
        std::printf("busy\n");
        std::fflush(stdout);
    });
}
