// The stock take's bulk tools: "Excel In" of a 10,000-row sheet into a held
// count (one transaction, the header total once), and a 5,000-line count
// with 2,000 serial-tracked lines (three serials each) printed to a PDF
// through its print dialog with "SN Tracking".
//
//   build/bench/stocktake_tools_bench --benchmark_counters_tabular=true
#include "MovementBenchData.h"

#include "stocktake/StockTakeKind.h"
#include "stocktake/dlg_StockTakeDoc.h"
#include "stocktake/dm_StockTake.h"

#include "documents/ExcelDoc.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/dlg_Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Every item is one line of the printed count, and the first 2,000 lines carry three serials each,
// so the PDF covers 5,000 lines and 6,000 serials.
constexpr int Items = 5000;
constexpr int SheetRows = 10000;
constexpr int SerialLines = 2000;

using bench::appDb;
using bench::stkDb;
using bench::sysDb;

db::Database hisDb() { return bench::env().db("POSHIS"); }

// Pads to five digits, so code(42) is T00042 and the codes sort as text in number order.
QString code(int i) { return QStringLiteral("T%1").arg(i, 5, 10, QChar('0')); }

QString printedId;

// Once per run: S01, 5,000 items with their balance rows, and the printed
// count: a line per item, serials on 2,000 of them.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so the second benchmark to call this finds the items and the count
    // already made and does not insert them twice.
    done = true;
    QTY_PICTURE = "#,##0";
    COS_PICTURE = "#,##0.00";
    SERIAL_NUMBER = "T";
    SN_COLUMN = "4";
    SN_LENGTH = "12";
    // Static because FORM keeps only the path: a local QTemporaryDir would delete its folder on
    // return, before the dialog is opened.
    static QTemporaryDir forms;
    FORM = forms.path();
    bench::PrepareMovementStores();
    stocktake::RegisterStockTakeKind();
    {
        db::Transaction tx({appDb(), stkDb()});
        for (int i = 0; i < Items; ++i)
            bench::AddBenchItem({code(i), "NM", {}, {}, {}, "PCS", 10.0 + i % 5, 2.5});
        tx.commit();
    }
    TdmStockTake dm(sysDb(), appDb(), stkDb(), hisDb());
    dm.Store = "S01";
    printedId = dm.NewDocument();
    std::vector<documents::LineInput> lines;
    for (int i = 0; i < Items; ++i)
        lines.push_back({code(i), "1", code(i) + "-1", code(i), double(7 + i % 9), 0, 0, QString(), {}});
    dm.AddLines(printedId, "H", lines);
    db::Transaction tx(stkDb());
    // Sequence numbers start at 1 but item codes at 0, so sequence 1 belongs to T00000-1. This
    // relies on AddLines numbering the lines from 1 in the order given.
    for (int seq = 1; seq <= SerialLines; ++seq)
        for (int s = 0; s < 3; ++s)
            db::exec(stkDb(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, ?, ?, ?)",
                     {printedId, seq, code(seq - 1) + "-1", QStringLiteral("SN%1-%2").arg(seq).arg(s)});
    tx.commit();
}

// Items is a multiple of ten, so codes ending in 9 never appear: the 9,000 known rows are 4,500
// codes, each listed twice, as rows 0 and 5000 both give T00000.
std::vector<documents::ImportRow> sheet()
{
    std::vector<documents::ImportRow> rows;
    rows.reserve(SheetRows);
    for (int r = 0; r < SheetRows; ++r) {
        documents::ImportRow row;
        row.number = r + 1;
        // every tenth code unknown, the others repeating over the items
        row.cells = {r % 10 == 9 ? QStringLiteral("NOSUCH%1").arg(r) : code(r % Items), QString::number(1 + r % 5)};
        row.trailingComma = true;
        rows.push_back(row);
    }
    return rows;
}

void BM_ExcelIn(benchmark::State &state)
{
    prepare();
    const std::vector<documents::ImportRow> rows = sheet();
    TdmStockTake dm(sysDb(), appDb(), stkDb(), hisDb());
    dm.Store = "S01";
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = dm.NewDocument();
        state.ResumeTiming();
        added = dm.ExcelIn(id, rows);
        state.PauseTiming();
        // Expects 10,000 - 1,000 = 9,000 added rows, so a repeated code has to count again and an
        // unknown one must not.
        if (added != SheetRows - SheetRows / 10)
            state.SkipWithError("rows missing");
        // The lines go and the old row versions are swept with the clock stopped, so one import's
        // leftovers do not slow the next.
        dm.ClearLines(id, "H");
        bench::CollectOldVersions();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SheetRows);
}

// Preview renders the count into a PDF file.
class PdfOutput : public ReportOutput {
public:
    // Installed for as long as the object lives. Keep one at a time: destroying any of them
    // installs null, whichever was installed last.
    explicit PdfOutput(QString file) : m_file(std::move(file)) { install(this); }
    ~PdfOutput() override { install(nullptr); }
    void preview(report::Report &r, QWidget *) override { r.renderPdf(m_file); }

private:
    QString m_file;
};

void BM_CountToPdf(benchmark::State &state)
{
    prepare();
    QTemporaryDir root;
    const QString pdf = root.filePath("count.pdf");
    TdmStockTake dm(sysDb(), appDb(), stkDb(), hisDb());
    dm.Store = "S01";
    dm.CurrentId = printedId;
    PdfOutput output(pdf);
    for (auto _ : state) {
        // A new dialog for each run, so building and destroying it are part of the measured time.
        TdlgStockTakeDoc dlg(dm, printedId);
        dlg.cbTracking->setChecked(true);
        dlg.BitBtn1Click(TdlgDocumentPrint::Output::Preview);
        state.PauseTiming();
        // QFile gives size 0 for a missing file, so this one test catches both no file and a
        // nearly empty one.
        if (QFile(pdf).size() < 100000)
            state.SkipWithError("no PDF written");
        // Removed so that a later run cannot pass on the file of an earlier one.
        QFile::remove(pdf);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Items);
}

} // namespace

BENCHMARK(BM_ExcelIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CountToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv, bench::Order::AsDeclared);
}
