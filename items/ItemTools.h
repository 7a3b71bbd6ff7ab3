#pragma once
// The item window's tools that act on the current item across tables and
// stores: the copy of an item's dependent rows, store activation, store
// order levels (by store type, cleared, re-checked), the default supplier
// and the currency conversion of the supplier links, and the preconditions
// of the window's commands.
//
// Every write a user starts with one click runs in one transaction over the
// databases it touches, so a failure part-way leaves nothing half-written.
// Balance rows are written only through the stock ledger.
#include "stock/StockLedger.h"

#include <QString>
#include <QStringList>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TdmStock;

// ---- messages -----------------------------------------------------------------------------

inline const QString SaveStockFirstMessage = QStringLiteral("Please Save The Stock First !");
inline const QString SaveDataFirstMessage = QStringLiteral("Please save your data first!");
inline const QString NonInventoryMessage = QStringLiteral("Non Inventory Item !");
inline const QString StockNotSavedMessage = QStringLiteral("Access Denied !\n\rStock record not save yet.");
inline const QString SupplierLinkNotSavedMessage =
    QStringLiteral("Access Denied !\n\rSupplier link record not save yet.");
inline const QString SupplierCodeEmptyMessage =
    QStringLiteral("Supplier Code Empty !\r\nPlease key in the supplier code.");
inline const QString NotAttributeSizeMessage =
    QStringLiteral("Not A Attribute And Size Item !\r\nDefine Attribute and Size item denied.");
inline const QString NotAttributeParentMessage =
    QStringLiteral("Not A Parent Of Attribute And Size Item !\r\nUpdate Attribute and Size item denied.");
inline const QString NoAttributeMasterMessage =
    QStringLiteral("Access Attribute && Size Denied !\r\nNo Attribute && Size Master Record.");
inline const QString NotPackageMessage = QStringLiteral("Not A Package Item !\r\nCalculate price denied.");
inline const QString ChangeDeniedMessage = QStringLiteral("Access Denied !\r\nUser not allow to change record.");

inline const QString CopyQuestion = QStringLiteral("Are you sure want to [START] ?");
inline const QString CopyDoneMessage = QStringLiteral("Copy Record Done !");
inline const QString CreateAllQuestion = QStringLiteral("Are you sure want to create all level ?");
inline const QString ClearAllQuestion = QStringLiteral("Are you sure want to delete all ?");
inline const QString StoreReCheckQuestion = QStringLiteral("Are you sure want to [Re-Check] ?");
inline const QString StoreReCheckDoneMessage = QStringLiteral("[Re-Check] done !");
inline const QString ActivateQuestion = QStringLiteral("Are you sure want to start active stock ?");
inline const QString LevelsUpdatedMessage = QStringLiteral("Record Updated !");

// "Stock Activate Done !\n\r" + n + " Store Record Created."
QString ActivateDoneMessage(int created);

// ---- command preconditions ----------------------------------------------------------------

// What a command's precondition looks at.
struct ItemFacts {
    bool empty = false;      // no current item
    bool editing = false;    // the item is in edit or insert
    QString type;            // M_TYPE
    int csRow = 0, csCol = 0;
    bool attributeMasterRows = true;   // MAS_COLORSIZE has a row
};

enum class ItemCommand {
    Packaging,              // "Packaging": save first
    AttributeSize,          // "Attr && Size"
    UpdateChildren,         // "Update AS"
    OpeningBalance,         // "Opening"
    PurchaseWithPurchase,   // "P with P": save first
    FastTracking,           // "Fast Tracking"
    PackageCalc,            // "Package Calc"
};

// The message a command is refused with, empty when it may go on.
QString CommandRefusal(ItemCommand command, const ItemFacts &item);

// A colour-size child (row and column above 0); its parent is what the
// attribute-and-size window shows.
bool IsAttributeChild(const ItemFacts &item);

// ---- currency conversion of the supplier links --------------------------------------------

enum class Conversion { ForeignToLocal, LocalToForeign };

