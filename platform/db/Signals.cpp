#include "Signals.h"
#include "Connection.h"
#include "FbClient.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <link.h>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace db {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_handled{false};     // a handler takes the signal
std::atomic<bool> g_pending{false};     // a signal is waiting for it
std::function<void()> g_onTerminate;
std::unique_ptr<QSocketNotifier> g_notifier;

void onSignal(int signal)
{
    if (g_handled && !g_pending.exchange(true)) {
        const char byte = char(signal);
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
        return;
    }
    // No handler, or the second signal: end as the default action does.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void take(int signal)
{
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (current.sa_handler == &onSignal)
        return;
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

std::atomic<int> g_exitSeconds{0};
std::atomic<bool> g_boundStarted{false};
std::atomic<bool> g_cleanedUp{false};

void atExit()
{
    // A thread of ours is still inside an engine that does not answer: its
    // clean-up would wait for that thread for ever.
    if (fb::engineUnresponsive()) {
        std::fflush(nullptr);
        ::_exit(1);
    }
    const int seconds = g_exitSeconds;
    if (seconds > 0 && !g_boundStarted.exchange(true)) {
        std::thread([seconds] {
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            ::_exit(1);
        }).detach();
    }
    if (g_cleanedUp.exchange(true))
        return;
    // The connections belong to the main thread: closed there in order. From
    // another thread only the engine's handles are let go of.
    if (::gettid() == ::getpid())
        for (const QString &name : connectionNames())
            disconnect(name);
    fb::releaseEngine();
}

// How many libraries the process has loaded so far.
unsigned long long loadedLibraries()
{
    unsigned long long adds = 0;
    ::dl_iterate_phdr(
        [](dl_phdr_info *info, size_t size, void *data) -> int {
            if (size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof info->dlpi_adds)
                *static_cast<unsigned long long *>(data) = info->dlpi_adds;
            return 1;   // the count is the same in every entry
        },
        &adds);
    return adds;
}

} // namespace

void armExitCleanup()
{
    static std::mutex mutex;
    static unsigned long long armedAt = 0;
    const unsigned long long loaded = loadedLibraries();
    std::lock_guard<std::mutex> lock(mutex);
    if (armedAt != 0 && loaded == armedAt)
        return;
    armedAt = loaded;
    std::atexit(&atExit);
}

void boundExit(int seconds)
{
    if (g_exitSeconds.exchange(std::max(1, seconds)) == 0)
        std::atexit(&atExit);
}

void reclaimTerminationSignals()
{
    take(SIGTERM);
    take(SIGINT);
}

void installTerminationHandler(std::function<void()> onTerminate)
{
    removeTerminationHandler();
    if (g_pipe[0] < 0) {
        if (::pipe(g_pipe) != 0)
            return;
        for (int fd : g_pipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
        }
    }
    g_onTerminate = std::move(onTerminate);
    g_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(g_notifier.get(), &QSocketNotifier::activated, [] {
        char buffer[16];
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        if (g_onTerminate)
            g_onTerminate();
    });
    g_handled = true;
    reclaimTerminationSignals();
}

void stopDatabaseWork()
{
    fb::stopEngineWork();
}

void removeTerminationHandler()
{
    g_handled = false;
    g_notifier.reset();
    g_onTerminate = nullptr;
    g_pending = false;
}

} // namespace db
