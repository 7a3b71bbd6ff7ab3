// Firebird's own client interface under the dataset layer, on real
// databases, embedded and through a Firebird server started here on a free
// loopback port: values, error codes, one transaction over two databases,
// the bounded lock wait, limbo recovery after a killed process, and the end
// of the program on SIGTERM.
#include "platform/db/FbClient.h"
#include "platform/db/Limbo.h"
#include "platform/db/LostCommit.h"
#include "platform/db/Sql.h"
#include "platform/db/WriteConflicts.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"
#include "tests/platform/db/HungHolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <thread>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using db::fb::Attachment;
using db::fb::Statement;
using db::fb::Transaction;

namespace {
void runAndKill(const QStringList &args, const QString &expected, const QString &password);

using testsupport::HungHolder;
using testsupport::TestServer;

TestServer &testServer()
{
    static TestServer server;
    return server;
}

enum class Mode { Embedded, Server };

// Two fresh databases with a table T each, embedded or on the test server.
class TwoDatabases : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        testsupport::TestEnv::prepareEngine();
        QString prefix;
        if (GetParam() == Mode::Server) {
            QString reason;
            if (!testServer().start(&reason))
                FAIL() << "No Firebird server for the server-mode tests: " << reason.toStdString();
            prefix = testServer().prefix();
            password = testServer().password();
        }
        QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
        dir = std::make_unique<QTemporaryDir>(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/fb-XXXXXX");
        ASSERT_TRUE(dir->isValid());
        for (const char *name : {"a.fdb", "b.fdb"}) {
            const QString path = prefix + QDir(dir->path()).absoluteFilePath(name);
            Attachment::create(path, "SYSDBA", password);
            paths << path;
        }
        a = std::make_unique<Attachment>(paths[0], "SYSDBA", password);
        b = std::make_unique<Attachment>(paths[1], "SYSDBA", password);
        for (Attachment *x : {a.get(), b.get()})
            exec(*x, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20) NOT NULL)");
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
        db::fb::setLockTimeout(10);
    }
    // A file of the test's databases as the engine names it.
    QString file(int i) const { return db::parseConnectText(paths[i]).path; }

    // One statement in a transaction of its own.
    static void exec(Attachment &at, const QString &sql, const QVariantList &values = {})
    {
        Transaction t({&at});
        Statement(at, t.handle(), sql).execute(t.handle(), values);
        t.commit();
    }
    static QList<QVariantList> rows(Attachment &at, const QString &sql, const QVariantList &values = {})
    {
        Transaction t({&at}, Transaction::Mode::ReadOnly);
        Statement s(at, t.handle(), sql);
        auto cursor = s.open(t.handle(), values);
        QList<QVariantList> out;
        QVariantList row;
        while (cursor->fetch(&row))
            out << row;
        return out;
    }
    static QStringList ids(Attachment &at)
    {
        QStringList out;
        for (const QVariantList &r : rows(at, "SELECT ID, V FROM T ORDER BY ID"))
            out << r[0].toString() + "=" + r[1].toString();
        return out;
    }

    // Runs a child that is killed after its prepare. Our attachments are
    // closed meanwhile: an engine that shares pages with a killed process
    // waits up to its deadlock timeout before it takes them back.
    void runChild(const QStringList &args)
    {
        a.reset();
        b.reset();
        runAndKill(args, "prepared", password);
        a = std::make_unique<Attachment>(paths[0], "SYSDBA", password);
        b = std::make_unique<Attachment>(paths[1], "SYSDBA", password);
    }

    std::unique_ptr<QTemporaryDir> dir;
    QStringList paths;   // connect texts
    QString password;
    std::unique_ptr<Attachment> a, b;
};

} // namespace

TEST_P(TwoDatabases, ExactNumericsReadBackAsWritten)
{
    exec(*a, "CREATE TABLE N (ID INTEGER NOT NULL PRIMARY KEY, N2 NUMERIC(15,2), N4 NUMERIC(15,4), "
             "B BIGINT)");
    struct Case {
        QVariant value;
        const char *two, *four;
        double asTwo, asFour;
    };
    const Case cases[] = {
        {0.1 + 0.2, "0.30", "0.3000", 0.3, 0.3},
        {1.005, "1.01", "1.0050", 1.01, 1.005},
        {99999999999.99, "99999999999.99", "99999999999.9900", 99999999999.99, 99999999999.99},
        {-1.005, "-1.01", "-1.0050", -1.01, -1.005},
        {QString("2.675"), "2.68", "2.6750", 2.68, 2.675},
        {7, "7.00", "7.0000", 7.0, 7.0},
    };
    int id = 0;
    for (const Case &c : cases)
        exec(*a, "INSERT INTO N (ID, N2, N4) VALUES (?, ?, ?)", {++id, c.value, c.value});
    const auto back = rows(*a, "SELECT CAST(N2 AS VARCHAR(30)), CAST(N4 AS VARCHAR(30)), N2, N4 FROM N ORDER BY ID");
    ASSERT_EQ(back.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(back[i][0].toString(), cases[i].two) << i;
        EXPECT_EQ(back[i][1].toString(), cases[i].four) << i;
        EXPECT_EQ(back[i][2].toDouble(), cases[i].asTwo) << i;
        EXPECT_EQ(back[i][3].toDouble(), cases[i].asFour) << i;
    }
    // Text that is no number gets the engine's own conversion error.
    EXPECT_THROW(exec(*a, "INSERT INTO N (ID, N2) VALUES (?, ?)", {99, "12x"}), db::DbError);
    // A value too large for the column is refused, not wrapped.
    EXPECT_THROW(exec(*a, "INSERT INTO N (ID, N2) VALUES (?, ?)", {98, 1e17}), db::DbError);
}

