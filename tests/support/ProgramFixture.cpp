/*
 * Builds the program around each test and reads back what the test left in the databases and
 * activity logs. SetUp goes in order: Register.ini, the globals AppPath and dmMMGroupAccess, an
 * ended session, then the main window; TearDown removes the window before the data module. The
 * helpers work directly on the databases and log files of `env`, while grant also renews the
 * session when it changes the logged-in user's own group.
 */
#include "tests/support/ProgramFixture.h"
#include "tests/support/EveryCommand.h"

#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "shell/FeatureCommands.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/uni_Common.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEvent>
#include <QFile>

// Has to be in the global namespace, where QString is: GoogleTest finds PrintTo through the
// namespace of its argument.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

void ProgramTest::SetUp()
{
    // Comes before the data module is made, which needs the billing path from this file.
    writeRegister(QString());
    AppPath = env.appPath();
    dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());
    // the program starts with nobody logged in: the rights are the login's
    EndSession();
    window = std::make_unique<TfrmSystem>();
}

void ProgramTest::TearDown()
{
    SetClockForTests({});
    // The windows a test left open are closed as the user would close them,
    // before the main window goes.
    if (window) {
        window->CloseAllForm1Click();
        // Objects given to deleteLater wait for an event loop, and none is running here. Sending
        // their events now deletes them while the main window and the data module still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    window.reset();
    delete dmMMGroupAccess;
    dmMMGroupAccess = nullptr;
    SetLogSettings(LogSettings());
}

// `extra` follows the [REPORT] section, so bare keys in it belong to that section unless it opens
// one of its own.
void ProgramTest::writeRegister(const QString &extra)
{
    env.writeFile("Register.ini", "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") +
                                      "\r\n[REPORT]\r\nPOSE_LOG=1\r\n" + extra);
}

void ProgramTest::grant(const QString &group, const QStringList &codes)
{
    // Only adds rights, never takes any away. Matching on both columns means that granting a code
    // twice leaves one row.
    for (const QString &code : codes)
        db::exec(env.db("POSSYS"), "UPDATE OR INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES (?, ?)"
                                   " MATCHING (M_CODE, M_ACCESS)",
                 {group, code});
    // Rights count from the next login: the logged-in user logs in again.
    if (group == window->UserGroup)
        BeginSession(window->UserCode, window->UserGroup);
}

QMap<QString, QDateTime> ProgramTest::stamps()
{
    QMap<QString, QDateTime> rows;
    for (const db::Row &row : db::rows(env.db("POSSTK"), "SELECT M_FILE, M_UPDATE FROM MAS_DATE_UPDATE"))
        rows.insert(row.at(0).toString(), row.at(1).toDateTime());
    return rows;
}

QStringList ProgramTest::codes(const QString &alias, const QString &table)
{
    // The table name is joined into the SQL because a parameter cannot stand for a table.
    QStringList list;
    for (const db::Row &row : db::rows(env.db(alias), "SELECT M_CODE FROM " + table + " ORDER BY M_CODE"))
        list << row.at(0).toString();
    return list;
}

namespace {
// The text of each activity log of a program folder.
QStringList logFiles(const QString &appPath)
{
    QStringList texts;
    // The iterator promises no order, so with several logs their texts may come in any sequence. A
    // log that will not open is left out.
    QDirIterator it(appPath, {"POS_*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            texts << QString::fromUtf8(f.readAll());
    }
    return texts;
}
} // namespace

QStringList ProgramTest::logLines() const
{
    QStringList lines;
    for (const QString &text : logFiles(env.appPath()))
        lines += text.split("\r\n", Qt::SkipEmptyParts);
    return lines;
}

QString ProgramTest::logText() const
{
    return logFiles(env.appPath()).join(QString());
}

int ProgramTest::logCount(const QString &action, const QString &text) const
{
    int n = 0;
    // The action is padded to ten characters inside the braces, so "Post" looks for "{Post      }"
    // and does not match a longer action. A null text accepts any line, whereas an empty but
    // non-null one asks for a line ending in "# ".
    for (const QString &line : logLines())
        if (line.contains("{" + action.leftJustified(10, ' ') + "}") &&
            (text.isNull() || line.endsWith("# " + text)))
            ++n;
    return n;
}

void ProgramTest::setUpClerkOfEveryWindow()
{
    // Signing in comes first because the grant below goes to window->UserGroup.
    SignInClerkAtS01(*window);
    // 2000 lies between the limits 1010 and 3359, which keeps the clerk within working hours.
    TimeNow = 2000;
    UserTimeFrom = 1010;
    UserTimeTo = 3359;
    grant(EveryCommandCode());
    AddStoresAndParties(env);
}
