// Purchase order tools: generating an order from 5,000 supplier links of
// which 2,000 qualify; writing a 1,000-line order to PDF through its print
// dialog; and opening the stock history of an item with 100,000 posted
// order lines.
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "purchasing/PurchaseToolsData.h"
#include "purchasing/dlg_PurchaseDoc.h"
#include "purchasing/dlg_PurchaseInfo.h"
#include "purchasing/dm_Purchase.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDir>

namespace {

// The first call of dm() seeds the databases and builds one purchase module, which the three
// benchmarks then share. Each benchmark takes that module before its timing loop starts, gets an
// order through heldOrder(), and runs one purchase operation on it. Where an operation reports a
// count or a path, a wrong result marks the run as failed. Static flags keep costly data from
// being made twice.
db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

// Null until dm() has seeded the data, so it also serves as the "already prepared" flag. main()
// releases it rather than letting static destruction run its destructor.
std::unique_ptr<TdmPurchase> module;

// Seeding uses plain INSERTs and must run once only, hence the early return. The module is
// assigned after the commit, so it is built over data that is already stored.
TdmPurchase &dm()
{
    if (module)
        return *module;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    FORM = bench::env().path("forms");
    purchasing::RegisterPurchaseKind();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    db::exec(appDb(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'Supplier', 'F')");
    // 5,000 linked items; every fifth two of five (2,000) at their reorder level
    db::Transaction tx(std::vector<db::Database>{appDb(), stkDb()});
    for (int i = 0; i < 5000; ++i) {
        const QString item = "G" + QString::number(i), key = item + "-1";
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT,"
                 " M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL, M_STOCKPACK)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 5, 2, 6, 30, 2, 3, 0, '2030-01-01', 0, 0, 0, 0, 'NM', 'T', 0, 0, 'PCS')",
                 {item, key, "Item " + item, item});
        // The link names SUP1, the same supplier that heldOrder() puts on an order.
        db::exec(appDb(), "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_ORDERCOST)"
                          " VALUES (?, '1', ?, 'SUP1', 3)",
                 {item, key});
        // G0 and G1 of each five get a balance of 1, below their M_MINLEVEL of 2; the other three
        // get 100, above their M_MAXLEVEL of 30. That gives 1,000 groups of two, the 2,000 lines
        // BM_GenerateOrder expects.
        db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                          " VALUES ('S01', ?, '1', ?, ?, 3)",
                 {item, key, i % 5 < 2 ? 1.0 : 100.0});
    }
    tx.commit();
    module = std::make_unique<TdmPurchase>(sysDb(), appDb(), stkDb());
    bench::clearBeforeExit([] { module.reset(); });
    // The settings are read, changed and written back, so that only the discount log differs from
    // what the module had.
    purchasing::PurchaseSettings s = module->Settings();
    s.discountLogOn = false;
    module->SetSettings(s);
    module->Store = "S01";
    return *module;
}

// The supplier is written straight to the header row, past the module, and must match the seeded
// supplier links.
QString heldOrder()
{
    const QString id = dm().NewDocument();
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
    return id;
}

void BM_GenerateOrder(benchmark::State &state)
{
    TdmPurchase &m = dm();
    for (auto _ : state) {
        state.PauseTiming();
        // A new order for each run, made with the clock stopped, so that no run writes into an
        // order filled by an earlier one.
        const QString id = heldOrder();
        state.ResumeTiming();
        if (purchasing::GeneratePurchaseOrder(m, id, purchasing::ReorderMode::Reorder) != 2000)
            state.SkipWithError("the generator did not make 2,000 lines");
    }
    // The rate counts the supplier links considered, not the 2,000 lines written.
    state.SetItemsProcessed(state.iterations() * 5000);
}

void BM_OrderToPdf(benchmark::State &state)
{
    TdmPurchase &m = dm();
    static QString id;
    if (id.isEmpty()) {
        id = heldOrder();
        std::vector<documents::LineInput> lines;
        for (int i = 0; i < 1000; ++i) {
            documents::LineInput l;
            l.plucode = "G" + QString::number(i);
            l.linkcode = "1";
            l.plulinkid = l.plucode + "-1";
            l.qty = 1 + i % 7;
            l.cost = 3;
            lines.push_back(l);
        }
        m.AddLines(id, "H", lines);
    }
    m.CurrentId = id;
    const QString root = bench::env().path("pdf");
    for (auto _ : state) {
        if (purchasing::DirectPrintPurchaseToPdf(m, id, root).isEmpty())
            state.SkipWithError("no PDF written");
    }
}

void BM_OpenHistory(benchmark::State &state)
{
    TdmPurchase &m = dm();
    static bool filled = false;
    if (!filled) {
        filled = true;
        // 100,000 posted order lines of one item, made on the server
        db::exec(stkDb(), "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN"
                          " WHILE (i < 100000) DO BEGIN"
                          " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STATUS, S_STORE, S_SUPPLIER, S_REFNO,"
                          " S_PLUCODE, S_LINKCODE, S_PLULINKID, S_DATE, S_QTY, S_COST, S_COSTDISC, S_COSTTOTAL)"
                          " VALUES ('S01-P-H' || (:i / 50), MOD(:i, 50) + 1, 'P', 'P', 'S01', 'SUP1', (:i / 50),"
                          " 'G1', '1', 'G1-1', DATEADD(-MOD(:i, 900) DAY TO CURRENT_DATE), 2, 3, 0, 6);"
                          " i = i + 1; END END");
    }
    m.CurrentId = heldOrder();
    for (auto _ : state) {
        // The dialog is built and destroyed inside the loop, so both are part of the measured
        // time.
        TdlgPurchaseInfo dlg(m);
        dlg.Fill("G1-1");
        // Argument 1 asks for the number of records, argument 0 reads one field of the current
        // record; the rest of the run is the same.
        if (state.range(0) == 1)
            benchmark::DoNotOptimize(dlg.tblSLedgerInfo().recordCount());
        else
            benchmark::DoNotOptimize(dlg.tblSLedgerInfo()["S_QTY"].asFloat());
    }
}

} // namespace

BENCHMARK(BM_GenerateOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OrderToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv)
{
    const int result = bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
    (void)module.release();   // the databases go with the environment
    return result;
}