TEST_P(TwoDatabases, ColumnTypesRoundTrip)
{
    exec(*a, "CREATE TABLE V (ID BIGINT NOT NULL PRIMARY KEY, C CHAR(5), D DATE, TM TIME, TS TIMESTAMP, "
             "TX BLOB SUB_TYPE TEXT, BN BLOB SUB_TYPE 0, DB DOUBLE PRECISION, SI SMALLINT)");
    const QString longText = QString("Zeile \u00e4\u00f6\u00fc ").repeated(20000);   // several segments
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary += char(i % 256);
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    exec(*a, "INSERT INTO V VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {Q_INT64_C(9000000000000000001), "ab", QDate(1999, 12, 31), QTime(7, 8, 9, 10), stamp, longText,
          binary, 0.125, 32000});
    exec(*a, "INSERT INTO V (ID) VALUES (?)", {1});
    const auto r = rows(*a, "SELECT ID, C, D, TM, TS, TX, BN, DB, SI FROM V ORDER BY ID DESC");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0][0].toLongLong(), Q_INT64_C(9000000000000000001));
    EXPECT_EQ(r[0][1].toString(), "ab   ");   // CHAR keeps its blanks, five characters
    EXPECT_EQ(r[0][2].toDate(), QDate(1999, 12, 31));
    EXPECT_EQ(r[0][3].toTime(), QTime(7, 8, 9, 10));
    EXPECT_EQ(r[0][4].toDateTime(), stamp);
    EXPECT_EQ(r[0][5].toString(), longText);
    EXPECT_EQ(r[0][6].toByteArray(), binary);
    EXPECT_EQ(r[0][7].toDouble(), 0.125);
    EXPECT_EQ(r[0][8].toInt(), 32000);
    for (int c = 1; c < 9; ++c)
        EXPECT_TRUE(r[1][c].isNull()) << c;
    EXPECT_EQ(r[1][2].typeId(), QMetaType::QDate);   // a null keeps its column's type
    // A text longer than its column is refused by the engine, not cut.
    EXPECT_THROW(exec(*a, "INSERT INTO T (ID, V) VALUES (?, ?)", {5, QString(21, 'x')}), db::DbError);
    // ... and so is a longer text in a comparison, rather than matching a cut value.
    exec(*a, "INSERT INTO T (ID, V) VALUES (?, ?)", {6, QString(20, 'y')});
    EXPECT_THROW(rows(*a, "SELECT ID FROM T WHERE V = ?", {QString(21, 'y')}), db::DbError);
}

TEST_P(TwoDatabases, EngineErrorsKeepTheirCodes)
{
    exec(*a, "INSERT INTO T (ID, V) VALUES (?, ?)", {1, "x"});
    try {
        exec(*a, "INSERT INTO T (ID, V) VALUES (?, ?)", {1, "y"});
        FAIL() << "duplicate key accepted";
    } catch (const db::KeyViolation &e) {
        EXPECT_EQ(e.code(), db::KeyViolationCode);
        EXPECT_EQ(e.engineCode(), -803);
        // the user reads the program's words; the engine's stay for the logs
        EXPECT_EQ(e.text(), "Found !\r\nCode already exist.");
        EXPECT_TRUE(e.engineText().contains("violation of PRIMARY or UNIQUE KEY")) << e.engineText().toStdString();
    }
    try {
        exec(*a, "INSERT INTO T (ID, V) VALUES (?, ?)", {2, QVariant()});
        FAIL() << "null accepted";
    } catch (const db::RequiredFieldMissing &e) {
        EXPECT_EQ(e.code(), db::RequiredFieldMissingCode);
        EXPECT_EQ(e.engineCode(), -625);
    }
    try {
        exec(*a, "INSERT INTO NOWHERE (ID) VALUES (1)");
        FAIL() << "unknown table accepted";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.code(), -204);
        EXPECT_EQ(e.engineCode(), -204);
    }
    // Read-only work cannot write.
    Transaction reader({a.get()}, Transaction::Mode::ReadOnly);
    EXPECT_THROW(Statement(*a, reader.handle(), "DELETE FROM T").execute(reader.handle(), {}), db::DbError);
}

