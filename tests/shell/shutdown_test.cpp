// The program itself, on a display of its own (a virtual X server): it ends
// within seconds whichever goes first, its display or a signal sent together
// with the display's end (as `timeout` does to xvfb-run and everything under
// it), and leaves the database engine free for the next start.
#include "tests/support/TermsShown.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using testsupport::TestEnv;

namespace {

QString registerIni(TestEnv &env)
{
    QString text = "[DATABASE]\r\nDEFAULT_SERVER=C\r\nDATABASE_SERVER=LOCAL\r\nREREGISTER_DATABASE=T\r\n";
    for (const char *alias : {"POSSYS", "POSAPP", "POSSTK", "POSHIS"})
        text += QString("%1_SERVER=%2\r\n%1_FILE=%2\r\n").arg(alias, env.dbFile(alias));
    text += "POSTMP_FILE=" + env.dbFile("POSTMP") + "\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n";
    return text + "[REPORT]\r\nPOSE_LOG=1\r\n[LICENSEE]\r\nSHOW_TEXT=N\r\n";
}

// A virtual X server on a display number nobody uses.
bool startDisplay(QProcess &xvfb, QString *display)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = 200 + int(QRandomGenerator::global()->bounded(500));
        if (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)) ||
            QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number)))
            continue;
        *display = ":" + QString::number(number);
        xvfb.start("Xvfb", {*display, "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
        if (!xvfb.waitForStarted())
            return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000 && xvfb.state() == QProcess::Running) {
            if (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)))
                return true;
            QThread::msleep(50);
        }
        xvfb.kill();
        xvfb.waitForFinished();
    }
    return false;
}

} // namespace

TEST(ProgramEnd, EndsWithinSecondsWhenItsDisplayGoes)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        FAIL() << "Xvfb is not installed (package xvfb)";
    struct Case {
        const char *what;
        bool signalToo;
    };
    for (const Case &c : {Case{"the display ends", false}, Case{"the display ends and SIGTERM comes", true}}) {
        SCOPED_TRACE(c.what);
        TestEnv env;   // the files only: this process does not open them
        env.writeFile("Register.ini", registerIni(env));
        const QString program = env.path("dravlin");
        ASSERT_TRUE(QFile::copy(DRAVLIN_PROGRAM, program));
        QDir().mkpath(env.path("run"));
        QFile::setPermissions(env.path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcess xvfb;
        QString display;
        ASSERT_TRUE(startDisplay(xvfb, &display)) << "no virtual display";
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display);
        environment.insert("XDG_RUNTIME_DIR", env.path("run"));   // its own single-instance lock
        child.setProcessEnvironment(environment);
        child.start(program, {});
        ASSERT_TRUE(child.waitForStarted());

        // The terms window has written its line: the databases are open.
        ASSERT_TRUE(testsupport::waitForTermsWindow(child, env.appPath())) << child.readAllStandardError().toStdString();

        if (c.signalToo)
            ::kill(pid_t(child.processId()), SIGTERM);
        ::kill(pid_t(xvfb.processId()), SIGTERM);
        QElapsedTimer ending;
        ending.start();
        const bool ended = child.waitForFinished(30000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        xvfb.waitForFinished();
        ASSERT_TRUE(ended) << "the program did not end";
        EXPECT_LT(ending.elapsed(), 10000);
    }
}
