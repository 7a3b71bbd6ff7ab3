// The movement documents' print and history dialogs: a 1,000-line stock
// adjustment (every tenth line with four serial numbers) printed to a PDF
// through the print dialog's "Print - PDF", and the item-history dialog
// filled for one item over a ledger of 20,000 posted adjustment lines.
#include "BenchEnv.h"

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

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

QString documentId;

// Once per run: a store, 1,000 items, one posted adjustment of a line per
// item with serials on every tenth line, and 19 more such documents.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    QTY_PICTURE = "#,##0.00";
    SN_COLUMN = "4";
    SN_LENGTH = "12";
    static QTemporaryDir forms;
    FORM = forms.path();
    movements::RegisterMovementKinds();
    db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                      " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store', 'P1', 'T', 'F', '')");
    {
        db::Transaction tx({appDb(), stkDb()});
        for (int i = 0; i < Lines; ++i) {
            const QString item = QStringLiteral("M%1").arg(i);
            db::exec(appDb(),
                     "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                     " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION,"
                     " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_STOCKPACK)"
                     " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 1, 1, 0, ?, 0, 0, 0, 0, 'NM', 'PCS')",
                     {item, item + "-1", "Item " + item, item, QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
            db::exec(stkDb(), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                              " S_AVGCOST) VALUES ('S01', ?, '1', ?, 1000000, 1)",
                     {item, item + "-1"});
        }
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
