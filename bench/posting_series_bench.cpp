// Ten postings of a 10,000-line quantity adjustment in one process, each on
// the balance rows the earlier ones wrote, through the posting engine and,
// beside it, as raw statements (the same updates of the same rows: the
// header's status, one increment per balance row, the lines' status, in one
// transaction). Each series starts from balance rows made just before it,
// nothing posted on them: by a plain insert (Arg 0: what the engine alone
// does with rows packed as they come), or as the stock ledger makes rows
// several at a time (Arg 1: stock::MakeBalanceRows, with room to grow). Per
// posting it prints real and CPU time and what the engine did meanwhile
// (page writes, fragment reads, purges, back-version reads), and counts the
// tenth posting against the first.
//
//   build/bench/posting_series_bench --benchmark_filter=Program/0
//   POSTING_SERIES_LINES=2000 build/bench/posting_series_bench
//
// Run each series in a fresh process for figures to compare: the engine's
// page cache and the database file carry over from one series to the next.
#include "MovementBenchData.h"

#include "documents/DocumentPosting.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "stock/StockLedger.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

namespace {

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

constexpr int Postings = 10;
constexpr double AverageCost = 1.37;   // a cost twin then holds a full-width figure, as in a shop

int lineCount() { return bench::setting("POSTING_SERIES_LINES", 10000); }

QString item(int series, int i) { return QStringLiteral("Q%1%2").arg(series).arg(i, 6, 10, QChar('0')); }

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What the engine did in the stock database so far, summed over its
// attachments (the database's own line stays empty in the SuperClassic
// engine the program runs), and the page writes of every database the
// posting writes.
struct EngineWork {
    double pageWrites = 0, pageReads = 0, fragmentReads = 0, purges = 0, backVersionReads = 0, expunges = 0,
           updates = 0, inserts = 0, allWrites = 0;
    EngineWork operator-(const EngineWork &o) const
    {
        return {pageWrites - o.pageWrites, pageReads - o.pageReads, fragmentReads - o.fragmentReads,
                purges - o.purges,         backVersionReads - o.backVersionReads, expunges - o.expunges,
                updates - o.updates,       inserts - o.inserts,
                allWrites - o.allWrites};
    }
};

// Page writes so far in the database of `alias`, over its attachments.
double pageWrites(const char *alias)
{
    const db::Database c = bench::env().db(alias);
    db::Transaction tx(c);
    const double writes = db::scalar(c, "SELECT SUM(i.MON$PAGE_WRITES) FROM MON$ATTACHMENTS a"
                                        " JOIN MON$IO_STATS i ON i.MON$STAT_ID = a.MON$STAT_ID")
                              .toDouble();
    tx.commit();
    return writes;
}

EngineWork engineWork()
{
    double allWrites = 0;
    for (const char *alias : {"POSSYS", "POSAPP", "POSHIS"})
        allWrites += pageWrites(alias);
    db::Transaction tx(stkDb());
    const std::vector<db::Row> rows = db::rows(
        stkDb(), "SELECT SUM(i.MON$PAGE_WRITES), SUM(i.MON$PAGE_READS), SUM(r.MON$FRAGMENT_READS),"
                 " SUM(r.MON$RECORD_PURGES), SUM(r.MON$BACKVERSION_READS), SUM(r.MON$RECORD_EXPUNGES),"
                 " SUM(r.MON$RECORD_UPDATES), SUM(r.MON$RECORD_INSERTS)"
                 " FROM MON$ATTACHMENTS a JOIN MON$IO_STATS i ON i.MON$STAT_ID = a.MON$STAT_ID"
                 " JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID");
    tx.commit();
    const db::Row &r = rows.front();
    return {r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble(),
            r.at(4).toDouble(), r.at(5).toDouble(), r.at(6).toDouble(), r.at(7).toDouble(),
            allWrites + r.at(0).toDouble()};
}

// Once per process: the store, the movement kinds, the items of the four
// series (the program's and the raw statements', on plain and on ledger-made
// rows).
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareMovementStores();
    for (int series = 1; series <= 4; ++series)
        db::exec(appDb(),
                 "EXECUTE BLOCK (n INTEGER = ?, s INTEGER = ?) AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15);"
                 " BEGIN WHILE (i < n) DO BEGIN c = 'Q' || s || LPAD(i, 6, '0');"
                 " INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                 " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE,"
                 " M_ACTIVE, M_CS_ROW, M_CS_COL, M_SN)"
                 " VALUES (:c, '1', :c || '-1', 'Item ' || :c, :c, 1, 1, 0, 0, 0, 0, 1.37, 1.37, 0, '2030-01-01',"
                 " 0, 0, 0, 0, 'NM', 'T', 0, 0, 'F'); i = i + 1; END END",
                 {lineCount(), series});
}

