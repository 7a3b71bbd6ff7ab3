// The closings' largest writes: a month end and a year end of every store
// together over ITEMS items x STORES stores of balance rows (purges off),
// each against the same statements run raw on the same data in one
// transaction; and the month-end archive and purge of LINES till lines over
// 30 close dates against raw prepared inserts of the same rows into a yearly
// file. The counter first_read_s is the first full read of the balance rows
// after the pass (the engine sweeps the old record versions there).
//
// The sizes of the issue (200,000 items x 50 stores, 1,000,000 lines) are the
// defaults of the full cases; each closing also has a small case (1,000
// items x 5 stores) that ends in moments. Other sizes through the environment:
//   CLOSING_BENCH_ITEMS=200000 CLOSING_BENCH_STORES=50 CLOSING_BENCH_LINES=1000000 \
//     build/bench/closing_bench --benchmark_repetitions=3
#include "BenchEnv.h"

#include "period/PeriodClose.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <optional>

namespace {

db::Database stk() { return bench::env().db("POSSTK"); }
db::Database his() { return bench::env().db("POSHIS"); }

using bench::setting;
const int Items = setting("CLOSING_BENCH_ITEMS", 200000);
const int Stores = setting("CLOSING_BENCH_STORES", 50);
const int Lines = setting("CLOSING_BENCH_LINES", 1000000);
constexpr int Dates = 30;

QString store(int s) { return QStringLiteral("S%1").arg(s, 2, 10, QLatin1Char('0')); }
QStringList stores(int count)
{
    QStringList all;
    for (int s = 0; s < count; ++s)
        all << store(s);
    return all;
}

// The case's size: items and stores.
struct Size {
    int items = 0;
    int stores = 0;
    bool operator==(const Size &o) const { return items == o.items && stores == o.stores; }
};
Size sizeOf(const benchmark::State &state) { return {int(state.range(0)), int(state.range(1))}; }

// The balance rows: the first store's row by row, the others copied from it
// by the server. Made again when a case of another size runs.
void makeBalances(const Size &size)
{
    static Size made;
    if (made == size)
        return;
    AppPath = bench::env().appPath();
    if (made.items) {
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT");
    }
    made = size;
    {
        db::Transaction tx(stk());
        for (int i = 0; i < size.items; ++i)
            db::exec(stk(),
                     "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST,"
                     " S_SALE, S_SALE_COST, S_YSALE, S_YSALE_COST, S_RECEIVE, S_YRECEIVE, S_STKTAKE_FLAG)"
                     " VALUES (?, ?, '1', ?, ?, 2, ?, ?, ?, ?, 5, 5, 'N')",
                     {store(0), QString::number(i), QString::number(i), i % 50, i % 7, i % 7 * 2, i % 9, i % 9 * 2});
        tx.commit();
    }
    for (int s = 1; s < size.stores; ++s) {
        db::Transaction tx(stk());
        db::exec(stk(),
                 "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST, S_SALE,"
                 " S_SALE_COST, S_YSALE, S_YSALE_COST, S_RECEIVE, S_YRECEIVE, S_STKTAKE_FLAG) SELECT ?, S_PLUCODE,"
                 " S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST, S_SALE, S_SALE_COST, S_YSALE, S_YSALE_COST,"
                 " S_RECEIVE, S_YRECEIVE, 'N' FROM STK_MOVEMENT WHERE S_STORE = ?",
                 {store(s), store(0)});
        tx.commit();
    }
    db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT");
}

void forgetClosings()
{
    db::exec(stk(), "DELETE FROM STK_PERIOD_CLOSE");
}

// Every run starts from the same state: no closings, empty snapshots, the
// old record versions of the last run swept.
void sameStart()
{
    forgetClosings();
    db::exec(stk(), "DELETE FROM STK_MOVEMENT_LMTH");
    db::exec(stk(), "DELETE FROM STK_MOVEMENT_LYR");
    // the counters a roll-over zeroes, as they were made
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_SALE = MOD(CAST(S_PLUCODE AS INTEGER), 7),"
                    " S_SALE_COST = MOD(CAST(S_PLUCODE AS INTEGER), 7) * 2, S_YSALE = MOD(CAST(S_PLUCODE AS INTEGER), 9),"
                    " S_YSALE_COST = MOD(CAST(S_PLUCODE AS INTEGER), 9) * 2, S_RECEIVE = 5, S_YRECEIVE = 5,"
                    " S_STKTAKE_FLAG = 'Y'");
    db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_LMTH");
    db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT_LYR");
    db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT");
}

