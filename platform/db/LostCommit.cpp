#include "LostCommit.h"
#include "Limbo.h"
#include "Reattach.h"
#include "Statements.h"

#include <QElapsedTimer>
#include <QThread>

namespace db {

const QString RollBackLine = QStringLiteral("The database will be roll back.");

QString RolledBackText(const std::exception &error)
{
    if (dynamic_cast<const CommitOutcomeUnknown *>(&error))
        return static_cast<const DbError &>(error).text();
    const auto *db = dynamic_cast<const DbError *>(&error);
    return (db ? db->text() : QString::fromUtf8(error.what())) + QStringLiteral("\r\n") + RollBackLine;
}

CommitOutcomeUnknown::CommitOutcomeUnknown(const DbError &cause)
    : DbError(QStringLiteral("Outcome Not Known !\r\nThe connection to the database server was lost while this "
                             "change was being committed, so whether it was saved is not known until the server "
                             "answers again. Look at the record again before making the change once more."),
              cause.engineCode(), cause.engineCode(), cause.gdsCode())
{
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

} // namespace db