TEST_P(TwoDatabases, OneTransactionOverTwoDatabasesIsAtomic)
{
    exec(*b, "INSERT INTO T (ID, V) VALUES (?, ?)", {1, "b"});
    {
        // the second database refuses its row: the first keeps nothing either
        Transaction t({a.get(), b.get()});
        ASSERT_TRUE(t.distributed());
        Statement(*a, t.handle(), "INSERT INTO T (ID, V) VALUES (?, ?)").execute(t.handle(), {1, "a"});
        EXPECT_THROW(Statement(*b, t.handle(), "INSERT INTO T (ID, V) VALUES (?, ?)").execute(t.handle(), {1, "b2"}),
                     db::KeyViolation);
        // leaving the scope rolls both back
    }
    EXPECT_EQ(ids(*a), QStringList());
    EXPECT_EQ(ids(*b), QStringList{"1=b"});

    Transaction t({a.get(), b.get()});
    Statement(*a, t.handle(), "INSERT INTO T (ID, V) VALUES (?, ?)").execute(t.handle(), {1, "a"});
    Statement(*b, t.handle(), "UPDATE T SET V = ? WHERE ID = ?").execute(t.handle(), {"b3", 1});
    t.commit();
    EXPECT_EQ(ids(*a), QStringList{"1=a"});
    EXPECT_EQ(ids(*b), QStringList{"1=b3"});
}

// A row changed by a transaction that ended while this one waited, and two
// transactions waiting for each other's rows. Firebird 3 reports both the
// same way ("deadlock", "update conflicts with concurrent update"), and
// neither the embedded engine nor a server looks for a deadlock between
// waits that have a lock timeout: the two that wait for each other both wait
// the lock wait out. Each text says what happened: the first was not kept
// waiting, the two others were.
TEST_P(TwoDatabases, AWriteMeetingAnotherUsersWriteSaysWhichWay)
{
    db::fb::setLockTimeout(2);
    exec(*a, "INSERT INTO T (ID, V) VALUES (?, ?)", {1, "x"});
    exec(*a, "INSERT INTO T (ID, V) VALUES (?, ?)", {2, "y"});
    Attachment other(paths[0], "SYSDBA", password);
    {
        Transaction holder({a.get()});
        Statement(*a, holder.handle(), "UPDATE T SET V = ? WHERE ID = ?").execute(holder.handle(), {"first", 1});
        QString said;
        std::thread waiter([&] {
            Transaction t({&other});
            try {
                Statement(other, t.handle(), "UPDATE T SET V = ? WHERE ID = ?").execute(t.handle(), {"second", 1});
                said = "changed";
            } catch (const db::DbError &e) {
                said = db::isUpdateConflict(e) ? e.text() : "other: " + e.text();
            }
            t.rollback();
        });
        QThread::msleep(500);
        holder.commit();
        waiter.join();
        EXPECT_TRUE(said.startsWith("Record Changed !\r\nA row of table T was changed by another user"))
            << said.toStdString();
        EXPECT_FALSE(said.contains("waited")) << said.toStdString();
    }
    // opposite order: A takes 1 then 2, the other takes 2 then 1
    Transaction ta({a.get()}), tb({&other});
    Statement(*a, ta.handle(), "UPDATE T SET V = 'a' WHERE ID = 1").execute(ta.handle(), {});
    Statement(other, tb.handle(), "UPDATE T SET V = 'b' WHERE ID = 2").execute(tb.handle(), {});
    QString saidA, saidB;
    std::thread first([&] {
        try {
            Statement(*a, ta.handle(), "UPDATE T SET V = 'a' WHERE ID = 2").execute(ta.handle(), {});
            saidA = "through";
        } catch (const db::DbError &e) {
            saidA = e.text();
        }
    });
    try {
        Statement(other, tb.handle(), "UPDATE T SET V = 'b' WHERE ID = 1").execute(tb.handle(), {});
        saidB = "through";
    } catch (const db::DbError &e) {
        saidB = e.text();
    }
    first.join();
    ta.rollback();
    tb.rollback();
    // neither engine pursues a wait that has a timeout in its deadlock scan
    for (const QString &text : {saidA, saidB})
        if (text != "through")
            EXPECT_TRUE(text.startsWith("Record Locked !\r\nA row of table T is in use by another user. The "
                                        "change waited 2 seconds"))
                << text.toStdString();
    EXPECT_NE(saidA + saidB, "throughthrough");
}

