// The price-level import: a CSV file (half of its lines meeting a price row
// already there, so those prices change and are logged) read into the work
// table and written in one transaction.
//
// Sizes from the environment. By default a quick run (5,000 lines over a
// master of 20,000 items, under a minute); the full size, whose target for
// the whole import is under 10 s, 50,000 lines over 200,000 items:
//   PRICEIMPORT_BENCH_ITEMS=200000 PRICEIMPORT_BENCH_LINES=50000 build/bench/priceimport_bench
#include "bench/BenchEnv.h"
#include "items/PriceImport.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/items/ItemCatalogue.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

const int CatalogueItems = bench::setting("PRICEIMPORT_BENCH_ITEMS", 20000);
const int FileLines = std::min(CatalogueItems, bench::setting("PRICEIMPORT_BENCH_LINES", 5000));

QString itemCode(int i)
{
    return QString("I%1").arg(i, 6, 10, QChar('0'));
}

void fill()
{
    static bool filled = false;
    if (filled)
        return;
    testsupport::TestEnv &env = bench::env();
    db::Database app = env.db("POSAPP");
    GENERAL_ROUNDING_CALCULATION = true;
    AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    testsupport::FillItemCatalogue(app, env.db("POSSTK"), CatalogueItems, "S001");
    // the wholesale level measures against the warehouse cost
    db::exec(app, "UPDATE MAS_STOCK SET M_LOCALCOST = M_UNITCOST - 0.25");
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('RETAIL', 'Retail', 'U')");
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('WHOLE', 'Wholesale', 'W')");
    // every other item of the file has its retail row already
    db::execSql(app, QString(R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE C VARCHAR(15);
BEGIN
  WHILE (I < %1) DO BEGIN
    C = 'I' || LPAD(:I, 6, '0');
    INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY, M_MIX_MATCH)
    VALUES (:C, :C, :C || '-' || :C, 'RETAIL', 1, 1, 1, 'N');
    I = I + 2;
  END
END)").arg(FileLines));
    filled = true;
}

// The file: header, then one line per item (retail, every fifth wholesale),
// prices differing from run to run.
QString writeFile(int run)
{
    const QString path = QDir(bench::env().appPath()).filePath("prices.csv");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray text = "CODE,PRICE,LEVEL\r\n";
    for (int i = 0; i < FileLines; ++i)
        text += (itemCode(i) + "," + QString::number(10 + run + i % 7 + 0.25) + "," +
                 (i % 5 == 4 ? "WHOLE" : "RETAIL") + "\r\n")
                    .toLatin1();
    f.write(text);
    return path;
}

priceimport::WriterContext context()
{
    priceimport::WriterContext c;
    c.app = bench::env().db("POSAPP");
    c.his = bench::env().db("POSHIS");
    c.user = "BENCH";
    c.now = QDateTime::currentDateTime();
    c.rounding = pricemath::Rounding::FromSettings();
    return c;
}

void BM_PriceImport(benchmark::State &state)
{
    fill();
    const QString folder = priceimport::WorkTable::Folder(bench::env().appPath(), "BENCH");
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = writeFile(++run);
        state.ResumeTiming();
        const QStringList lines = priceimport::ReadLines(path);
        auto work = priceimport::WorkTable::Create(folder);
        priceimport::LoadPriceLines(context().app, lines, *work);
        const int written =
            priceimport::WritePrices(context(), priceimport::Kind::Price, work->Rows(priceimport::Filter::All));
        if (written != FileLines) {
            state.SkipWithError("not every line was written");
            break;
        }
    }
}

// The first half alone: the file into the work table.
void BM_PriceImportLoadOnly(benchmark::State &state)
{
    fill();
    const QString folder = priceimport::WorkTable::Folder(bench::env().appPath(), "BENCH");
    const QString path = writeFile(0);
    for (auto _ : state) {
        auto work = priceimport::WorkTable::Create(folder);
        priceimport::LoadPriceLines(context().app, priceimport::ReadLines(path), *work);
        benchmark::DoNotOptimize(work->Count(priceimport::Filter::Pass));
    }
}

} // namespace

BENCHMARK(BM_PriceImport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PriceImportLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
