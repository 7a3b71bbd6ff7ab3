// A server of a test's or bench's own ends with the process that started it,
// however that process ends: a soak stopped from outside runs no destructor.
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

bool alive(qint64 pid)
{
    // a zombie is ended, though not yet collected by its new parent
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

// The child's part: run only when the test below starts this binary again.
TEST(TestServerEnd, ChildStartsAServerAndWaits)
{
    if (qEnvironmentVariableIsEmpty("DRAVLIN_SERVER_END_CHILD"))
        GTEST_SKIP() << "the child's part of ServerEndsWithItsStarter";
    testsupport::TestServer server;
    QString reason;
    ASSERT_TRUE(server.start(&reason)) << reason.toStdString();
    std::printf("server %lld\n", server.pid());
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

TEST(TestServerEnd, ServerEndsWithItsStarterWhateverEndsIt)
{
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE("the starter ended by signal " + std::to_string(signal));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DRAVLIN_SERVER_END_CHILD", "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=TestServerEnd.ChildStartsAServerAndWaits"});
        ASSERT_TRUE(child.waitForStarted());
        qint64 server = 0;
        while (server == 0 && child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(60000))
                break;
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("server "))
                server = line.mid(7).toLongLong();
        }
        ASSERT_GT(server, 0) << child.readAllStandardError().toStdString();
        ASSERT_TRUE(alive(server));
        ::kill(pid_t(child.processId()), signal);
        ASSERT_TRUE(child.waitForFinished(30000));
        bool ended = false;
        for (int i = 0; i < 200 && !ended; ++i) {
            ended = !alive(server);
            if (!ended)
                QThread::msleep(50);
        }
        if (!ended)
            ::kill(pid_t(server), SIGKILL);   // leave nothing behind the test
        EXPECT_TRUE(ended) << "the server outlived the process that started it";
    }
}
