// First run on a machine: creates the five embedded databases under a data
// folder (never touching one that exists), each new one with its starting
// data, and writes the program folder's Register.ini pointing at them when
// there is none.
//
//   dravlin-setup [--store CODE] [--company NAME] [data folder]
//
// data folder: default <program folder>/data. CODE and NAME: the store and
// company name a new installation starts with (default "HQ", "My Company").
#include "platform/db/Connection.h"
#include "shell/DatabaseSetup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
    parser.addOption(store);
    parser.addOption(company);
    parser.addPositionalArgument("data", "Folder of the databases (default: data beside the program).", "[data]");
    parser.process(app);
    starting.store = parser.value(store);
    starting.company = parser.value(company);
    const QStringList args = parser.positionalArguments();
    const QString dataFolder = !args.isEmpty() ? QDir(args[0]).absolutePath() : appPath + "/data";

    QString error;
    if (!PrepareProgramEngine(appPath, &error)) {
        err << error << "\n";
        return 1;
    }
    try {
        for (const QString &line : FirstRun(appPath, dataFolder, appPath + "/schema",
                                            appPath + "/Register.ini.template", starting))
            out << line << "\n";
    } catch (const std::exception &e) {
        err << "First run failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
