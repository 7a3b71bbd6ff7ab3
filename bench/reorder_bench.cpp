// The store re-order levels' bulk import through its dialog, as the user
// runs it: "Read" a workbook of 10,000 and of 100,000 items (two store
// groups, one department), then "RE-STRUCTURE >>" with the Re-Check on.
// Four stores, two per group, each with a balance row of every item.
#include "bench/BenchEnv.h"
#include "masters/dlg_ProductStoreReOrder.h"
#include "masters/dm_StoreReOrder.h"
#include "platform/db/Sql.h"
#include "platform/files/XlsxWriter.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"
#include "tests/items/ItemCatalogue.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QFile>
#include <memory>

namespace {

constexpr int Catalogue = 100000;
const QStringList Stores{"S001", "S002", "S003", "S004"};

db::Database sysDb() { return bench::env().db("POSSYS"); }
db::Database appDb() { return bench::env().db("POSAPP"); }
db::Database stkDb() { return bench::env().db("POSSTK"); }

std::unique_ptr<TfrmSystem> &mainWindow()
{
    static std::unique_ptr<TfrmSystem> window;
    return window;
}

void prepare()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    testsupport::TestEnv &env = bench::env();
    env.writeFile("Register.ini", "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n");
    AppPath = env.appPath();
    DEFAULT_STORE = "S001";
    dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());   // lives as long as the program
    mainWindow() = std::make_unique<TfrmSystem>();
    bench::clearBeforeExit([] { mainWindow().reset(); });
    BeginSession("ANN", "CLERK");
    for (const char *g : {"G1", "G2"})
        db::exec(sysDb(), "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES (?, ?)", {g, g});
    for (int i = 0; i < Stores.size(); ++i)
        db::exec(sysDb(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_TYPE, M_DEFAULTPRICE) VALUES (?, ?, ?, 'NORM')",
                 {Stores[i], Stores[i], i < 2 ? "G1" : "G2"});
    db::exec(sysDb(), "INSERT INTO MAS_STORE_DEPARTMENT (M_CODE, M_DESC) VALUES ('D1', 'Fashion')");
    testsupport::FillItemCatalogue(appDb(), stkDb(), Catalogue, Stores[0]);
    for (int i = 1; i < Stores.size(); ++i)
        db::execSql(stkDb(),
                    "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST) "
                    "SELECT ?, S_PLUCODE, S_LINKCODE, S_PLULINKID, 0, 0 FROM STK_MOVEMENT WHERE S_STORE = ?",
                    {Stores[i], Stores[0]});
}

// This process's write calls and bytes so far: with forced writes every
// page the engine writes is one synchronous call, which bounds the run.
std::pair<double, double> writesSoFar()
{
    QFile io("/proc/self/io");
    double calls = 0, bytes = 0;
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray &line : io.readAll().split('\n')) {
            if (line.startsWith("syscw:"))
                calls = line.mid(6).trimmed().toDouble();
            else if (line.startsWith("write_bytes:"))
                bytes = line.mid(12).trimmed().toDouble();
        }
    return {calls, bytes};
}

// Pages the engine wrote for the import's two connections so far.
double pagesWritten()
{
    double pages = 0;
    // the monitoring tables hold still within a transaction: each read in one of its own
    for (const db::Database &c : {SharedApplicationConnection(), SharedStockConnection()}) {
        db::Transaction tx(c);
        pages += db::scalar(c, "SELECT i.MON$PAGE_WRITES FROM MON$IO_STATS i JOIN MON$ATTACHMENTS a "
                               "ON a.MON$STAT_ID = i.MON$STAT_ID WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                     .toDouble();
        tx.commit();
    }
    return pages;
}

// The workbook of `items` items: groups in row 1, captions in row 2.
QString workbook(int items)
{
    const QString path = bench::env().path(QStringLiteral("levels%1.xlsx").arg(items));
    if (QFile::exists(path))
        return path;
    files::XlsxWriter w(path);
    const QStringList header{"", "G1", "", "G2", "", "Department"};
    const QStringList captions{"SKU", "Re-order", "Normal", "Re-order", "Normal", ""};
    for (int c = 0; c < header.size(); ++c) {
        w.writeText(0, c, header[c]);
        w.writeText(1, c, captions[c]);
    }
    for (int r = 0; r < items; ++r) {
        w.writeText(r + 2, 0, QStringLiteral("I%1").arg(r, 6, 10, QChar('0')));
        for (int c = 1; c <= 4; ++c)
            w.writeNumber(r + 2, c, (r + c) % 9 + 1);
        w.writeText(r + 2, 5, "D1");
    }
    w.close();
    return path;
}

void BM_BulkImportReadAndRestructure(benchmark::State &state)
{
    prepare();
    const int items = int(state.range(0));
    const QString book = workbook(items);
    double readMs = 0, writeMs = 0, calls = 0, bytes = 0, pages = 0;
    for (auto _ : state) {
        TdmStoreReOrder levels;
        TdlgPluBulk_IMPORT dlg(levels);
        dlg.edtFile->setText(book);
        dlg.cbReCheck->setChecked(true);
        QElapsedTimer clock;
        clock.start();
        dlg.btnReadClick();
        readMs += clock.restart();
        const auto before = writesSoFar();
        const double pagesBefore = pagesWritten();
        dlg.btnRestructureClick();
        writeMs += clock.elapsed();
        const auto after = writesSoFar();
        calls += after.first - before.first;
        bytes += after.second - before.second;
        pages += pagesWritten() - pagesBefore;
        state.PauseTiming();
        const QString last = QStringLiteral("I%1-I%1").arg(items - 1, 6, 10, QChar('0'));
        const double written =
            db::scalar(stkDb(), "SELECT M_ORDQTY FROM STK_MOVEMENT WHERE S_STORE = 'S003' AND S_PLULINKID = ?", {last})
                .toDouble();
        if (bench::env().dialogs().last() != "RE-STRUCTURE done." || written != double((items - 1 + 3) % 9 + 1))
            state.SkipWithError(("the import did not finish: " + bench::env().dialogs().last()).toStdString().c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
    const double runs = double(state.iterations());
    state.counters["read_ms"] = readMs / runs;
    state.counters["write_ms"] = writeMs / runs;
    state.counters["write_calls"] = calls / runs;
    state.counters["written_mb"] = bytes / runs / 1e6;
    state.counters["pages_written"] = pages / runs;   // by the engine, on the two connections
}

} // namespace

BENCHMARK(BM_BulkImportReadAndRestructure)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1);

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
