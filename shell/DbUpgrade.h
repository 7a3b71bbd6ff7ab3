#pragma once
// The schema upgrade of existing databases. Every database carries its
// schema version in TMP_VERSION; each kind of database has a list of numbered
// statements (schema/<folder>/upgrade.txt), and the upgrade runs, in list
// order, every statement numbered above the version and then records the
// highest number run. A failing statement is logged and the run goes on: the
// items are written so that running one again does no harm.
//
// This is the engine without a window: the upgrade dialog, the first-run tool
// and the tests drive it and show its log lines.
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

// One item of an upgrade list: "0045^CREATE TABLE ...".
struct UpgradeItem {
    QString number;     // four digits, as written
    int version = 0;    // the number's value
    QString statement;  // text after the first "^" up to the next "^" or the end
};

// A malformed upgrade list (an item number that is not four digits, a
// statement before the first item, numbers out of order).
class UpgradeListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The items of a list's text. An item begins at a line that starts with four
// digits and "^"; the lines after it up to the next item continue its
// statement; blank lines and lines starting with "#" are left out; a ";"
// ending a statement is dropped. Throws UpgradeListError naming `source`.
QList<UpgradeItem> ParseUpgradeItems(const QString &text, const QString &source);
// The list of one schema folder (schemaDir/folder/upgrade.txt); no file, no items.
QList<UpgradeItem> ReadUpgradeItems(const QString &schemaDir, const QString &folder);
// The version a database of that folder reaches: the highest item number, at
// least `base` (the version every database of the first release carried).
int UpgradedVersion(const QList<UpgradeItem> &items, int base);

// One database the upgrade visits.
struct UpgradeTarget {
    QString panel;          // "FDB Application File", ...
    QString location;       // connect text
    QString schemaFolder;   // the kind of database: application, history, stock, system, temporary
    bool visible = true;    // has a side panel in the dialog
    bool application = false; // the live application database: its error lines put a blank before "("
    QList<UpgradeItem> items;
};

// The ten databases in the order they are upgraded, their locations read from
// appPath/Register.ini [DATABASE] (server keys unless DATABASE_SERVER is
// "LOCAL", then file keys) and their lists from schemaDir. A list that cannot
// be read is left empty and its fault added to `faults`.
std::vector<UpgradeTarget> UpgradeTargets(const QString &appPath, const QString &schemaDir, QStringList *faults);

// The schema version of a connected database: M_VERSION of the first row of
// TMP_VERSION. Throws db::DbError when the table cannot be read and
// std::out_of_range when it has no row.
int DatabaseVersion(db::Database connection);

class DbUpgrader {
public:
    using Log = std::function<void(const QString &line)>;
    explicit DbUpgrader(Log log, const db::Login &login = db::adminLogin());
    ~DbUpgrader();

    // Connects to the target, creates TMP_VERSION when the database has none,
    // and runs the items above its version. Database errors are logged and
    // never thrown; a list that cannot be read throws UpgradeListError.
    void upgrade(const UpgradeTarget &target);
    // Closes the connection of the last target.
    void disconnect();

    // The time stamp of the log's opening and closing lines.
    static QString timeStamp();

private:
    bool connectTo(const QString &location);
    void ensureVersionTable();
    void runItems(const UpgradeTarget &target);

    Log m_log;
    db::Login m_login;
    QString m_connection;
};

// What waits for one database: an empty text when its version has reached the
// list's highest number; otherwise a line naming the database, its version and
// the numbers of the items waiting, or why its version cannot be read.
QString PendingUpgrade(const QString &location, const QList<UpgradeItem> &items);
