// Report engine speed: a master listing of 10,000 rows laid out and written
// to PDF (the whole path a user's Print to PDF takes), and layout alone.
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "bench/BenchEnv.h"

#include <QApplication>
#include "platform/db/Sql.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Rows = 10000;

testsupport::TestEnv &env()
{
    return bench::env();
}

db::Database listingDb()
{
    static bool built = false;
    db::Database db = env().db("POSTMP");
    if (!built) {
        db::runScript(db, R"(
CREATE TABLE BENCH_GROUP (
  M_CODE  VARCHAR(10) NOT NULL PRIMARY KEY,
  M_DESC  VARCHAR(40),
  M_ODESC VARCHAR(40),
  M_QTY   NUMERIC(15,3)
);
)");
        db::Transaction tx(db);
        for (int i = 1; i <= Rows; ++i)
            db::exec(db, "INSERT INTO BENCH_GROUP (M_CODE, M_DESC, M_ODESC, M_QTY) VALUES (?, ?, ?, ?)",
                     {QString("SG%1").arg(i, 5, 10, QChar('0')), QString("Store group description %1").arg(i),
                      QString("Other description %1").arg(i), i * 1.25});
        tx.commit();
        built = true;
    }
    return db;
}

report::Template listing()
{
    return report::defaultListing("Store Group Listing",
                                  {{"M_CODE", "CODE", 25, QString(), report::Align::Left},
                                   {"M_DESC", "DESCRIPTION", 60, QString(), report::Align::Left},
                                   {"M_ODESC", "OTHER DESCRIPTION", 60, QString(), report::Align::Left},
                                   {"M_QTY", "QUANTITY", 30, "#,##0.000", report::Align::Right}});
}

void BM_Listing10kToPdf(benchmark::State &state)
{
    db::Database db = listingDb();
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        db::Table t(db, "BENCH_GROUP");
        t.setIndexFieldNames("M_CODE");
        t.open();
        report::Report r(listing(), &t);
        r.setLabel("ppLblName", "ACME RETAIL");
        r.renderPdf(dir.path() + "/listing.pdf");
        pages = r.pageCount();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Listing10kToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Listing10kLayoutOnly(benchmark::State &state)
{
    db::Database db = listingDb();
    db::Table t(db, "BENCH_GROUP");
    t.setIndexFieldNames("M_CODE");
    t.open();
    for (auto _ : state) {
        report::Report r(listing(), &t);
        benchmark::DoNotOptimize(r.pageCount());
    }
}
BENCHMARK(BM_Listing10kLayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
