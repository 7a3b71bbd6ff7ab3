/*
 * Works out the figures of a purchase order line by plain arithmetic on values passed in, with no
 * state kept between calls. OrderCostRule settles cost, currency and discount percent, and
 * NewLineCosts turns that result into a LineFigures. RoundTyped and Recalculate serve a figure
 * typed later, while DiscountRate feeds ApplyDiscountRate for a saved line. The cost fields and
 * their localCost twins must stay in step: with a currency the twins lead and the cost fields are
 * converted from them, without one the cost fields lead and are copied.
 */
#include "PurchaseRules.h"

#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDir>
#include <cmath>

namespace purchasing {

const QString ReadOnlyText = QStringLiteral("Access Denied -> Purchase Order Read-Only.");
const QString SkuFoundText = QStringLiteral("SKU Found !");
const QString SkuNotFoundText = QStringLiteral("Sku Code Not Found !");
const QString InactiveItemText = QStringLiteral("Inactive Item !\r\nOnly active item allow to enter.");
const QString SupplierEmptyText = QStringLiteral("Supplier Code Empty !\r\nPlease key in the supplier code.");
const QString CancelSettledText = QStringLiteral("Cancel Denied !\r\nDocument was settled.");
const QString CancelCancelledText = QStringLiteral("Cancel Denied !\r\nDocument was cancelled.");
const QString ConfirmCancelText = QStringLiteral("Confirm To CANCEL The Un-Retrieve/Partial Document ?");
const QString SettlementDoneText = QStringLiteral("Settlement DONE!");
const QString RefreshCostText = QStringLiteral("Would you like to refresh the item's cost ?");
const QString ZeroDiscountBaseText =
    QStringLiteral("Discount Denied !\r\nQuantity x Cost is 0, the discount rate cannot be found.");
const QString SettlementMark = QStringLiteral("SETTLEMENT");

// The lower bound is exclusive but sits 1e-9 under the minimum, and the upper bound is inclusive.
// NaN fails both comparisons, so it is refused as well.
QString OrderQtyRefusal(const QString &plucode, double qty)
{
    // a small margin keeps 0.001 read back from the database in range
    if (qty > MinOrderQty - 1e-9 && qty <= MaxLineQty)
        return QString();
    return "Quantity Out Of Range !\r\nSku Code : " + plucode.trimmed()
           + "\r\nOrdered quantity must be from 0.001 to 9999999.";
}

double Rounding::cost(double v) const { return RoundValue(costDigits, method, enabled, v); }
double Rounding::qty(double v) const { return RoundValue(qtyDigits, method, enabled, v); }
double Rounding::unitCost(double v) const { return RoundValue(unitCostDigits, method, enabled, v); }
double Rounding::copy(double v) const { return RoundValue(costDigits, priceMethod, priceEnabled, v); }
double Rounding::price(double v) const { return RoundValue(amountDigits, priceMethod, priceEnabled, v); }
double Rounding::amount(double v) const { return RoundValue(amountDigits, method, enabled, v); }

Rounding Rounding::FromProgram(const QString &unitCostPicture)
{
    Rounding r;
    r.costDigits = CosRoundDigits;
    r.qtyDigits = QtyRoundDigits;
    r.amountDigits = AmtRoundDigits;
    // Decimals are passed as negative digits, so a picture with four decimals gives -4, the same
    // as the struct's default.
    r.unitCostDigits = -PictureDecimals(unitCostPicture);
    r.method = GENERAL_ROUNDING_METHOD;
    r.enabled = GENERAL_ROUNDING_CALCULATION;
    r.priceMethod = PRICE_ROUNDING_METHOD;
    r.priceEnabled = PRICE_ROUNDING_CALCULATION;
    return r;
}

namespace {
// An empty date counts as day 0: an empty "from" always passes, an empty
// "to" never does.
bool within(const QDateTime &from, const QDateTime &to, const QDateTime &date)
{
    // Both bounds are inclusive and compare the time of day as well as the date.
    const bool afterFrom = !from.isValid() || from <= date;
    const bool beforeTo = to.isValid() && date <= to;
    return afterFrom && beforeTo;
}
} // namespace

OrderCost OrderCostRule(double itemOrderCost, const std::optional<SupplierLink> &link, const SupplierTerms &supplier,
                        const QDateTime &date, double headerLocal, double headerForeign, const Rounding &r)
{
    // Starts from the item's own order cost with no currency and no discount, which is what
    // remains when there is neither a link nor supplier terms.
    OrderCost result{itemOrderCost, QString(), 0};
    bool itemDiscount = false;
    if (link) {
        result.currency = link->currency.trimmed();
        result.cost = result.currency.isEmpty() ? link->orderCost : link->currencyAmount;
        // The special cost wins over the second cost and needs both of its dates. The second cost
        // has no end date, so it applies from its start onwards. Either one replaces the link's
        // cost while the link's currency stays.
        if (link->specialCost && link->specialFrom.isValid() && link->specialTo.isValid() &&
            link->specialFrom <= date && date <= link->specialTo)
            result.cost = r.cost(*link->specialCost);
        else if (link->secondCost && link->secondFrom.isValid() && date >= link->secondFrom)
            result.cost = r.cost(*link->secondCost);
        // The window decides, not the amount: a link discount of 0 inside its window still sets
        // the flag and keeps the supplier's discount out.
        if (within(link->discountFrom, link->discountTo, date)) {
            result.discount = link->discount;
            itemDiscount = true;
        }
    }
    // Reached only when the link gave no currency, so the cost is still local. With header rates
    // of local 4 and foreign 1, a cost of 10 becomes 1 * 10 / 4 = 2.5.
    if (result.currency.isEmpty() && !supplier.currency.trimmed().isEmpty()) {
        result.currency = supplier.currency.trimmed();
        // the local cost in the supplier's currency; without a local rate
        // there is nothing to convert by
        if (headerLocal != 0)
            result.cost = r.cost(headerForeign * result.cost / headerLocal);
    }
    if (!itemDiscount && within(supplier.discountFrom, supplier.discountTo, date))
        result.discount = supplier.discount;
    return result;
}

namespace {
double toLocal(double value, const LineFigures &l, const Rounding &r)
{
    // Converts from the line's currency to local: 2.5 at foreign 1 and local 4 gives 10. A foreign
    // rate of 0 returns the value as it is, unrounded, which also avoids the division.
    return l.foreign == 0 ? value : r.cost(value / l.foreign * l.local);
}
} // namespace

LineFigures NewLineCosts(const OrderCost &price, double qty, const std::optional<Rates> &rates, bool alwaysGeneralCost,
                         double itemOrderCost, const Rounding &r)
{
    LineFigures l;
    l.qty = qty;
    l.dueQty = qty;
    // Marks the discount rate as not derived yet; ApplyDiscountRate or a typed discount replaces
    // it.
    l.recvUnit = -1;
    if (!price.currency.isEmpty() && rates) {
        l.foreign = rates->foreign;
        l.local = rates->local;
        l.localCost = price.cost;
        // The currency figures come first. Quantity 10 at 5 with 10 percent gives a discount of 5
        // and a total of 45; at foreign 1 and local 4 the local cost and discount are both 20.
        l.localCostDisc = r.cost(qty * l.localCost * price.discount / 100);
        l.localCostTotal = r.cost(qty * l.localCost - l.localCostDisc);
        l.cost = toLocal(l.localCost, l, r);
        l.costDisc = toLocal(l.localCostDisc, l, r);
        // Computed from the converted cost and discount rather than by converting the currency
        // total, so quantity, cost, discount and total agree after rounding. In the example above,
        // 10 * 20 - 20 = 180.
        l.costTotal = r.cost(qty * l.cost - l.costDisc);
        return l;
    }
    // Only the cost is replaced here; the discount percent of the cost rule still applies to it.
    l.cost = alwaysGeneralCost ? itemOrderCost : price.cost;
    l.costDisc = r.cost(qty * l.cost * price.discount / 100);
    l.costTotal = r.cost(qty * l.cost - l.costDisc);
    l.localCost = l.cost;
    l.localCostDisc = l.costDisc;
    l.localCostTotal = l.costTotal;
    return l;
}

// The two totals differ: a typed LocalCostTotal keeps the unit-cost digits, while CostTotal is
// rounded to the cost digits.
double RoundTyped(Figure typed, double value, const Rounding &r)
{
    switch (typed) {
    case Figure::Qty:
        return r.qty(value);
    case Figure::Cost:
    case Figure::LocalCost:
    case Figure::LocalCostTotal:
        return r.unitCost(value);
    case Figure::CostDisc:
    case Figure::CostTotal:
    case Figure::LocalCostDisc:
        return r.cost(value);
    }
    return value;
}

bool Recalculate(LineFigures &l, Figure typed, bool inserting, bool inCurrency, const Rounding &r, QString *refusal)
{
    const bool localFigure = typed == Figure::Cost || typed == Figure::CostDisc || typed == Figure::CostTotal;
    const bool currencyFigure =
        typed == Figure::LocalCost || typed == Figure::LocalCostDisc || typed == Figure::LocalCostTotal;
    // The converted side cannot be typed: cost fields are refused on a line with a currency, their
    // twins on a line without one. The refusal text stays untouched, which tells this case from a
    // zero discount base.
    if ((localFigure && inCurrency) || (currencyFigure && !inCurrency))
        return false;
    const auto costTotal = [&] { l.costTotal = r.cost(l.qty * l.cost - l.costDisc); };
    switch (typed) {
    case Figure::Qty:
        // A new line keeps its discount amount when the quantity changes. A saved line keeps its
        // rate: at recvUnit 0.1 and cost 5, going from quantity 10 to 20 moves the discount from 5
        // to 10.
        if (inserting) {
            costTotal();
            l.localCostTotal = r.copy(l.qty * l.localCost - l.localCostDisc);
        } else if (!inCurrency) {
            l.costDisc = r.cost(l.qty * l.cost * l.recvUnit);
            costTotal();
            l.localCostDisc = l.costDisc;
            l.localCostTotal = l.costTotal;
        } else {
            l.localCostDisc = r.cost(l.qty * l.localCost * l.recvUnit);
            l.localCostTotal = r.cost(l.qty * l.localCost - l.localCostDisc);
            l.costDisc = toLocal(l.localCostDisc, l, r);
            costTotal();
        }
        // Runs in each of the three cases above, since the quantity still due and the selling
        // total depend on the quantity alone, not on the currency.
        l.dueQty = r.qty(l.qty - l.sentQty);
        l.total = r.price(l.qty * l.price);
        return true;
    case Figure::Cost:
        if (!inserting)
            l.costDisc = r.cost(l.qty * l.cost * l.recvUnit);
        costTotal();
        l.localCostDisc = r.copy(l.costDisc);
        l.localCost = r.copy(l.cost);
        l.localCostTotal = r.copy(l.costTotal);
        return true;
    case Figure::CostDisc: {
        const double base = l.qty * l.cost;
        if (base == 0) {
            if (refusal)
                *refusal = ZeroDiscountBaseText;
            return false;
        }
        // The typed amount stands and the rate is derived from it: 5 on 10 * 5 gives 0.1. Later
        // quantity or cost changes on a saved line reuse this fraction.
        l.recvUnit = r.unitCost(l.costDisc / base);
        costTotal();
        l.localCostDisc = r.copy(l.costDisc);
        l.localCostTotal = r.copy(l.costTotal);
        return true;
    }
    case Figure::CostTotal:
        if (l.qty == 0)
            return false;
        // Works back from the total before discount: (45 + 5) / 10 = 5. The typed total is not
        // recomputed from the rounded cost, so a total of 10 for quantity 3 stays 10.
        l.cost = r.unitCost((l.costTotal + l.costDisc) / l.qty);
        l.localCost = r.copy(l.cost);
        // without a currency the twins are the local figures
        l.localCostTotal = r.copy(l.costTotal);
        return true;
    case Figure::LocalCost:
        if (!inserting)
            l.localCostDisc = r.cost(l.qty * l.localCost * l.recvUnit);
        l.localCostTotal = r.cost(l.qty * l.localCost - l.localCostDisc);
        // The conversions must follow the currency discount, and costTotal must follow both
        // conversions, because each step reads the one before.
        l.cost = toLocal(l.localCost, l, r);
        l.costDisc = toLocal(l.localCostDisc, l, r);
        costTotal();
        return true;
    case Figure::LocalCostDisc: {
        const double base = l.qty * l.localCost;
        if (base == 0) {
            if (refusal)
                *refusal = ZeroDiscountBaseText;
            return false;
        }
        l.recvUnit = r.unitCost(l.localCostDisc / base);
        l.localCostTotal = r.cost(l.qty * l.localCost - l.localCostDisc);
        l.costDisc = l.foreign == 0 ? l.localCostDisc : r.cost(l.local * l.localCostDisc / l.foreign);
        costTotal();
        return true;
    }
    case Figure::LocalCostTotal:
        if (l.qty == 0)
            return false;
        // Rounded to the cost digits, unlike the cost derived from CostTotal. The typed currency
        // total stays as entered, while the local total is rebuilt from the converted cost.
        l.localCost = r.cost((l.localCostTotal + l.localCostDisc) / l.qty);
        l.cost = toLocal(l.localCost, l, r);
        costTotal();
        return true;
    }
    return false;
}

std::optional<double> DiscountRate(const std::optional<SupplierLink> &link, const SupplierTerms &supplier,
                                   double supplierDiscount, const QDateTime &date)
{
    // A link inside its window returns its rate even when that is 0, which clears the discount. No
    // rate at all is a different answer, as the amounts are then left alone.
    if (link && within(link->discountFrom, link->discountTo, date))
        return link->discount;
    if (supplierDiscount != 0 && within(supplier.discountFrom, supplier.discountTo, date))
        return supplierDiscount;
    return std::nullopt;
}

void ApplyDiscountRate(LineFigures &l, std::optional<double> rate, bool inCurrency, const Rounding &r)
{
    if (rate) {
        if (inCurrency) {
            l.localCostDisc = r.cost(l.qty * l.localCost * *rate / 100);
            l.localCostTotal = r.cost(l.localCost * l.qty - l.localCostDisc);
            l.costDisc = toLocal(l.localCostDisc, l, r);
            l.costTotal = r.cost(l.cost * l.qty - l.costDisc);
        } else {
            l.costDisc = r.cost(l.qty * l.cost * *rate / 100);
            l.costTotal = r.cost(l.cost * l.qty - l.costDisc);
            l.localCostDisc = l.costDisc;
            l.localCostTotal = l.costTotal;
        }
        // The rate arrives as a percent and is kept as a fraction, so 10 is stored as 0.1, the
        // form Recalculate multiplies by.
        l.recvUnit = r.unitCost(*rate / 100);
    }
    // Recalculate uses recvUnit as a factor on a saved line, so the marker must not stay: -1 would
    // count as a discount of minus the whole amount.
    if (l.recvUnit == -1)
        l.recvUnit = 0;
}

InputTax InputTaxOf(double costTotal, double ratePercent, const Rounding &r)
{
    InputTax t;
    t.amount = costTotal;
    // The tax is rounded before it is added, so the parts sum to the total shown: 200 at 7 percent
    // gives 14 and 214.
    t.tax = r.cost(costTotal * ratePercent / 100);
    t.costWithTax = r.cost(costTotal + t.tax);
    return t;
}

namespace {
// "#0": a whole number, halves away from zero.
QString whole(double v)
{
    return QString::number(static_cast<qint64>(std::round(v)));
}
} // namespace

QString MaxLevelText(double balance, double maximum)
{
    return "Order Qty + Balance Not Allow Exceed Max Level !\n\r\n\rBalance Qty   : " + whole(balance) + "\n\r" +
           "Maximum Level : " + whole(maximum);
}

QString MaxLevelPostingText(const QString &plucode, const QString &description, double balance, double maximum)
{
    return "Order Qty + Balance Not Allow Exceed Max Level !\n\r" + plucode + " : " + description + "\n\r" + "\n\r" +
           "Balance Qty   : " + whole(balance) + "\n\r" + "Maximum Level : " + whole(maximum);
}

namespace {
QString text(double v)
{
    return QString::number(v, 'g', 15).trimmed();
}
} // namespace

QString DiscountLogLine(const QDateTime &when, const QString &id, const QString &plulinkid, double qty, double cost,
                        double oldRate, double newRate)
{
    // Hours 0 and 12 are both written as 12, and 13 becomes 01; AM or PM is then taken from the
    // 24-hour value.
    const int hour12 = when.time().hour() % 12 == 0 ? 12 : when.time().hour() % 12;
    const QString time = when.toString("yyyy-MM-dd ") + QString("%1").arg(hour12, 2, 10, QChar('0')) +
                         when.toString(":mm:ss ") + (when.time().hour() < 12 ? "AM" : "PM");
    return time + " <CHANGE> SID: " + id.trimmed() + "|PLULink: " + plulinkid.trimmed() + "|Qty: " + text(qty) +
           "|Cost: " + text(cost) + "|Old Disc%: " + text(oldRate) + "|New Disc%: " + text(newRate);
}

QString DiscountLogFile(const QString &folder, const QDate &day)
{
    // The name holds only year and month, so all days of a month share one file.
    return QDir(folder).filePath(day.toString("yyyyMM") + ".txt");
}

void ConvertToHeaderRates(LineFigures &l, double headerLocal, double headerForeign, const Rounding &r)
{
    l.local = headerLocal;
    l.foreign = headerForeign;
    l.localCostDisc = r.price(l.costDisc / headerLocal * headerForeign);
    l.localCost = r.copy(l.cost / headerLocal * headerForeign);
    if (l.localCost == 0)
        l.localCost = 0.01;
    // Comes after the 0.01 minimum so that the total includes it: quantity 5 without a discount
    // gives 0.05.
    l.localCostTotal = r.copy(l.qty * l.localCost - l.localCostDisc);
}

LineColumns CalculatedColumns(const LineFigures &l, bool showOtherCostReceive, int costDigits, int rateDigits)
{
    // Display rounding is always on with method 0, whatever the program's rounding settings are.
    const auto shown = [](int digits, double v) { return RoundValue(digits, 0, true, v); };
    LineColumns c;
    // With a cost of 0 both columns stay 0. Cost 8 and price 10 give a mark-up of 25 percent on
    // cost and a mark-down of 20 percent on price.
    if (l.cost != 0) {
        c.markUp = shown(rateDigits, (l.price - l.cost) / l.cost * 100);
        c.markDown = l.price == 0 ? 0 : shown(rateDigits, (l.price - l.cost) / l.price * 100);
    }
    c.itemDisc = l.qty == 0 ? 0 : shown(costDigits, l.costDisc / l.qty);
    // The percentage is taken of the amount before discount, rebuilt as total plus discount: 5 /
    // (45 + 5) gives 10.
    if (showOtherCostReceive && l.costDisc != 0 && l.costTotal + l.costDisc != 0)
        c.percentage = shown(rateDigits, l.costDisc / (l.costTotal + l.costDisc) * 100);
    c.profit = shown(costDigits, l.total - l.costTotal);
    return c;
}

} // namespace purchasing
