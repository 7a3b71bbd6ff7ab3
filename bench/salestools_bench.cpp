// Sales-document tools: a 5,000-row workbook imported into a quotation (one
// transaction, one totals run); "Refresh" of a 1,000-line sales order; and
// the quotation's stock history opened on an item with 100,000 posted lines.
//
//   build/bench/salestools_bench
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "sales/SalesDocTools.h"
#include "sales/SalesKinds.h"
#include "sales/dlg_SalesDocInfo.h"
#include "sales/dm_Sales.h"
#include "shell/Settings.h"
#include "shell/Session.h"

#include <QApplication>

using namespace sales;

namespace {

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

// Both stay null until prepare() fills them, and every benchmark here calls it first. They live at
// namespace scope so that the exit callback and main() can reach them.
std::unique_ptr<TdmSalesDocument> quotation, order;
// Besides sizing the stock table, this wraps the import's item codes. The order benchmark names G0
// to G999 outright, so it needs at least 1,000.
constexpr int Items = 1000;

void prepare()
{
    static bool done = false;
    if (done)
        return;
    // Later calls return at once; a second pass would insert the same store, customer, tax and
    // item codes again.
    done = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    RegisterSalesKinds();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(appDb(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
    // SR, O and S are the same three values each item row below carries in its GST output columns,
    // so change them together.
    db::exec(appDb(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                      " M_ACTIVE) VALUES ('SRO', '1', 'SR', 'O', 'S', 6, 'T')");
    db::Transaction tx(std::vector<db::Database>{appDb()});
    for (int i = 0; i < Items; ++i) {
        // Item 7 gives code G7 and key G7-1, where the 1 is the link code the inserts write.
        const QString item = "G" + QString::number(i), key = item + "-1";
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT,"
                 " M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_GST_CODE_OUTPUT,"
                 " M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT) VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2, 2, 0,"
                 " '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0, 'SR', 'O', 'S')",
                 {item, key, "Item " + item, item});
        // The level P1 matches the store's default price and the customer's price level set above.
        db::exec(appDb(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID, M_QTY,"
                          " M_OFQTY) VALUES (?, '1', 'P1', 5, ?, 1, 1)",
                 {item, key});
    }
    tx.commit();
    SalesSettings settings;
    settings.showGst = true;
    quotation = std::make_unique<TdmQuotation>(sysDb(), appDb(), stkDb());
    order = std::make_unique<TdmSalesOrder>(sysDb(), appDb(), stkDb());
    for (TdmSalesDocument *m : {quotation.get(), order.get()}) {
        m->SetSettings(settings);
        m->Store = "S01";
        m->DataModuleCreate();
    }
    bench::clearBeforeExit([] {
        quotation.reset();
        order.reset();
    });
}

// Makes a new document and writes customer C1 straight into its ledger row by SQL, then makes it
// the module's current one.
QString held(TdmSalesDocument &m)
{
    const QString id = m.NewSalesDocument();
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1' WHERE S_ID = ?", {id});
    m.CurrentId = id;
    return id;
}

void BM_ImportWorkbook(benchmark::State &state)
{
    prepare();
    std::vector<documents::ImportRow> rows;
    // Row i = 1001 becomes "1002,G1,2". Each item comes up five times, and because 1,000 divides
    // by 4 its last field is the same each time.
    for (int i = 0; i < 5000; ++i)
        rows.push_back(documents::ImportRow::parse(QString("%1,G%2,%3").arg(i + 1).arg(i % Items).arg(1 + i % 4)));
    for (auto _ : state) {
        // Each pass imports into a new document, whose creation is left out of the timing.
        state.PauseTiming();
        const QString id = held(*quotation);
        state.ResumeTiming();
        if (ImportWorkbook(*quotation, id, rows) != 5000)
            state.SkipWithError("the import did not write 5,000 lines");
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}

void BM_RefreshOrder(benchmark::State &state)
{
    prepare();
    // Kept across calls, so if the library runs this function again it reuses the order instead of
    // importing another.
    static QString id;
    if (id.isEmpty()) {
        id = held(*order);
        std::vector<documents::ImportRow> rows;
        for (int i = 0; i < 1000; ++i)
            rows.push_back(documents::ImportRow::parse(QString("%1,G%2,2").arg(i + 1).arg(i)));
        ImportWorkbook(*order, id, rows);
    }
    // Done on every call and outside the timing: the datasets are reloaded and placed on this
    // order and its first line before the loop.
    order->CurrentId = id;
    order->RefreshDatasets();
    order->tblMLedger().locate("S_ID", id);
    order->tblSLedger().first();
    for (auto _ : state) {
        if (!RecalculateTax(*order, id))
            state.SkipWithError("refused");
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_OpenHistory(benchmark::State &state)
{
    prepare();
    static bool filled = false;
    if (!filled) {
        filled = true;
        // 100,000 posted quotation lines of one item, made on the server
        db::exec(stkDb(), "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN"
                          " WHILE (i < 100000) DO BEGIN"
                          " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STATUS, S_STORE, S_CUSTOMER, S_REFNO,"
                          " S_PLUCODE, S_LINKCODE, S_PLULINKID, S_DATE, S_QTY, S_PRICE, S_DISCOUNT, S_TOTAL)"
                          " VALUES ('S01-Q-H' || (:i / 50), MOD(:i, 50) + 1, 'Q', 'P', 'S01', 'C1', (:i / 50),"
                          " 'G1', '1', 'G1-1', DATEADD(-MOD(:i, 900) DAY TO CURRENT_DATE), 2, 5, 0, 10);"
                          " i = i + 1; END END");
    }
    // The new quotation has customer C1, as the history lines do, and stays the module's current
    // document while the dialogs open.
    held(*quotation);
    for (auto _ : state) {
        // Built anew in each pass, so the time covers making and destroying the dialog as well as
        // filling it.
        TdlgQuotationInfo dlg(*quotation, "S01");
        dlg.Fill("G1-1");
        benchmark::DoNotOptimize(dlg.tblSLedgerInfo()["S_QTY"].asFloat());
    }
}

} // namespace

// The iteration count is fixed because each pass leaves another 5,000-line quotation behind. Real
// time also counts waits that use no CPU.
BENCHMARK(BM_ImportWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RefreshOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv)
{
    // If the exit callback has already reset the pointers, the releases below do nothing;
    // otherwise they keep the modules' destructors from running at static destruction.
    const int result = bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
    (void)quotation.release();   // the databases go with the environment
    (void)order.release();
    return result;
}
