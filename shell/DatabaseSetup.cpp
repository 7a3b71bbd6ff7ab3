#include "DatabaseSetup.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QUuid>
#include <stdexcept>
#include <sys/stat.h>

const std::vector<TLogicalDatabase> &LogicalDatabases()
{
    static const std::vector<TLogicalDatabase> databases = {
        { "POSSYS", "system", "DRAVLIN_SYS.FDB", "System FDB", "POSSYS" },
        { "POSAPP", "application", "DRAVLIN_APP.FDB", "Application FDB", "POSAPP" },
        { "POSSTK", "stock", "DRAVLIN_STK.FDB", "Stock FDB", "POSSTK" },
        { "POSHIS", "history", "DRAVLIN_HIS.FDB", "History FDB", "POSHIS" },
        { "POSTMP", "temporary", "DRAVLIN_TMP.FDB", "Temporary FDB", "POSTMP" },
    };
    return databases;
}

const TLogicalDatabase *FindLogicalDatabase(const QString &alias)
{
    for (const TLogicalDatabase &d : LogicalDatabases())
        if (d.alias.compare(alias, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QStringList SchemaScripts(const QString &schemaDir, const QString &schemaFolder)
{
    QStringList files;
    for (const QString &folder : { QString("common"), schemaFolder }) {
        QDir dir(schemaDir + "/" + folder);
        for (const QString &name : dir.entryList({ "*.sql" }, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}

namespace
{
void runScripts(db::Database connection, const QStringList &scripts)
{
    for (const QString &path : scripts) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw db::DbError("Cannot read " + path, -1, -1);
        try {
            db::runScript(connection, QString::fromUtf8(file.readAll()));
        } catch (const db::DbError &e) {
            throw db::DbError(
                QFileInfo(path).fileName() + ": " + e.text(), e.engineCode(), e.code());
        }
    }
}

} // namespace

void CreateDatabaseFromSchema(
    const QString &schemaDir, const TLogicalDatabase &database, const QString &connectText)
{
    const QStringList scripts = SchemaScripts(schemaDir, database.schemaFolder);
    if (scripts.isEmpty())
        throw db::DbError("No schema scripts found under " + schemaDir, -1, -1);
    db::createDatabase(connectText);
    const QString name = "CoSchema" + QUuid::createUuid().toString(QUuid::Id128);
    try {
        runScripts(db::connectDirect(name, connectText), scripts);
        db::disconnect(name);
    } catch (...) {
        db::disconnect(name);
        if (db::parseConnectText(connectText).host.isEmpty())
            QFile::remove(connectText);
        throw;
    }
}

namespace
{
void writeTextFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(("Cannot write " + path).toStdString());
}
} // namespace

QStringList FirstRun(const QString &appPath, const QString &dataFolder, const QString &schemaDir,
    const QString &registerTemplate)
{
    QStringList done;
    if (!QDir().mkpath(dataFolder))
        throw std::runtime_error(("Cannot create the data folder " + dataFolder).toStdString());
    const QString data = QDir(dataFolder).absolutePath();
    for (const TLogicalDatabase &d : LogicalDatabases()) {
        const QString file = data + "/" + d.fileName;
        if (QFileInfo::exists(file)) {
            done << "kept " + file;
            continue;
        }
        CreateDatabaseFromSchema(schemaDir, d, file);
        done << "created " + file;
    }

    const QString registerIni = appPath + "/Register.ini";
    if (QFileInfo::exists(registerIni)) {
        done << "kept " + registerIni;
        return done;
    }
    QFile tmpl(registerTemplate);
    if (!tmpl.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("Cannot read " + registerTemplate).toStdString());
    QString text = QString::fromUtf8(tmpl.readAll());
    text.replace("@DATA@", data);
    text.replace("\r\n", "\n").replace("\n", "\r\n");
    writeTextFile(registerIni, text);
    done << "wrote " + registerIni;
    return done;
}

QString MachineLockFolder()
{
    return QDir(QDir::tempPath()).filePath("dravlin-firebird-lock");
}

bool PrepareProgramEngine(const QString &appPath, QString *error)
{
    // Every user of the machine shares the folder, as they share /tmp: anyone
    // may add lock files, nobody may remove another's.
    const QString lockFolder = MachineLockFolder();
    if (!QFileInfo::exists(lockFolder) && QDir().mkpath(lockFolder))
        ::chmod(QFile::encodeName(lockFolder).constData(), 01777);
    return db::prepareEmbeddedEngine(appPath + "/firebird", lockFolder, error);
}
