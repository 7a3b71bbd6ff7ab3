// Firebird's own client interface under the dataset layer, on real
// databases, embedded and through a Firebird server started here on a free
// loopback port: values, error codes, one transaction over two databases,
// the bounded lock wait, limbo recovery after a killed process, and the end
// of the program on SIGTERM.
#include "platform/db/FbClient.h"
#include "platform/db/Limbo.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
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

// A Firebird server (Debian's firebird3.0-server) of this test's own: its
// root folder with a security database holding SYSDBA with a password made
// up here, listening on a free port of 127.0.0.1 only.
class TestServer {
public:
    ~TestServer() { stop(); }

    bool start(QString *reason)
    {
        if (m_process)
            return true;
        const QString server = "/usr/sbin/firebird", isql = "/usr/bin/isql-fb";
        const QString system = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
        for (const QString &f : {server, isql, system + "/plugins/libEngine12.so"}) {
            if (!QFileInfo::exists(f)) {
                *reason = f + " is missing (packages firebird3.0-server, firebird3.0-utils)";
                return false;
            }
        }
        m_port = freePort();
        if (m_port <= 0) {
            *reason = "no free port on 127.0.0.1";
            return false;
        }
        m_dir = std::make_unique<QTemporaryDir>(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/fbserver-XXXXXX");
        const QString root = m_dir->path();
        for (const char *entry : {"plugins", "intl", "UDF", "plugins.conf", "firebird.msg"})
            QFile::link(system + "/" + entry, root + "/" + entry);
        QDir().mkpath(root + "/lock");
        QFile conf(root + "/firebird.conf");
        conf.open(QIODevice::WriteOnly);
        conf.write(QString("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nServerMode = Super\n"
                           "SecurityDatabase = %2/security3.fdb\nAuthServer = Srp\nUserManager = Srp\n")
                       .arg(m_port)
                       .arg(root)
                       .toUtf8());
        conf.close();
        m_password = "T" + QString::number(QRandomGenerator::global()->generate64(), 36);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", root);
        env.insert("FIREBIRD_LOCK", root + "/lock");
        env.remove("ISC_USER");
        env.remove("ISC_PASSWORD");
        QProcess security;
        security.setProcessEnvironment(env);
        security.start(isql, {"-q"});
        security.write(QString("CREATE DATABASE '%1/security3.fdb' USER 'SYSDBA';\n"
                               "CREATE USER SYSDBA PASSWORD '%2' USING PLUGIN Srp;\nCOMMIT;\n")
                           .arg(root, m_password)
                           .toUtf8());
        security.closeWriteChannel();
        if (!security.waitForFinished(60000) || !QFileInfo::exists(root + "/security3.fdb")) {
            *reason = "cannot create the server's security database: " + security.readAllStandardError();
            return false;
        }
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(env);
        m_process->setProcessChannelMode(QProcess::ForwardedChannels);
        m_process->start(server, {});
        if (!m_process->waitForStarted()) {
            *reason = "cannot start " + server;
            m_process.reset();
            return false;
        }
        for (int i = 0; i < 150 && !accepting(); ++i)
            QThread::msleep(100);
        if (!accepting()) {
            *reason = "the server does not listen on port " + QString::number(m_port);
            stop();
            return false;
        }
        return true;
    }

    void stop()
    {
        if (!m_process)
            return;
        ::kill(pid_t(m_process->processId()), SIGTERM);
        if (!m_process->waitForFinished(20000))
            m_process->kill();
        m_process->waitForFinished();
        m_process.reset();
    }

    QString prefix() const { return QString("127.0.0.1/%1:").arg(m_port); }
    const QString &password() const { return m_password; }

private:
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = -1;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }
    bool accepting() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_password;
};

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
                GTEST_SKIP() << "No Firebird server for the server-mode tests: " << reason.toStdString();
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
        EXPECT_TRUE(e.text().contains("violation of PRIMARY or UNIQUE KEY")) << e.text().toStdString();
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

INSTANTIATE_TEST_SUITE_P(Firebird, TwoDatabases, ::testing::Values(Mode::Embedded, Mode::Server),
                         [](const ::testing::TestParamInfo<Mode> &info) {
                             return info.param == Mode::Embedded ? "Embedded" : "Server";
                         });
