// Saving new items through the item record rules on a catalogue: each save
// checks the key, barcode and ALU against the catalogue and writes the item
// row, its balance row in the default store and a cost log line in one
// transaction over three databases. Each save commits on its own, so the
// time is mostly the engine's synchronous page writes, and grows with the
// items saved far more than with the catalogue.
//
// Sizes from the environment. By default a quick run (100 items a batch on
// a catalogue of 20,000, under a minute); the full size, 1,000 items a batch
// on a catalogue of 200,000:
//   ITEMSAVE_BENCH_CATALOGUE=200000 ITEMSAVE_BENCH_ITEMS=1000 build/bench/itemsave_bench
#include "bench/BenchEnv.h"
#include "items/ItemRules.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/items/ItemCatalogue.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const int CatalogueRows = bench::setting("ITEMSAVE_BENCH_CATALOGUE", 20000);
const int SavedItems = bench::setting("ITEMSAVE_BENCH_ITEMS", 100);

void prepare()
{
    static bool built = false;
    if (built)
        return;
    testsupport::TestEnv &env = bench::env();
    DEFAULT_STORE = "S001";
    COS_PICTURE = "0.00";
    DerivePictureDigits();
    testsupport::FillItemCatalogue(env.db("POSAPP"), env.db("POSSTK"), CatalogueRows, DEFAULT_STORE);
    ActiveItemWindow = "Stock";
    built = true;
}

void BM_SaveNewItems(benchmark::State &state)
{
    prepare();
    ItemSwitches switches;
    switches.STOCK_LOG = "T";
    auto dm = std::make_unique<TdmStock>(switches);
    db::Table &stock = *dm->tblStock;
    int batch = 0;
    for (auto _ : state) {
        ++batch;
        for (int i = 0; i < SavedItems; ++i) {
            const QString code = QString("N%1%2").arg(batch, 2, 10, QChar('0')).arg(i, 5, 10, QChar('0'));
            stock.append();
            stock["M_PLUCODE"].setText(code);
            stock["M_DESC"].setText("New item " + code);
            stock["M_UNITCOST"].setText("5");
            stock.post();
        }
    }
    const int saved = db::scalar(bench::env().db("POSAPP"), "SELECT COUNT(*) FROM MAS_STOCK WHERE M_PLUCODE LIKE 'N%'")
                          .toInt();
    if (saved != SavedItems * batch)
        state.SkipWithError("not every item was saved");
    state.counters["items"] = double(saved);
}
BENCHMARK(BM_SaveNewItems)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
