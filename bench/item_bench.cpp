// Opening the item window ("Product Master") on a catalogue of 200,000
// items and reading its first screen: the item table reads keys by pages and
// rows as they are shown, so the time should not grow with the catalogue.
#include "bench/BenchEnv.h"
#include "items/frm_Stock.h"
#include "platform/db/Statements.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "tests/items/ItemCatalogue.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int ItemRows = 200000;

// Shows the window on its browse page and reads the first screen of rows as
// a user sees it; returns the characters read.
int showFirstScreen(TfrmStock &form)
{
    form.resize(1366, 700);
    form.PageControl1->setCurrentWidget(form.TabSheet1);
    form.show();
    QApplication::processEvents();
    const QAbstractItemModel *model = form.wwDBGrid1->model();
    int read = 0;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            read += model->index(r, c).data().toString().size();
    return read;
}

void prepare()
{
    static bool built = false;
    if (built)
        return;
    testsupport::TestEnv &env = bench::env();
    DEFAULT_STORE = "S001";
    testsupport::FillItemCatalogue(env.db("POSAPP"), env.db("POSSTK"), ItemRows, DEFAULT_STORE);
    built = true;
}

void BM_OpenProductMasterFirstScreen(benchmark::State &state)
{
    prepare();
    qint64 rows = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TfrmStock>();
        const int read = showFirstScreen(*form);
        const QAbstractItemModel *model = form->wwDBGrid1->model();
        benchmark::DoNotOptimize(read);
        if (model->index(29, 0).data().toString() != "I000029") {
            state.SkipWithError("the first screen does not show the first items");
            break;
        }
        rows = form->dm().tblStock->rowsFetched();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.counters["rows_read"] = double(rows);
}
BENCHMARK(BM_OpenProductMasterFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first open in a program run, each in a process of its own: the child
// starts as the program does (engine loaded, the main menu's connections
// open), then opens Product Master and reads its first screen. It reports
// how long the open took, so the figure holds the attachments, what is read
// about the tables and the window's making, all done for the first time.
constexpr char FirstOpenChild[] = "--first-open-child";

QString registerIni(testsupport::TestEnv &env)
{
    return "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n";
}

int firstOpenChild(const QStringList &args)
{
    // args: the program folder, then ALIAS=file for every database
    testsupport::TestEnv::prepareEngine();
    for (const QString &a : args.mid(1))
        db::AliasTable::instance().set(a.section('=', 0, 0), a.section('=', 1));
    AppPath = args.value(0);
    DEFAULT_STORE = "S001";
    QElapsedTimer clock;
    clock.start();
    auto menu = std::make_unique<TdmMMGroupAccess>(AppPath);   // the program as started
    const qint64 started = clock.restart();
    auto form = std::make_unique<TfrmStock>();
    const qint64 made = clock.elapsed();
    const int read = showFirstScreen(*form);
    const QAbstractItemModel *model = form->wwDBGrid1->model();
    const qint64 opened = clock.elapsed();
    if (read == 0 || model->index(29, 0).data().toString() != "I000029") {
        fprintf(stderr, "the first screen does not show the first items\n");
        return 2;
    }
    printf("started_ms=%lld made_ms=%lld open_ms=%lld\n", started, made, opened);
    fflush(stdout);
    form.reset();
    menu.reset();
    for (const QString &name : db::connectionNames())
        db::disconnect(name);
    return 0;
}

void BM_OpenProductMasterFirstTimeInAFreshProcess(benchmark::State &state)
{
    prepare();
    testsupport::TestEnv &env = bench::env();
    env.writeFile("Register.ini", registerIni(env));
    QStringList args{FirstOpenChild, env.appPath()};
    for (const char *alias : {"POSSYS", "POSAPP", "POSSTK", "POSHIS", "POSTMP"})
        args << QString::fromLatin1(alias) + "=" + env.dbFile(alias);
    double started = 0, made = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), args);
        const bool ended = child.waitForFinished(120000);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression("started_ms=(\\d+) made_ms=(\\d+) open_ms=(\\d+)").match(out);
        if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !m.hasMatch()) {
            state.SkipWithError(("the child failed: " + QString::fromUtf8(child.readAllStandardError()).right(400))
                                    .toStdString()
                                    .c_str());
            break;
        }
        started += m.captured(1).toDouble();
        made += m.captured(2).toDouble();
        state.SetIterationTime(m.captured(3).toDouble() / 1000.0);
    }
    const double runs = std::max<double>(1, double(state.iterations()));
    state.counters["program_start_ms"] = started / runs;   // engine and main menu, before the open
    state.counters["window_made_ms"] = made / runs;        // of the open: the window and its data module
}
BENCHMARK(BM_OpenProductMasterFirstTimeInAFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(5);

// The data module alone: connections, look-ups and the item table opened.
void BM_OpenItemDataModule(benchmark::State &state)
{
    prepare();
    ItemSwitches switches;
    for (auto _ : state) {
        auto dm = std::make_unique<TdmStock>(switches);
        benchmark::DoNotOptimize(dm->tblStock->fieldByName("M_PLUCODE").asString());
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenItemDataModule)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], FirstOpenChild) == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return firstOpenChild(args);
    }
    return bench::runBenchmarks<QApplication>(argc, argv);
}
