/*
 * Runs a posting program as a child process, has it killed partway, and in the sampled rounds
 * recovers the databases before the test looks at them. KillAtSampledWrites tells each child
 * through its environment at which write to die and stops at the first child that exits normally.
 * StartAndWaitUntilItSays and KillNow serve a test that picks the moment by the child's output
 * instead; they are called in that order on the same QProcess.
 */
#include "KilledPosting.h"

#include "platform/db/Connection.h"
#include "platform/db/Limbo.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace testsupport {

int KillAtSampledWrites(const QString &killer, const QString &program, const QStringList &files, int step,
                        int maxRounds, const std::function<QStringList(int n)> &prepare,
                        const std::function<void(const KilledRound &)> &check)
{
    QTemporaryDir armFolder(QFileInfo(files.value(0)).absolutePath() + "/arm-XXXXXX");
    if (!armFolder.isValid()) {
        ADD_FAILURE() << "no folder for the arm file";
        return 0;
    }
    int rounds = 0;
    bool ended = false;
    // With step 5 the children are to die at writes 1, 6, 11 and so on. The round that sets
    // `ended` still goes through recovery and check before the loop stops.
    for (int n = 1; !ended && rounds < maxRounds; n += step, ++rounds) {
        SCOPED_TRACE(QString("killed at write %1").arg(n).toStdString());
        const QStringList args = prepare(n);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", killer);
        env.insert("DRAVLIN_KILL_ARM", armFolder.filePath("arm"));
        env.insert("DRAVLIN_KILL_AT", QString::number(n));
        child.setProcessEnvironment(env);
        child.start(program, args);
        // false also when the child had already ended (a kill at an early
        // write), which is a round like any other
        if (!child.waitForFinished(120000) && child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
            // A hung child shows nothing about its kill point, so this round is not counted and
            // gets neither recovery nor check.
            ADD_FAILURE() << "the posting did not end";
            return rounds;
        }
        KilledRound round;
        round.killedAt = n;
        // Death by a signal is a CrashExit. A child that exits by itself with an error code still
        // counts as ended, so `check` has to look at exitCode too.
        round.ended = ended = child.exitStatus() == QProcess::NormalExit;
        round.exitCode = child.exitCode();
        round.errors = QString::fromUtf8(child.readAllStandardError());
        QFile::remove(armFolder.filePath("arm"));   // not reached when the commit had fewer writes
        // the program's next start
        round.recovery = db::resolveLimbo(files);
        for (const QString &file : files)
            EXPECT_TRUE(db::limboTransactionIds(file, db::adminLogin().user, db::adminLogin().password).empty())
                << file.toStdString() << " " << round.recovery.join('\n').toStdString();
        check(round);
        // A failed ASSERT inside `check` only leaves that function, so the loop must ask for it
        // here. The + 1 counts this round, which ++rounds has not reached yet.
        if (::testing::Test::HasFatalFailure())
            return rounds + 1;
    }
    // Running out of rounds is a failure, because the commit's later writes were then never tried.
    EXPECT_TRUE(ended) << "no posting got through its commit in " << rounds << " rounds";
    return rounds;
}

QString StartAndWaitUntilItSays(QProcess &child, const QString &program, const QStringList &args,
                                const QByteArray &word)
{
    child.start(program, args);
    if (!child.waitForStarted())
        return "the child did not start: " + child.errorString();
    QByteArray said;
    // 600 waits of at most 100 ms make up the minute. The output is gathered in `said` because the
    // word may arrive split over two reads.
    for (int i = 0; i < 600 && !said.contains(word); ++i) {
        child.waitForReadyRead(100);
        said += child.readAllStandardOutput();
        // The word is looked for first, so a child that says it and ends at once still counts as
        // having said it.
        if (!said.contains(word) && child.state() == QProcess::NotRunning)
            return "the child ended before it said \"" + QString::fromLatin1(word) + "\": " +
                   QString::fromLocal8Bit(child.readAllStandardError());
    }
    if (!said.contains(word))
        return "the child never said \"" + QString::fromLatin1(word) + "\"";
    return {};
}

bool KillNow(QProcess &child)
{
    ::kill(pid_t(child.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the child gets no chance to roll back or tidy up.
    return child.waitForFinished(30000);
}

} // namespace testsupport
