#pragma once
// Balance rows (STK_MOVEMENT): one per store and item. This is the only code
// that writes them; the item master and the documents call it.
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>

namespace stockledger {

// The three values every row of an item carries.
struct ItemKey {
    QString pluCode;
    QString linkCode;
    QString pluLinkId;
};

// Makes the item's balance row in a store: its codes and the change time;
// every counter, cost and order level starts at the table's default (0).
// Throws db::DbError when the row exists already, so that a save which
// expects a new row fails with the database's message.
void AddBalanceRow(db::Database stock, const QString &store, const ItemKey &item, const QDateTime &now);

} // namespace stockledger