// Foreign -> Local: amount / foreign x local; Local -> Foreign: amount x
// foreign / local. Nothing when the rate it divides by is zero.
std::optional<double> ConvertAmount(Conversion direction, double amount, double foreign, double local);

// "Exchange Rate Of <code> Is Zero !\r\nConversion denied."
QString ZeroRateMessage(const QString &currency);

// Converts every supplier link of the current item that has a currency with a
// rate; a link whose currency is unknown is left as it is. Checks all links
// first: a zero rate refuses the whole conversion with ZeroRateMessage and
// changes nothing. Returns the refusal, empty when done.
QString ConvertSupplierLinks(TdmStock &dm, Conversion direction);

// ---- default supplier ---------------------------------------------------------------------

// The current link's supplier as the item's default supplier; the refusal
// message, empty when done.
QString MakeDefaultSupplier(TdmStock &dm);

// ---- store order levels --------------------------------------------------------------------

// Clear All: every store row of the item's levels gets zero levels in its
// balance row and the item's level rows are deleted, in one transaction.
void ClearStoreLevels(TdmStock &dm);
// Re-Check: each level row written again into its store's balance row (two
// decimals, stamped); stores without a balance row are skipped. One
// transaction. Returns the number of balance rows written.
int ReCheckStoreLevels(TdmStock &dm);

// One set of levels per store type (the re-order window's rows).
struct StoreTypeLevels {
    QString code, description;
    double reorder = 1, normal = 1, minimum = 1, maximum = 1;
};
// Every store type, levels 1.
std::vector<StoreTypeLevels> StoreTypeRows(TdmStock &dm);
// Writes the item's level row for every store of each type, with the type's
// levels, and mirrors them into the stores' balance rows, all in one
// transaction; a store that has a level row already gets the new levels.
// Returns the number of level rows written.
int WriteStoreTypeLevels(TdmStock &dm, const std::vector<StoreTypeLevels> &types);

// ---- store activation ------------------------------------------------------------------------

// A candidate store: code, description, region and group joined by ",".
// The stores of the department (blank: every store) restricted to the
// ticked groups (none ticked: no restriction), less those where the item
// has a balance row, in store order.
QStringList ActivationCandidates(TdmStock &dm, const QString &department, const QStringList &groups);
// The same for an item key, on the system and stock databases.
QStringList ActivationCandidates(db::Database sys, db::Database stk, const QString &key, const QString &department,
                                 const QStringList &groups);
// Balance rows for the current item in the stores, in one transaction; `log`
// gets each statement's text (stock::ActivationStatementText) before it runs. Returns the rows created.
int ActivateStores(TdmStock &dm, const QStringList &stores, const std::function<void(const QString &)> &log = {});
// One item's run: its rows in the stores, one transaction.
int ActivateItem(db::Database stk, const stock::BalanceKey &item, const QStringList &stores, double unitCost);

// ---- copy of an item ----------------------------------------------------------------------------

struct CopyTarget {
    QString id, code, linkcode;
    double unitCost = 0;
};
// Replaces the target's price rows, supplier links, store level rows and
// balance rows by copies of the source's, in one transaction over the
// application and stock databases. `log` gets each statement's text and
// each copied row. Copying an item onto itself is refused (it would only
// delete its rows). Throws db::DbError; nothing is kept then.
void CopyItemRows(TdmStock &dm, const QString &sourceId, const CopyTarget &target,
                  const std::function<void(const QString &)> &log = {});

// ---- what the window asks ----------------------------------------------------------------------

namespace db {
class Query;
}
// The current item as the command preconditions see it.
ItemFacts CurrentItemFacts(TdmStock &dm);
// Store groups (codes, in code order) and store departments (code,
// description, other description) the activation offers.
QStringList StoreGroupCodes(TdmStock &dm);
QList<QStringList> StoreDepartmentRows(TdmStock &dm);
// The item's balance rows with their order levels by store (tblMoveOrder),
// following the item table; not opened.
std::unique_ptr<db::Query> MakeMoveOrderQuery(TdmStock &dm);
// Makes the parent of a colour-size child the current item; false when it
// is not found.
bool LocateAttributeParent(TdmStock &dm);
