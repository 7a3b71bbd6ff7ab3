// The bulk price tools on a master whose items each have a quantity-one
// price row at the retail level: price presetting task 0 with the price
// memos on, and the profit recalculation's "START" over every row (on its
// own and in its window, the log page filling as the user sees it), each
// against raw prepared statements of the same writes in one transaction.
// Target: each tool within 2x of its raw writes. A second repetition in one
// process (--benchmark_repetitions=2) runs over rows the first one wrote, as
// a user's second run does.
//
// Size from the environment. By default a quick run over 2,000 items (under
// a minute); the full size, 200,000 items:
//   PRICETOOLS_BENCH_ITEMS=200000 build/bench/pricetools_bench
#include "bench/BenchEnv.h"
#include "items/frm_Stock.h"
#include "platform/db/Sql.h"
#include "pricetools/PricePreset.h"
#include "pricetools/PriceProfitCalc.h"
#include "pricetools/dlg_PriceProfitCalc.h"
#include "shell/Settings.h"
#include "stock/StockLog.h"
#include "tests/items/ItemCatalogue.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QDateTime>
#include <benchmark/benchmark.h>

namespace {

const int Items = bench::setting("PRICETOOLS_BENCH_ITEMS", 2000);

db::Database app()
{
    return bench::env().db("POSAPP");
}

db::Database his()
{
    return bench::env().db("POSHIS");
}

void fill()
{
    static bool filled = false;
    if (filled)
        return;
    GENERAL_ROUNDING_CALCULATION = true;
    PRICE_ROUNDING_CALCULATION = true;
    AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    testsupport::FillItemCatalogue(app(), bench::env().db("POSSTK"), Items, "S001");
    db::exec(app(), "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('RETAIL', 'Retail', 'U')");
    db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, "
                    "M_OFQTY, M_MIX_MATCH) SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, 'RETAIL', 12, 1, 1, 'N' "
                    "FROM MAS_STOCK");
    filled = true;
}

pricepreset::Settings presetting(double percent)
{
    pricepreset::Settings s;
    s.level = "RETAIL";
    s.task = pricepreset::UnitPriceByPercent;
    s.inputs.pricePercent = percent;
    s.range.filter = false;
    s.stockLog = true;
    return s;
}

void BM_PresetTaskZeroWithMemos(benchmark::State &state)
{
    fill();
    double percent = 1;
    for (auto _ : state) {
        const pricepreset::RunContext context{app(), his(), pricemath::Rounding::FromSettings(),
                                              [] { return QDateTime::currentDateTime(); }};
        const pricepreset::RunResult r = pricepreset::Run(context, presetting(percent));
        percent = -percent;
        if (!r.error.isEmpty() || r.rows != Items) {
            state.SkipWithError("the run did not write every row");
            break;
        }
    }
}

// The same writes without the tool: read the rows, then per item the price
// row, its memo line (locked, read, written) and the item's stamp.
void BM_PresetRawWrites(benchmark::State &state)
{
    fill();
    double factor = 1.01;
    const db::Database app = ::app(), his = ::his();
    for (auto _ : state) {
        db::Transaction t({app, his});
        const auto rows = db::rows(app, "SELECT S.M_PLULINKID, P.M_PRICE, S.M_UNITCOST FROM MAS_STOCK S LEFT JOIN "
                                          "MAS_STOCK_PRICE P ON P.M_PLULINKID = S.M_PLULINKID AND P.M_LEVEL = 'RETAIL' "
                                          "AND P.M_QTY = 1 AND P.M_OFQTY = 1 AND P.M_PRICE <> 0 ORDER BY S.M_PLULINKID");
        const QDateTime now = QDateTime::currentDateTime();
        for (const db::Row &r : rows) {
            const QString key = r[0].toString();
            const double price = r[1].toDouble() * factor, cost = r[2].toDouble();
            db::exec(app,
                     "UPDATE MAS_STOCK_PRICE SET M_PRICE = ?, M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?, "
                     "M_DISCAMT = ?, M_DISCPERC = ?, M_USER = ?, M_UPDATE_PRICE = ?, M_PRICE_OLD = ?, "
                     "M_PRICE_FROM = ? WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = 1 AND M_OFQTY = 1",
                     {price, price - cost, 1.0, 1.0, price, 100.0, QString(), now, r[1].toDouble(),
                      pricepreset::PriceFrom, key, QStringLiteral("RETAIL")});
            stocklog::AppendLogLineWithin(his, key, stocklog::Memo::Price,
                                          stocklog::PriceLogLine(now, QString(), "RETAIL", 1, 1, r[1].toDouble(),
                                                                 price, pricepreset::PriceFrom));
            db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = ? WHERE M_PLULINKID = ?", {now, key});
        }
        t.commit();
        factor = 1 / factor;
    }
}

void BM_ProfitRecalculationStart(benchmark::State &state)
{
    fill();
    const auto rates = profitcalc::OutputRates(app());
    const auto rows = profitcalc::Search(app(), "U,RETAIL", {}, 0, rates);
    const bench::EngineIo before = bench::engineIo(app());
    for (auto _ : state) {
        const int written = profitcalc::Start(app(), rows, false, 0, rates, {});
        if (written != Items) {
            state.SkipWithError("not every row was written");
            break;
        }
    }
    bench::countIo(state, app(), before);
}

// START as the user runs it: the window shown, its log page taking each
// statement and the window's messages let through after every row.
void BM_ProfitRecalculationStartInTheWindow(benchmark::State &state)
{
    fill();
    static std::unique_ptr<TfrmStock> form;
    if (!form) {
        form = std::make_unique<TfrmStock>();
        bench::clearBeforeExit([] { form.reset(); });
    }
    const bench::EngineIo before = bench::engineIo(app());
    for (auto _ : state) {
        state.PauseTiming();
        TdlgPriceProfitCalc dialog(*form);
        dialog.cboLevel->setCurrentText("U,RETAIL");
        dialog.show();
        dialog.bbtnSearchClick();
        bench::env().dialogs().answer(ui::Yes);
        state.ResumeTiming();
        dialog.bbtnStartClick();
        state.PauseTiming();
        if (dialog.MemoLog->document()->blockCount() != Items) {
            state.SkipWithError("not every row was logged");
            break;
        }
        state.ResumeTiming();
    }
    bench::countIo(state, app(), before);
}

void BM_ProfitRecalculationRawWrites(benchmark::State &state)
{
    fill();
    const db::Database app = ::app();
    const auto rows = profitcalc::Search(app, "U,RETAIL", {}, 0, profitcalc::OutputRates(app));
    const bench::EngineIo before = bench::engineIo(app);
    for (auto _ : state) {
        db::Transaction t(app);
        for (const profitcalc::Row &r : rows)
            db::exec(app,
                     "UPDATE MAS_STOCK_PRICE SET M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ?, "
                     "M_UPDATE_PRICE = CURRENT_TIMESTAMP WHERE M_PLULINKID = ? AND M_LEVEL = ? AND M_QTY = ? "
                     "AND M_OFQTY = ?",
                     {r.price - r.priceCost, 50.0, 33.3333, r.key, r.level, r.qty, r.ofQty});
        t.commit();
    }
    bench::countIo(state, app, before);
}

} // namespace

BENCHMARK(BM_PresetTaskZeroWithMemos)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PresetRawWrites)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ProfitRecalculationStart)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ProfitRecalculationStartInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ProfitRecalculationRawWrites)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