// At full size making the data takes longer than the pass; a run stopped by a
// time limit then tells from this line how long its timed part had run.
void startedNote()
{
    std::fprintf(stderr, "timed part started at %s\n",
                 qPrintable(QDateTime::currentDateTimeUtc().toString("HH:mm:ss")));
}

double firstRead()
{
    QElapsedTimer t;
    t.start();
    db::scalar(stk(), "SELECT COUNT(*) FROM STK_MOVEMENT");
    return t.nsecsElapsed() / 1e9;
}

void closing(benchmark::State &state, stock::ClosingKind kind)
{
    const Size size = sizeOf(state);
    makeBalances(size);
    double read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sameStart();
        startedNote();
        state.ResumeTiming();
        period::ClosingPass p;
        p.kind = kind;
        p.stores = stores(size.stores);
        p.closing = QDate(2026, 1, 31);
        p.purgeUntil = period::PurgeUntilDate(p.closing, 18);
        p.today = QDate(2026, 2, 1);
        p.switchOn = [](const QString &) { return false; };
        period::RunClosingPass({stk(), his()}, p, [] { return QStringLiteral("bench"); });
        state.PauseTiming();
        read = firstRead();
        state.ResumeTiming();
    }
    state.counters["first_read_s"] = read;
    state.SetItemsProcessed(state.iterations() * int64_t(size.items) * size.stores);
}

// The statements of the pass, run directly in one transaction over both
// databases (a snapshot, as the pass's, or read committed), without the
// observer or the period rows.
void raw(benchmark::State &state, stock::ClosingKind kind, bool readCommitted = false)
{
    const Size size = sizeOf(state);
    makeBalances(size);
    const QStringList all = stores(size.stores);
    QVariantList v;
    for (const QString &s : all)
        v << s;
    const QString in = stock::BoundList(all.size());
    double read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sameStart();
        startedNote();
        state.ResumeTiming();
        std::optional<db::Transaction> tx;
        tx.emplace(std::vector<db::Database>{stk(), his()},
                   readCommitted ? db::Isolation::ReadCommitted : db::Isolation::Snapshot);
        stock::ClearSnapshot(stk(), kind, all);
        stock::CopySnapshot(stk(), kind, all);
        stock::RollOver(stk(), kind, all);
        if (kind == stock::ClosingKind::Month) {
            db::exec(his(), "DELETE FROM MAS_STOCK_TAKE WHERE M_CODE IN " + in, v);
            stock::SettleCountedSerials(stk(), all, QDate(2026, 1, 31), QDate(2026, 2, 1));
        }
        tx->commit();
        state.PauseTiming();
        read = firstRead();
        state.ResumeTiming();
    }
    state.counters["first_read_s"] = read;
    state.SetItemsProcessed(state.iterations() * int64_t(size.items) * size.stores);
}

void BM_MonthEndTogether(benchmark::State &state) { closing(state, stock::ClosingKind::Month); }
void BM_MonthEndRawStatements(benchmark::State &state) { raw(state, stock::ClosingKind::Month); }
void BM_MonthEndRawReadCommitted(benchmark::State &state) { raw(state, stock::ClosingKind::Month, true); }
void BM_YearEndTogether(benchmark::State &state) { closing(state, stock::ClosingKind::Year); }
void BM_YearEndRawStatements(benchmark::State &state) { raw(state, stock::ClosingKind::Year); }

// ---- archive ---------------------------------------------------------------------------------

const QString LineColumns = QStringLiteral(
    "SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLUNO, SDTL_PLULINKID, SDTL_SHORTDESC, SDTL_QTY,"
    " SDTL_UOM, SDTL_NETPRICE, SDTL_DISCAMT, SDTL_DISCSUBTOTAL, SDTL_UNITCOST, SDTL_ITEMTYPE, SDTL_STATUS,"
    " SDTL_UPDATE, SDTL_CLOSEDATE, SDTL_DATETIME, SDTL_OPENMEMB_TYPE, SDTL_TRANSNO_RF, SDTL_STK_GROUP");

