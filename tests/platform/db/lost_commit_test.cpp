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
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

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

// Two databases on which a killed process left a row of a distributed
// transaction prepared (in limbo), after rows committed before it.
class LimboRows : public ::testing::TestWithParam<Where> {
protected:
    void SetUp() override
    {
        testsupport::TestEnv::prepareEngine();
        QString prefix;
        if (GetParam() == Where::Server) {
            QString reason;
            if (!limboServer().start(&reason))
                GTEST_SKIP() << "No Firebird server: " << reason.toStdString();
            prefix = limboServer().prefix();
            password = limboServer().password();
        }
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
// commit, says whether it was committed or rolled back there. Committed: the
// run's own text after a line saying so, its own log word; rolled back: the
// roll-back line and "Roll Back"; databases out of reach: not known, with
// neither a roll-back nor the run's count.
TEST(LostCommit, ACutCommitIsToldAsTheDatabasesTellIt)
{
    testsupport::TestEnv::prepareEngine();
    QDir().mkpath(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp");
    QTemporaryDir dir(QString(DRAVLIN_TEST_WORK_DIR) + "/tmp/outcome-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QStringList paths = makeTables(dir.path(), 2, QString(), QString());
    const db::DbError lost("Error reading data from the connection.", -902, -902, 335544726L);
    const auto cutAfter = [&](int id, bool commit) {
        db::fb::Attachment a(paths[0], "SYSDBA", QString()), b(paths[1], "SYSDBA", QString());
        db::fb::Transaction t({&a, &b});
        for (db::fb::Attachment *x : {&a, &b})
            db::fb::Statement(*x, t.handle(), "INSERT INTO T (ID, V) VALUES (?, 'run')").execute(t.handle(), {id});
        const std::vector<db::LimboPart> parts = t.partNumbers();
        EXPECT_EQ(parts.size(), 2u);
        for (const db::LimboPart &p : parts)
            EXPECT_GT(p.id, 0);
        if (commit)
            t.commit();
        else
            t.rollback();
        return db::CommitOutcomeUnknown(lost, parts, true);
    };

    const db::CommitOutcomeUnknown kept = cutAfter(1, true);
    EXPECT_EQ(db::learnOutcome(kept, 0), db::CommitOutcome::Committed);
    const db::RunOutcome keptTold = db::failedRun(kept, "Processing Completed !\r\n40 record updated !", "Update", 0);
    EXPECT_EQ(keptTold.outcome, db::CommitOutcome::Committed);
    EXPECT_TRUE(keptTold.message.endsWith("\r\nProcessing Completed !\r\n40 record updated !"))
        << keptTold.message.toStdString();
    EXPECT_TRUE(keptTold.message.contains("Do not run it again")) << keptTold.message.toStdString();
    EXPECT_EQ(keptTold.logWord, "Update");

    const db::CommitOutcomeUnknown undone = cutAfter(2, false);
    const db::RunOutcome undoneTold = db::failedRun(undone, "40 record updated !", "Update", 0);
    EXPECT_EQ(undoneTold.outcome, db::CommitOutcome::RolledBack);
    EXPECT_TRUE(undoneTold.message.endsWith("\r\nThe database will be roll back.")) << undoneTold.message.toStdString();
    EXPECT_FALSE(undoneTold.message.contains("record updated")) << undoneTold.message.toStdString();
    EXPECT_EQ(undoneTold.logWord, "Roll Back");

    // the databases cannot be reached: nothing is known
    std::vector<db::LimboPart> gone = kept.parts();
    for (db::LimboPart &p : gone)
        p.path = dir.filePath("moved-") + QFileInfo(p.path).fileName();
    const db::CommitOutcomeUnknown unreachable(lost, gone, true);
    const db::RunOutcome unknownTold = db::failedRun(unreachable, "40 record updated !", "Update", 0);
    EXPECT_EQ(unknownTold.outcome, db::CommitOutcome::NotKnown);
    EXPECT_TRUE(unknownTold.message.startsWith("Outcome Not Known !\r\n")) << unknownTold.message.toStdString();
    EXPECT_FALSE(unknownTold.message.contains("roll back")) << unknownTold.message.toStdString();
    EXPECT_FALSE(unknownTold.message.contains("record updated")) << unknownTold.message.toStdString();
    EXPECT_EQ(unknownTold.logWord, "Outcome Unknown");

    // a failure that is no cut commit was rolled back, without asking
    const db::RunOutcome refused = db::failedRun(db::DbError("violation of FOREIGN KEY", -530, -530), "x", "Update", 0);
    EXPECT_EQ(refused.message, "violation of FOREIGN KEY\r\nThe database will be roll back.");
    EXPECT_EQ(refused.logWord, "Roll Back");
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

INSTANTIATE_TEST_SUITE_P(Firebird, LimboRows, ::testing::Values(Where::Embedded, Where::Server),
                         [](const ::testing::TestParamInfo<Where> &info) {
                             return info.param == Where::Embedded ? "Embedded" : "Server";
                         });
