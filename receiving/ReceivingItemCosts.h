#pragma once
// What a received line does to the item master and the supplier records
// while the receiving is posted: the item's unit, local and order cost and
// expiry date, the cost memo in the item's log, the W1 price of a store that
// costs in local cost, the profit and mark-up of the item's price rows, the
// item's supplier rows, the last receipt per item and supplier and the
// item's default supplier. Everything is written on the connections of the
// posting, inside its transaction; nothing here commits.
//
// The figures are pure functions, so every rule can be checked without a
// database; the posting steps apply them to the rows.
#include "ReceivingKind.h"
#include "ReceivingPostingSteps.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <optional>
#include <stdexcept>

namespace receiving {

extern const QString StockReceivingSource;   // "Stock Receiving": M_UNITCOST_FROM of a receipt
extern const QString LocalCostMarker;        // "WC..": a memo line of a local-cost change
extern const QString W1CostMarker;           // "UCW1": a memo line of a W1 cost taken as unit cost
extern const QString W1Level;                // "W1": the price level that takes the W1 cost

// A cost that would be divided by zero: the posting fails with its text
// rather than storing an endless figure.
class CostDivisionError : public std::runtime_error {
public:
    explicit CostDivisionError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The switches the cost steps read (Setup.ini through ReceivingSettings, and
// the working store's M_LOCALCOST).
struct ItemCostSettings {
    bool replaceUnitCostRecv = false;           // REPLACE_UNIT_COST_RECV "T"
    bool replaceUnitCost = false;               // REPLACE_UNIT_COST "T": free lines replace costs too
    bool replaceOrderCostRecv = false;          // REPLACE_ORDER_COST_RECV "T"
    bool replaceSupplierOrderCostRecv = false;  // REPLACE_SUPPLIER_ORDER_COST_RECV "T"
    bool byTotalOverQty = false;                // UPDATE_COST_BY_TOTAL_DEVIDE_QTY "T"
    bool freeInDivision = false;                // UPDATE_COST_BY_TOTAL_DEVIDE_FOC "T"
    bool updateDefaultSupplier = false;         // UPDATE_DEFAULT_SUPPLIER "T" (as read)
    bool showExpired = false;                   // SHOW_EXPIRED_RECEIVE "T": the item takes the line's expiry
    bool profitInclTax = false;                 // ITEM_PROFIT_INCL_TAX "T"
    bool storeLocalCost = false;                // the working store keeps the received cost in M_LOCALCOST
    Rounding rounding;
    int rateDigits = -2;                        // RatRoundDigits
    QString costPicture = QStringLiteral("0.00");   // COS_PICTURE

    static ItemCostSettings From(const ReceivingSettings &settings);
};

// ---- figures ---------------------------------------------------------------------

// x / by; throws CostDivisionError naming the item when `by` is 0.
double DividedCost(double x, double by, const QString &plucode);

// The unit cost a receipt gives by the two division switches, with x = q x c:
// (x - d) / (q + f) with both, (x - d) / q with the quantity one (when q is
// not 0), x / (q + f) with the free-quantity one, else `base`; `base` also
// when x is 0. Cost digits.
double UnitCostByTotal(const ReceivedLine &line, bool byTotalOverQty, bool freeInDivision, double base,
                       const Rounding &r, const QString &plucode);

// The item's cost fields before and after a receipt.
struct ItemCostFields {
    double unitCost = 0;    // M_UNITCOST
    double localCost = 0;   // M_LOCALCOST
};
struct ReplacedCosts {
    bool replaced = false;                  // user, time and source of the change are stamped
    ItemCostFields fields;
    std::optional<double> unitCostOld;      // M_UNITCOST_OLD, when the step sets it
};

// The item master's costs after a received line: nothing when the line is
// free (t = 0) and free lines keep the costs, or when the line's cost is the
// item's unit cost. A store without local cost takes c (or the division
// variant) as unit cost and keeps the old one; a store with local cost takes
// the W1 cost (when not 0) as unit cost and t / q (or the division variant
// of the line's cost) as local cost.
ReplacedCosts ReceiptCosts(const ReceivedLine &line, const ItemCostFields &item, const ItemCostSettings &s,
                           const QString &plucode);

// Whether a package line's components take its cost into their item costs.
bool ComponentCostsApply(const ReceivedLine &line, const ItemCostSettings &s);
// u = t / (q x m), cost digits; throws CostDivisionError when q x m is 0.
double ComponentUnitCost(const ReceivedLine &line, double unitsPerPackage, const Rounding &r,
                         const QString &plucode);
// A component's costs after the package line (always stamped): u replaces
// the unit cost (keeping the old one) or, with local cost, the local cost,
// when it differs.
ReplacedCosts ComponentReceiptCosts(const ReceivedLine &line, double unitsPerPackage, const ItemCostFields &item,
                                    const ItemCostSettings &s, const QString &plucode);

// A cost as the module keeps it when the item is put into edit: cost-rounded,
// to four decimals, 0 for null.
double CapturedCost(const QVariant &value, const Rounding &r);

// ---- the cost memo -----------------------------------------------------------------

// "R" + the reference number, padded with dots to 20 characters.
QString DottedReference(const QString &refNo);
// A memo line whose From column is the source padded to 20.
QString SourceMemoLine(const QDateTime &when, const QString &user, double oldCost, double newCost,
                       const QString &source);
// A memo line whose From column is the dotted reference followed by a marker.
QString ReferenceMemoLine(const QDateTime &when, const QString &user, double oldCost, double newCost,
                          const QString &refNo, const QString &marker);

// What saving an item row during the posting adds to it.
struct ItemSave {
    bool localStore = false;
    bool costsReplaced = false;   // this save carries costs taken from the receipt
    double oldUnitCost = 0;       // as captured when the row was put into edit
    double oldLocalCost = 0;
    double newUnitCost = 0;       // M_UNITCOST being saved
    double shownLocalCost = 0;    // local store: the new cost the memo shows
    double w1Cost = 0;            // local store: the line's W1 cost; 0 for none
    QString refNo;
    QDateTime when;
    QString user;
    QString costPicture = QStringLiteral("0.00");
};
struct ItemSaveOutcome {
    bool stamped = false;            // M_USER, M_UPDATE_COST, M_UNITCOST_FROM and M_UNITCOST_OLD set
    double unitCostOld = 0;
    QStringList memoLines;           // appended to the item's cost memo, in order
    std::optional<double> w1Price;   // the W1 price of every link code of the item code
};
// Without local cost: a unit cost that shows differently is stamped and
// logged from "Stock Receiving". With local cost (only when the save carries
// replaced costs): a local cost that shows differently from the new one is
// stamped and logged against the dotted reference with "WC.."; a W1 cost
// that shows differently from the old unit cost is logged with "UCW1" and
// becomes the W1 price.
ItemSaveOutcome ItemSaveRules(const ItemSave &s);

// ---- price rows --------------------------------------------------------------------

// The price without the item's output tax: price / (rate / 100 + 1) when
// `rate` is given, else the price. Throws CostDivisionError for a rate of -100.
double NetPrice(double price, const std::optional<double> &rate);
// The output tax rate a price row's profit is measured without: only for a
// taxed item whose output code is an active output tax code, when the tax
// code TAX1 does not calculate by method 2 and profit is not measured with
// the tax in it.
std::optional<double> ProfitTaxRate(bool itemTaxed, const std::optional<double> &outputCodeRate,
                                    int tax1Calculation, bool profitInclTax);

struct PriceRowFigures {
    double profit = 0, markUp = 0, markDown = 0;
    bool operator==(const PriceRowFigures &) const = default;
};
// Profit, mark-up and mark-down of a price row of `rowQty` units at `price`
// against the total cost of those units: the local cost for a level costed
// on it ("W"), else the unit cost. A row whose total unit cost is 0 has
// mark-up and mark-down 0; a price of 0 a mark-down of 0. A level costed on
// a local cost of 0 with a unit cost that is not throws CostDivisionError.
PriceRowFigures PriceRowMargins(double price, double rowQty, bool localCostLevel, double unitCost, double localCost,
                                const std::optional<double> &taxRate, const Rounding &r, int rateDigits,
                                const QString &plucode);

// ---- the posting steps ------------------------------------------------------------

// The settings of a posting: the switches of the registered receiving
// note's hooks and the working store's M_LOCALCOST (read once a posting
// when the posting keeps ItemCostPostingReads).
ItemCostSettings ItemCostSettingsOf(const documents::PostingContext &context);

// What the steps of one receiving posting read once, before its first line,
// rather than a line at a time: on a server each statement is a round trip.
struct ItemCostPostingReads {
    std::optional<ItemCostSettings> settings;
    // The note's supplier and the items of its lines that have a supplier
    // row of it (MAS_STOCK_SUPP): as read before the first line, with the
    // rows the steps made since. Empty `supplier`: not read.
    QString supplier;
    QSet<QString> supplierItems;
    // The item rows of the lines as read before the first line, each taken
    // by the first line of it (`itemsAsked`: the items asked for, found or
    // not); only for postings whose steps save no item.
    std::map<QString, db::Row> items;
    QSet<QString> itemsAsked;
};
// Reads them for the items of a note of `supplier`.
ItemCostPostingReads ReadItemCostPostingReads(const documents::PostingContext &context, const QString &supplier,
                                              const QStringList &items);
// Those the receiving posting under way on `context` keeps (defined by the
// posting); nullptr when the steps run outside one.
ItemCostPostingReads *PostingReadsOf(const documents::PostingContext &context);

// The item master's costs, expiry and order cost, the supplier rows and the
// default supplier of a received line (app, stk and his of the context).
void ItemAndSupplierCosts(documents::PostingContext &context, const ReceivedLine &line);
void ItemAndSupplierCosts(documents::PostingContext &context, const ReceivedLine &line, const ItemCostSettings &s);

// The item master's costs of one component of a package line.
void ComponentItemCosts(documents::PostingContext &context, const ReceivedLine &line,
                        const PackageComponent &component);
void ComponentItemCosts(documents::PostingContext &context, const ReceivedLine &line,
                        const PackageComponent &component, const ItemCostSettings &s);

// Registers the two steps with RegisteredPostingSteps().
void RegisterReceivingItemCosts();

} // namespace receiving
