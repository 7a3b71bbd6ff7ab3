// The movement documents' print and history dialogs: a 1,000-line stock
// adjustment (every tenth line with four serial numbers) printed to a PDF
// through the print dialog's "Print - PDF", and the item-history dialog
// filled for one item over a ledger of 20,000 posted adjustment lines.
#include "MovementBenchData.h"

#include "movements/dlg_MovementHistory.h"
#include "movements/dlg_MovementPrint.h"
#include "movements/dm_Movements.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int Lines = 1000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

QString documentId;

// Once per run: a store, 1,000 items, one posted adjustment of a line per
// item with serials on every tenth line, and 19 more such documents.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QTY_PICTURE = "#,##0.00";
    SN_COLUMN = "4";
    SN_LENGTH = "12";
    static QTemporaryDir forms;
    FORM = forms.path();
    bench::PrepareMovementStores();
    {
        db::Transaction tx({appDb(), stkDb()});
        for (int i = 0; i < Lines; ++i)
            bench::AddBenchItem({QStringLiteral("M%1").arg(i), "NM", {}, {}, {}, "PCS"});
        tx.commit();
    }
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    std::vector<documents::LineInput> lines;
    for (int i = 0; i < Lines; ++i) {
        const QString item = QStringLiteral("M%1").arg(i);
        lines.push_back({item, "1", item + "-1", item, double(1 + i % 7), 1, 0, "Count", {}});
    }
    for (int d = 0; d < 20; ++d) {
        const QString id = dm.NewDocument();
        dm.AddLines(id, "H", lines);
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
        db::exec(stkDb(), "UPDATE STK_SLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
        if (d == 0)
            documentId = id;
    }
    db::Transaction tx({stkDb()});
    for (int seq = 1; seq <= Lines; seq += 10)
        for (int s = 0; s < 4; ++s)
            db::exec(stkDb(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, ?, ?, ?)",
                     {documentId, seq, QStringLiteral("M%1-1").arg(seq - 1), QStringLiteral("SN%1-%2").arg(seq).arg(s)});
    tx.commit();
}

void BM_AdjustmentToPdf(benchmark::State &state)
{
    prepare();
    QTemporaryDir root;
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    dm.CurrentId = documentId;
    for (auto _ : state) {
        const QString pdf = movements::DirectPrintMovementToPdf(dm.description(), dm, root.path());
        state.PauseTiming();
        if (pdf.isEmpty() || QFile(pdf).size() < 10000)
            state.SkipWithError("no PDF written");
        QFile::remove(pdf);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

void BM_HistoryFill(benchmark::State &state)
{
    prepare();
    TdmAdjustment dm(sysDb(), appDb(), stkDb());
    dm.CurrentId = documentId;
    for (auto _ : state) {
        TdlgMovementInfo dlg(dm);
        dlg.Fill("M5-1", 1, {"S01", {}, {}, {}});
        if (dlg.tblSLedgerInfo().recordCount() != 20)
            state.SkipWithError("history rows missing");
    }
}

} // namespace

BENCHMARK(BM_AdjustmentToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HistoryFill)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