// The balance rows of series `series`, average cost 1.37, stock-take flag
// "N", as the item tools' activation gives them: by plain inserts, or
// through the stock ledger.
void makeRows(int series, bool byLedger)
{
    db::Transaction tx(stkDb());
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<QVariantList> rows;
    for (int i = 0; i < lineCount(); ++i)
        rows.push_back({"S01", item(series, i), "1", item(series, i) + "-1", AverageCost, "N", now});
    if (byLedger) {
        stock::MakeBalanceRows(
            stkDb(), {"S_STORE", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_AVGCOST", "S_STKTAKE_FLAG", "S_UPDATE"},
            rows);
    } else {
        for (const QVariantList &row : rows)
            db::exec(stkDb(),
                     "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_AVGCOST,"
                     " S_STKTAKE_FLAG, S_UPDATE) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     row);
    }
    tx.commit();
}

// The lines of posting `round`: every item once, a quantity of 1 to 5, in
// and out by turns.
std::vector<documents::LineInput> lines(int series, int round)
{
    std::vector<documents::LineInput> out;
    for (int i = 0; i < lineCount(); ++i) {
        const QString code = item(series, i);
        const double q = double(1 + (i + round) % 5) * ((i + round) % 2 ? -1 : 1);
        out.push_back({code, "1", code + "-1", code, q, AverageCost, 0, QString(), {}});
    }
    return out;
}

struct Posting {
    double real = 0, cpu = 0;
    EngineWork work;
};

void report(benchmark::State &state, const char *name, const std::vector<Posting> &done)
{
    std::printf("\n%s, %d lines a posting\n", name, lineCount());
    std::printf("%3s %8s %8s %12s %12s %12s %10s %10s %10s %10s %10s\n", "#", "real s", "cpu s", "writes stk",
                "writes all", "frag reads", "purges", "backv rd", "expunges", "updates", "inserts");
    for (size_t i = 0; i < done.size(); ++i) {
        const Posting &p = done[i];
        std::printf("%3d %8.3f %8.3f %12.0f %12.0f %12.0f %10.0f %10.0f %10.0f %10.0f %10.0f\n", int(i + 1), p.real,
                    p.cpu, p.work.pageWrites, p.work.allWrites, p.work.fragmentReads, p.work.purges, p.work.backVersionReads,
                    p.work.expunges, p.work.updates, p.work.inserts);
    }
    std::fflush(stdout);
    const Posting &first = done.front();
    const Posting &last = done.back();
    double cpu = 0, writes = 0;
    for (const Posting &p : done) {
        cpu += p.cpu;
        writes += p.work.pageWrites;
    }
    state.counters["cpu_first_s"] = first.cpu;
    state.counters["cpu_last_s"] = last.cpu;
    state.counters["cpu_last_to_first"] = last.cpu / first.cpu;
    state.counters["real_last_to_first"] = last.real / first.real;
    state.counters["cpu_total_s"] = cpu;
    state.counters["page_writes_total"] = writes;
    state.counters["frag_reads_last"] = last.work.fragmentReads;
}

// One posting measured: `post` runs it, `fault` says what went wrong ("" when nothing).
Posting measure(const std::function<QString()> &post, benchmark::State &state)
{
    const EngineWork before = engineWork();
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuSeconds();
    const QString fault = post();
    Posting p;
    p.cpu = cpuSeconds() - cpu;
    p.real = double(clock.nsecsElapsed()) / 1e9;
    p.work = engineWork() - before;
    if (!fault.isEmpty())
        state.SkipWithError(qPrintable(fault));
    return p;
}

void BM_ProgramSeries(benchmark::State &state)
{
    prepare();
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    documents::PostingSettings settings;
    settings.stockPost = "Y";
    settings.confirm = false;
    for (auto _ : state) {
        const int series = state.range(0) ? 2 : 1;   // each variant on items of its own
        makeRows(series, state.range(0) != 0);
        std::vector<Posting> done;
        for (int round = 1; round <= Postings && !state.error_occurred(); ++round) {
            const QString id = dm.NewDocument();
            dm.AddLines(id, "H", lines(series, round));
            done.push_back(measure(
                [&] {
                    return documents::DocumentPosting(dm, settings).Update(id) == documents::PostingResult::Done
                               ? QString()
                               : QStringLiteral("the posting did not go through");
                },
                state));
        }
        if (!state.error_occurred())
            report(state, state.range(0) ? "program, rows made by the ledger" : "program, rows made plain", done);
    }
}

void BM_RawSeries(benchmark::State &state)
{
    prepare();
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    dm.Store = "S01";
    const QString add = "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_ADJUST = S_ADJUST + ?,"
                        " S_ADJUST_COST = S_ADJUST_COST + ? * S_AVGCOST, S_YADJUST = S_YADJUST + ?,"
                        " S_YADJUST_COST = S_YADJUST_COST + ? * S_AVGCOST, S_UPDATE = ?"
                        " WHERE S_STORE = 'S01' AND S_PLULINKID = ?";
    for (auto _ : state) {
        const int series = state.range(0) ? 4 : 3;
        makeRows(series, state.range(0) != 0);
        std::vector<Posting> done;
        for (int round = 1; round <= Postings && !state.error_occurred(); ++round) {
            const QString id = dm.NewDocument();
            const std::vector<documents::LineInput> input = lines(series, round);
            dm.AddLines(id, "H", input);
            done.push_back(measure(
                [&] {
                    db::Transaction tx({sysDb(), appDb(), stkDb()});
                    const int header = db::exec(stkDb(),
                                                "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_UPDATE = ?"
                                                " WHERE S_ID = ? AND S_STATUS = 'H'",
                                                {QDateTime::currentDateTime(), id});
                    for (const documents::LineInput &l : input) {
                        const double q = l.qty;
                        db::exec(stkDb(), add, {q, q, q, q, q, stock::WriteTime(), l.plulinkid});
                    }
                    db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
                    tx.commit();
                    return header == 1 ? QString() : QStringLiteral("the raw posting found no held header");
                },
                state));
        }
        if (!state.error_occurred())
            report(state, state.range(0) ? "raw, rows made by the ledger" : "raw, rows made plain", done);
    }
}

} // namespace

BENCHMARK(BM_ProgramSeries)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RawSeries)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
