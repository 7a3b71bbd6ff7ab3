// Goods receiving in bulk: OK of the un-retrieved invoices writing 5,000
// selected lines of 50 posted orders into a note; validating a container
// workbook of 5,000 rows against the posted orders; Excel In of 10,000
// workbook rows. 10,000 items in the master.
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "receiving/InvoiceRetrieval.h"
#include "receiving/dlg_ExcelContainerDESC.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Each benchmark first calls prepare(), which seeds items and posted orders once for the whole
// process, and then feeds a bulk operation with rows built to match that seed. The two that write
// into a note take a new one from newNote() and delete its lines afterwards, both with the clock
// stopped. Every run compares the result with the full expected count, so a partly refused import
// cannot pass as a fast one. The shared state is the module behind module() and the order list
// g_orders.
db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

// Filled by prepare() with the IDs of the 50 posted orders, and read by
// BM_WriteSelectedInvoiceLines, so prepare() must come first.
QStringList g_orders;

void prepare()
{
    static bool once = false;
    if (once)
        return;
    once = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    receiving::RegisterReceivingKind();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(appDb(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'Supplier', 'F')");
    {
        // The items have a transaction of their own, committed and closed by this block before the
        // one for the orders opens.
        db::Transaction tx(std::vector<db::Database>{appDb()});
        for (int i = 0; i < 10000; ++i) {
            const QString item = "R" + QString::number(i);
            db::exec(appDb(),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                     " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                     " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW,"
                     " M_CS_COL) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.345, 3, 0, '2030-01-01', 0, 0, 0, 0,"
                     " 'NM', 'T', 0, 0)",
                     {item, item + "-1", "Item " + item, item});
        }
        tx.commit();
    }
    // 50 posted orders of 100 lines, every line selected in part
    db::Transaction tx(std::vector<db::Database>{stkDb()});
    for (int o = 0; o < 50; ++o) {
        // The number is padded to ten digits: order 3 gets 0000700003 and the ID
        // S01-P-0000700003-S01.
        const QString ref = QStringLiteral("%1").arg(700000 + o, 10, 10, QChar('0'));
        const QString id = "S01-P-" + ref + "-S01";
        g_orders << id;
        db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                          " S_SETTLE, S_DATE, S_SUPPLIER, S_INVOICENO) VALUES (?, 'S01', 'P', ?, 'S01', 'P', 'N',"
                          " CURRENT_DATE, 'SUP1', ?)",
                 {id, ref, "INV" + QString::number(o)});
        for (int l = 0; l < 100; ++l) {
            // Orders take consecutive blocks of 100 items, so order 3, line index 7 holds R307. R0
            // to R4999 are each ordered once; the other 5,000 items are used by Excel In alone.
            const QString item = "R" + QString::number(o * 100 + l);
            db::exec(stkDb(),
                     "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STORE, S_STATUS, S_PLUCODE,"
                     " S_LINKCODE, S_PLULINKID, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_COST, S_INVOICENO,"
                     " S_CONTAINERDESC) VALUES (?, ?, 'P', ?, 'S01', 'P', ?, '1', ?, 10, 10, 0, 4, 2.5, ?, 'CONT')",
                     {id, l + 1, ref, item, item + "-1", "INV" + QString::number(o)});
        }
    }
    tx.commit();
}

// Built on first use over the seeded databases. It does not call prepare() itself; the benchmarks
// do that before they come here.
TdmReceiving &module()
{
    // left to the end of the program: the databases go with the environment
    static TdmReceiving *dm = nullptr;
    if (!dm) {
        dm = new TdmReceiving(sysDb(), appDb(), stkDb());
        dm->Store = "S01";
    }
    return *dm;
}

QString newNote()
{
    const QString id = module().NewDocument();
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    return id;
}

void BM_WriteSelectedInvoiceLines(benchmark::State &state)
{
    prepare();
    // Taken after prepare(), so that the seeding is not counted. The span up to countIo() covers
    // the whole loop, including the parts where the clock is stopped.
    const bench::EngineIo before = bench::engineIo(appDb());   // the item and price reads
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = newNote();
        state.ResumeTiming();
        // 50 orders of 100 lines, each with a selected quantity of 4, must give 5,000 lines.
        if (receiving::WriteSelectedLines(module(), id, g_orders) != 5000)
            state.SkipWithError("the lines were not written");
        state.PauseTiming();
        // Only the note's lines are removed; its header row stays, and the next run makes another
        // note.
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {id});
        state.ResumeTiming();
    }
    bench::countIo(state, appDb(), before);
}

void BM_ValidateContainerWorkbook(benchmark::State &state)
{
    prepare();
    // Each row starts with its sheet row number. The heading is row 1, so data row i is numbered i
    // + 2.
    std::vector<documents::ImportRow> rows{documents::ImportRow::parse("1,SKUCODE,SELQTY,PURCH.INVC,CONTAINER,")};
    for (int i = 0; i < 5000; ++i)
        rows.push_back(documents::ImportRow::parse(QString("%1,R%2,3,INV%3,CONT,").arg(i + 2).arg(i).arg(i / 100)));
    QTemporaryDir dir;
    for (auto _ : state) {
        receiving::ContainerWorkTable work(receiving::ContainerWorkTable::FileOf(dir.path(), "U1"));
        work.Load(rows);
        // Zero means that no row was rejected. Opening the table and loading the rows are timed
        // along with the validation.
        if (work.Validate(stkDb(), "S01") != 0)
            state.SkipWithError("rows did not pass");
    }
}

void BM_ExcelInRows(benchmark::State &state)
{
    prepare();
    std::vector<documents::ImportRow> rows{documents::ImportRow::parse("1,SKU,QTY,COST,")};
    // Even rows leave the cost empty and odd rows give 1.25, so half of the import runs without a
    // cost from the sheet: i = 0 gives "2,R0,2,,".
    for (int i = 0; i < 10000; ++i)
        rows.push_back(documents::ImportRow::parse(QString("%1,R%2,2,%3,").arg(i + 2).arg(i).arg(i % 2 ? "1.25" : "")));
    const bench::EngineIo before = bench::engineIo(appDb());   // the item and price reads
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = newNote();
        state.ResumeTiming();
        const receiving::ImportOutcome done =
            receiving::ImportLines(module(), id, receiving::ImportMember::ExcelIn, rows);
        // The rows name R0 to R9999, the whole master, so anything below 10,000 lines means that
        // some row was dropped.
        if (done.lines != 10000)
            state.SkipWithError("the rows were not imported");
        state.PauseTiming();
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {id});
        state.ResumeTiming();
    }
    bench::countIo(state, appDb(), before);
}

} // namespace

// CPU time is taken for the whole process, all threads included, while the reported rate rests on
// elapsed time. The fixed count of three keeps the library from adding runs.
BENCHMARK(BM_WriteSelectedInvoiceLines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
BENCHMARK(BM_ValidateContainerWorkbook)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExcelInRows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
