// The batch return: a workbook of 10,000 rows into 100 returns of 100 lines,
// checked, raised through the return's data module and posted one after
// another; and the check phase alone.
#include "BenchEnv.h"

#include "movements/BatchReturn.h"
#include "movements/ReturnPosting.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDateTime>

namespace {

constexpr int Rows = 10000;
constexpr int PerDocument = 100;
constexpr int Items = 500;

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

QString item(int i) { return QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')); }

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    movements::RegisterMovementKinds();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store', 'P1', 'T', 'F', '')");
    for (const QString s : {"SUPA", "SUPB"})
        db::exec(appDb(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO) VALUES (?, 'Supplier', 'G1')", {s});
    db::Transaction tx({appDb(), stkDb()});
    for (int i = 0; i < Items; ++i) {
        db::exec(appDb(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 1, 1, 0, ?, 0, 0, 0, 0, 'NM')",
                 {item(i), item(i) + "-1", "Item " + item(i), "BC" + item(i), QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
        db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST)"
                          " VALUES ('S01', ?, '1', ?, 1000000, 1)",
                 {item(i), item(i) + "-1"});
    }
    tx.commit();
}

// 10,000 rows; every 100 rows the supplier changes, so 100 documents. The
// item column names items by their barcodes, as workbooks often do.
const std::vector<QStringList> &sheet()
{
    static std::vector<QStringList> rows;
    if (!rows.empty())
        return rows;
    rows.push_back({"Store", "Supplier", "Remark", "Memo", "Item", "Qty", "Cost", "Invoice"});
    for (int r = 0; r < Rows; ++r) {
        const int document = r / PerDocument;
        rows.push_back({"S01", document % 2 ? "SUPB" : "SUPA", "batch", "", "BC" + item((r * 7) % Items), "1",
                        r % 3 ? "" : "2.5", QStringLiteral("INV%1").arg(document)});
    }
    return rows;
}

void BM_BatchCheck(benchmark::State &state)
{
    prepare();
    for (auto _ : state) {
        const movements::BatchCheck check = movements::CheckBatchRows(sysDb(), appDb(), sheet());
        if (check.failed() || check.lines.size() != size_t(Rows))
            state.SkipWithError("the check failed");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_BatchReturn(benchmark::State &state)
{
    prepare();
    movements::BatchSettings settings;
    settings.posting.stockPost = "Y";
    for (auto _ : state) {
        TdmReturn dm(sysDb(), appDb(), stkDb());
        const movements::BatchCheck check = movements::CheckBatchRows(sysDb(), appDb(), sheet());
        const movements::BatchOutcome outcome =
            movements::RunBatchReturn(dm, check.lines, settings, [](const QString &) {});
        if (outcome.posted != Rows / PerDocument)
            state.SkipWithError("not every document was posted");
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

} // namespace

BENCHMARK(BM_BatchCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BatchReturn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
