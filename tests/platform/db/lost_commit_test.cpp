// A commit cut by the death of the database server, and the rows a cut-off
// commit leaves: the commit's failure never passes for a roll-back (the
// server may complete it when it comes back; the server kill itself is in
// fbclient_test), and a read that meets such a row completes that commit
// and reads on (after rows already handed out, too), or fails with the
// program's own text.
#include "platform/db/FbClient.h"
#include "platform/db/Limbo.h"
#include "platform/db/LostCommit.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/db/Table.h"
#include "tests/support/TestEnv.h"
#include "tests/support/StallingRelay.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <atomic>
#include <optional>
#include <poll.h>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <firebird/Interface.h>

namespace {

using testsupport::TestServer;

// Fresh databases with a table T each, under `folder` (on a server when
// `prefix` names one).
QStringList makeTables(const QString &folder, int count, const QString &prefix, const QString &password)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = prefix + QDir(folder).absoluteFilePath(QString("lost%1.fdb").arg(i));
        db::fb::Attachment::create(path, "SYSDBA", password);
        db::fb::Attachment at(path, "SYSDBA", password);
        db::fb::Transaction t({&at});
        db::fb::Statement(at, t.handle(), "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20) NOT NULL)")
            .execute(t.handle(), {});
        t.commit();
        paths << path;
    }
    return paths;
}

} // namespace

// Only a failure that leaves the outcome open is said to be one: a lost
// connection, or anything after every database prepared. A refusal before
// that (a key, a conflict) was rolled back everywhere.
TEST(LostCommit, AFailureIsOfUnknownOutcomeWhenTheConnectionWentOrEveryPartHadPrepared)
{
    const db::DbError lost("Error reading data from the connection.", -902, -902, 335544726L);
    const db::DbError shutdown("connection shutdown", -902, -902, 335544856L);
    const db::DbError key("violation of PRIMARY or UNIQUE KEY constraint \"T_PK\"", -803, -803, 335544665L);
    struct Case {
        bool prepared;
        const db::DbError &cause;
        bool unknown;
    };
    for (const Case &c : {Case{false, lost, true}, Case{false, shutdown, true}, Case{false, key, false},
                          Case{true, key, true}, Case{true, lost, true}}) {
        SCOPED_TRACE(c.cause.text().toStdString() + (c.prepared ? " after the prepare" : " before it"));
        EXPECT_EQ(db::commitOutcomeUnknown(c.prepared, c.cause), c.unknown);
    }
    const db::CommitOutcomeUnknown unknown(lost);
    EXPECT_FALSE(unknown.text().contains("roll back")) << unknown.text().toStdString();
    EXPECT_FALSE(unknown.text().contains("Error reading data")) << unknown.text().toStdString();
}

