// OK of the handheld data dialog into the held documents of the other kinds,
// each over a data file of 10,000 passed records against an item master of
// 20,000 items (balance rows with average costs at S01, a price row with an
// offer on each item's level):
//  - BM_HandheldTransferOut: a ".#DO" file by SKU code into a transfer out
//    from S01 to S02, through the transfer's line rules, priced at the
//    destination's level with offers and their remarks, every record with a
//    serial number.
// Each run is the frame's whole OK: one transaction, the lines, the serial
// rows, the posted-records table, the commit and the marks written into the
// file. The counter "totals" is the number of writes of the header's sums in
// the run (a trigger counts them): 1 when they are computed once.
// Target: under 3 s each.
//
//   build/bench/handheld_posting_bench --benchmark_filter=Handheld
#include "HandheldBenchData.h"

#include "documents/DocumentKind.h"
#include "documents/dm_StkMain.h"
#include "movements/MovementKinds.h"
#include "movements/TransferHooks.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "platform/files/DbfTable.h"
#include "shell/Settings.h"
#include "stocktake/HandheldPosting.h"
#include "stocktake/HandheldPostingTransfer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

constexpr int Items = 20000;
constexpr int Records = 10000;
const QDate DocumentDate(2026, 3, 14);

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

constexpr auto code = bench::HandheldCode;
constexpr auto folder = bench::HandheldFolder;

// ---- what every case shares -------------------------------------------------------

// Stores S01 (level P1) and S02 (level L2), the items with their S01 balance
// rows (average cost 1.25) and one price row on L2 and on P1 each (offer
// active around the document date), a template of the handheld fields and a
// counter of the header-sum writes. Made once per binary.
void prepareItems()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store 1', 'P1', 'T', 'F', '')");
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S02', 'Store 2', 'L2', 'T', 'F', '')");
    {
        db::Transaction tx({appDb(), stkDb()});
        const QDateTime from(DocumentDate.addDays(-10), QTime(0, 0)), to(DocumentDate.addDays(10), QTime(0, 0));
        for (int i = 0; i < Items; ++i) {
            db::exec(appDb(),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_ALU, M_RECVUNIT,"
                     " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                     " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_ACTIVE,"
                     " M_GST_CODE_OUTPUT, M_GST_CODE_INPUT)"
                     " VALUES (?, '1', ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, 2.5, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'F', 'T',"
                     " 'SR', 'TX')",
                     {code(i), code(i) + "-1", "Item " + code(i), "9" + code(i), "A" + code(i)});
            for (const char *level : {"L2", "P1"})
                db::exec(appDb(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY,"
                                  " M_PRICE, M_DISCPRICE, M_DATEFROM, M_DATETO, M_DATEACTIVE)"
                                  " VALUES (?, '1', ?, ?, 1, 1, 4.5, 3.95, ?, ?, 'T')",
                         {code(i), code(i) + "-1", level, from, to});
            db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                              " S_AVGCOST) VALUES ('S01', ?, '1', ?, 1000, 1.25)",
                     {code(i), code(i) + "-1"});
        }
        tx.commit();
    }
    db::exec(stkDb(), "CREATE SEQUENCE BENCH_TOTALS");
    db::exec(stkDb(), "CREATE TRIGGER BENCH_TOTALS_COUNT FOR STK_MLEDGER AFTER UPDATE AS"
                      " DECLARE n BIGINT; BEGIN"
                      " IF (NEW.S_QTY IS DISTINCT FROM OLD.S_QTY) THEN n = GEN_ID(BENCH_TOTALS, 1);"
                      " END");
    bench::MakeHandheldTemplate(folder() + "/Template.dbf");
}

qint64 totalsWrites() { return db::scalar(stkDb(), "SELECT GEN_ID(BENCH_TOTALS, 0) FROM RDB$DATABASE").toLongLong(); }

