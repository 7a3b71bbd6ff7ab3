#pragma once
// The purchase order's rules that need no database: the order-cost rule that
// prices a line for its supplier, the cost fields of a new line, the
// one-level recalculation when a figure of a line is typed, the discount
// derivation of a saved line, the input tax, and the texts of the order's
// refusals and its discount log.
#include <QDateTime>
#include <QString>
#include <optional>

namespace purchasing {

extern const QString ReadOnlyText;          // "Access Denied -> Purchase Order Read-Only."
extern const QString SkuFoundText;          // "SKU Found !"
extern const QString SkuNotFoundText;       // "Sku Code Not Found !"
extern const QString InactiveItemText;      // "Inactive Item !\r\nOnly active item allow to enter."
extern const QString SupplierEmptyText;     // "Supplier Code Empty !\r\nPlease key in the supplier code."
extern const QString CancelSettledText;     // "Cancel Denied !\r\nDocument was settled."
extern const QString CancelCancelledText;   // "Cancel Denied !\r\nDocument was cancelled."
extern const QString ConfirmCancelText;     // "Confirm To CANCEL The Un-Retrieve/Partial Document ?"
extern const QString SettlementDoneText;    // "Settlement DONE!"
extern const QString RefreshCostText;       // "Would you like to refresh the item's cost ?"
extern const QString ZeroDiscountBaseText;  // a discount typed on a line whose quantity x cost is 0
extern const QString SettlementMark;        // "SETTLEMENT"

// The range of a line's quantity: an order line orders 0.001 to 9999999, a
// received line receives at most 9999999.
constexpr double MaxLineQty = 9999999;
constexpr double MinOrderQty = 0.001;
// The refusal of an order line whose quantity is out of range, naming the
// line by its item code; empty when the quantity is in range.
QString OrderQtyRefusal(const QString &plucode, double qty);

// The roundings of the order's figures (digits as RoundValue takes them).
struct Rounding {
    int costDigits = 0;
    int qtyDigits = 0;
    int amountDigits = 0;
    int unitCostDigits = -4;   // from the unit-cost picture
    int method = 0;
    bool enabled = false;
    int priceMethod = 0;
    bool priceEnabled = false;
    double cost(double v) const;
    double qty(double v) const;
    double unitCost(double v) const;
    double copy(double v) const;    // cost digits, price mode and switch
    double price(double v) const;   // amount digits, price mode and switch
    double amount(double v) const;
    // From the program's settings; the unit-cost digits from the picture.
    static Rounding FromProgram(const QString &unitCostPicture);
};

// The supplier link (MAS_STOCK_SUPP) of an item as the cost rule reads it;
// an unset value is empty.
struct SupplierLink {
    QString currency;
    double currencyAmount = 0;
    double orderCost = 0;
    std::optional<double> specialCost;
    QDateTime specialFrom, specialTo;
    std::optional<double> secondCost;
    QDateTime secondFrom;
    double discount = 0;
    QDateTime discountFrom, discountTo;
};

// The supplier (MAS_SUPPLIER) as the cost rule reads it.
struct SupplierTerms {
    QString currency;
    double discount = 0;
    QDateTime discountFrom, discountTo;
};

struct OrderCost {
    double cost = 0;
    QString currency;      // empty: local
    double discount = 0;   // percent
    bool operator==(const OrderCost &) const = default;
};

// What an order dated `date` pays for an item: the link's cost (special or
// second cost within their dates), else the item's order cost turned into
// the supplier's currency by the header's rates, with the link's or the
// supplier's discount within its window.
OrderCost OrderCostRule(double itemOrderCost, const std::optional<SupplierLink> &link, const SupplierTerms &supplier,
                        const QDateTime &date, double headerLocal, double headerForeign, const Rounding &r);

// The figures of a line the recalculation keeps consistent.
struct LineFigures {
    double qty = 0;
    double cost = 0, costDisc = 0, costTotal = 0;
    double localCost = 0, localCostDisc = 0, localCostTotal = 0;
    double foreign = 0, local = 0;   // the line's rates
    double recvUnit = 0;             // discount rate as a fraction; -1: not derived yet
    double sentQty = 0, dueQty = 0;
    double price = 0, total = 0;
    bool operator==(const LineFigures &) const = default;
};

// A currency's rates from the exchange master.
struct Rates {
    double foreign = 0;
    double local = 0;
};

// The cost fields of a new line of quantity `qty` priced by the cost rule.
// With a currency the rates are the currency's; without, the item's own
// order cost replaces the rule's when alwaysGeneralCost.
LineFigures NewLineCosts(const OrderCost &price, double qty, const std::optional<Rates> &rates,
                         bool alwaysGeneralCost, double itemOrderCost, const Rounding &r);

enum class Figure { Qty, Cost, CostDisc, CostTotal, LocalCost, LocalCostDisc, LocalCostTotal };

// The effect of a typed figure (already stored in `line`) on the others, one
// level deep. inCurrency: the line or its header has a currency; inserting:
// the line is new. Returns false when the figure may not be typed in this
// mode (the line's changes are to be cancelled) or, with *refusal set, when
// a discount was typed on a line whose quantity x cost is 0 (the line is
// left as it was before the discount).
bool Recalculate(LineFigures &line, Figure typed, bool inserting, bool inCurrency, const Rounding &r,
                 QString *refusal = nullptr);

// The value a typed figure is stored with.
double RoundTyped(Figure typed, double value, const Rounding &r);

// A saved line's discount: the rate (percent) found, applied to the line;
// no rate leaves the amounts. recvUnit -1 left over becomes 0.
void ApplyDiscountRate(LineFigures &line, std::optional<double> ratePercent, bool inCurrency, const Rounding &r);
// The rate of a saved line: the link's within its window, else the
// supplier's (when not 0) within its window.
std::optional<double> DiscountRate(const std::optional<SupplierLink> &link, const SupplierTerms &supplier,
                                   double supplierDiscount, const QDateTime &date);

// Input tax of a line: amount, tax and cost with tax.
struct InputTax {
    double amount = 0, tax = 0, costWithTax = 0;
};
InputTax InputTaxOf(double costTotal, double ratePercent, const Rounding &r);

// The refusal of a line that would take the store above the item's maximum
// level; the posting's text names the item.
QString MaxLevelText(double balance, double maximum);
QString MaxLevelPostingText(const QString &plucode, const QString &description, double balance, double maximum);

// The currency twins of a line recalculated at the header's rates (the
// currency "=" of the window): the discount at the amount digits, the cost
// and the total at the cost digits, all in the price rounding mode; a cost
// that converts to 0 becomes 0.01. Only the currency twins and the rates
// change. headerLocal 0 is refused by the caller (nothing to convert).
void ConvertToHeaderRates(LineFigures &line, double headerLocal, double headerForeign, const Rounding &r);

// The calculated columns of a line in the grid, at display rounding (cost
// and rate digits as the program's pictures give them).
struct LineColumns {
    double itemDisc = 0;     // discount per unit
    double percentage = 0;   // "Disc (%)": only with SHOW_OTHER_COST_RECEIVE
    double markUp = 0, markDown = 0;
    double profit = 0;
    bool operator==(const LineColumns &) const = default;
};
LineColumns CalculatedColumns(const LineFigures &line, bool showOtherCostReceive, int costDigits, int rateDigits);

// One line of the discount log.
QString DiscountLogLine(const QDateTime &when, const QString &id, const QString &plulinkid, double qty, double cost,
                        double oldRate, double newRate);

// "yyyymm.txt" of the discount log of a day, in folder.
QString DiscountLogFile(const QString &folder, const QDate &day);

} // namespace purchasing
