/*
 * Finds the stores where an item has no stock row yet and writes opening quantities for them in
 * one transaction. StoresWithoutBalance gives the rows to fill in, and Post takes them back with
 * their quantities. Post does not rely on that earlier list: it tests each store again as it
 * writes. SerialRemarks marks the doubtful entries of a serial list and touches no database.
 */
#include "items/OpeningBalance.h"

#include "platform/db/Sql.h"
#include "stock/StockLedger.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace opening {

namespace {

// Codes are trimmed here and in StoresWithoutBalance, so padding in one database cannot make a
// store look as if it had no row.
QSet<QString> storesWithRow(db::Database stk, const QString &plulinkid)
{
    QSet<QString> stores;
    for (const db::Row &r : db::rows(stk, "SELECT S_STORE FROM STK_MOVEMENT WHERE S_PLULINKID = ?", {plulinkid}))
        stores.insert(r.at(0).toString().trimmed());
    return stores;
}

} // namespace

std::vector<StoreRow> StoresWithoutBalance(db::Database sys, db::Database stk, const QString &plulinkid)
{
    const QSet<QString> withRow = storesWithRow(stk, plulinkid);
    std::vector<StoreRow> out;
    for (const db::Row &r : db::rows(sys, "SELECT M_CODE, M_DESC FROM MAS_STORE ORDER BY M_CODE")) {
        const QString store = r.at(0).toString().trimmed();
        if (!withRow.contains(store))
            out.push_back(StoreRow{store, r.at(1).toString(), 0});
    }
    return out;
}

Outcome Post(db::Database stk, const Item &item, const std::vector<StoreRow> &rows, bool serialTracked,
             const AskSerials &askSerials, const QDate &today, int *created)
{
    if (created)
        *created = 0;
    db::Transaction transaction(stk);
    bool cancelled = false;
    int made = 0;
    for (const StoreRow &row : rows) {
        // Written as a negated test so that a quantity that is not a number is skipped too, along
        // with zero and negative ones.
        if (!(row.qty > 0))
            continue;
        // Only the row this transaction makes takes the opening stock: a
        // store whose row is there, or is made meanwhile by another user's
        // opening or posting (the insert waits for theirs and then finds
        // it), keeps what it has.
        const stock::BalanceKey key{row.store, item.plucode, item.linkcode, item.plulinkid};
        if (!stock::EnsureBalanceRow(stk, key, item.unitCost))
            continue;
        stock::AddToBalance(stk, key, stock::Counter::OpenBalance, row.qty, nullptr);
        ++made;
        // A quantity of 2.5 asks for 3 serials; 0.4 rounds to 0, so its balance row is made and no
        // serials are asked for.
        const int units = int(std::llround(row.qty));
        if (!serialTracked || units <= 0)
            continue;
        // Without a callback a serial-tracked store counts as cancelled, so its stock is not
        // booked without serials.
        const std::optional<QStringList> serials = askSerials ? askSerials(row.store, units) : std::nullopt;
        if (!serials) {
            cancelled = true;
            continue;
        }
        for (const QString &serial : *serials)
            stock::AddNewSerial(stk,
                                stock::SerialMove{item.plulinkid, serial, row.store, today, OpeningRefNo,
                                                  OpeningDocument},
                                today);
    }
    if (cancelled) {
        transaction.rollback();
        return Outcome::Cancelled;
    }
    // the item's rows this transaction made tell a cut commit's fate
    transaction.commit(db::CommitProof(stk, "STK_MOVEMENT", "S_PLULINKID = ?", {item.plulinkid}));
    // Set only after the commit, so a cancelled or failed run leaves the count at 0.
    if (created)
        *created = made;
    return Outcome::Committed;
}

QStringList SerialRemarks(const QStringList &serials)
{
    // Counts first and remarks second, so the first of two equal serials is marked as well: A, B,
    // A and an empty one give remark, none, remark, remark.
    QHash<QString, int> seen;
    for (const QString &s : serials)
        ++seen[s];
    QStringList remarks;
    for (const QString &s : serials)
        remarks << (s.isEmpty() || seen.value(s) > 1 ? DuplicateSerialRemark : QString());
    return remarks;
}

} // namespace opening
