// Posting a 50,000-line stock take (every tenth line a package of two
// components, 1,000 lines of serial-tracked items with one serial each,
// 10,000 serials waiting for the count in the store) through the posting
// engine, beside the same writes as plain prepared statements in one
// transaction; and a batch run over 20 held documents of 2,500 lines.
// Arg: 1 with the rounding switch on (counts read with a lock and written
// back), 0 with it off (one increment per row).
//
//   build/bench/stocktake_bench --benchmark_filter=StockTake
#include "MovementBenchData.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "stocktake/StockTakeBatch.h"
#include "stocktake/StockTakeKind.h"
#include "stocktake/dm_StockTake.h"

#include <QApplication>
#include <QDateTime>

namespace {

// One take of this size has 5,000 package lines and 45,000 plain lines, so it names each package
// and each plain item exactly once.
constexpr int Lines = 50000;
constexpr int Items = 45000;           // plain items, M0 .. M44999
constexpr int Packages = 5000;         // HM0 .. HM4999, two components each
constexpr int SerialItems = 1000;      // M0 .. M999 are serial-tracked
constexpr int SerialsPerItem = 10;     // 10,000 "X" serials in the store
constexpr int BatchDocuments = 20;
constexpr int BatchLines = 2500;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

QString plain(int i) { return QStringLiteral("M%1").arg(i); }
QString package(int p) { return QStringLiteral("HM%1").arg(p); }

// Fills the stores once per process; the benchmarks call it ahead of their timed loops. The flag
// is set before the work starts, so a later call returns at once even if the first did not finish.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareMovementStores();
    stocktake::RegisterStockTakeKind();
    stocktake::RegisteredStockTakeHooks()->serialWorkFolder = bench::env().path("SNCheck");
    SERIAL_NUMBER = "T";
    db::Transaction tx({appDb(), stkDb()});
    // Items below SerialItems get "T" where the others get "F", which makes M0 .. M999 the
    // serial-tracked ones.
    for (int i = 0; i < Items; ++i)
        bench::AddBenchItem({plain(i), "NM", {}, i < SerialItems ? "T" : "F", "T", {}, 0.0, 1.25});
    for (int p = 0; p < Packages; ++p) {
        bench::AddBenchItem({package(p), "HM", {}, "F", "T", {}, 0.0, 1.25});
        for (int part = 0; part < 2; ++part) {
            // Package p is made of items 2p and 2p + 1, in quantities 1 and 2: HM3 holds one M6
            // and two M7. BM_RawStockTakeWrites repeats this formula instead of reading the table,
            // so the two must change together.
            const QString item = plain((p * 2 + part) % Items);
            db::exec(appDb(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE,"
                              " M_HMLINKCODE, M_HMPLULINKID, M_QTY) VALUES (?, '1', ?, ?, '1', ?, ?)",
                     {package(p), package(p) + "-1", item, item + "-1", part + 1});
        }
    }
    // Puts the stock rows in the state of a take that has begun: a previous balance of 5 and
    // nothing counted. Having no WHERE, it reaches only rows present at this point, so it has to
    // follow the adding of the items.
    db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_BALANCE_PREV = 5, S_BALANCE = 0, S_STKTAKE = 0, S_STKTAKE_FLAG = 'Y'");
    for (int i = 0; i < SerialItems; ++i)
        for (int s = 0; s < SerialsPerItem; ++s)
            db::exec(stkDb(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS, S_STORE_IN)"
                              " VALUES (?, ?, 'S01', 'X', 'S01')",
                     {plain(i) + "-1", QStringLiteral("SN%1-%2").arg(i).arg(s)});
    tx.commit();
}

// The link id is the item code plus "-1", such as "M7-1". It must be formed as in prepare(),
// because stock rows and serials are looked up by it.
documents::LineInput line(const QString &item, double qty)
{
    return {item, "1", item + "-1", item, qty, 0, 0, QString(), {}};
}

// Every tenth line a package; the first 1,000 plain lines are the serial items.
std::vector<documents::LineInput> countLines(int count, int offset)
{
    std::vector<documents::LineInput> lines;
    // Plain items start at the offset and wrap after M44999, while packages start at HM0 in each
    // call. With offset 0 the lines run HM0, M0 .. M8, HM1, M9 and so on.
    int nextPlain = offset % Items, nextPackage = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0) {
            lines.push_back(line(package(nextPackage++ % Packages), 2));
        } else {
            lines.push_back(line(plain(nextPlain), 1));
            nextPlain = (nextPlain + 1) % Items;
        }
    }
    return lines;
}

