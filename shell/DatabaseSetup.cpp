/*
 * Builds the program's databases from SQL scripts and sets up the ini files that point to them.
 * FirstRun() drives most of it: it checks the starting data, creates each missing database through
 * CreateDatabaseFromSchema(), makes the archive templates, fills in Setup.ini and PdaPalm.ini, and
 * writes Register.ini last. Existing databases and an existing Register.ini are kept, so the step
 * can be run again after a failure. Failures leave as exceptions, while the returned lines tell
 * what was done or kept. The engine preparation and the administrator's password are separate
 * entry points.
 */
#include "DatabaseSetup.h"

#include "DbUpgrade.h"
#include "LoginPassword.h"
#include "PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QRegularExpression>
#include <QUuid>
#include <stdexcept>
#include <sys/stat.h>

const std::vector<TLogicalDatabase> &LogicalDatabases()
{
    // The list is static and never changes, so the pointers FindLogicalDatabase() hands out stay
    // valid. FirstRun() creates the databases in this order.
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
    // The common scripts come before the database's own, and each folder is sorted by file name,
    // so a script may rely only on those sorted ahead of it. A folder that does not exist adds
    // nothing.
    for (const QString &folder : { QString("common"), schemaFolder }) {
        QDir dir(schemaDir + "/" + folder);
        for (const QString &name : dir.entryList({ "*.sql" }, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}

namespace
{
QString readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw db::DbError("Cannot read " + path, -1, -1);
    return QString::fromUtf8(file.readAll());
}

void runScripts(db::Database connection, const QStringList &scripts)
{
    for (const QString &path : scripts) {
        const QString text = readScript(path);
        try {
            db::runScript(connection, text);
        } catch (const db::DbError &e) {
            // The error is rethrown with the script's file name in front and both codes kept,
            // since the engine's text alone would not tell which script failed.
            throw db::DbError(
                QFileInfo(path).fileName() + ": " + e.text(), e.engineCode(), e.code());
        }
    }
}

// One statement with its ":NAME" parameters (outside quoted literals) turned
// into bound "?" placeholders, in order.
std::pair<QString, QVariantList> bindNamed(const QString &statement, const QHash<QString, QVariant> &values)
{
    QString sql;
    QVariantList bound;
    bool quoted = false;
    for (int i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        // A doubled quote inside a literal flips the flag twice and so leaves it as it was.
        if (c == '\'')
            quoted = !quoted;
        // A colon starts a parameter only outside quotes and directly before a letter. "VALUES
        // (:STORE, ':x')" becomes "VALUES (?, ':x')" with one bound value; a colon before a digit
        // or at the very end is copied as it is.
        if (quoted || c != ':' || i + 1 >= statement.size() || !statement.at(i + 1).isLetter()) {
            sql += c;
            continue;
        }
        int end = i + 1;
        while (end < statement.size() && (statement.at(end).isLetterOrNumber() || statement.at(end) == '_'))
            ++end;
        // Names are raised to capitals before the lookup, so the keys of `values` must be in
        // capitals while the script may use either case.
        const QString name = statement.mid(i + 1, end - i - 1).toUpper();
        if (!values.contains(name))
            throw db::DbError("No value for the parameter :" + name, -1, -1);
        sql += '?';
        bound << values.value(name);
        // The loop's own increment then moves on to the first character after the name.
        i = end - 1;
    }
    return {sql, bound};
}

void runStartingScript(db::Database connection, const QString &path, const QHash<QString, QVariant> &values)
{
    // All statements share one transaction, and the commit is reached only when every one of them
    // has run, so a failing script does not leave part of its rows committed.
    db::Transaction transaction(connection);
    try {
        for (const QString &statement : db::splitScript(readScript(path))) {
            const auto [sql, bound] = bindNamed(statement, values);
            db::exec(connection, sql, bound);
        }
    } catch (const db::DbError &e) {
        throw db::DbError(QFileInfo(path).fileName() + ": " + e.text(), e.engineCode(), e.code());
    }
    transaction.commit();
}

} // namespace

void CreateDatabaseFromSchema(const QString &schemaDir, const TLogicalDatabase &database,
                              const QString &connectText, const QHash<QString, QVariant> *starting)
{
    // The scripts and the upgrade list are read before anything is created, so a wrong schema
    // folder or a bad list fails without leaving a database behind.
    const QStringList scripts = SchemaScripts(schemaDir, database.schemaFolder);
    if (scripts.isEmpty())
        throw db::DbError("No schema scripts found under " + schemaDir, -1, -1);
    // A new database has to carry the version it would have after all upgrade items; otherwise the
    // upgrade would later try to add what the scripts have already made.
    int version = SchemaVersion;
    try {
        version = UpgradedVersion(ReadUpgradeItems(schemaDir, database.schemaFolder), SchemaVersion);
    } catch (const UpgradeListError &e) {
        throw db::DbError(QString::fromUtf8(e.what()), -1, -1);
    }
    db::createDatabase(connectText);
    // A random suffix keeps this short-lived connection from clashing with any other connection
    // name in the program.
    const QString name = "CoSchema" + QUuid::createUuid().toString(QUuid::Id128);
    try {
        {
            // The inner block ends the local handle before the connection is closed by name below.
            const db::Database connection = db::connectDirect(name, connectText);
            runScripts(connection, scripts);
            // The DDL already holds what the upgrade items add.
            if (version > SchemaVersion)
                db::exec(connection, "UPDATE TMP_VERSION SET M_VERSION = ? WHERE M_VERSION < ?", {version, version});
            // The starting script is optional: without a file for this folder, or with a null
            // `starting`, the database keeps just what the schema scripts put in.
            const QString startingScript = schemaDir + "/starting/" + database.schemaFolder + ".sql";
            if (starting && QFileInfo::exists(startingScript))
                runStartingScript(connection, startingScript, *starting);
        }
        db::disconnect(name);
    } catch (...) {
        db::disconnect(name);
        // An empty host means the connect text is a local path. The half-built file must go,
        // because the next run would take any existing file for a finished database and keep it. A
        // database on a server is not removed here.
        if (db::parseConnectText(connectText).host.isEmpty())
            QFile::remove(connectText);
        throw;
    }
}

namespace
{
bool readScriptMentionsStore(const QString &path)
{
    // A missing script counts as not mentioning the store, since there is nothing to bind.
    return QFileInfo::exists(path) && readScript(path).contains(":STORE", Qt::CaseInsensitive);
}

void writeTextFile(const QString &path, const QString &text)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an existing file untouched and no partial one in its place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(("Cannot write " + path).toStdString());
}
} // namespace

namespace
{
// Expects values already trimmed by the caller. "MAIN" passes with its 4 characters, while
// "STORE1" with 6 and "A B" with its blank are rejected. A line break in the company name would
// split its line in the ini file.
void checkStartingData(const TStartingData &starting)
{
    const QString store = starting.store;
    if (store.isEmpty() || store.size() > 4 || store.contains(QRegularExpression("\\s")))
        throw std::runtime_error(
            ("The store code \"" + store + "\" must be 1 to 4 characters without blanks.").toStdString());
    if (starting.company.trimmed().isEmpty() || starting.company.contains('\n') || starting.company.contains('\r'))
        throw std::runtime_error("The company name must be one line of text.");
}
} // namespace

QStringList CreateArchiveTemplates(const QString &folder, const QString &schemaDir)
{
    QStringList done;
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create the template folder " + folder).toStdString());
    const struct {
        const char *alias;
        const char *file;
    } templates[] = {{"POSSTK", "ZeroStk.fdb"}, {"POSHIS", "ZeroHis.fdb"}};
    for (const auto &t : templates) {
        const QString file = folder + "/" + t.file;
        // A template already there is kept without a look at its schema version.
        if (QFileInfo::exists(file)) {
            done << "archive template in place: " + file;
            continue;
        }
        // Both aliases above are in LogicalDatabases(), which is why the lookup result can be
        // dereferenced directly.
        CreateDatabaseFromSchema(schemaDir, *FindLogicalDatabase(t.alias), file);
        done << "made the archive template " + file;
    }
    return done;
}

namespace {
// PendingUpgrade's words for a database whose version it could not read.
const QString UnreadableVersionWords = QStringLiteral(": its schema version cannot be read");
} // namespace

// Register.ini is written last on purpose: if an earlier step throws, none exists yet, and the
// next run still treats the installation as new while keeping the databases already made.
QStringList FirstRun(const QString &appPath, const QString &dataFolder, const QString &schemaDir,
    const QString &registerTemplate, const TStartingData &startingIn, bool *versionUnreadable)
{
    TStartingData starting = startingIn;
    starting.store = starting.store.trimmed().toUpper();
    starting.company = starting.company.trimmed();
    // The check comes before the first folder is made, so bad input leaves the disk unchanged.
    checkStartingData(starting);

    QStringList done;
    if (!QDir().mkpath(dataFolder))
        throw std::runtime_error(("Cannot create the data folder " + dataFolder).toStdString());
    const QString data = QDir(dataFolder).absolutePath();
    QStringList waiting, unreadable;

    // The store of the starting data is the one the Register.ini in use will
    // name: an existing file's, else the new file's.
    const QString registerIni = appPath + "/Register.ini";
    // Decided once, before any work, because it selects both the store code here and the ending of
    // the run below.
    const bool keepRegister = QFileInfo::exists(registerIni);
    // With a kept file naming store "02" and starting data naming "01", the new databases get
    // "02". The result is empty when the kept file names no store.
    const QString store = keepRegister
        ? ini::IniFile(registerIni).readString("STORE", "DEFAULT_STORE", QString()).trimmed()
        : starting.store;
    const QHash<QString, QVariant> values{{"STORE", store}};

    for (const TLogicalDatabase &d : LogicalDatabases()) {
        const QString file = data + "/" + d.fileName;
        if (QFileInfo::exists(file)) {
            done << "kept " + file;
            // A database made by an earlier build waits for the upgrade of its schema.
            try {
                const QString pending = PendingUpgrade(file, ReadUpgradeItems(schemaDir, d.schemaFolder));
                // The unreadable case is recognised only by its wording, so UnreadableVersionWords
                // must stay in step with the text PendingUpgrade() returns.
                if (pending.contains(UnreadableVersionWords))
                    unreadable << pending;
                else if (!pending.isEmpty())
                    waiting << pending;
            } catch (const UpgradeListError &e) {
                // A faulty upgrade list is reported among the waiting databases instead of
                // stopping the run, as the existing file itself is left alone.
                waiting << QString::fromUtf8(e.what());
            }
            continue;
        }
        // Without a store code the whole starting script of this database is left out, not just
        // the statements that use :STORE. A script that does not mention it runs as usual.
        const bool storeless = store.isEmpty() &&
                               readScriptMentionsStore(schemaDir + "/starting/" + d.schemaFolder + ".sql");
        CreateDatabaseFromSchema(schemaDir, d, file, storeless ? nullptr : &values);
        done << "created " + file;
        if (storeless)
            done << "no starting store: " + registerIni + " names no DEFAULT_STORE";
    }
    done << CreateArchiveTemplates(data + "/zero", schemaDir);
    // The month end finds the templates through Setup.ini; a folder set by
    // hand is kept.
    {
        ini::IniFile setup(appPath + "/Setup.ini");
        // A blank entry counts as unset and is filled in.
        if (setup.readString("DATABASE", "POSZERO_PATH", QString()).trimmed().isEmpty()) {
            setup.writeString("DATABASE", "POSZERO_PATH", QDir::toNativeSeparators(data + "/zero"));
            done << "Setup.ini [DATABASE] POSZERO_PATH set to " + data + "/zero";
        }
    }
    // The document windows import handheld files of the target "POS" only,
    // from its folder: a new installation names both, so that "Import
    // Details From..." looks in a folder of its own; a file set by hand is kept.
    {
        const QString pdaPalm = appPath + "/PdaPalm.ini";
        // The test is on the file, not its entries: an existing PdaPalm.ini is left alone even if
        // it lacks these two values.
        if (!QFileInfo::exists(pdaPalm)) {
            const QString handheld = data + "/handheld";
            QDir().mkpath(handheld);
            ini::IniFile palm(pdaPalm);
            palm.writeString("GENERAL", "DEFAULT_TARGET", "POS");
            palm.writeString("POS", "DESTINATION_DIR", QDir::toNativeSeparators(handheld));
            done << "wrote " + pdaPalm + ": handheld files of the target POS under " + handheld;
        }
    }
    if (!waiting.isEmpty()) {
        done << waiting;
        done << "The schema upgrade is waiting: press \"DB Upgrade\" in the login window (administrator "
                "password), or start with scripts/run --upgrade, before working with these databases.";
    }
    // A database whose version could not be read is not said to wait for
    // anything: nobody knows.
    if (!unreadable.isEmpty()) {
        done << unreadable;
        done << "The schema version of these databases cannot be read, so whether an upgrade waits for them is "
                "not known: make sure the database engine can open them (no other program holding them), then "
                "run the first-run step again.";
    }
    // Set ahead of both normal returns; when an exception ends the run earlier, the caller's
    // variable keeps its old value.
    if (versionUnreadable)
        *versionUnreadable = !unreadable.isEmpty();

    if (keepRegister) {
        done << "kept " + registerIni;
        // Databases made where the kept file does not look are never opened.
        const QString named = DefaultDataFolder(appPath);
        // The folders are compared as absolute path texts, so one folder reached through a
        // symbolic link under another name is reported as different.
        if (QDir(named).absolutePath() != data)
            done << "Register.ini names the databases under " + named + ", not " + data +
                        ": the program opens those.";
        return done;
    }
    QFile tmpl(registerTemplate);
    if (!tmpl.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("Cannot read " + registerTemplate).toStdString());
    QString text = QString::fromUtf8(tmpl.readAll());
    text.replace("@DATA@", data);
    text.replace("@STORE@", starting.store);
    // The company name goes in last, so text in it that looks like one of the other placeholders
    // is not replaced.
    text.replace("@COMPANY@", starting.company);
    // Line ends are first reduced to "\n", because turning "\n" into "\r\n" directly would make
    // "\r\r\n" out of a line end already in that form.
    text.replace("\r\n", "\n").replace("\n", "\r\n");
    writeTextFile(registerIni, text);
    done << "wrote " + registerIni;
    return done;
}

// Follows the system database only when its connect text has no host: "/srv/pos/DRAVLIN_SYS.FDB"
// gives "/srv/pos". A server address, an empty entry or a missing Register.ini falls back to
// "data" under the program's folder.
QString DefaultDataFolder(const QString &appPath)
{
    const QString registerIni = appPath + "/Register.ini";
    if (QFileInfo::exists(registerIni)) {
        const QString system = ini::IniFile(registerIni).readString("DATABASE", "POSSYS_SERVER", QString()).trimmed();
        if (!system.isEmpty() && db::parseConnectText(system).host.isEmpty())
            return QFileInfo(system).absolutePath();
    }
    return QDir(appPath).absoluteFilePath("data");
}

QString MachineLockFolder()
{
    // Never taken from the environment: a copy started with another TMPDIR
    // would otherwise run an engine that does not see this one's locks.
    return QStringLiteral("/tmp/dravlin-firebird-lock");
}

bool PrepareProgramEngine(const QString &appPath, QString *error)
{
    // Every user of the machine shares the folder, as they share /tmp: anyone
    // may add lock files, nobody may remove another's.
    const QString lockFolder = MachineLockFolder();
    // The mode is set by a separate chmod because the umask limits what mkpath() grants. Only the
    // process that finds the folder missing sets it; an existing folder keeps its mode.
    if (!QFileInfo::exists(lockFolder) && QDir().mkpath(lockFolder))
        ::chmod(QFile::encodeName(lockFolder).constData(), 01777);
    return db::prepareEmbeddedEngine(appPath + "/firebird", lockFolder, error);
}

void SetAdminPassword(const QString &registerIni, const QString &password, const QString &again)
{
    if (password.isEmpty())
        throw std::runtime_error("The password is empty; the administrator's password was not changed.");
    if (password != again)
        throw std::runtime_error("The two passwords differ; the administrator's password was not changed.");
    // FirstRun() keeps any Register.ini it finds, so one holding nothing but the password hash
    // would stop it from writing the real file from the template.
    if (!QFileInfo(registerIni).isFile())
        throw std::runtime_error(QString("%1 does not exist: run the first-run step without --admin-password first.")
                                     .arg(QDir::toNativeSeparators(registerIni))
                                     .toStdString());
    // the login compares the capitals of what is typed: the stored hash is of
    // the same text, so "Secret-9" logs in however its letters are typed
    // (hashes stored earlier of capitals keep matching)
    ini::IniFile(registerIni).writeString("DATABASE", "ADMIN_PASSWORD_HASH", HashPassword(LoginPasswordText(password)));
}
