#pragma once
// What the line grid of a supplier document (purchase order, receiving
// note) looks up for its items: the store's balance row and the item
// master's ALU, other description and pack. Read for the document's own
// items only (two statements, the master by bound keys in batches), never
// the whole master.
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <map>

namespace purchasing {

struct LineItemLookup {
    bool hasBalanceRow = false;
    double balance = 0, commitIn = 0, commitOut = 0, lastCost = 0, transitOut = 0;
    QDateTime lastDate;
    QString alu, otherDesc, stockPack;
};
// By S_PLULINKID, for the items on document `id` and their rows at `store`.
std::map<QString, LineItemLookup> ReadLineItemLookups(db::Database stk, db::Database app, const QString &store,
                                                      const QString &id);

} // namespace purchasing
