#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/ini/IniFile.h"
#include "shell/DatabaseSetup.h"
#include "shell/DbUpgrade.h"
#include "shell/PasswordHash.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "platform/db/Sql.h"
#include <gtest/gtest.h>

using testsupport::TestEnv;

TEST(FirstRun, CreatesMissingDatabasesAndRegisterIniOnce)
{
    TestEnv env(false);
    TestEnv::prepareEngine();
    const QString data = env.path("data");
    const QString tmpl = QString(DRAVLIN_SCHEMA_DIR) + "/../config/Register.ini.template";
    const QStringList done = FirstRun(env.appPath(), data, DRAVLIN_SCHEMA_DIR, tmpl);
    EXPECT_EQ(done.filter("created ").size(), 5);

    const ini::IniFile registerIni(env.path("Register.ini"));
    EXPECT_EQ(registerIni.readString("DATABASE", "POSSYS_SERVER", ""), data + "/DRAVLIN_SYS.FDB");
    EXPECT_EQ(registerIni.readString("DATABASE", "POSTMP_FILE", ""), data + "/DRAVLIN_TMP.FDB");
    EXPECT_EQ(registerIni.readString("DATABASE", "REREGISTER_DATABASE", ""), "T");
    // The database logins are settings of this machine, not of the program.
    EXPECT_EQ(registerIni.readString("DATABASE", "DATABASE_PASSWORD", ""), "dovrelint");
    EXPECT_EQ(registerIni.readString("DATABASE", "DATABASE_PASSWORD_2", ""), "pelbongut");
    // The built-in administrator's password is kept as a salted hash only.
    const QString hash = registerIni.readString("DATABASE", "ADMIN_PASSWORD_HASH", "");
    EXPECT_TRUE(CheckPasswordHash("DOVRELINT", hash));
    QFile raw(env.path("Register.ini"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("DOVRELINT"));

    // Each new database is current and usable.
    EXPECT_EQ(db::scalar(db::connectDirect("CoFirstRun", data + "/DRAVLIN_APP.FDB"), "SELECT M_VERSION FROM TMP_VERSION")
                  .toInt(),
              UpgradedVersion(ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, "application"), SchemaVersion));
    db::execSql(db::connection("CoFirstRun"),
                "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES ('S', 'K', 'kept')");
    db::disconnect("CoFirstRun");

    // A second run touches nothing that exists.
    env.writeFile("Register.ini", "[DATABASE]\r\nMINE=1\r\n");
    const QStringList again = FirstRun(env.appPath(), data, DRAVLIN_SCHEMA_DIR, tmpl);
    EXPECT_EQ(again.filter("kept ").size(), 6);
    EXPECT_EQ(ini::IniFile(env.path("Register.ini")).readString("DATABASE", "MINE", ""), "1");
    EXPECT_EQ(db::scalar(db::connectDirect("CoFirstRun2", data + "/DRAVLIN_APP.FDB"), "SELECT M_KEYVALUE FROM MAS_SETTINGS")
                  .toString(),
              "kept");
}

TEST(FirstRun, ABrokenScriptLeavesNoHalfMadeDatabase)
{
    TestEnv env(false);
    TestEnv::prepareEngine();
    QDir().mkpath(env.path("schema/common"));
    QDir().mkpath(env.path("schema/system"));
    env.writeFile("schema/common/00.sql", "CREATE TABLE A (X INTEGER);\n");
    env.writeFile("schema/system/10.sql", "CREATE TABLE B (Y NOSUCHTYPE);\n");
    const TLogicalDatabase &sys = LogicalDatabases().front();
    try {
        CreateDatabaseFromSchema(env.path("schema"), sys, env.path("x.fdb"));
        FAIL() << "a broken script was accepted";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.text().startsWith("10.sql: ")) << e.text().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(env.path("x.fdb")));
}

TEST(PasswordHash, MatchesOnlyTheSamePassword)
{
    const QString stored = HashPassword("SECRET1", QByteArray("0123456789abcdef"), 1000);
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$1000$"));
    EXPECT_TRUE(CheckPasswordHash("SECRET1", stored));
    EXPECT_FALSE(CheckPasswordHash("SECRET2", stored));
    EXPECT_FALSE(CheckPasswordHash("SECRET1", "SECRET1"));   // a plain text never matches
    EXPECT_NE(HashPassword("SECRET1"), HashPassword("SECRET1"));   // fresh salt each time
}
