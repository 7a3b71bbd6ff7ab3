#pragma once
// The five logical databases and their creation from the DDL under schema/.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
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
// current. With starting values, the database's starting data
// (schema/starting/<folder>.sql, when there is one) follows in one
// transaction, its ":NAME" parameters bound from the values. Throws
// db::DbError (also for a malformed upgrade list); a half-made new file is
// removed again.
void CreateDatabaseFromSchema(const QString &schemaDir, const TLogicalDatabase &database,
                              const QString &connectText,
                              const QHash<QString, QVariant> *starting = nullptr);

// The two empty databases the month end copies into a new yearly archive
// (folder/ZeroStk.fdb of the stock schema, folder/ZeroHis.fdb of the history
// schema), each made from schema/ when missing, so that they hold the tables
// the live databases hold. Returns the lines of what it did; throws
// db::DbError or std::runtime_error.
QStringList CreateArchiveTemplates(const QString &folder, const QString &schemaDir);

// What a new installation starts with: the store and the company name a new
// Register.ini names (DEFAULT_STORE, LICENSEE_NAME), so that the status bar,
// the report headers and the default-store check find them on the first start.
struct TStartingData {
    QString store = QStringLiteral("HQ");
    QString company = QStringLiteral("My Company");
};

// First run on a machine: creates each of the five embedded databases under
// dataFolder that does not exist yet (an existing file is never touched), each
// new one with its starting data: the store named by DEFAULT_STORE of the
// Register.ini in use (the one there, or the new one), selling at the starting
// price level. Writes appPath/Register.ini from the template, with the
// starting store and company name, when there is none. Makes the archive
// templates (CreateArchiveTemplates) in dataFolder/zero and points Setup.ini
// [DATABASE] POSZERO_PATH at that folder unless it names one. Returns the lines of
// what it did, with a line for each kept database whose schema is older than
// its upgrade list (the upgrade is then waiting); throws std::runtime_error on
// failure (a starting store code that is empty, has blanks or is longer than
// 4 characters, a company name that is empty or has a line break), before
// anything is created. A kept database whose schema version cannot be read
// is named as such, never as waiting for the upgrade, and sets
// *versionUnreadable.
QStringList FirstRun(const QString &appPath, const QString &dataFolder, const QString &schemaDir,
                     const QString &registerTemplate, const TStartingData &starting = {},
                     bool *versionUnreadable = nullptr);

// Gives the built-in administrator another password: only its salted hash
// goes into [DATABASE] ADMIN_PASSWORD_HASH of the installation's Register.ini.
// Throws std::runtime_error, writing nothing, when the password is empty, the
// second typing differs from the first, or Register.ini does not exist.
void SetAdminPassword(const QString &registerIni, const QString &password, const QString &again);

// The data folder of the installation in appPath when none is given: the
// folder of the system database its Register.ini names (when that is a file
// on this machine), else appPath/data. So the first-run step, run alone or by
// scripts/run, always looks at the databases the program itself opens.
QString DefaultDataFolder(const QString &appPath);

// The embedded engine's lock folder of this machine. Every process that opens
// the same database files must use the same one: engines with different lock
// folders do not see each other's locks, so two copies of the program started
// from two program folders could both write one page and corrupt the file, or
// both take one store lock. It is one fixed folder of the machine, never one
// per program folder nor one that an environment variable (TMPDIR) moves;
// opening a database that another engine with another lock folder has open
// is refused.
QString MachineLockFolder();

// Points this process at the embedded engine: its root in appPath/firebird
// (the configuration that lets several processes share a file) and the
// machine's lock folder. Must run before the first connection; false with a
// reason when the engine's files cannot be found or a folder cannot be made.
bool PrepareProgramEngine(const QString &appPath, QString *error);
