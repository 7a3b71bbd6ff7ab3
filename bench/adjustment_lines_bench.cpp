// One quantity adjustment of 1,000, 10,000 and 50,000 plain lines (each
// its own item) posted through the posting engine, beside the same header,
// balance and line writes as plain prepared statements in one transaction.
// Second arg: 1 with the rounding switch on (each balance row locked by an
// update that changes nothing, as the engine locks it, then read and
// written back), 0 with it off (one UPDATE per row). Repetitions run
// interleaved, so both sides meet the same load. The whole path (a new
// document, its lines and the posting) is measured beside raw inserts of the
// header and lines and the balance updates in one transaction. Every side
// counts the engine's page reads and writes of its timed part: on a loaded
// machine they hold where wall time does not. Compare the sides in fresh
// processes with scripts/bench-fresh.
#include "MovementBenchData.h"

#include "documents/DocumentPosting.h"
#include "movements/dm_Movements.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QDateTime>
#include <algorithm>
#include <ctime>
#include <functional>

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

// The engine's page reads, writes and fetches of the stock database over the
// timed parts of a benchmark's runs: taken while the timing is paused.
class TimedIo {
public:
    void start() { m_before = bench::engineIo(stkDb()); }
    void stop()
    {
        const bench::EngineIo now = bench::engineIo(stkDb());
        m_sum.reads += now.reads - m_before.reads;
        m_sum.writes += now.writes - m_before.writes;
        m_sum.fetches += now.fetches - m_before.fetches;
    }
    void report(benchmark::State &state) const
    {
        const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["page_reads"] = m_sum.reads / runs;
        state.counters["page_writes"] = m_sum.writes / runs;
        state.counters["page_fetches"] = m_sum.fetches / runs;
    }

private:
    bench::EngineIo m_before, m_sum;
};

// The runs of a benchmark: `make` (untimed) gives what `run` (timed, with
// the engine's page counts) works on; a line a run.
void TimedRuns(benchmark::State &state, const std::function<QString()> &make,
               const std::function<void(const QString &)> &run)
{
    TimedIo io;
    for (auto _ : state) {
        state.PauseTiming();
        const QString made = make();
        io.start();
        state.ResumeTiming();
        run(made);
        state.PauseTiming();
        io.stop();
        state.ResumeTiming();
    }
    io.report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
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
    TimedRuns(
        state, [&] { return newDocument(dm, lines); },
        [&](const QString &id) {
            if (documents::DocumentPosting(dm, s).Update(id) != documents::PostingResult::Done)
                state.SkipWithError("the posting failed");
        });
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
    TimedRuns(
        state, [&] { return newDocument(dm, lines); },
        [&](const QString &id) {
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
        });
}

// The process's CPU time so far, in milliseconds (the engine's work
// included: it runs in the process).
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The whole path a clerk's bulk adjustment takes: a new document, its lines
// added in one batch (each reading its item's texts and balance cost), the
// posting. `lines_cpu_ms` and `posting_cpu_ms` split its CPU between the
// new document with its lines and the posting, so a change shows on which
// side of the path it lands.
void BM_AdjustmentWholePath(benchmark::State &state)
{
    prepare();
    GENERAL_ROUNDING_CALCULATION = false;
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    const std::vector<documents::LineInput> lines = adjustmentLines(int(state.range(0)));
    documents::PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;
    double linesCpu = 0, postingCpu = 0;
    TimedRuns(
        state,
        [] {
            bench::CollectOldVersions();
            return QString();
        },
        [&](const QString &) {
            const double start = processCpuMs();
            const QString id = dm.NewDocument();
            dm.AddLines(id, "H", lines);
            const double added = processCpuMs();
            if (documents::DocumentPosting(dm, s).Update(id) != documents::PostingResult::Done)
                state.SkipWithError("the posting failed");
            linesCpu += added - start;
            postingCpu += processCpuMs() - added;
        });
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["lines_cpu_ms"] = linesCpu / runs;
    state.counters["posting_cpu_ms"] = postingCpu / runs;
}

// What the whole path must write, by prepared statements in one transaction:
// the header, each line as posted (the item's texts and cost known in
// advance), each balance row. Each side's first run in a fresh process
// carries about 100 ms of CPU that does not grow with the lines (the
// engine's first reads of its metadata and pages), alike on both sides: the
// ratio of the sides rises with the lines towards that of their costs a
// line, without either side growing faster than its lines.
void BM_RawAdjustmentWholePath(benchmark::State &state)
{
    prepare();
    const std::vector<documents::LineInput> lines = adjustmentLines(int(state.range(0)));
    const QString header = "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_DATE,"
                           " S_STATUS, S_USER, S_UPDATE, S_QTY, S_COSTTOTAL, S_TOTAL)"
                           " VALUES (?, 'S01', 'A', ?, 'S01', ?, 'P', 'BENCH', ?, ?, ?, 0)";
    const QString line = "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STORE, S_DATE, S_STATUS,"
                         " S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BARCODE, S_QTY, S_COST, S_COSTTOTAL, S_AVGCOST,"
                         " S_PRICE, S_TOTAL, S_REASON, S_DESC, S_EXPIRED)"
                         " VALUES (?, ?, 'A', ?, 'S01', ?, 'P', ?, ?, ?, ?, ?, ?, ?, 1.25, 0, 0, '', ?, ?)";
    const QString add = "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_ADJUST = S_ADJUST + ?,"
                        " S_ADJUST_COST = S_ADJUST_COST + ? * S_AVGCOST, S_YADJUST = S_YADJUST + ?,"
                        " S_YADJUST_COST = S_YADJUST_COST + ? * S_AVGCOST, S_UPDATE = ?"
                        " WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    static int documents = 0;
    TimedRuns(
        state,
        [] {
            bench::CollectOldVersions();
            return QStringLiteral("R%1").arg(++documents, 9, 10, QChar('0'));
        },
        [&](const QString &refNo) {
            const QString id = "S01-A-" + refNo + "-S01";
            db::Transaction tx(stkDb());
            const QDateTime now = QDateTime::currentDateTime();
            const QDateTime day(now.date(), QTime(0, 0));
            double qty = 0, cost = 0;
            int seqNo = 0;
            for (const documents::LineInput &l : lines) {
                db::exec(stkDb(), line, {id, ++seqNo, refNo, day, l.plucode, l.linkcode, l.plulinkid, l.barcode, l.qty,
                                         l.cost, l.qty * l.cost, "Item " + l.plucode, now});
                db::exec(stkDb(), add, {l.qty, l.qty, l.qty, l.qty, l.qty, now, l.plulinkid});
                qty += l.qty;
                cost += l.qty * l.cost;
            }
            db::exec(stkDb(), header, {id, refNo, day, now, qty, cost});
            tx.commit();
        });
}