// Two writers in opposite order where one takes its rows with a locking
// read over several rows (SELECT ... WITH LOCK). The engine says "read
// conflicts" there, and a server hands the rows over in batches: the engine
// waits while it fills a batch, and the refusal reaches the program at a
// later fetch that itself takes no time. Both waits ran out, and both texts
// say so (not that the other went through, nor that a row was changed).
TEST_P(TwoDatabases, ALockingReadInADeadlockSaysItsWaitRanOut)
{
    db::fb::setLockTimeout(2);
    for (int id : {1, 2, 3})
        exec(*a, "INSERT INTO T (ID, V) VALUES (?, ?)", {id, "x"});
    Attachment other(paths[0], "SYSDBA", password);
    Transaction ta({a.get()}), tb({&other});
    Statement(*a, ta.handle(), "UPDATE T SET V = 'a' WHERE ID = 1").execute(ta.handle(), {});
    Statement(other, tb.handle(), "UPDATE T SET V = 'b' WHERE ID = 3").execute(tb.handle(), {});
    QString saidA, saidB;
    std::thread first([&] {
        try {
            Statement read(*a, ta.handle(), "SELECT ID FROM T WHERE ID IN (1, 2, 3) WITH LOCK");
            auto cursor = read.open(ta.handle(), {});
            QVariantList row;
            while (cursor->fetch(&row)) {
            }
            saidA = "through";
        } catch (const db::DbError &e) {
            saidA = e.text();
        }
    });
    try {
        Statement(other, tb.handle(), "UPDATE T SET V = 'b' WHERE ID = 1").execute(tb.handle(), {});
        saidB = "through";
    } catch (const db::DbError &e) {
        saidB = e.text();
    }
    first.join();
    ta.rollback();
    tb.rollback();
    for (const QString &text : {saidA, saidB})
        EXPECT_TRUE(text.startsWith("Record Locked !\r\nA row of table T is in use by another user. The change "
                                    "waited 2 seconds"))
            << text.toStdString();
    EXPECT_EQ(ids(*a), (QStringList{"1=x", "2=x", "3=x"}));
}

TEST_P(TwoDatabases, HeldRowFailsAfterTheLockWaitNamingTheTable)
{
    db::fb::setLockTimeout(2);
    exec(*a, "INSERT INTO T (ID, V) VALUES (?, ?)", {1, "x"});
    Transaction holder({a.get()});
    Statement(*a, holder.handle(), "UPDATE T SET V = ? WHERE ID = ?").execute(holder.handle(), {"held", 1});

    Attachment other(paths[0], "SYSDBA", password);
    Transaction waiter({&other});
    QElapsedTimer clock;
    clock.start();
    try {
        Statement(other, waiter.handle(), "UPDATE T SET V = ? WHERE ID = ?").execute(waiter.handle(), {"mine", 1});
        FAIL() << "the held row was changed";
    } catch (const db::LockTimeout &e) {
        EXPECT_EQ(e.table(), "T");
        EXPECT_TRUE(e.text().contains("table T is in use by another user")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("2 seconds")) << e.text().toStdString();
    }
    // it waited for the holder first (the engine counts whole seconds, so
    // a wait of 2 lasts more than one)
    EXPECT_GE(clock.elapsed(), 900);
    waiter.rollback();
    holder.commit();
    EXPECT_EQ(ids(*a), QStringList{"1=held"});
}

TEST(LimboDescription, RoundTripsAndRejectsDamage)
{
    const std::vector<db::LimboPart> parts{{"/data/stock.fdb", 8}, {"/data/app.fdb", 5000000000}};
    EXPECT_EQ(db::limboParts(db::describeLimboParts(parts)), parts);
    QByteArray cut = db::describeLimboParts(parts);
    cut.chop(3);
    EXPECT_TRUE(db::limboParts(cut).empty());
    EXPECT_TRUE(db::limboParts("free text").empty());
}

namespace {

// A child process on the test's databases; a server password reaches it
// through the client library's environment variable, not its command line.
void startChild(QProcess &child, const QStringList &args, const QString &password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty())
        env.insert("ISC_PASSWORD", password);
    child.setProcessEnvironment(env);
    child.start(FB_CHILD, args);
}

// Starts the child, waits for its line, kills it hard.
void runAndKill(const QStringList &args, const QString &expected, const QString &password)
{
    QProcess child;
    startChild(child, args, password);
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
    ASSERT_EQ(QString::fromUtf8(child.readLine()).trimmed(), expected)
        << child.readAllStandardError().toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
}

} // namespace

TEST_P(TwoDatabases, KilledBetweenThePhasesIsCompletedAtTheNextStart)
{
    // killed after every database prepared: the commit had been decided
    runChild({"prepare-kill", paths[0], paths[1]});
    EXPECT_EQ(rows(*a, "SELECT COUNT(*) FROM RDB$TRANSACTIONS WHERE RDB$TRANSACTION_STATE = 1")[0][0].toInt(), 1);
    const QStringList log = db::resolveLimboTransactions(paths, "SYSDBA", password);
    ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].contains("committed")) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(file(0)) && log[0].contains(file(1))) << log[0].toStdString();
    EXPECT_EQ(ids(*a), QStringList{"1=child"});
    EXPECT_EQ(ids(*b), QStringList{"1=child"});
    // nothing left for the next start
    EXPECT_TRUE(db::resolveLimboTransactions(paths, "SYSDBA", password).isEmpty());
}

