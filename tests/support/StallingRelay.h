#pragma once
// A TCP relay on 127.0.0.1 to a server's port that fails as networks do:
//  - PortClosed: it stops passing data both ways (the connections stay
//    open) and takes no new connection (a cable or a VPN gone);
//  - NothingPasses: the same, but its port still takes connections, which
//    then pass nothing either (a link that stalls, its port answering);
//  - OldConnectionsStall: the connections made before stop passing data,
//    new ones pass as before (a router that lost its connection table).
// A fault strikes at once (fail), or once the client's Nth message from now
// has been passed on (failAfterRequests): a sweep cuts a run at each of its
// messages to the server, by the network's fault or by a hook that kills
// the server there. A struck fault other than PortClosed may heal after
// a while (the network back).
#include <QList>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

class StallingRelay {
public:
    enum class Fault { None, PortClosed, NothingPasses, OldConnectionsStall };

    explicit StallingRelay(int target) : m_target(target)
    {
        listenOn(0);
        m_thread = std::thread([this] { run(); });
    }
    ~StallingRelay()
    {
        m_end = true;
        m_thread.join();
        for (int fd : m_fds)
            ::close(fd);
    }
    StallingRelay(const StallingRelay &) = delete;
    StallingRelay &operator=(const StallingRelay &) = delete;

    int port() const { return m_port; }
    // The network back: everything passes again and the port takes
    // connections again (the same port: what the server recorded of the
    // connections, a prepared commit's parts, names it).
    void heal() { m_healNow = true; }
    void fail(Fault fault) { m_fault = fault; }
    void silence() { fail(Fault::PortClosed); }
    // `fault` strikes once `n` more messages from the client have been
    // passed on (the answer to the last of them is lost); it heals
    // `healAfterMs` after striking (never when negative).
    void failAfterRequests(long n, Fault fault, int healAfterMs = -1)
    {
        m_healAfterMs = healAfterMs;
        m_pending = fault;
        m_strikeAt = m_requests + n;
    }
    // Called on the relay's thread as the fault strikes (a server killed
    // there, say, its fault None).
    void onStrike(std::function<void()> hook) { m_hook = std::move(hook); }
    // Messages from the client passed on so far.
    long requests() const { return m_requests; }
    // When the fault struck (steady clock, ms), 0 while it has not.
    qint64 struckAtMs() const { return m_struckAt; }
    static qint64 nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    void listenOn(int port)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(port));
        socklen_t length = sizeof a;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &length);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 16);
    }

    void run()
    {
        std::vector<std::pair<int, int>> pairs;
        std::set<int> ended;   // pairs (by their client end) one end of which closed
        size_t stalled = 0;   // pairs made before the fault that pass nothing
        bool struck = false;
        while (!m_end) {
            if (m_healNow) {
                m_healNow = false;
                m_fault = Fault::None;
                m_pending = Fault::None;
                if (m_listen < 0)
                    listenOn(m_port);
            }
            if (m_struckAt && m_healAfterMs >= 0 && m_fault != Fault::PortClosed &&
                nowMs() >= m_struckAt + m_healAfterMs)
                m_fault = Fault::None;
            const Fault fault = m_fault;
            if (fault != Fault::None && !struck) {
                struck = true;
                stalled = pairs.size();
            }
            if (fault == Fault::PortClosed && m_listen >= 0) {
                ::close(m_listen);
                m_listen = -1;
            }
            std::vector<pollfd> polled;
            if (m_listen >= 0)
                polled.push_back({m_listen, POLLIN, 0});
            for (size_t i = 0; i < pairs.size(); ++i) {
                const bool passes = fault == Fault::None || (fault == Fault::OldConnectionsStall && i >= stalled);
                if (!passes || ended.count(pairs[i].first))
                    continue;
                polled.push_back({pairs[i].first, POLLIN, 0});
                polled.push_back({pairs[i].second, POLLIN, 0});
            }
            if (::poll(polled.data(), polled.size(), 50) <= 0)
                continue;
            for (const pollfd &p : polled) {
                if (!(p.revents & (POLLIN | POLLHUP)))
                    continue;
                if (p.fd == m_listen) {
                    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_in a{};
                    a.sin_family = AF_INET;
                    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    a.sin_port = htons(quint16(m_target));
                    ::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a);
                    pairs.push_back({client, server});
                    m_fds << client << server;
                    continue;
                }
                bool struckNow = false;
                for (const auto &[a, b] : pairs) {
                    if (p.fd != a && p.fd != b)
                        continue;
                    char buffer[65536];
                    const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                    if (n > 0)
                        [[maybe_unused]] const ssize_t written = ::write(p.fd == a ? b : a, buffer, size_t(n));
                    else {
                        ::shutdown(p.fd == a ? b : a, SHUT_RDWR);   // one end closed: the other learns it
                        ended.insert(a);
                    }
                    if (n > 0 && p.fd == a && ++m_requests == m_strikeAt) {
                        m_struckAt = nowMs();
                        m_fault = m_pending.load();
                        struckNow = true;
                        if (m_hook)
                            m_hook();
                    }
                }
                if (struckNow)
                    break;   // nothing more passes until the fault is looked at
            }
        }
        if (m_listen >= 0)
            ::close(m_listen);
    }
    int m_target;
    int m_listen = -1;
    int m_port = 0;
    QList<int> m_fds;
    std::atomic<Fault> m_fault{Fault::None};
    std::atomic<Fault> m_pending{Fault::None};
    std::atomic<long> m_requests{0};
    std::atomic<long> m_strikeAt{-1};
    std::atomic<qint64> m_struckAt{0};
    std::atomic<int> m_healAfterMs{-1};
    std::function<void()> m_hook;
    std::atomic<bool> m_healNow{false};
    std::atomic<bool> m_end{false};
    std::thread m_thread;
};

} // namespace testsupport
