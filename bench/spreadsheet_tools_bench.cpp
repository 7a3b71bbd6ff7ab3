// The spreadsheet tools over 50,000 items with 5 price rows each: a
// 50,000-line shelf- file, a 50,000-line Cost2- file (memo, item update and
// the item's five price rows per line) and a 50,000-line migration import
// into MAS_BRAND, each against raw prepared statements of the same writes in
// one transaction. Target: each tool within 2x of its raw writes.
//
//   build/bench/spreadsheet_tools_bench --benchmark_filter='.*'
#include "bench/BenchEnv.h"
#include "platform/db/Sql.h"
#include "pricetools/ExelUtilRun.h"
#include "pricetools/PluExcel.h"
#include "shell/Settings.h"
#include "stock/StockLog.h"
#include "tests/items/ItemCatalogue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>

namespace {

// Both the size of the catalogue and the number of data lines in each input, so a complete run has
// to report exactly this count.
constexpr int Lines = 50000;
// One price row per item for each level gives 5 x 50,000 = 250,000 rows in MAS_STOCK_PRICE.
const QStringList Levels{"L1", "L2", "L3", "L4", "W1"};

db::Database app()
{
    return bench::env().db("POSAPP");
}

db::Database his()
{
    return bench::env().db("POSHIS");
}

// Pads the number to six digits, so code(42) is "I000042". The shelf and cost lines find their
// items by this code, so it has to match the M_PLUCODE values in the filled catalogue.
QString code(int i)
{
    return QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Runs its body once per process, however many benchmarks call it. A second pass would insert the
// five price rows of each item again. Callers run it ahead of their timed loop, so its cost stays
// out of the figures.
void fill()
{
    static bool filled = false;
    if (filled)
        return;
    GENERAL_ROUNDING_CALCULATION = true;
    AmtRoundDigits = CosRoundDigits = -2;
    COS_PICTURE = "0.00";
    testsupport::FillItemCatalogue(app(), bench::env().db("POSSTK"), Lines, "S001");
    // One INSERT ... SELECT per level copies the keys of all stock rows, so the price rows cannot
    // name an item that MAS_STOCK lacks. Each row starts with a price of 12 and quantities of 1.
    for (const QString &level : Levels)
        db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, "
                        "M_OFQTY, M_MIX_MATCH) SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, ?, 12, 1, 1, 'N' "
                        "FROM MAS_STOCK",
                 {level});
    filled = true;
}

// The letter alternates with the round, so consecutive rounds write different values: item 123
// gets "I000123,B23" in round 1 and "I000123,A23" in round 2.
std::vector<sheetfiles::InputLine> shelfLines(int round)
{
    std::vector<sheetfiles::InputLine> lines;
    for (int i = 0; i < Lines; ++i)
        lines.push_back(sheetfiles::CsvLine(code(i) + QString(",%1%2").arg(QChar('A' + round % 2)).arg(i % 100)));
    return lines;
}

// Column 2 is the local cost and column 3 the unit cost. Round 1 gives "I000000,8,10,W1" and round
// 2 "I000000,7,9,W1", so the costs change from one round to the next.
std::vector<sheetfiles::InputLine> costLines(int round)
{
    std::vector<sheetfiles::InputLine> lines;
    for (int i = 0; i < Lines; ++i)
        lines.push_back(sheetfiles::CsvLine(code(i) + QString(",%1,%2,W1").arg(7 + round % 2).arg(9 + round % 2)));
    return lines;
}

// The first line holds the column names, so the result has Lines + 1 entries. Both %1 places take
// the same padded number: item 7 in round 1 becomes "B00007,Brand 00007 round 1".
std::vector<sheetfiles::InputLine> brandLines(int round)
{
    std::vector<sheetfiles::InputLine> lines{sheetfiles::CsvLine("M_CODE,M_DESC,END")};
    for (int i = 0; i < Lines; ++i)
        lines.push_back(sheetfiles::CsvLine(QStringLiteral("B%1,Brand %1 round %2").arg(i, 5, 10, QLatin1Char('0')).arg(round)));
    return lines;
}

// Takes the roundings from the global settings at the moment of the call, so fill() has to have
// set them before. The clock is passed as a function and gives the current time at each call, not
// one fixed time.
exelutil::RunContext context()
{
    exelutil::RunContext c;
    c.app = app();
    c.his = his();
    c.rounding = exelutil::Roundings::FromSettings();
    c.user = "BENCH";
    c.now = [] { return QDateTime::currentDateTime(); };
    return c;
}

// Times one tool over input that `make` builds while the clock is paused, so generating 50,000
// strings is not counted. All lines are ticked, which makes Lines the expected count.
void runKind(benchmark::State &state, exelutil::Kind kind, std::vector<sheetfiles::InputLine> (*make)(int))
{
    fill();
    const exelutil::RunContext c = context();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<sheetfiles::InputLine> lines = make(++round);
        const std::vector<bool> ticked(lines.size(), true);
        state.ResumeTiming();
        const exelutil::RunResult r = exelutil::Run(kind, lines, ticked, c);
        // A run that was rolled back or passed over lines would look fast, so it is reported as an
        // error, not as a time. SkipWithError does not leave the loop itself, hence the break.
        if (r.rolledBack || r.count != Lines) {
            state.SkipWithError("the run did not write every line");
            break;
        }
    }
}

