#pragma once
// The order download's four importers: the marketplace's orders and order
// items, pending or delivered, from the service's "|" answer files into
// POS_ONLINESALES and POS_ONLINESALESDTL for one store. Widget-free; the
// order manager shows the log lines in its running-log window.
//
// Each importer is one transaction: a value that is no number or a database
// error rolls the whole file back and is reported, never half a file. An
// order or item enters once; lines already there log " [False] ". A text
// longer than its column is cut to it and its log line ends " [cut]"; a key
// value too long (S_ID, S_ORDERITEMID, S_ORDERNUMBER) refuses the order
// instead (none of its rows written), since a cut key could merge two
// orders. An order whose number another order holds (the number is unique
// over every store) is skipped and logged, the rest of the file imported.
// The answer file is deleted after reading, also when the import fails.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>

namespace sales {

enum class MarketplaceImportKind { Pending, Delivered };

// How a column of an answer line becomes a field value.
enum class ColumnTreat {
    AsIs,       // the text as it stands
    Stripped,   // enclosing double quotes removed
    Number,     // a decimal number
    Whole,      // a whole number
};

struct ImportColumn {
    int column;          // counted from 0
    const char *field;   // the table's column
    ColumnTreat treat;
};

// The column maps of the answers (the fields every importer of the table
// writes from the file); fixed values and the kind-dependent fields are
// added by the importers.
const QVector<ImportColumn> &OrderColumns(MarketplaceImportKind kind);
const QVector<ImportColumn> &OrderItemColumns(MarketplaceImportKind kind);

extern const QString ErrorOrderNumber;   // "<Error>": the item's order was not there

struct MarketplaceImportResult {
    bool found = false;    // the answer file was there
    int imported = 0;      // rows written
    int skipped = 0;       // lines not selected (" [False] ")
    int refused = 0;       // lines of orders refused (key too long, number taken)
    QString error;         // non-empty: nothing of the file was written
};

using ImportLog = std::function<void(const QString &)>;

// ImportPendingOrders / ImportDeliveredOrders.
MarketplaceImportResult ImportMarketplaceOrders(db::Database stk, const QString &store,
                                                MarketplaceImportKind kind, const QString &path,
                                                const QDate &today, const ImportLog &log = {});
// ImportPendingItems / ImportDeliveredItems.
MarketplaceImportResult ImportMarketplaceItems(db::Database stk, const QString &store,
                                               MarketplaceImportKind kind, const QString &path,
                                               const ImportLog &log = {});

// The store's item rows whose order was not found ("<Error>"), deleted so
// that the next download reads them again. Throws DbError.
void DeleteErrorItems(db::Database stk, const QString &store);

} // namespace sales