namespace {

enum class Where { Embedded, Server };

TestServer &limboServer()
{
    static TestServer server;
    return server;
}

// The engine a parameterised test runs on: the embedded one, or the test
// server started (once) with the prefix of its databases' paths and its
// administrator's password. False, with the reason as a failure, when no
// server starts.
bool startEngine(Where where, QString *prefix, QString *password)
{
    testsupport::TestEnv::prepareEngine();
    if (where != Where::Server)
        return true;
    QString reason;
    if (!limboServer().start(&reason)) {
        ADD_FAILURE() << "No Firebird server: " << reason.toStdString();
        return false;
    }
    *prefix = limboServer().prefix();
    *password = limboServer().password();
    return true;
}

// Two databases on which a killed process left a row of a distributed
// transaction prepared (in limbo), after rows committed before it.
class LimboRows : public ::testing::TestWithParam<Where> {
protected:
    void SetUp() override
    {
        QString prefix;
        ASSERT_TRUE(startEngine(GetParam(), &prefix, &password));
        before = db::adminLogin();
        db::setAdminLogin({"SYSDBA", password});
        QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
        dir = std::make_unique<QTemporaryDir>(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/limborows-XXXXXX");
        ASSERT_TRUE(dir->isValid());
        paths = makeTables(dir->path(), 2, prefix, password);
        {
            // rows 0 and 2 committed first: the scan meets them before the
            // row the child leaves (its ID is 1), stored after them
            db::fb::Attachment at(paths[0], "SYSDBA", password);
            db::fb::Transaction t({&at});
            db::fb::Statement insert(at, t.handle(), "INSERT INTO T (ID, V) VALUES (?, 'before')");
            insert.execute(t.handle(), {0});
            insert.execute(t.handle(), {2});
            t.commit();
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!password.isEmpty())
            env.insert("ISC_PASSWORD", password);
        child.setProcessEnvironment(env);
        child.start(FB_CHILD, {"prepare-kill", paths[0], paths[1]});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
        ASSERT_EQ(QString::fromUtf8(child.readLine()).trimmed(), "prepared");
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        ASSERT_EQ(db::limboTransactionIds(paths[0], "SYSDBA", password).size(), 1u);
    }
    void TearDown() override
    {
        for (const char *name : {"CoLimboRowsA", "CoLimboRowsB"})
            db::disconnect(name);
        db::setAdminLogin(before);
        db::setLockTimeout(10);
    }

    std::unique_ptr<QTemporaryDir> dir;
    QStringList paths;
    QString password;
    db::Login before;
};

} // namespace

// A cursor in a posting's transaction whose first rows were handed out
// before it met the row in limbo: the interrupted commit is completed (it
// was decided: both parts prepared) and the read goes on with the rows it
// had not handed out yet, each row once.
TEST_P(LimboRows, ACursorMeetingARowInLimboAfterItsFirstRowCompletesTheCommitAndReadsOn)
{
    const db::Database a = db::connectDirect("CoLimboRowsA", paths[0], {"SYSDBA", password});
    const db::Database b = db::connectDirect("CoLimboRowsB", paths[1], {"SYSDBA", password});
    db::Transaction tx({a, b});
    QStringList read;
    try {
        // the table's own order: the rows as they are stored
        db::detail::Select rows(a, "SELECT ID, V FROM T");
        while (rows.next())
            read << rows.value(0).toString() + "=" + rows.value(1).toString();
    } catch (const db::DbError &e) {
        FAIL() << "the read failed: " << e.text().toStdString();
    }
    read.sort();
    EXPECT_EQ(read, (QStringList{"0=before", "1=child", "2=before"}));
    tx.commit();
    EXPECT_TRUE(db::limboTransactionIds(paths[0], "SYSDBA", password).empty());
    EXPECT_EQ(db::scalar(b, "SELECT COUNT(*) FROM T WHERE ID = 1").toInt(), 1) << "the parts disagree";
}

// Asking what became of a cut commit touches none of its parts: a look at a
// part in limbo (twice, as a run waiting for the server does) leaves it
// prepared in every database for the recovery, which then completes it and
// the run is told it committed. (A look that reconnected the part and let
// it go had the server undo it while the other database kept its commit.)
TEST_P(LimboRows, LookingAtACutCommitLeavesItsPreparedPartsForTheRecovery)
{
    std::vector<db::LimboPart> parts;
    for (const QString &path : paths) {
        const std::vector<qint64> ids = db::limboTransactionIds(path, "SYSDBA", password);
        ASSERT_EQ(ids.size(), 1u);
        parts.push_back({path, ids.front()});
    }
    for (int look = 0; look < 2; ++look)
        EXPECT_EQ(db::transactionFate(parts, true, "SYSDBA", password), db::TransactionFate::Open);
    for (const QString &path : paths)
        EXPECT_EQ(db::limboTransactionIds(path, "SYSDBA", password).size(), 1u) << "a look undid a prepared part";
    const db::CommitOutcomeUnknown cut(db::DbError("Error reading data from the connection.", -902, -902, 335544726L),
                                       parts, true);
    EXPECT_EQ(db::learnOutcome(cut, 5), db::CommitOutcome::Committed);
    const db::Database b = db::connectDirect("CoLimboRowsB", paths[1], {"SYSDBA", password});
    EXPECT_EQ(db::scalar(b, "SELECT COUNT(*) FROM T WHERE ID = 1").toInt(), 1) << "the parts disagree";
}

// A row in limbo whose commit cannot be completed now (its other database
// is gone, so nothing says whether it was to be committed): the read fails
// with the program's own text, not the engine's.
TEST_P(LimboRows, ARowInLimboThatCannotBeCompletedFailsWithTheProgramsOwnText)
{
    db::setLockTimeout(1);   // the wait for another process completing it
    ASSERT_TRUE(QFile::rename(db::parseConnectText(paths[1]).path, dir->filePath("moved.fdb")));
    const db::Database a = db::connectDirect("CoLimboRowsA", paths[0], {"SYSDBA", password});
    try {
        db::detail::Select rows(a, "SELECT ID, V FROM T");
        while (rows.next()) {
        }
        ADD_FAILURE() << "a row in limbo was read past";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.text().startsWith("Record In Use !\r\n")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("limbo")) << e.text().toStdString();
    }
}

// A window that says a write was rolled back says so of a refused or
// failed write, never of a commit whose outcome is not known.
TEST(LostCommit, OnlyAWriteKnownRolledBackIsToldSo)
{
    const db::DbError refused("violation of FOREIGN KEY", -530, -530);
    EXPECT_EQ(db::RolledBackText(refused), "violation of FOREIGN KEY\r\nThe database will be roll back.");
    EXPECT_EQ(db::RolledBackText(std::runtime_error("disk full")), "disk full\r\nThe database will be roll back.");
    const db::CommitOutcomeUnknown cut(db::DbError("Error reading data from the connection.", -902, -902));
    EXPECT_EQ(db::RolledBackText(cut), cut.text());
    EXPECT_FALSE(db::RolledBackText(cut).contains("roll back"));
}

