#pragma once
// The input tax a new line of a supplier document takes.
#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace purchasing {

// The item's own input-tax code, transaction and type (MAS_STOCK).
struct ItemInputTax {
    QVariant code, transaction, type;
};

// The input-tax columns of a new line of document `id`: none unless every
// tax is shown and the header carries a tax number; then the supplier's
// code (with its transaction and type) when it has one, else the item's,
// and the rate of that code when it is an active input tax.
std::vector<std::pair<QString, QVariant>> NewLineInputTax(db::Database stk, db::Database app, const QString &id,
                                                          bool showGstAll, const QString &supplier,
                                                          const ItemInputTax &item);

} // namespace purchasing
