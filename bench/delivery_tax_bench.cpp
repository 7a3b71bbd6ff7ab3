// The delivery's "=" beside "Incl VAT/GST": every line of a 1,000-line held
// delivery saved again by the line rules (tax from "Incl VAT/GST") and the
// header re-totalled once, in one transaction; beside it "VAT/GST -> Adjust"
// moving the same lines from one output code to another with their prices
// divided. Target: "=" on 1,000 lines under 2 s.
//
//   build/bench/delivery_tax_bench
//   build/bench/delivery_tax_bench --benchmark_filter=Recalculate
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "sales/DeliveryTaxTools.h"
#include "sales/SalesKinds.h"
#include "sales/dm_Sales.h"
#include "shell/Settings.h"

#include <QCoreApplication>

namespace {

constexpr int Lines = 1000;

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

const QString DeliveryId = "S01-D-9100000001-S01";

// Once per run: the store, a customer with a tax number, two output codes
// and a held delivery of 1,000 standard-rated lines (price 10.60, tax 6 %).
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    GENERAL_ROUNDING_CALCULATION = PRICE_ROUNDING_CALCULATION = true;
    QtyRoundDigits = AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    sales::RegisterSalesKinds();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store', 'P1', 'T', 'F', '')");
    db::exec(appDb(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_GST_NO) VALUES ('C1', 'Customer',"
                      " 'P1', 'GST-1')");
    for (const char *symbol : {"SR", "S6"})
        db::exec(appDb(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                          " M_RATE, M_ACTIVE) VALUES (?, '1', ?, 'O', 'S', 6, 'T')",
                 {QString(symbol) + "O", symbol});
    db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS, S_DATE,"
                      " S_CUSTOMER, S_USER, S_SETTLE, S_REFNO_CALL, S_GST_NO, S_INCL_GST) VALUES (?, 'S01', 'D',"
                      " '9100000001', 'S01', 'H', CURRENT_DATE, 'C1', 'U1', 'N', '0000000000', 'GST-1', 'F')",
             {DeliveryId});
}

// The lines as they were before a pass.
void resetLines()
{
    db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {DeliveryId});
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                          " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                          " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE, S_LINKCODE,"
                          " S_PLULINKID, S_QTY, S_PRICE, S_DISCOUNT, S_TOTAL, S_COST, S_COSTTOTAL, S_GST_CODE_O,"
                          " S_GST_TYPE_O, S_GST_PCN_O, S_GST_AMT_O, S_GST_TAX_O, S_GST_PRICE)"
                          " VALUES ('%2', :i + 1, 'S01', 'D', 'H', :c, '1', :c || '-1', 2, 10.60, 0, 21.20, 1, 2,"
                          " 'SR', 'S', 6, 21.20, 1.27, 22.47);"
                          " i = i + 1; END END")
                          .arg(Lines)
                          .arg(DeliveryId));
    db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_INCL_GST = IIF(S_INCL_GST = 'T', 'F', 'T') WHERE S_ID = ?",
             {DeliveryId});
}

sales::SalesSettings taxesShown()
{
    sales::SalesSettings s;
    s.showGst = true;
    return s;
}

void BM_RecalculateDeliveryTaxes(benchmark::State &state)
{
    prepare();
    sales::TdmDelivery dm(sysDb(), appDb(), stkDb());
    dm.SetSettings(taxesShown());
    for (auto _ : state) {
        state.PauseTiming();
        resetLines();
        state.ResumeTiming();
        if (!sales::RecalculateDeliveryTaxes(dm, DeliveryId, "H"))
            state.SkipWithError("the recalculation was refused");
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_AdjustGst(benchmark::State &state)
{
    prepare();
    sales::TdmDelivery dm(sysDb(), appDb(), stkDb());
    dm.SetSettings(taxesShown());
    const auto choice = sales::GstAdjustChoice::Parse("T,1.06,SR,S6");
    for (auto _ : state) {
        state.PauseTiming();
        resetLines();
        state.ResumeTiming();
        if (!sales::AdjustGst(dm, DeliveryId, "H", *choice, false))
            state.SkipWithError("the adjust was refused");
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

} // namespace

BENCHMARK(BM_RecalculateDeliveryTaxes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AdjustGst)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv, bench::Order::AsDeclared);
}