// A commit whose connection was cut is told as the databases tell it once
// they answer: the transaction's number in each database, kept before the
// commit, says what became of it there. Committed (every part had prepared,
// the engine marks it committed): the run's own text after a line saying so,
// its own log word. Left active by a process that is gone: rolled back, the
// roll-back line and "Roll Back". Nothing that tells (databases out of reach;
// a lone database's transaction the engine undid, which it marks committed
// too): not known, with neither a roll-back nor the run's count.
TEST(LostCommit, ACutCommitIsToldAsTheDatabasesTellIt)
{
    testsupport::TestEnv::prepareEngine();
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/outcome-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QStringList paths = makeTables(dir.path(), 2, QString(), QString());
    const db::DbError lost("Error reading data from the connection.", -902, -902, 335544726L);
    const QString done = "Processing Completed !\r\n40 record updated !";

    std::vector<db::LimboPart> parts;
    {
        db::fb::Attachment a(paths[0], "SYSDBA", QString()), b(paths[1], "SYSDBA", QString());
        db::fb::Transaction t({&a, &b});
        for (db::fb::Attachment *x : {&a, &b})
            db::fb::Statement(*x, t.handle(), "INSERT INTO T (ID, V) VALUES (10, 'run')").execute(t.handle(), {});
        parts = t.partNumbers();
        t.commit();
    }
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_GT(parts[0].id, 0);
    EXPECT_GT(parts[1].id, 0);
    const db::CommitOutcomeUnknown kept(lost, parts, true);
    EXPECT_EQ(db::learnOutcome(kept, 0), db::CommitOutcome::Committed);
    const db::RunOutcome keptTold = db::failedRun(kept, done, "Update", 0);
    EXPECT_EQ(keptTold.outcome, db::CommitOutcome::Committed);
    EXPECT_TRUE(keptTold.message.endsWith("\r\n" + done)) << keptTold.message.toStdString();
    EXPECT_TRUE(keptTold.message.contains("Do not run it again")) << keptTold.message.toStdString();
    EXPECT_EQ(keptTold.logWord, "Update");

    // a process that died with its transaction open (its commit never began)
    QProcess child;
    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    childEnv.insert("DRAVLIN_TELL_ID", "1");
    child.setProcessEnvironment(childEnv);
    child.start(FB_CHILD, {"sigterm", paths[0]});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
    ASSERT_EQ(QString::fromUtf8(child.readLine()).trimmed(), "ready");
    while (!child.canReadLine())
        ASSERT_TRUE(child.waitForReadyRead(10000));
    const qint64 childId = QString::fromUtf8(child.readLine()).trimmed().toLongLong();
    ASSERT_GT(childId, 0);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    const db::CommitOutcomeUnknown undone(lost, {{paths[0], childId}}, false);
    const db::RunOutcome undoneTold = db::failedRun(undone, done, "Update", 0);
    EXPECT_EQ(undoneTold.outcome, db::CommitOutcome::RolledBack);
    EXPECT_TRUE(undoneTold.message.endsWith("\r\nThe database will be roll back.")) << undoneTold.message.toStdString();
    EXPECT_FALSE(undoneTold.message.contains("record updated")) << undoneTold.message.toStdString();
    EXPECT_EQ(undoneTold.logWord, "Roll Back");

    const auto notKnown = [&](const db::CommitOutcomeUnknown &cut) {
        const db::RunOutcome told = db::failedRun(cut, done, "Update", 0);
        EXPECT_EQ(told.outcome, db::CommitOutcome::NotKnown);
        EXPECT_TRUE(told.message.startsWith("Outcome Not Known !\r\n")) << told.message.toStdString();
        EXPECT_FALSE(told.message.contains("roll back")) << told.message.toStdString();
        EXPECT_FALSE(told.message.contains("record updated")) << told.message.toStdString();
        EXPECT_EQ(told.logWord, "Not Known");
    };
    // the databases cannot be reached
    std::vector<db::LimboPart> gone = parts;
    for (db::LimboPart &p : gone)
        p.path = dir.filePath("moved-") + QFileInfo(p.path).fileName();
    notKnown(db::CommitOutcomeUnknown(lost, gone, true));
    // one database's transaction the engine undid reads as committed
    qint64 single = 0;
    {
        db::fb::Attachment a(paths[0], "SYSDBA", QString());
        db::fb::Transaction t({&a});
        db::fb::Statement(a, t.handle(), "INSERT INTO T (ID, V) VALUES (11, 'run')").execute(t.handle(), {});
        single = t.id();
        t.rollback();
    }
    notKnown(db::CommitOutcomeUnknown(lost, {{paths[0], single}}, false));

    // a failure that is no cut commit was rolled back, without asking
    const db::RunOutcome refused = db::failedRun(db::DbError("violation of FOREIGN KEY", -530, -530), "x", "Update", 0);
    EXPECT_EQ(refused.message, "violation of FOREIGN KEY\r\nThe database will be roll back.");
    EXPECT_EQ(refused.logWord, "Roll Back");
}

