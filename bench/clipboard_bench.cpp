// Lines that enter a document in bulk: pasting a 5,000-line clipboard into a
// sales order (each line found, checked, priced and costed by the kind's
// rules, written in one transaction) and reading a 50,000-row workbook into
// a document (rows read, codes resolved, lines written in one transaction).
#include "BenchEnv.h"

#include "documents/ExcelDoc.h"
#include "documents/LineClipboard.h"
#include "documents/OpenDocuments.h"
#include "platform/db/Sql.h"
#include "platform/files/XlsxWriter.h"
#include "shell/Settings.h"
#include "tests/documents/TestKind.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

// The workbook's 50,000 rows run over these codes with r % Items, so each code comes up ten times
// in it. The paste check compares with the same number, so clipboard, items and check change
// together.
constexpr int Items = 5000;

struct Fixture {
    std::unique_ptr<TdmStkMain> sales, adjustment;
    QTemporaryDir dir;
    QString workbook;
};

// Made on the first call and shared by the later ones. Each benchmark calls it before its loop, so
// whichever runs first pays for the building outside its timed part.
Fixture &fixture()
{
    static Fixture *made = nullptr;
    if (made)
        return *made;
    made = new Fixture;
    AppPath = bench::env().appPath();
    DEFAULT_STORE = "S01";
    testkind::Register();
    // The sales kind is a copy of the test kind with only its letter and paste rules changed. It
    // is registered before the module for "S" is made below.
    documents::DocumentKind sales = testkind::Kind();
    sales.letter = "S";
    sales.pasteRules = documents::SalesOrderPasteRules();
    documents::RegisterKind(sales, std::make_shared<documents::DocumentHooks>());
    testkind::AddStore(sysDb(), "S01");
    {
        // The price rows carry level L1, the level of customer C1, and BM_PasteLines gives its
        // orders to C1. Item B7 gets link code 1, link id B7-1 and an L1 price of 2.5.
        db::Transaction tx(appDb());
        db::exec(appDb(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_PRICELEVEL) VALUES ('C1', 'L1')");
        for (int i = 0; i < Items; ++i) {
            const QString item = QStringLiteral("B%1").arg(i);
            testkind::AddItem(appDb(), item, 1.5);
            db::exec(appDb(),
                     "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY)"
                     " VALUES (?, '1', ?, 'L1', 2.5, 1, 1)",
                     {item, item + "-1"});
        }
        tx.commit();
    }
    std::vector<documents::ClipEntry> entries;
    for (int i = 0; i < Items; ++i) {
        const QString item = QStringLiteral("B%1").arg(i);
        entries.push_back({item, "Item " + item, "1", item + "-1", 2, 0});
    }
    // Filled once and not again: every round of BM_PasteLines pastes these same entries. Their
    // link ids, such as B7-1, must match those of the price rows above.
    documents::Clipboard().replace(entries);
    made->sales = std::make_unique<TdmStkMain>("S", sysDb(), appDb(), stkDb());
    made->adjustment = std::make_unique<TdmStkMain>("A", sysDb(), appDb(), stkDb());

    made->workbook = made->dir.filePath("rows.xlsx");
    files::XlsxWriter writer(made->workbook);
    writer.addSheet("Sheet1");
    // There is no heading row, so row 0 is data and the count read back must be exactly 50,000.
    // Row 5007, for example, holds B7, the quantity 1 + 5007 % 7 = 3, and 1.25.
    for (int r = 0; r < 50000; ++r) {
        writer.writeText(r, 0, QStringLiteral("B%1").arg(r % Items));
        writer.writeNumber(r, 1, 1 + r % 7);
        writer.writeNumber(r, 2, 1.25);
    }
    writer.close();
    return *made;
}

void BM_PasteLines(benchmark::State &state)
{
    Fixture &f = fixture();
    documents::PasteSettings settings;
    settings.SHOW_GST_ALL = "T";
    for (auto _ : state) {
        state.PauseTiming();
        // The paste below is given only the kind's letter and no document id, so the new document
        // has to be the module's current one first. A new one each round keeps the lines of
        // earlier rounds out of it.
        f.sales->CurrentId = f.sales->NewDocument();
        db::exec(stkDb(), "UPDATE STK_MLEDGER SET S_CUSTOMER = 'C1' WHERE S_ID = ?", {f.sales->CurrentId});
        state.ResumeTiming();
        if (documents::PasteStockLines("S", settings) != Items)
            state.SkipWithError("not every line was pasted");
    }
    state.SetItemsProcessed(state.iterations() * Items);
}

void BM_ReadWorkbookIntoDocument(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        // No current document is set here, since AddLines takes the id itself.
        const QString id = f.adjustment->NewDocument();
        state.ResumeTiming();
        const std::vector<documents::ImportRow> rows = documents::ReadWorkbookRows(f.workbook);
        QStringList unknown;
        const std::vector<documents::LineInput> lines = documents::ImportLines(appDb(), rows, &unknown);
        // The fixture added every code the workbook names, so each row must give a line. If the
        // count differs, the || ends the test there and nothing is written.
        if (lines.size() != 50000 || !f.adjustment->AddLines(id, "H", lines))
            state.SkipWithError("the workbook's lines were not all written");
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}

// The reading alone, to tell it from the writing.
void BM_ReadWorkbookRows(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        if (documents::ReadWorkbookRows(f.workbook).size() != 50000)
            state.SkipWithError("rows missing");
    state.SetItemsProcessed(state.iterations() * 50000);
}

// The engine's own cost of the same 50,000 line rows: one prepared INSERT
// per row in one transaction, no reading, look-ups or rules.
void BM_RawLineInserts(benchmark::State &state)
{
    // Called for its setup alone, the result is not used.
    fixture();
    int round = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("RAW-%1").arg(++round);
        // Opened and committed inside the timed part, so the cost of the commit counts as it does
        // for the document's lines.
        db::Transaction tx(stkDb());
        for (int r = 0; r < 50000; ++r) {
            // The same code and quantity as the workbook's row r, so both cases write comparable
            // rows.
            const QString item = QStringLiteral("B%1").arg(r % Items);
            db::exec(stkDb(),
                     "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STORE, S_DATE, S_STATUS, S_PLUCODE,"
                     " S_LINKCODE, S_PLULINKID, S_BARCODE, S_QTY, S_COST, S_COSTTOTAL, S_AVGCOST, S_PRICE, S_TOTAL,"
                     " S_REASON, S_DESC, S_COLOR, S_SIZE, S_BRAND, S_CATEGORY, S_DEPARTMENT, S_GROUP)"
                     " VALUES (?, ?, 'A', '1', 'S01', CURRENT_TIMESTAMP, 'H', ?, '1', ?, ?, ?, 0, 0, 0, 0, 0, '',"
                     " ?, '', '', '', '', '', '')",
                     {id, r + 1, item, item + "-1", item, double(1 + r % 7), "Item " + item});
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}

} // namespace

// Wall-clock time is reported, so waiting on the disk counts too. The fixed number of rounds keeps
// the library from repeating these long cases until its minimum time is reached.
BENCHMARK(BM_RawLineInserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ReadWorkbookRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PasteLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadWorkbookIntoDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
