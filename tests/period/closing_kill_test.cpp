// A closing killed at its worst moments: after an archive copy is committed
// and before the live rows go, and in the middle of the two-phase commit.
#include "ClosingFixture.h"

#include "tests/support/KilledPosting.h"

#include <QProcess>
#include <csignal>

using namespace closingtest;

namespace {

class ClosingKillTest : public ClosingTest {
protected:
    QStringList files()
    {
        QStringList all;
        for (const char *alias : {"POSSYS", "POSAPP", "POSSTK", "POSHIS", "POSTMP"})
            all << env.dbFile(alias);
        return all;
    }
};

} // namespace

// The first close date is in the archive when the child dies; the rerun
// copies it again by key and deletes: each row once in the archive, none live.
TEST_F(ClosingKillTest, KilledAfterAnArchiveCommitThenRerun)
{
    const period::ArchiveSetup archive = archiveOn();
    sale("A", 1, at(2018, 1, 5));
    sale("A", 2, at(2018, 1, 5));
    sale("A", 3, at(2018, 2, 9));
    QProcess child;
    child.start(CLOSING_CHILD, {"archive", env.dbFile("POSSTK"), env.dbFile("POSHIS"), archive.root,
                                archive.templates, archive.schemaDir});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    for (int i = 0; i < 600 && !said.contains("archived"); ++i) {
        child.waitForReadyRead(100);
        said += child.readAllStandardOutput();
        ASSERT_NE(child.state(), QProcess::NotRunning) << child.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(said.contains("archived"));
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));

    const QString file = period::ArchiveFile(archive, 2018, false);
    EXPECT_EQ(archived(file, "POS_SALES"), 2) << "the first date was committed";
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM POS_SALES"), 3) << "nothing live went";

    setup("FRONT_POS_SALES_TRANSACTION=1\r\n");
    close(ClosingKind::Month, {"A"}, QDate(2020, 1, 31), 18, archive);
    EXPECT_EQ(archived(file, "POS_SALES"), 3);
    db::Database a = db::connectDirect("CoArchiveKeys", file);
    EXPECT_EQ(db::scalar(a, "SELECT COUNT(DISTINCT SALES_TRANSNO) FROM POS_SALES").toInt(), 3);
    db::disconnect("CoArchiveKeys");
    EXPECT_EQ(count(stk(), "SELECT COUNT(*) FROM POS_SALES"), 0);
}

// Killed at sampled writes of its commit, after the recovery of the next
// start both databases hold the closing (period row in stock, audit purge in
// history) or neither does.
TEST_F(ClosingKillTest, KilledInTheTwoPhaseCommitClosesBothOrNeither)
{
    int closed = 0, open = 0;
    const int rounds = testsupport::KillAtSampledWrites(
        WRITE_KILLER, CLOSING_CHILD, files(), 3, 30,
        [&](int) {
            db::exec(stk(), "DELETE FROM STK_PERIOD_CLOSE");
            db::exec(his(), "DELETE FROM CTRAUDIT");
            db::exec(his(), "DELETE FROM MAS_STOCK_TAKE");
            db::exec(stk(), "DELETE FROM POS_SALES");
            audit("A", 1, at(2018, 1, 5));
            sale("A", 1, at(2018, 1, 5));
            db::exec(his(), "INSERT INTO MAS_STOCK_TAKE (M_CODE, M_PLUCODE, M_LINKCODE) VALUES ('A', 'I1', '1')");
            return QStringList{"commit", env.dbFile("POSSTK"), env.dbFile("POSHIS")};
        },
        [&](const testsupport::KilledRound &round) {
            if (round.ended) {
                EXPECT_EQ(round.exitCode, 0) << round.errors.toStdString();
            }
            const bool stockClosed = count(stk(), "SELECT COUNT(*) FROM STK_PERIOD_CLOSE") == 1;
            const bool salesGone = count(stk(), "SELECT COUNT(*) FROM POS_SALES") == 0;
            const bool historyClosed = count(his(), "SELECT COUNT(*) FROM CTRAUDIT") == 0;
            const bool takeGone = count(his(), "SELECT COUNT(*) FROM MAS_STOCK_TAKE") == 0;
            EXPECT_EQ(stockClosed, historyClosed) << round.recovery.join('\n').toStdString();
            EXPECT_EQ(stockClosed, salesGone);
            EXPECT_EQ(historyClosed, takeGone);
            EXPECT_TRUE(!round.ended || stockClosed);
            (stockClosed ? closed : open)++;
        });
    EXPECT_GT(rounds, 2);
    EXPECT_GT(closed, 0);
    EXPECT_GT(open, 0);
}
