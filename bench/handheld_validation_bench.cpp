// Handheld data files of 100,000 records against an item master of 200,000
// items with 50,000 extra barcodes, every item counted in store S01:
//  - validation (file read, maps read once, every record resolved and tested,
//    the states written back at once): a return outwards file with code kind
//    "Z" and the not-enough test on, and a stock-take file with code kind "Z";
//  - OK into a held stock take by both paths: code kind "P" through the data
//    module's lines (arg 0) and all codes with direct rows (arg 1).
// Targets: validation under 5 s, posting under 10 s.
//
//   build/bench/handheld_validation_bench --benchmark_filter=Handheld
#include "HandheldBenchData.h"

#include "documents/OpenDocuments.h"
#include "platform/db/Sql.h"
#include "platform/files/DbfTable.h"
#include "shell/Settings.h"
#include "stocktake/HandheldPosting.h"
#include "stocktake/StockTakeKind.h"
#include "stocktake/dm_StockTake.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

constexpr int Items = 200000;
constexpr int ExtraBarcodes = 50000;
constexpr int Records = 100000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

constexpr auto code = bench::HandheldCode;

constexpr auto folder = bench::HandheldFolder;

// A pristine data file: record i scans item i * 2 by SKU code, barcode, ALU
// or extra barcode in turn (all codes), or by SKU code only.
QString makeFile(const QString &name, bool skuOnly)
{
    const QString path = files::DbfTable::copyTemplate(folder(), name);
    files::DbfTable t(path);
    for (int i = 0; i < Records; ++i) {
        const int item = (i * 2) % Items;
        QString c = code(item);
        if (!skuOnly) {
            switch (i % 4) {
            case 1: c = "9" + code(item); break;
            case 2: c = "A" + code(item); break;
            case 3: c = "X" + code((i / 4) % ExtraBarcodes * 4); break;
            }
        }
        const int n = t.appendRecord();
        t.writeString(n, "CODE", c);
        t.writeNumber(n, "QUANTITY", 1);
        t.writeString(n, "UPDATED", "N");
    }
    t.close();
    return path;
}

void copyOver(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile::copy(from, to);
}

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    stocktake::RegisterStockTakeKind();
    handheld::RegisterPostingBranch("T", handheld::StockTakeBranch());
    bench::UseStores();
    db::Transaction tx({appDb(), stkDb()});
    for (int i = 0; i < Items; ++i) {
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_ALU, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE)"
                 " VALUES (?, '1', ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, 2.5, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'F', 'T')",
                 {code(i), code(i) + "-1", "Item " + code(i), "9" + code(i), "A" + code(i)});
        db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                          " S_AVGCOST, S_STKTAKE_FLAG) VALUES ('S01', ?, '1', ?, 1000, 1.25, 'Y')",
                 {code(i), code(i) + "-1"});
    }
    for (int b = 0; b < ExtraBarcodes; ++b)
        db::exec(appDb(), "INSERT INTO MAS_STOCK_BARCODE (M_BARCODE, M_PLULINKID) VALUES (?, ?)",
                 {"X" + code(b * 4), code(b * 4) + "-1"});
    tx.commit();
    bench::MakeHandheldTemplate(folder() + "/Template.dbf");
    makeFile("pristine-z.dat", false);
    makeFile("pristine-p.dat", true);
}

void validate(benchmark::State &state, const QString &letter)
{
    prepare();
    const QString path = folder() + "/S01.#d" + letter.toLower();
    handheld::ValidationSettings settings;
    settings.codeKind = "Z";
    settings.promptNotEnough = true;
    settings.extension = ".#D" + letter;
    const handheld::ValidationEntry &entry = *handheld::FindValidationEntry(letter);
    for (auto _ : state) {
        state.PauseTiming();
        copyOver(folder() + "/pristine-z.dat", path);
        state.ResumeTiming();
        const handheld::FileValidation v =
            handheld::ValidateFile(entry, appDb(), stkDb(), "S01", path, settings, *handheld::DbaseFiles());
        if (v.outcome.counters.passed != Records)
            state.SkipWithError("not every record passed");
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_HandheldValidateReturnWithStockTest(benchmark::State &state) { validate(state, "E"); }
void BM_HandheldValidateStockTake(benchmark::State &state) { validate(state, "T"); }

void BM_HandheldPostStockTake(benchmark::State &state)
{
    prepare();
    const bool allCodes = state.range(0) != 0;
    TdmStockTake dm(sysDb(), appDb(), stkDb(), bench::env().db("POSHIS"));
    dm.Store = "S01";
    const QString path = folder() + "/S01.#dt";
    handheld::ValidationSettings settings;
    settings.codeKind = allCodes ? "Z" : "P";
    for (auto _ : state) {
        state.PauseTiming();
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER");
        db::exec(stkDb(), "DELETE FROM STK_MLEDGER");
        dm.CurrentId = dm.NewDocument();
        copyOver(folder() + (allCodes ? "/pristine-z.dat" : "/pristine-p.dat"), path);
        handheld::FileValidation v = handheld::ValidateFile(*handheld::FindValidationEntry("T"), appDb(), stkDb(), "S01",
                                                            path, settings, *handheld::DbaseFiles());
        handheld::PostingRun run = bench::HandheldRun(dm, "T", path, "S01.#dt", settings, v);
        state.ResumeTiming();
        const handheld::PostOutcome out = handheld::PostFile(run, *handheld::DbaseFiles(), "Data Details [Stock Take] - S01.#dt");
        if (!out.ok || out.posted != Records)
            state.SkipWithError(qPrintable("posted " + QString::number(out.posted) + " " + out.error));
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

} // namespace

BENCHMARK(BM_HandheldValidateReturnWithStockTest)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HandheldValidateStockTake)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HandheldPostStockTake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
