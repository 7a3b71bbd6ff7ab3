/*
 * Checks what the first start of the program makes on an empty machine: databases, ini files and
 * archive templates built from the schema folder, and that later runs leave them alone. FirstRun
 * returns its report as text lines, so the tests count lines by their wording and then look at the
 * files and tables themselves. Most tests work in a folder of their own from TestEnv and prepare
 * the database engine before a database is made. Each connection is opened under a name and
 * released under the same name, so that later steps find the files and names free. The password
 * tests cover the hash by itself and its way into Register.ini.
 */
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "shell/DatabaseSetup.h"
#include "shell/DbUpgrade.h"
#include "shell/PasswordHash.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::TestEnv;

namespace {

// The template lies in a folder beside the schema folder, so the path climbs one level: a schema
// folder "/a/schema" gives "/a/schema/../config/Register.ini.template".
QString registerTemplate()
{
    return QString(DRAVLIN_SCHEMA_DIR) + "/../config/Register.ini.template";
}

// The starting stores of a database file: code, price level, presets.
std::vector<db::Row> stores(const QString &name, const QString &sysFile)
{
    // The values of a row keep the order of this SELECT: the tests below compare whole rows and
    // read the store code as r[0], so a new column belongs at the end of the list.
    const auto rows = db::rows(db::connectDirect(name, sysFile),
                               "SELECT M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_TIN, M_QUOTATION, M_PRODUCE "
                               "FROM MAS_STORE ORDER BY M_CODE");
    // The rows are already in the vector, so the connection can go. It has to, because one test
    // calls this helper in a loop with the same connection name for a different folder each time.
    db::disconnect(name);
    return rows;
}

} // namespace

