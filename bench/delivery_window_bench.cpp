// The delivery order window opened on 200,000 items (each with its price at
// the customer's level and its balance in the store) and 20,000 held
// deliveries of the store (each with a committed line), 2,000 posted sales
// orders it may be raised from, the Hold folder chosen and the window drawn;
// its first opening in the process beside the later ones.
// The return button's switch of the list (the same folder again, filtered by
// sub-document) is measured beside it.
//
//   build/bench/delivery_window_bench --benchmark_filter=OpenDeliveryWindow
//   build/bench/delivery_window_bench
#include "SalesBenchData.h"

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "sales/SalesKinds.h"
#include "sales/frm_Delivery.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QListWidget>

namespace {

// DELIVERY_BENCH_ITEMS may make the item master smaller for a quick look.
const int Items = qEnvironmentVariableIntValue("DELIVERY_BENCH_ITEMS") > 0
                      ? qEnvironmentVariableIntValue("DELIVERY_BENCH_ITEMS")
                      : 200000;
constexpr int Documents = 20000;
constexpr int SalesOrders = 2000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareSalesStores();
    STOCK_POST = "Y";
    // returns numbered on their own: the list is filtered by sub-document too
    ini::IniFile(SetupIni()).writeString("GENERAL", "NEW_RETURN_REFNO_DELIVERY", "T");
    bench::AddItemRun(Items);
    // every item sells at the customer's level and has its balance in the store
    db::exec(appDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY,"
                          " M_PRICE) VALUES (:c, '1', :c || '-1', 'P1', 1, 1, 2);"
                          " i = i + 1; END END")
                          .arg(Items));
    bench::AddBalanceRun(Items);
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE r VARCHAR(10); BEGIN"
                          " WHILE (i <= %1) DO BEGIN r = LPAD(i, 10, '0');"
                          " INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_SUB_DOCUMENT, S_REFNO, S_STORE_KEY,"
                          " S_STATUS, S_DATE, S_CUSTOMER, S_USER, S_QTY, S_TOTAL, S_REFNO_CALL, S_SETTLE)"
                          " VALUES ('S01-D-' || :r || '-S01', 'S01', 'D', '', :r, 'S01', 'H', CURRENT_DATE, 'C1', 'U1',"
                          " 1, 1, '0000000000', 'N');"
                          " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE, S_LINKCODE,"
                          " S_PLULINKID, S_QTY, S_PRICE, S_TOTAL, S_COST, S_COSTTOTAL, S_SUPPLIER, S_FOC)"
                          " VALUES ('S01-D-' || :r || '-S01', 1, 'S01', 'D', 'H', 'M0000001', '1', 'M0000001-1',"
                          " 1, 1, 1, 1, 1, 'COMMIT', 1);"
                          " i = i + 1; END END")
                          .arg(Documents));
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE r VARCHAR(10); BEGIN"
                          " WHILE (i <= %1) DO BEGIN r = LPAD(i, 10, '0');"
                          " INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                          " S_DATE, S_CUSTOMER, S_USER, S_QTY, S_TOTAL, S_SETTLE, S_DEPOSIT)"
                          " VALUES ('S01-S-' || :r || '-S01', 'S01', 'S', :r, 'S01', 'P', CURRENT_DATE, 'C1', 'U1', 1, 1,"
                          " 'N', 0);"
                          " i = i + 1; END END")
                          .arg(SalesOrders));
}

// The window's first opening in the process, as the navigation bar's first
// click makes it: its connections are attached then.
void BM_FirstOpenDeliveryWindow(benchmark::State &state)
{
    prepare();
    for (auto _ : state) {
        auto form = std::make_unique<TfrmDelivery>();
        form->resize(1366, 768);
        form->show();
        form->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

void BM_OpenDeliveryWindow(benchmark::State &state)
{
    prepare();
    bench::OpenWindowRuns<TfrmDelivery>(state);
}

// The window made without being shown or a folder chosen.
void BM_ConstructDeliveryWindow(benchmark::State &state)
{
    prepare();
    bench::ConstructWindowRuns<TfrmDelivery>(state);
}

void BM_DeliveryReturnButton(benchmark::State &state)
{
    prepare();
    auto form = std::make_unique<TfrmDelivery>();
    form->resize(1366, 768);
    form->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        form->BitBtnDoc2Click();
        form->BitBtnDoc1Click();
        form->repaint();
        QCoreApplication::processEvents();
    }
    if (form->module().CurrentId.isEmpty())
        state.SkipWithError("no document listed");
}

} // namespace

BENCHMARK(BM_FirstOpenDeliveryWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ConstructDeliveryWindow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenDeliveryWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DeliveryReturnButton)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