// A pristine data file: record i scans item i * 2 by `codeOf`, quantity 1,
// with a serial number when asked.
QString makeFile(const QString &name, const std::function<QString(int item)> &codeOf, bool serials)
{
    const QString path = files::DbfTable::copyTemplate(folder(), name);
    files::DbfTable t(path);
    for (int i = 0; i < Records; ++i) {
        const int n = t.appendRecord();
        t.writeString(n, "CODE", codeOf((i * 2) % Items));
        t.writeNumber(n, "QUANTITY", 1);
        t.writeString(n, "UPDATED", "N");
        if (serials)
            t.writeString(n, "SN", QStringLiteral("SN%1").arg(i, 6, 10, QChar('0')));
    }
    t.close();
    return path;
}

// One OK of the dialog: the pristine file copied to `name`, validated for
// the letter's open document `doc` (untimed), then posted (timed). Every
// record must be posted, and `check` (untimed) find nothing wrong with the
// document: it gives the fault, or "".
void postOnce(benchmark::State &state, TdmStkMain &doc, const QString &letter, const QString &pristine,
              const QString &name, const QString &codeKind, const std::function<QString()> &check = {})
{
    const QString path = folder() + "/" + name;
    QFile::remove(path);
    QFile::copy(folder() + "/" + pristine, path);
    handheld::ValidationSettings settings;
    settings.codeKind = codeKind;
    settings.extension = name.right(4).toUpper();
    const documents::LedgerHeader header = doc.Header(doc.CurrentId);
    handheld::FileValidation v = handheld::ValidateFile(*handheld::FindValidationEntry(letter), appDb(), stkDb(),
                                                        header.storeFrom, path, settings, *handheld::DbaseFiles());
    handheld::PostingRun run = bench::HandheldRun(doc, letter, path, name, settings, v);
    run.keys = v.outcome.keys;
    const qint64 totalsBefore = totalsWrites();
    state.ResumeTiming();
    const handheld::PostOutcome out = handheld::PostFile(run, *handheld::DbaseFiles(), "Data Details - " + name);
    state.PauseTiming();
    state.counters["totals"] = double(totalsWrites() - totalsBefore);
    if (!out.ok || out.posted != Records)
        state.SkipWithError(qPrintable("posted " + QString::number(out.posted) + " " + out.error));
    else if (const QString fault = check ? check() : QString(); !fault.isEmpty())
        state.SkipWithError(qPrintable(fault));
}

// ---- the transfer out ---------------------------------------------------------------

void BM_HandheldTransferOut(benchmark::State &state)
{
    prepareItems();
    static bool registered = false;
    if (!registered) {
        registered = true;
        movements::RegisterMovementKinds();
        handheld::RegisterPostingBranch("O", handheld::TransferOutBranch());
        makeFile("pristine-o.dat", code, true);
    }
    movements::TransferSettings &settings = movements::RegisteredTransferHooks()->transfer;
    settings = movements::TransferSettings();
    settings.showSellingPrice = true;
    settings.offerPrice = true;
    settings.offerRemark = true;
    TdmTransferOut doc(sysDb(), appDb(), stkDb());
    doc.Store = "S01";
    for (auto _ : state) {
        state.PauseTiming();
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER_SN");
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER");
        db::exec(stkDb(), "DELETE FROM STK_MLEDGER");
        doc.CurrentId = doc.NewDocument();
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S02', S_DATE = ? WHERE S_ID = ?",
                 {QDateTime(DocumentDate, QTime(0, 0)), doc.CurrentId});
        postOnce(state, doc, "O", "pristine-o.dat", "S01.#DO", "P", [&] {
            const db::Row sums = db::rows(stkDb(), "SELECT COUNT(*), SUM(S_PRICE), SUM(S_AVGCOST), MIN(S_REASON),"
                                                   " (SELECT COUNT(*) FROM STK_SLEDGER_SN) FROM STK_SLEDGER")
                                     .front();
            if (sums.at(0).toInt() != Records || qAbs(sums.at(1).toDouble() - 3.95 * Records) > 0.01 ||
                qAbs(sums.at(2).toDouble() - 1.25 * Records) > 0.01 || sums.at(3).toString().isEmpty() ||
                sums.at(4).toInt() != Records)
                return QStringLiteral("lines not priced, averaged or serialled as set up");
            return QString();
        });
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

} // namespace

BENCHMARK(BM_HandheldTransferOut)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
