#include "stock/StockLog.h"

#include "platform/db/Field.h"
#include "platform/db/SharedRows.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <cmath>

namespace stocklog {

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString left(const QString &text, int width)
{
    return PadR(text, width, QLatin1Char(' '));
}

QString right(const QString &text, int width)
{
    return PadL(text, width, QLatin1Char(' '));
}

QString number(const QString &picture, double value)
{
    return db::formatFloat(picture, std::round(value * 10000.0) / 10000.0);
}

QString when(const QDateTime &changed)
{
    return changed.toString(ShortDateFormat + ' ' + LongTimeFormat);
}

// Each column of the rule is filled with "-", and so are the separators.
QString rule(int width)
{
    return QString(width, QLatin1Char('-'));
}

const char *column(Memo which)
{
    switch (which) {
    case Memo::Cost: return "M_COST_MEMO";
    case Memo::Price: return "M_PRICE_MEMO";
    case Memo::OfferPrice: return "M_DISCPRICE_MEMO";
    }
    return "M_COST_MEMO";
}

} // namespace

QString CostLogHeader()
{
    const QString titles = left("Date", 22) + ' ' + left("User", 6) + ' ' + right("Old", 10) + ' ' +
                           right("New", 10) + ' ' + left("From", 20);
    return titles + CrLf + rule(int(titles.size())) + CrLf;
}

QString PriceLogHeader()
{
    const QString titles = left("Date", 22) + ' ' + left("User", 6) + ' ' + left("Level", 6) + ' ' +
                           right("Qty", 10) + ' ' + right("Of Qty", 10) + ' ' + right("Old", 10) + ' ' +
                           right("New", 10) + ' ' + left("From", 20);
    return titles + CrLf + rule(int(titles.size())) + CrLf;
}

QString CostLogLine(const QDateTime &changed, const QString &user, double oldCost, double newCost,
                    const QString &from)
{
    return left(when(changed), 22) + ' ' + left(user, 6) + ' ' + right(number(COS_PICTURE, oldCost), 10) + ' ' +
           right(number(COS_PICTURE, newCost), 10) + ' ' + left(from, 20);
}

QString PriceLogLine(const QDateTime &changed, const QString &user, const QString &level, double qty,
                     double ofQty, double oldPrice, double newPrice, const QString &from)
{
    return left(when(changed), 22) + ' ' + left(user, 6) + ' ' + left(level, 6) + ' ' +
           right(number(QTY_PICTURE, qty), 10) + ' ' + right(number(QTY_PICTURE, ofQty), 10) + ' ' +
           right(number(AMT_PICTURE, oldPrice), 10) + ' ' + right(number(AMT_PICTURE, newPrice), 10) + ' ' +
           left(from, 20);
}

QString AppendedMemo(const QString &memo, Memo which, const QString &line)
{
    if (memo.isEmpty())
        return (which == Memo::Cost ? CostLogHeader() : PriceLogHeader()) + line;
    return memo + CrLf + line;
}

QString ReadLogMemo(db::Database history, const QString &pluLinkId, Memo which)
{
    return db::scalar(history, QStringLiteral("SELECT %1 FROM MAS_STOCK_LOG WHERE M_PLULINKID = ?").arg(column(which)),
                      {pluLinkId})
        .toString();
}

void AppendLogLine(db::Database history, const QString &pluLinkId, Memo which, const QString &line)
{
    db::Transaction transaction(history);
    AppendLogLineWithin(history, pluLinkId, which, line);
    transaction.commit();
}

void AppendLogLineWithin(db::Database history, const QString &pluLinkId, Memo which, const QString &line)
{
    // The row is taken before its memo is read: a line another user appends
    // meanwhile makes this one wait and is kept, never written over.
    const QString lockedRead =
        QStringLiteral("SELECT %1 FROM MAS_STOCK_LOG WHERE M_PLULINKID = ? WITH LOCK").arg(column(which));
    std::vector<db::Row> held = db::rows(history, lockedRead, {pluLinkId});
    if (held.empty()) {
        // An item's first memo line: another user's first line may be in a
        // row not yet committed, which the read above cannot see or wait
        // for. The empty row is made (or that user's is waited for) and then
        // taken like any other, so neither first line is written over.
        db::insertUnlessPresent(history, QStringLiteral("INSERT INTO MAS_STOCK_LOG (M_PLULINKID) VALUES (?)"),
                                {pluLinkId});
        held = db::rows(history, lockedRead, {pluLinkId});
    }
    const QString memo = AppendedMemo(held.empty() ? QString() : held.front().at(0).toString(), which, line);
    db::exec(history, QStringLiteral("UPDATE MAS_STOCK_LOG SET %1 = ? WHERE M_PLULINKID = ?").arg(column(which)),
             {memo, pluLinkId});
}

} // namespace stocklog
