// Building the item entry screen's list with "All Items" over a master of
// 200,000 items: the item master read once and copied into the screen's own
// in-memory work table in one local transaction.
#include "BenchEnv.h"

#include "documents/SupplierItem.h"
#include "shell/Settings.h"
#include "tests/items/ItemCatalogue.h"

#include <QApplication>

namespace {

constexpr int Items = 200000;

void fill()
{
    static bool filled = false;
    if (filled)
        return;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    testsupport::FillItemCatalogue(bench::env().db("POSAPP"), bench::env().db("POSSTK"), Items, DEFAULT_STORE);
    filled = true;
}

void BM_BuildItemEntryScreenAllItems(benchmark::State &state)
{
    fill();
    documents::SupplierItem screen(documents::EntryMode::Purchase, bench::env().db("POSAPP"),
                                   bench::env().db("POSSTK"));
    for (auto _ : state) {
        if (!screen.Build(documents::ItemOption::AllItems, "SUP", {QDate(2026, 1, 5), {}, 0, 0}, {}) ||
            screen.TotalItems() != Items)
            state.SkipWithError("the build did not list every item");
    }
    state.SetItemsProcessed(state.iterations() * Items);
}

} // namespace

BENCHMARK(BM_BuildItemEntryScreenAllItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
