// Goods in transit: sending a held 1,000-line receiving note into transit
// (header and lines flagged, 1,000 balance rows' incoming transit, the log
// row, one transaction) in a store of 20,000 items, and taking it back.
#include "BenchEnv.h"
#include "ReceivingBenchData.h"

#include "platform/db/Sql.h"
#include "receiving/ReceivingTransit.h"
#include "shell/Settings.h"
#include "stock/StockLedger.h"

#include <QCoreApplication>

namespace {

// Times moving one note into transit and back, and compares the send with bare SQL writes.
// prepare() builds the store, the items and the note once and fills the pointer kept by module(),
// so each benchmark calls it before using *module(). All three work on that same note, so the send
// and reverse benchmarks undo their timed move, or set it up, while the clock is paused.
db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

constexpr int Items = 20000;
constexpr int Lines = 1000;

// Holds the data module, empty until prepare() fills it. The first call also registers the hook
// that destroys it before exit; the flag keeps later calls from registering it again.
std::unique_ptr<TdmReceiving> &module()
{
    static std::unique_ptr<TdmReceiving> dm;
    static bool registered = false;
    if (!registered) {
        registered = true;
        bench::clearBeforeExit([] { dm.reset(); });
    }
    return dm;
}

// The store, 20,000 items with their balance rows, and the note.
QString prepare()
{
    // Doubles as the "already prepared" mark: once it holds the note's key, later calls return at
    // once.
    static QString id;
    if (!id.isEmpty())
        return id;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    receiving::RegisterReceivingKind();
    bench::ReceivingData data;
    data.items = Items;
    data.supplierName = "Supplier";
    data.balanceRow = [](const QString &item) { stock::EnsureBalanceRow(stkDb(), {"S01", item, "1", item + "-1"}, 2); };
    bench::AddReceivingData(sysDb(), appDb(), stkDb(), data);
    module() = std::make_unique<TdmReceiving>(sysDb(), appDb(), stkDb());
    TdmReceiving &dm = *module();
    // The document is made first because its key is needed for both the supplier update and the
    // lines.
    id = dm.NewDocument();
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    std::vector<documents::LineInput> lines;
    for (int i = 0; i < Lines; ++i) {
        // Takes every 20th item, M0, M20 up to M19980, so the lines' balance rows are spread over
        // the whole table and no item repeats.
        const QString item = "M" + QString::number(i * (Items / Lines));
        documents::LineInput l;
        l.plucode = item;
        l.linkcode = "1";
        l.plulinkid = item + "-1";
        // Quantities run from 1 to 7 and start over.
        l.qty = 1 + i % 7;
        l.cost = 3;
        l.values = {{"S_SEQNO_CALL", 0}, {"S_COSTDISC", 0.0}};
        lines.push_back(l);
    }
    dm.AddLines(id, "H", lines);
    return id;
}

void BM_SendTransit(benchmark::State &state)
{
    const QString id = prepare();
    TdmReceiving &dm = *module();
    for (auto _ : state) {
        if (!receiving::RunTransit(dm, id, receiving::TransitMove::Send, true))
            state.SkipWithError("the note was not sent");
        // The reverse puts the note back to unsent, so the next iteration has something to send;
        // its time is left out.
        state.PauseTiming();
        receiving::RunTransit(dm, id, receiving::TransitMove::Reverse, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_ReverseTransit(benchmark::State &state)
{
    const QString id = prepare();
    TdmReceiving &dm = *module();
    for (auto _ : state) {
        // The mirror of BM_SendTransit: the send is only preparation, and the timed reverse leaves
        // the note unsent for whatever runs next.
        state.PauseTiming();
        receiving::RunTransit(dm, id, receiving::TransitMove::Send, true);
        state.ResumeTiming();
        if (!receiving::RunTransit(dm, id, receiving::TransitMove::Reverse, true))
            state.SkipWithError("the note was not reversed");
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

// The same writes as a send, without the rules: the flag statements, one
// prepared balance update per line and the log row, in one transaction.
void BM_RawSendWrites(benchmark::State &state)
{
    const QString id = prepare();
    // Read once before the loop, so the raw figure holds the writes but not the reading of the
    // lines.
    std::vector<db::Row> lines =
        db::rows(stkDb(), "SELECT S_STORE, S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id});
    // Flips after each pass, so incoming transit is added and then taken off again instead of
    // growing. A line of 3 goes +3, then -3.
    double sign = 1;
    for (auto _ : state) {
        db::Transaction tx(stkDb());
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_TRANSITDATE = CURRENT_TIMESTAMP WHERE S_ID = ?", {id});
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_TRANSITDATE = CURRENT_TIMESTAMP WHERE S_ID = ?", {id});
        for (const db::Row &l : lines)
            db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_TRANSIT_IN = S_TRANSIT_IN + ? WHERE S_STORE = ? AND S_PLULINKID = ?",
                     {sign * l.at(2).toDouble(), l.at(0), l.at(1)});
        db::exec(stkDb(), "INSERT INTO STK_TRANSIT_LOG (S_ID, S_ACTION) VALUES (?, 'RAW')", {id});
        tx.commit();
        sign = -sign;
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

} // namespace

BENCHMARK(BM_RawSendWrites)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SendTransit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReverseTransit)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Runs of the three benchmarks may be interleaved in random order, so none of them can count
    // on another having run first.
    const int result = bench::runBenchmarks<QCoreApplication>(argc, argv, bench::Order::RandomInterleaving);
    (void)module().release();   // the databases went with the environment
    // Kept from before the release above, so the exit code is still that of the benchmark run.
    return result;
}
