// What a call into the database costs under a run's guard: while a run holds
// its window, every call of the window's thread into the client library runs
// on a worker thread and the window's thread pumps events until it ends.
// The same one-row statement (prepare, execute, fetch, free) with no guard
// and under a guard, on the embedded engine (Arg 0) and on a database server
// of the benchmark's own on this machine (Arg 1): the difference is the
// handoff a call pays.
#include "bench/BenchEnv.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/ui/RunGuard.h"
#include "tests/support/TestServer.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

testsupport::TestServer *server()
{
    static std::unique_ptr<testsupport::TestServer> s;
    if (!s) {
        s = std::make_unique<testsupport::TestServer>();
        QString reason;
        if (!s->start(&reason))
            qFatal("No Firebird server: %s", qPrintable(reason));
        bench::clearBeforeExit([] {
            db::disconnect("CoHandoffServer");
            s.reset();
        });
    }
    return s.get();
}

db::Database database(bool onServer)
{
    if (!onServer)
        return bench::env().db("POSSYS");
    testsupport::TestServer *s = server();
    // a database the embedded engine of this process never opens
    return db::connectDirect("CoHandoffServer", s->prefix() + bench::env().dbFile("POSTMP"),
                             {"SYSDBA", s->password()});
}

void call(benchmark::State &state, bool guarded)
{
    const db::Database d = database(state.range(0) == 1);
    QWidget window;
    std::unique_ptr<ui::RunGuard> guard;
    if (guarded)
        guard = std::make_unique<ui::RunGuard>(&window);
    int read = 0;
    for (auto _ : state)
        read += db::scalar(d, "SELECT 1 FROM RDB$DATABASE").toInt();
    guard.reset();
    if (read != int(state.iterations()))
        state.SkipWithError("a call read no row");
}

void BM_OneRowCall(benchmark::State &state)
{
    call(state, false);
}
void BM_OneRowCallUnderRunGuard(benchmark::State &state)
{
    call(state, true);
}
BENCHMARK(BM_OneRowCall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_OneRowCallUnderRunGuard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
