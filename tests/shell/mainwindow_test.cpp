#include "platform/db/Connection.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using testsupport::TestEnv;

TEST(MainWindow, TimeNumbersAndStatusTexts)
{
    EXPECT_EQ(TimeNumber(QTime(0, 0)), 1010);
    EXPECT_EQ(TimeNumber(QTime(8, 30, 59)), 1840);
    EXPECT_EQ(TimeNumber(QTime(23, 59)), 3369);
    struct Case { const char *mode, *server, *text; };
    const Case cases[] = {
        {"C", "LOCAL", "[ Local Server ] C-Mode GDB"},
        {"C", "REMOTE", "[ Remote Server ] C-Mode GDB"},
        {"c", "LOCAL", "[ Local Server ] T-Mode GDB"},    // exact comparisons
        {"T", "local", "[ Remote Server ] T-Mode GDB"},
        {"", "", "[ Remote Server ] T-Mode GDB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DatabaseModeText(c.mode, c.server), c.text) << c.mode << " " << c.server;
    EXPECT_EQ(StoreStatusText(" "), "[ Store ][   ]");
}

namespace {
QString registerIni(TestEnv &env, const QString &sysFile)
{
    return "[DATABASE]\r\nDEFAULT_SERVER=C\r\nDATABASE_SERVER=LOCAL\r\nREREGISTER_DATABASE=T\r\n"
           "POSSYS_SERVER=" + sysFile + "\r\nPOSSYS_FILE=" + sysFile + "\r\n"
           "POSAPP_SERVER=" + env.dbFile("POSAPP") + "\r\nPOSAPP_FILE=" + env.dbFile("POSAPP") + "\r\n"
           "POSSTK_SERVER=" + env.dbFile("POSSTK") + "\r\nPOSSTK_FILE=" + env.dbFile("POSSTK") + "\r\n"
           "POSHIS_SERVER=" + env.dbFile("POSHIS") + "\r\nPOSHIS_FILE=" + env.dbFile("POSHIS") + "\r\n"
           "POSTMP_FILE=" + env.dbFile("POSTMP") + "\r\n"
           "POSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n";
}
} // namespace

TEST(MainWindow, CreationOpensTheDatabasesOfRegisterIni)
{
    TestEnv env;
    db::AliasTable::instance().clear();
    env.writeFile("Register.ini", registerIni(env, env.dbFile("POSSYS")));
    TfrmSystem window;
    ASSERT_TRUE(window.FormCreate(env.appPath())) << env.dialogs().last().toStdString();
    ASSERT_NE(dmMMGroupAccess, nullptr);
    const QList<QAction *> items = window.databaseServerMenu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), env.dbFile("POSAPP"));
    EXPECT_EQ(items[3]->text(), env.dbFile("POSSYS"));
    EXPECT_EQ(window.windowTitle(), window.Title + " 10.44.21.3");
    delete dmMMGroupAccess;
    dmMMGroupAccess = nullptr;
}

TEST(MainWindow, BadDatabasesEndStartUpWithAClearMessage)
{
    struct Case { const char *what; QString expectStart; };
    const Case cases[] = {
        {"missing", "Cannot Locate Firebird Data File : System FDB\r\n"},
        {"garbage", "Database Connection Failed !\r\n"},
    };
    for (const Case &c : cases) {
        TestEnv env;
        db::AliasTable::instance().clear();
        QString sysFile = env.path("data/SYS.FDB");
        if (QString(c.what) == "garbage") {
            QFile f(sysFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(16384, 'x'));
        }
        env.writeFile("Register.ini", registerIni(env, sysFile));
        TfrmSystem window;
        EXPECT_FALSE(window.FormCreate(env.appPath())) << c.what;
        EXPECT_EQ(dmMMGroupAccess, nullptr);
        EXPECT_TRUE(env.dialogs().last().startsWith(c.expectStart))
            << c.what << ": " << env.dialogs().last().toStdString();
        if (QString(c.what) == "garbage") {
            QFile f(sysFile);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray(16384, 'x'));   // left as it was
        }
    }
}

TEST(MainWindow, ExitAnsweredNoWritesNothing)
{
    TestEnv env;
    db::AliasTable::instance().clear();
    env.writeFile("Register.ini", registerIni(env, env.dbFile("POSSYS")));
    TfrmSystem window;
    ASSERT_TRUE(window.FormCreate(env.appPath()));
    env.dialogs().answer(ui::No);
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(QFile::exists(env.path("Setup.ini")));
    EXPECT_NE(dmMMGroupAccess, nullptr);
    env.dialogs().answer(ui::Yes);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(dmMMGroupAccess, nullptr);
    QFile setup(env.path("Setup.ini"));
    ASSERT_TRUE(setup.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(setup.readAll());
    EXPECT_TRUE(text.contains("[dxMainMenu]"));
    EXPECT_TRUE(text.contains("bgStockSetup=1"));
    EXPECT_TRUE(text.contains("bgStoreSetup=0"));
}

// The program itself, started in a program folder of its own, ends cleanly on
// SIGTERM and on Ctrl+C (SIGINT) while it waits in a dialog: it closes its
// connections and leaves with exit code 0, instead of the database client
// taking the signal and leaving the window up with dead connections.
TEST(MainWindow, TerminationSignalsEndTheProgramCleanly)
{
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        TestEnv env;   // the files only: this process does not open them
        env.writeFile("Register.ini", registerIni(env, env.dbFile("POSSYS")) +
                                          "[REPORT]\r\nPOSE_LOG=1\r\n[LICENSEE]\r\nSHOW_TEXT=N\r\n");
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

        // The terms window has written its line: the databases are open and
        // the program waits in the window's own event loop.
        const auto termsShown = [&] {
            QDirIterator it(env.appPath(), {"POS_*"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (f.open(QIODevice::ReadOnly) && f.readAll().contains("License Agreement"))
                    return true;
            }
            return false;
        };
        QElapsedTimer waited;
        waited.start();
        while (!termsShown() && child.state() == QProcess::Running && waited.elapsed() < 60000)
            QThread::msleep(50);
        ASSERT_TRUE(termsShown()) << child.readAllStandardError().toStdString();

        ::kill(pid_t(child.processId()), signalNumber);
        ASSERT_TRUE(child.waitForFinished(20000)) << "the program did not end";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    }
}
