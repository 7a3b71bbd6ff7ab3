#pragma once
// Production's own rules: only countable packages ("CP") are entered, a
// package's parts are checked against the store at one unit, and the
// posting moves the package in and its parts out (or the reverse for a
// quantity of 0 or below, taking packages apart), unrounded, with no average
// cost moved.
#include "MovementHooks.h"

#include "documents/DocumentPosting.h"

#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace movements {

// One part of a package (MAS_STOCK_HM) with its unit cost, for a balance
// row the posting has to make.
struct PackageComponent {
    QString plucode, linkcode, plulinkid;
    double qty = 0;        // parts per package unit
    double unitCost = 0;
};
// Rows of a statement for many keys, a slice of keys at a time.
using documents::RowsForKeys;
// The distinct items of the lines of the document a posting walks.
QStringList DocumentItems(const documents::PostingContext &context);

// The parts of the packages given, by package key, in part-key order.
QHash<QString, std::vector<PackageComponent>> ComponentsOf(db::Database app, const QStringList &packages);

// A package keyed or picked for a production line.
struct PackageEntry {
    QString plucode, linkcode, plulinkid;
    double qty = 1;
    bool accepted = false;   // false: the line takes nothing (the refusal was shown)
};
// Keyed at an attribute-size position: "Sku Code Not Found !" unless a
// countable package has that code there; "Inactive Item !..." for an
// inactive one when refuseInactive; then the part check at one unit
// (when `settings.promptQtyNotEnough`): each part short in the store, or
// without a row there, gives "Package Item Quantity On Hand Not Enough !
// \r\nPlu Code : " + its code; with `settings.notAcceptItem` the first
// refuses the package.
PackageEntry KeyedPackage(db::Database app, db::Database stk, const QString &store, const MovementSettings &settings,
                          const QString &plucode, int csRow, int csCol, bool refuseInactive);
// Picked from the lookup list by its key: the same checks.
PackageEntry PickedPackage(db::Database app, db::Database stk, const QString &store, const MovementSettings &settings,
                           const QString &plulinkid, bool refuseInactive);

class ProductionHooks : public MovementHooks {
public:
    using MovementHooks::MovementHooks;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override;

private:
    struct Cache {
        QHash<QString, double> unitCosts;
        QHash<QString, std::vector<PackageComponent>> components;
    };
    // The posting's cache, read at its first line and kept in its context.
    std::shared_ptr<const Cache> cacheFor(documents::PostingContext &context);
};

} // namespace movements
