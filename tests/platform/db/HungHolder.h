#pragma once
// A process hung inside the engine in the middle of writing a database
// (stopped at its first page write, as a copy frozen in the middle of a
// commit): it keeps what it locked, so that a start behind it waits. Needs
// the client-interface tests' child (FB_CHILD) and the write killer
// (WRITE_KILLER); the database needs a table T (ID, V).
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <csignal>

namespace testsupport {

class HungHolder {
public:
    // false when the holder never reached its first write; `lockFolder`
    // names the engine's lock folder when it is not this process's
    bool start(const QString &dir, const QString &file, const QString &lockFolder = QString())
    {
        QFile arm(dir + "/arm");
        if (!arm.open(QIODevice::WriteOnly))
            return false;
        arm.write("1");
        arm.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!lockFolder.isEmpty())
            env.insert("FIREBIRD_LOCK", lockFolder);
        env.insert("LD_PRELOAD", WRITE_KILLER);
        env.insert("DRAVLIN_KILL_ARM", dir + "/arm");
        env.insert("DRAVLIN_KILL_STOP", "1");
        m_process.setProcessEnvironment(env);
        m_process.start(FB_CHILD, {"sigterm", file});
        if (!m_process.waitForStarted())
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!stopped() && m_process.state() == QProcess::Running && waited.elapsed() < 60000)
            QThread::msleep(50);
        return stopped();
    }
    QString pid() const { return QString::number(m_process.processId()); }
    ~HungHolder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished();
        }
    }

private:
    bool stopped() const
    {
        QFile status("/proc/" + pid() + "/status");
        return status.open(QIODevice::ReadOnly) && status.readAll().contains("State:\tT");
    }
    QProcess m_process;
};

} // namespace testsupport
