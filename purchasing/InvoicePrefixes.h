#pragma once
// The purchase-invoice prefixes the order window offers: kept in the
// settings table under section "Purchase", one row per prefix with the key
// "Invoice Prefix" and its position, read back in alphabetical order.
#include "platform/db/Connection.h"

#include <QStringList>

namespace purchasing {

extern const QString PrefixFoundText;   // "PREFIX found."

// The stored prefixes, alphabetically.
QStringList ReadInvoicePrefixes(db::Database app);
// Adds the trimmed text to the list; the refusal's text when the list has
// it already, empty otherwise (an empty text adds nothing).
QString AddInvoicePrefix(QStringList &list, const QString &text);
// Replaces the stored prefixes by the list, in its order, in one
// transaction; an empty list keeps the stored ones. Returns the statements
// run, one a line, for the dialog's log.
QStringList ApplyInvoicePrefixes(db::Database app, const QStringList &list);

} // namespace purchasing
