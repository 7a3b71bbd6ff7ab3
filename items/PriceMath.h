#pragma once
// The arithmetic of a price row: selling price, profit, mark-up, mark-down,
// the two offers' discount amount, percentage and price, and the quantities
// of the deal. Pure functions over plain numbers, so every figure can be
// checked without a window or a database; the price-level rules apply them
// to the rows of the item window's datasets.
#include <QString>
#include <vector>

namespace pricemath {

// The four roundings a figure goes through (RoundValue with a number of
// digits, a method and a switch).
struct Rounding {
    int amountDigits = -2, costDigits = -2, rateDigits = -2;
    bool priceOn = false, generalOn = false;
    int priceMethod = 0, generalMethod = 0;

    double price(double v) const;    // selling and offer prices made by a cascade
    double amount(double v) const;   // discount amounts
    double cost(double v) const;     // profit
    double rate(double v) const;     // mark-up, mark-down, discount percentages

    // The program's digit settings and rounding switches as they are now.
    static Rounding FromSettings();
};

// Whether a price carries tax that profit is measured without: only for a
// taxable item whose prices include the tax, when profit is not measured
// with the tax in it. Children's rows never adjust.
struct Tax {
    bool adjust = false;
    double rate = 0;
    double net(double price) const;   // price without the tax
    double gross(double net) const;   // net price with the tax added
};

// The columns of a price row the arithmetic reads and writes.
enum class Column {
    Price, Profit, MarkUp, MarkDown, DiscAmt, DiscPerc, DiscPrice, DiscAmt2, DiscPerc2, DiscPrice2, Qty, OfQty
};
QString FieldName(Column column);   // "M_PRICE" ...

struct Row {
    double price = 0, profit = 0, markUp = 0, markDown = 0;
    double discAmt = 0, discPerc = 0, discPrice = 0;
    double discAmt2 = 0, discPerc2 = 0, discPrice2 = 0;
    double qty = 1, ofQty = 1;
};

// Which rows are figured: the item's own (tax-aware, two offers) or a
// colour-size child's (no tax, one offer, profit from the rounded price).
enum class Kind { Item, Child };

// What a change leads to.
enum class Outcome {
    Done,          // the row's columns were recalculated
    CancelRow,     // the row's pending edit is dropped, without a message
    QtyZero,       // the edit is dropped after QtyZeroMessage
    QtyOverOfQty,  // the edit is dropped after QtyOverOfQtyMessage
    MarkDownTooHigh,   // the typed mark-down is refused (MarkDownTooHighMessage)
};
inline const QString QtyZeroMessage = QStringLiteral("Qty Is Zero !\r\nZero Quantity is not acceptable.");
inline const QString QtyOverOfQtyMessage =
    QStringLiteral("Qty More Than Of Qty !\r\nQuantity must be less than Of Ouantity.");
inline const QString MarkDownTooHighMessage =
    QStringLiteral("Mark Down Too High !\r\nMark down must be less than 100 %.");

// The columns a change of `changed` writes; their change handlers are
// detached while it does, so a write never starts another cascade.
std::vector<Column> Detached(Column changed, Kind kind);

// Recalculates the row after `changed` took its new value. `cost` is the
// row's total cost (with the row's quantity as it is now). The row is left
// untouched unless the outcome is Done.
Outcome Changed(Column changed, Row &row, double cost, const Tax &tax, const Rounding &r, Kind kind);

// A new unit or warehouse cost: the row's profit, mark-up and mark-down
// against the new total cost. Prices never change.
void CostChanged(Row &row, double cost, const Tax &tax, const Rounding &r);

// The total cost of a deal: the level's cost ("U" unit, "W" warehouse, any
// other kind none) times the quantity, rounded to the cost digits.
double TotalCost(const QString &costType, double unitCost, double warehouseCost, double qty, int costDigits);

// The item window's "Incl. VAT/GST" box and the rate beside it: whether the
// prices include the tax, and its percentage.
struct TaxBox {
    bool inclusive = false;
    double rate = 0;
};

// The tax columns of a row: the tax in (or on) the price and the price on the
// other side of the tax, for the item window's "Incl. VAT/GST" box.
struct Gst {
    double gst = 0, otherPrice = 0;
};
Gst GstOf(double price, bool taxable, bool inclusive, double rate);

} // namespace pricemath
