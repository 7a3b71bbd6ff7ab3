#pragma once
// The buyers' tools on purchase orders after their first entry, as rules
// and statements: the order generated from reorder or alert levels, the
// adjustment of a posted order's lines (quantities, costs, closing and
// reopening single lines, dates of all lines), and the change of the ship
// and arrival dates and of one line's quantity. Each change of an order
// and of the store's incoming commitment is one transaction.
#include "PurchaseKind.h"

#include "documents/DocumentKind.h"
#include "documents/DocumentPrintData.h"
#include "platform/db/Connection.h"
#include "platform/db/MemoryDataset.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TdmPurchase;

namespace purchasing {

// ---- the order generator ---------------------------------------------------------------

enum class ReorderMode { Reorder, Alert };
QString ReorderModeText(ReorderMode mode);   // "Stock Reorder Level" / "Stock Alert Level"
extern const QString SufficientStockText;    // "Sufficient Stock Level !\r\nNot required to issue Purchase Order."

struct GeneratorItem {
    QString plucode, linkcode, plulinkid, description;
    double orderCost = 0;
    double reorderLevel = 0;   // M_ORDQTY
    double alertLevel = 0;     // M_MINLEVEL
    double maxLevel = 0;       // M_MAXLEVEL
    double normLevel = 0;      // M_NORMLEVEL: the ordering multiple
    double price = 0;          // at the order's price level
    bool active = true;
};
// A supplier link as the generator's cost order reads it; unset values empty.
struct GeneratorLink {
    QString plulinkid;
    std::optional<double> orderCost, specialCost, secondCost;
    QDateTime specialFrom, specialTo, secondFrom;
};
struct GeneratorBalance {
    double balance = 0, commitIn = 0, commitOut = 0;
};
// The supplier's links in the order the database gives them, with their
// items and the store's balances, each read once.
struct GeneratorInputs {
    std::vector<GeneratorLink> links;
    QHash<QString, GeneratorItem> items;        // countable items of the links, by key
    QHash<QString, GeneratorBalance> balances;  // the store's balance rows, by key
};
GeneratorInputs ReadGeneratorInputs(db::Database app, db::Database stk, const QString &supplier,
                                    const QString &store, const QString &priceLevel);

// The quantity to order (whole multiples of the norm level up to the
// maximum) for an item at or below its level; 0: no line. *noMultiple is
// set for a qualifying item whose norm level is 0.
double ReorderQuantity(ReorderMode mode, const GeneratorItem &item, const GeneratorBalance &balance,
                       bool *noMultiple = nullptr);
// The generator's cost: special, second, link, item cost, in that order.
double GeneratorCost(const GeneratorLink *link, double itemOrderCost, const QDateTime &date, const Rounding &r);

struct GeneratedOrder {
    std::vector<documents::LineInput> lines;
    QStringList skipped;   // qualifying items without an order multiple or a cost
};
GeneratedOrder PlanOrder(const GeneratorInputs &inputs, ReorderMode mode, const QDateTime &orderDate,
                         const PurchaseSettings &settings);
// The closing message naming the skipped items.
QString SkippedItemsText(const QStringList &skipped);

// Fills the held order `id` of dm: its lines in one transaction through
// the order's line rules, the totals once; the log line "Select" when lines
// were made, otherwise the information message. Returns the lines written.
int GeneratePurchaseOrder(TdmPurchase &dm, const QString &id, ReorderMode mode);

// ---- adjustment of a posted order -------------------------------------------------------

extern const QString AdjustDeniedText;     // "Access Denied."
extern const QString LessThanSentText;     // "Quantity Not Allow Less Than Sent QTY."
extern const QString SearchNotFoundText;   // "Search Item Not Found."
extern const QString ChangeDoneText;       // "Change ETD/ETA/Quantity Done."

// Quantities compared and committed as whole numbers, rounded half to even.
double WholeNumber(double value);

struct OrderLine {
    int seqNo = 0;
    QString plucode, linkcode, plulinkid, description, status, currency, supplier;
    double qty = 0, sentQty = 0, dueQty = 0, labelQty = 0;
    double cost = 0, localCost = 0, avgCost = 0, local = 0, foreign = 0, recvUnit = 0, costDisc = 0;
    double price = 0, gstRate = 0, qtyPerBox = 0, cbmPerCarton = 0;
    QDateTime date, etd, eta;
};
std::vector<OrderLine> ReadOrderLines(db::Database stk, db::Database app, const QString &id);
// The first line of that item code; -1 when none.
int FindOrderLine(const std::vector<OrderLine> &lines, const QString &plucode);

// The refusal of an adjustment whose line changed after the window read it
// (a receipt or another user): the engine's "Document Changed !" text and
// the order's number.
QString OrderChangedText(const QString &orderRefNo);

// Saves a changed line of a posted order: quantity checked against the
// received one, due quantity, discount rate and amounts recomputed, the
// header totals, and the commitment of the line's own item row moved by
// the whole-number difference when the order's posting committed it; all
// in one transaction, which first reads the line again, locked, and refuses
// (OrderChangedText) when its quantity, received or due quantity or status
// differ from `before`. False with the refusal or the error shown.
bool SaveAdjustedLine(TdmPurchase &dm, const QString &id, const OrderLine &before, OrderLine after);

// The close and reopen commands of a line; false when they do not apply to
// it (nothing asked) or the save failed.
enum class LineClose { MarkDelete, Settlement };
bool CanCloseLine(const OrderLine &line);
bool CloseLine(TdmPurchase &dm, const QString &id, const OrderLine &line, LineClose how);
bool CanUndoDelete(const OrderLine &line);
bool UndoDelete(TdmPurchase &dm, const QString &id, const OrderLine &line);
bool CanUndoSettlement(const OrderLine &line);
bool UndoSettlement(TdmPurchase &dm, const QString &id, const OrderLine &line);
// The question of a command ("[MARK-DELETE]", ...) for a line.
QString LineQuestion(const QString &command, const OrderLine &line);

// The ship and arrival dates of every line (and of the header) at once.
bool MassChangeDates(TdmPurchase &dm, const QString &id, std::optional<QDate> etd, std::optional<QDate> eta,
                     bool header);

// ---- change of ETD, ETA and quantity ----------------------------------------------------

// Whether the line's quantity may change (nothing of it received).
bool QuantityChangeable(const OrderLine &line);
// New dates of the whole order and the line's quantity: an unchanged
// quantity writes only the dates; a changed one prices the line as a typed
// quantity does, with the due quantity net of what was received, and moves
// the line item's commitment when the order committed it. One transaction;
// progress gets the lines the dialog shows. False with the error shown.
bool ChangeEtdEtaQuantity(TdmPurchase &dm, const QString &id, const OrderLine &line, const QDate &etd,
                          const QDate &eta, double quantity, const std::function<void(const QString &)> &progress);

// ---- the printed order ---------------------------------------------------------------

// The datasets the printed order walks, read once: the header (DBMLedger),
// its lines with their line number, item description, attribute, size and
// unit (DBSLedger), the supplier, the order's store, the processing store
// of S_STORE_KEY and the user (DBSupplier, DBStore, DBStoreKey, DBUser).
class PurchasePrintData : public documents::DocumentPrintData {
public:
    using DocumentPrintData::DocumentPrintData;

protected:
    // A posted order prints without its closed ("T") lines.
    QString LineCondition() const override;
};

} // namespace purchasing