TEST_P(TwoDatabases, LimboWhoseOtherPartNeverPreparedIsRolledBack)
{
    runChild({"half", paths[0], paths[1]});
    const QStringList log = db::resolveLimboTransactions(paths, "SYSDBA", password);
    ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].contains("rolled back")) << log[0].toStdString();
    EXPECT_EQ(ids(*a), QStringList());
    EXPECT_EQ(ids(*b), QStringList());
}

TEST_P(TwoDatabases, LimboWhoseOtherPartCommittedIsCommitted)
{
    runChild({"commit-one", paths[0], paths[1]});
    EXPECT_EQ(ids(*a), QStringList{"1=child"});   // the first part was committed
    const QStringList log = db::resolveLimboTransactions({paths[1]}, "SYSDBA", password);
    ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].contains("committed")) << log[0].toStdString();
    EXPECT_EQ(ids(*b), QStringList{"1=child"});
}

namespace {

// Rows of the engine's own table of two-phase commit descriptions
// (RDB$TRANSACTIONS) that its index on the transaction number misses.
int transactionRowsMissingFromTheirIndex(const QString &file)
{
    Attachment at(file, "SYSDBA", QString());
    Transaction t({&at}, Transaction::Mode::ReadOnly);
    const auto count = [&](const QString &sql) {
        Statement s(at, t.handle(), sql);
        auto cursor = s.open(t.handle(), {});
        QVariantList row;
        return cursor->fetch(&row) ? row[0].toInt() : -1;
    };
    return count("SELECT COUNT(*) FROM RDB$TRANSACTIONS") -
           count("SELECT COUNT(*) FROM RDB$TRANSACTIONS WHERE RDB$TRANSACTION_ID >= 0 "
                 "PLAN (RDB$TRANSACTIONS INDEX (RDB$INDEX_32))");
}

// What the engine's full validation (gfix -v -full) reports as errors. Its
// summary also counts warnings (pages left orphaned by a killed process,
// which cost only space); those are not errors. Nor are index errors that
// are all rows of RDB$TRANSACTIONS missing from its index: the engine's
// commit of a prepared transaction rewrites that row, and a process killed
// in the middle of it can leave the row's index entry unwritten (found
// before any recovery runs; the row is the engine's, a user may not change
// it, and only a backup and restore rebuilds that index).
QString validationErrors(const QString &file)
{
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start("gfix", {"-v", "-full", "-user", "SYSDBA", file});
    if (!gfix.waitForFinished(60000))
        return "gfix did not finish";
    QString errors;
    int indexErrors = 0;
    static const QRegularExpression indexLine(R"(^\s*Number of index page errors\s*:\s*(\d+))");
    for (const QString &line : QString::fromUtf8(gfix.readAll()).split('\n')) {
        if (!line.contains("error", Qt::CaseInsensitive) || line.startsWith("Summary of validation errors"))
            continue;
        const QRegularExpressionMatch m = indexLine.match(line);
        if (m.hasMatch())
            indexErrors = m.captured(1).toInt();
        else
            errors += line + "\n";
    }
    if (gfix.exitCode() != 0)
        errors += QString("gfix ended with %1").arg(gfix.exitCode());
    if (indexErrors > 0 && indexErrors != transactionRowsMissingFromTheirIndex(file))
        errors += QString("%1 index page errors, not all of them rows of RDB$TRANSACTIONS").arg(indexErrors);
    return errors;
}

// Fresh databases with a table T each, as files under `folder`.
QStringList makeDatabases(const QString &folder, int count, const QString &prefix = QString(),
                          const QString &password = QString())
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = prefix + QDir(folder).absoluteFilePath(QString("part%1.fdb").arg(i));
        Attachment::create(path, "SYSDBA", password);
        Attachment at(path, "SYSDBA", password);
        Transaction t({&at});
        Statement(at, t.handle(), "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20) NOT NULL)")
            .execute(t.handle(), {});
        t.commit();
        paths << path;
    }
    return paths;
}

