// Dataset layer speed: opening a large table by key, and writing many rows
// through Table Append/Post and Query parameters against raw prepared
// statements, each in one transaction. The write runs are repeated and run in
// a random order mixed with each other, so that the layer's and the raw
// runs meet the same conditions and their ratio is fair.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "bench/BenchEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int BigRows = 200000;
constexpr int WriteRows = 100000;

testsupport::TestEnv &env()
{
    return bench::env();
}

db::Database bigDb()
{
    static bool built = false;
    db::Database db = env().db("POSTMP");
    if (!built) {
        db::runScript(db, R"(
CREATE TABLE BENCH_BIG (
  B_ID    INTEGER NOT NULL PRIMARY KEY,
  B_CODE  VARCHAR(12) NOT NULL,
  B_NAME  VARCHAR(40),
  B_PRICE NUMERIC(15,2),
  B_QTY   INTEGER
);
)");
        db::execSql(db, QString(R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < %1) DO BEGIN
    INSERT INTO BENCH_BIG VALUES (:I, 'C' || :I, 'Item number ' || :I, :I * 0.25, MOD(:I, 97));
    I = I + 1;
  END
END)").arg(BigRows));
        built = true;
    }
    return db;
}

double peakRssMb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_OpenTable200kFirst50(benchmark::State &state)
{
    db::Database db = bigDb();
    qint64 rows = 0;
    for (auto _ : state) {
        db::Table t(db, "BENCH_BIG");
        t.open();
        for (int i = 0; i < 50 && !t.eof(); ++i) {
            benchmark::DoNotOptimize(t.field(1).asString());
            t.next();
        }
        rows = t.rowsFetched();
    }
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["rows_fetched"] = double(rows);
}
BENCHMARK(BM_OpenTable200kFirst50)->Unit(benchmark::kMillisecond);

// A fresh empty table for each write run.
db::Database freshWriteTable()
{
    db::Database db = env().db("POSSYS");
    QSqlQuery q(db);
    q.exec("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'BENCH_WRITE'");
    if (q.next() && q.value(0).toInt() > 0) {
        q.finish();
        db::execSql(db, "DROP TABLE BENCH_WRITE");
    }
    db::runScript(db, R"(
CREATE TABLE BENCH_WRITE (
  W_ID    INTEGER NOT NULL PRIMARY KEY,
  W_CODE  VARCHAR(12) NOT NULL,
  W_NAME  VARCHAR(40),
  W_PRICE NUMERIC(15,2)
);
)");
    return db;
}

void BM_Write100kTableAppendPost(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        db::Database db = freshWriteTable();
        db::Table t(db, "BENCH_WRITE");
        t.open();
        state.ResumeTiming();
        db::Transaction tx(db);
        for (int i = 0; i < WriteRows; ++i) {
            t.append();
            t["W_ID"].setValue(i);
            t["W_CODE"].setValue(QString::number(i));
            t["W_NAME"].setValue("Row");
            t["W_PRICE"].setValue(i * 0.5);
            t.post();
        }
        tx.commit();
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(WriteRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Write100kTableAppendPost)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4);

void BM_Write100kQueryParams(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        db::Database db = freshWriteTable();
        db::Query q(db, "INSERT INTO BENCH_WRITE (W_ID, W_CODE, W_NAME, W_PRICE) VALUES (:ID, :CODE, :NAME, :PRICE)");
        state.ResumeTiming();
        db::Transaction tx(db);
        for (int i = 0; i < WriteRows; ++i) {
            q.paramByName("ID").setValue(i);
            q.paramByName("CODE").setValue(QString::number(i));
            q.paramByName("NAME").setValue("Row");
            q.paramByName("PRICE").setValue(i * 0.5);
            q.execSql();
        }
        tx.commit();
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(WriteRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Write100kQueryParams)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4);

void BM_Write100kRawPrepared(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        db::Database db = freshWriteTable();
        state.ResumeTiming();
        db::Transaction tx(db);
        QSqlQuery q(db);
        q.prepare("INSERT INTO BENCH_WRITE (W_ID, W_CODE, W_NAME, W_PRICE) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < WriteRows; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, QString::number(i));
            q.bindValue(2, "Row");
            q.bindValue(3, i * 0.5);
            if (!q.exec())
                state.SkipWithError(q.lastError().text().toStdString().c_str());
        }
        q.finish();
        tx.commit();
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(WriteRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Write100kRawPrepared)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv, bench::Order::RandomInterleaving);
}
