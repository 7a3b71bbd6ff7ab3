#include "LostCommit.h"
#include "Limbo.h"
#include "Reattach.h"
#include "Statements.h"
#include "FbClient.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTime>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace db {

const QString RollBackLine = QStringLiteral("The database will be roll back.");
const QString RollBackWord = QStringLiteral("Roll Back");
// fits the stock log's ten-character action column, as "Roll Back" does
const QString OutcomeNotKnownWord = QStringLiteral("Not Known");

const QString ServerUnreachableText = QStringLiteral(
    "Server Not Reachable !\r\nThe database server cannot be reached, so nothing was changed. Check that this "
    "computer is connected to the network, or ask the administrator whether the database server is running; "
    "then try again.");
const QString ConnectionLostText = QStringLiteral(
    "Connection Lost !\r\nThe connection to the database server was lost, so this change was not made. Try again "
    "once the server answers; if it does not, ask the administrator to look at the network and the database "
    "server.");
const QString NetworkSilentText = QStringLiteral(
    "Connection Lost !\r\nThe database server did not answer for too long (the network passes nothing), so the "
    "connection was given up and this change was not made. Try again once the server answers; if it does not, "
    "ask the administrator to look at the network and the database server.");

const QString DatabaseDamagedText = QStringLiteral(
    "Database Damaged !\r\nThe database engine found damage in the database's files, so this work cannot go on. "
    "Nothing more should be written to it: close the program on every computer and ask the administrator to "
    "repair the database (validate, mend, backup and restore it with the database engine's tools).");

const QString DiskFullText = QStringLiteral(
    "Disk Full !\r\nThe disk holding the database is full, so this change was not saved: nothing of it was kept. "
    "Ask the administrator to free space on the database server's disk (or move the database's temporary files); "
    "then make the change again.");
const QString DiskErrorText = QStringLiteral(
    "Disk Error !\r\nThe database engine could not read or write the database's files, so this change was not "
    "saved: nothing of it was kept. Ask the administrator to look at the database server's disk and the "
    "database's files (the program's log has the engine's words); then make the change again.");

namespace {
// Once the databases told: the line before the run's own text.
const QString CompletedAfterLostCommitLine = QStringLiteral(
    "The connection to the database server was lost during the commit; the server has completed it since. "
    "Do not run it again.");

QString kindText(ServerConnectionError::Kind kind)
{
    switch (kind) {
    case ServerConnectionError::Kind::Unreachable: return ServerUnreachableText;
    case ServerConnectionError::Kind::Lost: return ConnectionLostText;
    case ServerConnectionError::Kind::Silent: return NetworkSilentText;
    }
    return ConnectionLostText;
}
} // namespace

QString errorText(const std::exception &error)
{
    const auto *db = dynamic_cast<const DbError *>(&error);
    return db ? db->text() : QString::fromUtf8(error.what());
}

QString RolledBackText(const std::exception &error)
{
    if (dynamic_cast<const CommitOutcomeUnknown *>(&error))
        return static_cast<const DbError &>(error).text();
    return errorText(error) + QStringLiteral("\r\n") + RollBackLine;
}

CommitOutcomeUnknown::CommitOutcomeUnknown(const DbError &cause, std::vector<LimboPart> parts, bool prepared)
    : DbError(QStringLiteral("Outcome Not Known !\r\nThe connection to the database server was lost while this "
                             "change was being committed, so whether it was saved is not known until the server "
                             "answers again. Do not run it again yet: look at the records once the server is "
                             "back before making the change once more."),
              cause.engineCode(), cause.engineCode(), cause.gdsCode()),
      m_parts(std::move(parts)), m_prepared(prepared)
{
}

void CommitOutcomeUnknown::setProof(std::vector<ProofRows> rows, bool held)
{
    m_proof = std::move(rows);
    m_proofGiven = true;
    m_proofHeld = held && !m_proof.empty();
}

namespace {
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// When a call of this process last ended on a network that passed nothing
// (steady clock, ms; 0 never).
std::atomic<qint64> g_lastSilenceMs{0};
} // namespace

ServerConnectionError::ServerConnectionError(Kind kind, const QString &engineText, int engineCode, long gdsCode)
    : DbError(kindText(kind), engineCode, engineCode, gdsCode), m_kind(kind), m_engineText(engineText)
{
    if (kind == Kind::Silent)
        g_lastSilenceMs = steadyMs();
    qWarning().noquote() << QTime::currentTime().toString("HH:mm:ss") << "Database server:" << engineText;
}