// The engine's failures to read or write its own files are told in the
// program's words, saying nothing was kept and what to do: a disk full as
// such, any other failure of the disk or files as a disk error; a database
// file that is not there keeps the engine's words (a wrong path). The
// engine's failures are made as it reports them.
TEST(LostCommit, TheEnginesFileFailuresAreToldInTheProgramsWords)
{
    testsupport::TestEnv::prepareEngine();
    struct Case {
        const char *name;
        ISC_STATUS code;
        ISC_STATUS systemError;
        const QString *told;   // null: the engine's own words
    };
    const Case cases[] = {
        {"write, disk full", isc_io_write_err, ENOSPC, &db::DiskFullText},
        {"extend, disk full", isc_io_error, ENOSPC, &db::DiskFullText},
        {"sort file, disk full", isc_sort_err, ENOSPC, &db::DiskFullText},
        {"read, bad sector", isc_io_read_err, EIO, &db::DiskErrorText},
        {"open, no such file", isc_io_open_err, ENOENT, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Firebird::IStatus *status = Firebird::fb_get_master_interface()->getStatus();
        const ISC_STATUS errors[] = {isc_arg_gds, isc_io_error, isc_arg_string, ISC_STATUS(intptr_t("write")),
                                     isc_arg_string, ISC_STATUS(intptr_t("/data/stk.fdb")), isc_arg_gds, c.code,
                                     isc_arg_unix, c.systemError, isc_arg_end};
        status->setErrors(errors);
        try {
            db::fb::raise(status);
        } catch (const db::DbError &e) {
            if (c.told)
                EXPECT_EQ(e.text(), *c.told);
            else
                EXPECT_TRUE(e.text().contains("/data/stk.fdb")) << e.text().toStdString();
        }
        status->dispose();
    }
    EXPECT_TRUE(db::DiskFullText.startsWith("Disk Full !\r\n"));
    EXPECT_TRUE(db::DiskFullText.contains("nothing of it was kept"));
}

// The client library's texts for a server out of reach never reach a user:
// the program's words say what happened and what to do.
TEST(LostCommit, AServerOutOfReachIsToldInTheProgramsWords)
{
    testsupport::TestEnv::prepareEngine();
    // nothing listens on port 1 of this machine
    try {
        db::fb::Attachment a("127.0.0.1/1:/nowhere/none.fdb", "SYSDBA", "x");
        FAIL() << "a connection was made";
    } catch (const db::ServerConnectionError &e) {
        EXPECT_EQ(e.kind(), db::ServerConnectionError::Kind::Unreachable);
        EXPECT_EQ(e.text(), db::ServerUnreachableText);
        EXPECT_TRUE(e.text().contains("administrator")) << e.text().toStdString();
        EXPECT_TRUE(e.engineText().contains("Unable to complete network request")) << e.engineText().toStdString();
    } catch (const db::DbError &e) {
        FAIL() << "the library's own text: " << e.text().toStdString();
    }
}


// A call on a network that stops passing data ends within the network bound
// and a few seconds with the program's words, not after as long as the
// network hangs: every call into the client library that waits on the
// server (attach, transaction start, prepare, execute, fetch, info, commit,
// rollback, detach), whether the server's port is closed too, still takes
// connections that pass nothing, or takes new ones that pass while the old
// ones stall. A server that is merely busy (the port answering, the call's
// statement running) is waited for. The server's own connections are
// untouched.
TEST(LostCommit, ACallOnASilentNetworkEndsAfterTheBoundInTheProgramsWords)
{
    using Fault = testsupport::StallingRelay::Fault;
    testsupport::TestEnv::prepareEngine();
    TestServer &server = limboServer();
    QString reason;
    ASSERT_TRUE(server.start(&reason)) << "No Firebird server: " << reason.toStdString();
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/silent-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString path = makeTables(dir.path(), 1, server.prefix(), server.password()).front();
    const int serverPort = server.prefix().section('/', 1).section(':', 0, 0).toInt();
    constexpr int Bound = 2;
    db::fb::setNetworkWait(Bound);

    enum class Call { Attach, Start, Prepare, Execute, Fetch, Info, Commit, Rollback, Detach };
    struct Case {
        const char *name;
        Fault fault;
        Call call;
    };
    const Case cases[] = {
        {"execute, port closed", Fault::PortClosed, Call::Execute},
        {"execute, old connections stall", Fault::OldConnectionsStall, Call::Execute},
        {"attach, nothing passes", Fault::NothingPasses, Call::Attach},
        {"transaction start, nothing passes", Fault::NothingPasses, Call::Start},
        {"prepare, nothing passes", Fault::NothingPasses, Call::Prepare},
        {"execute, nothing passes", Fault::NothingPasses, Call::Execute},
        {"fetch, nothing passes", Fault::NothingPasses, Call::Fetch},
        {"info, nothing passes", Fault::NothingPasses, Call::Info},
        {"commit, nothing passes", Fault::NothingPasses, Call::Commit},
        {"rollback, nothing passes", Fault::NothingPasses, Call::Rollback},
        {"detach, nothing passes", Fault::NothingPasses, Call::Detach},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StallingRelay relay(serverPort);
        const QString relayed = QString("127.0.0.1/%1:%2").arg(relay.port()).arg(db::parseConnectText(path).path);
        std::optional<db::fb::Attachment> a;
        if (c.call != Call::Attach)
            a.emplace(relayed, "SYSDBA", server.password());
        std::optional<db::fb::Transaction> t;
        std::optional<db::fb::Statement> insert, select;
        if (a && c.call != Call::Start && c.call != Call::Detach) {
            t.emplace(std::vector<db::fb::Attachment *>{&*a});
            insert.emplace(*a, t->handle(), "INSERT INTO T (ID, V) VALUES (?, 'relayed')");
            select.emplace(*a, t->handle(), "SELECT ID FROM T");
            insert->execute(t->handle(), {1});   // the network passes data
        }
        relay.fail(c.fault);
        QElapsedTimer waited;
        waited.start();
        std::optional<QString> failure;   // the text the call failed with
        bool programsWords = false;
        try {
            switch (c.call) {
            case Call::Attach: a.emplace(relayed, "SYSDBA", server.password()); break;
            case Call::Start: t.emplace(std::vector<db::fb::Attachment *>{&*a}); break;
            case Call::Prepare: db::fb::Statement(*a, t->handle(), "SELECT V FROM T WHERE ID > ?"); break;
            case Call::Execute: insert->execute(t->handle(), {2}); break;
            case Call::Fetch: {
                QVariantList row;
                for (auto cursor = select->open(t->handle(), {}); cursor->fetch(&row);) {
                }
                break;
            }
            case Call::Info: t->id(); break;
            case Call::Commit: t->commit(); break;
            case Call::Rollback: t->rollback(); break;
            case Call::Detach: a->detach(); break;
            }
        } catch (const db::CommitOutcomeUnknown &e) {
            failure = e.text();
            programsWords = c.call == Call::Commit;   // sent, its answer lost
        } catch (const db::ServerConnectionError &e) {
            failure = e.text();
            programsWords = e.kind() == db::ServerConnectionError::Kind::Silent ||
                            (c.call == Call::Attach && e.kind() != db::ServerConnectionError::Kind::Unreachable);
        } catch (const db::DbError &e) {
            failure = e.text();
        }
        const qint64 took = waited.elapsed();
        EXPECT_LT(took, (Bound + 5) * 1000) << "the call waited past the bound";
        if (c.call == Call::Rollback || c.call == Call::Detach) {
            EXPECT_FALSE(failure) << failure->toStdString();   // the handle is let go of
        } else {
            ASSERT_TRUE(failure) << "a call went through a silent network";
            EXPECT_TRUE(programsWords) << "not in the program's words: " << failure->toStdString();
        }
        // let go of what is left on the shut connection
        select.reset();
        insert.reset();
        t.reset();
        a.reset();
    }

    // A server running the call's statement longer than the bound, its
    // port answering, is busy: the call is waited for.
    {
        testsupport::StallingRelay relay(serverPort);
        const QString relayed = QString("127.0.0.1/%1:%2").arg(relay.port()).arg(db::parseConnectText(path).path);
        db::fb::Attachment a(relayed, "SYSDBA", server.password());
        db::fb::Transaction t({&a});
        db::fb::Statement busy(a, t.handle(),
                               "EXECUTE BLOCK AS DECLARE S TIMESTAMP; BEGIN S = CURRENT_TIMESTAMP; "
                               "WHILE (DATEDIFF(MILLISECOND FROM S TO CAST('NOW' AS TIMESTAMP)) < 5000) DO S = S; END");
        QElapsedTimer waited;
        waited.start();
        EXPECT_NO_THROW(busy.execute(t.handle(), {}));
        EXPECT_GE(waited.elapsed(), 4500);
        t.commit();
    }
    db::fb::setNetworkWait(60);
    // the server itself answers on
    db::fb::Attachment direct(path, "SYSDBA", server.password());
}

// A connection given up as silent while its server still answers (a router
// that lost it: the server hears nothing of the loss) lets go of what it
// held there, and so does every other connection of the program to that
// server (their sockets are shut with it): a row written by the stalled
// call's connection, by another connection of the run waiting idle on the
// same database (a store's mark, say), or by one on another database of
// that server, is free for the next writer at once, not after the lock
// timeout (nor after the server's keepalive).
TEST(LostCommit, AConnectionGivenUpAsSilentLetsGoOfItsRows)
{
    testsupport::TestEnv::prepareEngine();
    TestServer &server = limboServer();
    QString reason;
    ASSERT_TRUE(server.start(&reason)) << "No Firebird server: " << reason.toStdString();
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/silentrows-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QStringList paths = makeTables(dir.path(), 2, server.prefix(), server.password());
    const int serverPort = server.prefix().section('/', 1).section(':', 0, 0).toInt();
    for (const QString &path : paths) {
        db::fb::Attachment a(path, "SYSDBA", server.password());
        db::fb::Transaction t({&a});
        db::fb::Statement(a, t.handle(), "INSERT INTO T (ID, V) VALUES (1, 'kept')").execute(t.handle(), {});
        t.commit();
    }
    constexpr int Bound = 2;
    db::fb::setNetworkWait(Bound);
    db::fb::setLockTimeout(10);
    enum class Holder { StalledConnection, OtherConnectionSameDatabase, ConnectionOnOtherDatabase };
    struct Case {
        const char *name;
        Holder holder;
    };
    for (const Case &c : {Case{"the stalled connection", Holder::StalledConnection},
                          Case{"another connection on the same database", Holder::OtherConnectionSameDatabase},
                          Case{"a connection on another database", Holder::ConnectionOnOtherDatabase}}) {
        SCOPED_TRACE(std::string("the row held by ") + c.name);
        testsupport::StallingRelay relay(serverPort);
        const auto relayed = [&](int i) {
            return QString("127.0.0.1/%1:%2").arg(relay.port()).arg(db::parseConnectText(paths[i]).path);
        };
        const int heldIn = c.holder == Holder::ConnectionOnOtherDatabase ? 1 : 0;
        db::fb::Attachment lost(relayed(0), "SYSDBA", server.password());
        std::optional<db::fb::Attachment> other;
        if (c.holder != Holder::StalledConnection)
            other.emplace(relayed(heldIn), "SYSDBA", server.password());
        db::fb::Attachment &holding = other ? *other : lost;
        db::fb::Transaction hold({&holding});
        db::fb::Statement(holding, hold.handle(), "UPDATE T SET V = 'lost' WHERE ID = 1").execute(hold.handle(), {});
        db::fb::Transaction t({&lost});
        db::fb::Statement update(lost, t.handle(), "UPDATE T SET V = 'stalled' WHERE ID = 2");
        update.execute(t.handle(), {});
        relay.fail(testsupport::StallingRelay::Fault::OldConnectionsStall);
        EXPECT_THROW(update.execute(t.handle(), {}), db::ServerConnectionError);
        // the next writer of the row, on a connection of its own
        db::fb::Attachment next(paths[heldIn], "SYSDBA", server.password());
        db::fb::Transaction n({&next});
        QElapsedTimer waited;
        waited.start();
        EXPECT_NO_THROW(db::fb::Statement(next, n.handle(), "UPDATE T SET V = 'next' WHERE ID = 1")
                            .execute(n.handle(), {}));
        EXPECT_LT(waited.elapsed(), 3000) << "the next writer waited on a lost connection's row";
        n.commit();
    }
    db::fb::setNetworkWait(60);
}

// A commit over two databases whose answer a stalled network keeps (the
// server may have made it) is told within the network bound and 5 seconds,
// however long the run would wait for its server to come back: a network
// that passed nothing for the bound is given one short look, not waited on
// again. Where new connections pass (a router that lost the old ones) the
// outcome is learnt in that look, and never told the wrong way.
TEST(LostCommit, ACommitCutByAStalledNetworkIsToldWithinTheBound)
{
    using Fault = testsupport::StallingRelay::Fault;
    testsupport::TestEnv::prepareEngine();
    TestServer &server = limboServer();
    QString reason;
    ASSERT_TRUE(server.start(&reason)) << "No Firebird server: " << reason.toStdString();
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/stalledcommit-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QStringList paths = makeTables(dir.path(), 2, server.prefix(), server.password());
    const int serverPort = server.prefix().section('/', 1).section(':', 0, 0).toInt();
    constexpr int Bound = 2;
    db::fb::setNetworkWait(Bound);
    db::setLockTimeout(10);   // the program's own wait for a server to come back
    const db::Login before = db::adminLogin();
    db::setAdminLogin({"SYSDBA", server.password()});
    int id = 0;
    // One commit through a relay: stalled once `stallAt` of its messages
    // have passed (never when 0); what it was told, and after how long.
    struct Cut {
        long messages = 0;   // the commit's messages to the server
        std::optional<db::CommitOutcome> told;
        qint64 afterMs = -1;
        QStringList held;    // the rows each database holds
    };
    const auto commitThrough = [&](Fault fault, long stallAt) {
        Cut cut;
        ++id;
        testsupport::StallingRelay relay(serverPort);
        const auto relayed = [&](int i) {
            return QString("127.0.0.1/%1:%2").arg(relay.port()).arg(db::parseConnectText(paths[i]).path);
        };
        {
            db::Database a = db::connectDirect("CoStalledA", relayed(0)), b = db::connectDirect("CoStalledB", relayed(1));
            db::Transaction t({a, b});
            db::exec(a, "INSERT INTO T (ID, V) VALUES (?, 'a')", {id});
            db::exec(b, "INSERT INTO T (ID, V) VALUES (?, 'b')", {id});
            const long from = relay.requests();
            if (stallAt > 0)
                relay.failAfterRequests(stallAt, fault);
            try {
                t.commit();
                cut.told = db::CommitOutcome::Committed;
            } catch (const std::exception &e) {
                cut.told = db::failedRun(e).outcome;
            }
            cut.messages = relay.requests() - from;
            if (relay.struckAtMs() > 0)
                cut.afterMs = testsupport::StallingRelay::nowMs() - relay.struckAtMs();
        }
        db::disconnect("CoStalledA");
        db::disconnect("CoStalledB");
        // what the databases hold once the network is back
        // (the server learns the program's connections are gone from the
        // relay once it passes again; a part prepared on one of them is
        // completed after that)
        relay.heal();
        for (int tries = 0; tries < 20; ++tries) {
            if (tries > 0)
                QThread::msleep(250);
            db::resolveLimbo(paths);
            cut.held.clear();
            for (int i = 0; i < 2; ++i) {
                db::Database d = db::connectDirect("CoStalledLook", paths[i]);
                cut.held << db::scalar(d, "SELECT COUNT(*) FROM T WHERE ID = ?", {id}).toString();
                db::disconnect("CoStalledLook");
            }
            if (cut.held.at(0) == cut.held.at(1))
                break;
        }
        return cut;
    };
    const Cut whole = commitThrough(Fault::None, 0);
    ASSERT_EQ(whole.told, db::CommitOutcome::Committed);
    ASSERT_GE(whole.messages, 2);
    struct Case {
        Fault fault;
        long at;   // the stall after this many of the commit's messages
    };
    // the answer of the commit's last message, or of the one before it, lost
    for (const Case &c : {Case{Fault::NothingPasses, whole.messages - 1}, Case{Fault::NothingPasses, whole.messages},
                          Case{Fault::PortClosed, whole.messages}, Case{Fault::OldConnectionsStall, whole.messages}}) {
        SCOPED_TRACE("fault " + std::to_string(int(c.fault)) + " after message " + std::to_string(c.at) + " of " +
                     std::to_string(whole.messages));
        const Cut cut = commitThrough(c.fault, c.at);
        ASSERT_GE(cut.afterMs, 0) << "the network never stalled";
        EXPECT_LT(cut.afterMs, (Bound + 5) * 1000) << "the commit was told " << cut.afterMs << " ms after the stall";
        EXPECT_TRUE(cut.held == QStringList({"0", "0"}) || cut.held == QStringList({"1", "1"}))
            << cut.held.join(",").toStdString();
        if (cut.told == db::CommitOutcome::Committed)
            EXPECT_EQ(cut.held, QStringList({"1", "1"}));
        if (cut.told == db::CommitOutcome::RolledBack)
            EXPECT_EQ(cut.held, QStringList({"0", "0"}));
        if (c.fault == Fault::OldConnectionsStall)
            EXPECT_NE(cut.told, db::CommitOutcome::NotKnown) << "a new connection passed, and the outcome was not learnt";
    }
    db::setAdminLogin(before);
    db::fb::setNetworkWait(60);
}

// A program whose server died under its open connections ends cleanly by
// every way out: its exit clean-up closes the dead connections without the
// per-thread state the runtime has already taken down (it crashed or hung
// there). Each ending runs in a child process, killed if it hangs.
TEST(LostCommit, AProgramWhoseServerDiedEndsCleanlyByEveryWayOut)
{
    TestServer server;
    QString reason;
    ASSERT_TRUE(server.start(&reason)) << "No Firebird server: " << reason.toStdString();
    for (const bool bounded : {false, true}) {
        for (const char *how : {"return", "exit", "exit-after-app", "thread-exit"}) {
            SCOPED_TRACE(std::string(how) + (bounded ? ", exit bounded" : ""));
            QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
            QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/deadexit-XXXXXX");
            ASSERT_TRUE(dir.isValid());
            const QStringList paths = makeTables(dir.path(), 2, server.prefix(), server.password());
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ISC_PASSWORD", server.password());
            env.insert("DRAVLIN_AFTER_SERVER_LOSS", "1");
            if (bounded)
                env.insert("DRAVLIN_BOUND_EXIT", "1");
            child.setProcessEnvironment(env);
            child.start(FB_CHILD, {"leave-open", how, paths[0], paths[1]});
            ASSERT_TRUE(child.waitForStarted());
            while (!child.canReadLine())
                ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
            ASSERT_EQ(QString::fromUtf8(child.readLine()).trimmed(), "left open");
            ::kill(pid_t(server.pid()), SIGKILL);
            ASSERT_TRUE(server.finished(10000));
            child.write("go\n");
            const bool ended = child.waitForFinished(30000);
            if (!ended) {
                child.kill();
                child.waitForFinished();
            }
            const QString err = QString::fromUtf8(child.readAllStandardError());
            ASSERT_TRUE(ended) << "the program hung at its end: " << err.toStdString();
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
            EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), "lost 2") << err.toStdString();
            ASSERT_TRUE(server.restart(&reason)) << reason.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Firebird, LimboRows, ::testing::Values(Where::Embedded, Where::Server),
                         [](const ::testing::TestParamInfo<Where> &info) {
                             return info.param == Where::Embedded ? "Embedded" : "Server";
                         });

namespace {

// One database with a table T (rows 1 and 2 committed), on the embedded
// engine or a server, and two users' connections to it.
class ProvenCommits : public ::testing::TestWithParam<Where> {
protected:
    void SetUp() override
    {
        QString prefix;
        ASSERT_TRUE(startEngine(GetParam(), &prefix, &password));
        before = db::adminLogin();
        db::setAdminLogin({"SYSDBA", password});
        db::setLockTimeout(2);
        QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
        dir = std::make_unique<QTemporaryDir>(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/proven-XXXXXX");
        ASSERT_TRUE(dir->isValid());
        path = makeTables(dir->path(), 1, prefix, password).front();
        mine = db::connectDirect("CoProvenMine", path, {"SYSDBA", password});
        theirs = db::connectDirect("CoProvenTheirs", path, {"SYSDBA", password});
        db::exec(theirs, "INSERT INTO T (ID, V) VALUES (1, 'before')");
        db::exec(theirs, "INSERT INTO T (ID, V) VALUES (2, 'before')");
    }
    void TearDown() override
    {
        db::cutNextCommit(db::CommitCut::None, db::Database());
        for (const char *name : {"CoProvenMine", "CoProvenTheirs"})
            db::disconnect(name);
        db::setAdminLogin(before);
        db::setLockTimeout(10);
    }

    std::unique_ptr<QTemporaryDir> dir;
    QString path, password;
    db::Database mine, theirs;
    db::Login before;
};

} // namespace

// A run over one database whose commit was cut: its engine marks a
// transaction it undid whole as committed, like one it committed, so the
// rows the run names as its writes tell, by the number of the transaction
// that made the version seen. The run marks row 1 done and makes row 3.
// Never committed for a commit not sent, even where another user wrote the
// same mark since (a check of the values would take it as the run's); never
// rolled back where another user wrote the run's rows between the cut and
// the look (their version replaced the run's, kept or not), nor where that
// user's transaction began before the run's (its version's number is the
// older one); not known where the run named no row it wrote, or its rows
// cannot be read.
TEST_P(ProvenCommits, ACutCommitOverOneDatabaseIsToldByTheRowsItWrote)
{
    enum class Proof { MarkedRow, NewRow, UntouchedRow, None };
    // what another user does between the cut and the look
    enum class Other {
        Nobody,
        MarksAlike,     // writes the same mark on row 1
        Writes,         // writes rows 1 and 3, their values kept
        EarlierWrites,  // the same, in a transaction begun before the run's
    };
    struct Case {
        const char *name;
        db::CommitCut cut;
        Proof proof;
        Other other;
        db::CommitOutcome told;
    };
    using enum db::CommitCut;
    using enum db::CommitOutcome;
    const Case cases[] = {
        {"committed, its marked row named", AfterAll, Proof::MarkedRow, Other::Nobody, Committed},
        {"committed, its new row named", AfterAll, Proof::NewRow, Other::Nobody, Committed},
        {"not sent, its marked row named", BeforeSent, Proof::MarkedRow, Other::Nobody, RolledBack},
        {"not sent, its new row named", BeforeSent, Proof::NewRow, Other::Nobody, RolledBack},
        {"not sent, another user marked alike since", BeforeSent, Proof::MarkedRow, Other::MarksAlike, NotKnown},
        {"committed, another user wrote its marked row since", AfterAll, Proof::MarkedRow, Other::Writes, NotKnown},
        {"committed, another user wrote its new row since", AfterAll, Proof::NewRow, Other::Writes, NotKnown},
        {"committed, an earlier transaction wrote its new row since", AfterAll, Proof::NewRow, Other::EarlierWrites,
         NotKnown},
        {"committed, an earlier transaction wrote its marked row since", AfterAll, Proof::MarkedRow,
         Other::EarlierWrites, NotKnown},
        {"not sent, another user wrote its marked row since", BeforeSent, Proof::MarkedRow, Other::Writes, RolledBack},
        {"not sent, its new row missing though another user wrote", BeforeSent, Proof::NewRow, Other::Writes,
         RolledBack},
        {"committed, naming a row it did not write", AfterAll, Proof::UntouchedRow, Other::Nobody, NotKnown},
        {"not sent, naming a row it did not write", BeforeSent, Proof::UntouchedRow, Other::Nobody, NotKnown},
        {"committed, no proof given", AfterAll, Proof::None, Other::Nobody, NotKnown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::exec(theirs, "UPDATE T SET V = 'before' WHERE ID = 1");
        db::exec(theirs, "DELETE FROM T WHERE ID = 3");
        std::optional<db::Transaction> earlier;
        if (c.other == Other::EarlierWrites)
            earlier.emplace(theirs);
        std::optional<db::CommitOutcomeUnknown> cut;
        try {
            db::Transaction tx(mine);
            db::exec(mine, "UPDATE T SET V = 'done' WHERE ID = 1");
            db::exec(mine, "INSERT INTO T (ID, V) VALUES (3, 'new')");
            db::cutNextCommit(c.cut, mine, [&](const db::CommitOutcomeUnknown &) {
                if (c.other == Other::MarksAlike)
                    db::exec(theirs, "UPDATE T SET V = 'done' WHERE ID = 1");
                if (c.other == Other::Writes || c.other == Other::EarlierWrites)
                    db::exec(theirs, "UPDATE T SET V = V WHERE ID IN (1, 3)");
                if (earlier)
                    earlier->commit();
            });
            switch (c.proof) {
            case Proof::MarkedRow: tx.commit(db::CommitProof(mine, "T", "ID = ? AND V = 'done'", {1})); break;
            case Proof::NewRow: tx.commit(db::CommitProof(mine, "T", "ID = ?", {3})); break;
            case Proof::UntouchedRow: tx.commit(db::CommitProof(mine, "T", "ID = ?", {2})); break;
            case Proof::None: tx.commit(); break;
            }
        } catch (const db::CommitOutcomeUnknown &e) {
            cut.emplace(e);
        }
        ASSERT_TRUE(cut) << "the commit was not cut";
        EXPECT_EQ(cut->proofGiven(), c.proof != Proof::None);
        const db::RunOutcome told = db::failedRun(*cut, "Done !", "Update", 1);
        EXPECT_FALSE(c.proof != Proof::None && earlier && earlier->active()) << "the other user's write was not made";
        earlier.reset();
        const bool kept = db::exists(theirs, "SELECT 1 FROM T WHERE ID = 3");
        EXPECT_EQ(kept, c.cut == db::CommitCut::AfterAll);
        EXPECT_EQ(told.outcome, c.told) << told.message.toStdString();
        if (told.outcome == db::CommitOutcome::RolledBack)
            EXPECT_TRUE(told.message.contains("nothing of it was kept")) << told.message.toStdString();
        else
            EXPECT_FALSE(told.message.contains("nothing of it was kept")) << told.message.toStdString();
    }

    // rows that cannot be read (their database is out of reach): not known
    // once the wait has passed
    qint64 id = 0;
    {
        db::fb::Attachment a(path, "SYSDBA", password);
        db::fb::Transaction t({&a});
        db::fb::Statement(a, t.handle(), "UPDATE T SET V = 'x' WHERE ID = 2").execute(t.handle(), {});
        id = t.id();
        t.commit();
    }
    db::CommitOutcomeUnknown unread(db::DbError("Error reading data from the connection.", -902, -902, 335544726L),
                                    {{path, id}}, false);
    unread.setProof({{{dir->filePath("moved.fdb"), id}, "T", "ID = ?", {2}}}, true);
    EXPECT_EQ(db::learnOutcome(unread, 1), db::CommitOutcome::NotKnown);
}

// A record's save on its own (a master window's save) proves its commit by
// the row it wrote, named by the key it wrote: a new row's typed key, the
// key the database filled in, or the new key of a row whose key changed. A
// save kept stands as made (its user told the server completed it); one not
// kept keeps the typed record in its edit and is told not kept. Where
// another user wrote the saved row between the cut and the look, a kept
// save is told not known, never not kept (saving again would write over
// that user's change); a save not kept left no row for them to write.
TEST_P(ProvenCommits, ACutSaveOfARecordIsToldByTheRowItWrote)
{
    db::exec(theirs, "CREATE TABLE G (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, V VARCHAR(20))");
    enum class Save { NewRow, KeyChanged, KeyFilled };
    for (const Save save : {Save::NewRow, Save::KeyChanged, Save::KeyFilled}) {
        for (const db::CommitCut cut : {db::CommitCut::BeforeSent, db::CommitCut::AfterAll}) {
            for (const bool otherWrites : {false, true}) {
                SCOPED_TRACE(std::to_string(int(save)) + (cut == db::CommitCut::AfterAll ? " cut after" : " cut before") +
                             (otherWrites ? ", another user wrote since" : ""));
                db::exec(theirs, "DELETE FROM T");
                db::exec(theirs, "DELETE FROM G");
                db::exec(theirs, "INSERT INTO T (ID, V) VALUES (1, 'before')");
                const QString table = save == Save::KeyFilled ? "G" : "T";
                db::Table t(mine, table);
                t.open();
                if (save == Save::KeyChanged) {
                    ASSERT_TRUE(t.locate("ID", 1));
                    t.edit();
                    t["ID"].setValue(4);
                } else {
                    t.append();
                    if (save == Save::NewRow)
                        t["ID"].setValue(3);
                }
                t["V"].setValue("saved");
                db::takeNotedOutcomes();
                db::cutNextCommit(cut, mine, [&](const db::CommitOutcomeUnknown &) {
                    if (otherWrites)
                        db::exec(theirs, "UPDATE " + table + " SET V = V");
                });
                std::optional<db::CommitOutcome> told;
                try {
                    t.post();
                } catch (const db::CommitOutcomeUnknown &e) {
                    told = db::failedRun(e).outcome;
                }
                EXPECT_EQ(db::takeCommitCut({mine}), db::CommitCut::None) << "the save's commit was not cut";
                const bool kept = db::exists(theirs, "SELECT 1 FROM " + table + " WHERE V = 'saved'");
                EXPECT_EQ(kept, cut == db::CommitCut::AfterAll);
                const std::vector<db::RunOutcome> noted = db::takeNotedOutcomes();
                if (cut == db::CommitCut::AfterAll && otherWrites) {
                    EXPECT_EQ(told, db::CommitOutcome::NotKnown);
                    EXPECT_TRUE(noted.empty());
                } else if (cut == db::CommitCut::AfterAll) {
                    EXPECT_FALSE(told) << "a save kept failed";
                    ASSERT_EQ(noted.size(), 1u);
                    EXPECT_EQ(noted.front().outcome, db::CommitOutcome::Committed);
                    EXPECT_EQ(t.state(), db::Dataset::State::Browse);
                    EXPECT_FALSE(t["ID"].asVariant().isNull());
                } else {
                    EXPECT_EQ(told, db::CommitOutcome::RolledBack);
                    EXPECT_TRUE(noted.empty());
                    EXPECT_TRUE(t.inEditMode());
                    EXPECT_EQ(t["V"].asString(), "saved");
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ProvenCommits, ::testing::Values(Where::Embedded, Where::Server),
                         [](const ::testing::TestParamInfo<Where> &info) {
                             return info.param == Where::Embedded ? "Embedded" : "Server";
                         });
