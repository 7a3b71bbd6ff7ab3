#pragma once

// What the delivery window reads from the databases: the header's values
// when a sales order, a customer or a store is chosen, the sales-order pick
// list, an item's type.

#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace db {
class Query;
}

namespace sales {

struct PickCondition;

// What the header takes from a posted sales order (column -> value).
// Chosen in the lookup (withTotals): its number, its customer with the
// customer's tax number (empty when none), its sub-total discount, the net
// total from the delivery's own sub-total and its deposit, besides what a
// typed number copies: the customer, the users, the remarks, the ship-to
// block, the terms and the sales person. Empty when there is no such order.
std::vector<std::pair<QString, QVariant>> SalesOrderHeaderValues(db::Database stk, db::Database app,
                                                                 const QString &orderId, bool withTotals,
                                                                 double deliveryTotal = 0);

// What a customer chosen on the header copies: the ship-to block, the terms,
// the tax number ("0" when none), the currency code (its rates only on a
// header being edited, not on one being inserted) and, for a user without a
// link type, the customer's sales person into an empty one.
std::vector<std::pair<QString, QVariant>> DeliveryCustomerValues(db::Database app, const QString &customer,
                                                                 bool inserting, const QString &salesPerson,
                                                                 int userLinkType);
// What leaving the customer box copies: only the terms, the tax number ("0"
// when none) and the sales person by the same rule.
std::vector<std::pair<QString, QVariant>> DeliveryCustomerExitValues(db::Database app, const QString &customer,
                                                                     const QString &salesPerson, int userLinkType);

// The chosen store's switches: blocked when it is not a default store,
// warehouse costing when it keeps its own cost; its name as STORE_VIEW
// asks ("1" the other description, "2" the short one, else the description).
struct DeliveryStoreSwitches {
    bool blocked = false;
    bool warehouseCosting = false;
    QString name;
};
DeliveryStoreSwitches ReadDeliveryStoreSwitches(db::Database sys, const QString &store,
                                                const QString &storeView = QString());

// The sales-order pick list's statement under the condition, its values
// bound (the query is left closed).
void SetSalesOrderPickSql(db::Query &orders, const PickCondition &condition);

// An item's type (serial tracking and the like), empty when it is gone.
QString ItemTypeOf(db::Database app, const QString &plulinkid);

} // namespace sales
