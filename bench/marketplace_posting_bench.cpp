// "Posting D/O" of the marketplace order manager: 500 ticked orders of three
// item lines each turned into 500 held deliveries (one transaction each,
// lines, totals and back-references), in tables already holding the
// store's other orders.
//
//   build/bench/marketplace_posting_bench
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "sales/MarketplaceDelivery.h"
#include "sales/SalesKinds.h"
#include "shell/Settings.h"

#include <QCoreApplication>

namespace {

// The fixture writes 11 times this many orders, 5,500, and ticks the lines of those numbered below
// 500. The same constant is the number of deliveries each run must produce.
constexpr int Orders = 500;
constexpr int Items = 1000;

// The three databases the posting works on, looked up in the shared environment at each call.
db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

// Once per run: the store, the customer, the tax codes, 1,000 items, and
// 500 ticked orders of three lines plus 5,000 older, unticked ones.
void prepare()
{
    // The fixture is plain inserts with fixed keys, so it must not run a second time over the same
    // databases.
    static bool done = false;
    if (done)
        return;
    done = true;
    // These are program-wide settings, not arguments of the posting call, so they have to be in
    // place before the first order is posted.
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    GENERAL_ROUNDING_CALCULATION = PRICE_ROUNDING_CALCULATION = true;
    QtyRoundDigits = AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    sales::RegisterSalesKinds();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store', 'P1', 'T', 'F', '')");
    db::exec(appDb(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_TERMS) VALUES ('LAZADA', 'Lazada',"
                      " 'P1', '30D')");
    // Symbol, transaction and group (SR, O, S here and TX, I, S in the next row) are the same
    // values the items below carry in their output and input tax columns. Change them in both
    // places.
    db::exec(appDb(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                      " M_ACTIVE) VALUES ('SRO', '1', 'SR', 'O', 'S', 6, 'T')");
    db::exec(appDb(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP, M_RATE,"
                      " M_ACTIVE) VALUES ('TXI', '1', 'TX', 'I', 'S', 6, 'T')");
    // Codes run from M0000000 to M0000999, padded to seven digits. The order lines build their
    // S_SKU with the same prefix and width, so a change to either must be made in both.
    db::exec(appDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                          " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                          " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE,"
                          " M_SN, M_ACTIVE, M_CS_ROW, M_CS_COL, M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT,"
                          " M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT)"
                          " VALUES (:c, '1', :c || '-1', 'Item ' || :c, :c, 1, 1, 0, 0, 0, 0, 2.5, 2.5, 0,"
                          " '2030-01-01', 0, 0, 0, 0, 'NM', 'F', 'T', 0, 0, 'SR', 'O', 'S', 'TX', 'I', 'S');"
                          " i = i + 1; END END")
                          .arg(Items));
    // orders 0 .. 499 ticked, 500 .. 5499 older ones of the store, not ticked
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE k INTEGER; DECLARE o VARCHAR(20); BEGIN"
                          " WHILE (i < %1) DO BEGIN o = LPAD(i, 9, '0');"
                          " INSERT INTO POS_ONLINESALES (S_ID, S_STORE, S_ORDERID, S_ORDERNUMBER, S_STATUS)"
                          " VALUES ('S01-' || :o, 'S01', :o, 'N' || :o, 'pending');"
                          " k = 0; WHILE (k < 3) DO BEGIN"
                          " INSERT INTO POS_ONLINESALESDTL (S_ID, S_STORE, S_ORDERID, S_ORDERITEMID, S_ORDERNUMBER,"
                          " S_REFNO_CALL, S_SKU, S_ITEMPRICE, S_STATUS, S_CREATEDAT, S_TICK) VALUES ('S01-' || :o, 'S01',"
                          " :o, :o || '-' || :k, 'N' || :o, '', 'M' || LPAD(MOD(:i * 3 + :k, %2), 7, '0'), 106,"
                          " 'pending', '2019-05-03 14:10:00', IIF(:i < %3, 'T', 'F'));"
                          " k = k + 1; END"
                          " i = i + 1; END END")
                          .arg(Orders * 11)
                          .arg(Items)
                          .arg(Orders));
}

// The deliveries of the last run gone, the orders unreferenced again.
void reset()
{
    // Before the first iteration there is nothing to delete. Later it removes what the previous
    // posting wrote, so each run starts from the same ledgers.
    db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_DOCUMENT = 'D'");
    db::exec(stkDb(), "DELETE FROM STK_MLEDGER WHERE S_DOCUMENT = 'D'");
    db::exec(stkDb(), "DELETE FROM STK_REFERENCE WHERE S_DOCUMENT = 'D'");
    // Puts back the empty reference the fixture wrote. S_TICK is not restored here, so the
    // benchmark counts on the ticks outlasting a posting; if they did not, the next run would make
    // too few deliveries and fail its check.
    db::exec(stkDb(), "UPDATE POS_ONLINESALESDTL SET S_REFNO_CALL = '' WHERE S_REFNO_CALL <> ''");
}

void BM_PostingDO(benchmark::State &state)
{
    // Runs ahead of the loop, where the library is not timing yet.
    prepare();
    sales::MarketplacePostingCall call;
    // Store and customer must be codes that prepare() inserted.
    call.store = "S01";
    call.customer = "LAZADA";
    call.showGst = true;
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        // The ticked lines are read inside the timed part, so the figure covers finding the orders
        // as well as posting them.
        const sales::MarketplacePostingResult r =
            sales::PostTickedOrders(sysDb(), appDb(), stkDb(), call, sales::ReadTickedLines(stkDb(), sales::MarketplaceSearch{"S01", "All"}));
        // 1,500 ticked lines have to end up as exactly 500 deliveries, one for each order. An
        // empty error text alone would not show that some were left out.
        if (!r.error.isEmpty() || r.deliveries.size() != Orders)
            state.SkipWithError("the orders did not all become deliveries");
    }
    // The rate is in orders, not lines: three iterations count as 1,500.
    state.SetItemsProcessed(state.iterations() * Orders);
}

} // namespace

// A fixed count keeps the library from repeating the loop until its time is long enough, with an
// untimed reset before every pass.
BENCHMARK(BM_PostingDO)->Unit(benchmark::kMillisecond)->Iterations(3);

// A core application is enough, as nothing here opens a window.
int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv, bench::Order::AsDeclared);
}
