// Preloaded into a process (LD_PRELOAD) to end it abruptly in the middle of
// writing a database, as a power cut or kill -9 would: once armed, it counts
// the writes to database files (*.fdb) and kills the process with SIGKILL
// just before the Nth, so that write and every later one never happen.
//
// Armed through a file named by DRAVLIN_KILL_ARM holding N: the first write
// that finds the file reads it, removes it and starts counting from there.
// With DRAVLIN_KILL_STOP set the process is stopped (SIGSTOP) there instead:
// a process hung in the middle of its work, holding what it held.
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::atomic<long> g_killAt{0};
std::atomic<long> g_count{0};

bool isDatabase(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n < 4)
        return false;
    target[n] = 0;
    const char *end = target + n - 4;
    return end[0] == '.' && std::tolower(end[1]) == 'f' && std::tolower(end[2]) == 'd' &&
           std::tolower(end[3]) == 'b';
}

void beforeWrite(int fd)
{
    if (!isDatabase(fd))
        return;
    if (g_killAt.load() == 0) {
        const char *arm = std::getenv("DRAVLIN_KILL_ARM");
        if (!arm || ::access(arm, R_OK) != 0)
            return;
        char text[32] = {};
        const int f = ::open(arm, O_RDONLY);
        if (f < 0)
            return;
        const ssize_t n = ::read(f, text, sizeof text - 1);
        ::close(f);
        ::unlink(arm);
        const long at = n > 0 ? std::atol(text) : 0;
        if (at <= 0)
            return;
        g_count = 0;
        g_killAt = at;
    }
    if (++g_count == g_killAt.load())
        ::kill(::getpid(), std::getenv("DRAVLIN_KILL_STOP") ? SIGSTOP : SIGKILL);
}

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    beforeWrite(fd);
    return next(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off64_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    beforeWrite(fd);
    return next(fd, buffer, count, offset);
}

ssize_t write(int fd, const void *buffer, size_t count)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t)>("write");
    beforeWrite(fd);
    return next(fd, buffer, count);
}

ssize_t pwritev(int fd, const struct iovec *iov, int count, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, const struct iovec *, int, off_t)>("pwritev");
    beforeWrite(fd);
    return next(fd, iov, count, offset);
}

} // extern "C"
