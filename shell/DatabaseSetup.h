#pragma once
// The five logical databases and their creation from the DDL under schema/.
#include <QString>
#include <QStringList>
#include <vector>

struct TLogicalDatabase {
    QString alias;        // POSSYS, POSAPP, POSSTK, POSHIS, POSTMP
    QString schemaFolder; // folder under schema/
    QString fileName;     // file name of a new embedded database
    QString messageName;  // name in messages: "System FDB", ...
    QString keyPrefix;    // Register.ini key prefix in C mode: POSSYS, ...
};

// The five databases in registration order: POSSYS, POSAPP, POSSTK, POSHIS, POSTMP.
const std::vector<TLogicalDatabase> &LogicalDatabases();
const TLogicalDatabase *FindLogicalDatabase(const QString &alias);

// The schema version a current database carries in TMP_VERSION.
constexpr int SchemaVersion = 44;

// The DDL scripts of one database, in the order they run: the shared domains
// and version table first, then the database's own files, each set by name.
QStringList SchemaScripts(const QString &schemaDir, const QString &schemaFolder);

// Creates a new database at connectText from its scripts. Throws db::DbError;
// a half-made new file is removed again.
void CreateDatabaseFromSchema(const QString &schemaDir, const TLogicalDatabase &database,
                              const QString &connectText);

// First run on a machine: creates each of the five embedded databases under
// dataFolder that does not exist yet (an existing file is never touched) and
// writes appPath/Register.ini from the template when there is none. Returns the
// lines of what it did; throws std::runtime_error on failure.
QStringList FirstRun(const QString &appPath, const QString &dataFolder, const QString &schemaDir,
                     const QString &registerTemplate);

// The embedded engine's lock folder of this machine. Every process that opens
// the same database files must use the same one: engines with different lock
// folders do not see each other's locks, so two copies of the program started
// from two program folders could both write one page and corrupt the file, or
// both take one store lock. It is one fixed folder under the system's
// temporary folder, never one per program folder.
QString MachineLockFolder();

// Points this process at the embedded engine: its root in appPath/firebird
// (the configuration that lets several processes share a file) and the
// machine's lock folder. Must run before the first connection; false with a
// reason when the engine's files cannot be found or a folder cannot be made.
bool PrepareProgramEngine(const QString &appPath, QString *error);
