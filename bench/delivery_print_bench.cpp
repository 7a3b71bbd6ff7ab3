// The delivery's print dialogs: a 1,000-line delivery with three serial
// numbers a line written to its PDF through the document print dialog's
// "Print - PDF" (the delivery order, whose lines list their serials), and
// the serial-number dialog's delivery order through the same command.
// Target: under 3 s each.
//
//   build/bench/delivery_print_bench
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "sales/SalesKinds.h"
#include "sales/dlg_DeliveryPrint.h"
#include "sales/dm_Sales.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Number of items as well as of delivery lines, since line i + 1 holds item i.
constexpr int Lines = 1000;
// The line insert below writes a quantity of 3 as a literal, so the two must change together to
// keep one serial per unit.
constexpr int SerialsPerLine = 3;

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

const QString DeliveryId = "S01-D-0000000001-S01";

// Once per run: a store, a customer, 1,000 items and a posted delivery of a
// line per item with three serials each.
void prepare()
{
    // Both benchmarks call prepare, but the rows can be inserted only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    QTY_PICTURE = "#,##0.00";
    AMT_PICTURE = "#,##0.00";
    SN_COLUMN = "4";
    SN_LENGTH = "20";
    // Static, so the folder lasts as long as the process. A local QTemporaryDir would delete it on
    // return and leave FORM naming a folder that is gone.
    static QTemporaryDir forms;
    FORM = forms.path();
    sales::RegisterSalesKinds();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE, M_ORDER, M_DELIVERY) VALUES ('S01', 'Store', 'P1', 'T', 'F', '', 'SO', 'DO')");
    db::exec(appDb(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
    db::exec(appDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                          " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                          " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE,"
                          " M_SN, M_ACTIVE, M_CS_ROW, M_CS_COL, M_STOCKPACK, M_COLOR, M_SIZE)"
                          " VALUES (:c, '1', :c || '-1', 'Item ' || :c, :c, 1, 1, 0, 0, 0, 0, 1, 1, 0, '2030-01-01',"
                          " 0, 0, 0, 0, 'NM', 'T', 'T', 0, 0, 'PCS', 'BLK', 'L');"
                          " i = i + 1; END END")
                          .arg(Lines));
    // Each line is 3 units at price 1, so the header's totals are 1,000 times 3, or 3,000.
    db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS, S_DATE,"
                      " S_CUSTOMER, S_USER, S_SETTLE, S_REFNO_CALL, S_TOTAL, S_NETTOTAL, S_INVOICENO)"
                      " VALUES (?, 'S01', 'D', '0000000001', 'S01', 'P', CURRENT_DATE, 'C1', 'U1', 'N', '0000000000',"
                      " ?, ?, '0000000001')",
             {DeliveryId, Lines * 3.0, Lines * 3.0});
    // The inner loop starts again from 0 for each line, so item 0 gets the serials SNM0000000-0 to
    // SNM0000000-2, and the delivery has 3,000 in all.
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE s INTEGER; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE, S_LINKCODE,"
                          " S_PLULINKID, S_BARCODE, S_QTY, S_PRICE, S_TOTAL, S_GST_PRICE)"
                          " VALUES ('%2', :i + 1, 'S01', 'D', 'P', :c, '1', :c || '-1', :c, 3, 1, 3, 3);"
                          " s = 0; WHILE (s < %3) DO BEGIN"
                          " INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES ('%2', :i + 1,"
                          " :c || '-1', 'SN' || :c || '-' || :s); s = s + 1; END"
                          " i = i + 1; END END")
                          .arg(Lines)
                          .arg(DeliveryId)
                          .arg(SerialsPerLine));
}

// Shared body of the two benchmarks; serialDialog chooses the way to the PDF. The data module is
// made once outside the loop, while the serial dialog is built anew in each iteration and so
// belongs to the time.
void toPdf(benchmark::State &state, bool serialDialog)
{
    prepare();
    QTemporaryDir root;
    sales::TdmDelivery dm(sysDb(), appDb(), stkDb());
    dm.CurrentId = DeliveryId;
    for (auto _ : state) {
        QString pdf;
        if (serialDialog) {
            TdlgDeliveryInvoice dlg(dm, DeliveryId, root.path());
            pdf = dlg.BitBtn1Click(TdlgDocumentPrint::Output::Pdf);
        } else {
            pdf = sales::DirectPrintDeliveryToPdf(dm, DeliveryId, root.path());
        }
        state.PauseTiming();
        // The check runs with the clock stopped. An empty path or a file under 10,000 bytes counts
        // as a failure, so a run that wrote next to nothing gives no time.
        if (pdf.isEmpty() || QFile(pdf).size() < 10000)
            state.SkipWithError("no PDF written");
        // DELIVERY_PRINT_BENCH_KEEP names a folder to keep the last PDFs in, to look at
        if (const QString keep = qEnvironmentVariable("DELIVERY_PRINT_BENCH_KEEP"); !keep.isEmpty()) {
            const QString copy = keep + (serialDialog ? "/serial.pdf" : "/document.pdf");
            // QFile::copy doesn't overwrite an existing file, so the older copy has to go first.
            QFile::remove(copy);
            QFile::copy(pdf, copy);
        }
        // Removed after each round, so a file left from an earlier one can't pass the check for a
        // later one.
        QFile::remove(pdf);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_DeliveryOrderToPdf(benchmark::State &state) { toPdf(state, false); }
void BM_SerialDeliveryOrderToPdf(benchmark::State &state) { toPdf(state, true); }

} // namespace

// Measured by the wall clock, because the processor time of this process would leave out the
// waiting for the disk or a database server.
BENCHMARK(BM_DeliveryOrderToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SerialDeliveryOrderToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    // The dialogs are widgets and need a QApplication; a QCoreApplication isn't enough for them.
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