// The engine's record work on the stock database so far: old versions
// removed and pieces of split rows read (in a transaction of its own).
struct RecordWork {
    double purges = 0, fragmentReads = 0;
};
RecordWork recordWork()
{
    db::Transaction tx(stkDb());
    const db::Row r = db::rows(stkDb(), "SELECT SUM(r.MON$RECORD_PURGES), SUM(r.MON$FRAGMENT_READS)"
                                        " FROM MON$RECORD_STATS r JOIN MON$ATTACHMENTS a ON a.MON$STAT_ID = r.MON$STAT_ID")
                          .front();
    tx.commit();
    return {r.at(0).toDouble(), r.at(1).toDouble()};
}

// One posting after another in one process, as a clerk posts all day: the
// whole path (new document, its lines, the posting) of each, with the
// engine's page reads and writes, and nothing swept in between. Run alone
// (--benchmark_filter=Series); each repetition is the next posting of the
// day, so the tenth is compared with the first. Second arg: the postings of
// the same items made before the series, uncounted. Besides the page counts
// of the whole path, `posting_writes` counts the posting step's own page
// writes, and `purges` and `fragment_reads` the engine's record work (old
// versions removed, pieces of split rows read) over the series.
//
// Where the later postings' extra cost comes from: a balance row that is
// posted for the first time grows (its counters stop being zeros, which the
// engine packs to almost nothing) and no longer fits on its full page; the
// engine keeps its new part on another page. From then on each update of
// such a row writes its remainder anew, its old version beside it, and
// frees the space of the last posting's remainder and old version (the
// purges): the same few pages end up in both orders of writing, and the
// engine writes a page at once, synchronously with forced writes, wherever
// that order cannot be kept. How many such writes a posting needs depends
// on where the freed space falls, not on the hour: after the two postings
// made first, the posting step wrote 1,700 to 13,600 pages for 10,000
// lines, in no rising order, while the record work stayed the same for
// every posting (10,002 purges, about 35,700 fragment reads). Measured and
// ruled out: a page cache of 2,048 or 4,096 pages (the page reads go, the
// writes stay to the page), 16 KB pages, and collecting the old versions
// before the posting. Whoever does the updates (the raw statements alike)
// meets the same. Balance rows made at their grown size posted three times
// at about 700 page writes and no fragment reads, until changing values
// split some of them again.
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
    // the posting step's page writes of the counted postings, read with the
    // timing paused
    double postingWrites = 0;
    const auto stockWrites = [&] {
        state.PauseTiming();
        const double writes = bench::engineIo(stkDb()).writes;
        state.ResumeTiming();
        return writes;
    };
    const auto post = [&](bool counted) {
        const QString id = dm->NewDocument();
        dm->AddLines(id, "H", lines);
        const double writesBefore = counted ? stockWrites() : 0;
        const bool done = documents::DocumentPosting(*dm, s).Update(id) == documents::PostingResult::Done;
        if (counted)
            postingWrites += stockWrites() - writesBefore;
        return done;
    };
    static bool warmed = false;
    if (!warmed) {
        warmed = true;
        for (int i = 0; i < state.range(1); ++i)
            post(false);
    }
    const bench::EngineIo before = bench::engineIo(stkDb());
    const RecordWork workBefore = recordWork();
    for (auto _ : state)
        if (!post(true))
            state.SkipWithError("the posting failed");
    bench::countIo(state, stkDb(), before);
    const RecordWork workAfter = recordWork();
    state.counters["posting_writes"] = postingWrites;
    state.counters["purges"] = workAfter.purges - workBefore.purges;
    state.counters["fragment_reads"] = workAfter.fragmentReads - workBefore.fragmentReads;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Run one of the two per process: both post the same items.
BENCHMARK(BM_AdjustmentSeries)
    ->Args({SeriesLines, 0})
    ->Args({SeriesLines, 2})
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
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1)->Repetitions(3);
}

void wholeSizes(benchmark::internal::Benchmark *b)
{
    for (int lines : {1000, 10000, 50000})
        if (lines <= MostLines)
            b->Arg(lines);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1)->Repetitions(3);
}

} // namespace

BENCHMARK(BM_PostAdjustmentLines)->Apply(sizes);
BENCHMARK(BM_RawAdjustmentLines)->Apply(sizes);
BENCHMARK(BM_AdjustmentWholePath)->Apply(wholeSizes);
BENCHMARK(BM_RawAdjustmentWholePath)->Apply(wholeSizes);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::RandomInterleaving);
}
