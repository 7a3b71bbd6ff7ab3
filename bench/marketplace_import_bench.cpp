// The order download's importers over tables already holding a large
// store's history: 5,000 new pending orders and their 20,000 item lines
// (four each) read from the service's answer files and written, each file
// in one transaction, into POS_ONLINESALES and POS_ONLINESALESDTL holding
// 50,000 orders and 200,000 item lines. The files are written before each
// run (untimed) and the new rows deleted after it. Target: under 5 s a run.
//
//   build/bench/marketplace_import_bench
#include "BenchEnv.h"

#include "platform/db/Sql.h"
#include "sales/MarketplaceImport.h"
#include "tests/sales/MarketplaceAnswers.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The stored history takes order ids 1000000 to 1049999, so each starts with 1. The new orders
// start with 9, and the clean-up after each run relies on that first digit to tell the two apart.
constexpr int OldOrders = 50000;
constexpr int LinesPerOrder = 4;
constexpr int NewOrders = 5000;

// The history, made on the server in one block per table.
void fill(db::Database stk)
{
    db::exec(stk, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE J INTEGER; BEGIN"
        " WHILE (I < %1) DO BEGIN"
        "  INSERT INTO POS_ONLINESALES (S_ID, S_STORE, S_ORDERID, S_ORDERNUMBER, S_INVOICENUMBER, S_FIRSTNAME,"
        "   S_STATUS, S_PRICE, S_TICK) VALUES ('S01-' || (1000000 + :I), 'S01', 1000000 + :I, 'N' || (1000000 + :I),"
        "   1000000 + :I, 'Customer', 'delivered', 106, 'F');"
        "  J = 0;"
        "  WHILE (J < %2) DO BEGIN"
        "   INSERT INTO POS_ONLINESALESDTL (S_ID, S_STORE, S_ORDERID, S_ORDERITEMID, S_ORDERNUMBER, S_REFNO_CALL,"
        "    S_NAME, S_SKU, S_SELLERSKU, S_SHIPPINGTYPE, S_ITEMPRICE, S_STATUS, S_CREATEDAT, S_ORDERDATE, S_TICK)"
        "    VALUES ('S01-' || (1000000 + :I), 'S01', 1000000 + :I, 5000000 + :I * %2 + :J, 'N' || (1000000 + :I), '',"
        "    'An item of the shop', 'P' || MOD(:J, 50), 'SS', 'Dropshipping', 106, 'delivered',"
        "    '2019-05-03 14:10:00', '2019-05-03', 'F');"
        "   J = J + 1;"
        "  END"
        "  I = I + 1;"
        " END"
        " END").arg(OldOrders).arg(LinesPerOrder));
}

QStringList orderLines()
{
    // New order ids run from 9000000 to 9004999. Changing the leading 9 here means changing the
    // two deletes in the benchmark as well.
    QStringList lines;
    for (int i = 0; i < NewOrders; ++i) {
        const QString id = QString::number(9000000 + i);
        lines << testsupport::OrderLine(id, "M" + id, "pending",
                                        {{1, "Ali"}, {2, "Baba"}, {4, "COD"}, {7, "106.00"}, {11, "2019-05-03 14:10:00"},
                                         {20, "Ali"}, {24, "No. 1, Jalan Satu"}, {25, "Taman Dua"}, {30, "Kuala Lumpur"},
                                         {31, "50000"}, {32, "Malaysia"}, {33, "Ali"}, {37, "No. 1, Jalan Satu"}});
    }
    return lines;
}

QStringList itemLines()
{
    QStringList lines;
    for (int i = 0; i < NewOrders; ++i) {
        const QString id = QString::number(9000000 + i);
        for (int j = 0; j < LinesPerOrder; ++j)
            lines << testsupport::ItemLine(QString::number(90000000 + i * LinesPerOrder + j), id,
                                           "P" + QString::number(j), "Dropshipping", "pending",
                                           {{3, "An item of the shop"}, {5, "SS"}, {7, "106.00"}, {8, "100.00"},
                                            {9, "MYR"}, {11, "6.00"}, {19, "LEX MY"}});
    }
    return lines;
}

void BM_MarketplaceDownloadImport(benchmark::State &state)
{
    testsupport::TestEnv &env = bench::env();
    db::Database stk = env.db("POSSTK");
    // The library may call this function more than once in a process. The flag keeps the history
    // from being inserted twice, and is set only after fill() has returned.
    static bool filled = false;
    if (!filled) {
        fill(stk);
        filled = true;
    }
    const QString folder = env.path("Data");
    QDir().mkpath(folder);
    const QString ordersPath = folder + "/data_export_getOrders.csv";
    const QString itemsPath = folder + "/data_export_getOrderItems.csv";
    // Built once, outside the timed loop. The same ids can be imported in every iteration because
    // the deletes at the end take them out again.
    const QStringList orders = orderLines(), items = itemLines();
    // A fixed day, the one after the orders' 2019-05-03, so the import gets the same date whenever
    // the benchmark runs.
    const QDate today(2019, 5, 4);
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::WriteAnswer(ordersPath, orders, testsupport::OrderWidth);
        testsupport::WriteAnswer(itemsPath, items, testsupport::ItemWidth);
        state.ResumeTiming();

        const auto o = sales::ImportMarketplaceOrders(stk, "S01", sales::MarketplaceImportKind::Pending, ordersPath, today);
        const auto i = sales::ImportMarketplaceItems(stk, "S01", sales::MarketplaceImportKind::Pending, itemsPath);

        state.PauseTiming();
        // Checked with the timer stopped. Both counts must be exact, 5,000 orders and 20,000
        // lines, or an import that left rows out would pass for a fast one.
        if (!o.error.isEmpty() || !i.error.isEmpty() || o.imported != NewOrders
            || i.imported != NewOrders * LinesPerOrder)
            state.SkipWithError(("import incomplete: " + o.error + " " + i.error).toUtf8().constData());
        // Lines are picked by their order id, not their item id. The prefix 9 matches the new
        // orders and none of the history, so the next iteration starts from the same table sizes.
        db::exec(stk, "DELETE FROM POS_ONLINESALESDTL WHERE S_STORE='S01' AND S_ORDERID STARTING WITH '9'");
        db::exec(stk, "DELETE FROM POS_ONLINESALES WHERE S_STORE='S01' AND S_ORDERID STARTING WITH '9'");
        state.ResumeTiming();
    }
    // An item here is a written row: one order plus its four lines makes 25,000 per iteration.
    state.SetItemsProcessed(state.iterations() * NewOrders * (1 + LinesPerOrder));
}

} // namespace

BENCHMARK(BM_MarketplaceDownloadImport)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
