// The first-run step (dravlin-setup), which scripts/run runs before the
// program: SIGTERM and Ctrl+C end it at once and non-zero, as they end the
// program, so scripts/run never goes on to start the program; databases
// whose schema version cannot be read are said to be so, never to wait for
// the upgrade, and the step fails.
#include "shell/DatabaseSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// A program folder of the test's own holding a copy of the step (it makes
// its Register.ini and engine folder beside itself) and the schema.
struct SetupFolder {
    QTemporaryDir dir{QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/setup-XXXXXX"};
    QString program() const { return dir.filePath("app/dravlin-setup"); }
    QString data() const { return dir.filePath("data"); }
    bool make()
    {
        return dir.isValid() && QDir().mkpath(dir.filePath("app")) && QDir().mkpath(data()) &&
               QFile::copy(DRAVLIN_SETUP, program()) &&
               QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
               QFile::link(DRAVLIN_SCHEMA_DIR, dir.filePath("app/schema")) && writeRegister();
    }
    bool writeRegister()
    {
        QFile f(dir.filePath("app/Register.ini"));
        return f.open(QIODevice::WriteOnly) && f.write("[DATABASE]\r\n[STORE]\r\nDEFAULT_STORE=HQ\r\n") > 0;
    }
};

} // namespace

TEST(SetupStep, DatabasesWhoseVersionCannotBeReadAreSaidSoAndTheStepFails)
{
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    SetupFolder folder;
    ASSERT_TRUE(folder.make());
    for (const TLogicalDatabase &d : LogicalDatabases()) {
        QFile f(folder.data() + "/" + d.fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));   // no database the engine can read
    }
    QProcess step;
    step.start(folder.program(), {folder.data()});
    ASSERT_TRUE(step.waitForFinished(120000));
    const QString out = QString::fromUtf8(step.readAllStandardOutput());
    EXPECT_EQ(step.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(step.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("cannot be read")) << out.toStdString();
    EXPECT_FALSE(out.contains("The schema upgrade is waiting")) << out.toStdString();
}

TEST(SetupStep, SigtermAndCtrlCEndTheStepAtOnceAndNonZero)
{
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        SetupFolder folder;
        ASSERT_TRUE(folder.make());
        QProcess step;
        step.start(folder.program(), {"--upgrade", folder.data()});
        ASSERT_TRUE(step.waitForStarted());
        // in the middle of making the five databases
        QThread::msleep(700);
        ::kill(pid_t(step.processId()), signalNumber);
        QElapsedTimer ending;
        ending.start();
        ASSERT_TRUE(step.waitForFinished(20000));
        EXPECT_LT(ending.elapsed(), 10000) << "the step waited on";
        const QString out = QString::fromUtf8(step.readAllStandardOutput());
        const QString err = QString::fromUtf8(step.readAllStandardError());
        EXPECT_TRUE(step.exitStatus() == QProcess::CrashExit || step.exitCode() != 0)
            << "the step ended as if done: " << out.toStdString();
        if (step.exitStatus() == QProcess::NormalExit)
            EXPECT_TRUE(err.contains("Stopped by a signal")) << err.toStdString();
        EXPECT_FALSE(out.contains("The schema upgrade is waiting")) << out.toStdString();
    }
}
