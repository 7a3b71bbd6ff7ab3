#include "platform/db/Connection.h"
#include "shell/StoreLock.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/uni_Common.h"
#include "tests/support/TestEnv.h"

#include "platform/db/Sql.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <utility>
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

TEST(StoreLock, CheckAndTakeAgreeOnEveryFlag)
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
        {"S08", QVariant(), "  ", false},            // two blanks too
    };
    for (const bool sales : {false, true}) {
        db::execSql(db, "DELETE FROM MAS_STORE");
        for (const Case &c : cases)
            addStore(db, c.store, c.sales, c.document);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.store) + (sales ? " sales update" : " posting"));
            EXPECT_EQ(CheckStoreFree(db, c.store).result, c.free ? LockResult::Taken : LockResult::Busy);
            // the take says what the check said, and a held store keeps its flags
            const StoreLockStatus taken =
                sales ? WriteSalesUpdate(db, c.store, "T") : WriteDocumentUpdate(db, c.store, "R");
            EXPECT_EQ(taken.result, c.free ? LockResult::Taken : LockResult::Busy);
            if (!c.free) {
                const auto text = [](const QVariant &v) { return v.isNull() ? QString("<null>") : v.toString(); };
                EXPECT_EQ(text(flag(db, c.store, "M_SALES_UPDATE")), text(c.sales));
                EXPECT_EQ(text(flag(db, c.store, "M_DOCUMENT_UPDATE")), text(c.document));
            }
        }
    }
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
        std::atomic<int> busy{0};
        std::atomic<int> failed{0};
        std::atomic<int> done{0};
        auto workstation = [&](int n) {
            const QString name = QString("CoRace%1_%2").arg(round).arg(n);
            {
                db::Database c = db::connectDirect(name, file);
                ++ready;
                while (ready < 2)
                    QThread::yieldCurrentThread();
                const StoreLockStatus s = WriteDocumentUpdate(c, "S01", n == 0 ? "R" : "O");
                (s.result == LockResult::Taken ? taken : s.result == LockResult::Busy ? busy : failed)++;
                // Both stay connected until both have tried: a flag whose
                // holder has disconnected is free to take over.
                ++done;
                while (done < 2)
                    QThread::yieldCurrentThread();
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
        EXPECT_EQ(busy.load(), 1) << "round " << round;   // losing is "busy", not a failure
    }
}

// The loser of a real collision (the row is being written by another
// workstation when the take comes) is told "busy", not "failed".
TEST(StoreLock, ACollisionWithAnotherWriterIsBusy)
{
    TestEnv env;
    addStore(env.db("POSSYS"), "S01", "F", "");
    const QString file = env.dbFile("POSSYS");
    std::atomic<bool> writing{false};
    QThread *other = QThread::create([&] {
        {
            db::Database c = db::connectDirect("CoOtherWorkstation", file);
            db::Transaction tx(c);
            db::exec(c, "UPDATE MAS_STORE SET M_DOCUMENT_UPDATE = 'O' WHERE M_CODE = 'S01'");
            writing = true;
            QThread::msleep(500);   // the take below waits for this row meanwhile
            tx.commit();
        }
        db::disconnect("CoOtherWorkstation");
    });
    other->start();
    while (!writing)
        QThread::yieldCurrentThread();
    EXPECT_EQ(WriteDocumentUpdate(env.db("POSSYS"), "S01", "R").result, LockResult::Busy);
    other->wait();
    delete other;
    EXPECT_EQ(flag(env.db("POSSYS"), "S01", "M_DOCUMENT_UPDATE").toString(), "O");
    EXPECT_EQ(CheckStoreFree(env.db("POSSYS"), "S01").result, LockResult::Busy);
}

