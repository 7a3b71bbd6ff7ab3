#pragma once
// What the sales benchmarks start from: the stores, the sales documents'
// rounding and kinds, and customer C1 at price level P1.
#include "BenchFixtures.h"

#include "sales/SalesKinds.h"

namespace bench {

inline void PrepareSalesStores(const QStringList &stores = {QStringLiteral("S01")})
{
    UseStores(stores);
    UseSalesRounding();
    sales::RegisterSalesKinds();
    AddCustomer();
}

} // namespace bench
