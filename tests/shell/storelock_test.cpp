#include "platform/db/Connection.h"
#include "shell/StoreLock.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/uni_Common.h"
#include "tests/support/TestEnv.h"

#include "platform/db/Sql.h"
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using testsupport::TestEnv;

namespace {
void addStore(db::Database db, const QString &code, const QVariant &sales, const QVariant &document)
{
    db::execSql(db,
                "INSERT INTO MAS_STORE (M_CODE, M_DEFAULTPRICE, M_SALES_UPDATE, M_DOCUMENT_UPDATE)"
                " VALUES (?, 'P1', ?, ?)",
                {code, sales, document});
}

QVariant flag(db::Database db, const QString &store, const char *field)
{
    const auto rows = db::rows(db, QString("SELECT %1 FROM MAS_STORE WHERE M_CODE = ?").arg(field), {store});
    return rows.empty() ? QVariant("<no row>") : rows[0].at(0);
}
} // namespace

TEST(StoreLock, FreeOrHeldByTheFlags)
{
    TestEnv env;
    db::Database db = env.db("POSSYS");
    struct Case { const char *store; QVariant sales, document; bool free; };
    const Case cases[] = {
        {"S01", "F", "", true},
        {"S02", QVariant(), QVariant(), true},       // null flags
        {"S03", "", "", true},                       // sales other than "T" does not lock
        {"S04", "T", "", false},
        {"S05", "F", " ", false},                    // a blank is a holder
        {"S06", "F", "R", false},
        {"S07", "F", "X", false},
    };
    for (const Case &c : cases)
        addStore(db, c.store, c.sales, c.document);
    for (const Case &c : cases)
        EXPECT_EQ(CheckStoreFree(db, c.store).result == LockResult::Taken, c.free) << c.store;
    EXPECT_EQ(CheckStoreFree(db, "NONE").result, LockResult::Taken);   // unknown store is free
}

TEST(StoreLock, TakeReleaseAndRefuse)
{
    TestEnv env;
    db::Database db = env.db("POSSYS");
    addStore(db, "S01", "F", "");

    EXPECT_EQ(WriteDocumentUpdate(db, "S01", "R").result, LockResult::Taken);
    EXPECT_EQ(flag(db, "S01", "M_DOCUMENT_UPDATE").toString(), "R");
    // Held: neither another posting nor the sales update can take it.
    EXPECT_EQ(WriteDocumentUpdate(db, "S01", "A").result, LockResult::Busy);
    EXPECT_EQ(WriteSalesUpdate(db, "S01", "T").result, LockResult::Busy);
    EXPECT_EQ(flag(db, "S01", "M_DOCUMENT_UPDATE").toString(), "R");
    EXPECT_EQ(flag(db, "S01", "M_SALES_UPDATE").toString(), "F");

    // Released as an empty text, not null: other programs read it that way.
    EXPECT_EQ(WriteDocumentUpdate(db, "S01", "").result, LockResult::Taken);
    const QVariant released = flag(db, "S01", "M_DOCUMENT_UPDATE");
    EXPECT_FALSE(released.isNull());
    EXPECT_EQ(released.toString(), "");

    EXPECT_EQ(WriteSalesUpdate(db, "S01", "T").result, LockResult::Taken);
    EXPECT_EQ(WriteDocumentUpdate(db, "S01", "R").result, LockResult::Busy);
    EXPECT_EQ(WriteSalesUpdate(db, "S01", "F").result, LockResult::Taken);
    EXPECT_EQ(flag(db, "S01", "M_SALES_UPDATE").toString(), "F");
}