// Runs FirstRun twice on one folder: first with nothing there, then over its own result with
// Register.ini replaced by hand, to tell making from keeping.
TEST(FirstRun, CreatesMissingDatabasesAndRegisterIniOnce)
{
    TestEnv env(false);
    TestEnv::prepareEngine();
    const QString data = env.path("data");
    const QString tmpl = registerTemplate();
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
    // The hash cannot be compared with a fixed text, since a fresh salt changes it on each run;
    // the check has to go through CheckPasswordHash, which finds the salt in the stored text.
    EXPECT_TRUE(CheckPasswordHash("DOVRELINT", hash));
    QFile raw(env.path("Register.ini"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The raw bytes are searched rather than one key, so the password would also be found under
    // another key or in a comment of the template.
    EXPECT_FALSE(raw.readAll().contains("DOVRELINT"));
    // The starting store and company name.
    EXPECT_EQ(registerIni.readString("STORE", "DEFAULT_STORE", ""), "HQ");
    EXPECT_EQ(registerIni.readString("LICENSEE", "LICENSEE_NAME", ""), "My Company");
    // handheld files: the target the document windows import, and its folder
    const ini::IniFile palm(env.path("PdaPalm.ini"));
    EXPECT_EQ(palm.readString("GENERAL", "DEFAULT_TARGET", ""), "POS");
    EXPECT_TRUE(QDir(QDir::fromNativeSeparators(palm.readString("POS", "DESTINATION_DIR", ""))).exists());
    const auto hq = stores("CoFirstRunSys", data + "/DRAVLIN_SYS.FDB");
    ASSERT_EQ(hq.size(), 1u);
    EXPECT_EQ(hq[0], (db::Row{"HQ", "Head Office", "RETAIL", "T", QString(20, '0'), "1Q", "1C"}));
    // The store row above names the price level RETAIL, but that level lives in another database
    // file where no foreign key can tie the two, so its presence is checked by hand.
    EXPECT_EQ(db::scalar(db::connectDirect("CoFirstRunLevel", data + "/DRAVLIN_APP.FDB"),
                         "SELECT M_DESC FROM MAS_PRICELEVEL WHERE M_CODE = ?", {"RETAIL"})
                  .toString(),
              "Retail Price");
    db::disconnect("CoFirstRunLevel");

    // Each new database is current and usable.
    EXPECT_EQ(db::scalar(db::connectDirect("CoFirstRun", data + "/DRAVLIN_APP.FDB"), "SELECT M_VERSION FROM TMP_VERSION")
                  .toInt(),
              UpgradedVersion(ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, "application"), SchemaVersion));
    // This row is a marker: if the second run made the database again, the row would be gone.
    db::execSql(db::connection("CoFirstRun"),
                "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES ('S', 'K', 'kept')");
    db::disconnect("CoFirstRun");

    // A second run touches nothing that exists.
    env.writeFile("Register.ini", "[DATABASE]\r\nMINE=1\r\n");
    const QStringList again = FirstRun(env.appPath(), data, DRAVLIN_SCHEMA_DIR, tmpl);
    EXPECT_EQ(again.filter("kept ").size(), 6);
    EXPECT_EQ(ini::IniFile(env.path("Register.ini")).readString("DATABASE", "MINE", ""), "1");
    // The query has no WHERE, so it relies on the marker being the one row of the table.
    EXPECT_EQ(db::scalar(db::connectDirect("CoFirstRun2", data + "/DRAVLIN_APP.FDB"), "SELECT M_KEYVALUE FROM MAS_SETTINGS")
                  .toString(),
              "kept");
    db::disconnect("CoFirstRun2");
    EXPECT_EQ(stores("CoFirstRunSys2", data + "/DRAVLIN_SYS.FDB").size(), 1u);   // not made twice
}

// Goes the whole way from FirstRun through FormCreate to FormShow with the real main window.
// Messages are recorded by env.dialogs() instead of waiting for a click, and the record must be
// empty at the end.
TEST(FirstRun, AFreshInstallationStartsWithoutAnyMessage)
{
    TestEnv env(false);
    TestEnv::prepareEngine();
    // The alias table is shared by the whole process. Entries left by an earlier test could lead
    // the window to databases in another folder, so it is cleared before and after.
    db::AliasTable::instance().clear();
    FirstRun(env.appPath(), env.path("data"), DRAVLIN_SCHEMA_DIR, registerTemplate(),
             TStartingData{"s1", "Kedai Runcit Maju"});
    {
        // The inner block destroys the window before the group access module is deleted and the
        // aliases are cleared below.
        TfrmSystem window;
        ASSERT_TRUE(window.FormCreate(env.appPath())) << env.dialogs().last().toStdString();
        // What the status bar and the report headers show.
        EXPECT_EQ(LICENSEE_NAME, "Kedai Runcit Maju");
        // The store was given as "s1" and comes back as "S1": the code is put into capitals on its
        // way in.
        EXPECT_EQ(StoreStatusText(DEFAULT_STORE), "[ Store ][ S1 ]");
        // The head office it sets up posts documents ("Update"), as a
        // confirmed System Setup on an empty folder leaves it.
        EXPECT_EQ(MAIN_STORE, "Y");
        EXPECT_EQ(STOCK_POST, "Y");
        // The login window is skipped, so the three fields it would fill are set by hand between
        // FormCreate and FormShow.
        window.UserCode = "SYSDBA";   // logged in
        window.UserName = "SYSTEM ADMINISTRATOR";
        window.UserGroup = "XXXXXX";
        EXPECT_TRUE(window.FormShow());
        EXPECT_TRUE(CheckDefaultStore(DEFAULT_STORE));
        EXPECT_EQ(env.dialogs().texts(), QStringList());
    }
    // The module is a global pointer that outlives the window. It is set to null after the delete
    // so that the next test does not meet a dangling pointer.
    delete dmMMGroupAccess;
    dmMMGroupAccess = nullptr;
    db::AliasTable::instance().clear();
}

TEST(FirstRun, StartingStoreFollowsTheRegisterIniInUse)
{
    struct Case {
        const char *what;
        QString registerIni;   // empty: none before the first run
        QStringList stores;
    };
    const Case cases[] = {
        {"a kept Register.ini names the store", "[STORE]\r\nDEFAULT_STORE=B01\r\n", {"B01"}},
        {"a kept Register.ini names none", "[STORE]\r\nSTORE_LEN=4\r\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv env(false);
        TestEnv::prepareEngine();
        // Written before FirstRun, so that the file already in use, and not the template, decides
        // about the starting store.
        env.writeFile("Register.ini", c.registerIni);
        const QStringList done = FirstRun(env.appPath(), env.path("data"), DRAVLIN_SCHEMA_DIR, registerTemplate());
        QStringList codes;
        for (const db::Row &r : stores("CoStarting", env.path("data/DRAVLIN_SYS.FDB")))
            codes << r[0].toString();
        // With DEFAULT_STORE=B01 the store table holds just B01 and no line reports a missing
        // store; without that key the table stays empty and exactly one line says so.
        EXPECT_EQ(codes, c.stores);
        EXPECT_EQ(done.filter("no starting store").size(), c.stores.isEmpty() ? 1 : 0);
        // The fallback "-" tells a missing key from an empty one: a kept Register.ini is not given
        // the starting company name.
        EXPECT_EQ(ini::IniFile(env.path("Register.ini")).readString("LICENSEE", "LICENSEE_NAME", "-"), "-");
    }

    // Starting values that cannot be used stop the run before anything is made.
    const TStartingData bad[] = {{"", "Shop"}, {"HQ 1", "Shop"}, {"STORE", "Shop"}, {"HQ", " "}, {"HQ", "A\nB"}};
    for (const TStartingData &b : bad) {
        TestEnv env(false);
        EXPECT_THROW(FirstRun(env.appPath(), env.path("data"), DRAVLIN_SCHEMA_DIR, registerTemplate(), b),
                     std::runtime_error)
            << b.store.toStdString() << "/" << b.company.toStdString();
        // Even the data folder must be absent, so the values have to be checked before the first
        // folder is made.
        EXPECT_FALSE(QFileInfo::exists(env.path("data")));
        EXPECT_FALSE(QFileInfo::exists(env.path("Register.ini")));
    }
}

TEST(FirstRun, ABrokenScriptLeavesNoHalfMadeDatabase)
{
    TestEnv env(false);
    TestEnv::prepareEngine();
    QDir().mkpath(env.path("schema/common"));
    QDir().mkpath(env.path("schema/system"));
    env.writeFile("schema/common/00.sql", "CREATE TABLE A (X INTEGER);\n");
    env.writeFile("schema/system/10.sql", "CREATE TABLE B (Y NOSUCHTYPE);\n");
    // The scripts above are put under "system", so this relies on the system database being the
    // first entry of LogicalDatabases().
    const TLogicalDatabase &sys = LogicalDatabases().front();
    try {
        CreateDatabaseFromSchema(env.path("schema"), sys, env.path("x.fdb"));
        // FAIL() leaves the test function at once, so the lines after the catch are reached just
        // when the script was refused with a DbError.
        FAIL() << "a broken script was accepted";
    } catch (const db::DbError &e) {
        // The error text has to start with the name of the broken script, because two scripts take
        // part and the engine's own message would not say which one failed.
        EXPECT_TRUE(e.text().startsWith("10.sql: ")) << e.text().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(env.path("x.fdb")));

    // Starting data that fails (a store code wider than its column) takes
    // the new database with it too.
    env.writeFile("schema/system/10.sql", "CREATE TABLE B (Y VARCHAR(4));\n");
    QDir().mkpath(env.path("schema/starting"));
    env.writeFile("schema/starting/system.sql", "-- starting\nINSERT INTO B (Y) VALUES (:STORE);\n");
    // TOOWIDE has seven characters and the column holds four, so the tables are built and the
    // INSERT fails afterwards. The value fills the :STORE placeholder of the starting script.
    const QHash<QString, QVariant> tooWide{{"STORE", "TOOWIDE"}};
    try {
        CreateDatabaseFromSchema(env.path("schema"), sys, env.path("y.fdb"), &tooWide);
        FAIL() << "a failing starting script was accepted";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.text().startsWith("system.sql: ")) << e.text().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(env.path("y.fdb")));
    const QHash<QString, QVariant> fits{{"STORE", "S1"}};
    // The same scripts succeed with a two-letter code, which shows that the failure above came
    // from the width of the value and not from the script. Each attempt uses its own file name, so
    // no result hides another.
    CreateDatabaseFromSchema(env.path("schema"), sys, env.path("z.fdb"), &fits);
    EXPECT_EQ(db::scalar(db::connectDirect("CoStartingFits", env.path("z.fdb")), "SELECT Y FROM B").toString(), "S1");
    db::disconnect("CoStartingFits");
}

TEST(PasswordHash, MatchesOnlyTheSamePassword)
{
    // A given salt and a low round count keep this hash repeatable and quick; the calls with the
    // password alone, further down, draw their own salt.
    const QString stored = HashPassword("SECRET1", QByteArray("0123456789abcdef"), 1000);
    // Scheme and round count stand in front of the hash because CheckPasswordHash gets nothing but
    // the password and this text, and has to repeat the same calculation.
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$1000$"));
    EXPECT_TRUE(CheckPasswordHash("SECRET1", stored));
    EXPECT_FALSE(CheckPasswordHash("SECRET2", stored));
    EXPECT_FALSE(CheckPasswordHash("SECRET1", "SECRET1"));   // a plain text never matches
    EXPECT_NE(HashPassword("SECRET1"), HashPassword("SECRET1"));   // fresh salt each time
}

// The administrator's new password: only its hash reaches Register.ini, the
// other settings stay; an empty password, two typings that differ or a
// missing Register.ini change nothing.
TEST(FirstRun, TheAdministratorsPasswordIsKeptAsItsHashOnly)
{
    TestEnv env;
    const QString reg = env.path("Register.ini");
    env.writeFile("Register.ini", "[DATABASE]\r\nADMIN_PASSWORD_HASH=old\r\nDATABASE_USER=SYSDBA\r\n");
    // Opens the ini file anew on each call, so it sees what SetAdminPassword left on disk and not
    // values read earlier.
    const auto stored = [&] { return ini::IniFile(reg).readString("DATABASE", "ADMIN_PASSWORD_HASH", QString()); };
    // The first pair agrees but is empty, the second is filled but differs in its last character,
    // so each rule is tested alone.
    for (const auto &[password, again] : {std::pair{"", ""}, std::pair{"Secret-9", "Secret-8"}}) {
        SCOPED_TRACE(password);
        EXPECT_THROW(SetAdminPassword(reg, password, again), std::runtime_error);
        EXPECT_EQ(stored(), "old");
    }
    EXPECT_THROW(SetAdminPassword(env.path("none/Register.ini"), "Secret-9", "Secret-9"), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(env.path("none/Register.ini")));

    SetAdminPassword(reg, "Secret-9", "Secret-9");
    // The password was typed in mixed case and is checked in capitals, so SetAdminPassword has to
    // hash the capitalised text; otherwise the login could not match it.
    EXPECT_TRUE(CheckPasswordHash("SECRET-9", stored())) << "the text the login compares";
    EXPECT_FALSE(CheckPasswordHash("DOVRELINT", stored()));
    QFile file(reg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains("Secret-9")) << "the password itself is never written";
    EXPECT_EQ(ini::IniFile(reg).readString("DATABASE", "DATABASE_USER", QString()), "SYSDBA");
}

// The month end's archive templates come with the databases, hold the live
// tables, and Setup.ini names their folder; a folder set by hand is kept.
TEST(FirstRun, MakesTheArchiveTemplatesAndNamesTheirFolder)
{
    TestEnv env(false);
    TestEnv::prepareEngine();
    const QString data = env.path("data");
    const QStringList done = FirstRun(env.appPath(), data, DRAVLIN_SCHEMA_DIR, registerTemplate());
    EXPECT_EQ(done.filter("made the archive template ").size(), 2) << done.join('\n').toStdString();
    EXPECT_EQ(QDir::fromNativeSeparators(ini::IniFile(env.path("Setup.ini")).readString("DATABASE", "POSZERO_PATH", "")),
              data + "/zero");
    // Each entry is "file|table": "ZeroStk.fdb|POS_SALES" opens zero/ZeroStk.fdb under the data
    // folder and counts POS_SALES.
    for (const char *check : {"ZeroStk.fdb|SAL_CUSTOMER_LOG", "ZeroStk.fdb|POS_SALES", "ZeroHis.fdb|CTRAUDIT"}) {
        const QStringList part = QString(check).split('|');
        db::Database t = db::connectDirect("CoTemplate", data + "/zero/" + part[0]);
        // A missing table makes the query fail, so a count of 0 shows both that the table is there
        // and that it is empty.
        EXPECT_EQ(db::scalar(t, "SELECT COUNT(*) FROM " + part[1]).toInt(), 0) << check;
        db::disconnect("CoTemplate");
    }
    ini::IniFile(env.path("Setup.ini")).writeString("DATABASE", "POSZERO_PATH", "D:\\Zero");
    const QStringList again = FirstRun(env.appPath(), data, DRAVLIN_SCHEMA_DIR, registerTemplate());
    EXPECT_EQ(again.filter("archive template in place: ").size(), 2);
    EXPECT_EQ(ini::IniFile(env.path("Setup.ini")).readString("DATABASE", "POSZERO_PATH", ""), "D:\\Zero");
}
