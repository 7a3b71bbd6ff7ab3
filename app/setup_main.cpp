// First run on a machine: creates the five embedded databases under a data
// folder (never touching one that exists), each new one with its starting
// data, and writes the program folder's Register.ini pointing at them when
// there is none. Databases an earlier build made are named with the schema
// upgrade waiting for them; --upgrade runs it.
//
//   dravlin-setup [--upgrade] [--store CODE] [--company NAME] [--admin-password] [data folder]
//
// --admin-password asks for the built-in administrator's new password twice
// (without echo at a terminal; two lines when the input is a pipe) and keeps
// only its hash in Register.ini. It is never taken from the command line,
// where other users of the machine could read it.
//
// data folder: default the folder of the databases the program folder's
// Register.ini names, or <program folder>/data when there is none. CODE and NAME: the store and
// company name a new installation starts with (default "HQ", "My Company").
#include "platform/db/Connection.h"
#include "platform/db/Signals.h"
#include "platform/ini/IniFile.h"
#include "shell/DatabaseSetup.h"
#include "shell/DbUpgrade.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <atomic>
#include <cstdio>
#include <exception>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
// Runs the upgrade lists over the five databases of the data folder.
void upgrade(const QString &appPath, const QString &dataFolder, QTextStream &out)
{
    const ini::IniFile reg(appPath + "/Register.ini");
    db::setAdminLogin({reg.readString("DATABASE", "DATABASE_USER", "SYSDBA"),
                       reg.readString("DATABASE", "DATABASE_PASSWORD", QString())});
    DbUpgrader upgrader([&out](const QString &line) { out << line << "\n"; });
    for (const TLogicalDatabase &d : LogicalDatabases()) {
        UpgradeTarget target;
        target.panel = d.messageName;
        target.location = dataFolder + "/" + d.fileName;
        target.schemaFolder = d.schemaFolder;
        target.items = ReadUpgradeItems(appPath + "/schema", d.schemaFolder);
        upgrader.upgrade(target);
    }
    upgrader.disconnect();
}
// One line of standard input, not echoed when it is a terminal.
QString readSecretLine(const char *prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO);
    termios before{};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &before);
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QByteArray line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.append(char(c));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
        std::fputs("\n", stderr);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::boundExit(5);
    db::reclaimTerminationSignals();   // before the client library takes the two signals
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString appPath = QCoreApplication::applicationDirPath();

    TStartingData starting;
    QCommandLineParser parser;
    parser.setApplicationDescription("Creates the databases and settings of a new installation.");
    parser.addHelpOption();
    const QCommandLineOption store("store", "Code of the starting store (default HQ).", "code", starting.store);
    const QCommandLineOption company("company", "Company name on the status bar and reports (default My Company).",
                                     "name", starting.company);
    const QCommandLineOption upgradeOption("upgrade", "Runs the schema upgrade waiting for existing databases.");
    parser.addOption(store);
    parser.addOption(company);
    parser.addOption(upgradeOption);
    const QCommandLineOption adminPassword(
        "admin-password", "Asks twice for a new password of the built-in administrator (SYSDBA) and stores its hash;"
                          " case does not count (the login types capitals).");
    parser.addOption(adminPassword);
    parser.addPositionalArgument(
        "data", "Folder of the databases (default: the one Register.ini names, else data beside the program).",
        "[data]");
    parser.process(app);
    starting.store = parser.value(store);
    starting.company = parser.value(company);
    const QStringList args = parser.positionalArguments();
    const bool runUpgrade = parser.isSet(upgradeOption);
    const QString dataFolder = !args.isEmpty() ? QDir(args[0]).absolutePath() : DefaultDataFolder(appPath);

    QString error;
    if (!PrepareProgramEngine(appPath, &error)) {
        err << error << "\n";
        return 1;
    }
    // the new password is asked before the work starts, at the terminal
    QString password, again;
    if (parser.isSet(adminPassword)) {
        password = readSecretLine("New administrator password: ");
        again = readSecretLine("The same password again: ");
    }
    // SIGTERM and Ctrl+C end this step as they end the program: the work runs
    // off the main thread, whose event loop takes the signal; the engine's
    // work is stopped (a running statement cancelled, a wait for the engine
    // given up), the work ends closing its connections, and the step exits
    // non-zero, so that scripts/run does not go on to start the program.
    int result = 0;
    std::atomic<bool> signalled{false};
    db::installTerminationHandler([&signalled] {
        signalled = true;
        db::stopDatabaseWork();
    });
    std::thread work([&] {
        try {
            bool unreadable = false;
            for (const QString &line : FirstRun(appPath, dataFolder, appPath + "/schema",
                                                appPath + "/Register.ini.template", starting, &unreadable))
                out << line << "\n";
            out.flush();
            if (unreadable)
                result = 1;
            else if (runUpgrade)
                upgrade(appPath, dataFolder, out);
            if (!unreadable && parser.isSet(adminPassword)) {
                SetAdminPassword(appPath + "/Register.ini", password, again);
                out << "The administrator's password was changed. Case does not count: log in with its letters in capitals.\n";
                out.flush();
            }
        } catch (const std::exception &e) {
            if (!signalled)
                err << "First run failed: " << e.what() << "\n";
            result = 1;
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    work.join();
    db::removeTerminationHandler();
    if (signalled) {
        err << "Stopped by a signal: the first run did not finish. Run it again before starting the program.\n";
        return 1;
    }
    return result;
}
