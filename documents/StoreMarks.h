#pragma once
// Postings that move the rows of stores besides the document's own.
#include "DocumentKind.h"

#include <QStringList>

namespace documents {

// The hooks of a kind whose Update moves rows of other stores too (a
// transfer's destination) also implement this: the engine takes those
// stores' document-update marks with its own, before the transaction, all in
// store-code order.
class OtherStoresPosted {
public:
    virtual ~OtherStoresPosted() = default;
    virtual QStringList storesPostedWith(const LedgerHeader &header) const = 0;
};

// The refusal of a posting whose other store is busy, naming it.
QString StoreLockedTextOf(const QString &store);

} // namespace documents