namespace {
CommitOutcome learnOnce(const CommitOutcomeUnknown *cut, int waitSeconds);
thread_local std::vector<RunOutcome> t_noted;
std::mutex g_cutMutex;
CommitCut g_commitCut = CommitCut::None;
QString g_cutCovering;   // the connect text of the database the cut commit covers
CutMeanwhile g_cutMeanwhile;   // a test's write between the cut and the look

void runCutMeanwhile(const CommitOutcomeUnknown &cut)
{
    CutMeanwhile meanwhile;
    {
        std::lock_guard<std::mutex> lock(g_cutMutex);
        if (g_commitCut != CommitCut::None)
            return;   // the cut is still to come
        meanwhile = std::exchange(g_cutMeanwhile, {});
    }
    if (meanwhile)
        meanwhile(cut);
}
} // namespace

void noteOutcome(const RunOutcome &outcome)
{
    t_noted.push_back(outcome);
}

std::vector<RunOutcome> takeNotedOutcomes()
{
    return std::exchange(t_noted, {});
}

CommitOutcome learnOutcome(const std::exception &error, int waitSeconds)
{
    const auto *cut = dynamic_cast<const CommitOutcomeUnknown *>(&error);
    if (!cut)
        return CommitOutcome::RolledBack;
    if (const std::optional<CommitOutcome> learnt = cut->learnt(waitSeconds))
        return *learnt;
    const CommitOutcome outcome = learnOnce(cut, waitSeconds);
    cut->setLearnt(outcome, waitSeconds);
    return outcome;
}

namespace {
// Whether the servers of every connect text take a new connection within
// `ms`: the attachments are made on threads of their own, left to end by
// themselves (under the network watch) when they take longer.
bool answerWithin(const QStringList &connectTexts, const Login &login, qint64 ms)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        int answered = 0;
        bool failed = false;
    };
    auto shared = std::make_shared<Shared>();
    for (const QString &connectText : connectTexts) {
        std::thread([shared, connectText, login] {
            bool answered = false;
            try {
                fb::Attachment attachment(connectText, login.user, login.password);
                answered = true;
            } catch (...) {
            }
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (answered)
                ++shared->answered;
            else
                shared->failed = true;
            shared->done.notify_all();
        }).detach();
    }
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->done.wait_for(lock, std::chrono::milliseconds(ms),
                          [&] { return shared->failed || shared->answered == connectTexts.size(); });
    return !shared->failed && shared->answered == connectTexts.size();
}

// A commit cut on a network found passing nothing (its call ended by the
// watch just now) has already taken the network bound and the look at the
// server: what is left of its few seconds is one look at the databases, made
// only when the server takes a new connection at once. A network that still
// passes nothing leaves it not known; waiting on would keep the run past the
// bound for a network that is not coming back in seconds.
constexpr qint64 LookAfterSilenceMs = 1000;

CommitOutcome learnOnce(const CommitOutcomeUnknown *cut, int waitSeconds)
{
    QStringList targets;
    for (const LimboPart &part : cut->parts())
        targets << part.path;
    if (targets.isEmpty())
        return CommitOutcome::NotKnown;
    const qint64 silence = g_lastSilenceMs;
    if (silence > 0 && steadyMs() - silence < 2000) {
        if (!answerWithin(targets, adminLogin(), LookAfterSilenceMs))
            return CommitOutcome::NotKnown;
        waitSeconds = 0;
    }
    runCutMeanwhile(*cut);
    const Login &login = adminLogin();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // the commit left prepared is completed first, as the recovery does
        for (const QString &line : resolveLimboTransactions(targets, login.user, login.password))
            qInfo().noquote() << QTime::currentTime().toString("HH:mm:ss") << line;
        switch (transactionFate(cut->parts(), cut->prepared(), login.user, login.password)) {
        case TransactionFate::Committed: return CommitOutcome::Committed;
        case TransactionFate::RolledBack: return CommitOutcome::RolledBack;
        case TransactionFate::Unclear: return CommitOutcome::NotKnown;
        case TransactionFate::Open: break;
        case TransactionFate::Ended:
            // committed or undone whole, the engine's mark cannot say: the
            // rows the run wrote can, where it named some it had written
            if (!cut->proofHeld()) {
                // a run over one database that names none cannot be told
                // (see CommitProof): a fault of the run's
                if (!cut->proofGiven() && cut->parts().size() == 1)
                    qCritical().noquote() << "A run's commit over one database was cut and it gave no proof of its "
                                             "writes:" << targets.join(", ");
                return CommitOutcome::NotKnown;
            }
            switch (provenFate(cut->proof(), login.user, login.password)) {
            case TransactionFate::Committed: return CommitOutcome::Committed;
            case TransactionFate::RolledBack: return CommitOutcome::RolledBack;
            case TransactionFate::Unclear:
                // another user wrote a row of the run's since: nothing more
                // will tell (the engine marks an undone transaction committed)
                return CommitOutcome::NotKnown;
            default: break;   // a database not read yet: asked again
            }
            break;
        }
        if (waited.elapsed() >= qint64(waitSeconds) * 1000)
            return CommitOutcome::NotKnown;
        QThread::msleep(500);
    }
}
} // namespace

