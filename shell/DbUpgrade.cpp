/*
 * Reads the numbered statement lists of the schema folders and runs them against existing
 * databases. ParseUpgradeItems cuts a list's text into items, ReadUpgradeItems feeds it from disk,
 * and UpgradeTargets joins each database's location with its items. DbUpgrader::upgrade then takes
 * one target at a time: it connects, makes sure there is a version table, and runs what lies above
 * the version found. PendingUpgrade makes the same comparison but runs no item. DbUpgrader keeps
 * one open connection by name in m_connection, where an empty name means none.
 */
#include "DbUpgrade.h"

#include "Clock.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

// ---- lists ------------------------------------------------------------------------

QList<UpgradeItem> ParseUpgradeItems(const QString &text, const QString &source)
{
    // Matched against the raw line, not the trimmed one, so an indented "0046^" starts no item and
    // counts as a continuation line.
    static const QRegularExpression itemStart(R"(^(\d{4})\^)");
    QList<UpgradeItem> items;
    QStringList statement;
    // Closes the item begun last. It runs when the next item starts and once more after the loop,
    // since the last item has no successor to close it; before the first item it does nothing.
    const auto finish = [&] {
        if (items.isEmpty())
            return;
        QString body = statement.join('\n');
        // The statement ends at the next "^", as the lists have always been read.
        const qsizetype caret = body.indexOf('^');
        if (caret >= 0)
            body.truncate(caret);
        // Trimmed before the ";" test so that trailing blanks do not hide it, and again below for
        // blanks before it: "DROP TABLE A ; ^note" is cut to "DROP TABLE A ; " and ends as "DROP
        // TABLE A".
        body = body.trimmed();
        if (body.endsWith(';'))
            body.chop(1);
        items.last().statement = body.trimmed();
        statement.clear();
    };

    const QStringList lines = QString(text).replace("\r\n", "\n").split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        const QString trimmed = line.trimmed();
        // This also applies inside a statement: a "#" line between two continuation lines vanishes
        // without ending the item.
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const QRegularExpressionMatch m = itemStart.match(line);
        if (!m.hasMatch()) {
            // Four digits have already matched above, so digits before a "^" here are too few or
            // too many, as in "045^". That is refused rather than added to the statement before
            // it.
            if (items.isEmpty() || QRegularExpression(R"(^\d+\^)").match(line).hasMatch())
                throw UpgradeListError(QStringLiteral("%1, line %2: an item starts with four digits and \"^\"")
                                           .arg(source)
                                           .arg(n + 1)
                                           .toStdString());
            statement << line;
            continue;
        }
        finish();
        UpgradeItem item;
        item.number = m.captured(1);
        item.version = item.number.toInt();
        // Only a falling number is refused. Equal numbers may follow each other, which lets one
        // version consist of several statements.
        if (!items.isEmpty() && item.version < items.last().version)
            throw UpgradeListError(QStringLiteral("%1, line %2: item %3 stands after %4")
                                       .arg(source)
                                       .arg(n + 1)
                                       .arg(item.number, items.last().number)
                                       .toStdString());
        items << item;
        statement << line.mid(m.capturedLength());
    }
    finish();
    return items;
}

QList<UpgradeItem> ReadUpgradeItems(const QString &schemaDir, const QString &folder)
{
    const QString path = schemaDir + "/" + folder + "/upgrade.txt";
    QFile file(path);
    // A folder without a list is normal and gives no items; a list that exists but cannot be
    // opened is an error.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw UpgradeListError(("Cannot read " + path).toStdString());
    return ParseUpgradeItems(QString::fromUtf8(file.readAll()), path);
}

int UpgradedVersion(const QList<UpgradeItem> &items, int base)
{
    // With base 44, items 45 and 47 give 47, and an empty list gives 44.
    int version = base;
    for (const UpgradeItem &item : items)
        version = std::max(version, item.version);
    return version;
}

// ---- targets ---------------------------------------------------------------------------

