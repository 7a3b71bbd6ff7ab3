/*
 * Turns the manager's search into SQL and runs the ticking, listing and deleting of item lines on
 * it. It also keeps the mark that lets one connection at a time use a store's marketplace access:
 * TakeMarketplaceMark sets it together with the holder's attachment, ReleaseMarketplaceMark clears
 * both, and a mark whose recorded holder has gone can be taken over. The mark lives in the `sys`
 * database, the order lines in `stk`.
 */
#include "MarketplaceOrders.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "shell/StoreLock.h"

#include <QSet>

namespace sales {

const QString ApiConnectedByOtherText = QStringLiteral("API connected by other user.\n\rPlease try again later.");
// The search methods below compare these texts exactly, so a changed wording has to be changed
// there too. "All" matches no branch and adds no status condition.
const QStringList MarketplaceStatusChoices{"pending", "posting D/O", "ready to-ship", "delivered", "All"};

namespace {

// Year first with fixed widths, so that dates compared as text also sort by time.
QString day(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The order of the item grid: the item table's key.
const QString GridOrder = QStringLiteral(" ORDER BY S_ID, S_ORDERITEMID, S_ORDERNUMBER");

} // namespace

// The same conditions as condition(), but with the values written into the text. A new status or
// date rule belongs in filterText, condition and values alike.
QString MarketplaceSearch::filterText() const
{
    QString text = "(S_STORE=" + db::quoted(store) + ")";
    if (status == "pending" || status == "ready to-ship" || status == "delivered")
        text += " AND S_STATUS=" + db::quoted(status);
    else if (status == "posting D/O")
        text += " And S_REFNO_CALL<>" + db::quoted(QString());
    if (byDate)
        text += " AND (S_ORDERDATE>=" + db::quoted(day(from)) + " AND S_ORDERDATE<=" + db::quoted(day(to)) + ")";
    return text;
}

// The marks stand in the order store, status, dates; values() has to deliver in that order and
// under the same tests.
QString MarketplaceSearch::condition() const
{
    QString text = QStringLiteral("(S_STORE=?)");
    if (status == "pending" || status == "ready to-ship" || status == "delivered")
        text += QStringLiteral(" AND S_STATUS=?");
    else if (status == "posting D/O")
        text += QStringLiteral(" AND S_REFNO_CALL<>''");
    if (byDate)
        text += QStringLiteral(" AND (S_ORDERDATE>=? AND S_ORDERDATE<=?)");
    return text;
}

// "posting D/O" adds no value, because its condition has no mark.
QVariantList MarketplaceSearch::values() const
{
    QVariantList v{store};
    if (status == "pending" || status == "ready to-ship" || status == "delivered")
        v << status;
    if (byDate)
        v << day(from) << day(to);
    return v;
}

void UntickAllOrders(db::Database stk)
{
    db::exec(stk, "UPDATE POS_ONLINESALES SET S_TICK='F'");
}

int TickSearchLines(db::Database stk, const MarketplaceSearch &search, bool tick)
{
    // The tick comes first because SET stands before WHERE in the statement.
    QVariantList v{tick ? QStringLiteral("T") : QStringLiteral("F")};
    v << search.values();
    return db::exec(stk, "UPDATE POS_ONLINESALESDTL SET S_TICK=? WHERE " + search.condition(), v);
}

void TickOrderLines(db::Database stk, const QString &id)
{
    db::exec(stk, "UPDATE POS_ONLINESALESDTL SET S_TICK='T' WHERE S_ID=?", {id});
}

std::vector<TickedOrder> TickedOrders(db::Database stk, const MarketplaceSearch &search)
{
    std::vector<TickedOrder> orders;
    QSet<QString> seen;
    for (const db::Row &r : db::rows(stk,
                                     "SELECT S_ID, S_ORDERID, S_ORDERNUMBER FROM POS_ONLINESALESDTL WHERE "
                                         + search.condition() + " AND S_TICK='T'" + GridOrder,
                                     search.values())) {
        // The query gives one row for each item line, so an order with three ticked lines comes
        // three times; its first row in grid order is kept.
        const QString id = r.at(0).toString();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        orders.push_back({id, r.at(1).toString(), r.at(2).toString()});
    }
    return orders;
}

// Deletes all lines of each order found, also those not ticked or outside the search. The result
// counts orders, not lines, and the order's row in POS_ONLINESALES stays.
int DeleteTickedOrders(db::Database stk, const MarketplaceSearch &search)
{
    const std::vector<TickedOrder> orders = TickedOrders(stk, search);
    db::Transaction transaction(stk);
    for (const TickedOrder &o : orders)
        db::exec(stk, "DELETE FROM POS_ONLINESALESDTL WHERE S_ID=?", {o.id});
    transaction.commit();
    return int(orders.size());
}

QString OrderFirstName(db::Database stk, const QString &id)
{
    return db::scalar(stk, "SELECT S_FIRSTNAME FROM POS_ONLINESALES WHERE S_ID=?", {id}).toString();
}

std::optional<MarketplaceStore> ReadMarketplaceStore(db::Database sys, const QString &store)
{
    const std::vector<db::Row> rows = db::rows(
        sys, "SELECT M_CODE, M_DESC, M_APIEMAIL, M_APIPASSWORD, M_APIKEY FROM MAS_STORE WHERE M_CODE=?", {store});
    if (rows.empty())
        return std::nullopt;
    const db::Row &r = rows.front();
    // The fourth value, M_APIPASSWORD, is the only one not trimmed, since spaces may belong to it.
    return MarketplaceStore{r.at(0).toString().trimmed(), r.at(1).toString().trimmed(), r.at(2).toString().trimmed(),
                            r.at(3).toString(), r.at(4).toString().trimmed()};
}

namespace {

const QString RecordHolder = QStringLiteral(
    "UPDATE OR INSERT INTO MAS_STORE_CONNECT (M_CODE, M_ATTACHMENT, M_TAKEN)"
    " VALUES (?, CURRENT_CONNECTION, CURRENT_TIMESTAMP) MATCHING (M_CODE)");

// The recorded holder of a set mark when its attachment has gone; a mark
// with no holder recorded (set by another program) holds.
std::optional<qint64> deadHolder(db::Database sys, const QString &store)
{
    // The join on M_CONNECT = 'T' leaves out released marks. The LEFT JOIN keeps the holder's row
    // when its attachment is no longer listed; the monitoring columns are then null.
    return DeadHolder(sys,
                      "SELECT H.M_ATTACHMENT, A.MON$SERVER_PID, A.MON$REMOTE_PROTOCOL FROM MAS_STORE_CONNECT H"
                      " JOIN MAS_STORE S ON S.M_CODE = H.M_CODE AND S.M_CONNECT = 'T'"
                      " LEFT JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = H.M_ATTACHMENT"
                      " WHERE H.M_CODE = ? AND H.M_ATTACHMENT IS NOT NULL",
                      {store});
}

// -913 is Firebird's deadlock code; the texts catch conflicts reported under another code.
bool collision(const db::DbError &e)
{
    const QString text = e.text();
    return e.engineCode() == -913 || text.contains("update conflicts", Qt::CaseInsensitive)
        || text.contains("lock conflict", Qt::CaseInsensitive) || text.contains("deadlock", Qt::CaseInsensitive);
}

} // namespace

// Returns false when another connection holds the mark or is just changing it; other database
// errors are thrown on.
bool TakeMarketplaceMark(db::Database sys, const QString &store)
{
    try {
        {
            db::Transaction tx(sys);
            const int rows = db::exec(sys,
                                      "UPDATE MAS_STORE SET M_CONNECT='T' WHERE M_CODE=?"
                                      " AND (M_CONNECT IS NULL OR M_CONNECT<>'T')",
                                      {store});
            // The test and the setting are one UPDATE, so of two connections only one gets a row.
            // The holder is recorded in the same transaction, so no other connection sees the new
            // mark without it.
            if (rows > 0) {
                db::exec(sys, RecordHolder, {store});
                tx.commit();
                return true;
            }
        }
        // No row was changed: either the mark is set or the store has no row. Without a row there
        // is nothing to mark, and the caller may go on.
        if (!db::exists(sys, "SELECT 1 FROM MAS_STORE WHERE M_CODE=?", {store}))
            return true;
        const std::optional<qint64> dead = deadHolder(sys, store);
        if (!dead)
            return false;
        // taken over only while the dead holder is still the recorded one,
        // so two takers cannot both win it
        db::Transaction tx(sys);
        // M_CONNECT is 'T' already; what matters is the row count. After the first taker has
        // recorded its own attachment, the old number no longer matches and a second taker gets 0
        // rows.
        const int rows = db::exec(sys,
                                  "UPDATE MAS_STORE SET M_CONNECT='T' WHERE M_CODE=? AND EXISTS (SELECT 1 FROM"
                                  " MAS_STORE_CONNECT H WHERE H.M_CODE=MAS_STORE.M_CODE AND H.M_ATTACHMENT=?)",
                                  {store, *dead});
        if (rows == 0)
            return false;
        db::exec(sys, RecordHolder, {store});
        tx.commit();
        return true;
    } catch (const db::DbError &e) {
        if (collision(e))
            return false;
        throw;
    }
}

// Does not check who holds the mark, so call it only for a mark this connection took. Clearing the
// attachment as well keeps an old holder from being found with a later mark.
void ReleaseMarketplaceMark(db::Database sys, const QString &store)
{
    db::Transaction tx(sys);
    db::exec(sys, "UPDATE MAS_STORE SET M_CONNECT='F' WHERE M_CODE=?", {store});
    db::exec(sys, "UPDATE MAS_STORE_CONNECT SET M_ATTACHMENT=NULL WHERE M_CODE=?", {store});
    tx.commit();
}

bool MarketplaceMarkHolderGone(db::Database sys, const QString &store)
{
    return deadHolder(sys, store).has_value();
}

// Empty for lines that are not pending dropshipping lines and for a creation time that cannot be
// read.
QString PendingSince(const QString &status, const QString &shippingType, const QString &createdAt,
                     const QDateTime &now)
{
    if (status != "pending" || shippingType != "Dropshipping")
        return QString();
    const QDateTime created = QDateTime::fromString(createdAt.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!created.isValid())
        return QString();
    // Whole minutes, the rest dropped. The steps are tested upwards and the first that fits wins:
    // 5,430 seconds are 90 minutes, past 60 but within 120, so "less than 2 hours".
    const qint64 m = created.secsTo(now) / 60;
    if (m == 1)
        return QStringLiteral("less than 1 minute");
    if (m <= 30)
        return QStringLiteral("less than 30 minute");
    if (m <= 60)
        return QStringLiteral("less than 1 hour");
    if (m <= 120)
        return QStringLiteral("less than 2 hours");
    if (m <= 240)
        return QStringLiteral("less than 4 hours");
    if (m <= 480)
        return QStringLiteral("less than 8 hours");
    if (m <= 720)
        return QStringLiteral("less than 12 hours");
    return QStringLiteral("MORE than 12 hours");
}

} // namespace sales
