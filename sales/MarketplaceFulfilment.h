#pragma once
// "PackedByMarketPlace" and "ReadyToShip" of the marketplace order manager:
// the ticked pending orders reported to the marketplace through the parser
// service, then the marketplace's view of their items read again. Widget-
// free: the manager asks the questions, shows the log and the messages.
#include "MarketplaceClient.h"

#include "MarketplaceOrders.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace sales {

extern const QString PackedQuestionText;        // "Are you sure want to PackedByMarketPlace?"
extern const QString ReadyToShipQuestionText;   // "Are you sure want to ReadyToShip?"
extern const QString ReadyToShipDoneText;       // "[ ReadyToShip ] done."
extern const QString ReadyToShipWithoutTrackingLog;   // "ReadyToShip > setStatusToReadyToShipParser > Edit1.Text.done"

// A ticked item line as the two commands see it.
struct MarketplaceFulfilmentLine {
    QString id;             // S_ID of the order
    QString orderId;        // S_ORDERID
    QString orderItemId;    // S_ORDERITEMID
    QString shippingType;   // S_SHIPPINGTYPE
    QString provider;       // S_SHIPPINGPROVIDERTYPE, as stored
    QString trackingCode;   // S_TRACKINGCODE
    QString status;         // S_STATUS
    QString tick;           // S_TICK
};

// The ticked lines that the manager's search shows, in key order.
std::vector<MarketplaceFulfilmentLine> ReadFulfilmentLines(db::Database stk, const MarketplaceSearch &search);

struct FulfilmentOutcome {
    QStringList log;        // the manager's log lines, addresses masked
    QStringList errors;     // database errors, each with its statement, to show
    QString requestError;   // the last refused request's reason
    QString firstAddress, secondAddress;   // the last addresses, masked, for the two address edits
};

// Sends the packed state of every ticked order (all its items), its
// invoice number, then reads the orders' items again and takes over their
// purchase order ids and tracking codes.
FulfilmentOutcome PackedByMarketPlace(MarketplaceClient &client, db::Database stk, const QString &store,
                                      const std::vector<MarketplaceFulfilmentLine> &ticked);
// Reports each ticked pending line with a tracking code ready to ship and
// marks it (a dropshipping line only once the marketplace took it), then
// reads the orders' items again: those still pending there are pending here.
FulfilmentOutcome ReadyToShip(MarketplaceClient &client, db::Database stk, const QString &store,
                              const std::vector<MarketplaceFulfilmentLine> &ticked);

// The two re-readers of the order-items answer (the file is deleted, also
// after a failure). Every statement binds its values and names the store.
void ApplyPackedAnswer(db::Database stk, const QString &store, const QString &path, FulfilmentOutcome &outcome);
void ApplyReadyToShipAnswer(db::Database stk, const QString &store, const QString &path, FulfilmentOutcome &outcome);

} // namespace sales