std::vector<UpgradeTarget> UpgradeTargets(const QString &appPath, const QString &schemaDir, QStringList *faults)
{
    const ini::IniFile reg(os::joinPath(appPath, QStringLiteral("Register.ini")));
    const QString DATABASE = QStringLiteral("DATABASE");
    // The comparison is exact and case-sensitive: "local" or a missing key selects the _SERVER
    // keys. POSAPP is thus read from POSAPP_FILE or POSAPP_SERVER, while POSTMP below uses its
    // _FILE key in both modes.
    const bool local = reg.readString(DATABASE, QStringLiteral("DATABASE_SERVER"), QString()) == QLatin1String("LOCAL");
    const auto location = [&](const QString &prefix) {
        return reg.readString(DATABASE, prefix + (local ? QStringLiteral("_FILE") : QStringLiteral("_SERVER")), QString());
    };
    const QString kivoDrive = os::findFile(os::joinPath(appPath, QStringLiteral("Data/KivoDrive")));
    const QString zeroFolder = QFileInfo(kivoDrive).isDir()
                                   ? kivoDrive
                                   : os::findFile(os::joinPath(appPath, QStringLiteral("Data/Polling")));
    const auto zero = [&](const QString &file) { return os::joinPath(zeroFolder, file); };
    // The two values are joined with nothing between them, so any separator must be part of one of
    // them.
    const QString trading = reg.readString(DATABASE, QStringLiteral("SERVER_NAME"), QString()) +
                            reg.readString(DATABASE, QStringLiteral("POSSTK_FILE_R"), QString());

    std::vector<UpgradeTarget> targets = {
        {"FDB Application File", location("POSAPP"), "application", true, true, {}},
        {"FDB History File", location("POSHIS"), "history", true, false, {}},
        {"FDB Stock File", location("POSSTK"), "stock", true, false, {}},
        {"FDB System File", location("POSSYS"), "system", true, false, {}},
        {"FDB Temporary File", reg.readString(DATABASE, "POSTMP_FILE", QString()), "temporary", true, false, {}},
        {"Zero Application File", zero("ZEROAPP.FDB"), "application", false, false, {}},
        {"Zero History File", zero("ZEROHIS.FDB"), "history", false, false, {}},
        {"Zero Stock File", zero("ZEROSTK.FDB"), "stock", false, false, {}},
        {"Zero System File", zero("ZEROSYS.FDB"), "system", false, false, {}},
        {"FDB Trading File", trading, "stock", false, false, {}},
    };
    for (UpgradeTarget &t : targets) {
        try {
            t.items = ReadUpgradeItems(schemaDir, t.schemaFolder);
        } catch (const UpgradeListError &e) {
            const QString fault = QString::fromUtf8(e.what());
            // Several targets share a folder (stock serves three), and each reads the list anew,
            // so the same fault would otherwise be reported more than once.
            if (!faults->contains(fault))
                *faults << fault;
        }
    }
    return targets;
}

int DatabaseVersion(db::Database connection)
{
    const std::vector<db::Row> rows = db::rows(connection, QStringLiteral("Select M_VERSION From Tmp_VERSION"));
    if (rows.empty())
        throw std::out_of_range("TMP_VERSION has no row");
    return rows.front().at(0).toInt();
}

// ---- the run -----------------------------------------------------------------------------

DbUpgrader::DbUpgrader(Log log, const db::Login &login) : m_log(std::move(log)), m_login(login) {}

DbUpgrader::~DbUpgrader()
{
    disconnect();
}

QString DbUpgrader::timeStamp()
{
    return Now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss AP"));
}

void DbUpgrader::disconnect()
{
    // The empty name makes a second call harmless, so the destructor may follow an explicit
    // disconnect.
    if (!m_connection.isEmpty())
        db::disconnect(m_connection);
    m_connection.clear();
}

bool DbUpgrader::connectTo(const QString &location)
{
    m_log(QStringLiteral("> "));
    m_log(QStringLiteral("> Connecting...") + location);
    // The previous target's connection goes first, because m_connection can hold only one name and
    // overwriting it would lose the old one.
    disconnect();
    try {
        if (location.trimmed().isEmpty())
            throw db::DbError(QStringLiteral("no database named"), -1, -1);
        // An embedded database that is not there would not be created by the
        // connection, but say so plainly.
        if (db::parseConnectText(location).host.isEmpty() && !QFileInfo::exists(os::findFile(location)))
            throw db::DbError(QStringLiteral("no such file"), -1, -1);
        m_connection = QStringLiteral("CoDbUpdate") + QUuid::createUuid().toString(QUuid::Id128);
        db::connectDirect(m_connection, os::findFile(location), m_login);
    } catch (const db::DbError &) {
        // The name was set before the attempt, so it is cleared here to keep disconnect() from
        // closing a connection that was not made. The reasons thrown above end here too; the log
        // gets just the line below.
        m_connection.clear();
        m_log(QStringLiteral("- Connection Error"));
        return false;
    }
    m_log(QStringLiteral("> Connected ") + Now().toString(QStringLiteral("hh:mm:ss AP")));
    return true;
}

