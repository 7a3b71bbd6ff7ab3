// A posted sales order of 1,000 lines retrieved into a held delivery order
// with "Due All" and OK (target: under 2 s), on an item master of 200,000
// items: through "Retrieve Sales Order" as the delivery's button opens it
// (the dialog made, its grid filled, Due All, OK), and the retrieval alone
// without a dialog.
//
//   build/bench/sales_retrieval_bench
//   SALES_BENCH_ITEMS=20000 build/bench/sales_retrieval_bench   (a smaller master, for a quick look)
#include "SalesBenchData.h"

#include "platform/db/Sql.h"
#include "sales/SalesKinds.h"
#include "sales/dlg_Retrieve.h"
#include "sales/dm_Sales.h"
#include "shell/Settings.h"

#include <QApplication>

namespace {

const int Items = qEnvironmentVariableIntValue("SALES_BENCH_ITEMS") > 0 ? qEnvironmentVariableIntValue("SALES_BENCH_ITEMS")
                                                                         : 200000;
constexpr int Lines = 1000;
const QString OrderId = "S01-S-0000000001-S01";

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

// Once per run: a store, the items (the order's with a balance row), a
// customer and the posted order (line i: item i, due 3).
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareSalesStores();
    // the store's order text, which the retrieval names
    db::exec(sysDb(), "UPDATE MAS_STORE SET M_ORDER = 'SO' WHERE M_CODE = 'S01'");
    bench::AddItemRun(Items, "PCS");
    bench::AddBalanceRun(Lines);
    db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS, S_DATE,"
                      " S_CUSTOMER, S_USER, S_SETTLE) VALUES (?, 'S01', 'S', '0000000001', 'S01', 'P', CURRENT_DATE,"
                      " 'C1', 'U1', 'N')",
             {OrderId});
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE,"
                          " S_LINKCODE, S_PLULINKID, S_QTY, S_PRICE, S_DISCOUNT, S_TOTAL, S_DUEQTY, S_SENTQTY, S_SELQTY)"
                          " VALUES ('%2', :i + 1, 'S01', 'S', 'P', :c, '1', :c || '-1', 4, 2.5, 0, 10, 3, 1, 0);"
                          " i = i + 1; END END")
                          .arg(Lines)
                          .arg(OrderId));
}

// A held delivery naming the order, as its window leaves it current.
QString heldDelivery(sales::TdmSalesDocument &dm)
{
    const QString id = dm.NewSalesDocument();
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_REFNO_CALL = '0000000001' WHERE S_ID = ?", {id});
    dm.CurrentId = id;
    return id;
}

void check(benchmark::State &state, const QString &id)
{
    if (db::scalar(stkDb(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt() != Lines)
        state.SkipWithError("the lines were not all retrieved");
}

void BM_RetrieveSalesOrderDialog(benchmark::State &state)
{
    prepare();
    sales::TdmDelivery dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = heldDelivery(dm);
        state.ResumeTiming();
        {
            TdlgRetrieve dialog(sales::SalesOrderRetrieval());
            dialog.BitBtn3Click();   // Due All
            dialog.BitBtn1Click();   // OK
        }
        state.PauseTiming();
        check(state, id);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_RetrieveSalesOrderWithoutDialog(benchmark::State &state)
{
    prepare();
    sales::TdmDelivery dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = heldDelivery(dm);
        state.ResumeTiming();
        sales::DocumentRetrieval retrieval(sales::SalesOrderRetrieval(), dm);
        retrieval.DueAll();
        retrieval.Retrieve();
        state.PauseTiming();
        check(state, id);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

} // namespace

BENCHMARK(BM_RetrieveSalesOrderDialog)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RetrieveSalesOrderWithoutDialog)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