// A database that cannot answer is a failure with the engine's text, never
// a free store.
TEST(StoreLock, AFailedReadIsNeitherFreeNorBusy)
{
    TestEnv env;
    addStore(env.db("POSSYS"), "S01", "F", "");
    db::execSql(env.db("POSSYS"), "DROP TABLE MAS_STORE");
    for (const StoreLockStatus &status : {CheckStoreFree(env.db("POSSYS"), "S01"),
                                          WriteDocumentUpdate(env.db("POSSYS"), "S01", "R"),
                                          WriteSalesUpdate(env.db("POSSYS"), "S01", "T")}) {
        EXPECT_EQ(status.result, LockResult::Failed);
        EXPECT_FALSE(status.error.isEmpty());
    }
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

namespace {
struct Held {
    qint64 from, to;
};

// A copy of the racer in a program folder of its own.
QString installRacer(const QString &folder)
{
    QDir().mkpath(folder);
    const QString program = folder + "/store_lock_racer";
    QFile::remove(program);
    if (!QFile::copy(STORE_LOCK_RACER, program))
        return QString();
    QFile::setPermissions(program, QFile::permissions(STORE_LOCK_RACER) | QFileDevice::ExeOwner);
    return program;
}
} // namespace

// Two copies of a program started from two program folders on one machine,
// on the same database file: the engines of both must see each other's
// locks, so the store is never held by both at once, also when each copy is
// started with a temporary folder (TMPDIR) of its own.
TEST(StoreLock, TwoProgramFoldersOnOneMachineNeverHoldTheStoreTogether)
{
  for (const bool ownTemporaryFolders : {false, true}) {
    SCOPED_TRACE(ownTemporaryFolders ? "each copy with its own TMPDIR" : "one environment");
    TestEnv env;   // the files only: this process does not open them
    const QString database = env.dbFile("POSSYS");
    const QString a = installRacer(env.path("programA"));
    const QString b = installRacer(env.path("programB"));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    QProcess setup;
    setup.start(a, {"setup", database, "S01"});
    ASSERT_TRUE(setup.waitForFinished(60000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();

    constexpr int Rounds = 30;
    const QString start = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
    QProcess first, second;
    if (ownTemporaryFolders) {
        for (auto [process, folder] : {std::pair{&first, env.path("tmpA")}, std::pair{&second, env.path("tmpB")}}) {
            QDir().mkpath(folder);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("TMPDIR", folder);
            process->setProcessEnvironment(environment);
        }
    }
    first.start(a, {"race", database, "S01", "A", QString::number(Rounds), start, env.path("a.log")});
    second.start(b, {"race", database, "S01", "B", QString::number(Rounds), start, env.path("b.log")});
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    // Each log: "held <from> <to> <flag read back>", "busy", or "failed <why>".
    const auto read = [&](const QString &name, const QString &letter) {
        std::vector<Held> held;
        QFile f(env.path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        int lines = 0;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            ++lines;
            const QList<QByteArray> words = line.split(' ');
            if (words[0] == "held") {
                held.push_back({words[1].toLongLong(), words[2].toLongLong()});
                EXPECT_EQ(words.value(3), letter.toUtf8()) << "the flag changed under its holder";
            } else {
                EXPECT_EQ(words[0], "busy") << line.toStdString();
            }
        }
        EXPECT_EQ(lines, Rounds);
        return held;
    };
    const std::vector<Held> heldA = read("a.log", "A");
    const std::vector<Held> heldB = read("b.log", "B");
    EXPECT_FALSE(heldA.empty());
    EXPECT_FALSE(heldB.empty());
    int together = 0;
    for (const Held &x : heldA)
        for (const Held &y : heldB)
            if (x.from < y.to && y.from < x.to)
                ++together;
    EXPECT_EQ(together, 0) << "both programs held the store at once";
  }
}

// A database file that an engine with another lock folder has open (here:
// this test process, whose engine keeps its locks in the tests' own folder)
// is not opened by the program: the two engines would not see each other's
// locks. The refusal names the other process.
TEST(StoreLock, AFileOpenInAnEngineWithAnotherLockFolderIsRefused)
{
    TestEnv env;
    addStore(env.db("POSSYS"), "S01", "F", "");   // this process has the file open
    const QString racer = installRacer(env.path("program"));
    ASSERT_FALSE(racer.isEmpty());
    QProcess setup;
    setup.start(racer, {"setup", env.dbFile("POSSYS"), "S01"});
    ASSERT_TRUE(setup.waitForFinished(60000));
    EXPECT_NE(setup.exitCode(), 0);
    const QString said = QString::fromUtf8(setup.readAllStandardError());
    EXPECT_TRUE(said.contains("does not share this program's lock folder")) << said.toStdString();
    EXPECT_TRUE(said.contains("(process " + QString::number(QCoreApplication::applicationPid()) + ")"))
        << said.toStdString();
}