void makeLines(int lines)
{
    db::exec(stk(), "DELETE FROM POS_SALESDTL");
    db::Transaction tx(stk());
    const QDate first(2018, 1, 1);
    for (int n = 0; n < lines; ++n) {
        const QDateTime close = first.addDays(n % Dates).startOfDay();
        db::exec(stk(),
                 "INSERT INTO POS_SALESDTL (SDTL_STORE, SDTL_CTRNO, SDTL_TRANSNO, SDTL_SEQNO, SDTL_PLUNO,"
                 " SDTL_PLULINKID, SDTL_SHORTDESC, SDTL_QTY, SDTL_NETPRICE, SDTL_UNITCOST, SDTL_ITEMTYPE,"
                 " SDTL_STATUS, SDTL_UPDATE, SDTL_CLOSEDATE, SDTL_DATETIME) VALUES ('A', 'C1', ?, ?, ?, ?, 'item', 1,"
                 " 10, 2, 'NM', 'NS', 'T', ?, ?)",
                 {n / 5, n % 5, QString::number(n % 5000), QString::number(n % 5000), close, close});
    }
    tx.commit();
    db::scalar(stk(), "SELECT COUNT(*) FROM POS_SALESDTL");
}

period::ArchiveSetup archiveSetup()
{
    testsupport::TestEnv &e = bench::env();
    const QString zero = e.path("zero");
    if (!QDir(zero).exists()) {
        QDir().mkpath(zero);
        QFile::copy(testsupport::TestEnv::templateFolder() + "/DRAVLIN_STK.FDB", zero + "/ZeroStk.fdb");
        QFile::copy(testsupport::TestEnv::templateFolder() + "/DRAVLIN_HIS.FDB", zero + "/ZeroHis.fdb");
    }
    period::ArchiveSetup a;
    a.on = true;
    a.root = e.path("purge");
    a.templates = zero;
    a.schemaDir = DRAVLIN_SCHEMA_DIR;
    return a;
}

void BM_ArchiveAndPurgeLines(benchmark::State &state)
{
    const period::ArchiveSetup archive = archiveSetup();
    for (auto _ : state) {
        state.PauseTiming();
        forgetClosings();
        QDir(archive.root).removeRecursively();
        makeLines(int(state.range(0)));
        state.ResumeTiming();
        period::ClosingPass p;
        p.stores = {"A"};
        p.closing = QDate(2020, 1, 31);
        p.purgeUntil = period::PurgeUntilDate(p.closing, 18);
        p.today = QDate(2020, 2, 1);
        p.switchOn = [](const QString &key) { return key == "FRONT_POS_SALES_TRANSACTION"; };
        p.archive = archive;
        period::RunClosingPass({stk(), his()}, p, [] { return QStringLiteral("bench"); });
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same rows read date by date and written with one prepared plain
// insert each into a fresh yearly file, then deleted from the live table.
void BM_RawArchiveInserts(benchmark::State &state)
{
    const period::ArchiveSetup archive = archiveSetup();
    for (auto _ : state) {
        state.PauseTiming();
        QDir(archive.root).removeRecursively();
        makeLines(int(state.range(0)));
        QDir().mkpath(archive.root + "/2018");
        const QString file = archive.root + "/2018/PosStk.fdb";
        QFile::copy(archive.templates + "/ZeroStk.fdb", file);
        state.ResumeTiming();
        db::Database a = db::connectDirect("CoRawArchive", file);
        const QDate first(2018, 1, 1);
        QStringList marks;
        for (int i = 0; i < LineColumns.count(',') + 1; ++i)
            marks << "?";
        const QString insert = "INSERT INTO POS_SALESDTL (" + LineColumns + ") VALUES (" + marks.join(", ") + ")";
        for (int d = 0; d < Dates; ++d) {
            const std::vector<db::Row> rows =
                db::rows(stk(), "SELECT " + LineColumns + " FROM POS_SALESDTL WHERE SDTL_CLOSEDATE = ? AND SDTL_STORE IN (?)",
                         {first.addDays(d).startOfDay(), "A"});
            db::Transaction t(a);
            for (const db::Row &r : rows)
                db::exec(a, insert, r);
            t.commit();
        }
        db::exec(stk(), "DELETE FROM POS_SALESDTL WHERE SDTL_CLOSEDATE <= ? AND SDTL_STORE IN (?)",
                 {QDate(2018, 7, 31).startOfDay(), "A"});
        db::disconnect("CoRawArchive");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// a small case (ends in moments) and the full one
void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"items", "stores"})->Args({1000, 5})->Args({Items, Stores});
}

BENCHMARK(BM_MonthEndTogether)->Apply(sizes)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MonthEndRawStatements)->Apply(sizes)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MonthEndRawReadCommitted)->Apply(sizes)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_YearEndTogether)->Apply(sizes)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_YearEndRawStatements)->Apply(sizes)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ArchiveAndPurgeLines)->ArgName("lines")->Arg(3000)->Arg(Lines)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RawArchiveInserts)->ArgName("lines")->Arg(3000)->Arg(Lines)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
