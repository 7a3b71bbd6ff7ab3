// The embedded engine's root folder and the creation of empty databases.
#include "Connection.h"
#include "Errors.h"
#include "FbClient.h"
#include "Statements.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>
#include <QFile>
#include <QFileInfo>
#include <QStringList>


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
    for (const char *entry : {"plugins", "intl", "UDF", "plugins.conf", "firebird.msg"}) {
        const QString link = root.filePath(QString::fromLatin1(entry));
        const QString target = system + "/" + QString::fromLatin1(entry);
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
    // Nothing else is set: in this mode garbage collection is cooperative
    // only, and a larger page cache saves a long posting its page re-reads but
    // none of its writes. Those are synchronous (forced writes), and most of
    // them came from balance rows split over two pages once their counters
    // grew, which no engine setting changes (a 4,096-page cache, 16 KB pages
    // and, on a server, background collection were measured no better): the
    // stock ledger makes the rows with room to grow instead.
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
    detail::schemaChanged();   // a file at this path may have held another schema
    try {
        fb::Attachment::create(connectText, login.user, login.password);
    } catch (const DbError &e) {
        throw DbError("Cannot create the database " + parseConnectText(connectText).path + " : " + e.text(),
                      e.engineCode(), e.engineCode(), e.gdsCode());
    }
}

} // namespace db
