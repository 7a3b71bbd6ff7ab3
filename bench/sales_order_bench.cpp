// The sales order's posting: an order of 1,000 or 10,000 lines raised from
// a quotation of the same lines, posted through the engine (commitments
// raised, the quotation's lines and flag moved), against the same writes as
// raw prepared statements in one transaction; and the sales-order window
// opened on 200,000 items and 20,000 documents.
//
//   build/bench/sales_order_bench --benchmark_filter=Posting
//   build/bench/sales_order_bench --benchmark_filter=OpenSalesOrderWindow
#include "SalesBenchData.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "sales/SalesKinds.h"
#include "sales/dm_Sales.h"
#include "sales/frm_SalesDocument.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDateTime>
#include <QListWidget>

namespace {

// SALES_BENCH_ITEMS may make the item master smaller for a quick look.
const int Items = qEnvironmentVariableIntValue("SALES_BENCH_ITEMS") > 0 ? qEnvironmentVariableIntValue("SALES_BENCH_ITEMS")
                                                                         : 200000;
constexpr int Documents = 20000;
constexpr int MaxLines = 10000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

// Once per run: a store, the items (the first 10,000 with a balance row), a
// customer and 20,000 held sales orders of one line.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareSalesStores();
    STOCK_POST = "Y";
    bench::AddItemRun(Items);
    bench::AddBalanceRun(MaxLines);
    db::exec(stkDb(), QStringLiteral(
                          "EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE r VARCHAR(10); BEGIN"
                          " WHILE (i <= %1) DO BEGIN r = LPAD(i, 10, '0');"
                          " INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS,"
                          " S_DATE, S_CUSTOMER, S_USER, S_QTY, S_TOTAL, S_REFNO_CALL)"
                          " VALUES ('S01-S-' || :r || '-S01', 'S01', 'S', :r, 'S01', 'H', CURRENT_DATE, 'C1', 'U1', 1, 1,"
                          " '0000000000');"
                          " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE, S_LINKCODE,"
                          " S_PLULINKID, S_QTY, S_PRICE, S_TOTAL, S_COST, S_COSTTOTAL, S_DUEQTY, S_SENTQTY)"
                          " VALUES ('S01-S-' || :r || '-S01', 1, 'S01', 'S', 'H', 'M0000001', '1', 'M0000001-1',"
                          " 1, 1, 1, 1, 1, 1, 0);"
                          " i = i + 1; END END")
                          .arg(Documents));
}

// A posted quotation and a held order raised from it, of `lines` lines each
// (line i: item i, quantity 2 quoted, 1 ordered).
const QString QuotationId = "S01-Q-9000000001-S01";
const QString OrderId = "S01-S-9000000001-S01";
void makeDocuments(int lines)
{
    db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS, S_DATE,"
                      " S_CUSTOMER, S_USER, S_SETTLE) VALUES (?, 'S01', 'Q', '9000000001', 'S01', 'P', CURRENT_DATE, 'C1',"
                      " 'U1', 'N')",
             {QuotationId});
    db::exec(stkDb(), "INSERT INTO STK_MLEDGER (S_ID, S_STORE_FROM, S_DOCUMENT, S_REFNO, S_STORE_KEY, S_STATUS, S_DATE,"
                      " S_CUSTOMER, S_USER, S_REFNO_CALL) VALUES (?, 'S01', 'S', '9000000001', 'S01', 'H', CURRENT_DATE,"
                      " 'C1', 'U1', '9000000001')",
             {OrderId});
    for (const auto &[id, letter, qty, status] :
         {std::tuple{QuotationId, "Q", 2, "P"}, std::tuple{OrderId, "S", 1, "H"}})
        db::exec(stkDb(), QStringLiteral(
                              "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE c VARCHAR(15); BEGIN"
                              " WHILE (i < %1) DO BEGIN c = 'M' || LPAD(i, 7, '0');"
                              " INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_STORE, S_DOCUMENT, S_STATUS, S_PLUCODE,"
                              " S_LINKCODE, S_PLULINKID, S_QTY, S_PRICE, S_TOTAL, S_DUEQTY, S_SENTQTY, S_SEQNO_CALL)"
                              " VALUES ('%2', :i + 1, 'S01', '%3', '%5', :c, '1', :c || '-1', %4, 1, %4, %4, 0, :i + 1);"
                              " i = i + 1; END END")
                              .arg(lines)
                              .arg(id, letter)
                              .arg(qty)
                              .arg(status));
}
void dropDocuments()
{
    for (const QString &id : {QuotationId, OrderId}) {
        db::exec(stkDb(), "DELETE FROM STK_SLEDGER WHERE S_ID = ?", {id});
        db::exec(stkDb(), "DELETE FROM STK_MLEDGER WHERE S_ID = ?", {id});
    }
    db::exec(stkDb(), "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = 0 WHERE S_COMMIT_OUT <> 0");
}

