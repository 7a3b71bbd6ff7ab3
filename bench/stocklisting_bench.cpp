// The item listings over a catalogue of items with three price rows each,
// from reading the listing's data to the PDF file: "Stock Listing" (a row
// an item), "Stock Listing With Price" (the items and their price rows) and
// the grouped price listing (a row a price row), each read
// as the filter window and the listing dialog read it (the filter leaves the
// datasets closed, the dialog opens them once with the columns its template
// prints). Beside them the report
// engine's own run of as many rows and printed columns read from one query
// with nothing computed (BM_EngineReference/0, /1, /2), the figure each
// listing is held to (within 1.2x).
//
// Counters: CPU time of starting the statement (open_cpu_ms: a grouped
// listing's rows are sorted by the server there, before the first is read;
// walking the items by an index on (group, key) instead, with their price
// rows joined, moved more time into reading the rows than it saved there at
// 200,000 items, through the items' and price rows' pages read out of order),
// of reading the rows, laying out and painting, the statements sent, and the
// peak memory of each benchmark (started anew for each). Each listing prints
// with the display formats its dialog sets.
//
// Size from the environment. By default a quick run over 20,000 items (the
// binary within a minute or two); the full size, 200,000 items, each
// listing beside its reference in a fresh process:
//   DRAVLIN_LISTING_ITEMS=200000 scripts/bench-fresh build/bench/stocklisting_bench
//     'BM_StockListing/' 'BM_EngineReference/0/'   (one command line)
// DRAVLIN_LISTING_PDF_DIR keeps the PDFs in that folder.
#include "bench/BenchEnv.h"
#include "items/StockListing.h"
#include "items/dm_Stock.h"
#include "platform/db/Query.h"
#include "platform/db/StatementLog.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "pricetools/StockFilterData.h"
#include "pricetools/dlg_StockDoc.h"
#include "shell/Settings.h"
#include "tests/pricetools/ListingCatalogue.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <memory>

namespace {

const int Items = bench::setting("DRAVLIN_LISTING_ITEMS", 20000);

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
        DerivePictureDigits();   // the rounding digits follow the pictures, as at sign-in
        testsupport::FillListingCatalogue(env.db("POSAPP"), env.db("POSSTK"), Items, DEFAULT_STORE);
        dm = new TdmStock(switches());
        // The first PDF of a process loads the font database: done here, so
        // that no run pays for it and the runs compare alike.
        QTemporaryDir dir;
        report::Report warm(report::defaultListing("Warm", {{"M_PLUCODE", "PLU CODE", 24}}), nullptr);
        warm.renderPdf(dir.path() + "/warm.pdf");
        bench::clearBeforeExit([] {
            delete dm;
            dm = nullptr;
        });
    }
    return *dm;
}

// A figure of /proc/self/status in MB: VmHWM the peak, VmRSS the present.
double statusMb(const char *key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double peakMemoryMb()
{
    return statusMb("VmHWM:");
}

// Starts the peak memory anew, so that each benchmark of one process
// reports its own.
void resetPeakMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);   // what earlier runs freed goes back to the system first
#endif
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Renders the listing, with the process CPU time of each step as counters:
// reading the rows, laying out the pages and painting the PDF. A listing
// (`dialog` names its dialog class) gets the display formats its dialog sets
// at print; the engine's reference keeps those of its columns.
void render(benchmark::State &state, report::Template tpl, db::Dataset *main, const char *dialog = nullptr,
            const QString &detailName = QString(), db::Dataset *detail = nullptr)
{
    QTemporaryDir dir;
    double t = cpuMs();
    main->recordCount();
    if (detail)
        detail->recordCount();
    state.counters["read_cpu_ms"] = cpuMs() - t;
    report::Report r(std::move(tpl), main);
    if (detail)
        r.addDetail(detailName, detail);
    r.setLabel("ppLblName", "Kivo Stores");
    r.setLabel("ppVSort", "Sku Code");
    if (dialog) {
        const StockListingDef &def = StockListingDefOf(QLatin1String(dialog));
        for (const auto &[names, picture] : {std::pair{&def.qty, QTY_PICTURE}, std::pair{&def.cos, COS_PICTURE},
                                             std::pair{&def.amt, AMT_PICTURE}, std::pair{&def.rat, RAT_PICTURE}})
            for (const QString &e : *names)
                r.setDisplayFormat(e, picture);
    }
    t = cpuMs();
    state.counters["pages"] = r.pageCount();
    state.counters["layout_cpu_ms"] = cpuMs() - t;
    // DRAVLIN_LISTING_PDF_DIR keeps the PDFs there, named after the template
    const QString keep = qEnvironmentVariable("DRAVLIN_LISTING_PDF_DIR");
    const QString pdf = keep.isEmpty() ? dir.path() + "/listing.pdf" : keep + "/" + r.templ().name + ".pdf";
    t = cpuMs();
    r.renderPdf(pdf);
    state.counters["paint_cpu_ms"] = cpuMs() - t;
}

