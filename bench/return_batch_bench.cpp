// The batch return: a workbook of 10,000 rows into 100 returns of 100 lines,
// checked, raised through the return's data module and posted one after
// another; and the check phase alone.
#include "MovementBenchData.h"

#include "movements/BatchReturn.h"
#include "movements/ReturnPosting.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDateTime>

namespace {

// Times a batch return from sheet rows to posted documents, and separately the check that comes
// first. prepare() sets up stores, suppliers and items once, and sheet() builds the rows once in
// memory, so no workbook file is read. BM_BatchReturn passes the lines found by CheckBatchRows to
// RunBatchReturn and expects 100 posted documents.
constexpr int Rows = 10000;
constexpr int PerDocument = 100;
constexpr int Items = 500;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

QString item(int i) { return QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')); }

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bench::PrepareMovementStores();
    STOCK_POST = "Y";
    for (const QString s : {"SUPA", "SUPB"})
        db::exec(appDb(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO) VALUES (?, 'Supplier', 'G1')", {s});
    // Covers both databases, so the 500 items are committed together.
    db::Transaction tx({appDb(), stkDb()});
    for (int i = 0; i < Items; ++i)
        bench::AddBenchItem({item(i), "NM", "BC" + item(i)});
    tx.commit();
}

// 10,000 rows; every 100 rows the supplier changes, so 100 documents. The
// item column names items by their barcodes, as workbooks often do.
const std::vector<QStringList> &sheet()
{
    static std::vector<QStringList> rows;
    if (!rows.empty())
        return rows;
    // The header row comes on top of the 10,000 data rows; the check is expected to return lines
    // for the data rows only.
    rows.push_back({"Store", "Supplier", "Remark", "Memo", "Item", "Qty", "Cost", "Invoice"});
    for (int r = 0; r < Rows; ++r) {
        const int document = r / PerDocument;
        // Row 250 belongs to document 2, so it gets SUPA, barcode BCB0250 and INV2. As 7 and 500
        // share no factor, no item repeats within a document. Every third row gives a cost of 2.5
        // and the others leave it blank.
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
        // A new data module for each pass, so its construction is timed, as is the check below.
        TdmReturn dm(sysDb(), appDb(), stkDb());
        const movements::BatchCheck check = movements::CheckBatchRows(sysDb(), appDb(), sheet());
        const movements::BatchOutcome outcome =
            movements::RunBatchReturn(dm, check.lines, settings, [](const QString &) {});
        // 10,000 / 100 = 100 documents; a single one left unposted fails the run.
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
    // Keeps the declared order, so the check is timed before the batch return adds its documents
    // to the databases.
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
