// Finding items in a catalogue of 200,000: the fast search by barcode, code
// or ALU (an extra barcode first) and the column filter of the browse list
// with its first screen read. Both run on the server with bound values.
#include "bench/BenchEnv.h"
#include "items/ItemSearch.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/items/ItemCatalogue.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int ItemRows = 200000;

struct Fixture {
    ItemSwitches switches;
    std::unique_ptr<TdmStock> dm;
    std::unique_ptr<ItemSearch> search;
};

Fixture &fixture()
{
    // kept to the end of the process: the databases go with the environment
    static Fixture &f = *new Fixture;
    if (!f.dm) {
        testsupport::TestEnv &env = bench::env();
        DEFAULT_STORE = "S001";
        testsupport::FillItemCatalogue(env.db("POSAPP"), env.db("POSSTK"), ItemRows, DEFAULT_STORE);
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES (?, ?)",
                 {"I150000-I150000", "EXTRA150000"});
        f.dm = std::make_unique<TdmStock>(f.switches);
        f.search = std::make_unique<ItemSearch>(*f.dm, "P");
    }
    return f;
}

// One search each of an extra barcode, a main barcode, a code and an ALU,
// spread over the catalogue, in a window that has been in use (its key list
// read once).
void BM_FastSearch200k(benchmark::State &state)
{
    Fixture &f = fixture();
    const std::pair<QString, QString> cases[] = {{"EXTRA150000", "I150000"},
                                                 {"9550000123456", "I123456"},
                                                 {"I199998", "I199998"},
                                                 {"AI000042", "I000042"}};
    for (auto _ : state) {
        for (const auto &[text, code] : cases) {
            if (!f.search->FastSearch(text) || f.dm->tblStock->fieldByName("M_PLUCODE").asString() != code) {
                state.SkipWithError("the search did not find its item");
                return;
            }
        }
    }
    state.counters["searches"] = benchmark::Counter(4.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FastSearch200k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first search of a freshly opened item module for an item near the end
// of the catalogue: the item table reads its key list up to the found item.
void BM_FastSearchFirstJump200k(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = std::make_unique<TdmStock>(f.switches);
        ItemSearch search(*dm, "P");
        state.ResumeTiming();
        if (!search.FastSearch("I199998")) {
            state.SkipWithError("the search did not find its item");
            return;
        }
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FastSearchFirstJump200k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The statements alone, without making the item current.
void BM_FastSearchKey200k(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        for (const char *text : {"EXTRA150000", "9550000123456", "I199998", "AI000042"})
            benchmark::DoNotOptimize(FastSearchKey(f.dm->CoStockDB, text));
}
BENCHMARK(BM_FastSearchKey200k)->Unit(benchmark::kMillisecond);

// Brand and type ticked, then the first screen of the browse list; then the
// filter taken off again (back to the whole catalogue).
void BM_ColumnFilter200k(benchmark::State &state)
{
    Fixture &f = fixture();
    db::Table &stock = *f.dm->tblStock;
    for (auto _ : state) {
        ColumnFilterChoices c;
        c.brand = "BR3";
        c.type = "CP Countable Package";
        f.search->ApplyColumnFilter(c);
        int shown = 0;
        for (stock.first(); !stock.eof() && shown < 30; stock.next())
            ++shown;
        // brand BR3 is every 7th item, CP every 10th: the first is I000059
        stock.first();
        if (shown != 30 || stock.fieldByName("M_PLUCODE").asString() != "I000059") {
            state.SkipWithError("the filter did not show its items");
            return;
        }
        f.search->ApplyColumnFilter({});
    }
}
BENCHMARK(BM_ColumnFilter200k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
