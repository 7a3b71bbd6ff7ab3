// The real-display key scripts run on an X screen of their own: before the
// application starts, the process starts a virtual X server (Xvfb, 1366 x 768)
// on a display number of its own, taken from its pid, and points Qt's xcb
// platform at it. The server ends with the process, whichever way it ends:
// normally (atexit), on a signal (the handler), or killed outright (the
// server's parent-death signal).
#include "platform/ui/InterfaceFont.h"
#include "shell/StateSnapshots.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile pid_t g_server = 0;

void endServer()
{
    const pid_t pid = g_server;
    if (pid <= 0)
        return;
    g_server = 0;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(20000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

void onSignal(int sig)
{
    if (g_server > 0)
        ::kill(g_server, SIGKILL);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Whether the display's socket takes a connection.
bool takesConnections(int number)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    struct sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
    const bool connected = ::connect(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Starts Xvfb on a free display number derived from the pid; the display's
// name (":N"), or empty when none could be started. The server tells on a
// pipe when it takes connections (-displayfd); one that ends instead found
// the number taken, and the next is tried.
std::string startServer()
{
    const pid_t parent = ::getpid();
    for (int attempt = 0; attempt < 40; ++attempt) {
        const int number = 1000 + int((unsigned(parent) + unsigned(attempt) * 7919u) % 58000u);
        char display[16];
        std::snprintf(display, sizeof display, ":%d", number);
        int ready[2];
        if (::pipe(ready) != 0)
            return {};
        const pid_t pid = ::fork();
        if (pid < 0)
            return {};
        if (pid == 0) {
            // the server goes when this process goes, even killed outright
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
            ::close(ready[0]);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            if (const char *log = std::getenv("REALKEYS_XVFB_LOG")) {
                const int f = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
                if (f >= 0)
                    ::dup2(f, 2);
            }
            char fd[16];
            std::snprintf(fd, sizeof fd, "%d", ready[1]);
            ::execlp("Xvfb", "Xvfb", display, "-screen", "0", "1366x768x24", "-nolisten", "tcp", "-noreset",
                     "-displayfd", fd, static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        g_server = pid;
        struct pollfd wait{ready[0], POLLIN, 0};
        char answer[32] = {};
        bool up = ::poll(&wait, 1, 20000) == 1 && ::read(ready[0], answer, sizeof answer - 1) > 0 &&
                  std::atoi(answer) == number;
        // (the read end stays open while the server runs: a server that
        // writes its number again to a closed pipe ends on the spot)
        if (!up)
            ::close(ready[0]);
        // and a client gets through to it (a server that loses its number
        // to another one ends instead)
        for (int i = 0; up && i < 200; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                g_server = 0;
                up = false;
                break;
            }
            if (takesConnections(number)) {
                ::usleep(100000);
                if (::waitpid(pid, nullptr, WNOHANG) != pid)
                    return display;
                g_server = 0;
                up = false;
                break;
            }
            ::usleep(50000);
        }
        endServer();
    }
    return {};
}

// Every test finds the program's registries and settings as the one before
// found them (as the other test programs do).
class StateKeeper : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override { m_restore = TakeStateSnapshot(); }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (m_restore)
            m_restore();
        m_restore = nullptr;
    }

private:
    StateRestorer m_restore;
};

} // namespace

int main(int argc, char **argv)
{
    // the test list, and the entries that start the paces' processes, need
    // no screen of their own
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0 ||
            (std::strncmp(argv[i], "--gtest_filter=", 15) == 0 && std::strstr(argv[i], "RealKeysEveryPace")))
            listing = true;
    if (listing) {
        // the test list needs no screen
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        const std::string display = startServer();
        if (display.empty()) {
            std::fprintf(stderr, "no virtual X display could be started (is Xvfb installed? scripts/deps)\n");
            return 1;
        }
        std::atexit(endServer);
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE})
            ::signal(sig, onSignal);
        qputenv("DISPLAY", QByteArray::fromStdString(display));
        qputenv("QT_QPA_PLATFORM", "xcb");
        // no session's input method between the keys and the windows
        qunsetenv("QT_IM_MODULE");
        qunsetenv("XMODIFIERS");
    }
    QTemporaryDir dataHome;
    if (dataHome.isValid())
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    int status = 0;
    {
        QApplication app(argc, argv);
        ui::useInterfaceFont();
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new StateKeeper);
        status = RUN_ALL_TESTS();
    }
    endServer();
    return status;
}
