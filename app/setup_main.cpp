// First run on a machine: creates the five embedded databases under a data
// folder (never touching one that exists) and writes the program folder's
// Register.ini pointing at them when there is none.
//
//   dravlin-setup [data folder]     (default: <program folder>/data)
#include "platform/db/Connection.h"
#include "shell/DatabaseSetup.h"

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
    const QStringList args = app.arguments();
    const QString dataFolder = args.size() > 1 ? QDir(args[1]).absolutePath() : appPath + "/data";

    QString error;
    if (!PrepareProgramEngine(appPath, &error)) {
        err << error << "\n";
        return 1;
    }
    try {
        for (const QString &line :
             FirstRun(appPath, dataFolder, appPath + "/schema", appPath + "/Register.ini.template"))
            out << line << "\n";
    } catch (const std::exception &e) {
        err << "First run failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