void BM_StockListing(benchmark::State &state)
{
    StockListing &L = module().listing();
    resetPeakMemory();
    for (auto _ : state) {
        const qint64 before = db::statementsRun();
        L.tblList.setOrder(StockListing::ItemOrder("M_PluCode;M_Desc"));
        // as the filter and the listing dialog do: closed by the filter, then
        // opened once with the columns the template prints
        L.tblList.Close();
        const report::Template tpl = report::loadTemplate(reportsDir() + "Stock.rtm");
        L.tblList.OpenWith(report::fieldsUsed(tpl));
        render(state, tpl, &L.tblList.query(), "TdlgStockDoc");
        state.counters["statements"] = double(db::statementsRun() - before);
    }
    state.counters["rows"] = Items;
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_StockListing)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StockListingWithPrice(benchmark::State &state)
{
    StockListing &L = module().listing();
    resetPeakMemory();
    for (auto _ : state) {
        const qint64 before = db::statementsRun();
        L.tblList.Close();
        L.tblListPrice.Close();
        const report::Template tpl = report::loadTemplate(reportsDir() + "Stock With Price.rtm");
        L.tblList.OpenWith(report::fieldsUsed(tpl));
        L.tblListPrice.OpenWith(report::fieldsUsed(tpl, "ListPrice"));
        render(state, tpl, &L.tblList.query(), "TdlgStockDocP", "ListPrice", &L.tblListPrice.query());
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
    resetPeakMemory();
    for (auto _ : state) {
        const qint64 before = db::statementsRun();
        const double t = cpuMs();
        data.PreparePriceGroup(PriceGrouping::Brand, false, FilterRanges());
        const report::Template tpl = report::loadTemplate(reportsDir() + "Stock With Price Group.rtm");
        data.NarrowPriceGroup(report::fieldsUsed(tpl));
        // the statement's start: the server sorts the rows by their group here
        state.counters["open_cpu_ms"] = cpuMs() - t;
        render(state, tpl, &data.qryStkPriceR, "TdlgStockPriceR");
        state.counters["statements"] = double(db::statementsRun() - before);
    }
    state.counters["rows"] = Items * 3;
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_StockListingGroupedPrice)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peak memory of the grouped price listing on each way it reaches the
// user: /0/x written to a PDF file (the preview's export), /1/x printed (a
// printer set to a PDF file, as the print dialog leaves it without a
// printer), /2/x previewed (its first page shown, then its last). x: the
// pages kept for every output of the report (1) or laid out anew for each
// (0, the program's default setting). Each in a fresh process at the full
// size for its own peak:
//   DRAVLIN_LISTING_ITEMS=100000 build/bench/stocklisting_bench
//     --benchmark_filter='BM_GroupedPriceListingPeak/2/0$'
void BM_GroupedPriceListingPeak(benchmark::State &state)
{
    const int way = int(state.range(0));
    TdmStock &dm = module();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    // the process before the listing: the catalogue made, the engine's caches
    state.counters["before_MB"] = statusMb("VmRSS:");
    StockFilterData data(dm.CoStockDB, dm.CoStockStkDB, dm.CoStockSysDB);
    data.PreparePriceGroup(PriceGrouping::Brand, false, FilterRanges());
    const report::Template tpl = report::loadTemplate(reportsDir() + "Stock With Price Group.rtm");
    data.NarrowPriceGroup(report::fieldsUsed(tpl));
    data.qryStkPriceR.recordCount();   // the rows read: what follows is the report's own
    QTemporaryDir dir;
    resetPeakMemory();
    // with the listing's rows read
    const double startMb = peakMemoryMb();
    for (auto _ : state) {
        report::Report r(tpl, &data.qryStkPriceR);
        r.setCachePages(state.range(1) != 0);
        r.setLabel("ppLblName", "Kivo Stores");
        r.setLabel("ppVSort", "Sku Code");
        const StockListingDef &def = StockListingDefOf(QLatin1String("TdlgStockPriceR"));
        for (const auto &[names, picture] : {std::pair{&def.qty, QTY_PICTURE}, std::pair{&def.cos, COS_PICTURE},
                                             std::pair{&def.amt, AMT_PICTURE}, std::pair{&def.rat, RAT_PICTURE}})
            for (const QString &e : *names)
                r.setDisplayFormat(e, picture);
        // DRAVLIN_LISTING_PDF_DIR keeps the PDFs there, named after the case
        const QString keep = qEnvironmentVariable("DRAVLIN_LISTING_PDF_DIR");
        const QString pdf = keep.isEmpty() ? dir.path() + "/listing.pdf"
                                           : QStringLiteral("%1/Grouped %2-%3.pdf").arg(keep).arg(way).arg(state.range(1));
        if (way == 0) {
            r.renderPdf(pdf);
        } else if (way == 1) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            if (!r.print(printer)) {
                state.SkipWithError("printing failed");
                return;
            }
        } else {
            report::PreviewWindow w(r);
            w.show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(w.grabPage(800));
            w.last();
            QApplication::processEvents();
            benchmark::DoNotOptimize(w.grabPage(800));
            state.counters["shown_page"] = w.page() + 1;
        }
        state.counters["pages"] = r.pageCount();
        if (way < 2)
            state.counters["pdf_MB"] = QFileInfo(pdf).size() / 1048576.0;
    }
    if (state.counters["pages"] < 2)
        state.SkipWithError("the listing printed fewer than two pages");
    state.counters["rows"] = data.qryStkPriceR.recordCount();
    state.counters["start_MB"] = startMb;
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_GroupedPriceListingPeak)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The engine's own rate: a plain listing of the same number of rows and
// printed columns, read from one table with nothing computed. "Stock" is
// held to /0 (the plain listing's 8 columns of its 200,000 items), "Stock
// With Price" to /1 (8 columns of the 600,000 price rows, compared per row
// printed: its item lines print 4) and the grouped listing to /2 (12
// columns of the 600,000 price rows with their items' code, description,
// attribute and size, as it prints them, without its groups).
void BM_EngineReference(benchmark::State &state)
{
    using report::Align;
    struct Reference {
        const char *select;   // the columns and the table
        int rows;
        std::vector<report::Column> columns;
    };
    const Reference refs[] = {
        {"SELECT M_PLUCODE, M_DESC, M_ORDQTY, M_NORMLEVEL, M_MINLEVEL, M_MAXLEVEL, M_DISCOUNT, M_ACTIVE "
         "FROM MAS_STOCK ORDER BY M_PLUCODE",
         Items,
         {{"M_PLUCODE", "PLU CODE", 24}, {"M_DESC", "DESCRIPTION", 50},
          {"M_ORDQTY", "REORD", 15, "0.000", Align::Right}, {"M_NORMLEVEL", "NORM", 15, "0.000", Align::Right},
          {"M_MINLEVEL", "MIN", 15, "0.000", Align::Right}, {"M_MAXLEVEL", "MAX", 15, "0.000", Align::Right},
          {"M_DISCOUNT", "DISC", 10}, {"M_ACTIVE", "ACTIVE", 11}}},
        {"SELECT M_LEVEL, M_QTY, M_OFQTY, M_PRICE, M_PROFIT, M_MARKUP, M_MARKDOWN "
         "FROM MAS_STOCK_PRICE ORDER BY M_PLULINKID, M_LEVEL",
         Items * 3,
         {{"M_LEVEL", "LEVEL", 16}, {"M_PRICE", "COST", 22, "0.00", Align::Right},
          {"M_QTY", "QTY", 18, "0.000", Align::Right}, {"M_OFQTY", "OF QTY", 18, "0.000", Align::Right},
          {"M_PRICE", "PRICE", 24, "0.00", Align::Right}, {"M_PROFIT", "PROFIT", 24, "0.00", Align::Right},
          {"M_MARKUP", "MARKUP", 22, "0.00", Align::Right}, {"M_MARKDOWN", "MARKDOWN", 22, "0.00", Align::Right}}},
        {"SELECT LVL.M_LEVEL, STK.M_UNITCOST, LVL.M_QTY, STK.M_PLUCODE, STK.M_DESC, STK.M_COLOR, STK.M_SIZE, "
         "LVL.M_OFQTY, LVL.M_PRICE, LVL.M_PROFIT, LVL.M_MARKUP, LVL.M_MARKDOWN "
         "FROM MAS_STOCK_PRICE LVL JOIN MAS_STOCK STK ON STK.M_PLULINKID = LVL.M_PLULINKID "
         "ORDER BY LVL.M_PLULINKID, LVL.M_LEVEL",
         Items * 3,
         {{"M_LEVEL", "LEVEL", 16}, {"M_UNITCOST", "COST", 22, "0.00", Align::Right},
          {"M_QTY", "QTY", 16, "0.000", Align::Right}, {"M_PLUCODE", "PLU CODE", 26},
          {"M_DESC", "DESCRIPTION", 60}, {"M_COLOR", "ATTR", 16}, {"M_SIZE", "SIZE", 16},
          {"M_OFQTY", "OF QTY", 16, "0.000", Align::Right}, {"M_PRICE", "PRICE", 22, "0.00", Align::Right},
          {"M_PROFIT", "PROFIT", 22, "0.00", Align::Right}, {"M_MARKUP", "M.UP", 14, "0.00", Align::Right},
          {"M_MARKDOWN", "M.DOWN", 14, "0.00", Align::Right}}},
    };
    const Reference &ref = refs[state.range(0)];
    TdmStock &dm = module();
    resetPeakMemory();
    for (auto _ : state) {
        const double t = cpuMs();
        db::Query q(dm.CoStockDB, QLatin1String(ref.select));
        q.open();
        state.counters["open_cpu_ms"] = cpuMs() - t;
        render(state, report::defaultListing(QStringLiteral("Reference %1").arg(state.range(0)), ref.columns), &q);
    }
    state.counters["rows"] = ref.rows;
    state.counters["columns"] = double(ref.columns.size());
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_EngineReference)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
