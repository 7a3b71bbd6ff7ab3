// SIGTERM ends the program at any moment, its start included: a start that
// waits on a copy frozen in the middle of a commit (holding the engine's
// locks of the system database) still ends within seconds of the signal.
#include "shell/ProgramLog.h"
#include "platform/db/FbClient.h"
#include "tests/platform/db/HungHolder.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using testsupport::TestEnv;

namespace {

// The engine's lock folder every copy of the program on this machine shares.
const QString ProgramLockFolder = QStringLiteral("/tmp/dravlin-firebird-lock");

QString registerIni(TestEnv &env)
{
    QString text = "[DATABASE]\r\nDEFAULT_SERVER=C\r\nDATABASE_SERVER=LOCAL\r\nREREGISTER_DATABASE=T\r\n";
    for (const char *alias : {"POSSYS", "POSAPP", "POSSTK", "POSHIS"})
        text += QString("%1_SERVER=%2\r\n%1_FILE=%2\r\n").arg(alias, env.dbFile(alias));
    text += "POSTMP_FILE=" + env.dbFile("POSTMP") + "\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n";
    return text + "[REPORT]\r\nPOSE_LOG=1\r\n[LICENSEE]\r\nSHOW_TEXT=N\r\n";
}

} // namespace

TEST(ProgramStart, SigtermEndsAStartWaitingOnACopyFrozenInItsCommit)
{
    TestEnv env;   // the files only: this process does not keep them open
    env.writeFile("Register.ini", registerIni(env));
    // the frozen copy writes a row of a table of its own into the system database
    {
        db::fb::Attachment system(env.dbFile("POSSYS"), "SYSDBA", QString());
        db::fb::Transaction t({&system});
        db::fb::Statement(system, t.handle(), "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20))")
            .execute(t.handle(), {});
        t.commit();
    }
    testsupport::HungHolder frozen;
    ASSERT_TRUE(frozen.start(env.appPath(), env.dbFile("POSSYS"), ProgramLockFolder))
        << "the copy never reached its first write";

    const QString program = env.path("dravlin");
    ASSERT_TRUE(QFile::copy(DRAVLIN_PROGRAM, program));
    QDir().mkpath(env.path("run"));
    QFile::setPermissions(env.path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", env.path("run"));   // its own single-instance lock
    child.setProcessEnvironment(environment);
    child.start(program, {});
    ASSERT_TRUE(child.waitForStarted());

    // The start has said its bound and waits for the system database.
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (!said.contains("The start waits at most") && child.state() == QProcess::Running && waited.elapsed() < 30000) {
        child.waitForReadyRead(100);
        said += child.readAllStandardError();
    }
    ASSERT_TRUE(said.contains("The start waits at most")) << said.toStdString();
    QThread::msleep(1500);
    ASSERT_EQ(child.state(), QProcess::Running) << "the start did not wait: " << said.toStdString();

    ::kill(pid_t(child.processId()), SIGTERM);
    QElapsedTimer ending;
    ending.start();
    const bool ended = child.waitForFinished(15000);
    const qint64 took = ending.elapsed();
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the program was still running 15 seconds after SIGTERM";
    EXPECT_LT(took, 5000);

    // the bound said is in the program's log under the log folder too
    QFile log(ProgramLogFile(env.appPath(), QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    EXPECT_TRUE(log.fileName().startsWith(env.path("Log/Program/"))) << log.fileName().toStdString();
    EXPECT_TRUE(log.readAll().contains("The start waits at most")) << log.fileName().toStdString();
}
