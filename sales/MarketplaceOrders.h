#pragma once
// The order manager's reads and writes of the marketplace tables and of its
// store's marketplace mark, without a window. The item search is a value
// (store, status choice, dates): the grid's filter text is made from it, and
// the statements that work on the search's rows bind the same values.
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace sales {

extern const QString ApiConnectedByOtherText;   // "API connected by other user.\n\rPlease try again later."

// The status choices of the search, as the manager lists them.
extern const QStringList MarketplaceStatusChoices;   // pending, posting D/O, ready to-ship, delivered, All

struct MarketplaceSearch {
    QString store;
    QString status = QStringLiteral("pending");
    bool byDate = false;
    QDate from, to;

    // "(S_STORE='S01') AND S_STATUS='pending'" and so on: the grid's filter.
    QString filterText() const;
    // The same condition with "?" for each value, and the values.
    QString condition() const;
    QVariantList values() const;
};

// Un-ticks every order row of every store (the search does).
void UntickAllOrders(db::Database stk);
// Ticks or un-ticks the search's item lines; the lines changed.
int TickSearchLines(db::Database stk, const MarketplaceSearch &search, bool tick);
// Ticks every line of the order S_ID.
void TickOrderLines(db::Database stk, const QString &id);
// Deletes every line of each order that has a ticked line in the search
// (order rows stay); the orders whose lines went.
int DeleteTickedOrders(db::Database stk, const MarketplaceSearch &search);

struct TickedOrder {
    QString id;            // S_ID
    QString orderId;       // S_ORDERID
    QString orderNumber;   // S_ORDERNUMBER
};
// The distinct orders of the search's ticked lines, in the grid's order
// (the item table's key).
std::vector<TickedOrder> TickedOrders(db::Database stk, const MarketplaceSearch &search);

// S_FIRSTNAME of the order S_ID (empty when there is none).
QString OrderFirstName(db::Database stk, const QString &id);

// The store's row: empty when the store is not in MAS_STORE.
struct MarketplaceStore {
    QString code, desc, email, password, apiKey;
};
std::optional<MarketplaceStore> ReadMarketplaceStore(db::Database sys, const QString &store);

// The store's marketplace mark M_CONNECT. Taking it is one conditional
// UPDATE that must change the row, and records the taker's attachment; a
// mark whose holder's attachment has gone is taken over. False: another
// process holds it. A store not in MAS_STORE has no mark to take: true.
bool TakeMarketplaceMark(db::Database sys, const QString &store);
// Releases the mark this process took (written "F", the holder cleared).
void ReleaseMarketplaceMark(db::Database sys, const QString &store);
// True when the mark is "T" and its recorded holder has gone.
bool MarketplaceMarkHolderGone(db::Database sys, const QString &store);

// "Pending Since" of an item line; empty unless the line is a pending
// dropshipping line with a readable creation time.
QString PendingSince(const QString &status, const QString &shippingType, const QString &createdAt,
                     const QDateTime &now);

} // namespace sales
