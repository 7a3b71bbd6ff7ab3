#pragma once
// A real FTP server for the upload tests and benchmarks: Python's pyftpdlib
// on 127.0.0.1 on a free port, serving one folder to one account, stopped
// when the object goes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace testsupport {

class FtpServer {
public:
    // Starts the server over root; false (with why()) when it cannot start.
    bool start(const QString &root, const QString &user, const QString &password,
               const QString &permissions = QStringLiteral("elradfmwMT"))
    {
        QDir().mkpath(root);
        const QString script =
            "import logging, sys\n"
            // the server's own log would fill the pipe and stop it: errors only
            "log = logging.getLogger('pyftpdlib')\n"
            "log.addHandler(logging.NullHandler())\n"
            "log.setLevel(logging.ERROR)\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "a = DummyAuthorizer()\n"
            "a.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm=sys.argv[4])\n"
            "FTPHandler.authorizer = a\n"
            "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
            "print(s.socket.getsockname()[1], flush=True)\n"
            "s.serve_forever()\n";
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(root + ".log");
        m_process.start("/usr/bin/python3", {"-c", script, root, user, password, permissions});
        if (!m_process.waitForStarted(10000)) {
            m_why = "python3 did not start";
            return false;
        }
        while (m_process.state() == QProcess::Running && !m_process.canReadLine())
            m_process.waitForReadyRead(10000);
        m_port = m_process.readLine().trimmed().toInt();
        if (m_port <= 0) {
            m_process.waitForFinished(2000);
            QFile log(root + ".log");
            m_why = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QStringLiteral("no port");
            return false;
        }
        return true;
    }
    ~FtpServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    int port() const { return m_port; }
    QString host() const { return "127.0.0.1:" + QString::number(m_port); }
    const QString &why() const { return m_why; }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_why;
};

} // namespace testsupport
