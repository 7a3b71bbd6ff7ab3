// One quantity adjustment of 1,000, 10,000 and 50,000 plain lines (each
// its own item) posted through the posting engine, beside the same header,
// balance and line writes as plain prepared statements in one transaction.
// Second arg: 1 with the rounding switch on (each balance row locked by an
// update that changes nothing, as the engine locks it, then read and
// written back), 0 with it off (one UPDATE per row). Repetitions run
// interleaved, so both sides meet the same load.
#include "MovementBenchData.h"

#include "documents/DocumentPosting.h"
#include "movements/dm_Movements.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QDateTime>
#include <algorithm>

namespace {

// ADJUSTMENT_BENCH_ITEMS makes fewer items (a quick run of the series).
const int MostLines = bench::setting("ADJUSTMENT_BENCH_ITEMS", 50000);
// the lines of each posting of the series (ADJUSTMENT_SERIES_LINES)
const int SeriesLines = std::min(MostLines, bench::setting("ADJUSTMENT_SERIES_LINES", 10000));

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

QString itemCode(int i) { return QStringLiteral("L%1").arg(i, 5, 10, QChar('0')); }

// Once per run: a store, 50,000 plain items, each with a balance row.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareMovementStores();
    SERIAL_NUMBER = "F";
    GENERAL_ROUNDING_METHOD = 0;
    QtyRoundDigits = CosRoundDigits = -2;
    db::Transaction tx({appDb(), stkDb()});
    for (int i = 0; i < MostLines; ++i)
        bench::AddBenchItem({itemCode(i), "NM", {}, "F", "T", {}, 1000000, 1.25});
    tx.commit();
}

std::vector<documents::LineInput> adjustmentLines(int count)
{
    std::vector<documents::LineInput> lines;
    lines.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        lines.push_back({itemCode(i), "1", itemCode(i) + "-1", itemCode(i), 1, 1, 0, QString(), {}});
    return lines;
}

QString newDocument(TdmMovement &dm, const std::vector<documents::LineInput> &lines)
{
    const QString id = dm.NewDocument();
    dm.AddLines(id, "H", lines);
    bench::CollectOldVersions();
    return id;
}

void BM_PostAdjustmentLines(benchmark::State &state)
{
    prepare();
    GENERAL_ROUNDING_CALCULATION = state.range(1) != 0;
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    const std::vector<documents::LineInput> lines = adjustmentLines(int(state.range(0)));
    documents::PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = newDocument(dm, lines);
        state.ResumeTiming();
        if (documents::DocumentPosting(dm, s).Update(id) != documents::PostingResult::Done)
            state.SkipWithError("the posting failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The header's status, each line's balance row and adjustment counters
// (locked, read and written back when rounding), the lines' status: what
// the posting must write, by prepared statements and nothing else.
void BM_RawAdjustmentLines(benchmark::State &state)
{
    prepare();
    GENERAL_ROUNDING_CALCULATION = state.range(1) != 0;
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    const std::vector<documents::LineInput> lines = adjustmentLines(int(state.range(0)));
    const QString add = "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_ADJUST = S_ADJUST + ?,"
                        " S_ADJUST_COST = S_ADJUST_COST + ? * S_AVGCOST, S_YADJUST = S_YADJUST + ?,"
                        " S_YADJUST_COST = S_YADJUST_COST + ? * S_AVGCOST, S_UPDATE = ?"
                        " WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    // the engine's lock: an update that changes nothing takes the row first
    const QString lock = "UPDATE STK_MOVEMENT SET S_STORE = S_STORE WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    const QString read = "SELECT S_BALANCE, S_AVGCOST, S_ADJUST, S_ADJUST_COST, S_YADJUST, S_YADJUST_COST"
                         " FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    const QString write = "UPDATE STK_MOVEMENT SET S_BALANCE = ?, S_ADJUST = ?, S_ADJUST_COST = ?, S_YADJUST = ?,"
                          " S_YADJUST_COST = ?, S_UPDATE = ? WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    const auto qty = [](double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, true, v); };
    const auto cost = [](double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, true, v); };
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = newDocument(dm, lines);
        state.ResumeTiming();
        db::Transaction tx(stkDb());
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_UPDATE = ? WHERE S_ID = ? AND S_STATUS = 'H'",
                 {QDateTime::currentDateTime(), id});
        const QDateTime now = QDateTime::currentDateTime();
        for (const documents::LineInput &l : lines) {
            const double q = l.qty;
            if (!GENERAL_ROUNDING_CALCULATION) {
                db::exec(stkDb(), add, {q, q, q, q, q, now, l.plulinkid});
                continue;
            }
            db::exec(stkDb(), lock, {l.plulinkid});
            const db::Row r = db::rows(stkDb(), read, {l.plulinkid}).front();
            const double c = r.at(1).toDouble();
            db::exec(stkDb(), write, {qty(r.at(0).toDouble() + q), qty(r.at(2).toDouble() + q),
                                      cost(r.at(3).toDouble() + q * c), qty(r.at(4).toDouble() + q),
                                      cost(r.at(5).toDouble() + q * c), now, l.plulinkid});
        }
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_EXPIRED = ?, S_STATUS = 'P' WHERE S_ID = ?",
                 {QDateTime::currentDateTime(), id});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One posting after another in one process, as a clerk posts all day: the
// whole path (new document, its lines, the posting) of each, with the
// engine's page reads and writes, and nothing swept in between. Run alone
// (--benchmark_filter=Series); each repetition is the next posting of the
// day, so the tenth is compared with the first.
void BM_AdjustmentSeries(benchmark::State &state)
{
    prepare();
    GENERAL_ROUNDING_CALCULATION = false;
    static TdmAdjustment *dm = [] {
        auto *made = new TdmAdjustment(sysDb(), appDb(), stkDb());
        made->Store = "S01";
        bench::clearBeforeExit([made] { delete made; });
        return made;
    }();
    const std::vector<documents::LineInput> lines = adjustmentLines(int(state.range(0)));
    documents::PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;
    const bench::EngineIo before = bench::engineIo(stkDb());
    for (auto _ : state) {
        const QString id = dm->NewDocument();
        dm->AddLines(id, "H", lines);
        if (documents::DocumentPosting(*dm, s).Update(id) != documents::PostingResult::Done)
            state.SkipWithError("the posting failed");
    }
    bench::countIo(state, stkDb(), before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AdjustmentSeries)
    ->Arg(SeriesLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1)
    ->Repetitions(10);

void sizes(benchmark::internal::Benchmark *b)
{
    for (int rounding : {0, 1})
        for (int lines : {1000, 10000, 50000})
            if (lines <= MostLines)
                b->Args({lines, rounding});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
}

} // namespace

BENCHMARK(BM_PostAdjustmentLines)->Apply(sizes);
BENCHMARK(BM_RawAdjustmentLines)->Apply(sizes);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::RandomInterleaving);
}
