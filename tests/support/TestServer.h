#pragma once
// A Firebird server of a test's or benchmark's own (Debian's
// firebird3.0-server), started by the test itself on 127.0.0.1 only.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <memory>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// A Firebird server (Debian's firebird3.0-server) of this test's own: its
// root folder with a security database holding SYSDBA with a password made
// up here, listening on a free port of 127.0.0.1 only.
class TestServer {
public:
    TestServer() = default;
    // Variables added to the server's environment (a preloaded library).
    explicit TestServer(const QProcessEnvironment &extra) : m_extra(extra) {}
    ~TestServer() { stop(); }

    // Lines of firebird.conf besides the port and the logins ("Key = value"),
    // set before start(), in place of the ones below.
    void setSettings(const QString &lines) { m_settings = lines; }

    bool start(QString *reason)
    {
        if (m_process)
            return true;
        const QString server = "/usr/sbin/firebird", isql = "/usr/bin/isql-fb";
        const QString system = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
        for (const QString &f : {server, isql, system + "/plugins/libEngine12.so"}) {
            if (!QFileInfo::exists(f)) {
                *reason = f + " is missing (packages firebird3.0-server, firebird3.0-utils)";
                return false;
            }
        }
        m_port = freePort();
        if (m_port <= 0) {
            *reason = "no free port on 127.0.0.1";
            return false;
        }
        // without its folder the server's files would land in the file
        // system's root and the server would read another firebird.conf
        QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
        m_dir = std::make_unique<QTemporaryDir>(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/fbserver-XXXXXX");
        if (!m_dir->isValid()) {
            *reason = "cannot make the server's folder: " + m_dir->errorString();
            return false;
        }
        const QString root = m_dir->path();
        for (const char *entry : {"plugins", "intl", "UDF", "plugins.conf", "firebird.msg"})
            QFile::link(system + "/" + entry, root + "/" + entry);
        QDir().mkpath(root + "/lock");
        QFile conf(root + "/firebird.conf");
        conf.open(QIODevice::WriteOnly);
        conf.write(QString("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n%2\n"
                           "SecurityDatabase = %3/security3.fdb\nAuthServer = Srp\nUserManager = Srp\n")
                       .arg(m_port)
                       .arg(m_settings, root)
                       .toUtf8());
        conf.close();
        m_password = "T" + QString::number(QRandomGenerator::global()->generate64(), 36);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", root);
        env.insert("FIREBIRD_LOCK", root + "/lock");
        env.remove("ISC_USER");
        env.remove("ISC_PASSWORD");
        QProcess security;
        security.setProcessEnvironment(env);
        security.start(isql, {"-q"});
        security.write(QString("CREATE DATABASE '%1/security3.fdb' USER 'SYSDBA';\n"
                               "CREATE USER SYSDBA PASSWORD '%2' USING PLUGIN Srp;\nCOMMIT;\n")
                           .arg(root, m_password)
                           .toUtf8());
        security.closeWriteChannel();
        if (!security.waitForFinished(60000) || !QFileInfo::exists(root + "/security3.fdb")) {
            *reason = "cannot create the server's security database: " + security.readAllStandardError();
            return false;
        }
        for (const QString &key : m_extra.keys())
            env.insert(key, m_extra.value(key));
        m_env = env;
        return launch(reason);
    }

    // Starts the server again on the same folder and port after it died.
    bool restart(QString *reason)
    {
        if (m_process) {
            if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(10000))
                return true;   // still running
            m_process.reset();
        }
        return launch(reason);
    }

    void stop()
    {
        if (!m_process)
            return;
        // a process that has ended has no id: kill(0) would signal the
        // test's own process group
        if (m_process->state() == QProcess::NotRunning || m_process->processId() <= 0) {
            m_process.reset();
            return;
        }
        ::kill(pid_t(m_process->processId()), SIGTERM);
        if (!m_process->waitForFinished(20000))
            m_process->kill();
        m_process->waitForFinished();
        m_process.reset();
    }

    // Whether the server's process has ended, waiting up to `ms` for it.
    bool finished(int ms)
    {
        return !m_process || m_process->state() == QProcess::NotRunning || m_process->waitForFinished(ms);
    }

    QString prefix() const { return QString("127.0.0.1/%1:").arg(m_port); }
    // The server's process id; 0 when it does not run.
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    // The server's process and those it started: in Classic mode one more
    // for each attachment.
    QList<qint64> processIds() const
    {
        QList<qint64> ids;
        if (!pid())
            return ids;
        ids << pid();
        for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat("/proc/" + entry + "/stat");
            // "pid (name) state ppid ...": the name may hold spaces, so read after its ")"
            if (entry.toLongLong() > 0 && stat.open(QIODevice::ReadOnly)) {
                const QByteArray text = stat.readAll();
                if (text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong() == pid())
                    ids << entry.toLongLong();
            }
        }
        return ids;
    }
    const QString &password() const { return m_password; }

private:
    bool launch(QString *reason)
    {
        const QString server = "/usr/sbin/firebird";
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(m_env);
        m_process->setProcessChannelMode(QProcess::ForwardedChannels);
        // The server ends with the process that started it, however that one
        // ends: a benchmark stopped from outside (SIGTERM, Ctrl+C, a kill)
        // runs no destructor, and its server would go on holding the port
        // and the databases. In a process group of its own, so a Ctrl+C
        // meant for the bench reaches the bench, which then takes it along.
        const pid_t starter = ::getpid();
        m_process->setChildProcessModifier([starter] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != starter)   // the starter went before the line above
                ::_exit(1);
        });
        m_process->start(server, {});
        if (!m_process->waitForStarted()) {
            *reason = "cannot start " + server;
            m_process.reset();
            return false;
        }
        for (int i = 0; i < 150 && !accepting(); ++i)
            QThread::msleep(100);
        if (!accepting()) {
            *reason = "the server does not listen on port " + QString::number(m_port);
            stop();
            return false;
        }
        return true;
    }

    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = -1;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }
    bool accepting() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    QProcessEnvironment m_extra, m_env;
    // Super: one process, one page cache shared by every attachment; with
    // eight clerks SuperClassic and Classic posted fewer documents, and
    // Classic's process per attachment took more memory. The wire is not
    // encrypted: the server listens on 127.0.0.1 only, and encrypting every
    // request and answer cost eight clerks about a quarter of their
    // statements a second. Old record versions are collected by the
    // attachment that meets them, as the embedded engine does: with the
    // server's default (a collector thread beside the readers) eight clerks
    // wrote 7-8 % more pages a document, the same pages written once more.
    QString m_settings = "ServerMode = Super\nWireCrypt = Disabled\nGCPolicy = cooperative";
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_password;
};

} // namespace testsupport
