#pragma once
// What every benchmark binary shares: one environment (program folder, fresh
// databases) for all its runs, and a main that ends cleanly. The environment
// belongs to main and goes before the application object and Qt's database
// registry do, so that closing its connections at exit finds them still
// there.
#include "tests/support/TestEnv.h"

#include "platform/db/Sql.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

inline std::unique_ptr<testsupport::TestEnv> &environmentSlot()
{
    static std::unique_ptr<testsupport::TestEnv> environment;
    return environment;
}

// What a benchmark made once and keeps for its runs (a data module, a
// window) must go while the environment and its connections are still there:
// a keeper registered here is cleared by main before the environment goes,
// never by the program's static destruction after it.
inline std::vector<std::function<void()>> &keepersSlot()
{
    static std::vector<std::function<void()>> keepers;
    return keepers;
}
inline void clearBeforeExit(std::function<void()> clear)
{
    keepersSlot().push_back(std::move(clear));
}

// A size of a benchmark's data from the environment variable `name` (a
// whole number above 0), else `def`: a developer runs a small case first
// (ITEMSAVE_BENCH_CATALOGUE=20000 build/bench/itemsave_bench) and the full
// size when it matters.
inline int setting(const char *name, int def)
{
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : def;
}

// The environment of this binary's runs, made on first use.
inline testsupport::TestEnv &env()
{
    std::unique_ptr<testsupport::TestEnv> &environment = environmentSlot();
    if (!environment)
        environment = std::make_unique<testsupport::TestEnv>();
    return *environment;
}

// The engine's page reads and writes for every connection to one database
// so far: the evidence that holds on a loaded machine, where wall time does
// not. Read in a transaction of its own (the monitoring tables hold still
// within one).
struct EngineIo {
    double reads = 0, writes = 0, fetches = 0;
};
inline EngineIo engineIo(const db::Database &c)
{
    db::Transaction tx(c);
    const std::vector<db::Row> rows =
        db::rows(c, "SELECT SUM(i.MON$PAGE_READS), SUM(i.MON$PAGE_WRITES), SUM(i.MON$PAGE_FETCHES)"
                    " FROM MON$IO_STATS i JOIN MON$ATTACHMENTS a ON a.MON$STAT_ID = i.MON$STAT_ID");
    tx.commit();
    const db::Row &r = rows.front();
    return {r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble()};
}
// The pages the engine read and wrote for `c` since `before`, as counters.
inline void countIo(benchmark::State &state, const db::Database &c, const EngineIo &before)
{
    const EngineIo now = engineIo(c);
    state.counters["page_reads"] = now.reads - before.reads;
    state.counters["page_writes"] = now.writes - before.writes;
    state.counters["page_fetches"] = now.fetches - before.fetches;
}

enum class Order {
    AsDeclared,
    // Repetitions of the benchmarks run in a random order, mixed with each
    // other, so that benchmarks compared with each other meet the same
    // machine load and database state (flag given first: the command line
    // can still switch it off).
    RandomInterleaving,
};

// The console (or --benchmark_format) report, counting the runs that ended
// with an error (SkipWithError, or an exception the case turned into one).
class FailureCounter : public benchmark::BenchmarkReporter {
public:
    explicit FailureCounter(benchmark::BenchmarkReporter *display) : m_display(display) {}
    bool ReportContext(const Context &context) override { return m_display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.error_occurred)
                ++m_failed;
        m_display->ReportRuns(runs);
    }
    void Finalize() override { m_display->Finalize(); }
    int failed() const { return m_failed; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_display;
    int m_failed = 0;
};

// The main of a benchmark binary: Application is QApplication for windows,
// QCoreApplication otherwise.
template <class Application>
int runBenchmarks(int argc, char **argv, Order order = Order::AsDeclared)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (order == Order::RandomInterleaving)
        args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    // a case that reports an error fails the binary: the exit code is what
    // the benchmark check reads, and a bench whose case could not run has
    // measured nothing
    FailureCounter reporter(benchmark::CreateDefaultDisplayReporter());
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // the last made goes first
    for (auto it = keepersSlot().rbegin(); it != keepersSlot().rend(); ++it)
        (*it)();
    keepersSlot().clear();
    environmentSlot().reset();
    // a filter that matched no case measured nothing (listing counts the
    // cases it printed): a misspelt case name in a script must not pass
    if (ran == 0) {
        std::fprintf(stderr, "no benchmark case matched the filter\n");
        return 1;
    }
    if (reporter.failed() > 0) {
        std::fprintf(stderr, "%d benchmark case(s) reported an error\n", reporter.failed());
        return 1;
    }
    return 0;
}

} // namespace bench