// After recovery: nothing in limbo, every database readable, the same rows
// in all of them, and the log saying what was done with the row of `id`.
// Gives 1 (committed), 0 (rolled back), -1 (a check failed).
int checkRecovered(const QStringList &paths, const QString &password, int id, bool wasInLimbo,
                   const QStringList &log)
{
    int committed = -2;
    for (const QString &path : paths) {
        EXPECT_TRUE(db::limboTransactionIds(path, "SYSDBA", password).empty()) << path.toStdString();
        QString why;
        int n = -1;
        try {
            Attachment at(path, "SYSDBA", password);
            Transaction t({&at}, Transaction::Mode::ReadOnly);
            Statement s(at, t.handle(), "SELECT COUNT(*) FROM T WHERE ID = ?");
            auto cursor = s.open(t.handle(), {id});
            QVariantList row;
            n = cursor->fetch(&row) ? row[0].toInt() : -1;
        } catch (const db::DbError &e) {
            why = e.text();
        }
        EXPECT_GE(n, 0) << path.toStdString() << ": " << why.toStdString();
        if (committed == -2)
            committed = n;
        EXPECT_EQ(n, committed) << "the parts disagree: " << log.join('\n').toStdString();
        if (n != committed || n < 0)
            return -1;
    }
    if (wasInLimbo) {
        EXPECT_EQ(log.size(), 1) << log.join('\n').toStdString();
        const QString done = committed == 1 ? "completed: committed" : "completed: rolled back";
        EXPECT_TRUE(log.value(0).contains(done)) << log.join('\n').toStdString();
    }
    return committed;
}

// A commit over `count` databases, its process killed before its page
// writes 1, 1 + step, 1 + 2 step ... in turn (one row more each time), each time recovered as the
// next start does: the row is in every database or in none, nothing is left
// in limbo, every database reads; after all the kills every database passes
// the engine's full validation.
void killAtWrites(int count, int step)
{
    testsupport::TestEnv::prepareEngine();
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/kill-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QStringList paths = makeDatabases(dir.path(), count);
    int committed = 0, rolledBack = 0, recovered = 0;
    bool finished = false;
    for (int n = 1; n < 400 && !finished; n += step) {
        SCOPED_TRACE(QString("killed at write %1").arg(n).toStdString());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", WRITE_KILLER);
        env.insert("DRAVLIN_KILL_ARM", dir.filePath("arm"));
        env.insert("DRAVLIN_KILL_AT", QString::number(n));
        env.insert("DRAVLIN_ROW_ID", QString::number(n));
        child.setProcessEnvironment(env);
        child.start(FB_CHILD, QStringList{"commit"} + paths);
        ASSERT_TRUE(child.waitForFinished(60000));
        finished = child.exitStatus() == QProcess::NormalExit;
        if (finished) {
            ASSERT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), "committed")
                << child.readAllStandardError().toStdString();
        }
        bool inLimbo = false;
        for (const QString &p : paths)
            inLimbo = inLimbo || !db::limboTransactionIds(p, "SYSDBA", QString()).empty();
        const QStringList log = db::resolveLimboTransactions(paths, "SYSDBA", QString());
        if (!inLimbo) {
            EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
        }
        const int outcome = checkRecovered(paths, QString(), n, inLimbo, log);
        ASSERT_GE(outcome, 0);
        if (finished) {
            EXPECT_EQ(outcome, 1);
        }
        (outcome == 1 ? committed : rolledBack)++;
        recovered += inLimbo ? 1 : 0;
    }
    EXPECT_TRUE(finished) << "the commit never got through";
    // Kills fell before, inside and after the two phases.
    EXPECT_GT(committed, 1);
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(recovered, 2);
    for (const QString &p : paths)
        EXPECT_EQ(validationErrors(p), QString()) << p.toStdString();
}

} // namespace

// Stock and application, as an adjustment commits.
TEST(KilledCommit, EveryPageWriteOfACommitOverTwoDatabasesRecovers)
{
    killAtWrites(2, 1);
}

// Stock, application and history, as a receiving posting commits; every
// third write, for time.
TEST(KilledCommit, SampledPageWritesOfACommitOverThreeDatabasesRecover)
{
    killAtWrites(3, 3);
}

