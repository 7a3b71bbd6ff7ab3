/*
 * Gives each test a private program folder and, when asked, its own copies of the databases.
 * Databases are created from the schema once, in a template folder named after a hash of the
 * schema files, and the constructor only copies them, pointing each alias at its copy. The alias
 * table, the session and the connections belong to the process, not to the object, so environments
 * are meant to follow one another: constructing or destroying one clears the aliases of any other
 * still alive.
 */
#include "TestEnv.h"
#include "ServerDatabases.h"

#include "platform/db/Connection.h"
#include "shell/DatabaseSetup.h"
#include "shell/Session.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include "platform/db/Connection.h"
#include <stdexcept>

namespace testsupport {

namespace {
QString workDir()
{
    return QString(DRAVLIN_TEST_WORK_DIR);
}

// Templates are rebuilt whenever a schema file changes.
QString schemaHash()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The DDL and the upgrade lists (which set a new database's version).
    QDirIterator it(DRAVLIN_SCHEMA_DIR, {"*.sql", "upgrade.txt"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    // The directory iterator promises no order, and the hash depends on it; unsorted, the same
    // schema could yield two folder names.
    files.sort();
    for (const QString &f : files) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly)) {
            hash.addData(f.toUtf8());
            hash.addData(file.readAll());
        }
    }
    return QString::fromLatin1(hash.result().toHex().left(12));
}
} // namespace

namespace {
QString g_databasePrefix;
} // namespace

void setDatabasePrefix(const QString &prefix)
{
    g_databasePrefix = prefix;
}

QString databasePrefix()
{
    return g_databasePrefix;
}

TestEnv &TestEnv::shared()
{
    static TestEnv instance;
    return instance;
}

QString TestEnv::engineRoot()
{
    return workDir() + "/firebird";
}

void TestEnv::prepareEngine()
{
    static bool prepared = false;
    if (prepared)
        return;
    QString error;
    if (!db::prepareEmbeddedEngine(engineRoot(), workDir() + "/firebird-lock", &error))
        throw std::runtime_error(error.toStdString());
    db::setAdminLogin({"SYSDBA", QString()});
    // Set only after success, so a call that threw is tried again by the next one.
    prepared = true;
}

QString TestEnv::templateFolder()
{
    static QString folder;
    if (!folder.isEmpty())
        return folder;
    prepareEngine();
    const QString target = workDir() + "/templates-" + schemaHash();
    QDir().mkpath(workDir());
    QLockFile lock(workDir() + "/templates.lock");
    // Zero turns off expiry by age; with the default of 30 seconds, a waiting process could take
    // the lock over during a long build.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        throw std::runtime_error("cannot lock the test template folder");
    // The marker is written last, so a folder without it is a build that broke off and is made
    // anew. A process that waited for the lock finds the marker and skips the build.
    if (!QFileInfo::exists(target + "/complete")) {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        for (const TLogicalDatabase &d : LogicalDatabases())
            CreateDatabaseFromSchema(DRAVLIN_SCHEMA_DIR, d, target + "/" + d.fileName);
        QFile done(target + "/complete");
        done.open(QIODevice::WriteOnly);
    }
    folder = target;
    return folder;
}

TestEnv::TestEnv(bool withDatabases) : m_withDatabases(withDatabases)
{
    QDir().mkpath(workDir() + "/tmp");
    m_dir = std::make_unique<QTemporaryDir>(workDir() + "/tmp/env-XXXXXX");
    if (!m_dir->isValid())
        throw std::runtime_error("cannot create a temporary program folder");
    m_dialogs = std::make_unique<ui::ScriptedDialogs>();
    // the session every test starts in: nobody named, holding only the
    // rights the posting engine asks of the session (post, back, erase); a
    // test of rights logs in as the user it needs
    BeginSession(TSession(QString(), QString(),
                          {QStringLiteral("POSTDC"), QStringLiteral("HOLDDC"), QStringLiteral("CANCDC")}));
    db::AliasTable::instance().setFile(QString());
    db::AliasTable::instance().clear();
    if (!withDatabases)
        return;
    const QString templates = templateFolder();
    QDir().mkpath(path("data"));
    for (const TLogicalDatabase &d : LogicalDatabases()) {
        const QString copy = path("data/" + d.fileName);
        if (!QFile::copy(templates + "/" + d.fileName, copy))
            throw std::runtime_error(("cannot copy the template of " + d.alias).toStdString());
        // QFile::copy carries over the template's permissions; the copy must be writable whatever
        // those are.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        db::AliasTable::instance().set(d.alias, copy);
    }
}

TestEnv::~TestEnv()
{
    // Close every connection the test or the code under test opened, so the
    // next test never reuses a connection to this test's files.
    for (const QString &name : db::connectionNames())
        db::disconnect(name);
    db::AliasTable::instance().clear();
}

QString TestEnv::appPath() const
{
    return QDir(m_dir->path()).absolutePath();
}

QString TestEnv::path(const QString &name) const
{
    return appPath() + "/" + name;
}

QString TestEnv::dbFile(const QString &alias) const
{
    const TLogicalDatabase *d = FindLogicalDatabase(alias);
    if (!d)
        throw std::invalid_argument(("unknown alias " + alias).toStdString());
    return path("data/" + d->fileName);
}

db::Database TestEnv::db(const QString &alias)
{
    if (!m_withDatabases)
        throw std::logic_error("this test environment has no databases");
    static int serial = 0;
    // Numbered on first use, so two environments never share a connection name: "posstk" in the
    // second one to get here gives "CoTestPOSSTK2".
    if (m_serial == 0)
        m_serial = ++serial;
    const QString name = QString("CoTest%1%2").arg(alias.toUpper()).arg(m_serial);
    if (!m_connections.contains(name))
        m_connections << name;
    return db::connectDirect(name, g_databasePrefix + dbFile(alias));
}

void TestEnv::writeFile(const QString &name, const QString &text) const
{
    // Replaces the whole file; a subfolder in the name must already exist.
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("cannot write " + name).toStdString());
    file.write(text.toUtf8());
}

} // namespace testsupport
