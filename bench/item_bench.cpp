// Opening the item window ("Product Master") on a catalogue of 200,000
// items and reading its first screen: the item table reads keys by pages and
// rows as they are shown, so the time should not grow with the catalogue.
#include "bench/BenchEnv.h"
#include "items/frm_Stock.h"
#include "platform/db/Statements.h"
#include "shell/Settings.h"
#include "tests/items/ItemCatalogue.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTabWidget>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int ItemRows = 200000;

void prepare()
{
    static bool built = false;
    if (built)
        return;
    testsupport::TestEnv &env = bench::env();
    DEFAULT_STORE = "S001";
    testsupport::FillItemCatalogue(env.db("POSAPP"), env.db("POSSTK"), ItemRows, DEFAULT_STORE);
    built = true;
}

void BM_OpenProductMasterFirstScreen(benchmark::State &state)
{
    prepare();
    qint64 rows = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TfrmStock>();
        form->resize(1366, 700);
        form->PageControl1->setCurrentWidget(form->TabSheet1);
        form->show();
        QApplication::processEvents();
        const QAbstractItemModel *model = form->wwDBGrid1->model();
        int read = 0;
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                read += model->index(r, c).data().toString().size();
        benchmark::DoNotOptimize(read);
        if (model->index(29, 0).data().toString() != "I000029") {
            state.SkipWithError("the first screen does not show the first items");
            break;
        }
        rows = form->dm().tblStock->rowsFetched();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.counters["rows_read"] = double(rows);
}
BENCHMARK(BM_OpenProductMasterFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first open of a program run: every run starts without the window's
// connections and with nothing read about the tables yet, as a program that
// has just started (its engine and the other windows' connections are there).
void BM_OpenProductMasterFirstTimeInARun(benchmark::State &state)
{
    prepare();
    for (auto _ : state) {
        state.PauseTiming();
        for (const char *name : {"CoStockDB", "CoStockStkDB", "CoStockHisDB", "CoStockSysDB"})
            db::disconnect(name);
        db::detail::schemaChanged();   // what was read about the tables is read again
        state.ResumeTiming();
        auto form = std::make_unique<TfrmStock>();
        form->resize(1366, 700);
        form->PageControl1->setCurrentWidget(form->TabSheet1);
        form->show();
        QApplication::processEvents();
        const QAbstractItemModel *model = form->wwDBGrid1->model();
        if (model->index(29, 0).data().toString() != "I000029") {
            state.SkipWithError("the first screen does not show the first items");
            break;
        }
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenProductMasterFirstTimeInARun)->Unit(benchmark::kMillisecond)->Iterations(5);

// The data module alone: connections, look-ups and the item table opened.
void BM_OpenItemDataModule(benchmark::State &state)
{
    prepare();
    ItemSwitches switches;
    for (auto _ : state) {
        auto dm = std::make_unique<TdmStock>(switches);
        benchmark::DoNotOptimize(dm->tblStock->fieldByName("M_PLUCODE").asString());
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenItemDataModule)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