// The same on a Firebird server: the server itself is killed at every
// third page write of the commit (the client cannot die in the middle of a
// page write), started again, and the databases recovered through it. The
// client never takes a cut commit for rolled back: some were completed. A
// round costs some seconds (a server start and a dozen logins), so the
// kill points are sampled.
TEST(KilledCommit, SampledPageWritesOnAServerRecover)
{
    const int step = 3;
    testsupport::TestEnv::prepareEngine();
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/killsrv-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment extra;
    extra.insert("LD_PRELOAD", WRITE_KILLER);
    extra.insert("DRAVLIN_KILL_ARM", dir.filePath("arm"));
    TestServer server(extra);
    QString reason;
    if (!server.start(&reason))
        FAIL() << "No Firebird server: " << reason.toStdString();
    const QString password = server.password();
    const QStringList paths = makeDatabases(dir.path(), 2, server.prefix(), password);
    int committed = 0, rolledBack = 0, recovered = 0, cutButCommitted = 0;
    bool finished = false;
    const db::Login before = db::adminLogin();
    db::setAdminLogin({"SYSDBA", password});   // the outcome's look at the databases
    for (int n = 1; n < 400 && !finished; n += step) {
        SCOPED_TRACE(QString("server killed at write %1").arg(n).toStdString());
        bool cut = false;
        std::unique_ptr<db::CommitOutcomeUnknown> cutError;
        try {
            Attachment a(paths[0], "SYSDBA", password), b(paths[1], "SYSDBA", password);
            Transaction t({&a, &b});
            for (Attachment *x : {&a, &b})
                Statement(*x, t.handle(), "INSERT INTO T (ID, V) VALUES (?, 'client')").execute(t.handle(), {n});
            QFile arm(dir.filePath("arm"));
            ASSERT_TRUE(arm.open(QIODevice::WriteOnly));
            arm.write(QByteArray::number(n));
            arm.close();
            t.commit();
            finished = true;
            QFile::remove(dir.filePath("arm"));
        } catch (const db::CommitOutcomeUnknown &e) {
            // the server died under the commit, which it may complete when
            // it comes back: never told as rolled back
            cut = true;
            cutError = std::make_unique<db::CommitOutcomeUnknown>(e);
            EXPECT_EQ(e.parts().size(), 2u) << "the transaction's numbers were not kept for the look afterwards";
        } catch (const db::DbError &e) {
            ADD_FAILURE() << "a cut commit was told as a plain failure: " << e.text().toStdString();
        }
        // A commit through with fewer writes leaves the server's killer
        // armed for a later write: that server is replaced too.
        if (finished)
            server.stop();
        ASSERT_TRUE(server.restart(&reason)) << reason.toStdString();
        // A server started again may refuse the first attachments for a moment.
        for (const QString &p : paths) {
            QElapsedTimer waited;
            waited.start();
            for (;;) {
                try {
                    Attachment probe(p, "SYSDBA", password);
                    break;
                } catch (const db::DbError &e) {
                    ASSERT_LT(waited.elapsed(), 30000) << e.text().toStdString();
                    QThread::msleep(200);
                }
            }
        }
        bool inLimbo = false;
        for (const QString &p : paths)
            inLimbo = inLimbo || !db::limboTransactionIds(p, "SYSDBA", password).empty();
        const QStringList log = db::resolveLimboTransactions(paths, "SYSDBA", password);
        const int outcome = checkRecovered(paths, password, n, inLimbo, log);
        ASSERT_GE(outcome, 0);
        if (finished) {
            EXPECT_EQ(outcome, 1);
        }
        (outcome == 1 ? committed : rolledBack)++;
        recovered += inLimbo ? 1 : 0;
        cutButCommitted += cut && outcome == 1 ? 1 : 0;
        if (cutError) {
            // what every run tells of its cut commit, learned from the
            // databases once they answer, is what they hold
            EXPECT_EQ(db::learnOutcome(*cutError, 10),
                      outcome == 1 ? db::CommitOutcome::Committed : db::CommitOutcome::RolledBack);
            const db::RunOutcome told = db::failedRun(*cutError, "Done !", "Update", 10);
            EXPECT_EQ(told.message.contains("roll back"), outcome != 1) << told.message.toStdString();
            EXPECT_EQ(told.logWord, outcome == 1 ? "Update" : "Roll Back");
        }
    }
    db::setAdminLogin(before);
    EXPECT_TRUE(finished) << "the commit never got through";
    EXPECT_GT(committed, 0);
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(recovered, 0) << "no kill fell between the phases";
    // the commits a roll-back message made clerks key again
    EXPECT_GT(cutButCommitted, 0) << "no cut commit was completed by the server";
}


// A start after a hung process waits only the engine wait, says which
// process holds the engine, and ends.
TEST(EngineWait, AStartBehindAHungProcessSaysSoAndEnds)
{
    testsupport::TestEnv::prepareEngine();
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/hung-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString file = makeDatabases(dir.path(), 1).value(0);
    HungHolder holder;
    ASSERT_TRUE(holder.start(dir.path(), file)) << "the holder never reached its first write";

    QProcess start;
    start.start(FB_CHILD, {"open", "2", file});
    const bool ended = start.waitForFinished(30000);
    const QString pid = holder.pid();
    ASSERT_TRUE(ended) << "the start waited for ever";
    EXPECT_EQ(start.exitCode(), 1);
    const QString said = QString::fromUtf8(start.readAllStandardOutput());
    EXPECT_TRUE(said.contains("did not answer within 2 seconds")) << said.toStdString();
    EXPECT_TRUE(said.contains("fb_child (process " + pid + ")")) << said.toStdString();
    if (start.state() != QProcess::NotRunning) {
        start.kill();
        start.waitForFinished();
    }
}