void BM_ShelfRun(benchmark::State &state)
{
    runKind(state, exelutil::Kind::Shelf, shelfLines);
}

void BM_ShelfRawWrites(benchmark::State &state)
{
    fill();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<sheetfiles::InputLine> lines = shelfLines(++round);
        state.ResumeTiming();
        db::Transaction t({app(), his()});
        // Columns count from 1 here. For "I000123,B23" the item gets M_COLOR "B23" and M_SHELF
        // "B", the first letter alone.
        for (const sheetfiles::InputLine &l : lines)
            db::exec(app(), "UPDATE MAS_STOCK SET M_COLOR = ?, M_SHELF = ? WHERE M_PLUCODE = ?",
                     {l.column(2), l.column(2).left(1), l.column(1)});
        t.commit();
    }
}

void BM_Cost2Run(benchmark::State &state)
{
    runKind(state, exelutil::Kind::PriceCost, costLines);
}

// Per line: the item's costs, its memo (locked, read, written), the item
// update, its price rows read and each written.
void BM_Cost2RawWrites(benchmark::State &state)
{
    fill();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<sheetfiles::InputLine> lines = costLines(++round);
        state.ResumeTiming();
        const QDateTime now = QDateTime::currentDateTime();
        db::Transaction t({app(), his()});
        for (const sheetfiles::InputLine &l : lines) {
            const QString c = l.column(1);
            const double local = l.column(2).toDouble(), unit = l.column(3).toDouble();
            // Read before the update, because the log lines below need the old costs. front()
            // requires a row, so each code in the input must exist in MAS_STOCK.
            const db::Row item = db::rows(app(), "SELECT FIRST 1 M_PLULINKID, M_LOCALCOST, M_UNITCOST FROM MAS_STOCK "
                                                 "WHERE M_PLUCODE = ?",
                                          {c})
                                     .front();
            // The local and the unit cost each get a log line, joined by a line break and added in
            // one call, so the memo is handled once per item.
            stocklog::AppendLogLineWithin(
                his(), item[0].toString(), stocklog::Memo::Cost,
                stocklog::CostLogLine(now, "BENCH", item[1].toDouble(), local, "Excel In (W)") + "\r\n" +
                    stocklog::CostLogLine(now, "BENCH", item[2].toDouble(), unit, "Excel In"));
            // The right-hand side of M_UNITCOST_OLD = M_UNITCOST reads the row as it was before
            // this statement, so the old unit cost is kept while the new one is stored.
            db::exec(app(),
                     "UPDATE MAS_STOCK SET M_LOCALCOST = ?, M_ORDERCOST = ?, M_UNITCOST = ?, "
                     "M_UNITCOST_OLD = M_UNITCOST, M_UNITCOST_FROM = 'Excel In', M_UPDATE_COST = ?, M_UPDATE = ? "
                     "WHERE M_PLUCODE = ?",
                     {local, local, unit, now, now, c});
            // Each price row is written back through the five values that identify it. The price
            // keeps its value and the profit is price less unit cost, so 12 and 10 give 2. Markup
            // and markdown are constants, since only the cost of writing them matters here.
            for (const db::Row &p : db::rows(app(), "SELECT M_LINKCODE, M_LEVEL, M_QTY, M_OFQTY, M_PRICE FROM "
                                                    "MAS_STOCK_PRICE WHERE M_PLUCODE = ?",
                                             {c}))
                db::exec(app(),
                         "UPDATE MAS_STOCK_PRICE SET M_PRICE = ?, M_PROFIT = ?, M_MARKUP = ?, M_MARKDOWN = ? "
                         "WHERE M_PLUCODE = ? AND M_LINKCODE = ? AND M_LEVEL = ? AND M_QTY = ? AND M_OFQTY = ?",
                         {p[4].toDouble(), p[4].toDouble() - unit, 20.0, 10.0, c, p[0], p[1], p[2], p[3]});
        }
        t.commit();
    }
}

void BM_MigrationImport(benchmark::State &state)
{
    fill();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<sheetfiles::InputLine> lines = brandLines(++round);
        state.ResumeTiming();
        const pluexcel::ImportResult r = pluexcel::ImportLines(app(), "MAS_BRAND", lines);
        // The header line is not a record, so 50,001 input lines must give 50,000 imported ones.
        if (r.normal != Lines) {
            state.SkipWithError("the import did not write every line");
            break;
        }
    }
}

void BM_MigrationRawWrites(benchmark::State &state)
{
    fill();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<sheetfiles::InputLine> lines = brandLines(++round);
        state.ResumeTiming();
        db::Transaction t(app());
        // Starts at 1 to pass over the header line. UPDATE OR INSERT writes a row whether or not
        // the brand is already there, so the loop does not depend on what an earlier benchmark
        // left. field() counts from 0, unlike column().
        for (size_t i = 1; i < lines.size(); ++i)
            db::exec(app(), "UPDATE OR INSERT INTO MAS_BRAND (M_CODE, M_DESC) VALUES (?, ?)",
                     {lines[i].field(0), lines[i].field(1)});
        t.commit();
    }
}

} // namespace

// With one iteration the round is 1 in each benchmark, so a tool and its raw writes get identical
// input. Real time also covers waiting on the database, which CPU time of this process may not
// show.
BENCHMARK(BM_ShelfRun)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ShelfRawWrites)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Cost2Run)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Cost2RawWrites)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MigrationImport)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MigrationRawWrites)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