void BM_OrderPostingThroughTheEngine(benchmark::State &state)
{
    prepare();
    const int lines = int(state.range(0));
    sales::TdmSalesOrder dm(sysDb(), appDb(), stkDb());
    bench::PostRuns(state, dm, bench::RunPostingSettings(), OrderId, lines,
                    {[lines] { makeDocuments(lines); },
                     [] { return bench::SettleFault(QuotationId, "K", "the quotation was not marked"); },
                     dropDocuments});
}

// The same writes with prepared statements in one transaction: the status,
// per line the commitment and the quotation line, the lines' status and
// date, the quotation's flag.
void BM_OrderPostingRawStatements(benchmark::State &state)
{
    prepare();
    const int lines = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        makeDocuments(lines);
        state.ResumeTiming();
        db::Transaction tx(stkDb());
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_USER_POST = 'U1', S_UPDATE = ? WHERE S_ID = ?"
                          " AND S_STATUS = 'H'",
                 {QDateTime::currentDateTime(), OrderId});
        db::Query commit(stkDb(), "UPDATE STK_MOVEMENT SET S_COMMIT_OUT = S_COMMIT_OUT + :Q, S_UPDATE = :T"
                                  " WHERE S_STORE = 'S01' AND S_PLULINKID = :K");
        db::Query sent(stkDb(), "UPDATE STK_SLEDGER SET S_SENTQTY = S_SENTQTY + :Q, S_DUEQTY = S_QTY - S_SENTQTY - :Q"
                                " WHERE S_ID = :ID AND S_SEQNO = :N");
        const auto orderLines =
            db::rows(stkDb(), "SELECT S_SEQNO, S_PLULINKID, S_QTY, S_SEQNO_CALL FROM STK_SLEDGER WHERE S_ID = ?", {OrderId});
        for (const db::Row &l : orderLines) {
            commit.paramByName("Q") = l.at(2);
            commit.paramByName("T") = QDateTime::currentDateTime();
            commit.paramByName("K") = l.at(1);
            commit.execSql();
            sent.paramByName("Q") = l.at(2);
            sent.paramByName("ID") = QuotationId;
            sent.paramByName("N") = l.at(3);
            sent.execSql();
        }
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_STATUS = 'P', S_EXPIRED = CURRENT_DATE WHERE S_ID = ?", {OrderId});
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_SETTLE = 'K' WHERE S_ID = ?", {QuotationId});
        tx.commit();
        state.PauseTiming();
        dropDocuments();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_OpenSalesOrderWindow(benchmark::State &state)
{
    prepare();
    bench::OpenWindowRuns<TfrmSalesOrder>(state);
}

// The data module alone, as the window makes it: where the window's time goes.
void BM_OpenSalesOrderModule(benchmark::State &state)
{
    prepare();
    for (auto _ : state) {
        auto dm = sales::OpenSalesModule("S");
        dm->DataModuleCreate();
        benchmark::DoNotOptimize(dm->CurrentId);
    }
}

} // namespace

void BM_ConstructSalesOrderWindow(benchmark::State &state)
{
    prepare();
    bench::ConstructWindowRuns<TfrmSalesOrder>(state);
}
BENCHMARK(BM_ConstructSalesOrderWindow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenSalesOrderModule)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OrderPostingThroughTheEngine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OrderPostingRawStatements)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenSalesOrderWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
