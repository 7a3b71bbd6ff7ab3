#pragma once
// What every benchmark binary shares: one environment (program folder, fresh
// databases) for all its runs, and a main that ends cleanly. The environment
// belongs to main and goes before the application object and Qt's database
// registry do, so that closing its connections at exit finds them still
// there.
#include "tests/support/TestEnv.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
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

// The environment of this binary's runs, made on first use.
inline testsupport::TestEnv &env()
{
    std::unique_ptr<testsupport::TestEnv> &environment = environmentSlot();
    if (!environment)
        environment = std::make_unique<testsupport::TestEnv>();
    return *environment;
}

enum class Order {
    AsDeclared,
    // Repetitions of the benchmarks run in a random order, mixed with each
    // other, so that benchmarks compared with each other meet the same
    // machine load and database state (flag given first: the command line
    // can still switch it off).
    RandomInterleaving,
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // the last made goes first
    for (auto it = keepersSlot().rbegin(); it != keepersSlot().rend(); ++it)
        (*it)();
    keepersSlot().clear();
    environmentSlot().reset();
    return 0;
}

} // namespace bench
