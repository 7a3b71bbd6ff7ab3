// The embedded engine's root folder and the creation of empty databases.
// Creating a database is the one thing Qt SQL cannot do, so it goes through the
// Firebird client library directly.
#include "Connection.h"
#include "Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <ibase.h>

namespace db {

namespace {
// Where Debian's Firebird 3 package keeps the engine's plugins and messages.
QString systemFirebirdFolder()
{
    const QStringList candidates = {
        "/usr/lib/x86_64-linux-gnu/firebird/3.0",
        "/usr/lib/aarch64-linux-gnu/firebird/3.0",
        "/usr/lib/firebird/3.0",
    };
    for (const QString &c : candidates)
        if (QFileInfo::exists(c + "/plugins/libEngine12.so"))
            return c;
    return QString();
}
} // namespace

bool prepareEmbeddedEngine(const QString &rootFolder, const QString &lockFolder, QString *error)
{
    const QString system = systemFirebirdFolder();
    if (system.isEmpty()) {
        if (error)
            *error = "The Firebird 3 engine (firebird3.0-server-core) is not installed.";
        return false;
    }
    QDir root(rootFolder);
    if (!QDir().mkpath(rootFolder) || !QDir().mkpath(lockFolder)) {
        if (error)
            *error = "Cannot create the database engine folder " + rootFolder;
        return false;
    }
    // Several processes may prepare the same folder at once (tests run in
    // parallel): every change is made under a temporary name and renamed into
    // place, so nobody ever sees a link missing or a half-written file.
    const QString unique = QString::number(QCoreApplication::applicationPid());
    for (const QString entry : {"plugins", "intl", "UDF", "plugins.conf", "firebird.msg"}) {
        const QString link = root.filePath(entry);
        const QString target = system + "/" + entry;
        if (QFileInfo(link).symLinkTarget() == target || !QFileInfo::exists(target))
            continue;
        const QString temporary = link + ".new" + unique;
        QFile::remove(temporary);
        if (!QFile::link(target, temporary) ||
            ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(link).constData()) != 0) {
            QFile::remove(temporary);
            if (QFileInfo(link).symLinkTarget() != target) {
                if (error)
                    *error = "Cannot link " + target + " into " + rootFolder;
                return false;
            }
        }
    }
    // SuperClassic lets several processes (two copies of the program, isql-fb,
    // tests) share one database file; the default Super mode locks it per process.
    const QString conf = root.filePath("firebird.conf");
    const QByteArray wanted = "ServerMode = SuperClassic\n";
    QFile confFile(conf);
    const bool current = confFile.open(QIODevice::ReadOnly) && confFile.readAll() == wanted;
    confFile.close();
    if (!current) {
        QSaveFile save(conf);
        if (!save.open(QIODevice::WriteOnly) || save.write(wanted) < 0 || !save.commit()) {
            if (error)
                *error = "Cannot write " + conf;
            return false;
        }
    }
    qputenv("FIREBIRD", QFile::encodeName(QDir(rootFolder).absolutePath()));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(QDir(lockFolder).absolutePath()));
    return true;
}

void createDatabase(const QString &connectText, const Login &login)
{
    const ConnectText ct = parseConnectText(connectText);
    QString target = ct.path;
    if (!ct.host.isEmpty())
        target = ct.host + (ct.port > 0 ? "/" + QString::number(ct.port) : QString()) + ":" + ct.path;
    QString sql = "CREATE DATABASE " + quoted(target) + " USER " + quoted(login.user);
    if (!ct.host.isEmpty())
        sql += " PASSWORD " + quoted(login.password);
    sql += " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";

    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    isc_tr_handle transaction = 0;
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_execute_immediate(status, &handle, &transaction, 0, text.constData(), 3, nullptr)) {
        char buffer[512];
        QString message;
        const ISC_STATUS *vector = status;
        while (fb_interpret(buffer, sizeof buffer, &vector))
            message += QString::fromLocal8Bit(buffer) + " ";
        const int sqlcode = int(isc_sqlcode(status));
        throw DbError("Cannot create the database " + ct.path + " : " + message.trimmed(), sqlcode,
                      sqlcode);
    }
    isc_detach_database(status, &handle);
}

} // namespace db
