// Purchase order files: the 14-column workbook import of a 10,000-row
// workbook (read from the .xlsx, 1,000 items each on ten rows) into a held
// order; the outgoing files of 1,000 orders of 20 lines; and the upload of
// 100 files to an FTP server on the loopback address, without the log
// window's closing pause.
#include "BenchEnv.h"
#include "tests/support/FtpServer.h"

#include "documents/ExcelDoc.h"
#include "platform/db/Sql.h"
#include "platform/files/XlsxWriter.h"
#include "purchasing/OutgoingOrders.h"
#include "purchasing/PurchaseImports.h"
#include "purchasing/dm_Purchase.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

// The first call seeds the store, the supplier and 1,000 items and builds the module; later calls
// return that same module. Callers that only need the seeded rows can ignore the result.
TdmPurchase &module()
{
    static TdmPurchase *dm = nullptr;
    if (dm)
        return *dm;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    purchasing::RegisterPurchaseKind();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(appDb(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'Supplier', 'F')");
    db::Transaction tx(appDb());
    for (int i = 0; i < 1000; ++i) {
        // Items are W0 to W999 with link code 1, so W7 has the key W7-1. The workbook rows and the
        // order lines below build the same names and must change along with these.
        const QString item = "W" + QString::number(i);
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT,"
                 " M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 3, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0)",
                 {item, item + "-1", "Item " + item, item});
        // Even-numbered items get a supplier link at 2.75, which differs from the item's own order
        // cost of 3; odd-numbered items have no link.
        if (i % 2 == 0)
            db::exec(appDb(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST)"
                              " VALUES (?, '1', ?, 'SUP1', 2.75)",
                     {item, item + "-1"});
    }
    tx.commit();
    dm = new TdmPurchase(sysDb(), appDb(), stkDb());   // left to the end of the program
    return *dm;
}

// Written once per environment: an existing file is returned as it is, so a change to the rows
// below shows only where the file is not there yet.
QString workbook()
{
    const QString path = bench::env().path("order10000.xlsx");
    if (QFile::exists(path))
        return path;
    files::XlsxWriter writer(path);
    writer.addSheet("Sheet1");
    const QStringList titles = {"SKU", "QTY", "BOX", "CBM", "CARTONS", "CBMT", "COST", "W1", "INVOICE", "SUPPLIER",
                                "DATE", "ETD", "ETA"};
    for (int c = 0; c < titles.size(); ++c)
        writer.writeText(0, c, titles[c]);
    // Row 0 holds the titles, so data starts at row 1. The remainder spreads 10,000 rows over
    // 1,000 items: W1 is on rows 1, 1001 and so on to 9001, and W0 on rows 1000 to 10000. Numbers
    // and dates are stored as text cells, and columns not written here stay empty.
    for (int r = 1; r <= 10000; ++r) {
        writer.writeText(r, 0, "W" + QString::number(r % 1000));
        // Quantities run from 1 to 5. As 1,000 is a multiple of 5, an item has the same quantity
        // on all its rows: W7 has 1 + 7 % 5 = 3 on row 7 and again on row 1007.
        writer.writeText(r, 1, QString::number(1 + r % 5));
        writer.writeText(r, 2, "12");
        // Every third row carries a cost of 4.5 and the others 0, so one item meets both cases: W1
        // has 0 on rows 1 and 1001 but 4.5 on row 2001.
        writer.writeText(r, 6, r % 3 ? "0" : "4.5");
        writer.writeText(r, 9, "SUP1");
        writer.writeText(r, 10, "05/03/2026");
    }
    writer.close();
    return path;
}

// The seeding and the workbook are finished before the loop, so neither is timed. Reading the file
// is timed together with the import.
void BM_ExcelInWorkbook(benchmark::State &state)
{
    TdmPurchase &dm = module();
    const QString book = workbook();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh document for each pass keeps the lines of one import from piling up on those of
        // the last.
        const QString id = dm.NewDocument();
        state.ResumeTiming();
        const std::vector<documents::ImportRow> rows = documents::ReadWorkbookRows(book);
        if (purchasing::ExcelIn(dm, id, rows) != purchasing::ImportResult::Done)
            state.SkipWithError("the import did not finish");
    }
}