// A start over three databases behind a hung process waits the start's one
// bound in all (not the engine wait once per database) and says what it is.
TEST(EngineWait, AStartOverSeveralDatabasesWaitsItsOneBoundInAll)
{
    testsupport::TestEnv::prepareEngine();
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/hung-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QStringList files = makeDatabases(dir.path(), 3);
    HungHolder holder;
    ASSERT_TRUE(holder.start(dir.path(), files[0])) << "the holder never reached its first write";

    QElapsedTimer clock;
    clock.start();
    QProcess start;
    start.start(FB_CHILD, QStringList{"start", "4"} + files);
    ASSERT_TRUE(start.waitForFinished(120000)) << "the start waited for ever";
    EXPECT_LT(clock.elapsed(), 15000) << "the engine wait (30 s) was waited per database";
    EXPECT_EQ(start.exitCode(), 1);
    const QString said = QString::fromUtf8(start.readAllStandardOutput());
    EXPECT_TRUE(said.contains("the start's 4 seconds (START_WAIT)")) << said.toStdString();
}

// A connection a window holds (its data modules keep the handle) across a
// restart of the server: a read works again at once on the same handle, a
// write that met the lost connection says so plainly and the next one goes
// through, a transaction begun afterwards works, and no committed row is lost.
TEST(ServerRestart, AConnectionHeldAcrossARestartWorksAgainWithNothingLost)
{
    testsupport::TestEnv::prepareEngine();
    TestServer server;
    QString reason;
    if (!server.start(&reason))
        FAIL() << "No Firebird server: " << reason.toStdString();
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/restart-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString path = makeDatabases(dir.path(), 1, server.prefix(), server.password()).value(0);
    const db::Database held = db::connectDirect("CoHeldAcrossRestart", path, {"SYSDBA", server.password()});
    for (int id : {1, 2, 3})
        db::exec(held, "INSERT INTO T (ID, V) VALUES (?, 'before')", {id});
    const auto restart = [&] {
        server.stop();
        ASSERT_TRUE(server.restart(&reason)) << reason.toStdString();
    };

    restart();
    EXPECT_EQ(db::scalar(held, "SELECT COUNT(*) FROM T").toInt(), 3) << "a read goes through on the same handle";

    restart();
    try {
        db::exec(held, "INSERT INTO T (ID, V) VALUES (4, 'after')");
        ADD_FAILURE() << "a write on the lost connection passed for done";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.text().startsWith("The connection to the database server was lost")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("this change was not made: please make it again")) << e.text().toStdString();
    }
    db::exec(held, "INSERT INTO T (ID, V) VALUES (4, 'after')");

    restart();
    {
        db::Transaction tx(held);
        db::exec(held, "INSERT INTO T (ID, V) VALUES (5, 'after')");
        tx.commit();
    }
    EXPECT_TRUE(held.isOpen());
    EXPECT_EQ(db::scalar(held, "SELECT LIST(ID, ',') FROM (SELECT ID FROM T ORDER BY ID)").toString(), "1,2,3,4,5");
    db::disconnect("CoHeldAcrossRestart");
}

TEST_P(TwoDatabases, SigtermEndsTheProgramCleanly)
{
    QProcess child;
    startChild(child, {"sigterm", paths[0]}, password);
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
    ASSERT_EQ(QString::fromUtf8(child.readLine()).trimmed(), "ready");
    ::kill(pid_t(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), "ended cleanly");
    EXPECT_EQ(ids(*a), QStringList());   // its open work was rolled back
}

// A program that ends with its connections still open, held by static
// objects that outlive the engine's own clean-up, and work uncommitted on
// them: every way out ends normally, and the open work is rolled back.
TEST_P(TwoDatabases, AProgramEndingWithItsConnectionsOpenEndsNormallyByEveryWayOut)
{
    a.reset();
    b.reset();
    for (const bool bounded : {false, true}) {
        for (const char *how : {"return", "exit", "exit-after-app", "thread-exit"}) {
            SCOPED_TRACE(std::string(how) + (bounded ? ", exit bounded" : ""));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (!password.isEmpty())
                env.insert("ISC_PASSWORD", password);
            if (bounded)
                env.insert("DRAVLIN_BOUND_EXIT", "1");
            child.setProcessEnvironment(env);
            child.start(FB_CHILD, {"leave-open", how, paths[0], paths[1]});
            ASSERT_TRUE(child.waitForFinished(60000));
            const QString err = QString::fromUtf8(child.readAllStandardError());
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
            EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), "left open") << err.toStdString();
        }
    }
    a = std::make_unique<Attachment>(paths[0], "SYSDBA", password);
    b = std::make_unique<Attachment>(paths[1], "SYSDBA", password);
    EXPECT_EQ(ids(*a), QStringList());
    EXPECT_EQ(ids(*b), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Firebird, TwoDatabases, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const ::testing::TestParamInfo<Mode> &info) {
                             return info.param == Mode::Embedded ? "Embedded" : "Server";
                         });
