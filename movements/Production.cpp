/*
 * Checks the packages entered on production lines and moves stock when a production document is
 * posted. KeyedPackage and PickedPackage differ in how they find the package and then share one
 * check, which shows its own messages and reports the result in PackageEntry. ComponentsOf serves
 * both sides: the entry check asks for one package, the posting for all items of the document at
 * once. During posting, postLine takes costs and parts from a cache held in the posting context,
 * so the hooks object itself keeps no state between documents.
 */
#include "Production.h"

#include "platform/db/SharedRows.h"
#include "Adjustment.h"

#include "documents/DocumentPosting.h"

#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "stock/StockLedger.h"

namespace movements {

QStringList DocumentItems(const documents::PostingContext &context)
{
    return documents::DocumentLineItems(context, QStringLiteral("STK_SLEDGER"));
}

QHash<QString, std::vector<PackageComponent>> ComponentsOf(db::Database app, const QStringList &packages)
{
    // The LEFT JOIN keeps a part that has no item master row, with a unit cost of 0, so its
    // quantity is still checked and moved. Packages without parts get no entry in the result.
    QHash<QString, std::vector<PackageComponent>> found;
    for (const db::Row &r : RowsForKeys(app,
                                        "SELECT H.M_PLULINKID, H.M_HMPLUCODE, H.M_HMLINKCODE, H.M_HMPLULINKID, H.M_QTY,"
                                        " COALESCE(S.M_UNITCOST, 0) FROM MAS_STOCK_HM H"
                                        " LEFT JOIN MAS_STOCK S ON S.M_PLULINKID = H.M_HMPLULINKID",
                                        "H.M_PLULINKID", packages, " ORDER BY H.M_PLULINKID, H.M_HMPLULINKID"))
        found[r.at(0).toString()].push_back(
            {r.at(1).toString(), r.at(2).toString(), r.at(3).toString(), r.at(4).toDouble(), r.at(5).toDouble()});
    return found;
}

namespace {

// Callers must test accepted, not the codes: a package refused for a short part comes back with
// its codes already filled in. The lookup rows must follow the column order of PackageColumns.
PackageEntry checked(db::Database app, db::Database stk, const QString &store, const MovementSettings &settings,
                     const std::vector<db::Row> &rows, bool refuseInactive)
{
    PackageEntry entry;
    if (rows.empty()) {
        ui::showError(SkuNotFoundText);
        return entry;
    }
    const db::Row &r = rows.front();
    // Only "F" refuses; an empty or null M_ACTIVE passes.
    if (refuseInactive && r.at(3).toString().trimmed() == "F") {
        ui::showError(InactiveItemText);
        return entry;
    }
    entry.plucode = r.at(0).toString();
    entry.linkcode = r.at(1).toString();
    entry.plulinkid = r.at(2).toString();
    if (settings.promptQtyNotEnough) {
        // one package unit; the quantity check repeats it with the typed quantity
        for (const PackageComponent &part : ComponentsOf(app, {entry.plulinkid}).value(entry.plulinkid)) {
            const std::vector<db::Row> balance = db::rows(
                stk, "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?", {store, part.plulinkid});
            // A part needing 2 per package passes with a balance of 2 (2 - 2 = 0) and is short
            // with 1 (1 - 2 = -1). A part without a stock row counts as short even if its quantity
            // is 0.
            if (!balance.empty() && balance.front().at(0).toDouble() - part.qty * 1 >= 0)
                continue;
            ui::showWarning(PackageNotEnoughText + part.plucode);
            // Without notAcceptItem the loop goes on, so the user sees one warning for each short
            // part and the package is still accepted.
            if (settings.notAcceptItem)
                return entry;
        }
    }
    entry.qty = 1;
    entry.accepted = true;
    return entry;
}

const QString PackageColumns = QStringLiteral("SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_ACTIVE FROM MAS_STOCK");

} // namespace

PackageEntry KeyedPackage(db::Database app, db::Database stk, const QString &store, const MovementSettings &settings,
                          const QString &plucode, int csRow, int csCol, bool refuseInactive)
{
    // A null row or column position matches 0, so a plain package is found with csRow and csCol 0.
    // If several share code and position, the one with the lowest key is taken.
    return checked(app, stk, store, settings,
                   db::rows(app,
                            PackageColumns + " WHERE M_TYPE = 'CP' AND M_PLUCODE = ? AND COALESCE(M_CS_ROW, 0) = ?"
                                             " AND COALESCE(M_CS_COL, 0) = ? ORDER BY M_PLULINKID ROWS 1",
                            {plucode, csRow, csCol}),
                   refuseInactive);
}

PackageEntry PickedPackage(db::Database app, db::Database stk, const QString &store, const MovementSettings &settings,
                           const QString &plulinkid, bool refuseInactive)
{
    return checked(app, stk, store, settings,
                   db::rows(app, PackageColumns + " WHERE M_TYPE = 'CP' AND M_PLULINKID = ?", {plulinkid}),
                   refuseInactive);
}

std::shared_ptr<const ProductionHooks::Cache> ProductionHooks::cacheFor(documents::PostingContext &context)
{
    // read once per posting and kept with it: each posting reads the item
    // master afresh, and nothing of it outlives the posting
    if (const auto *kept = std::any_cast<std::shared_ptr<const Cache>>(&context.kindState))
        return *kept;
    // DocumentItems covers the whole document, so the first line pays for the reads and later
    // lines find their items here.
    auto cache = std::make_shared<Cache>();
    const QStringList keys = DocumentItems(context);
    for (const db::Row &r : RowsForKeys(context.app, "SELECT M_PLULINKID, M_UNITCOST FROM MAS_STOCK", "M_PLULINKID", keys))
        cache->unitCosts.insert(r.at(0).toString(), r.at(1).toDouble());
    cache->components = ComponentsOf(context.app, keys);
    // The explicit shared_ptr<const Cache> matters: any_cast matches the exact type, so storing
    // the non-const pointer would make the test above miss and read everything again for each
    // line.
    context.kindState = std::shared_ptr<const Cache>(cache);
    return cache;
}

void ProductionHooks::postLine(documents::PostingContext &context, const documents::LedgerLine &line)
{
    // For a line of 3 packages with 2 of a part in each, the package balance moves by +3 as
    // ProductionIn and the part by -2 * 3 = -6 as ProductionOut. For a line of -1 the package
    // moves by -1 as ProductionOut and the part by +2 as ProductionIn.
    const std::shared_ptr<const Cache> cache = cacheFor(context);
    const QString store = context.header.storeFrom.trimmed();
    const double q = line.qty;
    // nothing is rounded and no average cost moves: a package's cost is not
    // rolled up from its parts
    stock::BalanceMove package;
    package.counter = q > 0 ? stock::Counter::ProductionIn : stock::Counter::ProductionOut;
    package.balance = q;
    package.quantity = q;
    package.rounded = false;
    const double unitCost = cache->unitCosts.value(line.plulinkid);
    stock::MoveBalance(context.stk, {store, line.plucode, line.linkcode, line.plulinkid}, package,
                       [unitCost] { return unitCost; });
    // An item without parts moves alone, since value() then gives an empty list; likewise an
    // unknown item has a unit cost of 0 above.
    for (const PackageComponent &part : cache->components.value(line.plulinkid)) {
        stock::BalanceMove move;
        move.counter = q > 0 ? stock::Counter::ProductionOut : stock::Counter::ProductionIn;
        move.balance = -part.qty * q;
        move.quantity = part.qty * q;
        move.rounded = false;
        stock::MoveBalance(context.stk, {store, part.plucode, part.linkcode, part.plulinkid}, move,
                           [&part] { return part.unitCost; });
    }
}

} // namespace movements