TEST(StoreLock, TwoWorkstationsRacingForOneStoreOnlyOneWins)
{
    TestEnv env;
    addStore(env.db("POSSYS"), "S01", "F", "");
    const QString file = env.dbFile("POSSYS");
    for (int round = 0; round < 10; ++round) {
        db::execSql(env.db("POSSYS"), "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = ''");
        std::atomic<int> ready{0};
        std::atomic<int> taken{0};
        std::atomic<int> failedOrBusy{0};
        auto workstation = [&](int n) {
            const QString name = QString("CoRace%1_%2").arg(round).arg(n);
            {
                db::Database c = db::connectDirect(name, file);
                ++ready;
                while (ready < 2)
                    QThread::yieldCurrentThread();
                const StoreLockStatus s = WriteDocumentUpdate(c, "S01", n == 0 ? "R" : "O");
                (s.result == LockResult::Taken ? taken : failedOrBusy)++;
            }
            db::disconnect(name);
        };
        QThread *a = QThread::create(workstation, 0);
        QThread *b = QThread::create(workstation, 1);
        a->start();
        b->start();
        a->wait();
        b->wait();
        delete a;
        delete b;
        EXPECT_EQ(taken.load(), 1) << "round " << round;
        EXPECT_EQ(failedOrBusy.load(), 1) << "round " << round;
    }
}

TEST(StoreLock, AccessModuleReportsAFailedReadAsNotFree)
{
    TestEnv env;
    env.writeFile("Register.ini", "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n");
    addStore(env.db("POSSYS"), "S01", "F", "");
    TdmMMGroupAccess dm(env.appPath());
    EXPECT_TRUE(dm.BillPostConnected());
    EXPECT_TRUE(dm.IsStoreFree("S01"));
    EXPECT_TRUE(dm.SetDocumentUpdate("S01", "R"));
    EXPECT_FALSE(dm.IsStoreFree("S01"));
    EXPECT_FALSE(dm.SetDocumentUpdate("S01", "A"));
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();

    // The table gone (a database that cannot answer): not free, and said so.
    db::execSql(env.db("POSSYS"), "DROP TABLE MAS_STORE");
    EXPECT_FALSE(dm.IsStoreFree("S01"));
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().startsWith("Store Lock Failed !\r\n"));
    EXPECT_FALSE(dm.SetSalesUpdate("S01", "T"));
    EXPECT_EQ(env.dialogs().texts().size(), 2);
}

TEST(AccessModule, BillPostFailureIsShownOnceAndCreationGoesOn)
{
    TestEnv env;
    env.writeFile("Register.ini", "[DATABASE]\r\nSERVER_NAME=\r\nPOSSTK_FILE_R=\r\n");
    TdmMMGroupAccess dm(env.appPath());
    EXPECT_FALSE(dm.BillPostConnected());
    ASSERT_EQ(env.dialogs().texts().size(), 1);
    EXPECT_TRUE(env.dialogs().last().endsWith("\n\rSERVER NAME=")) << env.dialogs().last().toStdString();
    // The shared connections work.
    db::execSql(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS VALUES ('G1', 'REGION')");
    EXPECT_EQ(dm.GroupRights("G1"), QSet<QString>{"REGION"});
    EXPECT_TRUE(dm.GroupRights("G2").isEmpty());
}

TEST(AccessModule, ReadsTheLogSettingsOfRegisterIni)
{
    TestEnv env;
    env.writeFile("Register.ini", "[REPORT]\r\nLOG=/x/logs\r\nLOG_EXT=txt\r\nPOSE_LOG=1\r\nSTOCKE_LOG=0\r\n"
                                  "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n");
    TdmMMGroupAccess dm(env.appPath());
    const LogSettings &logs = GetLogSettings();
    EXPECT_EQ(logs.LOG, "/x/logs");
    EXPECT_EQ(logs.LOG_EXT, "txt");
    EXPECT_TRUE(logs.POSE_LOG);
    EXPECT_FALSE(logs.STOCKE_LOG);
}

TEST(AccessModule, CheckDefaultStore)
{
    TestEnv env;
    env.writeFile("Register.ini", "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") + "\r\n");
    addStore(env.db("POSSYS"), "S01", "F", "");
    dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());
    EXPECT_TRUE(CheckDefaultStore("S01"));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_FALSE(CheckDefaultStore("X'1"));
    EXPECT_EQ(env.dialogs().last(), "Default Store Code Not Found !\r\nPlease define the default store code.");
    delete dmMMGroupAccess;
    dmMMGroupAccess = nullptr;
}
