// The item listings over a catalogue of 200,000 items with three price rows
// each, from reading the listing's data to the PDF file: "Stock Listing"
// (200,000 rows), "Stock Listing With Price" (200,000 items and their
// 600,000 price rows) and the grouped price listing (600,000 rows). Beside
// each, the report engine's own rate on a plain listing of as many rows read
// from one table, the figure each listing is held to (within 1.2x).
#include "bench/BenchEnv.h"
#include "items/StockListing.h"
#include "items/dm_Stock.h"
#include "platform/db/Query.h"
#include "platform/db/StatementLog.h"
#include "platform/report/Report.h"
#include "pricetools/StockFilterData.h"
#include "shell/Settings.h"
#include "tests/pricetools/ListingCatalogue.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Items = 200000;

QString reportsDir()
{
    return QStringLiteral(DRAVLIN_REPORTS_DIR "/Listing/");
}

ItemSwitches &switches()
{
    static ItemSwitches s;
    return s;
}

TdmStock &module()
{
    static TdmStock *dm = nullptr;
    if (!dm) {
        testsupport::TestEnv &env = bench::env();
        DEFAULT_STORE = "S001";
        QTY_PICTURE = "0.000";
        COS_PICTURE = AMT_PICTURE = RAT_PICTURE = "0.00";
        testsupport::FillListingCatalogue(env.db("POSAPP"), env.db("POSSTK"), Items, DEFAULT_STORE);
        dm = new TdmStock(switches());
        bench::clearBeforeExit([] {
            delete dm;
            dm = nullptr;
        });
    }
    return *dm;
}

double peakMemoryMb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void render(benchmark::State &state, const QString &templateFile, db::Dataset *main,
            const QString &detailName = QString(), db::Dataset *detail = nullptr)
{
    QTemporaryDir dir;
    report::Report r(report::loadTemplate(templateFile), main);
    if (detail)
        r.addDetail(detailName, detail);
    r.setLabel("ppLblName", "Kivo Stores");
    r.setLabel("ppVSort", "Sku Code");
    for (const char *e : {"ppDBTQty", "ppDBTOfQty", "ppDBText8", "ppDBText9", "ppDBText10", "ppDBText11"})
        r.setDisplayFormat(e, QTY_PICTURE);
    r.renderPdf(dir.path() + "/listing.pdf");
    state.counters["pages"] = r.pageCount();
}

void BM_StockListing(benchmark::State &state)
{
    StockListing &L = module().listing();
    for (auto _ : state) {
        const qint64 before = db::statementsRun();
        L.tblList.setOrder(StockListing::ItemOrder("M_PluCode;M_Desc"));
        L.tblList.Open();
        render(state, reportsDir() + "Stock.rtm", &L.tblList.query());
        state.counters["statements"] = double(db::statementsRun() - before);
    }
    state.counters["rows"] = Items;
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_StockListing)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StockListingWithPrice(benchmark::State &state)
{
    StockListing &L = module().listing();
    for (auto _ : state) {
        const qint64 before = db::statementsRun();
        L.tblList.Open();
        L.tblListPrice.Open();
        render(state, reportsDir() + "Stock With Price.rtm", &L.tblList.query(), "ListPrice",
               &L.tblListPrice.query());
        state.counters["statements"] = double(db::statementsRun() - before);
    }
    state.counters["rows"] = Items * 4;
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_StockListingWithPrice)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StockListingGroupedPrice(benchmark::State &state)
{
    TdmStock &dm = module();
    StockFilterData data(dm.CoStockDB, dm.CoStockStkDB, dm.CoStockSysDB);
    for (auto _ : state) {
        const qint64 before = db::statementsRun();
        data.OpenPriceGroup(PriceGrouping::Brand, false, FilterRanges());
        render(state, reportsDir() + "Stock With Price Group.rtm", &data.qryStkPriceR);
        state.counters["statements"] = double(db::statementsRun() - before);
    }
    state.counters["rows"] = Items * 3;
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_StockListingGroupedPrice)->Unit(benchmark::kMillisecond)->Iterations(1);

// The engine's own rate: a plain listing of `rows` rows of one table.
void BM_EnginePlainListing(benchmark::State &state)
{
    TdmStock &dm = module();
    const int rows = int(state.range(0));
    for (auto _ : state) {
        db::Query q(dm.CoStockDB,
                    rows <= Items ? QStringLiteral("SELECT FIRST %1 M_PLULINKID, M_LEVEL, M_PRICE, M_QTY FROM MAS_STOCK_PRICE "
                                                   "ORDER BY M_PLULINKID, M_LEVEL").arg(rows)
                                  : QStringLiteral("SELECT M_PLULINKID, M_LEVEL, M_PRICE, M_QTY FROM MAS_STOCK_PRICE "
                                                   "ORDER BY M_PLULINKID, M_LEVEL"));
        q.open();
        QTemporaryDir dir;
        report::Report r(report::defaultListing("Price Rows", {{"M_PLULINKID", "ITEM", 60},
                                                               {"M_LEVEL", "LEVEL", 20},
                                                               {"M_PRICE", "PRICE", 30, "0.00", report::Align::Right},
                                                               {"M_QTY", "QTY", 30, "0.000", report::Align::Right}}),
                         &q);
        r.renderPdf(dir.path() + "/plain.pdf");
        state.counters["pages"] = r.pageCount();
    }
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_EnginePlainListing)->Arg(Items)->Arg(Items * 3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
