// The schema upgrade: the lists, the run over one database, and the promise
// that a database of the first release, upgraded, has exactly the tables,
// columns, keys and version of one created new from schema/.
#include "platform/db/Errors.h"
#include "platform/db/Plan.h"
#include "platform/db/Sql.h"
#include "shell/Clock.h"
#include "shell/DatabaseSetup.h"
#include "shell/DbUpgrade.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using testsupport::TestEnv;

// Declared in the global namespace, where QString itself lives, so that GoogleTest finds it by
// argument-dependent lookup when a comparison of strings fails. It has to be visible before the
// assertions below are compiled.
void PrintTo(const QString &text, std::ostream *os);   // readable failures (tests/support)

namespace {

// The path is worked out from the schema folder given at compile time, so the tests run from
// whatever directory they start in. With "/src/schema" the result is "/src/tests/shell/schema44";
// cleanPath resolves the ".." in the text alone.
QString firstRelease()
{
    return QDir::cleanPath(QString(DRAVLIN_SCHEMA_DIR) + "/../tests/shell/schema44");
}

// Runs of blanks and line breaks shrink to one blank, so a default written over two lines in one
// script and on one line in another compares equal. A null becomes an empty string.
QString text(const QVariant &v)
{
    return v.toString().simplified();
}

// What a database holds, one line per object, for comparing two databases.
// Names the engine makes up (RDB$...) are left out of the lines.
QStringList Catalogue(db::Database c)
{
    // An index over several columns gives one line per segment, so a changed column or a changed
    // order of columns shows up as a line of its own.
    QStringList lines;
    // The engine numbers such names in the order it creates things, and an upgraded database
    // creates them in another order than a new one. Replacing them by one fixed word keeps that
    // from counting as a difference.
    const auto generated = [](const QString &name) {
        return name.startsWith("RDB$") || name.startsWith("INTEG_") ? QString("<generated>") : name;
    };
    // COALESCE is needed because the system flag may be null as well as 0 for a user's relation. A
    // stored view definition is what tells a view from a table; the line holds just kind and name.
    for (const db::Row &r : db::rows(c, "SELECT TRIM(RDB$RELATION_NAME), RDB$VIEW_BLR FROM RDB$RELATIONS "
                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        lines << (r.at(1).isNull() ? "TABLE " : "VIEW ") + text(r.at(0));
    // The position of a column is deliberately not in its line, because ALTER TABLE ADD puts a
    // column last while a new table may have it in the middle. The multi-string arg() takes at
    // most nine values, so the default goes in by a second call, which fills the %10 still left.
    // The default is upper-cased so that "default" and "DEFAULT" match.
    for (const db::Row &r :
         db::rows(c, "SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), TRIM(rf.RDB$FIELD_SOURCE), "
                     "f.RDB$FIELD_TYPE, COALESCE(f.RDB$FIELD_SUB_TYPE, 0), f.RDB$FIELD_LENGTH, "
                     "COALESCE(f.RDB$FIELD_SCALE, 0), COALESCE(f.RDB$CHARACTER_LENGTH, 0), "
                     "COALESCE(rf.RDB$NULL_FLAG, 0), rf.RDB$DEFAULT_SOURCE "
                     "FROM RDB$RELATION_FIELDS rf "
                     "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                     "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                     "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0"))
        lines << QString("COLUMN %1.%2 domain=%3 type=%4/%5/%6/%7/%8 notnull=%9 %10")
                     .arg(text(r.at(0)), text(r.at(1)), generated(text(r.at(2))), text(r.at(3)), text(r.at(4)),
                          text(r.at(5)), text(r.at(6)), text(r.at(7)), text(r.at(8)))
                     .arg(text(r.at(9)).toUpper());
    // Domains the engine made for columns with a plain type are skipped here. Their types are
    // compared all the same, since the column lines above read type and length through the domain.
    for (const db::Row &r :
         db::rows(c, "SELECT TRIM(RDB$FIELD_NAME), RDB$FIELD_TYPE, COALESCE(RDB$FIELD_SUB_TYPE, 0), RDB$FIELD_LENGTH, "
                     "COALESCE(RDB$FIELD_SCALE, 0), COALESCE(RDB$CHARACTER_LENGTH, 0), COALESCE(RDB$NULL_FLAG, 0), "
                     "RDB$DEFAULT_SOURCE FROM RDB$FIELDS "
                     "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'"))
        lines << QString("DOMAIN %1 type=%2/%3/%4/%5/%6 notnull=%7 %8")
                     .arg(text(r.at(0)), text(r.at(1)), text(r.at(2)), text(r.at(3)), text(r.at(4)), text(r.at(5)),
                          text(r.at(6)), text(r.at(7)).toUpper());
    // an index computed by an expression has no segments: its expression is its line
    for (const db::Row &r :
         db::rows(c, "SELECT TRIM(i.RDB$INDEX_NAME), TRIM(i.RDB$RELATION_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0), "
                     "COALESCE(i.RDB$INDEX_TYPE, 0), TRIM(s.RDB$FIELD_NAME), s.RDB$FIELD_POSITION, "
                     "i.RDB$EXPRESSION_SOURCE "
                     "FROM RDB$INDICES i LEFT JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                     "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0"))
        lines << (r.at(6).isNull() ? QString("INDEX %1 on %2 unique=%3 descending=%4 segment %6=%5")
                                         .arg(generated(text(r.at(0))), text(r.at(1)), text(r.at(2)), text(r.at(3)),
                                              text(r.at(4)), text(r.at(5)))
                                   : QString("INDEX %1 on %2 unique=%3 descending=%4 %5")
                                         .arg(generated(text(r.at(0))), text(r.at(1)), text(r.at(2)), text(r.at(3)),
                                              text(r.at(6)).toUpper()));
    // This system table has no system flag, so the engine's own relations are shut out by the
    // prefixes of their names. A NOT NULL constraint has no index, which leaves the end of its
    // line empty; which column it covers is seen from notnull= in the column's line.
    for (const db::Row &r :
         db::rows(c, "SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$CONSTRAINT_TYPE), TRIM(RDB$RELATION_NAME), "
                     "TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
                     "AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$'"))
        lines << QString("CONSTRAINT %1 %2 on %3 index %4")
                     .arg(generated(text(r.at(0))), text(r.at(1)), text(r.at(2)), generated(text(r.at(3))));
    // Generators and procedures are compared by name and triggers by name and table. A generator's
    // current value and the source of a trigger or procedure are not read, so they do not make two
    // databases differ.
    for (const db::Row &r : db::rows(c, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        lines << "GENERATOR " + text(r.at(0));
    for (const db::Row &r : db::rows(c, "SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME) FROM RDB$TRIGGERS "
                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        lines << "TRIGGER " + text(r.at(0)) + " on " + text(r.at(1));
    for (const db::Row &r : db::rows(c, "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        lines << "PROCEDURE " + text(r.at(0));
    // The queries have no ORDER BY, so sorting is what makes the order of lines dependable.
    // Missing() keeps that order, and the test of a missing column expects its lines in it.
    lines.sort();
    return lines;
}

// Lines of one catalogue that the other lacks, for a readable failure.
QStringList Missing(const QStringList &from, const QStringList &in)
{
    // It looks one way only, so a full comparison takes two calls with the arguments swapped.
    // Membership is tested through a set: a line that stands twice in one list and once in the
    // other is not reported.
    const QSet<QString> have(in.cbegin(), in.cend());
    QStringList missing;
    for (const QString &line : from)
        if (!have.contains(line))
            missing << line;
    return missing;
}

QString joined(const QStringList &lines)
{
    return lines.join("\n");
}

// The application flag changes how the upgrader writes its error lines, so it must be true for the
// application database when a test compares those lines.
UpgradeTarget Target(const QString &location, const QString &folder, const QList<UpgradeItem> &items,
                     bool application = false)
{
    UpgradeTarget t;
    t.panel = "FDB " + folder + " File";
    t.location = location;
    t.schemaFolder = folder;
    t.application = application;
    t.items = items;
    return t;
}

// Collects the upgrader's lines in the order they are reported. A run that connects begins with
// three lines, a bare "> ", "Connecting..." and "Connected", which is why callers that care only
// for the outcome compare from mid(3) on.
QStringList RunUpgrade(const UpgradeTarget &target)
{
    QStringList log;
    DbUpgrader upgrader([&](const QString &line) { log << line; });
    upgrader.upgrade(target);
    upgrader.disconnect();
    return log;
}

// GoogleTest builds a new fixture for each test, so a version set back or a table dropped in one
// test does not reach the next.
class DbUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The time goes into the log: 14:05:09 comes out as "> Connected 02:05:09 PM". Without a
        // fixed clock that line could not be compared as a whole.
        SetClockForTests([] { return QDateTime(QDate(2016, 1, 20), QTime(14, 5, 9)); });
    }
    // TearDown also runs after a failed ASSERT, so the fixed time does not stay behind for the
    // tests that follow.
    void TearDown() override { SetClockForTests({}); }

    // A database of the given kind as the first release made it (version 44).
    QString FirstReleaseDatabase(const TLogicalDatabase &d)
    {
        // The old file gets a folder of its own because it carries the usual file name of its
        // kind. mkpath also succeeds when the folder exists, which the loop over the kinds relies
        // on.
        QDir().mkpath(env.path("old"));
        const QString file = env.path("old/" + d.fileName);
        CreateDatabaseFromSchema(firstRelease(), d, file);
        return file;
    }
    // A new connection name for each call keeps two readings of one file apart. The handle is a
    // temporary that ends with its statement, so no copy is left in use when the name is
    // disconnected.
    int Version(const QString &file)
    {
        const QString name = "CoVersion" + QString::number(++m_serial);
        const int v = DatabaseVersion(db::connectDirect(name, file));
        db::disconnect(name);
        return v;
    }

    TestEnv env;
    int m_serial = 0;
};

} // namespace

TEST(UpgradeList, ItemsSpanLinesAndKeepTheirNumbers)
{
    // The text mixes CRLF and LF ends, comments and an empty line on purpose. An item runs until
    // the next numbered line; the closing semicolon is dropped and line breaks inside the
    // statement become "\n". Two items may share a number, and one without a statement still
    // counts as an item, which gives four here.
    const QList<UpgradeItem> items = ParseUpgradeItems(
        "# comment\r\n"
        "0045^CREATE TABLE T1 (\r\n"
        "  A INTEGER\r\n"
        ");\r\n"
        "\r\n"
        "0045^ALTER TABLE T1 ADD B INTEGER^ignored after the second caret\n"
        "# between items\n"
        "0046^\n"
        "0046^UPDATE_ERR T1 SET A = 1\n",
        "test");
    ASSERT_EQ(items.size(), 4);
    // The number is kept as text beside its integer value, since the log and the version update
    // show it with its leading zeros, as in "Update 0045".
    EXPECT_EQ(items[0].number, "0045");
    EXPECT_EQ(items[0].version, 45);
    EXPECT_EQ(items[0].statement, "CREATE TABLE T1 (\n  A INTEGER\n)");
    EXPECT_EQ(items[1].statement, "ALTER TABLE T1 ADD B INTEGER");
    EXPECT_EQ(items[2].statement, "");
    EXPECT_EQ(items[3].version, 46);
    EXPECT_EQ(UpgradedVersion(items, 44), 46);
    // With no items the given version comes back unchanged, so a database kind with an empty list
    // stays at the first release's version.
    EXPECT_EQ(UpgradedVersion({}, 44), 44);

    // Malformed lists are refused with the place of the fault.
    for (const char *bad : {"CREATE TABLE T1 (A INTEGER)\n",      // a statement before the first item
                            "0046^SELECT 1 FROM RDB$DATABASE\n0045^SELECT 1 FROM RDB$DATABASE\n",   // out of order
                            "0045^SELECT 1 FROM RDB$DATABASE\n45^SELECT 1 FROM RDB$DATABASE\n"}) {   // three digits
        // Reaching ADD_FAILURE means the bad list was accepted. It does not end the test, so the
        // remaining lists are still tried. The message has to begin with the name passed in,
        // because that name is how a reader finds the file.
        try {
            ParseUpgradeItems(bad, "bad.txt");
            ADD_FAILURE() << bad;
        } catch (const UpgradeListError &e) {
            EXPECT_TRUE(QString(e.what()).startsWith("bad.txt, line ")) << e.what();
        }
    }
}

// The lists of schema/ read as they stand and number above the first release.
TEST(UpgradeList, TheProgramsListsAreWellFormed)
{
    for (const TLogicalDatabase &d : LogicalDatabases())
        for (const UpgradeItem &item : ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, d.schemaFolder)) {
            // Only items above a database's version are run. An item numbered 44 or lower would
            // therefore never reach a database of the first release.
            EXPECT_GT(item.version, SchemaVersion) << d.schemaFolder.toStdString();
            // The parser lets an empty statement pass, so this rule for the real lists is held by
            // the test alone.
            EXPECT_FALSE(item.statement.isEmpty()) << item.number.toStdString();
        }
}

// For each kind of database an old file is made and upgraded with the real list, then set against
// the new database of the test environment, first by version and then by catalogue. A change to
// schema/ without a matching upgrade item, or the reverse, fails here.
TEST_F(DbUpgradeTest, FirstReleaseDatabasesUpgradedEqualNewOnes)
{
    for (const TLogicalDatabase &d : LogicalDatabases()) {
        SCOPED_TRACE(d.alias.toStdString());
        const QString old = FirstReleaseDatabase(d);
        // If the old scripts gave another version, the run would start at the wrong item and the
        // comparison below would mean little. Being an ASSERT, it ends the test for the remaining
        // kinds too.
        ASSERT_EQ(Version(old), SchemaVersion);

        const QList<UpgradeItem> items = ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, d.schemaFolder);
        const QStringList log = RunUpgrade(Target(old, d.schemaFolder, items));
        // Upgrading a first-release database fails nowhere.
        EXPECT_TRUE(log.filter(QRegularExpression("^- ")).isEmpty()) << joined(log).toStdString();

        // The new database must carry this number as well. Were it lower, the next upgrade would
        // take items for tables and columns it already has as still waiting.
        const int expected = UpgradedVersion(items, SchemaVersion);
        EXPECT_EQ(Version(old), expected);
        EXPECT_EQ(Version(env.dbFile(d.alias)), expected);

        const QString name = "CoOld" + d.alias;
        const QStringList upgraded = Catalogue(db::connectDirect(name, old));
        const QStringList fresh = Catalogue(env.db(d.alias));
        db::disconnect(name);
        // Lines found only in the new database point to something the upgrade does not make.
        EXPECT_TRUE(Missing(fresh, upgraded).isEmpty())
            << "new database only:\n" << joined(Missing(fresh, upgraded)).toStdString();
        // Lines found only in the upgraded one point to something the upgrade leaves behind or the
        // schema files lack.
        EXPECT_TRUE(Missing(upgraded, fresh).isEmpty())
            << "upgraded database only:\n" << joined(Missing(upgraded, fresh)).toStdString();

        // Run again: nothing is waiting any more.
        EXPECT_EQ(RunUpgrade(Target(old, d.schemaFolder, items)).mid(3),
                  QStringList({QString("> Database v%1 found").arg(expected), "> Database > Up-to-date"}));
    }
}

// The comparison sees a difference between a new and an upgraded database.
TEST_F(DbUpgradeTest, TheCatalogueSeesAMissingColumn)
{
    // The catalogue is plain text, so it stays as it was while the same database is changed below.
    const QStringList before = Catalogue(env.db("POSSYS"));
    // The type reads as type/subtype/length/scale/characters, so 37/0/4/0/1 is one character
    // stored in four bytes. Nullability is taken from the column and not from its domain.
    db::exec(env.db("POSSYS"), "ALTER TABLE MAS_REGION ADD M_EXTRA D_FLAG DEFAULT 'T'");
    db::exec(env.db("POSSYS"), "CREATE INDEX MAS_REGION_DESC ON MAS_REGION (M_DESC)");
    // An index by expression has no segment, so its line ends with the expression, upper-cased:
    // "upper(M_DESC)" is expected as "UPPER(M_DESC)".
    db::exec(env.db("POSSYS"), "CREATE INDEX MAS_REGION_UPPER ON MAS_REGION COMPUTED BY (upper(M_DESC))");
    const QStringList after = Catalogue(env.db("POSSYS"));
    EXPECT_EQ(Missing(after, before),
              QStringList({"COLUMN MAS_REGION.M_EXTRA domain=D_FLAG type=37/0/4/0/1 notnull=0 DEFAULT 'T'",
                           "INDEX MAS_REGION_DESC on MAS_REGION unique=0 descending=0 segment 0=M_DESC",
                           "INDEX MAS_REGION_UPPER on MAS_REGION unique=0 descending=0 (UPPER(M_DESC))"}));
}

TEST_F(DbUpgradeTest, RunsTheItemsAboveTheVersionInOrderAndGoesOnPastFailures)
{
    const QString file = env.dbFile("POSHIS");
    // a first-release history database, whatever items the history list holds now
    db::exec(env.db("POSHIS"), "UPDATE TMP_VERSION SET M_VERSION = 44");
    // With the version at 44 the first item must be skipped and the other four run. UPDATE_ERR is
    // no SQL, so the engine refuses that statement, while the item after it has the same number
    // and is sound.
    const QList<UpgradeItem> items = ParseUpgradeItems(
        "0044^CREATE TABLE NOT_RUN (A INTEGER)\n"
        "0045^CREATE TABLE T_NEW (M_CODE D_CODE NOT NULL, CONSTRAINT T_NEW_PK PRIMARY KEY (M_CODE))\n"
        "0045^INSERT INTO T_NEW (M_CODE) VALUES ('A')\n"
        "0046^UPDATE_ERR T_NEW SET M_CODE = 'B'\n"
        "0046^ALTER TABLE T_NEW ADD M_DESC D_DESC DEFAULT ''\n",
        "test");

    const QStringList log = RunUpgrade(Target(file, "history", items));
    // The engine's reason follows the error line, indented.
    const QStringList reasons = log.filter(QRegularExpression("^    \\S"));
    EXPECT_FALSE(reasons.isEmpty());
    // The engine's wording is not for this test to fix, so the indented reason lines are taken out
    // before the steps are compared.
    QStringList steps = log;
    for (const QString &r : reasons)
        steps.removeOne(r);
    // indexOf with a regular expression has to match the entire line, hence the ".*" at the end.
    // The reason must stand directly under its error line.
    EXPECT_EQ(log.indexOf(reasons.value(0)), log.indexOf(QRegularExpression("- Update 0046.*")) + 1);
    // The figure in brackets is the item's place in the whole list, counted from 0 and including
    // skipped items, so the first one run is (1). The version is written once, at the end, and
    // reaches 0046 although item (3) failed: a failed item is not tried again by the next run.
    EXPECT_EQ(steps, QStringList({"> ",
                                  "> Connecting..." + file,
                                  "> Connected 02:05:09 PM",
                                  "> Database v44 found",
                                  "< Update 0045 (1) Reading",
                                  "< Update 0045 (2) Reading",
                                  "< Update 0046 (3) Reading",
                                  "- Update 0046(3) Reading > ERROR > UPDATE_ERR T_NEW SET M_CODE = 'B'",
                                  "< Update 0046 (4) Reading",
                                  "> Write Database Update Tmp_VERSION Set M_VERSION=0046"}));
    EXPECT_EQ(db::scalar(env.db("POSHIS"), "SELECT M_VERSION FROM TMP_VERSION").toInt(), 46);
    // The row shows that the insert was kept and that the refused statement changed nothing.
    EXPECT_EQ(db::scalar(env.db("POSHIS"), "SELECT M_CODE FROM T_NEW").toString(), "A");
    EXPECT_TRUE(db::exists(env.db("POSHIS"), "SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T_NEW' "
                                             "AND RDB$FIELD_NAME = 'M_DESC'"));
    EXPECT_FALSE(db::exists(env.db("POSHIS"), "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NOT_RUN'"));

    // The live application database's error lines put a blank before "(".
    db::exec(env.db("POSAPP"), "UPDATE TMP_VERSION SET M_VERSION = 44");
    UpgradeTarget app = Target(env.dbFile("POSAPP"), "application", ParseUpgradeItems("0045^UPDATE_ERR X\n", "t"), true);
    EXPECT_TRUE(RunUpgrade(app).contains("- Update 0045 (0) Reading > ERROR > UPDATE_ERR X"));
}

TEST_F(DbUpgradeTest, ADatabaseWithoutVersionTableStartsAtOne)
{
    db::exec(env.db("POSTMP"), "DROP TABLE TMP_VERSION");
    // From here on the file is opened only by the upgrade and by Version(), not by the test's own
    // connection, which dropped the table.
    db::disconnect(db::connectionNames().filter("POSTMP").value(0));
    const QString file = env.dbFile("POSTMP");
    // A missing version table is created and counts as version 1, so item 0002 runs. Item 0045 has
    // no statement but is still logged and still raises the version to 45.
    const QStringList log =
        RunUpgrade(Target(file, "temporary", ParseUpgradeItems("0002^CREATE TABLE T2 (A INTEGER)\n0045^\n", "test")));
    EXPECT_EQ(log.mid(3), QStringList({"> CREATE TABLE TMP_VERSION", "> Database v1 found", "< Update 0002 (0) Reading",
                                       "< Update 0045 (1) Reading",
                                       "> Write Database Update Tmp_VERSION Set M_VERSION=0045"}));
    EXPECT_EQ(Version(file), 45);

    // An empty list leaves the database as it is.
    EXPECT_EQ(RunUpgrade(Target(file, "temporary", {})).mid(3),
              QStringList({"> Database v45 found", "> Database > Up-to-date"}));
}

TEST_F(DbUpgradeTest, AVersionTableWithoutRowsOrAMissingDatabaseStopsOnlyThatDatabase)
{
    // A version table that exists but is empty is another case than a missing one: the upgrade
    // does not start at 1 but stops, as the database's state is unknown.
    db::exec(env.db("POSHIS"), "DELETE FROM TMP_VERSION");
    db::exec(env.db("POSSYS"), "UPDATE TMP_VERSION SET M_VERSION = 44");
    QStringList log;
    // One upgrader serves all three databases, to show that neither the missing version nor the
    // failed connection hinders the next call.
    DbUpgrader upgrader([&](const QString &line) { log << line; });
    const QList<UpgradeItem> items = ParseUpgradeItems("0045^CREATE TABLE T3 (A INTEGER)\n", "test");
    upgrader.upgrade(Target(env.dbFile("POSHIS"), "history", items));
    // The folder does not exist, so connecting must fail.
    upgrader.upgrade(Target(env.path("nowhere/ZEROHIS.FDB"), "history", items));
    upgrader.upgrade(Target(env.dbFile("POSSYS"), "system", items));
    upgrader.disconnect();
    EXPECT_EQ(log.filter(QRegularExpression("^-")),
              QStringList({"- Database Tmp_VERSION Error > Upgrade termination", "- Connection Error"}));
    // The last database in the row is upgraded to its end, so its version update closes the log.
    EXPECT_EQ(log.last(), "> Write Database Update Tmp_VERSION Set M_VERSION=0045");
    EXPECT_FALSE(db::exists(env.db("POSHIS"), "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T3'"));
}

// What the first-run tool says about databases an earlier build made.
TEST_F(DbUpgradeTest, TheFirstRunToolSaysWhichUpgradeIsWaiting)
{
    const TLogicalDatabase *stock = FindLogicalDatabase("POSSTK");
    // The gap at 0046 shows that the message names the items really in the list and does not count
    // up from the version.
    const QList<UpgradeItem> items = ParseUpgradeItems("0045^SELECT 1 FROM RDB$DATABASE\n0047^SELECT 1 FROM RDB$DATABASE\n", "t");
    const QString old = FirstReleaseDatabase(*stock);
    EXPECT_EQ(PendingUpgrade(old, items), old + " is at schema version 44; upgrade items 0045, 0047 are waiting");
    // An empty string means nothing is waiting.
    EXPECT_EQ(PendingUpgrade(old, {}), QString());
    // A file that cannot be opened gives a message to show, not an exception.
    EXPECT_TRUE(PendingUpgrade(env.path("none.fdb"), items).startsWith(env.path("none.fdb") + ": its schema version cannot be read"));

    // The data folder of an earlier build: the stock database is older.
    env.writeFile("Register.ini", "[DATABASE]\r\n");
    QDir().mkpath(env.path("run"));
    // Only the stock database is replaced by the old file; the others are copies of new ones, so a
    // single message about versions is expected.
    for (const TLogicalDatabase &d : LogicalDatabases())
        QFile::copy(d.alias == "POSSTK" ? old : env.dbFile(d.alias), env.path("run/" + d.fileName));
    const QStringList done = FirstRun(env.appPath(), env.path("run"), DRAVLIN_SCHEMA_DIR, QString());
    const int stockVersion = UpgradedVersion(ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, "stock"), SchemaVersion);
    // The real stock list decides here. If it holds no item above the first release, nothing is
    // waiting and there is no message to look for.
    if (stockVersion > SchemaVersion) {
        EXPECT_EQ(done.filter("is at schema version").size(), 1) << joined(done).toStdString();
        EXPECT_TRUE(done.filter("is at schema version").value(0).startsWith(env.path("run/DRAVLIN_STK.FDB") +
                                                                             " is at schema version 44"));
        EXPECT_EQ(done.filter("DB Upgrade").size(), 1);
    }
}

// Headers written before the "not sent" mark had a default (a posted count
// among them) are "not sent" after the upgrade; a sent one stays sent, and
// a header written afterwards without the column is "not sent" too.
TEST_F(DbUpgradeTest, HeadersWithoutTheSendMarkAreNotSentAfterTheUpgrade)
{
    const TLogicalDatabase &d = *FindLogicalDatabase("POSSTK");
    const QString old = FirstReleaseDatabase(d);
    const QList<UpgradeItem> items = ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, d.schemaFolder);
    QList<UpgradeItem> before;
    // The item is found by its text, not its number, and the list is cut just before it, which
    // leaves the state of a database one step short of the default.
    for (const UpgradeItem &item : items) {
        if (item.statement.contains("ALTER COLUMN S_TOARSYS SET DEFAULT"))
            break;
        before << item;
    }
    // Should the item be reworded, the loop would take in the whole list and the test would prove
    // nothing; this stops it instead.
    ASSERT_LT(before.size(), items.size()) << "no item gives the send mark its default";
    RunUpgrade(Target(old, d.schemaFolder, before));
    // T1 leaves the mark out while the column has no default yet, so it is stored as null. T2 is
    // written as sent.
    db::exec(db::connectDirect("CoSendMark1", old),
             "INSERT INTO STK_MLEDGER (S_ID, S_DOCUMENT, S_STATUS) VALUES ('T1', 'T', 'P')");
    db::exec(db::connectDirect("CoSendMark1", old),
             "INSERT INTO STK_MLEDGER (S_ID, S_DOCUMENT, S_STATUS, S_TOARSYS) VALUES ('T2', 'T', 'P', 'T')");
    db::disconnect("CoSendMark1");
    // The full list can be passed again because the first run stored its version and items up to
    // it are skipped. For that reason the item with the default needs a higher number than the
    // last one in "before".
    const QStringList log = RunUpgrade(Target(old, d.schemaFolder, items));
    EXPECT_TRUE(log.filter(QRegularExpression("^- ")).isEmpty()) << joined(log).toStdString();
    QStringList marks;
    {
        // The block ends the handle before its connection name is disconnected.
        db::Database c = db::connectDirect("CoSendMark2", old);
        db::exec(c, "INSERT INTO STK_MLEDGER (S_ID, S_DOCUMENT, S_STATUS) VALUES ('T3', 'T', 'P')");
        for (const db::Row &r : db::rows(c, "SELECT S_TOARSYS FROM STK_MLEDGER ORDER BY S_ID"))
            marks << r.at(0).toString();
    }
    db::disconnect("CoSendMark2");
    // In the order of S_ID: T1 had null and was filled by the upgrade, T2 keeps its own mark, and
    // T3 gets the new default.
    EXPECT_EQ(marks, QStringList({"F", "T", "F"}));
}

// The upgrade stores the balance rows again (each with room to grow on its
// page): every row keeps every value it held, figures, dates and texts,
// nulls included, and the rows are as many as before.
TEST_F(DbUpgradeTest, BalanceRowsStoredAgainKeepEveryValue)
{
    const TLogicalDatabase &d = *FindLogicalDatabase("POSSTK");
    const QString old = FirstReleaseDatabase(d);
    const QList<UpgradeItem> items = ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, d.schemaFolder);
    QList<UpgradeItem> before;
    for (const UpgradeItem &item : items) {
        if (item.statement.contains("TMP_STK_MOVEMENT_REBUILD"))
            break;
        before << item;
    }
    ASSERT_LT(before.size(), items.size()) << "no item stores the balance rows again";
    RunUpgrade(Target(old, d.schemaFolder, before));
    // Null is written as a word so that it cannot pass for an empty text. SELECT * takes in all
    // columns, so the lines before and after are equal only if the columns and their order are
    // too; the ORDER BY makes the rows comparable wherever they are stored.
    const auto every = [](db::Database c) {
        QStringList rows;
        for (const db::Row &r : db::rows(c, "SELECT * FROM STK_MOVEMENT ORDER BY S_STORE, S_PLULINKID")) {
            QStringList values;
            for (const QVariant &v : r)
                values << (v.isNull() ? QStringLiteral("null") : v.toString());
            rows << values.join('|');
        }
        return rows;
    };
    QStringList was;
    {
        // Nulls fall on different rows for different columns: the link code is null for i = 0, 3,
        // 6, the sale amount for 0, 4, 8 and the date for even i. Row 3 holds store S02, balance
        // 28.5, sale 0.3 and the date 2026-01-04 08:03; row 0 has a negative balance, -3.
        db::Database c = db::connectDirect("CoRebuild1", old);
        // nine rows: two groups of four and one left over
        for (int i = 0; i < 9; ++i)
            db::exec(c,
                     "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST,"
                     " S_SALE_AMT, S_YDELIVERY_DISC, S_LPDATE, S_STKTAKE_FLAG, M_MAXLEVEL) VALUES (?, ?, ?, ?, ?, ?, ?,"
                     " ?, ?, ?, ?)",
                     {i % 2 ? "S02" : "S01", "P" + QString::number(i), i % 3 ? QVariant("1") : QVariant(),
                      "P" + QString::number(i) + "-1", 10.5 * i - 3, 1.37, i % 4 ? QVariant(0.1 * i) : QVariant(),
                      -2.25 * i, i % 2 ? QVariant(QDateTime(QDate(2026, 1, 1 + i), QTime(8, i))) : QVariant(),
                      i % 2 ? "Y" : "N", 0});
        was = every(c);
    }
    db::disconnect("CoRebuild1");
    // Two empty lists would compare equal, so the rows must be there before the upgrade starts.
    ASSERT_EQ(was.size(), 9);
    const QStringList log = RunUpgrade(Target(old, d.schemaFolder, items));
    EXPECT_TRUE(log.filter(QRegularExpression("^- ")).isEmpty()) << joined(log).toStdString();
    QStringList now;
    {
        db::Database c = db::connectDirect("CoRebuild2", old);
        now = every(c);
        EXPECT_FALSE(db::exists(c, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TMP_STK_MOVEMENT_REBUILD'"))
            << "the table the rows waited in is gone";
    }
    db::disconnect("CoRebuild2");
    // Joined into one text with line breaks, a mismatch is shown by GoogleTest as a difference
    // line by line.
    EXPECT_EQ(now.join(QChar(0x0a)).toStdString(), was.join(QChar(0x0a)).toStdString());
}

// A database made before promotion lines had their key may hold copies of a
// line (two users adding one item at once): the upgrade keeps the earliest
// copy and then makes the key, instead of failing on the copies.
TEST_F(DbUpgradeTest, CopiesOfAPromotionLineLeaveTheEarliestAndTheKeyIsMade)
{
    db::Database app = env.db("POSAPP");
    // The new database already has the unique indexes, which would refuse the copies inserted
    // below.
    for (const char *index : {"UNQ_PROMOTION_GROUP_LINE", "UNQ_PROMOTION_ITEM_LINE"})
        db::exec(app, QString("DROP INDEX ") + index);
    struct Line {
        const char *code, *key;
        QVariant barcode;
        int seq;
    } lines[] = {{"M00001", "A1-A1", "BA1", 1}, {"M00001", "A1-A1", "BA1", 2},   // one barcode twice
                 {"M00001", "N1-N1", "", 3},    {"M00001", "N1-N1", "", 4},      // no barcode: by key
                 {"M00001", "N2-N2", QVariant(), 5},                            // another item
                 {"M00002", "A1-A1", "BA1", 1}};                                 // another promotion
    for (const Line &l : lines) {
        db::exec(app, "INSERT INTO MAS_PROMOTION_GROUP (M_PROMTYPE, M_LEVEL, M_CODE, M_DESC, M_PLULINKID, M_BARCODE,"
                      " M_SEQ) VALUES ('MB', 'RETAIL', ?, 'Multi', ?, ?, ?)",
                 {l.code, l.key, l.barcode, l.seq});
        db::exec(app, "INSERT INTO MAS_PROMOTION_ITEM (M_PROMTYPE, M_CODE, M_SEQ, M_DESC, M_PLUCODE, M_BARCODE,"
                      " M_LINKCODE, M_PLULINKID, M_LEVEL) VALUES ('BX', ?, ?, 'Free', 'A1', ?, 'A1', ?, 'RETAIL')",
                 {l.code, l.seq, l.barcode, l.key});
    }
    // Setting the version back makes the items above 93 run again on a database that already has
    // their results. Whatever they create must first be dropped here, as the table and the indexes
    // below are; a later item that creates something new needs its own drop, or the log will hold
    // an ERROR.
    db::exec(app, "UPDATE TMP_VERSION SET M_VERSION = 93");
    db::exec(app, "DROP TABLE MAS_STOCK_AUTOCODE");   // made by later items
    for (const char *index : {"IDX_STOCK_UPPER_PLUCODE", "IDX_STOCK_UPPER_DESC"})
        db::exec(app, QString("DROP INDEX ") + index);

    const QStringList log =
        RunUpgrade(Target(env.dbFile("POSAPP"), "application", ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, "application"), true));
    EXPECT_TRUE(log.filter("ERROR").isEmpty()) << log.join("\n").toStdString();
    for (const QString table : {"MAS_PROMOTION_GROUP", "MAS_PROMOTION_ITEM"}) {
        SCOPED_TRACE(table.toStdString());
        QStringList kept;
        for (const db::Row &r :
             db::rows(app, "SELECT M_CODE, M_PLULINKID, M_SEQ FROM " + table + " ORDER BY M_CODE, M_SEQ"))
            kept << text(r.at(0)) + "/" + text(r.at(1)) + "/" + text(r.at(2));
        EXPECT_EQ(kept, QStringList({"M00001/A1-A1/1", "M00001/N1-N1/3", "M00001/N2-N2/5", "M00002/A1-A1/1"}));
    }
    // The rows alone do not prove that the key was made, so the indexes are looked up by name and
    // by their unique flag.
    EXPECT_EQ(db::scalar(app, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$UNIQUE_FLAG = 1 AND RDB$INDEX_NAME IN"
                              " ('UNQ_PROMOTION_GROUP_LINE', 'UNQ_PROMOTION_ITEM_LINE')")
                  .toInt(),
              2);
    // The link key A9-A9 is new, but the barcode is already in this promotion. The refusal shows
    // that a line with a barcode is told apart by the barcode and not by its link key.
    EXPECT_THROW(db::exec(app, "INSERT INTO MAS_PROMOTION_GROUP (M_PROMTYPE, M_LEVEL, M_CODE, M_DESC, M_PLULINKID,"
                               " M_BARCODE, M_SEQ) VALUES ('MB', 'RETAIL', 'M00001', 'Multi', 'A9-A9', 'BA1', 9)"),
                 db::KeyViolation);
}

// A database made before the look-ups' case-insensitive indexes gets them
// from the upgrade, and its items' code and description searches then read
// them instead of walking the item table.
TEST_F(DbUpgradeTest, TheItemSearchIndexesComeWithTheUpgrade)
{
    db::Database app = env.db("POSAPP");
    for (const char *index : {"IDX_STOCK_UPPER_PLUCODE", "IDX_STOCK_UPPER_DESC"})
        db::exec(app, QString("DROP INDEX ") + index);
    // Version 96 makes the items from 0097 on wait, which create the two indexes dropped above.
    db::exec(app, "UPDATE TMP_VERSION SET M_VERSION = 96");
    const QString byCode =
        "SELECT M_PLUCODE FROM MAS_STOCK WHERE UPPER(M_PLUCODE) STARTING WITH :S ORDER BY M_PLUCODE";
    const QString byDesc = "SELECT M_PLUCODE FROM MAS_STOCK WHERE UPPER(M_DESC) = :S ORDER BY M_DESC";
    // Only the absence of the index is asked for, as the ORDER BY may be served by another index
    // and the plan then does not say NATURAL.
    EXPECT_FALSE(db::statementPlan(app, byCode).contains("IDX_STOCK_UPPER_PLUCODE"));
    EXPECT_TRUE(db::statementPlan(app, byDesc).contains("MAS_STOCK NATURAL"));

    const QStringList log =
        RunUpgrade(Target(env.dbFile("POSAPP"), "application", ReadUpgradeItems(DRAVLIN_SCHEMA_DIR, "application"), true));
    EXPECT_TRUE(log.filter("ERROR").isEmpty()) << log.join("\n").toStdString();
    // Two items share the number 0097, and each one run leaves its own "Reading" line.
    EXPECT_EQ(log.filter(QRegularExpression("^< Update 0097 ")).size(), 2) << log.join("\n").toStdString();
    const QString codePlan = db::statementPlan(app, byCode), descPlan = db::statementPlan(app, byDesc);
    // Firebird writes "INDEX (name)" when an index finds the rows and "ORDER name" when it only
    // sorts them, so the brackets in the expected text matter.
    EXPECT_TRUE(codePlan.contains("INDEX (IDX_STOCK_UPPER_PLUCODE)")) << codePlan.toStdString();
    EXPECT_TRUE(descPlan.contains("INDEX (IDX_STOCK_UPPER_DESC)")) << descPlan.toStdString();
    EXPECT_FALSE(descPlan.contains("NATURAL")) << descPlan.toStdString();
}
