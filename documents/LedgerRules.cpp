/*
 * Gives ledger numbers and keys their fixed text forms and decides how a statement goes on when
 * another user holds the row. The last number is read as a 64-bit value, raised by one and padded;
 * the padded form also goes into the document key. For collisions, the database error is
 * classified first, and the statement is repeated only when it counts as one.
 */
#include "LedgerRules.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Connection.h"
#include "shell/uni_Common.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

#include <stdexcept>

namespace documents {

namespace {
constexpr qint64 LastNumber = 9999999999LL;

// The last number as a 64-bit value; -1 when there is none.
qint64 lastValue(const QVariant &lastNumber)
{
    const QString text = lastNumber.isNull() ? QString() : lastNumber.toString().trimmed();
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const qint64 value = numbers::readWhole(text, &ok, 0, qint64(numbers::LargestNumber));
    if (!ok || value < 0)
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}
} // namespace

QString NextReferenceNumber(const QVariant &lastNumber)
{
    const qint64 last = lastValue(lastNumber);
    if (last < 0 || last >= LastNumber)
        return QStringLiteral("0000000001");
    // For example, a last number of "42" gives "0000000043".
    return QString::number(last + 1).rightJustified(10, QLatin1Char('0'));
}

QString PadReferenceNumber(const QString &refNo)
{
    return PadL(refNo, 10, QLatin1Char('0'));
}

QString DocumentKey(const QString &storeFrom, const QString &letter, const QString &refNo,
                    const QString &storeKey)
{
    return storeFrom + "-" + letter + "-" + PadReferenceNumber(refNo) + "-" + storeKey;
}

bool IsSafeFileKey(const QString &id)
{
    // The null character is refused too, since C file calls end a name there.
    return !id.isEmpty() && !id.contains('/') && !id.contains('\\') && !id.contains(QStringLiteral("..")) &&
           !id.contains(QChar(0));
}

QDateTime DayOf(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

bool IsWriteCollision(const db::DbError &error)
{
    if (dynamic_cast<const db::LockTimeout *>(&error))
        return true;
    const QString text = error.text();
    // "cannot update erased record": another user's delete of the row won
    return error.engineCode() == -913 || text.contains("update conflicts", Qt::CaseInsensitive) ||
           text.contains("erased record", Qt::CaseInsensitive) ||
           text.contains("lock conflict", Qt::CaseInsensitive) || text.contains("deadlock", Qt::CaseInsensitive);
}

bool RunPastWriteCollisions(const std::function<void()> &statement)
{
    QElapsedTimer waited;
    waited.start();
    // The lock wait is in seconds: 10 gives 10000 ms, and 0 is raised to 1000. It is compared only
    // after a failed attempt, so the statement runs at least once.
    const qint64 patienceMs = std::max<qint64>(1000, qint64(db::lockTimeout()) * 1000);
    for (;;) {
        try {
            statement();
            return true;
        } catch (const db::DbError &e) {
            if (!IsWriteCollision(e))
                throw;
            if (waited.elapsed() >= patienceMs)
                return false;
            // The short sleep keeps the loop from spinning while the other transaction finishes.
            QThread::msleep(2);
        }
    }
}

} // namespace documents
