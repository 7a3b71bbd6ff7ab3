#pragma once
// Kill tests of a posting's commit: the posting runs in a second process
// with the write killer preloaded (tests/platform/db/write_killer.cpp),
// which the child arms just before its commit (tests/platform/db/KillArm.h)
// and which kills it at its Nth page write from there. After every round
// the databases are recovered as the program's next start recovers them.
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

namespace testsupport {

struct KilledRound {
    int killedAt = 0;       // the write the child was to die at
    bool ended = false;     // the child ended by itself: its commit got through
    int exitCode = -1;      // when it ended
    QString errors;         // what it wrote on stderr
    QStringList recovery;   // what the recovery logged
};

// Rounds at writes 1, 1 + step, 1 + 2 step, ... until a child ends by itself
// (at most `maxRounds`). `prepare(n)` readies the round's document and gives
// the child's arguments; `check` looks at the databases after the recovery
// over `files` (every database of the installation), which has left nothing
// in limbo (checked here). Gives the rounds run.
int KillAtSampledWrites(const QString &killer, const QString &program, const QStringList &files, int step,
                        int maxRounds, const std::function<QStringList(int n)> &prepare,
                        const std::function<void(const KilledRound &)> &check);

// A posting killed in the middle, as a power cut would end it: starts
// `program` in `child` and waits (up to a minute) until it has written `word`
// on its output, the sign that it is inside the posting. Gives "" then, or
// what went wrong: it did not start, it ended first (with what it wrote on
// stderr), or it never said the word.
QString StartAndWaitUntilItSays(QProcess &child, const QString &program, const QStringList &args,
                                const QByteArray &word);
// Kills the child at once (SIGKILL) and waits for it to be gone.
bool KillNow(QProcess &child);

} // namespace testsupport
