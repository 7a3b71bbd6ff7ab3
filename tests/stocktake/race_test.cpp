// Two processes posting one stock take at once, and a posting process killed
// in the middle of its lines.
#include "StockTakeFixture.h"

#include "shell/StoreLock.h"
#include "tests/support/KilledPosting.h"

#include <QProcess>
#include <QThread>
#include <csignal>

namespace {

QStringList childArgs(testsupport::TestEnv &env, const QString &id, const QString &mode)
{
    return {env.dbFile("POSSYS"), env.dbFile("POSAPP"), env.dbFile("POSSTK"), env.appPath(), id, mode};
}

} // namespace

TEST_F(StockTakeTest, TwoProcessesPostingOneStockTakeCountItOnce)
{
    SetLogSettings(LogSettings());   // the log file is not shared between processes
    addItem("P1", "NM", 2.0);
    addItem("P2", "NM", 2.0);
    constexpr int Rounds = 4;
    for (int round = 0; round < Rounds; ++round) {
        db::exec(stk(), "DELETE FROM STK_MOVEMENT");
        setRow("P1", 1, 0, 0, "Y");
        setRow("P2", 1, 0, 0, "Y");
        const QString id = document({line("P1", 5), line("P2", 7)});
        const QString go = env.path("go" + QString::number(round));
        QProcess child;
        child.start(STOCKTAKE_CHILD, childArgs(env, id, go));
        ASSERT_TRUE(child.waitForStarted());
        QThread::msleep(300);   // the child connects and waits for the go file
        QFile(go).open(QIODevice::WriteOnly);
        env.dialogs().clear();
        const documents::PostingResult mine = documents::DocumentPosting(*dm, posting()).Update(id, "H");
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        ASSERT_TRUE(said.startsWith("result ")) << said.toStdString() << child.readAllStandardError().toStdString();
        const int theirs = said.mid(7).toInt();
        EXPECT_EQ(int(mine == documents::PostingResult::Done) + int(theirs == int(documents::PostingResult::Done)), 1)
            << "round " << round << ": " << int(mine) << " " << theirs;
        EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 5) << "round " << round;
        EXPECT_DOUBLE_EQ(row("P2").at(1).toDouble(), 7) << "round " << round;
        EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "P");
        EXPECT_EQ(storeMark(), "");
    }
}

TEST_F(StockTakeTest, AKilledPostingMovesNothingAndFreesTheStore)
{
    SetLogSettings(LogSettings());
    addItem("P1", "NM", 2.0);
    addItem("P2", "NM", 2.0);
    setRow("P1", 1, 0, 0, "Y");
    const QString id = document({line("P1", 5), line("P2", 7)});

    QProcess child;
    const QString failed = testsupport::StartAndWaitUntilItSays(
        child, STOCKTAKE_CHILD, childArgs(env, id, "stop"), "posting");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(testsupport::KillNow(child));

    EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 0);
    EXPECT_EQ(row("P1").at(4).toString().trimmed(), "Y");
    EXPECT_TRUE(row("P2").empty());
    EXPECT_EQ(column("STK_MLEDGER", "S_STATUS", id), "H");
    EXPECT_EQ(CheckStoreFree(sys(), "S01").result, LockResult::Taken) << "its holder is gone";
    // and the document posts normally afterwards
    ASSERT_EQ(documents::DocumentPosting(*dm, posting()).Update(id), documents::PostingResult::Done)
        << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(row("P1").at(2).toDouble(), 5);
}
