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

// Times the report engine on a listing of 10,000 rows, with and without writing the PDF, and the
// reading of large report templates. Both listing benchmarks take their rows from listingDb(),
// which fills the table once, and their design from listing(). The template benchmark needs no
// database: it parses text generated by manyDetailReports.
constexpr int Rows = 10000;

testsupport::TestEnv &env()
{
    return bench::env();
}

// Creates and fills the table on the first call only; later calls just return the database.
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
        // One transaction for all rows, opened after the script because the inserts need the table
        // to exist.
        db::Transaction tx(db);
        // Codes are padded to five digits, SG00001 to SG10000, so sorting by M_CODE gives the
        // numeric order.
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
        // The table is opened anew in each pass, so fetching the rows is part of the measured
        // time, unlike in the layout benchmark.
        db::Table t(db, "BENCH_GROUP");
        t.setIndexFieldNames("M_CODE");
        t.open();
        report::Report r(listing(), &t);
        r.setLabel("ppLblName", "ACME RETAIL");
        r.renderPdf(dir.path() + "/listing.pdf");
        // Keeps the count of the last pass; it is shown beside the timing and reveals a change in
        // layout.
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
    // Opened once outside the loop and shared by all passes, so opening is not timed.
    t.open();
    for (auto _ : state) {
        report::Report r(listing(), &t);
        // Only the page count is asked for, so no PDF is written; DoNotOptimize keeps the compiler
        // from dropping the result.
        benchmark::DoNotOptimize(r.pageCount());
    }
}
BENCHMARK(BM_Listing10kLayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading a template of many detail reports, each printed by the main
// detail band: reading grows with their number, not with its square.
QString manyDetailReports(int reports)
{
    // The main band names every detail report before any of them is defined. Each one adds five
    // lines of text, so 1,000 reports make 5,002 lines with the two at the top.
    QString text = "report name=Many\nband kind=detail height=5\n";
    for (int i = 0; i < reports; ++i)
        text += QString("  subreport name=s%1 report=D%1 x=0 y=0 w=10 h=1\n").arg(i);
    for (int i = 0; i < reports; ++i)
        text += QString("detailreport name=D%1 dataset=LINES\n  band kind=detail height=4\n"
                        "    field name=f%1 field=M_CODE x=0 y=0 w=20 h=4\nend\n")
                    .arg(i);
    return text;
}

void BM_ReadTemplateOfManyDetailReports(benchmark::State &state)
{
    const QString text = manyDetailReports(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(report::templateFromText(text, "Many.rtm").subReports.size());
    state.SetComplexityN(state.range(0));
}
// Sizes grow fourfold, so linear reading takes about 4 times as long per step and quadratic
// reading about 16 times. Complexity() fits the curve from the N set in the benchmark.
BENCHMARK(BM_ReadTemplateOfManyDetailReports)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