// A held document with its lines; a serial line counts one of its item's serials.
QString newDocument(TdmStockTake &dm, const std::vector<documents::LineInput> &lines, int round)
{
    const QString id = dm.NewDocument();
    dm.AddLines(id, "H", lines);
    db::Transaction tx(stkDb());
    for (size_t i = 0; i < lines.size(); ++i) {
        // "HM5" does not start with "M", so packages give -1 and get no serial; "M12" gives 12.
        const int item = lines[i].plucode.startsWith("M") ? lines[i].plucode.mid(1).toInt() : -1;
        // The serial row is tied to its line by position, counted from 1, so the lines must be
        // numbered in the order they were passed to AddLines. The round picks the serial: round 3
        // counts SN0-3 for M0.
        if (item >= 0 && item < SerialItems)
            db::exec(stkDb(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, ?, ?, ?)",
                     {id, int(i) + 1, lines[i].plulinkid, QStringLiteral("SN%1-%2").arg(item).arg(round % SerialsPerItem)});
    }
    tx.commit();
    return id;
}

documents::PostingSettings posting()
{
    documents::PostingSettings s;
    s.stockPost = "Y";
    s.confirm = false;
    return s;
}

void BM_PostStockTake(benchmark::State &state)
{
    prepare();
    // The switch is global and keeps its value between benchmarks, so each one sets it for itself.
    GENERAL_ROUNDING_CALCULATION = state.range(0) != 0;
    TdmStockTake dm(sysDb(), appDb(), stkDb(), {});
    dm.Store = "S01";
    const std::vector<documents::LineInput> lines = countLines(Lines, 0);
    // Static, so the run with Arg 1 carries on from the run with Arg 0 and counts other serials
    // than it did.
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Posting uses a document up, so each iteration needs a new held one, built while the
        // clock is paused.
        const QString id = newDocument(dm, lines, ++round);
        state.ResumeTiming();
        if (documents::DocumentPosting(dm, posting()).Update(id) != documents::PostingResult::Done)
            state.SkipWithError("the posting failed");
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

// The same writes by hand: each line's count and balance, a package's own
// row dated and its two components counted, the serials found, the rest
// of the store's waiting serials not found, the header's and lines' status.
void BM_RawStockTakeWrites(benchmark::State &state)
{
    prepare();
    GENERAL_ROUNDING_CALCULATION = state.range(0) != 0;
    TdmStockTake dm(sysDb(), appDb(), stkDb(), {});
    dm.Store = "S01";
    const std::vector<documents::LineInput> lines = countLines(Lines, 0);
    // Adds to the count and the balance inside the database, with one statement per row. It is
    // used when the rounding switch is off.
    const QString add = "UPDATE STK_MOVEMENT SET S_STKTAKE = S_STKTAKE + ?, S_BALANCE = S_BALANCE + ?,"
                        " S_STKTAKE_FLAG = 'K', S_LCDATE = ?, S_UPDATE = ? WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    const QString read = "SELECT S_STKTAKE, S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    const QString write = "UPDATE STK_MOVEMENT SET S_STKTAKE = ?, S_BALANCE = ?, S_STKTAKE_FLAG = 'K', S_LCDATE = ?,"
                          " S_UPDATE = ? WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    // Midnight of today, for the date columns; S_UPDATE takes the current time instead.
    const QDateTime day(QDate::currentDate(), QTime(0, 0));
    // Raises the count and the balance of one stock row by q. With the switch on it takes two
    // statements, and front() needs the row to exist.
    const auto count = [&](const QString &key, double q) {
        const QDateTime now = QDateTime::currentDateTime();
        if (!GENERAL_ROUNDING_CALCULATION) {
            db::exec(stkDb(), add, {q, q, day, now, key});
            return;
        }
        const db::Row r = db::rows(stkDb(), read, {key}).front();
        db::exec(stkDb(), write, {r.at(0).toDouble() + q, r.at(1).toDouble() + q, day, now, key});
    };
    // Only the remainder by SerialsPerItem selects a serial: the first round is 1001, which counts
    // serial 1 of each item.
    static int round = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = newDocument(dm, lines, ++round);
        state.ResumeTiming();
        db::Transaction tx(stkDb());
        // The status condition lets only a held document change to posted. It also keeps these
        // documents from being picked up as held ones later.
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ? AND S_STATUS = 'H'", {id});
        for (size_t i = 0; i < lines.size(); ++i) {
            const documents::LineInput &l = lines[i];
            if (l.plucode.startsWith("HM")) {
                // A package's own row is only dated; the counted quantity goes to its components.
                // Two of HM3 add 1 x 2 = 2 to M6 and 2 x 2 = 4 to M7.
                db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_LCDATE = ?, S_UPDATE = ? WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                         {day, QDateTime::currentDateTime(), l.plulinkid});
                const int p = l.plucode.mid(2).toInt();
                for (int part = 0; part < 2; ++part)
                    count(plain((p * 2 + part) % Items) + "-1", (part + 1) * l.qty);
                continue;
            }
            count(l.plulinkid, l.qty);
            const int item = l.plucode.mid(1).toInt();
            // The serial name has to be built with the same round that newDocument() was given, or
            // the update marks a serial the document does not list.
            if (item < SerialItems)
                db::exec(stkDb(), "UPDATE STK_MOVEMENT_SN SET S_REMARK_2 = 'FOUND', S_MODIFY_DATE = ?"
                                  " WHERE S_PLULINKID = ? AND S_SN = ? AND S_STORE = 'S01'",
                         {day, l.plulinkid, QStringLiteral("SN%1-%2").arg(item).arg(round % SerialsPerItem)});
        }
        // Must follow the loop, which marks the serials found. One document lists 1,000 of the
        // 10,000 serials, so up to 9,000 are marked here. IS DISTINCT FROM also matches rows whose
        // remark is null, which a plain <> would leave out.
        db::exec(stkDb(), "UPDATE STK_MOVEMENT_SN SET S_REMARK_2 = 'NOTFOUND', S_MODIFY_DATE = ? WHERE S_STORE = 'S01'"
                          " AND S_STATUS = 'X' AND S_REMARK_2 IS DISTINCT FROM 'FOUND'",
                 {day});
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_STATUS = 'P', S_REASON = NULL WHERE S_ID = ?", {id});
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_BatchStockTakes(benchmark::State &state)
{
    prepare();
    GENERAL_ROUNDING_CALCULATION = true;
    // The batch call takes no posting settings, unlike DocumentPosting above, so the value is set
    // through the global.
    STOCK_POST = "Y";
    TdmStockTake dm(sysDb(), appDb(), stkDb(), {});
    dm.Store = "S01";
    static int round = 5000;
    for (auto _ : state) {
        state.PauseTiming();
        // Documents start 2,500 items apart, the first at M1000. Each has 2,250 plain lines, so
        // document 17 runs from M43500 past M44999 to M749 and does count serials. Documents 18
        // and 19 start at M1000 and M3500 again.
        for (int d = 0; d < BatchDocuments; ++d)
            newDocument(dm, countLines(BatchLines, (d * BatchLines) % Items + SerialItems), ++round);
        state.ResumeTiming();
        // The call gets no document ids, so a document left held by an earlier benchmark could
        // also be taken and upset this count.
        if (stocktake::BatchUpdateHold(dm) != BatchDocuments)
            state.SkipWithError("a document stayed held");
    }
    // 20 x 2,500 = 50,000 lines per iteration, the same as a single large take, so the rates can
    // be compared directly.
    state.SetItemsProcessed(state.iterations() * BatchDocuments * BatchLines);
}

} // namespace

BENCHMARK(BM_PostStockTake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RawStockTakeWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_BatchStockTakes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    // The declared order puts the batch run last, after the single postings and the raw writes.
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