RunOutcome finishedRun(const QString &text, const QString &word)
{
    return {CommitOutcome::Committed, text, word};
}

RunOutcome failedRun(const std::exception &error, const QString &committedText, const QString &committedWord,
                     int waitSeconds)
{
    switch (learnOutcome(error, waitSeconds)) {
    case CommitOutcome::Committed:
        return {CommitOutcome::Committed,
                committedText.isEmpty() ? CompletedAfterLostCommitLine
                                        : CompletedAfterLostCommitLine + QStringLiteral("\r\n") + committedText,
                committedWord.isEmpty() ? QStringLiteral("Update") : committedWord};
    case CommitOutcome::NotKnown:
        return {CommitOutcome::NotKnown, errorText(error), OutcomeNotKnownWord};
    case CommitOutcome::RolledBack: break;
    }
    if (dynamic_cast<const CommitOutcomeUnknown *>(&error)) {
        // the databases told it was not kept
        return {CommitOutcome::RolledBack,
                QStringLiteral("The connection to the database server was lost during the commit, and nothing of it "
                               "was kept.\r\n") + RollBackLine,
                RollBackWord};
    }
    return {CommitOutcome::RolledBack, errorText(error) + QStringLiteral("\r\n") + RollBackLine, RollBackWord};
}

RunOutcome failedRun(const std::exception &error, const QString &committedText, const QString &committedWord)
{
    return failedRun(error, committedText, committedWord, lockTimeout());
}

bool commitOutcomeUnknown(bool prepared, const DbError &cause)
{
    return prepared || detail::isConnectionLost(cause);
}

RowOfAnInterruptedCommit::RowOfAnInterruptedCommit(int engineCode, long gdsCode)
    : DbError(QStringLiteral("Record In Use !\r\nA row this work needs was left by a change that was cut off in the "
                             "middle of its commit (the database server or a program stopped), and that change "
                             "could not be completed just now. Please try again in a moment."),
              engineCode, engineCode, gdsCode)
{
}

bool reconnectAfterLostCommit(const std::vector<Database> &connections, int waitSeconds)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            for (const Database &c : connections) {
                if (!c.isOpen())
                    return false;
                detail::reattach(detail::data(c));
            }
            completeInterruptedCommits();
            return true;
        } catch (const DbError &) {
            if (waited.elapsed() >= qint64(waitSeconds) * 1000)
                return false;
            QThread::msleep(500);
        }
    }
}


void cutNextCommit(CommitCut at, const Database &covering, CutMeanwhile meanwhile)
{
    std::lock_guard<std::mutex> lock(g_cutMutex);
    g_commitCut = at;
    g_cutCovering = covering.isValid() ? covering.databaseName() : QString();
    g_cutMeanwhile = std::move(meanwhile);
}

CommitCut takeCommitCut(const std::vector<Database> &connections)
{
    std::lock_guard<std::mutex> lock(g_cutMutex);
    if (g_commitCut == CommitCut::None ||
        std::none_of(connections.begin(), connections.end(),
                     [](const Database &c) { return c.isValid() && c.databaseName() == g_cutCovering; }))
        return CommitCut::None;
    const CommitCut cut = g_commitCut;
    g_commitCut = CommitCut::None;
    g_cutCovering.clear();
    return cut;
}

} // namespace db
