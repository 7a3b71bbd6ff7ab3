/*
 * Checks the connection layer through its public functions: cutting up connect strings and
 * scripts, quoting, opening databases by alias, engine errors turned into typed exceptions, and
 * one transaction over two connections. The text tests need no database. Those that do begin with
 * a TestEnv, and reach its databases by alias or through env.db(), so what one test writes stays
 * out of the next.
 */
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "tests/support/TestEnv.h"

#include "platform/db/Sql.h"
#include <QThread>
#include <gtest/gtest.h>

using testsupport::TestEnv;

TEST(ConnectText, SplitsHostPortAndPath)
{
    struct Case { const char *text, *host; int port; const char *path; };
    // A single letter before the colon is a drive, not a host, so "C:\DB\A.FDB" stays whole. In
    // "server/3051:C:\DB\A.FDB" the first colon ends the host part and the second belongs to the
    // path. Port 0 means that none was given.
    const Case cases[] = {
        {"/data/a.fdb", "", 0, "/data/a.fdb"},
        {"C:\\DB\\A.FDB", "", 0, "C:\\DB\\A.FDB"},
        {"server:/data/a.fdb", "server", 0, "/data/a.fdb"},
        {"server/3051:C:\\DB\\A.FDB", "server", 3051, "C:\\DB\\A.FDB"},
        {"", "", 0, ""},
    };
    for (const Case &c : cases) {
        const db::ConnectText ct = db::parseConnectText(c.text);
        EXPECT_EQ(ct.host, c.host) << c.text;
        EXPECT_EQ(ct.port, c.port) << c.text;
        EXPECT_EQ(ct.path, c.path) << c.text;
    }
}

TEST(Quoting, DoublesQuotes)
{
    EXPECT_EQ(db::quoted("O'Neil"), "'O''Neil'");
    EXPECT_EQ(db::quoted(""), "''");
}

TEST(Script, SplitsStatementsAndTerminators)
{
    // Between the two SET TERM lines a semicolon no longer ends a statement, so the trigger body
    // stays in one piece. The comment and the SET TERM lines yield no statements themselves, which
    // leaves four.
    const QStringList s = db::splitScript(
        "-- comment\nCREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);\n"
        "SET TERM ^ ;\nCREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 1; END^\nSET TERM ; ^\n"
        "COMMIT;\n");
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0], "CREATE TABLE A (X INTEGER)");
    EXPECT_TRUE(s[2].startsWith("CREATE TRIGGER T")) << s[2].toStdString();
    EXPECT_TRUE(s[2].endsWith("END")) << s[2].toStdString();
    EXPECT_EQ(s[3], "COMMIT");
}

TEST(Connection, FreshDatabasesAreCurrentAndSeparate)
{
    TestEnv env;
    for (const char *alias : {"POSSYS", "POSAPP", "POSSTK", "POSHIS", "POSTMP"}) {
        db::Database c = db::connect(QString("CoCheck") + alias, alias);
        const QVariant version = db::scalar(c, "SELECT M_VERSION FROM TMP_VERSION WHERE M_DESC = 'INDEX'");
        ASSERT_FALSE(version.isNull()) << alias;
        EXPECT_EQ(version.toInt(), 44) << alias;
    }
    // A store row written in one test's database is not seen by another test.
    db::execSql(env.db("POSSYS"),
                "INSERT INTO MAS_STORE (M_CODE, M_DEFAULTPRICE) VALUES (?, ?)", {"S1", "P1"});
    // The first environment is still alive here, so the zero count also shows that two of them can
    // exist side by side.
    TestEnv other;
    EXPECT_EQ(db::scalar(other.db("POSSYS"), "SELECT COUNT(*) FROM MAS_STORE").toInt(), 0);
}

TEST(Connection, UnknownAliasAndMissingFileRaise)
{
    TestEnv env;
    EXPECT_THROW(db::connect("CoX", "NOSUCH"), db::DbError);
    // The alias is a known one this time, so the throw comes from opening the file and not from
    // looking up the name.
    db::AliasTable::instance().set("POSSYS", env.path("data/missing.fdb"));
    EXPECT_THROW(db::connect("CoY", "POSSYS"), db::DbError);
}

TEST(Connection, KeyViolationAndMissingValueMapToProgramCodes)
{
    TestEnv env;
    db::Database c = env.db("POSSYS");
    db::execSql(c, "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('G1', 'REGION')");
    try {
        db::execSql(c, "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES ('G1', 'REGION')");
        FAIL() << "duplicate accepted";
    } catch (const db::KeyViolation &e) {
        EXPECT_EQ(e.code(), db::KeyViolationCode);
        // -803 is Firebird's own SQLCODE for a duplicate key; the exception carries it beside the
        // program's code.
        EXPECT_EQ(e.engineCode(), -803);
    }
    try {
        db::execSql(c, "INSERT INTO MAS_USERGROUPACCESS (M_CODE) VALUES ('G2')");
        FAIL() << "missing value accepted";
    } catch (const db::RequiredFieldMissing &e) {
        EXPECT_EQ(e.code(), db::RequiredFieldMissingCode);
    }
}

TEST(Transaction, RollsBackEveryConnection)
{
    TestEnv env;
    db::Database sys = env.db("POSSYS");
    db::Database app = env.db("POSAPP");
    try {
        db::Transaction t({sys, app});
        db::execSql(sys, "INSERT INTO MAS_USERGROUP (M_CODE) VALUES ('G1')");
        db::execSql(app, "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME) VALUES ('S', 'K')");
        // Repeats the key of the insert before it and throws, so commit() is not reached and the
        // transaction leaves its scope open.
        db::execSql(app, "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME) VALUES ('S', 'K')");
        t.commit();
        FAIL() << "duplicate accepted";
    } catch (const db::KeyViolation &) {
    }
    for (auto [c, table] : {std::pair{sys, "MAS_USERGROUP"}, std::pair{app, "MAS_SETTINGS"}}) {
        // The row in MAS_USERGROUP was valid in itself; it must be gone too because the failure
        // happened on the other connection.
        EXPECT_EQ(db::scalar(c, QString("SELECT COUNT(*) FROM ") + table).toInt(), 0) << table;
    }

    {
        db::Transaction t({sys, app});
        db::execSql(sys, "INSERT INTO MAS_USERGROUP (M_CODE) VALUES ('G2')");
        db::execSql(app, "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME) VALUES ('S', 'K2')");
        t.commit();
    }
    EXPECT_EQ(db::scalar(env.db("POSAPP"), "SELECT COUNT(*) FROM MAS_SETTINGS").toInt(), 1);
}