// 1,000 orders of 20 lines ready to send, made once
void makeOrders()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Called for its seeding alone: the orders below name its store, supplier and items W1 to W20.
    module();
    db::Transaction tx(stkDb());
    for (int o = 1; o <= 1000; ++o) {
        // The number is padded to ten digits, so the first order is 0000900001 and its id
        // S01-P-0000900001-S01.
        const QString ref = QString::number(900000 + o).rightJustified(10, '0');
        const QString id = "S01-P-" + ref + "-S01";
        db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                          " S_DATE, S_SUPPLIER, S_INVOICENO, S_TOARSYS, S_TRACKING, S_REMARK)"
                          " VALUES (?, 'S01', 'P', ?, 'S01', 'H', '2026-03-05', 'SUP1', 'INV', 'T', '', 'bench')",
                 {id, ref});
        // Each order has the same twenty items, numbered from 1, with 3 at 2.5 making the line
        // total of 7.5.
        for (int l = 1; l <= 20; ++l)
            db::exec(stkDb(), "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_REFNO, S_DOCUMENT, S_STORE, S_DATE, S_STATUS,"
                              " S_SUPPLIER, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY, S_COST, S_COSTDISC, S_COSTTOTAL,"
                              " S_INVOICENO) VALUES (?, ?, ?, 'P', 'S01', '2026-03-05', 'H', 'SUP1', ?, '1', ?, 3, 2.5,"
                              " 0, 7.5, 'INV')",
                     {id, l, ref, "W" + QString::number(l), "W" + QString::number(l) + "-1"});
    }
    tx.commit();
}

void BM_WriteOutgoingFiles(benchmark::State &state)
{
    makeOrders();
    for (auto _ : state) {
        const purchasing::OutgoingRun run = purchasing::WriteOutgoingFiles(stkDb(), bench::env().appPath(), "BENCH");
        // Nothing is reset between passes, so this also requires that orders written once are
        // picked up again by the next run.
        if (run.uploads.size() != 1000)
            state.SkipWithError("not every order was written");
    }
}

void BM_UploadFiles(benchmark::State &state)
{
    testsupport::FtpServer server;
    if (!server.start(bench::env().path("ftproot"), "buyer", "bench-pw")) {
        state.SkipWithError("FTP server did not start (python3-pyftpdlib)");
        return;
    }
    purchasing::FtpSendSettings settings;
    settings.server = server.host();
    settings.user = "buyer";
    settings.password = "bench-pw";
    // The benchmark's argument picks the transfer mode: 1 is passive, 0 is active.
    settings.passive = state.range(0) != 0;
    settings.waitMs = 0;
    const QString folder = bench::env().path("upload");
    const QString copies = bench::env().path("copies");
    QDir().mkpath(folder);
    QDir().mkpath(copies);
    const QByteArray content = QByteArray("S_ID|S_STORE|\r\n").repeated(40);
    for (auto _ : state) {
        state.PauseTiming();
        QStringList entries;
        for (int i = 0; i < 100; ++i) {
            const QString path = folder + "/PO-S01-" + QString::number(i) + "-SUP1.dat";
            // The file object goes out of scope at the end of each turn, which closes and flushes
            // it before the upload reads the folder.
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(content);
            // An entry is the file's path, a bar and an order id, such as the path of
            // PO-S01-7-SUP1.dat followed by S01-P-7.
            entries << path + "|S01-P-" + QString::number(i);
        }
        // This removes the folder itself as well as its contents, so it has to be made again
        // before the send.
        QDir(copies).removeRecursively();
        QDir().mkpath(copies);
        state.ResumeTiming();
        int stamps = 0;
        purchasing::FtpSendHooks hooks;
        // The hook only counts, so no database write enters the timing. The count starts at 0 in
        // each pass and must reach exactly 100, one per file.
        hooks.stamp = [&](const QString &) { ++stamps; return QString(); };
        if (!purchasing::RunFtpSend(settings, entries, copies, {}, hooks) || stamps != 100)
            state.SkipWithError("the upload did not finish");
    }
}

} // namespace

// Wall-clock time is reported because waiting on files, the database or the FTP server would not
// show as CPU time of this process. The fixed count of three passes bounds the run.
BENCHMARK(BM_ExcelInWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteOutgoingFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UploadFiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
