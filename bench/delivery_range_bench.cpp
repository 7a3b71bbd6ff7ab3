// The delivery's stock range entry: the working list built over a brand
// range of 20,000 active items (one statement over the range with each
// item's level price, copied into the screen's in-memory work table), and OK
// of 5,000 typed rows appended to a held delivery in one transaction with
// the header totals once. Targets: under 2 s each.
//
//   build/bench/delivery_range_bench --benchmark_filter=Build
//   build/bench/delivery_range_bench --benchmark_filter=Ok
#include "SalesBenchData.h"

#include "platform/db/Sql.h"
#include "sales/SalesKinds.h"
#include "sales/dlg_StockEntry.h"
#include "sales/dm_Sales.h"
#include "shell/Settings.h"

#include <QApplication>

namespace {

constexpr int Items = 20000;
constexpr int OkRows = 5000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

// Once per run: the store, a customer on level P1, 20,000 active items of
// brands B0..B9 (and 2,000 inactive ones), every other item priced at P1.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareSalesStores();
    db::exec(appDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'R' || LPAD(i, 7, '0');"
                          " INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                          " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                          " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE,"
                          " M_SN, M_ACTIVE, M_CS_ROW, M_CS_COL, M_BRAND, M_DEFAULT_SUPPLIER)"
                          " VALUES (:c, '1', :c || '-1', 'Item ' || :c, :c, 1, 1, 0, 0, 0, 0, 1.25, 1.25, 0,"
                          " '2030-01-01', 0, 0, 0, 0, 'NM', 'F', IIF(:i < %2, 'T', 'F'), 0, 0, 'B' || MOD(:i, 10),"
                          " 'SUP1');"
                          " IF (MOD(:i, 2) = 0) THEN"
                          " INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID, M_QTY,"
                          " M_OFQTY) VALUES (:c, '1', 'P1', 2.5, :c || '-1', 1, 1);"
                          " i = i + 1; END END")
                          .arg(Items + Items / 10)
                          .arg(Items));
}

sales::StockRanges brands(const QString &from, const QString &to)
{
    sales::StockRanges r;
    r[size_t(sales::StockRangeKind::Brand)] = {true, from, to};
    return r;
}

void BM_BuildRangeOf20000Items(benchmark::State &state)
{
    prepare();
    for (auto _ : state) {
        sales::StockRangeList list(appDb(), "P1");
        if (list.Build(brands("B0", "B9")) != Items)
            state.SkipWithError("the build did not list every active item");
    }
    state.SetItemsProcessed(state.iterations() * Items);
}

void BM_OkOf5000Rows(benchmark::State &state)
{
    prepare();
    sales::TdmDelivery dm(sysDb(), appDb(), stkDb());
    sales::StockRangeList list(appDb(), "P1");
    list.Build(brands("B0", "B9"));
    int typed = 0;
    for (const sales::StockEntryRow &row : list.Rows()) {
        if (typed++ == OkRows)
            break;
        list.SetQuantity(row.plulinkid, 2);
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = dm.NewSalesDocument();
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1' WHERE S_ID = ?", {id});
        dm.CurrentId = id;
        state.ResumeTiming();
        if (list.AppendLines(dm, id) != OkRows)
            state.SkipWithError("the lines were not appended");
    }
    state.SetItemsProcessed(state.iterations() * OkRows);
}

} // namespace

BENCHMARK(BM_BuildRangeOf20000Items)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OkOf5000Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
