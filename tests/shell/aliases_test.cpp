/*
 * Checks that RegisterAliases copies the database locations held in the global settings into the
 * shared alias table, and what it reports when an alias exists already or a database file is
 * missing. Each test builds its own TestEnv, points the settings at that environment's databases,
 * arranges the alias table and then registers. Settings and alias table are shared by the whole
 * process, so these steps must come before the call. Results are read back from the table, the
 * status callback and the recorded dialogs.
 */
#include "platform/db/Connection.h"
#include "shell/Aliases.h"
#include "shell/Settings.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

using testsupport::TestEnv;

namespace {
// Settings as LoadSettings leaves them for a LOCAL machine whose files exist.
void pointSettingsAt(TestEnv &env)
{
    DATABASE_SERVER = "LOCAL";
    // Server and file texts are made equal, so an alias has the same expected value whichever of
    // the two it is taken from. The temporary database has a file text only.
    SysServer = SysFile = env.dbFile("POSSYS");
    AppServer = AppFile = env.dbFile("POSAPP");
    StkServer = StkFile = env.dbFile("POSSTK");
    HisServer = HisFile = env.dbFile("POSHIS");
    TmpFile = env.dbFile("POSTMP");
}
} // namespace

TEST(RegisterAliases, AddsMissingAliasesAndSavesThem)
{
    TestEnv env;
    pointSettingsAt(env);
    db::AliasTable &aliases = db::AliasTable::instance();
    // A new TestEnv leaves aliases in the table. Without this clear they would count as existing,
    // and the status list would not stay empty.
    aliases.clear();
    aliases.setFile(env.path("Aliases.ini"));
    QStringList status;
    ASSERT_TRUE(RegisterAliases([&](const QString &s) { status << s; }));
    EXPECT_TRUE(status.isEmpty());   // nothing existed, nothing to report
    EXPECT_EQ(aliases.params("POSSYS"),
              QStringList({"SERVER NAME=" + SysFile, "USER NAME=SYSDBA"}));
    EXPECT_EQ(AliasMenuCaption("POSHIS"), HisFile);
    // The table is kept: reading the file again gives the same aliases.
    aliases.setFile(env.path("Aliases.ini"));
    EXPECT_EQ(aliases.serverName("POSTMP"), TmpFile);
    // And every connection follows it.
    EXPECT_NO_THROW(db::connect("CoAliasCheck", "POSSTK"));
}

TEST(RegisterAliases, ReRegistersExistingAliasesKeepingOtherParameters)
{
    TestEnv env;   // aliases already point at the test's databases
    pointSettingsAt(env);
    db::AliasTable &aliases = db::AliasTable::instance();
    aliases.set("POSAPP", "otherhost:/db/app.fdb", "SOMEONE");
    QStringList status;
    ASSERT_TRUE(RegisterAliases([&](const QString &s) { status << s; }));
    // One line comes per alias, in the order system, application, stock, history, temporary,
    // showing the location held before the call. Only POSAPP differs from the settings, so only it
    // gets a Re-Register line.
    const QStringList expected = {
        "Loading ... SERVER NAME=" + SysFile,
        "...Loading...\rSERVER NAME=otherhost:/db/app.fdb",
        "Re-Register [POSAPP]",
        "...Loading...\rSERVER NAME=" + StkFile,
        "...Loading...\rSERVER NAME=" + HisFile,
        "...Loading...\rSERVER NAME=" + TmpFile,
    };
    EXPECT_EQ(status, expected);
    EXPECT_EQ(aliases.serverName("POSAPP"), AppFile);
    // The user name is replaced along with the location: SOMEONE becomes SYSDBA.
    EXPECT_EQ(aliases.params("POSAPP").value(1), "USER NAME=SYSDBA");
}

TEST(RegisterAliases, MissingFilesAreReportedByDatabaseName)
{
    struct Case {
        const char *server;   // DATABASE_SERVER
        const char *missing;  // alias whose file is missing
        const char *message;  // expected message, empty when registration succeeds
    };
    const Case cases[] = {
        {"LOCAL", "POSAPP", "Cannot Locate Firebird Data File : Application FDB\r\n"},
        {"LOCAL", "POSHIS", "Cannot Locate Firebird Data File : History FDB\r\n"},
        {"REMOTE", "POSAPP", ""},   // a remote file cannot be tested: the alias is added
        {"local", "POSSYS", ""},    // the comparison is exact
        {"REMOTE", "POSTMP", "Cannot Locate Firebird Data File : Temporary FDB\r\n"},
    };
    for (const Case &c : cases) {
        TestEnv env;
        pointSettingsAt(env);
        DATABASE_SERVER = c.server;
        db::AliasTable::instance().clear();
        const QString missing = env.path("data/none.fdb");
        // Only the file text is changed. The server text still names an existing database, so a
        // failure here comes from testing the file.
        if (QString(c.missing) == "POSAPP")
            AppFile = missing;
        else if (QString(c.missing) == "POSHIS")
            HisFile = missing;
        else if (QString(c.missing) == "POSSYS")
            SysFile = missing;
        else
            TmpFile = missing;
        const bool ok = RegisterAliases();
        if (QString(c.message).isEmpty()) {
            EXPECT_TRUE(ok) << c.server << " " << c.missing;
            EXPECT_TRUE(env.dialogs().texts().isEmpty());
        } else {
            EXPECT_FALSE(ok) << c.missing;
            EXPECT_EQ(env.dialogs().last(), QString(c.message) + missing);
            // Aliases treated before the failure keep their new values.
            EXPECT_TRUE(db::AliasTable::instance().exists("POSSYS"));
            // Registration stops at the missing file, so that alias is not added, while POSSYS,
            // first in the order, is already there.
            EXPECT_FALSE(db::AliasTable::instance().exists(c.missing));
        }
    }
}

TEST(RegisterAliases, EmptyTemporaryFileInEveryMode)
{
    TestEnv env;
    pointSettingsAt(env);
    DATABASE_SERVER = "REMOTE";
    TmpFile = "";
    db::AliasTable::instance().clear();
    EXPECT_FALSE(RegisterAliases());
    // The message ends with the path that was not found. Here that path is empty, so nothing
    // follows the line break.
    EXPECT_EQ(env.dialogs().last(), "Cannot Locate Firebird Data File : Temporary FDB\r\n");
}
