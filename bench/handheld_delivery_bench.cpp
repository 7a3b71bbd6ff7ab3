// A handheld file of 10,000 passed records posted into a held delivery
// order: direct rows with the average cost, the customer's price with its
// offer, output and input tax and the header's currency, the order's totals
// computed once at the end. Items: 20,000, each with a unit price row at
// the customer's level and a balance row in S01. Target: under 3 s.
//
//   build/bench/handheld_delivery_bench --benchmark_filter=HandheldDelivery
#include "HandheldBenchData.h"

#include "platform/db/Sql.h"
#include "platform/files/DbfTable.h"
#include "sales/SalesKinds.h"
#include "sales/dm_Sales.h"
#include "shell/Settings.h"
#include "stocktake/HandheldPosting.h"
#include "stocktake/HandheldPostingDelivery.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// Measures how long posting one prepared handheld file into a fresh held delivery takes. The setup
// runs once: it fills the databases, then makes a template and an untouched scan file. Each pass
// empties the ledgers, makes a new header, copies the scan file and validates it off the clock,
// then times the posting call alone and checks its result.
constexpr int Items = 20000;
constexpr int Records = 10000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

// The same function names the items in the database and the scans in the file, so every scanned
// code has a master row.
constexpr auto code = bench::HandheldCode;
constexpr auto folder = bench::HandheldFolder;

// Record i scans item i * 2 by its SKU code (a quarter of the items twice).
void makePristine()
{
    const QString path = files::DbfTable::copyTemplate(folder(), "pristine-d.dat");
    files::DbfTable t(path);
    for (int i = 0; i < Records; ++i) {
        const int n = t.appendRecord();
        // The scanned item numbers are multiples of 4. Record 1 gives 2 % 10000 * 2 = item 4, and
        // record 5001 gives 10002 % 10000 * 2 = item 4 again, so 5,000 items are scanned twice.
        t.writeString(n, "CODE", code((i * 2) % (Items / 2) * 2));
        t.writeNumber(n, "QUANTITY", 1 + i % 3);
        t.writeString(n, "UPDATED", "N");
    }
    t.close();
}

void prepare()
{
    // The guard keeps a repeated call from inserting the same rows again.
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::UseStores();
    QtyRoundDigits = AmtRoundDigits = CosRoundDigits = -2;
    GENERAL_ROUNDING_CALCULATION = PRICE_ROUNDING_CALCULATION = true;
    sales::RegisterSalesKinds();
    // The key must match the "D" given to HandheldRun below.
    handheld::RegisterPostingBranch("D", handheld::DeliveryBranch());
    bench::AddCustomer();
    db::exec(appDb(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                      " M_ACTIVE) VALUES ('SRO', '1', 'SR', 'O', 'S', 6, 'T')");
    db::exec(appDb(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                      " M_ACTIVE) VALUES ('TXI', '1', 'TX', 'I', 'S', 6, 'T')");
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0)), to(QDate(2026, 12, 31), QTime(0, 0));
    // One transaction spans both databases, so the 60,000 inserts are committed together and not
    // one by one.
    db::Transaction tx({appDb(), stkDb()});
    for (int i = 0; i < Items; ++i) {
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_ALU, M_RECVUNIT,"
                 " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE,"
                 " M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT, M_GST_TRANS_INPUT,"
                 " M_GST_TYPE_INPUT) VALUES (?, '1', ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, 2.5, 0, '2030-01-01', 0, 0,"
                 " 0, 0, 'NM', 'F', 'T', 'SR', 'O', 'S', 'TX', 'I', 'S')",
                 {code(i), code(i) + "-1", "Item " + code(i), "9" + code(i), "A" + code(i)});
        // The second price is always 2 below the first: item 4 gets 14 and 12. Even items get 'T',
        // which covers every scanned item.
        db::exec(appDb(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY,"
                          " M_PRICE, M_DISCPRICE, M_DATEFROM, M_DATETO, M_DATEACTIVE) VALUES (?, '1', ?, 'P1', 1, 1, ?,"
                          " ?, ?, ?, ?)",
                 {code(i), code(i) + "-1", 10.0 + i % 7, 8.0 + i % 7, from, to, i % 2 == 0 ? "T" : "F"});
        db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                          " S_AVGCOST) VALUES ('S01', ?, '1', ?, 1000, 1.25)",
                 {code(i), code(i) + "-1"});
    }
    tx.commit();
    bench::MakeHandheldTemplate(folder() + "/Template.dbf");
    // Has to follow the template, which it copies.
    makePristine();
}

void BM_HandheldDeliveryOrder(benchmark::State &state)
{
    prepare();
    sales::TdmDelivery dm(sysDb(), appDb(), stkDb());
    sales::SalesSettings settings;
    settings.setAsAvgCost = true;
    settings.offerPrice = "T";
    settings.currencyVisible = true;
    dm.SetSettings(settings);
    dm.Store = "S01";
    const QString path = folder() + "/S01.#dd";
    handheld::ValidationSettings validation;
    validation.codeKind = "P";
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, lines and headers of the previous pass would pile up and later passes
        // would post into fuller tables.
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER");
        db::exec(stkDb(), "DELETE FROM STK_MLEDGER");
        dm.CurrentId = dm.NewSalesDocument();
        // The fixed date lies between the price rows' M_DATEFROM and M_DATETO, whatever day the
        // benchmark runs.
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1', S_DATE = '2026-03-10', S_CURRENCY = 'USD',"
                          " S_FOREIGN = 1, S_LOCAL = 4 WHERE S_ID = ?",
                 {dm.CurrentId});
        // QFile::copy does not overwrite, so the used file must go first.
        QFile::remove(path);
        QFile::copy(folder() + "/pristine-d.dat", path);
        handheld::FileValidation v = handheld::ValidateFile(*handheld::FindValidationEntry("D"), appDb(), stkDb(), "S01",
                                                            path, validation, *handheld::DbaseFiles());
        handheld::PostingRun run = bench::HandheldRun(dm, "D", path, "S01.#dd", validation, v);
        run.extension = ".#DD";
        run.gst = true;
        state.ResumeTiming();
        const handheld::PostOutcome out = handheld::PostFile(run, *handheld::DbaseFiles(), "Data Details - S01.#dd");
        state.PauseTiming();
        QString error;
        if (!out.ok || out.posted != Records)
            error = "posted " + QString::number(out.posted) + " " + out.error;
        // the header totals follow the lines, computed at the end
        const double lines = db::scalar(stkDb(), "SELECT SUM(S_QTY) FROM STK_SLEDGER WHERE S_ID = ?", {run.id}).toDouble();
        const double header = db::scalar(stkDb(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {run.id}).toDouble();
        // A sum over no lines reads as 0 and would equal an empty header, hence the extra test for
        // lines <= 0.
        if (error.isEmpty() && (qAbs(lines - header) > 0.005 || lines <= 0))
            error = "the header quantity is not the lines sum";
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            // Google Benchmark allows leaving the loop early only after SkipWithError.
            break;
        }
        // The clock must be running again when the next pass calls PauseTiming.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

} // namespace

// Two fixed passes, instead of a count chosen by the library.
BENCHMARK(BM_HandheldDeliveryOrder)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
