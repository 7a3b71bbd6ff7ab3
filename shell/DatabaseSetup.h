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

// The schema version every database of the program's first release carries
// in TMP_VERSION (schema/common/01_version.sql). Later schema changes are
// upgrade items numbered above it (schema/<folder>/upgrade.txt); a database
// made new from the DDL is raised at once to the highest number of its list.
constexpr int SchemaVersion = 44;

// The DDL scripts of one database, in the order they run: the shared domains
// and version table first, then the database's own files, each set by name.
QStringList SchemaScripts(const QString &schemaDir, const QString &schemaFolder);

// Creates a new database at connectText from its scripts and sets its version
// to the highest number of its upgrade list, so that the upgrade finds it
// current. Throws db::DbError (UpgradeListError for a malformed list); a
// half-made new file is removed again.
void CreateDatabaseFromSchema(const QString &schemaDir, const TLogicalDatabase &database,
                              const QString &connectText);

// First run on a machine: creates each of the five embedded databases under
// dataFolder that does not exist yet (an existing file is never touched) and
// writes appPath/Register.ini from the template when there is none. Returns the
// lines of what it did, with a line for each kept database whose schema is
// older than its upgrade list (the upgrade is then waiting); throws
// std::runtime_error on failure.
QStringList FirstRun(const QString &appPath, const QString &dataFolder, const QString &schemaDir,
                     const QString &registerTemplate);
