// A posting whose commit the database server's death cut: the clerk is never
// told it was rolled back (the server may complete it when it comes back),
// and posting the document again once the server is back either tells that
// the first posting went through or posts it; the stock moves once.
#include "TestKind.h"

#include "documents/DocumentPosting.h"
#include "documents/dm_StkMain.h"
#include "documents/uni_StockW.h"
#include "platform/db/Connection.h"
#include "platform/db/Limbo.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using documents::DocumentPosting;
using documents::PostingResult;

namespace {

// The test's databases served by a Firebird server of its own, which kills
// itself (SIGKILL) at a chosen page write once armed.
class LostCommitPosting : public ::testing::Test {
protected:
    void SetUp() override
    {
        QProcessEnvironment extra;
        extra.insert("LD_PRELOAD", WRITE_KILLER);
        extra.insert("DRAVLIN_KILL_ARM", env.path("arm"));
        server = std::make_unique<testsupport::TestServer>(extra);
        QString reason;
        if (!server->start(&reason))
            FAIL() << "No Firebird server: " << reason.toStdString();
        login = {"SYSDBA", server->password()};
        before = db::adminLogin();
        db::setAdminLogin(login);   // the recovery's login
        for (const char *alias : {"POSSYS", "POSAPP", "POSSTK"})
            files << server->prefix() + env.dbFile(alias);
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        hooks = testkind::Register(true);   // over the stock and application databases
        hooks->writeApplication = true;
        testkind::AddStore(sys(), "S01");
        testkind::AddItem(app(), "P1", 2.5);
        testkind::AddItem(app(), "P2", 4.0);
        dm = std::make_unique<TdmStkMain>("P", sys(), app(), stk());
    }
    void TearDown() override
    {
        dm.reset();
        documents::UnregisterKind("P");
        for (const char *name : {"CoLostPostingSys", "CoLostPostingApp", "CoLostPostingStk"})
            db::disconnect(name);
        if (server)
            db::setAdminLogin(before);
        db::setLockTimeout(10);
    }
    db::Database sys() { return db::connectDirect("CoLostPostingSys", files.value(0), login); }
    db::Database app() { return db::connectDirect("CoLostPostingApp", files.value(1), login); }
    db::Database stk() { return db::connectDirect("CoLostPostingStk", files.value(2), login); }

    documents::PostingSettings settings() const
    {
        documents::PostingSettings s;
        s.stockPost = "Y";
        s.confirm = false;
        return s;
    }
    double balance(const QString &item)
    {
        return db::scalar(stk(), "SELECT COALESCE(SUM(S_BALANCE), 0) FROM STK_MOVEMENT WHERE S_PLULINKID = ?",
                          {item + "-1"})
            .toDouble();
    }
    QString status(const QString &id)
    {
        return db::scalar(stk(), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString();
    }
    void arm(int write)
    {
        QFile file(env.path("arm"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(write));
    }

    testsupport::TestEnv env;   // the files; the server opens them
    std::unique_ptr<testsupport::TestServer> server;
    db::Login login, before;
    QStringList files;
    std::shared_ptr<testkind::AddQuantityHooks> hooks;
    std::unique_ptr<TdmStkMain> dm;
};

} // namespace

// The server is killed at sampled page writes from the posting's last line
// on (its writes fall in the commit), and started again only after the
// posting gave up waiting for it. The posting says its outcome is not
// confirmed, never that it was rolled back; the clerk posts the document
// again from the window's copy (still showing it held) once the server is
// back: a posting the server completed is told as posted, never as changed
// by another user, and one it did not is posted now. Every document moves
// the stock once.
TEST_F(LostCommitPosting, ACutCommitIsNeverToldRolledBackAndPostingAgainMovesTheStockOnce)
{
    db::setLockTimeout(1);   // how long the posting waits for the server to come back
    const int step = 3;
    int cut = 0, completedByTheServer = 0, postedAgain = 0;
    double moved = 0;
    bool finished = false;
    for (int n = 1; n < 400 && !finished; n += step) {
        SCOPED_TRACE(QString("server killed at write %1").arg(n).toStdString());
        const QString id = dm->NewDocument();
        ASSERT_TRUE(dm->AddLines(id, "H", {testkind::Line("P1", 3, 1.25), testkind::Line("P2", 4, 1.25)}));
        hooks->onLine = [&](int seqNo) {
            if (seqNo == 2)
                arm(n);
        };
        env.dialogs().clear();
        const PostingResult first = DocumentPosting(*dm, settings()).Update(id, "H");
        hooks->onLine = nullptr;
        const QStringList told = env.dialogs().texts();
        for (const QString &text : told)
            EXPECT_FALSE(text.contains("roll back")) << text.toStdString();
        if (first == PostingResult::Done) {
            finished = true;
            moved += 3;
            server->stop();   // its killer may still be armed for a later write
            QString reason;
            ASSERT_TRUE(server->restart(&reason)) << reason.toStdString();
            EXPECT_EQ(status(id), "P");
            EXPECT_DOUBLE_EQ(balance("P1"), moved);
            continue;
        }
        ++cut;
        ASSERT_EQ(first, PostingResult::RolledBack) << told.join(" | ").toStdString();
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told.last().startsWith("Posting Not Confirmed !\r\n")) << told.last().toStdString();

        QString reason;
        ASSERT_TRUE(server->restart(&reason)) << reason.toStdString();
        env.dialogs().clear();
        PostingResult again = PostingResult::RolledBack;
        // a server started again may refuse the first attachments a moment
        for (int attempt = 0; attempt < 20; ++attempt) {
            env.dialogs().clear();
            again = DocumentPosting(*dm, settings()).Update(id, "H");
            if (again != PostingResult::RolledBack && again != PostingResult::Refused)
                break;
            QThread::msleep(500);
        }
        const QStringList toldAgain = env.dialogs().texts();
        if (again == PostingResult::Changed) {
            ++completedByTheServer;
            EXPECT_EQ(toldAgain.value(0).section("\r\n", 0, 0), "Document Posted !") << toldAgain.join(" | ").toStdString();
        } else {
            ++postedAgain;
            EXPECT_EQ(again, PostingResult::Done) << toldAgain.join(" | ").toStdString();
        }
        EXPECT_FALSE(toldAgain.contains(documents::DocumentChangedText));
        moved += 3;
        for (const QString &file : files)
            EXPECT_TRUE(db::limboTransactionIds(file, login.user, login.password).empty()) << file.toStdString();
        EXPECT_EQ(status(id), "P");
        EXPECT_DOUBLE_EQ(balance("P1"), moved) << "the stock moved other than once";
    }
    EXPECT_TRUE(finished) << "the posting's commit never got through";
    EXPECT_GT(cut, 0);
    EXPECT_GT(completedByTheServer, 0) << "no kill fell where the server completes the posting afterwards";
    EXPECT_GT(postedAgain, 0) << "no kill fell before the posting's commit was decided";
}
