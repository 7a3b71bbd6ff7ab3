// Store activation of 10,000 items in 50 stores, as the wizard does it for
// each item in turn: the candidate stores (every store without a balance row
// of the item), then one transaction writing a balance row per store. The
// target is under 5 s for all 500,000 rows. CPU time is reported beside the
// wall time: each item's commit waits on the disk.
#include "bench/BenchEnv.h"
#include "items/ItemTools.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/items/ItemCatalogue.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Items = 10000;
constexpr int Stores = 50;

void prepare()
{
    static bool built = false;
    if (built)
        return;
    testsupport::TestEnv &env = bench::env();
    DEFAULT_STORE = "S000";
    testsupport::FillItemCatalogue(env.db("POSAPP"), env.db("POSSTK"), Items, DEFAULT_STORE);
    db::Database sys = env.db("POSSYS");
    for (int g = 0; g < 5; ++g)
        db::exec(sys, "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES (?, ?)",
                 {QString("G%1").arg(g), QString("Group %1").arg(g)});
    for (int s = 0; s <= Stores; ++s)
        db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_REGION, M_TYPE, M_DEFAULTPRICE) VALUES (?, ?, 'R1', ?, '1')",
                 {QString("S%1").arg(s, 3, 10, QChar('0')), QString("Store %1").arg(s), QString("G%1").arg(s % 5)});
    built = true;
}

void BM_ActivateItemsInFiftyStores(benchmark::State &state)
{
    prepare();
    db::Database stk = bench::env().db("POSSTK");
    ItemSwitches switches;
    auto dm = std::make_unique<TdmStock>(switches);
    db::Table &stock = *dm->tblStock;
    const QStringList groups{"G0", "G1", "G2", "G3", "G4"};
    const int items = int(state.range(0));
    int created = 0;
    for (auto _ : state) {
        created = 0;
        int done = 0;
        for (stock.first(); !stock.eof() && done < items; stock.next(), ++done) {
            QStringList stores;
            for (const QString &c : ActivationCandidates(*dm, QString(), groups))
                stores << c.section(',', 0, 0);
            created += ActivateStores(*dm, stores);
        }
        state.PauseTiming();
        db::exec(stk, "DELETE FROM STK_MOVEMENT WHERE S_STORE <> 'S000'");
        state.ResumeTiming();
    }
    if (created != items * Stores)
        state.SkipWithError("not every store was activated");
    state.counters["rows"] = double(created);
}
// 1,000 items for a quick figure, 10,000 for the target; each item is one
// run of the wizard with its own commit.
BENCHMARK(BM_ActivateItemsInFiftyStores)->Arg(1000)->Arg(Items)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
