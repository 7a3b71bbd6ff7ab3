#pragma once
// An item's opening stock: the stores where it has no balance row yet, and
// the run that gives each store with a quantity its row (balance, opening
// counters and their year twins, average cost) and, for a serial-tracked
// item, registers the serial numbers of that stock. A store that has a row
// is never touched: an opening balance is given once per store.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace opening {

inline const QString RollbackMessage = QStringLiteral("System Will Rollback Data");
inline const QString DuplicateSerialRemark = QStringLiteral("Duplicate S/N Found");
// Serials of an opening stock came in by this reference and document letter.
inline const QString OpeningRefNo = QStringLiteral("000000000");
inline const QString OpeningDocument = QStringLiteral("B");

struct StoreRow {
    QString store, desc;
    double qty = 0;
};

struct Item {
    QString plucode, linkcode, plulinkid;
    double unitCost = 0;
};

// Every store (in code order) without a balance row of the item, quantity 0.
std::vector<StoreRow> StoresWithoutBalance(db::Database sys, db::Database stk, const QString &plulinkid);

// Asks for the serial numbers of a store's opening stock of `count` units:
// the serials, or nothing when the entry was cancelled.
using AskSerials = std::function<std::optional<QStringList>(const QString &store, int count)>;

enum class Outcome { Committed, Cancelled };

// Gives every row with a quantity above 0 whose store still has no balance
// row its opening row; with serialTracked, asks for the serials of each such
// store (quantity rounded to whole units) and registers them. One
// transaction: a cancelled serial entry rolls the whole run back (the
// remaining stores are still asked, as the user may cancel them too), and on
// any error everything is rolled back and the error thrown. `created` gets
// the number of balance rows made.
Outcome Post(db::Database stk, const Item &item, const std::vector<StoreRow> &rows, bool serialTracked,
             const AskSerials &askSerials, const QDate &today, int *created = nullptr);

// The remark of each serial of an entry: "Duplicate S/N Found" when another
// row holds the same serial, and for an empty serial; else empty.
QStringList SerialRemarks(const QStringList &serials);

} // namespace opening
