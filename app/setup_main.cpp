// First run on a machine: creates the five embedded databases under a data
// folder (never touching one that exists) and writes the program folder's
// Register.ini pointing at them when there is none. Databases an earlier
// build made are named with the upgrade waiting for them; --upgrade runs it.
//
//   dravlin-setup [--upgrade] [data folder]     (default: <program folder>/data)
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "shell/DatabaseSetup.h"
#include "shell/DbUpgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <exception>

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
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString appPath = QCoreApplication::applicationDirPath();
    QStringList args = app.arguments().mid(1);
    const bool runUpgrade = args.removeAll("--upgrade") > 0;
    const QString dataFolder = !args.isEmpty() ? QDir(args[0]).absolutePath() : appPath + "/data";

    QString error;
    if (!PrepareProgramEngine(appPath, &error)) {
        err << error << "\n";
        return 1;
    }
    try {
        for (const QString &line :
             FirstRun(appPath, dataFolder, appPath + "/schema", appPath + "/Register.ini.template"))
            out << line << "\n";
        if (runUpgrade)
            upgrade(appPath, dataFolder, out);
    } catch (const std::exception &e) {
        err << "First run failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
