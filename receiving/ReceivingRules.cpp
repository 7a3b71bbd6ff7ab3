/*
 * Works out a goods-receiving note's figures and decisions from plain values passed in, without
 * reading a database. A keyed line starts with the cost from EntryCost, Recalculate brings its
 * other figures into step after a typed change, and CalculateLine derives the display columns from
 * the result. Line amounts are rounded by the Rounding the caller hands in, header and display
 * columns mainly by ShownDigits. The functions keep no state between calls, so the caller holds
 * the line and must store the typed figure in it before calling Recalculate.
 */
#include "ReceivingRules.h"

#include "documents/LedgerRules.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <cmath>

namespace receiving {

const QString ReadOnlyText = QStringLiteral("Access Denied -> Receiving Read-Only.");
const QString DuplicateInvoiceText = QStringLiteral("Found duplicate Supplier INV#");
const QString PurchaseLockedText = QStringLiteral("Access Denied - Purchase Order [ LOCKED ].");
const QString RetrievedLineText = QStringLiteral("Change Denied !\r\nCannot change retrieved P.O. Item Details.");
const QString SerialChangeText = QStringLiteral("Change Denied!\n\r\n\rSerial Number Items Not Allow to Change");
const QString SelectHoldText = QStringLiteral("Invalid Status Selected!\n\r\n\rPlease Select Hold Status");
const QString TransitText = QStringLiteral("( TRANSIT )");
const QString NoPurchaseOrder = QStringLiteral("0000000000");

// Only the upper limit is tested, so zero and negative quantities pass. The message spells the
// limit out as text and must be changed together with MaxLineQty.
QString ReceivedQtyRefusal(const QString &plucode, double qty)
{
    if (qty <= purchasing::MaxLineQty)
        return QString();
    return "Quantity Out Of Range !\r\nSku Code : " + plucode.trimmed()
           + "\r\nReceived quantity must be at most 9999999.";
}

double EntryCost(bool supplierCostSwitch, bool storeLocalCost, const ItemCosts &item,
                 const std::optional<purchasing::SupplierLink> &link, const QDate &headerDate, const Rounding &r)
{
    double cost = 0;
    if (!supplierCostSwitch) {
        cost = storeLocalCost ? item.localCost : item.unitCost;
    } else if (!link) {
        cost = storeLocalCost ? item.localCost : item.orderCost;
    } else {
        const purchasing::SupplierLink &l = *link;
        // a window needs both ends; a second cost only its first day
        const bool inSpecial = l.specialFrom.isValid() && l.specialTo.isValid() &&
                               l.specialFrom.date() <= headerDate && headerDate <= l.specialTo.date();
        const bool afterSecond = l.secondFrom.isValid() && l.secondFrom.date() <= headerDate;
        // Each step needs both its dates and a cost. A special window without a special cost falls
        // through to the second cost, then to the link's order cost, where 0 counts as not set.
        // With a link order cost of 0 and an item order cost of 4.20, the result is 4.20.
        if (inSpecial && l.specialCost)
            cost = *l.specialCost;
        else if (afterSecond && l.secondCost)
            cost = *l.secondCost;
        else if (l.orderCost != 0)
            cost = l.orderCost;
        else
            cost = item.orderCost;
    }
    return r.cost(cost);
}

void Recalculate(LineFigures &l, Typed typed, bool showSellingPrice, const Rounding &r)
{
    switch (typed) {
    case Typed::Qty:
    case Typed::Cost:
    case Typed::CostDisc:
        // The line's other cost is rebuilt from the cost per unit before the total uses it.
        // Quantity 10, cost 2, discount 1 and other unit 0.5 give other cost 5 and total 5 + (20 -
        // 1) = 24. Free units add to the selling total but not to the cost.
        l.otherCost = l.otherUnit * l.qty;
        l.costTotal = r.cost(l.otherCost + (l.qty * l.cost - l.costDisc));
        l.total = r.price(l.price * (l.qty + l.foc));
        break;
    case Typed::OtherCost:
        l.costTotal = r.cost(l.cost * l.qty - l.costDisc + l.otherCost);
        break;
    case Typed::CostTotal:
        // This is the cost total solved for the unit cost: (1 + 24 - 5) / 10 = 2 for the same
        // line. The test for 0 also prevents a division by zero. The typed total is left as
        // entered, even when the rounded cost does not multiply back to it exactly.
        if (l.qty != 0)
            l.cost = r.cost((l.costDisc + l.costTotal - l.otherCost) / l.qty);
        break;
    case Typed::Foc:
        if (showSellingPrice)
            l.total = r.price((l.qty + l.foc) * l.price);
        break;
    }
}

double RoundTyped(Typed typed, double value, const Rounding &r)
{
    return typed == Typed::Qty || typed == Typed::Foc ? r.qty(value) : r.cost(value);
}

std::optional<CurrencyCosts> ConvertCosts(double qty, double cost, double costDisc, double foreign, double local,
                                          const Rounding &r)
{
    // the rate is taken as a whole number (half to even) only to decide
    // whether to convert at all
    if (std::nearbyint(local) == 0)
        return std::nullopt;
    CurrencyCosts c;
    // The unrounded rate does the dividing; a rate of 0.4 never gets here. With foreign 1, local
    // 4, quantity 3, cost 10 and discount 2, the cost becomes 2.5, the discount 0.5 and the total
    // 7.
    c.localCostDisc = r.copy(foreign * (costDisc / local));
    c.localCost = r.copy(foreign * (cost / local));
    // The minimum is set before the total is computed, so the total is built on 0.01 as well.
    if (c.localCost == 0)
        c.localCost = 0.01;
    c.localCostTotal = r.copy(qty * c.localCost - c.localCostDisc);
    return c;
}

ShownDigits ShownDigits::FromProgram()
{
    return {RatRoundDigits, CosRoundDigits, AmtRoundDigits};
}

namespace {
double shown(int digits, double v) { return RoundValue(digits, 0, true, v); }
} // namespace

LineColumns CalculateLine(const LineFigures &l, bool showOtherCost, const ShownDigits &d, const Rounding &r)
{
    LineColumns c;
    if (l.qty + l.foc != 0)
        c.actualCost = shown(d.rate, l.costTotal / (l.qty + l.foc));
    // A zero total would give a quotient of 0, so the keyed unit cost replaces it. This also
    // covers a line with no quantity at all.
    if (l.costTotal == 0)
        c.actualCost = l.cost;
    const double actual = c.actualCost.value_or(0);
    // An empty or zero actual cost leaves both margins at 0 and avoids dividing by it. Price 3
    // over actual cost 2 gives a mark-up of 50 percent and a mark-down of 33.33 at two digits.
    if (actual != 0) {
        c.markUp = shown(d.rate, (l.price - actual) / actual * 100);
        c.markDown = l.price != 0 ? shown(d.rate, (l.price - actual) / l.price * 100) : 0;
    }
    if (showOtherCost) {
        const double base = l.costTotal + l.costDisc;
        c.percentage = l.costDisc != 0 && base != 0 ? shown(d.rate, l.costDisc / base * 100) : 0;
    }
    c.profitable = shown(d.cost, l.total - l.costTotal);
    c.itemDisc = l.qty != 0 ? shown(d.cost, l.costDisc / l.qty) : 0;
    c.costCalc = r.cost(l.qty * l.cost - l.costDisc);
    return c;
}

HeaderColumns CalculateHeader(const HeaderFigures &h, const ShownDigits &d)
{
    HeaderColumns c;
    // The four groups are added first and rounded once; the profit below then uses these rounded
    // tax sums.
    const auto sum = [&](const double (&v)[4]) { return shown(d.amount, v[0] + v[1] + v[2] + v[3]); };
    c.gstAmtI = sum(h.gstAmtI);
    c.gstAmtO = sum(h.gstAmtO);
    c.gstTaxI = sum(h.gstTaxI);
    c.gstTaxO = sum(h.gstTaxO);
    c.profit = shown(d.cost, (h.netTotal - h.costNetTotal) + (c.gstTaxI + c.gstTaxO));
    const double base = h.costNetTotal + h.costTtlDisc;
    c.percentage = h.costTtlDisc != 0 && base != 0 ? shown(d.rate, h.costTtlDisc / base * 100) : 0;
    return c;
}

double SubTotal(double sumCostTotal, double sumInputTax, const Rounding &r)
{
    return r.cost(sumCostTotal + sumInputTax);
}

Condition PurchaseOrderCondition(const PurchaseListOptions &o)
{
    Condition c;
    if (o.noRecallInvalid) {
        // Comparing with yesterday keeps an order whose last valid day is today. The values are
        // bound by position, so each must be appended in the order its question mark appears:
        // date, store, user.
        c.sql = QStringLiteral("S_VALIDDATE > ? AND ");
        c.values << documents::DayOf(o.today.addDays(-1));
    }
    c.sql += o.onceOnly ? QStringLiteral("S_DOCUMENT = 'P' AND S_STATUS = 'P' AND S_SETTLE = 'N' AND S_STORE_FROM = ?")
                        : QStringLiteral("S_DOCUMENT = 'P' AND S_STATUS = 'P' AND S_SETTLE <> 'Y' AND S_SETTLE <> 'C'"
                                         " AND S_STORE_FROM = ?");
    c.values << o.store;
    if (o.userLink) {
        c.sql += QStringLiteral(" AND S_SALESPERSON = ?");
        c.values << o.userCode;
    }
    return c;
}

bool LineGridEditable(bool folderSelected, documents::Folder folder, const QString &supplierText,
                      const QString &askApprove, const QString &status, const QString &stockPost)
{
    if (!folderSelected || folder != documents::Folder::Hold)
        return false;
    if (supplierText.trimmed().isEmpty() || askApprove.trimmed() == "T")
        return false;
    const QString s = status.trimmed();
    return s == "H" || (s == "L" && stockPost.trimmed().toUpper() == "Y");
}

HeaderLock LockHeaderFields(bool hasLines, const QString &notAllowChangeSupplier, const QString &purchaseOrder)
{
    if (!hasLines)
        return {true, true, true};
    // The order number is compared untrimmed, so only the exact ten zeros count as no order.
    if (notAllowChangeSupplier == "T" || purchaseOrder != NoPurchaseOrder)
        return {false, false, false};
    return {true, false, false};
}

FolderButtons ButtonsOfFolder(documents::Folder folder, const QString &stockPost)
{
    switch (folder) {
    case documents::Folder::Hold:
        return {true, false, true};
    case documents::Folder::Erased:
        return {false, true, false};
    case documents::Folder::Locked:
        // A locked note offers the work commands only while stock is posted, yet LineGridEditable
        // still refuses line changes in that folder.
        return {stockPost.trimmed().toUpper() == "Y", false, true};
    case documents::Folder::InBox:
    case documents::Folder::Updated:
        break;
    }
    return {};
}

QString ApprovalRefusal(const QString &status)
{
    return status.trimmed() == "H" ? QString() : SelectHoldText;
}

int NextHeaderHeight(int current, int recordedStep)
{
    // Repeated calls switch between two heights as long as the step crosses 300: 250 with a step
    // of 100 goes to 350, then back to 250.
    return current >= 300 ? current - recordedStep : current + recordedStep;
}

Amount4 Amount4::FromValue(double value)
{
    Amount4 a;
    // Whole ten-thousandths are kept, halves rounded away from zero, so equality compares
    // integers: 1.23456 becomes 12346 units and reads back as 1.2346.
    a.m_units = std::llround(value * 10000.0);
    return a;
}

} // namespace receiving