void DbUpgrader::ensureVersionTable()
{
    db::Database connection = db::connection(m_connection);
    try {
        if (db::exists(connection,
                       QStringLiteral("SELECT rdb$relation_name FROM rdb$relations WHERE rdb$view_blr is null and "
                                      "(rdb$system_flag is null or rdb$system_flag = 0) and rdb$relation_name=?"),
                       {QStringLiteral("TMP_VERSION")}))
            return;
        m_log(QStringLiteral("> CREATE TABLE TMP_VERSION"));
        db::exec(connection, QStringLiteral("CREATE TABLE TMP_VERSION(M_DESC\tD_CODE NOT NULL,M_VERSION SMALLINT DEFAULT 0)"));
        db::exec(connection, QStringLiteral("ALTER TABLE TMP_VERSION ADD CONSTRAINT TMP_VERSION_PK PRIMARY KEY (M_DESC)"));
        // A database that had no version table starts at 1, so runItems then runs each item
        // numbered 2 or higher.
        db::exec(connection, QStringLiteral("INSERT INTO TMP_VERSION (M_DESC, M_VERSION) VALUES (?,1)"),
                 {QStringLiteral("INDEX")});
    } catch (const db::DbError &) {
        m_log(QStringLiteral("- CREATE TABLE TMP_VERSION > Error"));
    }
}

void DbUpgrader::runItems(const UpgradeTarget &target)
{
    db::Database connection = db::connection(m_connection);
    int version = 0;
    try {
        version = DatabaseVersion(connection);
    } catch (const std::exception &) {
        // Without a version there is no telling which items are due, so none runs. A failed
        // creation in ensureVersionTable also ends here.
        m_log(QStringLiteral("- Database Tmp_VERSION Error > Upgrade termination"));
        return;
    }
    m_log(QStringLiteral("> Database v%1 found").arg(version));

    QString lastRun;
    int lastVersion = 0;
    for (int i = 0; i < target.items.size(); ++i) {
        const UpgradeItem &item = target.items[i];
        // Compared with the version found at the start, which the loop never raises. At version
        // 44, items 0045, 0045 and 0046 all run, and 46 is written at the end.
        if (item.version <= version)
            continue;
        // Noted before the statement runs, so an empty or failing item still counts towards the
        // version written and is not run again next time.
        lastRun = item.number;
        lastVersion = item.version;
        m_log(QStringLiteral("< Update %1 (%2) Reading").arg(item.number).arg(i));
        if (item.statement.trimmed().isEmpty())
            continue;
        try {
            db::exec(connection, item.statement);
        } catch (const db::DbError &e) {
            // Item 0045 at list position 3 (counted from 0) reads "Update 0045 (3)" for the
            // application database and "Update 0045(3)" for the others. The statement is filled in
            // last, so a "%1" inside it is not taken for a placeholder.
            m_log(QStringLiteral("- Update %1%2%3) Reading > ERROR > %4")
                      .arg(item.number, target.application ? QStringLiteral(" (") : QStringLiteral("("))
                      .arg(i)
                      .arg(item.statement.simplified()));
            // The engine's reason, so the log says why and not only what.
            for (const QString &reason : e.text().split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts))
                m_log(QStringLiteral("    ") + reason.trimmed());
        }
    }
    if (lastRun.isEmpty()) {
        m_log(QStringLiteral("> Database > Up-to-date"));
        return;
    }
    m_log(QStringLiteral("> Write Database Update Tmp_VERSION Set M_VERSION=") + lastRun);
    try {
        // The parser keeps lists in ascending order, so the last item run has the highest number.
        // The log shows it as written, such as 0047, while the number 47 is stored.
        db::exec(connection, QStringLiteral("Update Tmp_VERSION Set M_VERSION=?"), {lastVersion});
    } catch (const db::DbError &) {
        m_log(QStringLiteral("- Write Database ERROR"));
    }
}

void DbUpgrader::upgrade(const UpgradeTarget &target)
{
    // The connection stays open on return, until the next target, disconnect() or the destructor
    // closes it.
    if (!connectTo(target.location))
        return;
    ensureVersionTable();
    runItems(target);
}

// ---- what waits ------------------------------------------------------------------------------

QString PendingUpgrade(const QString &location, const QList<UpgradeItem> &items)
{
    const QString name = QStringLiteral("CoPending") + QUuid::createUuid().toString(QUuid::Id128);
    QString waiting;
    try {
        const int version = DatabaseVersion(db::connectDirect(name, os::findFile(location)));
        // With base 0 an empty list asks for nothing. At version 44, items 0045, 0045 and 0047 are
        // reported as "0045, 0047", each number once.
        if (version < UpgradedVersion(items, 0)) {
            QStringList numbers;
            for (const UpgradeItem &item : items)
                if (item.version > version && !numbers.contains(item.number))
                    numbers << item.number;
            waiting = QStringLiteral("%1 is at schema version %2; upgrade items %3 are waiting")
                          .arg(location)
                          .arg(version)
                          .arg(numbers.join(", "));
        }
    } catch (const db::DbError &e) {
        waiting = QStringLiteral("%1: its schema version cannot be read (%2)").arg(location, e.text());
    } catch (const std::out_of_range &) {
        waiting = QStringLiteral("%1: TMP_VERSION has no row").arg(location);
    }
    // Reached after success and after either caught failure, so the temporary connection name is
    // released in both cases.
    db::disconnect(name);
    return waiting;
}
